#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

// The entries a refresh knows before it looks at the files: from the index on disk, or from the list in memory
// while that index is the one this process last wrote or read.
struct FZellvaneKnownEntries
{
	// Keyed by the path of each entry's "entry.json"; left empty while the refresh memo stands in for it.
	TMap<FString, FZellvaneEntryPtr> Map;
	// The index file's entries in the order of its records (empty when the list in memory gave them).
	TArray<FZellvaneEntryPtr> InIndexOrder;
	// InIndexOrder is strictly in the sort's order: a sort of these entries could give no other.
	bool bInIndexOrderSorted = false;
	// InIndexOrder's entries in the order of their addresses, when it is in the sort's order: put in that order while
	// the folders are still looked at, for the match of the list with the index's entries.
	TArray<const FZellvaneEntry*> InIndexOrderByAddress;
	// The hashes of the ids and primary packages of InIndexOrder's entries (FZellvaneEntryLookup::HashOf), worked
	// out by the index's reader while each record was fresh: the lookups of a list that is the index's take them.
	TArray<uint32> InIndexOrderIdHashes;
	TArray<uint32> InIndexOrderPackageHashes;
	// How many paths the map holds (or would hold).
	int32 Count = 0;
	// The index was hit: the list in memory or the index file gave the entries.
	bool bLoaded = false;
	bool bFromList = false;
	bool bMapLeftToMemo = false;
};

// What a load of the index file found of its records, seen as they were decoded: their order, and the hashes of
// their keys.
struct FZellvaneIndexOrder
{
	// Each record's entry sorts strictly before the next one's.
	bool bStrictlyInOrder = false;
	// Compares of the list order made to find that out.
	uint64 Compares = 0;
	// Per record in file order: the hash of its entry's id and of its primary package (FZellvaneEntryLookup::HashOf).
	TArray<uint32> IdHashes;
	TArray<uint32> PackageHashes;
};

namespace ZellvaneSubsystem
{
	// Whether A comes strictly before B in the list order (not tied with it). Any thread.
	bool SortsStrictlyBefore(const FZellvaneEntryPtr& A, const FZellvaneEntryPtr& B);
}
