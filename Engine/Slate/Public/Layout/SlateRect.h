/*
 * Stores a rectangle as its four edges, with size, emptiness, hit and overlap tests computed from
 * them. Edges aren't reordered, so crossed ones count as empty and give a negative size.
 */
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

// An axis-aligned rectangle in absolute (window) space.
struct FSlateRect
{
	float Left = 0.0f;
	float Top = 0.0f;
	float Right = 0.0f;
	float Bottom = 0.0f;

	FSlateRect() = default;
	FSlateRect(float InLeft, float InTop, float InRight, float InBottom) : Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom) {}
	FSlateRect(const FVector2D& TopLeft, const FVector2D& BottomRight)
		: Left((float)TopLeft.X), Top((float)TopLeft.Y), Right((float)BottomRight.X), Bottom((float)BottomRight.Y)
	{
	}

	FVector2D GetTopLeft() const { return FVector2D(Left, Top); }
	FVector2D GetBottomRight() const { return FVector2D(Right, Bottom); }
	FVector2D GetSize() const { return FVector2D(Right - Left, Bottom - Top); }
	bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
	// Left and top edges are inside, right and bottom are outside, so a point on the border shared
	// by two adjacent rectangles belongs to just one.
	bool ContainsPoint(const FVector2D& Point) const { return Point.X >= Left && Point.X < Right && Point.Y >= Top && Point.Y < Bottom; }
	FSlateRect IntersectionWith(const FSlateRect& Other) const
	{
		FSlateRect Result(std::max(Left, Other.Left), std::max(Top, Other.Top), std::min(Right, Other.Right), std::min(Bottom, Other.Bottom));
		if (Result.IsEmpty())
		{
			// Rectangles that only touch land here too. The result is all zeros, so it doesn't
			// tell where they met.
			return FSlateRect();
		}
		return Result;
	}
	bool operator==(const FSlateRect& Other) const { return Left == Other.Left && Top == Other.Top && Right == Other.Right && Bottom == Other.Bottom; }
};
