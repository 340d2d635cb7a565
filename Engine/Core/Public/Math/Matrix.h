/*
 * Builds, combines, inverts and applies 4x4 transforms held as rows: three axes, then the origin.
 * Points and directions go through the same four-component product and differ in the W they enter
 * with. A default matrix is the identity, and the translation and scale types rely on that by
 * writing just their own cells, while sums and products start from zeros. The derived types add no
 * fields, so copying one into a plain TMatrix loses nothing.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Math/Axis.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector4.h"

namespace UE::Math
{
	// A 4x4 matrix in the engine's convention: vectors are rows multiplied on the left (V * M), so the
	// translation sits in the last row and A * B applies A first.
	template <typename T>
	struct TMatrix
	{
		using FReal = T;
		// The identity default is load-bearing: TTranslationMatrix and TScaleMatrix leave the
		// cells they do not set at these values.
		T M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

		constexpr TMatrix() = default;
		// All zeros, not the identity. operator* needs this start because it adds into each cell.
		explicit TMatrix(EForceInit)
		{
			for (auto& Row : M)
			{
				for (T& Cell : Row)
				{
					Cell = 0;
				}
			}
		}
		// The last column is 0 for the axes and 1 for the origin, which keeps W unchanged when a
		// point or direction is transformed.
		TMatrix(const TVector<T>& InX, const TVector<T>& InY, const TVector<T>& InZ, const TVector<T>& InW)
		{
			SetRow(0, TVector4<T>(InX, 0));
			SetRow(1, TVector4<T>(InY, 0));
			SetRow(2, TVector4<T>(InZ, 0));
			SetRow(3, TVector4<T>(InW, 1));
		}

		static const TMatrix Identity;

		void SetIdentity() { *this = TMatrix(); }
		void SetRow(int32 Row, const TVector4<T>& V)
		{
			M[Row][0] = V.X;
			M[Row][1] = V.Y;
			M[Row][2] = V.Z;
			M[Row][3] = V.W;
		}
		TMatrix operator*(const TMatrix& Other) const
		{
			// The product is built in a separate matrix, so operator*= can still read the old
			// cells of *this while the new ones are summed.
			TMatrix Result(ForceInit);
			for (int32 Row = 0; Row < 4; ++Row)
			{
				for (int32 Col = 0; Col < 4; ++Col)
				{
					for (int32 K = 0; K < 4; ++K)
					{
						Result.M[Row][Col] += M[Row][K] * Other.M[K][Col];
					}
				}
			}
			return Result;
		}
		TMatrix& operator*=(const TMatrix& Other) { *this = *this * Other; return *this; }
		TMatrix operator+(const TMatrix& Other) const
		{
			TMatrix Result(ForceInit);
			for (int32 I = 0; I < 16; ++I)
			{
				// One counter walks all cells: I / 4 is the row and I % 4 the column, so I = 6 is
				// row 1, column 2.
				Result.M[I / 4][I % 4] = M[I / 4][I % 4] + Other.M[I / 4][I % 4];
			}
			return Result;
		}
		TMatrix operator*(T Scale) const
		{
			TMatrix Result = *this;
			for (auto& Row : Result.M)
			{
				for (T& Cell : Row)
				{
					Cell *= Scale;
				}
			}
			return Result;
		}
		// Zero tolerance makes this an exact comparison; use Equals for computed matrices, where
		// rounding differs.
		bool operator==(const TMatrix& Other) const { return Equals(Other, 0); }
		bool operator!=(const TMatrix& Other) const { return !(*this == Other); }
		bool Equals(const TMatrix& Other, T Tolerance = (T)UE_KINDA_SMALL_NUMBER) const
		{
			for (int32 I = 0; I < 16; ++I)
			{
				if (FMath::Abs(M[I / 4][I % 4] - Other.M[I / 4][I % 4]) > Tolerance)
				{
					return false;
				}
			}
			return true;
		}

		TVector4<T> TransformFVector4(const TVector4<T>& V) const
		{
			TVector4<T> R(0, 0, 0, 0);
			for (int32 Col = 0; Col < 4; ++Col)
			{
				// Each output component is V dotted with one column. V.W scales row 3, so it
				// decides how much translation is added.
				R[Col] = V.X * M[0][Col] + V.Y * M[1][Col] + V.Z * M[2][Col] + V.W * M[3][Col];
			}
			return R;
		}
		// W = 1 brings in the translation row. The result keeps its W, which callers must divide
		// by if the matrix is a projection.
		TVector4<T> TransformPosition(const TVector<T>& V) const { return TransformFVector4(TVector4<T>(V, 1)); }
		// W = 0 cancels the translation row, so directions are rotated and scaled but not moved.
		TVector<T> TransformVector(const TVector<T>& V) const { return TransformFVector4(TVector4<T>(V, 0)).XYZ(); }
		// Works out the full inverse on each call; for many points, keep one Inverse() and reuse
		// it. A singular matrix returns V unchanged, since its inverse is given as the identity.
		TVector<T> InverseTransformPosition(const TVector<T>& V) const { return Inverse().TransformPosition(V).XYZ(); }
		TVector<T> InverseTransformVector(const TVector<T>& V) const { return Inverse().TransformVector(V); }

		TMatrix GetTransposed() const
		{
			TMatrix Result;
			for (int32 I = 0; I < 16; ++I)
			{
				Result.M[I / 4][I % 4] = M[I % 4][I / 4];
			}
			return Result;
		}
		T Determinant() const;
		// The identity for a singular matrix, as the engine's Inverse.
		TMatrix Inverse() const;
		TVector<T> GetOrigin() const { return TVector<T>(M[3][0], M[3][1], M[3][2]); }
		void SetOrigin(const TVector<T>& V)
		{
			M[3][0] = V.X;
			M[3][1] = V.Y;
			M[3][2] = V.Z;
		}
		TVector<T> GetScaledAxis(EAxis::Type Axis) const
		{
			// Anything other than X or Y selects the Z row.
			const int32 Row = Axis == EAxis::X ? 0 : Axis == EAxis::Y ? 1 : 2;
			return TVector<T>(M[Row][0], M[Row][1], M[Row][2]);
		}
		TVector<T> GetUnitAxis(EAxis::Type Axis) const { return GetScaledAxis(Axis).GetSafeNormal(); }
		// Takes the length of each axis row. Tolerance is compared with the squared length, and an
		// axis at or below it reports 0. Lengths carry no sign, so a mirrored axis reads as
		// positive.
		TVector<T> GetScaleVector(T Tolerance = (T)UE_SMALL_NUMBER) const
		{
			TVector<T> Scale(1, 1, 1);
			for (int32 Row = 0; Row < 3; ++Row)
			{
				const T SquareSum = M[Row][0] * M[Row][0] + M[Row][1] * M[Row][1] + M[Row][2] * M[Row][2];
				Scale[Row] = SquareSum > Tolerance ? FMath::Sqrt(SquareSum) : 0;
			}
			return Scale;
		}
		TRotator<T> Rotator() const
		{
			const TVector<T> XAxis = GetScaledAxis(EAxis::X);
			const TVector<T> YAxis = GetScaledAxis(EAxis::Y);
			const TVector<T> ZAxis = GetScaledAxis(EAxis::Z);
			// Pitch and yaw come from the direction of the X axis alone. They are ratios, so its
			// length cancels out, and the square root is never negative, which keeps pitch within
			// -90..90.
			TRotator<T> R(FMath::RadiansToDegrees(FMath::Atan2(XAxis.Z, FMath::Sqrt(XAxis.X * XAxis.X + XAxis.Y * XAxis.Y))),
				FMath::RadiansToDegrees(FMath::Atan2(XAxis.Y, XAxis.X)), 0);
			// Roll is measured against the Y axis that the same pitch and yaw would give without
			// roll. The Y and Z rows should have equal length here, or their ratio skews the
			// angle.
			const TVector<T> SYAxis = TRotator<T>(R.Pitch, R.Yaw, 0).RotateVector(TVector<T>(0, 1, 0));
			R.Roll = FMath::RadiansToDegrees(FMath::Atan2(ZAxis | SYAxis, YAxis | SYAxis));
			return R;
		}
		TQuat<T> ToQuat() const { return Rotator().Quaternion(); }
		FString ToString() const;

		friend TMatrix operator*(T Scale, const TMatrix& Matrix) { return Matrix * Scale; }
	};

	template <typename T> inline const TMatrix<T> TMatrix<T>::Identity{};

	template <typename T>
	T TMatrix<T>::Determinant() const
	{
		auto Minor3 = [this](int32 R0, int32 R1, int32 R2, int32 C0, int32 C1, int32 C2)
		{
			return M[R0][C0] * (M[R1][C1] * M[R2][C2] - M[R1][C2] * M[R2][C1])
				- M[R0][C1] * (M[R1][C0] * M[R2][C2] - M[R1][C2] * M[R2][C0])
				+ M[R0][C2] * (M[R1][C0] * M[R2][C1] - M[R1][C1] * M[R2][C0]);
		};
		// Expands along the top row: each cell times the determinant of the 3x3 block left without
		// its row and column, with alternating signs.
		return M[0][0] * Minor3(1, 2, 3, 1, 2, 3) - M[0][1] * Minor3(1, 2, 3, 0, 2, 3) + M[0][2] * Minor3(1, 2, 3, 0, 1, 3)
			- M[0][3] * Minor3(1, 2, 3, 0, 1, 2);
	}

	template <typename T>
	TMatrix<T> TMatrix<T>::Inverse() const
	{
		// Gauss-Jordan elimination with partial pivoting on [M | I].
		T A[4][8];
		// The left half starts as M and the right half as the identity. Row steps that turn the
		// left half into the identity turn the right half into the inverse.
		for (int32 Row = 0; Row < 4; ++Row)
		{
			for (int32 Col = 0; Col < 4; ++Col)
			{
				A[Row][Col] = M[Row][Col];
				A[Row][Col + 4] = Row == Col ? 1 : 0;
			}
		}
		for (int32 Col = 0; Col < 4; ++Col)
		{
			int32 Pivot = Col;
			for (int32 Row = Col + 1; Row < 4; ++Row)
			{
				// Picks the largest value at or below the diagonal. This avoids dividing by a zero
				// diagonal in an invertible matrix and limits rounding error.
				Pivot = FMath::Abs(A[Row][Col]) > FMath::Abs(A[Pivot][Col]) ? Row : Pivot;
			}
			// The limit is absolute, so a matrix with very small scale also counts as singular.
			// Callers cannot tell this result from a true identity inverse.
			if (FMath::Abs(A[Pivot][Col]) <= (T)UE_SMALL_NUMBER)
			{
				return TMatrix();
			}
			for (int32 K = 0; K < 8; ++K)
			{
				std::swap(A[Col][K], A[Pivot][K]);
			}
			const T InvPivot = 1 / A[Col][Col];
			for (int32 K = 0; K < 8; ++K)
			{
				A[Col][K] *= InvPivot;
			}
			for (int32 Row = 0; Row < 4; ++Row)
			{
				// Copied before the loop because A[Row][Col] itself becomes 0 when K reaches Col.
				// Rows above and below the pivot are both cleared, so no back substitution is
				// needed.
				const T Factor = Row == Col ? 0 : A[Row][Col];
				for (int32 K = 0; K < 8 && Factor != 0; ++K)
				{
					A[Row][K] -= Factor * A[Col][K];
				}
			}
		}
		TMatrix Result;
		for (int32 I = 0; I < 16; ++I)
		{
			Result.M[I / 4][I % 4] = A[I / 4][I % 4 + 4];
		}
		return Result;
	}

	template <typename T>
	FString TMatrix<T>::ToString() const
	{
		FString Result;
		for (const auto& Row : M)
		{
			Result += FString::Printf(TEXT("[%g %g %g %g] "), (double)Row[0], (double)Row[1], (double)Row[2], (double)Row[3]);
		}
		return Result;
	}

	template <typename T>
	struct TTranslationMatrix : public TMatrix<T>
	{
		explicit TTranslationMatrix(const TVector<T>& Delta) { this->SetOrigin(Delta); }
	};

	template <typename T>
	struct TScaleMatrix : public TMatrix<T>
	{
		explicit TScaleMatrix(T Scale) : TScaleMatrix(TVector<T>(Scale)) {}
		explicit TScaleMatrix(const TVector<T>& Scale)
		{
			// The members need this-> because the base class depends on T.
			this->M[0][0] = Scale.X;
			this->M[1][1] = Scale.Y;
			this->M[2][2] = Scale.Z;
		}
	};

	// Rows are the rotated X, Y and Z axes, so V * M rotates V.
	template <typename T>
	struct TRotationTranslationMatrix : public TMatrix<T>
	{
		TRotationTranslationMatrix(const TRotator<T>& Rot, const TVector<T>& Origin)
		{
			const TQuat<T> Q = Rot.Quaternion();
			this->SetRow(0, TVector4<T>(Q.GetAxisX(), 0));
			this->SetRow(1, TVector4<T>(Q.GetAxisY(), 0));
			this->SetRow(2, TVector4<T>(Q.GetAxisZ(), 0));
			this->SetRow(3, TVector4<T>(Origin, 1));
		}
	};

	template <typename T>
	struct TRotationMatrix : public TRotationTranslationMatrix<T>
	{
		explicit TRotationMatrix(const TRotator<T>& Rot) : TRotationTranslationMatrix<T>(Rot, TVector<T>(0, 0, 0)) {}
		static TMatrix<T> Make(const TRotator<T>& Rot) { return TRotationMatrix(Rot); }
		// Goes through a rotator, so near straight up or down the yaw and roll are those chosen by
		// TQuat::Rotator.
		static TMatrix<T> Make(const TQuat<T>& Rot) { return TRotationMatrix(Rot.Rotator()); }
	};
}

using FTranslationMatrix = UE::Math::TTranslationMatrix<double>;
using FScaleMatrix = UE::Math::TScaleMatrix<double>;
using FRotationTranslationMatrix = UE::Math::TRotationTranslationMatrix<double>;
using FRotationMatrix = UE::Math::TRotationMatrix<double>;
