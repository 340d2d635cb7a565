#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

// Listed entries by a text of theirs (the id, the primary package), compared without regard to case as the engine's
// string maps compare. A key gives the first listed entry with it; the keys that more than one listed entry has are
// kept apart, so that when one of those leaves the list, the key goes on to the next (found by a walk over the list
// for that key alone).
//
// The table holds each entry with its key's hash and no copy of the key: making it for a whole list costs a hash of
// each key and a place in one array, not a text and a map node per entry. A key is compared with the entry's own
// text when its hash matches, so an entry whose key changed in place is no longer given by the key it had.
class FZellvaneEntryLookup
{
public:
	using FKeyOf = const FString& (*)(const FZellvaneEntry&);

	explicit FZellvaneEntryLookup(FKeyOf InKeyOf) : KeyOf(InKeyOf) {}

	// The two keys the manager looks entries up by.
	static const FString& IdOf(const FZellvaneEntry& Entry) { return Entry.Id; }
	static const FString& PackageOf(const FZellvaneEntry& Entry) { return Entry.PrimaryPackage; }
	// The hash a key is kept under (the engine's case-insensitive string hash).
	static uint32 HashOf(const FString& Key) { return GetTypeHash(Key); }

	const FZellvaneEntryPtr* Find(const FString& Key) const;
	// Takes in every valid entry of the list, in its order; what was held before is let go. KeyHashes, when given,
	// holds the hash of each entry's key (HashOf), one per entry of the list, as its reader worked them out; else
	// they are worked out here. On the calling thread, which nothing else may change the list's entries meanwhile.
	void Build(const TArray<FZellvaneEntryPtr>& List, const TArray<uint32>* KeyHashes = nullptr);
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
	// Places held (an entry whose key changed in place may hold one under each key it had).
	int32 Num() const { return Count; }

private:
	struct FSlot
	{
		uint32 Hash = 0;
		FZellvaneEntryPtr Entry;
	};

	// Add and AddUnlessTaken: whether the entry takes the key's place when another listed entry holds it.
	void Put(const FZellvaneEntryPtr& Entry, bool bTakePlace);
	// The slot of the key (hash and text), or INDEX_NONE.
	int32 FindSlot(uint32 Hash, const FString& Key) const;
	// Places the entry under the hash in a free slot; the table has room.
	void PlaceNew(uint32 Hash, const FZellvaneEntryPtr& Entry);
	// Frees the slot and moves up the slots after it that its place would otherwise cut off from their hash's place.
	void FreeSlot(int32 Index);
	// Room for at least Wanted entries at most half full; what is held is placed again.
	void Grow(int32 Wanted);
	int32 Mask() const { return Slots.Num() - 1; }

	FKeyOf KeyOf;
	// A power of two in size (or empty); an empty slot holds no entry. Linear probing.
	TArray<FSlot> Slots;
	int32 Count = 0;
	TSet<FString> Repeated;
};
