#pragma once

#include "CoreMinimal.h"
#include "FacetPanelState.h"
#include "ZellvaneCategoryItem.h"

class SZellvaneBrowser;

// The facet-count self-test: it builds a panel off screen, applies a few filter combinations taken from the
// library's largest buckets, and checks the counts the panel shows beside its filter values against a recount of
// the entry list. It writes a report, one screenshot per combination, and a PASS or FAIL line to the log.
namespace ZellvaneTileCapture
{
	// What a label without a count parses to: never equal to a real count.
	constexpr int32 NoTrailingCount = MIN_int32;

	// The number in the last ASCII parentheses of the label ("Props (12)" gives 12), else NoTrailingCount.
	OXTARRA_API int32 ParseTrailingCount(const FString& Text);
	// Source captions and rows put their count in full-width parentheses ("Cliffs（2）"); read either form.
	OXTARRA_API int32 ParseSourceLabelCount(const FString& Text);
	// The non-empty key with the largest count above 0; on ties the key met first wins; empty when none.
	OXTARRA_API FString PickLargestBucket(const TMap<FString, int32>& Counts);

	// Console: <out_prefix> [width] [height]; the run starts 4 s later on the core ticker.
	OXTARRA_API void HandleTestFacetCounts(const TArray<FString>& Words);
	// The scheduled call: runs the test once and is not called again.
	OXTARRA_API bool TickFacetTest(float DeltaTime, FString Prefix, int32 Width, int32 Height);
	// Screenshots go to <prefix>_<step>.jpg and the report to <prefix>_report.txt (relative: under the project).
	OXTARRA_API void RunFacetCountSelfTest(const FString& Prefix, int32 Width, int32 Height);
	// Renders the panel off screen; failures are logged and leave no file.
	OXTARRA_API void SavePanelScreenshot(const TSharedRef<SZellvaneBrowser>& Panel, const FString& OutputPath, int32 Width, int32 Height);

	// Reading and driving the off-screen panel.
	OXTARRA_API void ApplyStepFilters(SZellvaneBrowser& Panel, const FString& Category, const FString& Version, const FString& Source);
	OXTARRA_API void CollectPanelFacetState(const SZellvaneBrowser& Panel, FFacetPanelState& OutState);
	OXTARRA_API void AppendCategoryTreeRows(const TArray<FZellvaneCategoryItemPtr>& Items, TArray<FFacetTestTreeRow>& OutRows);
	// A freshly generated row per option: its text, and the option (empty for a missing one).
	OXTARRA_API void CollectVersionOptionRows(SZellvaneBrowser& Panel, TArray<FString>& OutLabels, TArray<FString>& OutKeys);
	OXTARRA_API void CollectSourceOptionRows(SZellvaneBrowser& Panel, TArray<FString>& OutLabels, TArray<FString>& OutKeys);
	// Rows made once and kept on the panel, to see whether a row that stays open follows later filter changes.
	OXTARRA_API void BuildCachedOptionRows(SZellvaneBrowser& Panel);
	OXTARRA_API void ReadCachedVersionRowLabels(const SZellvaneBrowser& Panel, TArray<FString>& OutLabels);
	OXTARRA_API void ReadCachedSourceRowLabels(const SZellvaneBrowser& Panel, TArray<FString>& OutLabels);
}
