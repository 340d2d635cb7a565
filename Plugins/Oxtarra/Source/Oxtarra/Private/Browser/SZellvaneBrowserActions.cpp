// The panel's commands on entries. A tile is its thumbnail over its name until the tile widget lands; the other
// commands reply handled and do nothing yet.
#include "SZellvaneBrowser.h"

#include "ZellvaneStyle.h"

#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"

TSharedPtr<SWidget> SZellvaneBrowser::OnTileContextMenuOpening()
{
	return nullptr;
}

FReply SZellvaneBrowser::OnDragOver(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent)
{
	(void)MyGeometry;
	(void)DragDropEvent;
	return FReply::Unhandled();
}

FReply SZellvaneBrowser::OnDrop(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent)
{
	(void)MyGeometry;
	(void)DragDropEvent;
	return FReply::Unhandled();
}

FReply SZellvaneBrowser::OnImportToProject() { return FReply::Handled(); }
FReply SZellvaneBrowser::OnImportBundles() { return FReply::Handled(); }
