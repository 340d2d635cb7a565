/*
 * Combines a scale, a quaternion rotation and a translation into one transform for points,
 * directions and other transforms. Points take all three parts, vectors skip the translation, and
 * the NoScale variants skip the scale. The inverse methods undo the steps in reverse order and
 * share SafeReciprocal, so a flattened axis yields zero and not infinity. Rotators are accepted
 * and returned, but only the quaternion is stored.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

namespace UE::Math
{
	// Scale, then rotation, then translation. A * B applies A first, then B.
	template <typename T>
	struct TTransform
	{
		using FReal = T;

		TTransform() = default;
		explicit TTransform(const TVector<T>& InTranslation) : Translation(InTranslation) {}
		explicit TTransform(const TQuat<T>& InRotation) : Rotation(InRotation) {}
		explicit TTransform(const TRotator<T>& InRotation) : Rotation(InRotation.Quaternion()) {}
		// The quaternion is stored as given; nothing in this type normalises it.
		TTransform(const TQuat<T>& InRotation, const TVector<T>& InTranslation, const TVector<T>& InScale3D = TVector<T>(1, 1, 1))
			: Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D)
		{
		}
		TTransform(const TRotator<T>& InRotation, const TVector<T>& InTranslation, const TVector<T>& InScale3D = TVector<T>(1, 1, 1))
			: Rotation(InRotation.Quaternion()), Translation(InTranslation), Scale3D(InScale3D)
		{
		}

		static const TTransform Identity;

		TVector<T> GetLocation() const { return Translation; }
		TVector<T> GetTranslation() const { return Translation; }
		TQuat<T> GetRotation() const { return Rotation; }
		TVector<T> GetScale3D() const { return Scale3D; }
		// Derived from the quaternion at each call, so the angles can differ from those passed in
		// while describing the same orientation.
		TRotator<T> Rotator() const { return Rotation.Rotator(); }
		void SetLocation(const TVector<T>& V) { Translation = V; }
		void SetTranslation(const TVector<T>& V) { Translation = V; }
		void SetRotation(const TQuat<T>& Q) { Rotation = Q; }
		void SetScale3D(const TVector<T>& V) { Scale3D = V; }
		void SetIdentity() { *this = TTransform(); }
		void AddToTranslation(const TVector<T>& Delta) { Translation += Delta; }

		// With scale 2, Yaw 90 and translation (10, 0, 0), the point (1, 0, 0) becomes (2, 0, 0),
		// then (0, 2, 0), then (10, 2, 0). Scaling after the rotation would stretch along the
		// wrong axes.
		TVector<T> TransformPosition(const TVector<T>& V) const { return Rotation.RotateVector(Scale3D * V) + Translation; }
		TVector<T> TransformPositionNoScale(const TVector<T>& V) const { return Rotation.RotateVector(V) + Translation; }
		TVector<T> TransformVector(const TVector<T>& V) const { return Rotation.RotateVector(Scale3D * V); }
		TVector<T> TransformVectorNoScale(const TVector<T>& V) const { return Rotation.RotateVector(V); }
		// The right-hand quaternion acts first, so Q is applied and then this rotation. Scale has
		// no effect.
		TQuat<T> TransformRotation(const TQuat<T>& Q) const { return Rotation * Q; }
		// Retraces the example of TransformPosition: (10, 2, 0) loses the translation to give (0,
		// 2, 0), turns back to (2, 0, 0) and scales to (1, 0, 0).
		TVector<T> InverseTransformPosition(const TVector<T>& V) const { return Rotation.UnrotateVector(V - Translation) * SafeReciprocal(Scale3D); }
		TVector<T> InverseTransformVector(const TVector<T>& V) const { return Rotation.UnrotateVector(V) * SafeReciprocal(Scale3D); }
		TTransform Inverse() const
		{
			const TQuat<T> InvRotation = Rotation.Inverse();
			const TVector<T> InvScale = SafeReciprocal(Scale3D);
			// The translation must be turned back and unscaled too, because the inverse adds it
			// last: for scale 2, Yaw 90 and translation (10, 0, 0) it becomes (0, 5, 0). A uniform
			// non-zero scale commutes with the rotation, so there the result undoes this transform
			// up to rounding.
			return TTransform(InvRotation, InvRotation.RotateVector(-Translation) * InvScale, InvScale);
		}
		TTransform operator*(const TTransform& Other) const
		{
			// This transform's translation is a point to Other, so it passes through all of
			// Other's steps. A translation of (1, 0, 0) followed by scale 3 and translation (0, 0,
			// 5) gives (3, 0, 5).
			return TTransform(Other.Rotation * Rotation, Other.Rotation.RotateVector(Other.Scale3D * Translation) + Other.Translation,
				Scale3D * Other.Scale3D);
		}
		TTransform& operator*=(const TTransform& Other) { *this = *this * Other; return *this; }
		bool Equals(const TTransform& Other, T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const
		{
			return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance)
				&& Scale3D.Equals(Other.Scale3D, Tolerance);
		}
		TMatrix<T> ToMatrixWithScale() const
		{
			// Each axis is the image of a unit axis, which is why the scale component multiplies
			// the rotated axis as a whole.
			return TMatrix<T>(Rotation.GetAxisX() * Scale3D.X, Rotation.GetAxisY() * Scale3D.Y, Rotation.GetAxisZ() * Scale3D.Z, Translation);
		}
		TMatrix<T> ToMatrixNoScale() const
		{
			return TMatrix<T>(Rotation.GetAxisX(), Rotation.GetAxisY(), Rotation.GetAxisZ(), Translation);
		}
		FString ToHumanReadableString() const
		{
			return FString::Printf(TEXT("Rotation: %s\nTranslation: %s\nScale3D: %s"), *Rotator().ToString(), *Translation.ToString(),
				*Scale3D.ToString());
		}
		FString ToString() const
		{
			const TRotator<T> R = Rotator();
			return FString::Printf(TEXT("%f,%f,%f|%f,%f,%f|%f,%f,%f"), Translation.X, Translation.Y, Translation.Z, R.Pitch, R.Yaw, R.Roll,
				Scale3D.X, Scale3D.Y, Scale3D.Z);
		}

	private:
		static TVector<T> SafeReciprocal(const TVector<T>& V)
		{
			// Components within UE_SMALL_NUMBER of zero map to 0, others to their reciprocal: 0.5
			// gives 2.
			auto Inv = [](T C) { return FMath::Abs(C) <= (T)UE_SMALL_NUMBER ? (T)0 : (T)1 / C; };
			return TVector<T>(Inv(V.X), Inv(V.Y), Inv(V.Z));
		}

		TQuat<T> Rotation = TQuat<T>(0, 0, 0, 1);
		TVector<T> Translation = TVector<T>(0, 0, 0);
		TVector<T> Scale3D = TVector<T>(1, 1, 1);
	};

	template <typename T> inline const TTransform<T> TTransform<T>::Identity{};
}

using FTransform3f = UE::Math::TTransform<float>;
