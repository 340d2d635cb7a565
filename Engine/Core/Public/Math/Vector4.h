/*
 * Holds four numbers of type T, with W treated as a full component by the arithmetic, comparisons,
 * Size and Dot4, but left out by Size3, GetSafeNormal, XYZ and Dot3. Check which group a method
 * belongs to before swapping one for another, because W is 1 by default and so adds to the
 * four-component results.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"

namespace UE::Math
{
	template <typename T>
	struct TVector4
	{
		using FReal = T;
		T X = 0;
		T Y = 0;
		T Z = 0;
		// Starts at 1, unlike the other components, so a default vector is (0, 0, 0, 1) and has
		// Size 1.
		T W = 1;

		constexpr TVector4() = default;
		constexpr TVector4(T InX, T InY, T InZ, T InW = 1) : X(InX), Y(InY), Z(InZ), W(InW) {}
		constexpr TVector4(const TVector<T>& V, T InW = 1) : X(V.X), Y(V.Y), Z(V.Z), W(InW) {}
		constexpr TVector4(const TVector2<T>& XY, const TVector2<T>& ZW) : X(XY.X), Y(XY.Y), Z(ZW.X), W(ZW.Y) {}
		// Overrides the default of W, so this gives all zeros where the default constructor gives
		// W = 1.
		constexpr explicit TVector4(EForceInit) : W(0) {}
		template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
		constexpr explicit TVector4(const TVector4<U>& From) : X((T)From.X), Y((T)From.Y), Z((T)From.Z), W((T)From.W) {}

		// Indexes 0 to 2 give X, Y and Z; any other index gives W, without a range check.
		T& operator[](int32 Index) { return Index == 0 ? X : Index == 1 ? Y : Index == 2 ? Z : W; }
		T operator[](int32 Index) const { return Index == 0 ? X : Index == 1 ? Y : Index == 2 ? Z : W; }
		// W takes part as well: adding two vectors with the default W gives W = 2.
		constexpr TVector4 operator+(const TVector4& V) const { return TVector4(X + V.X, Y + V.Y, Z + V.Z, W + V.W); }
		constexpr TVector4 operator-(const TVector4& V) const { return TVector4(X - V.X, Y - V.Y, Z - V.Z, W - V.W); }
		constexpr TVector4 operator*(const TVector4& V) const { return TVector4(X * V.X, Y * V.Y, Z * V.Z, W * V.W); }
		constexpr TVector4 operator/(const TVector4& V) const { return TVector4(X / V.X, Y / V.Y, Z / V.Z, W / V.W); }
		constexpr TVector4 operator*(T S) const { return TVector4(X * S, Y * S, Z * S, W * S); }
		constexpr TVector4 operator/(T S) const { return TVector4(X / S, Y / S, Z / S, W / S); }
		constexpr TVector4 operator-() const { return TVector4(-X, -Y, -Z, -W); }
		TVector4& operator+=(const TVector4& V) { X += V.X; Y += V.Y; Z += V.Z; W += V.W; return *this; }
		TVector4& operator-=(const TVector4& V) { X -= V.X; Y -= V.Y; Z -= V.Z; W -= V.W; return *this; }
		TVector4& operator*=(T S) { X *= S; Y *= S; Z *= S; W *= S; return *this; }
		constexpr bool operator==(const TVector4& V) const { return X == V.X && Y == V.Y && Z == V.Z && W == V.W; }
		constexpr bool operator!=(const TVector4& V) const { return !(*this == V); }

		bool Equals(const TVector4& V, T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const
		{
			return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance
				&& FMath::Abs(W - V.W) <= Tolerance;
		}
		T Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z + W * W); }
		T SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
		T Size3() const { return FMath::Sqrt(X * X + Y * Y + Z * Z); }
		// Normalizes X, Y and Z only and returns W = 0. (3, 4, 0, 7) has the square sum 25 and
		// gives (0.6, 0.8, 0, 0). As Tolerance is compared with the squared length, short vectors
		// give all zeros.
		TVector4 GetSafeNormal(T Tolerance = (T)UE_SMALL_NUMBER) const
		{
			const T SquareSum = X * X + Y * Y + Z * Z;
			return SquareSum > Tolerance ? TVector4(X, Y, Z, 0) * (T)FMath::InvSqrt(SquareSum) : TVector4(0, 0, 0, 0);
		}
		// Drops W without dividing by it: (2, 4, 6, 2) gives (2, 4, 6).
		TVector<T> XYZ() const { return TVector<T>(X, Y, Z); }
		FString ToString() const { return FString::Printf(TEXT("X=%3.3f Y=%3.3f Z=%3.3f W=%3.3f"), X, Y, Z, W); }

		friend constexpr TVector4 operator*(T S, const TVector4& V) { return V * S; }
		friend uint32 GetTypeHash(const TVector4& V)
		{
			return HashCombine(HashCombine(GetTypeHash(V.X), GetTypeHash(V.Y)), HashCombine(GetTypeHash(V.Z), GetTypeHash(V.W)));
		}
	};

	// Dot product of the first three components.
	template <typename T>
	inline T Dot3(const TVector4<T>& A, const TVector4<T>& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
	// Includes W: (1, 2, 3, 4) with itself gives 30, where Dot3 gives 14.
	template <typename T>
	inline T Dot4(const TVector4<T>& A, const TVector4<T>& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W; }
}

using UE::Math::Dot3;
using UE::Math::Dot4;
