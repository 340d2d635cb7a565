#include "ZellvaneLibraryListing.h"

#include "ZellvaneFolderWalk.h"
#include "ZellvaneRecordLock.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneWorkMarker.h"

#include "Async/ParallelFor.h"
#include "HAL/FileManager.h"
#include "Misc/Crc.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

namespace
{
	// Folders per task when the stamps are checked: enough to outweigh handing out the work.
	constexpr int32 CheckBatchSize = 64;
	// Paths per task when a kept listing's paths are made.
	constexpr int32 ReadBatchSize = 256;
}

void FZellvaneLibraryListing::Forget()
{
	Base.Reset();
	Folders.Reset();
	JsonPaths.Reset();
	FoldersWithThumbnail.Reset();
	JsonFolders.Reset();
	TemporaryFiles.Reset();
	EntryFoldersWithoutRecord.Reset();
	WorkMarkers.Reset();
	bSettled = false;
	TrustedUntil = FDateTime::MaxValue();
	++Generation;
}

void FZellvaneLibraryListing::Walk(const FString& WalkBase, FDateTime WalkStart, TArray<FString>& OutJsonPaths)
{
	Walk(WalkBase, WalkStart);
	OutJsonPaths = JsonPaths;
}

void FZellvaneLibraryListing::Walk(const FString& WalkBase, FDateTime WalkStart)
{
	Forget();
	bSettled = true;
	const FDateTime SettledBefore = WalkStart - SettledMargin();
	const FDateTime AheadAfter = WalkStart + SettledMargin();
	// The folders' texts are moved out of the walk, which is not used again: a library of ten thousand entries
	// would otherwise copy as many paths twice over.
	// Skipped folders are walked too: a change inside one also makes the next refresh walk again.
	FZellvaneFolderWalk(WalkBase).TakeEachFolder([&](FZellvaneFolderWalk::FFolder& Folder) {
		const FFileStatData& Stat = Folder.Stat;
		const int32 FolderIndex = Stat.bIsValid && Stat.bIsDirectory ? Folders.Num() : INDEX_NONE;
		if (Stat.bIsValid && Stat.bIsDirectory)
		{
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
		// Work in flight, or cut short and not yet cleared up: a listing that holds it cannot vouch for a later start,
		// which has to see it. Files without a mark are left as they are: they do not make every start walk again.
		bSettled &= Folder.WorkMarkers.IsEmpty()
			&& !Folder.TemporaryFiles.ContainsByPredicate([](const FString& File) {
				   const FString Name = FPaths::GetCleanFilename(File);
				   return ZellvaneRecovery::IsOwnTemporaryFileName(Name) || FZellvaneRecordLock::IsLockFileName(Name);
			   });
		TemporaryFiles.Append(MoveTemp(Folder.TemporaryFiles));
		WorkMarkers.Append(MoveTemp(Folder.WorkMarkers));
		if (!Folder.bSkipped && Folder.bHasFiles && Folder.JsonPaths.IsEmpty() && ZellvaneRecovery::IsEntryFolderName(FPaths::GetCleanFilename(Folder.Path)))
		{
			EntryFoldersWithoutRecord.Add(Folder.Path);
		}
		if (!Folder.bSkipped)
		{
			for (int32 Index = 0; Index < Folder.JsonPaths.Num(); ++Index)
			{
				FoldersWithThumbnail.Add(Folder.bThumbnail);
				JsonFolders.Add(FolderIndex);
			}
			JsonPaths.Append(MoveTemp(Folder.JsonPaths));
		}
		if (FolderIndex != INDEX_NONE)
		{
			Folders.Add({MoveTemp(Folder.Path), Stat.ModificationTime, Stat.CreationTime, Stat.bIsReadOnly});
		}
	});
	Base = WalkBase;
	// A folder with a record below it is a category that happens to look like an entry folder.
	EntryFoldersWithoutRecord.RemoveAll([this](const FString& Folder) {
		const FString Prefix = Folder + TEXT("/");
		return JsonPaths.ContainsByPredicate([&Prefix](const FString& Json) { return Json.StartsWith(Prefix); });
	});
}

bool FZellvaneLibraryListing::FolderUnchanged(const FFolder& Folder)
{
	const FFileStatData Stat = IFileManager::Get().GetStatData(*Folder.Path);
	return Stat.bIsValid && Stat.bIsDirectory && Stat.ModificationTime == Folder.Modified && Stat.CreationTime == Folder.Changed
		&& Stat.bIsReadOnly == Folder.bReadOnly;
}

bool FZellvaneLibraryListing::IsUnchanged(const FString& WalkBase) const
{
	return CheckFolders(WalkBase, nullptr, nullptr);
}

bool FZellvaneLibraryListing::IsUnchanged(const FString& WalkBase, TArray<FFileStatData>& OutJsonStats, TArray<uint32>& OutJsonHashes) const
{
	return CheckFolders(WalkBase, &OutJsonStats, &OutJsonHashes);
}

bool FZellvaneLibraryListing::CheckFolders(const FString& WalkBase, TArray<FFileStatData>* OutJsonStats, TArray<uint32>* OutJsonHashes) const
{
	if (OutJsonStats)
	{
		OutJsonStats->Reset();
		OutJsonHashes->Reset();
	}
	if (!bSettled || Folders.Num() == 0 || !Base.Equals(WalkBase, ESearchCase::CaseSensitive) || FDateTime::UtcNow() >= TrustedUntil)
	{
		return false;
	}
	// The files are looked at beside the folders rather than after them: one pass over the pool, and a file's
	// stamps taken at any time during the check are as current as ones taken just after it.
	const int32 NumFiles = OutJsonStats ? JsonPaths.Num() : 0;
	if (OutJsonStats)
	{
		OutJsonStats->SetNum(NumFiles);
		OutJsonHashes->SetNumZeroed(NumFiles);
	}
	std::atomic<bool> bChanged{false};
	// In small batches: on a loaded machine a pool thread can stall for a while, and should hold back little.
	ParallelFor(TEXT("ZellvaneListingCheck"), Folders.Num() + NumFiles, CheckBatchSize, [&](int32 Index) {
		if (bChanged.load(std::memory_order_relaxed))
		{
			return;
		}
		if (Index < Folders.Num())
		{
			if (!FolderUnchanged(Folders[Index]))
			{
				bChanged.store(true, std::memory_order_relaxed);
			}
			return;
		}
		const int32 File = Index - Folders.Num();
		(*OutJsonStats)[File] = IFileManager::Get().GetStatData(*JsonPaths[File]);
		(*OutJsonHashes)[File] = GetTypeHash(JsonPaths[File]);
	}, EParallelForFlags::Unbalanced);
	if (bChanged.load())
	{
		if (OutJsonStats)
		{
			OutJsonStats->Reset();
			OutJsonHashes->Reset();
		}
		return false;
	}
	return true;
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

namespace
{
	// The stored form: a CRC-32 of what follows it, then the walk base, the time the listing vouches until, the
	// folders (path below the base, modification and change ticks, read-only flag) and the "entry.json" files (their
	// folder's number, file name, whether that folder listed a "thumbnail.png"). Texts are UTF-8 after an int32 byte
	// count; numbers little-endian.
	template <typename T>
	void AppendStoredValue(TArray<uint8>& Out, T Value)
	{
		Out.Append(reinterpret_cast<const uint8*>(&Value), (int32)sizeof(T));
	}

	void AppendStoredText(TArray<uint8>& Out, const FString& Text)
	{
		const FTCHARToUTF8 Utf8(*Text);
		AppendStoredValue<int32>(Out, Utf8.Length());
		Out.Append(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
	}

	class FStoredListingReader
	{
	public:
		FStoredListingReader(const uint8* InAt, int32 Bytes) : At(InAt), End(InAt + Bytes) {}

		bool Failed() const { return bFailed; }

		template <typename T>
		T Value()
		{
			T Out{};
			if (Take((int64)sizeof(T)))
			{
				std::memcpy(&Out, At - sizeof(T), sizeof(T));
			}
			return Out;
		}

		// A count of items of at least MinItemBytes each: one the rest cannot hold is damage.
		int32 Count(int64 MinItemBytes)
		{
			const int32 Num = Value<int32>();
			bFailed |= Num < 0 || (int64)Num * MinItemBytes > End - At;
			return bFailed ? 0 : Num;
		}

		FString Text()
		{
			return UE::StandIn::Utf8ToFString(TextBytes());
		}

		// A text's bytes as they stand (empty once the reader has failed).
		std::string_view TextBytes()
		{
			const int32 Bytes = Value<int32>();
			if (bFailed || Bytes < 0 || !Take(Bytes))
			{
				bFailed = true;
				return std::string_view();
			}
			return std::string_view(reinterpret_cast<const char*>(At - Bytes), (size_t)Bytes);
		}

	private:
		bool Take(int64 Bytes)
		{
			if (bFailed || Bytes > End - At)
			{
				bFailed = true;
				return false;
			}
			At += Bytes;
			return true;
		}

		const uint8* At;
		const uint8* End;
		bool bFailed = false;
	};

	// Appends a stored text to Out. The walk's names are nearly always plain ASCII, which needs no decoding.
	void AppendStoredTextTo(FString& Out, std::string_view Bytes)
	{
		if (std::all_of(Bytes.begin(), Bytes.end(), [](char Each) { return (unsigned char)Each < 0x80; }))
		{
			std::u16string& Units = Out.GetStdMutable();
			const size_t At = Units.size();
			Units.resize(At + Bytes.size());
			for (size_t Index = 0; Index < Bytes.size(); ++Index)
			{
				Units[At + Index] = (char16_t)(unsigned char)Bytes[Index];
			}
			return;
		}
		Out += UE::StandIn::Utf8ToFString(Bytes);
	}

	// A path below the walk base as the walk made it (Path from its character From on): names joined by "/", none
	// empty, "." or "..".
	bool IsPlainRelativePath(const FString& Path, int32 From)
	{
		int32 NameStart = From;
		for (int32 At = From; At <= Path.Len(); ++At)
		{
			if (At < Path.Len() && Path[At] != TEXT('/'))
			{
				continue;
			}
			const int32 Length = At - NameStart;
			const bool bDots = (Length == 1 || Length == 2) && Path[NameStart] == TEXT('.') && Path[At - 1] == TEXT('.');
			if (Length == 0 || bDots)
			{
				return false;
			}
			NameStart = At + 1;
		}
		return true;
	}

	// "entry.json" in any letter case, as the walk matches it (ASCII letters only fold).
	bool IsEntryJsonName(std::string_view Name)
	{
		constexpr std::string_view Expected = "entry.json";
		return Name.size() == Expected.size() && std::equal(Name.begin(), Name.end(), Expected.begin(), [](char A, char B) {
			return (A >= 'A' && A <= 'Z' ? (char)(A + 32) : A) == B;
		});
	}
}

bool FZellvaneLibraryListing::IsSettledWalkOf(const FString& WalkBase) const
{
	return bSettled && Folders.Num() > 0 && Base.Equals(WalkBase, ESearchCase::CaseSensitive);
}

bool FZellvaneLibraryListing::CanVouchFor(const FString& WalkBase) const
{
	return IsSettledWalkOf(WalkBase) && FDateTime::UtcNow() < TrustedUntil;
}

void FZellvaneLibraryListing::ForEachFolder(
	TFunctionRef<void(const FString& Path, FDateTime Modified, FDateTime Changed, bool bExactEntryJson, bool bAnyEntryJson)> Visit) const
{
	TArray<uint8> Json;
	Json.SetNumZeroed(Folders.Num());
	static const FString ExactTail = TEXT("/entry.json");
	for (int32 Index = 0; Index < JsonPaths.Num() && Index < JsonFolders.Num(); ++Index)
	{
		if (Folders.IsValidIndex(JsonFolders[Index]))
		{
			Json[JsonFolders[Index]] |= JsonPaths[Index].EndsWith(ExactTail, ESearchCase::CaseSensitive) ? 3 : 1;
		}
	}
	for (int32 Index = 0; Index < Folders.Num(); ++Index)
	{
		const FFolder& Folder = Folders[Index];
		Visit(Folder.Path, Folder.Modified, Folder.Changed, (Json[Index] & 2) != 0, Json[Index] != 0);
	}
}

bool FZellvaneLibraryListing::Store(const FString& WalkBase, TArray<uint8>& Out) const
{
	if (!IsSettledWalkOf(WalkBase) || !Folders[0].Path.Equals(Base, ESearchCase::CaseSensitive) || JsonFolders.Num() != JsonPaths.Num())
	{
		return false;
	}
	const FString Below = Base / TEXT("");
	TArray<uint8> Body;
	AppendStoredText(Body, Base);
	AppendStoredValue<int64>(Body, TrustedUntil.GetTicks());
	AppendStoredValue<int32>(Body, Folders.Num());
	for (int32 Index = 0; Index < Folders.Num(); ++Index)
	{
		const FFolder& Folder = Folders[Index];
		if (Index > 0 && !Folder.Path.StartsWith(Below, ESearchCase::CaseSensitive))
		{
			return false;
		}
		AppendStoredText(Body, Index == 0 ? FString() : Folder.Path.RightChop(Below.Len()));
		AppendStoredValue<int64>(Body, Folder.Modified.GetTicks());
		AppendStoredValue<int64>(Body, Folder.Changed.GetTicks());
		AppendStoredValue<uint8>(Body, Folder.bReadOnly ? 1 : 0);
	}
	AppendStoredValue<int32>(Body, JsonPaths.Num());
	for (int32 Index = 0; Index < JsonPaths.Num(); ++Index)
	{
		const int32 FolderIndex = JsonFolders[Index];
		const FString Name = FPaths::GetCleanFilename(JsonPaths[Index]);
		if (!Folders.IsValidIndex(FolderIndex) || !JsonPaths[Index].Equals(FPaths::Combine(Folders[FolderIndex].Path, Name), ESearchCase::CaseSensitive))
		{
			return false;
		}
		AppendStoredValue<int32>(Body, FolderIndex);
		AppendStoredText(Body, Name);
		AppendStoredValue<uint8>(Body, FoldersWithThumbnail[Index] ? 1 : 0);
	}
	AppendStoredValue<uint32>(Out, FCrc::MemCrc32(Body.GetData(), Body.Num()));
	Out.Append(Body);
	return true;
}

bool FZellvaneLibraryListing::ReadStored(const FString& WalkBase, const uint8* Bytes, int32 NumBytes)
{
	return ReadStoredFolders(WalkBase, Bytes, NumBytes, false);
}

bool FZellvaneLibraryListing::ReadStoredFolders(const FString& WalkBase, const uint8* Bytes, int32 NumBytes, bool bOnlyWhileBaseUnchanged)
{
	Forget();
	if (NumBytes < (int32)sizeof(uint32))
	{
		return false;
	}
	uint32 Crc = 0;
	std::memcpy(&Crc, Bytes, sizeof(uint32));
	const uint8* const Body = Bytes + sizeof(uint32);
	const int32 BodyBytes = NumBytes - (int32)sizeof(uint32);
	FStoredListingReader Reader(Body, BodyBytes);
	if (Crc != FCrc::MemCrc32(Body, BodyBytes) || !Reader.Text().Equals(WalkBase, ESearchCase::CaseSensitive))
	{
		return false;
	}
	const FString Below = WalkBase / TEXT("");
	const FDateTime Until(Reader.Value<int64>());
	// The stored folders and files are taken in order first (their texts as they stand in the bytes), then their
	// paths are made side by side: a library of a hundred thousand entries holds as many folders and files.
	struct FStoredFolder
	{
		std::string_view Relative;
		int64 Modified = 0;
		int64 Changed = 0;
		bool bReadOnly = false;
	};
	// A folder is at least an empty text, two stamps and a flag; a file a folder number, an empty text and a flag.
	TArray<FStoredFolder> StoredFolders;
	StoredFolders.SetNum(Reader.Count(4 + 8 + 8 + 1));
	for (FStoredFolder& Stored : StoredFolders)
	{
		Stored.Relative = Reader.TextBytes();
		Stored.Modified = Reader.Value<int64>();
		Stored.Changed = Reader.Value<int64>();
		Stored.bReadOnly = Reader.Value<uint8>() != 0;
		if (Reader.Failed())
		{
			break;
		}
		// A base with other stamps fails the check of the folders whatever the rest holds: the listing of a hundred
		// thousand folders is then not taken apart before the walk that follows anyway.
		if (&Stored == &StoredFolders[0] && bOnlyWhileBaseUnchanged)
		{
			FFolder BaseFolder;
			BaseFolder.Path = WalkBase;
			BaseFolder.Modified = FDateTime(Stored.Modified);
			BaseFolder.Changed = FDateTime(Stored.Changed);
			BaseFolder.bReadOnly = Stored.bReadOnly;
			if (!Stored.Relative.empty() || !FolderUnchanged(BaseFolder))
			{
				Forget();
				return false;
			}
		}
	}
	struct FStoredFile
	{
		int32 Folder = 0;
		std::string_view Name;
	};
	TArray<FStoredFile> StoredFiles;
	StoredFiles.SetNum(Reader.Count(4 + 4 + 1));
	FoldersWithThumbnail.SetNumUninitialized(StoredFiles.Num());
	JsonFolders.SetNumUninitialized(StoredFiles.Num());
	for (int32 Index = 0; Index < StoredFiles.Num() && !Reader.Failed(); ++Index)
	{
		FStoredFile& Stored = StoredFiles[Index];
		Stored.Folder = Reader.Value<int32>();
		Stored.Name = Reader.TextBytes();
		FoldersWithThumbnail[Index] = Reader.Value<uint8>() != 0;
		JsonFolders[Index] = Stored.Folder;
		if (!StoredFolders.IsValidIndex(Stored.Folder) || !IsEntryJsonName(Stored.Name))
		{
			Forget();
			return false;
		}
	}
	if (Reader.Failed() || StoredFolders.Num() == 0)
	{
		Forget();
		return false;
	}
	Folders.SetNum(StoredFolders.Num());
	std::atomic<bool> bStrayPath{false};
	ParallelFor(TEXT("ZellvaneListingFolders"), Folders.Num(), ReadBatchSize, [&](int32 Index) {
		// The path is made in place: the base, then the stored part below it.
		const FStoredFolder& Stored = StoredFolders[Index];
		FFolder& Folder = Folders[Index];
		const FString& Start = Index == 0 ? WalkBase : Below;
		Folder.Path.Reserve(Start.Len() + (int32)Stored.Relative.size());
		Folder.Path += Start;
		AppendStoredTextTo(Folder.Path, Stored.Relative);
		Folder.Modified = FDateTime(Stored.Modified);
		Folder.Changed = FDateTime(Stored.Changed);
		Folder.bReadOnly = Stored.bReadOnly;
		const int32 RelativeLength = Folder.Path.Len() - (Index == 0 ? WalkBase.Len() : Below.Len());
		if ((Index == 0) != (RelativeLength == 0) || (Index > 0 && !IsPlainRelativePath(Folder.Path, Below.Len())))
		{
			bStrayPath.store(true, std::memory_order_relaxed);
		}
	});
	if (bStrayPath.load())
	{
		Forget();
		return false;
	}
	JsonPaths.SetNum(StoredFiles.Num());
	ParallelFor(TEXT("ZellvaneListingFiles"), JsonPaths.Num(), ReadBatchSize, [&](int32 Index) {
		// The folder's path and the name joined as FPaths::Combine joins them, made at their length at once.
		const FStoredFile& Stored = StoredFiles[Index];
		const FString& In = Folders[Stored.Folder].Path;
		const bool bSeparator = !In.IsEmpty() && In[In.Len() - 1] != TEXT('/') && In[In.Len() - 1] != TEXT('\\');
		FString& Path = JsonPaths[Index];
		Path.Reserve(In.Len() + 1 + (int32)Stored.Name.size());
		Path += In;
		if (bSeparator)
		{
			Path.AppendChar(TEXT('/'));
		}
		AppendStoredTextTo(Path, Stored.Name);
	});
	Base = WalkBase;
	TrustedUntil = Until;
	bSettled = true;
	return true;
}

namespace
{
	// "OXLF" in the file's first bytes, then the form's version.
	constexpr uint32 ListingFileMagic = 0x464C584F;
	constexpr uint32 ListingFileVersion = 1;
	constexpr int32 ListingFileHeaderBytes = 8;
	// Far above the listing of any library (some 70 bytes per folder): a larger file is not one of ours.
	constexpr int64 MaxListingFileBytes = 1LL << 30;
}

bool FZellvaneLibraryListing::SaveToFile(const FString& WalkBase, const FString& File) const
{
	TArray<uint8> Bytes;
	AppendStoredValue<uint32>(Bytes, ListingFileMagic);
	AppendStoredValue<uint32>(Bytes, ListingFileVersion);
	if (!Store(WalkBase, Bytes))
	{
		return false;
	}
	const FString Temp = ZellvaneWorkMarker::TemporaryPathFor(File);
	return FFileHelper::SaveArrayToFile(Bytes, *Temp) && IFileManager::Get().Move(*File, *Temp, true, true);
}

bool FZellvaneLibraryListing::LoadFromFile(const FString& WalkBase, const FString& File)
{
	Forget();
	const int64 Size = IFileManager::Get().FileSize(*File);
	TArray<uint8> Bytes;
	if (Size < ListingFileHeaderBytes || Size > MaxListingFileBytes || !FFileHelper::LoadFileToArray(Bytes, *File, FILEREAD_Silent))
	{
		return false;
	}
	uint32 Magic = 0;
	uint32 Version = 0;
	std::memcpy(&Magic, Bytes.GetData(), sizeof(uint32));
	std::memcpy(&Version, Bytes.GetData() + sizeof(uint32), sizeof(uint32));
	return Magic == ListingFileMagic && Version == ListingFileVersion
		&& ReadStoredFolders(WalkBase, Bytes.GetData() + ListingFileHeaderBytes, Bytes.Num() - ListingFileHeaderBytes, true);
}
