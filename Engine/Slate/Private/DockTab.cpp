#include "Widgets/Docking/SDockTab.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Text/STextBlock.h"
#include "Styling/AppStyle.h"

void SDockTab::Construct(const FArguments& InArgs)
{
	TabRole = InArgs._TabRole;
	Label = InArgs._Label;
	OnTabClosed = InArgs._OnTabClosed;
	OnCanCloseTab = InArgs._OnCanCloseTab;
	Content = InArgs._Content.Widget;
	// Only the foreground tab of an area takes room; the others wait collapsed behind it.
	SetVisibility(MakeAttributeLambda([this]() { return IsForeground() ? EVisibility::Visible : EVisibility::Collapsed; }));
	ChildSlot
	[
		SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()
		[
			SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("Brushes.Title")).Padding(FMargin(8.0f, 3.0f))
			[
				SNew(STextBlock).Text(MakeAttributeLambda([this]() { return GetTabLabel(); })).Font(FAppStyle::Get().GetFontStyle("NormalFont"))
			]
		]
		+ SVerticalBox::Slot().FillHeight(1.0f)
		[
			SAssignNew(ContentBorder, SBorder).BorderImage(FAppStyle::Get().GetBrush("Brushes.Panel")).Padding(0.0f)
			[
				Content
			]
		]
	];
}

void SDockTab::SetContent(TSharedRef<SWidget> InContent)
{
	Content = InContent;
	ContentBorder->SetContent(InContent);
}

bool SDockTab::IsForeground() const
{
	return FGlobalTabmanager::Get()->IsForeground(*this);
}

void SDockTab::ActivateInParent(ETabActivationCause InActivationCause)
{
	FGlobalTabmanager::Get()->TryInvokeTab(LayoutIdentifier, false);
}

TSharedPtr<SWindow> SDockTab::GetParentWindow() const
{
	return FGlobalTabmanager::Get()->GetTabWindow(*this);
}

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
	bIsClosing = true;
	TSharedRef<SDockTab> Self = StaticCastSharedRef<SDockTab>(AsShared());
	FGlobalTabmanager::Get()->CloseTab(*this);
	OnTabClosed.ExecuteIfBound(Self);
	return true;
}
