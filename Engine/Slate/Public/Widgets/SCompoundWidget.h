/*
 * Provides the base for widgets that wrap a single piece of content. ChildSlot is the shared
 * state: GetChildren hands it to whoever walks the tree, and the size, arrange and paint overrides
 * can be overridden again by a subclass that needs its own behaviour. Scale, tint and foreground
 * are attributes, so each getter evaluates a bound delegate at the time of the call.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"
#include "Styling/SlateColor.h"

// A widget made of other widgets through its one ChildSlot.
class SCompoundWidget : public SWidget
{
public:
	// The pointer refers to a member, so it is valid only while the widget lives and must not be
	// deleted by the caller.
	FChildren* GetChildren() override { return &ChildSlot; }
	float GetRelativeLayoutScale(int32 ChildIndex, float LayoutScaleMultiplier) const override { return 1.0f; }

	FVector2D GetContentScale() const { return ContentScale.Get(); }
	void SetContentScale(const TAttribute<FVector2D>& InContentScale) { ContentScale = InContentScale; }
	FLinearColor GetColorAndOpacity() const { return ColorAndOpacity.Get(); }
	void SetColorAndOpacity(const TAttribute<FLinearColor>& InColorAndOpacity) { ColorAndOpacity = InColorAndOpacity; }
	void SetForegroundColor(const TAttribute<FSlateColor>& InForegroundColor) { ForegroundColor = InForegroundColor; }
	FSlateColor GetForegroundColor() const { return ForegroundColor.Get(); }

protected:
	SCompoundWidget();

	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	// Paints the arranged children in order, each on top of the previous ones.
	int32 PaintArrangedChildren(const FPaintArgs& Args, const FArrangedChildren& ArrangedChildren, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const;

	FCompoundWidgetOneChildSlot ChildSlot;
	// A scale of (1, 1) is neutral: multiplying a size by it changes nothing.
	TAttribute<FVector2D> ContentScale = FVector2D(1.0, 1.0);
	// White is the neutral tint, since multiplying a colour by 1 in each channel leaves it as it
	// was.
	TAttribute<FLinearColor> ColorAndOpacity = FLinearColor::White;
	// UseForeground is no colour of its own but refers to the foreground inherited through the
	// widget style.
	TAttribute<FSlateColor> ForegroundColor = FSlateColor::UseForeground();
};
