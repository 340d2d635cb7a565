#pragma once

#include "CoreMinimal.h"
#include "Templates/UniquePtr.h"
#include "ZellvaneProcessMark.h"

// Keeps the files that hold this process's marks (its library locks, the marks of its saves in flight) fresh while it
// works, so that an editor on another machine, which cannot ask whether this process runs, can tell them from files
// that a crash left behind. A thread of its own rewrites each file's bytes over themselves every RefreshSeconds of the
// engine's clock, and the file system stamps each rewrite with its own clock: the game thread may be held for minutes
// by one synchronous step (a copy, the hashing of a deduplication), during which neither the core ticker nor the
// frame runs, and the copy's workers live only as long as their copy. Each rewrite opens the file, writes and closes
// it (a file held open for writing cannot be read by another process on some systems), and only when the file still
// holds what this process wrote, before and after: a file that another process broke (removed, or replaced by its
// own) is never written again, and counts as lost. The rewrites happen outside the guard that Hold and Release take,
// so a stalled network folder holds up the thread, never the caller. Hold, Release and the checks: game thread.
class OXTARRA_API FZellvaneMarkRefresher
{
public:
	static constexpr double RefreshSeconds = 60.0;
	// Ten refreshes missed: far beyond the delays of a slow network drive.
	static constexpr double AbandonedAfterSeconds = 600.0;
	// A holder whose file has not been rewritten for this long (by the engine's clock) may soon be taken for left
	// behind by another machine: it no longer counts on what the file claims for it.
	static constexpr double UnsafeAfterSeconds = AbandonedAfterSeconds / 2.0;

	// Starts keeping MarkFile, which this process has just written, fresh. Each Hold is matched by one Release before
	// the file is removed.
	static void Hold(const FString& MarkFile);
	static void Release(const FString& MarkFile);

	// Gives a held file a new text, in place, when it still holds what this process wrote (never making it again);
	// the refreshes go on with the new text. False when the file is lost or could not be written.
	static bool Rewrite(const FString& MarkFile, const FString& NewText);

	enum class EHeldState : uint8
	{
		// The file holds what this process wrote and was rewritten less than UnsafeAfterSeconds ago.
		Kept,
		// The file may still hold it, but no rewrite succeeded for UnsafeAfterSeconds.
		NotKeptFresh,
		// The file is gone or holds something else: another process broke it.
		TakenAway,
		// This process does not hold the file.
		NotHeld
	};
	// Whether a held file is still this process's: a look at its text (one small read) and at its last rewrite.
	// Once taken away, a file stays so for this holder. OutSecondsSinceRewritten: by the engine's clock.
	static EHeldState Check(const FString& MarkFile, double* OutSecondsSinceRewritten = nullptr);

	// How long ago something last wrote to File, by the clock of the file system that holds it: a file that this
	// process writes beside it gives that clock's present, so neither machine's own clock takes part (on a network
	// drive both times are the server's). False when it cannot be told (the file is gone, or its folder takes no
	// file).
	static bool SecondsSinceWritten(const FString& File, double& OutSeconds);
};

// Operations that move or rewrite many entry folders at once (folder migration, layout upgrade, deduplication,
// duplicate clean-up, category rename and delete) hold the library's lock file while they run, so that another
// editor on the same library does not save or edit an entry whose folder is on the move. The lock file names the
// process that holds it, which keeps it fresh while it holds it; one left by a process that has ended, or by another
// machine that has stopped refreshing it, is broken, with a log line.
class OXTARRA_API FZellvaneLibraryLock
{
public:
	// The lock file in a library root.
	static FString LockFilePath(const FString& LibraryRoot);
	// The folder of the marks of saves in flight in a library root ("_library.busy"); each is named by its process
	// (FZellvaneProcessMark::ToName).
	static FString WorkMarksFolder(const FString& LibraryRoot);

	// Takes the lock of the library for an operation; null with a message for the user when another running
	// process holds it (or the lock file cannot be read or made), or when a save of this process is still writing
	// into a folder the operation moves (Within: the folder it works on, the whole library when empty; see
	// FZellvaneSavesInFlight). The same process may take it again while it holds it (an operation that calls
	// another). Released when the object goes.
	static TUniquePtr<FZellvaneLibraryLock> Acquire(const FString& LibraryRoot, const FString& Operation, FString& OutError, const FString& Within = FString());

	// Acquire, and when the lock is not to be had, tells the user why (a warning notification and the log). For the
	// operations of many entries.
	static TUniquePtr<FZellvaneLibraryLock> AcquireOrTell(const FString& LibraryRoot, const FString& Operation, const FString& Within = FString());

	// Whether another running process holds the library's lock; then OutMessage says who and what, for the user.
	// A lock left by a process that has ended, or by another machine that stopped refreshing it, is broken here. One
	// look at the file when there is none.
	static bool IsHeldByAnother(const FString& LibraryRoot, FString& OutMessage);

	// A save of this process between its plan and its record: a reorganisation must not move the folders it writes
	// into. While any runs, the library holds a file naming this process in "_library.busy"; a process that takes
	// the lock looks there and stands back while another running process has work in flight. The save marks its
	// work first and looks at the lock afterwards, the reorganisation the other way round, so one of them always
	// sees the other. False, with a message for the user, when another process holds the lock, or this one does
	// (a reorganisation of its own under way: a save does not start under it), nothing being then marked; or when
	// the mark cannot be written (bOutNotMarked then true): a save must not go ahead unmarked. Game thread.
	static bool BeginWork(const FString& LibraryRoot, FString& OutMessage, bool* bOutNotMarked = nullptr);
	static void EndWork(const FString& LibraryRoot);

	// The entry folders of this process's saves in flight in the library, for its mark, once they are known (the
	// ticket of FZellvaneSavesInFlight); another editor then refuses to delete, rename or move only those entries,
	// rather than any while a save of this one is in flight. Forgotten at the save's end. Game thread.
	static void NoteWorkItems(const FString& LibraryRoot, int32 Ticket, const TArray<FString>& Ids, const TArray<FString>& Folders);
	static void ForgetWorkItems(const FString& LibraryRoot, int32 Ticket);

	// Whether a save of another running editor is writing into Folder (the entry's folder, or one below it) or
	// updates the entry Id, by what its mark in "_library.busy" says; a mark that does not say which folders (of an
	// older version, or of a save still planning) counts for every entry. OutMessage then names that editor, its save
	// and since when, for the user. Marks left behind go, as for the lock. One look at the marks' folder.
	static bool IsEntrySavedByAnother(const FString& LibraryRoot, const FString& Folder, const FString& Id, FString& OutMessage);

	// The entries that other running editors' work in flight names in its marks (a save's or a bundle import's
	// "saving=" lines), for a listing of the whole library: the entry's id and folder (full path) and who is at it. A
	// mark that cannot be read, or does not say into which entries, gives one item without id or folder. One look at
	// the marks' folder, as IsEntrySavedByAnother.
	struct FWorkItemElsewhere
	{
		FString Id;
		FString Folder;
		FString Describe;
	};
	static TArray<FWorkItemElsewhere> FindWorkItemsElsewhere(const FString& LibraryRoot);

	// Whether this process holds the library's lock (an operation of its own reorganises it).
	static bool IsHeldHere(const FString& LibraryRoot);

	// Before each step that commits (a folder move, a record write, an entry's rename, move or delete) of an operation
	// that holds the library's lock: false when the lock is no longer this process's (another editor broke it, its
	// machine having been asleep, say) or could not be kept fresh, so the operation stops there. The first such look
	// of a lock tells the user (a warning notification and the log), naming the operation and Step. True when this
	// process holds no lock of the library.
	static bool StillHeldBefore(const FString& LibraryRoot, const FString& Step);

	// The same look at the mark of this process's saves in flight, before a save writes its records: Kept, or why
	// not (TakenAway: another editor broke the mark and may settle the save's work as left behind). OutMessage says
	// why, for the user.
	static FZellvaneMarkRefresher::EHeldState CheckWorkMark(const FString& LibraryRoot, FString& OutMessage);

	// At a start: breaks a lock and removes marks of work that processes which ended, or other machines that stopped
	// refreshing them, left (each with a log line). One look at the lock file and at the marks' folder.
	static void SettleLeftovers(const FString& LibraryRoot);

	~FZellvaneLibraryLock();
	FZellvaneLibraryLock(const FZellvaneLibraryLock&) = delete;
	FZellvaneLibraryLock& operator=(const FZellvaneLibraryLock&) = delete;

private:
	explicit FZellvaneLibraryLock(const FString& InRoot) : Root(InRoot) {}

	FString Root;
};
