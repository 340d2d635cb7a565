#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "Templates/UniquePtr.h"
#include "ZellvaneCopyRunner.h"

// An import writes each file into the project under a temporary name beside its destination, marked with its
// process ("<destination>.oxtarra@<host>@<pid>@<start>.copytmp"), and moves it into place once whole, so a kill
// leaves no cut-off file under a real name, only such temporaries; a backup into Saved/ZellvaneBackups is made the
// same way. Nothing walks a project for them: before its first copy an import writes a journal into the project's
// Saved/ZellvaneImports that names its process and every temporary it may write, and removes the journal when it
// ends. The next start removes the temporaries that journals of processes that are gone name, and then those
// journals; nothing else (no file of that shape of name that no journal names).
//
// A journal is named "<guid>.oxtarra@<host>@<pid>@<process start>.journal", with the process's mark as the
// system's temporaries are (ZellvaneWorkMarker), so that its name alone says whose it is. Its text is "key=value"
// lines: "entry=" with the entry's name for a reader, one "temporary=" line per file; then, for each package the
// import copies, "package=" with its name followed by a line per destination: "placed=<size> <path>" for one that was
// not there when the import began (the size of the file it is to get), "had=<path>" for one the project had; and a
// last line "end". A journal without that line was cut off as it was written, before the import copied anything.
class OXTARRA_API FZellvaneImportJournal
{
public:
	// The folder of the journals: the project's Saved/ZellvaneImports.
	static FString GetFolder();

	// Writes the journal of an import that is about to run the jobs (their destinations and backups), handed to the
	// system; the copy batch takes it to the storage device (BeforeCopiesOf). Null, with a warning, when it could not
	// be written: the import still runs, and what a kill leaves of it is then left for the user to judge. Null without
	// a word when there are no jobs.
	static TUniquePtr<FZellvaneImportJournal> Begin(const FString& EntryName, const TArray<FZellvaneCopyJob>& Jobs);

	// What the copy batch of the jobs runs on the thread that copies before its first copy: the journal taken to the
	// storage device, so that no copy it describes can outlive it in a power cut, and the wait for the device is
	// never the game thread's. Null for no journal. The journal must outlive the batch.
	static FZellvaneCopyRunner::FBeforeCopies BeforeCopiesOf(FZellvaneImportJournal* Journal);
	// Takes the journal to the storage device (once; any thread). False, with a warning, when that failed: the copies
	// still go ahead, as they do when the journal could not be written.
	bool MakeDurable();

	// The import has ended (whatever its outcome): every temporary it wrote is in place or gone, and so goes the
	// journal.
	~FZellvaneImportJournal();

	FZellvaneImportJournal(const FZellvaneImportJournal&) = delete;
	FZellvaneImportJournal& operator=(const FZellvaneImportJournal&) = delete;

	const FString& GetPath() const { return Path; }

	// Removes what imports of processes that are gone left: each temporary their journals name (only a file of the
	// temporary name of that very process, inside this project); of a package left without all its files, the files
	// the import placed where the project had none (still of the size it gave them), so that the package is absent
	// rather than half there and the next import brings it whole; then the journal. A journal cut off as it was
	// written goes alone. A journal of a process that may still run (this one, another editor on this host, any
	// process of another host) is left to it; one that cannot be read, or holds a line its process could not have
	// written, is left as it is with every file it names, with a warning that names that line. A journal is read as
	// it is written: lines end in "\n" alone, and a path names a file only as it stands, spelt as the import spells
	// paths (ZellvanePaths::IsFullPathAsWritten; a "\" for a "/", a "." step or a separator at its end is no path
	// the import wrote, whatever file the system would take it for). Other files in the folder are not looked at.
	// Logs each removal; returns how many temporaries went.
	static int32 SettleAbandoned();

private:
	FZellvaneImportJournal(const FString& InPath, TUniquePtr<IFileHandle> InHandle) : Path(InPath), Handle(MoveTemp(InHandle)) {}

	FString Path;
	// Open from its writing until it is on the device.
	TUniquePtr<IFileHandle> Handle;
};
