#pragma once

#include "CoreMinimal.h"
#include "FacetTestTreeRow.h"

// What the panel shows for one filter combination: its facet count maps, the three all-counts, the length of
// the wall's list and the rows of the category tree, parents before their children.
struct FFacetPanelState
{
	TMap<FString, int32> CategoryCounts;
	TMap<FString, int32> VersionCounts;
	TMap<FString, int32> SourceCounts;
	int32 AllCategoryCount = 0;
	int32 AllVersionCount = 0;
	int32 AllSourceCount = 0;
	int32 ListCount = 0;
	TArray<FFacetTestTreeRow> TreeRows;
};
