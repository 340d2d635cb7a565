/*
 * Declares two leaf widgets that show ongoing work by painting one brush several times. Both take
 * their settings through Construct and offer no setters; the colour alone is an attribute and so
 * can change while the widget lives.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateBrush.h"

// A row of pieces that pulse in turn while something runs.
class SThrobber : public SLeafWidget
{
public:
	// One bit per motion, so motions combine with a bitwise or: VerticalAndOpacity is 1 | 4 = 5
	// and All is 1 | 2 | 4 = 7. A combination without a name, such as Horizontal | Opacity = 6,
	// has an integer type and needs a cast back to EAnimation.
	enum EAnimation : uint8
	{
		None = 0,
		Vertical = 1 << 0,
		Horizontal = 1 << 1,
		Opacity = 1 << 2,
		VerticalAndOpacity = Vertical | Opacity,
		All = Vertical | Horizontal | Opacity
	};

	SLATE_BEGIN_ARGS(SThrobber) : _PieceImage(nullptr), _NumPieces(3), _Animate(All) {}
		SLATE_ARGUMENT(const FSlateBrush*, PieceImage)
		SLATE_ARGUMENT(int32, NumPieces)
		SLATE_ARGUMENT(EAnimation, Animate)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	int32 GetNumPieces() const { return NumPieces; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	// By Slate's convention the result is the highest layer drawn on, which lets the caller stack
	// later elements above it.
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	// Not owned, and null unless the caller gives a brush; it must outlive the widget.
	const FSlateBrush* PieceImage = nullptr;
	int32 NumPieces = 3;
	EAnimation Animate = All;
	TAttribute<FSlateColor> ColorAndOpacity;
};

// A ring of dots that turns while something runs.
class SCircularThrobber : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SCircularThrobber) : _PieceImage(nullptr), _NumPieces(6), _Period(0.75f), _Radius(16.0f) {}
		SLATE_ARGUMENT(const FSlateBrush*, PieceImage)
		SLATE_ARGUMENT(int32, NumPieces)
		SLATE_ARGUMENT(float, Period)
		SLATE_ARGUMENT(float, Radius)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	const FSlateBrush* PieceImage = nullptr;
	int32 NumPieces = 6;
	float Period = 0.75f;
	float Radius = 16.0f;
	TAttribute<FSlateColor> ColorAndOpacity;
};
