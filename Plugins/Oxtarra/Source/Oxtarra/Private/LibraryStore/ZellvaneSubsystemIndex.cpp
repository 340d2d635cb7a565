#include "ZellvaneSubsystem.h"

#include "ZellvaneLog.h"

#include "Async/ParallelFor.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "Templates/UniquePtr.h"
#include "UObject/ScriptStruct.h"

namespace
{
	constexpr int32 IndexMagic = 0x4F585452;
	constexpr int32 IndexFormatVersion = 4;
	constexpr int32 MaxRecordBodyBytes = 67108864;
	constexpr int32 MaxRecordCount = 2000000;
	// A record is at least its size field and one byte of body.
	constexpr int64 MinRecordBytes = 5;
	constexpr double IndexQuietSeconds = 0.5;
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

	// One record body: the "entry.json" path, the two stamps, then the tagged fields of the entry.
	TArray<uint8> WriteRecordBody(const FZellvaneEntry& Entry)
	{
		TArray<uint8> Body;
		FMemoryWriter Writer(Body, true);
		const FString JsonPath = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"));
		const FTCHARToUTF8 Utf8(*JsonPath);
		int32 PathBytes = Utf8.Length();
		Writer << PathBytes;
		Writer.Serialize(const_cast<ANSICHAR*>(Utf8.Get()), PathBytes);
		int64 Ticks = Entry.EntryJsonTimestamp.GetTicks();
		int64 Size = Entry.EntryJsonSize;
		Writer << Ticks;
		Writer << Size;
		FZellvaneEntry Copy = Entry;
		FZellvaneEntry::StaticStruct()->SerializeItem(Writer, &Copy, nullptr);
		return Body;
	}

	// Reads one record body. False for any damage; OutTruncated tells the damage that is worth a warning.
	bool ReadRecordBody(const uint8* Body, int32 BodyBytes, FString& OutPath, FZellvaneEntry& OutEntry, bool& OutTruncated)
	{
		OutTruncated = false;
		FMemoryReaderView Reader(Body, BodyBytes, true);
		int32 PathBytes = 0;
		Reader << PathBytes;
		if (Reader.IsError() || PathBytes < 0 || PathBytes > BodyBytes || Reader.TotalSize() - Reader.Tell() < PathBytes)
		{
			return false;
		}
		OutPath = UE::StandIn::Utf8ToFString(std::string_view(reinterpret_cast<const char*>(Body + Reader.Tell()), (size_t)PathBytes));
		Reader.Seek(Reader.Tell() + PathBytes);
		if (Reader.TotalSize() - Reader.Tell() < 16)
		{
			return false;
		}
		int64 Ticks = 0;
		int64 Size = -1;
		Reader << Ticks;
		Reader << Size;
		FZellvaneEntry::StaticStruct()->SerializeItem(Reader, &OutEntry, nullptr);
		if (Reader.IsError())
		{
			OutTruncated = true;
			return false;
		}
		OutEntry.EntryJsonTimestamp = FDateTime(Ticks);
		OutEntry.EntryJsonSize = Size;
		return true;
	}
}

namespace
{
	// Where one record's body lies in the file's bytes.
	struct FRecordSpan
	{
		int64 Offset = 0;
		int32 Bytes = 0;
	};

	// One decoded record; Failure tells why it was refused.
	struct FDecodedRecord
	{
		enum class EFailure : uint8 { None, Damaged, Truncated, UnusableId };
		FString JsonPath;
		FZellvaneEntry Entry;
		EFailure Failure = EFailure::None;
	};

	// Runs on any thread: reads only the record's own bytes.
	void DecodeRecord(const uint8* Body, int32 BodyBytes, FDecodedRecord& Out)
	{
		bool bTruncated = false;
		if (!ReadRecordBody(Body, BodyBytes, Out.JsonPath, Out.Entry, bTruncated))
		{
			Out.Failure = bTruncated ? FDecodedRecord::EFailure::Truncated : FDecodedRecord::EFailure::Damaged;
			return;
		}
		// An id that could act as a path must come through the "entry.json" reader, which replaces it.
		if (!Out.Entry.Id.IsEmpty() && !IsUsableIndexedId(Out.Entry.Id))
		{
			Out.Failure = FDecodedRecord::EFailure::UnusableId;
			return;
		}
		Out.Entry.EntryFolder = FPaths::GetPath(Out.JsonPath);
		Out.Entry.RefreshRuntimeFields();
	}

	// Records per task of the parallel decode.
	constexpr int32 DecodeBatchSize = 64;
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
	// version is refused without reading the rest of it. On success Bytes holds the whole file and BodyStart is
	// where the first record begins.
	bool ReadLibraryIndexFile(const FString& Path, TArray<uint8>& OutBytes, int64& OutBodyStart, int32& OutCount)
	{
		const TUniquePtr<FArchive> File(IFileManager::Get().CreateFileReader(*Path, FILEREAD_Silent));
		if (!File.IsValid() || File->TotalSize() <= 0)
		{
			return false;
		}
		int32 Magic = 0;
		int32 Version = 0;
		*File << Magic;
		*File << Version;
		if (File->IsError() || Magic != IndexMagic || Version != IndexFormatVersion)
		{
			UE_LOG(LogOxtarra, Display, TEXT("library index skipped (magic=%d version=%d, expected v4 in %s) - rebuilding from a full scan"),
				Magic, Version, *FPaths::GetCleanFilename(Path));
			return false;
		}
		FString IndexEngine;
		FString IndexPlugin;
		*File << IndexEngine;
		*File << IndexPlugin;
		const FString CurrentEngine = FEngineVersion::Current().ToString(EVersionComponent::Branch);
		const FString CurrentPlugin = ZellvaneSubsystem::GetPluginVersionString();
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
		OutBodyStart = File->Tell();
		// The count sizes the tables before any record is read: one the file cannot hold is damage, not a
		// reason to reserve room for millions of entries.
		if ((int64)OutCount * MinRecordBytes > File->TotalSize() - OutBodyStart)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("library index claims %d entries in %lld bytes - falling back to a full scan"), OutCount,
				(long long)(File->TotalSize() - OutBodyStart));
			return false;
		}
		OutBytes.SetNumUninitialized((int32)File->TotalSize());
		File->Seek(0);
		File->Serialize(OutBytes.GetData(), OutBytes.Num());
		return !File->IsError();
	}
}

bool FZellvaneManager::LoadLibraryIndex(const FString& LibraryRoot, TMap<FString, FZellvaneEntryPtr>& OutEntries) const
{
	OutEntries.Reset();
	const FString Path = FPaths::Combine(LibraryRoot, FPaths::GetCleanFilename(GetLibraryIndexFilePath()));
	const double ReadStart = FPlatformTime::Seconds();
	TArray<uint8> Bytes;
	int64 BodyStart = 0;
	int32 Count = 0;
	if (!ReadLibraryIndexFile(Path, Bytes, BodyStart, Count))
	{
		return false;
	}
	UE_LOG(LogOxtarra, Display, TEXT("[perf]     index: read file %.1f ms (%d KB)"), (FPlatformTime::Seconds() - ReadStart) * 1000.0, (int32)(Bytes.Num() / 1024));

	const double ParseStart = FPlatformTime::Seconds();
	OutEntries.Reserve(Count);
	// Framing first, on this thread: every record's place, up to the first length that cannot be right.
	TArray<FRecordSpan> Spans;
	Spans.Reserve(Count);
	FMemoryReaderView Reader(Bytes.GetData(), Bytes.Num(), true);
	Reader.Seek(BodyStart);
	int32 BadSize = 0;
	int64 BadRemaining = 0;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		int32 BodyBytes = 0;
		Reader << BodyBytes;
		const int64 Remaining = Reader.TotalSize() - Reader.Tell();
		if (Reader.IsError() || BodyBytes < 1 || BodyBytes > Remaining || BodyBytes > MaxRecordBodyBytes)
		{
			BadSize = BodyBytes;
			BadRemaining = Remaining;
			break;
		}
		Spans.Add({Reader.Tell(), BodyBytes});
		Reader.Seek(Reader.Tell() + BodyBytes);
	}
	// The bodies decode independently, spread over the pool; their verdicts are then taken in file order, so the
	// first damaged record decides, as when they were read one after another.
	TArray<FDecodedRecord> Decoded;
	Decoded.SetNum(Spans.Num());
	ParallelFor(TEXT("ZellvaneIndexDecode"), Spans.Num(), DecodeBatchSize,
		[&](int32 Index) { DecodeRecord(Bytes.GetData() + Spans[Index].Offset, Spans[Index].Bytes, Decoded[Index]); });
	for (int32 Index = 0; Index < Decoded.Num(); ++Index)
	{
		FDecodedRecord& Record = Decoded[Index];
		if (Record.Failure != FDecodedRecord::EFailure::None)
		{
			if (Record.Failure == FDecodedRecord::EFailure::Truncated)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("library index is truncated at entry %d - falling back to a full scan"), Index);
			}
			OutEntries.Reset();
			return false;
		}
		OutEntries.Add(Record.JsonPath, MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(MoveTemp(Record.Entry)));
	}
	if (Spans.Num() < Count)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("library index entry %d has an invalid record size (%d, remaining %d) - falling back to a full scan"),
			Spans.Num(), BadSize, (int32)BadRemaining);
		OutEntries.Reset();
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
		return false;
	}
	return true;
}

void FZellvaneManager::SaveLibraryIndex(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& List) const
{
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes, true);
	int32 Magic = IndexMagic;
	int32 Version = IndexFormatVersion;
	FString EngineText = FEngineVersion::Current().ToString(EVersionComponent::Branch);
	FString PluginText = ZellvaneSubsystem::GetPluginVersionString();
	Writer << Magic;
	Writer << Version;
	Writer << EngineText;
	Writer << PluginText;
	int32 Count = List.FilterByPredicate([](const FZellvaneEntryPtr& E) { return E.IsValid() && !E->EntryFolder.IsEmpty(); }).Num();
	Writer << Count;
	for (const FZellvaneEntryPtr& Entry : List)
	{
		if (!Entry.IsValid() || Entry->EntryFolder.IsEmpty())
		{
			continue;
		}
		TArray<uint8> Body = WriteRecordBody(*Entry);
		int32 BodyBytes = Body.Num();
		Writer << BodyBytes;
		Writer.Serialize(Body.GetData(), BodyBytes);
	}

	const FString Path = FPaths::Combine(LibraryRoot, FPaths::GetCleanFilename(GetLibraryIndexFilePath()));
	const FString Temp = Path + TEXT(".tmp");
	if (!FFileHelper::SaveArrayToFile(Bytes, *Temp) || !IFileManager::Get().Move(*Path, *Temp, true, true))
	{
		UE_LOG(LogOxtarra, Warning, TEXT("could not write the binary library index: %s"), *Path);
		return;
	}

	if (!GIndexSelfCheckPassed)
	{
		TMap<FString, FZellvaneEntryPtr> Check;
		LoadLibraryIndex(LibraryRoot, Check);
		TArray<FZellvaneEntryPtr> Read;
		Check.GenerateValueArray(Read);
		const int32 FilesGiven = CountFileRecords(List);
		const int32 FilesRead = CountFileRecords(Read);
		if (Count != Check.Num() || FilesGiven != FilesRead)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("binary index self-check FAILED (entries %d -> %d, files %d -> %d) - keeping the old JSON index as a fallback"),
				Count, Check.Num(), FilesGiven, FilesRead);
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("binary index self-check OK (%d entries, %d files)"), Check.Num(), FilesRead);
		GIndexSelfCheckPassed = true;
	}
	IFileManager::Get().Delete(*FPaths::Combine(LibraryRoot, TEXT("library_index.json")), false, true, true);
}

void FZellvaneManager::ArmDeferredIndexSave()
{
	bIndexDirty = true;
	LastIndexChangeTime = FPlatformTime::Seconds();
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
	if (FPlatformTime::Seconds() - LastIndexChangeTime < IndexQuietSeconds)
	{
		return true;
	}
	const FString Root = GetLibraryRoot();
	if (!Root.IsEmpty())
	{
		SaveLibraryIndex(Root, Entries);
		const FFileStatData Stat = IFileManager::Get().GetStatData(*GetLibraryIndexFilePath());
		IndexFileTimestamp = Stat.bIsValid ? Stat.ModificationTime : FDateTime(0);
		IndexFileSize = Stat.bIsValid ? Stat.FileSize : -1;
		UE_LOG(LogOxtarra, Display, TEXT("[perf]   deferred index save done (coalesced)"));
	}
	bIndexDirty = false;
	IndexSaveTickerHandle.Reset();
	return false;
}
