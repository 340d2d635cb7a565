#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

class SBorder;
class SDockTab;
class SHorizontalBox;

// One stack of tabs: the tab well (a row of the open tabs) above the content of the tab in front. The tab manager
// tells it what to show; the stack itself holds no state of the layout.
class SDockingTabStack : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SDockingTabStack) {}
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	// Shows the tabs in the well (the well hidden when asked) and the front tab's content below it.
	void ShowTabs(const TArray<TSharedRef<SDockTab>>& OpenTabs, const TSharedPtr<SDockTab>& Foreground, bool bHideTabWell);

private:
	TSharedPtr<SHorizontalBox> TabWell;
	TSharedPtr<SBorder> TabWellBorder;
	TSharedPtr<SBorder> ContentArea;
	TWeakPtr<SWidget> ShownContent;
};
