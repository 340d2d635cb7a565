#include "ZellvaneSubsystem.h"

#include "ZellvaneIndexRecord.h"
#include "ZellvaneIndexSaveJob.h"
#include "ZellvaneLog.h"

#include "Async/Async.h"
#include "Async/ParallelFor.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/MemoryWriter.h"
#include "Templates/UniquePtr.h"

namespace
{
	constexpr int32 IndexMagic = 0x4F585452;
	// 5: records carry the compact field list of ZellvaneIndexRecord; 4 carried the tagged properties.
	constexpr int32 IndexFormatVersion = 5;
	constexpr int32 MaxRecordBodyBytes = 67108864;
	constexpr int32 MaxRecordCount = 2000000;
	// A record is at least its size field and one byte of body.
	constexpr int64 MinRecordBytes = 5;
	constexpr double IndexQuietSeconds = 0.5;
	// The longest a dirty index waits for a quiet list: changes every few tenths of a second (a long batch of
	// saves) must not postpone the save until the editor quits.
	constexpr double IndexMaxDeferSeconds = 5.0;
	constexpr float IndexTickInterval = 1.0f;

	bool GIndexSelfCheckPassed = false;

	bool IsUsableIndexedId(const FString& Id)
	{
		for (const TCHAR C : Id)
		{
			if (!(FChar::IsAlnum(C) || C == '-' || C == '_'))
			{
				return false;
			}
		}
		return true;
	}

	int32 CountFileRecords(const TArray<FZellvaneEntryPtr>& List)
	{
		int32 Files = 0;
		for (const FZellvaneEntryPtr& Entry : List)
		{
			if (Entry.IsValid())
			{
				Files += Entry->Files.Num();
			}
		}
		return Files;
	}
}

namespace
{
	// Where one record's body lies in the window of the file held in memory.
	struct FRecordSpan
	{
		int32 Offset = 0;
		int32 Bytes = 0;
	};

	// One decoded record; Failure tells why it was refused.
	struct FDecodedRecord
	{
		enum class EFailure : uint8 { None, Damaged, Truncated, UnusableId };
		FString JsonPath;
		// The map's hash of JsonPath, worked out beside the decode rather than in the game thread's insert.
		uint32 JsonPathHash = 0;
		FZellvaneEntryPtr Entry;
		EFailure Failure = EFailure::None;
	};

	// Runs on any thread: reads only the record's own bytes.
	void DecodeRecord(const uint8* Body, int32 BodyBytes, FDecodedRecord& Out)
	{
		Out.Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		const ZellvaneIndexRecord::EBodyRead Read = ZellvaneIndexRecord::ReadBody(Body, BodyBytes, Out.JsonPath, *Out.Entry);
		if (Read != ZellvaneIndexRecord::EBodyRead::Read)
		{
			Out.Failure = Read == ZellvaneIndexRecord::EBodyRead::Truncated ? FDecodedRecord::EFailure::Truncated : FDecodedRecord::EFailure::Damaged;
			Out.Entry.Reset();
			return;
		}
		// An id that could act as a path must come through the "entry.json" reader, which replaces it.
		if (!Out.Entry->Id.IsEmpty() && !IsUsableIndexedId(Out.Entry->Id))
		{
			Out.Failure = FDecodedRecord::EFailure::UnusableId;
			Out.Entry.Reset();
			return;
		}
		Out.Entry->EntryFolder = FPaths::GetPath(Out.JsonPath);
		Out.Entry->RefreshRuntimeFields();
		Out.JsonPathHash = GetTypeHash(Out.JsonPath);
	}

	// Fewest records per task of the parallel decode: a small index's window holds only some dozens of records,
	// which should still be spread over the pool.
	constexpr int32 DecodeBatchSize = 8;
}

namespace ZellvaneSubsystem
{
	FString GetPluginVersionString()
	{
		const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Oxtarra"));
		return Plugin.IsValid() ? Plugin->GetDescriptor().VersionName : FString(TEXT("unknown"));
	}
}

namespace
{
	// The header is read and checked before the body: an index of another format or another engine or plug-in
	// version is refused without reading the rest of it. On success the file stands at the first record.
	bool OpenLibraryIndexFile(const FString& Path, const FString& CurrentPlugin, TUniquePtr<FArchive>& OutFile, int32& OutCount)
	{
		OutFile.Reset(IFileManager::Get().CreateFileReader(*Path, FILEREAD_Silent));
		FArchive* const File = OutFile.Get();
		if (!File || File->TotalSize() <= 0)
		{
			return false;
		}
		int32 Magic = 0;
		int32 Version = 0;
		*File << Magic;
		*File << Version;
		if (File->IsError() || Magic != IndexMagic || Version != IndexFormatVersion)
		{
			UE_LOG(LogOxtarra, Display, TEXT("library index skipped (magic=%d version=%d, expected v%d in %s) - rebuilding from a full scan"),
				Magic, Version, IndexFormatVersion, *FPaths::GetCleanFilename(Path));
			return false;
		}
		FString IndexEngine;
		FString IndexPlugin;
		*File << IndexEngine;
		*File << IndexPlugin;
		const FString CurrentEngine = FEngineVersion::Current().ToString(EVersionComponent::Branch);
		if (File->IsError() || !IndexEngine.Equals(CurrentEngine, ESearchCase::IgnoreCase) || !IndexPlugin.Equals(CurrentPlugin, ESearchCase::IgnoreCase))
		{
			UE_LOG(LogOxtarra, Display, TEXT("library index was written by a different engine/plugin (index: engine '%s' plugin '%s'; current: engine '%s' plugin '%s') - rebuilding from a full scan"),
				*IndexEngine, *IndexPlugin, *CurrentEngine, *CurrentPlugin);
			return false;
		}
		*File << OutCount;
		if (File->IsError() || OutCount < 0 || OutCount > MaxRecordCount || File->TotalSize() > INT32_MAX)
		{
			return false;
		}
		// The count sizes the tables before any record is read: one the file cannot hold is damage, not a
		// reason to reserve room for millions of entries.
		const int64 BodyBytes = File->TotalSize() - File->Tell();
		if ((int64)OutCount * MinRecordBytes > BodyBytes)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("library index claims %d entries in %lld bytes - falling back to a full scan"), OutCount, (long long)BodyBytes);
			return false;
		}
		return true;
	}

	// Bytes of the file held at a time: records are framed and decoded window by window, so the file is never
	// held whole beside the entries made from it (nor beside the folder walk that runs meanwhile). A small
	// file gets a smaller window, so that what it adds stays small beside what the file holds, yet one of some
	// hundred records, so that the pool is not woken for a few dozen at a time.
	int64 ReadWindowBytes(int64 BodyBytes)
	{
		return FMath::Clamp<int64>(BodyBytes / 8, 1 << 17, 1 << 18);
	}

	// The part of the file in memory: Bytes[0] is at file offset Start; [Used, Filled) is read but not yet framed.
	struct FRecordWindow
	{
		TArray<uint8> Bytes;
		int64 Start = 0;
		int32 Used = 0;
		int32 Filled = 0;

		int32 Unframed() const { return Filled - Used; }
		int32 LengthAtUsed() const
		{
			int32 Length = 0;
			FMemory::Memcpy(&Length, Bytes.GetData() + Used, sizeof(int32));
			return Length;
		}
	};

	// Why framing stopped: a length that cannot be right, with what it found.
	struct FBadLength
	{
		bool bFound = false;
		int32 Length = 0;
		int64 Remaining = 0;
	};

	// Frames the whole records in the window, at most Limit of them, up to the first length that cannot be right.
	void FrameRecords(FRecordWindow& Window, int64 FileSize, int32 Limit, TArray<FRecordSpan>& OutSpans, FBadLength& OutBad)
	{
		while (OutSpans.Num() < Limit && Window.Unframed() >= (int32)sizeof(int32))
		{
			const int32 BodyBytes = Window.LengthAtUsed();
			const int64 Remaining = FileSize - (Window.Start + Window.Used + (int64)sizeof(int32));
			if (BodyBytes < 1 || BodyBytes > Remaining || BodyBytes > MaxRecordBodyBytes)
			{
				OutBad = {true, BodyBytes, Remaining};
				return;
			}
			if (Window.Unframed() - (int32)sizeof(int32) < BodyBytes)
			{
				return;
			}
			OutSpans.Add({Window.Used + (int32)sizeof(int32), BodyBytes});
			Window.Used += (int32)sizeof(int32) + BodyBytes;
		}
	}

	// Keeps the unframed rest, made room for the next record when its length is known, and reads on. False when
	// nothing more could be read.
	bool RefillWindow(FArchive& File, FRecordWindow& Window)
	{
		const int32 Rest = Window.Unframed();
		FMemory::Memmove(Window.Bytes.GetData(), Window.Bytes.GetData() + Window.Used, Rest);
		Window.Start += Window.Used;
		Window.Used = 0;
		Window.Filled = Rest;
		// Framing has checked a known length against the file's size and the largest record.
		const int32 Needed = Rest >= (int32)sizeof(int32) ? (int32)sizeof(int32) + Window.LengthAtUsed() : (int32)sizeof(int32);
		if (Needed > Window.Bytes.Num())
		{
			Window.Bytes.SetNumUninitialized(Needed);
		}
		const int64 FileLeft = File.TotalSize() - (Window.Start + Window.Filled);
		const int32 ToRead = (int32)FMath::Min<int64>(Window.Bytes.Num() - Window.Filled, FileLeft);
		if (ToRead <= 0)
		{
			return false;
		}
		File.Serialize(Window.Bytes.GetData() + Window.Filled, ToRead);
		Window.Filled += ToRead;
		return !File.IsError();
	}

	// The bodies of one window decode independently, spread over the pool; their verdicts are then taken in file
	// order, so the first damaged record decides, as when they were read one after another.
	bool DecodeWindow(const FRecordWindow& Window, const TArray<FRecordSpan>& Spans, int32 FirstIndex, TArray<FDecodedRecord>& Decoded,
		TMap<FString, FZellvaneEntryPtr>& OutEntries, TArray<FZellvaneEntryPtr>& OutInFileOrder)
	{
		Decoded.Reset();
		Decoded.SetNum(Spans.Num());
		ParallelFor(TEXT("ZellvaneIndexDecode"), Spans.Num(), DecodeBatchSize,
			[&](int32 Index) { DecodeRecord(Window.Bytes.GetData() + Spans[Index].Offset, Spans[Index].Bytes, Decoded[Index]); });
		for (int32 Index = 0; Index < Decoded.Num(); ++Index)
		{
			FDecodedRecord& Record = Decoded[Index];
			if (Record.Failure != FDecodedRecord::EFailure::None)
			{
				if (Record.Failure == FDecodedRecord::EFailure::Truncated)
				{
					UE_LOG(LogOxtarra, Warning, TEXT("library index is truncated at entry %d - falling back to a full scan"), FirstIndex + Index);
				}
				return false;
			}
			OutInFileOrder.Add(Record.Entry);
			OutEntries.AddByHash(Record.JsonPathHash, MoveTemp(Record.JsonPath), MoveTemp(Record.Entry));
		}
		return true;
	}

	void LogBadLength(int32 Index, int32 Length, int64 Remaining)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("library index entry %d has an invalid record size (%d, remaining %d) - falling back to a full scan"),
			Index, Length, (int32)Remaining);
	}

	// Reads Count records from the file's position on; false (with the warning the damage calls for) at the first
	// record that cannot be taken.
	bool ReadRecords(FArchive& File, int32 Count, TMap<FString, FZellvaneEntryPtr>& OutEntries, TArray<FZellvaneEntryPtr>& OutInFileOrder)
	{
		const int64 FileSize = File.TotalSize();
		FRecordWindow Window;
		Window.Start = File.Tell();
		Window.Bytes.SetNumUninitialized((int32)FMath::Min<int64>(ReadWindowBytes(FileSize - Window.Start), FileSize - Window.Start));
		TArray<FRecordSpan> Spans;
		TArray<FDecodedRecord> Decoded;
		int32 Done = 0;
		while (Done < Count)
		{
			Spans.Reset();
			FBadLength Bad;
			FrameRecords(Window, FileSize, Count - Done, Spans, Bad);
			if (!DecodeWindow(Window, Spans, Done, Decoded, OutEntries, OutInFileOrder))
			{
				return false;
			}
			Done += Spans.Num();
			if (Bad.bFound)
			{
				LogBadLength(Done, Bad.Length, Bad.Remaining);
				return false;
			}
			if (Done < Count && !RefillWindow(File, Window))
			{
				// The file ends inside the next record's length (or could not be read further).
				if (!File.IsError())
				{
					LogBadLength(Done, 0, FileSize - (Window.Start + Window.Used));
				}
				return false;
			}
		}
		return true;
	}
}

bool FZellvaneManager::LoadLibraryIndex(const FString& LibraryRoot, TMap<FString, FZellvaneEntryPtr>& OutEntries) const
{
	TArray<FZellvaneEntryPtr> InFileOrder;
	return LoadLibraryIndex(LibraryRoot, OutEntries, InFileOrder);
}

namespace
{
	// Any thread: the plug-in's version, which the header must carry, is looked up by the caller.
	bool LoadIndexFileAt(const FString& Path, const FString& CurrentPlugin, TMap<FString, FZellvaneEntryPtr>& OutEntries, TArray<FZellvaneEntryPtr>& OutInFileOrder)
	{
		OutEntries.Reset();
		OutInFileOrder.Reset();
		const double ReadStart = FPlatformTime::Seconds();
		TUniquePtr<FArchive> File;
		int32 Count = 0;
		if (!OpenLibraryIndexFile(Path, CurrentPlugin, File, Count))
		{
			return false;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[perf]     index: read file %.1f ms (%d KB)"), (FPlatformTime::Seconds() - ReadStart) * 1000.0, (int32)(File->TotalSize() / 1024));

		const double ParseStart = FPlatformTime::Seconds();
		OutEntries.Reserve(Count);
		OutInFileOrder.Reserve(Count);
		if (!ReadRecords(*File, Count, OutEntries, OutInFileOrder))
		{
			OutEntries.Reset();
			OutInFileOrder.Reset();
			return false;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[perf]     index: deserialize %.1f ms (binary, %d entries)"), (FPlatformTime::Seconds() - ParseStart) * 1000.0, OutEntries.Num());

		int32 WithoutFiles = 0;
		for (const auto& Pair : OutEntries)
		{
			WithoutFiles += Pair.Value->Files.Num() == 0 ? 1 : 0;
		}
		if (OutEntries.Num() > 4 && 2 * WithoutFiles > OutEntries.Num())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("binary index looks incomplete (%d of %d entries have no file list) - rebuilding from a full scan"), WithoutFiles, OutEntries.Num());
			OutEntries.Reset();
			OutInFileOrder.Reset();
			return false;
		}
		return true;
	}
}

bool FZellvaneManager::LoadLibraryIndex(const FString& LibraryRoot, TMap<FString, FZellvaneEntryPtr>& OutEntries, TArray<FZellvaneEntryPtr>& OutInFileOrder) const
{
	const FString Path = FPaths::Combine(LibraryRoot, FPaths::GetCleanFilename(GetLibraryIndexFilePath()));
	return LoadIndexFileAt(Path, ZellvaneSubsystem::GetPluginVersionString(), OutEntries, OutInFileOrder);
}

namespace
{
	// Records per piece of the records made side by side: big enough that a piece is not all overhead.
	constexpr int32 EncodeBatchSize = 256;

	// The index's bytes: header, count, then a record per entry that has a folder. An entry's kept record is taken
	// while it still stands for the entry; the others are made anew, side by side on the pool while the game thread
	// waits (nothing edits an entry meanwhile), and kept with their entries for the next save. Game thread.
	void MakeIndexBytes(const TArray<FZellvaneEntryPtr>& List, const FString& PluginText, FZellvaneIndexSaveJob& Job)
	{
		Job.Records.Reset(List.Num());
		TArray<int32> MadeAt;
		TArray<FZellvaneEntry*> ToMake;
		for (const FZellvaneEntryPtr& Entry : List)
		{
			if (!Entry.IsValid() || Entry->EntryFolder.IsEmpty())
			{
				continue;
			}
			if (const TSharedPtr<const FZellvaneIndexRecordBlock, ESPMode::ThreadSafe>* Kept = ZellvaneIndexRecord::FindKept(*Entry))
			{
				Job.FileRecords += (*Kept)->FileRecords;
				Job.Records.Add(*Kept);
				continue;
			}
			MadeAt.Add(Job.Records.Num());
			ToMake.Add(Entry.Get());
			Job.Records.AddDefaulted();
		}
		const int32 Pieces = (ToMake.Num() + EncodeBatchSize - 1) / EncodeBatchSize;
		ParallelFor(Pieces, [&Job, &MadeAt, &ToMake](int32 Piece)
		{
			const int32 End = FMath::Min(ToMake.Num(), (Piece + 1) * EncodeBatchSize);
			for (int32 Index = Piece * EncodeBatchSize; Index < End; ++Index)
			{
				Job.Records[MadeAt[Index]] = ZellvaneIndexRecord::MakeBlock(*ToMake[Index]);
			}
		});
		// Kept in list order: an entry listed twice keeps the record made last, the same as the first.
		for (int32 Index = 0; Index < ToMake.Num(); ++Index)
		{
			const TSharedPtr<const FZellvaneIndexRecordBlock, ESPMode::ThreadSafe>& Made = Job.Records[MadeAt[Index]];
			ToMake[Index]->KeptIndexRecord.Block = Made;
			Job.FileRecords += Made->FileRecords;
		}
		Job.Count = Job.Records.Num();
		Job.MadeRecords = ToMake.Num();
		FMemoryWriter Writer(Job.Header, true);
		int32 Magic = IndexMagic;
		int32 Version = IndexFormatVersion;
		FString EngineText = FEngineVersion::Current().ToString(EVersionComponent::Branch);
		FString Plugin = PluginText;
		Writer << Magic;
		Writer << Version;
		Writer << EngineText;
		Writer << Plugin;
		Writer << Job.Count;
	}

	// Records are gathered into runs of this size and written a run at a time.
	constexpr int32 WriteRunBytes = 1 << 20;

	bool WriteIndexPieces(const FZellvaneIndexSaveJob& Job, const FString& Temp)
	{
		TUniquePtr<FArchive> File(IFileManager::Get().CreateFileWriter(*Temp));
		if (!File)
		{
			return false;
		}
		File->Serialize(const_cast<uint8*>(Job.Header.GetData()), Job.Header.Num());
		TArray<uint8> Run;
		Run.Reserve(WriteRunBytes);
		for (const TSharedPtr<const FZellvaneIndexRecordBlock, ESPMode::ThreadSafe>& Record : Job.Records)
		{
			Run.Append(Record->Bytes);
			if (Run.Num() >= WriteRunBytes)
			{
				File->Serialize(Run.GetData(), Run.Num());
				Run.Reset();
			}
		}
		File->Serialize(Run.GetData(), Run.Num());
		const bool bClosed = File->Close();
		return bClosed && !File->IsError();
	}

	// Any thread. The file is replaced whole (a temporary file renamed over it), so a reader or a crash sees the old
	// index or the new one, never a part of either.
	FZellvaneIndexSaveOutcome WriteIndexFile(const FZellvaneIndexSaveJob& Job)
	{
		FZellvaneIndexSaveOutcome Outcome;
		const FString Temp = Job.Path + TEXT(".tmp");
		if (!WriteIndexPieces(Job, Temp) || !IFileManager::Get().Move(*Job.Path, *Temp, true, true))
		{
			IFileManager::Get().Delete(*Temp, false, true, true);
			return Outcome;
		}
		Outcome.bWritten = true;
		Outcome.Stat = IFileManager::Get().GetStatData(*Job.Path);
		if (Job.bSelfCheck)
		{
			TMap<FString, FZellvaneEntryPtr> Check;
			TArray<FZellvaneEntryPtr> Read;
			LoadIndexFileAt(Job.Path, Job.PluginVersion, Check, Read);
			Outcome.bChecked = true;
			Outcome.CheckedEntries = Check.Num();
			Outcome.CheckedFiles = CountFileRecords(Read);
			if (Outcome.CheckedEntries != Job.Count || Outcome.CheckedFiles != Job.FileRecords)
			{
				return Outcome;
			}
		}
		IFileManager::Get().Delete(*FPaths::Combine(Job.LibraryRoot, TEXT("library_index.json")), false, true, true);
		return Outcome;
	}
}

void FZellvaneManager::SaveLibraryIndex(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& List)
{
	StartIndexSave(LibraryRoot, List, false);
	WaitForLibraryIndexSave();
}

void FZellvaneManager::StartLibraryIndexSave(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& List)
{
	StartIndexSave(LibraryRoot, List, false);
}

// One save at a time, in the order they were started: the one running is finished first, so two never write the
// same file together and an earlier one never lands over a later one.
void FZellvaneManager::StartIndexSave(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& List, bool bRecordAsKnown)
{
	WaitForLibraryIndexSave();
	const TSharedRef<FZellvaneIndexSaveJob, ESPMode::ThreadSafe> Job = MakeShared<FZellvaneIndexSaveJob, ESPMode::ThreadSafe>();
	Job->Path = FPaths::Combine(LibraryRoot, FPaths::GetCleanFilename(GetLibraryIndexFilePath()));
	Job->LibraryRoot = LibraryRoot;
	Job->PluginVersion = ZellvaneSubsystem::GetPluginVersionString();
	Job->bSelfCheck = !GIndexSelfCheckPassed;
	Job->bRecordAsKnown = bRecordAsKnown;
	const double Start = FPlatformTime::Seconds();
	MakeIndexBytes(List, Job->PluginVersion, *Job);
	UE_LOG(LogOxtarra, Display, TEXT("[perf]   index save started: %d of %d record(s) made anew, %.2f ms"), Job->MadeRecords, Job->Count,
		(FPlatformTime::Seconds() - Start) * 1000.0);
	// The task holds the job, so its bytes outlive a manager that stops waiting for it. It lets go of the records
	// once they are written, so that the game thread, which finishes the job, does not release them one by one.
	Job->Done = Async(EAsyncExecution::ThreadPool, [Job]() {
		const FZellvaneIndexSaveOutcome Outcome = WriteIndexFile(*Job);
		Job->Records.Empty();
		return Outcome;
	});
	RunningIndexSave = Job;
	IndexSaveDoneTickerHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateRaw(this, &FZellvaneManager::TickIndexSaveDone), 0.0f);
}

bool FZellvaneManager::TickIndexSaveDone(float DeltaTime)
{
	(void)DeltaTime;
	if (RunningIndexSave.IsValid() && !RunningIndexSave->Done.IsReady())
	{
		return true;
	}
	IndexSaveDoneTickerHandle.Reset();
	WaitForLibraryIndexSave();
	return false;
}

bool FZellvaneManager::WaitForLibraryIndexSave()
{
	if (!RunningIndexSave.IsValid())
	{
		return false;
	}
	const TSharedPtr<FZellvaneIndexSaveJob, ESPMode::ThreadSafe> Job = MoveTemp(RunningIndexSave);
	RunningIndexSave.Reset();
	if (IndexSaveDoneTickerHandle.IsValid())
	{
		FTSTicker::RemoveTicker(IndexSaveDoneTickerHandle);
		IndexSaveDoneTickerHandle.Reset();
	}
	FinishIndexSave(*Job, Job->Done.Get());
	return true;
}

void FZellvaneManager::FinishIndexSave(const FZellvaneIndexSaveJob& Job, const FZellvaneIndexSaveOutcome& Outcome)
{
	if (!Outcome.bWritten)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("could not write the binary library index: %s"), *Job.Path);
	}
	else if (Outcome.bChecked && (Outcome.CheckedEntries != Job.Count || Outcome.CheckedFiles != Job.FileRecords))
	{
		UE_LOG(LogOxtarra, Warning, TEXT("binary index self-check FAILED (entries %d -> %d, files %d -> %d) - keeping the old JSON index as a fallback"),
			Job.Count, Outcome.CheckedEntries, Job.FileRecords, Outcome.CheckedFiles);
	}
	else if (Outcome.bChecked)
	{
		UE_LOG(LogOxtarra, Display, TEXT("binary index self-check OK (%d entries, %d files)"), Outcome.CheckedEntries, Outcome.CheckedFiles);
		GIndexSelfCheckPassed = true;
	}
	if (Job.bRecordAsKnown)
	{
		const FFileStatData Stat = Outcome.bWritten ? Outcome.Stat : IFileManager::Get().GetStatData(*Job.Path);
		IndexFileTimestamp = Stat.bIsValid ? Stat.ModificationTime : FDateTime(0);
		IndexFileSize = Stat.bIsValid ? Stat.FileSize : -1;
		UE_LOG(LogOxtarra, Display, TEXT("[perf]   deferred index save done (coalesced)"));
	}
}

bool FZellvaneManager::IsLibraryIndexFileOwn() const
{
	const FFileStatData Stat = IFileManager::Get().GetStatData(*GetLibraryIndexFilePath());
	return Stat.bIsValid && Stat.ModificationTime == IndexFileTimestamp && Stat.FileSize == IndexFileSize;
}

void FZellvaneManager::ArmDeferredIndexSave()
{
	LastIndexChangeTime = FPlatformTime::Seconds();
	if (!bIndexDirty)
	{
		IndexDirtySinceTime = LastIndexChangeTime;
	}
	bIndexDirty = true;
	if (!IndexSaveTickerHandle.IsValid())
	{
		IndexSaveTickerHandle = FTSTicker::GetCoreTicker().AddTicker(
			FTickerDelegate::CreateRaw(this, &FZellvaneManager::TickDeferredIndexSave), IndexTickInterval);
	}
}

bool FZellvaneManager::TickDeferredIndexSave(float DeltaTime)
{
	(void)DeltaTime;
	if (!bIndexDirty)
	{
		IndexSaveTickerHandle.Reset();
		return false;
	}
	const double Now = FPlatformTime::Seconds();
	if (Now - LastIndexChangeTime < IndexQuietSeconds && Now - IndexDirtySinceTime < IndexMaxDeferSeconds)
	{
		return true;
	}
	IndexSaveTickerHandle.Reset();
	WriteDeferredIndexSave();
	return false;
}

bool FZellvaneManager::FlushDeferredIndexSave()
{
	const bool bWasDirty = bIndexDirty;
	if (bWasDirty)
	{
		FTSTicker::RemoveTicker(IndexSaveTickerHandle);
		IndexSaveTickerHandle.Reset();
		WriteDeferredIndexSave();
	}
	const bool bWasRunning = WaitForLibraryIndexSave();
	return bWasDirty || bWasRunning;
}

// The list is taken now; the file is written by a worker, and recorded as this process's index when it is done.
void FZellvaneManager::WriteDeferredIndexSave()
{
	const FString Root = GetLibraryRoot();
	if (!Root.IsEmpty())
	{
		StartIndexSave(Root, Entries, true);
	}
	bIndexDirty = false;
}
