#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

// A 2 x 2 matrix applied to row vectors: (X, Y) becomes (X * A + Y * C, X * B + Y * D).
class FMatrix2x2
{
public:
	FMatrix2x2() = default;
	FMatrix2x2(float InA, float InB, float InC, float InD) : A(InA), B(InB), C(InC), D(InD) {}
	explicit FMatrix2x2(float UniformScale) : A(UniformScale), D(UniformScale) {}

	void GetMatrix(float& OutA, float& OutB, float& OutC, float& OutD) const
	{
		OutA = A;
		OutB = B;
		OutC = C;
		OutD = D;
	}
	float Determinant() const { return A * D - B * C; }
	FVector2D TransformPoint(const FVector2D& Point) const { return FVector2D(Point.X * A + Point.Y * C, Point.X * B + Point.Y * D); }

private:
	float A = 1.0f;
	float B = 0.0f;
	float C = 0.0f;
	float D = 1.0f;
};

// A widget's local-to-window transform: a 2 x 2 matrix, then a translation. The stand-in lays widgets out with
// a uniform scale and no rotation, so its matrices are scales; the shape is the engine's for callers that invert it.
class FSlateRenderTransform
{
public:
	FSlateRenderTransform() = default;
	FSlateRenderTransform(float UniformScale, const FVector2D& InTranslation) : Matrix(UniformScale), Translation(InTranslation) {}
	FSlateRenderTransform(const FMatrix2x2& InMatrix, const FVector2D& InTranslation) : Matrix(InMatrix), Translation(InTranslation) {}

	const FMatrix2x2& GetMatrix() const { return Matrix; }
	const FVector2D& GetTranslation() const { return Translation; }
	FVector2D TransformPoint(const FVector2D& Point) const { return Matrix.TransformPoint(Point) + Translation; }
	FVector2D TransformVector(const FVector2D& Vector) const { return Matrix.TransformPoint(Vector); }
	// The inverse; a singular matrix gives the identity, as nothing sensible maps back through it.
	FSlateRenderTransform Inverse() const
	{
		float A, B, C, D;
		Matrix.GetMatrix(A, B, C, D);
		const float Det = Matrix.Determinant();
		if (FMath::Abs(Det) < 1e-12f)
		{
			return FSlateRenderTransform();
		}
		const FMatrix2x2 InverseMatrix(D / Det, -B / Det, -C / Det, A / Det);
		return FSlateRenderTransform(InverseMatrix, -InverseMatrix.TransformPoint(Translation));
	}

private:
	FMatrix2x2 Matrix;
	FVector2D Translation = FVector2D(0, 0);
};
