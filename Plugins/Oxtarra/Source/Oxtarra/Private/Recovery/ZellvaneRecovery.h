#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

class FZellvaneManager;

// What an interrupted write leaves in the library, and how the next start puts it right. The system writes a
// file that matters under a temporary name next to its target and moves it over the target; deduplication parks
// a file under a temporary name while a link takes its place. A kill or a crash between the two steps leaves the
// temporary file behind: the target is still whole (the old version or the new one), so the leftover only has
// to go.
namespace ZellvaneRecovery
{
	// Whether a file name is one of the system's own temporary names: "<target>.tmp" of an "entry.json", a PNG
	// thumbnail, a bundle readme, the index or the folder listing; "<file>.dedupe_tmp"; "<file>.oxtarra-<pid>.copytmp"
	// (and the older "<file>.<pid>.copytmp"); the library lock's "_library.lock.<...>.tmp".
	OXTARRA_API bool IsOwnTemporaryFileName(const FString& Name);

	// Removes, beside each destination of a copy about to be made, what a copy to it left under its temporary name
	// when the process that made it ended before moving it into place (an import into the project killed part-way).
	// Only names of that exact form ("<destination>.oxtarra-<pid>.copytmp") for those very destinations go, and only
	// those of processes of this host that no longer run. Logs each; returns how many went.
	OXTARRA_API int32 RemoveCopyTemporariesOfEndedProcesses(const TArray<FString>& Destinations);

	// Whether a folder name has the form the system gives entry folders: "<name>__" and eight letters or digits of
	// the entry's id.
	OXTARRA_API bool IsEntryFolderName(const FString& Name);

	// Removes the given leftovers (found by the start's walk of the entry folders) and those of the library root,
	// and of its thumbnail folder when asked; logs what it removed. Returns how many went.
	OXTARRA_API int32 RemoveLeftoverFiles(const FString& LibraryRoot, const TArray<FString>& FoundInEntryFolders, bool bLookInThumbnails);

	// Removes entry folders that hold files but no record: a new entry whose save, import or unpacking was cut
	// short before its "entry.json" was written. Nothing lists such a folder, and its files are copies the
	// operation would itself have removed on failure; left in place it would show as a category. Logs each.
	OXTARRA_API int32 RemoveEntryFoldersWithoutRecord(const TArray<FString>& Folders);

	// An update of an entry keeps the files it replaces in "_save_backups/<id8>_<tag>" (paths as in the entry) and
	// drops that folder once the new "entry.json" is written. A folder still there at the start is an update cut
	// short: when the entry's record is older than the backup, the record still describes the files the backup
	// holds, so they go back into the entry; otherwise the update stood and the backup goes. Logs what it did;
	// returns how many updates were rolled back.
	OXTARRA_API int32 RollBackInterruptedUpdates(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& Entries);

	// The file a self-contained conversion puts in its backup folder ("_backup_before_selfcontained/<name>") once the
	// backup is whole, before the first of the entry's files is replaced, and removes once the new "entry.json" is
	// written (or the files are put back after a failure).
	inline const TCHAR* const UnfinishedConversionMarker = TEXT("_conversion_unfinished");

	// The backup is copied into "<backup folder><suffix>" and takes its own name once whole.
	inline const TCHAR* const UnfinishedBackupSuffix = TEXT(".partial");

	// A backup folder that still holds the marker at the start belongs to a conversion cut short. While the entry's
	// "entry.json" is the one the backup holds, the record still describes the files from before: they go back from
	// the backup, and files the conversion added go. Once the new record is written the conversion stood and only the
	// marker goes. The backup itself stays, as after any conversion. A backup still being copied when the editor died
	// (the entry untouched) is removed. Logs what it did; returns how many entries were put back.
	OXTARRA_API int32 RollBackInterruptedConversions(const FString& LibraryRoot, const TArray<FZellvaneEntryPtr>& Entries);

	// A bundle import that replaces an entry first moves the entry's folder aside ("_import_zip_tmp/trash_<guid>",
	// kept a day) and then moves the unpacked bundle into its place. A folder set aside whose entry nothing lists any
	// more was cut off between the two moves: when its files are whole and its place is free, it goes back there.
	// Logs each; returns how many went back (the caller lists them again).
	OXTARRA_API int32 PutBackEntriesSetAsideByAnImport(const FZellvaneManager& Manager);
}
