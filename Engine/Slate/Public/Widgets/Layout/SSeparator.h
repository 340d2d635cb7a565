/*
 * Paints a single line from a brush, a colour and a thickness, and has no children. Thickness is
 * measured across the line, so for a horizontal separator it is the height.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateColor.h"

// A thin line across the available space.
class SSeparator : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SSeparator)
		: _SeparatorImage(nullptr), _Orientation(Orient_Horizontal), _Thickness(1.0f), _ColorAndOpacity(FSlateColor(FLinearColor(0.02f, 0.02f, 0.02f, 1.0f)))
		{
		}
		SLATE_ARGUMENT(const FSlateBrush*, SeparatorImage)
		SLATE_ARGUMENT(EOrientation, Orientation)
		SLATE_ARGUMENT(float, Thickness)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

protected:
	FVector2D ComputeDesiredSize(float) const override;
	// Returns the highest layer id used, so that later elements can go above the line.
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	// Not owned, and null unless a caller supplies a brush.
	const FSlateBrush* SeparatorImage = nullptr;
	EOrientation Orientation = Orient_Horizontal;
	float Thickness = 1.0f;
	TAttribute<FSlateColor> ColorAndOpacity;
};
