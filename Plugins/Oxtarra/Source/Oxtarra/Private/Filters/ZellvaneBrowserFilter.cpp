#include "ZellvaneBrowserFilter.h"

#include "ZellvaneCategoryModel.h"

#include "Misc/DateTime.h"

namespace
{
	const TCHAR* const ImportedKey = TEXT("已导入");
	const TCHAR* const TagKey = TEXT("标签");
	const TCHAR* const UnknownVersion = TEXT("(unknown)");
	constexpr double RecentDays = 14.0;

	// ASCII digits only: every non-digit character then lies wholly below or above the digit runs, which keeps
	// the comparison of a digit run with a character consistent with the comparison of runs by value.
	bool IsAsciiDigit(TCHAR C)
	{
		return C >= TEXT('0') && C <= TEXT('9');
	}

	int32 DigitRunEnd(const TCHAR* Text, int32 Len, int32 Start)
	{
		int32 End = Start;
		while (End < Len && IsAsciiDigit(Text[End]))
		{
			++End;
		}
		return End;
	}

	int32 SkipLeadingZeros(const TCHAR* Text, int32 Start, int32 End)
	{
		while (Start + 1 < End && Text[Start] == TEXT('0'))
		{
			++Start;
		}
		return Start;
	}

	// -1, 0 or 1 for the runs [StartA, EndA) and [StartB, EndB) by value.
	int32 CompareDigitRuns(const TCHAR* A, int32 StartA, int32 EndA, const TCHAR* B, int32 StartB, int32 EndB)
	{
		StartA = SkipLeadingZeros(A, StartA, EndA);
		StartB = SkipLeadingZeros(B, StartB, EndB);
		if (EndA - StartA != EndB - StartB)
		{
			return EndA - StartA < EndB - StartB ? -1 : 1;
		}
		for (int32 Offset = 0; Offset < EndA - StartA; ++Offset)
		{
			if (A[StartA + Offset] != B[StartB + Offset])
			{
				return A[StartA + Offset] < B[StartB + Offset] ? -1 : 1;
			}
		}
		return 0;
	}

	ZellvanePaths::FZellvaneSearchFilter MakeTagFilter(const FString& Tag)
	{
		FString Key;
		FString Value;
		if (Tag.Split(TEXT(":"), &Key, &Value) && !Key.IsEmpty() && !Value.IsEmpty())
		{
			return {Key, Value};
		}
		return {TagKey, Tag};
	}

	bool AsksForProjectProbe(const TArray<ZellvanePaths::FZellvaneSearchFilter>& Filters)
	{
		return Filters.ContainsByPredicate([](const ZellvanePaths::FZellvaneSearchFilter& Filter) { return Filter.Key.Equals(ImportedKey, ESearchCase::IgnoreCase); });
	}

	bool AskProbe(const FZellvaneAvailabilityProbe& Probe, const FZellvaneEntry& Entry)
	{
		return Probe ? Probe(Entry) : false;
	}

	bool PassesCategoryStep(const FZellvaneEntry& Entry, const FZellvaneFilterQuery& Query, const FZellvaneFilterState& State)
	{
		return !Query.bByCategory
			|| ZellvaneCategoryModel::IsSameOrBelowCategory(ZellvaneCategoryModel::GetEntryCategoryKey(Entry.Category), State.SelectedCategory);
	}

	bool PassesRecentStep(const FZellvaneEntry& Entry, const FZellvaneFilterState& State)
	{
		if (!State.bRecentOnly)
		{
			return true;
		}
		FDateTime LastUsed;
		if (Entry.LastUsedUtc.IsEmpty() || !FDateTime::ParseIso8601(*Entry.LastUsedUtc, LastUsed))
		{
			return false;
		}
		return (FDateTime::UtcNow() - LastUsed).GetTotalDays() <= RecentDays;
	}

	bool PassesHideInProjectStep(const FZellvaneEntry& Entry, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe)
	{
		if (!State.bHideInProject)
		{
			return true;
		}
		if (const bool* Cached = State.AvailabilityCache.Find(Entry.Id))
		{
			return !*Cached;
		}
		const bool bAvailable = AskProbe(Probe, Entry);
		State.AvailabilityCache.Add(Entry.Id, bAvailable);
		return !bAvailable;
	}

	bool PassesSearchFilterStep(const FZellvaneEntry& Entry, const FZellvaneFilterQuery& Query, const FZellvaneAvailabilityProbe& Probe,
		EZellvaneFilterFacet Facet)
	{
		const bool bWithTags = Facet != EZellvaneFilterFacet::Tag;
		const TArray<ZellvanePaths::FZellvaneSearchFilter>& Filters = bWithTags ? Query.Filters : Query.SearchFiltersOnly;
		if (Filters.IsEmpty())
		{
			return true;
		}
		const bool bAsk = bWithTags ? Query.bProbeWithTags : Query.bProbeWithoutTags;
		return ZellvanePaths::EntryMatchesSearchFilters(Entry, Filters, bAsk && AskProbe(Probe, Entry));
	}

	bool PassesVersionStep(const FString& EngineVersion, const FString& Filter)
	{
		if (Filter.IsEmpty())
		{
			return true;
		}
		if (Filter.Equals(TEXT("__MISMATCH__"), ESearchCase::IgnoreCase))
		{
			return !ZellvanePaths::IsSameEngineMinorVersion(EngineVersion);
		}
		const FString Short = ZellvanePaths::ShortEngineVersion(EngineVersion);
		// The version options and counts list entries without a version as "(unknown)"; choosing it shows them.
		if (Short.IsEmpty())
		{
			return Filter.Equals(UnknownVersion, ESearchCase::IgnoreCase);
		}
		return Short.Equals(Filter, ESearchCase::IgnoreCase);
	}

	// Source, type and category: the steps a facet count can leave out before the fixed ones.
	bool PassesFacetSteps(const FZellvaneEntry& Entry, const FZellvaneFilterQuery& Query, const FZellvaneFilterState& State, EZellvaneFilterFacet Facet)
	{
		if (Facet != EZellvaneFilterFacet::Source && !State.SourceFilter.IsEmpty() && !ZellvaneBrowserFilter::MatchesSourceFilter(Entry, State.SourceFilter))
		{
			return false;
		}
		if (Facet != EZellvaneFilterFacet::Type && !State.TypeFilter.IsEmpty()
			&& (Entry.PrimaryClass.IsEmpty() || !State.TypeFilter.Contains(Entry.PrimaryClass)))
		{
			return false;
		}
		return Facet == EZellvaneFilterFacet::Category || PassesCategoryStep(Entry, Query, State);
	}
}

bool ZellvaneBrowserUtil::NaturalLess(const FString& A, const FString& B)
{
	return NaturalLess(*A, A.Len(), *B, B.Len());
}

bool ZellvaneBrowserUtil::NaturalLess(const TCHAR* A, int32 LenA, const TCHAR* B, int32 LenB)
{
	int32 IndexA = 0;
	int32 IndexB = 0;
	while (IndexA < LenA && IndexB < LenB)
	{
		const TCHAR CharA = A[IndexA];
		const TCHAR CharB = B[IndexB];
		if (IsAsciiDigit(CharA) && IsAsciiDigit(CharB))
		{
			const int32 EndA = DigitRunEnd(A, LenA, IndexA);
			const int32 EndB = DigitRunEnd(B, LenB, IndexB);
			if (const int32 Order = CompareDigitRuns(A, IndexA, EndA, B, IndexB, EndB))
			{
				return Order < 0;
			}
			IndexA = EndA;
			IndexB = EndB;
			continue;
		}
		// A digit run meets a character by its first digit; digits are never folded.
		const TCHAR FoldedA = FChar::ToLower(CharA);
		const TCHAR FoldedB = FChar::ToLower(CharB);
		if (FoldedA != FoldedB)
		{
			return FoldedA < FoldedB;
		}
		++IndexA;
		++IndexB;
	}
	const bool bEndedA = IndexA >= LenA;
	const bool bEndedB = IndexB >= LenB;
	if (bEndedA != bEndedB)
	{
		return bEndedA;
	}
	return LenA < LenB;
}

const TArray<int32>& FZellvaneNameOrder::Get(const TArray<FZellvaneEntryPtr>& Entries)
{
	if (!bValid || !IsValidFor(Entries))
	{
		Rebuild(Entries);
	}
	return Order;
}

// A rename in place keeps the entry object: the names are checked too (by hash), not only the objects.
bool FZellvaneNameOrder::IsValidFor(const TArray<FZellvaneEntryPtr>& Entries) const
{
	if (Entries.Num() != Source.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		const FZellvaneEntry* Entry = Entries[Index].Get();
		if (Entry != Source[Index] || (Entry != nullptr && GetTypeHash(Entry->DisplayName) != NameHashes[Index]))
		{
			return false;
		}
	}
	return true;
}

// The names are copied side by side into one buffer first: the sort then compares memory that lies together
// instead of following two pointers per comparison into entries spread over the heap.
void FZellvaneNameOrder::Rebuild(const TArray<FZellvaneEntryPtr>& Entries)
{
	struct FSortName
	{
		int32 Offset;
		int32 Len;
		int32 Index;
	};
	Source.Reset(Entries.Num());
	NameHashes.Reset(Entries.Num());
	TArray<TCHAR> Pool;
	TArray<FSortName> Names;
	Names.Reserve(Entries.Num());
	TArray<int32> Nulls;
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		const FZellvaneEntry* Entry = Entries[Index].Get();
		Source.Add(Entry);
		NameHashes.Add(Entry != nullptr ? GetTypeHash(Entry->DisplayName) : 0u);
		if (Entry == nullptr)
		{
			Nulls.Add(Index);
			continue;
		}
		Names.Add({Pool.Num(), Entry->DisplayName.Len(), Index});
		Pool.Append(*Entry->DisplayName, Entry->DisplayName.Len());
	}
	// Never an empty buffer: the names are read through its start even when all are empty.
	Pool.Add(TEXT('\0'));
	const TCHAR* Chars = Pool.GetData();
	Names.Sort([Chars](const FSortName& A, const FSortName& B) { return ZellvaneBrowserUtil::NaturalLess(Chars + A.Offset, A.Len, Chars + B.Offset, B.Len); });
	Order.Reset(Entries.Num());
	for (const FSortName& Name : Names)
	{
		Order.Add(Name.Index);
	}
	Order.Append(Nulls);
	bValid = true;
}

FZellvaneFilterQuery ZellvaneBrowserFilter::BuildQuery(const FZellvaneFilterState& State)
{
	FZellvaneFilterQuery Query;
	Query.Search = State.SearchText.TrimStartAndEnd();
	Query.bByCategory = Query.Search.IsEmpty() && !State.SelectedCategory.IsEmpty()
		&& !State.SelectedCategory.Equals(TEXT("__ALL__"), ESearchCase::IgnoreCase);
	ZellvanePaths::ParseSearchFilters(Query.Search, Query.SearchFiltersOnly, Query.FreeTokens);
	Query.Filters = Query.SearchFiltersOnly;
	for (const FString& Tag : State.TagFilter)
	{
		Query.Filters.Add(MakeTagFilter(Tag));
	}
	Query.bProbeWithTags = AsksForProjectProbe(Query.Filters);
	Query.bProbeWithoutTags = AsksForProjectProbe(Query.SearchFiltersOnly);
	return Query;
}

bool ZellvaneBrowserFilter::MatchesSourceFilter(const FZellvaneEntry& Entry, const FString& Filter)
{
	if (Filter.Equals(TEXT("__NONE__"), ESearchCase::IgnoreCase))
	{
		return Entry.SourceProjectName.IsEmpty();
	}
	return Entry.SourceProjectName.Equals(Filter, ESearchCase::IgnoreCase);
}

bool ZellvaneBrowserFilter::EntryPassesFiltersExcept(const FZellvaneEntry& Entry, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State,
	const FZellvaneAvailabilityProbe& Probe, EZellvaneFilterFacet Facet)
{
	if (!PassesFacetSteps(Entry, Query, State, Facet))
	{
		return false;
	}
	if ((State.bFavoritesOnly && !Entry.bFavorite) || !PassesRecentStep(Entry, State) || !PassesHideInProjectStep(Entry, State, Probe))
	{
		return false;
	}
	if (!PassesSearchFilterStep(Entry, Query, Probe, Facet))
	{
		return false;
	}
	if (Facet != EZellvaneFilterFacet::EngineVersion && !PassesVersionStep(Entry.EngineVersion, State.EngineVersionFilter))
	{
		return false;
	}
	return Query.FreeTokens.IsEmpty() || ZellvanePaths::ScoreEntryForSearch(Entry, Query.FreeTokens) >= 1;
}

namespace
{
	// What one run works out once and shares between all entries: the default category's names and, per
	// distinct engine version text (a library holds a handful), its key, whether it is another minor than the
	// running engine's and whether it passes the version filter.
	struct FRunFacts
	{
		struct FVersionFacts
		{
			FString Key;
			bool bMismatch = false;
			bool bPasses = true;
		};

		const FZellvaneFilterQuery& Query;
		const FZellvaneFilterState& State;
		FString ConfiguredDefault;
		FString DefaultName;
		TMap<FString, FVersionFacts> Versions;

		FRunFacts(const FZellvaneFilterQuery& InQuery, const FZellvaneFilterState& InState)
			: Query(InQuery), State(InState), ConfiguredDefault(ZellvaneCategoryModel::GetConfiguredDefaultCategory()),
			  DefaultName(ZellvaneCategoryModel::GetDefaultCategoryName())
		{
		}

		// The entry's category key without copying: its own category, or the default category's name.
		const FString& CategoryKey(const FString& Category) const
		{
			const FString& Name = Category.IsEmpty() ? ConfiguredDefault : Category;
			if (Name.IsEmpty() || Name.Equals(TEXT("Uncategorized"), ESearchCase::IgnoreCase) || Name.Equals(DefaultName, ESearchCase::IgnoreCase))
			{
				return DefaultName;
			}
			return Name;
		}

		const FVersionFacts& Version(const FString& EngineVersion)
		{
			if (const FVersionFacts* Found = Versions.Find(EngineVersion))
			{
				return *Found;
			}
			FVersionFacts Facts;
			Facts.Key = ZellvaneBrowserFilter::GetVersionKey(EngineVersion);
			Facts.bMismatch = !ZellvanePaths::IsSameEngineMinorVersion(EngineVersion);
			Facts.bPasses = PassesVersionStep(EngineVersion, State.EngineVersionFilter);
			return Versions.Add(EngineVersion, Facts);
		}
	};

	// Which tests an entry passes: every filter, and every filter but each facet's own.
	struct FEntryVerdict
	{
		bool bAll = false;
		bool bCategory = false;
		bool bVersion = false;
		bool bSource = false;
		bool bType = false;
		bool bTag = false;
	};

	// The steps in the order of the entry test, each at most once; an entry failing two facet steps passes no
	// test at all, so nothing after that is asked of it (neither the availability probe nor the search).
	FEntryVerdict JudgeEntry(const FZellvaneEntry& Entry, FRunFacts& Facts, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe,
		const FString& CategoryKey, bool bVersionPasses)
	{
		FEntryVerdict Verdict;
		const FZellvaneFilterQuery& Query = Facts.Query;
		const bool bSource = State.SourceFilter.IsEmpty() || ZellvaneBrowserFilter::MatchesSourceFilter(Entry, State.SourceFilter);
		const bool bType = State.TypeFilter.IsEmpty() || (!Entry.PrimaryClass.IsEmpty() && State.TypeFilter.Contains(Entry.PrimaryClass));
		const bool bCategory = !Query.bByCategory || ZellvaneCategoryModel::IsSameOrBelowCategory(CategoryKey, State.SelectedCategory);
		const int32 EarlyFails = (bSource ? 0 : 1) + (bType ? 0 : 1) + (bCategory ? 0 : 1);
		if (EarlyFails >= 2)
		{
			return Verdict;
		}
		if ((State.bFavoritesOnly && !Entry.bFavorite) || !PassesRecentStep(Entry, State) || !PassesHideInProjectStep(Entry, State, Probe))
		{
			return Verdict;
		}
		const int32 FacetFails = EarlyFails + (bVersionPasses ? 0 : 1);
		if (FacetFails >= 2)
		{
			return Verdict;
		}
		const bool bSearch = Query.Filters.IsEmpty() || ZellvanePaths::EntryMatchesSearchFilters(Entry, Query.Filters, Query.bProbeWithTags && AskProbe(Probe, Entry));
		// The tag facet leaves the tag filters out of the search filters; it needs every other step.
		bool bSearchWithoutTags = bSearch;
		if (FacetFails == 0 && State.TagFilter.Num() > 0)
		{
			bSearchWithoutTags = Query.SearchFiltersOnly.IsEmpty()
				|| ZellvanePaths::EntryMatchesSearchFilters(Entry, Query.SearchFiltersOnly, Query.bProbeWithoutTags && AskProbe(Probe, Entry));
		}
		if (!bSearch && !(FacetFails == 0 && bSearchWithoutTags))
		{
			return Verdict;
		}
		if (!Query.FreeTokens.IsEmpty() && ZellvanePaths::ScoreEntryForSearch(Entry, Query.FreeTokens) < 1)
		{
			return Verdict;
		}
		Verdict.bAll = FacetFails == 0 && bSearch;
		Verdict.bCategory = bSearch && bSource && bType && bVersionPasses;
		Verdict.bVersion = bSearch && bSource && bType && bCategory;
		Verdict.bSource = bSearch && bType && bCategory && bVersionPasses;
		Verdict.bType = bSearch && bSource && bCategory && bVersionPasses;
		Verdict.bTag = FacetFails == 0 && bSearchWithoutTags;
		return Verdict;
	}

	void CountVerdict(const FZellvaneEntry& Entry, const FEntryVerdict& Verdict, const FString& CategoryKey, const FRunFacts::FVersionFacts& Version,
		FZellvaneFilterState& State, int32& Mismatches)
	{
		if (Verdict.bCategory)
		{
			++State.CategoryTotal;
			++State.CategoryCounts.FindOrAdd(CategoryKey);
		}
		if (Verdict.bVersion)
		{
			++State.VersionTotal;
			++State.VersionCounts.FindOrAdd(Version.Key);
			Mismatches += Version.bMismatch ? 1 : 0;
		}
		if (Verdict.bSource)
		{
			++State.SourceTotal;
			++State.SourceCounts.FindOrAdd(Entry.SourceProjectName);
		}
		if (Verdict.bType && !Entry.PrimaryClass.IsEmpty())
		{
			++State.TypeCounts.FindOrAdd(Entry.PrimaryClass);
		}
		if (Verdict.bTag)
		{
			for (const FString& Tag : Entry.Tags)
			{
				++State.TagCounts.FindOrAdd(Tag);
			}
		}
	}
}

void ZellvaneBrowserFilter::FilterAndCount(const TArray<FZellvaneEntryPtr>& All, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State,
	const FZellvaneAvailabilityProbe& Probe, const TArray<FZellvaneCategoryItemPtr>& CategoryRoots, bool bCount, TArray<bool>* OutPassing)
{
	FRunFacts Facts(Query, State);
	if (bCount)
	{
		ClearFacetCounts(State);
	}
	if (OutPassing != nullptr)
	{
		OutPassing->Reset(All.Num());
		// Not AddZeroed: with no entries it would clear memory through a null pointer.
		OutPassing->Init(false, All.Num());
	}
	int32 Mismatches = 0;
	for (int32 Index = 0; Index < All.Num(); ++Index)
	{
		const FZellvaneEntry* Entry = All[Index].Get();
		if (Entry == nullptr)
		{
			continue;
		}
		const FString& CategoryKey = Facts.CategoryKey(Entry->Category);
		const FRunFacts::FVersionFacts& Version = Facts.Version(Entry->EngineVersion);
		const FEntryVerdict Verdict = JudgeEntry(*Entry, Facts, State, Probe, CategoryKey, Version.bPasses);
		if (OutPassing != nullptr)
		{
			(*OutPassing)[Index] = Verdict.bAll;
		}
		if (bCount)
		{
			CountVerdict(*Entry, Verdict, CategoryKey, Version, State, Mismatches);
		}
	}
	if (bCount)
	{
		State.VersionCounts.Add(TEXT("__MISMATCH__"), Mismatches);
		// Entries without a source project have no bucket of their own: the empty key is the all-sources row.
		State.SourceCounts.Add(FString(), State.SourceTotal);
		WriteCategoryTreeCounts(CategoryRoots, State);
	}
}

void ZellvaneBrowserFilter::PickInOrder(const TArray<FZellvaneEntryPtr>& All, const TArray<bool>& Passing, const TArray<int32>& Order,
	TArray<FZellvaneEntryPtr>& OutEntries)
{
	OutEntries.Reset();
	for (int32 Index : Order)
	{
		if (Passing.IsValidIndex(Index) && Passing[Index])
		{
			OutEntries.Add(All[Index]);
		}
	}
}

void ZellvaneBrowserFilter::CollectPassingEntries(const TArray<FZellvaneEntryPtr>& All, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State,
	const FZellvaneAvailabilityProbe& Probe, TArray<FZellvaneEntryPtr>& OutEntries)
{
	TArray<bool> Passing;
	FilterAndCount(All, Query, State, Probe, {}, false, &Passing);
	OutEntries.Reset();
	for (int32 Index = 0; Index < All.Num(); ++Index)
	{
		if (Passing[Index])
		{
			OutEntries.Add(All[Index]);
		}
	}
}

void ZellvaneBrowserFilter::SortByName(TArray<FZellvaneEntryPtr>& Entries)
{
	Entries.Sort([](const FZellvaneEntryPtr& A, const FZellvaneEntryPtr& B)
		{ return A.IsValid() && (!B.IsValid() || ZellvaneBrowserUtil::NaturalLess(A->DisplayName, B->DisplayName)); });
}

void ZellvaneBrowserFilter::FilterEntries(const TArray<FZellvaneEntryPtr>& All, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe,
	TArray<FZellvaneEntryPtr>& OutEntries)
{
	CollectPassingEntries(All, BuildQuery(State), State, Probe, OutEntries);
	SortByName(OutEntries);
}

bool ZellvaneBrowserFilter::PassesCategoryFilter(const FZellvaneEntry& Entry, const FString& Category)
{
	if (Category.IsEmpty())
	{
		return true;
	}
	// The panel's category key, so that every spelling of the default category is the one the panel counts.
	return ZellvaneCategoryModel::IsSameOrBelowCategory(ZellvaneCategoryModel::GetEntryCategoryKey(Entry.Category), Category);
}

// The same version rule as the panel's entry test: a reference that keyed versions otherwise would report a
// correct panel wrong for every version with a patch number.
bool ZellvaneBrowserFilter::PassesEngineVersionFilter(const FZellvaneEntry& Entry, const FZellvaneFacetSelection& Selection)
{
	return PassesVersionStep(Entry.EngineVersion, Selection.EngineVersion);
}

FString ZellvaneBrowserFilter::GetVersionKey(const FString& EngineVersion)
{
	const FString Short = ZellvanePaths::ShortEngineVersion(EngineVersion);
	return Short.IsEmpty() ? FString(UnknownVersion) : Short;
}

int32 ZellvaneBrowserFilter::GetActiveFilterCount(const FZellvaneFilterState& State)
{
	return (State.EngineVersionFilter.IsEmpty() ? 0 : 1) + (State.SourceFilter.IsEmpty() ? 0 : 1) + State.TagFilter.Num() + State.TypeFilter.Num()
		+ (State.bFavoritesOnly ? 1 : 0);
}
