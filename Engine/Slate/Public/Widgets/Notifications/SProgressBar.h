/*
 * Draws a bar whose filled part follows the Percent attribute. Construct and the setters only
 * store attributes, and a bound Percent lets the bar follow a running task without further calls.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateTypes.h"

// An unscoped enum outside any class, so names such as LeftToRight are global and must not be
// declared again by code that includes this header.
enum EProgressBarFillType : uint8
{
	LeftToRight,
	RightToLeft,
	FillFromCenter,
	TopToBottom,
	BottomToTop
};

// A bar filled to a fraction between 0 and 1; an unset fraction shows a moving marquee.
class SProgressBar : public SLeafWidget
{
public:
	// Percent gets no default, so a bar built without it starts unset and shows the marquee.
	SLATE_BEGIN_ARGS(SProgressBar)
		: _Style(nullptr), _BarFillType(LeftToRight), _FillColorAndOpacity(FLinearColor(0.0f, 0.44f, 0.88f, 1.0f))
		{
		}
		SLATE_STYLE_ARGUMENT(FProgressBarStyle, Style)
		SLATE_ARGUMENT(EProgressBarFillType, BarFillType)
		SLATE_ATTRIBUTE(TOptional<float>, Percent)
		SLATE_ATTRIBUTE(FSlateColor, FillColorAndOpacity)
		SLATE_ATTRIBUTE(FVector2D, BorderPadding)
		SLATE_ATTRIBUTE(const FSlateBrush*, BackgroundImage)
		SLATE_ATTRIBUTE(const FSlateBrush*, FillImage)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	// Passing an empty TOptional brings the marquee back.
	void SetPercent(const TAttribute<TOptional<float>>& InPercent) { Percent = InPercent; }
	// Check that the result is set before reading its value.
	TOptional<float> GetPercent() const { return Percent.Get(); }
	void SetFillColorAndOpacity(const TAttribute<FSlateColor>& InColor) { FillColorAndOpacity = InColor; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	const FProgressBarStyle* Style = nullptr;
	TAttribute<TOptional<float>> Percent;
	TAttribute<FSlateColor> FillColorAndOpacity;
	// Neither brush pointer owns its brush.
	TAttribute<const FSlateBrush*> BackgroundImage;
	TAttribute<const FSlateBrush*> FillImage;
};
