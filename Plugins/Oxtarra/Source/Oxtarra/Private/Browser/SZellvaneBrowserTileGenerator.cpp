// The tile wall's row generator, the attributes each tile reads from the panel, and the tile's click.
#include "SZellvaneBrowser.h"

#include "SZellvaneTile.h"
#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTileRowStats.h"

#include "HAL/PlatformTime.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STileView.h"

// The counters live in one function-local static, so tiles generated by different browser panels
// are counted in the same window.
FZellvaneTileRowStats& FZellvaneTileRowStats::Get()
{
	static FZellvaneTileRowStats Stats;
	return Stats;
}

// Adds one generated row and returns true once at least a second has passed since the window
// began; the caller is then expected to log and call StartNextWindow. Time is checked only when a
// row arrives, so a window can span far more than a second after a pause. For example, a first row
// at 10.0 opens the window and returns false, one at 10.6 only counts, and one at 11.2 returns
// true with three rows.
bool FZellvaneTileRowStats::CountRow(const FString* EntryId, double Now)
{
	++RowsInWindow;
	// A row without a valid entry still counts as a row, but adds nothing to the distinct ids.
	if (EntryId != nullptr)
	{
		IdsInWindow.Add(*EntryId);
	}
	if (WindowStart <= 0.0)
	{
		WindowStart = Now;
		return false;
	}
	return Now - WindowStart >= 1.0;
}

void FZellvaneTileRowStats::StartNextWindow(float ScrollOffset, double Now)
{
	RowsInWindow = 0;
	IdsInWindow.Reset();
	// Kept as the baseline for the next report, whose "d" value is the scroll distance since this
	// moment.
	PreviousScrollOffset = ScrollOffset;
	WindowStart = Now;
}

namespace
{
	void CountGeneratedRow(const FZellvaneEntryPtr& Entry, const TSharedPtr<STileView<FZellvaneEntryPtr>>& TileView)
	{
		FZellvaneTileRowStats& Stats = FZellvaneTileRowStats::Get();
		const double Now = FPlatformTime::Seconds();
		if (!Stats.CountRow(Entry.IsValid() ? &Entry->Id : nullptr, Now))
		{
			return;
		}
		const float Offset = TileView.IsValid() ? TileView->GetScrollOffset() : 0.0f;
		const bool bUserScrolling = TileView.IsValid() && TileView->IsUserScrolling();
		// A row count well above the distinct count means the same entries were generated again
		// and again, for example 120 rows for 40 ids.
		UE_LOG(LogOxtarra, Display, TEXT("[perf] tile rows generated in the last second: %d (distinct %d, scrollOffset %.1f d%.1f, userScrolling=%d)"),
			Stats.RowsInWindow, Stats.IdsInWindow.Num(), Offset, Offset - Stats.PreviousScrollOffset, bUserScrolling ? 1 : 0);
		Stats.StartNextWindow(Offset, Now);
	}
}

TSharedRef<ITableRow> SZellvaneBrowser::OnGenerateTile(FZellvaneEntryPtr Entry, const TSharedRef<STableViewBase>& OwnerTable)
{
	CountGeneratedRow(Entry, TileView);
	// Rows outlive nothing of the panel: every binding holds it weakly.
	const TWeakPtr<SZellvaneBrowser> WeakPanel = SharedThis(this);
	return SNew(STableRow<FZellvaneEntryPtr>, OwnerTable)
		.Style(&FZellvaneStyle::GetTileRowStyle())
		.Padding(FMargin(3.0f))
		[
			SNew(SZellvaneTile)
			.Entry(Entry)
			.Manager(&FZellvaneManager::Get())
			.ThumbnailSize_Lambda([WeakPanel]()
			{
				const TSharedPtr<SZellvaneBrowser> Panel = WeakPanel.Pin();
				// The fallback size applies while a tile outlives its panel.
				return Panel.IsValid() ? Panel->GetTileSize() : 128.0f;
			})
			.IsSelected_Lambda([WeakPanel, Entry]()
			{
				const TSharedPtr<SZellvaneBrowser> Panel = WeakPanel.Pin();
				return Panel.IsValid() && Panel->IsTileHighlighted(Entry);
			})
			.SelectedCount_Lambda([WeakPanel]()
			{
				const TSharedPtr<SZellvaneBrowser> Panel = WeakPanel.Pin();
				return Panel.IsValid() ? Panel->GetTileSelectedCount() : 1;
			})
			.OnClicked_Lambda([WeakPanel, Entry]()
			{
				if (const TSharedPtr<SZellvaneBrowser> Panel = WeakPanel.Pin())
				{
					Panel->TileClickedLambda(Entry);
				}
			})
			.OnSelectAll_Lambda([WeakPanel]()
			{
				if (const TSharedPtr<SZellvaneBrowser> Panel = WeakPanel.Pin())
				{
					Panel->SelectAllEntries();
				}
			})
		];
}

float SZellvaneBrowser::GetTileSize() const
{
	return TileSize;
}

bool SZellvaneBrowser::IsTileHighlighted(const FZellvaneEntryPtr& Entry) const
{
	if (!Entry.IsValid())
	{
		return false;
	}
	// The id comparison keeps a tile highlighted when the focused entry and the tile's entry are
	// different objects for the same record.
	if (FocusedEntry == Entry || (FocusedEntry.IsValid() && FocusedEntry->Id.Equals(Entry->Id, ESearchCase::IgnoreCase)))
	{
		return true;
	}
	return TileView.IsValid() && TileView->IsItemSelected(Entry);
}

int32 SZellvaneBrowser::GetTileSelectedCount() const
{
	// GetSelectedEntries may be empty when nothing is selected or focused; tiles still get 1, the
	// same value they read without a panel.
	return FMath::Max(1, GetSelectedEntries().Num());
}

// The clicked entry becomes the only selection unless it already is; the selection handler stays out of it
// (bSyncingSelection) because the click does the focusing and the details itself.
FReply SZellvaneBrowser::TileClickedLambda(FZellvaneEntryPtr Entry)
{
	// The entry losing the focus keeps what was typed for it: its notes are written before the fields reload.
	FlushPendingNotes(FString());
	// An invalid entry clears the focus too, but leaves the pending fields and the wall's
	// selection as they were.
	FocusedEntry = Entry;
	if (Entry.IsValid())
	{
		// Sets NotesEntry too, so a pending notes write never lands on another entry.
		LoadPendingFields(Entry);
	}
	if (TileView.IsValid() && Entry.IsValid())
	{
		SyncTileSelectionToClick(Entry);
	}
	if (DetailsBox.IsValid())
	{
		const double Start = FPlatformTime::Seconds();
		DetailsBox->SetContent(BuildDetailsPanel());
		UE_LOG(LogOxtarra, Display, TEXT("[perf] click: details rebuild %.2f ms  (%s)"), (FPlatformTime::Seconds() - Start) * 1000.0,
			Entry.IsValid() ? *Entry->DisplayName : TEXT("(none)"));
	}
	return FReply::Handled();
}

void SZellvaneBrowser::SyncTileSelectionToClick(const FZellvaneEntryPtr& Entry)
{
	const TArray<FZellvaneEntryPtr> Selected = TileView->GetSelectedItems();
	if (Selected.Num() == 1 && Selected[0] == Entry)
	{
		return;
	}
	const double Start = FPlatformTime::Seconds();
	// The earlier value is put back at the end rather than false, so a call made while selection
	// changes are already suppressed does not end that suppression early.
	const bool bWasSyncing = bSyncingSelection;
	// Must be raised before ClearSelection: otherwise OnTileSelectionChanged would treat the
	// cleared selection as a user change and rebuild the details in the middle of the click.
	bSyncingSelection = true;
	if (TileView->Private_GetSelectionMode() != ESelectionMode::None && Selected.Num() > 0)
	{
		TileView->ClearSelection();
	}
	// SetItemSelection only adds to a multi-selection, which is why the old one is cleared first.
	TileView->SetItemSelection(Entry, true, ESelectInfo::OnMouseClick);
	bSyncingSelection = bWasSyncing;
	UE_LOG(LogOxtarra, Display, TEXT("[perf] click: view sync %.2f ms  (prev=%d)"), (FPlatformTime::Seconds() - Start) * 1000.0, Selected.Num());
}
