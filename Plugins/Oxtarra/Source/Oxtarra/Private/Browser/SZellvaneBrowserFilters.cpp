// The panel's filter run, the reset of every filter and the search box. The filtering itself is the Filters
// area's (over FilterState and the entry list); the panel sorts the result by name, recounts the facets and
// refreshes the wall only when the shown entries changed.
#include "SZellvaneBrowser.h"
#include "ZellvaneBrowserFilter.h"
#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"

#include "Styling/AppStyle.h"
#include "HAL/PlatformTime.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STileView.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

void SZellvaneBrowser::PrepareEntries()
{
	// Read before the build: an edit made while it runs leaves what was prepared out of date.
	PreparedAtLibrarySerial = FZellvaneManager::GetLibraryChangeSerial();
	PreparedEntries.Build(AllEntries);
	PreparedAtSerial = LibraryChangeSerial;
}

bool SZellvaneBrowser::ArePreparedEntriesCurrent() const
{
	return PreparedAtSerial == LibraryChangeSerial && PreparedAtLibrarySerial == FZellvaneManager::GetLibraryChangeSerial()
		&& PreparedEntries.IsBuiltFor(AllEntries);
}

bool SZellvaneBrowser::CanCountLibraryFromPreparedEntries() const
{
	if (!ArePreparedEntriesCurrent())
	{
		return false;
	}
	const TArray<FZellvaneEntryPtr>& Library = FZellvaneManager::Get().GetEntries();
	if (Library.Num() != AllEntries.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < Library.Num(); ++Index)
	{
		if (Library[Index] != AllEntries[Index])
		{
			return false;
		}
	}
	return true;
}

TMap<FString, int32> SZellvaneBrowser::CountLibraryTags() const
{
	if (!CanCountLibraryFromPreparedEntries())
	{
		return FZellvaneManager::Get().ComputeTagCounts();
	}
	TMap<FString, int32> Counts;
	ZellvaneBrowserFilter::CountPreparedField(PreparedEntries, ZellvaneBrowserFilter::EPreparedField::Tags, Counts);
	return Counts;
}

TMap<FString, int32> SZellvaneBrowser::CountLibraryClasses() const
{
	TMap<FString, int32> Counts;
	if (CanCountLibraryFromPreparedEntries())
	{
		ZellvaneBrowserFilter::CountPreparedField(PreparedEntries, ZellvaneBrowserFilter::EPreparedField::Class, Counts);
		return Counts;
	}
	for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
	{
		if (Entry.IsValid() && !Entry->PrimaryClass.IsEmpty())
		{
			++Counts.FindOrAdd(Entry->PrimaryClass);
		}
	}
	return Counts;
}

void SZellvaneBrowser::RefillTagListsFromLibrary()
{
	PrepareEntries();
	RebuildTagPanel();
}

// Filter controls, tree picks and edits run this: entries may have been changed in place by any path before.
void SZellvaneBrowser::ApplyFilter()
{
	PrepareEntries();
	ApplyFilterOverPrepared();
}

void SZellvaneBrowser::ApplyFilterOverPrepared(bool bEntriesUnchanged)
{
	ZellvaneBrowserPhaseMarker.Set(TEXT("ApplyFilter"));
	const double StartSeconds = FPlatformTime::Seconds();
	const FZellvaneFilterQuery Query = ZellvaneBrowserFilter::BuildQuery(FilterState);
	// The filter and the facet counts are one pass over the prepared entries; the result is picked out of the
	// entries' name order, which is sorted once for a library rather than at every run.
	TArray<bool> Passing;
	ZellvaneBrowserFilter::FilterAndCountPrepared(AllEntries, PreparedEntries, Query, FilterState, ZellvaneBrowserFilter::MakeManagerProbe(), CategoryRootItems,
		Passing);
	// The preparation took every name's hash and sort key: the order is checked against those, and sorted from
	// them, not from the entries read again.
	ZellvaneBrowserFilter::PickInOrder(AllEntries, Passing,
		bEntriesUnchanged ? EntryNameOrder.GetWithNamesUnchanged(AllEntries) : EntryNameOrder.GetWithPrepared(AllEntries, PreparedEntries),
		FilteredEntries);
	UE_LOG(LogOxtarra, Display, TEXT("[diag] ApplyFilter: SelectedCategory=\"%s\" search=\"%s\" byCategory=%d -> %d of %d entries  (%.1f ms)"),
		*FilterState.SelectedCategory, *Query.Search, Query.bByCategory ? 1 : 0, FilteredEntries.Num(), AllEntries.Num(),
		(FPlatformTime::Seconds() - StartSeconds) * 1000.0);
	// Same objects in the same order: the wall already shows this, and a list refresh would rebuild every tile.
	if (FilteredEntries == DisplayedEntries)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[diag] ApplyFilter: result unchanged (%d entries) -> skip the whole-wall rebuild"), FilteredEntries.Num());
		return;
	}
	DisplayedEntries = FilteredEntries;
	if (TileView.IsValid())
	{
		TileView->RequestListRefresh();
	}
}

void SZellvaneBrowser::ResetAllFilters()
{
	FilterState.TagFilter.Empty();
	FilterState.SourceFilter.Empty();
	FilterState.EngineVersionFilter.Empty();
	FilterState.TypeFilter.Empty();
	FilterState.SearchText.Empty();
	if (SearchBox.IsValid())
	{
		SearchBox->SetText(FText::GetEmpty());
	}
	RebuildFilterChips();
	if (EngineVersionCombo.IsValid() && EngineVersionOptions.Num() > 0)
	{
		SelectedEngineVersionOption = EngineVersionOptions[0];
		EngineVersionCombo->SetSelectedItem(EngineVersionOptions[0]);
	}
	if (SourceCombo.IsValid() && SourceOptions.Num() > 0)
	{
		SourceCombo->SetSelectedItem(SourceOptions[0]);
	}
	ApplyFilter();
}

// A keystroke changes only the text: the prepared entries serve every key until the library announces a change.
void SZellvaneBrowser::OnSearchTextChanged(const FText& NewText)
{
	FilterState.SearchText = NewText.ToString();
	const bool bCurrent = ArePreparedEntriesCurrent();
	if (!bCurrent)
	{
		PrepareEntries();
	}
	// Every run after a preparation checked the name order against the names it was made from.
	ApplyFilterOverPrepared(bCurrent);
}

#undef LOCTEXT_NAMESPACE
