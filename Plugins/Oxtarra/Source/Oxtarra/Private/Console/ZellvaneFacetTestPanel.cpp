// The facet-count self-test's hands on the off-screen panel: setting the three filters, reading what the panel
// shows for them, and its screenshots.
#include "ZellvaneFacetTest.h"

#include "SZellvaneBrowser.h"
#include "ZellvaneLog.h"
#include "ZellvaneTileCapture.h"

#include "Widgets/Text/STextBlock.h"

namespace
{
	// The row's text as its attribute gives it now; a row that is not a text shows no count.
	FString RowText(const TSharedPtr<SWidget>& Row)
	{
		// The cast below is unchecked, so the type is tested first. The name must match exactly;
		// any other widget gives an empty text, which parses to NoTrailingCount.
		if (!Row.IsValid() || Row->GetType() != FName(TEXT("STextBlock")))
		{
			return FString();
		}
		return StaticCastSharedPtr<STextBlock>(Row)->GetText().ToString();
	}

	using FRowGenerator = TSharedRef<SWidget> (SZellvaneBrowser::*)(TSharedPtr<FString>);

	// Generates a new row for each option, reads its text and lets the row go. The member pointer
	// lets version and source options share the loop.
	void CollectOptionRows(SZellvaneBrowser& Panel, const TArray<TSharedPtr<FString>>& Options, FRowGenerator Generate, TArray<FString>& OutLabels,
		TArray<FString>& OutKeys)
	{
		OutLabels.Reset();
		OutKeys.Reset();
		for (const TSharedPtr<FString>& Option : Options)
		{
			// Label and key are added together, even for a null option, so the same index in both
			// arrays means the same option.
			OutLabels.Add(RowText((Panel.*Generate)(Option)));
			OutKeys.Add(Option.IsValid() ? *Option : FString());
		}
	}

	// Unlike CollectOptionRows, this keeps the widgets themselves, so that their text can be read
	// again after the filters change.
	void MakeCachedRows(SZellvaneBrowser& Panel, const TArray<TSharedPtr<FString>>& Options, FRowGenerator Generate, TArray<TSharedPtr<SWidget>>& OutRows)
	{
		OutRows.Reset();
		for (const TSharedPtr<FString>& Option : Options)
		{
			OutRows.Add((Panel.*Generate)(Option));
		}
	}

	void ReadRowLabels(const TArray<TSharedPtr<SWidget>>& Rows, TArray<FString>& OutLabels)
	{
		OutLabels.Reset();
		for (const TSharedPtr<SWidget>& Row : Rows)
		{
			OutLabels.Add(RowText(Row));
		}
	}
}

void ZellvaneTileCapture::ApplyStepFilters(SZellvaneBrowser& Panel, const FString& Category, const FString& Version, const FString& Source)
{
	FZellvaneFilterState& State = Panel.FilterState;
	// An empty category and any spelling of __ALL__ in upper or lower case are stored as the one
	// exact marker.
	const bool bAll = Category.IsEmpty() || Category.Equals(TEXT("__ALL__"), ESearchCase::IgnoreCase);
	State.SelectedCategory = bAll ? FString(TEXT("__ALL__")) : Category;
	// Empty values are written too, so a version or source from the previous step does not carry
	// over into this one.
	State.EngineVersionFilter = Version;
	State.SourceFilter = Source;
	// All three fields are set before this single call, so the panel does not filter on a mix of
	// two steps.
	Panel.ApplyFilter();
	Panel.RebuildFilterChips();
}

void ZellvaneTileCapture::CollectPanelFacetState(const SZellvaneBrowser& Panel, FFacetPanelState& OutState)
{
	const FZellvaneFilterState& State = Panel.FilterState;
	OutState.CategoryCounts = State.CategoryCounts;
	OutState.VersionCounts = State.VersionCounts;
	OutState.SourceCounts = State.SourceCounts;
	OutState.AllCategoryCount = State.CategoryTotal;
	OutState.AllVersionCount = State.VersionTotal;
	OutState.AllSourceCount = State.SourceTotal;
	// Taken from the filtered list itself and not from a stored total, which gives a check
	// something independent to compare the totals with.
	OutState.ListCount = Panel.FilteredEntries.Num();
	// AppendCategoryTreeRows only adds, so rows left from an earlier call have to go first.
	OutState.TreeRows.Reset();
	AppendCategoryTreeRows(Panel.CategoryRootItems, OutState.TreeRows);
}

// Flattens the tree depth first, each parent before its children: A with children A1 and A2,
// followed by B, gives A, A1, A2, B. A null item is skipped along with whatever would hang below
// it.
void ZellvaneTileCapture::AppendCategoryTreeRows(const TArray<FZellvaneCategoryItemPtr>& Items, TArray<FFacetTestTreeRow>& OutRows)
{
	for (const FZellvaneCategoryItemPtr& Item : Items)
	{
		if (Item.IsValid())
		{
			OutRows.Add({Item->DisplayName, Item->FullPath, Item->Count, Item->bIsAll});
			AppendCategoryTreeRows(Item->Children, OutRows);
		}
	}
}

void ZellvaneTileCapture::CollectVersionOptionRows(SZellvaneBrowser& Panel, TArray<FString>& OutLabels, TArray<FString>& OutKeys)
{
	CollectOptionRows(Panel, Panel.EngineVersionOptions, &SZellvaneBrowser::OnGenerateComboTextRow, OutLabels, OutKeys);
}

// Each option list goes with its own row generator. BuildCachedOptionRows must use the same pairs,
// or fresh and cached labels could not be compared.
void ZellvaneTileCapture::CollectSourceOptionRows(SZellvaneBrowser& Panel, TArray<FString>& OutLabels, TArray<FString>& OutKeys)
{
	CollectOptionRows(Panel, Panel.SourceOptions, &SZellvaneBrowser::OnGenerateComboTextRowAlt, OutLabels, OutKeys);
}

// A second call replaces the kept rows with new ones, and these would no longer show whether an
// old row follows the filters.
void ZellvaneTileCapture::BuildCachedOptionRows(SZellvaneBrowser& Panel)
{
	MakeCachedRows(Panel, Panel.EngineVersionOptions, &SZellvaneBrowser::OnGenerateComboTextRow, Panel.CachedVersionOptionRows);
	MakeCachedRows(Panel, Panel.SourceOptions, &SZellvaneBrowser::OnGenerateComboTextRowAlt, Panel.CachedSourceOptionRows);
}

// The labels come in the order the options had when the rows were built, even if the panel's
// option list has changed since.
void ZellvaneTileCapture::ReadCachedVersionRowLabels(const SZellvaneBrowser& Panel, TArray<FString>& OutLabels)
{
	ReadRowLabels(Panel.CachedVersionOptionRows, OutLabels);
}

void ZellvaneTileCapture::ReadCachedSourceRowLabels(const SZellvaneBrowser& Panel, TArray<FString>& OutLabels)
{
	ReadRowLabels(Panel.CachedSourceOptionRows, OutLabels);
}

void ZellvaneTileCapture::SavePanelScreenshot(const TSharedRef<SZellvaneBrowser>& Panel, const FString& OutputPath, int32 Width, int32 Height)
{
	// The capture follows within this same call, so the thumbnails are requested before it, up to
	// the given limit.
	LoadThumbnailsNow(Panel->FilteredEntries, MaxPanelCaptureThumbnails);
	const FString FullPath = ResolveOutputPath(OutputPath);
	// There is no default case: a result added to ECaptureResult would pass without a log line
	// until it gets a case here.
	switch (CaptureWidgetToFile(Panel, Width, Height, FullPath))
	{
	case ECaptureResult::NoRenderTarget:
		UE_LOG(LogOxtarra, Warning, TEXT("[facet-test] failed to create a render target"));
		return;
	case ECaptureResult::ReadBackFailed:
		UE_LOG(LogOxtarra, Warning, TEXT("[facet-test] failed to read back the panel"));
		return;
	case ECaptureResult::WriteFailed:
		UE_LOG(LogOxtarra, Warning, TEXT("[facet-test] failed to write %s"), *FullPath);
		return;
	case ECaptureResult::Written:
		UE_LOG(LogOxtarra, Display, TEXT("[facet-test] screenshot: %s"), *FullPath);
		return;
	}
}
