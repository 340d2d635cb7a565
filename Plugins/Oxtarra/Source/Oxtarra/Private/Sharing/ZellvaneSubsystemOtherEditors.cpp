#include "ZellvaneSubsystem.h"

#include "ZellvaneLog.h"
#include "ZellvaneThumbnailCache.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"

namespace
{
	bool IsNotedRecordListedAsIs(const FZellvaneEntry& Listed, const FString& Folder, const FFileStatData& Stat)
	{
		return FPaths::IsSamePath(Listed.EntryFolder, Folder) && Listed.EntryJsonSize == Stat.FileSize
			&& ZellvanePaths::IsSameFileTime(Listed.EntryJsonTimestamp, Stat.ModificationTime);
	}

	// The listed entry's own record is where the list has it: a note naming another path (another spelling of it,
	// a way to it through a link) takes nothing of that listing away.
	bool IsListedRecordOnDisk(const FZellvaneEntry& Listed)
	{
		const FFileStatData Stat = IFileManager::Get().GetStatData(*FPaths::Combine(Listed.EntryFolder, TEXT("entry.json")));
		return !Listed.EntryFolder.IsEmpty() && Stat.bIsValid && !Stat.bIsDirectory;
	}
}

bool FZellvaneManager::TakeUpNotedRecord(const FString& Id, const FString& JsonPath, int32& InOutReread, int32& InOutRemoved)
{
	// A record the scan would not list (below a folder set aside, or one of work under way) is none of the list's.
	if (ZellvaneSubsystem::IsSkippedLibraryPath(FPaths::Combine(GetLibraryRoot(), TEXT("Assets")), JsonPath))
	{
		return false;
	}
	const FString Folder = FPaths::GetPath(JsonPath);
	const FFileStatData Stat = IFileManager::Get().GetStatData(*JsonPath);
	const FZellvaneEntryPtr Listed = Id.IsEmpty() ? FZellvaneEntryPtr() : FindEntryById(Id);
	if (!Stat.bIsValid || Stat.bIsDirectory)
	{
		// Gone from there: the entry leaves the list unless it is listed at another folder now (moved, and the
		// note of its new place says so).
		if (!Listed.IsValid() || !FPaths::IsSamePath(Listed->EntryFolder, Folder) || IsListedRecordOnDisk(*Listed))
		{
			return false;
		}
		FZellvaneThumbnailCache::Get().Invalidate(Listed->ThumbnailFile);
		UnlistEntry(Listed.Get());
		++InOutRemoved;
		return true;
	}
	if (Listed.IsValid() && IsNotedRecordListedAsIs(*Listed, Folder, Stat))
	{
		return false;
	}
	// The record as it is now; one that cannot be read (the reader says why) leaves the list as it is.
	const FZellvaneEntryPtr Fresh = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
	if (!ReadEntryJson(JsonPath, Stat, *Fresh))
	{
		return false;
	}
	Fresh->RefreshRuntimeFields();
	if (const FZellvaneEntryPtr Before = FindEntryById(Fresh->Id))
	{
		// The entry listed at another folder whose record is still there (the same folder reached through a link,
		// a copy made by hand) stays as listed; the next scan lists what it finds.
		if (!FPaths::IsSamePath(Before->EntryFolder, Folder) && IsListedRecordOnDisk(*Before))
		{
			return false;
		}
		FZellvaneThumbnailCache::Get().Invalidate(Before->ThumbnailFile);
		KeepHeldEditBase(*Before, *Fresh);
	}
	UnlistEntriesWithId(Fresh->Id);
	FZellvaneThumbnailCache::Get().Invalidate(Fresh->ThumbnailFile);
	InsertEntryInOrder(Fresh);
	++InOutReread;
	return true;
}

bool FZellvaneManager::ApplyOtherEditorsChanges()
{
	const FString Root = GetLibraryRoot();
	if (Root.IsEmpty())
	{
		return false;
	}
	if (!FPaths::IsSamePath(OtherEditorsNotes.GetRoot(), Root))
	{
		OtherEditorsNotes.Start(Root);
	}
	const FZellvaneOtherEditorsNotes Notes = OtherEditorsNotes.ReadNew();
	if (Notes.Records.IsEmpty())
	{
		return false;
	}
	const double Start = FPlatformTime::Seconds();
	// A record noted several times is looked at once.
	TSet<FString> Looked;
	int32 Reread = 0;
	int32 Removed = 0;
	bool bChanged = false;
	for (int32 Index = Notes.Records.Num() - 1; Index >= 0; --Index)
	{
		const TPair<FString, FString>& Note = Notes.Records[Index];
		bool bLooked = false;
		Looked.Add(Note.Value, &bLooked);
		if (!bLooked)
		{
			bChanged |= TakeUpNotedRecord(Note.Key, Note.Value, Reread, Removed);
		}
	}
	if (!bChanged)
	{
		return false;
	}
	bAvailabilityDirty = true;
	InvalidateIntegrityCache();
	NoteLibraryChanged();
	UE_LOG(LogOxtarra, Display, TEXT("[watch] other editors changed %d entry record(s): %d read again, %d gone (%.2f ms, %d entries)"), Looked.Num(), Reread, Removed,
		(FPlatformTime::Seconds() - Start) * 1000.0, Entries.Num());
	OnLibraryChanged.Broadcast();
	return true;
}

void FZellvaneManager::HoldEditBase(const FString& Id)
{
	if (!Id.IsEmpty())
	{
		++HeldEditBases.FindOrAdd(Id);
	}
}

void FZellvaneManager::ReleaseEditBase(const FString& Id)
{
	int32* Holders = HeldEditBases.Find(Id);
	if (Holders != nullptr && --*Holders <= 0)
	{
		HeldEditBases.Remove(Id);
	}
}

// The re-read shows the other editor's change; only what the entry remembers of its file stays what the unsaved edit
// was made on, so that the edit's save is measured against that.
void FZellvaneManager::KeepHeldEditBase(const FZellvaneEntry& Before, FZellvaneEntry& Fresh) const
{
	if (&Before == &Fresh || !IsEditBaseHeld(Fresh.Id))
	{
		return;
	}
	Fresh.EntryJsonTimestamp = Before.EntryJsonTimestamp;
	Fresh.EntryJsonSize = Before.EntryJsonSize;
	UE_LOG(LogOxtarra, Display, TEXT("[watch] \"%s\" was changed by another editor while an edit of it is not saved here: that edit stays on the record it was made on"),
		*Fresh.DisplayName);
}

TArray<FZellvaneEntryPtr> FZellvaneManager::ListHeldEditEntries() const
{
	TArray<FZellvaneEntryPtr> Held;
	for (const TPair<FString, int32>& Each : HeldEditBases)
	{
		if (const FZellvaneEntryPtr Listed = FindEntryById(Each.Key))
		{
			Held.Add(Listed);
		}
	}
	return Held;
}

void FZellvaneManager::KeepHeldEditBases(const TArray<FZellvaneEntryPtr>& HeldBefore) const
{
	for (const FZellvaneEntryPtr& Before : HeldBefore)
	{
		if (const FZellvaneEntryPtr Fresh = FindEntryById(Before->Id))
		{
			KeepHeldEditBase(*Before, *Fresh);
		}
	}
}
