// The panel's commands on entries. A tile is its thumbnail over its name until the tile widget lands; the other
// commands reply handled and do nothing yet.
#include "SZellvaneBrowser.h"

#include "ZellvaneStyle.h"

#include "Framework/Application/SlateApplication.h"
#include "GenericPlatform/GenericWindow.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"

FReply SZellvaneBrowser::OnApplyDetailsClicked() { return FReply::Handled(); }
FReply SZellvaneBrowser::OnUpdateEntryFromProject() { return FReply::Handled(); }
FReply SZellvaneBrowser::OnShowInExplorer() { return FReply::Handled(); }
FReply SZellvaneBrowser::OnHealthCleanDuplicates() { return FReply::Handled(); }

const void* SZellvaneBrowser::GetDialogParentWindowHandle() const
{
	if (!FSlateApplication::IsInitialized())
	{
		return nullptr;
	}
	TSharedPtr<SWindow> Window = FSlateApplication::Get().FindWidgetWindow(ConstCastSharedRef<SWidget>(AsShared()));
	if (!Window.IsValid() || !Window->GetNativeWindow().IsValid())
	{
		Window = FSlateApplication::Get().GetActiveTopLevelWindow();
	}
	if (Window.IsValid() && Window->GetNativeWindow().IsValid())
	{
		return Window->GetNativeWindow()->GetOSWindowHandle();
	}
	return nullptr;
}
