// The tile wall, the strip that carries the active-filter chips, and the size of one wall item.
#include "SZellvaneBrowser.h"

#include "ZellvaneStyle.h"

#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STileView.h"

// The wall's items source is DisplayedEntries: the filter replaces it only when the shown list changes, so an
// unchanged result never rebuilds every tile.
TSharedRef<SWidget> SZellvaneBrowser::BuildTileWall()
{
	return SNew(SBorder).BorderImage(FZellvaneStyle::GetBrush("Zellvane.PanelBackground")).Padding(3.0f).Tag(TEXT("Zellvane.TileWall"))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().FillHeight(1.0f).Padding(2.0f)
			[
				SAssignNew(TileView, STileView<FZellvaneEntryPtr>)
					.ListItemsSource(&DisplayedEntries)
					.OnGenerateTile(this, &SZellvaneBrowser::OnGenerateTile)
					.OnContextMenuOpening(this, &SZellvaneBrowser::OnTileContextMenuOpening)
					.SelectionMode(ESelectionMode::Multi)
					.OnSelectionChanged(this, &SZellvaneBrowser::OnTileSelectionChanged)
					.ItemWidth(this, &SZellvaneBrowser::GetTileWidth)
					.ItemHeight(this, &SZellvaneBrowser::GetTileHeight)
			]
		];
}

// Collapsed until the chips are rebuilt with at least one active filter; chips that do not fit scroll sideways.
TSharedRef<SWidget> SZellvaneBrowser::BuildFilterChipStrip()
{
	return SAssignNew(FilterChipStrip, SBorder)
		.BorderImage(FZellvaneStyle::GetBrush("Zellvane.TileNormal"))
		.Padding(FMargin(6.0f, 2.0f))
		.Visibility(EVisibility::Collapsed)
		.Tag(TEXT("Zellvane.FilterChipStrip"))
		[
			SNew(SScrollBox).Orientation(Orient_Horizontal).ScrollBarVisibility(EVisibility::Collapsed)
			+ SScrollBox::Slot()
			[
				SAssignNew(FilterChipBox, SHorizontalBox)
			]
		];
}

float SZellvaneBrowser::GetTileWidth() const
{
	return TileSize + 8.0f;
}

// Below 48 px the name line under the picture is left out.
float SZellvaneBrowser::GetTileHeight() const
{
	return TileSize >= 48.0f ? TileSize + 53.0f : TileSize + 9.0f;
}
