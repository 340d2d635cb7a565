#include "ZellvaneSubsystem.h"

#include "ZellvaneIndexRecord.h"
#include "ZellvaneIndexSaveJob.h"
#include "ZellvaneLog.h"
#include "ZellvaneWorkMarker.h"

#include "Async/Async.h"
#include "Async/ParallelFor.h"
#include "HAL/CriticalSection.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformTime.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "Templates/UniquePtr.h"

#include <atomic>
#include <memory>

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
	// Where one record's body lies in the file.
	struct FRecordSpan
	{
		int64 Offset = 0;
		int32 Bytes = 0;
	};

	enum class EIndexRecordFailure : uint8 { None, Damaged, Truncated, UnusableId };

	// Runs on any thread: reads only the record's own bytes.
	EIndexRecordFailure DecodeRecord(const uint8* Body, int32 BodyBytes, FString& OutJsonPath, uint32& OutJsonPathHash, FZellvaneEntryPtr& OutEntry)
	{
		const FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		const ZellvaneIndexRecord::EBodyRead Read = ZellvaneIndexRecord::ReadBody(Body, BodyBytes, OutJsonPath, *Entry);
		if (Read != ZellvaneIndexRecord::EBodyRead::Read)
		{
			return Read == ZellvaneIndexRecord::EBodyRead::Truncated ? EIndexRecordFailure::Truncated : EIndexRecordFailure::Damaged;
		}
		// An id that could act as a path must come through the "entry.json" reader, which replaces it.
		if (!Entry->Id.IsEmpty() && !IsUsableIndexedId(Entry->Id))
		{
			return EIndexRecordFailure::UnusableId;
		}
		Entry->EntryFolder = FPaths::GetPath(OutJsonPath);
		Entry->RefreshRuntimeFields();
		OutJsonPathHash = GetTypeHash(OutJsonPath);
		OutEntry = Entry;
		return EIndexRecordFailure::None;
	}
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
	// The index file's bytes: mapped where the file layers can map it, else read whole.
	class FIndexFileBytes
	{
	public:
		bool Open(const FString& Path)
		{
			Mapped.Reset(FPlatformFileManager::Get().GetPlatformFile().OpenMapped(*Path));
			if (Mapped.IsValid() && Mapped->GetFileSize() > 0)
			{
				// Read in whole as it is mapped: every record is looked at, and its length at once.
				Region.Reset(Mapped->MapRegion(0, Mapped->GetFileSize(), true));
				if (Region.IsValid())
				{
					Data = Region->GetMappedPtr();
					Size = Region->GetMappedSize();
					return true;
				}
			}
			if (!FFileHelper::LoadFileToArray(Read, *Path, FILEREAD_Silent))
			{
				return false;
			}
			Data = Read.GetData();
			Size = Read.Num();
			return Size > 0;
		}

		const uint8* GetData() const { return Data; }
		int64 Num() const { return Size; }

	private:
		TUniquePtr<IMappedFileHandle> Mapped;
		// Let go of before its handle.
		TUniquePtr<IMappedFileRegion> Region;
		TArray<uint8> Read;
		const uint8* Data = nullptr;
		int64 Size = 0;
	};

	// The header is read and checked before the body: an index of another format or another engine or plug-in
	// version is refused without looking at the rest of it. On success OutRecordsAt is where the first record starts.
	bool ReadLibraryIndexHeader(const FIndexFileBytes& File, const FString& Path, const FString& CurrentPlugin, int64& OutRecordsAt, int32& OutCount)
	{
		FMemoryReaderView Header(File.GetData(), File.Num(), true);
		int32 Magic = 0;
		int32 Version = 0;
		Header << Magic;
		Header << Version;
		if (Header.IsError() || Magic != IndexMagic || Version != IndexFormatVersion)
		{
			UE_LOG(LogOxtarra, Display, TEXT("library index skipped (magic=%d version=%d, expected v%d in %s) - rebuilding from a full scan"),
				Magic, Version, IndexFormatVersion, *FPaths::GetCleanFilename(Path));
			return false;
		}
		FString IndexEngine;
		FString IndexPlugin;
		Header << IndexEngine;
		Header << IndexPlugin;
		const FString CurrentEngine = FEngineVersion::Current().ToString(EVersionComponent::Branch);
		if (Header.IsError() || !IndexEngine.Equals(CurrentEngine, ESearchCase::IgnoreCase) || !IndexPlugin.Equals(CurrentPlugin, ESearchCase::IgnoreCase))
		{
			UE_LOG(LogOxtarra, Display, TEXT("library index was written by a different engine/plugin (index: engine '%s' plugin '%s'; current: engine '%s' plugin '%s') - rebuilding from a full scan"),
				*IndexEngine, *IndexPlugin, *CurrentEngine, *CurrentPlugin);
			return false;
		}
		Header << OutCount;
		if (Header.IsError() || OutCount < 0 || OutCount > MaxRecordCount || File.Num() > INT32_MAX)
		{
			return false;
		}
		OutRecordsAt = Header.Tell();
		// The count sizes the tables before any record is read: one the file cannot hold is damage, not a
		// reason to reserve room for millions of entries.
		const int64 BodyBytes = File.Num() - OutRecordsAt;
		if ((int64)OutCount * MinRecordBytes > BodyBytes)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("library index claims %d entries in %lld bytes - falling back to a full scan"), OutCount, (long long)BodyBytes);
			return false;
		}
		return true;
	}

	// Where the records stop being taken: the first length that cannot be right, with what it found.
	struct FBadLength
	{
		bool bFound = false;
		int32 Index = 0;
		int32 Length = 0;
		int64 Remaining = 0;
	};

	// Frames up to Count records from At on, stopping at the first length that cannot be right (a file that ends
	// inside a length gives the length 0).
	void FrameRecords(const uint8* Data, int64 Size, int64 At, int32 Count, TArray<FRecordSpan>& OutSpans, FBadLength& OutBad)
	{
		OutSpans.Reset(Count);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (Size - At < (int64)sizeof(int32))
			{
				OutBad = {true, Index, 0, Size - At};
				return;
			}
			int32 BodyBytes = 0;
			FMemory::Memcpy(&BodyBytes, Data + At, sizeof(int32));
			const int64 Remaining = Size - (At + (int64)sizeof(int32));
			if (BodyBytes < 1 || BodyBytes > Remaining || BodyBytes > MaxRecordBodyBytes)
			{
				OutBad = {true, Index, BodyBytes, Remaining};
				return;
			}
			OutSpans.Add({At + (int64)sizeof(int32), BodyBytes});
			At += (int64)sizeof(int32) + BodyBytes;
		}
	}

	// Records per piece of the decode: pieces are handed out one at a time, so that a stalled thread holds back
	// little, and are put into the map in file order as they are done.
	constexpr int32 DecodePieceRecords = 64;

	// The framed records decoded side by side on the pool. Each piece's records go into the map as soon as it and
	// every piece before it are decoded, by whichever thread finds the map free, so the map fills while later
	// pieces decode, in file order (a later record of the same path replaces an earlier one). Whether the records
	// stand in the list order is seen meanwhile, each entry beside the one before it while both are fresh: the
	// neighbours within a piece as it is decoded, the two at each border of pieces as the later one goes in.
	class FIndexDecode
	{
	public:
		FIndexDecode(const uint8* InData, const TArray<FRecordSpan>& InSpans, TMap<FString, FZellvaneEntryPtr>& InEntries, TArray<FZellvaneEntryPtr>& InInFileOrder)
			: Data(InData), Spans(InSpans), Entries(InEntries), InFileOrder(InInFileOrder)
		{
			const int32 Num = Spans.Num();
			Pieces = (Num + DecodePieceRecords - 1) / DecodePieceRecords;
			Paths.SetNum(Num);
			Hashes.SetNumUninitialized(Num);
			IdHashes.SetNumUninitialized(Num);
			PackageHashes.SetNumUninitialized(Num);
			Failures.SetNumZeroed(Num);
			InFileOrder.SetNum(Num);
			PieceDone.reset(new std::atomic<bool>[(size_t)FMath::Max(Pieces, 1)]);
			for (int32 Piece = 0; Piece < Pieces; ++Piece)
			{
				PieceDone[(size_t)Piece].store(false, std::memory_order_relaxed);
			}
		}

		// Records taken that have no file records (all of them, once Run has taken every record).
		int32 GetRecordsWithoutFiles() const { return WithoutFiles.load(); }

		// Once Run has taken every record: whether each sorts strictly before the next.
		FZellvaneIndexOrder TakeOrder()
		{
			FZellvaneIndexOrder Order;
			Order.bStrictlyInOrder = !bOutOfOrder.load();
			Order.Compares = OrderCompares.load();
			Order.IdHashes = MoveTemp(IdHashes);
			Order.PackageHashes = MoveTemp(PackageHashes);
			return Order;
		}

		// The index of the first record refused and why, or INDEX_NONE when every record was taken.
		int32 Run(EIndexRecordFailure& OutFailure)
		{
			ParallelFor(TEXT("ZellvaneIndexDecode"), Pieces, 1, [this](int32 Piece) { DecodePiece(Piece); }, EParallelForFlags::Unbalanced);
			InsertDonePieces(true);
			const int32 Failed = FirstFailed.load();
			OutFailure = Failed == MAX_int32 ? EIndexRecordFailure::None : Failures[Failed];
			return Failed == MAX_int32 ? INDEX_NONE : Failed;
		}

	private:
		void DecodePiece(int32 Piece)
		{
			const int32 End = FMath::Min(Spans.Num(), (Piece + 1) * DecodePieceRecords);
			for (int32 Index = Piece * DecodePieceRecords; Index < End; ++Index)
			{
				// Nothing after a refused record is taken: once one is known, the records behind it are not decoded.
				if (Index > FirstFailed.load(std::memory_order_relaxed))
				{
					break;
				}
				const EIndexRecordFailure Failure = DecodeRecord(Data + Spans[Index].Offset, Spans[Index].Bytes, Paths[Index], Hashes[Index], InFileOrder[Index]);
				if (Failure == EIndexRecordFailure::None)
				{
					// The keys the lookups take the entry by, hashed while its texts are fresh.
					const FZellvaneEntry& Entry = *InFileOrder[Index];
					IdHashes[Index] = FZellvaneEntryLookup::HashOf(FZellvaneEntryLookup::IdOf(Entry));
					PackageHashes[Index] = FZellvaneEntryLookup::HashOf(FZellvaneEntryLookup::PackageOf(Entry));
					if (Entry.Files.Num() == 0)
					{
						WithoutFiles.fetch_add(1, std::memory_order_relaxed);
					}
				}
				if (Failure != EIndexRecordFailure::None)
				{
					Failures[Index] = Failure;
					int32 Known = FirstFailed.load();
					while (Index < Known && !FirstFailed.compare_exchange_weak(Known, Index))
					{
					}
					break;
				}
				if (Index > Piece * DecodePieceRecords)
				{
					NoteOrderOf(Index);
				}
			}
			PieceDone[(size_t)Piece].store(true, std::memory_order_release);
			InsertDonePieces(false);
		}

		// Puts the decoded pieces next in file order into the map. Without bWait it gives way to a thread already
		// doing so, which looks again for pieces done meanwhile before it lets go.
		void InsertDonePieces(bool bWait)
		{
			while (true)
			{
				if (bWait)
				{
					MapLock.Lock();
				}
				else if (!MapLock.TryLock())
				{
					return;
				}
				int32 Next = NextToInsert.load();
				while (Next < Pieces && PieceDone[(size_t)Next].load(std::memory_order_acquire))
				{
					InsertPiece(Next++);
					NextToInsert.store(Next);
				}
				MapLock.Unlock();
				if (Next >= Pieces || !PieceDone[(size_t)Next].load(std::memory_order_acquire) || FirstFailed.load() != MAX_int32)
				{
					return;
				}
			}
		}

		void InsertPiece(int32 Piece)
		{
			if (FirstFailed.load() != MAX_int32)
			{
				// The whole index is refused: what is in the map goes anyway.
				return;
			}
			const int32 End = FMath::Min(Spans.Num(), (Piece + 1) * DecodePieceRecords);
			if (Piece > 0 && Piece * DecodePieceRecords < End)
			{
				NoteOrderOf(Piece * DecodePieceRecords);
			}
			for (int32 Index = Piece * DecodePieceRecords; Index < End; ++Index)
			{
				Entries.AddByHash(Hashes[Index], MoveTemp(Paths[Index]), FZellvaneEntryPtr(InFileOrder[Index]));
			}
		}

		// Whether the record at Index (decoded, as is the one before it) sorts after that one. Once any pair is out
		// of order the rest need not be compared.
		void NoteOrderOf(int32 Index)
		{
			if (bOutOfOrder.load(std::memory_order_relaxed))
			{
				return;
			}
			OrderCompares.fetch_add(1, std::memory_order_relaxed);
			if (!ZellvaneSubsystem::SortsStrictlyBefore(InFileOrder[Index - 1], InFileOrder[Index]))
			{
				bOutOfOrder.store(true, std::memory_order_relaxed);
			}
		}

		const uint8* Data;
		const TArray<FRecordSpan>& Spans;
		TMap<FString, FZellvaneEntryPtr>& Entries;
		TArray<FZellvaneEntryPtr>& InFileOrder;
		int32 Pieces = 0;
		TArray<FString> Paths;
		TArray<uint32> Hashes;
		TArray<uint32> IdHashes;
		TArray<uint32> PackageHashes;
		TArray<EIndexRecordFailure> Failures;
		std::unique_ptr<std::atomic<bool>[]> PieceDone;
		std::atomic<int32> FirstFailed{MAX_int32};
		std::atomic<int32> WithoutFiles{0};
		std::atomic<bool> bOutOfOrder{false};
		std::atomic<uint64> OrderCompares{0};
		FCriticalSection MapLock;
		// Moved under MapLock only.
		std::atomic<int32> NextToInsert{0};
	};

	void LogBadLength(int32 Index, int32 Length, int64 Remaining)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("library index entry %d has an invalid record size (%d, remaining %d) - falling back to a full scan"),
			Index, Length, (int32)Remaining);
	}

	// Takes Count records from At on into the map and the list in file order; false (with the warning the damage
	// calls for) when any record cannot be taken. The first damage in the file decides, whether in a length or in a
	// record's fields.
	bool ReadRecords(const uint8* Data, int64 Size, int64 At, int32 Count, TMap<FString, FZellvaneEntryPtr>& OutEntries, TArray<FZellvaneEntryPtr>& OutInFileOrder,
		int32& OutWithoutFiles, FZellvaneIndexOrder& OutOrder)
	{
		TArray<FRecordSpan> Spans;
		FBadLength Bad;
		FrameRecords(Data, Size, At, Count, Spans, Bad);
		EIndexRecordFailure Failure = EIndexRecordFailure::None;
		FIndexDecode Decode(Data, Spans, OutEntries, OutInFileOrder);
		const int32 Failed = Decode.Run(Failure);
		OutWithoutFiles = Decode.GetRecordsWithoutFiles();
		OutOrder = Decode.TakeOrder();
		if (Failed != INDEX_NONE)
		{
			UE_CLOG(Failure == EIndexRecordFailure::Truncated, LogOxtarra, Warning, TEXT("library index is truncated at entry %d - falling back to a full scan"), Failed);
			return false;
		}
		if (Bad.bFound)
		{
			LogBadLength(Bad.Index, Bad.Length, Bad.Remaining);
			return false;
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
	bool LoadIndexFileAt(const FString& Path, const FString& CurrentPlugin, TMap<FString, FZellvaneEntryPtr>& OutEntries, TArray<FZellvaneEntryPtr>& OutInFileOrder,
		FZellvaneIndexOrder& OutOrder)
	{
		OutOrder = FZellvaneIndexOrder();
		OutEntries.Reset();
		OutInFileOrder.Reset();
		const double ReadStart = FPlatformTime::Seconds();
		FIndexFileBytes File;
		int64 RecordsAt = 0;
		int32 Count = 0;
		if (!File.Open(Path) || !ReadLibraryIndexHeader(File, Path, CurrentPlugin, RecordsAt, Count))
		{
			return false;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[perf]     index: read file %.1f ms (%d KB)"), (FPlatformTime::Seconds() - ReadStart) * 1000.0, (int32)(File.Num() / 1024));

		const double ParseStart = FPlatformTime::Seconds();
		OutEntries.Reserve(Count);
		int32 RecordsWithoutFiles = 0;
		if (!ReadRecords(File.GetData(), File.Num(), RecordsAt, Count, OutEntries, OutInFileOrder, RecordsWithoutFiles, OutOrder))
		{
			OutEntries.Reset();
			OutInFileOrder.Reset();
			return false;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[perf]     index: deserialize %.1f ms (binary, %d entries)"), (FPlatformTime::Seconds() - ParseStart) * 1000.0, OutEntries.Num());

		// Counted as the records were decoded; over the map only when a path came twice.
		int32 WithoutFiles = RecordsWithoutFiles;
		if (OutEntries.Num() != OutInFileOrder.Num())
		{
			WithoutFiles = 0;
			for (const auto& Pair : OutEntries)
			{
				WithoutFiles += Pair.Value->Files.Num() == 0 ? 1 : 0;
			}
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

bool FZellvaneManager::LoadLibraryIndex(const FString& LibraryRoot, TMap<FString, FZellvaneEntryPtr>& OutEntries, TArray<FZellvaneEntryPtr>& OutInFileOrder,
	FZellvaneIndexOrder* OutOrder) const
{
	const FString Path = FPaths::Combine(LibraryRoot, FPaths::GetCleanFilename(GetLibraryIndexFilePath()));
	FZellvaneIndexOrder Order;
	const bool bLoaded = LoadIndexFileAt(Path, ZellvaneSubsystem::GetPluginVersionString(), OutEntries, OutInFileOrder, Order);
	if (OutOrder)
	{
		*OutOrder = Order;
	}
	return bLoaded;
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
	// index or the new one, never a part of either. It takes the time its note gave it, so that the note tells it
	// from another write of the same size (a time the file system does not take costs the other editors one reload).
	FZellvaneIndexSaveOutcome WriteIndexFile(const FZellvaneIndexSaveJob& Job, const FDateTime& NotedTime)
	{
		FZellvaneIndexSaveOutcome Outcome;
		const FString Temp = ZellvaneWorkMarker::TemporaryPathFor(Job.Path);
		bool bPlaced = WriteIndexPieces(Job, Temp);
		if (bPlaced)
		{
			IFileManager::Get().SetTimeStamp(*Temp, NotedTime);
			bPlaced = IFileManager::Get().Move(*Job.Path, *Temp, true, true);
		}
		if (!bPlaced)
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
			FZellvaneIndexOrder Order;
			LoadIndexFileAt(Job.Path, Job.PluginVersion, Check, Read, Order);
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
	int64 Bytes = Job->Header.Num();
	for (const TSharedPtr<const FZellvaneIndexRecordBlock, ESPMode::ThreadSafe>& Record : Job->Records)
	{
		Bytes += Record->Bytes.Num();
	}
	// The task holds the job, so its bytes outlive a manager that stops waiting for it. It lets go of the records
	// once they are written, so that the game thread, which finishes the job, does not release them one by one.
	Job->Done = Async(EAsyncExecution::ThreadPool, [Job, Bytes]() {
		// Noted before the file lands: an editor that sees the new index then finds the note that tells it from
		// another tool's write.
		const FDateTime NotedTime = ZellvaneChangeNotes::NoteIndexWrite(Job->LibraryRoot, Bytes);
		const FZellvaneIndexSaveOutcome Outcome = WriteIndexFile(*Job, NotedTime);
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
	// Whatever the self-check found, the file on disk is this process's write: its watch must not take it for
	// another's.
	if (Outcome.bWritten && Outcome.Stat.bIsValid)
	{
		OwnIndexWriteTime = Outcome.Stat.ModificationTime;
		OwnIndexWriteSize = Outcome.Stat.FileSize;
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

bool FZellvaneManager::IsLibraryIndexChangeExplained()
{
	const FFileStatData Stat = IFileManager::Get().GetStatData(*GetLibraryIndexFilePath());
	if (!Stat.bIsValid || Stat.bIsDirectory)
	{
		return false;
	}
	if (Stat.ModificationTime == OwnIndexWriteTime && Stat.FileSize == OwnIndexWriteSize)
	{
		return true;
	}
	// The other editors' notes up to now: the note of an index comes before the index.
	ApplyOtherEditorsChanges();
	return OtherEditorsNotes.IsIndexWriteNoted(Stat);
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
