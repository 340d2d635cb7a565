#pragma once

#include "CoreMinimal.h"
#include "FacetTestStep.h"

// The comparisons of the facet-count self-test: every check is counted, every difference listed in order.
struct OXTARRA_API FFacetTestReport
{
	int32 Checks = 0;
	int32 Failures = 0;
	TArray<FString> FailureLines;

	void ExpectEqual(const FString& Check, const FFacetTestStep& Step, int32 Expected, int32 Actual, const FString& Detail);
	// Every expected key with its count, then every key the panel shows with a count that was not expected.
	void ExpectKeySet(const FString& Check, const FFacetTestStep& Step, const TMap<FString, int32>& Expected, const TMap<FString, int32>& Actual);
};
