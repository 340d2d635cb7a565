#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "ZellvaneEntryClaim.h"
#include "ZellvaneLog.h"
#include "ZellvaneUtils.h"

// Library-wide tag operations of the manager. Tags compare without regard to letter case everywhere; an
// entry's tag order is the order in which they were added, and these operations keep it. Each notes the records it
// writes for the other editors on the library in one batch: one append to the notes, not one per entry.
namespace
{
	bool HasTag(const FZellvaneEntry& Entry, const FString& Tag)
	{
		return Entry.Tags.ContainsByPredicate([&Tag](const FString& Existing) { return Existing.Equals(Tag, ESearchCase::IgnoreCase); });
	}

	int32 RemoveTag(FZellvaneEntry& Entry, const FString& Tag)
	{
		return Entry.Tags.RemoveAll([&Tag](const FString& Existing) { return Existing.Equals(Tag, ESearchCase::IgnoreCase); });
	}

	int32 RemoveAutoTags(FZellvaneEntry& Entry)
	{
		return Entry.Tags.RemoveAll([](const FString& Existing) { return ZellvanePaths::IsAutoTag(Existing); });
	}

	// The registry's data of the entry's primary asset, else of its copy inside the open project; invalid when
	// neither is known (the entry then only gets the tags of its own fields).
	FAssetData FindPrimaryAssetData(const FZellvaneManager& Manager, const FZellvaneEntry& Entry)
	{
		IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		FAssetData Data = Entry.PrimaryObjectPath.IsEmpty() ? FAssetData()
			: Registry.GetAssetByObjectPath(FSoftObjectPath(Entry.PrimaryObjectPath), false);
		if (Data.IsValid())
		{
			return Data;
		}
		TArray<FAssetData> CopyAssets;
		if (Manager.GetProjectCopyAssets(Entry, CopyAssets) && CopyAssets.Num() > 0)
		{
			return CopyAssets[0];
		}
		return FAssetData();
	}

	void SetNotSavedCount(int32* OutNotSaved, int32 Count)
	{
		if (OutNotSaved != nullptr)
		{
			*OutNotSaved = Count;
		}
	}

	// A library-wide tag edit reports only what reached the disk: an entry whose "entry.json" was refused still
	// carries the edit in memory, and counting it would tell the user a change was kept that the next reload drops.
	// A record write is refused for one of several reasons (the record changed on disk, the folder deleted, another
	// editor saving the entry, the library being reorganised, a write that failed), each said where the write was
	// refused: the summary names the entries left unsaved and leaves their reasons to those lines.
	struct FTagEditTally
	{
		int32 Saved = 0;
		int32 NotSaved = 0;
		TArray<FString> NotSavedNames;

		void Add(bool bSaved, const FZellvaneEntry& Entry)
		{
			if (bSaved)
			{
				++Saved;
				return;
			}
			++NotSaved;
			NotSavedNames.Add(FString::Printf(TEXT("\"%s\""), *Entry.DisplayName));
		}

		void Report(const TCHAR* Operation, int32* OutNotSaved) const
		{
			if (NotSaved > 0)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("%s: %d entr(ies) not saved (%s); why each was refused is logged above"), Operation, NotSaved,
					*FString::Join(NotSavedNames, TEXT(", ")));
			}
			SetNotSavedCount(OutNotSaved, NotSaved);
		}
	};

	void AddAllAutoTags(const FZellvaneManager& Manager, FZellvaneEntry& Entry)
	{
		ZellvaneSubsystem::BuildAutoTagsForEntry(Entry, Entry.TotalSizeBytes);
		const FAssetData Data = FindPrimaryAssetData(Manager, Entry);
		if (Data.IsValid())
		{
			ZellvaneSubsystem::BuildAssetMetadataTags(Entry, Data);
		}
	}
}

int32 FZellvaneManager::AutoTagLibrary()
{
	TArray<FZellvaneEntryPtr> Edited;
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		if (!Entry.IsValid())
		{
			continue;
		}
		const int32 TagsBefore = Entry->Tags.Num();
		AddAllAutoTags(*this, *Entry);
		if (Entry->Tags.Num() != TagsBefore)
		{
			Edited.Add(Entry);
		}
	}
	const int32 Count = Edited.Num();
	const ZellvaneChangeNotes::FBatch Notes;
	const TUniquePtr<FZellvaneEntryClaim> Claim = ClaimEntriesForBatch(Edited, EZellvaneEntryWork::Edit);
	for (const FZellvaneEntryPtr& Entry : Edited)
	{
		// SaveEntryMetadata reports a refused save itself; the entry keeps its new tags in memory and counts.
		SaveEntryMetadata(*Entry);
	}
	if (Count > 0)
	{
		OnLibraryChanged.Broadcast();
	}
	UE_LOG(LogOxtarra, Display, TEXT("AutoTagLibrary: %d entr(ies) got new auto tags"), Count);
	return Count;
}

int32 FZellvaneManager::RebuildAutoTags()
{
	int32 Count = 0;
	const ZellvaneChangeNotes::FBatch Notes;
	const TUniquePtr<FZellvaneEntryClaim> Claim = ClaimEntriesForBatch(Entries, EZellvaneEntryWork::Edit);
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		if (!Entry.IsValid())
		{
			continue;
		}
		RemoveAutoTags(*Entry);
		AddAllAutoTags(*this, *Entry);
		SaveEntryMetadata(*Entry);
		++Count;
	}
	if (Count > 0)
	{
		OnLibraryChanged.Broadcast();
	}
	UE_LOG(LogOxtarra, Display, TEXT("RebuildAutoTags: %d entr(ies) updated (manual tags kept)"), Count);
	return Count;
}

int32 FZellvaneManager::ClearAutoTags()
{
	TArray<FZellvaneEntryPtr> Edited;
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		if (Entry.IsValid() && RemoveAutoTags(*Entry) > 0)
		{
			Edited.Add(Entry);
		}
	}
	const int32 Count = Edited.Num();
	const ZellvaneChangeNotes::FBatch Notes;
	const TUniquePtr<FZellvaneEntryClaim> Claim = ClaimEntriesForBatch(Edited, EZellvaneEntryWork::Edit);
	for (const FZellvaneEntryPtr& Entry : Edited)
	{
		SaveEntryMetadata(*Entry);
	}
	if (Count > 0)
	{
		OnLibraryChanged.Broadcast();
	}
	UE_LOG(LogOxtarra, Display, TEXT("ClearAutoTags: removed automatic tags from %d entr(ies); your own tags were kept"), Count);
	return Count;
}

int32 FZellvaneManager::RenameTag(const FString& OldTag, const FString& NewTag, int32* OutNotSaved)
{
	SetNotSavedCount(OutNotSaved, 0);
	const FString From = OldTag.TrimStartAndEnd();
	const FString To = NewTag.TrimStartAndEnd();
	if (From.IsEmpty() || To.IsEmpty() || From.Equals(To, ESearchCase::IgnoreCase))
	{
		return 0;
	}
	FTagEditTally Tally;
	const ZellvaneChangeNotes::FBatch Notes;
	// The entries the rename writes are claimed together: one write of this editor's mark for all of them.
	const TArray<FZellvaneEntryPtr> Tagged = Entries.FilterByPredicate([&From](const FZellvaneEntryPtr& Entry) { return Entry.IsValid() && HasTag(*Entry, From); });
	const TUniquePtr<FZellvaneEntryClaim> Claim = ClaimEntriesForBatch(Tagged, EZellvaneEntryWork::Edit);
	for (const FZellvaneEntryPtr& Entry : Tagged)
	{
		RemoveTag(*Entry, From);
		// Renaming onto a tag the entry already has merges the two.
		if (!HasTag(*Entry, To))
		{
			Entry->Tags.Add(To);
		}
		Tally.Add(SaveEntryMetadata(*Entry), *Entry);
	}
	if (Tally.Saved > 0)
	{
		OnTagEdited.Broadcast(From, To);
		OnLibraryChanged.Broadcast();
	}
	UE_LOG(LogOxtarra, Display, TEXT("RenameTag: \"%s\" -> \"%s\" on %d entr(ies)"), *From, *To, Tally.Saved);
	Tally.Report(TEXT("RenameTag"), OutNotSaved);
	return Tally.Saved;
}

int32 FZellvaneManager::DeleteTag(const FString& Tag, int32* OutNotSaved)
{
	SetNotSavedCount(OutNotSaved, 0);
	const FString Trimmed = Tag.TrimStartAndEnd();
	if (Trimmed.IsEmpty())
	{
		return 0;
	}
	FTagEditTally Tally;
	const ZellvaneChangeNotes::FBatch Notes;
	const TArray<FZellvaneEntryPtr> Tagged = Entries.FilterByPredicate([&Trimmed](const FZellvaneEntryPtr& Entry) { return Entry.IsValid() && HasTag(*Entry, Trimmed); });
	const TUniquePtr<FZellvaneEntryClaim> Claim = ClaimEntriesForBatch(Tagged, EZellvaneEntryWork::Edit);
	for (const FZellvaneEntryPtr& Entry : Tagged)
	{
		if (RemoveTag(*Entry, Trimmed) > 0)
		{
			Tally.Add(SaveEntryMetadata(*Entry), *Entry);
		}
	}
	if (Tally.Saved > 0)
	{
		OnTagEdited.Broadcast(Trimmed, FString());
		OnLibraryChanged.Broadcast();
	}
	UE_LOG(LogOxtarra, Display, TEXT("DeleteTag: \"%s\" removed from %d entr(ies)"), *Trimmed, Tally.Saved);
	Tally.Report(TEXT("DeleteTag"), OutNotSaved);
	return Tally.Saved;
}

TMap<FString, int32> FZellvaneManager::ComputeTagCounts() const
{
	// The map's keys compare without regard to case, so the spelling met first becomes the key.
	TMap<FString, int32> Counts;
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		if (!Entry.IsValid())
		{
			continue;
		}
		for (const FString& Tag : Entry->Tags)
		{
			++Counts.FindOrAdd(Tag);
		}
	}
	return Counts;
}
