#include "ZellvaneRecovery.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
	// "<name>.<digits>.copytmp": the copy that replaces an existing file, named by the copying process.
	bool IsCopyTemporary(const FString& Name)
	{
		const FString Stem = FPaths::GetBaseFilename(Name, true);
		if (!Name.EndsWith(TEXT(".copytmp"), ESearchCase::CaseSensitive) || Stem.IsEmpty())
		{
			return false;
		}
		const FString Digits = FPaths::GetExtension(Stem);
		return !Digits.IsEmpty() && Digits.IsNumeric();
	}

	// The latest inode change among the files below a folder (a copy cannot carry this stamp over from its source).
	FDateTime LatestChangeBelow(const FString& Folder, TArray<FString>& OutFiles)
	{
		IFileManager::Get().FindFilesRecursive(OutFiles, *Folder, TEXT("*"), true, false);
		FDateTime Latest = FDateTime::MinValue();
		for (const FString& File : OutFiles)
		{
			const FFileStatData Stat = IFileManager::Get().GetStatData(*File);
			Latest = Stat.bIsValid && Stat.CreationTime > Latest ? Stat.CreationTime : Latest;
		}
		return Latest;
	}

	// The record's size of the entry's file at a path relative to the entry folder; -1 when it lists none there.
	int64 RecordedSize(const FZellvaneEntry& Entry, const FString& Relative)
	{
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			if (Record.FileNameInEntry.Equals(Relative, ESearchCase::CaseSensitive))
			{
				return Record.SizeBytes;
			}
		}
		return -1;
	}

	// Whether the backup holds what the record describes while the entry does not: the files were replaced and the
	// record was not written.
	bool SizesShowUnrecordedUpdate(const FZellvaneEntry& Entry, const FString& Backup, const TArray<FString>& Files)
	{
		return Files.ContainsByPredicate([&](const FString& File) {
			const FString Relative = File.RightChop(Backup.Len() + 1);
			const int64 Recorded = RecordedSize(Entry, Relative);
			return Recorded >= 0 && IFileManager::Get().FileSize(*File) == Recorded
				&& IFileManager::Get().FileSize(*FPaths::Combine(Entry.EntryFolder, Relative)) != Recorded;
		});
	}

	// Puts the backed-up files that the record describes over the entry's; false when one could not go back (the
	// backup then stays).
	bool PutBackupBack(const FZellvaneEntry& Entry, const FString& Backup, const TArray<FString>& Files, int32& OutPutBack)
	{
		bool bAll = true;
		for (const FString& File : Files)
		{
			const FString Relative = File.RightChop(Backup.Len() + 1);
			if (RecordedSize(Entry, Relative) != IFileManager::Get().FileSize(*File))
			{
				continue;
			}
			const FString Target = FPaths::Combine(Entry.EntryFolder, Relative);
			if (IFileManager::Get().Move(*Target, *File, true, true))
			{
				++OutPutBack;
				continue;
			}
			UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not put back %s from the backup of an interrupted update (%s)"), *Target, *File);
			bAll = false;
		}
		return bAll;
	}

	bool SameBytes(const FString& A, const FString& B)
	{
		TArray<uint8> First;
		TArray<uint8> Second;
		return FFileHelper::LoadFileToArray(First, *A, FILEREAD_Silent) && FFileHelper::LoadFileToArray(Second, *B, FILEREAD_Silent) && First == Second;
	}

	// Puts every file of a conversion's backup back into the entry folder and removes the files the backup does not
	// hold (added by the conversion); false when a file could not be put back or removed.
	bool PutConversionBackupBack(const FString& EntryFolder, const FString& Backup, int32& OutPutBack)
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *Backup, TEXT("*"), true, false);
		TSet<FString> Kept;
		bool bAll = true;
		for (const FString& File : Files)
		{
			const FString Relative = File.RightChop(Backup.Len() + 1);
			if (Relative.Equals(ZellvaneRecovery::UnfinishedConversionMarker, ESearchCase::CaseSensitive) || ZellvanePaths::HasParentSegment(Relative))
			{
				continue;
			}
			Kept.Add(Relative);
			const FString Target = FPaths::Combine(EntryFolder, Relative);
			if (IFileManager::Get().FileSize(*Target) == IFileManager::Get().FileSize(*File) && SameBytes(Target, File))
			{
				continue;
			}
			if (ZellvanePaths::CopyFileChecked(File, Target))
			{
				++OutPutBack;
				continue;
			}
			UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not put back %s from the backup of an interrupted self-contained conversion (%s)"), *Target, *File);
			bAll = false;
		}
		TArray<FString> Present;
		IFileManager::Get().FindFilesRecursive(Present, *EntryFolder, TEXT("*"), true, false);
		// A file reached through a link out of the entry folder is not the conversion's to remove.
		const FString RealEntryFolder = ZellvanePaths::ResolveLinks(EntryFolder);
		for (const FString& File : Present)
		{
			if (Kept.Contains(File.RightChop(EntryFolder.Len() + 1)) || ZellvanePaths::LeadsOutOf(File, RealEntryFolder))
			{
				continue;
			}
			if (!IFileManager::Get().Delete(*File, false, true, true))
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not remove %s, written by an interrupted self-contained conversion"), *File);
				bAll = false;
			}
		}
		return bAll;
	}

	// The files directly in a folder whose names are the system's temporary ones.
	void FindLeftoversIn(const FString& Folder, TArray<FString>& Out)
	{
		IFileManager::Get().IterateDirectory(*Folder, [&Out](const TCHAR* Path, bool bIsDirectory) {
			if (!bIsDirectory && ZellvaneRecovery::IsOwnTemporaryFileName(FPaths::GetCleanFilename(Path)))
			{
				Out.Add(Path);
			}
			return true;
		});
	}
}

namespace ZellvaneRecovery
{
	bool IsEntryFolderName(const FString& Name)
	{
		constexpr int32 IdChars = 8;
		const int32 Marker = Name.Len() - IdChars - 2;
		if (Marker < 1 || Name[Marker] != TEXT('_') || Name[Marker + 1] != TEXT('_'))
		{
			return false;
		}
		for (int32 Index = Name.Len() - IdChars; Index < Name.Len(); ++Index)
		{
			if (!FChar::IsAlnum(Name[Index]))
			{
				return false;
			}
		}
		return true;
	}

	int32 RollBackInterruptedUpdates(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& Entries)
	{
		const FString BackupsRoot = FPaths::Combine(LibraryRoot, TEXT("_save_backups"));
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(BackupsRoot, TEXT("*")), false, true);
		int32 RolledBack = 0;
		for (const FString& Name : Names)
		{
			const FString Backup = FPaths::Combine(BackupsRoot, Name);
			const FString Short = Name.Left(8);
			TArray<FString> Files;
			const FDateTime BackedUp = LatestChangeBelow(Backup, Files);
			// Ids may share their first characters: the entry is one whose record names a backed-up file.
			const FZellvaneEntryPtr* Found = Entries.FindByPredicate([&](const FZellvaneEntryPtr& Entry) {
				return Entry.IsValid() && Entry->Id.Left(8).Equals(Short, ESearchCase::CaseSensitive)
					&& Files.ContainsByPredicate([&](const FString& File) { return RecordedSize(*Entry, File.RightChop(Backup.Len() + 1)) >= 0; });
			});
			if (Found && Files.Num() > 0)
			{
				const FZellvaneEntry& Entry = **Found;
				const FFileStatData Record = IFileManager::Get().GetStatData(*FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
				// File stamps tick coarsely: a record stamped with the backup is taken as written after it unless the
				// sizes show the files replaced and the record not.
				if (Record.bIsValid && (Record.CreationTime < BackedUp || SizesShowUnrecordedUpdate(Entry, Backup, Files)))
				{
					int32 PutBack = 0;
					if (!PutBackupBack(Entry, Backup, Files, PutBack))
					{
						continue;
					}
					++RolledBack;
					UE_LOG(LogOxtarra, Display, TEXT("[recover] an interrupted update of \"%s\" was rolled back: %d replaced file(s) put back from %s"),
						*Entry.DisplayName, PutBack, *Backup);
				}
			}
			IFileManager::Get().DeleteDirectory(*Backup, false, true);
			UE_LOG(LogOxtarra, Log, TEXT("[recover] removed the leftover backup of an update: %s"), *Backup);
		}
		TArray<FString> Remaining;
		IFileManager::Get().FindFiles(Remaining, *FPaths::Combine(BackupsRoot, TEXT("*")), true, true);
		if (Names.Num() > 0 && Remaining.Num() == 0)
		{
			IFileManager::Get().DeleteDirectory(*BackupsRoot, false, false);
		}
		return RolledBack;
	}

	int32 RollBackInterruptedConversions(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& Entries)
	{
		const FString BackupsRoot = FPaths::Combine(LibraryRoot, TEXT("_backup_before_selfcontained"));
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(BackupsRoot, TEXT("*")), false, true);
		int32 RolledBack = 0;
		for (const FString& Name : Names)
		{
			const FString Backup = FPaths::Combine(BackupsRoot, Name);
			if (Name.EndsWith(UnfinishedBackupSuffix, ESearchCase::CaseSensitive))
			{
				if (IFileManager::Get().DeleteDirectory(*Backup, false, true))
				{
					UE_LOG(LogOxtarra, Display, TEXT("[recover] removed the unfinished backup of an interrupted self-contained conversion: %s"), *Backup);
				}
				continue;
			}
			const FString Marker = FPaths::Combine(Backup, UnfinishedConversionMarker);
			if (!FPaths::FileExists(Marker))
			{
				continue;
			}
			FZellvaneEntry Before;
			const FString BackedUpRecord = FPaths::Combine(Backup, TEXT("entry.json"));
			const FZellvaneEntryPtr* Found = !FZellvaneManager::ReadEntryJson(BackedUpRecord, Before) ? nullptr
				: Entries.FindByPredicate([&Before](const FZellvaneEntryPtr& Entry) { return Entry.IsValid() && Entry->Id.Equals(Before.Id, ESearchCase::CaseSensitive); });
			if (!Found)
			{
				// The entry is gone (or the backup names none): nothing to put back into.
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] the backup of an interrupted self-contained conversion names no listed entry; kept as it is: %s"), *Backup);
				continue;
			}
			const FString EntryFolder = (*Found)->EntryFolder;
			if (SameBytes(FPaths::Combine(EntryFolder, TEXT("entry.json")), BackedUpRecord))
			{
				int32 PutBack = 0;
				if (!PutConversionBackupBack(EntryFolder, Backup, PutBack))
				{
					continue;
				}
				++RolledBack;
				UE_LOG(LogOxtarra, Display, TEXT("[recover] an interrupted self-contained conversion of \"%s\" was rolled back: %d file(s) put back from %s"),
					*(*Found)->DisplayName, PutBack, *Backup);
			}
			else
			{
				UE_LOG(LogOxtarra, Display, TEXT("[recover] the self-contained conversion of \"%s\" had written its record before it was cut short; it stands"),
					*(*Found)->DisplayName);
			}
			IFileManager::Get().Delete(*Marker, false, true, true);
		}
		return RolledBack;
	}

	int32 PutBackEntriesSetAsideByAnImport(const FZellvaneManager& Manager)
	{
		const FString TempRoot = FPaths::Combine(Manager.GetLibraryRoot(), TEXT("_import_zip_tmp"));
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(TempRoot, TEXT("trash_*")), false, true);
		int32 PutBack = 0;
		for (const FString& Name : Names)
		{
			const FString Folder = FPaths::Combine(TempRoot, Name);
			FZellvaneEntry Entry;
			if (!FZellvaneManager::ReadEntryJson(FPaths::Combine(Folder, TEXT("entry.json")), Entry) || Manager.FindEntryById(Entry.Id).IsValid())
			{
				continue;
			}
			// A folder half deleted in the background after its import went through is no entry to bring back.
			const bool bWhole = !Entry.Files.ContainsByPredicate([&Folder](const FZellvaneFileRecord& Record) {
				const FString File = ZellvanePaths::ResolveRecordFileInEntry(Folder, Record);
				return File.IsEmpty() || IFileManager::Get().FileSize(*File) != Record.SizeBytes;
			});
			const FString Place = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
			if (!bWhole || Place.IsEmpty() || FPaths::DirectoryExists(Place))
			{
				continue;
			}
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(Place), true);
			if (IFileManager::Get().Move(*Place, *Folder, true, true))
			{
				++PutBack;
				UE_LOG(LogOxtarra, Display, TEXT("[recover] put back the entry \"%s\" that an interrupted bundle import had set aside: %s -> %s"), *Entry.DisplayName,
					*Folder, *Place);
			}
			else
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not put back the entry \"%s\" that an interrupted bundle import had set aside (%s)"),
					*Entry.DisplayName, *Folder);
			}
		}
		return PutBack;
	}

	int32 RemoveEntryFoldersWithoutRecord(const TArray<FString>& Folders)
	{
		int32 Removed = 0;
		for (const FString& Folder : Folders)
		{
			// Checked again now: the record may have been written since the walk.
			TArray<FString> Records;
			IFileManager::Get().FindFilesRecursive(Records, *Folder, TEXT("entry.json"), true, false);
			if (Records.Num() > 0)
			{
				continue;
			}
			if (IFileManager::Get().DeleteDirectory(*Folder, false, true))
			{
				++Removed;
				UE_LOG(LogOxtarra, Display, TEXT("[recover] removed a leftover entry folder without entry.json (a save or import was interrupted): %s"), *Folder);
			}
			else
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not remove a leftover entry folder without entry.json: %s"), *Folder);
			}
		}
		return Removed;
	}

	bool IsOwnTemporaryFileName(const FString& Name)
	{
		if (Name.EndsWith(TEXT(".dedupe_tmp"), ESearchCase::CaseSensitive) || IsCopyTemporary(Name))
		{
			return true;
		}
		if (!Name.EndsWith(TEXT(".tmp"), ESearchCase::CaseSensitive))
		{
			return false;
		}
		const FString Target = Name.LeftChop(4);
		return Target.Equals(TEXT("entry.json"), ESearchCase::IgnoreCase) || Target.EndsWith(TEXT(".png"), ESearchCase::IgnoreCase)
			|| Target.Equals(TEXT("README-HowToUse.txt"), ESearchCase::CaseSensitive) || Target.StartsWith(TEXT("library_"), ESearchCase::CaseSensitive)
			|| Target.StartsWith(TEXT("__zellvane_write_probe_"), ESearchCase::CaseSensitive);
	}

	int32 RemoveLeftoverFiles(const FString& LibraryRoot, const TArray<FString>& FoundInEntryFolders, bool bLookInThumbnails)
	{
		TArray<FString> Leftovers = FoundInEntryFolders;
		if (!LibraryRoot.IsEmpty())
		{
			FindLeftoversIn(LibraryRoot, Leftovers);
			if (bLookInThumbnails)
			{
				FindLeftoversIn(FPaths::Combine(LibraryRoot, TEXT("Thumbnails")), Leftovers);
			}
		}
		int32 Removed = 0;
		for (const FString& File : Leftovers)
		{
			// A deduplication's temporary file is a whole link to an identical copy: should the file it was to
			// replace be gone, it takes that file's place rather than going.
			const FString Replaced = File.LeftChop(11);
			if (File.EndsWith(TEXT(".dedupe_tmp"), ESearchCase::CaseSensitive) && !FPaths::FileExists(Replaced)
				&& IFileManager::Get().Move(*Replaced, *File, false, true))
			{
				UE_LOG(LogOxtarra, Log, TEXT("[recover] put a leftover temporary link of a deduplication back in place: %s"), *Replaced);
				continue;
			}
			if (IFileManager::Get().Delete(*File, false, true, true))
			{
				++Removed;
				UE_LOG(LogOxtarra, Log, TEXT("[recover] removed leftover temporary file: %s"), *File);
			}
			else
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not remove leftover temporary file: %s"), *File);
			}
		}
		if (Removed > 0)
		{
			UE_LOG(LogOxtarra, Display, TEXT("[recover] removed %d leftover temporary file(s) of interrupted writes in %s"), Removed, *LibraryRoot);
		}
		return Removed;
	}
}
