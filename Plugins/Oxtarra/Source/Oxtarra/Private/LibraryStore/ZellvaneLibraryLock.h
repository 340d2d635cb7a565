#pragma once

#include "CoreMinimal.h"
#include "Templates/UniquePtr.h"
#include "ZellvaneProcessMark.h"

// Keeps the files that hold this process's marks (its library locks, the marks of its saves in flight) fresh while it
// works, so that an editor on another machine, which cannot ask whether this process runs, can tell them from files
// that a crash left behind. A thread of its own rewrites each file's bytes over themselves every RefreshSeconds of the
// engine's clock, and the file system stamps each rewrite with its own clock: the game thread may be held for minutes
// by one synchronous step (a copy, the hashing of a deduplication), during which neither the core ticker nor the
// frame runs, and the copy's workers live only as long as their copy. The file stays open from Hold to Release, so a
// rewrite only ever reaches the file this process made, even once another process has broken it. Game thread.
class OXTARRA_API FZellvaneMarkRefresher
{
public:
	static constexpr double RefreshSeconds = 60.0;
	// Ten refreshes missed: far beyond the delays of a slow network drive.
	static constexpr double AbandonedAfterSeconds = 600.0;

	// Starts keeping MarkFile, which this process has just written, fresh. Each Hold is matched by one Release before
	// the file is removed.
	static void Hold(const FString& MarkFile);
	static void Release(const FString& MarkFile);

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
