/*
 * Describes half-open areas by two corners and derives size, overlap and containment from them.
 * The constructors store the corners as given, so a side can be negative, and IsEmpty counts that
 * as empty.
 */
#pragma once

#include "CoreTypes.h"
#include "Math/IntPoint.h"

// A rectangle of whole numbers: Min is inside, Max is just outside.
struct FIntRect
{
	FIntPoint Min;
	FIntPoint Max;

	constexpr FIntRect() = default;
	constexpr FIntRect(int32 X0, int32 Y0, int32 X1, int32 Y1) : Min(X0, Y0), Max(X1, Y1) {}
	constexpr FIntRect(FIntPoint InMin, FIntPoint InMax) : Min(InMin), Max(InMax) {}

	int32 Width() const { return Max.X - Min.X; }
	int32 Height() const { return Max.Y - Min.Y; }
	int32 Area() const { return Width() * Height(); }
	FIntPoint Size() const { return FIntPoint(Width(), Height()); }
	// Integer halving drops the fraction: (0, 0) to (5, 4) has its center at (2, 2).
	FIntPoint GetCenter() const { return FIntPoint((Min.X + Max.X) / 2, (Min.Y + Max.Y) / 2); }
	bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
	bool Contains(FIntPoint P) const { return P.X >= Min.X && P.X < Max.X && P.Y >= Min.Y && P.Y < Max.Y; }
	bool Intersect(const FIntRect& Other) const
	{
		// Strict comparisons, so rectangles that merely share an edge do not intersect: 0..4 and
		// 4..8 fail at 4 < 4.
		return Min.X < Other.Max.X && Other.Min.X < Max.X && Min.Y < Other.Max.Y && Other.Min.Y < Max.Y;
	}
	// Shrinks this rectangle to its overlap with R (empty when they do not overlap).
	void Clip(const FIntRect& R)
	{
		Min = Min.ComponentMax(R.Min);
		Max = Max.ComponentMin(R.Max);
		// Without overlap Max lands before Min, so it is raised to Min. On one axis, 0..4 clipped
		// to 6..9 gives Min 6 and Max 4, then Max 6: width 0, not -2.
		Max = Max.ComponentMax(Min);
	}
	// Grows to the box around both. An empty R still counts, because its corners are taken in
	// regardless.
	void Union(const FIntRect& R)
	{
		Min = Min.ComponentMin(R.Min);
		Max = Max.ComponentMax(R.Max);
	}
	// Both sides move, so width and height change by twice Amount; a negative Amount shrinks and
	// can invert the rectangle.
	void InflateRect(int32 Amount)
	{
		Min -= FIntPoint(Amount, Amount);
		Max += FIntPoint(Amount, Amount);
	}
	FIntRect Inner(FIntPoint Shrink) const { return FIntRect(Min + Shrink, Max - Shrink); }
	FIntRect Scale(double Fraction) const;
	FString ToString() const { return FString::Printf(TEXT("Min=(%s) Max=(%s)"), *Min.ToString(), *Max.ToString()); }

	bool operator==(const FIntRect& Other) const { return Min == Other.Min && Max == Other.Max; }
	bool operator!=(const FIntRect& Other) const { return !(*this == Other); }
	FIntRect operator+(const FIntPoint& Offset) const { return FIntRect(Min + Offset, Max + Offset); }
	FIntRect operator-(const FIntPoint& Offset) const { return FIntRect(Min - Offset, Max - Offset); }
	FIntRect& operator+=(const FIntPoint& Offset) { Min += Offset; Max += Offset; return *this; }
	FIntRect& operator-=(const FIntPoint& Offset) { Min -= Offset; Max -= Offset; return *this; }

	friend uint32 GetTypeHash(const FIntRect& R) { return HashCombine(GetTypeHash(R.Min), GetTypeHash(R.Max)); }
};

inline FIntRect FIntRect::Scale(double Fraction) const
{
	// Min is cut toward zero and Max rounded up, so with non-negative input no partly covered cell
	// is lost: 1..3 at 0.5 becomes 0..2.
	return FIntRect(FIntPoint((int32)FMath::TruncToInt(Min.X * Fraction), (int32)FMath::TruncToInt(Min.Y * Fraction)),
		FIntPoint((int32)FMath::CeilToInt(Max.X * Fraction), (int32)FMath::CeilToInt(Max.Y * Fraction)));
}
