#include "ZellvaneLibraryListing.h"

#include "ZellvaneSubsystem.h"

#include "Async/ParallelFor.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

#include <atomic>

namespace
{
	// Folders per task when the stamps are checked: enough to outweigh handing out the work.
	constexpr int32 CheckBatchSize = 64;
}

void FZellvaneLibraryListing::Forget()
{
	Base.Reset();
	Folders.Reset();
	JsonPaths.Reset();
	FoldersWithThumbnail.Reset();
	bSettled = false;
	++Generation;
}

void FZellvaneLibraryListing::Walk(const FString& WalkBase, FDateTime WalkStart, TArray<FString>& OutJsonPaths)
{
	Forget();
	bSettled = true;
	OutJsonPaths.Reset();
	WalkFolder(WalkBase, WalkStart - SettledMargin(), OutJsonPaths);
	int32 Kept = 0;
	for (int32 Index = 0; Index < OutJsonPaths.Num(); ++Index)
	{
		if (ZellvaneSubsystem::IsSkippedLibraryPath(WalkBase, OutJsonPaths[Index]))
		{
			continue;
		}
		if (Kept != Index)
		{
			FoldersWithThumbnail[Kept] = FoldersWithThumbnail[Index];
			OutJsonPaths[Kept] = MoveTemp(OutJsonPaths[Index]);
		}
		++Kept;
	}
	OutJsonPaths.SetNum(Kept);
	FoldersWithThumbnail.SetNum(Kept);
	Base = WalkBase;
	JsonPaths = OutJsonPaths;
}

void FZellvaneLibraryListing::WalkFolder(const FString& Folder, FDateTime SettledBefore, TArray<FString>& OutJsonPaths)
{
	// The stamps are taken before the listing: a change made while the folder is listed then shows next time.
	const FFileStatData Stat = IFileManager::Get().GetStatData(*Folder);
	if (Stat.bIsValid && Stat.bIsDirectory)
	{
		Folders.Add({Folder, Stat.ModificationTime, Stat.CreationTime, Stat.bIsReadOnly});
		bSettled &= Stat.ModificationTime < SettledBefore && Stat.CreationTime < SettledBefore;
	}
	else
	{
		// Gone (or replaced by a file) while the walk ran: nothing recorded can vouch for this part of the tree.
		bSettled = false;
	}
	// The same listing, name match and order as the engine's recursive file search.
	TArray<FString> SubFolders;
	const int32 FirstPath = OutJsonPaths.Num();
	bool bThumbnail = false;
	IFileManager::Get().IterateDirectory(*Folder, [&](const TCHAR* Entry, bool bIsDirectory) {
		const FString Name = FPaths::GetCleanFilename(Entry);
		if (!bIsDirectory && Name.MatchesWildcard(TEXT("entry.json")))
		{
			OutJsonPaths.Add(FPaths::Combine(Folder, Name));
		}
		if (bIsDirectory)
		{
			SubFolders.Add(Entry);
		}
		bThumbnail |= Name.Equals(TEXT("thumbnail.png"), ESearchCase::CaseSensitive);
		return true;
	});
	for (int32 Index = FirstPath; Index < OutJsonPaths.Num(); ++Index)
	{
		FoldersWithThumbnail.Add(bThumbnail);
	}
	// Skipped folders are walked too (the skip rule is applied to the paths found, as before): weighing each
	// folder's name against the rule costs a cold scan more than the few skipped folders do.
	for (const FString& SubFolder : SubFolders)
	{
		WalkFolder(SubFolder, SettledBefore, OutJsonPaths);
	}
}

bool FZellvaneLibraryListing::FolderUnchanged(const FFolder& Folder)
{
	const FFileStatData Stat = IFileManager::Get().GetStatData(*Folder.Path);
	return Stat.bIsValid && Stat.bIsDirectory && Stat.ModificationTime == Folder.Modified && Stat.CreationTime == Folder.Changed
		&& Stat.bIsReadOnly == Folder.bReadOnly;
}

bool FZellvaneLibraryListing::IsUnchanged(const FString& WalkBase) const
{
	if (!bSettled || Folders.Num() == 0 || !Base.Equals(WalkBase, ESearchCase::CaseSensitive))
	{
		return false;
	}
	std::atomic<bool> bChanged{false};
	// In small batches: on a loaded machine a pool thread can stall for a while, and should hold back little.
	ParallelFor(TEXT("ZellvaneListingCheck"), Folders.Num(), CheckBatchSize, [&](int32 Index) {
		if (!bChanged.load(std::memory_order_relaxed) && !FolderUnchanged(Folders[Index]))
		{
			bChanged.store(true, std::memory_order_relaxed);
		}
	}, EParallelForFlags::Unbalanced);
	return !bChanged.load();
}

bool FZellvaneLibraryListing::ReuseIfUnchanged(const FString& WalkBase, TArray<FString>& OutJsonPaths) const
{
	if (!IsUnchanged(WalkBase))
	{
		return false;
	}
	OutJsonPaths = JsonPaths;
	return true;
}
