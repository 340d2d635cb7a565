#include "OxtarraTestEnvironment.h"
#include "ZellvaneLibraryListing.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "HAL/PlatformFileManager.h"
#include "Misc/Crc.h"
#include "Misc/FileHelper.h"
#include "Misc/Timespan.h"
#include "Testing/LogCapture.h"
#include "Testing/TestClock.h"

#include <chrono>
#include <functional>
#include <thread>

// A remembered listing must never give other paths than a new walk of the same tree: every kind of change is
// made to a small library that was walked before, and the listing's answer is held against the engine's
// recursive file search with the library's skip rule.
class LibraryListing : public FOxtarraTestEnvironment
{
protected:
	static void Touch(const FString& Path, const FString& Text = TEXT("{}")) { WriteText(Path, Text); }

	// Three categories at different depths, an empty one, a nested entry folder with a sub-folder, and
	// two folders the library skips.
	static void MakeTree(const FString& Base)
	{
		Touch(Base / TEXT("Props/Chair__1/entry.json"));
		Touch(Base / TEXT("Props/Chair__1/Chair.uasset"), TEXT("abc"));
		Touch(Base / TEXT("Props/Lamp__2/entry.json"));
		Touch(Base / TEXT("Props/Lamp__2/Textures/T_Lamp.uasset"), TEXT("abc"));
		Touch(Base / TEXT("Props/Sub/Deep/Vase__3/entry.json"));
		IFileManager::Get().MakeDirectory(*(Base / TEXT("Empty")), true);
		Touch(Base / TEXT("_staging/Hidden__4/entry.json"));
		Touch(Base / TEXT("Old_replaced_1/Gone__5/entry.json"));
	}

	// The walk that the remembered listing stands in for.
	static TArray<FString> FullWalk(const FString& Base)
	{
		TArray<FString> Paths;
		if (FPaths::DirectoryExists(Base))
		{
			IFileManager::Get().FindFilesRecursive(Paths, *Base, TEXT("entry.json"), true, false);
			Paths.RemoveAll([&Base](const FString& Path) { return ZellvaneSubsystem::IsSkippedLibraryPath(Base, Path); });
		}
		return Paths;
	}

	// A walk long after the tree was last changed: nothing is too fresh to vouch for.
	static FDateTime LongAfter() { return FDateTime::UtcNow() + FTimespan::FromHours(1.0); }

	static void DeleteTree(const FString& Path) { ASSERT_TRUE(IFileManager::Get().DeleteDirectory(*Path, true, true)); }
	static void Move(const FString& To, const FString& From) { ASSERT_TRUE(IFileManager::Get().Move(*To, *From)); }
};

TEST_F(LibraryListing, ReusedOnlyWhenANewWalkWouldListTheSame)
{
	struct FCase
	{
		const char* Name;
		std::function<void(const FString& Base)> Change;
		bool bReused;
	};
	const FCase Cases[] = {
		{"nothing changed", [](const FString&) {}, true},
		{"entry.json edited in place", [](const FString& B) { Touch(B / TEXT("Props/Chair__1/entry.json"), TEXT("{\"Id\": \"longer now\"}")); }, true},
		{"entry added to a category", [](const FString& B) { Touch(B / TEXT("Props/Stool__6/entry.json")); }, false},
		{"entry added to an empty category", [](const FString& B) { Touch(B / TEXT("Empty/Stool__6/entry.json")); }, false},
		{"entry folder removed", [](const FString& B) { DeleteTree(B / TEXT("Props/Lamp__2")); }, false},
		{"entry folder renamed", [](const FString& B) { Move(B / TEXT("Props/Lamp__9"), B / TEXT("Props/Lamp__2")); }, false},
		{"entry folder replaced by another of the same name",
			[](const FString& B) {
				DeleteTree(B / TEXT("Props/Chair__1"));
				Touch(B / TEXT("Props/Chair__1/entry.json"), TEXT("{\"Id\": \"another\"}"));
			},
			false},
		{"entry.json removed from its folder", [](const FString& B) { ASSERT_TRUE(IFileManager::Get().Delete(*(B / TEXT("Props/Chair__1/entry.json")))); }, false},
		{"entry.json replaced by a folder of that name",
			[](const FString& B) {
				ASSERT_TRUE(IFileManager::Get().Delete(*(B / TEXT("Props/Chair__1/entry.json"))));
				Touch(B / TEXT("Props/Chair__1/entry.json/entry.json"));
			},
			false},
		{"entry.json appears below an entry folder", [](const FString& B) { Touch(B / TEXT("Props/Lamp__2/Textures/entry.json")); }, false},
		{"entry.json in other letter case", [](const FString& B) { Touch(B / TEXT("Empty/ENTRY.JSON")); }, false},
		{"new category at depth", [](const FString& B) { Touch(B / TEXT("Props/Sub/Deep/New/Er/Bowl__7/entry.json")); }, false},
		{"category removed", [](const FString& B) { DeleteTree(B / TEXT("Props/Sub")); }, false},
		{"category renamed into a skipped name", [](const FString& B) { Move(B / TEXT("Props/_Sub"), B / TEXT("Props/Sub")); }, false},
		{"skipped folder renamed back in", [](const FString& B) { Move(B / TEXT("Staging"), B / TEXT("_staging")); }, false},
		{"entry added below a skipped folder", [](const FString& B) { Touch(B / TEXT("_staging/More__8/entry.json")); }, false},
		{"category made read-only", [](const FString& B) { ASSERT_TRUE(FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*(B / TEXT("Props")), true)); }, false},
		{"entry added and the folder's time set back",
			[](const FString& B) {
				const FDateTime Before = IFileManager::Get().GetStatData(*(B / TEXT("Props"))).ModificationTime;
				Touch(B / TEXT("Props/Stool__6/entry.json"));
				ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*(B / TEXT("Props")), Before));
			},
			false},
		{"walk base removed", [](const FString& B) { DeleteTree(B); }, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString Base = RootDir / UTF8_TO_TCHAR(Case.Name) / TEXT("Assets");
		MakeTree(Base);
		FZellvaneLibraryListing Listing;
		TArray<FString> Walked;
		Listing.Walk(Base, LongAfter(), Walked);
		EXPECT_EQ(Walked, FullWalk(Base));
		EXPECT_EQ(Walked.Num(), 3);
		// The same listing as it is kept for the next start must answer alike.
		TArray<uint8> Kept;
		ASSERT_TRUE(Listing.Store(Base, Kept));
		FZellvaneLibraryListing ReadBack;
		ASSERT_TRUE(ReadBack.ReadStored(Base, Kept.GetData(), Kept.Num()));
		EXPECT_EQ(ReadBack.GetJsonPaths(), Walked);
		for (int32 Index = 0; Index < Walked.Num(); ++Index)
		{
			EXPECT_EQ(ReadBack.FolderListedThumbnail(Index), Listing.FolderListedThumbnail(Index));
		}

		// The walk is told it ran long after the tree was made; the change must then come at a later clock tick
		// than the tree's stamps, as it would in real use (a file system clock ticks every few milliseconds).
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		Case.Change(Base);
		TArray<FString> Paths;
		EXPECT_EQ(ReadBack.IsUnchanged(Base), Case.bReused) << "the listing read back from the index";
		// The check that looks at the listed files in the same pass answers alike, and gives each file's time,
		// size and map hash only when it vouches for the listing.
		TArray<FFileStatData> Stats;
		TArray<uint32> Hashes;
		EXPECT_EQ(ReadBack.IsUnchanged(Base, Stats, Hashes), Case.bReused) << "with the files looked at";
		ASSERT_EQ(Stats.Num(), Case.bReused ? Walked.Num() : 0);
		ASSERT_EQ(Hashes.Num(), Stats.Num());
		for (int32 Index = 0; Index < Stats.Num(); ++Index)
		{
			const FFileStatData Now = IFileManager::Get().GetStatData(*Walked[Index]);
			EXPECT_TRUE(Stats[Index].bIsValid) << TCHAR_TO_UTF8(*Walked[Index]);
			EXPECT_EQ(Stats[Index].ModificationTime, Now.ModificationTime);
			EXPECT_EQ(Stats[Index].FileSize, Now.FileSize);
			EXPECT_EQ(Hashes[Index], GetTypeHash(Walked[Index]));
		}
		const bool bReused = Listing.ReuseIfUnchanged(Base, Paths);
		EXPECT_EQ(bReused, Case.bReused);
		if (bReused)
		{
			EXPECT_EQ(Paths, FullWalk(Base));
		}
		else
		{
			Listing.Walk(Base, LongAfter(), Paths);
			EXPECT_EQ(Paths, FullWalk(Base));
		}
	}
}

TEST_F(LibraryListing, AFreshWalkOrAnotherLibraryIsNotReused)
{
	const FString Base = RootDir / TEXT("One/Assets");
	MakeTree(Base);
	FZellvaneLibraryListing Listing;
	TArray<FString> Paths;
	EXPECT_FALSE(Listing.ReuseIfUnchanged(Base, Paths)) << "nothing walked yet";

	// Folders stamped within the margin before the walk could change again in the same tick without their
	// stamps showing it: such a walk vouches for nothing.
	Listing.Walk(Base, FDateTime::UtcNow(), Paths);
	EXPECT_EQ(Paths, FullWalk(Base));
	EXPECT_FALSE(Listing.ReuseIfUnchanged(Base, Paths));
	Listing.Walk(Base, FDateTime::UtcNow() + FZellvaneLibraryListing::SettledMargin() + FTimespan::FromSeconds(1.0), Paths);
	EXPECT_TRUE(Listing.ReuseIfUnchanged(Base, Paths));

	// Another library (switched, or the path spelled otherwise) is walked.
	const FString Other = RootDir / TEXT("Two/Assets");
	MakeTree(Other);
	EXPECT_FALSE(Listing.ReuseIfUnchanged(Other, Paths));
	EXPECT_FALSE(Listing.ReuseIfUnchanged(RootDir / TEXT("One/Assets/"), Paths));

	// The library moved away and another one put at its place: the folders there are not the ones walked,
	// whatever their modification times. (The pause makes the two trees' stamps differ on a coarse clock.)
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	const FString Third = RootDir / TEXT("Three/Assets");
	MakeTree(Third);
	Move(RootDir / TEXT("OneMoved"), RootDir / TEXT("One"));
	Move(RootDir / TEXT("One"), RootDir / TEXT("Three"));
	EXPECT_FALSE(Listing.ReuseIfUnchanged(Base, Paths));

	Listing.Forget();
	EXPECT_FALSE(Listing.ReuseIfUnchanged(Base, Paths));
}

// A folder whose modification time lies ahead of the clock (copied with the times of a machine running ahead)
// vouches for itself until the clock nears that time, and never past a change made to it.
TEST_F(LibraryListing, AFolderStampedAheadOfTheClockVouchesUntilTheClockNearsItsStamp)
{
	struct FCase
	{
		const char* Name;
		FTimespan AheadOfTheWalk;
		// The clock moved on after the walk, by this much.
		FTimespan Later;
		bool bChanged;
		bool bReused;
	};
	const FTimespan Margin = FZellvaneLibraryListing::SettledMargin();
	const auto UnixSeconds = [](FDateTime Time) { return (Time - FDateTime(1970, 1, 1)).GetTotalSeconds(); };
	const double ClockBefore = UnixSeconds(FDateTime::UtcNow());
	const FCase Cases[] = {
		{"a day ahead", FTimespan::FromDays(1.0), FTimespan::Zero(), false, true},
		{"a day ahead, then an entry added", FTimespan::FromDays(1.0), FTimespan::Zero(), true, false},
		{"a day ahead, the clock a minute later", FTimespan::FromDays(1.0), FTimespan::FromMinutes(1.0), false, true},
		{"a day ahead, the clock within the margin of it", FTimespan::FromDays(1.0), FTimespan::FromDays(1.0) - Margin, false, false},
		{"a day ahead, the clock past it", FTimespan::FromDays(1.0), FTimespan::FromDays(2.0), false, false},
		{"within the margin ahead", Margin - FTimespan::FromSeconds(1.0), FTimespan::Zero(), false, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString Base = RootDir / UTF8_TO_TCHAR(Case.Name) / TEXT("Assets");
		MakeTree(Base);
		// The clock stands long after the tree was made, so only the stamp set ahead is too fresh.
		FTestClock::FreezeAt(UnixSeconds(LongAfter()));
		const FDateTime WalkStart = FDateTime::UtcNow();
		ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*(Base / TEXT("Props")), WalkStart + Case.AheadOfTheWalk));
		FZellvaneLibraryListing Listing;
		TArray<FString> Paths;
		Listing.Walk(Base, WalkStart, Paths);
		if (Case.bChanged)
		{
			Touch(Base / TEXT("Props/Stool__6/entry.json"));
		}
		FTestClock::FreezeAt(UnixSeconds(WalkStart + Case.Later));
		const bool bReused = Listing.ReuseIfUnchanged(Base, Paths);
		// The clock goes on from where it stood before the test.
		FTestClock::FreezeAt(ClockBefore);
		FTestClock::Unfreeze();
		EXPECT_EQ(bReused, Case.bReused);
		if (!bReused)
		{
			Listing.Walk(Base, FDateTime::UtcNow(), Paths);
		}
		EXPECT_EQ(Paths, FullWalk(Base));
	}
}

// The whole scan on a library whose folders have settled: an unchanged library and an edit in place keep the
// listing; a removed entry is seen; the list is what a full walk gives each time.
TEST_F(LibraryListing, ScanOfASettledLibraryMatchesAFullWalk)
{
	WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
	RestartPluginIfStartedBefore();
	const FString Assets = LibraryDir / TEXT("Assets");
	for (int32 I = 0; I < 4; ++I)
	{
		FZellvaneEntry Entry;
		Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), I + 1);
		Entry.DisplayName = FString::Printf(TEXT("Prop%d"), I);
		Entry.Category = I < 2 ? TEXT("Props") : TEXT("Props/Small");
		Entry.UpdatedUtc = Entry.CreatedUtc = FString::Printf(TEXT("2026-01-0%dT00:00:00Z"), I + 1);
		Entry.EntryFolder = Assets / Entry.Category / Entry.DisplayName;
		FString Error;
		FDateTime Time;
		int64 Size;
		ASSERT_TRUE(IFileManager::Get().MakeDirectory(*Entry.EntryFolder, true));
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size));
	}
	// Not a timing condition: the stamps only have to lie before the walk by the margin.
	std::this_thread::sleep_for(std::chrono::duration<double>(FZellvaneLibraryListing::SettledMargin().GetTotalSeconds() + 0.5));

	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	const auto FoldersOfList = [&Manager] {
		TArray<FString> Folders;
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			Folders.Add(Entry->EntryFolder / TEXT("entry.json"));
		}
		Folders.Sort();
		return Folders;
	};
	const auto FullWalkSorted = [&Assets] {
		TArray<FString> Paths = FullWalk(Assets);
		Paths.Sort();
		return Paths;
	};
	ASSERT_EQ(Manager.GetEntries().Num(), 4);

	FLogCapture Log;
	Manager.RefreshLibrary();
	EXPECT_TRUE(Log.Contains(TEXT("Library refreshed: 4 asset(s) (index: hit, reused 4, re-read 0)")));
	EXPECT_EQ(FoldersOfList(), FullWalkSorted());

	// Rewritten in place with another size: the folder is unchanged, the file is read again.
	FZellvaneEntryPtr Edited = Manager.FindEntryById(TEXT("00000001000000000000000000000000"));
	ASSERT_TRUE(Edited.IsValid());
	const FString EditedJson = Edited->EntryFolder / TEXT("entry.json");
	WriteText(EditedJson, ReadText(EditedJson).Replace(TEXT("Prop0"), TEXT("Prop0 renamed")));
	Log.Clear();
	Manager.RefreshLibrary();
	EXPECT_TRUE(Log.Contains(TEXT("Library refreshed: 4 asset(s) (index: hit, reused 3, re-read 1)")));
	EXPECT_TRUE(Manager.FindEntryById(TEXT("00000001000000000000000000000000"))->DisplayName.Equals(TEXT("Prop0 renamed")));
	EXPECT_EQ(FoldersOfList(), FullWalkSorted());

	// Removed by hand in a settled folder: the folder's stamps show it.
	ASSERT_TRUE(IFileManager::Get().DeleteDirectory(*(Assets / TEXT("Props/Small/Prop3")), true, true));
	Log.Clear();
	Manager.RefreshLibrary();
	EXPECT_TRUE(Log.Contains(TEXT("Library refreshed: 3 asset(s) (index: hit, reused 3, re-read 0)")));
	EXPECT_EQ(FoldersOfList(), FullWalkSorted());
}

namespace
{
	// The stored form of a listing, made by hand so that each field can be damaged on its own and the checksum
	// still match.
	struct FHandMadeListing
	{
		FString Base;
		struct FFolder
		{
			FString Relative;
			FDateTime Modified;
			FDateTime Changed;
		};
		TArray<FFolder> Folders;
		struct FFile
		{
			int32 Folder;
			FString Name;
		};
		TArray<FFile> Files;
		int32 FolderCountDelta = 0;
		int32 CutBytes = 0;

		static void Text(TArray<uint8>& Out, const FString& Value)
		{
			const FTCHARToUTF8 Utf8(*Value);
			Int(Out, Utf8.Length());
			Out.Append(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
		}
		template <typename T>
		static void Int(TArray<uint8>& Out, T Value)
		{
			Out.Append(reinterpret_cast<const uint8*>(&Value), (int32)sizeof(T));
		}

		TArray<uint8> Bytes() const
		{
			TArray<uint8> Body;
			Text(Body, Base);
			Int<int64>(Body, FDateTime::MaxValue().GetTicks());
			Int<int32>(Body, Folders.Num() + FolderCountDelta);
			for (const FFolder& Folder : Folders)
			{
				Text(Body, Folder.Relative);
				Int<int64>(Body, Folder.Modified.GetTicks());
				Int<int64>(Body, Folder.Changed.GetTicks());
				Int<uint8>(Body, 0);
			}
			Int<int32>(Body, Files.Num());
			for (const FFile& File : Files)
			{
				Int<int32>(Body, File.Folder);
				Text(Body, File.Name);
				Int<uint8>(Body, 0);
			}
			Body.SetNum(Body.Num() - CutBytes);
			TArray<uint8> Out;
			Int<uint32>(Out, FCrc::MemCrc32(Body.GetData(), Body.Num()));
			Out.Append(Body);
			return Out;
		}
	};
}

// The listing the index keeps is read back only whole and only for its own library: paths that would leave the
// walk base, names the walk never lists, and damage are refused, leaving nothing listed.
TEST_F(LibraryListing, AStoredListingIsTakenOnlyWhole)
{
	const FString Base = RootDir / TEXT("Stored/Assets");
	MakeTree(Base);
	const auto StampsOf = [](const FString& Path) {
		const FFileStatData Stat = IFileManager::Get().GetStatData(*Path);
		return FHandMadeListing::FFolder{FString(), Stat.ModificationTime, Stat.CreationTime};
	};
	FHandMadeListing Good;
	Good.Base = Base;
	Good.Folders = {StampsOf(Base), StampsOf(Base / TEXT("Empty"))};
	Good.Folders[1].Relative = TEXT("Empty");
	Good.Files = {{1, TEXT("entry.json")}};

	struct FCase
	{
		const char* Name;
		std::function<void(FHandMadeListing&)> Damage;
		bool bTaken;
	};
	const FCase Cases[] = {
		{"as made", [](FHandMadeListing&) {}, true},
		{"file name in other letter case", [](FHandMadeListing& L) { L.Files[0].Name = TEXT("ENTRY.json"); }, true},
		{"another walk base", [&](FHandMadeListing& L) { L.Base = RootDir / TEXT("Other/Assets"); }, false},
		{"a folder above the base", [](FHandMadeListing& L) { L.Folders[1].Relative = TEXT("../../Elsewhere"); }, false},
		{"a folder named by its full path", [&](FHandMadeListing& L) { L.Folders[1].Relative = RootDir / TEXT("Elsewhere"); }, false},
		{"a folder with an empty name inside", [](FHandMadeListing& L) { L.Folders[1].Relative = TEXT("Props//Chair__1"); }, false},
		{"a folder of a dot", [](FHandMadeListing& L) { L.Folders[1].Relative = TEXT("Props/."); }, false},
		{"the base given a name", [](FHandMadeListing& L) { L.Folders[0].Relative = TEXT("Props"); }, false},
		{"a file the walk never lists", [](FHandMadeListing& L) { L.Files[0].Name = TEXT("settings.json"); }, false},
		{"a file name that is a path", [](FHandMadeListing& L) { L.Files[0].Name = TEXT("../entry.json"); }, false},
		{"a file of no folder", [](FHandMadeListing& L) { L.Files[0].Folder = 2; }, false},
		{"a file of a negative folder", [](FHandMadeListing& L) { L.Files[0].Folder = -1; }, false},
		{"no folders", [](FHandMadeListing& L) { L.Folders.Reset(); L.Files.Reset(); }, false},
		{"more folders counted than given", [](FHandMadeListing& L) { L.FolderCountDelta = 1000000; }, false},
		{"cut short", [](FHandMadeListing& L) { L.CutBytes = 3; }, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FHandMadeListing Made = Good;
		Case.Damage(Made);
		const TArray<uint8> Bytes = Made.Bytes();
		FZellvaneLibraryListing Listing;
		EXPECT_EQ(Listing.ReadStored(Base, Bytes.GetData(), Bytes.Num()), Case.bTaken);
		EXPECT_EQ(Listing.GetJsonPaths().Num(), Case.bTaken ? 1 : 0);
		EXPECT_EQ(Listing.IsUnchanged(Base), Case.bTaken);
	}

	// A changed byte breaks the checksum; a listing too fresh to vouch for its folders is not kept at all.
	TArray<uint8> Bytes = Good.Bytes();
	Bytes.Last() ^= 1;
	FZellvaneLibraryListing Listing;
	EXPECT_FALSE(Listing.ReadStored(Base, Bytes.GetData(), Bytes.Num()));
	EXPECT_FALSE(Listing.ReadStored(Base, Bytes.GetData(), 3));
	TArray<FString> Paths;
	Listing.Walk(Base, FDateTime::UtcNow(), Paths);
	TArray<uint8> Kept;
	EXPECT_FALSE(Listing.Store(Base, Kept));
	EXPECT_EQ(Kept.Num(), 0);
	Listing.Walk(Base, LongAfter(), Paths);
	EXPECT_FALSE(Listing.Store(RootDir / TEXT("Other/Assets"), Kept)) << "kept only for the library it walked";
	EXPECT_TRUE(Listing.Store(Base, Kept));
}

// The file a listing is kept in: read back only when it is whole and of this library.
TEST_F(LibraryListing, AKeptListingFileIsReadBackOnlyWholeAndForItsLibrary)
{
	const FString Base = RootDir / TEXT("Kept/Assets");
	MakeTree(Base);
	const FString File = RootDir / TEXT("Kept/library_folders.bin");
	FZellvaneLibraryListing Walked;
	TArray<FString> Paths;
	Walked.Walk(Base, LongAfter(), Paths);
	ASSERT_TRUE(Walked.SaveToFile(Base, File));
	TArray<uint8> Good;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Good, *File));

	struct FCase
	{
		const char* Name;
		std::function<void(TArray<uint8>&)> Damage;
		FString ReadFor;
		bool bTaken;
	};
	const FCase Cases[] = {
		{"as written", [](TArray<uint8>&) {}, Base, true},
		{"for another library", [](TArray<uint8>&) {}, RootDir / TEXT("Other/Assets"), false},
		{"another magic", [](TArray<uint8>& B) { B[0] ^= 1; }, Base, false},
		{"another version", [](TArray<uint8>& B) { B[4] = 2; }, Base, false},
		{"header only", [](TArray<uint8>& B) { B.SetNum(8); }, Base, false},
		{"shorter than a header", [](TArray<uint8>& B) { B.SetNum(5); }, Base, false},
		{"a byte changed", [](TArray<uint8>& B) { B.Last() ^= 1; }, Base, false},
		{"gone", [](TArray<uint8>& B) { B.Reset(); }, Base, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<uint8> Bytes = Good;
		Case.Damage(Bytes);
		IFileManager::Get().Delete(*File, false, true, true);
		if (Bytes.Num() > 0)
		{
			ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *File));
		}
		FZellvaneLibraryListing Read;
		EXPECT_EQ(Read.LoadFromFile(Case.ReadFor, File), Case.bTaken);
		EXPECT_EQ(Read.GetJsonPaths(), Case.bTaken ? Paths : TArray<FString>());
	}

	// Whole and of this library, but its walk base has changed since: it could vouch for nothing.
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Good, *File));
	IFileManager::Get().SetTimeStamp(*Base, FDateTime(2020, 1, 1));
	FZellvaneLibraryListing Read;
	EXPECT_FALSE(Read.LoadFromFile(Base, File));
	EXPECT_TRUE(Read.GetJsonPaths().IsEmpty());
	EXPECT_FALSE(Read.IsSettledWalkOf(Base));
}
