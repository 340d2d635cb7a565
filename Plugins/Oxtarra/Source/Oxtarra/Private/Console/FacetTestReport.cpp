/*
 * Keeps the tally of the self-test: each comparison raises Checks, and a mismatch also raises
 * Failures, stores a line and logs it as an error. Map comparisons go through the same
 * single-value check.
 */
#include "FacetTestReport.h"

#include "ZellvaneLog.h"

void FFacetTestReport::ExpectEqual(const FString& Check, const FFacetTestStep& Step, int32 Expected, int32 Actual, const FString& Detail)
{
	++Checks;
	if (Expected == Actual)
	{
		return;
	}
	++Failures;
	const FString Line = FString::Printf(TEXT("[%s] %s%s: expected %d, actual %d"), *Step.Name, *Check, Detail.IsEmpty() ? TEXT("") : *(TEXT(" ") + Detail),
		Expected, Actual);
	FailureLines.Add(Line);
	UE_LOG(LogOxtarra, Error, TEXT("[facet-test] FAIL %s"), *Line);
}

void FFacetTestReport::ExpectKeySet(const FString& Check, const FFacetTestStep& Step, const TMap<FString, int32>& Expected, const TMap<FString, int32>& Actual)
{
	for (const TPair<FString, int32>& Pair : Expected)
	{
		const int32* Shown = Actual.Find(Pair.Key);
		ExpectEqual(Check, Step, Pair.Value, Shown ? *Shown : 0, FString::Printf(TEXT("key=\"%s\""), *Pair.Key));
	}
	// The second pass finds keys nobody expected, ignoring zeros. Expected A 2 against actual A 2,
	// B 0, C 1 makes two checks and one failure, for C.
	for (const TPair<FString, int32>& Pair : Actual)
	{
		if (Pair.Value != 0 && !Expected.Contains(Pair.Key))
		{
			ExpectEqual(Check, Step, 0, Pair.Value, FString::Printf(TEXT("unexpected key=\"%s\""), *Pair.Key));
		}
	}
}
