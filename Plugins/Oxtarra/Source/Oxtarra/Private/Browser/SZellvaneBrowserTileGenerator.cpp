// The tile wall's row generator: one tile card per displayed entry.
#include "SZellvaneBrowser.h"

#include "SZellvaneTile.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"

#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STileView.h"

TSharedRef<ITableRow> SZellvaneBrowser::OnGenerateTile(FZellvaneEntryPtr Entry, const TSharedRef<STableViewBase>& OwnerTable)
{
	// Rows outlive nothing of the panel: every binding holds it weakly.
	const TWeakPtr<SZellvaneBrowser> WeakPanel = SharedThis(this);
	const auto IsTileSelected = [WeakPanel, Entry]()
	{
		const TSharedPtr<SZellvaneBrowser> Panel = WeakPanel.Pin();
		if (!Panel.IsValid() || !Entry.IsValid())
		{
			return false;
		}
		const FZellvaneEntryPtr& Focused = Panel->FocusedEntry;
		if (Focused == Entry || (Focused.IsValid() && Focused->Id.Equals(Entry->Id, ESearchCase::IgnoreCase)))
		{
			return true;
		}
		return Panel->TileView.IsValid() && Panel->TileView->IsItemSelected(Entry);
	};
	return SNew(STableRow<FZellvaneEntryPtr>, OwnerTable)
		.Style(&FZellvaneStyle::GetTileRowStyle())
		[
			SNew(SZellvaneTile)
			.Entry(Entry)
			.Manager(&FZellvaneManager::Get())
			.ThumbnailSize_Lambda([WeakPanel]()
			{
				const TSharedPtr<SZellvaneBrowser> Panel = WeakPanel.Pin();
				return Panel.IsValid() ? Panel->TileSize : 128.0f;
			})
			.IsSelected_Lambda(IsTileSelected)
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
