#include "ZellvaneLibraryListing.h"

#include "ZellvaneFolderWalk.h"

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
	TrustedUntil = FDateTime::MaxValue();
	++Generation;
}

void FZellvaneLibraryListing::Walk(const FString& WalkBase, FDateTime WalkStart, TArray<FString>& OutJsonPaths)
{
	Forget();
	bSettled = true;
	OutJsonPaths.Reset();
	const FDateTime SettledBefore = WalkStart - SettledMargin();
	const FDateTime AheadAfter = WalkStart + SettledMargin();
	// Skipped folders are walked too: a change inside one also makes the next refresh walk again.
	FZellvaneFolderWalk(WalkBase).ForEachFolder([&](const FZellvaneFolderWalk::FFolder& Folder) {
		const FFileStatData& Stat = Folder.Stat;
		if (Stat.bIsValid && Stat.bIsDirectory)
		{
			Folders.Add({Folder.Path, Stat.ModificationTime, Stat.CreationTime, Stat.bIsReadOnly});
			const bool bModifiedAhead = Stat.ModificationTime > AheadAfter;
			bSettled &= (Stat.ModificationTime < SettledBefore || bModifiedAhead) && Stat.CreationTime < SettledBefore;
			if (bModifiedAhead)
			{
				TrustedUntil = FMath::Min(TrustedUntil, Stat.ModificationTime - SettledMargin());
			}
		}
		else
		{
			// Gone (or replaced by a file) while the walk ran: nothing recorded can vouch for this part of the tree.
			bSettled = false;
		}
		if (!Folder.bSkipped)
		{
			OutJsonPaths.Append(Folder.JsonPaths);
			for (int32 Index = 0; Index < Folder.JsonPaths.Num(); ++Index)
			{
				FoldersWithThumbnail.Add(Folder.bThumbnail);
			}
		}
	});
	Base = WalkBase;
	JsonPaths = OutJsonPaths;
}

bool FZellvaneLibraryListing::FolderUnchanged(const FFolder& Folder)
{
	const FFileStatData Stat = IFileManager::Get().GetStatData(*Folder.Path);
	return Stat.bIsValid && Stat.bIsDirectory && Stat.ModificationTime == Folder.Modified && Stat.CreationTime == Folder.Changed
		&& Stat.bIsReadOnly == Folder.bReadOnly;
}

bool FZellvaneLibraryListing::IsUnchanged(const FString& WalkBase) const
{
	if (!bSettled || Folders.Num() == 0 || !Base.Equals(WalkBase, ESearchCase::CaseSensitive) || FDateTime::UtcNow() >= TrustedUntil)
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
