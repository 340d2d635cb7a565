#pragma once

#include "CoreMinimal.h"
#include "ZellvaneCategoryItem.h"
#include "ZellvaneFilterState.h"
#include "ZellvanePreparedEntries.h"
#include "ZellvaneTypes.h"
#include "ZellvaneUtils.h"

namespace ZellvaneBrowserUtil
{
	// Natural name order: digit runs compare by value (leading zeros dropped), other characters one by one with
	// ASCII letters folded. Names equal token for token order by length ("a1" before "a01"). A strict weak order,
	// so it is safe as a sort predicate for any mix of names.
	OXTARRA_API bool NaturalLess(const FString& A, const FString& B);
	OXTARRA_API bool NaturalLess(const TCHAR* A, int32 LenA, const TCHAR* B, int32 LenB);
}

// The indices of an entry list in natural order of display names (null entries last), kept while the list holds
// the same entries with the same names: a filter run then picks its result out in order rather than sorting it,
// and a library refresh sorts once.
class OXTARRA_API FZellvaneNameOrder
{
public:
	const TArray<int32>& Get(const TArray<FZellvaneEntryPtr>& Entries);
	// The same, for a caller that knows no name changed since the last Get: the entry objects are compared, not
	// their names.
	const TArray<int32>& GetWithNamesUnchanged(const TArray<FZellvaneEntryPtr>& Entries);
	// The same, for entries just prepared: the names are checked against the prepared hashes, and a new order
	// is sorted from the prepared keys, without reading the entries again.
	const TArray<int32>& GetWithPrepared(const TArray<FZellvaneEntryPtr>& Entries, const FZellvanePreparedEntries& Prepared);
	// The same after an update of the prepared entries: FromPrevious gives each entry's index in the list this
	// order was made for, INDEX_NONE for an entry new or changed there (FZellvanePreparedEntries::Update). The
	// kept entries keep their order; the others are put in by a binary search each.
	const TArray<int32>& GetWithUpdate(const TArray<FZellvaneEntryPtr>& Entries, const FZellvanePreparedEntries& Prepared, const TArray<int32>& FromPrevious);
	void Invalidate() { bValid = false; }

private:
	bool IsValidFor(const TArray<FZellvaneEntryPtr>& Entries, bool bCheckNames = true) const;
	// Keys and hashes, when given, are the entries' own as FZellvanePreparedEntries makes them.
	void Rebuild(const TArray<FZellvaneEntryPtr>& Entries, const FZellvanePreparedEntries* Prepared = nullptr);

	TArray<const FZellvaneEntry*> Source;
	TArray<uint32> NameHashes;
	TArray<int32> Order;
	bool bValid = false;
};

// Whether an entry is already available in the open project (the manager's probe); unset = no manager, never.
using FZellvaneAvailabilityProbe = TFunction<bool(const FZellvaneEntry&)>;

// The selection of the stand-alone facet count: empty fields mean every value of that facet.
struct FZellvaneFacetSelection
{
	FString Category;
	FString EngineVersion;
	FString Source;
};

// The stand-alone facet count's result. Maps compare keys ignoring letter case.
struct FZellvaneFacetCounts
{
	TMap<FString, int32> CategoryCounts;
	int32 CategoryTotal = 0;
	TMap<FString, int32> VersionCounts;
	int32 VersionTotal = 0;
	int32 MismatchCount = 0;
	TMap<FString, int32> SourceCounts;
	int32 SourceTotal = 0;
	TMap<FString, int32> TypeCounts;
	TMap<FString, int32> TagCounts;
	int32 TypeTagTotal = 0;
};

// What one filter run derives from the filter state: parsed once per run and shared by every entry test.
struct FZellvaneFilterQuery
{
	// The search text trimmed.
	FString Search;
	// The category applies only while the search is empty.
	bool bByCategory = false;
	// The key:value filters of the search, then one per tag of the tag filter.
	TArray<ZellvanePaths::FZellvaneSearchFilter> Filters;
	// The search's filters alone: the tag facet's count leaves the tag filter out.
	TArray<ZellvanePaths::FZellvaneSearchFilter> SearchFiltersOnly;
	TArray<FString> FreeTokens;
	// Some filter asks whether the entry is in the project ("已导入"), with and without the tag filters.
	bool bProbeWithTags = false;
	bool bProbeWithoutTags = false;
};

// What a filter run over prepared entries found of each entry and counted per facet text, kept so that the run
// after an update of those entries tests again only the entries the update made anew (see
// ZellvaneBrowserFilter::RefilterUpdatedPrepared).
struct FZellvaneKeptFilterRun
{
	// The preparation (FZellvanePreparedEntries::GetGeneration) the run went over; 0: none kept.
	uint64 Generation = 0;
	// Everything of the filter state and settings the run's tests read.
	FString QueryKey;
	// Per prepared entry, which tests it passed (EZellvaneKeptVerdict bits).
	TArray<uint8> Verdicts;
	// Per text id of the preparation, the entries counted under it for each facet.
	TArray<int32> CategoryCounts;
	TArray<int32> VersionCounts;
	TArray<int32> SourceCounts;
	TArray<int32> TypeCounts;
	TArray<int32> TagCounts;
	int32 CategoryTotal = 0;
	int32 VersionTotal = 0;
	int32 SourceTotal = 0;
	int32 Mismatches = 0;

	void Invalidate() { Generation = 0; }
};

// The entry filter and its facet counts over plain data: the panel's filter state, an entry list and the
// availability probe. The panel's ApplyFilter and RecomputeFacetCounts are thin wrappers over these.
namespace ZellvaneBrowserFilter
{
	// The manager's probe (FZellvaneManager::IsEntryAvailableInProject).
	OXTARRA_API FZellvaneAvailabilityProbe MakeManagerProbe();
	OXTARRA_API FZellvaneFilterQuery BuildQuery(const FZellvaneFilterState& State);
	// "__NONE__" matches entries without a source project; any other filter the source name, ignoring case.
	OXTARRA_API bool MatchesSourceFilter(const FZellvaneEntry& Entry, const FString& Filter);
	// The entry test with one facet left out (None leaves nothing out). Free tokens need a score of at least 1.
	// Fills the state's availability cache when the hide-in-project flag asks the probe.
	OXTARRA_API bool EntryPassesFiltersExcept(const FZellvaneEntry& Entry, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State,
		const FZellvaneAvailabilityProbe& Probe, EZellvaneFilterFacet Facet);
	// The entries of All passing every filter, null entries skipped, in All's order (not yet sorted).
	OXTARRA_API void CollectPassingEntries(const TArray<FZellvaneEntryPtr>& All, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State,
		const FZellvaneAvailabilityProbe& Probe, TArray<FZellvaneEntryPtr>& OutEntries);
	// Natural order of display names, names that compare equal in the list's order; null entries last.
	OXTARRA_API void SortByName(TArray<FZellvaneEntryPtr>& Entries);
	// CollectPassingEntries then SortByName.
	OXTARRA_API void FilterEntries(const TArray<FZellvaneEntryPtr>& All, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe,
		TArray<FZellvaneEntryPtr>& OutEntries);
	// Rewrites the state's facet counts from All and writes the category counts into the tree items.
	OXTARRA_API void RecomputeFacetCounts(const TArray<FZellvaneEntryPtr>& All, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe,
		const TArray<FZellvaneCategoryItemPtr>& CategoryRoots);
	// The filter and its facet counts in one pass over All: each step of the entry test is worked out once per
	// entry, and an entry counts for a facet when it passes every step but that facet's own. OutPassing (when
	// given) receives, per index of All, whether the entry passes every filter; with bCount the state's counts are
	// rewritten and the category counts written into the tree items.
	OXTARRA_API void FilterAndCount(const TArray<FZellvaneEntryPtr>& All, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State,
		const FZellvaneAvailabilityProbe& Probe, const TArray<FZellvaneCategoryItemPtr>& CategoryRoots, bool bCount, TArray<bool>* OutPassing);
	// FilterAndCount (with the counts) over entries prepared from All: the same passing flags and the same counts,
	// keys of the same spelling in the same order. Each facet text is worked out once per distinct spelling and
	// counted by its id; the free words are matched on the folded fields, and (unless the hide-in-project flag
	// asks about every entry) only the entries holding them are walked, found by narrowing an earlier answer
	// while the words grow. Prepared is made again first when it was not made from All's entry objects.
	// With Kept, what the run found is kept there for RefilterUpdatedPrepared.
	OXTARRA_API void FilterAndCountPrepared(const TArray<FZellvaneEntryPtr>& All, FZellvanePreparedEntries& Prepared, const FZellvaneFilterQuery& Query,
		FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe, const TArray<FZellvaneCategoryItemPtr>& CategoryRoots, TArray<bool>& OutPassing,
		FZellvaneKeptFilterRun* Kept = nullptr);
	// FilterAndCountPrepared's counts after Prepared was updated (FZellvanePreparedEntries::Update, FromPrevious
	// as it gave) from the preparation Kept was made over, by the same query: only the entries the update dropped
	// and made anew are looked at, their old verdicts taken off the counts and their new ones added. The counts
	// are those a whole run gives, keys of the same spelling (their order in the maps may differ). OutLeft receives
	// the entries that passed before and were dropped, OutJoined the indices in All of the entries made anew that
	// pass now. False when it cannot follow the update (another query or preparation, an update the change journal
	// could not tell, a test that asks the project or the clock, too many entries made anew, or texts that are one
	// key in other spellings): then the caller runs FilterAndCountPrepared, and Kept, the state's counts and the
	// outputs are not to be used before it does.
	OXTARRA_API bool RefilterUpdatedPrepared(const TArray<FZellvaneEntryPtr>& All, const FZellvanePreparedEntries& Prepared, const TArray<int32>& FromPrevious,
		const FZellvaneFilterQuery& Query, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe,
		const TArray<FZellvaneCategoryItemPtr>& CategoryRoots, FZellvaneKeptFilterRun& Kept, TArray<const FZellvaneEntry*>& OutLeft, TArray<int32>& OutJoined);
	// The prepared entries' fields counted as a walk adding each entry's value to a map would count them: one key
	// per spelling ignoring case, the spelling met first, keys in the order first met. Class leaves out entries
	// without one; OutCounts is added to, not emptied.
	enum class EPreparedField : uint8
	{
		Version,
		Source,
		Class,
		Tags
	};
	OXTARRA_API void CountPreparedField(const FZellvanePreparedEntries& Prepared, EPreparedField Field, TMap<FString, int32>& OutCounts);
	// Empties the state's facet counts and totals.
	OXTARRA_API void ClearFacetCounts(FZellvaneFilterState& State);
	// Every tree item's count from the state's category counts: its own and those of all categories below it.
	OXTARRA_API void WriteCategoryTreeCounts(const TArray<FZellvaneCategoryItemPtr>& Roots, const FZellvaneFilterState& State);
	// The entries of All that passed, in the order given (indices into All). OutEntries is made so from what it
	// held (see MakeListOf).
	OXTARRA_API void PickInOrder(const TArray<FZellvaneEntryPtr>& All, const TArray<bool>& Passing, const TArray<int32>& Order,
		TArray<FZellvaneEntryPtr>& OutEntries);
	// Follows a change of PickInOrder's result over the name order: takes the entries Left out of InOutList and
	// puts in each entry of All at the indices Joined where the name order places it (natural order of names,
	// equal names in All's order). InOutList held the picked entries of All's kept entries, in that order.
	OXTARRA_API void FollowInNameOrder(TArray<FZellvaneEntryPtr>& InOutList, const TArray<const FZellvaneEntry*>& Left, const TArray<FZellvaneEntryPtr>& All,
		const TArray<int32>& Joined);
	// Makes InOutList hold the entries of Wanted, in order, moving over the pointers it already holds rather than
	// copying them: a copy of a shared pointer touches the entry's reference count, a walk over the heap for a list
	// of a whole library, while a change moves or replaces a few entries of it.
	OXTARRA_API void MakeListOf(TArray<FZellvaneEntryPtr>& InOutList, const TArray<FZellvaneEntryPtr>& Wanted);
	// Counts for a selection of category, engine version and source only, without a panel.
	OXTARRA_API FZellvaneFacetCounts ComputeFacetCounts(const TArray<FZellvaneEntryPtr>& Entries, const FZellvaneFacetSelection& Selection);
	// The entry's category key (the default category's name for each of its spellings) is the category or lies
	// below it.
	OXTARRA_API bool PassesCategoryFilter(const FZellvaneEntry& Entry, const FString& Category);
	// The panel's version rule: short version (major.minor), "(unknown)" for none, "__MISMATCH__" for another minor.
	OXTARRA_API bool PassesEngineVersionFilter(const FZellvaneEntry& Entry, const FZellvaneFacetSelection& Selection);
	// The key a version is counted and filtered under: the short version, or "(unknown)" when the entry has none.
	OXTARRA_API FString GetVersionKey(const FString& EngineVersion);
	// Version, source, each tag, each type and favourites; category and search do not count.
	OXTARRA_API int32 GetActiveFilterCount(const FZellvaneFilterState& State);
}
