/*
 * Pins down the numeric results of the math and colour types: rounding, scalar helpers, random
 * streams, vectors, rotations, bounds and pixel conversions. Some expectations are worked by hand;
 * others check that two routes agree, such as a rotator against its quaternion and its matrix, or
 * that a conversion and its inverse give back the input. The tests share no fixture, and the one
 * that uses the global random generators seeds them itself before drawing. Text results pass
 * through Narrow so that a failed comparison prints readably.
 */
#include "Math/Box.h"
#include "Math/Box2D.h"
#include "Math/BoxSphereBounds.h"
#include "Math/Color.h"
#include "Math/IntPoint.h"
#include "Math/IntRect.h"
#include "Math/IntVector.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"
#include "NarrowText.h"

#include <gtest/gtest.h>

#include <set>

TEST(Math, RoundingFollowsTheEngine)
{
	// One input with the result expected from each rounding function. The negative halves matter
	// here: rounding behaves as floor(x + 0.5), so 2.5 gives floor(3.0) = 3 but -2.5 gives
	// floor(-2.0) = -2, where rounding away from zero would give -3.
	struct FCase { double Value; int64 Round, Floor, Ceil, Trunc; };
	const FCase Cases[] = {
		{2.5, 3, 2, 3, 2}, {-2.5, -2, -3, -2, -2}, {-0.5, 0, -1, 0, 0}, {0.49, 0, 0, 1, 0}, {-1.51, -2, -2, -1, -1}, {7.0, 7, 7, 7, 7},
	};
	for (const FCase& C : Cases)
	{
		EXPECT_EQ(FMath::RoundToInt(C.Value), C.Round) << C.Value;
		// The float overload yields a 32-bit result, hence the narrowed expectation; the double
		// overload above is compared at 64 bits.
		EXPECT_EQ(FMath::RoundToInt((float)C.Value), (int32)C.Round) << C.Value;
		EXPECT_EQ(FMath::FloorToInt(C.Value), C.Floor) << C.Value;
		EXPECT_EQ(FMath::CeilToInt(C.Value), C.Ceil) << C.Value;
		EXPECT_EQ(FMath::TruncToInt(C.Value), C.Trunc) << C.Value;
	}
	EXPECT_DOUBLE_EQ(FMath::RoundToFloat(-2.5), -2.0);
	// Frac measures from the floor, -1.25 - (-2) = 0.75, so it stays non-negative. Fractional
	// measures from the truncated value, -1.25 - (-1) = -0.25, and keeps the sign. Swapping one
	// for the other changes results for negative input only.
	EXPECT_DOUBLE_EQ(FMath::Frac(-1.25), 0.75);
	EXPECT_DOUBLE_EQ(FMath::Fractional(-1.25), -0.25);
	EXPECT_DOUBLE_EQ(FMath::Fmod(7.5, 2.0), 1.5);
	EXPECT_EQ(FMath::Fmod(1.0f, 0.0f), 0.0f) << "no NaN from a zero divisor";
}

TEST(Math, ScalarHelpers)
{
	EXPECT_EQ(FMath::Clamp(15, 0, 10), 10);
	EXPECT_EQ(FMath::Clamp(-1, 0, 10), 0);
	// Mixed argument types have to meet in a type that holds the value. If the integer limits
	// decided the type, 0.5 would be cut to 0.
	EXPECT_DOUBLE_EQ(FMath::Clamp(0.5f, 0, 1), 0.5);
	EXPECT_EQ(FMath::Max(3, 7), 7);
	EXPECT_EQ(FMath::Min(int64(3), 7), 3);
	EXPECT_EQ(FMath::Max3(1, 9, 4), 9);
	EXPECT_EQ(FMath::Min3(5, 2, 4), 2);
	EXPECT_EQ(FMath::Abs(-4), 4);
	EXPECT_EQ(FMath::Sign(-2.0), -1.0);
	EXPECT_EQ(FMath::Square(3), 9);
	EXPECT_TRUE(FMath::IsNearlyEqual(1.0, 1.0 + 1e-9));
	EXPECT_TRUE(FMath::IsNearlyEqual(1.0, 1.05, 0.1f));
	EXPECT_FALSE(FMath::IsNearlyEqual(1.0f, 1.1f));
	EXPECT_TRUE(FMath::IsNearlyZero(1e-9));
	EXPECT_TRUE(FMath::IsNearlyZero(0.01, 0.1f));
	EXPECT_DOUBLE_EQ(FMath::Lerp(10.0, 20.0, 0.25), 12.5);
	// An input of 5 lies halfway through 0..10 and so maps to 150. The clamped form holds that
	// fraction to 0..1, while the unclamped form turns 20 into the fraction 2 and gives 100 + 2 *
	// 100 = 300.
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(FVector2D(0, 10), FVector2D(100, 200), 5.0), 150.0);
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(FVector2D(0, 10), FVector2D(100, 200), 50.0), 200.0);
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(FVector2D(0, 10), FVector2D(100, 200), -5.0f), 100.0);
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueUnclamped(FVector2D(0, 10), FVector2D(100, 200), 20.0), 300.0);
	// The pair covers a remainder and an exact division: 10 / 3 goes up to 4, while 9 / 3 must
	// stay 3.
	EXPECT_EQ(FMath::DivideAndRoundUp(10, 3), 4);
	EXPECT_EQ(FMath::DivideAndRoundUp(9, 3), 3);
	EXPECT_TRUE(FMath::IsPowerOfTwo(64u));
	EXPECT_FALSE(FMath::IsPowerOfTwo(96u));
	EXPECT_EQ(FMath::RoundUpToPowerOfTwo(33u), 64u);
	EXPECT_EQ(FMath::RoundUpToPowerOfTwo(64u), 64u);
	EXPECT_EQ(FMath::CountLeadingZeros(1u), 31u);
	// Zero has no set bit to stop at, so its count is the full width of 32.
	EXPECT_EQ(FMath::CountLeadingZeros(0u), 32u);
	// 1000 lies between 2^9 = 512 and 2^10 = 1024, so the floor and the ceiling of its logarithm
	// differ by one.
	EXPECT_EQ(FMath::FloorLog2(1000u), 9u);
	EXPECT_EQ(FMath::CeilLogTwo(1000u), 10u);
	// Unwinding removes whole turns: 540 - 360 = 180 and -190 + 360 = 170. The upper limit is kept
	// as +180 and not flipped to -180.
	EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(540.0), 180.0);
	EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(-190.0), 170.0);
	EXPECT_NEAR(FMath::DegreesToRadians(180.0), UE_DOUBLE_PI, 1e-12);
	EXPECT_NEAR(FMath::RadiansToDegrees(UE_HALF_PI), 90.0f, 1e-4);
	// The angle is compared as a direction, not as a plain number: 350 is the same as -10, which
	// lies within the limits. A plain clamp would return 20. An angle of 90 is truly outside and
	// goes to the nearer limit.
	EXPECT_NEAR(FMath::ClampAngle(350.0, -20.0, 20.0), -10.0, 1e-9);
	EXPECT_NEAR(FMath::ClampAngle(90.0, -20.0, 20.0), 20.0, 1e-9);
}

TEST(Math, RandomNumbersStayInRangeAndRepeatFromASeed)
{
	// A fixed seed makes every draw below repeat from run to run, so the check that all four
	// integers turn up cannot fail by chance on one run and pass on the next.
	FMath::RandInit(42);
	std::set<int32> Seen;
	for (int32 I = 0; I < 2000; ++I)
	{
		const float F = FMath::FRand();
		ASSERT_GE(F, 0.0f);
		ASSERT_LT(F, 1.0f);
		const int32 R = FMath::RandRange(3, 6);
		ASSERT_GE(R, 3);
		ASSERT_LE(R, 6);
		Seen.insert(R);
		const double D = FMath::FRandRange(-2.0, 2.0);
		ASSERT_GE(D, -2.0);
		ASSERT_LE(D, 2.0);
	}
	EXPECT_EQ(Seen.size(), 4u) << "both ends of RandRange are reachable";
	FMath::RandInit(7);
	const float First = FMath::FRand();
	FMath::RandInit(7);
	EXPECT_EQ(FMath::FRand(), First);
	// SRand is seeded through its own SRandInit, so its stream is checked apart from the one that
	// RandInit starts.
	FMath::SRandInit(5);
	const float S1 = FMath::SRand();
	FMath::SRandInit(5);
	EXPECT_EQ(FMath::SRand(), S1);
	EXPECT_GE(S1, 0.0f);
	EXPECT_LT(S1, 1.0f);
}

TEST(Math, VectorsAndTheirTextForms)
{
	const FVector A(1, 2, 3);
	const FVector B(4, 5, 6);
	EXPECT_EQ(A + B, FVector(5, 7, 9));
	EXPECT_EQ(B - A, FVector(3, 3, 3));
	EXPECT_EQ(A * 2.0, FVector(2, 4, 6));
	EXPECT_EQ(2.0 * A, FVector(2, 4, 6));
	// For vectors the | operator is the dot product: 1*4 + 2*5 + 3*6 = 32.
	EXPECT_DOUBLE_EQ(A | B, 32.0);
	EXPECT_EQ(FVector::CrossProduct(FVector::ForwardVector, FVector::RightVector), FVector::UpVector);
	EXPECT_DOUBLE_EQ(FVector(3, 4, 0).Size(), 5.0);
	EXPECT_TRUE(FVector(0, 0, 10).GetSafeNormal().Equals(FVector::UpVector));
	// A zero vector has no direction; the safe form returns zero instead of dividing by a zero
	// length and spreading NaN.
	EXPECT_EQ(FVector::ZeroVector.GetSafeNormal(), FVector::ZeroVector);
	EXPECT_DOUBLE_EQ(FVector::Dist(A, B), FMath::Sqrt(27.0));
	EXPECT_EQ(Narrow(A.ToString()), "X=1.000 Y=2.000 Z=3.000");
	FVector Parsed;
	EXPECT_TRUE(Parsed.InitFromString(TEXT("X=1.5 Y=-2 Z=3.25")));
	EXPECT_EQ(Parsed, FVector(1.5, -2, 3.25));
	EXPECT_EQ(FVector3f(A), FVector3f(1, 2, 3));

	const FVector2D P(3, 4);
	EXPECT_DOUBLE_EQ(P.Size(), 5.0);
	EXPECT_EQ(P + FVector2D(1, 1), FVector2D(4, 5));
	EXPECT_EQ(Narrow(P.ToString()), "X=3.000 Y=4.000");
	EXPECT_EQ(FVector2D(FIntPoint(2, 3)), FVector2D(2, 3));
	// Conversion to integers rounds by the same rule as RoundToInt, so the two halves go to 3 and
	// -2, not to 3 and -3.
	EXPECT_EQ(FVector2D(2.5, -2.5).IntPoint(), FIntPoint(3, -2));
	EXPECT_EQ(FVector4(A, 1).XYZ(), A);
}

TEST(Math, IntegerPointsVectorsAndRects)
{
	EXPECT_EQ(FIntPoint(1, 2) + FIntPoint(3, 4), FIntPoint(4, 6));
	EXPECT_EQ(FIntPoint(6, 8) / 2, FIntPoint(3, 4));
	EXPECT_EQ(FIntPoint::ZeroValue, FIntPoint(0, 0));
	EXPECT_EQ(FIntPoint::NoneValue, FIntPoint(-1, -1));
	EXPECT_EQ(Narrow(FIntPoint(7, -3).ToString()), "X=7 Y=-3");
	EXPECT_EQ(FIntPoint::DivideAndRoundUp(FIntPoint(10, 9), 3), FIntPoint(4, 3));
	// Swapped coordinates must not collide here, which a symmetric mix such as a plain sum or xor
	// of X and Y would cause.
	EXPECT_NE(GetTypeHash(FIntPoint(1, 2)), GetTypeHash(FIntPoint(2, 1)));
	EXPECT_EQ(FIntVector(1, 2, 3) * 2, FIntVector(2, 4, 6));
	FIntRect Rect(0, 0, 10, 5);
	EXPECT_EQ(Rect.Width(), 10);
	EXPECT_EQ(Rect.Height(), 5);
	EXPECT_EQ(Rect.Area(), 50);
	// Min belongs to the rectangle and Max does not, so Width is simply Max.X - Min.X and
	// rectangles that touch share no point.
	EXPECT_TRUE(Rect.Contains(FIntPoint(0, 0)));
	EXPECT_FALSE(Rect.Contains(FIntPoint(10, 0))) << "Max is outside";
	// Clipping keeps the overlap: the larger of the two minimums, (5, 2), and the smaller of the
	// two maximums, (10, 5).
	Rect.Clip(FIntRect(5, 2, 20, 20));
	EXPECT_EQ(Rect, FIntRect(5, 2, 10, 5));
}

TEST(Math, RotatorsQuaternionsAndTransformsAgree)
{
	// FRotator takes its angles as pitch, yaw, roll, so the middle argument is the turn about the
	// vertical axis.
	EXPECT_TRUE(FRotator(0, 90, 0).Vector().Equals(FVector(0, 1, 0))) << "yaw turns right";
	EXPECT_TRUE(FRotator(90, 0, 0).Vector().Equals(FVector(0, 0, 1))) << "pitch looks up";
	EXPECT_TRUE(FRotator(0, 90, 0).RotateVector(FVector(1, 0, 0)).Equals(FVector(0, 1, 0)));
	EXPECT_TRUE(FRotator(0, 0, 90).RotateVector(FVector(0, 1, 0)).Equals(FVector(0, 0, -1))) << "positive roll turns Y down";
	// Pitch stays inside -90..90 and yaw and roll inside -180..180, the form in which the
	// conversions return angles; outside it an equal rotation could come back as different
	// numbers. The pitch of 89 comes close to the pole, where yaw and roll become hard to tell
	// apart.
	const FRotator Rotators[] = {FRotator(10, 20, 30), FRotator(-45, 170, -60), FRotator(89, -120, 5), FRotator(0, 0, 0)};
	for (const FRotator& R : Rotators)
	{
		EXPECT_TRUE(R.Quaternion().Rotator().Equals(R, 1e-6)) << Narrow(R.ToString()) << " came back as " << Narrow(R.Quaternion().Rotator().ToString());
		const FVector V(3, -2, 7);
		EXPECT_TRUE(R.UnrotateVector(R.RotateVector(V)).Equals(V, 1e-9));
		EXPECT_TRUE(FRotationMatrix(R).TransformVector(V).Equals(R.RotateVector(V), 1e-9));
		EXPECT_TRUE(FRotationMatrix(R).Rotator().Equals(R, 1e-6));
	}
	EXPECT_TRUE(FVector(1, 1, 0).Rotation().Equals(FRotator(0, 45, 0)));
	EXPECT_EQ(FRotator::NormalizeAxis(270.0), -90.0);
	EXPECT_EQ(FRotator::ClampAxis(-90.0), 270.0);
	EXPECT_TRUE(FRotator(0, 370, 0).Equals(FRotator(0, 10, 0)));

	const FTransform Transform(FRotator(0, 90, 0), FVector(10, 0, 0), FVector(2, 2, 2));
	const FVector Point(1, 0, 0);
	// Scale is applied first, then rotation, then translation: (1, 0, 0) becomes (2, 0, 0), the
	// yaw turns that to (0, 2, 0), and the offset gives (10, 2, 0). Another order would move or
	// scale the offset as well.
	EXPECT_TRUE(Transform.TransformPosition(Point).Equals(FVector(10, 2, 0)));
	EXPECT_TRUE(Transform.InverseTransformPosition(Transform.TransformPosition(Point)).Equals(Point));
	EXPECT_TRUE(Transform.ToMatrixWithScale().TransformPosition(Point).XYZ().Equals(FVector(10, 2, 0)));
	const FTransform Second(FRotator(0, 0, 0), FVector(0, 0, 5));
	EXPECT_TRUE((Transform * Second).TransformPosition(Point).Equals(Second.TransformPosition(Transform.TransformPosition(Point))))
		<< "A * B applies A first";
	const FMatrix M = Transform.ToMatrixWithScale();
	EXPECT_TRUE((M * M.Inverse()).Equals(FMatrix::Identity, 1e-9));
}

TEST(Math, BoxesAndBounds)
{
	// A box made with ForceInit is empty, and the first point added sets both corners. If the
	// zeros counted as a point, Min.Y below would be 0 instead of 2.
	FBox Box(ForceInit);
	EXPECT_FALSE(Box.IsValid);
	Box += FVector(1, 2, 3);
	Box += FVector(-1, 5, 0);
	EXPECT_TRUE(Box.IsValid);
	EXPECT_EQ(Box.Min, FVector(-1, 2, 0));
	EXPECT_EQ(Box.Max, FVector(1, 5, 3));
	EXPECT_EQ(Box.GetCenter(), FVector(0, 3.5, 1.5));
	EXPECT_EQ(Box.GetExtent(), FVector(1, 1.5, 1.5));
	// (1, 5, 3) is the Max corner itself, so it separates the inclusive test from the strict one.
	EXPECT_TRUE(Box.IsInsideOrOn(FVector(1, 5, 3)));
	EXPECT_FALSE(Box.IsInside(FVector(1, 5, 3)));
	const FBox Moved = Box.TransformBy(FTransform(FVector(10, 0, 0)));
	EXPECT_EQ(Moved.Min, FVector(9, 2, 0));
	const FBoxSphereBounds Bounds(FBox(FVector(-1, -1, -1), FVector(1, 1, 1)));
	EXPECT_EQ(Bounds.Origin, FVector::ZeroVector);
	// The sphere encloses the box, so its radius is the half diagonal: sqrt(1 + 1 + 1) for extents
	// of 1.
	EXPECT_DOUBLE_EQ(Bounds.SphereRadius, FMath::Sqrt(3.0));
	EXPECT_EQ(Bounds.GetBox(), FBox(FVector(-1, -1, -1), FVector(1, 1, 1)));
	FBox2D Area(ForceInit);
	Area += FVector2D(1, 1);
	Area += FVector2D(3, 2);
	EXPECT_DOUBLE_EQ(Area.GetArea(), 2.0);
}

TEST(Color, LayoutAndHexForms)
{
	static_assert(sizeof(FColor) == 4, "one BGRA pixel");
	const FColor Color(0x12, 0x34, 0x56, 0x78);
	const uint8* Bytes = reinterpret_cast<const uint8*>(&Color);
	EXPECT_EQ(Bytes[0], 0x56) << "blue first in memory";
	EXPECT_EQ(Bytes[1], 0x34);
	EXPECT_EQ(Bytes[2], 0x12);
	EXPECT_EQ(Bytes[3], 0x78);
	// The packed integer reads alpha, red, green, blue from the top byte down, which is the B, G,
	// R, A memory order on a little-endian machine. The hex text puts alpha last instead, so the
	// two forms are not interchangeable.
	EXPECT_EQ(Color.DWColor(), 0x78123456u);
	EXPECT_EQ(Narrow(Color.ToHex()), "12345678");
	EXPECT_EQ(FColor::FromHex(TEXT("12345678")), Color);
	// Six digits leave alpha at 255. In the three-digit form each digit is doubled, so F80 means
	// FF, 88, 00. Text that is not hex gives zero in all four channels, alpha included.
	EXPECT_EQ(FColor::FromHex(TEXT("#123456")), FColor(0x12, 0x34, 0x56, 255));
	EXPECT_EQ(FColor::FromHex(TEXT("F80")), FColor(0xFF, 0x88, 0x00, 255));
	EXPECT_EQ(FColor::FromHex(TEXT("xyz")), FColor(0, 0, 0, 0));
	EXPECT_EQ(Narrow(Color.ToString()), "(R=18,G=52,B=86,A=120)");
	EXPECT_EQ(FColor::White, FColor(255, 255, 255, 255));
	EXPECT_EQ(FColor(0x80FF0000u), FColor(255, 0, 0, 128));
}

TEST(Color, SRGBRoundTripsEveryByteValue)
{
	for (int32 Value = 0; Value < 256; ++Value)
	{
		// Green runs against the other channels, so mixing it up with red or blue shows, and alpha
		// also takes every value.
		const FColor Color((uint8)Value, (uint8)(255 - Value), (uint8)Value, (uint8)Value);
		const FLinearColor Linear(Color);
		EXPECT_EQ(Linear.ToFColorSRGB(), Color) << Value;
		EXPECT_EQ(Linear.ToFColor(true), Color) << Value;
		EXPECT_FLOAT_EQ(FLinearColor::sRGBToLinearTable[Value], Linear.R);
	}
	EXPECT_FLOAT_EQ(FLinearColor(FColor(128, 0, 0)).R, 0.21586050f) << "((128/255+0.055)/1.055)^2.4";
	EXPECT_FLOAT_EQ(FLinearColor(FColor(10, 0, 0)).R, 10.0f / 255.0f / 12.92f) << "the linear toe of the curve";
	// The curve takes 0.5 to 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354, which is 187.5 of 255 and
	// rounds to 188. Without the curve, 127.5 is cut to 127, whereas the sRGB route below turns an
	// alpha of 0.5 into 128.
	EXPECT_EQ(FLinearColor(0.5f, 0.0f, 1.0f, 1.0f).ToFColorSRGB(), FColor(188, 0, 255, 255));
	EXPECT_EQ(FLinearColor(0.5f, 0.0f, 1.0f, 1.0f).ToFColor(false), FColor(127, 0, 255, 255));
	EXPECT_EQ(FLinearColor(2.0f, -1.0f, 0.0f, 0.5f).ToFColorSRGB(), FColor(255, 0, 0, 128)) << "clamped; alpha is linear";
	// Reinterpreting divides the bytes by 255 and leaves out the sRGB curve, so 128 gives about
	// 0.502 and not 0.216.
	EXPECT_EQ(FColor(255, 128, 0, 255).ReinterpretAsLinear(), FLinearColor(1.0f, 128 / 255.f, 0.0f, 1.0f));
}

TEST(Color, HsvConversions)
{
	// Worked by hand: hue = H*360/255 degrees, sector = hue/60, f its fraction; channels V, V(1-S), V(1-fS), V(1-(1-f)S).
	struct FCase { uint8 H, S, V; float R, G, B; };
	const FCase Cases[] = {
		{0, 255, 255, 1.0f, 0.0f, 0.0f},
		{85, 255, 255, 0.0f, 1.0f, 0.0f},                      // 120 degrees
		{170, 255, 255, 0.0f, 0.0f, 1.0f},                     // 240 degrees
		{0, 0, 200, 200 / 255.f, 200 / 255.f, 200 / 255.f},  // no saturation: grey
		// 100*360/255 = 141.176 degrees, sector 2, f = 0.352941; S = 110/255, V = 200/255.
		{100, 110, 200, 200 / 255.f * (1 - 110 / 255.f), 200 / 255.f, 200 / 255.f * (1 - (1 - 0.3529412f) * 110 / 255.f)},
		// 30*360/255 = 42.353 degrees, sector 0, f = 0.705882; S = 90/255, V = 150/255.
		{30, 90, 150, 150 / 255.f, 150 / 255.f * (1 - (1 - 0.7058824f) * 90 / 255.f), 150 / 255.f * (1 - 90 / 255.f)},
	};
	for (const FCase& C : Cases)
	{
		const FLinearColor Color = FLinearColor::MakeFromHSV8(C.H, C.S, C.V);
		EXPECT_NEAR(Color.R, C.R, 1e-5) << (int)C.H;
		EXPECT_NEAR(Color.G, C.G, 1e-5) << (int)C.H;
		EXPECT_NEAR(Color.B, C.B, 1e-5) << (int)C.H;
		EXPECT_EQ(Color.A, 1.0f);
	}
	// The case above as sRGB bytes: R = 0.445982 -> 0.698590 -> 178.1, G = 0.784314 -> 0.898432 -> 229.1,
	// B = 0.565394 -> 0.776876 -> 198.1.
	EXPECT_EQ(FLinearColor::MakeFromHSV8(100, 110, 200).ToFColorSRGB(), FColor(178, 229, 198, 255));

	const FLinearColor Orange(1.0f, 0.5f, 0.0f, 0.25f);
	// The result reuses the colour's fields: R holds the hue in degrees, G the saturation, B the
	// value, and alpha passes through. For orange the hue is 60 * (0.5 - 0) / 1 = 30.
	const FLinearColor HSV = Orange.LinearRGBToHSV();
	EXPECT_NEAR(HSV.R, 30.0f, 1e-4);
	EXPECT_NEAR(HSV.G, 1.0f, 1e-6);
	EXPECT_NEAR(HSV.B, 1.0f, 1e-6);
	EXPECT_EQ(HSV.A, 0.25f);
	EXPECT_TRUE(HSV.HSVToLinearRGB().Equals(Orange));
	// Blue is the largest channel, so the hue is counted from 240: 240 + 60 * (0.2 - 0.3) / 0.7 =
	// 231.43.
	EXPECT_NEAR(FLinearColor(0.2f, 0.3f, 0.9f).LinearRGBToHSV().R, 231.42857f, 1e-3);
}

TEST(Color, LinearColorArithmetic)
{
	EXPECT_EQ(FLinearColor::White * 0.5f, FLinearColor(0.5f, 0.5f, 0.5f, 0.5f));
	// Arithmetic covers alpha too and does not clamp: two opaque colours add up to an alpha of 2.
	EXPECT_EQ(FLinearColor::Red + FLinearColor::Green, FLinearColor(1, 1, 0, 2));
	EXPECT_EQ(FLinearColor::Red * FLinearColor::Yellow, FLinearColor(1, 0, 0, 1));
	EXPECT_EQ(FLinearColor::Blue.CopyWithNewOpacity(0.3f), FLinearColor(0, 0, 1, 0.3f));
	EXPECT_FLOAT_EQ(FLinearColor(1, 1, 1).GetLuminance(), 1.0f);
	EXPECT_FLOAT_EQ(FLinearColor(1, 0, 0).GetLuminance(), 0.3f);
	// Full desaturation moves every channel to the luminance, 0.3 for pure red, and takes alpha to
	// 0. Callers that need the old opacity have to set it again.
	EXPECT_TRUE(FLinearColor(1, 0, 0, 1).Desaturate(1.0f).Equals(FLinearColor(0.3f, 0.3f, 0.3f, 0.0f)));
	EXPECT_TRUE(FLinearColor(1, 0, 0, 1).Desaturate(0.0f).Equals(FLinearColor(1, 0, 0, 1)));
	EXPECT_EQ(FLinearColor::Transparent.A, 0.0f);
	EXPECT_EQ(FLinearColor::Gray, FLinearColor(0.5f, 0.5f, 0.5f, 1.0f));
	EXPECT_EQ(Narrow(FLinearColor(1, 0.5f, 0, 1).ToString()), "(R=1.000000,G=0.500000,B=0.000000,A=1.000000)");
}
