#pragma once

#include "CoreMinimal.h"
#include "ZellvaneProcessMark.h"

// The short lock of one entry's record. Every write of an "entry.json" that goes over a record there (an edit, a
// save's record, an automatic write, a put-back) holds it from its last look at the record to the rename that puts
// its own in place, so that no other writer, of this editor or another, looks and renames in between: a look that
// passed is still true at the rename.
//
// The lock is the file "entry.json.lock" beside the record, made in one step that fails when the name is taken: its
// whole text (FZellvaneProcessMark::ToText, the holder's host, process and start, and a token of this hold) is
// written under a temporary name of this process and linked in under the lock's name. Its holder removes it after
// the rename, only while it still holds the text it wrote. A writer that finds it held looks again a few times,
// briefly (a hold lasts a look and a rename); an automatic write gives way at once. A lock whose holder has ended (of
// this machine: its process is gone; of another machine: nothing has written the lock for the stale limit) is removed
// by the next writer that meets it, and by a start; one that cannot be read goes once it is that old.
//
// While a batch of many entries runs on a thread (FLinkFromOneFile), the locks that thread takes in the batch's library
// are linked in from one file of this process at the library's root, written once for the batch (and again when a
// minute old, since other machines judge a lock by the time it was last written): no file is made and freed for each
// record. That file's name is a temporary of this process's ("_record.lock.oxtarra@...tmp"), which the start removes
// once its process has ended.
//
// The lock is no file of the entry: the pack leaves it out, and the start's clean-up judges it by its text alone.
// Taken again on the thread that holds it (a save's record write that puts a record back), it is that same hold.
// Any thread.
class OXTARRA_API FZellvaneRecordLock
{
public:
	enum class EWait : uint8
	{
		// Looks again a few times while another holds it, about a tenth of a second in all.
		Briefly,
		// One look: an automatic write gives way to any other writer.
		GiveWay,
	};

	static const TCHAR* const FileName;
	// How often a writer that waits looks again, and how far apart.
	static constexpr int32 WaitLooks = 20;
	static constexpr float WaitLookSeconds = 0.005f;

	// Takes the lock of the record in EntryFolder. A folder without a record takes no lock (there is nothing to look
	// at, and nothing of another writer's to go over): IsHeld is then true, with nothing to release. bRecordSeen: the
	// caller has just found the record there, and the lock does not look for it again.
	explicit FZellvaneRecordLock(const FString& EntryFolder, EWait Wait = EWait::Briefly, bool bRecordSeen = false);
	~FZellvaneRecordLock();
	FZellvaneRecordLock(const FZellvaneRecordLock&) = delete;
	FZellvaneRecordLock& operator=(const FZellvaneRecordLock&) = delete;

	// Whether this writer may go on to its look and rename.
	bool IsHeld() const { return bHeld; }
	// When it is not: whether another writer holds it (rather than the lock not being made at all), and why, for a
	// message ("another writer holds the lock of its record: process 1234 on 李四 (.../entry.json.lock)").
	bool IsHeldElsewhere() const { return bHeldElsewhere; }
	const FString& WhyNot() const { return Why; }

	// Whether a file name is the lock's.
	static bool IsLockFileName(const FString& Name);
	// The name whose temporaries, at a library's root, a batch's locks are linked in from.
	static const TCHAR* const BatchSourceName;

	// While one lives on this thread, the locks the thread takes under LibraryRoot are linked in from one file of this
	// process there; it goes when the last one on the thread ends. Nests; the same thread makes and ends it.
	class OXTARRA_API FLinkFromOneFile
	{
	public:
		explicit FLinkFromOneFile(const FString& LibraryRoot);
		~FLinkFromOneFile();
		FLinkFromOneFile(const FLinkFromOneFile&) = delete;
		FLinkFromOneFile& operator=(const FLinkFromOneFile&) = delete;
	};

	// For the start's clean-up: removes the lock file at LockFile when its holder has ended (or it cannot be read and
	// has not been written for the stale limit), with a log line. True when it went.
	static bool RemoveIfLeftBehind(const FString& LockFile);

private:
	bool Take(EWait Wait);
	void Release();

	FString LockFile;
	FString Text;
	FString Why;
	bool bHeld = false;
	bool bHeldElsewhere = false;
	// The hold counts among this thread's (made here, or taken again where the thread holds it already); a folder
	// without a record needs none.
	bool bOnThisThread = false;
};
