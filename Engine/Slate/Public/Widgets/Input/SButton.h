/*
 * Declares a border that turns pointer and keyboard input into a call of a click delegate. The
 * input handlers and ExecuteOnClick share a pressed flag, the chosen click method and the style,
 * while the private helpers supply the border brush and padding for the current state. Three small
 * enums name the moments at which a mouse, touch or button press may count as a click; the check
 * box takes the mouse one as an argument too.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateTypes.h"

// The handler has to return a reply, so this delegate has no ExecuteIfBound as a void one does:
// test IsBound before calling Execute.
DECLARE_DELEGATE_RetVal(FReply, FOnClicked)

namespace EButtonClickMethod
{
	// A plain enum inside a namespace: its values need the EButtonClickMethod:: prefix, which
	// keeps this DownAndUp apart from the DownAndUp of the touch and press enums.
	enum Type : uint8
	{
		DownAndUp,
		MouseDown,
		MouseUp,
		PreciseClick
	};
}
namespace EButtonTouchMethod
{
	enum Type : uint8
	{
		DownAndUp,
		Down,
		PreciseTap
	};
}
namespace EButtonPressMethod
{
	enum Type : uint8
	{
		DownAndUp,
		ButtonPress,
		ButtonRelease
	};
}

// A clickable border: pressing and releasing the left button over it (or Enter/Space while it has focus)
// calls OnClicked.
class SButton : public SBorder
{
public:
	// With nothing set, a button waits for both press and release, can take focus, lets its
	// content fill it and scales by 1 x 1. A null style means that the caller gave none.
	SLATE_BEGIN_ARGS(SButton)
		: _Content(), _ButtonStyle(nullptr), _TextStyle(nullptr), _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _ClickMethod(EButtonClickMethod::DownAndUp),
		  _TouchMethod(EButtonTouchMethod::DownAndUp), _PressMethod(EButtonPressMethod::DownAndUp), _DesiredSizeScale(FVector2D(1.0, 1.0)),
		  _ContentScale(FVector2D(1.0, 1.0)), _ButtonColorAndOpacity(FLinearColor::White), _ForegroundColor(FSlateColor::UseStyle()), _IsFocusable(true)
		{
		}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_STYLE_ARGUMENT(FButtonStyle, ButtonStyle)
		SLATE_STYLE_ARGUMENT(FTextBlockStyle, TextStyle)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, ContentPadding)
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_EVENT(FOnClicked, OnClicked)
		SLATE_EVENT(FSimpleDelegate, OnPressed)
		SLATE_EVENT(FSimpleDelegate, OnReleased)
		SLATE_EVENT(FSimpleDelegate, OnHovered)
		SLATE_EVENT(FSimpleDelegate, OnUnhovered)
		SLATE_ARGUMENT(EButtonClickMethod::Type, ClickMethod)
		SLATE_ARGUMENT(EButtonTouchMethod::Type, TouchMethod)
		SLATE_ARGUMENT(EButtonPressMethod::Type, PressMethod)
		SLATE_ATTRIBUTE(FVector2D, DesiredSizeScale)
		SLATE_ATTRIBUTE(FVector2D, ContentScale)
		SLATE_ATTRIBUTE(FSlateColor, ButtonColorAndOpacity)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ARGUMENT(bool, IsFocusable)
	SLATE_END_ARGS()

	SButton();
	void Construct(const FArguments& InArgs);

	bool IsPressed() const { return bIsPressed; }
	// Replaces the content, since a border has a single child slot; a second call does not add a
	// second widget.
	void SetContent(const TSharedRef<SWidget>& InContent) { ChildSlot.AttachWidget(InContent); }
	void SetContentPadding(const TAttribute<FMargin>& InContentPadding) { ContentPadding = InContentPadding; }
	void SetOnClicked(FOnClicked InOnClicked) { OnClicked = InOnClicked; }
	void SetButtonStyle(const FButtonStyle* InButtonStyle);
	// Changes the stored method and nothing else: a press already under way keeps its bIsPressed
	// value.
	void SetClickMethod(EButtonClickMethod::Type InClickMethod) { ClickMethod = InClickMethod; }

	// Focus and interaction are separate questions. A button made with IsFocusable false stays
	// interactable while it is enabled, but it does not take focus, which the keyboard needs to
	// reach it.
	bool SupportsKeyboardFocus() const override { return bIsFocusable; }
	bool IsInteractable() const override { return IsEnabled(); }
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseLeave(const FPointerEvent& MouseEvent) override;
	// Capture can be taken away between press and release, and then the button-up may go
	// elsewhere; a press has to be able to end here too.
	void OnMouseCaptureLost() override;
	void OnFocusLost(const FFocusEvent& InFocusEvent) override;

	// Runs the click as a press and release would (the test driver and the keyboard use it).
	FReply ExecuteOnClick();

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	const FSlateBrush* GetBorderForState() const;
	FMargin GetCombinedPadding() const;
	void Press();
	void Release();

	// Points at a style owned elsewhere, which must stay alive while the button uses it; do not
	// pass the address of a temporary.
	const FButtonStyle* Style = nullptr;
	TAttribute<FMargin> ContentPadding;
	TAttribute<FSlateColor> ButtonForegroundColor;
	FOnClicked OnClicked;
	FSimpleDelegate OnPressed;
	FSimpleDelegate OnReleased;
	FSimpleDelegate OnHovered;
	FSimpleDelegate OnUnhovered;
	EButtonClickMethod::Type ClickMethod = EButtonClickMethod::DownAndUp;
	bool bIsFocusable = true;
	bool bIsPressed = false;
};
