/*
 * Provides numeric constants and a set of static scalar functions for comparing, rounding,
 * interpolating, angles, bit counting and random numbers. Many functions come as a float and a
 * double overload, so the argument type selects the precision and, for the short rounding names,
 * the width of the integer returned. Templates cover the rest, with extra overloads for mixed
 * arithmetic types. The larger helpers build on the small ones: range mapping on Clamp and Lerp,
 * angle differences on the unwinding loops, and integer ranges on RandHelper. State exists only
 * behind the random functions, which are seeded through RandInit and SRandInit.
 */
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/NumericLimits.h"

#include <cmath>
#include <type_traits>

#define UE_PI (3.1415926535897932f)
#define UE_SMALL_NUMBER (1.e-8f)
// The wider tolerance, used as the default when rotators, vectors and transforms are compared.
// UE_SMALL_NUMBER is the default for scalars.
#define UE_KINDA_SMALL_NUMBER (1.e-4f)
#define UE_BIG_NUMBER (3.4e+38f)
#define UE_EULERS_NUMBER (2.71828182845904523536f)
#define UE_GOLDEN_RATIO (1.6180339887498948482045868343656381f)
// This is 2 to the power 23: a float of this size or more has no bits left for a fraction. The
// double counterpart is 2 to the power 52.
#define UE_FLOAT_NON_FRACTIONAL (8388608.f)
#define UE_DOUBLE_PI (3.141592653589793238462643383279502884197169399)
#define UE_DOUBLE_SMALL_NUMBER (1.e-8)
#define UE_DOUBLE_KINDA_SMALL_NUMBER (1.e-4)
// Kept within float range, so converting it to float stays finite.
#define UE_DOUBLE_BIG_NUMBER (3.4e+38)
#define UE_DOUBLE_EULERS_NUMBER (2.7182818284590452353602874713526624977572)
#define UE_DOUBLE_NON_FRACTIONAL (4503599627370496.0)
#define UE_MAX_FLT (3.402823466e+38F)
#define UE_INV_PI (0.31830988618f)
#define UE_HALF_PI (1.57079632679f)
#define UE_TWO_PI (6.28318530717f)
#define UE_PI_SQUARED (9.86960440108f)
#define UE_DOUBLE_INV_PI (0.31830988618379067154)
#define UE_DOUBLE_HALF_PI (1.57079632679489661923)
#define UE_DOUBLE_TWO_PI (6.28318530717958647692)
#define UE_SQRT_2 (1.4142135623730950488016887242097f)
#define UE_DOUBLE_SQRT_2 (1.4142135623730950488016887242097)
#define UE_INV_SQRT_2 (0.70710678118654752440084436210485f)
#define UE_DELTA (0.00001f)
#define UE_DOUBLE_DELTA (0.00001)
#define UE_FLOAT_NORMAL_THRESH (0.0001f)
#define UE_DOUBLE_NORMAL_THRESH (0.0001)
#define UE_THRESH_POINT_ON_PLANE (0.10f)
#define UE_THRESH_VECTOR_NORMALIZED (0.01f)
#define UE_THRESH_QUAT_NORMALIZED (0.01f)

// The engine's older spellings of the same constants.
#define PI UE_PI
#define SMALL_NUMBER UE_SMALL_NUMBER
#define KINDA_SMALL_NUMBER UE_KINDA_SMALL_NUMBER
#define BIG_NUMBER UE_BIG_NUMBER
#define EULERS_NUMBER UE_EULERS_NUMBER
#define DOUBLE_PI UE_DOUBLE_PI
#define DOUBLE_SMALL_NUMBER UE_DOUBLE_SMALL_NUMBER
#define DOUBLE_KINDA_SMALL_NUMBER UE_DOUBLE_KINDA_SMALL_NUMBER
#define DOUBLE_BIG_NUMBER UE_DOUBLE_BIG_NUMBER
#define MAX_FLT UE_MAX_FLT
#define INV_PI UE_INV_PI
#define HALF_PI UE_HALF_PI
#define TWO_PI UE_TWO_PI
// Being macros, these short names replace the same word in any code that follows the include,
// whatever its scope, so no variable or parameter there can be called DELTA or PI.
#define DELTA UE_DELTA
#define THRESH_VECTOR_NORMALIZED UE_THRESH_VECTOR_NORMALIZED

namespace UE::Math::Private
{
	// True when every type in the pack is arithmetic. It limits the mixed-type overloads below to
	// plain numbers.
	template <typename... Ts>
	inline constexpr bool TAllArithmetic = (std::is_arithmetic_v<Ts> && ...);
}

// The engine's scalar math. Rounding follows the engine: RoundToInt rounds halves up (toward +infinity),
// TruncToInt toward zero.
struct FMath
{
	// B is returned whenever the comparison is false, so ties yield B and a NaN in A is dropped,
	// while a NaN in B is returned.
	template <typename T>
	static constexpr T Min(const T A, const T B) { return A < B ? A : B; }
	template <typename T>
	static constexpr T Max(const T A, const T B) { return A > B ? A : B; }
	// Takes part only when the two types differ; otherwise it would compete with the overload
	// above. The result has the common type, and a signed and an unsigned int are compared as
	// unsigned: Min(-1, 1u) gives 1.
	template <typename T, typename U, typename = std::enable_if_t<UE::Math::Private::TAllArithmetic<T, U> && !std::is_same_v<T, U>>>
	static constexpr std::common_type_t<T, U> Min(const T A, const U B) { return A < B ? A : B; }
	template <typename T, typename U, typename = std::enable_if_t<UE::Math::Private::TAllArithmetic<T, U> && !std::is_same_v<T, U>>>
	static constexpr std::common_type_t<T, U> Max(const T A, const U B) { return A > B ? A : B; }
	template <typename T>
	static constexpr T Min3(const T A, const T B, const T C) { return Min(Min(A, B), C); }
	template <typename T>
	static constexpr T Max3(const T A, const T B, const T C) { return Max(Max(A, B), C); }
	// Returns the position of the largest value. The strict comparisons give ties to the later
	// position, so three equal values yield 2; Min3Index does the same.
	template <typename T>
	static constexpr int32 Max3Index(const T A, const T B, const T C) { return (A > B) ? ((A > C) ? 0 : 2) : ((B > C) ? 1 : 2); }
	template <typename T>
	static constexpr int32 Min3Index(const T A, const T B, const T C) { return (A < B) ? ((A < C) ? 0 : 2) : ((B < C) ? 1 : 2); }
	template <typename T>
	static constexpr T Clamp(const T X, const T MinValue, const T MaxValue)
	{
		// MinValue must not exceed MaxValue. A NaN fails both comparisons and comes out as
		// MaxValue.
		return X < MinValue ? MinValue : (X < MaxValue ? X : MaxValue);
	}
	template <typename T, typename U, typename V,
		typename = std::enable_if_t<UE::Math::Private::TAllArithmetic<T, U, V> && !(std::is_same_v<T, U> && std::is_same_v<T, V>)>>
	static constexpr std::common_type_t<T, U, V> Clamp(const T X, const U MinValue, const V MaxValue)
	{
		using R = std::common_type_t<T, U, V>;
		// All three values are converted before comparing, so Clamp(5, 0, 2.5) works in double and
		// gives 2.5.
		return Clamp<R>((R)X, (R)MinValue, (R)MaxValue);
	}
	// The lowest value of a signed integer type has no positive counterpart, so it must not be
	// passed.
	template <typename T>
	static constexpr T Abs(const T A) { return A < (T)0 ? -A : A; }
	template <typename T>
	static constexpr T Sign(const T A) { return A > (T)0 ? (T)1 : (A < (T)0 ? (T)-1 : (T)0); }
	template <typename T>
	static constexpr T Square(const T A) { return A * A; }
	template <typename T>
	static constexpr T Cube(const T A) { return A * A * A; }
	// The upper bound is excluded, which suits index checks: 10 is not within 0 to 10.
	// IsWithinInclusive accepts it.
	template <typename T>
	static constexpr bool IsWithin(const T& TestValue, const T& MinValue, const T& MaxValue) { return TestValue >= MinValue && TestValue < MaxValue; }
	template <typename T>
	static constexpr bool IsWithinInclusive(const T& TestValue, const T& MinValue, const T& MaxValue) { return TestValue >= MinValue && TestValue <= MaxValue; }

	static float Sqrt(float V) { return std::sqrt(V); }
	static double Sqrt(double V) { return std::sqrt(V); }
	// Does not check its input: 0 gives infinity, and a negative value gives NaN. Callers that may
	// hold a zero length test it first.
	static float InvSqrt(float V) { return 1.0f / std::sqrt(V); }
	static double InvSqrt(double V) { return 1.0 / std::sqrt(V); }
	static float Pow(float A, float B) { return std::pow(A, B); }
	static double Pow(double A, double B) { return std::pow(A, B); }
	static float Loge(float V) { return std::log(V); }
	static double Loge(double V) { return std::log(V); }
	// Changes base by dividing two natural logarithms, so LogX(2, 8) is 3 up to rounding. The base
	// comes first, and base 1 would divide by zero.
	static float LogX(float Base, float V) { return std::log(V) / std::log(Base); }
	static double LogX(double Base, double V) { return std::log(V) / std::log(Base); }
	static float Log2(float V) { return std::log2(V); }
	static double Log2(double V) { return std::log2(V); }
	static float Exp(float V) { return std::exp(V); }
	static double Exp(double V) { return std::exp(V); }
	static float Exp2(float V) { return std::exp2(V); }
	static double Exp2(double V) { return std::exp2(V); }
	static float Sin(float V) { return std::sin(V); }
	static double Sin(double V) { return std::sin(V); }
	static float Cos(float V) { return std::cos(V); }
	static double Cos(double V) { return std::cos(V); }
	static float Tan(float V) { return std::tan(V); }
	static double Tan(double V) { return std::tan(V); }
	// The input is clamped because rounding can push a sine or cosine slightly past 1, where
	// std::asin and std::acos return NaN.
	static float Asin(float V) { return std::asin(Clamp(V, -1.0f, 1.0f)); }
	static double Asin(double V) { return std::asin(Clamp(V, -1.0, 1.0)); }
	static float Acos(float V) { return std::acos(Clamp(V, -1.0f, 1.0f)); }
	static double Acos(double V) { return std::acos(Clamp(V, -1.0, 1.0)); }
	static float Atan(float V) { return std::atan(V); }
	static double Atan(double V) { return std::atan(V); }
	static float Atan2(float Y, float X) { return std::atan2(Y, X); }
	static double Atan2(double Y, double X) { return std::atan2(Y, X); }
	template <typename T>
	static void SinCos(T* ScalarSin, T* ScalarCos, T Value)
	{
		*ScalarSin = std::sin(Value);
		*ScalarCos = std::cos(Value);
	}
	static bool IsNaN(float V) { return std::isnan(V); }
	static bool IsNaN(double V) { return std::isnan(V); }
	static bool IsFinite(float V) { return std::isfinite(V); }
	static bool IsFinite(double V) { return std::isfinite(V); }
	// Reads the sign bit, so it is true for -0.0, which a test for less than zero would miss.
	static bool IsNegativeOrNegativeZero(double V) { return std::signbit(V); }

	static int32 TruncToInt32(float F) { return (int32)F; }
	static int32 TruncToInt32(double F) { return (int32)F; }
	static int64 TruncToInt64(double F) { return (int64)F; }
	// The float overload returns int32 and the double overload int64; FloorToInt, CeilToInt and
	// RoundToInt follow the same pattern. The truncated value must fit the result type, since the
	// conversion is undefined otherwise.
	static int32 TruncToInt(float F) { return (int32)F; }
	static int64 TruncToInt(double F) { return (int64)F; }
	static float TruncToFloat(float F) { return std::trunc(F); }
	static double TruncToDouble(double F) { return std::trunc(F); }
	static double TruncToFloat(double F) { return std::trunc(F); }
	// Floor goes toward minus infinity before the cast, so -1.5 gives -2, where truncation gives
	// -1.
	static int32 FloorToInt32(float F) { return (int32)std::floor(F); }
	static int32 FloorToInt32(double F) { return (int32)std::floor(F); }
	static int64 FloorToInt64(double F) { return (int64)std::floor(F); }
	static int32 FloorToInt(float F) { return FloorToInt32(F); }
	static int64 FloorToInt(double F) { return FloorToInt64(F); }
	static float FloorToFloat(float F) { return std::floor(F); }
	static double FloorToFloat(double F) { return std::floor(F); }
	static double FloorToDouble(double F) { return std::floor(F); }
	static int32 CeilToInt32(float F) { return (int32)std::ceil(F); }
	static int32 CeilToInt32(double F) { return (int32)std::ceil(F); }
	static int64 CeilToInt64(double F) { return (int64)std::ceil(F); }
	static int32 CeilToInt(float F) { return CeilToInt32(F); }
	static int64 CeilToInt(double F) { return CeilToInt64(F); }
	static float CeilToFloat(float F) { return std::ceil(F); }
	static double CeilToFloat(double F) { return std::ceil(F); }
	static double CeilToDouble(double F) { return std::ceil(F); }
	// Adding a half and taking the floor sends 2.5 to 3 and -2.5 to -2.
	static int32 RoundToInt32(float F) { return FloorToInt32(F + 0.5f); }
	static int32 RoundToInt32(double F) { return FloorToInt32(F + 0.5); }
	static int64 RoundToInt64(double F) { return FloorToInt64(F + 0.5); }
	static int32 RoundToInt(float F) { return RoundToInt32(F); }
	static int64 RoundToInt(double F) { return RoundToInt64(F); }
	static float RoundToFloat(float F) { return std::floor(F + 0.5f); }
	static double RoundToFloat(double F) { return std::floor(F + 0.5); }
	static double RoundToDouble(double F) { return std::floor(F + 0.5); }
	// nearbyint follows the current floating-point rounding mode. In the default mode ties go to
	// the even neighbour: 2.5 gives 2 and 3.5 gives 4.
	static float RoundHalfToEven(float F) { return std::nearbyint(F); }
	static double RoundHalfToEven(double F) { return std::nearbyint(F); }
	// Ties move away from zero: 2.5 gives 3 and -2.5 gives -3.
	static float RoundHalfFromZero(float F) { return std::round(F); }
	static double RoundHalfFromZero(double F) { return std::round(F); }
	// Any fraction moves the value outward, not just halves: 2.1 gives 3 and -2.1 gives -3.
	static float RoundFromZero(float F) { return F < 0 ? std::floor(F) : std::ceil(F); }
	static double RoundFromZero(double F) { return F < 0 ? std::floor(F) : std::ceil(F); }
	static float RoundToZero(float F) { return std::trunc(F); }
	static double RoundToZero(double F) { return std::trunc(F); }
	// F minus its floor, in [0, 1) also for negative values.
	static float Frac(float F) { return F - std::floor(F); }
	// The floor of -1.25 is -2, so the result is 0.75.
	static double Frac(double F) { return F - std::floor(F); }
	// F minus its truncation: keeps the sign of F.
	static float Fractional(float F) { return F - std::trunc(F); }
	// The truncation of -1.25 is -1, so the result is -0.25.
	static double Fractional(double F) { return F - std::trunc(F); }
	// A zero divisor yields 0, where std::fmod would yield NaN.
	static float Fmod(float X, float Y) { return Y == 0.0f ? 0.0f : std::fmod(X, Y); }
	static double Fmod(double X, double Y) { return Y == 0.0 ? 0.0 : std::fmod(X, Y); }
	// The whole part goes through the pointer, which must be valid, and the fraction is returned.
	// Both carry the sign of F.
	static float Modf(float F, float* OutIntPart) { return std::modf(F, OutIntPart); }
	static double Modf(double F, double* OutIntPart) { return std::modf(F, OutIntPart); }

	// type_identity_t keeps the tolerance out of type deduction, so two floats can be passed with
	// a double literal. Neighbouring floats just above 1 are about 1.2e-7 apart, so at that size
	// the default tolerance accepts only equal values.
	template <typename T>
	static bool IsNearlyEqual(T A, T B, std::type_identity_t<T> ErrorTolerance = (T)UE_SMALL_NUMBER) { return Abs<T>(A - B) <= ErrorTolerance; }
	// For two different types, both are widened to double before subtracting.
	template <typename T, typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
	static bool IsNearlyEqual(T A, U B, double ErrorTolerance = UE_SMALL_NUMBER) { return Abs<double>((double)A - (double)B) <= ErrorTolerance; }
	template <typename T>
	static bool IsNearlyZero(T Value, std::type_identity_t<T> ErrorTolerance = (T)UE_SMALL_NUMBER) { return Abs<T>(Value) <= ErrorTolerance; }

	// Alpha is not clamped, so 1.5 goes past B. With an integer T the sum is cut back by the cast:
	// from 0 to 10 at 0.25 gives 2.
	template <typename T, typename U>
	static T Lerp(const T& A, const T& B, const U& Alpha) { return (T)(A + Alpha * (B - A)); }
	template <typename T>
	static T GetRangePct(T MinValue, T MaxValue, T Value)
	{
		const T Divisor = MaxValue - MinValue;
		// An empty range would divide by zero, so it acts as a step: 1 from MaxValue upward,
		// otherwise 0.
		if (IsNearlyZero(Divisor))
		{
			return Value >= MaxValue ? (T)1 : (T)0;
		}
		// Not limited to 0 through 1. A descending range works as well, because both differences
		// change sign: from 10 to 0, the value 2.5 gives 0.75.
		return (Value - MinValue) / Divisor;
	}
	template <typename T, typename U>
	static T GetMappedRangeValueClamped(const UE::Math::TVector2<T>& InputRange, const UE::Math::TVector2<T>& OutputRange, const U Value)
	{
		// Clamping the fraction rather than the output also works for a descending OutputRange.
		// Mapping 0 to 10 onto 100 to 200 turns 2.5 into 125 and 15 into 200.
		const T ClampedPct = Clamp<T>(GetRangePct<T>(InputRange.X, InputRange.Y, (T)Value), (T)0, (T)1);
		return Lerp<T, T>(OutputRange.X, OutputRange.Y, ClampedPct);
	}
	template <typename T, typename U>
	static T GetMappedRangeValueUnclamped(const UE::Math::TVector2<T>& InputRange, const UE::Math::TVector2<T>& OutputRange, const U Value)
	{
		return Lerp<T, T>(OutputRange.X, OutputRange.Y, GetRangePct<T>(InputRange.X, InputRange.Y, (T)Value));
	}
	template <typename T>
	static T SmoothStep(T A, T B, T X)
	{
		if (X < A)
		{
			return 0;
		}
		// Together with the test above, this also covers A equal to B, so the division below never
		// sees a zero width.
		if (X >= B)
		{
			return 1;
		}
		const T Fraction = (X - A) / (B - A);
		// The cubic has zero slope at both ends. A quarter of the way gives 0.0625 * 2.5, or
		// 0.15625.
		return Fraction * Fraction * (3 - 2 * Fraction);
	}
	template <typename T>
	static T InterpEaseInOut(const T& A, const T& B, double Alpha, double Exponent)
	{
		// Two mirrored power curves meet at one half. With Exponent 2, Alpha 0.25 gives 0.125 and
		// 0.75 gives 0.875. Alpha should lie in 0 to 1, since a negative base with a fractional
		// exponent gives NaN.
		const double Eased = Alpha < 0.5 ? 0.5 * std::pow(2.0 * Alpha, Exponent) : 1.0 - 0.5 * std::pow(2.0 * (1.0 - Alpha), Exponent);
		return Lerp(A, B, Eased);
	}
	// Moves Current toward Target at InterpSpeed per second of DeltaTime (the engine's ease-out follow).
	template <typename T>
	static T FInterpTo(T Current, T Target, T DeltaTime, T InterpSpeed)
	{
		// A speed of zero or less means no smoothing: the target is reached at once.
		if (InterpSpeed <= 0)
		{
			return Target;
		}
		const T Dist = Target - Current;
		// The distance is squared, so this snaps once the gap is under about 0.0001 and ends an
		// approach that would otherwise keep shrinking.
		if (Square(Dist) < (T)UE_SMALL_NUMBER)
		{
			return Target;
		}
		// Each call covers a share of the remaining gap: from 0 to 100 with DeltaTime 0.1 and
		// speed 5, the result is 50, and the next call gives 75. The upper limit of 1 prevents
		// overshoot on a long frame.
		return Current + Dist * Clamp<T>(DeltaTime * InterpSpeed, 0, 1);
	}
	template <typename T>
	static T FInterpConstantTo(T Current, T Target, T DeltaTime, T InterpSpeed)
	{
		const T Dist = Target - Current;
		if (Square(Dist) < (T)UE_SMALL_NUMBER)
		{
			return Target;
		}
		const T Step = InterpSpeed * DeltaTime;
		// Moves by a fixed step rather than a share of the gap: from 0 to 100 at speed 30 and
		// DeltaTime 0.1 gives 3. The clamp stops at the target, and speed 0 holds Current, unlike
		// FInterpTo.
		return Current + Clamp<T>(Dist, -Step, Step);
	}
	// Snaps to the nearest multiple of Grid, with halves going up: 37 on a grid of 10 gives 40,
	// and -15 gives -10. A zero Grid turns snapping off.
	template <typename T>
	static T GridSnap(T Location, T Grid) { return Grid == 0 ? Location : FloorToDouble((double)Location / Grid + 0.5) * Grid; }
	template <typename T>
	static T Wrap(const T X, const T Min, const T Max)
	{
		// Max must not be below Min, because a negative Size would move Result away from the
		// range.
		const T Size = Max - Min;
		if (Size == 0)
		{
			return Max;
		}
		T Result = X;
		// Steps one span at a time, so the cost grows with the distance from the range. Both ends
		// are kept as they are: for 0 to 360, -30 becomes 330, while 0 and 360 stay.
		while (Result < Min)
		{
			Result += Size;
		}
		while (Result > Max)
		{
			Result -= Size;
		}
		return Result;
	}

	// Meant for a non-negative Dividend and a positive Divisor: 10 by 4 gives 13 / 4, or 3. The
	// sum before the division must fit in T.
	template <typename T>
	static constexpr T DivideAndRoundUp(T Dividend, T Divisor) { return (Dividend + Divisor - 1) / Divisor; }
	template <typename T>
	static constexpr T DivideAndRoundDown(T Dividend, T Divisor) { return Dividend / Divisor; }
	template <typename T>
	static constexpr T DivideAndRoundNearest(T Dividend, T Divisor) { return (Dividend >= 0) ? (Dividend + Divisor / 2) / Divisor : (Dividend - Divisor / 2 + 1) / Divisor; }
	// Subtracting 1 flips the lowest set bit and the zeros below it, so 8 & 7 is 0 but 12 & 11 is
	// 8. Zero passes the test as well.
	template <typename T>
	static constexpr bool IsPowerOfTwo(T Value) { return (Value & (Value - 1)) == (T)0; }
	// The builtin is undefined for 0, so zero is answered separately with the full width. The
	// other leading and trailing counts do the same.
	static constexpr uint32 CountLeadingZeros(uint32 Value) { return Value == 0 ? 32u : (uint32)__builtin_clz(Value); }
	static constexpr uint64 CountLeadingZeros64(uint64 Value) { return Value == 0 ? 64u : (uint64)__builtin_clzll(Value); }
	static constexpr uint32 CountTrailingZeros(uint32 Value) { return Value == 0 ? 32u : (uint32)__builtin_ctz(Value); }
	static constexpr uint64 CountTrailingZeros64(uint64 Value) { return Value == 0 ? 64u : (uint64)__builtin_ctzll(Value); }
	static constexpr uint32 CountBits(uint64 Bits) { return (uint32)__builtin_popcountll(Bits); }
	// FloorLog2(0) is 0, as in the engine.
	static constexpr uint32 FloorLog2(uint32 Value) { return Value == 0 ? 0u : 31u - CountLeadingZeros(Value); }
	static constexpr uint64 FloorLog2_64(uint64 Value) { return Value == 0 ? 0u : 63u - CountLeadingZeros64(Value); }
	// Subtracting 1 keeps exact powers from moving up: 8 gives 32 - 29, or 3, and 9 gives 32 - 28,
	// or 4.
	static constexpr uint32 CeilLogTwo(uint32 Arg) { return Arg <= 1 ? 0u : 32u - CountLeadingZeros(Arg - 1); }
	static constexpr uint64 CeilLogTwo64(uint64 Arg) { return Arg <= 1 ? 0u : 64u - CountLeadingZeros64(Arg - 1); }
	// 5 becomes 8, 8 stays 8 and 0 becomes 1. Arg must not exceed 2 to the power 31, or the shift
	// would reach the full width of the type.
	static constexpr uint32 RoundUpToPowerOfTwo(uint32 Arg) { return 1u << CeilLogTwo(Arg); }
	static constexpr uint64 RoundUpToPowerOfTwo64(uint64 V) { return (uint64)1 << CeilLogTwo64(V); }

	static constexpr double RadiansToDegrees(double Rad) { return Rad * (180.0 / UE_DOUBLE_PI); }
	static constexpr float RadiansToDegrees(float Rad) { return Rad * (180.0f / UE_PI); }
	static constexpr double DegreesToRadians(double Deg) { return Deg * (UE_DOUBLE_PI / 180.0); }
	static constexpr float DegreesToRadians(float Deg) { return Deg * (UE_PI / 180.0f); }
	// Without the int32 overloads, an integer argument would be ambiguous between float and
	// double.
	static constexpr double RadiansToDegrees(int32 Rad) { return RadiansToDegrees((double)Rad); }
	static constexpr double DegreesToRadians(int32 Deg) { return DegreesToRadians((double)Deg); }
	// Into (-180, 180].
	template <typename T>
	static T UnwindDegrees(T A)
	{
		// Both loops compare strictly, so 180 and -180 are returned unchanged. Each pass removes
		// one turn, so this suits angles that are only a few turns out.
		while (A > (T)180)
		{
			A -= (T)360;
		}
		while (A < (T)-180)
		{
			A += (T)360;
		}
		return A;
	}
	template <typename T>
	static T UnwindRadians(T A)
	{
		while (A > (T)UE_DOUBLE_PI)
		{
			A -= (T)UE_DOUBLE_TWO_PI;
		}
		while (A < (T)-UE_DOUBLE_PI)
		{
			A += (T)UE_DOUBLE_TWO_PI;
		}
		return A;
	}
	// The signed shortest turn from A1 to A2: from 350 to 10 the difference of -340 unwinds to 20.
	template <typename T>
	static T FindDeltaAngleDegrees(T A1, T A2) { return UnwindDegrees(A2 - A1); }
	template <typename T>
	static T FindDeltaAngleRadians(T A1, T A2) { return UnwindRadians(A2 - A1); }
	template <typename T>
	static T ClampAngle(T AngleDegrees, T MinAngleDegrees, T MaxAngleDegrees);

	// Process-wide pseudo-random numbers; RandInit reseeds them for repeatable runs.
	static void RandInit(int32 Seed);
	static int32 Rand();
	static float FRand();
	// The product can round up to A itself, so the result is capped at A - 1. A zero or negative A
	// yields 0.
	static int32 RandHelper(int32 A) { return A > 0 ? Min(TruncToInt32(FRand() * (float)A), A - 1) : 0; }
	static int64 RandHelper64(int64 A) { return A > 0 ? Min<int64>(TruncToInt64((double)FRand() * (double)A), A - 1) : 0; }
	// Both ends included.
	static int32 RandRange(int32 Min, int32 Max) { return Min + RandHelper(Max - Min + 1); }
	// An inverted range returns Min, because RandHelper64 yields 0 for a count that is not
	// positive. Max - Min + 1 must fit in the integer type, here and in the int32 overload.
	static int64 RandRange(int64 Min, int64 Max) { return Min + RandHelper64(Max - Min + 1); }
	static float RandRange(float InMin, float InMax) { return FRandRange(InMin, InMax); }
	static double RandRange(double InMin, double InMax) { return FRandRange(InMin, InMax); }
	static float FRandRange(float InMin, float InMax) { return InMin + (InMax - InMin) * FRand(); }
	// The random fraction is a float, so a wide range is sampled in float-sized steps despite the
	// double result.
	static double FRandRange(double InMin, double InMax) { return InMin + (InMax - InMin) * (double)FRand(); }
	static bool RandBool() { return RandRange(0, 1) == 1; }
	// A separate seeded sequence (linear congruential), independent of FRand.
	static void SRandInit(int32 Seed);
	static int32 GetRandSeed();
	static float SRand();
};

template <typename T>
T FMath::ClampAngle(T AngleDegrees, T MinAngleDegrees, T MaxAngleDegrees)
{
	auto Clamp360 = [](T Angle)
	{
		Angle = std::fmod(Angle, (T)360);
		return Angle < 0 ? Angle + (T)360 : Angle;
	};
	// Treats the limits as an arc running upward from Min to Max, stored as a centre and a half
	// width, so it may cross the wrap. From 170 to -170 the width is 20, MaxDelta is 10 and
	// RangeCenter is 180.
	const T MaxDelta = Clamp360(MaxAngleDegrees - MinAngleDegrees) * (T)0.5;
	const T RangeCenter = Clamp360(MinAngleDegrees + MaxDelta);
	// The signed distance from the centre tells which limit is nearer. With those limits, -150
	// becomes 210, lies 30 past the centre and is clamped to 190, returned as -170.
	const T DeltaFromCenter = UnwindDegrees(Clamp360(AngleDegrees) - RangeCenter);
	if (DeltaFromCenter > MaxDelta)
	{
		return UnwindDegrees(RangeCenter + MaxDelta);
	}
	if (DeltaFromCenter < -MaxDelta)
	{
		return UnwindDegrees(RangeCenter - MaxDelta);
	}
	// An angle inside the arc is still rewritten into the unwound form, so 190 comes back as -170.
	return UnwindDegrees(Clamp360(AngleDegrees));
}
