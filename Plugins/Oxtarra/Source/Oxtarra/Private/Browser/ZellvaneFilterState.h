#pragma once

#include "CoreMinimal.h"

// The facet that a facet count leaves out of the entry test (the other filters still apply).
enum class EZellvaneFilterFacet : uint8
{
	None = 0,
	Category = 1,
	EngineVersion = 2,
	Source = 3,
	Type = 4,
	Tag = 5
};

// The panel's filter values and the facet counts of the last filter run. Kept apart from the widgets so that
// the filter, the counts and their tests work on plain data: the panel holds one as SZellvaneBrowser::FilterState
// and every filter control writes it before it runs SZellvaneBrowser::ApplyFilter. Sets and maps keyed by
// strings compare ignoring letter case and keep the letter case of their first key.
struct FZellvaneFilterState
{
	// A category path, or "__ALL__" for every category (set by the panel's construction; empty before).
	FString SelectedCategory;
	// Text of the search boxes, untrimmed as typed; key:value filters are parsed from it at every run.
	FString SearchText;
	TSet<FString> TagFilter;
	// Asset class names (PrimaryClass values).
	TSet<FString> TypeFilter;
	// Empty = every source; "__NONE__" = entries that record no source project; else a project name.
	FString SourceFilter;
	// Empty = every version; "__MISMATCH__" = another major.minor than the running engine's; else a short version.
	FString EngineVersionFilter;
	bool bFavoritesOnly = false;
	// Only entries used in the last 14 days. No control sets it.
	bool bRecentOnly = false;
	// Hide entries already available in the project. No control sets it.
	bool bHideInProject = false;
	// Entry Id -> available in the project; emptied by every library refresh of the panel.
	TMap<FString, bool> AvailabilityCache;

	// Facet counts: for each facet, the entries passing every filter but that facet's own.
	// Other spellings: CategoryFacetCounts, AllCategoryFacetCount / CategoryFacetTotal.
	TMap<FString, int32> CategoryCounts;
	int32 CategoryTotal = 0;
	// Keyed by short engine version, "(unknown)" and "__MISMATCH__".
	// Other spellings: VersionFacetCounts, EngineVersionCounts, AllVersionFacetCount / VersionFacetTotal.
	TMap<FString, int32> VersionCounts;
	int32 VersionTotal = 0;
	// The empty key holds the all-sources total. Other spellings: SourceFacetCounts, AllSourceFacetCount / SourceFacetTotal.
	TMap<FString, int32> SourceCounts;
	int32 SourceTotal = 0;
	// Other spelling: TypeFacetCounts.
	TMap<FString, int32> TypeCounts;
	// Other spelling: TagFacetCounts.
	TMap<FString, int32> TagCounts;
};
