/*
 * Keeps an axis-aligned 3D box as two corners plus a flag that tells an empty box from a real one.
 * Adding points or boxes and TransformBy honour the flag. Queries such as Intersect and GetCenter
 * read Min and Max directly, so an empty box looks to them like a point at the origin unless the
 * caller checks IsValid first.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

namespace UE::Math
{
	// An axis-aligned box. A default box is invalid (empty); adding a point makes it valid.
	template <typename T>
	struct TBox
	{
		using FReal = T;
		TVector<T> Min = TVector<T>(0, 0, 0);
		TVector<T> Max = TVector<T>(0, 0, 0);
		uint8 IsValid = 0;

		constexpr TBox() = default;
		constexpr explicit TBox(EForceInit) {}
		constexpr TBox(const TVector<T>& InMin, const TVector<T>& InMax) : Min(InMin), Max(InMax), IsValid(1) {}
		TBox(const TVector<T>* Points, int32 Count)
		{
			for (int32 I = 0; I < Count; ++I)
			{
				*this += Points[I];
			}
		}
		explicit TBox(const TArray<TVector<T>>& Points) : TBox(Points.GetData(), Points.Num()) {}

		static TBox BuildAABB(const TVector<T>& Origin, const TVector<T>& Extent) { return TBox(Origin - Extent, Origin + Extent); }

		TBox& operator+=(const TVector<T>& Point)
		{
			if (IsValid)
			{
				Min = Min.ComponentMin(Point);
				Max = Max.ComponentMax(Point);
			}
			else
			{
				// The first point replaces the zero corners instead of being merged with them;
				// otherwise adding (5,5,5) to an empty box would stretch it from the origin.
				Min = Max = Point;
				IsValid = 1;
			}
			return *this;
		}
		TBox& operator+=(const TBox& Other)
		{
			if (IsValid && Other.IsValid)
			{
				Min = Min.ComponentMin(Other.Min);
				Max = Max.ComponentMax(Other.Max);
			}
			else if (Other.IsValid)
			{
				*this = Other;
			}
			return *this;
		}
		TBox operator+(const TVector<T>& Point) const { return TBox(*this) += Point; }
		TBox operator+(const TBox& Other) const { return TBox(*this) += Other; }
		// IsValid is left out, so an empty box equals a valid one whose corners are both zero.
		// GetTypeHash leaves it out too, so the two agree.
		bool operator==(const TBox& Other) const { return Min == Other.Min && Max == Other.Max; }
		bool operator!=(const TBox& Other) const { return !(*this == Other); }
		bool Equals(const TBox& Other, T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const
		{
			return Min.Equals(Other.Min, Tolerance) && Max.Equals(Other.Max, Tolerance);
		}

		TVector<T> GetCenter() const { return (Min + Max) * (T)0.5; }
		TVector<T> GetExtent() const { return (Max - Min) * (T)0.5; }
		TVector<T> GetSize() const { return Max - Min; }
		T GetVolume() const { return (Max.X - Min.X) * (Max.Y - Min.Y) * (Max.Z - Min.Z); }
		void GetCenterAndExtents(TVector<T>& Center, TVector<T>& Extents) const
		{
			Extents = GetExtent();
			Center = Min + Extents;
		}
		bool IsInside(const TVector<T>& In) const
		{
			// Strict on each side, so a point on a face is not inside, and neither is a box inside
			// itself.
			return In.X > Min.X && In.X < Max.X && In.Y > Min.Y && In.Y < Max.Y && In.Z > Min.Z && In.Z < Max.Z;
		}
		bool IsInsideOrOn(const TVector<T>& In) const
		{
			return In.X >= Min.X && In.X <= Max.X && In.Y >= Min.Y && In.Y <= Max.Y && In.Z >= Min.Z && In.Z <= Max.Z;
		}
		bool IsInside(const TBox& Other) const { return IsInside(Other.Min) && IsInside(Other.Max); }
		bool Intersect(const TBox& Other) const
		{
			// Boxes are apart only when a gap separates them on some axis; touching faces count as
			// intersecting.
			return !(Min.X > Other.Max.X || Other.Min.X > Max.X || Min.Y > Other.Max.Y || Other.Min.Y > Max.Y
				|| Min.Z > Other.Max.Z || Other.Min.Z > Max.Z);
		}
		TBox Overlap(const TBox& Other) const
		{
			if (!Intersect(Other))
			{
				return TBox();
			}
			// X ranges 0..2 and 1..3 give 1..2. Boxes that only touch give a valid box with no
			// thickness on that axis.
			return TBox(Min.ComponentMax(Other.Min), Max.ComponentMin(Other.Max));
		}
		// A negative W shrinks the box, and past half its size Min exceeds Max. The result is
		// marked valid whatever this box was.
		TBox ExpandBy(T W) const { return TBox(Min - TVector<T>(W), Max + TVector<T>(W)); }
		TBox ExpandBy(const TVector<T>& V) const { return TBox(Min - V, Max + V); }
		TBox ShiftBy(const TVector<T>& Offset) const { return TBox(Min + Offset, Max + Offset); }
		TBox MoveTo(const TVector<T>& Destination) const { return ShiftBy(Destination - GetCenter()); }
		// The box around the eight transformed corners.
		TBox TransformBy(const TTransform<T>& Transform) const
		{
			if (!IsValid)
			{
				return TBox();
			}
			TBox Result;
			for (int32 Corner = 0; Corner < 8; ++Corner)
			{
				// Bits 0, 1 and 2 of Corner pick Max over Min on X, Y and Z, so corner 5 is
				// (Max.X, Min.Y, Max.Z).
				const TVector<T> P((Corner & 1) ? Max.X : Min.X, (Corner & 2) ? Max.Y : Min.Y, (Corner & 4) ? Max.Z : Min.Z);
				Result += Transform.TransformPosition(P);
			}
			return Result;
		}
		TBox TransformBy(const TMatrix<T>& Matrix) const
		{
			if (!IsValid)
			{
				return TBox();
			}
			TBox Result;
			for (int32 Corner = 0; Corner < 8; ++Corner)
			{
				const TVector<T> P((Corner & 1) ? Max.X : Min.X, (Corner & 2) ? Max.Y : Min.Y, (Corner & 4) ? Max.Z : Min.Z);
				// W is dropped without a division, so the result fits affine matrices, not
				// projections.
				Result += Matrix.TransformPosition(P).XYZ();
			}
			return Result;
		}
		// Clamps each axis on its own, so a point already within the box comes back unchanged.
		TVector<T> GetClosestPointTo(const TVector<T>& Point) const { return Point.ComponentMax(Min).ComponentMin(Max); }
		void Init() { *this = TBox(); }
		FString ToString() const
		{
			return FString::Printf(TEXT("IsValid=%s, Min=(%s), Max=(%s)"), IsValid ? TEXT("true") : TEXT("false"), *Min.ToString(), *Max.ToString());
		}

		friend uint32 GetTypeHash(const TBox& Box) { return HashCombine(GetTypeHash(Box.Min), GetTypeHash(Box.Max)); }
	};
}
