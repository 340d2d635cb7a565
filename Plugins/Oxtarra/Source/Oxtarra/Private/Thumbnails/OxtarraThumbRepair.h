#pragma once

#include "CoreMinimal.h"
#include "ZellvaneEntryQueue.h"
#include "ZellvaneTypes.h"

class UObject;

// One background pass that repairs placeholder, missing, small or opaque thumbnails after saves and imports, one
// entry at a time while the user is idle. At most one pass is registered; later requests merge into it.
struct FOxtarraThumbRepairPass
{
	// Ids to visit in order; an entry that must wait or be retried is appended again.
	TArray<FString> EntryIds;
	// Every id EntryIds ever held (letter case aside, as ids compare), kept with the pass so that a request merged
	// into a long pass costs what it brings.
	TSet<FString> KnownIds;
	int32 NextIndex = 0;
	// The ids that still stand in EntryIds at or after NextIndex.
	FZellvaneIdCounts QueuedAhead;
	// Distinct ids scheduled, and those that reached an outcome (fixed, skipped or failed).
	int32 Total = 0;
	int32 Done = 0;
	int32 Fixed = 0;
	int32 Skipped = 0;
	int32 Failed = 0;
	// Ids that came with the requests, and placeholder entries the pass swept in itself.
	int32 Requested = 0;
	int32 PlaceholdersAdded = 0;
	double NextRunSeconds = 0.0;
	TMap<FString, int32> RetryCounts;
	bool bCancel = false;
	bool bFast = false;
	// Set only while one entry is being repaired.
	FString CurrentId;

	// Puts an id at the end of EntryIds.
	void Queue(const FString& Id);
	// The id at NextIndex, which moves on; the caller has checked that one is left.
	FString TakeNext();
	bool IsQueuedAhead(const FString& Id) const;
};

namespace OxtarraThumbRepair
{
	// False only when the settings switch the repair off.
	OXTARRA_API bool ScheduleAfterImport(const TArray<FString>& EntryIds, float TickIntervalSeconds, bool bFast);
	// Ids hashed while requests joined a pass, since the process started.
	OXTARRA_API uint64 GetRequestIdsTouched();
	// True while a pass runs, with its counts and the name of the entry it visits next.
	OXTARRA_API bool GetProgress(int32& OutDone, int32& OutTotal, FString& OutCurrentName);
	OXTARRA_API bool IsActive();
	OXTARRA_API bool IsEntryPending(const FString& EntryId);
	OXTARRA_API void CancelScheduled();
	// Runs the registered pass to its end now, without waiting between entries (an unattended run's exit). An entry
	// whose render data never gets ready cannot hold it up: the steps are bounded.
	OXTARRA_API void RunToEnd();

	// Writes the best thumbnail the entry has to its thumbnail path. OutKind: 0 a transparent render, 1 another
	// source, -1 none; OutTag names the source, or "wait" (mesh still building) or "retry" (render failed).
	bool TryRepairEntry(const FZellvaneEntryPtr& Entry, const FString& LibraryRoot, int32& OutKind, FString& OutTag, int32 RetriesUsed);
	// The sources that need no render, in order: the PNG inside the entry's own package file, the external
	// projects' caches, the entry folder's "thumbnail.png". The first one written to Target names OutTag.
	OXTARRA_API bool TryFallbackSources(const FZellvaneEntry& Entry, const FString& Target, FString& OutTag);
	bool NeedsThumbnailRepair(const FZellvaneEntryPtr& Entry, const FString& LibraryRoot);
	// The entry's asset: where the entry was saved from, else its copy in the project.
	UObject* FindProjectCopyAsset(const FZellvaneEntryPtr& Entry);
	// Visits at most one entry; false when the pass is finished (OutFinished) or cancelled.
	bool Step(const TSharedPtr<FOxtarraThumbRepairPass>& Pass, bool& OutFinished);
	bool Tick(TSharedPtr<FOxtarraThumbRepairPass> Pass);
	// The registered pass (null when none), for the panel's waiting window and for tests.
	TSharedPtr<FOxtarraThumbRepairPass> GetCurrentPass();
	// To be called whenever a listed entry may have become a placeholder: the list read anew, an entry listed, read
	// or written with a placeholder thumbnail. Any thread. A new pass sweeps the library for placeholders only when
	// this was called since a sweep last found none, so that a save into a big library does not look into every entry.
	OXTARRA_API void NotePlaceholderMayBeListed();
	// How many listed entries the sweeps have looked into, all told (for tests).
	OXTARRA_API uint64 GetSweptEntryCount();
}
