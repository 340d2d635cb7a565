/*
 * Holds a pair of numbers of type T and the maths on it: arithmetic, products, lengths, rotation,
 * rounding and text. Several operations build on others: the named products forward to the | and ^
 * operators, distances subtract and then measure, and Normalize stores what GetSafeNormal returns.
 * Methods marked const leave the vector as it is, while the compound assignments, Set, Normalize
 * and InitFromString change it in place. Text from ToString can be read back with InitFromString,
 * to three decimals.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/IntPoint.h"
#include "Math/UnrealMathUtility.h"

namespace UE::Math
{
	template <typename T>
	struct TVector2
	{
		using FReal = T;
		T X = 0;
		T Y = 0;

		constexpr TVector2() = default;
		constexpr TVector2(T InX, T InY) : X(InX), Y(InY) {}
		// Explicit, so that a bare number never turns into a vector by itself.
		constexpr explicit TVector2(T InF) : X(InF), Y(InF) {}
		constexpr explicit TVector2(EForceInit) {}
		constexpr TVector2(FIntPoint InPos) : X((T)InPos.X), Y((T)InPos.Y) {}
		// Disabled when U equals T, which leaves that case to the ordinary copy constructor.
		// Explicit because going from double to float can lose precision.
		template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
		constexpr explicit TVector2(const TVector2<U>& From) : X((T)From.X), Y((T)From.Y) {}
		explicit TVector2(const TVector<T>& V);

		// Only declared here, since the type is still incomplete inside its own body; the
		// constexpr definitions follow the struct.
		static const TVector2 ZeroVector;
		static const TVector2 UnitVector;
		static const TVector2 Unit45Deg;
		static constexpr TVector2 Zero() { return TVector2(0, 0); }
		static constexpr TVector2 One() { return TVector2(1, 1); }
		static constexpr TVector2 UnitX() { return TVector2(1, 0); }
		static constexpr TVector2 UnitY() { return TVector2(0, 1); }

		// There is no range check: 0 gives X and every other index gives Y.
		T& operator[](int32 Index) { return Index == 0 ? X : Y; }
		T operator[](int32 Index) const { return Index == 0 ? X : Y; }
		T& Component(int32 Index) { return (*this)[Index]; }
		T Component(int32 Index) const { return (*this)[Index]; }

		constexpr TVector2 operator+(const TVector2& V) const { return TVector2(X + V.X, Y + V.Y); }
		constexpr TVector2 operator-(const TVector2& V) const { return TVector2(X - V.X, Y - V.Y); }
		constexpr TVector2 operator*(const TVector2& V) const { return TVector2(X * V.X, Y * V.Y); }
		constexpr TVector2 operator/(const TVector2& V) const { return TVector2(X / V.X, Y / V.Y); }
		constexpr TVector2 operator+(T A) const { return TVector2(X + A, Y + A); }
		constexpr TVector2 operator-(T A) const { return TVector2(X - A, Y - A); }
		constexpr TVector2 operator*(T Scale) const { return TVector2(X * Scale, Y * Scale); }
		constexpr TVector2 operator/(T Scale) const { return TVector2(X / Scale, Y / Scale); }
		constexpr TVector2 operator-() const { return TVector2(-X, -Y); }
		// Dot product.
		constexpr T operator|(const TVector2& V) const { return X * V.X + Y * V.Y; }
		// Z of the cross product.
		constexpr T operator^(const TVector2& V) const { return X * V.Y - Y * V.X; }
		TVector2& operator+=(const TVector2& V) { X += V.X; Y += V.Y; return *this; }
		TVector2& operator-=(const TVector2& V) { X -= V.X; Y -= V.Y; return *this; }
		TVector2& operator*=(const TVector2& V) { X *= V.X; Y *= V.Y; return *this; }
		TVector2& operator/=(const TVector2& V) { X /= V.X; Y /= V.Y; return *this; }
		// Scale is taken by value, so V *= V.X works: a reference would see the already changed X
		// when Y is scaled.
		TVector2& operator*=(T Scale) { X *= Scale; Y *= Scale; return *this; }
		TVector2& operator/=(T Scale) { X /= Scale; Y /= Scale; return *this; }
		constexpr bool operator==(const TVector2& V) const { return X == V.X && Y == V.Y; }
		constexpr bool operator!=(const TVector2& V) const { return !(*this == V); }
		// The ordering operators need both axes to agree, so this is no total order: for (1, 5)
		// and (2, 3) neither < nor > holds. Don't sort by it or replace !(A < B) with A >= B.
		bool operator<(const TVector2& V) const { return X < V.X && Y < V.Y; }
		bool operator>(const TVector2& V) const { return X > V.X && Y > V.Y; }
		bool operator<=(const TVector2& V) const { return X <= V.X && Y <= V.Y; }
		bool operator>=(const TVector2& V) const { return X >= V.X && Y >= V.Y; }

		// Unlike the operators, the named forms need no parentheses in a comparison: A | B > 0
		// would parse as A | (B > 0).
		static T DotProduct(const TVector2& A, const TVector2& B) { return A | B; }
		static T CrossProduct(const TVector2& A, const TVector2& B) { return A ^ B; }
		// Saves the square root; compare the result with a squared radius.
		static T DistSquared(const TVector2& A, const TVector2& B) { return (B - A).SizeSquared(); }
		static T Distance(const TVector2& A, const TVector2& B) { return (B - A).Size(); }
		static TVector2 Max(const TVector2& A, const TVector2& B) { return A.ComponentMax(B); }
		static TVector2 Min(const TVector2& A, const TVector2& B) { return A.ComponentMin(B); }

		// Each axis is tested by itself and the limit is inclusive, so two vectors may lie up to
		// about 1.41 times Tolerance apart and still be equal. A NaN on either side makes it
		// false.
		bool Equals(const TVector2& V, T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const
		{
			return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance;
		}
		void Set(T InX, T InY) { X = InX; Y = InY; }
		T GetMax() const { return FMath::Max(X, Y); }
		// Compares magnitudes but returns no sign: (-5, 3) gives 5, where GetMax gives 3.
		T GetAbsMax() const { return FMath::Max(FMath::Abs(X), FMath::Abs(Y)); }
		T GetMin() const { return FMath::Min(X, Y); }
		T GetAbsMin() const { return FMath::Min(FMath::Abs(X), FMath::Abs(Y)); }
		T Size() const { return FMath::Sqrt(X * X + Y * Y); }
		T Length() const { return Size(); }
		T SizeSquared() const { return X * X + Y * Y; }
		T SquaredLength() const { return SizeSquared(); }
		T Dot(const TVector2& V) const { return *this | V; }
		// Turns from the X axis towards the Y axis for positive degrees: (1, 0) rotated by 90
		// gives (0, 1), up to rounding.
		TVector2 GetRotated(T AngleDeg) const
		{
			const T S = FMath::Sin(FMath::DegreesToRadians(AngleDeg));
			const T C = FMath::Cos(FMath::DegreesToRadians(AngleDeg));
			return TVector2(C * X - S * Y, S * X + C * Y);
		}
		// Tolerance is compared with the squared length, not the length. (3, 4) has the square sum
		// 25, is scaled by 1/5 and gives (0.6, 0.8). Vectors at or below the tolerance give (0,
		// 0), which avoids dividing by zero.
		TVector2 GetSafeNormal(T Tolerance = (T)UE_SMALL_NUMBER) const
		{
			const T SquareSum = SizeSquared();
			return SquareSum > Tolerance ? *this * (T)FMath::InvSqrt(SquareSum) : TVector2(0, 0);
		}
		// Gives no sign of failure: a vector that is too short becomes (0, 0).
		void Normalize(T Tolerance = (T)UE_SMALL_NUMBER) { *this = GetSafeNormal(Tolerance); }
		bool IsNearlyZero(T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const { return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance; }
		bool IsZero() const { return X == 0 && Y == 0; }
		FIntPoint IntPoint() const { return FIntPoint((int32)FMath::RoundToInt(X), (int32)FMath::RoundToInt(Y)); }
		TVector2 RoundToVector() const { return TVector2(FMath::RoundToFloat(X), FMath::RoundToFloat(Y)); }
		// Clamps each axis separately, which can change the direction: (10, 1) clamped to -2..2
		// becomes (2, 1).
		TVector2 ClampAxes(T MinAxisVal, T MaxAxisVal) const
		{
			return TVector2(FMath::Clamp(X, MinAxisVal, MaxAxisVal), FMath::Clamp(Y, MinAxisVal, MaxAxisVal));
		}
		TVector2 GetAbs() const { return TVector2(FMath::Abs(X), FMath::Abs(Y)); }
		TVector2 ComponentMin(const TVector2& V) const { return TVector2(FMath::Min(X, V.X), FMath::Min(Y, V.Y)); }
		TVector2 ComponentMax(const TVector2& V) const { return TVector2(FMath::Max(X, V.X), FMath::Max(Y, V.Y)); }
		// Also true for infinities, as it tests for finite values.
		bool ContainsNaN() const { return !FMath::IsFinite(X) || !FMath::IsFinite(Y); }
		FString ToString() const { return FString::Printf(TEXT("X=%3.3f Y=%3.3f"), X, Y); }
		bool InitFromString(const FString& Source);

		friend constexpr TVector2 operator*(T Scale, const TVector2& V) { return V * Scale; }
		friend uint32 GetTypeHash(const TVector2& V) { return HashCombine(GetTypeHash(V.X), GetTypeHash(V.Y)); }
	};

	template <typename T> inline constexpr TVector2<T> TVector2<T>::ZeroVector(0, 0);
	template <typename T> inline constexpr TVector2<T> TVector2<T>::UnitVector(1, 1);
	// Both axes hold 1/sqrt(2), so this has length 1, whereas UnitVector (1, 1) has length
	// sqrt(2).
	template <typename T> inline constexpr TVector2<T> TVector2<T>::Unit45Deg((T)UE_INV_SQRT_2, (T)UE_INV_SQRT_2);

	template <typename T>
	bool TVector2<T>::InitFromString(const FString& Source)
	{
		// Cleared before the search, so a failed parse leaves (0, 0) and not the former value.
		X = Y = 0;
		const int32 XAt = Source.Find(TEXT("X="));
		const int32 YAt = Source.Find(TEXT("Y="));
		if (XAt == INDEX_NONE || YAt == INDEX_NONE)
		{
			return false;
		}
		// The 2 skips the label itself. In "X=1.500 Y=-2.000" the labels are at 0 and 8, so the
		// numbers are read from 2 and 10. Each label is searched from the start, so their order
		// doesn't matter.
		X = (T)FCString::Atod(*Source + XAt + 2);
		Y = (T)FCString::Atod(*Source + YAt + 2);
		return true;
	}
}
