/*
 * Implements a three-component vector with arithmetic, products, lengths, normalisation,
 * projection and text conversion. Most operations are component-wise and return a new vector; the
 * compound operators, Set, Normalize and InitFromString change the object. Lengths derive from the
 * sum of squares, and the checks before normalising compare that sum, not the length, with their
 * tolerance. Members that need other complete types are only declared in the struct and are
 * defined after it or in the included rotator and quaternion headers.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/IntVector.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector2D.h"

namespace UE::Math
{
	// A 3D vector; the engine's axes are X forward, Y right, Z up, and distances are in centimetres.
	template <typename T>
	struct TVector
	{
		using FReal = T;
		T X = 0;
		T Y = 0;
		T Z = 0;

		constexpr TVector() = default;
		constexpr TVector(T InX, T InY, T InZ) : X(InX), Y(InY), Z(InZ) {}
		constexpr explicit TVector(T InF) : X(InF), Y(InF), Z(InF) {}
		// Leaves the member initialisers in force, so the vector is zero, as with the default
		// constructor.
		constexpr explicit TVector(EForceInit) {}
		constexpr TVector(const TVector2<T>& V, T InZ) : X(V.X), Y(V.Y), Z(InZ) {}
		constexpr explicit TVector(FIntVector V) : X((T)V.X), Y((T)V.Y), Z((T)V.Z) {}
		// Converts between precisions. It is explicit because narrowing to float can lose digits.
		template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
		constexpr explicit TVector(const TVector<U>& From) : X((T)From.X), Y((T)From.Y), Z((T)From.Z) {}

		// These constants are only declared here, because the type is still incomplete inside its
		// own body; their values follow the struct.
		static const TVector ZeroVector;
		static const TVector OneVector;
		static const TVector UpVector;
		static const TVector DownVector;
		static const TVector ForwardVector;
		static const TVector BackwardVector;
		static const TVector RightVector;
		static const TVector LeftVector;
		static const TVector XAxisVector;
		static const TVector YAxisVector;
		static const TVector ZAxisVector;
		static constexpr TVector Zero() { return TVector(0, 0, 0); }
		static constexpr TVector One() { return TVector(1, 1, 1); }
		static constexpr TVector UnitX() { return TVector(1, 0, 0); }
		static constexpr TVector UnitY() { return TVector(0, 1, 0); }
		static constexpr TVector UnitZ() { return TVector(0, 0, 1); }

		// There is no range check: any index other than 0 or 1 selects Z.
		T& operator[](int32 Index) { return Index == 0 ? X : Index == 1 ? Y : Z; }
		T operator[](int32 Index) const { return Index == 0 ? X : Index == 1 ? Y : Z; }
		T& Component(int32 Index) { return (*this)[Index]; }
		T Component(int32 Index) const { return (*this)[Index]; }

		constexpr TVector operator+(const TVector& V) const { return TVector(X + V.X, Y + V.Y, Z + V.Z); }
		constexpr TVector operator-(const TVector& V) const { return TVector(X - V.X, Y - V.Y, Z - V.Z); }
		// Component-wise, for example to apply a scale per axis. The dot and cross products are
		// the operators | and ^.
		constexpr TVector operator*(const TVector& V) const { return TVector(X * V.X, Y * V.Y, Z * V.Z); }
		// Zero components are not checked, so they produce infinity or NaN.
		constexpr TVector operator/(const TVector& V) const { return TVector(X / V.X, Y / V.Y, Z / V.Z); }
		constexpr TVector operator+(T Bias) const { return TVector(X + Bias, Y + Bias, Z + Bias); }
		constexpr TVector operator-(T Bias) const { return TVector(X - Bias, Y - Bias, Z - Bias); }
		constexpr TVector operator*(T Scale) const { return TVector(X * Scale, Y * Scale, Z * Scale); }
		constexpr TVector operator/(T Scale) const { return TVector(X / Scale, Y / Scale, Z / Scale); }
		constexpr TVector operator-() const { return TVector(-X, -Y, -Z); }
		// Cross product.
		constexpr TVector operator^(const TVector& V) const { return TVector(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X); }
		// Dot product.
		constexpr T operator|(const TVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
		TVector& operator+=(const TVector& V) { X += V.X; Y += V.Y; Z += V.Z; return *this; }
		TVector& operator-=(const TVector& V) { X -= V.X; Y -= V.Y; Z -= V.Z; return *this; }
		TVector& operator*=(const TVector& V) { X *= V.X; Y *= V.Y; Z *= V.Z; return *this; }
		TVector& operator/=(const TVector& V) { X /= V.X; Y /= V.Y; Z /= V.Z; return *this; }
		// Scale is taken by value, so V *= V.X multiplies all three components by the old X.
		TVector& operator*=(T Scale) { X *= Scale; Y *= Scale; Z *= Scale; return *this; }
		TVector& operator/=(T Scale) { X /= Scale; Y /= Scale; Z /= Scale; return *this; }
		// Exact comparison; a vector holding NaN is not even equal to itself. Equals allows a
		// tolerance.
		constexpr bool operator==(const TVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
		constexpr bool operator!=(const TVector& V) const { return !(*this == V); }

		// The order matters: UnitX with UnitY gives (0, 0, 1), and swapping them flips the sign.
		// Operators ^ and | bind more loosely than + and ==, so expressions using them need
		// parentheses.
		static constexpr TVector CrossProduct(const TVector& A, const TVector& B) { return A ^ B; }
		static constexpr T DotProduct(const TVector& A, const TVector& B) { return A | B; }
		static T Dist(const TVector& A, const TVector& B) { return (B - A).Size(); }
		static T Distance(const TVector& A, const TVector& B) { return Dist(A, B); }
		// Avoids the square root; compare the result with a squared distance.
		static T DistSquared(const TVector& A, const TVector& B) { return (B - A).SizeSquared(); }
		static T Dist2D(const TVector& A, const TVector& B) { return (B - A).Size2D(); }
		static T DistSquared2D(const TVector& A, const TVector& B) { return (B - A).SizeSquared2D(); }
		// Works per component and does not pick the longer vector: (1, 5, 0) and (3, 2, 0) give
		// (3, 5, 0).
		static TVector Max(const TVector& A, const TVector& B) { return A.ComponentMax(B); }
		static TVector Min(const TVector& A, const TVector& B) { return A.ComponentMin(B); }

		constexpr TVector Cross(const TVector& V) const { return *this ^ V; }
		constexpr T Dot(const TVector& V) const { return *this | V; }
		bool Equals(const TVector& V, T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const
		{
			// The tolerance applies to each axis, so the accepted region is a cube and not a
			// sphere.
			return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance;
		}
		bool AllComponentsEqual(T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const
		{
			// All three pairs are needed, because closeness does not carry over: with tolerance 1,
			// (0, 1, -1) passes the first two tests but Y and Z are 2 apart.
			return FMath::Abs(X - Y) <= Tolerance && FMath::Abs(X - Z) <= Tolerance && FMath::Abs(Y - Z) <= Tolerance;
		}
		void Set(T InX, T InY, T InZ) { X = InX; Y = InY; Z = InZ; }
		T GetMax() const { return FMath::Max3(X, Y, Z); }
		T GetAbsMax() const { return FMath::Max3(FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)); }
		T GetMin() const { return FMath::Min3(X, Y, Z); }
		T GetAbsMin() const { return FMath::Min3(FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)); }
		TVector GetAbs() const { return TVector(FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)); }
		TVector ComponentMin(const TVector& V) const { return TVector(FMath::Min(X, V.X), FMath::Min(Y, V.Y), FMath::Min(Z, V.Z)); }
		TVector ComponentMax(const TVector& V) const { return TVector(FMath::Max(X, V.X), FMath::Max(Y, V.Y), FMath::Max(Z, V.Z)); }
		T Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z); }
		T Length() const { return Size(); }
		T SizeSquared() const { return X * X + Y * Y + Z * Z; }
		T SquaredLength() const { return SizeSquared(); }
		T Size2D() const { return FMath::Sqrt(X * X + Y * Y); }
		T SizeSquared2D() const { return X * X + Y * Y; }
		bool IsNearlyZero(T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const
		{
			return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance && FMath::Abs(Z) <= Tolerance;
		}
		bool IsZero() const { return X == 0 && Y == 0 && Z == 0; }
		// Tests the squared length, so the default of 0.0001 allows a length error of about
		// 0.00005. IsNormalized is looser and accepts lengths from about 0.995 to 1.005.
		bool IsUnit(T LengthSquaredTolerance = (T)UE_KINDA_SMALL_NUMBER) const { return FMath::Abs(1 - SizeSquared()) < LengthSquaredTolerance; }
		bool IsNormalized() const { return FMath::Abs(1 - SizeSquared()) < (T)UE_THRESH_VECTOR_NORMALIZED; }
		bool Normalize(T Tolerance = (T)UE_SMALL_NUMBER)
		{
			const T SquareSum = SizeSquared();
			// Tolerance is a squared length: the default of 1e-8 rejects vectors no longer than
			// 0.0001. On failure the vector is left unchanged, so callers need the returned flag.
			if (SquareSum > Tolerance)
			{
				*this *= (T)FMath::InvSqrt(SquareSum);
				return true;
			}
			return false;
		}
		TVector GetSafeNormal(T Tolerance = (T)UE_SMALL_NUMBER, const TVector& ResultIfZero = TVector(0, 0, 0)) const
		{
			const T SquareSum = SizeSquared();
			// A vector that is already exactly unit length skips the root and the rounding it
			// would add.
			if (SquareSum == 1)
			{
				return *this;
			}
			// Tolerance must be above zero for a zero vector to reach ResultIfZero, because the
			// comparison is strict.
			return SquareSum < Tolerance ? ResultIfZero : *this * (T)FMath::InvSqrt(SquareSum);
		}
		// For callers that know the length is not zero: a zero vector becomes 0 times infinity,
		// which is NaN.
		TVector GetUnsafeNormal() const { return *this * (T)FMath::InvSqrt(SizeSquared()); }
		TVector GetSafeNormal2D(T Tolerance = (T)UE_SMALL_NUMBER) const
		{
			const T SquareSum = SizeSquared2D();
			// Z is ignored both in the length and in the result, so a purely vertical vector gives
			// zero.
			return SquareSum < Tolerance ? TVector(0, 0, 0) : TVector(X, Y, 0) * (T)FMath::InvSqrt(SquareSum);
		}
		TVector GetClampedToSize(T Min, T Max) const
		{
			const T VecSize = Size();
			// A vector near zero has no direction to stretch along, so it yields zero even when
			// Min is positive. Otherwise (3, 4, 0) limited to 0 through 2 becomes (1.2, 1.6, 0).
			const TVector Dir = VecSize > (T)UE_SMALL_NUMBER ? *this / VecSize : TVector(0, 0, 0);
			return Dir * FMath::Clamp(VecSize, Min, Max);
		}
		TVector GetClampedToMaxSize(T MaxSize) const
		{
			const T SquareSum = SizeSquared();
			// Comparing squares avoids the root for vectors that already fit, and a zero vector
			// never reaches the division. MaxSize must not be negative, since squaring hides its
			// sign.
			return SquareSum > MaxSize * MaxSize ? *this * (MaxSize / FMath::Sqrt(SquareSum)) : *this;
		}
		TVector BoundToCube(T Radius) const
		{
			// Limits each axis separately, so the direction can change: (10, 1, 0) with Radius 5
			// becomes (5, 1, 0).
			return TVector(FMath::Clamp(X, -Radius, Radius), FMath::Clamp(Y, -Radius, Radius), FMath::Clamp(Z, -Radius, Radius));
		}
		// Perspective divide onto the plane Z = 1, so Z must not be zero.
		TVector Projection() const { return TVector(X / Z, Y / Z, 1); }
		// Dividing by A | A makes the length of A irrelevant, but A must not be zero: (3, 4, 0)
		// onto (2, 0, 0) gives (3, 0, 0). ProjectOnToNormal skips that division and needs a unit
		// vector.
		TVector ProjectOnTo(const TVector& A) const { return A * ((*this | A) / (A | A)); }
		TVector ProjectOnToNormal(const TVector& Normal) const { return Normal * (*this | Normal); }
		TVector2<T> UnitCartesianToSpherical() const;
		// Infinite components count as well as NaN.
		bool ContainsNaN() const { return !FMath::IsFinite(X) || !FMath::IsFinite(Y) || !FMath::IsFinite(Z); }
		// The rotation that points the X axis along this vector (no roll).
		TRotator<T> Rotation() const;
		TRotator<T> ToOrientationRotator() const { return Rotation(); }
		TQuat<T> ToOrientationQuat() const;
		FString ToString() const { return FString::Printf(TEXT("X=%3.3f Y=%3.3f Z=%3.3f"), X, Y, Z); }
		FString ToCompactString() const;
		bool InitFromString(const FString& Source);

		friend constexpr TVector operator*(T Scale, const TVector& V) { return V * Scale; }
		friend uint32 GetTypeHash(const TVector& V)
		{
			return HashCombine(HashCombine(GetTypeHash(V.X), GetTypeHash(V.Y)), GetTypeHash(V.Z));
		}
	};

	template <typename T> inline constexpr TVector<T> TVector<T>::ZeroVector(0, 0, 0);
	template <typename T> inline constexpr TVector<T> TVector<T>::OneVector(1, 1, 1);
	template <typename T> inline constexpr TVector<T> TVector<T>::UpVector(0, 0, 1);
	template <typename T> inline constexpr TVector<T> TVector<T>::DownVector(0, 0, -1);
	template <typename T> inline constexpr TVector<T> TVector<T>::ForwardVector(1, 0, 0);
	template <typename T> inline constexpr TVector<T> TVector<T>::BackwardVector(-1, 0, 0);
	template <typename T> inline constexpr TVector<T> TVector<T>::RightVector(0, 1, 0);
	template <typename T> inline constexpr TVector<T> TVector<T>::LeftVector(0, -1, 0);
	template <typename T> inline constexpr TVector<T> TVector<T>::XAxisVector(1, 0, 0);
	template <typename T> inline constexpr TVector<T> TVector<T>::YAxisVector(0, 1, 0);
	template <typename T> inline constexpr TVector<T> TVector<T>::ZAxisVector(0, 0, 1);

	// Drops Z. It is defined here because it reads the members of TVector, which must be complete
	// by then.
	template <typename T>
	TVector2<T>::TVector2(const TVector<T>& V) : X(V.X), Y(V.Y)
	{
	}

	template <typename T>
	TVector2<T> TVector<T>::UnitCartesianToSpherical() const
	{
		// The vector must have unit length, since Z is taken as the cosine of the angle from the Z
		// axis. The second value is the angle around Z, and both are in radians: (0, 1, 0) gives
		// half pi twice.
		return TVector2<T>(FMath::Acos(Z), FMath::Atan2(Y, X));
	}

	template <typename T>
	FString TVector<T>::ToCompactString() const
	{
		if (IsNearlyZero())
		{
			return FString(TEXT("V(0)"));
		}
		FString Result = TEXT("V(");
		const T Parts[3] = {X, Y, Z};
		const TCHAR* Names[3] = {TEXT("X="), TEXT("Y="), TEXT("Z=")};
		bool bFirst = true;
		for (int32 I = 0; I < 3; ++I)
		{
			// Zero components are left out, so (1, 0, 2.5) prints as V(X=1.00, Z=2.50). This check
			// uses a far smaller tolerance than the one above, so a tiny component beside a large
			// one can print as 0.00.
			if (!FMath::IsNearlyZero(Parts[I]))
			{
				Result += FString::Printf(TEXT("%s%s%.2f"), bFirst ? TEXT("") : TEXT(", "), Names[I], (double)Parts[I]);
				bFirst = false;
			}
		}
		return Result + TEXT(")");
	}

	template <typename T>
	bool TVector<T>::InitFromString(const FString& Source)
	{
		// Reset first, so a failed parse leaves zero. All three labels are required, which means
		// the short form from ToCompactString fails when a component was left out.
		X = Y = Z = 0;
		const int32 XAt = Source.Find(TEXT("X="));
		const int32 YAt = Source.Find(TEXT("Y="));
		const int32 ZAt = Source.Find(TEXT("Z="));
		if (XAt == INDEX_NONE || YAt == INDEX_NONE || ZAt == INDEX_NONE)
		{
			return false;
		}
		// Skips the two characters of the label. ToString writes three decimals, so a value read
		// back from it is rounded to that.
		X = (T)FCString::Atod(*Source + XAt + 2);
		Y = (T)FCString::Atod(*Source + YAt + 2);
		Z = (T)FCString::Atod(*Source + ZAt + 2);
		return true;
	}
}

// Rotation() and ToOrientationQuat() are defined with the rotator and quaternion, which need the
// complete vector; Rotator.h brings in Quat.h in turn.
#include "Math/Rotator.h"
