/*
 * Holds an orientation as three angles in degrees and converts it to and from directions, text and
 * quaternions. Arithmetic works on the raw angles and never wraps them, while the comparisons that
 * take a tolerance first fold through NormalizeAxis, which builds on ClampAxis. Inversion goes
 * through a quaternion and back. The vector's Rotation is defined here too, because it returns a
 * rotator by value and needs the complete type.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"

namespace UE::Math
{
	// Orientation in degrees: Pitch about Y (up positive), Yaw about Z (right positive), Roll about X.
	template <typename T>
	struct TRotator
	{
		using FReal = T;
		T Pitch = 0;
		T Yaw = 0;
		T Roll = 0;

		constexpr TRotator() = default;
		constexpr TRotator(T InPitch, T InYaw, T InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
		constexpr explicit TRotator(T InF) : Pitch(InF), Yaw(InF), Roll(InF) {}
		constexpr explicit TRotator(EForceInit) {}
		explicit TRotator(const TQuat<T>& Quat);
		template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
		constexpr explicit TRotator(const TRotator<U>& From) : Pitch((T)From.Pitch), Yaw((T)From.Yaw), Roll((T)From.Roll) {}

		static const TRotator ZeroRotator;

		// Adds axis by axis without wrapping, so Yaw 350 plus 20 gives 370. This does not compose
		// two rotations; that takes a quaternion product.
		constexpr TRotator operator+(const TRotator& R) const { return TRotator(Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll); }
		constexpr TRotator operator-(const TRotator& R) const { return TRotator(Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll); }
		constexpr TRotator operator*(T Scale) const { return TRotator(Pitch * Scale, Yaw * Scale, Roll * Scale); }
		TRotator& operator+=(const TRotator& R) { Pitch += R.Pitch; Yaw += R.Yaw; Roll += R.Roll; return *this; }
		TRotator& operator-=(const TRotator& R) { Pitch -= R.Pitch; Yaw -= R.Yaw; Roll -= R.Roll; return *this; }
		TRotator& operator*=(T Scale) { Pitch *= Scale; Yaw *= Scale; Roll *= Scale; return *this; }
		// Compares raw angles exactly: Yaw 0 and Yaw 360 differ here but match in Equals.
		constexpr bool operator==(const TRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
		constexpr bool operator!=(const TRotator& R) const { return !(*this == R); }

		// Equal up to whole turns.
		bool Equals(const TRotator& R, T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const
		{
			// Subtracting before folding makes angles on either side of the wrap compare as close:
			// 359 and -1 differ by 360, which folds to 0. Axes are compared separately, so two
			// triples for one orientation, such as (180, 0, 0) and (0, 180, 180), are unequal.
			return FMath::Abs(NormalizeAxis(Pitch - R.Pitch)) <= Tolerance && FMath::Abs(NormalizeAxis(Yaw - R.Yaw)) <= Tolerance
				&& FMath::Abs(NormalizeAxis(Roll - R.Roll)) <= Tolerance;
		}
		bool IsNearlyZero(T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const
		{
			return FMath::Abs(NormalizeAxis(Pitch)) <= Tolerance && FMath::Abs(NormalizeAxis(Yaw)) <= Tolerance
				&& FMath::Abs(NormalizeAxis(Roll)) <= Tolerance;
		}
		bool IsZero() const { return ClampAxis(Pitch) == 0 && ClampAxis(Yaw) == 0 && ClampAxis(Roll) == 0; }
		// Changes this rotator and returns a copy of it, so a chained call would act on the copy.
		TRotator Add(T DeltaPitch, T DeltaYaw, T DeltaRoll)
		{
			Pitch += DeltaPitch;
			Yaw += DeltaYaw;
			Roll += DeltaRoll;
			return *this;
		}
		// Into [0, 360).
		static T ClampAxis(T Angle)
		{
			// fmod keeps the sign of the angle: 750 becomes 30, but -30 stays -30 and needs the
			// added turn to reach 330.
			Angle = std::fmod(Angle, (T)360);
			return Angle < 0 ? Angle + (T)360 : Angle;
		}
		// Into (-180, 180].
		static T NormalizeAxis(T Angle)
		{
			// 270 becomes -90, 180 stays and -180 becomes 180, so a half turn has a single form.
			Angle = ClampAxis(Angle);
			return Angle > (T)180 ? Angle - (T)360 : Angle;
		}
		void Normalize()
		{
			Pitch = NormalizeAxis(Pitch);
			Yaw = NormalizeAxis(Yaw);
			Roll = NormalizeAxis(Roll);
		}
		TRotator GetNormalized() const
		{
			TRotator R = *this;
			R.Normalize();
			return R;
		}
		TRotator GetDenormalized() const { return TRotator(ClampAxis(Pitch), ClampAxis(Yaw), ClampAxis(Roll)); }
		// Negating the three angles is not enough in general, since undoing them also reverses the
		// order of the axes.
		TRotator GetInverse() const { return Quaternion().Inverse().Rotator(); }
		// The unit vector that this rotation turns the X axis into.
		TVector<T> Vector() const
		{
			// Roll plays no part, because a turn about X leaves the X axis in place. Yaw 90 with
			// Pitch 0 gives (0, 1, 0), apart from rounding.
			const T CP = FMath::Cos(FMath::DegreesToRadians(Pitch));
			const T SP = FMath::Sin(FMath::DegreesToRadians(Pitch));
			const T CY = FMath::Cos(FMath::DegreesToRadians(Yaw));
			const T SY = FMath::Sin(FMath::DegreesToRadians(Yaw));
			return TVector<T>(CP * CY, CP * SY, SP);
		}
		TQuat<T> Quaternion() const;
		// (Roll, Pitch, Yaw), the order of rotations about X, Y and Z.
		TVector<T> Euler() const { return TVector<T>(Roll, Pitch, Yaw); }
		static TRotator MakeFromEuler(const TVector<T>& Euler) { return TRotator(Euler.Y, Euler.Z, Euler.X); }
		TVector<T> RotateVector(const TVector<T>& V) const;
		TVector<T> UnrotateVector(const TVector<T>& V) const;
		T GetManhattanDistance(const TRotator& R) const
		{
			return FMath::Abs(NormalizeAxis(Yaw - R.Yaw)) + FMath::Abs(NormalizeAxis(Pitch - R.Pitch)) + FMath::Abs(NormalizeAxis(Roll - R.Roll));
		}
		bool ContainsNaN() const { return !FMath::IsFinite(Pitch) || !FMath::IsFinite(Yaw) || !FMath::IsFinite(Roll); }
		FString ToString() const { return FString::Printf(TEXT("P=%f Y=%f R=%f"), Pitch, Yaw, Roll); }
		FString ToCompactString() const { return FString::Printf(TEXT("R(P=%.2f Y=%.2f R=%.2f)"), Pitch, Yaw, Roll); }
		bool InitFromString(const FString& Source);

		friend constexpr TRotator operator*(T Scale, const TRotator& R) { return R * Scale; }
		friend uint32 GetTypeHash(const TRotator& R) { return HashCombine(HashCombine(GetTypeHash(R.Pitch), GetTypeHash(R.Yaw)), GetTypeHash(R.Roll)); }
	};

	template <typename T> inline constexpr TRotator<T> TRotator<T>::ZeroRotator(0, 0, 0);

	template <typename T>
	TRotator<T> TVector<T>::Rotation() const
	{
		// Pitch is measured against the horizontal length, so it stays within -90 to 90. (1, 1, 0)
		// gives Yaw 45, and the zero vector gives zero angles because Atan2(0, 0) is 0.
		const T Yaw = FMath::RadiansToDegrees(FMath::Atan2(Y, X));
		const T Pitch = FMath::RadiansToDegrees(FMath::Atan2(Z, FMath::Sqrt(X * X + Y * Y)));
		return TRotator<T>(Pitch, Yaw, 0);
	}

	template <typename T>
	bool TRotator<T>::InitFromString(const FString& Source)
	{
		// Cleared first, so a failed parse leaves a zero rotator and not the old angles.
		Pitch = Yaw = Roll = 0;
		const int32 PAt = Source.Find(TEXT("P="));
		const int32 YAt = Source.Find(TEXT("Y="));
		const int32 RAt = Source.Find(TEXT("R="));
		if (PAt == INDEX_NONE || YAt == INDEX_NONE || RAt == INDEX_NONE)
		{
			return false;
		}
		// The added 2 skips the label, such as "P=", to reach the number.
		Pitch = (T)FCString::Atod(*Source + PAt + 2);
		Yaw = (T)FCString::Atod(*Source + YAt + 2);
		Roll = (T)FCString::Atod(*Source + RAt + 2);
		return true;
	}
}

// The rotator's conversions to and from quaternions are defined there.
#include "Math/Quat.h"
