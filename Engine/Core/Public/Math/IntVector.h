/*
 * Does whole-number arithmetic on three components at once, without overflow checks; division
 * truncates toward zero and needs a non-zero divisor. Equality and the hash both cover all three
 * components, so equal values hash alike.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/UnrealMathUtility.h"

struct FIntVector
{
	int32 X = 0;
	int32 Y = 0;
	int32 Z = 0;

	constexpr FIntVector() = default;
	constexpr FIntVector(int32 InX, int32 InY, int32 InZ) : X(InX), Y(InY), Z(InZ) {}
	constexpr explicit FIntVector(int32 InValue) : X(InValue), Y(InValue), Z(InValue) {}
	/* The argument merely selects this constructor; the zeros come from the member initializers. */
	constexpr explicit FIntVector(EForceInit) {}

	static const FIntVector ZeroValue;
	static const FIntVector NoneValue;

	/* Index is not checked: anything but 0 or 1 reaches Z, negative numbers included. */
	int32& operator[](int32 Index) { return Index == 0 ? X : Index == 1 ? Y : Z; }
	int32 operator[](int32 Index) const { return Index == 0 ? X : Index == 1 ? Y : Z; }
	constexpr bool operator==(const FIntVector& O) const { return X == O.X && Y == O.Y && Z == O.Z; }
	constexpr bool operator!=(const FIntVector& O) const { return !(*this == O); }
	constexpr FIntVector operator+(const FIntVector& O) const { return FIntVector(X + O.X, Y + O.Y, Z + O.Z); }
	constexpr FIntVector operator-(const FIntVector& O) const { return FIntVector(X - O.X, Y - O.Y, Z - O.Z); }
	constexpr FIntVector operator*(int32 Scale) const { return FIntVector(X * Scale, Y * Scale, Z * Scale); }
	constexpr FIntVector operator/(int32 Divisor) const { return FIntVector(X / Divisor, Y / Divisor, Z / Divisor); }
	FIntVector& operator+=(const FIntVector& O) { X += O.X; Y += O.Y; Z += O.Z; return *this; }
	FIntVector& operator-=(const FIntVector& O) { X -= O.X; Y -= O.Y; Z -= O.Z; return *this; }
	FIntVector& operator*=(int32 Scale) { X *= Scale; Y *= Scale; Z *= Scale; return *this; }

	int32 GetMax() const { return FMath::Max3(X, Y, Z); }
	int32 GetMin() const { return FMath::Min3(X, Y, Z); }
	/* Squares are summed in double to keep large components from overflowing int32, then the root
	   loses its fraction: (1, 2, 2) gives 3 and (1, 1, 1) gives 1. */
	int32 Size() const { return (int32)FMath::Sqrt((double)X * X + (double)Y * Y + (double)Z * Z); }
	bool IsZero() const { return X == 0 && Y == 0 && Z == 0; }
	FString ToString() const { return FString::Printf(TEXT("X=%d Y=%d Z=%d"), X, Y, Z); }

	friend uint32 GetTypeHash(const FIntVector& V) { return HashCombine(HashCombine(GetTypeHash(V.X), GetTypeHash(V.Y)), GetTypeHash(V.Z)); }
};

inline constexpr FIntVector FIntVector::ZeroValue(0, 0, 0);
/* INDEX_NONE is -1, so this value stays distinct from the cell at (0, 0, 0). */
inline constexpr FIntVector FIntVector::NoneValue(INDEX_NONE, INDEX_NONE, INDEX_NONE);
