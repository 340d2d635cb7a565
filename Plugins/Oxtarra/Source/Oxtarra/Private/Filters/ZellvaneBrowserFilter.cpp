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

	int32 DigitRunEnd(const FString& Text, int32 Start)
	{
		int32 End = Start;
		while (End < Text.Len() && IsAsciiDigit(Text[End]))
		{
			++End;
		}
		return End;
	}

	int32 SkipLeadingZeros(const FString& Text, int32 Start, int32 End)
	{
		while (Start + 1 < End && Text[Start] == TEXT('0'))
		{
			++Start;
		}
		return Start;
	}

	// -1, 0 or 1 for the runs [StartA, EndA) and [StartB, EndB) by value.
	int32 CompareDigitRuns(const FString& A, int32 StartA, int32 EndA, const FString& B, int32 StartB, int32 EndB)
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

	bool PassesVersionStep(const FZellvaneEntry& Entry, const FString& Filter)
	{
		if (Filter.IsEmpty())
		{
			return true;
		}
		if (Filter.Equals(TEXT("__MISMATCH__"), ESearchCase::IgnoreCase))
		{
			return !ZellvanePaths::IsSameEngineMinorVersion(Entry.EngineVersion);
		}
		const FString Short = ZellvanePaths::ShortEngineVersion(Entry.EngineVersion);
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
	int32 IndexA = 0;
	int32 IndexB = 0;
	while (IndexA < A.Len() && IndexB < B.Len())
	{
		const TCHAR CharA = A[IndexA];
		const TCHAR CharB = B[IndexB];
		if (IsAsciiDigit(CharA) && IsAsciiDigit(CharB))
		{
			const int32 EndA = DigitRunEnd(A, IndexA);
			const int32 EndB = DigitRunEnd(B, IndexB);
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
	const bool bEndedA = IndexA >= A.Len();
	const bool bEndedB = IndexB >= B.Len();
	if (bEndedA != bEndedB)
	{
		return bEndedA;
	}
	return A.Len() < B.Len();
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
	if (Facet != EZellvaneFilterFacet::EngineVersion && !PassesVersionStep(Entry, State.EngineVersionFilter))
	{
		return false;
	}
	return Query.FreeTokens.IsEmpty() || ZellvanePaths::ScoreEntryForSearch(Entry, Query.FreeTokens) >= 1;
}

void ZellvaneBrowserFilter::CollectPassingEntries(const TArray<FZellvaneEntryPtr>& All, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State,
	const FZellvaneAvailabilityProbe& Probe, TArray<FZellvaneEntryPtr>& OutEntries)
{
	OutEntries.Reset();
	for (const FZellvaneEntryPtr& Entry : All)
	{
		if (Entry.IsValid() && EntryPassesFiltersExcept(*Entry, Query, State, Probe, EZellvaneFilterFacet::None))
		{
			OutEntries.Add(Entry);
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
	return PassesVersionStep(Entry, Selection.EngineVersion);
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
