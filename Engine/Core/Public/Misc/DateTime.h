#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/Timespan.h"

enum class EDayOfWeek
{
	Monday = 0,
	Tuesday,
	Wednesday,
	Thursday,
	Friday,
	Saturday,
	Sunday
};

enum class EMonthOfYear
{
	January = 1,
	February,
	March,
	April,
	May,
	June,
	July,
	August,
	September,
	October,
	November,
	December
};

// A point in time as ticks of 100 nanoseconds since midnight of 0001-01-01 in the proleptic Gregorian
// calendar, without a time zone: Now() is local time, UtcNow() is UTC. Both read the one clock of
// HAL/PlatformTime.h, so a frozen test clock freezes them too.
struct FDateTime
{
	constexpr FDateTime() = default;
	constexpr FDateTime(int64 InTicks) : Ticks(InTicks) {}
	FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0, int32 Millisecond = 0);

	static FDateTime Now();
	static FDateTime UtcNow();
	static FDateTime Today() { return Now().GetDate(); }
	static constexpr FDateTime MinValue() { return FDateTime(0); }
	static constexpr FDateTime MaxValue() { return FDateTime(3652059 * ETimespan::TicksPerDay - 1); }
	static FDateTime FromUnixTimestamp(int64 UnixTime);
	static FDateTime FromUnixTimestampDecimal(double UnixTime);
	static FDateTime FromJulianDay(double JulianDay);

	static int32 DaysInMonth(int32 Year, int32 Month);
	static int32 DaysInYear(int32 Year) { return IsLeapYear(Year) ? 366 : 365; }
	static bool IsLeapYear(int32 Year);
	static bool Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond);

	constexpr int64 GetTicks() const { return Ticks; }
	FDateTime GetDate() const { return FDateTime(Ticks - Ticks % ETimespan::TicksPerDay); }
	void GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const;
	int32 GetYear() const;
	int32 GetMonth() const;
	EMonthOfYear GetMonthOfYear() const { return (EMonthOfYear)GetMonth(); }
	int32 GetDay() const;
	EDayOfWeek GetDayOfWeek() const { return (EDayOfWeek)((Ticks / ETimespan::TicksPerDay) % 7); }
	int32 GetDayOfYear() const;
	int32 GetHour() const { return (int32)((Ticks / ETimespan::TicksPerHour) % 24); }
	int32 GetHour12() const;
	int32 GetMinute() const { return (int32)((Ticks / ETimespan::TicksPerMinute) % 60); }
	int32 GetSecond() const { return (int32)((Ticks / ETimespan::TicksPerSecond) % 60); }
	int32 GetMillisecond() const { return (int32)((Ticks / ETimespan::TicksPerMillisecond) % 1000); }
	FTimespan GetTimeOfDay() const { return FTimespan(Ticks % ETimespan::TicksPerDay); }
	bool IsMorning() const { return GetHour() < 12; }
	bool IsAfternoon() const { return GetHour() >= 12; }
	double GetJulianDay() const { return 1721425.5 + (double)(Ticks / ETimespan::TicksPerDay) + GetTimeOfDay().GetTotalDays(); }
	double GetModifiedJulianDay() const { return GetJulianDay() - 2400000.5; }
	int64 ToUnixTimestamp() const;
	double ToUnixTimestampDecimal() const;

	// "%Y.%m.%d-%H.%M.%S", the engine's default text of a time.
	FString ToString() const;
	// Codes: %a am/pm, %A AM/PM, %d day 01-31, %D day of year 001-366, %m month 01-12, %y year 00-99,
	// %Y year 0001-9999, %h hour 01-12, %H hour 00-23, %M minute, %S second, %s millisecond 000-999,
	// and the strftime-like %e day 1-31, %l hour 1-12, %I hour 01-12, %j day of year 001-366,
	// %w weekday 0-6 (Sunday 0), %b/%B month name short/long, %p AM/PM, %P am/pm, %% a percent sign.
	// Any other character after % is written as it is.
	FString ToString(const TCHAR* Format) const;
	// "yyyy-mm-ddThh:mm:ss.sssZ".
	FString ToIso8601() const;
	// "Sun, 06 Nov 1994 08:49:37 GMT".
	FString ToHttpDate() const;

	// Six or seven numbers (year, month, day, hour, minute, second, millisecond) separated by ".", "-", ":"
	// or blanks, as ToString() writes them.
	static bool Parse(const FString& DateTimeString, FDateTime& OutDateTime);
	// "yyyy-mm-dd", optionally followed by "Thh:mm:ss", up to three digits of milliseconds after a ".",
	// and "Z" or an offset "+hh:mm"/"-hh:mm"; a time with an offset is converted to UTC.
	static bool ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime);
	// The RFC 1123 form that ToHttpDate writes.
	static bool ParseHttpDate(const FString& HttpDate, FDateTime& OutDateTime);

	FDateTime operator+(const FTimespan& Other) const { return FDateTime(Ticks + Other.GetTicks()); }
	FDateTime operator+(const FDateTime& Other) const { return FDateTime(Ticks + Other.Ticks); }
	FDateTime operator-(const FTimespan& Other) const { return FDateTime(Ticks - Other.GetTicks()); }
	FTimespan operator-(const FDateTime& Other) const { return FTimespan(Ticks - Other.Ticks); }
	FDateTime& operator+=(const FTimespan& Other) { Ticks += Other.GetTicks(); return *this; }
	FDateTime& operator-=(const FTimespan& Other) { Ticks -= Other.GetTicks(); return *this; }
	constexpr bool operator==(const FDateTime& Other) const { return Ticks == Other.Ticks; }
	constexpr bool operator!=(const FDateTime& Other) const { return Ticks != Other.Ticks; }
	constexpr bool operator<(const FDateTime& Other) const { return Ticks < Other.Ticks; }
	constexpr bool operator<=(const FDateTime& Other) const { return Ticks <= Other.Ticks; }
	constexpr bool operator>(const FDateTime& Other) const { return Ticks > Other.Ticks; }
	constexpr bool operator>=(const FDateTime& Other) const { return Ticks >= Other.Ticks; }
	friend uint32 GetTypeHash(const FDateTime& DateTime) { return GetTypeHash(DateTime.Ticks); }

private:
	int64 Ticks = 0;
};

inline FString LexToString(const FDateTime& Value) { return Value.ToString(); }
