#pragma once

#include "CoreMinimal.h"
#include "ZellvaneTypes.h"

// What a refresh worked out from the entry list, kept so that the next refresh of an unchanged library does not
// work it out again: which known entry stands at each listed "entry.json" path, and the order the sort gave.
// Entries are edited in place (their fields are public), so an answer is used only after the values it came
// from have been compared with the current ones; the entries are held, so an address cannot come back as
// another entry.
class OXTARRA_API FZellvaneRefreshMemo
{
public:
	// The known entry (or none) at each path of the listing of ListingGeneration, as the map of From (keyed by
	// the path of each entry's "entry.json") gave it, and how many paths that map held.
	void RememberKnown(const TArray<FZellvaneEntryPtr>& From, int32 KnownCount, uint64 ListingGeneration, TArray<FZellvaneEntryPtr>&& FoundPerPath);
	// Whether Entries holds the same entries, in the same order and with the same folders, as the list the known
	// entries were found in: the map would then be the same.
	bool IsKnownFrom(const TArray<FZellvaneEntryPtr>& Entries) const;
	int32 GetKnownCount() const { return KnownCount; }
	// The known entry of each path, when it was found for that listing; else null.
	const TArray<FZellvaneEntryPtr>* FoundFor(uint64 ListingGeneration) const;

	// The entry sort orders by update time and name only, with the same result for the same input.
	void RememberOrder(TArray<FZellvaneEntryPtr>&& Unsorted, const TArray<FZellvaneEntryPtr>& Sorted);
	// Puts List in the remembered order when it is the remembered input with the same times and names: true.
	bool ReplayOrder(TArray<FZellvaneEntryPtr>& List) const;

	void Forget();

private:
	TArray<FZellvaneEntryPtr> KnownFrom;
	TArray<FString> KnownFolders;
	TArray<FZellvaneEntryPtr> Found;
	uint64 FoundGeneration = 0;
	int32 KnownCount = 0;
	bool bHasKnown = false;

	TArray<FZellvaneEntryPtr> OrderInput;
	TArray<FString> OrderTimes;
	TArray<FString> OrderNames;
	TArray<FZellvaneEntryPtr> OrderOutput;
	bool bHasOrder = false;
};
