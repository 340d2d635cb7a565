#include "ZellvaneSubsystem.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneCommands.h"
#include "ZellvaneEntryJsonOverMark.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneRecordLock.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneSaveMarksWhilePlanning.h"
#include "ZellvaneSettings.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"
#include "ZellvaneWorkMarkWatch.h"

#include "Async/ParallelFor.h"
#include "Containers/Ticker.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "JsonObjectConverter.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <atomic>

// Save finalisation: after the copy, the plan's items become library entries (only the files that arrived,
// sizes, automatic tags, signature, thumbnail), go to the front of the entry list and get their "entry.json",
// written in parallel for large saves. A cancelled copy, an item with nothing copied or with a file whose copy
// failed, and a failed write are rolled back: a new entry's folder goes, an updated entry gets back exactly the
// files it had.
namespace
{
	constexpr int32 SerialWritesBelow = 8;
	constexpr int32 MaxEntryJsonWriters = 8;
	constexpr int32 SelfContainedMaxItems = 3;

	struct FEntryJsonWrite
	{
		bool bOk = false;
		FString Error;
		FDateTime Timestamp = FDateTime(0);
		int64 Size = -1;
	};

	// The size and time of an "entry.json" when it was looked at (-1 and 0 when there was none), told apart from those
	// it has later as FZellvaneManager::HasEntryChangedOnDisk tells them.
	struct FRecordStamps
	{
		int64 Size = -1;
		FDateTime Time = FDateTime(0);

		static FRecordStamps Of(const FString& Folder)
		{
			const FFileStatData Stat = IFileManager::Get().GetStatData(*FPaths::Combine(Folder, TEXT("entry.json")));
			return Stat.bIsValid && !Stat.bIsDirectory ? FRecordStamps{Stat.FileSize, Stat.ModificationTime} : FRecordStamps();
		}

		bool IsSameAs(const FRecordStamps& Other) const
		{
			return Size >= 0 && Size == Other.Size && ZellvanePaths::IsSameFileTime(Time, Other.Time);
		}
	};

	// One entry on its way to its "entry.json". Writer tasks touch only the Write of the index they claimed.
	struct FSavedEntry
	{
		FZellvaneEntryPtr Entry;
		FZellvaneSavePlanItem* Item = nullptr;
		FEntryJsonWrite Write;
		// The folder's mark went with the write.
		bool bUnmarked = false;
		// An update: the entry the library listed before the save listed its record, which this editor's edits made
		// meanwhile went into.
		FZellvaneEntryPtr ListedBefore;
		// Not written: the save's mark was no longer this editor's.
		bool bStopped = false;
		// An update: the stamps "entry.json" had right before the edits made meanwhile were carried into the record (what
		// they were taken from is as new, or newer).
		FRecordStamps Carried;
	};

	FString RelativePathInEntry(const FZellvaneFileRecord& File)
	{
		return File.FileNameInEntry.IsEmpty() ? File.RelativePath : File.FileNameInEntry;
	}

	double MillisecondsSince(double Start)
	{
		return (FPlatformTime::Seconds() - Start) * 1000.0;
	}

	bool SameId(const FZellvaneEntryPtr& Entry, const FString& Id)
	{
		return Entry.IsValid() && Entry->Id.Equals(Id, ESearchCase::IgnoreCase);
	}

	void LogHeavyAssets(const FZellvaneSavePlan& Plan)
	{
		int32 Heavy = 0;
		int64 Largest = -1;
		FString LargestName;
		for (const FZellvaneSavePlanItem& Item : Plan.Items)
		{
			if (!Item.Entry.IsValid())
			{
				continue;
			}
			int64 ItemLargest = 0;
			for (const FZellvaneFileRecord& File : Item.Files)
			{
				ItemLargest = FMath::Max(ItemLargest, File.SizeBytes);
			}
			if (ZellvanePaths::IsTooHeavyToRenderThumbnail(ItemLargest, Item.Entry->TotalSizeBytes))
			{
				++Heavy;
				if (ItemLargest > Largest)
				{
					Largest = ItemLargest;
					LargestName = Item.Entry->DisplayName;
				}
			}
		}
		if (Heavy > 0)
		{
			UE_LOG(LogOxtarra, Log, TEXT("Heavy assets: %d (largest %.1f MB, e.g. \"%s\") - thumbnails are still generated in the background (engine cache first, non-blocking)"),
				Heavy, Largest / ZellvaneByteUnits::BytesPerMegabyte, *LargestName);
		}
	}

	// Files of packages the user unchecked in the dependency picker leave the record and the folder.
	void RemoveExcludedFiles(FZellvaneEntry& Entry, const TSet<FString>& Excluded)
	{
		if (Excluded.IsEmpty())
		{
			return;
		}
		TArray<FZellvaneFileRecord> Kept;
		int32 Removed = 0;
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			if (!Excluded.Contains(File.PackageName))
			{
				Kept.Add(File);
				continue;
			}
			const FString Relative = RelativePathInEntry(File);
			const FString Path = FPaths::Combine(Entry.EntryFolder, Relative);
			const bool bOnDisk = FPaths::FileExists(Path);
			IFileManager::Get().Delete(*Path, false, true, true);
			UE_LOG(LogOxtarra, Display, TEXT("[dep-picker] removing \"%s\" (pkg %s, on disk=%d)"), *Relative, *File.PackageName, bOnDisk ? 1 : 0);
			++Removed;
		}
		if (Removed > 0)
		{
			Entry.Files = MoveTemp(Kept);
			Entry.RecomputeTotalSize();
			UE_LOG(LogOxtarra, Display, TEXT("[dep-picker] removed %d excluded file(s) from \"%s\" (now %d file(s))"), Removed, *Entry.DisplayName, Entry.Files.Num());
		}
	}

	// The size the copy runner read just after it copied the record's file, when it did and the file is the one
	// the record names (the same path, whichever way its separators lean).
	int64 FindCopiedSize(const FZellvaneSavePlanItem& Item, const TArray<int64>& CopiedSizes, const FString& Path, const FZellvaneFileRecord& File)
	{
		if (CopiedSizes.IsEmpty() || File.FileNameInEntry.IsEmpty())
		{
			return FZellvaneCopyJobResult::NotMeasured;
		}
		const int32 Count = FMath::Min(Item.Jobs.Num(), Item.Files.Num());
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const int32 Job = Item.FirstJobIndex + Index;
			if (Item.Files[Index].FileNameInEntry.Equals(File.FileNameInEntry, ESearchCase::CaseSensitive) && CopiedSizes.IsValidIndex(Job)
				&& Item.Jobs[Index].DestFile.Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive).Equals(Path, ESearchCase::CaseSensitive))
			{
				return CopiedSizes[Job];
			}
		}
		return FZellvaneCopyJobResult::NotMeasured;
	}

	// The lines of the size check of one record, in their order.
	void LogSizeCheck(const FZellvaneEntry& Entry, const FZellvaneSavedRecordLog& Log)
	{
		for (const FString& Line : Log.SizeCheckLines)
		{
			UE_LOG(LogOxtarra, Verbose, TEXT("%s"), *Line);
		}
		if (Log.FilledSizes > 0)
		{
			UE_LOG(LogOxtarra, Log, TEXT("Filled in %d file size(s) for \"%s\" after the copy"), Log.FilledSizes, *Entry.DisplayName);
		}
	}

	// OutSizesOnDisk: the size of each record's file on disk (-1 when missing), for the content signature. A file
	// this save copied has the size read just after its copy; any other is read here. What the check found goes to
	// OutLog, for the log.
	void FillInFileSizes(FZellvaneEntry& Entry, const FZellvaneSavePlanItem& Item, const TArray<int64>& CopiedSizes, TArray<int64>& OutSizesOnDisk,
		FZellvaneSavedRecordLog& OutLog)
	{
		OutSizesOnDisk.Reset(Entry.Files.Num());
		const bool bVerbose = UE_LOG_ACTIVE(LogOxtarra, Verbose);
		for (FZellvaneFileRecord& File : Entry.Files)
		{
			const FString Path = FPaths::Combine(Entry.EntryFolder, RelativePathInEntry(File));
			int64 OnDisk = FindCopiedSize(Item, CopiedSizes, Path.Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive), File);
			if (OnDisk == FZellvaneCopyJobResult::NotMeasured)
			{
				OnDisk = IFileManager::Get().FileSize(*Path);
			}
			OutSizesOnDisk.Add(OnDisk);
			if (bVerbose)
			{
				OutLog.SizeCheckLines.Add(FString::Printf(TEXT("  size check: \"%s\" (folder=%s) -> recorded %lld, on disk %lld"), *File.RelativePath,
					*Entry.EntryFolder, (long long)File.SizeBytes, (long long)OnDisk));
			}
			if (File.SizeBytes < 1 && OnDisk > 0)
			{
				File.SizeBytes = OnDisk;
				++OutLog.FilledSizes;
			}
		}
		Entry.RecomputeTotalSize();
	}

	// Runs Work for every index below Count on Workers threads, this one among them, and returns once all are done.
	void RunOnWorkers(int32 Count, int32 Workers, TFunctionRef<void(int32)> Work)
	{
		if (Workers <= 1)
		{
			for (int32 Index = 0; Index < Count; ++Index)
			{
				Work(Index);
			}
			return;
		}
		// Each of the workers takes indices until none are left; this thread is one of them.
		std::atomic<int32> NextIndex{0};
		ParallelFor(TEXT("ZellvaneFinalizeWorkers"), Workers, 1, [Count, &Work, &NextIndex](int32) {
			for (int32 Index = NextIndex++; Index < Count; Index = NextIndex++)
			{
				Work(Index);
			}
		}, EParallelForFlags::Unbalanced);
	}

	int32 ChooseEntryJsonWriterCount(int32 Count)
	{
		if (Count < SerialWritesBelow)
		{
			return 1;
		}
		const int32 Configured = CVarOxtarraFinalizeWriteWorkers.GetValueOnGameThread();
		const int32 Writers = Configured > 0 ? Configured : FMath::Max(FMath::Min(FPlatformMisc::NumberOfCoresIncludingHyperthreads() / 2, 6), 2);
		return FMath::Max(FMath::Min(Writers, MaxEntryJsonWriters), 1);
	}

	// A folder that vanished since the copy (deleted from the panel meanwhile) gets no fresh "entry.json". The game
	// thread waits for the writers, so nothing deletes a folder between this look and the write. Once the record is
	// written, a folder with no backup beside it is the saved entry as it stands: its mark goes here, with the write
	// (a new entry's mark becomes its record), rather than in one more pass over every folder afterwards.
	// Whether every file the saved record names holds in the entry folder the bytes its copy took from its source: the
	// update's files stand (it went through, or another editor settled it only after its record was written, and kept
	// it).
	bool HoldsWhatTheRecordNames(const FZellvaneEntry& Entry, const FZellvaneSavePlanItem& Item)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		TSet<FString> Named;
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			Named.Add(FPaths::Combine(Entry.EntryFolder, RelativePathInEntry(File)).Replace(TEXT("\\"), TEXT("/")));
		}
		for (const FZellvaneCopyJob& Job : Item.Jobs)
		{
			const int64 Size = PlatformFile.FileSize(*Job.SourceFile);
			if (Size < 0 || !Named.Contains(Job.DestFile.Replace(TEXT("\\"), TEXT("/"))))
			{
				continue;
			}
			TArray<uint8> Source;
			TArray<uint8> InEntry;
			if (PlatformFile.FileSize(*Job.DestFile) != Size || !FFileHelper::LoadFileToArray(Source, *Job.SourceFile, FILEREAD_Silent)
				|| !FFileHelper::LoadFileToArray(InEntry, *Job.DestFile, FILEREAD_Silent) || Source != InEntry)
			{
				return false;
			}
		}
		return true;
	}

	// The save's mark was found lost right after its record was written: the record goes back to the one it went over
	// (Before; null when there was none and the write made the first), only where "entry.json" still holds what this
	// save wrote. One changed since (a note another editor made once it had settled the save) stays as it is.
	void PutBackRecordAfterStop(const FSavedEntry& Saved, const TArray<uint8>* Before, const TCHAR* Why)
	{
		const FZellvaneEntry& Entry = *Saved.Entry;
		if (ZellvaneEntryJsonWrite::PutBackIfStillWritten(Entry, Before))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[lock] \"%s\": %s; %s (%s)"), *Entry.DisplayName, Why,
				Before ? TEXT("the record it wrote over is back") : TEXT("the record it wrote is gone again"), *Entry.EntryFolder);
			return;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] \"%s\": %s; its record no longer holds what this save wrote and is left as it is (%s)"), *Entry.DisplayName, Why,
			*Entry.EntryFolder);
	}

	// What the user changed from Before to Now goes into the record a save writes (Saved). True when anything did.
	bool TakeUserEdits(FZellvaneEntry& Saved, const FZellvaneEntry& Before, const FZellvaneEntry& Now);

	// The update's record as it is on disk right before the save writes over it (Bytes, read just now), when another
	// editor wrote it after the save took in the edits made meanwhile: what that editor changed joins the record too.
	// The stamps are looked at after the bytes were read, so a record that arrived before the read is seen as changed.
	void TakeEditsWrittenSinceCarried(FSavedEntry& Saved, const TArray<uint8>& Bytes)
	{
		const FZellvaneSavePlanItem& Item = *Saved.Item;
		if (!Item.ExistingAsPlanned.IsValid() || Saved.Carried.IsSameAs(FRecordStamps::Of(Saved.Entry->EntryFolder)))
		{
			return;
		}
		FZellvaneEntry OnDisk;
		if (FZellvaneManager::ParseEntryJson(Bytes, OnDisk) && OnDisk.Id.Equals(Saved.Entry->Id, ESearchCase::IgnoreCase))
		{
			TakeUserEdits(*Saved.Entry, *Item.ExistingAsPlanned, OnDisk);
		}
	}

	void WriteOneEntryJson(FSavedEntry& Saved, FZellvaneWorkMarkWatch* Watch)
	{
		const FString& Folder = Saved.Entry->EntryFolder;
		if (Watch && !Watch->StillOwn())
		{
			Saved.bStopped = true;
			Saved.Write.Error = TEXT("the save was stopped");
			return;
		}
		if (!Folder.IsEmpty() && !IFileManager::Get().DirectoryExists(*Folder))
		{
			Saved.Write.Error = FString::Printf(TEXT("[delete-race] the entry folder does not exist: %s"), *Folder);
			return;
		}
		// From the look at the record below to the rename of this save's record (and a put-back after a stop), no other
		// writer looks at the record and renames its own over it: the record's lock is held. Another writer that keeps
		// it past a brief wait leaves this record unwritten, and the save of the entry fails and is rolled back.
		const FZellvaneRecordLock Lock(Folder);
		if (!Lock.IsHeld())
		{
			Saved.Write.Error = Lock.WhyNot();
			return;
		}
		// An update writes over the entry's only record: a stop puts it back as it was right before the write, and
		// what another editor wrote into it since the save took its edits in is not written over.
		TArray<uint8> Before;
		const bool bHadRecord = !Folder.IsEmpty() && Saved.Item->IsUpdate()
			&& FFileHelper::LoadFileToArray(Before, *FPaths::Combine(Folder, TEXT("entry.json")), FILEREAD_Silent);
		if (bHadRecord)
		{
			TakeEditsWrittenSinceCarried(Saved, Before);
		}
		// A look that finds the mark lost after a record was written: another editor may have settled the save while the
		// record was on its way, and what the record then says is not so. Once the entry holds the files the record
		// names (the update went through, or the settlement kept it), the record stands: an older one would not fit.
		if (!Saved.Item->BackupFolder.IsEmpty())
		{
			Saved.Write.bOk = ZellvaneEntryJsonWrite::WriteUpdateRecord(*Saved.Entry, Saved.Item->BackupFolder, Saved.Write.Error, Saved.Write.Timestamp,
				Saved.Write.Size);
			if (Saved.Write.bOk && Watch && !Watch->StillOwn() && Saved.Item->IsUpdate() && !HoldsWhatTheRecordNames(*Saved.Entry, *Saved.Item))
			{
				PutBackRecordAfterStop(Saved, bHadRecord ? &Before : nullptr,
					TEXT("another editor took this save's mark while it wrote its record, and the entry no longer holds the files that record names"));
				Saved.Write.bOk = false;
				Saved.bStopped = true;
			}
			// A record that could not go into place once the mark was lost: the settlement elsewhere took what the write
			// needed (its temporary file), and the save stopped rather than failed.
			Saved.bStopped = Saved.bStopped || (!Saved.Write.bOk && Watch && !Watch->StillOwn());
			return;
		}
		bool bMarkGone = false;
		Saved.Write.bOk = Folder.IsEmpty()
			? FZellvaneManager::WriteEntryJsonFile(*Saved.Entry, Saved.Write.Error, Saved.Write.Timestamp, Saved.Write.Size)
			: ZellvaneEntryJsonWrite::WriteEndingMark(*Saved.Entry, Saved.Write.Error, Saved.Write.Timestamp, Saved.Write.Size, bMarkGone);
		// Written over its mark, the record found the folder as this save marked it; written otherwise, the folder may
		// have been settled meanwhile: the write is undone, and the stop puts back what else is this save's.
		if (Saved.Write.bOk && !bMarkGone && !Folder.IsEmpty() && Watch && !Watch->StillOwn())
		{
			PutBackRecordAfterStop(Saved, bHadRecord ? &Before : nullptr, TEXT("another editor took this save's mark while it wrote its record"));
			Saved.Write.bOk = false;
			Saved.bStopped = true;
			return;
		}
		if (Saved.Write.bOk)
		{
			if (!bMarkGone)
			{
				ZellvaneWorkMarker::UnmarkFolder(Folder);
			}
			Saved.bUnmarked = true;
		}
	}

	void WriteEntryJsonFiles(TArray<FSavedEntry>& Saved, int32 Writers, FZellvaneWorkMarkWatch* Watch)
	{
		// The other editors on the library hear of the records together, once they are written.
		const ZellvaneChangeNotes::FBatch Notes;
		RunOnWorkers(Saved.Num(), Writers, [&Saved, Watch](int32 Index) { WriteOneEntryJson(Saved[Index], Watch); });
	}

	// Proves that the parallel writers wrote what a serial write would have; changes nothing.
	void RunEntryJsonByteCheck(const TArray<FSavedEntry>& Saved)
	{
		int32 Compared = 0;
		int32 Mismatches = 0;
		for (const FSavedEntry& Each : Saved)
		{
			FString Text;
			TArray<uint8> OnDisk;
			if (!Each.Write.bOk || !FJsonObjectConverter::UStructToJsonObjectString(*Each.Entry, Text, 0, 0, 4, nullptr, true)
				|| !FFileHelper::LoadFileToArray(OnDisk, *FPaths::Combine(Each.Entry->EntryFolder, TEXT("entry.json"))))
			{
				continue;
			}
			const FTCHARToUTF8 Expected(*Text);
			++Compared;
			if (OnDisk.Num() != Expected.Length() || FMemory::Memcmp(OnDisk.GetData(), Expected.Get(), OnDisk.Num()) != 0)
			{
				++Mismatches;
				UE_LOG(LogOxtarra, Warning, TEXT("[perf] save-finalize byte-check MISMATCH for \"%s\" (%d on disk vs %d expected)"), *Each.Entry->DisplayName, OnDisk.Num(),
					Expected.Length());
			}
		}
		UE_LOG(LogOxtarra, Display, TEXT("[perf] save-finalize byte-check: %d/%d identical (parallel writes vs serial re-serialization)"), Compared - Mismatches, Compared);
	}

	// The copies straight into a new entry's folder that its marking made: copied as into a folder the copy made.
	void NoteFreshEntryFolder(FZellvaneSavePlan& Plan, const FZellvaneSavePlanItem& Item)
	{
		const FString& Folder = Item.Entry->EntryFolder;
		for (int32 Index = Item.FirstJobIndex; Index < Item.FirstJobIndex + Item.Jobs.Num() && Plan.Jobs.IsValidIndex(Index); ++Index)
		{
			ZellvaneSaveMarks::NoteFreshFolder(Folder, Plan.Jobs[Index]);
		}
	}

	// Marks the folders one item writes (and keeps an update's record in its backup); touches only this item's jobs
	// of the plan. Any thread.
	bool MarkSaveItemInFlight(FZellvaneSavePlan& Plan, const FZellvaneSavePlanItem& Item)
	{
		if (!Item.Entry.IsValid())
		{
			return true;
		}
		bool bFresh = false;
		const bool bMarked = ZellvaneSaveMarks::MarkItemFolders(Item.Entry->EntryFolder, Item.BackupFolder, Item.IsUpdate(),
			ZellvaneSaveMarks::FilesAddedByUpdate(Item), bFresh);
		if (bFresh)
		{
			NoteFreshEntryFolder(Plan, Item);
		}
		return bMarked;
	}

	// Asked in every case, also with no entry; returns the number of entries offered.
	int32 ScheduleThumbnailRepair(const TArray<FZellvaneEntryPtr>& Saved)
	{
		TArray<FString> Ids;
		for (const FZellvaneEntryPtr& Entry : Saved)
		{
			if (Entry.IsValid())
			{
				Ids.Add(Entry->Id);
			}
		}
		OxtarraThumbRepair::ScheduleAfterImport(Ids, Saved.Num() > 3 ? 3.0f : 0.5f, Saved.Num() < 4);
		return Ids.Num();
	}

	enum class ERestoreOutcome
	{
		NoBackup,
		Restored,
		Failed
	};

	// Puts a file that the save replaced back from its backup.
	ERestoreOutcome RestoreFromBackup(const FZellvaneCopyJob& Job)
	{
		if (Job.BackupFile.IsEmpty() || !FPaths::FileExists(Job.BackupFile))
		{
			return ERestoreOutcome::NoBackup;
		}
		if (!IFileManager::Get().Move(*Job.DestFile, *Job.BackupFile, true, true) && !ZellvanePaths::CopyFileChecked(Job.BackupFile, Job.DestFile))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("Could not put back the replaced file %s from its backup %s"), *Job.DestFile, *Job.BackupFile);
			return ERestoreOutcome::Failed;
		}
		return ERestoreOutcome::Restored;
	}

	// An update that did not happen gives the entry the picture it had, or none when it had none.
	void PutBackReplacedThumbnail(TMap<FString, TArray<uint8>>& Replaced, const FString& LibraryRoot, const FString& Id)
	{
		const TArray<uint8>* Previous = Replaced.Find(Id);
		if (!Previous)
		{
			return;
		}
		const FString Thumbnail = FPaths::Combine(LibraryRoot, FString::Printf(TEXT("Thumbnails/%s.png"), *Id));
		if (Previous->IsEmpty())
		{
			IFileManager::Get().Delete(*Thumbnail, false, true, true);
		}
		else
		{
			ZellvaneThumbnails::WritePngFile(*Previous, Thumbnail);
		}
		Replaced.Remove(Id);
	}

	bool HoldsTagNamed(const TArray<FString>& Tags, const FString& Tag)
	{
		return Tags.ContainsByPredicate([&Tag](const FString& Held) { return Held.Equals(Tag, ESearchCase::IgnoreCase); });
	}

	// The tags an edit took away from Before (in Now) leave Saved, and those it added join it at the end: a rename
	// of a tag, its deletion, a merge or a new tag made while the save ran.
	bool MergeTagEdits(TArray<FString>& Saved, const TArray<FString>& Before, const TArray<FString>& Now)
	{
		bool bChanged = false;
		for (const FString& Tag : Before)
		{
			if (!HoldsTagNamed(Now, Tag))
			{
				bChanged |= Saved.RemoveAll([&Tag](const FString& Held) { return Held.Equals(Tag, ESearchCase::IgnoreCase); }) > 0;
			}
		}
		for (const FString& Tag : Now)
		{
			if (!HoldsTagNamed(Before, Tag) && !HoldsTagNamed(Saved, Tag))
			{
				Saved.Add(Tag);
				bChanged = true;
			}
		}
		return bChanged;
	}

	// Texts compare with their letter case: a note edited only in its capitals is an edit too.
	bool IsSameFieldValue(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::CaseSensitive); }
	bool IsSameFieldValue(bool A, bool B) { return A == B; }

	// A field the edit changed (Now differs from Before) takes the edit's value in the record the save writes.
	template <typename FieldType>
	bool TakeEditedField(FieldType& Saved, const FieldType& Before, const FieldType& Now)
	{
		if (IsSameFieldValue(Now, Before) || IsSameFieldValue(Saved, Now))
		{
			return false;
		}
		Saved = Now;
		return true;
	}

	// Tags, notes, the favourite, the time of use and a fixed picture.
	bool TakeUserEdits(FZellvaneEntry& Saved, const FZellvaneEntry& Before, const FZellvaneEntry& Now)
	{
		bool bCarried = MergeTagEdits(Saved.Tags, Before.Tags, Now.Tags);
		bCarried |= TakeEditedField(Saved.Description, Before.Description, Now.Description);
		bCarried |= TakeEditedField(Saved.bFavorite, Before.bFavorite, Now.bFavorite);
		bCarried |= TakeEditedField(Saved.LastUsedUtc, Before.LastUsedUtc, Now.LastUsedUtc);
		// A picture fixed meanwhile, unless the save made one of its own.
		if (Saved.ThumbnailFile.IsEmpty() && TakeEditedField(Saved.ThumbnailFile, Before.ThumbnailFile, Now.ThumbnailFile))
		{
			Saved.bThumbnailIsPlaceholder = Now.bThumbnailIsPlaceholder;
			bCarried = true;
		}
		if (bCarried)
		{
			// The record is listed already: what it shows changed in place.
			Saved.MarkChanged();
			UE_LOG(LogOxtarra, Log, TEXT("\"%s\" was edited while it was being saved; the saved record keeps those edits"), *Saved.DisplayName);
		}
		return bCarried;
	}

	// Removes the folders below the entry folder that the save's added files left empty.
	void RemoveEmptiedFolders(const FString& EntryFolder, const FString& DeletedFile)
	{
		for (FString Folder = FPaths::GetPath(DeletedFile); Folder.Len() > EntryFolder.Len() && Folder.StartsWith(EntryFolder);
			 Folder = FPaths::GetPath(Folder))
		{
			if (!ZellvanePaths::IsDirectoryEmpty(Folder) || !IFileManager::Get().DeleteDirectory(*Folder, false, false))
			{
				return;
			}
		}
	}

	// A new entry's folder that another editor settled as left behind (it removed the folder with this save's marker)
	// while this save was held up: what this save still wrote there after that is its own (the files of its jobs in the
	// folder of its fresh entry id, and the picture under that id), and goes, with the folders it leaves empty. Anything
	// else there stays.
	void RemoveWrittenIntoSettledFolder(const FZellvaneSavePlanItem& Item, const FString& LibraryRoot)
	{
		const FString& Folder = Item.Entry->EntryFolder;
		int32 Removed = 0;
		for (const FZellvaneCopyJob& Job : Item.Jobs)
		{
			if (FPaths::FileExists(Job.DestFile) && IFileManager::Get().Delete(*Job.DestFile, false, true, true))
			{
				++Removed;
			}
			RemoveEmptiedFolders(Folder, Job.DestFile);
		}
		const bool bFolderGone = !FPaths::DirectoryExists(Folder) || (ZellvanePaths::IsDirectoryEmpty(Folder) && IFileManager::Get().DeleteDirectory(*Folder, false, false));
		IFileManager::Get().Delete(*FPaths::Combine(LibraryRoot, FString::Printf(TEXT("Thumbnails/%s.png"), *Item.Entry->Id)), false, true, true);
		if (Removed > 0 || !bFolderGone)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[lock] removed %d file(s) this save wrote into \"%s\" after another editor had settled it (%s)%s"), Removed,
				*Item.Entry->DisplayName, *Folder, bFolderGone ? TEXT("") : TEXT("; files of others stay there"));
		}
	}

	// An update's backup folder that another editor settled goes whole, with its marker and the entry's record as it
	// was. Made again by this save afterwards (a copy, the update's mark), it holds only what this save wrote since:
	// that goes. One that still holds either is the settlement's, or still to be settled, and stays.
	void RemoveBackupMadeAfterSettled(const FString& LibraryRoot, const FString& BackupFolder)
	{
		if (BackupFolder.IsEmpty() || !FPaths::DirectoryExists(BackupFolder) || !ZellvaneWorkMarker::FindMarkers(BackupFolder).IsEmpty()
			|| FPaths::FileExists(FPaths::Combine(BackupFolder, TEXT("entry.json"))))
		{
			return;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] removed what this save wrote into the backup folder %s after another editor had settled it"), *BackupFolder);
		ZellvaneRecovery::RemoveFolder(LibraryRoot, BackupFolder);
	}
}

int32 FZellvaneManager::FinalizeSavePlan(FSavePlan& Plan, const FZellvaneSaveOptions& Options, const FZellvaneCopyResult& Result, bool bCancelled,
	TArray<FZellvaneEntryPtr>& OutEntries)
{
	UE_LOG(LogOxtarra, Verbose, TEXT("[diag] FinalizeSavePlan: items=%d excluded=%d"), Plan.Items.Num(), Options.ExcludedPackages.Num());
	const double Start = FPlatformTime::Seconds();
	if (Options.bGenerateThumbnail)
	{
		LogHeavyAssets(Plan);
	}
	const int32 ItemCount = Plan.Items.Num();
	if (!bCancelled)
	{
		TArray<FSavePlanItem*> All;
		for (FSavePlanItem& Item : Plan.Items)
		{
			All.Add(&Item);
		}
		if (!SaveMarkStillOurs(All, OutEntries, &Plan, Result.bStopped ? TEXT("it wrote the rest of its files") : TEXT("its records were written")))
		{
			return 0;
		}
	}
	double FilterSeconds = 0.0;
	double ThumbnailSeconds = 0.0;
	const double FillStart = FPlatformTime::Seconds();
	const TArray<FZellvaneSavedRecordLog> Filled = bCancelled ? TArray<FZellvaneSavedRecordLog>() : FillArrivedRecordsSideBySide(Plan, Options, Result);
	FilterSeconds += FPlatformTime::Seconds() - FillStart;
	int32 Created = 0;
	TArray<FSavedEntry> Saved;
	for (int32 Index = 0; Index < ItemCount; ++Index)
	{
		FSavePlanItem& Item = Plan.Items[Index];
		if (!Item.Entry.IsValid())
		{
			continue;
		}
		ForgetUpdateOfDeletedEntry(Item);
		if (bCancelled)
		{
			RollBackSaveItem(Item);
			continue;
		}
		// Each item may write its picture: not once the save's mark is no longer this editor's.
		if (Options.bGenerateThumbnail && Plan.MarkWatch.IsValid() && !Plan.MarkWatch->StillOwn())
		{
			TArray<FSavePlanItem*> Stopped;
			for (const FSavedEntry& Each : Saved)
			{
				Stopped.Add(Each.Item);
			}
			for (int32 Left = Index; Left < ItemCount; ++Left)
			{
				Stopped.Add(&Plan.Items[Left]);
			}
			SaveMarkStillOurs(Stopped, OutEntries, &Plan, TEXT("its thumbnails were written"));
			SaveReplacedThumbnails.Reset();
			return 0;
		}
		if (FinalizeSaveItem(Item, Options, Result, ItemCount, FilterSeconds, ThumbnailSeconds, Filled.IsValidIndex(Index) ? &Filled[Index] : nullptr))
		{
			const FZellvaneEntryPtr ListedBefore = Item.IsUpdate() ? FindEntryById(Item.Entry->Id) : nullptr;
			ListSavedEntry(Item.Entry, ItemCount, OutEntries);
			Saved.Add(FSavedEntry{Item.Entry, &Item, FEntryJsonWrite(), false, ListedBefore, false, FRecordStamps()});
			++Created;
		}
	}

	// The thumbnails took their time: the mark is looked at again right before the records.
	TArray<FSavePlanItem*> Listed;
	for (const FSavedEntry& Each : Saved)
	{
		Listed.Add(Each.Item);
	}
	if (!Listed.IsEmpty() && !SaveMarkStillOurs(Listed, OutEntries, &Plan))
	{
		SaveReplacedThumbnails.Reset();
		return 0;
	}
	// Edits made meanwhile (in this editor, or in another's "entry.json") join the records right before they are
	// written, after the pictures and everything else that takes its time.
	for (FSavedEntry& Each : Saved)
	{
		Each.Carried = Each.Item->IsUpdate() ? FRecordStamps::Of(Each.Entry->EntryFolder) : FRecordStamps();
		CarryEditsMadeDuringSave(*Each.Item, Each.ListedBefore);
	}
	const int32 Writers = ChooseEntryJsonWriterCount(Saved.Num());
	const double WriteStart = FPlatformTime::Seconds();
	WriteEntryJsonFiles(Saved, Writers, Plan.MarkWatch.Get());
	const double WriteMilliseconds = MillisecondsSince(WriteStart);

	int32 Failures = 0;
	TArray<FSavePlanItem*> Stopped;
	for (FSavedEntry& Each : Saved)
	{
		if (Each.bStopped)
		{
			--Created;
			Stopped.Add(Each.Item);
			continue;
		}
		if (Each.Write.bOk)
		{
			UE_LOG(LogOxtarra, Log, TEXT("Asset stored: %s (%d files, %s) -> %s"), *Each.Entry->DisplayName, Each.Entry->Files.Num(),
				*ZellvanePaths::FormatFileSize(Each.Entry->TotalSizeBytes), *Each.Entry->EntryFolder);
			Each.Entry->EntryJsonTimestamp = Each.Write.Timestamp;
			Each.Entry->EntryJsonSize = Each.Write.Size;
			if (!Each.bUnmarked)
			{
				CommitSavedItem(*Each.Item);
			}
			SaveReplacedThumbnails.Remove(Each.Entry->Id);
			continue;
		}
		++Failures;
		--Created;
		UnlistSavedEntry(*Each.Item, OutEntries);
		AddWarning(FString::Printf(TEXT("Failed to write entry.json for \"%s\" (%s); the entry was not created"), *Each.Entry->DisplayName, *Each.Write.Error));
		RollBackSaveItem(*Each.Item);
	}
	if (!Stopped.IsEmpty())
	{
		SaveMarkStillOurs(Stopped, OutEntries, &Plan);
	}
	UE_LOG(LogOxtarra, Display, TEXT("[perf] save-finalize entry.json: %d write(s) in %.1f ms with %d worker(s) (failed=%d)"), Saved.Num(), WriteMilliseconds, Writers,
		Failures);
	if (CVarOxtarraFinalizeByteCheck.GetValueOnGameThread() != 0)
	{
		RunEntryJsonByteCheck(Saved);
	}
	UE_LOG(LogOxtarra, Display, TEXT("[perf] save-finalize TOTAL: %.1f ms (items=%d, filter+signature=%.1f ms, thumbnails=%.1f ms, entry.json+list=%.1f ms)"),
		MillisecondsSince(Start), Saved.Num() - Failures, FilterSeconds * 1000.0, ThumbnailSeconds * 1000.0, WriteMilliseconds);
	SaveReplacedThumbnails.Reset();
	ThumbnailOfferCount = ScheduleThumbnailRepair(OutEntries);
	return Created;
}

void FZellvaneManager::FillSavedRecord(FSavePlanItem& Item, const TArray<int64>& CopiedSizes, FZellvaneSavedRecordLog& OutLog) const
{
	FZellvaneEntry& Entry = *Item.Entry;
	TArray<int64> SizesOnDisk;
	FillInFileSizes(Entry, Item, CopiedSizes, SizesOnDisk, OutLog);
	ZellvaneSubsystem::BuildAutoTagsForEntry(Entry, Entry.TotalSizeBytes);
	// The sizes just read are those the signature reads, when every file has its place in the entry's own folder.
	const bool bSizesFitSignature = !Entry.EntryFolder.IsEmpty()
		&& !Entry.Files.ContainsByPredicate([](const FZellvaneFileRecord& File) { return File.FileNameInEntry.IsEmpty(); });
	Entry.ContentSignature = bSizesFitSignature ? ComputeEntrySignatureOfSizes(Entry, SizesOnDisk) : ComputeEntrySignature(Entry);
}

// The records of the items all of whose files arrived are filled in side by side, as the serial pass would fill them
// one after another: each item's own record from its own files, nothing shared. Every other item (a file that did not
// arrive, files the user excluded) takes the serial pass, with its warnings and roll-backs. By item; what the fill
// would have logged waits for the item's turn in the serial pass, so the log reads as that pass's.
TArray<FZellvaneSavedRecordLog> FZellvaneManager::FillArrivedRecordsSideBySide(FSavePlan& Plan, const FZellvaneSaveOptions& Options,
	const FZellvaneCopyResult& Result) const
{
	TArray<FZellvaneSavedRecordLog> Filled;
	const int32 Workers = ChooseEntryJsonWriterCount(Plan.Items.Num());
	if (Workers <= 1 || !Options.ExcludedPackages.IsEmpty())
	{
		return Filled;
	}
	TArray<bool> Arrived;
	Arrived.Init(false, Plan.Jobs.Num());
	for (const int32 Job : Result.CopiedJobIndices)
	{
		if (Arrived.IsValidIndex(Job))
		{
			Arrived[Job] = true;
		}
	}
	Filled.SetNum(Plan.Items.Num());
	RunOnWorkers(Plan.Items.Num(), Workers, [this, &Plan, &Result, &Arrived, &Filled](int32 Index) {
		FSavePlanItem& Item = Plan.Items[Index];
		if (!Item.Entry.IsValid() || Item.Files.IsEmpty() || Item.Files.Num() != Item.Jobs.Num())
		{
			return;
		}
		for (int32 Job = Item.FirstJobIndex; Job < Item.FirstJobIndex + Item.Jobs.Num(); ++Job)
		{
			if (!Arrived.IsValidIndex(Job) || !Arrived[Job])
			{
				return;
			}
		}
		// Every file arrived: the record keeps them all, as KeepArrivedSaveFiles would.
		Item.Entry->Files = Item.Files;
		FillSavedRecord(Item, Result.CopiedSizes, Filled[Index]);
		Filled[Index].bFilled = true;
	});
	return Filled;
}

bool FZellvaneManager::FinalizeSaveItem(FSavePlanItem& Item, const FZellvaneSaveOptions& Options, const FZellvaneCopyResult& Result, int32 ItemCount,
	double& InOutFilterSeconds, double& InOutThumbnailSeconds, const FZellvaneSavedRecordLog* FilledRecord)
{
	FZellvaneEntry& Entry = *Item.Entry;
	const double Start = FPlatformTime::Seconds();
	if (FilledRecord && FilledRecord->bFilled)
	{
		LogSizeCheck(Entry, *FilledRecord);
	}
	else
	{
		const TArray<FString> Failed = KeepArrivedSaveFiles(Item, Options, Result);
		if (!Failed.IsEmpty() && !Entry.Files.IsEmpty())
		{
			// An entry without a file it depends on would pass every check as complete: the save of this item fails as
			// a whole, and the library keeps what it had.
			AddWarning(FString::Printf(TEXT("\"%s\" was not saved: %d of its file(s) could not be copied (%s); %s"), *Entry.DisplayName, Failed.Num(),
				*FString::Join(Failed, TEXT(", ")), Item.IsUpdate() ? TEXT("the library keeps the entry as it was") : TEXT("the entry was not created")));
			RollBackSaveItem(Item);
			InOutFilterSeconds += FPlatformTime::Seconds() - Start;
			return false;
		}
		RemoveExcludedFiles(Entry, Options.ExcludedPackages);
		FZellvaneSavedRecordLog Log;
		FillSavedRecord(Item, Result.CopiedSizes, Log);
		LogSizeCheck(Entry, Log);
	}
	if (Entry.Files.IsEmpty())
	{
		AddWarning(FString::Printf(TEXT("Nothing could be copied for \"%s\"; the entry was not created"), *Entry.DisplayName));
		RollBackSaveItem(Item);
		InOutFilterSeconds += FPlatformTime::Seconds() - Start;
		return false;
	}
	InOutFilterSeconds += FPlatformTime::Seconds() - Start;
	if (Options.bGenerateThumbnail)
	{
		const double ThumbnailStart = FPlatformTime::Seconds();
		if (Item.IsUpdate())
		{
			// An update that fails later gives the entry its earlier picture back.
			TArray<uint8> Previous;
			FFileHelper::LoadFileToArray(Previous, *FPaths::Combine(GetLibraryRoot(), FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id)));
			SaveReplacedThumbnails.Add(Entry.Id, MoveTemp(Previous));
		}
		MakeSaveTimeThumbnail(Item.Entry, Options.ThumbnailSize, ItemCount);
		InOutThumbnailSeconds += FPlatformTime::Seconds() - ThumbnailStart;
	}
	return true;
}

TArray<FString> FZellvaneManager::KeepArrivedSaveFiles(FSavePlanItem& Item, const FZellvaneSaveOptions& Options, const FZellvaneCopyResult& Result)
{
	TArray<FString> Failed;
	// Only this item's jobs are marked: a set of every copied job, made again for each item, cost a large save
	// more than its copies.
	const int32 Count = FMath::Min(Item.Jobs.Num(), Item.Files.Num());
	TArray<bool> Copied;
	Copied.SetNumZeroed(FMath::Max(Count, 0));
	for (const int32 JobIndex : Result.CopiedJobIndices)
	{
		const int32 Index = JobIndex - Item.FirstJobIndex;
		if (Index >= 0 && Index < Count)
		{
			Copied[Index] = true;
		}
	}
	TArray<FZellvaneFileRecord> Kept;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const FZellvaneFileRecord& File = Item.Files[Index];
		if (Copied[Index])
		{
			Kept.Add(File);
			continue;
		}
		if (Options.ExcludedPackages.Contains(File.PackageName))
		{
			continue;
		}
		// A save that lost files must not read as a full success.
		++LastSaveUncopiedFileCount;
		const bool bSourceMissing = !FPaths::FileExists(Item.Jobs[Index].SourceFile);
		AddWarning(FString::Printf(TEXT("\"%s\" was not copied into \"%s\" (%s)"), *File.RelativePath, *Item.Entry->DisplayName,
			bSourceMissing ? TEXT("the source file is missing") : TEXT("the copy failed")));
		if (!bSourceMissing)
		{
			Failed.Add(FPaths::GetCleanFilename(File.RelativePath));
		}
	}
	Item.Entry->Files = MoveTemp(Kept);
	return Failed;
}

void FZellvaneManager::ListSavedEntry(const FZellvaneEntryPtr& Entry, int32 ItemCount, TArray<FZellvaneEntryPtr>& OutEntries)
{
	// Said stored only once its record is written: a save stopped before that (its mark lost) stores nothing.
	DeletedEntryFolders.Remove(FPaths::ConvertRelativePathToFull(Entry->EntryFolder));
	const bool bSelfContainedOnSave = FZellvaneSettings::Get().SelfContainedOnSave;
	if (ItemCount <= SelfContainedMaxItems && bSelfContainedOnSave)
	{
		FZellvaneEntryPtr Held = Entry;
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Held](float) {
			FZellvaneManager& Manager = FZellvaneManager::Get();
			// The upgrade is scheduled before the entry's "entry.json" is written (a written one has its size). When
			// that write failed the save gave the library the entry as it was; converting the record it dropped would
			// write that record back. An entry deleted meanwhile is not converted either.
			if (Held->EntryJsonSize < 0 || !Manager.FindEntryById(Held->Id).IsValid())
			{
				UE_LOG(LogOxtarra, Log, TEXT("[selfcontained] save-time upgrade of \"%s\" dropped: the save did not keep this entry"), *Held->DisplayName);
				return false;
			}
			return Manager.UpgradeSavedEntriesToSelfContained(Held);
		}), 0.1f);
	}
	else
	{
		UE_LOG(LogOxtarra, Verbose,
			TEXT("[selfcontained] keeping \"%s\" as a verbatim copy (SelfContainedOnSave=%d, %d item(s) in this save); it will be upgraded on its first import instead"),
			*Entry->DisplayName, bSelfContainedOnSave ? 1 : 0, ItemCount);
	}
	UnlistEntriesWithId(Entry->Id);
	InsertEntryInOrder(Entry);
	NoteLibraryChanged();
	OutEntries.Add(Entry);
}

void FZellvaneManager::UnlistSavedEntry(const FSavePlanItem& Item, TArray<FZellvaneEntryPtr>& OutEntries)
{
	const FString Id = Item.Entry->Id;
	UnlistEntriesWithId(Id);
	NoteLibraryChanged();
	OutEntries.RemoveAll([&Id](const FZellvaneEntryPtr& Listed) { return SameId(Listed, Id); });
	if (Item.IsUpdate())
	{
		// The update did not happen: the library lists the entry as it was.
		InsertEntryInOrder(Item.ExistingEntry);
	}
}

void FZellvaneManager::ForgetUpdateOfDeletedEntry(FSavePlanItem& Item) const
{
	if (Item.IsUpdate() && IsEntryFolderDeleted(GetEntryFolder(*Item.ExistingEntry)))
	{
		// Putting its files back would leave a folder without an "entry.json" (or list the deleted entry again):
		// the save lands as a new entry, and a cancelled or failed one leaves nothing behind.
		UE_LOG(LogOxtarra, Log, TEXT("\"%s\" was deleted while it was being updated; the save no longer updates it (%s)"), *Item.Entry->DisplayName,
			*Item.Entry->EntryFolder);
		Item.ExistingEntry.Reset();
	}
}

void FZellvaneManager::CarryEditsMadeDuringSave(FSavePlanItem& Item, const FZellvaneEntryPtr& ListedBefore) const
{
	if (!Item.IsUpdate() || !Item.ExistingAsPlanned.IsValid())
	{
		return;
	}
	// This editor's edits are in the listed entry (and written, unless refused); another editor's are only in the
	// "entry.json" it wrote after this editor last read or wrote it.
	FZellvaneEntryPtr Listed = ListedBefore.IsValid() ? ListedBefore : FindEntryById(Item.Entry->Id);
	if (!Listed.IsValid() || Listed == Item.Entry)
	{
		Listed = Item.ExistingEntry;
	}
	const FZellvaneEntry* Now = Listed.Get();
	FZellvaneEntry OnDisk;
	FString Reason;
	if (HasEntryChangedOnDisk(*Listed, Reason) && ReadEntryJson(FPaths::Combine(GetEntryFolder(*Listed), TEXT("entry.json")), OnDisk))
	{
		Now = &OnDisk;
	}
	TakeUserEdits(*Item.Entry, *Item.ExistingAsPlanned, *Now);
}

void FZellvaneManager::RollBackSaveItem(const FSavePlanItem& Item)
{
	const FString& Folder = Item.Entry->EntryFolder;
	const FZellvaneEntryPtr& Record = Item.Entry;
	ThumbnailQueue.RemoveAll([&Record](const FZellvaneEntryPtr& Queued) { return Queued == Record; });
	if (!Item.IsUpdate())
	{
		// Out of the library in one step: a crash while its files go leaves no half entry folder without its mark.
		ZellvaneRecovery::RemoveFolder(GetLibraryRoot(), Folder);
		// Set only when the entry this save was to update was deleted meanwhile; nothing is restored from it.
		ZellvaneRecovery::RemoveFolder(GetLibraryRoot(), Item.BackupFolder);
		// The id is new (or its entry was deleted), so a picture under it can only be this save's.
		IFileManager::Get().Delete(*FPaths::Combine(GetLibraryRoot(), FString::Printf(TEXT("Thumbnails/%s.png"), *Item.Entry->Id)), false, true, true);
		PriorityIds.Remove(Item.Entry->Id);
		return;
	}
	int32 Restored = 0;
	int32 Unrestored = 0;
	int32 Removed = 0;
	for (const FZellvaneCopyJob& Job : Item.Jobs)
	{
		if (!Job.BackupFile.IsEmpty())
		{
			const ERestoreOutcome Outcome = RestoreFromBackup(Job);
			Restored += Outcome == ERestoreOutcome::Restored ? 1 : 0;
			Unrestored += Outcome == ERestoreOutcome::Failed ? 1 : 0;
		}
		else if (FPaths::FileExists(Job.DestFile) && IFileManager::Get().Delete(*Job.DestFile, false, true, true))
		{
			// No backup path: the file was not in the entry before this save.
			++Removed;
			RemoveEmptiedFolders(Folder, Job.DestFile);
		}
	}
	if (Unrestored == 0)
	{
		ZellvaneRecovery::RemoveFolder(GetLibraryRoot(), Item.BackupFolder);
	}
	else
	{
		// The backup holds the only copy of what the entry had; it goes only once nothing needs it.
		AddWarning(FString::Printf(TEXT("%d replaced file(s) of \"%s\" could not be put back; their earlier versions stay in %s"), Unrestored, *Item.Entry->DisplayName,
			*Item.BackupFolder));
	}
	PutBackReplacedThumbnail(SaveReplacedThumbnails, GetLibraryRoot(), Item.Entry->Id);
	ZellvaneWorkMarker::UnmarkFolder(Folder);
	// A category move made while planning stays; the entry's record follows its folder.
	Item.ExistingEntry->EntryFolder = Folder;
	Item.ExistingEntry->MarkChanged();
	// Said to be rolled back only where something was put back: an update settled elsewhere meanwhile (its backup gone),
	// or stopped before it replaced anything, left nothing of itself here.
	if (Restored + Removed > 0)
	{
		UE_LOG(LogOxtarra, Log, TEXT("Update of \"%s\" rolled back: %d replaced file(s) restored, %d added file(s) removed (%s)"), *Item.Entry->DisplayName, Restored,
			Removed, *Folder);
	}
	else if (Unrestored > 0)
	{
		UE_LOG(LogOxtarra, Log, TEXT("Update of \"%s\" not rolled back: %d replaced file(s) could not be put back (%s)"), *Item.Entry->DisplayName, Unrestored, *Folder);
	}
	else
	{
		UE_LOG(LogOxtarra, Log, TEXT("Update of \"%s\" was not saved; nothing of it was left in the entry to put back (%s)"), *Item.Entry->DisplayName, *Folder);
	}
}

bool FZellvaneManager::SaveMarkStillOurs(const TArray<FSavePlanItem*>& Items, TArray<FZellvaneEntryPtr>& OutEntries, FSavePlan* Plan, const TCHAR* Step)
{
	FString Why;
	const FZellvaneWorkMarkWatch* Watch = Plan ? Plan->MarkWatch.Get() : nullptr;
	if (Watch && Watch->IsLost())
	{
		// What the save's looks before its files found holds, whatever a look now would say.
		Why = Watch->GetWhy();
	}
	else
	{
		const FZellvaneMarkRefresher::EHeldState State = FZellvaneLibraryLock::CheckWorkMark(GetLibraryRoot(), Why);
		if (State == FZellvaneMarkRefresher::EHeldState::Kept || State == FZellvaneMarkRefresher::EHeldState::NotHeld)
		{
			return true;
		}
	}
	const FString Message = FString::Printf(TEXT("Saving stopped before %s: %s. The library keeps its entries as they were."), Step, *Why);
	UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s"), *Message);
	AddWarning(Message);
	if (Plan)
	{
		Plan->StopReason = Message;
	}
	ZellvaneNotify::Warning(FText::Format(NSLOCTEXT("ZellvaneSubsystem", "SaveMarkLostFmt", "这次保存没有完成：{0}"), FText::FromString(Message)), 12.0f);
	for (FSavePlanItem* Item : Items)
	{
		if (!Item || !Item->Entry.IsValid())
		{
			continue;
		}
		if (FindEntryById(Item->Entry->Id) == Item->Entry)
		{
			UnlistSavedEntry(*Item, OutEntries);
		}
		// Put back only where the folder still carries this save's marker: one that another editor settled or moved
		// meanwhile is that editor's now.
		const FString& Folder = Item->Entry->EntryFolder;
		if (ZellvaneWorkMarker::FindMarkers(Folder).ContainsByPredicate([](const ZellvaneWorkMarker::FMarker& Marker) { return ZellvaneWorkMarker::IsThisProcess(Marker); }))
		{
			RollBackSaveItem(*Item);
			continue;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] \"%s\" is left as it is: its folder no longer carries this save's marker (%s)"), *Item->Entry->DisplayName, *Folder);
		const FZellvaneEntryPtr& Record = Item->Entry;
		ThumbnailQueue.RemoveAll([&Record](const FZellvaneEntryPtr& Queued) { return Queued == Record; });
		PutBackReplacedThumbnail(SaveReplacedThumbnails, GetLibraryRoot(), Record->Id);
		if (!Item->IsUpdate())
		{
			RemoveWrittenIntoSettledFolder(*Item, GetLibraryRoot());
			PriorityIds.Remove(Record->Id);
		}
		RemoveBackupMadeAfterSettled(GetLibraryRoot(), Item->BackupFolder);
	}
	return false;
}

bool FZellvaneManager::MarkSaveWorkInFlight(FSavePlan& Plan, FText& OutError, FZellvaneSaveMarksWhilePlanning* MarkedWhilePlanning,
	FZellvaneCopyRunner::FCopiedAhead* OutCopiedAhead)
{
	TArray<uint8> Failed;
	Failed.SetNumZeroed(Plan.Items.Num());
	// The items marked while the plan was built, in order; any after them are marked here.
	int32 Marked = 0;
	if (MarkedWhilePlanning)
	{
		TArray<FZellvaneSaveMarksWhilePlanning::FMarked>& Results = MarkedWhilePlanning->Finish();
		if (OutCopiedAhead)
		{
			OutCopiedAhead->Results.SetNum(Plan.Jobs.Num());
			OutCopiedAhead->bCopied.Init(false, Plan.Jobs.Num());
		}
		for (; Marked < FMath::Min(Results.Num(), Plan.Items.Num()); ++Marked)
		{
			const FSavePlanItem& Item = Plan.Items[Marked];
			Failed[Marked] = Results[Marked].bMarked ? 0 : 1;
			if (Results[Marked].bFresh)
			{
				NoteFreshEntryFolder(Plan, Item);
			}
			if (OutCopiedAhead && Results[Marked].bCopied && Results[Marked].Copied.Num() == Item.Jobs.Num())
			{
				for (int32 Index = 0; Index < Item.Jobs.Num() && Plan.Jobs.IsValidIndex(Item.FirstJobIndex + Index); ++Index)
				{
					OutCopiedAhead->Results[Item.FirstJobIndex + Index] = MoveTemp(Results[Marked].Copied[Index]);
					OutCopiedAhead->bCopied[Item.FirstJobIndex + Index] = true;
				}
			}
		}
	}
	// A large save has hundreds of folders to make and mark before its copy, and each item touches only its own
	// folders and its own jobs of the plan: the items are marked side by side.
	const int32 Left = Plan.Items.Num() - Marked;
	FZellvaneWorkMarkWatch* const Watch = Plan.MarkWatch.Get();
	RunOnWorkers(Left, ChooseEntryJsonWriterCount(Left), [&Plan, &Failed, Marked, Watch](int32 Index) {
		const bool bMayWrite = !Watch || Watch->StillOwn();
		Failed[Marked + Index] = bMayWrite && MarkSaveItemInFlight(Plan, Plan.Items[Marked + Index]) ? 0 : 1;
	});
	const int32 FirstFailed = Failed.IndexOfByKey(1);
	if (FirstFailed == INDEX_NONE)
	{
		return true;
	}
	const FSavePlanItem& FailedItem = Plan.Items[FirstFailed];
	if (Watch && Watch->IsLost())
	{
		const FString Message = FString::Printf(TEXT("Saving stopped before it copied its files: %s. The library keeps its entries as they were."), *Watch->GetWhy());
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s"), *Message);
		OutError = FText::Format(NSLOCTEXT("ZellvaneSubsystem", "SaveMarkLostFmt", "这次保存没有完成：{0}"), FText::FromString(Message));
		AddWarning(Message);
		Plan.StopReason = Message;
	}
	else
	{
		OutError = FText::Format(NSLOCTEXT("ZellvaneSubsystem", "SaveMarkFailed", "无法在库里准备保存（写入失败）：{0}"), FText::FromString(FailedItem.Entry->EntryFolder));
		Plan.StopReason = FString::Printf(TEXT("could not prepare the save of \"%s\" in the library; nothing was saved (%s)"), *FailedItem.Entry->DisplayName,
			*FailedItem.Entry->EntryFolder);
		AddWarning(Plan.StopReason);
	}
	if (MarkedWhilePlanning)
	{
		RemoveFoldersCopiedAhead(Plan, *MarkedWhilePlanning);
	}
	if (OutCopiedAhead)
	{
		*OutCopiedAhead = FZellvaneCopyRunner::FCopiedAhead();
	}
	UnmarkSaveWork(Plan);
	return false;
}

void FZellvaneManager::RemoveFoldersCopiedAhead(const FSavePlan& Plan, FZellvaneSaveMarksWhilePlanning& Marks)
{
	const TArray<FZellvaneSaveMarksWhilePlanning::FMarked>& Results = Marks.Finish();
	for (int32 Index = 0; Index < FMath::Min(Results.Num(), Plan.Items.Num()); ++Index)
	{
		// Only a folder its mark made, so everything in it is this save's.
		if (Results[Index].bCopied && Results[Index].bFresh && Plan.Items[Index].Entry.IsValid())
		{
			ZellvaneRecovery::RemoveFolder(GetLibraryRoot(), Plan.Items[Index].Entry->EntryFolder);
		}
	}
}

void FZellvaneManager::UnmarkSaveWork(const FSavePlan& Plan)
{
	for (const FSavePlanItem& Item : Plan.Items)
	{
		if (!Item.Entry.IsValid())
		{
			continue;
		}
		ZellvaneRecovery::RemoveFolder(GetLibraryRoot(), Item.BackupFolder);
		ZellvaneWorkMarker::UnmarkFolder(Item.Entry->EntryFolder);
		if (!Item.IsUpdate() && ZellvanePaths::IsDirectoryEmpty(Item.Entry->EntryFolder))
		{
			IFileManager::Get().DeleteDirectory(*Item.Entry->EntryFolder, false, false);
		}
	}
}

void FZellvaneManager::CommitSavedItem(const FSavePlanItem& Item)
{
	// The record is final, so the update stands: its backup is never put back from here on, only removed.
	ZellvaneRecovery::RemoveFolder(GetLibraryRoot(), Item.BackupFolder);
	ZellvaneWorkMarker::UnmarkFolder(Item.Entry->EntryFolder);
}

void FZellvaneManager::OnSaveCopyFinished(const FZellvaneCopyResult& Result, const TSharedRef<FSavePlan>& Plan, const FZellvaneSaveOptions& Options,
	const FOnSaveFinished& OnFinished, double PlanStartSeconds, double CopyStartSeconds)
{
	const double FinalizeStart = ZellvaneModalWait::WorkSeconds();
	TArray<FZellvaneEntryPtr> Created;
	const int32 Count = FinalizeSavePlan(*Plan, Options, Result, Result.bCancelled, Created);
	const double End = ZellvaneModalWait::WorkSeconds();
	SettleUnplacedEntries();
	OnLibraryChanged.Broadcast();
	UE_LOG(LogOxtarra, Display, TEXT("[perf] save-to-library(async): plan=%.0f ms copy=%.0f ms finalize=%.0f ms total=%.0f ms (assets=%d created=%d jobs=%d)"),
		(CopyStartSeconds - PlanStartSeconds) * 1000.0, (FinalizeStart - CopyStartSeconds) * 1000.0, (End - FinalizeStart) * 1000.0, (End - PlanStartSeconds) * 1000.0,
		Plan->Items.Num(), Count, Plan->Jobs.Num());
	if (Result.bCancelled)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("Saving to the library was cancelled; %d entry(ies) were rolled back"), Plan->Items.Num());
	}
	else if (Count < 1)
	{
		LogSaveNotDone(FText::GetEmpty());
	}
	LastSaveStopReason = Plan->StopReason;
	if (OnFinished)
	{
		OnFinished(Count, Result.bCancelled);
	}
}
