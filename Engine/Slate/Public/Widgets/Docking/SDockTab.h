#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SNullWidget.h"
#include "Framework/Docking/TabManager.h"

class SBorder;
class SWindow;
struct FSlateBrush;

enum class ETabRole : uint8
{
	MajorTab,
	PanelTab,
	NomadTab,
	DocumentTab,
	NumRoles
};

// A dockable tab. The widget itself is the tab in its stack's tab well (icon, label, and a close button that shows
// while the pointer is over the tab or the tab is in front); its content is shown by the stack while the tab is in
// front. A click on the tab brings it forward.
class SDockTab : public SCompoundWidget
{
public:
	DECLARE_DELEGATE_OneParam(FOnTabClosedCallback, TSharedRef<SDockTab>)
	DECLARE_DELEGATE_RetVal(bool, FCanCloseTab)

	SLATE_BEGIN_ARGS(SDockTab) : _TabRole(ETabRole::PanelTab), _ShouldAutosize(false) {}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(ETabRole, TabRole)
		SLATE_ATTRIBUTE(FText, Label)
		SLATE_EVENT(FOnTabClosedCallback, OnTabClosed)
		SLATE_EVENT(FCanCloseTab, OnCanCloseTab)
		SLATE_ARGUMENT(bool, ShouldAutosize)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	void SetContent(TSharedRef<SWidget> InContent);
	TSharedRef<SWidget> GetContent() const { return Content; }
	ETabRole GetTabRole() const { return TabRole; }
	ETabRole GetVisualTabRole() const { return TabRole; }
	FText GetTabLabel() const { return Label.Get(); }
	void SetLabel(const TAttribute<FText>& InTabLabel) { Label = InTabLabel; }
	const FSlateBrush* GetTabIcon() const { return TabIcon; }
	void SetTabIcon(const TAttribute<const FSlateBrush*> InTabIcon) { TabIcon = InTabIcon.Get(); }
	void SetTabToolTipWidget(const FText& InToolTipText);
	const FTabId GetLayoutIdentifier() const { return LayoutIdentifier; }
	void SetLayoutIdentifier(const FTabId& TabId) { LayoutIdentifier = TabId; }
	void SetOnTabClosed(const FOnTabClosedCallback& InDelegate) { OnTabClosed = InDelegate; }
	void SetCanCloseTab(const FCanCloseTab& InDelegate) { OnCanCloseTab = InDelegate; }
	TSharedPtr<FTabManager> GetTabManagerPtr() const { return MyTabManager.Pin(); }

	// Whether the tab is shown and in front of the others of its stack.
	bool IsForeground() const;
	bool IsActive() const { return IsForeground(); }
	void ActivateInParent(ETabActivationCause InActivationCause);
	void DrawAttention() { ActivateInParent(ETabActivationCause::SetDirectly); }
	TSharedPtr<SWindow> GetParentWindow() const;
	// Closes the tab unless OnCanCloseTab refuses; returns whether it closed.
	bool RequestCloseTab();

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

private:
	friend class FTabManager;
	friend class FGlobalTabmanager;

	const FSlateBrush* GetTabBackground() const;

	TSharedRef<SWidget> Content = SNullWidget::NullWidget;
	TAttribute<FText> Label;
	const FSlateBrush* TabIcon = nullptr;
	ETabRole TabRole = ETabRole::PanelTab;
	FTabId LayoutIdentifier;
	FOnTabClosedCallback OnTabClosed;
	FCanCloseTab OnCanCloseTab;
	TWeakPtr<FTabManager> MyTabManager;
	bool bIsClosing = false;
};
