/*
 * Represents a span of time as one signed 64-bit tick count, so addition and comparison are plain
 * integer operations on that field. Spans come in from separate parts, from a floating-point
 * amount of one unit, or from text, and go out in the same three forms. The inline operators do no
 * range check, so callers must keep results between MinTicks and MaxTicks.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

namespace ETimespan
{
	inline constexpr int64 NanosecondsPerTick = 100;
	inline constexpr int64 TicksPerMicrosecond = 10;
	inline constexpr int64 TicksPerMillisecond = 10000;
	inline constexpr int64 TicksPerSecond = 10000000;
	inline constexpr int64 TicksPerMinute = 600000000;
	inline constexpr int64 TicksPerHour = 36000000000;
	inline constexpr int64 TicksPerDay = 864000000000;
	inline constexpr int64 TicksPerWeek = 6048000000000;
	// A year counts as a flat 365 days, without leap days.
	inline constexpr int64 TicksPerYear = 365 * TicksPerDay;
	inline constexpr int64 MaxTicks = 9223372036854775807;
	// Written as a subtraction because 9223372036854775808 does not fit int64, so the minimum
	// cannot be a negated literal.
	inline constexpr int64 MinTicks = -9223372036854775807 - 1;
}

// A span of time in ticks of 100 nanoseconds; negative spans are allowed.
struct FTimespan
{
	constexpr FTimespan() = default;
	constexpr explicit FTimespan(int64 InTicks) : Ticks(InTicks) {}
	// The number of arguments decides what the first one means: (1, 2, 3) starts with 1 hour,
	// while (1, 2, 3, 4) starts with 1 day.
	FTimespan(int32 Hours, int32 Minutes, int32 Seconds) { Assign(0, Hours, Minutes, Seconds, 0); }
	FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds) { Assign(Days, Hours, Minutes, Seconds, 0); }
	FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano)
	{
		Assign(Days, Hours, Minutes, Seconds, FractionNano);
	}

	// The From* factories round to the nearest tick.
	static FTimespan FromDays(double Days) { return FromUnits(Days, ETimespan::TicksPerDay); }
	static FTimespan FromHours(double Hours) { return FromUnits(Hours, ETimespan::TicksPerHour); }
	static FTimespan FromMinutes(double Minutes) { return FromUnits(Minutes, ETimespan::TicksPerMinute); }
	static FTimespan FromSeconds(double Seconds) { return FromUnits(Seconds, ETimespan::TicksPerSecond); }
	static FTimespan FromMilliseconds(double Milliseconds) { return FromUnits(Milliseconds, ETimespan::TicksPerMillisecond); }
	static FTimespan FromMicroseconds(double Microseconds) { return FromUnits(Microseconds, ETimespan::TicksPerMicrosecond); }
	static constexpr FTimespan Zero() { return FTimespan(0); }
	static constexpr FTimespan MaxValue() { return FTimespan(ETimespan::MaxTicks); }
	static constexpr FTimespan MinValue() { return FTimespan(ETimespan::MinTicks); }
	// Converting both counts first keeps the fraction: 30 minutes over 1 hour gives 0.5, where
	// integer division would give 0.
	static double Ratio(FTimespan Dividend, FTimespan Divisor) { return (double)Dividend.Ticks / (double)Divisor.Ticks; }

	constexpr int64 GetTicks() const { return Ticks; }
	int32 GetDays() const { return (int32)(Ticks / ETimespan::TicksPerDay); }
	// The remainder drops whole days, so a span of 25 hours reads as 1 day and 1 hour. Division
	// truncates toward zero and the remainder keeps the sign, so -90 minutes reads as -1 hour and
	// -30 minutes.
	int32 GetHours() const { return (int32)((Ticks / ETimespan::TicksPerHour) % 24); }
	int32 GetMinutes() const { return (int32)((Ticks / ETimespan::TicksPerMinute) % 60); }
	int32 GetSeconds() const { return (int32)((Ticks / ETimespan::TicksPerSecond) % 60); }
	// The fraction getters each restate the full sub-second remainder in their own unit, so their
	// results must not be added up: 1.25 seconds gives 250 milli, 250000 micro or 250000000 nano.
	// The largest nano value, 999999900, still fits int32.
	int32 GetFractionMilli() const { return (int32)((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMillisecond); }
	int32 GetFractionMicro() const { return (int32)((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMicrosecond); }
	int32 GetFractionNano() const { return (int32)((Ticks % ETimespan::TicksPerSecond) * ETimespan::NanosecondsPerTick); }
	int32 GetFractionTicks() const { return (int32)(Ticks % ETimespan::TicksPerSecond); }
	// The GetTotal getters give the whole span in one unit, fraction included: 90 minutes is 1.5
	// total hours, while GetHours returns 1.
	double GetTotalDays() const { return (double)Ticks / ETimespan::TicksPerDay; }
	double GetTotalHours() const { return (double)Ticks / ETimespan::TicksPerHour; }
	double GetTotalMinutes() const { return (double)Ticks / ETimespan::TicksPerMinute; }
	double GetTotalSeconds() const { return (double)Ticks / ETimespan::TicksPerSecond; }
	double GetTotalMilliseconds() const { return (double)Ticks / ETimespan::TicksPerMillisecond; }
	double GetTotalMicroseconds() const { return (double)Ticks / ETimespan::TicksPerMicrosecond; }
	FTimespan GetDuration() const { return FTimespan(Ticks >= 0 ? Ticks : -Ticks); }
	bool IsZero() const { return Ticks == 0; }

	// "[-][d.]hh:mm:ss.fff", the days only when there are any.
	FString ToString() const;
	// %d days, %D days as eight digits, %h hours, %m minutes, %s seconds (two digits each), %f milliseconds,
	// %u microseconds, %n "-" when negative, %N "-" or "+", %% a percent sign.
	FString ToString(const TCHAR* Format) const;
	// Reads what ToString() writes: "[-][d.]h:mm:ss[.fffffff]".
	static bool Parse(const FString& TimespanString, FTimespan& OutTimespan);

	constexpr FTimespan operator+(const FTimespan& Other) const { return FTimespan(Ticks + Other.Ticks); }
	constexpr FTimespan operator-(const FTimespan& Other) const { return FTimespan(Ticks - Other.Ticks); }
	constexpr FTimespan operator-() const { return FTimespan(-Ticks); }
	// The product is computed as a double and the cast cuts it toward zero, so 3 ticks times 0.5
	// gives 1 tick, unlike the rounding From* factories. A double holds integers exactly only up
	// to 2^53, about 28 years of ticks, so longer spans can lose single ticks even when multiplied
	// by 1.
	FTimespan operator*(double Scalar) const { return FTimespan((int64)((double)Ticks * Scalar)); }
	FTimespan operator/(double Scalar) const { return FTimespan((int64)((double)Ticks / Scalar)); }
	// Other must not be zero; the result takes the sign of the left span.
	constexpr FTimespan operator%(const FTimespan& Other) const { return FTimespan(Ticks % Other.Ticks); }
	FTimespan& operator+=(const FTimespan& Other) { Ticks += Other.Ticks; return *this; }
	FTimespan& operator-=(const FTimespan& Other) { Ticks -= Other.Ticks; return *this; }
	FTimespan& operator*=(double Scalar) { *this = *this * Scalar; return *this; }
	FTimespan& operator/=(double Scalar) { *this = *this / Scalar; return *this; }
	constexpr bool operator==(const FTimespan& Other) const { return Ticks == Other.Ticks; }
	constexpr bool operator!=(const FTimespan& Other) const { return Ticks != Other.Ticks; }
	constexpr bool operator<(const FTimespan& Other) const { return Ticks < Other.Ticks; }
	constexpr bool operator<=(const FTimespan& Other) const { return Ticks <= Other.Ticks; }
	constexpr bool operator>(const FTimespan& Other) const { return Ticks > Other.Ticks; }
	constexpr bool operator>=(const FTimespan& Other) const { return Ticks >= Other.Ticks; }
	friend FTimespan operator*(double Scalar, const FTimespan& Timespan) { return Timespan * Scalar; }
	friend uint32 GetTypeHash(const FTimespan& Timespan) { return GetTypeHash(Timespan.Ticks); }

private:
	static FTimespan FromUnits(double Value, int64 TicksPerUnit);
	void Assign(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano);

	int64 Ticks = 0;
};

inline FString LexToString(const FTimespan& Value) { return Value.ToString(); }
