/*
 * Describes where a widget sits through three values: its size in local units, its top-left corner
 * in window pixels and the scale between the two. MakeRoot starts a chain, and MakeChild folds the
 * parent's position and scale into the child, so a geometry keeps no link to its parent and goes
 * stale if the parent moves. Conversions, bounds and hit tests derive from those values, and the
 * paint geometry methods copy them, shifted or resized, for drawing.
 */
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "Layout/SlateRect.h"
#include "Rendering/SlateRenderTransform.h"

class SWidget;
struct FArrangedWidget;

// Where a widget is drawn: its absolute (window pixel) position, its size in its own Slate units and the
// scale from those units to pixels (the application scale times any layout scale on the way down).
struct FPaintGeometry
{
	FVector2D DrawPosition = FVector2D(0, 0);
	FVector2D DrawSize = FVector2D(0, 0);
	float DrawScale = 1.0f;

	FPaintGeometry() = default;
	FPaintGeometry(const FVector2D& InPosition, const FVector2D& InSize, float InScale) : DrawPosition(InPosition), DrawSize(InSize), DrawScale(InScale) {}
	FVector2D GetLocalSize() const { return DrawSize; }
	// The position is already in pixels, so only the size is scaled: position (100, 50), size (20,
	// 10) and scale 2 give a rectangle from (100, 50) to (140, 70).
	FSlateRect GetRect() const { return FSlateRect(DrawPosition, DrawPosition + DrawSize * DrawScale); }
};

class FGeometry
{
public:
	FGeometry() = default;
	FGeometry(const FVector2D& InAbsolutePosition, const FVector2D& InLocalSize, float InScale)
		: Size(InLocalSize), AbsolutePosition(InAbsolutePosition), Scale(InScale)
	{
	}

	static FGeometry MakeRoot(const FVector2D& LocalSize, float Scale = 1.0f, const FVector2D& AbsolutePosition = FVector2D(0, 0))
	{
		return FGeometry(AbsolutePosition, LocalSize, Scale);
	}

	// A child placed at an offset in this geometry's local units, with its own local size.
	FGeometry MakeChild(const FVector2D& LocalOffset, const FVector2D& LocalSize, float ChildScale = 1.0f) const
	{
		// LocalSize is divided by ChildScale so that the child's own scale doesn't change the
		// pixels it covers. With Scale 2, LocalSize (100, 40) and ChildScale 0.5, the child gets
		// Size (200, 80) at Scale 1, still 200 by 80 pixels. ChildScale must not be zero.
		return FGeometry(AbsolutePosition + LocalOffset * Scale, LocalSize / ChildScale, Scale * ChildScale);
	}

	// The same, as an arranged widget (defined in Layout/ArrangedWidget.h).
	FArrangedWidget MakeChild(const TSharedRef<SWidget>& ChildWidget, const FVector2D& ChildOffset, const FVector2D& LocalSize, float ChildScale = 1.0f) const;

	const FVector2D& GetLocalSize() const { return Size; }
	const FVector2D& GetAbsolutePosition() const { return AbsolutePosition; }
	FVector2D GetAbsoluteSize() const { return Size * Scale; }
	FVector2D GetAbsolutePositionAtCoordinates(const FVector2D& NormalCoordinates) const
	{
		return AbsolutePosition + FVector2D(Size.X * NormalCoordinates.X, Size.Y * NormalCoordinates.Y) * Scale;
	}
	float GetAccumulatedLayoutTransformScale() const { return Scale; }
	float GetAccumulatedRenderTransformScale() const { return Scale; }
	// Local units to window pixels: the scale, then the absolute position.
	FSlateRenderTransform GetAccumulatedRenderTransform() const { return FSlateRenderTransform(Scale, AbsolutePosition); }
	FSlateRenderTransform GetAccumulatedLayoutTransform() const { return GetAccumulatedRenderTransform(); }

	// Undoes LocalToAbsolute, so Scale must not be zero.
	FVector2D AbsoluteToLocal(const FVector2D& AbsoluteCoordinate) const { return (AbsoluteCoordinate - AbsolutePosition) / Scale; }
	FVector2D LocalToAbsolute(const FVector2D& LocalCoordinate) const { return AbsolutePosition + LocalCoordinate * Scale; }
	bool IsUnderLocation(const FVector2D& AbsoluteCoordinate) const { return GetLayoutBoundingRect().ContainsPoint(AbsoluteCoordinate); }
	FSlateRect GetLayoutBoundingRect() const { return FSlateRect(AbsolutePosition, AbsolutePosition + GetAbsoluteSize()); }
	FSlateRect GetRenderBoundingRect() const { return GetLayoutBoundingRect(); }

	FPaintGeometry ToPaintGeometry() const { return FPaintGeometry(AbsolutePosition, Size, Scale); }
	FPaintGeometry ToPaintGeometry(const FVector2D& LocalSize, const FVector2D& LocalOffset) const
	{
		return FPaintGeometry(AbsolutePosition + LocalOffset * Scale, LocalSize, Scale);
	}
	FPaintGeometry ToOffsetPaintGeometry(const FVector2D& LocalOffset) const { return ToPaintGeometry(Size, LocalOffset); }
	FPaintGeometry ToInflatedPaintGeometry(const FVector2D& InflateAmount) const
	{
		// The corner moves out by one InflateAmount and the size grows by two, which keeps the
		// centre in place. At Scale 2, inflating by 3 units adds 6 pixels on each side.
		return FPaintGeometry(AbsolutePosition - InflateAmount * Scale, Size + InflateAmount * 2.0, Scale);
	}

	bool operator==(const FGeometry& Other) const { return Size == Other.Size && AbsolutePosition == Other.AbsolutePosition && Scale == Other.Scale; }
	FString ToString() const;

	FVector2D Size = FVector2D(0, 0);
	FVector2D AbsolutePosition = FVector2D(0, 0);
	float Scale = 1.0f;
};
