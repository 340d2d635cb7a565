#include "ZellvaneSubsystem.h"
#include "ZellvaneEntryJsonOverMark.h"

#include "ZellvaneJsonStructReader.h"
#include "ZellvaneJsonStructWriter.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneLog.h"
#include "ZellvaneRecordLock.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneEntryClaim.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"
#include "OxtarraThumbRepair.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "HAL/PlatformFileManager.h"
#include "JsonObjectConverter.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Serialization/MemoryReader.h"

#define LOCTEXT_NAMESPACE "ZellvaneSubsystem"

namespace
{
	// The id names the entry's thumbnail file and ends its folder name, so anything that could act as a path
	// separator or climb out of a folder is not accepted as an id.
	bool IsUsableEntryId(const FString& Id)
	{
		if (Id.IsEmpty())
		{
			return false;
		}
		for (const TCHAR C : Id)
		{
			if (!(FChar::IsAlnum(C) || C == '-' || C == '_'))
			{
				return false;
			}
		}
		return true;
	}

	bool StartsWithUtf16ByteOrderMark(const TArray<uint8>& Bytes)
	{
		return Bytes.Num() >= 2 && ((Bytes[0] == 0xFF && Bytes[1] == 0xFE) || (Bytes[0] == 0xFE && Bytes[1] == 0xFF));
	}

	// The one pass takes only plain UTF-8 (a byte-order mark allowed). UTF-16 text, or a zero byte at which the
	// text would end, is left to the converter, which decodes those the way every other text file is decoded.
	bool StreamEntryJson(const TArray<uint8>& Bytes, FZellvaneEntry& InOutEntry)
	{
		if (StartsWithUtf16ByteOrderMark(Bytes) || Bytes.Contains((uint8)0))
		{
			return false;
		}
		const bool bUtf8Bom = Bytes.Num() >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF;
		const int32 Skip = bUtf8Bom ? 3 : 0;
		FMemoryReaderView Archive(Bytes.GetData() + Skip, Bytes.Num() - Skip);
		const TSharedRef<TJsonReader<UTF8CHAR>> Reader = TJsonReaderFactory<UTF8CHAR>::Create(&Archive);
		// Read into a copy: a declined document is read again from the entry as it was given.
		FZellvaneEntry Streamed(InOutEntry);
		if (!FZellvaneJsonStructReader::ReadObject(*Reader, FZellvaneEntry::StaticStruct(), &Streamed))
		{
			return false;
		}
		InOutEntry = MoveTemp(Streamed);
		return true;
	}

	void ClearReadOnly(const FString& Path)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		if (PlatformFile.FileExists(*Path))
		{
			PlatformFile.SetReadOnly(*Path, false);
		}
	}

	// The replacement is one atomic step: a failed move leaves the earlier file whole.
	bool MoveEntryJsonIntoPlace(const FString& Target, const FString& Temp, FString& OutError)
	{
		IFileManager& FileManager = IFileManager::Get();
		if (FileManager.Move(*Target, *Temp, true, true))
		{
			return true;
		}
		ClearReadOnly(Target);
		ClearReadOnly(Temp);
		if (FileManager.Move(*Target, *Temp, true, true))
		{
			return true;
		}
		FileManager.Delete(*Temp, false, true, true);
		OutError = FString::Printf(TEXT("cannot replace %s"), *Target);
		return false;
	}

	// Asked right before a record written to its temporary file is renamed into place: false leaves the record where it
	// was, and the temporary file goes.
	using FBeforeRename = TFunction<bool()>;

	// A record that goes over one in its folder does so under the record's lock (FZellvaneRecordLock), from the look
	// before its rename to the stamps read after it. False, with OutError, when another writer holds it.
	bool LockedOrSaid(const FZellvaneRecordLock& Lock, const FString& Target, FString& OutError)
	{
		if (Lock.IsHeld())
		{
			return true;
		}
		OutError = FString::Printf(TEXT("%s was not written: %s"), *Target, *Lock.WhyNot());
		return false;
	}

	bool ReplaceEntryJsonFile(const FString& Folder, const FString& Text, const FString& Target, const FString& Temp, FString& OutError,
		const FBeforeRename* BeforeRename = nullptr)
	{
		IFileManager& FileManager = IFileManager::Get();
		FileManager.MakeDirectory(*Folder, true);
		ClearReadOnly(Target);
		ClearReadOnly(Temp);
		if (!FFileHelper::SaveStringToFile(Text, *Temp, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			FileManager.Delete(*Temp, false, true, true);
			OutError = FString::Printf(TEXT("cannot write %s"), *Temp);
			return false;
		}
		if (BeforeRename && !(*BeforeRename)())
		{
			FileManager.Delete(*Temp, false, true, true);
			return false;
		}
		return MoveEntryJsonIntoPlace(Target, Temp, OutError);
	}

	// A first "entry.json" (every save of a new entry): nothing is there to clear or to replace, so the text goes to
	// the temporary file and is renamed into place in one step, as a replacement would be. Whatever does not go
	// that way (a read-only or damaged temporary file left by a crash, a name taken meanwhile) takes the full route.
	// The temporary file of a first record. A save writes hundreds into folders that are there: the file is opened
	// straight away, and only a folder that is not there yet takes the helper, which makes it.
	bool WriteFirstTemporary(IPlatformFile& PlatformFile, const FString& Text, const FString& Temp)
	{
		const TUniquePtr<IFileHandle> File(PlatformFile.OpenWrite(*Temp));
		if (!File)
		{
			return FFileHelper::SaveStringToFile(Text, *Temp, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
		}
		const FTCHARToUTF8 Utf8(*Text);
		return File->Write((const uint8*)Utf8.Get(), Utf8.Length());
	}

	bool CreateEntryJsonFile(const FString& Folder, const FString& Text, const FString& Target, const FString& Temp, FString& OutError)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		if (!WriteFirstTemporary(PlatformFile, Text, Temp))
		{
			if (!PlatformFile.IsReadOnly(*Temp))
			{
				IFileManager::Get().Delete(*Temp, false, true, true);
				OutError = FString::Printf(TEXT("cannot write %s"), *Temp);
				return false;
			}
			return ReplaceEntryJsonFile(Folder, Text, Target, Temp, OutError);
		}
		return PlatformFile.MoveFile(*Target, *Temp) || MoveEntryJsonIntoPlace(Target, Temp, OutError);
	}
}

namespace
{
	// Straight from the fields; the converter writes what the direct writer declines.
	bool SerializeEntryJson(const FZellvaneEntry& Entry, FString& OutText, FString& OutError)
	{
		if (FZellvaneJsonStructWriter::WriteObjectString(FZellvaneEntry::StaticStruct(), &Entry, 4, OutText)
			|| FJsonObjectConverter::UStructToJsonObjectString(Entry, OutText, 0, 0, 4, nullptr, true))
		{
			return true;
		}
		OutError = FString::Printf(TEXT("failed to serialize entry.json for \"%s\""), *Entry.DisplayName);
		return false;
	}

	// What every write of an entry's record says first: the library and the entry changed, and a placeholder
	// picture may now be listed for the repair to find.
	void BeginEntryJsonWrite(const FZellvaneEntry& Entry, FString& OutError, FDateTime& OutTimestamp, int64& OutSize)
	{
		FZellvaneManager::NoteLibraryChanged();
		Entry.MarkChanged();
		if (Entry.bThumbnailIsPlaceholder)
		{
			OxtarraThumbRepair::NotePlaceholderMayBeListed();
		}
		OutError.Empty();
		OutTimestamp = FDateTime(0);
		OutSize = -1;
	}

	bool PutEntryJsonText(const FString& Folder, const FString& Text, const FString& Target, bool bReplace, FString& OutError, FDateTime& OutTimestamp,
		int64& OutSize, const FBeforeRename* BeforeRename = nullptr)
	{
		const FString Temp = ZellvaneWorkMarker::TemporaryPathFor(Target);
		const FZellvaneRecordLock Lock(bReplace ? Folder : FString());
		if (!LockedOrSaid(Lock, Target, OutError))
		{
			return false;
		}
		if (!(bReplace ? ReplaceEntryJsonFile(Folder, Text, Target, Temp, OutError, BeforeRename) : CreateEntryJsonFile(Folder, Text, Target, Temp, OutError)))
		{
			return false;
		}
		const FFileStatData Stat = IFileManager::Get().GetStatData(*Target);
		OutTimestamp = Stat.ModificationTime;
		OutSize = Stat.FileSize;
		return true;
	}
}

bool FZellvaneManager::ParseEntryJson(const TArray<uint8>& Bytes, FZellvaneEntry& InOutEntry)
{
	// Also a read into a listed entry, whose fields the text replaces.
	InOutEntry.MarkChanged();
	bool bRead = StreamEntryJson(Bytes, InOutEntry);
	if (!bRead)
	{
		// Damaged or unusual text: the converter reads it and says why it refuses it.
		FString Text;
		FFileHelper::BufferToString(Text, Bytes.GetData(), Bytes.Num());
		bRead = FJsonObjectConverter::JsonObjectStringToUStruct(Text, &InOutEntry, 0, 0);
	}
	if (InOutEntry.bThumbnailIsPlaceholder)
	{
		OxtarraThumbRepair::NotePlaceholderMayBeListed();
	}
	// Read again, the entry holds what its record holds: an edit refused before is gone from it.
	InOutEntry.bHoldsRefusedEdit = InOutEntry.bHoldsRefusedEdit && !bRead;
	return bRead;
}

bool FZellvaneManager::ReadEntryJson(const FString& JsonPath, FZellvaneEntry& OutEntry)
{
	FFileStatData Stat;
	return ReadEntryJsonAsOpened(JsonPath, OutEntry, Stat);
}

bool FZellvaneManager::ReadEntryJsonAsOpened(const FString& JsonPath, FZellvaneEntry& OutEntry, FFileStatData& OutStat)
{
	OutStat = FFileStatData();
	if (!ReadEntryJsonFields(JsonPath, OutEntry, OutStat))
	{
		return false;
	}
	OutEntry.EntryJsonTimestamp = OutStat.ModificationTime;
	OutEntry.EntryJsonSize = OutStat.FileSize;
	return true;
}

bool FZellvaneManager::ReadEntryJson(const FString& JsonPath, const FFileStatData& StatBeforeRead, FZellvaneEntry& OutEntry)
{
	if (!StatBeforeRead.bIsValid || StatBeforeRead.bIsDirectory)
	{
		return ReadEntryJson(JsonPath, OutEntry);
	}
	FFileStatData Known = StatBeforeRead;
	if (!ReadEntryJsonFields(JsonPath, OutEntry, Known))
	{
		return false;
	}
	OutEntry.EntryJsonTimestamp = StatBeforeRead.ModificationTime;
	OutEntry.EntryJsonSize = StatBeforeRead.FileSize;
	return true;
}

namespace
{
	// The whole file, and its stamps looked up before it is opened (unless the caller already did): a file put in
	// its place between the two is newer than the stamps recorded, so the next refresh reads it again.
	bool LoadEntryJsonBytes(const FString& JsonPath, TArray<uint8>& OutBytes, FFileStatData& InOutStat)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		if (!InOutStat.bIsValid)
		{
			InOutStat = PlatformFile.GetStatData(*JsonPath);
		}
		if (!InOutStat.bIsValid || InOutStat.bIsDirectory)
		{
			InOutStat = FFileStatData();
			return false;
		}
		const TUniquePtr<IFileHandle> File(PlatformFile.OpenRead(*JsonPath));
		if (!File)
		{
			return false;
		}
		const int64 Size = File->Size();
		if (Size < 0 || Size > MAX_int32)
		{
			return false;
		}
		OutBytes.SetNumUninitialized((int32)Size);
		return File->Read(OutBytes.GetData(), Size);
	}
}

bool FZellvaneManager::ReadEntryJsonFields(const FString& JsonPath, FZellvaneEntry& OutEntry, FFileStatData& InOutStat)
{
	TArray<uint8> Bytes;
	if (!LoadEntryJsonBytes(JsonPath, Bytes, InOutStat))
	{
		return false;
	}
	if (!ParseEntryJson(Bytes, OutEntry) || !OutEntry.HasPlausibleFileSizes())
	{
		UE_LOG(LogOxtarra, Warning, TEXT("Failed to parse entry.json: %s"), *JsonPath);
		return false;
	}
	OutEntry.EntryFolder = FPaths::GetPath(JsonPath);
	if (OutEntry.Category.IsEmpty())
	{
		OutEntry.Category = FZellvaneSettings::Get().DefaultCategory;
	}
	if (!IsUsableEntryId(OutEntry.Id))
	{
		OutEntry.Id = FGuid::NewGuid().ToString(EGuidFormats::Digits);
	}
	if (OutEntry.UpdatedUtc.IsEmpty())
	{
		OutEntry.UpdatedUtc = OutEntry.CreatedUtc;
	}
	return true;
}

namespace
{
	// A record written is noted for the other editors on the library (see ZellvaneChangeNotes).
	bool NoteRecordForOtherEditors(const FZellvaneEntry& Entry, bool bWritten)
	{
		if (bWritten)
		{
			ZellvaneChangeNotes::NoteEntryRecord(Entry.Id, FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
		}
		return bWritten;
	}
}

namespace
{
	bool WriteRecord(const FZellvaneEntry& Entry, FString& OutError, FDateTime& OutTimestamp, int64& OutSize, const FBeforeRename* BeforeRename)
	{
		BeginEntryJsonWrite(Entry, OutError, OutTimestamp, OutSize);

		FString Text;
		if (!SerializeEntryJson(Entry, Text, OutError))
		{
			return false;
		}
		const FString Target = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"));
		const bool bReplace = FPlatformFileManager::Get().GetPlatformFile().FileExists(*Target);
		return NoteRecordForOtherEditors(Entry, PutEntryJsonText(Entry.EntryFolder, Text, Target, bReplace, OutError, OutTimestamp, OutSize, BeforeRename));
	}

	// An edit's record goes over the record in the entry's folder as that folder is, and never into a folder made for
	// it: a folder another editor moved away (or deleted) since the edit looked is not made again at its old place. The
	// temporary file is opened in the folder itself, and takes the record's place by a rename that makes no folder.
	bool PutEditedEntryJsonText(const FString& Text, const FString& Target, FString& OutError, const FBeforeRename* BeforeRename)
	{
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		const FString Temp = ZellvaneWorkMarker::TemporaryPathFor(Target);
		ClearReadOnly(Temp);
		bool bWritten = false;
		{
			const TUniquePtr<IFileHandle> File(PlatformFile.OpenWrite(*Temp));
			const FTCHARToUTF8 Utf8(*Text);
			bWritten = File && File->Write((const uint8*)Utf8.Get(), Utf8.Length());
		}
		if (!bWritten)
		{
			PlatformFile.DeleteFile(*Temp);
			OutError = PlatformFile.DirectoryExists(*FPaths::GetPath(Target))
				? FString::Printf(TEXT("cannot write %s"), *Temp)
				: FString::Printf(TEXT("the entry's folder is gone (moved or deleted by another editor), so its record was not written again: %s"), *Target);
			return false;
		}
		if (BeforeRename && !(*BeforeRename)())
		{
			PlatformFile.DeleteFile(*Temp);
			return false;
		}
		if (PlatformFile.ReplaceFile(*Target, *Temp))
		{
			return true;
		}
		ClearReadOnly(Target);
		if (PlatformFile.ReplaceFile(*Target, *Temp))
		{
			return true;
		}
		PlatformFile.DeleteFile(*Temp);
		OutError = FString::Printf(TEXT("cannot replace %s"), *Target);
		return false;
	}

	bool WriteEditedEntryJson(const FZellvaneEntry& Entry, FString& OutError, FDateTime& OutTimestamp, int64& OutSize, const FBeforeRename* BeforeRename)
	{
		BeginEntryJsonWrite(Entry, OutError, OutTimestamp, OutSize);
		FString Text;
		const FString Target = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"));
		const FZellvaneRecordLock Lock(Entry.EntryFolder);
		if (!LockedOrSaid(Lock, Target, OutError) || !SerializeEntryJson(Entry, Text, OutError) || !PutEditedEntryJsonText(Text, Target, OutError, BeforeRename))
		{
			return false;
		}
		const FFileStatData Stat = IFileManager::Get().GetStatData(*Target);
		OutTimestamp = Stat.ModificationTime;
		OutSize = Stat.FileSize;
		return NoteRecordForOtherEditors(Entry, true);
	}
}

bool FZellvaneManager::WriteEntryJsonFile(const FZellvaneEntry& Entry, FString& OutError, FDateTime& OutTimestamp, int64& OutSize)
{
	return WriteRecord(Entry, OutError, OutTimestamp, OutSize, nullptr);
}

bool ZellvaneEntryJsonWrite::WriteEndingMark(const FZellvaneEntry& Entry, FString& OutError, FDateTime& OutTimestamp, int64& OutSize, bool& bOutMarkGone)
{
	BeginEntryJsonWrite(Entry, OutError, OutTimestamp, OutSize);
	bOutMarkGone = false;

	FString Text;
	if (!SerializeEntryJson(Entry, Text, OutError))
	{
		return false;
	}
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	const FString Target = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"));
	if (PlatformFile.FileExists(*Target))
	{
		return NoteRecordForOtherEditors(Entry, PutEntryJsonText(Entry.EntryFolder, Text, Target, true, OutError, OutTimestamp, OutSize));
	}
	// The mark is a temporary name like any other: until the rename, the folder is marked whatever the mark holds
	// (a clean-up reads only its name), and a rename that does not happen leaves it marked. This spares each new
	// entry the making of one file and the removal of another.
	const FString Mark = FPaths::Combine(Entry.EntryFolder, ZellvaneWorkMarker::OwnMarkerName());
	// The record goes over the mark's text rather than into an emptied mark: a file cut to nothing and written again
	// is pushed to the disk at its close (the file system's guard for files rewritten in place), which made every
	// new entry wait for a device write. What is left past the record is cut off.
	bool bWritten = false;
	{
		const TUniquePtr<IFileHandle> File(PlatformFile.OpenWrite(*Mark, true));
		const FTCHARToUTF8 Utf8(*Text);
		const int64 MarkSize = File ? File->Tell() : -1;
		bWritten = MarkSize >= 0 && File->Seek(0) && File->Write((const uint8*)Utf8.Get(), Utf8.Length())
			&& (MarkSize <= Utf8.Length() || File->Truncate(Utf8.Length()));
	}
	if (!bWritten || !PlatformFile.MoveFile(*Target, *Mark))
	{
		return NoteRecordForOtherEditors(Entry, PutEntryJsonText(Entry.EntryFolder, Text, Target, PlatformFile.FileExists(*Target), OutError, OutTimestamp, OutSize));
	}
	bOutMarkGone = true;
	NoteRecordForOtherEditors(Entry, true);
	const FFileStatData Stat = IFileManager::Get().GetStatData(*Target);
	OutTimestamp = Stat.ModificationTime;
	OutSize = Stat.FileSize;
	return true;
}

bool ZellvaneEntryJsonWrite::WriteUpdateRecord(const FZellvaneEntry& Entry, const FString& BackupFolder, FString& OutError, FDateTime& OutTimestamp,
	int64& OutSize)
{
	BeginEntryJsonWrite(Entry, OutError, OutTimestamp, OutSize);
	FString Text;
	if (!SerializeEntryJson(Entry, Text, OutError))
	{
		return false;
	}
	// Replaced whole, so that a mark cut short in its rewrite never passes for a record. The record goes into place only
	// once the mark holds it: the start keeps the update's files only under the record its mark holds, so a record
	// written without it would see its files put back under it.
	const FString Mark = FPaths::Combine(BackupFolder, ZellvaneRecovery::UnfinishedUpdateMark);
	FString MarkError;
	if (!ReplaceEntryJsonFile(BackupFolder, Text, Mark, Mark + TEXT(".tmp"), MarkError))
	{
		OutError = FString::Printf(TEXT("could not note the new record in the update's mark (%s)"), *MarkError);
		return false;
	}
	const FString Target = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"));
	return NoteRecordForOtherEditors(Entry,
		PutEntryJsonText(Entry.EntryFolder, Text, Target, FPlatformFileManager::Get().GetPlatformFile().FileExists(*Target), OutError, OutTimestamp, OutSize));
}

bool ZellvaneEntryJsonWrite::PutBackIfStillWritten(const FZellvaneEntry& Entry, const TArray<uint8>* Before)
{
	FString Text;
	FString Error;
	TArray<uint8> OnDisk;
	const FString Target = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"));
	// The look at what the record holds and the rename that puts the old one back are one step for other writers.
	const FZellvaneRecordLock Lock(Entry.EntryFolder);
	if (!Lock.IsHeld())
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[lock] \"%s\": the record was not put back: %s"), *Entry.DisplayName, *Lock.WhyNot());
		return false;
	}
	if (!SerializeEntryJson(Entry, Text, Error))
	{
		return false;
	}
	const FTCHARToUTF8 Written(*Text);
	const auto StillWritten = [&Target, &Written, &OnDisk]() {
		return FFileHelper::LoadFileToArray(OnDisk, *Target, FILEREAD_Silent) && OnDisk.Num() == Written.Length()
			&& FMemory::Memcmp(OnDisk.GetData(), Written.Get(), OnDisk.Num()) == 0;
	};
	if (!StillWritten())
	{
		return false;
	}
	FZellvaneManager::NoteLibraryChanged();
	if (!Before)
	{
		return IFileManager::Get().Delete(*Target, false, true, true);
	}
	// Whole, as every record is replaced: through its temporary file and one rename.
	const FString Temp = ZellvaneWorkMarker::TemporaryPathFor(Target);
	ClearReadOnly(Temp);
	if (!FFileHelper::SaveArrayToFile(*Before, *Temp))
	{
		IFileManager::Get().Delete(*Temp, false, true, true);
		return false;
	}
	// Looked at again right before the rename, as an edit does: a record another editor renamed into place while the
	// temporary file was written is theirs, and stays.
	if (!StillWritten())
	{
		IFileManager::Get().Delete(*Temp, false, true, true);
		return false;
	}
	if (!MoveEntryJsonIntoPlace(Target, Temp, Error))
	{
		return false;
	}
	ZellvaneChangeNotes::NoteEntryRecord(Entry.Id, Target);
	return true;
}

bool FZellvaneManager::IsEntryFolderDeleted(const FString& Folder) const
{
	return !Folder.IsEmpty() && DeletedEntryFolders.Contains(FPaths::ConvertRelativePathToFull(Folder));
}

namespace
{
	// FZellvaneManager::WriteEntryJson. With OutChangedReason, the record on disk is looked at once more right before
	// the new one goes over it: one another editor wrote meanwhile (a save's new files and version, say) is not written
	// over, and the reason is given there (empty otherwise). With OutSavedElsewhere, so are the other editors' marks:
	// a save of the entry begun there meanwhile would rename its record over this one, and says so there.
	// The look and the rename are one step for other writers: the write holds the record's lock (FZellvaneRecordLock,
	// waiting as Wait says) from before its look until its stamps are read (OutStamp). A lock another writer holds
	// is said as the other editors' saves are (OutSavedElsewhere, else OutChangedReason). Claim: the write's claim of
	// the entry, whose order with other claims of it the look at the marks keeps (null: a write that only looks).
	bool WriteListedRecord(const FZellvaneManager& Manager, const FZellvaneEntry& Entry, FString* OutChangedReason, FString* OutSavedElsewhere = nullptr,
		FZellvaneRecordLock::EWait Wait = FZellvaneRecordLock::EWait::Briefly, FFileStatData* OutStamp = nullptr, const FZellvaneEntryClaim* Claim = nullptr)
	{
		// Also when the write is refused: the caller's edit stays in memory and is shown.
		FZellvaneManager::NoteLibraryChanged();
		Entry.MarkChanged();
		// A record found in the folder (which is then there too) is not looked for again by the lock.
		bool bRecordThere = false;
		if (!Entry.EntryFolder.IsEmpty())
		{
			if (Manager.IsEntryFolderDeleted(Entry.EntryFolder))
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[delete-race] refusing to write entry.json into a deleted entry folder: '%s' (%s)"), *Entry.DisplayName, *Entry.EntryFolder);
				return false;
			}
			bRecordThere = FPaths::FileExists(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
			if (!bRecordThere && !FPaths::DirectoryExists(Entry.EntryFolder))
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[delete-race] refusing to recreate entry.json for a deleted entry: '%s' (%s)"), *Entry.DisplayName, *Entry.EntryFolder);
				return false;
			}
			// The entry was read from a record there: a folder without it now is not where the entry lives (another
			// editor moved or deleted it, and something made the folder again).
			if ((Entry.EntryJsonSize >= 0 || Entry.EntryJsonTimestamp.GetTicks() != 0) && !bRecordThere)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[delete-race] refusing to recreate entry.json for an entry whose record is gone from its folder: '%s' (%s)"),
					*Entry.DisplayName, *Entry.EntryFolder);
				return false;
			}
		}

		const FString LockedFolder = Manager.GetEntryFolder(Entry);
		const FZellvaneRecordLock Lock(LockedFolder, Wait, bRecordThere && LockedFolder.Equals(Entry.EntryFolder, ESearchCase::CaseSensitive));
		if (!Lock.IsHeld())
		{
			const FString Why = FString::Printf(TEXT("another writer has the record of \"%s\" in hand: %s"), *Entry.DisplayName, *Lock.WhyNot());
			if (FString* Said = OutSavedElsewhere ? OutSavedElsewhere : OutChangedReason)
			{
				*Said = Why;
			}
			else
			{
				UE_LOG(LogOxtarra, Error, TEXT("%s"), *Why);
			}
			return false;
		}

		FString Error;
		FDateTime Timestamp;
		int64 Size = -1;
		const auto IsWorkedOnElsewhere = [&Manager, &Entry, Claim](FString& OutMessage) {
			return Claim ? Claim->IsWorkedOnElsewhere(Entry.Id, Manager.GetEntryFolder(Entry), OutMessage)
						 : Manager.IsEntryWorkedOn(Entry, EZellvaneEntryWork::Edit, OutMessage);
		};
		const FBeforeRename StillAsRead = [&Manager, &Entry, OutChangedReason, OutSavedElsewhere, &IsWorkedOnElsewhere]() {
			return !Manager.HasEntryChangedOnDisk(Entry, *OutChangedReason) && !(OutSavedElsewhere && IsWorkedOnElsewhere(*OutSavedElsewhere));
		};
		const FBeforeRename* BeforeRename = OutChangedReason ? &StillAsRead : nullptr;
		bool bWritten = false;
		if (Entry.EntryFolder.IsEmpty())
		{
			FZellvaneEntry Placed = Entry;
			Placed.EntryFolder = Manager.GetEntryFolder(Entry);
			bWritten = WriteRecord(Placed, Error, Timestamp, Size, BeforeRename);
		}
		else
		{
			bWritten = WriteEditedEntryJson(Entry, Error, Timestamp, Size, BeforeRename);
		}
		if (!bWritten && !Error.IsEmpty())
		{
			UE_LOG(LogOxtarra, Error, TEXT("%s"), *Error);
		}
		if (bWritten && OutStamp)
		{
			OutStamp->bIsValid = true;
			OutStamp->ModificationTime = Timestamp;
			OutStamp->FileSize = Size;
		}
		return bWritten;
	}
}

bool FZellvaneManager::WriteEntryJson(const FZellvaneEntry& Entry)
{
	return WriteListedRecord(*this, Entry, nullptr);
}

bool FZellvaneManager::WriteEntryJsonIfUnchanged(const FZellvaneEntry& Entry, FString& OutChangedReason)
{
	OutChangedReason.Reset();
	// Written by itself (a picture the scan found): it gives way to any other writer of the record.
	return WriteListedRecord(*this, Entry, &OutChangedReason, nullptr, FZellvaneRecordLock::EWait::GiveWay);
}

bool FZellvaneManager::HasEntryChangedOnDisk(const FZellvaneEntry& Entry, FString& OutReason) const
{
	const FString Path = FPaths::Combine(GetEntryFolder(Entry), TEXT("entry.json"));
	const FFileStatData Stat = IFileManager::Get().GetStatData(*Path);
	if (!Stat.bIsValid || Stat.bIsDirectory)
	{
		return false;
	}
	if (Entry.EntryJsonSize >= 0 && Entry.EntryJsonSize != Stat.FileSize)
	{
		OutReason = FString::Printf(TEXT("entry.json size changed (%lld -> %lld bytes)"), (long long)Entry.EntryJsonSize, (long long)Stat.FileSize);
		return true;
	}
	if (Entry.EntryJsonTimestamp.GetTicks() != 0)
	{
		if (!ZellvanePaths::IsSameFileTime(Entry.EntryJsonTimestamp, Stat.ModificationTime))
		{
			OutReason = FString::Printf(TEXT("entry.json on disk is newer: %s"), *Stat.ModificationTime.ToString());
			return true;
		}
	}
	return false;
}

bool FZellvaneManager::RefuseWhileLibraryLocked()
{
	FString Message;
	if (!FZellvaneLibraryLock::IsHeldByAnother(GetLibraryRoot(), Message))
	{
		return false;
	}
	TellLibraryLocked(Message);
	return true;
}

bool FZellvaneManager::BeginSaveWork(const FString& LibraryRoot)
{
	FString Message;
	bool bNotMarked = false;
	if (FZellvaneLibraryLock::BeginWork(LibraryRoot, Message, &bNotMarked))
	{
		return true;
	}
	if (!bNotMarked)
	{
		TellLibraryLocked(Message);
		return false;
	}
	UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s"), *Message);
	LastWarnings.AddUnique(Message);
	ZellvaneNotify::Warning(FText::Format(LOCTEXT("SaveNotMarkedFmt", "这次保存没有开始：{0}"), FText::FromString(Message)), 12.0f);
	return false;
}

void FZellvaneManager::EndSaveWork(const FString& LibraryRoot)
{
	FZellvaneLibraryLock::EndWork(LibraryRoot);
}

bool FZellvaneManager::IsEntryWorkedOn(const FZellvaneEntry& Entry, EZellvaneEntryWork For, FString& OutMessage) const
{
	return FZellvaneEntryClaim::IsBeingWorkedOn(GetLibraryRoot(), For, Entry.Id, GetEntryFolder(Entry), OutMessage);
}

void FZellvaneManager::TellSavedByAnother(const FZellvaneEntry& Entry, const FString& Message)
{
	TellHeldOff(Message, FText::Format(LOCTEXT("OtherEditorSavingFmt", "另一个编辑器正在往这个库里保存，“{0}”这次没有改动：{1}"), FText::FromString(Entry.DisplayName),
		FText::FromString(Message)));
}

void FZellvaneManager::TellLibraryLocked(const FString& Message)
{
	TellHeldOff(Message, FText::Format(LOCTEXT("LibraryLockedFmt", "这个Oxtarra正在整理中，修改没有保存：{0}"), FText::FromString(Message)));
}

void FZellvaneManager::TellHeldOff(const FString& Message, const FText& Notice)
{
	UE_LOG(LogOxtarra, Warning, TEXT("[lock] %s"), *Message);
	LastWarnings.AddUnique(Message);
	const double Now = FPlatformTime::Seconds();
	if (Now - LastLockedNoticeSeconds > 2.0)
	{
		LastLockedNoticeSeconds = Now;
		ZellvaneNotify::Warning(Notice, 12.0f);
	}
}

bool FZellvaneManager::SaveEntryMetadata(FZellvaneEntry& Entry, ERecordWrite Kind)
{
	return SaveEntryRecord(Entry, Kind, nullptr);
}

bool FZellvaneManager::SaveEntryRecord(FZellvaneEntry& Entry, ERecordWrite Kind, const FZellvaneEntryClaim* Claimed, bool bLibraryLockLooked)
{
	// Also when the save is refused: the caller's edit stays in memory and is shown.
	NoteLibraryChanged();
	Entry.MarkChanged();
	if (Entry.bThumbnailIsPlaceholder)
	{
		OxtarraThumbRepair::NotePlaceholderMayBeListed();
	}
	if (Kind == ERecordWrite::Automatic)
	{
		if (Entry.bHoldsRefusedEdit)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[save-left] \"%s\": automatic record write left undone - the entry holds an edit that was not saved"), *Entry.DisplayName);
			return false;
		}
		return WriteEntryMetadata(Entry, Kind, nullptr);
	}
	// Refused, the edit stays in memory only, until a write of the user's goes in (or the entry is read again).
	Entry.bHoldsRefusedEdit = !WriteEntryMetadata(Entry, Kind, Claimed, bLibraryLockLooked);
	return !Entry.bHoldsRefusedEdit;
}

bool FZellvaneManager::WriteEntryMetadata(FZellvaneEntry& Entry, ERecordWrite Kind, const FZellvaneEntryClaim* Claimed, bool bLibraryLockLooked)
{
	// A lock another editor takes once the claim is made waits for the claim's mark to go, or stops: the caller's look
	// stands for this one.
	if (!(bLibraryLockLooked && Claimed) && RefuseWhileLibraryLocked())
	{
		return false;
	}
	if (IsEntryFolderDeleted(Entry.EntryFolder))
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[delete-race] skipping metadata save for a deleted entry: '%s'"), *Entry.DisplayName);
		return false;
	}

	// The other writer's record stays. An automatic write is left undone: the entry is read again with that record (the
	// watch, the next scan), and what this write recorded is made again from there where it is still missing.
	const auto RefuseChangedOnDisk = [this, &Entry, Kind](const FString& Reason) {
		if (Kind == ERecordWrite::Automatic)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[save-left] \"%s\": automatic record write left undone - the entry.json on disk differs from what we loaded (%s)"),
				*Entry.DisplayName, *Reason);
			return false;
		}
		const FString Message = FString::Printf(
			TEXT("\"%s\": your edit was NOT saved - the entry.json on disk differs from what we loaded (%s). Click Refresh and try again."),
			*Entry.DisplayName, *Reason);
		UE_LOG(LogOxtarra, Warning, TEXT("[save-refused] %s"), *Message);
		// Logged above once: the warning list takes it without a second line.
		LastWarnings.Add(Message);
		ZellvaneNotify::Warning(FText::Format(LOCTEXT("SaveRefusedChangedOnDisk", "修改没有保存成功：{0} 在磁盘上已被改动（{1}），请点刷新后重试"),
			FText::FromString(Entry.DisplayName), FText::FromString(Reason)), 12.0f);
		return false;
	};
	// Another editor's save (or bundle import) of the entry in flight renames its record over whatever is written
	// meanwhile: the edit waits for it, as a save of the entry here would. This editor's own saves take the edit into
	// their records instead.
	const auto RefuseSavedElsewhere = [this, &Entry, Kind](const FString& Message) {
		if (Kind == ERecordWrite::Automatic)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[save-left] \"%s\": automatic record write left undone - %s"), *Entry.DisplayName, *Message);
			return false;
		}
		TellSavedByAnother(Entry, Message);
		return false;
	};
	FString SavedElsewhere;
	// The user's edit claims the entry as every work that changes one does: named in this editor's mark before its look
	// at the other editors' work, so that a save or move of the entry there that starts meanwhile meets it. A mark that
	// could not say so stops the edit before anything is written. A record written by itself only looks, and gives way.
	// Under this editor's reorganisation (a migration writing the records of the folders it moved) its lock holds the
	// others off, and it looks at that lock before each of its steps itself.
	TUniquePtr<FZellvaneEntryClaim> OwnClaim;
	if (Kind == ERecordWrite::UserEdit && !Claimed && !FZellvaneLibraryLock::IsHeldHere(GetLibraryRoot()))
	{
		FZellvaneEntryClaim::ERefused Why = FZellvaneEntryClaim::ERefused::None;
		OwnClaim = FZellvaneEntryClaim::Claim(GetLibraryRoot(), EZellvaneEntryWork::Edit, {FZellvaneEntryClaim::FItem{Entry.Id, GetEntryFolder(Entry), true}},
			SavedElsewhere, &Why);
		if (!OwnClaim)
		{
			if (Why == FZellvaneEntryClaim::ERefused::NotNamed)
			{
				TellHeldOff(FString::Printf(TEXT("\"%s\": your edit was NOT saved - %s"), *Entry.DisplayName, *SavedElsewhere),
					FText::Format(LOCTEXT("EditNotMarkedFmt", "“{0}”的修改没有保存：{1}"), FText::FromString(Entry.DisplayName), FText::FromString(SavedElsewhere)));
				return false;
			}
			return RefuseSavedElsewhere(SavedElsewhere);
		}
		Claimed = OwnClaim.Get();
	}
	else if (!Claimed && IsEntryWorkedOn(Entry, EZellvaneEntryWork::Edit, SavedElsewhere))
	{
		return RefuseSavedElsewhere(SavedElsewhere);
	}
	FString Reason;
	if (HasEntryChangedOnDisk(Entry, Reason))
	{
		return RefuseChangedOnDisk(Reason);
	}

	Entry.UpdatedUtc = ZellvanePaths::UtcNowString();
	Entry.RecomputeTotalSize();
	// Also when another editor's record arrives, or its save of the entry begins, while this one is written; and while
	// another writer has the record in hand (an automatic write gives way to it at once).
	FFileStatData Written;
	const FZellvaneRecordLock::EWait Wait = Kind == ERecordWrite::Automatic ? FZellvaneRecordLock::EWait::GiveWay : FZellvaneRecordLock::EWait::Briefly;
	if (!WriteListedRecord(*this, Entry, &Reason, &SavedElsewhere, Wait, &Written, Claimed))
	{
		if (!SavedElsewhere.IsEmpty())
		{
			return RefuseSavedElsewhere(SavedElsewhere);
		}
		return Reason.IsEmpty() ? false : RefuseChangedOnDisk(Reason);
	}

	// As read under the lock, right after the rename: a record another editor wrote since is newer than these.
	Entry.EntryJsonTimestamp = Written.ModificationTime;
	Entry.EntryJsonSize = Written.FileSize;
	NoteEntryOrderChanged(Entry);
	OnLibraryChanged.Broadcast();
	return true;
}

#undef LOCTEXT_NAMESPACE
