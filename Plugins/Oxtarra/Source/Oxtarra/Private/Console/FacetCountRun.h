#pragma once

#include "CoreMinimal.h"
#include "FacetPanelState.h"
#include "FacetTestReport.h"
#include "ZellvaneTypes.h"

class SZellvaneBrowser;
struct FZellvaneFacetCounts;

// The checks of the facet-count self-test over one off-screen panel: the entry list the run started with, the
// option rows made before the first combination, and the report every check of every combination adds to.
class OXTARRA_API FFacetCountRun
{
public:
	FFacetCountRun(const TSharedRef<SZellvaneBrowser>& InPanel, const TArray<FZellvaneEntryPtr>& InEntries);

	// Makes the rows that stay open through the run and remembers their options.
	void PrepareCachedRows();
	// Compares what the panel shows now (its filters already set to the step's) with a recount of the entries,
	// and adds the step's lines to the report text.
	void CheckStep(const FFacetTestStep& Step, TArray<FString>& Lines);

	FFacetTestReport Report;

private:
	void CheckTotals(const FFacetTestStep& Step, const FZellvaneFacetCounts& Expected, const FFacetPanelState& Shown);
	void CheckCategoryTree(const FFacetTestStep& Step, const FZellvaneFacetCounts& Expected, const TArray<FFacetTestTreeRow>& Rows);
	void CheckBuckets(const FFacetTestStep& Step, const FZellvaneFacetCounts& Expected, const FFacetPanelState& Shown);
	void CheckCaptions(const FFacetTestStep& Step, const FZellvaneFacetCounts& Expected);
	void CheckOptionRows(const FFacetTestStep& Step, const FZellvaneFacetCounts& Expected);
	void CheckRows(const TCHAR* Check, const FFacetTestStep& Step, const TArray<FString>& Labels, const TArray<FString>& Keys,
		const TFunction<int32(const FString&)>& ExpectedFor, int32 (*ParseCount)(const FString&));

	TSharedRef<SZellvaneBrowser> Panel;
	TArray<FZellvaneEntryPtr> Entries;
	TArray<FString> CachedVersionKeys;
	TArray<FString> CachedSourceKeys;
};
