#pragma once

#include "CoreMinimal.h"
#include "ZellvaneProcessMark.h"
#include "ZellvaneTypes.h"

class FZellvaneManager;

// What an interrupted write leaves in the library, and how the next start puts it right. The system writes a
// file that matters under a temporary name next to its target and moves it over the target; deduplication parks
// a file under a temporary name while a link takes its place. A kill or a crash between the two steps leaves the
// temporary file behind: the target is still whole (the old version or the new one), so the leftover only has
// to go. The library is shared with its user, sync tools and other machines, so a clean-up goes by proof, never
// by a name alone: a temporary name carries the mark of the process that wrote it and what it was for
// (ZellvaneWorkMarker), and it goes only once that process is gone, and only from where the system writes such a
// file. Files named as earlier versions named their temporaries, without a mark, are left as they are.
namespace ZellvaneRecovery
{
	// Whether a file name is one of the system's own temporary names, with the mark of the process that wrote it:
	// "<target>.oxtarra@<host>@<pid>@<start>" followed by ".tmp" (a file written and then moved over its target),
	// ".copytmp" (a copy on its way to its place) or ".dedupe_tmp" (a link that is to take its file's place).
	OXTARRA_API bool IsOwnTemporaryFileName(const FString& Name);

	// Whether a file name is one that earlier versions gave their temporary files, without a mark: "<target>.tmp" of
	// an "entry.json", a PNG, a bundle readme, the index, the folder listing, the write probe or the library lock;
	// "<file>.dedupe_tmp"; "<file>.oxtarra-<pid>.copytmp" and "<file>.<pid>.copytmp". Nothing shows who made such a
	// file (a user may name a file so): it is left as it is, and said once.
	OXTARRA_API bool IsEarlierVersionsTemporaryFileName(const FString& Name);

	// Whether a folder name has the form the system gives entry folders: "<name>__" and eight letters or digits of
	// the entry's id.
	OXTARRA_API bool IsEntryFolderName(const FString& Name);

	// Removes the given leftovers (temporary names found by the start's walk of the entry folders) and those of the
	// library root, and of its thumbnail folder when asked; logs what it removed. Returns how many went. A temporary
	// goes only when its mark names a process of this host that is gone, and only from where the system writes one
	// for its target: the index, the folder listing, the write probe and the library lock in the root, a picture in
	// the thumbnail folder, a record, its picture or its readme beside the record, a copy or a link in the folder of a
	// listed record or below it. A parked link of a deduplication whose file is gone takes that file's place when the
	// record names the file. A file in a folder that holds the marker of work still under way (or below such a folder)
	// belongs to that work and stays. Unmarked names of earlier versions stay, said once.
	OXTARRA_API int32 RemoveLeftoverFiles(const FString& LibraryRoot, const TArray<FString>& FoundInEntryFolders, bool bLookInThumbnails);

	// Says in one log line which of the given files and folders were left as they are because nothing shows the
	// system made them; each only once for this user (remembered beside the settings), however often it is found.
	OXTARRA_API void ReportLeftAsTheyAre(const TArray<FString>& Paths);

	// Settles the folders named like entry folders that hold files but no record (found by the start's walk). One
	// that holds the marker of a save or import whose process is gone from this host is that work cut short: it is
	// removed. One whose marker's process may still run is left to it. Any other is not the system's to remove (a
	// user's folder, an entry whose record was moved away a while, a half entry of an older version): it goes to
	// OutNotEntries, untouched. Logs what it removed; returns how many went.
	OXTARRA_API int32 SettleEntryFoldersWithoutRecord(const FString& LibraryRoot, const TArray<FString>& Folders, TArray<FString>& OutNotEntries);

	// Whether a folder that a walk found named like an entry folder, with files and without a record, is still so and
	// holds no marker of work: no entry, and not the system's to touch.
	OXTARRA_API bool IsNotAnEntry(const FString& Folder);

	// Removes the markers, among those given, that lie beside a record and whose process is gone: a save cut short
	// after it had finished with its entry (its record written, or its update undone), before it took its mark away.
	// One whose update's backup is still there (the same marker in a backup of that entry) is left to the settlement
	// of that update (RollBackInterruptedUpdates), which says what became of it. Returns how many went.
	OXTARRA_API int32 RemoveAbandonedMarkers(const FString& LibraryRoot, const TArray<FString>& Markers);

	// The folder below the library root into which a removal first moves what it removes, in one rename.
	inline const TCHAR* const RemovalFolderName = TEXT("_removing");

	// Takes an entry folder out of the library in one rename (into the root's removal folder, under a new GUID with
	// this process's mark) and then deletes it there: a removal cut short leaves nothing half listed, and the next
	// start finishes it. Where no such rename can be made (a file named as the removal folder lies in the root, the
	// folder lies on another file system, or may not be moved), nothing is deleted: false, with OutWhyNot saying why.
	// True once the folder is gone from its place, even when its deletion in the removal folder has to wait for the
	// next start.
	OXTARRA_API bool RemoveEntryFolder(const FString& LibraryRoot, const FString& Folder, FString& OutWhyNot);

	// The same for a folder of the system's own work (a save's new entry folder or backup, work an interrupted save
	// left): where it cannot be moved aside, it is deleted in place.
	OXTARRA_API bool RemoveFolder(const FString& LibraryRoot, const FString& Folder);

	// Deletes what removals that were cut short left in the removal folder: the folders set aside under a mark whose
	// process is gone, or is this one (whose removals are over by the time it starts a library). Logs each; returns
	// how many went.
	OXTARRA_API int32 FinishInterruptedRemovals(const FString& LibraryRoot);

	// A bundle import unpacks into "_import_zip_tmp/<guid>", made marked (ZellvaneWorkMarker::MakeMarkedFolder). A
	// marked unpack folder whose work is abandoned (its process gone from this host; of another machine, nothing of it,
	// the files inside included, written for the stale limit) is an import cut short: it goes, and so does one still
	// under its marked name; but not while a swap mark names it (FZellvaneBundleSwap: it tells how far the swap got),
	// nor while a swap mark cannot be read. Unmarked ones (older versions) are left to the day-old sweep of the next
	// import. A replaced entry kept aside ("trash_<guid>") stays for that sweep, but the lock of its record that it
	// took along goes once its holder has ended. Logs each; returns how many folders went.
	OXTARRA_API int32 RemoveAbandonedImportFolders(const FString& LibraryRoot);

	// The mark an update puts in its backup folder once the entry's record is kept there, before any of the entry's
	// files is replaced. It names the files the update adds to the entry ("add=<name in the entry>" lines); just before
	// the update writes its new record, the mark takes that record, with the files and versions it names.
	inline const TCHAR* const UnfinishedUpdateMark = TEXT("_update_unfinished");

	// Writes that mark into a backup folder; false, with a log line, when it could not be written. Any thread.
	OXTARRA_API bool MarkUpdateUnfinished(const FString& BackupFolder, const TArray<FString>& AddedFiles);

	// An update of an entry keeps, in "_save_backups/<id8>_<tag>", its marker, the entry's record as it was
	// ("entry.json"), its mark (above) and the files it replaces (paths as in the entry). Once its new record is written
	// the update is committed: it moves the backup out in one rename and deletes it. A backup still there at the start
	// whose process is gone is decided by the files and versions (sizes, signature, mesh figures, engine version) the
	// entry's record names, which no edit of the entry touches (tags, notes, a favourite, a rename, a fixed picture
	// all rewrite "entry.json"). The update's new files stay only with its new record: when the entry's record is the
	// one in the mark byte for byte (renamed into place), or names the version of that record and not the version of
	// the one the backup kept (edited since), the update stood and the backup is only removed. When the record is the
	// one the backup kept, or names its version, the update did not happen: the replaced files go back, the files it
	// added go, and the record, with whatever edits it has, stays. Every file under its own name in the backup goes
	// back, whatever size a record gives it (a copy takes that name only once whole); a copy into the backup cut short
	// is told by its temporary name with the mark of the update's process, and goes. A backup that holds anything else,
	// or a file that cannot go back, stays, with a warning naming it: it may hold the only copy of a user's file. The two records of an update that kept every size
	// name the same version, so only their bytes tell them apart. When the record names neither version, the entry was
	// saved again since, and the backup is only removed; so is a backup that holds no record yet (cut short while it
	// was made, before any file was replaced). A backup without the mark (an older version's) is decided by the record
	// alone: while it is the one the backup holds byte for byte, the update did not happen. A backup whose process may
	// still run is left to it; one without a marker (an older version's) is kept as it is. The marker of the same save
	// in the entry's folder goes with its backup. Logs what it did and what the update had done; returns how many
	// updates were rolled back (something of them put back or removed).
	OXTARRA_API int32 RollBackInterruptedUpdates(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& Entries);

	// An entry that work is about to claim: its id, and the folder the work knows it by.
	struct FEntryPlace
	{
		FString Id;
		FString Folder;
	};

	// Settles, as the start does, the updates of these entries that another editor left cut short (abandoned by the
	// rule above), before work that claimed them copies or writes anything (FZellvaneEntryClaim): so no later save,
	// bundle or move builds on an update half done, and the settlement never has to tell, by versions alone, a later
	// save of the same sizes from an edit of the record. An update still under way is left to its editor. By entry, in
	// the order given: empty where nothing is left unsettled, else why (the backup is kept, or the record was in
	// another writer's hand), for the user. One look at "_save_backups" for all of them.
	OXTARRA_API TArray<FString> SettleLeftUpdatesBeforeWork(const FString& LibraryRoot, const TArray<FEntryPlace>& Places);

	// An update of a listed entry that another editor (of this machine or another) has under way, or left cut short:
	// its backup in "_save_backups" holds the marker of a process other than this one, so the entry's files may be
	// part old and part new until that update ends or is rolled back.
	struct FUpdateElsewhere
	{
		FString EntryId;
		FZellvaneProcessMark Worker;
		// Cut short (FZellvaneProcessMark::IsAbandonedWork): the next start of an editor rolls it back.
		bool bAbandoned = false;
		FString Backup;
		// For a message: "an update of it is under way on 李四 (process 4242)", ...
		FString Describe() const;
	};

	// Those updates, of every entry (EntryId empty) or of one. One look at "_save_backups".
	OXTARRA_API TArray<FUpdateElsewhere> FindUpdatesElsewhere(const FString& LibraryRoot, const FString& EntryId = FString());

	// The file a self-contained conversion puts in its backup folder ("_backup_before_selfcontained/<name>") once the
	// backup is whole, before the first of the entry's files is replaced, and removes once the new "entry.json" is
	// written (or the files are put back after a failure). It names the converting process ("host=", "pid=",
	// "started=" lines); older versions wrote it without.
	inline const TCHAR* const UnfinishedConversionMarker = TEXT("_conversion_unfinished");

	// The backup is copied into "<backup folder><suffix>" and takes its own name once whole.
	inline const TCHAR* const UnfinishedBackupSuffix = TEXT(".partial");

	// A backup folder that still holds the marker at the start belongs to a conversion cut short. While the entry's
	// "entry.json" is the one the backup holds, the record still describes the files from before: they go back from
	// the backup, and files the conversion added go. Once the new record is written the conversion stood and only the
	// marker goes. The backup itself stays, as after any conversion. A backup still being copied when the editor died
	// (the entry untouched) is removed. Both only when the process that converted is gone from this host (or the
	// marker does not say): another editor's conversion under way is left to it. Logs what it did; returns how many
	// entries were put back.
	OXTARRA_API int32 RollBackInterruptedConversions(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& Entries);
}
