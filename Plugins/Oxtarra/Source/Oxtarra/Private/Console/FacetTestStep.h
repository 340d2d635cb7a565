#pragma once

#include "CoreMinimal.h"

// One filter combination of the facet-count self-test; an empty value leaves that filter unset.
struct FFacetTestStep
{
	FString Name;
	FString Category;
	FString Version;
	FString Source;
};
