/*
 * Builds the clickable tab header and the stack that shows a row of such headers above one content
 * area. A tab holds its label, icon and content but asks its tab manager, through a weak pointer,
 * whether it is in front, which window it is in, and to activate or close it. The stack is
 * passive: ShowTabs receives the open tabs and the front one, refills the row and swaps the
 * content. Without a manager a tab still draws and closes, but it counts as being in the
 * background.
 */
#include "Widgets/Docking/SDockTab.h"
#include "DockingTabStack.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SToolTip.h"
#include "Widgets/SWindow.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Types/ISlateMetaData.h"
#include "Styling/AppStyle.h"

void SDockTab::Construct(const FArguments& InArgs)
{
	TabRole = InArgs._TabRole;
	Label = InArgs._Label;
	OnTabClosed = InArgs._OnTabClosed;
	OnCanCloseTab = InArgs._OnCanCloseTab;
	Content = InArgs._Content.Widget;
	// The close button shows while the pointer is over the tab, and on the tab in front.
	const auto CloseVisibility = [this]() { return IsHovered() || IsForeground() ? EVisibility::Visible : EVisibility::Hidden; };
	// The icon collapses when there is none, so the label moves to the left edge. The close button
	// is only hidden, so its room stays reserved and the tab keeps its width as the pointer enters
	// and leaves.
	ChildSlot
	[
		SNew(SBorder).BorderImage(this, &SDockTab::GetTabBackground).Padding(FMargin(8.0f, 3.0f, 4.0f, 3.0f))
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0.0f, 0.0f, 5.0f, 0.0f))
			[
				SNew(SImage)
				.Image_Lambda([this]() { return TabIcon; })
				.DesiredSizeOverride(FVector2D(16.0, 16.0))
				.Visibility_Lambda([this]() { return TabIcon != nullptr ? EVisibility::Visible : EVisibility::Collapsed; })
			]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
			[
				SNew(STextBlock).Text(MakeAttributeLambda([this]() { return GetTabLabel(); })).Font(FAppStyle::Get().GetFontStyle("NormalFont"))
			]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(6.0f, 0.0f, 0.0f, 0.0f))
			[
				SNew(SButton)
				.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
				.ContentPadding(FMargin(3.0f, 0.0f))
				.ToolTipText(NSLOCTEXT("DockTab", "CloseTabTip", "Close Tab"))
				.Visibility_Lambda(CloseVisibility)
				.OnClicked_Lambda([this]() { RequestCloseTab(); return FReply::Handled(); })
				.AddMetaData<FTagMetaData>(FName(TEXT("DockTab.CloseButton")))
				[
					SNew(STextBlock).Text(FText::FromString(TEXT("\u00D7"))).Font(FAppStyle::Get().GetFontStyle("NormalFont"))
				]
			]
		]
	];
}

// Being in front wins over hover, so the front tab looks the same whether or not the pointer is on
// it.
const FSlateBrush* SDockTab::GetTabBackground() const
{
	if (IsForeground())
	{
		return FAppStyle::Get().GetBrush("Brushes.Panel");
	}
	return IsHovered() ? FAppStyle::Get().GetBrush("Brushes.Header") : FAppStyle::Get().GetBrush("Brushes.Recessed");
}

// For a tab in the background, or one without a manager, the new content is only stored; ShowTabs
// fetches it once the tab is in front.
void SDockTab::SetContent(TSharedRef<SWidget> InContent)
{
	Content = InContent;
	if (const TSharedPtr<FTabManager> Manager = MyTabManager.Pin(); Manager.IsValid() && IsForeground())
	{
		// The stack shows the content of its front tab: it shows the new content when told again.
		Manager->TryInvokeTab(LayoutIdentifier, true);
	}
}

void SDockTab::SetTabToolTipWidget(const FText& InToolTipText)
{
	SetToolTipText(InToolTipText);
}

// False without a manager and once bIsClosing is set, so a tab on its way out loses the front look
// and shows its close button only on hover.
bool SDockTab::IsForeground() const
{
	const TSharedPtr<FTabManager> Manager = MyTabManager.Pin();
	return Manager.IsValid() && !bIsClosing && Manager->IsForeground(*this);
}

void SDockTab::ActivateInParent(ETabActivationCause InActivationCause)
{
	if (const TSharedPtr<FTabManager> Manager = MyTabManager.Pin())
	{
		Manager->TryInvokeTab(LayoutIdentifier, false);
	}
}

TSharedPtr<SWindow> SDockTab::GetParentWindow() const
{
	const TSharedPtr<FTabManager> Manager = MyTabManager.Pin();
	return Manager.IsValid() ? Manager->GetTabWindow(*this) : nullptr;
}

// Activates on press, not on release. A left press on the close button is handled by that button
// first, so it does not bubble up to here and bring the tab forward.
FReply SDockTab::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	ActivateInParent(ETabActivationCause::UserClickedOnTab);
	return FReply::Handled();
}

// Returns true only if the tab was closed by this call. It returns false when bIsClosing is
// already set or when OnCanCloseTab refuses; an unbound OnCanCloseTab counts as consent.
bool SDockTab::RequestCloseTab()
{
	if (bIsClosing)
	{
		return false;
	}
	if (OnCanCloseTab.IsBound() && !OnCanCloseTab.Execute())
	{
		return false;
	}
	// This reference keeps the tab alive to the end of the method: the manager may drop its own
	// references in CloseTab, while the lines below still write a member and pass the tab to
	// OnTabClosed.
	TSharedRef<SDockTab> Self = StaticCastSharedRef<SDockTab>(AsShared());
	if (const TSharedPtr<FTabManager> Manager = MyTabManager.Pin())
	{
		Manager->CloseTab(*this);
	}
	bIsClosing = true;
	OnTabClosed.ExecuteIfBound(Self);
	return true;
}

void SDockingTabStack::Construct(const FArguments& InArgs)
{
	ChildSlot
	[
		SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()
		[
			SAssignNew(TabWellBorder, SBorder).BorderImage(FAppStyle::Get().GetBrush("Brushes.Recessed")).Padding(FMargin(2.0f, 2.0f, 2.0f, 0.0f))
			.AddMetaData<FTagMetaData>(FName(TEXT("DockingTabStack.TabWell")))
			[
				SAssignNew(TabWell, SHorizontalBox)
			]
		]
		+ SVerticalBox::Slot().FillHeight(1.0f)
		[
			SAssignNew(ContentArea, SBorder).BorderImage(FAppStyle::Get().GetBrush("Brushes.Panel")).Padding(0.0f)
		]
	];
}

void SDockingTabStack::ShowTabs(const TArray<TSharedRef<SDockTab>>& OpenTabs, const TSharedPtr<SDockTab>& Foreground, bool bHideTabWell)
{
	// The row is rebuilt from scratch on each call, so the slots follow the order of OpenTabs and
	// a closed tab leaves none behind.
	TabWell->ClearChildren();
	for (const TSharedRef<SDockTab>& Tab : OpenTabs)
	{
		TabWell->AddSlot().AutoWidth().Padding(FMargin(0.0f, 0.0f, 2.0f, 0.0f))[Tab];
	}
	TabWellBorder->SetVisibility(bHideTabWell || OpenTabs.IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible);
	// No front tab means the null widget, which empties the area rather than leaving the last
	// content on show.
	const TSharedRef<SWidget> Shown = Foreground.IsValid() ? Foreground->GetContent() : SNullWidget::NullWidget;
	// The content is reattached only when it differs from what is shown, so a call that merely
	// changes the row leaves the content widget in place.
	if (ShownContent.Pin() != Shown)
	{
		ContentArea->SetContent(Shown);
		ShownContent = Shown;
	}
}
