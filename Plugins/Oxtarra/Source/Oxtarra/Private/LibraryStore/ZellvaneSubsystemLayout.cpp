/*
 * Works out where a library's entries and index files lie on disk, and finds entry folders again
 * by id. A new entry's path is built below "Assets" from its category, display name and a short
 * form of its id. The search relies on the same "__" ending that the path builder writes, so the
 * two must change together.
 */
#include "ZellvaneSubsystem.h"

#include "ZellvaneCategoryFolders.h"
#include "ZellvaneFolderWalk.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/Paths.h"

FString FZellvaneManager::EnsureLibraryLayout()
{
	const FString Root = GetLibraryRoot();
	IFileManager& FileManager = IFileManager::Get();
	FileManager.MakeDirectory(*Root, true);
	FileManager.MakeDirectory(*FPaths::Combine(Root, TEXT("Assets")), true);
	FileManager.MakeDirectory(*FPaths::Combine(Root, TEXT("Thumbnails")), true);
	return Root;
}

FString FZellvaneManager::MakeEntryFolderPath(const FString& Category, const FString& DisplayName, const FString& Id) const
{
	const FString& Configured = FZellvaneSettings::Get().DefaultCategory;
	TArray<FString> Segments = ZellvaneCategoryFolders::CleanSegments(Category);
	// A category with no segments left after cleaning falls back to the configured default, or to
	// the literal below when none is configured.
	if (Segments.Num() == 0)
	{
		Segments = ZellvaneCategoryFolders::CleanSegments(Configured.IsEmpty() ? FString(TEXT("未分类")) : Configured);
	}
	// A category folder that exists in other letter case is the same category: reuse it rather than make a twin.
	const FString Base = SavePlanCategoryFolders.ResolveFolder(FPaths::Combine(GetLibraryRoot(), TEXT("Assets")), Segments);
	const FString Name = ZellvanePaths::SanitizePathSegment(DisplayName.IsEmpty() ? FString(TEXT("Asset")) : DisplayName);
	const FString Short = ZellvanePaths::ShortId(Id);
	// Name "Rock" with short id "ab12" gives "Rock__ab12"; without a short id it is plain "Rock",
	// which FindEntryFoldersOfId cannot match.
	return FPaths::Combine(Base, Short.IsEmpty() ? Name : FString::Printf(TEXT("%s__%s"), *Name, *Short));
}

FString FZellvaneManager::GetEntryFolder(const FZellvaneEntry& Entry) const
{
	// A recorded folder wins, so changing an entry's category or name does not by itself change
	// where it is looked for.
	return Entry.EntryFolder.IsEmpty() ? MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id) : Entry.EntryFolder;
}

FString FZellvaneManager::GetLibraryIndexFilePath() const
{
	const FEngineVersion& Version = FEngineVersion::Current();
	// Engine 5.3 gives "library_index_5.3.bin", so editors of different minor versions sharing a
	// library do not overwrite each other's index.
	return FPaths::Combine(GetLibraryRoot(), FString::Printf(TEXT("library_index_%d.%d.bin"), (int32)Version.GetMajor(), (int32)Version.GetMinor()));
}

FString FZellvaneManager::GetLibraryFoldersFilePath() const
{
	return FPaths::Combine(GetLibraryRoot(), TEXT("library_folders.bin"));
}

namespace ZellvaneSubsystem
{
	// Walks the tree with an explicit stack instead of recursion. The result is sorted, so it does
	// not depend on the order in which folders are visited.
	TArray<FString> FindEntryFoldersOfId(const FString& LibraryRoot, const FString& Id)
	{
		TArray<FString> Found;
		const FString Short = ZellvanePaths::ShortId(Id);
		if (LibraryRoot.IsEmpty() || Short.IsEmpty())
		{
			return Found;
		}
		const FString Ending = TEXT("__") + Short;
		// Folder and depth below "Assets": a link that leads back up ends the look there rather than going round.
		constexpr int32 MaxDepth = 32;
		TArray<TPair<FString, int32>> Pending = {{FPaths::ConvertRelativePathToFull(FPaths::Combine(LibraryRoot, TEXT("Assets"))), 0}};
		while (!Pending.IsEmpty())
		{
			const TPair<FString, int32> Folder = Pending.Pop(false);
			TArray<FString> Children;
			bool bHoldsRecord = false;
			IFileManager::Get().IterateDirectory(*Folder.Key, [&Children, &bHoldsRecord](const TCHAR* Path, bool bIsDirectory) {
				const FString Name = FPaths::GetCleanFilename(Path);
				if (!bIsDirectory)
				{
					bHoldsRecord |= Name.Equals(TEXT("entry.json"), ESearchCase::IgnoreCase);
				}
				else if (!FZellvaneFolderWalk::IsSkippedFolderName(Name))
				{
					Children.Add(Path);
				}
				return true;
			});
			// "Assets" itself has depth 0, so an "entry.json" lying directly in it does not end
			// the search.
			if (Folder.Value > 0 && bHoldsRecord)
			{
				// An entry folder: its record tells whose it is; entries are not looked for inside it.
				FZellvaneEntry Record;
				// The name is tested first to avoid reading every record; the ending only narrows
				// the search, and the full id decides.
				if (FPaths::GetCleanFilename(Folder.Key).EndsWith(Ending, ESearchCase::IgnoreCase)
					&& FZellvaneManager::ReadEntryJson(FPaths::Combine(Folder.Key, TEXT("entry.json")), Record) && Record.Id.Equals(Id, ESearchCase::IgnoreCase))
				{
					Found.Add(Folder.Key);
				}
				continue;
			}
			// Folders at depth 32 are still examined, but their children are not queued.
			if (Folder.Value < MaxDepth)
			{
				for (const FString& Child : Children)
				{
					Pending.Emplace(Child, Folder.Value + 1);
				}
			}
		}
		Found.Sort();
		return Found;
	}
}
