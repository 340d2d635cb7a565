/*
 * Keeps an axis-aligned rectangle as two corners and a flag that is set once a point or a valid
 * rectangle is added. The geometric queries read the corners without looking at the flag, so an
 * empty rectangle behaves in them as a point at the origin.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/Vector2D.h"

namespace UE::Math
{
	// An axis-aligned rectangle; a default one is invalid (empty) until a point is added.
	template <typename T>
	struct TBox2
	{
		using FReal = T;
		TVector2<T> Min = TVector2<T>(0, 0);
		TVector2<T> Max = TVector2<T>(0, 0);
		bool bIsValid = false;

		constexpr TBox2() = default;
		constexpr explicit TBox2(EForceInit) {}
		constexpr TBox2(const TVector2<T>& InMin, const TVector2<T>& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}

		TBox2& operator+=(const TVector2<T>& Point)
		{
			if (bIsValid)
			{
				Min = Min.ComponentMin(Point);
				Max = Max.ComponentMax(Point);
			}
			else
			{
				// Taking the first point as both corners keeps the zero defaults out: adding (3,4)
				// and then (1,6) gives (1,4) to (3,6).
				Min = Max = Point;
				bIsValid = true;
			}
			return *this;
		}
		// Adding an empty rectangle changes nothing, and adding to an empty one copies the other.
		TBox2& operator+=(const TBox2& Other)
		{
			if (bIsValid && Other.bIsValid)
			{
				Min = Min.ComponentMin(Other.Min);
				Max = Max.ComponentMax(Other.Max);
			}
			else if (Other.bIsValid)
			{
				*this = Other;
			}
			return *this;
		}
		TBox2 operator+(const TVector2<T>& Point) const { return TBox2(*this) += Point; }
		TBox2 operator+(const TBox2& Other) const { return TBox2(*this) += Other; }
		// Ignores bIsValid, so an empty rectangle equals a valid one with both corners at zero.
		bool operator==(const TBox2& Other) const { return Min == Other.Min && Max == Other.Max; }
		bool operator!=(const TBox2& Other) const { return !(*this == Other); }

		TVector2<T> GetCenter() const { return (Min + Max) * (T)0.5; }
		TVector2<T> GetExtent() const { return (Max - Min) * (T)0.5; }
		TVector2<T> GetSize() const { return Max - Min; }
		T GetArea() const { return (Max.X - Min.X) * (Max.Y - Min.Y); }
		// Points on an edge are excluded here but accepted by IsInsideOrOn, so a rectangle of zero
		// width has nothing inside.
		bool IsInside(const TVector2<T>& P) const { return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y; }
		bool IsInsideOrOn(const TVector2<T>& P) const { return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y; }
		bool Intersect(const TBox2& Other) const
		{
			// Sharing just an edge or a corner counts as intersecting.
			return !(Min.X > Other.Max.X || Other.Min.X > Max.X || Min.Y > Other.Max.Y || Other.Min.Y > Max.Y);
		}
		TBox2 ExpandBy(T W) const { return TBox2(Min - TVector2<T>(W, W), Max + TVector2<T>(W, W)); }
		TBox2 ShiftBy(const TVector2<T>& Offset) const { return TBox2(Min + Offset, Max + Offset); }
		TVector2<T> GetClosestPointTo(const TVector2<T>& Point) const { return Point.ComponentMax(Min).ComponentMin(Max); }
		void Init() { *this = TBox2(); }
		FString ToString() const
		{
			return FString::Printf(TEXT("bIsValid=%s, Min=(%s), Max=(%s)"), bIsValid ? TEXT("true") : TEXT("false"), *Min.ToString(), *Max.ToString());
		}
	};
}
