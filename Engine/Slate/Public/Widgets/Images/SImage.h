/*
 * Declares a leaf widget that draws one brush with a tint and an optional size override, and can
 * hand mouse presses to a handler. Brush, tint and size are attributes, so each may be a fixed
 * value or a binding that is evaluated whenever it is read; the setters replace the whole
 * attribute, binding included.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateColor.h"

// A brush at its image size (or stretched to its area when its parent gives it more).
class SImage : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SImage) : _Image(nullptr), _ColorAndOpacity(FLinearColor::White), _FlipForRightToLeftFlowDirection(false) {}
		SLATE_ATTRIBUTE(const FSlateBrush*, Image)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
		SLATE_ATTRIBUTE(TOptional<FVector2D>, DesiredSizeOverride)
		SLATE_ARGUMENT(bool, FlipForRightToLeftFlowDirection)
		SLATE_EVENT(FPointerEventHandler, OnMouseButtonDown)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void SetImage(const TAttribute<const FSlateBrush*>& InImage) { Image = InImage; }
	// Evaluates the attribute on each call, so a bound image can give another brush next time. The
	// result is null while the default argument is still in place.
	const FSlateBrush* GetImage() const { return Image.Get(); }
	void SetColorAndOpacity(const TAttribute<FSlateColor>& InColorAndOpacity) { ColorAndOpacity = InColorAndOpacity; }
	void SetColorAndOpacity(FLinearColor InColorAndOpacity) { ColorAndOpacity = FSlateColor(InColorAndOpacity); }
	void SetDesiredSizeOverride(const TAttribute<TOptional<FVector2D>>& InOverride) { DesiredSizeOverride = InOverride; }
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	// Holds a bare pointer and owns nothing: whoever supplies the brush must keep it alive as long
	// as the widget may paint it.
	TAttribute<const FSlateBrush*> Image;
	TAttribute<FSlateColor> ColorAndOpacity;
	TAttribute<TOptional<FVector2D>> DesiredSizeOverride;
	FPointerEventHandler OnMouseButtonDownHandler;
};
