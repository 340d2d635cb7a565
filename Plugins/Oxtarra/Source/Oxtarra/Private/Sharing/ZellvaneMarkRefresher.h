#pragma once

#include "CoreMinimal.h"

// Keeps the files that hold this process's marks (its library locks, the marks of its saves in flight) fresh while it
// works, so that an editor on another machine, which cannot ask whether this process runs, can tell them from files
// that a crash left behind. A thread of its own rewrites each file's bytes over themselves every RefreshSeconds of the
// engine's clock, and the file system stamps each rewrite with its own clock: the game thread may be held for minutes
// by one synchronous step (a copy, the hashing of a deduplication), during which neither the core ticker nor the
// frame runs, and the copy's workers live only as long as their copy. Each rewrite opens the file, writes and closes
// it (a file held open for writing cannot be read by another process on some systems), and only when the file still
// holds what this process wrote, before and after: a file that another process broke (removed, or replaced by its
// own) is never written again, and counts as lost. The rewrites happen outside the guard that Hold and Release take,
// so a stalled network folder holds up the thread, never the caller. Hold and Release: game thread; Check: any thread.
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
	// The same, given the text this process wrote: the file is held even when it cannot be read back at once (the
	// checks then say so until it reads back as written), and one that another process broke before this look counts
	// as taken away from the start.
	static void Hold(const FString& MarkFile, const FString& WrittenText);
	static void Release(const FString& MarkFile);
	// Release, and the file goes while it holds what this process wrote. A rewrite of the thread under way just then
	// is not waited for: the file goes as soon as it has ended, and no rewrite makes a released file again.
	// False when the file was not this process's to remove (not held, broken by another, or never read back).
	static bool ReleaseAndRemove(const FString& MarkFile);

	// Gives a held file a new text, in place, when it still holds what this process wrote (never making it again);
	// the refreshes go on with the new text. False when the file is lost or could not be written. Nothing this process
	// writes makes it lose the file: while the rewrite changes the bytes, a Check takes what it sees for this
	// process's own, and after a write that began and failed (a full disk, a network share that dropped it part way)
	// whatever the file holds is, until a write of a whole text settles it: the next refresh writes the earlier text
	// whole again (as does a Rewrite tried again with the new one).
	static bool Rewrite(const FString& MarkFile, const FString& NewText);

	enum class EHeldState : uint8
	{
		// The file holds what this process wrote and was rewritten less than UnsafeAfterSeconds ago.
		Kept,
		// The file may still hold it, but no rewrite succeeded for UnsafeAfterSeconds.
		NotKeptFresh,
		// The file is gone or holds something else: another process broke it.
		TakenAway,
		// The file is there but cannot be read (twice in a row, or not since it was held), so nothing shows that it
		// still holds what this process wrote.
		Unreadable,
		// This process does not hold the file.
		NotHeld
	};
	// Whether a held file is still this process's: a look at its text (one small read) and at its last rewrite.
	// Once taken away, a file stays so for this holder. OutSecondsSinceRewritten: by the engine's clock.
	static EHeldState Check(const FString& MarkFile, double* OutSecondsSinceRewritten = nullptr);

	// How long ago something last wrote to File, by the clock of the file system that holds it: a file that this
	// process writes beside it gives that clock's present, so neither machine's own clock takes part (on a network
	// drive both times are the server's; FZellvaneProcessMark::QuietSeconds, the one look at that clock). False when it
	// cannot be told (the file is gone, or its folder takes no file).
	static bool SecondsSinceWritten(const FString& File, double& OutSeconds);
};
