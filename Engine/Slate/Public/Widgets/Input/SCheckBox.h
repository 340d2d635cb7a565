/*
 * Declares a toggle that reads a three-valued state and has a brush for each value. The input
 * handlers and ToggleCheckedState carry the user's changes, which are reported through
 * OnCheckStateChanged; with a bound state the owner must store the reported value, or the next
 * read gives the old one again. SetIsChecked and the image setters just write their fields and
 * report nothing.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateTypes.h"
#include "Widgets/Input/SButton.h"

DECLARE_DELEGATE_OneParam(FOnCheckStateChanged, ECheckBoxState)

// A check box with three states. A click moves checked to unchecked, and unchecked or undetermined to
// checked; a bound state is left to its owner, an unbound one is kept by the box.
class SCheckBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SCheckBox)
		: _Content(), _Style(nullptr), _Type(), _OnCheckStateChanged(), _IsChecked(ECheckBoxState::Unchecked), _HAlign(HAlign_Fill),
		  _CheckBoxContentUsesAutoWidth(true), _ClickMethod(EButtonClickMethod::DownAndUp), _IsFocusable(true)
		{
			// Null stands for an image the caller did not give. The three are independent, so a
			// caller may replace the picture of one state and leave the others.
			_UncheckedImage = nullptr;
			_CheckedImage = nullptr;
			_UndeterminedImage = nullptr;
		}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_STYLE_ARGUMENT(FCheckBoxStyle, Style)
		SLATE_ARGUMENT(TOptional<ESlateCheckBoxType::Type>, Type)
		SLATE_EVENT(FOnCheckStateChanged, OnCheckStateChanged)
		SLATE_ATTRIBUTE(ECheckBoxState, IsChecked)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(bool, CheckBoxContentUsesAutoWidth)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ARGUMENT(EButtonClickMethod::Type, ClickMethod)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ATTRIBUTE(FSlateColor, BorderBackgroundColor)
		SLATE_ARGUMENT(bool, IsFocusable)
		SLATE_ARGUMENT(const FSlateBrush*, UncheckedImage)
		SLATE_ARGUMENT(const FSlateBrush*, CheckedImage)
		SLATE_ARGUMENT(const FSlateBrush*, UndeterminedImage)
	SLATE_END_ARGS()

	SCheckBox();
	void Construct(const FArguments& InArgs);

	// Undetermined gives false here as well, so a false result does not prove that the box is
	// unchecked. Use GetCheckedState to tell the three states apart.
	bool IsChecked() const { return IsCheckboxChecked.Get() == ECheckBoxState::Checked; }
	ECheckBoxState GetCheckedState() const { return IsCheckboxChecked.Get(); }
	// Replaces the whole attribute: passing a plain value to a box whose state was bound ends the
	// binding, and the box then keeps the state itself.
	void SetIsChecked(TAttribute<ECheckBoxState> InIsChecked) { IsCheckboxChecked = InIsChecked; }
	void ToggleCheckedState();
	void SetContent(const TSharedRef<SWidget>& InContent);
	void SetUncheckedImage(const FSlateBrush* Brush) { UncheckedImage = Brush; }
	void SetCheckedImage(const FSlateBrush* Brush) { CheckedImage = Brush; }
	void SetUndeterminedImage(const FSlateBrush* Brush) { UndeterminedImage = Brush; }

	bool SupportsKeyboardFocus() const override { return bIsFocusable; }
	bool IsInteractable() const override { return IsEnabled(); }
	FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	// Forgets a press whose release may never arrive here. The checked state stays as it was and
	// no event fires.
	void OnMouseCaptureLost() override { bIsPressed = false; }
	bool IsPressed() const { return bIsPressed; }

private:
	const FSlateBrush* GetCheckImage() const;
	void BuildContent(const TSharedRef<SWidget>& InContent);

	const FCheckBoxStyle* Style = nullptr;
	// When bound, each Get asks the owner, so two reads in a row may differ; when unbound, this is
	// the one place where the state is kept.
	TAttribute<ECheckBoxState> IsCheckboxChecked;
	FOnCheckStateChanged OnCheckStateChanged;
	// These three brushes are not owned and must outlive the box or be replaced before they go
	// away.
	const FSlateBrush* UncheckedImage = nullptr;
	const FSlateBrush* CheckedImage = nullptr;
	const FSlateBrush* UndeterminedImage = nullptr;
	TAttribute<FMargin> PaddingOverride;
	EHorizontalAlignment HorizontalAlignment = HAlign_Fill;
	bool bCheckBoxContentUsesAutoWidth = true;
	bool bIsFocusable = true;
	bool bIsPressed = false;
	bool bIsToggleButton = false;
};
