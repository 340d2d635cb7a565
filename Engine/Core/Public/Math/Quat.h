/*
 * Stores rotations as four numbers, composes them by multiplication and turns vectors with them,
 * converting to and from degree-based rotators. Most of the geometry assumes unit length, which
 * the constructors do not enforce; Normalize restores it after sums or long chains of products.
 * The axis getters rotate the unit axes, and unrotating applies the conjugate. The rotator and
 * vector members at the end are defined here because they need the complete TQuat.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Math/Rotator.h"

namespace UE::Math
{
	// A rotation as a unit quaternion. A * B applies B first, then A.
	template <typename T>
	struct TQuat
	{
		using FReal = T;
		T X = 0;
		T Y = 0;
		T Z = 0;
		T W = 1;

		constexpr TQuat() = default;
		constexpr TQuat(T InX, T InY, T InZ, T InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
		constexpr explicit TQuat(EForceInit) : W(1) {}
		explicit TQuat(const TRotator<T>& R);
		// Rotation of AngleRad radians about a unit axis.
		TQuat(const TVector<T>& Axis, T AngleRad)
		{
			// The half angle is used because rotating a vector applies the quaternion twice. 90
			// degrees about Z gives (0, 0, 0.7071, 0.7071). An axis that is not unit length gives
			// a quaternion that is not either.
			const T S = FMath::Sin(AngleRad * (T)0.5);
			X = S * Axis.X;
			Y = S * Axis.Y;
			Z = S * Axis.Z;
			W = FMath::Cos(AngleRad * (T)0.5);
		}
		// Takes part just when the component types differ, leaving same-type copies to the
		// ordinary copy constructor. Explicit because double to float loses precision.
		template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
		constexpr explicit TQuat(const TQuat<U>& From) : X((T)From.X), Y((T)From.Y), Z((T)From.Z), W((T)From.W) {}

		static const TQuat Identity;

		constexpr TQuat operator*(const TQuat& Q) const
		{
			return TQuat(W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y, W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
				W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W, W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z);
		}
		TQuat& operator*=(const TQuat& Q) { *this = *this * Q; return *this; }
		TVector<T> operator*(const TVector<T>& V) const { return RotateVector(V); }
		constexpr TQuat operator*(T Scale) const { return TQuat(X * Scale, Y * Scale, Z * Scale, W * Scale); }
		constexpr TQuat operator+(const TQuat& Q) const { return TQuat(X + Q.X, Y + Q.Y, Z + Q.Z, W + Q.W); }
		constexpr TQuat operator-(const TQuat& Q) const { return TQuat(X - Q.X, Y - Q.Y, Z - Q.Z, W - Q.W); }
		constexpr bool operator==(const TQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
		constexpr bool operator!=(const TQuat& Q) const { return !(*this == Q); }
		constexpr T operator|(const TQuat& Q) const { return X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W; }

		// Equal as rotations: Q and -Q turn vectors alike.
		bool Equals(const TQuat& Q, T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const
		{
			auto Near = [Tolerance](const TQuat& A, const TQuat& B)
			{
				return FMath::Abs(A.X - B.X) <= Tolerance && FMath::Abs(A.Y - B.Y) <= Tolerance && FMath::Abs(A.Z - B.Z) <= Tolerance
					&& FMath::Abs(A.W - B.W) <= Tolerance;
			};
			// The second test negates Q, so both signs of the same rotation match; operator==
			// compares the raw components and tells them apart.
			return Near(*this, Q) || Near(*this, Q * (T)-1);
		}
		bool IsIdentity(T Tolerance = (T)UE_SMALL_NUMBER) const { return Equals(Identity, Tolerance); }
		T Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z + W * W); }
		T SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
		bool IsNormalized() const { return FMath::Abs(1 - SizeSquared()) < (T)UE_THRESH_QUAT_NORMALIZED; }
		// Tolerance applies to the squared length. A quaternion too short to hold a direction
		// becomes the identity, which also avoids dividing by zero.
		void Normalize(T Tolerance = (T)UE_SMALL_NUMBER)
		{
			const T SquareSum = SizeSquared();
			*this = SquareSum >= Tolerance ? *this * (T)FMath::InvSqrt(SquareSum) : Identity;
		}
		TQuat GetNormalized(T Tolerance = (T)UE_SMALL_NUMBER) const
		{
			TQuat Q = *this;
			Q.Normalize(Tolerance);
			return Q;
		}
		// This is the conjugate, which equals the inverse just for unit quaternions; normalize
		// first if the length may have drifted.
		constexpr TQuat Inverse() const { return TQuat(-X, -Y, -Z, W); }
		TVector<T> RotateVector(const TVector<T>& V) const
		{
			const TVector<T> Q(X, Y, Z);
			// Two cross products (^) replace the full q * v * q^-1. For 90 degrees about Z and V =
			// (1, 0, 0), Twice is (0, 1.4142, 0); times W it adds (0, 1, 0), the last term adds
			// (-1, 0, 0), and the sum is (0, 1, 0).
			const TVector<T> Twice = (Q ^ V) * (T)2;
			return V + Twice * W + (Q ^ Twice);
		}
		TVector<T> UnrotateVector(const TVector<T>& V) const { return Inverse().RotateVector(V); }
		TVector<T> GetAxisX() const { return RotateVector(TVector<T>(1, 0, 0)); }
		TVector<T> GetAxisY() const { return RotateVector(TVector<T>(0, 1, 0)); }
		TVector<T> GetAxisZ() const { return RotateVector(TVector<T>(0, 0, 1)); }
		TVector<T> GetForwardVector() const { return GetAxisX(); }
		TVector<T> GetRightVector() const { return GetAxisY(); }
		TVector<T> GetUpVector() const { return GetAxisZ(); }
		TVector<T> Vector() const { return GetAxisX(); }
		// Runs from 0 to 2 pi, not to pi: a negative W gives the long way round, although -Q is
		// the same rotation.
		T GetAngle() const { return (T)2 * FMath::Acos(W); }
		void ToAxisAndAngle(TVector<T>& Axis, T& Angle) const
		{
			Angle = GetAngle();
			// S is the sine of the half angle. Max keeps the root real when rounding takes W just
			// past 1.
			const T S = FMath::Sqrt(FMath::Max<T>(1 - W * W, 0));
			// With almost no rotation the axis is undefined and the division would blow up, so X
			// stands in.
			Axis = S >= (T)0.0001 ? TVector<T>(X / S, Y / S, Z / S) : TVector<T>(1, 0, 0);
		}
		TRotator<T> Rotator() const;
		TVector<T> Euler() const { return Rotator().Euler(); }
		static TQuat MakeFromEuler(const TVector<T>& Euler) { return TRotator<T>::MakeFromEuler(Euler).Quaternion(); }
		static TQuat MakeFromRotator(const TRotator<T>& R) { return R.Quaternion(); }
		static T AngularDistance(const TQuat& A, const TQuat& B)
		{
			const T InnerProd = A | B;
			// The double-angle formula turns the half-angle cosine into that of the full angle,
			// and squaring makes Q and -Q equal: a dot product of 0.7071 gives acos(0), or 90
			// degrees in radians.
			return FMath::Acos((2 * InnerProd * InnerProd) - 1);
		}
		static TQuat Slerp(const TQuat& A, const TQuat& B, T Alpha);
		// Infinities are reported too, since the test is for finite values.
		bool ContainsNaN() const { return !FMath::IsFinite(X) || !FMath::IsFinite(Y) || !FMath::IsFinite(Z) || !FMath::IsFinite(W); }
		FString ToString() const { return FString::Printf(TEXT("X=%.9f Y=%.9f Z=%.9f W=%.9f"), X, Y, Z, W); }

		friend uint32 GetTypeHash(const TQuat& Q)
		{
			return HashCombine(HashCombine(GetTypeHash(Q.X), GetTypeHash(Q.Y)), HashCombine(GetTypeHash(Q.Z), GetTypeHash(Q.W)));
		}
	};

	template <typename T> inline constexpr TQuat<T> TQuat<T>::Identity(0, 0, 0, 1);

	// Yaw about Z, then pitch about Y, then roll about X, with the engine's signs (positive pitch looks up).
	template <typename T>
	TQuat<T>::TQuat(const TRotator<T>& R)
	{
		// Converts degrees to radians and halves them in one factor: pi / 360 is half of pi / 180.
		const T HalfDegToRad = (T)(UE_DOUBLE_PI / 360.0);
		const T SP = FMath::Sin(R.Pitch * HalfDegToRad), CP = FMath::Cos(R.Pitch * HalfDegToRad);
		const T SY = FMath::Sin(R.Yaw * HalfDegToRad), CY = FMath::Cos(R.Yaw * HalfDegToRad);
		const T SR = FMath::Sin(R.Roll * HalfDegToRad), CR = FMath::Cos(R.Roll * HalfDegToRad);
		// The expanded product of the three single-axis rotations. With yaw 90 alone, SY and CY
		// are 0.7071, so Z = W = 0.7071 and X = Y = 0.
		X = CR * SP * SY - SR * CP * CY;
		Y = -CR * SP * CY - SR * CP * SY;
		Z = CR * CP * SY - SR * SP * CY;
		W = CR * CP * CY + SR * SP * SY;
	}

	template <typename T>
	TRotator<T> TQuat<T>::Rotator() const
	{
		// For a unit quaternion this is half the sine of the pitch, so it lies within -0.5..0.5. A
		// pitch of 30 gives 0.25, and Asin(2 * 0.25) returns the 30.
		const T SingularityTest = Z * X - W * Y;
		const T YawY = 2 * (W * Z + X * Y);
		const T YawX = 1 - 2 * (Y * Y + Z * Z);
		// Near straight up or down, yaw and roll turn about the same axis; keep the yaw and fold the rest into roll.
		const T Threshold = (T)0.4999995;
		TRotator<T> Result;
		// Set before the branches because both pole cases derive roll from it.
		Result.Yaw = FMath::RadiansToDegrees(FMath::Atan2(YawY, YawX));
		if (SingularityTest < -Threshold)
		{
			Result.Pitch = -90;
			// The combination can leave the half-turn range, so it is wrapped back.
			Result.Roll = TRotator<T>::NormalizeAxis(-Result.Yaw - 2 * FMath::RadiansToDegrees(FMath::Atan2(X, W)));
		}
		else if (SingularityTest > Threshold)
		{
			Result.Pitch = 90;
			Result.Roll = TRotator<T>::NormalizeAxis(Result.Yaw - 2 * FMath::RadiansToDegrees(FMath::Atan2(X, W)));
		}
		else
		{
			Result.Pitch = FMath::RadiansToDegrees(FMath::Asin(2 * SingularityTest));
			Result.Roll = FMath::RadiansToDegrees(FMath::Atan2(-2 * (W * X + Y * Z), 1 - 2 * (X * X + Y * Y)));
		}
		return Result;
	}

	template <typename T>
	TQuat<T> TQuat<T>::Slerp(const TQuat& A, const TQuat& B, T Alpha)
	{
		T Cos = A | B;
		// Negating B when the dot product is negative keeps the same rotation but blends along the
		// shorter arc.
		const TQuat Target = Cos < 0 ? B * (T)-1 : B;
		Cos = FMath::Abs(Cos);
		T ScaleA = 1 - Alpha;
		T ScaleB = Alpha;
		// For nearly equal rotations Sin(Omega) approaches 0 and its inverse would explode, so the
		// linear weights stay. Otherwise the weights follow the arc: at Omega = 90 degrees and
		// Alpha = 0.5 both are 0.7071.
		if (Cos < (T)0.9999)
		{
			const T Omega = FMath::Acos(Cos);
			const T InvSin = 1 / FMath::Sin(Omega);
			ScaleA = FMath::Sin(ScaleA * Omega) * InvSin;
			ScaleB = FMath::Sin(ScaleB * Omega) * InvSin;
		}
		// Normalizing matters most for the linear weights, whose blend falls slightly inside the
		// unit sphere. Alpha is not clamped, so values outside 0..1 extrapolate.
		return (A * ScaleA + Target * ScaleB).GetNormalized();
	}

	template <typename T>
	TRotator<T>::TRotator(const TQuat<T>& Quat)
	{
		*this = Quat.Rotator();
	}

	template <typename T>
	TQuat<T> TRotator<T>::Quaternion() const
	{
		return TQuat<T>(*this);
	}

	template <typename T>
	TVector<T> TRotator<T>::RotateVector(const TVector<T>& V) const
	{
		// Rebuilds the quaternion, with its six sine and cosine calls, each time; to turn many
		// vectors, convert once and use the TQuat.
		return Quaternion().RotateVector(V);
	}

	template <typename T>
	TVector<T> TRotator<T>::UnrotateVector(const TVector<T>& V) const
	{
		return Quaternion().UnrotateVector(V);
	}

	template <typename T>
	TQuat<T> TVector<T>::ToOrientationQuat() const
	{
		return Rotation().Quaternion();
	}
}
