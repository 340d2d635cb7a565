#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

#include <atomic>

// Listed entries by a text of theirs (the id, the primary package), compared without regard to case as the engine's
// string maps compare. A key gives the first listed entry with it; the keys that more than one listed entry has are
// kept apart, so that when one of those leaves the list, the key goes on to the next (found by a walk over the list
// for that key alone). The map is kept in shards by the key's hash: a whole list is taken in on the thread pool, each
// shard on its own thread, so a scan of a large library has it ready without a long wait on the game thread.
class FZellvaneEntryLookup
{
public:
	using FKeyOf = const FString& (*)(const FZellvaneEntry&);

	explicit FZellvaneEntryLookup(FKeyOf InKeyOf) : KeyOf(InKeyOf) {}

	// The two keys the manager looks entries up by.
	static const FString& IdOf(const FZellvaneEntry& Entry) { return Entry.Id; }
	static const FString& PackageOf(const FZellvaneEntry& Entry) { return Entry.PrimaryPackage; }

	const FZellvaneEntryPtr* Find(const FString& Key) const;
	// Takes in every valid entry of the list, in its order; what was held before is let go.
	void Build(const TArray<FZellvaneEntryPtr>& List);
	void Reset();
	// Lets go of everything held, allocations included.
	void Empty();
	// A newly listed entry becomes the one its key gives.
	void Add(const FZellvaneEntryPtr& Entry);
	// A listed entry now has this key too: it is given by it unless another listed entry already is.
	void AddUnlessTaken(const FZellvaneEntryPtr& Entry);
	// The entry left List (which no longer holds it): its key gives the next listed entry with it, or none.
	void Remove(const FZellvaneEntryPtr& Entry, const TArray<FZellvaneEntryPtr>& List);
	// Some key is had by more than one listed entry.
	bool HasRepeats() const { return Repeated.Num() > 0; }
	int32 Num() const;

private:
	static constexpr int32 NumShards = 64;
	static int32 ShardOf(uint32 Hash) { return (int32)((Hash ^ (Hash >> 16)) % NumShards); }
	// Add and AddUnlessTaken: whether the entry takes the key's place when another listed entry holds it.
	void Put(const FZellvaneEntryPtr& Entry, bool bTakePlace);

	FKeyOf KeyOf;
	TMap<FString, FZellvaneEntryPtr> Shards[NumShards];
	TSet<FString> Repeated;
};

// The lookups by id and by package made from a copy of the list on the thread pool, so that neither a scan nor the
// frame after it waits for them. The list may change meanwhile: its owner takes them only when its list has not
// changed since the copy was taken (its count of changes is the same), and otherwise has them made again.
class FZellvaneEntryLookupBuild : public TSharedFromThis<FZellvaneEntryLookupBuild, ESPMode::ThreadSafe>
{
public:
	FZellvaneEntryLookup ById{&FZellvaneEntryLookup::IdOf};
	FZellvaneEntryLookup ByPackage{&FZellvaneEntryLookup::PackageOf};

	// Hands the copy to a pool task, which makes both lookups and lets go of the copy there. Once only.
	void Start(TArray<FZellvaneEntryPtr> Copy, uint64 InListChanges);
	bool IsStarted() const { return bStarted; }
	bool IsDone() const { return bDone.load(); }
	// Blocks the calling thread until the pool task has made them.
	void Wait() const;
	// The owner's count of list changes when the copy was taken.
	uint64 GetListChanges() const { return ListChanges; }

private:
	uint64 ListChanges = 0;
	bool bStarted = false;
	std::atomic<bool> bDone{false};
};
