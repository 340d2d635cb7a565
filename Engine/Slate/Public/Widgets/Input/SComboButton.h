#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateTypes.h"
#include "Framework/Application/IMenu.h"

DECLARE_DELEGATE_RetVal(TSharedRef<SWidget>, FOnGetContent)
DECLARE_DELEGATE_OneParam(FOnIsOpenChanged, bool)
DECLARE_DELEGATE(FOnComboBoxOpened)

// A button that opens a menu below itself. With OnGetMenuContent the menu is built each time it opens;
// otherwise the fixed MenuContent is shown.
class SComboButton : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SComboButton)
		: _ComboButtonStyle(nullptr), _ButtonStyle(nullptr), _HasDownArrow(true), _IsFocusable(true), _MenuPlacement(MenuPlacement_ComboBox),
		  _HAlign(HAlign_Fill), _VAlign(VAlign_Center), _CollapseMenuOnParentFocus(false)
		{
		}
		SLATE_STYLE_ARGUMENT(FComboButtonStyle, ComboButtonStyle)
		SLATE_STYLE_ARGUMENT(FButtonStyle, ButtonStyle)
		SLATE_NAMED_SLOT(FArguments, ButtonContent)
		SLATE_NAMED_SLOT(FArguments, MenuContent)
		SLATE_EVENT(FOnGetContent, OnGetMenuContent)
		SLATE_EVENT(FOnIsOpenChanged, OnMenuOpenChanged)
		SLATE_EVENT(FOnComboBoxOpened, OnComboBoxOpened)
		SLATE_ARGUMENT(bool, HasDownArrow)
		SLATE_ARGUMENT(bool, IsFocusable)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ATTRIBUTE(FSlateColor, ButtonColorAndOpacity)
		SLATE_ATTRIBUTE(FMargin, ContentPadding)
		SLATE_ATTRIBUTE(EMenuPlacement, MenuPlacement)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ARGUMENT(bool, CollapseMenuOnParentFocus)
	SLATE_END_ARGS()

	SComboButton();
	~SComboButton() override;
	void Construct(const FArguments& InArgs);

	bool IsOpen() const { return OpenMenu.IsValid(); }
	void SetIsOpen(bool bInIsOpen, bool bFocusMenu = true, int32 FocusUserIndex = 0);
	void SetMenuContent(const TSharedRef<SWidget>& InMenuContent) { MenuContent = InMenuContent; }
	void SetOnGetMenuContent(FOnGetContent InOnGetMenuContent) { OnGetMenuContent = InOnGetMenuContent; }
	void SetButtonContent(const TSharedRef<SWidget>& InButtonContent);
	TSharedPtr<SWidget> GetMenuContent() const { return ShownMenuContent; }
	TSharedPtr<SButton> GetButton() const { return Button; }

protected:
	void ConstructComboButton(const FArguments& InArgs);
	virtual FReply OnButtonClicked();
	// Called as the menu opens, before its content is shown (the combo box refreshes its rows here).
	virtual void OnMenuOpening() {}
	void HandleMenuDismissed(TSharedRef<IMenu> Menu);

	const FComboButtonStyle* Style = nullptr;
	TSharedPtr<SButton> Button;
	TSharedPtr<SWidget> MenuContent;
	TSharedPtr<SWidget> ShownMenuContent;
	TSharedPtr<IMenu> OpenMenu;
	FOnGetContent OnGetMenuContent;
	FOnIsOpenChanged OnMenuOpenChanged;
	FOnComboBoxOpened OnComboBoxOpened;
	// With the combo-box placement the open menu is at least as wide as the button, as a combo's list is.
	TAttribute<EMenuPlacement> MenuPlacement = MenuPlacement_ComboBox;
	TSharedPtr<class SBox> ButtonContentBox;
};
