#include "ZellvaneSubsystem.h"

#include "ZellvaneCategoryFolders.h"
#include "ZellvaneEntryClaim.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneLog.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/DateTime.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

namespace
{
	// The folders above Folder that do not exist yet, innermost first.
	TArray<FString> MissingParentFolders(const FString& Folder)
	{
		TArray<FString> Missing;
		for (FString Parent = FPaths::GetPath(Folder); !Parent.IsEmpty() && !FPaths::DirectoryExists(Parent); Parent = FPaths::GetPath(Parent))
		{
			Missing.Add(Parent);
		}
		return Missing;
	}

	// Innermost first, and only while empty: a folder that received something meanwhile stays.
	void RemoveMadeFolders(const TArray<FString>& MadeFolders)
	{
		for (const FString& Folder : MadeFolders)
		{
			IFileManager::Get().DeleteDirectory(*Folder, false, false);
		}
	}

	// Makes the category folders the new place needs; a move that fails takes them away again, so a failed move
	// leaves no empty categories behind. OutMadeFolders lists the folders that a later undo must remove. The
	// category folders the library keeps follow the move without listing the folders it leaves and enters.
	bool MoveEntryFolder(FZellvaneCategoryFolderTree& CategoryFolders, const FString& OldFolder, const FString& NewFolder, TArray<FString>& OutMadeFolders)
	{
		OutMadeFolders = MissingParentFolders(NewFolder);
		if (!OutMadeFolders.IsEmpty())
		{
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(NewFolder), true);
		}
		if (CategoryFolders.FollowEntryFolderMove(OldFolder, NewFolder, [&OldFolder, &NewFolder] { return IFileManager::Get().Move(*NewFolder, *OldFolder, true, true); }))
		{
			return true;
		}
		RemoveMadeFolders(OutMadeFolders);
		OutMadeFolders.Reset();
		return false;
	}

	FString DefaultCategoryFor(const FString& Category)
	{
		return Category.IsEmpty() || Category.Equals(TEXT("Uncategorized"), ESearchCase::IgnoreCase) ? FString(TEXT("未分类")) : Category;
	}
}

namespace ZellvaneSubsystem
{
	FString CategoryFromPathLeaf(const FString& Category)
	{
		const FString Path = Category.Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
		FString Leaf = Path;
		int32 Slash = INDEX_NONE;
		if (Path.FindLastChar('/', Slash))
		{
			Leaf = Path.Mid(Slash + 1);
		}
		Leaf.TrimStartAndEndInline();
		return DefaultCategoryFor(Leaf);
	}

	FString CategoryFromChosenPath(const FString& Category)
	{
		return DefaultCategoryFor(ZellvaneCategoryFolders::CleanCategoryPath(Category));
	}
}

TUniquePtr<FZellvaneEntryClaim> FZellvaneManager::ClaimEntryOrTell(const FZellvaneEntry& Entry, const FString& Folder, EZellvaneEntryWork Work)
{
	FString Refusal;
	FZellvaneEntryClaim::ERefused Why = FZellvaneEntryClaim::ERefused::None;
	TUniquePtr<FZellvaneEntryClaim> Claim = FZellvaneEntryClaim::Claim(GetLibraryRoot(), Work, {FZellvaneEntryClaim::FItem{Entry.Id, Folder, true}}, Refusal, &Why);
	if (!Claim)
	{
		TellClaimRefused(Entry, Why, Refusal, Work);
	}
	return Claim;
}

TUniquePtr<FZellvaneEntryClaim> FZellvaneManager::ClaimEntriesForBatch(const TArray<FZellvaneEntryPtr>& Batch, EZellvaneEntryWork Work)
{
	TArray<FZellvaneEntryClaim::FItem> Items;
	Items.Reserve(Batch.Num());
	for (const FZellvaneEntryPtr& Entry : Batch)
	{
		if (Entry.IsValid())
		{
			Items.Add(FZellvaneEntryClaim::FItem{Entry->Id, GetEntryFolder(*Entry), true});
		}
	}
	FString Refusal;
	TUniquePtr<FZellvaneEntryClaim> Claim = FZellvaneEntryClaim::ClaimBatch(GetLibraryRoot(), Work, MoveTemp(Items), Refusal);
	if (!Claim)
	{
		// Each entry's own claim then tries again, and says why it is refused.
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] the entries were not claimed together: %s"), *Refusal);
	}
	return Claim;
}

void FZellvaneManager::TellClaimRefused(const FZellvaneEntry& Entry, FZellvaneEntryClaim::ERefused Why, const FString& Refusal, EZellvaneEntryWork Work)
{
	const FText Name = FText::FromString(Entry.DisplayName);
	switch (Why)
	{
	case FZellvaneEntryClaim::ERefused::NotNamed:
	case FZellvaneEntryClaim::ERefused::Unsettled:
		switch (Work)
		{
		case EZellvaneEntryWork::Rename:
			TellHeldOff(FString::Printf(TEXT("\"%s\" was not renamed: %s"), *Entry.DisplayName, *Refusal),
				FText::Format(LOCTEXT("RenameNotMarkedFmt", "“{0}”没有改名：{1}"), Name, FText::FromString(Refusal)));
			break;
		case EZellvaneEntryWork::Delete:
			TellHeldOff(FString::Printf(TEXT("\"%s\" was not deleted: %s"), *Entry.DisplayName, *Refusal),
				FText::Format(LOCTEXT("DeleteNotMarkedFmt", "“{0}”没有删除：{1}"), Name, FText::FromString(Refusal)));
			break;
		default:
			TellHeldOff(FString::Printf(TEXT("\"%s\" was not moved: %s"), *Entry.DisplayName, *Refusal),
				FText::Format(LOCTEXT("MoveNotMarkedFmt", "“{0}”没有移动：{1}"), Name, FText::FromString(Refusal)));
			break;
		}
		break;
	case FZellvaneEntryClaim::ERefused::SavedHere:
		TellHeldOff(Refusal, FText::Format(LOCTEXT("EntryBeingSavedFmt", "“{0}”正在保存，这次修改没有执行：{1}"), Name, FText::FromString(Refusal)));
		break;
	case FZellvaneEntryClaim::ERefused::Elsewhere:
		TellSavedByAnother(Entry, Refusal);
		break;
	default:
		// Said already (the lock of this editor's reorganisation lost).
		break;
	}
}

bool FZellvaneManager::DeleteEntry(const FZellvaneEntry& Entry)
{
	if (RefuseWhileLibraryLocked())
	{
		return false;
	}
	const FString ListedFolder = GetEntryFolder(Entry);
	// The folder goes out of the library: claimed first, so that a save of the entry starting meanwhile is refused
	// instead of writing into a folder about to go.
	const TUniquePtr<FZellvaneEntryClaim> Claim = ClaimEntryOrTell(Entry, ListedFolder, EZellvaneEntryWork::Delete);
	if (!Claim)
	{
		return false;
	}
	FString Reason;
	if (HasEntryChangedOnDisk(Entry, Reason))
	{
		AddWarning(FString::Printf(TEXT("\"%s\" was changed by someone else (%s); deleting the version on disk anyway"), *Entry.DisplayName, *Reason));
	}
	FString Folder = ListedFolder;
	const FString Thumbnail = GetEntryThumbnailAbsolutePath(Entry);
	if (!Folder.IsEmpty() && !Entry.Id.IsEmpty() && !FPaths::DirectoryExists(Folder))
	{
		// Gone from where this editor knew it: another editor may have moved it since. The delete goes to where its
		// record is now; a folder gone with no record of the entry anywhere is an entry already deleted.
		FString MovedTo;
		if (!FindMovedEntryFolder(Entry, ListedFolder, MovedTo))
		{
			return false;
		}
		if (!MovedTo.IsEmpty())
		{
			FString Working;
			if (Claim->IsWorkedOnElsewhere(Entry.Id, MovedTo, Working))
			{
				TellClaimRefused(Entry, FZellvaneEntryClaim::ERefused::Elsewhere, Working, EZellvaneEntryWork::Delete);
				return false;
			}
			UE_LOG(LogOxtarra, Display, TEXT("\"%s\" was moved since this editor listed it (%s -> %s): it is deleted where it is now"), *Entry.DisplayName, *ListedFolder,
				*MovedTo);
			Folder = MovedTo;
		}
	}

	if (ZellvanePaths::FolderHoldsOtherEntries(Folder))
	{
		ZellvaneNotify::Error(FText::Format(LOCTEXT("DeleteEntryFolderHoldsEntries", "The entry folder holds other entries, so the entry was kept: {0}"),
			FText::FromString(Folder)), 12.0f);
		AddWarning(FString::Printf(TEXT("\"%s\" was not deleted: its folder holds other entries"), *Entry.DisplayName));
		return false;
	}
	if (!Folder.IsEmpty() && FPaths::DirectoryExists(Folder))
	{
		// Out of the library in one rename first: a delete cut short leaves no half entry listed. Where that rename
		// cannot be made, nothing is deleted: a delete in place, cut short, would leave half an entry listed.
		FString WhyNot;
		if (!ZellvaneRecovery::RemoveEntryFolder(GetLibraryRoot(), Folder, WhyNot))
		{
			ZellvaneNotify::Error(FText::Format(LOCTEXT("DeleteEntryFolderFailed", "Could not delete the entry folder, so the entry was kept: {0}"),
				FText::FromString(Folder)), 12.0f);
			AddWarning(FString::Printf(TEXT("Failed to delete \"%s\"; the entry was kept"), *Entry.DisplayName));
			if (!WhyNot.IsEmpty())
			{
				AddWarning(FString::Printf(TEXT("\"%s\" could not be moved out of the library in one step (%s); nothing of it was deleted"), *Entry.DisplayName, *WhyNot));
			}
			return false;
		}
		UE_LOG(LogOxtarra, Display, TEXT("entry deleted: %s"), *Folder);
	}
	if (!Thumbnail.IsEmpty() && FPaths::FileExists(Thumbnail))
	{
		IFileManager::Get().Delete(*Thumbnail, false, true, true);
	}

	const FString FullFolder = Folder.IsEmpty() ? FString() : FPaths::ConvertRelativePathToFull(Folder);
	// The folder this editor listed the entry in, when the entry was deleted where it had been moved to.
	const FString FullListedFolder = ListedFolder.IsEmpty() ? FString() : FPaths::ConvertRelativePathToFull(ListedFolder);
	for (const FString& Gone : {FullFolder, FullListedFolder})
	{
		if (!Gone.IsEmpty() && !DeletedEntryFolders.Contains(Gone))
		{
			DeletedEntryFolders.Add(Gone);
			ZellvaneChangeNotes::NoteEntryRecord(Entry.Id, FPaths::Combine(Gone, TEXT("entry.json")));
		}
	}
	const FString Id = Entry.Id;
	ThumbnailQueue.RemoveAll([&Id](const FZellvaneEntryPtr& Queued) { return Queued.IsValid() && Queued->Id.Equals(Id, ESearchCase::IgnoreCase); });
	FZellvaneThumbnailCache::Get().Invalidate(Entry.ThumbnailFile);
	const auto IsTheDeletedEntry = [&Id, &FullFolder, &FullListedFolder](const FZellvaneEntryPtr& Listed) {
		if (!Listed.IsValid() || !Listed->Id.Equals(Id, ESearchCase::IgnoreCase))
		{
			return false;
		}
		const FString ListedAt = Listed->EntryFolder.IsEmpty() ? FString() : FPaths::ConvertRelativePathToFull(Listed->EntryFolder);
		return ListedAt.IsEmpty() || ListedAt.Equals(FullFolder, ESearchCase::IgnoreCase) || ListedAt.Equals(FullListedFolder, ESearchCase::IgnoreCase);
	};
	if (EntriesById.HasRepeats())
	{
		TArray<FZellvaneEntryPtr> Removed;
		Entries.RemoveAll([&IsTheDeletedEntry, &Removed](const FZellvaneEntryPtr& Listed) {
			const bool bRemoved = IsTheDeletedEntry(Listed);
			if (bRemoved)
			{
				Removed.Add(Listed);
			}
			return bRemoved;
		});
		for (const FZellvaneEntryPtr& Each : Removed)
		{
			ForgetListedEntry(Each);
		}
	}
	else if (const FZellvaneEntryPtr Listed = FindEntryById(Id); IsTheDeletedEntry(Listed))
	{
		UnlistEntry(Listed.Get());
	}
	OnLibraryChanged.Broadcast();
	return true;
}

bool FZellvaneManager::FindMovedEntryFolder(const FZellvaneEntry& Entry, const FString& ListedFolder, FString& OutMovedTo)
{
	OutMovedTo.Reset();
	const auto IsOfEntry = [&Entry](const FZellvaneEntryPtr& Listed) { return Listed.IsValid() && Listed->Id.Equals(Entry.Id, ESearchCase::IgnoreCase); };
	TArray<FString> Places = ZellvaneSubsystem::FindEntryFoldersOfId(GetLibraryRoot(), Entry.Id);
	// While this editor still lists the entry at the folder that is gone, its other listed folders of the id are twins
	// it knows of, each an entry of its own; once its list has the entry elsewhere, that is where it went.
	const bool bStillListedThere = Entries.ContainsByPredicate([&IsOfEntry, &ListedFolder](const FZellvaneEntryPtr& Listed) {
		return IsOfEntry(Listed) && FPaths::IsSamePath(Listed->EntryFolder, ListedFolder);
	});
	if (bStillListedThere)
	{
		Places.RemoveAll([this, &IsOfEntry](const FString& Place) {
			return Entries.ContainsByPredicate([&IsOfEntry, &Place](const FZellvaneEntryPtr& Listed) { return IsOfEntry(Listed) && FPaths::IsSamePath(Listed->EntryFolder, Place); });
		});
	}
	if (Places.Num() == 1)
	{
		OutMovedTo = Places[0];
		return true;
	}
	if (Places.IsEmpty())
	{
		UE_LOG(LogOxtarra, Display, TEXT("\"%s\" is no longer in the library: its folder %s is gone and no folder holds its record"), *Entry.DisplayName, *ListedFolder);
		return true;
	}
	ZellvaneNotify::Error(FText::Format(LOCTEXT("DeleteEntryMovedToSeveral", "The entry was moved since it was listed, and several folders now hold its record, so nothing was deleted: {0}"),
		FText::FromString(FString::Join(Places, TEXT(", ")))), 12.0f);
	AddWarning(FString::Printf(TEXT("\"%s\" was not deleted: it is no longer in %s, and %d folders now hold its record (%s). Refresh the library and delete the one you mean."),
		*Entry.DisplayName, *ListedFolder, Places.Num(), *FString::Join(Places, TEXT(", "))));
	return false;
}

bool FZellvaneManager::RenameEntry(FZellvaneEntry& Entry, const FString& NewName)
{
	if (NewName.IsEmpty() || NewName.Equals(Entry.DisplayName, ESearchCase::IgnoreCase))
	{
		return true;
	}
	const FString OldFolder = GetEntryFolder(Entry);
	// The folder takes the new name: claimed first, as a move to another category. The library's lock is looked at
	// once the claim is made: one that another editor takes after that waits for the claim to end, or stops.
	const TUniquePtr<FZellvaneEntryClaim> Claim = ClaimEntryOrTell(Entry, OldFolder, EZellvaneEntryWork::Rename);
	if (!Claim || RefuseWhileLibraryLocked())
	{
		return false;
	}
	const FString NewFolder = MakeEntryFolderPath(Entry.Category, NewName, Entry.Id);
	if (FPaths::DirectoryExists(OldFolder) && !OldFolder.Equals(NewFolder, ESearchCase::IgnoreCase))
	{
		TArray<FString> MadeFolders;
		if (!MoveEntryFolder(CategoryFolders, OldFolder, NewFolder, MadeFolders))
		{
			ZellvaneNotify::Error(FText::Format(LOCTEXT("RenameEntryFolderFailed", "Failed to rename the asset folder: {0} -> {1}"),
				FText::FromString(OldFolder), FText::FromString(NewFolder)), 12.0f);
			return false;
		}
		Entry.EntryFolder = NewFolder;
	}
	Entry.DisplayName = NewName;
	return SaveEntryRecord(Entry, ERecordWrite::UserEdit, Claim.Get(), true);
}

bool FZellvaneManager::MoveEntryToCategory(FZellvaneEntry& Entry, const FString& NewCategory)
{
	const FString OldFolder = GetEntryFolder(Entry);
	// As a rename: the library's lock is looked at once the claim is made.
	const TUniquePtr<FZellvaneEntryClaim> Claim = ClaimEntryOrTell(Entry, OldFolder, EZellvaneEntryWork::Move);
	if (!Claim || RefuseWhileLibraryLocked())
	{
		return false;
	}
	const FString NewFolder = MakeEntryFolderPath(NewCategory, Entry.DisplayName, Entry.Id);
	if (OldFolder.Equals(NewFolder, ESearchCase::IgnoreCase))
	{
		Entry.Category = NewCategory;
		return SaveEntryRecord(Entry, ERecordWrite::UserEdit, Claim.Get(), true);
	}
	const bool bFolderExists = FPaths::DirectoryExists(OldFolder);
	TArray<FString> MadeFolders;
	if (bFolderExists && !MoveEntryFolder(CategoryFolders, OldFolder, NewFolder, MadeFolders))
	{
		ZellvaneNotify::Error(FText::Format(LOCTEXT("MoveEntryFolderFailed", "Failed to move the asset folder: {0} -> {1}"),
			FText::FromString(OldFolder), FText::FromString(NewFolder)), 12.0f);
		return false;
	}
	// When the old folder was already gone nothing moves; the save below then refuses to recreate it.
	const FString OldCategory = Entry.Category;
	const FString OldEntryFolder = Entry.EntryFolder;
	Entry.Category = NewCategory;
	Entry.EntryFolder = NewFolder;
	if (SaveEntryRecord(Entry, ERecordWrite::UserEdit, Claim.Get(), true))
	{
		return true;
	}
	// The "entry.json" on disk still names the old category, so the folder goes back to where it says the entry is.
	// Should that move fail too, the record keeps following the folder.
	if (!bFolderExists
		|| CategoryFolders.FollowEntryFolderMove(NewFolder, OldFolder, [&OldFolder, &NewFolder] { return IFileManager::Get().Move(*OldFolder, *NewFolder, true, true); }))
	{
		RemoveMadeFolders(MadeFolders);
		Entry.Category = OldCategory;
		Entry.EntryFolder = OldEntryFolder;
	}
	return false;
}

bool FZellvaneManager::ToggleFavorite(const FZellvaneEntry& Entry)
{
	const FZellvaneEntryPtr Listed = FindEntryById(Entry.Id);
	if (!Listed.IsValid())
	{
		return false;
	}
	Listed->bFavorite = !Listed->bFavorite;
	SaveEntryMetadata(*Listed);
	OnLibraryChanged.Broadcast();
	return Listed->bFavorite;
}

void FZellvaneManager::MarkEntryUsed(const FZellvaneEntry& Entry)
{
	const FString Now = ZellvanePaths::UtcNowString();
	const FZellvaneEntryPtr Listed = FindEntryById(Entry.Id);
	if (!Listed.IsValid())
	{
		return;
	}
	FDateTime LastUsed;
	if (!Listed->LastUsedUtc.IsEmpty() && FDateTime::ParseIso8601(*Listed->LastUsedUtc, LastUsed)
		&& (FDateTime::UtcNow() - LastUsed).GetTotalSeconds() < 60.0)
	{
		return;
	}
	Listed->LastUsedUtc = Now;
	// Noted by the system, not edited by the user: a changed record leaves it to the next use.
	SaveEntryMetadata(*Listed, ERecordWrite::Automatic);
}

#undef LOCTEXT_NAMESPACE
