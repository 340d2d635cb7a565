#include "OxtarraTestEnvironment.h"
#include "ZellvaneFolderWalk.h"
#include "ZellvaneLibraryListing.h"
#include "ZellvaneSubsystem.h"

#include "HAL/FileManager.h"

// The walk lists the folders of one depth side by side; what it gives must be what the engine's recursive file
// search and the library's skip rule give for the same tree, in the same order, whatever the names.
class FolderWalk : public FOxtarraTestEnvironment
{
protected:
	// Folder names the skip rule weighs in every way it can, letter case and backslashes included.
	static TArray<FString> OddNames()
	{
		return {TEXT("Props"), TEXT("_staging"), TEXT("a_b"), TEXT("Old_replaced_1"), TEXT("x_REPLACED_y"), TEXT("_"), TEXT("replaced"),
			TEXT("back\\_slash"), TEXT("back\\slash"), TEXT("trail\\"), TEXT("\\_lead"), TEXT("ünï_cödé"), TEXT("椅子"), TEXT("b"), TEXT("B"),
			TEXT(".hidden"), TEXT("sp ace")};
	}

	// A tree of categories at several depths under each odd name, entry folders with and without a thumbnail,
	// "entry.json" in other letter cases, files that only look alike, and empty folders.
	static void MakeTree(const FString& Base)
	{
		int32 Count = 0;
		for (const FString& Name : OddNames())
		{
			const FString Category = Base / Name;
			for (int32 Entry = 0; Entry < 6; ++Entry)
			{
				const FString Folder = Category / FString::Printf(TEXT("Entry%d__%d"), Entry, ++Count);
				WriteText(Folder / (Entry == 3 ? TEXT("ENTRY.json") : TEXT("entry.json")), TEXT("{}"));
				if (Entry % 2 == 0)
				{
					WriteText(Folder / TEXT("thumbnail.png"), TEXT("png"));
				}
				if (Entry == 5)
				{
					WriteText(Folder / TEXT("Thumbnail.PNG"), TEXT("png"));
					WriteText(Folder / TEXT("entry.json.bak"), TEXT("{}"));
					WriteText(Folder / TEXT("Textures/entry.json"), TEXT("{}"));
				}
			}
			WriteText(Category / TEXT("Deeper") / Name / TEXT("Vase__0/entry.json"), TEXT("{}"));
			IFileManager::Get().MakeDirectory(*(Category / TEXT("Empty")), true);
		}
	}

	// The serial walk the parallel one stands in for.
	static TArray<FString> FullWalk(const FString& Base)
	{
		TArray<FString> Paths;
		IFileManager::Get().FindFilesRecursive(Paths, *Base, TEXT("entry.json"), true, false);
		Paths.RemoveAll([&Base](const FString& Path) { return ZellvaneSubsystem::IsSkippedLibraryPath(Base, Path); });
		return Paths;
	}

	static TArray<FString> AllFolders(const FString& Base)
	{
		TArray<FString> Folders = {Base};
		IFileManager::Get().IterateDirectoryRecursively(*Base, [&Folders](const TCHAR* Path, bool bIsDirectory) {
			if (bIsDirectory)
			{
				Folders.Add(Path);
			}
			return true;
		});
		return Folders;
	}
};

TEST_F(FolderWalk, ListsWhatTheSerialSearchAndTheSkipRuleList)
{
	// The walk base's own names are not weighed by the rule: only the names below it.
	for (const TCHAR* Relative : {TEXT("Lib/Assets"), TEXT("_Lib_replaced_/Assets")})
	{
		const FString Base = RootDir / Relative;
		SCOPED_TRACE(TCHAR_TO_UTF8(*Base));
		MakeTree(Base);
		FZellvaneLibraryListing Listing;
		TArray<FString> Walked;
		Listing.Walk(Base, FDateTime::UtcNow(), Walked);
		const TArray<FString> Expected = FullWalk(Base);
		EXPECT_EQ(Walked, Expected);
		EXPECT_EQ(Listing.GetJsonPaths(), Expected);
		ASSERT_GT(Expected.Num(), 40) << "the tree is big enough to be spread over the pool";
		for (int32 Index = 0; Index < Walked.Num(); ++Index)
		{
			const bool bThumbnail = FPaths::FileExists(FPaths::GetPath(Walked[Index]) / TEXT("thumbnail.png"));
			EXPECT_EQ(Listing.FolderListedThumbnail(Index), bThumbnail) << TCHAR_TO_UTF8(*Walked[Index]);
		}

		TArray<FString> Visited;
		FZellvaneFolderWalk(Base).ForEachFolder([&Visited](const FZellvaneFolderWalk::FFolder& Folder) {
			EXPECT_TRUE(Folder.Stat.bIsValid && Folder.Stat.bIsDirectory) << TCHAR_TO_UTF8(*Folder.Path);
			Visited.Add(Folder.Path);
		});
		EXPECT_EQ(Visited, AllFolders(Base)) << "every folder, skipped ones too, in the order of a serial walk";
	}
}

TEST_F(FolderWalk, SkipRuleOfOneNameIsTheRuleOfAPath)
{
	const FString Base = TEXT("/lib/Assets");
	for (const FString& Name : OddNames())
	{
		EXPECT_EQ(FZellvaneFolderWalk::IsSkippedFolderName(Name), ZellvaneSubsystem::IsSkippedLibraryPath(Base, Base / Name / TEXT("entry.json")))
			<< TCHAR_TO_UTF8(*Name);
	}
}

TEST_F(FolderWalk, AMissingBaseGivesOneFolderThatIsGone)
{
	int32 Folders = 0;
	FZellvaneFolderWalk(RootDir / TEXT("none")).ForEachFolder([&Folders](const FZellvaneFolderWalk::FFolder& Folder) {
		++Folders;
		EXPECT_FALSE(Folder.Stat.bIsValid);
		EXPECT_TRUE(Folder.JsonPaths.IsEmpty());
	});
	EXPECT_EQ(Folders, 1);
}
