// The panel's commands on entries. A tile is its thumbnail over its name until the tile widget lands; the other
// commands reply handled and do nothing yet.
#include "SZellvaneBrowser.h"

#include "ZellvaneStyle.h"

#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"

FReply SZellvaneBrowser::OnApplyDetailsClicked() { return FReply::Handled(); }
