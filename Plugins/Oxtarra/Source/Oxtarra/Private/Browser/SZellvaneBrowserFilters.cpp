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
	TArray<int32> FromPrevious;
	PrepareFrom(AllEntries, FromPrevious);
}

void SZellvaneBrowser::TakeEntriesFromLibrary()
{
	const TArray<FZellvaneEntryPtr>& Library = FZellvaneManager::Get().GetEntries();
	if (!PreparedEntries.IsBuiltFor(AllEntries))
	{
		// With room for the entries the next saves add: grown at the first of them, a big library's list would be
		// copied into fresh memory, whose first touch costs more than the save's whole refresh.
		AllEntries.Reset(Library.Num() + FMath::Max(64, Library.Num() / 8));
		AllEntries.Append(Library);
		PrepareEntries();
		return;
	}
	// The entries kept from the last preparation are moved over from the panel's own list rather than copied from
	// the library's: a copy of every pointer would touch every entry's reference count, a walk over the heap.
	TArray<int32> FromPrevious;
	PrepareFrom(Library, FromPrevious);
	if (PreparedEntries.GetUpdatedFrom() != 0)
	{
		// Only the middle where the lists differed changes; the entries before and after it stay in place.
		const int32 Begin = PreparedEntries.GetUpdatedBegin();
		const int32 NumAfter = PreparedEntries.GetUpdatedNumAfter();
		const int32 NumOldMiddle = AllEntries.Num() - Begin - NumAfter;
		TArray<FZellvaneEntryPtr> Middle;
		Middle.Reserve(Library.Num() - Begin - NumAfter);
		for (int32 Index = Begin; Index < Library.Num() - NumAfter; ++Index)
		{
			const int32 Previous = FromPrevious[Index];
			if (Previous != INDEX_NONE)
			{
				Middle.Add(MoveTemp(AllEntries[Previous]));
			}
			else
			{
				Middle.Add(Library[Index]);
			}
		}
		if (Middle.Num() == NumOldMiddle)
		{
			for (int32 Each = 0; Each < Middle.Num(); ++Each)
			{
				AllEntries[Begin + Each] = MoveTemp(Middle[Each]);
			}
		}
		else
		{
			AllEntries.RemoveAt(Begin, NumOldMiddle);
			AllEntries.Insert(Middle, Begin);
		}
		return;
	}
	Swap(AllEntries, SpareEntries);
	AllEntries.Reset(Library.Num());
	for (int32 Index = 0; Index < Library.Num(); ++Index)
	{
		// Not one conditional expression: its result would be a copy whichever side it took.
		const int32 Previous = FromPrevious[Index];
		if (Previous != INDEX_NONE)
		{
			AllEntries.Add(MoveTemp(SpareEntries[Previous]));
		}
		else
		{
			AllEntries.Add(Library[Index]);
		}
	}
	// What was not moved over (entries gone or changed) is let go; the memory stays for the next refresh.
	SpareEntries.Reset();
}

void SZellvaneBrowser::PrepareFrom(const TArray<FZellvaneEntryPtr>& List, TArray<int32>& FromPrevious)
{
	// Read before the build: an edit made while it runs leaves what was prepared out of date.
	PreparedAtLibrarySerial = FZellvaneManager::GetLibraryChangeSerial();
	PreparedEntries.Update(List, &FromPrevious);
	LastUpdateFromPrevious = FromPrevious;
	TArray<int32> Composed = FromPrevious;
	if (bPreparedFromPreviousUnused)
	{
		// Two preparations before a filter run: the name order was made before the first, so the kept entries
		// are traced back through both.
		for (int32& Previous : Composed)
		{
			Previous = Previous == INDEX_NONE || !PreparedFromPrevious.IsValidIndex(Previous) ? INDEX_NONE : PreparedFromPrevious[Previous];
		}
	}
	PreparedFromPrevious = MoveTemp(Composed);
	bPreparedFromPreviousUnused = true;
	PreparedAtSerial = LibraryChangeSerial;
}

namespace
{
	// A check made during a refresh holds while nothing was prepared and the library did not change since.
	bool IsRefreshListCheckFor(SZellvaneBrowser::FRefreshListCheck& Check, const FZellvanePreparedEntries& Prepared)
	{
		if (!Check.bActive)
		{
			return false;
		}
		if (Check.Generation != Prepared.GetGeneration() || Check.LibrarySerial != FZellvaneManager::GetLibraryChangeSerial())
		{
			Check.Generation = Prepared.GetGeneration();
			Check.LibrarySerial = FZellvaneManager::GetLibraryChangeSerial();
			Check.BuiltFor = -1;
			Check.SameAsLibrary = -1;
		}
		return true;
	}
}

bool SZellvaneBrowser::IsPreparedForAllEntries() const
{
	if (!IsRefreshListCheckFor(RefreshListCheck, PreparedEntries))
	{
		return PreparedEntries.IsBuiltFor(AllEntries);
	}
	if (RefreshListCheck.BuiltFor < 0)
	{
		RefreshListCheck.BuiltFor = PreparedEntries.IsBuiltFor(AllEntries) ? 1 : 0;
	}
	return RefreshListCheck.BuiltFor == 1;
}

bool SZellvaneBrowser::ArePreparedEntriesCurrent() const
{
	return PreparedAtSerial == LibraryChangeSerial && PreparedAtLibrarySerial == FZellvaneManager::GetLibraryChangeSerial() && IsPreparedForAllEntries();
}

bool SZellvaneBrowser::CanCountLibraryFromPreparedEntries() const
{
	if (!ArePreparedEntriesCurrent())
	{
		return false;
	}
	const bool bChecked = IsRefreshListCheckFor(RefreshListCheck, PreparedEntries);
	if (bChecked && RefreshListCheck.SameAsLibrary >= 0)
	{
		return RefreshListCheck.SameAsLibrary == 1;
	}
	const TArray<FZellvaneEntryPtr>& Library = FZellvaneManager::Get().GetEntries();
	bool bSame = Library.Num() == AllEntries.Num();
	for (int32 Index = 0; bSame && Index < Library.Num(); ++Index)
	{
		bSame = Library[Index] == AllEntries[Index];
	}
	if (bChecked)
	{
		RefreshListCheck.SameAsLibrary = bSame ? 1 : 0;
	}
	return bSame;
}

TMap<FString, int32> SZellvaneBrowser::CountLibraryTags() const
{
	if (!CanCountLibraryFromPreparedEntries())
	{
		return FZellvaneManager::Get().ComputeTagCounts();
	}
	// Kept with the prepared entries as they change: read without a walk over the library.
	TMap<FString, int32> Counts;
	if (!PreparedEntries.AddKeptCounts(FZellvanePreparedEntries::EKeptField::Tags, Counts))
	{
		ZellvaneBrowserFilter::CountPreparedField(PreparedEntries, ZellvaneBrowserFilter::EPreparedField::Tags, Counts);
	}
	return Counts;
}

TMap<FString, int32> SZellvaneBrowser::CountLibraryClasses() const
{
	TMap<FString, int32> Counts;
	if (CanCountLibraryFromPreparedEntries())
	{
		if (!PreparedEntries.AddKeptCounts(FZellvanePreparedEntries::EKeptField::Class, Counts))
		{
			ZellvaneBrowserFilter::CountPreparedField(PreparedEntries, ZellvaneBrowserFilter::EPreparedField::Class, Counts);
		}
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
		Passing, &KeptFilterRun);
	// The preparation took every name's hash and sort key: the order is checked against those, and sorted from
	// them, not from the entries read again.
	ZellvaneBrowserFilter::PickInOrder(AllEntries, Passing, GetEntryNameOrder(bEntriesUnchanged), FilteredEntries);
	UE_LOG(LogOxtarra, Display, TEXT("[diag] ApplyFilter: SelectedCategory=\"%s\" search=\"%s\" byCategory=%d -> %d of %d entries  (%.1f ms)"),
		*FilterState.SelectedCategory, *Query.Search, Query.bByCategory ? 1 : 0, FilteredEntries.Num(), AllEntries.Num(),
		(FPlatformTime::Seconds() - StartSeconds) * 1000.0);
	// Same objects in the same order: the wall already shows this, and a list refresh would rebuild every tile.
	if (FilteredEntries == DisplayedEntries)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[diag] ApplyFilter: result unchanged (%d entries) -> skip the whole-wall rebuild"), FilteredEntries.Num());
		return;
	}
	ZellvaneBrowserFilter::MakeListOf(DisplayedEntries, FilteredEntries);
	if (TileView.IsValid())
	{
		TileView->RequestListRefresh();
	}
}

bool SZellvaneBrowser::ApplyFilterAfterUpdate()
{
	const double StartSeconds = FPlatformTime::Seconds();
	const FZellvaneFilterQuery Query = ZellvaneBrowserFilter::BuildQuery(FilterState);
	TArray<const FZellvaneEntry*> Left;
	TArray<int32> Joined;
	if (!ZellvaneBrowserFilter::RefilterUpdatedPrepared(AllEntries, PreparedEntries, LastUpdateFromPrevious, Query, FilterState,
			ZellvaneBrowserFilter::MakeManagerProbe(), CategoryRootItems, KeptFilterRun, Left, Joined))
	{
		return false;
	}
	ZellvaneBrowserPhaseMarker.Set(TEXT("ApplyFilter"));
	// The name order is brought up to date by the next whole run (PreparedFromPrevious keeps what it needs).
	const bool bDisplayedWasFiltered = FilteredEntries == DisplayedEntries;
	ZellvaneBrowserFilter::FollowInNameOrder(FilteredEntries, Left, AllEntries, Joined);
	UE_LOG(LogOxtarra, Display, TEXT("[diag] ApplyFilter: SelectedCategory=\"%s\" search=\"%s\" byCategory=%d -> %d of %d entries  (%.1f ms)"),
		*FilterState.SelectedCategory, *Query.Search, Query.bByCategory ? 1 : 0, FilteredEntries.Num(), AllEntries.Num(),
		(FPlatformTime::Seconds() - StartSeconds) * 1000.0);
	if (FilteredEntries == DisplayedEntries)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[diag] ApplyFilter: result unchanged (%d entries) -> skip the whole-wall rebuild"), FilteredEntries.Num());
		return true;
	}
	if (bDisplayedWasFiltered)
	{
		ZellvaneBrowserFilter::FollowInNameOrder(DisplayedEntries, Left, AllEntries, Joined);
	}
	else
	{
		ZellvaneBrowserFilter::MakeListOf(DisplayedEntries, FilteredEntries);
	}
	if (TileView.IsValid())
	{
		TileView->RequestListRefresh();
	}
	return true;
}

const TArray<int32>& SZellvaneBrowser::GetEntryNameOrder(bool bEntriesUnchanged)
{
	// The first run after a preparation takes the order along with what the preparation kept (a refresh that
	// followed a change left the order to it, the keystroke after included); later runs over the same
	// preparation check it against the prepared names.
	if (bPreparedFromPreviousUnused)
	{
		bPreparedFromPreviousUnused = false;
		return EntryNameOrder.GetWithUpdate(AllEntries, PreparedEntries, PreparedFromPrevious);
	}
	if (bEntriesUnchanged)
	{
		return EntryNameOrder.GetWithNamesUnchanged(AllEntries);
	}
	return EntryNameOrder.GetWithPrepared(AllEntries, PreparedEntries);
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
