#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SNullWidget.h"
#include "Framework/Docking/TabManager.h"

class SBorder;
class SWindow;

enum class ETabRole : uint8
{
	MajorTab,
	PanelTab,
	NomadTab,
	DocumentTab,
	NumRoles
};

// A dockable tab: its label strip above its content. The global tab manager shows it in the host's tab area
// (where only the foreground tab of the area is visible) or in a window of its own.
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
	const FTabId GetLayoutIdentifier() const { return LayoutIdentifier; }
	void SetLayoutIdentifier(const FTabId& TabId) { LayoutIdentifier = TabId; }
	void SetOnTabClosed(const FOnTabClosedCallback& InDelegate) { OnTabClosed = InDelegate; }
	void SetCanCloseTab(const FCanCloseTab& InDelegate) { OnCanCloseTab = InDelegate; }

	// Whether the tab is shown and on top of the others of its area (a tab in its own window always is).
	bool IsForeground() const;
	bool IsActive() const { return IsForeground(); }
	void ActivateInParent(ETabActivationCause InActivationCause);
	void DrawAttention() { ActivateInParent(ETabActivationCause::SetDirectly); }
	TSharedPtr<SWindow> GetParentWindow() const;
	// Closes the tab unless OnCanCloseTab refuses; returns whether it closed.
	bool RequestCloseTab();

private:
	friend class FGlobalTabmanager;

	TSharedRef<SWidget> Content = SNullWidget::NullWidget;
	TSharedPtr<SBorder> ContentBorder;
	TAttribute<FText> Label;
	ETabRole TabRole = ETabRole::PanelTab;
	FTabId LayoutIdentifier;
	FOnTabClosedCallback OnTabClosed;
	FCanCloseTab OnCanCloseTab;
	bool bIsClosing = false;
};
