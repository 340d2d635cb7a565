#pragma once

#include "CoreMinimal.h"

// A bundle import that replaces an entry swaps folders: it sets the entry's folder (and any other folder of the same
// entry) aside into "_import_zip_tmp/trash_<guid>", kept a day, and then moves the unpacked bundle, whose record
// already holds what the user gave the entry, into the entry's place. Before it sets the first folder aside it
// writes a mark beside them, "_import_zip_tmp/swap_<guid>.oxtarra@<host>@<pid>@<start>.json", that names the
// unpacked folder, the bundle's place and each folder it sets aside with its place; the mark is written whole under
// a name ending in ".part" and then takes its own name, so a mark under its own name is never one cut off. The mark
// goes once the bundle is in place, or once the folders are back after a failure. So a folder set aside goes back to
// its place only when the swap it served was cut short: while the mark's unpacked folder is still there, or the
// bundle's place holds no record, the bundle never took the entry's place. A folder of a swap that went through stays
// set aside until the day-old sweep, whatever happens to the entry afterwards.
class OXTARRA_API FZellvaneBundleSwap
{
public:
	// Incoming: the unpacked entry folder; Target: the place the bundle goes to.
	FZellvaneBundleSwap(const FString& InLibraryRoot, const FString& InIncoming, const FString& InTarget)
		: LibraryRoot(InLibraryRoot), Incoming(InIncoming), Target(InTarget)
	{
	}
	~FZellvaneBundleSwap();

	FZellvaneBundleSwap(const FZellvaneBundleSwap&) = delete;
	FZellvaneBundleSwap& operator=(const FZellvaneBundleSwap&) = delete;

	// A folder the bundle replaces: the entry's own at the bundle's place (bOwnPlace), or another folder of its id.
	void Add(const FString& Folder, bool bOwnPlace);

	// Writes the mark and sets every folder aside, in the order added. False, with the error, when the mark could not
	// be written or a folder could not be moved: what was set aside is then back (see PutBack).
	bool SetAside(FString& OutError);

	// After a failure: moves what was set aside back to its place, the last first. True when all of it is back (the
	// mark then goes); otherwise the mark stays, with a warning, for the next start to finish.
	bool PutBack();

	// The bundle is in place: logs the folders it replaced (now out of the library) and removes the mark.
	void Commit();

	// Whether a folder is still set aside (a put-back that could not put all of it back).
	bool HasFoldersAside() const { return Folders.ContainsByPredicate([](const FAside& Folder) { return Folder.bMoved; }); }

	// At the start, before the unpack folders of imports cut short are removed: settles each mark whose work is
	// abandoned (FZellvaneProcessMark::IsAbandonedWork, judged by the mark's own file: of this machine once its process
	// is gone, of another once nothing of that process in the library was written for the stale limit), as its writer
	// would have. When the mark's unpacked folder is still there, or the bundle's place holds no record, the swap was
	// cut short, and each folder it names goes back to its place where that place is free, its entry lives in no
	// folder of the library now, and the folder's own record says it belongs there (the place is named as the entry
	// folders of the record's id are: the mark's word alone puts nothing anywhere); the way there makes no folder whose
	// name differs only in case from one that is there. A folder that does not go back stays set aside, said as a
	// warning. Otherwise the bundle took the entry's place and the folders stay set aside. The mark then goes; one
	// whose folders could not all go back (its place taken, in the way of a folder spelt otherwise, or the folder's
	// record unreadable this time) stays for the next start. A mark that cannot be read, is damaged, or names a path
	// not spelt as its writer spells paths is kept as it is and tried again: nothing shows what it set aside. Logs what
	// it did; returns how many folders went back.
	static int32 SettleInterrupted(const FString& LibraryRoot);

	// The folders that the swap marks in the library name (unpacked folders and folders set aside), for the clean-ups
	// that must leave them to the settlement. False when a mark could not be read: then any folder may be named.
	static bool FindNamedFolders(const FString& LibraryRoot, TArray<FString>& OutFolders);

	// What a swap mark says; ParseMarkText reads the text of one (outside input: any editor of the library may have
	// written it). False for a text that is no mark.
	struct FMarkText
	{
		FString Incoming;
		// Empty in the marks of older versions.
		FString Target;
		// Each folder set aside: its place and the name it has in "_import_zip_tmp".
		TArray<TPair<FString, FString>> PlaceAndTrash;
	};
	static bool ParseMarkText(const FString& Text, FMarkText& Out);

private:
	struct FAside
	{
		FString Place;
		FString Trash;
		bool bOwnPlace = false;
		bool bMoved = false;
	};

	bool WriteMark(FString& OutError);
	void RemoveMark();

	FString LibraryRoot;
	FString Incoming;
	FString Target;
	FString MarkPath;
	TArray<FAside> Folders;
	bool bSettled = false;
};
