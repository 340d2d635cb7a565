#include "ZellvaneRecovery.h"

#include "ZellvaneBundleSwap.h"
#include "ZellvaneLibraryLock.h"

#include "ZellvaneLog.h"
#include "ZellvaneRecordLock.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"
#include "ZellvaneWorkMarks.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

namespace
{
	// What the system's temporary names end in: a file written and then moved over its target, a copy on its way to
	// its place, a link that is to take its file's place.
	const TCHAR* const WrittenTemporarySuffix = TEXT(".tmp");
	const TCHAR* const CopyTemporarySuffix = TEXT(".copytmp");
	const TCHAR* const ParkedLinkSuffix = TEXT(".dedupe_tmp");

	// A temporary name with its writer's mark: the name of its target and whose it is.
	bool ParseOwnTemporaryName(const FString& Name, FString& OutTarget, FString& OutSuffix, ZellvaneWorkMarker::FMarker& OutMarker)
	{
		for (const TCHAR* Suffix : {WrittenTemporarySuffix, CopyTemporarySuffix, ParkedLinkSuffix})
		{
			if (ZellvaneWorkMarker::ParseMarkedName(Name, Suffix, OutTarget, OutMarker))
			{
				OutSuffix = Suffix;
				return true;
			}
		}
		return false;
	}

	// "<name>.oxtarra-<digits>.copytmp" or "<name>.<digits>.copytmp": a copy on its way to its place, as earlier
	// versions named it (by the copying process's id alone).
	bool IsEarlierCopyTemporary(const FString& Name)
	{
		const FString Stem = FPaths::GetBaseFilename(Name, true);
		if (!Name.EndsWith(TEXT(".copytmp"), ESearchCase::CaseSensitive) || Stem.IsEmpty())
		{
			return false;
		}
		FString Digits = FPaths::GetExtension(Stem);
		Digits.RemoveFromStart(TEXT("oxtarra-"), ESearchCase::CaseSensitive);
		return !Digits.IsEmpty() && Digits.IsNumeric() && !Digits.Contains(TEXT("-")) && !Digits.Contains(TEXT("."));
	}

	bool SameBytes(const FString& A, const FString& B);

	// Whether a file in an update's backup is a copy into it that was cut short: a copy lands under a temporary name
	// that carries its writer's mark and takes its own name only once whole, so one still under that name, made by the
	// update's own process (the backup's marker), never became the backup of its file, and that file was never replaced.
	bool IsUpdatesCopyCutShort(const FString& Name, const TArray<ZellvaneWorkMarker::FMarker>& UpdateMarkers)
	{
		FString Target;
		FString Suffix;
		ZellvaneWorkMarker::FMarker Writer;
		return ParseOwnTemporaryName(Name, Target, Suffix, Writer) && Suffix == CopyTemporarySuffix
			&& UpdateMarkers.ContainsByPredicate([&Writer](const ZellvaneWorkMarker::FMarker& Marker) { return Marker.Process.IsSameProcess(Writer.Process); });
	}

	// Puts the backed-up files over the entry's. Each file under its own name in the backup is a whole copy of the file
	// the update was to replace (the copy took that name only once whole), whatever size the record gives it: a record
	// may misstate a size (a bundle imported as it was, a file touched by hand), and the backup may hold the only copy
	// of the user's file. A file that already holds the backed-up bytes is back in place. A copy cut short (see
	// IsUpdatesCopyCutShort) goes with the backup. False when a file could not go back, or the backup holds one that is
	// neither (the backup then stays; the caller says so).
	bool PutBackupBack(const FZellvaneEntry& Entry, const FString& Backup, const TArray<FString>& Files, const TArray<ZellvaneWorkMarker::FMarker>& UpdateMarkers,
		int32& OutPutBack)
	{
		bool bAll = true;
		for (const FString& File : Files)
		{
			const FString Relative = File.RightChop(Backup.Len() + 1);
			const FString Name = FPaths::GetCleanFilename(File);
			if (IsUpdatesCopyCutShort(Name, UpdateMarkers))
			{
				continue;
			}
			const FString Target = FPaths::Combine(Entry.EntryFolder, Relative);
			if (ZellvaneRecovery::IsOwnTemporaryFileName(Name) || ZellvaneRecovery::IsEarlierVersionsTemporaryFileName(Name) || ZellvanePaths::HasParentSegment(Relative))
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] %s in the backup of an interrupted update is no copy that update made; it is not put into the entry"), *File);
				bAll = false;
				continue;
			}
			if (IFileManager::Get().FileSize(*Target) == IFileManager::Get().FileSize(*File) && SameBytes(Target, File))
			{
				continue;
			}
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

	// A record's files by their place in the entry, with their sizes.
	TMap<FString, int64> RecordedFilesOf(const FZellvaneEntry& Entry)
	{
		TMap<FString, int64> Files;
		for (const FZellvaneFileRecord& Record : Entry.Files)
		{
			Files.Add(Record.FileNameInEntry.IsEmpty() ? FPaths::Combine(TEXT("Files"), Record.RelativePath) : Record.FileNameInEntry, Record.SizeBytes);
		}
		return Files;
	}

	// Whether two records name the same files with the same sizes.
	bool NamesSameFiles(const FZellvaneEntry& A, const FZellvaneEntry& B)
	{
		const TMap<FString, int64> First = RecordedFilesOf(A);
		const TMap<FString, int64> Second = RecordedFilesOf(B);
		if (First.Num() != Second.Num() || First.Num() != A.Files.Num() || Second.Num() != B.Files.Num())
		{
			return false;
		}
		for (const TPair<FString, int64>& File : First)
		{
			const int64* Size = Second.Find(File.Key);
			if (!Size || *Size != File.Value)
			{
				return false;
			}
		}
		return true;
	}

	// Whether two records describe the same version of an entry's content: the same files with the same sizes, and
	// what a save reads from them. Edits of an entry's tags, notes, favourite, name or picture leave all of it as it is.
	bool IsSameVersion(const FZellvaneEntry& A, const FZellvaneEntry& B)
	{
		return NamesSameFiles(A, B) && A.ContentSignature.Equals(B.ContentSignature, ESearchCase::CaseSensitive)
			&& A.EngineVersion.Equals(B.EngineVersion, ESearchCase::CaseSensitive) && A.bHasMeshStats == B.bHasMeshStats && A.TriangleCount == B.TriangleCount
			&& A.VertexCount == B.VertexCount && A.LODCount == B.LODCount && A.LODTriangleCounts == B.LODTriangleCounts;
	}

	enum class EInterruptedUpdate
	{
		// Its new record is in place: the backup only goes.
		Stood,
		// Its new record is not: the replaced files go back and the added ones go.
		DidNotHappen,
		// The entry's record names neither the files it named before nor those of the update's record (saved again
		// since): the backup only goes.
		Superseded,
		// Cut short while it made its backup, before the entry's record was kept there: it had replaced nothing, and
		// the backup only goes.
		StoppedInItsBackup
	};

	bool LoadBytes(const FString& File, TArray<uint8>& OutBytes)
	{
		return FFileHelper::LoadFileToArray(OutBytes, *File, FILEREAD_Silent);
	}

	// What became of an update cut short, from its backup and the entry's record now. OutAdded: the files it added,
	// by their names in the entry, when it did not happen.
	// The update keeps its new files only together with its new record, the one its mark holds: it writes that record
	// into the mark first, and into "entry.json" once every file is in place. A record of the same files with the same
	// sizes (an asset saved again with changes that keep its sizes) names the old files and the new ones alike, so
	// which of the two records the entry has is told by their bytes: the mark's text is the record the update renames
	// into place. Only a record edited since (tags, notes, a favourite) is told by the version it names; where that
	// fits both, nothing proves the update's record is in place, and the files it replaced go back.
	EInterruptedUpdate DecideInterruptedUpdate(const FString& Backup, const FZellvaneEntry& Before, const FZellvaneEntry& Current, TArray<FString>& OutAdded)
	{
		const FString BackedUpRecord = FPaths::Combine(Backup, TEXT("entry.json"));
		const FString Mark = FPaths::Combine(Backup, ZellvaneRecovery::UnfinishedUpdateMark);
		FString MarkText;
		if (!FFileHelper::LoadFileToString(MarkText, *Mark))
		{
			// An older version's backup: its update wrote no mark.
			return SameBytes(FPaths::Combine(Current.EntryFolder, TEXT("entry.json")), BackedUpRecord) ? EInterruptedUpdate::DidNotHappen : EInterruptedUpdate::Stood;
		}
		TArray<uint8> RecordNow;
		TArray<uint8> RecordBefore;
		LoadBytes(FPaths::Combine(Current.EntryFolder, TEXT("entry.json")), RecordNow);
		LoadBytes(BackedUpRecord, RecordBefore);
		const bool bStillBefore = !RecordNow.IsEmpty() && RecordNow == RecordBefore;
		// The mark holds the new record once the update was about to write it: all its files were in place by then.
		FZellvaneEntry Next;
		const bool bMarkHoldsRecord = MarkText.TrimStart().StartsWith(TEXT("{")) && FZellvaneManager::ReadEntryJson(Mark, Next)
			&& Next.Id.Equals(Before.Id, ESearchCase::IgnoreCase);
		if (bMarkHoldsRecord)
		{
			TArray<uint8> RecordNext;
			LoadBytes(Mark, RecordNext);
			const bool bRenamedIntoPlace = !bStillBefore && !RecordNow.IsEmpty() && RecordNow == RecordNext;
			const bool bEditedSince = !bStillBefore && !bRenamedIntoPlace;
			if (bRenamedIntoPlace || (bEditedSince && IsSameVersion(Next, Current) && !IsSameVersion(Before, Current)))
			{
				return EInterruptedUpdate::Stood;
			}
		}
		if (!bStillBefore && !IsSameVersion(Before, Current))
		{
			return EInterruptedUpdate::Superseded;
		}
		if (bMarkHoldsRecord)
		{
			const TMap<FString, int64> Kept = RecordedFilesOf(Before);
			RecordedFilesOf(Next).GetKeys(OutAdded);
			OutAdded.RemoveAll([&Kept](const FString& Name) { return Kept.Contains(Name); });
			return EInterruptedUpdate::DidNotHappen;
		}
		TArray<FString> Lines;
		MarkText.ParseIntoArrayLines(Lines);
		for (const FString& Line : Lines)
		{
			if (Line.StartsWith(TEXT("add="), ESearchCase::CaseSensitive))
			{
				OutAdded.Add(Line.RightChop(4));
			}
		}
		return EInterruptedUpdate::DidNotHappen;
	}

	// Removes the files an update that did not happen added to the entry, and the folders they leave empty. The
	// names come from a file in the library: one the record lists, or one that would lead out of the entry folder,
	// is not touched.
	int32 RemoveFilesAddedByUpdate(const FZellvaneEntry& Entry, const TArray<FString>& Added)
	{
		const TMap<FString, int64> Listed = RecordedFilesOf(Entry);
		const FString RealEntryFolder = ZellvanePaths::ResolveLinks(Entry.EntryFolder);
		int32 Removed = 0;
		for (const FString& Name : Added)
		{
			const FString File = FPaths::Combine(Entry.EntryFolder, Name);
			if (Name.IsEmpty() || Listed.Contains(Name) || ZellvanePaths::HasParentSegment(Name) || !FPaths::FileExists(File)
				|| ZellvanePaths::LeadsOutOf(File, RealEntryFolder) || !IFileManager::Get().Delete(*File, false, true, true))
			{
				continue;
			}
			++Removed;
			for (FString Folder = FPaths::GetPath(File); Folder.Len() > Entry.EntryFolder.Len() && ZellvanePaths::IsDirectoryEmpty(Folder);
				 Folder = FPaths::GetPath(Folder))
			{
				IFileManager::Get().DeleteDirectory(*Folder, false, false);
			}
		}
		return Removed;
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
			if (Kept.Contains(File.RightChop(EntryFolder.Len() + 1)) || ZellvanePaths::LeadsOutOf(File, RealEntryFolder)
				|| FZellvaneRecordLock::IsLockFileName(FPaths::GetCleanFilename(File)))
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

	// Whether the work that markers mark (all of one folder, or the mark in a name) may still be under way, and whose
	// it is when another machine left it.
	struct FWorkState
	{
		bool bLive = false;
		// The marks' process, when one is another machine's (the first such).
		TOptional<FZellvaneProcessMark> OtherMachine;
		double QuietSeconds = 0.0;
	};

	// Folder: the folder the work fills, when it is one; the newest file in it counts for another machine's work.
	FWorkState JudgeWork(const TArray<ZellvaneWorkMarker::FMarker>& Markers, const FString& LibraryRoot, const FString& Folder = FString())
	{
		FWorkState State;
		for (const ZellvaneWorkMarker::FMarker& Marker : Markers)
		{
			double Quiet = 0.0;
			State.bLive = State.bLive || !ZellvaneWorkMarker::IsFolderWorkAbandoned(Marker, Folder, LibraryRoot, &Quiet);
			if (!Marker.Process.IsOfThisHost() && !State.OtherMachine.IsSet())
			{
				State.OtherMachine = Marker.Process;
				State.QuietSeconds = Quiet;
			}
		}
		return State;
	}

	// Another machine's work is settled here as this machine's own: said as a Warning that names the machine.
	void WarnSettlingOtherMachinesWork(const FWorkState& State, const FString& What)
	{
		if (State.OtherMachine.IsSet())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("[recover] another machine stopped working on %s (%s): nothing of it was written for %d minutes, so it is settled here"),
				*What, *State.OtherMachine->Describe(), (int32)(State.QuietSeconds / 60.0));
		}
	}

	bool HoldsRecord(const FString& Folder)
	{
		return FPaths::FileExists(FPaths::Combine(Folder, TEXT("entry.json")));
	}

	// Whether the marker beside an entry's record belongs to an update whose backup is still there (the same save's
	// marker in a backup of that entry): the settlement of that update tells what became of it, and removes it.
	bool HasBackupOfSameUpdate(const FString& LibraryRoot, const FString& MarkerFile)
	{
		FZellvaneEntry Entry;
		if (!FZellvaneManager::ReadEntryJson(FPaths::Combine(FPaths::GetPath(MarkerFile), TEXT("entry.json")), Entry))
		{
			return false;
		}
		const FString BackupsRoot = FPaths::Combine(LibraryRoot, TEXT("_save_backups"));
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(BackupsRoot, ZellvanePaths::ShortId(Entry.Id) + TEXT("_*")), false, true);
		return Names.ContainsByPredicate([&BackupsRoot, &MarkerFile](const FString& Name) {
			return FPaths::FileExists(FPaths::Combine(BackupsRoot, Name, FPaths::GetCleanFilename(MarkerFile)));
		});
	}

	// The names the system gives the folders it makes below its own folders: a GUID as 32 hexadecimal digits.
	bool IsGuidFolderName(const FString& Name)
	{
		return Name.Len() == 32 && !Name.Contains(TEXT("-")) && [&Name]() {
			for (const TCHAR Char : Name)
			{
				if (!FChar::IsHexDigit(Char))
				{
					return false;
				}
			}
			return true;
		}();
	}

	// Whether a file lies in a folder, at or below the library root, that holds the marker of work still under way.
	bool LiesInLiveWork(const FString& File, const FString& LibraryRoot, TMap<FString, bool>& Known)
	{
		for (FString Folder = FPaths::GetPath(File); Folder.Len() > LibraryRoot.Len() && Folder.StartsWith(LibraryRoot, ESearchCase::CaseSensitive);
			 Folder = FPaths::GetPath(Folder))
		{
			bool* Live = Known.Find(Folder);
			if (!Live)
			{
				Live = &Known.Add(Folder, ZellvaneWorkMarker::HoldsLiveMarker(Folder, LibraryRoot));
			}
			if (*Live)
			{
				return true;
			}
		}
		return false;
	}

	// The files directly in a folder whose names are temporary ones, the system's own or as earlier versions gave them.
	void FindLeftoversIn(const FString& Folder, TArray<FString>& Out)
	{
		IFileManager::Get().IterateDirectory(*Folder, [&Out](const TCHAR* Path, bool bIsDirectory) {
			const FString Name = FPaths::GetCleanFilename(Path);
			if (!bIsDirectory && (ZellvaneRecovery::IsOwnTemporaryFileName(Name) || ZellvaneRecovery::IsEarlierVersionsTemporaryFileName(Name)))
			{
				Out.Add(Path);
			}
			return true;
		});
	}

	// The files of the library root that the system writes through a temporary file beside them.
	bool IsRootFileWrittenThroughTemporary(const FString& Name)
	{
		return (Name.StartsWith(TEXT("library_index_"), ESearchCase::CaseSensitive) && Name.EndsWith(TEXT(".bin"), ESearchCase::CaseSensitive))
			|| Name.Equals(TEXT("library_folders.bin"), ESearchCase::CaseSensitive) || Name.StartsWith(TEXT("__zellvane_write_probe_"), ESearchCase::CaseSensitive)
			|| Name.Equals(TEXT("_library.lock"), ESearchCase::CaseSensitive) || Name.Equals(TEXT("_library.lock.broken"), ESearchCase::CaseSensitive)
			|| Name.Equals(FZellvaneRecordLock::BatchSourceName, ESearchCase::CaseSensitive);
	}

	// The folder, at or above the file's and below the library's "Assets", that holds a record the scan lists;
	// empty when there is none.
	FString RecordFolderAbove(const FString& File, const FString& Assets)
	{
		for (FString Folder = FPaths::GetPath(File); Folder.Len() > Assets.Len() && Folder.StartsWith(Assets + TEXT("/"), ESearchCase::CaseSensitive);
			 Folder = FPaths::GetPath(Folder))
		{
			const FString Record = FPaths::Combine(Folder, TEXT("entry.json"));
			if (FPaths::FileExists(Record))
			{
				return ZellvaneSubsystem::IsSkippedLibraryPath(Assets, Record) ? FString() : Folder;
			}
		}
		return FString();
	}

	// Whether a temporary file lies where the system writes one for its target (see RemoveLeftoverFiles); OutRecordFolder
	// is the folder of the record it lies by, for one in an entry folder.
	bool IsWhereTemporaryIsWritten(const FString& File, const FString& TargetName, const FString& Suffix, const FString& Root, FString& OutRecordFolder)
	{
		const FString Folder = FPaths::GetPath(File);
		const bool bWrittenThenMoved = Suffix == WrittenTemporarySuffix;
		if (Folder.Equals(Root, ESearchCase::CaseSensitive))
		{
			return bWrittenThenMoved && IsRootFileWrittenThroughTemporary(TargetName);
		}
		if (Folder.Equals(FPaths::Combine(Root, TEXT("Thumbnails")), ESearchCase::CaseSensitive))
		{
			return bWrittenThenMoved && TargetName.EndsWith(TEXT(".png"), ESearchCase::IgnoreCase);
		}
		OutRecordFolder = RecordFolderAbove(File, FPaths::Combine(Root, TEXT("Assets")));
		if (OutRecordFolder.IsEmpty() || !bWrittenThenMoved)
		{
			return !OutRecordFolder.IsEmpty();
		}
		return Folder.Equals(OutRecordFolder, ESearchCase::CaseSensitive)
			&& (TargetName.Equals(TEXT("entry.json"), ESearchCase::CaseSensitive) || TargetName.Equals(TEXT("thumbnail.png"), ESearchCase::CaseSensitive)
				|| TargetName.Equals(TEXT("README-HowToUse.txt"), ESearchCase::CaseSensitive) || FZellvaneRecordLock::IsLockFileName(TargetName)
				|| TargetName.Equals(FString(FZellvaneRecordLock::FileName) + TEXT(".broken"), ESearchCase::CaseSensitive));
	}

	// Whether the record in the folder names the file as one of its entry's.
	bool RecordNamesFile(const FString& RecordFolder, const FString& File)
	{
		FZellvaneEntry Entry;
		return FZellvaneManager::ReadEntryJson(FPaths::Combine(RecordFolder, TEXT("entry.json")), Entry)
			&& Entry.Files.ContainsByPredicate([&RecordFolder, &File](const FZellvaneFileRecord& Record) {
				   const FString Recorded = ZellvanePaths::ResolveRecordFileInEntry(RecordFolder, Record);
				   return !Recorded.IsEmpty() && FPaths::IsSamePath(Recorded, File);
			   });
	}

	// Moves a folder into the root's removal folder under a new GUID with this process's mark, in one rename: the
	// path it has there, or empty (nothing moved) with OutWhyNot.
	FString MoveFolderAside(const FString& LibraryRoot, const FString& Folder, FString& OutWhyNot)
	{
		IFileManager& FileManager = IFileManager::Get();
		if (LibraryRoot.IsEmpty())
		{
			OutWhyNot = TEXT("there is no library root to move it into");
			return FString();
		}
		const FString Removal = FPaths::Combine(LibraryRoot, ZellvaneRecovery::RemovalFolderName);
		if (!FileManager.MakeDirectory(*Removal, true))
		{
			OutWhyNot = FPaths::FileExists(Removal) ? FString::Printf(TEXT("a file named \"%s\" lies in the library root"), ZellvaneRecovery::RemovalFolderName)
													 : FString::Printf(TEXT("the folder %s cannot be made"), *Removal);
			return FString();
		}
		const FString Away = FPaths::Combine(Removal, ZellvaneWorkMarker::MarkedName(FGuid::NewGuid().ToString(EGuidFormats::Digits), FString()));
		if (!FileManager.Move(*Away, *Folder, false, true, false, true))
		{
			FileManager.DeleteDirectory(*Removal, false, false);
			OutWhyNot = FString::Printf(TEXT("it cannot be renamed into %s (it lies on another file system, or the folder it lies in may not be changed)"), *Removal);
			return FString();
		}
		return Away;
	}

	void DeleteFolderSetAside(const FString& LibraryRoot, const FString& Away, const FString& Folder)
	{
		ZellvanePaths::ClearReadOnlyBelow(Away);
		if (!IFileManager::Get().DeleteDirectory(*Away, false, true))
		{
			UE_LOG(LogOxtarra, Warning, TEXT("could not delete all of %s (moved away from %s); the next start tries again"), *Away, *Folder);
		}
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(LibraryRoot, ZellvaneRecovery::RemovalFolderName), false, false);
	}

	// A folder that was set aside under a mark, or made under one: the GUID it is named by and whose mark it carries.
	bool ParseMarkedGuidFolderName(const FString& Name, ZellvaneWorkMarker::FMarker& OutMarker)
	{
		FString Guid;
		return ZellvaneWorkMarker::ParseMarkedName(Name, FString(), Guid, OutMarker) && IsGuidFolderName(Guid);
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

	bool MarkUpdateUnfinished(const FString& BackupFolder, const TArray<FString>& AddedFiles)
	{
		FString Text = TEXT("Oxtarra is updating the entry whose record is kept beside this file. Until the update's new record is in place, the next ")
					   TEXT("start of an editor puts the entry's replaced files back from this folder and removes the files listed below.\n");
		for (const FString& Added : AddedFiles)
		{
			Text += TEXT("add=") + Added + TEXT("\n");
		}
		const FString Path = FPaths::Combine(BackupFolder, UnfinishedUpdateMark);
		if (FFileHelper::SaveStringToFile(Text, *Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			return true;
		}
		UE_LOG(LogOxtarra, Warning, TEXT("could not mark the update in its backup folder: %s"), *Path);
		return false;
	}

	namespace
	{
		// Removes from the entry's folder the temporary files that the update's own process wrote there (by the mark in
		// their names), each once nothing has written it for the stale limit either: its record on its way, a copy not yet
		// in place. A process asleep half way through its rename or its copy, woken, finds what it was about to move gone,
		// so nothing of it lands over what is settled here or written after.
		void RemoveTemporariesOfUpdate(const FString& LibraryRoot, const FString& EntryFolder, const TArray<ZellvaneWorkMarker::FMarker>& UpdateMarkers)
		{
			TArray<FString> Files;
			IFileManager::Get().FindFilesRecursive(Files, *EntryFolder, TEXT("*"), true, false);
			for (const FString& File : Files)
			{
				FString Target;
				FString Suffix;
				ZellvaneWorkMarker::FMarker Writer;
				if (!ParseOwnTemporaryName(FPaths::GetCleanFilename(File), Target, Suffix, Writer)
					|| !UpdateMarkers.ContainsByPredicate([&Writer](const ZellvaneWorkMarker::FMarker& Marker) { return Marker.Process.IsSameProcess(Writer.Process); }))
				{
					continue;
				}
				Writer.File = File;
				if (!JudgeWork({Writer}, LibraryRoot).bLive && IFileManager::Get().Delete(*File, false, true, true))
				{
					UE_LOG(LogOxtarra, Log, TEXT("[recover] removed a temporary file of an interrupted update: %s"), *File);
				}
			}
		}

		enum class ESettledUpdate
		{
			// Its work may still run (or the backup is not one this version can judge): left as it is.
			Left,
			// Rolled back, or found to have stood or been superseded: its backup is gone.
			Settled,
			// The backup stays (OutWhyKept says why): the entry may hold part of the update until it is settled.
			Kept
		};

		// Settles one update's backup ("_save_backups/<Name>") whose work is abandoned, against the entry its record
		// names (found among Entries by its id, or by the backup's name when it holds no record yet). RollBackInterrupted-
		// Updates says what it decides; this is its step for one backup. InOutRolledBack counts an update rolled back.
		ESettledUpdate SettleUpdateBackup(const FString& LibraryRoot, const FString& Name, const TArray<FZellvaneEntryPtr>& Entries, int32& InOutRolledBack,
			FString& OutWhyKept)
		{
			const FString Backup = FPaths::Combine(LibraryRoot, TEXT("_save_backups"), Name);
			const TArray<ZellvaneWorkMarker::FMarker> Markers = ZellvaneWorkMarker::FindMarkers(Backup);
			if (Markers.IsEmpty())
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] a backup of an update without the mark of its save (an older version's) is kept as it is: %s"), *Backup);
				return ESettledUpdate::Left;
			}
			const FWorkState Work = JudgeWork(Markers, LibraryRoot, Backup);
			if (Work.bLive)
			{
				if (Work.OtherMachine.IsSet())
				{
					UE_LOG(LogOxtarra, Log, TEXT("[recover] the backup of an update still under way on another machine (%s) is left to it: %s"),
						*Work.OtherMachine->Describe(), *Backup);
				}
				else
				{
					UE_LOG(LogOxtarra, Log, TEXT("[recover] the backup of an update still under way in another editor is left to it: %s"), *Backup);
				}
				return ESettledUpdate::Left;
			}
			WarnSettlingOtherMachinesWork(Work, FString::Printf(TEXT("an update whose backup is %s"), *Backup));
			const FString BackedUpRecord = FPaths::Combine(Backup, TEXT("entry.json"));
			FZellvaneEntry Before;
			// The record is copied first, before any file is replaced: without it, nothing was.
			const bool bRecordKept = FZellvaneManager::ReadEntryJson(BackedUpRecord, Before);
			const FZellvaneEntryPtr* Found = Entries.FindByPredicate([&Before, &Name, bRecordKept](const FZellvaneEntryPtr& Entry) {
				// Without the record, by the backup's name: "<the entry's short id>_<tag>".
				return Entry.IsValid()
					&& (bRecordKept ? Entry->Id.Equals(Before.Id, ESearchCase::CaseSensitive) : Name.StartsWith(ZellvanePaths::ShortId(Entry->Id) + TEXT("_")));
			});
			// From the look at the record to the last file put back, no writer of the record comes between: what is put
			// back is decided by the record.
			const FZellvaneRecordLock Lock(Found ? (*Found)->EntryFolder : FString());
			if (!Lock.IsHeld())
			{
				OutWhyKept = FString::Printf(TEXT("another writer has the entry's record in hand (%s); try again in a moment"), *Lock.WhyNot());
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] an interrupted update of \"%s\" is left for the next start: %s"), *(*Found)->DisplayName, *Lock.WhyNot());
				return ESettledUpdate::Kept;
			}
			if (Found)
			{
				RemoveTemporariesOfUpdate(LibraryRoot, (*Found)->EntryFolder, Markers);
			}
			// The record as it is on disk: the list may have taken the entry from an index written before the update.
			FZellvaneEntry OnDisk;
			const FZellvaneEntry* Current = !Found ? nullptr
				: FZellvaneManager::ReadEntryJson(FPaths::Combine((*Found)->EntryFolder, TEXT("entry.json")), OnDisk) ? &OnDisk : Found->Get();
			TArray<FString> Added;
			const EInterruptedUpdate Outcome = !bRecordKept ? EInterruptedUpdate::StoppedInItsBackup
				: Current											? DecideInterruptedUpdate(Backup, Before, *Current, Added)
																	: EInterruptedUpdate::Superseded;
			const FString Shown = Current ? Current->DisplayName : bRecordKept ? Before.DisplayName : Name;
			const TCHAR* Happened = TEXT("");
			switch (Outcome)
			{
			case EInterruptedUpdate::Stood:
				UE_LOG(LogOxtarra, Display, TEXT("[recover] an interrupted update of \"%s\" had written its record before it was cut short; it stands, and its backup goes: %s"),
					*Shown, *Backup);
				Happened = TEXT("had written its record; the update stands");
				break;
			case EInterruptedUpdate::Superseded:
				UE_CLOG(Current != nullptr, LogOxtarra, Warning,
					TEXT("[recover] \"%s\" names other files than before an update of it was cut short; that update's backup is not put back: %s"), *Shown, *Backup);
				Happened = TEXT("was cut short; the entry was saved again since");
				break;
			case EInterruptedUpdate::StoppedInItsBackup:
				UE_LOG(LogOxtarra, Display, TEXT("[recover] an update of \"%s\" was cut short while it made its backup, before it replaced any file; the backup goes: %s"),
					*Shown, *Backup);
				Happened = TEXT("was cut short while it made its backup, before it replaced any file");
				break;
			case EInterruptedUpdate::DidNotHappen:
			{
				const FZellvaneEntry& Entry = *Current;
				TArray<FString> Files;
				IFileManager::Get().FindFilesRecursive(Files, *Backup, TEXT("*"), true, false);
				const FString Mark = FPaths::Combine(Backup, ZellvaneRecovery::UnfinishedUpdateMark);
				Files.RemoveAll([&BackedUpRecord, &Mark](const FString& File) {
					return File == BackedUpRecord || File.StartsWith(Mark, ESearchCase::CaseSensitive) || ZellvaneWorkMarker::IsMarkerName(FPaths::GetCleanFilename(File));
				});
				int32 PutBack = 0;
				if (!PutBackupBack(Entry, Backup, Files, Markers, PutBack))
				{
					UE_LOG(LogOxtarra, Warning,
						TEXT("[recover] the backup of an interrupted update of \"%s\" is kept: not every file in it could be put back into the entry (see above), and it may hold the only copy of one: %s"),
						*Entry.DisplayName, *Backup);
					OutWhyKept = FString::Printf(TEXT("not every file in its backup could be put back into the entry; the backup, which may hold the only copy of one, is kept: %s"), *Backup);
					return ESettledUpdate::Kept;
				}
				const int32 Removed = RemoveFilesAddedByUpdate(Entry, Added);
				if (PutBack + Removed > 0)
				{
					++InOutRolledBack;
					UE_LOG(LogOxtarra, Display, TEXT("[recover] an interrupted update of \"%s\" was rolled back: %d replaced file(s) put back from %s"),
						*Entry.DisplayName, PutBack, *Backup);
					UE_CLOG(Removed > 0, LogOxtarra, Display, TEXT("[recover] removed %d file(s) that the interrupted update of \"%s\" had added"), Removed,
						*Entry.DisplayName);
					Happened = TEXT("was cut short before it wrote its record; the entry is back as it was");
				}
				else
				{
					UE_LOG(LogOxtarra, Display, TEXT("[recover] an interrupted update of \"%s\" had not written its record, and nothing of it was left in the entry to put back: %s"),
						*Entry.DisplayName, *Backup);
					Happened = TEXT("was cut short before it wrote its record; nothing of it was left in the entry");
				}
				break;
			}
			}
			if (!ZellvaneRecovery::RemoveFolder(LibraryRoot, Backup))
			{
				// Decided again by the next look, which would find the entry as this one left it, and anything written since.
				OutWhyKept = FString::Printf(TEXT("its backup could not be removed once it was settled: %s"), *Backup);
				return ESettledUpdate::Kept;
			}
			UE_LOG(LogOxtarra, Log, TEXT("[recover] removed the leftover backup of an update: %s"), *Backup);
			// The entry folder's marker of the same save goes with its backup (the start's walk leaves it for this).
			if (Found)
			{
				for (const ZellvaneWorkMarker::FMarker& Marker : Markers)
				{
					const FString InEntry = FPaths::Combine((*Found)->EntryFolder, FPaths::GetCleanFilename(Marker.File));
					if (FPaths::FileExists(InEntry) && IFileManager::Get().Delete(*InEntry, false, true, true))
					{
						UE_LOG(LogOxtarra, Log, TEXT("[recover] removed the mark of an update of \"%s\" that %s: %s"), *Shown, Happened, *InEntry);
					}
				}
			}
			return ESettledUpdate::Settled;
		}

		// The entry a claim names, as its record on disk has it: in the claim's folder, or, where that holds no record of
		// it (moved by another editor meanwhile, or a bundle's new place), wherever the library's folders hold one.
		TArray<FZellvaneEntryPtr> FindEntryOnDisk(const FString& LibraryRoot, const ZellvaneRecovery::FEntryPlace& Place)
		{
			const auto ReadIn = [&Place](const FString& Folder) {
				FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
				return !Folder.IsEmpty() && FZellvaneManager::ReadEntryJson(FPaths::Combine(Folder, TEXT("entry.json")), *Entry)
						&& Entry->Id.Equals(Place.Id, ESearchCase::IgnoreCase)
					? Entry
					: FZellvaneEntryPtr();
			};
			if (FZellvaneEntryPtr Entry = ReadIn(Place.Folder))
			{
				return {Entry};
			}
			for (const FString& Folder : ZellvaneSubsystem::FindEntryFoldersOfId(LibraryRoot, Place.Id))
			{
				if (FZellvaneEntryPtr Entry = ReadIn(Folder))
				{
					return {Entry};
				}
			}
			return {};
		}
	}

	int32 RollBackInterruptedUpdates(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& Entries)
	{
		const FString BackupsRoot = FPaths::Combine(LibraryRoot, TEXT("_save_backups"));
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(BackupsRoot, TEXT("*")), false, true);
		int32 RolledBack = 0;
		for (const FString& Name : Names)
		{
			FString WhyKept;
			SettleUpdateBackup(LibraryRoot, Name, Entries, RolledBack, WhyKept);
		}
		TArray<FString> Remaining;
		IFileManager::Get().FindFiles(Remaining, *FPaths::Combine(BackupsRoot, TEXT("*")), true, true);
		if (Names.Num() > 0 && Remaining.Num() == 0)
		{
			IFileManager::Get().DeleteDirectory(*BackupsRoot, false, false);
		}
		return RolledBack;
	}

	TArray<FString> SettleLeftUpdatesBeforeWork(const FString& LibraryRoot, const TArray<FEntryPlace>& Places)
	{
		TArray<FString> WhyNot;
		WhyNot.SetNum(Places.Num());
		if (LibraryRoot.IsEmpty() || Places.IsEmpty())
		{
			return WhyNot;
		}
		// One look at the backups for all the entries: most often there are none.
		const FString BackupsRoot = FPaths::Combine(LibraryRoot, TEXT("_save_backups"));
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(BackupsRoot, TEXT("*")), false, true);
		if (Names.IsEmpty())
		{
			return WhyNot;
		}
		int32 Settled = 0;
		bool bLeftMarksSettled = false;
		for (int32 Index = 0; Index < Places.Num(); ++Index)
		{
			const FEntryPlace& Place = Places[Index];
			if (Place.Id.IsEmpty())
			{
				continue;
			}
			const FString Prefix = ZellvanePaths::ShortId(Place.Id) + TEXT("_");
			for (const FString& Name : Names)
			{
				const FString Backup = FPaths::Combine(BackupsRoot, Name);
				if (!Name.StartsWith(Prefix, ESearchCase::IgnoreCase) || !FPaths::DirectoryExists(Backup))
				{
					continue;
				}
				// Only an update whose editor is gone, by the rule the start settles it by: one still under way is that
				// editor's, and its mark of work holds this entry off where it names it. This editor's own are never gone.
				const TArray<ZellvaneWorkMarker::FMarker> Markers = ZellvaneWorkMarker::FindMarkers(Backup);
				FZellvaneEntry Before;
				if (Markers.IsEmpty() || JudgeWork(Markers, LibraryRoot, Backup).bLive
					|| (FZellvaneManager::ReadEntryJson(FPaths::Combine(Backup, TEXT("entry.json")), Before) && !Before.Id.Equals(Place.Id, ESearchCase::IgnoreCase)))
				{
					continue;
				}
				UE_LOG(LogOxtarra, Display, TEXT("[recover] an update of the entry %s that another editor left cut short is settled before other work takes the entry up: %s"),
					*Place.Id, *Backup);
				if (!bLeftMarksSettled)
				{
					bLeftMarksSettled = true;
					// As a start does first: the marks of work that editor left go, so that it finds its own gone should it
					// wake, and writes nothing more.
					ZellvaneWorkMarks::SettleLeftWork(FZellvaneLibraryLock::LibraryKey(LibraryRoot));
				}
				FString WhyKept;
				int32 RolledBack = 0;
				if (SettleUpdateBackup(LibraryRoot, Name, FindEntryOnDisk(LibraryRoot, Place), RolledBack, WhyKept) == ESettledUpdate::Kept)
				{
					WhyNot[Index] = FString::Printf(TEXT("an update of it that another editor left cut short could not be settled first: %s"), *WhyKept);
					UE_LOG(LogOxtarra, Warning, TEXT("[recover] %s"), *WhyNot[Index]);
					break;
				}
				++Settled;
			}
		}
		if (Settled > 0)
		{
			TArray<FString> Remaining;
			IFileManager::Get().FindFiles(Remaining, *FPaths::Combine(BackupsRoot, TEXT("*")), true, true);
			if (Remaining.IsEmpty())
			{
				IFileManager::Get().DeleteDirectory(*BackupsRoot, false, false);
			}
		}
		return WhyNot;
	}

	FString FUpdateElsewhere::Describe() const
	{
		const FString Where = Worker.IsOfThisHost() ? FString::Printf(TEXT("in another editor (%s)"), *Worker.Describe())
													: FString::Printf(TEXT("on another machine, %s (process %u)"), *Worker.Host, Worker.ProcessId);
		return bAbandoned ? FString::Printf(TEXT("an update of it %s was cut short; the next start of an editor rolls it back from %s"), *Where, *Backup)
						  : FString::Printf(TEXT("it is being changed %s: an update of it is under way there"), *Where);
	}

	TArray<FUpdateElsewhere> FindUpdatesElsewhere(const FString& LibraryRoot, const FString& EntryId)
	{
		TArray<FUpdateElsewhere> Found;
		if (LibraryRoot.IsEmpty())
		{
			return Found;
		}
		const FString BackupsRoot = FPaths::Combine(LibraryRoot, TEXT("_save_backups"));
		TArray<FString> Names;
		// A backup is named "<the entry's short id>_<tag>".
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(BackupsRoot, EntryId.IsEmpty() ? FString(TEXT("*")) : ZellvanePaths::ShortId(EntryId) + TEXT("_*")), false, true);
		for (const FString& Name : Names)
		{
			const FString Backup = FPaths::Combine(BackupsRoot, Name);
			const TArray<ZellvaneWorkMarker::FMarker> Markers = ZellvaneWorkMarker::FindMarkers(Backup);
			const ZellvaneWorkMarker::FMarker* Other = Markers.FindByPredicate([](const ZellvaneWorkMarker::FMarker& Marker) { return !ZellvaneWorkMarker::IsThisProcess(Marker); });
			if (!Other)
			{
				continue;
			}
			// Made with its marker before the record is kept there: without a record, by its name.
			FZellvaneEntry Before;
			const bool bRecord = FZellvaneManager::ReadEntryJson(FPaths::Combine(Backup, TEXT("entry.json")), Before);
			if (!EntryId.IsEmpty() && bRecord && !Before.Id.Equals(EntryId, ESearchCase::IgnoreCase))
			{
				continue;
			}
			FUpdateElsewhere& Update = Found.AddDefaulted_GetRef();
			Update.EntryId = bRecord ? Before.Id : EntryId;
			Update.Worker = Other->Process;
			Update.bAbandoned = !JudgeWork(Markers, LibraryRoot, Backup).bLive;
			Update.Backup = Backup;
		}
		return Found;
	}

	bool RemoveEntryFolder(const FString& LibraryRoot, const FString& Folder, FString& OutWhyNot)
	{
		OutWhyNot.Reset();
		if (Folder.IsEmpty() || !IFileManager::Get().DirectoryExists(*Folder))
		{
			return true;
		}
		const FString Away = MoveFolderAside(LibraryRoot, Folder, OutWhyNot);
		if (Away.IsEmpty())
		{
			UE_LOG(LogOxtarra, Warning, TEXT("could not move %s out of the library in one step (%s); nothing of it was deleted"), *Folder, *OutWhyNot);
			return false;
		}
		DeleteFolderSetAside(LibraryRoot, Away, Folder);
		return true;
	}

	bool RemoveFolder(const FString& LibraryRoot, const FString& Folder)
	{
		IFileManager& FileManager = IFileManager::Get();
		if (Folder.IsEmpty() || !FileManager.DirectoryExists(*Folder))
		{
			return true;
		}
		FString WhyNot;
		const FString Away = MoveFolderAside(LibraryRoot, Folder, WhyNot);
		if (!Away.IsEmpty())
		{
			DeleteFolderSetAside(LibraryRoot, Away, Folder);
			return true;
		}
		UE_LOG(LogOxtarra, Log, TEXT("could not move %s out of the library in one step (%s); deleting it in place"), *Folder, *WhyNot);
		ZellvanePaths::ClearReadOnlyBelow(Folder);
		FileManager.DeleteDirectory(*Folder, false, true);
		return !FileManager.DirectoryExists(*Folder);
	}

	int32 FinishInterruptedRemovals(const FString& LibraryRoot)
	{
		if (LibraryRoot.IsEmpty())
		{
			return 0;
		}
		const FString Removal = FPaths::Combine(LibraryRoot, RemovalFolderName);
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(Removal, TEXT("*")), false, true);
		int32 Finished = 0;
		TArray<FString> Unmarked;
		for (const FString& Name : Names)
		{
			const FString Folder = FPaths::Combine(Removal, Name);
			ZellvaneWorkMarker::FMarker Marker;
			if (!ParseMarkedGuidFolderName(Name, Marker))
			{
				// Earlier versions set folders aside under a bare GUID: nothing shows such a folder is not a user's.
				if (IsGuidFolderName(Name))
				{
					Unmarked.Add(Folder);
				}
				continue;
			}
			// A removal deletes what it set aside before it returns: one of this process found at its start is one
			// whose deletion it gave up on.
			Marker.File = Folder;
			const FWorkState Work = JudgeWork({Marker}, LibraryRoot, Folder);
			if (Work.bLive && !ZellvaneWorkMarker::IsThisProcess(Marker))
			{
				continue;
			}
			WarnSettlingOtherMachinesWork(Work, FString::Printf(TEXT("a removal of %s"), *Folder));
			ZellvanePaths::ClearReadOnlyBelow(Folder);
			if (IFileManager::Get().DeleteDirectory(*Folder, false, true))
			{
				++Finished;
				UE_LOG(LogOxtarra, Display, TEXT("[recover] finished an interrupted removal: %s"), *Folder);
			}
			else
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not finish an interrupted removal: %s"), *Folder);
			}
		}
		if (Names.Num() > 0)
		{
			IFileManager::Get().DeleteDirectory(*Removal, false, false);
		}
		ReportLeftAsTheyAre(Unmarked);
		return Finished;
	}

	int32 RemoveAbandonedImportFolders(const FString& LibraryRoot)
	{
		if (LibraryRoot.IsEmpty())
		{
			return 0;
		}
		const FString TempRoot = FPaths::Combine(LibraryRoot, TEXT("_import_zip_tmp"));
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(TempRoot, TEXT("*")), false, true);
		TArray<FString> NamedBySwaps;
		const bool bNamesKnown = Names.IsEmpty() || FZellvaneBundleSwap::FindNamedFolders(LibraryRoot, NamedBySwaps);
		int32 Removed = 0;
		for (const FString& Name : Names)
		{
			const FString Folder = FPaths::Combine(TempRoot, Name);
			// Either still under the marked name it was made with, or under its own with the marker inside.
			ZellvaneWorkMarker::FMarker Made;
			const bool bMadeMarked = ParseMarkedGuidFolderName(Name, Made);
			TArray<ZellvaneWorkMarker::FMarker> Markers = bMadeMarked || IsGuidFolderName(Name) ? ZellvaneWorkMarker::FindMarkers(Folder) : TArray<ZellvaneWorkMarker::FMarker>();
			if (!bMadeMarked && Markers.IsEmpty())
			{
				// An entry folder a bundle replaced is kept here as it was, with the lock of its record when a writer
				// of another editor held it as the folder went: that lock guards nothing here, and goes once its
				// holder has ended, as it would in the entry's folder.
				const FString Lock = FPaths::Combine(Folder, FZellvaneRecordLock::FileName);
				if (Name.StartsWith(TEXT("trash_"), ESearchCase::CaseSensitive) && FPaths::FileExists(Lock))
				{
					FZellvaneRecordLock::RemoveIfLeftBehind(Lock);
				}
				continue;
			}
			if (bMadeMarked)
			{
				Made.File = Folder;
				Markers.Add(Made);
			}
			const FWorkState Work = JudgeWork(Markers, LibraryRoot, Folder);
			if (Work.bLive)
			{
				continue;
			}
			// A swap cut short is told by its unpacked folder: it stays until the swap's mark is settled.
			if (!bNamesKnown || NamedBySwaps.ContainsByPredicate([Full = FPaths::ConvertRelativePathToFull(Folder)](const FString& Named) { return ZellvanePaths::IsSameOrBelow(Named, Full); }))
			{
				UE_LOG(LogOxtarra, Log, TEXT("[recover] the unpacked files of a bundle import are kept while the mark of its swap is there: %s"), *Folder);
				continue;
			}
			WarnSettlingOtherMachinesWork(Work, FString::Printf(TEXT("a bundle import unpacked into %s"), *Folder));
			ZellvanePaths::ClearReadOnlyBelow(Folder);
			if (IFileManager::Get().DeleteDirectory(*Folder, false, true))
			{
				++Removed;
				UE_LOG(LogOxtarra, Display, TEXT("[recover] removed the unpacked files of an interrupted bundle import: %s"), *Folder);
			}
			else
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not remove the unpacked files of an interrupted bundle import: %s"), *Folder);
			}
		}
		return Removed;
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
				// One still being copied by an editor that runs is that editor's.
				if (!ZellvaneWorkMarker::HoldsLiveMarker(Backup, LibraryRoot) && IFileManager::Get().DeleteDirectory(*Backup, false, true))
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
			// A marker names the process that converts; one without (of an older version) can only be left by a
			// run that ended.
			FString MarkerText;
			FZellvaneProcessMark Converter;
			if (FFileHelper::LoadFileToString(MarkerText, *Marker) && FZellvaneProcessMark::FromText(MarkerText, Converter)
				&& !Converter.IsAbandonedWork(LibraryRoot, Marker))
			{
				UE_LOG(LogOxtarra, Log, TEXT("[recover] a self-contained conversion is still under way (%s); its backup is left to it: %s"),
					*Converter.Describe(), *Backup);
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
			// From the look at the record to the last file put back, no writer of the record comes between (an edit
			// written in between would be put back over).
			const FZellvaneRecordLock Lock(EntryFolder);
			if (!Lock.IsHeld())
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] an interrupted self-contained conversion of \"%s\" is left for the next start: %s"),
					*(*Found)->DisplayName, *Lock.WhyNot());
				continue;
			}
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

	int32 SettleEntryFoldersWithoutRecord(const FString& LibraryRoot, const TArray<FString>& Folders, TArray<FString>& OutNotEntries)
	{
		int32 Removed = 0;
		for (const FString& Folder : Folders)
		{
			// Checked again now: the record may have been written since the walk.
			TArray<FString> Records;
			IFileManager::Get().FindFilesRecursive(Records, *Folder, TEXT("entry.json"), true, false);
			if (Records.Num() > 0 || !FPaths::DirectoryExists(Folder))
			{
				continue;
			}
			const TArray<ZellvaneWorkMarker::FMarker> Markers = ZellvaneWorkMarker::FindMarkers(Folder);
			if (Markers.IsEmpty())
			{
				OutNotEntries.Add(Folder);
				continue;
			}
			const FWorkState Work = JudgeWork(Markers, LibraryRoot, Folder);
			if (Work.bLive)
			{
				UE_LOG(LogOxtarra, Log, TEXT("[recover] an entry folder still being written by another editor is left to it: %s"), *Folder);
				continue;
			}
			WarnSettlingOtherMachinesWork(Work, FString::Printf(TEXT("the new entry folder %s"), *Folder));
			if (RemoveFolder(LibraryRoot, Folder))
			{
				++Removed;
				UE_LOG(LogOxtarra, Display, TEXT("[recover] removed the unfinished entry folder of an interrupted save or import (its process is gone): %s"), *Folder);
			}
			else
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[recover] could not remove the unfinished entry folder of an interrupted save or import: %s"), *Folder);
			}
		}
		return Removed;
	}

	bool IsNotAnEntry(const FString& Folder)
	{
		TArray<FString> Records;
		IFileManager::Get().FindFilesRecursive(Records, *Folder, TEXT("entry.json"), true, false);
		return Records.IsEmpty() && FPaths::DirectoryExists(Folder) && ZellvaneWorkMarker::FindMarkers(Folder).IsEmpty();
	}

	int32 RemoveAbandonedMarkers(const FString& LibraryRoot, const TArray<FString>& Markers)
	{
		int32 Removed = 0;
		for (const FString& File : Markers)
		{
			ZellvaneWorkMarker::FMarker Marker;
			Marker.File = File;
			if (!ZellvaneWorkMarker::ParseMarkerName(FPaths::GetCleanFilename(File), Marker) || !HoldsRecord(FPaths::GetPath(File))
				|| !ZellvaneWorkMarker::IsAbandoned(Marker, LibraryRoot) || HasBackupOfSameUpdate(LibraryRoot, File)
				|| !IFileManager::Get().Delete(*File, false, true, true))
			{
				continue;
			}
			++Removed;
			UE_LOG(LogOxtarra, Log, TEXT("[recover] removed the mark of a save that had finished with its entry (its record written, or its update undone) before it was cut short: %s"),
				*File);
		}
		return Removed;
	}

	bool IsOwnTemporaryFileName(const FString& Name)
	{
		FString Target;
		FString Suffix;
		ZellvaneWorkMarker::FMarker Marker;
		return ParseOwnTemporaryName(Name, Target, Suffix, Marker);
	}

	bool IsEarlierVersionsTemporaryFileName(const FString& Name)
	{
		if (IsOwnTemporaryFileName(Name))
		{
			return false;
		}
		if (Name.EndsWith(ParkedLinkSuffix, ESearchCase::CaseSensitive) || IsEarlierCopyTemporary(Name))
		{
			return true;
		}
		if (!Name.EndsWith(WrittenTemporarySuffix, ESearchCase::CaseSensitive))
		{
			return false;
		}
		const FString Target = Name.LeftChop(4);
		return Target.StartsWith(TEXT("_library.lock."), ESearchCase::CaseSensitive) || Target.Equals(TEXT("entry.json"), ESearchCase::IgnoreCase)
			|| Target.EndsWith(TEXT(".png"), ESearchCase::IgnoreCase) || Target.Equals(TEXT("README-HowToUse.txt"), ESearchCase::CaseSensitive)
			|| Target.StartsWith(TEXT("library_"), ESearchCase::CaseSensitive) || Target.StartsWith(TEXT("__zellvane_write_probe_"), ESearchCase::CaseSensitive);
	}

	int32 RemoveLeftoverFiles(const FString& LibraryRoot, const TArray<FString>& FoundInEntryFolders, bool bLookInThumbnails)
	{
		FString Root = LibraryRoot;
		FPaths::NormalizeDirectoryName(Root);
		TArray<FString> Leftovers = FoundInEntryFolders;
		if (!Root.IsEmpty())
		{
			FindLeftoversIn(Root, Leftovers);
			if (bLookInThumbnails)
			{
				FindLeftoversIn(FPaths::Combine(Root, TEXT("Thumbnails")), Leftovers);
			}
		}
		int32 Removed = 0;
		TArray<FString> Unmarked;
		TMap<FString, bool> LiveWork;
		for (const FString& File : Leftovers)
		{
			// A record's lock names its holder in its text: it goes once that holder has ended.
			if (FZellvaneRecordLock::IsLockFileName(FPaths::GetCleanFilename(File)))
			{
				Removed += FZellvaneRecordLock::RemoveIfLeftBehind(File) ? 1 : 0;
				continue;
			}
			FString TargetName;
			FString Suffix;
			ZellvaneWorkMarker::FMarker Writer;
			if (!ParseOwnTemporaryName(FPaths::GetCleanFilename(File), TargetName, Suffix, Writer))
			{
				Unmarked.Add(File);
				continue;
			}
			FString RecordFolder;
			Writer.File = File;
			if (Root.IsEmpty() || !IsWhereTemporaryIsWritten(File, TargetName, Suffix, Root, RecordFolder) || !FPaths::FileExists(File))
			{
				continue;
			}
			const FWorkState Work = JudgeWork({Writer}, Root);
			if (Work.bLive || LiesInLiveWork(File, Root, LiveWork))
			{
				continue;
			}
			WarnSettlingOtherMachinesWork(Work, FString::Printf(TEXT("the temporary file %s"), *File));
			// A deduplication's temporary file is a whole link to an identical copy: should the file it was to
			// replace be gone, it takes that file's place rather than going.
			const FString Target = FPaths::Combine(FPaths::GetPath(File), TargetName);
			if (Suffix == ParkedLinkSuffix && !FPaths::FileExists(Target) && RecordNamesFile(RecordFolder, Target)
				&& IFileManager::Get().Move(*Target, *File, false, true))
			{
				UE_LOG(LogOxtarra, Log, TEXT("[recover] put a leftover temporary link of a deduplication back in place: %s"), *Target);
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
		ReportLeftAsTheyAre(Unmarked);
		return Removed;
	}

	void ReportLeftAsTheyAre(const TArray<FString>& Paths)
	{
		if (Paths.IsEmpty())
		{
			return;
		}
		// What was said lies beside the settings: it is this user's to have been told, in whichever library.
		const FString SaidFile = FPaths::Combine(FPaths::GetPath(FZellvaneSettings::GetSettingsFilePath()), TEXT("left_as_they_are.txt"));
		TArray<FString> Said;
		FFileHelper::LoadFileToStringArray(Said, *SaidFile);
		TSet<FString> Known(Said);
		TArray<FString> New;
		for (const FString& Path : Paths)
		{
			bool bKnown = false;
			Known.Add(Path, &bKnown);
			if (!bKnown)
			{
				New.Add(Path);
			}
		}
		if (New.IsEmpty())
		{
			return;
		}
		constexpr int32 MaxNamed = 20;
		TArray<FString> Shown(New);
		Shown.SetNum(FMath::Min(New.Num(), MaxNamed));
		FString Named = FString::Join(Shown, TEXT(", "));
		if (New.Num() > MaxNamed)
		{
			Named += FString::Printf(TEXT(" and %d more"), New.Num() - MaxNamed);
		}
		UE_LOG(LogOxtarra, Display,
			TEXT("[recover] left %d file(s) or folder(s) as they are: named as earlier versions named their temporary files, they carry no mark of who wrote them (said once): %s"),
			New.Num(), *Named);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(SaidFile), true);
		FFileHelper::SaveStringToFile(FString::Join(New, TEXT("\n")) + TEXT("\n"), *SaidFile, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM, &IFileManager::Get(),
			FILEWRITE_Append);
	}
}
