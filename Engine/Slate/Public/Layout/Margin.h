/*
 * Stores four independent edge distances and combines them edge by edge, while the two sum methods
 * reduce them to the space that layout must add around content. Values aren't clamped, so a
 * subtraction can leave negative edges.
 */
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "Types/SlateEnums.h"

// Space around content, in Slate units: left, top, right, bottom.
struct FMargin
{
	float Left = 0.0f;
	float Top = 0.0f;
	float Right = 0.0f;
	float Bottom = 0.0f;

	FMargin() = default;
	FMargin(float UniformMargin) : Left(UniformMargin), Top(UniformMargin), Right(UniformMargin), Bottom(UniformMargin) {}
	FMargin(float Horizontal, float Vertical) : Left(Horizontal), Top(Vertical), Right(Horizontal), Bottom(Vertical) {}
	FMargin(float InLeft, float InTop, float InRight, float InBottom) : Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom) {}
	// X goes to both left and right, and Y to both top and bottom, so the total space is twice the
	// vector: (4, 2) adds 8 across and 4 down.
	FMargin(const FVector2D& InVector) : Left((float)InVector.X), Top((float)InVector.Y), Right((float)InVector.X), Bottom((float)InVector.Y) {}

	FMargin operator*(float Scale) const { return FMargin(Left * Scale, Top * Scale, Right * Scale, Bottom * Scale); }
	FMargin operator+(const FMargin& Other) const { return FMargin(Left + Other.Left, Top + Other.Top, Right + Other.Right, Bottom + Other.Bottom); }
	FMargin operator-(const FMargin& Other) const { return FMargin(Left - Other.Left, Top - Other.Top, Right - Other.Right, Bottom - Other.Bottom); }
	bool operator==(const FMargin& Other) const { return Left == Other.Left && Top == Other.Top && Right == Other.Right && Bottom == Other.Bottom; }
	bool operator!=(const FMargin& Other) const { return !(*this == Other); }

	FVector2D GetDesiredSize() const { return FVector2D(Left + Right, Top + Bottom); }
	// Any orientation other than Orient_Horizontal is measured vertically.
	float GetTotalSpaceAlong(EOrientation Orientation) const { return Orientation == Orient_Horizontal ? Left + Right : Top + Bottom; }
};
