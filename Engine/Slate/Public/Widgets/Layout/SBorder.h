/*
 * Draws a brush behind one child and keeps delegates for mouse events on it. Construct takes the
 * declarative arguments, and the setters can replace many of the same values later. Content,
 * alignment and padding live in the inherited ChildSlot, while brush, tint and size scale are
 * attributes of the border itself. The getters for brush and tint evaluate their attribute at each
 * call, so a bound function is asked every time.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateColor.h"

// A brush drawn behind one child, with padding and alignment; it sets the foreground of its content.
class SBorder : public SCompoundWidget
{
public:
	// Padding starts at 2 units on each side, where SBox starts at 0; pass a zero margin when the
	// content must touch the edge.
	SLATE_BEGIN_ARGS(SBorder)
		: _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _Padding(FMargin(2.0f)), _ContentScale(FVector2D(1.0, 1.0)),
		  _DesiredSizeScale(FVector2D(1.0, 1.0)), _ColorAndOpacity(FLinearColor::White), _BorderBackgroundColor(FLinearColor::White),
		  _ForegroundColor(FSlateColor::UseForeground()), _ShowEffectWhenDisabled(true)
		{
		}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_EVENT(FPointerEventHandler, OnMouseButtonDown)
		SLATE_EVENT(FPointerEventHandler, OnMouseButtonUp)
		SLATE_EVENT(FPointerEventHandler, OnMouseMove)
		SLATE_EVENT(FPointerEventHandler, OnMouseDoubleClick)
		SLATE_ATTRIBUTE(const FSlateBrush*, BorderImage)
		SLATE_ATTRIBUTE(FVector2D, ContentScale)
		SLATE_ATTRIBUTE(FVector2D, DesiredSizeScale)
		SLATE_ATTRIBUTE(FLinearColor, ColorAndOpacity)
		SLATE_ATTRIBUTE(FSlateColor, BorderBackgroundColor)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ARGUMENT(bool, ShowEffectWhenDisabled)
		SLATE_ARGUMENT(bool, FlipForRightToLeftFlowDirection)
	SLATE_END_ARGS()

	SBorder();
	void Construct(const FArguments& InArgs);

	void SetContent(const TSharedRef<SWidget>& InContent) { ChildSlot.AttachWidget(InContent); }
	const TSharedRef<SWidget>& GetContent() const { return ChildSlot.GetWidget(); }
	// Puts the shared null widget in the slot instead of leaving it without one, so GetContent
	// still has a valid reference to return.
	void ClearContent() { ChildSlot.AttachWidget(SNullWidget::NullWidget); }
	void SetBorderBackgroundColor(const TAttribute<FSlateColor>& InColor) { BorderBackgroundColor = InColor; }
	FSlateColor GetBorderBackgroundColor() const { return BorderBackgroundColor.Get(); }
	void SetDesiredSizeScale(const TAttribute<FVector2D>& InScale) { DesiredSizeScale = InScale; }
	void SetHAlign(EHorizontalAlignment HAlign) { ChildSlot.SetHorizontalAlignment(HAlign); }
	void SetVAlign(EVerticalAlignment VAlign) { ChildSlot.SetVerticalAlignment(VAlign); }
	void SetPadding(const TAttribute<FMargin>& InPadding) { ChildSlot.SetPadding(InPadding); }
	void SetBorderImage(const TAttribute<const FSlateBrush*>& InBorderImage) { BorderImage = InBorderImage; }
	// The result is a raw pointer and can be null, so check it before use.
	const FSlateBrush* GetBorderImage() const { return BorderImage.Get(); }

	// The four mouse overrides pair with the four handler fields below. The returned FReply tells
	// Slate whether the event was handled; an unhandled one goes on to the parent widget.
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	// Returns the highest layer id used, so that later elements can be painted above it.
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	// Does not own the brush, which must live as long as it can be painted.
	TAttribute<const FSlateBrush*> BorderImage;
	TAttribute<FSlateColor> BorderBackgroundColor = FSlateColor(FLinearColor::White);
	TAttribute<FVector2D> DesiredSizeScale = FVector2D(1.0, 1.0);
	bool bShowDisabledEffect = true;
	FPointerEventHandler MouseButtonDownHandler;
	FPointerEventHandler MouseButtonUpHandler;
	FPointerEventHandler MouseMoveHandler;
	FPointerEventHandler MouseDoubleClickHandler;
};
