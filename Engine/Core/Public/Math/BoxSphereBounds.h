/*
 * Stores bounds as a centre, half sizes of a box and a sphere radius. Transforming or joining
 * rebuilds the box first, then keeps the smaller of two radii about its centre.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/Box.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

namespace UE::Math
{
	// A box and a sphere about one origin, as bounds of meshes and components.
	template <typename T>
	struct TBoxSphereBounds
	{
		using FReal = T;
		TVector<T> Origin = TVector<T>(0, 0, 0);
		TVector<T> BoxExtent = TVector<T>(0, 0, 0);
		T SphereRadius = 0;

		constexpr TBoxSphereBounds() = default;
		constexpr explicit TBoxSphereBounds(EForceInit) {}
		constexpr TBoxSphereBounds(const TVector<T>& InOrigin, const TVector<T>& InBoxExtent, T InSphereRadius)
			: Origin(InOrigin), BoxExtent(InBoxExtent), SphereRadius(InSphereRadius)
		{
		}
		explicit TBoxSphereBounds(const TBox<T>& Box)
		{
			Box.GetCenterAndExtents(Origin, BoxExtent);
			// Half the diagonal reaches the corners: an extent of (3,4,0) gives a radius of 5.
			SphereRadius = BoxExtent.Size();
		}
		TBoxSphereBounds(const TVector<T>* Points, int32 NumPoints)
		{
			const TBox<T> Box(Points, NumPoints);
			Box.GetCenterAndExtents(Origin, BoxExtent);
			T SquaredRadius = 0;
			for (int32 I = 0; I < NumPoints; ++I)
			{
				// The farthest point sets the radius, which can be less than the half diagonal.
				// Comparing squares leaves a single root to take; with no points the radius stays
				// zero.
				SquaredRadius = FMath::Max(SquaredRadius, (Points[I] - Origin).SizeSquared());
			}
			SphereRadius = FMath::Sqrt(SquaredRadius);
		}

		TBox<T> GetBox() const { return TBox<T>(Origin - BoxExtent, Origin + BoxExtent); }
		TVector<T> GetBoxExtrema(uint32 Extrema) const { return Extrema ? Origin + BoxExtent : Origin - BoxExtent; }
		TBoxSphereBounds ExpandBy(T ExpandAmount) const
		{
			return TBoxSphereBounds(Origin, BoxExtent + TVector<T>(ExpandAmount), SphereRadius + ExpandAmount);
		}
		TBoxSphereBounds TransformBy(const TTransform<T>& Transform) const
		{
			const TBox<T> Box = GetBox().TransformBy(Transform);
			TBoxSphereBounds Result(Box);
			// Rotation can enlarge an axis-aligned box but not a sphere: extent (1,1,1) turned 45
			// degrees about Z has a half diagonal of about 2.24, while the old radius of 1.73
			// still holds. The largest axis scale covers uneven scaling.
			Result.SphereRadius = FMath::Min(Result.SphereRadius, SphereRadius * Transform.GetScale3D().GetAbsMax());
			return Result;
		}
		TBoxSphereBounds operator+(const TBoxSphereBounds& Other) const
		{
			TBox<T> Box = GetBox() + Other.GetBox();
			TBoxSphereBounds Result(Box);
			// How far the old spheres reach from the new centre. With extents (1,1,1), radii of 1
			// and origins at X 0 and 4, that is 2 + 1 = 3, below the joined box's 3.32.
			const T Reach = FMath::Max((Origin - Result.Origin).Size() + SphereRadius, (Other.Origin - Result.Origin).Size() + Other.SphereRadius);
			Result.SphereRadius = FMath::Min(Result.SphereRadius, Reach);
			return Result;
		}
		bool operator==(const TBoxSphereBounds& Other) const
		{
			return Origin == Other.Origin && BoxExtent == Other.BoxExtent && SphereRadius == Other.SphereRadius;
		}
		bool operator!=(const TBoxSphereBounds& Other) const { return !(*this == Other); }
		FString ToString() const
		{
			return FString::Printf(TEXT("Origin=%s, BoxExtent=(%s), SphereRadius=(%f)"), *Origin.ToString(), *BoxExtent.ToString(), SphereRadius);
		}
	};
}
