#include "ZellvaneBrowserFilter.h"

#include "ZellvaneCategoryModel.h"

namespace
{
	void AddCount(TMap<FString, int32>& Counts, const FString& Key)
	{
		++Counts.FindOrAdd(Key);
	}

	void ClearCounts(FZellvaneFilterState& State)
	{
		State.CategoryCounts.Reset();
		State.VersionCounts.Reset();
		State.SourceCounts.Reset();
		State.TypeCounts.Reset();
		State.TagCounts.Reset();
		State.CategoryTotal = 0;
		State.VersionTotal = 0;
		State.SourceTotal = 0;
	}

	// The five facets of one entry; returns whether the entry's engine differs from the running one's minor.
	bool CountEntry(const FZellvaneEntry& Entry, const FZellvaneFilterQuery& Query, FZellvaneFilterState& State, const FZellvaneAvailabilityProbe& Probe)
	{
		using ZellvaneBrowserFilter::EntryPassesFiltersExcept;
		bool bMismatch = false;
		if (EntryPassesFiltersExcept(Entry, Query, State, Probe, EZellvaneFilterFacet::Category))
		{
			++State.CategoryTotal;
			AddCount(State.CategoryCounts, ZellvaneCategoryModel::GetEntryCategoryKey(Entry.Category));
		}
		if (EntryPassesFiltersExcept(Entry, Query, State, Probe, EZellvaneFilterFacet::EngineVersion))
		{
			++State.VersionTotal;
			AddCount(State.VersionCounts, ZellvaneBrowserFilter::GetVersionKey(Entry.EngineVersion));
			bMismatch = !ZellvanePaths::IsSameEngineMinorVersion(Entry.EngineVersion);
		}
		if (EntryPassesFiltersExcept(Entry, Query, State, Probe, EZellvaneFilterFacet::Source))
		{
			++State.SourceTotal;
			AddCount(State.SourceCounts, Entry.SourceProjectName);
		}
		if (!Entry.PrimaryClass.IsEmpty() && EntryPassesFiltersExcept(Entry, Query, State, Probe, EZellvaneFilterFacet::Type))
		{
			AddCount(State.TypeCounts, Entry.PrimaryClass);
		}
		if (EntryPassesFiltersExcept(Entry, Query, State, Probe, EZellvaneFilterFacet::Tag))
		{
			for (const FString& Tag : Entry.Tags)
			{
				AddCount(State.TagCounts, Tag);
			}
		}
		return bMismatch;
	}

	int32 SumAtOrBelow(const TMap<FString, int32>& Counts, const FString& Path)
	{
		int32 Sum = 0;
		for (const TPair<FString, int32>& Pair : Counts)
		{
			if (ZellvaneCategoryModel::IsSameOrBelowCategory(Pair.Key, Path))
			{
				Sum += Pair.Value;
			}
		}
		return Sum;
	}

	void WriteTreeCounts(const TArray<FZellvaneCategoryItemPtr>& Items, const FZellvaneFilterState& State)
	{
		for (const FZellvaneCategoryItemPtr& Item : Items)
		{
			if (!Item.IsValid())
			{
				continue;
			}
			Item->Count = Item->bIsAll ? State.CategoryTotal : SumAtOrBelow(State.CategoryCounts, Item->FullPath);
			WriteTreeCounts(Item->Children, State);
		}
	}

	bool SourceOk(const FZellvaneEntry& Entry, const FZellvaneFacetSelection& Selection)
	{
		return Selection.Source.IsEmpty() || Entry.SourceProjectName.Equals(Selection.Source, ESearchCase::IgnoreCase);
	}

	void CountSelectedEntry(const FZellvaneEntry& Entry, const FZellvaneFacetSelection& Selection, FZellvaneFacetCounts& Counts)
	{
		const bool bCategory = ZellvaneBrowserFilter::PassesCategoryFilter(Entry, Selection.Category);
		const bool bVersion = ZellvaneBrowserFilter::PassesEngineVersionFilter(Entry, Selection);
		const bool bSource = SourceOk(Entry, Selection);
		if (bVersion && bSource)
		{
			++Counts.CategoryTotal;
			AddCount(Counts.CategoryCounts, ZellvaneCategoryModel::GetEntryCategoryKey(Entry.Category));
		}
		if (bCategory && bSource)
		{
			++Counts.VersionTotal;
			AddCount(Counts.VersionCounts, ZellvaneBrowserFilter::GetVersionKey(Entry.EngineVersion));
			Counts.MismatchCount += ZellvanePaths::IsSameEngineMinorVersion(Entry.EngineVersion) ? 0 : 1;
		}
		if (bCategory && bVersion)
		{
			++Counts.SourceTotal;
			AddCount(Counts.SourceCounts, Entry.SourceProjectName);
		}
		if (bCategory && bVersion && bSource)
		{
			++Counts.TypeTagTotal;
			if (!Entry.PrimaryClass.IsEmpty())
			{
				AddCount(Counts.TypeCounts, Entry.PrimaryClass);
			}
			for (const FString& Tag : Entry.Tags)
			{
				AddCount(Counts.TagCounts, Tag);
			}
		}
	}
}

void ZellvaneBrowserFilter::RecomputeFacetCounts(const TArray<FZellvaneEntryPtr>& All, FZellvaneFilterState& State,
	const FZellvaneAvailabilityProbe& Probe, const TArray<FZellvaneCategoryItemPtr>& CategoryRoots)
{
	ClearCounts(State);
	const FZellvaneFilterQuery Query = BuildQuery(State);
	int32 Mismatches = 0;
	for (const FZellvaneEntryPtr& Entry : All)
	{
		if (Entry.IsValid() && CountEntry(*Entry, Query, State, Probe))
		{
			++Mismatches;
		}
	}
	State.VersionCounts.Add(TEXT("__MISMATCH__"), Mismatches);
	// Entries without a source project have no bucket of their own: the empty key is the all-sources row.
	State.SourceCounts.Add(FString(), State.SourceTotal);
	WriteTreeCounts(CategoryRoots, State);
}

FZellvaneFacetCounts ZellvaneBrowserFilter::ComputeFacetCounts(const TArray<FZellvaneEntryPtr>& Entries, const FZellvaneFacetSelection& Selection)
{
	FZellvaneFacetCounts Counts;
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		if (Entry.IsValid())
		{
			CountSelectedEntry(*Entry, Selection, Counts);
		}
	}
	return Counts;
}
