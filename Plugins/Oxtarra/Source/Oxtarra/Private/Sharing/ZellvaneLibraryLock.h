#pragma once

#include "CoreMinimal.h"
#include "Templates/UniquePtr.h"
#include "ZellvaneMarkRefresher.h"
#include "ZellvaneProcessMark.h"

// Operations that move or rewrite many entry folders at once (folder migration, layout upgrade, deduplication,
// duplicate clean-up, category rename and delete) hold the library's lock file while they run, so that another
// editor on the same library does not save or edit an entry whose folder is on the move. The lock file names the
// process that holds it, which keeps it fresh while it holds it; one left by a process that has ended, or by another
// machine that has stopped refreshing it, is broken, with a log line.
//
// The lock and its break are kept in ZellvaneLibraryLock.cpp; the marks of saves in flight (BeginWork to CheckWorkMark)
// in ZellvaneWorkMarks.cpp; the thread that keeps both fresh is FZellvaneMarkRefresher; what they tell the user,
// ZellvaneLockMessages.
class OXTARRA_API FZellvaneLibraryLock
{
public:
	// The library root as the lock and the marks know it: a full path without a trailing separator.
	static FString LibraryKey(const FString& LibraryRoot);
	// The lock file in a library root.
	static FString LockFilePath(const FString& LibraryRoot);
	// The folder of the marks of saves in flight in a library root ("_library.busy"); each is named by its process
	// (FZellvaneProcessMark::ToName).
	static FString WorkMarksFolder(const FString& LibraryRoot);

	// Takes the lock of the library for an operation; null with a message for the user when another running
	// process holds it (or the lock file cannot be read, while it is young, or made), or when a save of this process is still writing
	// into a folder the operation moves (Within: the folder it works on, the whole library when empty; see
	// FZellvaneSavesInFlight). The same process may take it again while it holds it (an operation that calls
	// another). Released when the object goes.
	static TUniquePtr<FZellvaneLibraryLock> Acquire(const FString& LibraryRoot, const FString& Operation, FString& OutError, const FString& Within = FString());

	// Acquire, and when the lock is not to be had, tells the user why (a warning notification and the log). For the
	// operations of many entries.
	static TUniquePtr<FZellvaneLibraryLock> AcquireOrTell(const FString& LibraryRoot, const FString& Operation, const FString& Within = FString());

	// Whether another running process holds the library's lock; then OutMessage says who and what, for the user.
	// A lock left by a process that has ended, or by another machine that stopped refreshing it, does not count; the
	// look only reads (Acquire and SettleLeftovers break such a lock). One look at the file when there is none.
	static bool IsHeldByAnother(const FString& LibraryRoot, FString& OutMessage);

	// A save of this process between its plan and its record: a reorganisation must not move the folders it writes
	// into. While any runs, the library holds a file naming this process in "_library.busy"; a process that takes
	// the lock looks there and stands back while another running process has work in flight. The save marks its
	// work first and looks at the lock afterwards, the reorganisation the other way round, so one of them always
	// sees the other. False, with a message for the user, when another process holds the lock, or this one does
	// (a reorganisation of its own under way: a save does not start under it), nothing being then marked; or when
	// the mark cannot be written (bOutNotMarked then true): a save must not go ahead unmarked. Game thread.
	// The entries one work names in the mark (its ticket in FZellvaneSavesInFlight), with the time it named them
	// (ClaimedAt, "claimed=" in the mark; FZellvaneEntryClaim, which is the one to name entries).
	struct FWorkNames
	{
		FWorkNames() = default;
		FWorkNames(int32 InTicket, TArray<FString> InIds, TArray<FString> InFolders, FString InClaimedAt)
			: Ticket(InTicket), Ids(MoveTemp(InIds)), Folders(MoveTemp(InFolders)), ClaimedAt(MoveTemp(InClaimedAt))
		{
		}

		int32 Ticket = 0;
		TArray<FString> Ids;
		TArray<FString> Folders;
		FString ClaimedAt;
		// When set (one per entry), each entry's own time instead, written as it changes from one entry to the next;
		// an empty one is written as "claimed=" with no time: a claim between its two writes (see FZellvaneEntryClaim).
		TArray<FString> ClaimedAtOf;
	};
	// Names: the work's entries, named in the same write that begins or widens the mark.
	static bool BeginWork(const FString& LibraryRoot, FString& OutMessage, bool* bOutNotMarked = nullptr, const FWorkNames* Names = nullptr);
	static void EndWork(const FString& LibraryRoot);

	// The entries of one work of this process in the library, for its mark, once they are known (Names.Ticket, the
	// ticket of FZellvaneSavesInFlight; the names given replace what that work named before); other editors then keep
	// off only those entries, rather than any while a work of this one is in flight. Forgotten at the work's end. Game
	// thread. False when the mark could not be written to say them: the file may still say what it said before (a
	// save's mark, begun without items, names no entry; a bundle import's, narrowed while it unpacks, none either), so
	// the work must not touch those entries. FZellvaneEntryClaim is the one to call it, and stops the work then.
	static bool NoteWorkItems(const FString& LibraryRoot, const FWorkNames& Names);
	static void ForgetWorkItems(const FString& LibraryRoot, int32 Ticket);

	// Whether a save of another running editor is writing into Folder (the entry's folder, or one below it) or
	// updates the entry Id, by what its mark in "_library.busy" says; a mark that does not say which folders (of an
	// older version, or of a save still planning) counts for every entry. OutMessage then names that editor, its save
	// and since when, for the user. Marks left behind do not count; the look removes none (a start or a taking of the
	// lock does). One look at the marks' folder. bUnnamedCounts false: only a mark that names the entry (or cannot be
	// read) counts (FZellvaneEntryClaim holds the rule of which work passes which).
	// MineClaimedAt: when this editor's claim of the entry named it; a mark that names the entry too, and named it later
	// (by that time, then by the marks' names), does not count: its work stops when it sees this one.
	static bool IsEntrySavedByAnother(const FString& LibraryRoot, const FString& Folder, const FString& Id, FString& OutMessage, bool bUnnamedCounts = true,
		const FString& MineClaimedAt = FString());
	// The same look for many entries at once (one look at the marks' folder): by entry asked, the message of the work
	// that holds it, empty where none does.
	struct FEntryAsked
	{
		FString Id;
		FString Folder;
	};
	// OutPending: set when an entry is held by a claim whose mark names it without a time, while MineClaimedAt has one
	// (a claim between its two writes, whose time is about to come; or one of a version that wrote none).
	static TArray<FString> FindEntriesSavedByAnother(const FString& LibraryRoot, const TArray<FEntryAsked>& Asked, bool bUnnamedCounts,
		const FString& MineClaimedAt = FString(), bool* OutPending = nullptr);
	// The order of two claims of one entry, alike on every side: the earlier "claimed=" time, then the mark name that
	// sorts first. A claim whose mark does not say when it named the entry counts as the earlier.
	static bool IsClaimedBefore(const FString& ClaimedAt, const FString& MarkName, const FString& OtherClaimedAt, const FString& OtherMarkName);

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
	// Its look at the mark's file itself, from any thread, for work of this process known to be in flight: a mark the
	// refresher does not hold then counts as one this process cannot show to be its own. The one rule and message of
	// a lost mark, for CheckWorkMark and the watch.
	static FZellvaneMarkRefresher::EHeldState CheckWorkMarkFile(const FString& MarkFile, FString& OutMessage, double* OutSecondsSinceRewritten = nullptr);
	// The same look made cheap enough to take before each file a save writes, from any thread (ZellvaneWorkMarkWatch.h).
	static TSharedRef<class FZellvaneWorkMarkWatch, ESPMode::ThreadSafe> WatchWorkMark(const FString& LibraryRoot);

	// At a start: breaks a lock and removes marks of work that processes which ended, or other machines that stopped
	// refreshing them, left, and the probes of the file system's clock that such processes left beside the marks
	// (each with a log line). One look at the lock file and at the marks' folder.
	static void SettleLeftovers(const FString& LibraryRoot);

	~FZellvaneLibraryLock();
	FZellvaneLibraryLock(const FZellvaneLibraryLock&) = delete;
	FZellvaneLibraryLock& operator=(const FZellvaneLibraryLock&) = delete;

private:
	explicit FZellvaneLibraryLock(const FString& InRoot) : Root(InRoot) {}

	FString Root;
};
