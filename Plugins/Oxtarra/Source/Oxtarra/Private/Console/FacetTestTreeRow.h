#pragma once

#include "CoreMinimal.h"

// One row of the panel's category tree as the facet-count self-test reads it. The panel counts a row by its full
// path, so the check does too; the name is what the user sees and goes into the failure text.
struct FFacetTestTreeRow
{
	FString Name;
	FString FullPath;
	int32 Count = 0;
	bool bIsAll = false;
};
