#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// A block of one colour, filling its area; its desired size is Size. The colour is read at every paint.
class SColorBlock : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SColorBlock) : _Color(FLinearColor::White), _ColorIsHSV(false), _Size(FVector2D(16.0, 16.0)) {}
		SLATE_ATTRIBUTE(FLinearColor, Color)
		// The colour holds hue (degrees), saturation and value in R, G and B.
		SLATE_ATTRIBUTE(bool, ColorIsHSV)
		SLATE_ATTRIBUTE(FVector2D, Size)
		SLATE_EVENT(FPointerEventHandler, OnMouseButtonDown)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override { return Size.Get(); }
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	TAttribute<FLinearColor> Color;
	TAttribute<bool> ColorIsHSV;
	TAttribute<FVector2D> Size;
	FPointerEventHandler OnMouseButtonDownHandler;
};
