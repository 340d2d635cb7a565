/*
 * Treats two int32 values as one and does arithmetic on them component by component: the plain
 * operators return a new pair, the compound ones change the left side. Overflow is not checked,
 * and no divisor component may be zero. ToString writes the labels that InitFromString searches
 * for, so text from the first can be read back by the second.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/UnrealMathUtility.h"

// A point or size in whole numbers (pixels, grid cells).
struct FIntPoint
{
	int32 X = 0;
	int32 Y = 0;

	constexpr FIntPoint() = default;
	constexpr FIntPoint(int32 InX, int32 InY) : X(InX), Y(InY) {}
	// Explicit so that a lone number is not silently taken as a pair, as in P + 3.
	constexpr explicit FIntPoint(int32 InXY) : X(InXY), Y(InXY) {}
	constexpr explicit FIntPoint(EForceInit) {}

	static const FIntPoint ZeroValue;
	static const FIntPoint NoneValue;

	// Index is not checked: 0 is X and everything else is Y.
	int32& operator[](int32 Index) { return Index == 0 ? X : Y; }
	int32 operator[](int32 Index) const { return Index == 0 ? X : Y; }
	constexpr bool operator==(const FIntPoint& Other) const { return X == Other.X && Y == Other.Y; }
	constexpr bool operator!=(const FIntPoint& Other) const { return !(*this == Other); }
	constexpr FIntPoint operator+(const FIntPoint& Other) const { return FIntPoint(X + Other.X, Y + Other.Y); }
	constexpr FIntPoint operator-(const FIntPoint& Other) const { return FIntPoint(X - Other.X, Y - Other.Y); }
	constexpr FIntPoint operator*(const FIntPoint& Other) const { return FIntPoint(X * Other.X, Y * Other.Y); }
	constexpr FIntPoint operator/(const FIntPoint& Other) const { return FIntPoint(X / Other.X, Y / Other.Y); }
	constexpr FIntPoint operator*(int32 Scale) const { return FIntPoint(X * Scale, Y * Scale); }
	constexpr FIntPoint operator/(int32 Divisor) const { return FIntPoint(X / Divisor, Y / Divisor); }
	FIntPoint& operator+=(const FIntPoint& Other) { X += Other.X; Y += Other.Y; return *this; }
	FIntPoint& operator-=(const FIntPoint& Other) { X -= Other.X; Y -= Other.Y; return *this; }
	FIntPoint& operator*=(int32 Scale) { X *= Scale; Y *= Scale; return *this; }
	FIntPoint& operator/=(int32 Divisor) { X /= Divisor; Y /= Divisor; return *this; }

	FIntPoint ComponentMin(const FIntPoint& Other) const { return FIntPoint(FMath::Min(X, Other.X), FMath::Min(Y, Other.Y)); }
	FIntPoint ComponentMax(const FIntPoint& Other) const { return FIntPoint(FMath::Max(X, Other.X), FMath::Max(Y, Other.Y)); }
	int32 GetMax() const { return FMath::Max(X, Y); }
	int32 GetMin() const { return FMath::Min(X, Y); }
	// The products are taken in double, so large components do not overflow before the root. The
	// cast drops the fraction: (1, 1) gives 1.
	int32 Size() const { return (int32)FMath::Sqrt((double)X * X + (double)Y * Y); }
	int32 SizeSquared() const { return X * X + Y * Y; }
	bool IsZero() const { return X == 0 && Y == 0; }
	FString ToString() const { return FString::Printf(TEXT("X=%d Y=%d"), X, Y); }
	bool InitFromString(const FString& Source);

	static FIntPoint DivideAndRoundUp(FIntPoint Lhs, int32 Divisor)
	{
		// Each side rounds up by itself, as when counting the tiles that cover an area: (10, 8) by
		// 4 gives (3, 2).
		return FIntPoint(FMath::DivideAndRoundUp(Lhs.X, Divisor), FMath::DivideAndRoundUp(Lhs.Y, Divisor));
	}
	static FIntPoint DivideAndRoundUp(FIntPoint Lhs, FIntPoint Divisor)
	{
		return FIntPoint(FMath::DivideAndRoundUp(Lhs.X, Divisor.X), FMath::DivideAndRoundUp(Lhs.Y, Divisor.Y));
	}
	static FIntPoint DivideAndRoundDown(FIntPoint Lhs, int32 Divisor) { return FIntPoint(Lhs.X / Divisor, Lhs.Y / Divisor); }

	friend uint32 GetTypeHash(const FIntPoint& P) { return HashCombine(GetTypeHash(P.X), GetTypeHash(P.Y)); }
};

// Defined outside the struct because FIntPoint is still incomplete inside its own body.
inline constexpr FIntPoint FIntPoint::ZeroValue(0, 0);
inline constexpr FIntPoint FIntPoint::NoneValue(INDEX_NONE, INDEX_NONE);

inline bool FIntPoint::InitFromString(const FString& Source)
{
	// Cleared first, so a failed parse leaves (0, 0) and not the old value.
	X = Y = 0;
	const int32 XAt = Source.Find(TEXT("X="));
	const int32 YAt = Source.Find(TEXT("Y="));
	if (XAt == INDEX_NONE || YAt == INDEX_NONE)
	{
		return false;
	}
	// Skips the two-character label; Atoi then stops at the first non-digit, so "X=12 Y=7" gives
	// 12 and 7.
	X = FCString::Atoi(*Source + XAt + 2);
	Y = FCString::Atoi(*Source + YAt + 2);
	return true;
}
