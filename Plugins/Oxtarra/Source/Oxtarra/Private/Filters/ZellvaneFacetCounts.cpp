/*
 * Counts how many entries fall under each category, version, source, type and tag for a given
 * selection, and writes category counts into the tree. ComputeFacetCounts walks the entries and
 * CountSelectedEntry adds each to the facets it qualifies for. WriteCategoryTreeCounts reads
 * CategoryCounts and CategoryTotal from the state, so both must be filled before it runs.
 */
#include "ZellvaneBrowserFilter.h"

#include "ZellvaneCategoryModel.h"

namespace
{
	void AddCount(TMap<FString, int32>& Counts, const FString& Key)
	{
		++Counts.FindOrAdd(Key);
	}

	// Each key's count added to the key and to every path above it, so that an item's count is one look-up.
	TMap<FString, int32> SumsAtOrBelow(const TMap<FString, int32>& Counts)
	{
		TMap<FString, int32> Sums;
		for (const TPair<FString, int32>& Pair : Counts)
		{
			const FString& Key = Pair.Key;
			// A count of 3 under A/B/C goes to A at the first slash, to A/B at the second and,
			// after the loop, to A/B/C itself.
			for (int32 Index = 0; Index < Key.Len(); ++Index)
			{
				if (Key[Index] == TEXT('/'))
				{
					Sums.FindOrAdd(Key.Left(Index)) += Pair.Value;
				}
			}
			Sums.FindOrAdd(Key) += Pair.Value;
		}
		return Sums;
	}

	void WriteTreeCounts(const TArray<FZellvaneCategoryItemPtr>& Items, const FZellvaneFilterState& State, const TMap<FString, int32>& Sums)
	{
		for (const FZellvaneCategoryItemPtr& Item : Items)
		{
			if (!Item.IsValid())
			{
				continue;
			}
			const int32* Sum = Sums.Find(Item->FullPath);
			// A path without a sum gets 0, which overwrites a count left from an earlier pass.
			Item->Count = Item->bIsAll ? State.CategoryTotal : (Sum != nullptr ? *Sum : 0);
			WriteTreeCounts(Item->Children, State, Sums);
		}
	}

	bool SourceOk(const FZellvaneEntry& Entry, const FZellvaneFacetSelection& Selection)
	{
		return Selection.Source.IsEmpty() || Entry.SourceProjectName.Equals(Selection.Source, ESearchCase::IgnoreCase);
	}

	void CountSelectedEntry(const FZellvaneEntry& Entry, const FZellvaneFacetSelection& Selection, FZellvaneFacetCounts& Counts)
	{
		// Category, version and source are each counted without their own condition, so the
		// alternatives to a selected value keep their counts. With a category and a source
		// selected, an entry that fails only the source adds to SourceTotal and SourceCounts and
		// to nothing else.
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
		// An entry with two different tags adds once to TypeTagTotal but to two tag counts, so the
		// tag counts can sum to more than the total.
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

void ZellvaneBrowserFilter::ClearFacetCounts(FZellvaneFilterState& State)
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

void ZellvaneBrowserFilter::WriteCategoryTreeCounts(const TArray<FZellvaneCategoryItemPtr>& Roots, const FZellvaneFilterState& State)
{
	// Without roots there is nothing to write to, and the sums are not built.
	if (Roots.Num() > 0)
	{
		WriteTreeCounts(Roots, State, SumsAtOrBelow(State.CategoryCounts));
	}
}

void ZellvaneBrowserFilter::RecomputeFacetCounts(const TArray<FZellvaneEntryPtr>& All, FZellvaneFilterState& State,
	const FZellvaneAvailabilityProbe& Probe, const TArray<FZellvaneCategoryItemPtr>& CategoryRoots)
{
	FilterAndCount(All, BuildQuery(State), State, Probe, CategoryRoots, true, nullptr);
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
