#include "ZellvaneSubsystem.h"

#include "ZellvaneLog.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/ScriptStruct.h"

namespace
{
	constexpr int32 IndexMagic = 0x4F585452;
	constexpr int32 IndexFormatVersion = 4;
	constexpr int32 MaxRecordBodyBytes = 67108864;
	constexpr int32 MaxRecordCount = 2000000;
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
	bool ReadRecordBody(const TArray<uint8>& Body, FString& OutPath, FZellvaneEntry& OutEntry, bool& OutTruncated)
	{
		OutTruncated = false;
		FMemoryReader Reader(Body, true);
		int32 PathBytes = 0;
		Reader << PathBytes;
		if (Reader.IsError() || PathBytes < 0 || PathBytes > Body.Num() || Reader.TotalSize() - Reader.Tell() < PathBytes)
		{
			return false;
		}
		OutPath = UE::StandIn::Utf8ToFString(std::string_view(reinterpret_cast<const char*>(Body.GetData() + Reader.Tell()), (size_t)PathBytes));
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

namespace ZellvaneSubsystem
{
	FString GetPluginVersionString()
	{
		const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Oxtarra"));
		return Plugin.IsValid() ? Plugin->GetDescriptor().VersionName : FString(TEXT("unknown"));
	}
}

bool FZellvaneManager::LoadLibraryIndex(const FString& LibraryRoot, TMap<FString, FZellvaneEntryPtr>& OutEntries) const
{
	OutEntries.Reset();
	const FString Path = FPaths::Combine(LibraryRoot, FPaths::GetCleanFilename(GetLibraryIndexFilePath()));
	const double ReadStart = FPlatformTime::Seconds();
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, *Path, FILEREAD_Silent) || Bytes.Num() == 0)
	{
		return false;
	}
	UE_LOG(LogOxtarra, Display, TEXT("[perf]     index: read file %.1f ms (%d KB)"), (FPlatformTime::Seconds() - ReadStart) * 1000.0, Bytes.Num() / 1024);

	const double ParseStart = FPlatformTime::Seconds();
	FMemoryReader Reader(Bytes, true);
	int32 Magic = 0;
	int32 Version = 0;
	Reader << Magic;
	Reader << Version;
	if (Reader.IsError() || Magic != IndexMagic || Version != IndexFormatVersion)
	{
		UE_LOG(LogOxtarra, Display, TEXT("library index skipped (magic=%d version=%d, expected v4 in %s) - rebuilding from a full scan"),
			Magic, Version, *FPaths::GetCleanFilename(Path));
		return false;
	}

	FString IndexEngine;
	FString IndexPlugin;
	Reader << IndexEngine;
	Reader << IndexPlugin;
	const FString CurrentEngine = FEngineVersion::Current().ToString(EVersionComponent::Branch);
	const FString CurrentPlugin = ZellvaneSubsystem::GetPluginVersionString();
	if (Reader.IsError() || !IndexEngine.Equals(CurrentEngine, ESearchCase::IgnoreCase) || !IndexPlugin.Equals(CurrentPlugin, ESearchCase::IgnoreCase))
	{
		UE_LOG(LogOxtarra, Display, TEXT("library index was written by a different engine/plugin (index: engine '%s' plugin '%s'; current: engine '%s' plugin '%s') - rebuilding from a full scan"),
			*IndexEngine, *IndexPlugin, *CurrentEngine, *CurrentPlugin);
		return false;
	}

	int32 Count = 0;
	Reader << Count;
	if (Reader.IsError() || Count < 0 || Count > MaxRecordCount)
	{
		return false;
	}
	OutEntries.Reserve(Count);

	for (int32 Index = 0; Index < Count; ++Index)
	{
		int32 BodyBytes = 0;
		Reader << BodyBytes;
		const int64 Remaining = Reader.TotalSize() - Reader.Tell();
		if (Reader.IsError() || BodyBytes < 1 || BodyBytes > Remaining || BodyBytes > MaxRecordBodyBytes)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("library index entry %d has an invalid record size (%d, remaining %d) - falling back to a full scan"),
				Index, BodyBytes, (int32)Remaining);
			OutEntries.Reset();
			return false;
		}
		const TArray<uint8> Body(Bytes.GetData() + Reader.Tell(), BodyBytes);
		Reader.Seek(Reader.Tell() + BodyBytes);

		FString JsonPath;
		FZellvaneEntry Entry;
		bool bTruncated = false;
		if (!ReadRecordBody(Body, JsonPath, Entry, bTruncated))
		{
			if (bTruncated)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("library index is truncated at entry %d - falling back to a full scan"), Index);
			}
			OutEntries.Reset();
			return false;
		}
		// An id that could act as a path must come through the "entry.json" reader, which replaces it.
		if (!Entry.Id.IsEmpty() && !IsUsableIndexedId(Entry.Id))
		{
			OutEntries.Reset();
			return false;
		}
		Entry.EntryFolder = FPaths::GetPath(JsonPath);
		Entry.RefreshRuntimeFields();
		OutEntries.Add(JsonPath, MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(MoveTemp(Entry)));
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
