#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "ZellvaneLibraryLock.h"

#include <atomic>

// The look a save takes before each file it writes into the library (a backup, a copy, a thumbnail, a record): is the
// mark of this editor's saves in flight still its own? Once another editor has broken it (this machine asleep past the
// stale limit, say), that editor may settle the save's work as left behind, so the save writes nothing more there: what
// it could still write is one file, never the rest of its copy. Cheap enough for every file: the mark is read (as
// FZellvaneMarkRefresher::Check reads it) only when a look at its size and time shows that something wrote it since
// the last read, or when the last rewrite the refresher made may be too long ago; otherwise one stat tells. Once lost,
// it stays lost. Made on the game thread (FZellvaneLibraryLock::WatchWorkMark); StillOwn from any thread.
class OXTARRA_API FZellvaneWorkMarkWatch
{
public:
	explicit FZellvaneWorkMarkWatch(const FString& LibraryRoot);

	// False once the mark is no longer this editor's, or could not be kept fresh: nothing more is to be written.
	bool StillOwn();
	bool IsLost() const { return bLost.load(); }
	// Why the mark was lost, for the user (FZellvaneLibraryLock::CheckWorkMark's rule and words); empty while it is not.
	FString GetWhy() const;

private:
	void Lose(const FString& Message);

	FString Root;
	FString MarkFile;
	// This editor has no save marked in the library: nothing to watch.
	bool bWatching = false;
	std::atomic<bool> bLost{false};
	mutable FCriticalSection Guard;
	// The mark's stat when it was last read and found this editor's, and by the engine's clock when, with how long
	// the refresher had then not rewritten it.
	bool bSeen = false;
	int64 SeenSize = -1;
	FDateTime SeenTime;
	double ReadAtSeconds = 0.0;
	double SinceRewrittenAtRead = 0.0;
	FString Why;
};
