/*
 * Converts between calendar dates and a tick count that starts at 0001-01-01, and formats and
 * parses dates as text. Calendar work goes through DaysFromCivil and its inverse CivilFromDays,
 * which share a year starting in March. The parsers move a pointer through small readers, validate
 * the fields, and then call the constructor, which asserts on invalid ones. They write their
 * output on success alone. Ticks carry no time zone, so callers must know whether a value is UTC
 * or local.
 */
#include "Misc/DateTime.h"
#include "HAL/PlatformTime.h"

#include <cmath>

namespace
{
	const TCHAR* const ShortDayNames[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
	const TCHAR* const LongDayNames[] = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"};
	const TCHAR* const ShortMonthNames[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
	const TCHAR* const LongMonthNames[] = {u"January", u"February", u"March", u"April", u"May", u"June", u"July",
		u"August", u"September", u"October", u"November", u"December"};

	// Days between 0001-01-01 and 1970-01-01.
	constexpr int64 DaysToUnixEpoch = 719162;
	constexpr int64 UnixEpochTicks = DaysToUnixEpoch * ETimespan::TicksPerDay;

	// Day number (0 = 0001-01-01) of a date, by counting whole 400-year eras from a March-based year so
	// that the leap day falls at the end of each year.
	int64 DaysFromCivil(int64 Year, int64 Month, int64 Day)
	{
		// January and February belong to the previous March-based year.
		Year -= Month <= 2 ? 1 : 0;
		// Subtracting 399 makes the division round down for negative years, since C++ rounds
		// towards zero.
		const int64 Era = (Year >= 0 ? Year : Year - 399) / 400;
		const int64 YearOfEra = Year - Era * 400;
		// The 153/5 formula gives the days before a month counted from March: April (1) gives 155
		// / 5 = 31, May (2) gives 308 / 5 = 61.
		const int64 DayOfYear = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
		const int64 DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
		// Moves the origin from 0000-03-01 to 0001-01-01. That date is day 306 of March-based year
		// 0, and 306 - 719468 + 719162 = 0.
		return Era * 146097 + DayOfEra - 719468 + DaysToUnixEpoch;
	}

	// Inverse of DaysFromCivil, using the same eras of 146097 days.
	void CivilFromDays(int64 Days, int32& OutYear, int32& OutMonth, int32& OutDay)
	{
		const int64 Z = Days - DaysToUnixEpoch + 719468;
		const int64 Era = (Z >= 0 ? Z : Z - 146096) / 146097;
		const int64 DayOfEra = Z - Era * 146097;
		// Takes the leap days out before dividing by 365. The last day of an era, 146096, gives
		// (146096 - 100 + 4 - 1) / 365 = 399 and not 400.
		const int64 YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
		const int64 DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
		const int64 MonthIndex = (5 * DayOfYear + 2) / 153;
		OutDay = (int32)(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
		OutMonth = (int32)(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
		// Month indices 10 and 11 are January and February, which fall in the next calendar year.
		OutYear = (int32)(YearOfEra + Era * 400 + (OutMonth <= 2 ? 1 : 0));
	}

	// Reads decimal digits at Ptr; false when there are none or more than MaxDigits.
	bool ReadDigits(const TCHAR*& Ptr, int32& OutValue, int32 MaxDigits = 9, int32* OutDigits = nullptr)
	{
		int32 Digits = 0;
		int64 Value = 0;
		while (FChar::IsDigit(*Ptr) && Digits < MaxDigits)
		{
			Value = Value * 10 + (*Ptr++ - '0');
			++Digits;
		}
		if (OutDigits)
		{
			*OutDigits = Digits;
		}
		OutValue = (int32)Value;
		// A digit left over means the number was too long, so "12345" fails with a limit of 4. Ptr
		// has moved even on failure.
		return Digits > 0 && !FChar::IsDigit(*Ptr);
	}

	bool Expect(const TCHAR*& Ptr, TCHAR C)
	{
		if (*Ptr != C)
		{
			return false;
		}
		++Ptr;
		return true;
	}

	// "[+|-]hh:mm" (or "hhmm") after a time, in minutes east of UTC.
	bool ReadOffset(const TCHAR*& Ptr, int32& OutMinutes)
	{
		// The caller has already seen a '+' or '-' here.
		const int32 Sign = *Ptr == '-' ? -1 : 1;
		++Ptr;
		int32 Hours = 0;
		int32 Minutes = 0;
		int32 Digits = 0;
		if (!ReadDigits(Ptr, Hours, 4, &Digits))
		{
			return false;
		}
		// The digit count, not the value, marks the "hhmm" form: "0530" reads as 530 and splits
		// into 5 and 30. Three digits such as "530" stay as hours and fail the range test below.
		if (Digits == 4)
		{
			Minutes = Hours % 100;
			Hours /= 100;
		}
		else if (*Ptr == ':' && !(++Ptr, ReadDigits(Ptr, Minutes, 2)))
		{
			return false;
		}
		OutMinutes = Sign * (Hours * 60 + Minutes);
		return Hours < 24 && Minutes < 60;
	}

	// The part of an ISO 8601 text after the "T": hh:mm:ss[.fff][Z|offset].
	bool ReadIsoTime(const TCHAR*& Ptr, int32& Hour, int32& Minute, int32& Second, int32& Millisecond, int32& OffsetMinutes)
	{
		if (!ReadDigits(Ptr, Hour, 2) || !Expect(Ptr, ':') || !ReadDigits(Ptr, Minute, 2) || !Expect(Ptr, ':')
			|| !ReadDigits(Ptr, Second, 2))
		{
			return false;
		}
		if (*Ptr == '.')
		{
			++Ptr;
			int32 Digits = 0;
			if (!ReadDigits(Ptr, Millisecond, 3, &Digits))
			{
				return false;
			}
			// Scales a short fraction to milliseconds: ".5" gives 500 and ".05" gives 50. More
			// than three digits have already been rejected.
			for (; Digits < 3; ++Digits)
			{
				Millisecond *= 10;
			}
		}
		if (*Ptr == '+' || *Ptr == '-')
		{
			return ReadOffset(Ptr, OffsetMinutes);
		}
		// A time with no suffix is treated as UTC, like one ending in "Z".
		return *Ptr == 0 || Expect(Ptr, 'Z');
	}

	FString TwoDigits(int32 Value) { return FString::Printf(TEXT("%02d"), Value); }
}

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	check(Validate(Year, Month, Day, Hour, Minute, Second, Millisecond));
	Ticks = DaysFromCivil(Year, Month, Day) * ETimespan::TicksPerDay + Hour * ETimespan::TicksPerHour
		+ Minute * ETimespan::TicksPerMinute + Second * ETimespan::TicksPerSecond + Millisecond * ETimespan::TicksPerMillisecond;
}

FDateTime FDateTime::UtcNow()
{
	const double Seconds = UE::StandIn::UtcUnixSeconds();
	const double Whole = std::floor(Seconds);
	// Whole seconds are scaled as integers so that only the fraction goes through floating point.
	// If it rounds up to a full second, the addition carries it.
	const int64 Fraction = (int64)std::llround((Seconds - Whole) * ETimespan::TicksPerSecond);
	return FDateTime(UnixEpochTicks + (int64)Whole * ETimespan::TicksPerSecond + Fraction);
}

FDateTime FDateTime::Now()
{
	// Local wall-clock time, so it is not comparable with UtcNow.
	return UtcNow() + FTimespan(UE::StandIn::LocalUtcOffsetSeconds() * ETimespan::TicksPerSecond);
}

FDateTime FDateTime::FromUnixTimestamp(int64 UnixTime)
{
	return FDateTime(UnixEpochTicks + UnixTime * ETimespan::TicksPerSecond);
}

FDateTime FDateTime::FromUnixTimestampDecimal(double UnixTime)
{
	return FDateTime(UnixEpochTicks + (int64)std::llround(UnixTime * ETimespan::TicksPerSecond));
}

FDateTime FDateTime::FromJulianDay(double JulianDay)
{
	// Julian days start at noon, hence the half: 1721425.5 is midnight on 0001-01-01, tick 0.
	return FDateTime((int64)((JulianDay - 1721425.5) * ETimespan::TicksPerDay));
}

int32 FDateTime::DaysInMonth(int32 Year, int32 Month)
{
	static const int32 Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
	check(Month >= 1 && Month <= 12);
	return (Month == 2 && IsLeapYear(Year)) ? 29 : Days[Month - 1];
}

bool FDateTime::IsLeapYear(int32 Year)
{
	return (Year % 4 == 0) && (Year % 100 != 0 || Year % 400 == 0);
}

bool FDateTime::Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	// The month range must be tested before DaysInMonth, which asserts on a bad month. Second 60
	// is rejected, so leap seconds do not parse.
	return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month)
		&& Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59
		&& Millisecond >= 0 && Millisecond <= 999;
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const
{
	CivilFromDays(Ticks / ETimespan::TicksPerDay, OutYear, OutMonth, OutDay);
}

int32 FDateTime::GetYear() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Year;
}

int32 FDateTime::GetMonth() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Month;
}

int32 FDateTime::GetDay() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Day;
}

int32 FDateTime::GetDayOfYear() const
{
	const int32 Year = GetYear();
	// Adds one so that 1 January is day 1.
	return (int32)(Ticks / ETimespan::TicksPerDay - DaysFromCivil(Year, 1, 1)) + 1;
}

int32 FDateTime::GetHour12() const
{
	const int32 Hour = GetHour() % 12;
	// Hours 0 and 12 both show as 12, and 13 shows as 1.
	return Hour == 0 ? 12 : Hour;
}

int64 FDateTime::ToUnixTimestamp() const
{
	// Division rounds towards zero, so half a second before the epoch gives 0, not -1.
	return (Ticks - UnixEpochTicks) / ETimespan::TicksPerSecond;
}

double FDateTime::ToUnixTimestampDecimal() const
{
	return (double)(Ticks - UnixEpochTicks) / ETimespan::TicksPerSecond;
}

FString FDateTime::ToString() const
{
	return ToString(TEXT("%Y.%m.%d-%H.%M.%S"));
}

FString FDateTime::ToString(const TCHAR* Format) const
{
	FString Result;
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	const int32 DayOfWeek = (int32)GetDayOfWeek();
	for (const TCHAR* Ptr = Format; Ptr && *Ptr; ++Ptr)
	{
		// A lone "%" at the end of the format is copied as it is; a null format gives an empty
		// string.
		if (*Ptr != '%' || Ptr[1] == 0)
		{
			Result.AppendChar(*Ptr);
			continue;
		}
		switch (*++Ptr)
		{
		// "%a" and "%A" follow the case of their letter, while "%P" gives lower case and "%p"
		// upper case.
		case 'a': Result += IsMorning() ? TEXT("am") : TEXT("pm"); break;
		case 'A': Result += IsMorning() ? TEXT("AM") : TEXT("PM"); break;
		case 'P': Result += IsMorning() ? TEXT("am") : TEXT("pm"); break;
		case 'p': Result += IsMorning() ? TEXT("AM") : TEXT("PM"); break;
		case 'd': Result += TwoDigits(Day); break;
		case 'e': Result += FString::FromInt(Day); break;
		case 'D': case 'j': Result += FString::Printf(TEXT("%03d"), GetDayOfYear()); break;
		case 'm': Result += TwoDigits(Month); break;
		case 'b': Result += ShortMonthNames[Month - 1]; break;
		case 'B': Result += LongMonthNames[Month - 1]; break;
		case 'y': Result += TwoDigits(Year % 100); break;
		case 'Y': Result += FString::Printf(TEXT("%04d"), Year); break;
		case 'h': case 'I': Result += TwoDigits(GetHour12()); break;
		case 'l': Result += FString::FromInt(GetHour12()); break;
		case 'H': Result += TwoDigits(GetHour()); break;
		case 'M': Result += TwoDigits(GetMinute()); break;
		case 'S': Result += TwoDigits(GetSecond()); break;
		case 's': Result += FString::Printf(TEXT("%03d"), GetMillisecond()); break;
		// The day index counts from Monday, and this output counts from Sunday: Sunday is (6 + 1)
		// % 7 = 0.
		case 'w': Result += FString::FromInt((DayOfWeek + 1) % 7); break;
		// An unknown specifier prints its own letter without the "%", so "%%" prints a single "%".
		default: Result.AppendChar(*Ptr); break;
		}
	}
	return Result;
}

FString FDateTime::ToIso8601() const
{
	// The "Z" is fixed text and nothing is converted, so the value must already be UTC.
	return ToString(TEXT("%Y-%m-%dT%H:%M:%S.%sZ"));
}

FString FDateTime::ToHttpDate() const
{
	return FString::Printf(TEXT("%s, %02d %s %04d %02d:%02d:%02d GMT"), ShortDayNames[(int32)GetDayOfWeek()], GetDay(),
		ShortMonthNames[GetMonth() - 1], GetYear(), GetHour(), GetMinute(), GetSecond());
}

bool FDateTime::Parse(const FString& DateTimeString, FDateTime& OutDateTime)
{
	TArray<FString> Tokens;
	const TCHAR* Delims[] = {TEXT("."), TEXT("-"), TEXT(":"), TEXT(" ")};
	// The separators are interchangeable and empty pieces are dropped, so the default ToString
	// form reads back. Six numbers are required; a seventh is a count of milliseconds.
	DateTimeString.ParseIntoArray(Tokens, Delims, 4, true);
	if (Tokens.Num() < 6 || Tokens.Num() > 7)
	{
		return false;
	}
	int32 Values[7] = {};
	for (int32 I = 0; I < Tokens.Num(); ++I)
	{
		const TCHAR* Ptr = *Tokens[I];
		if (!ReadDigits(Ptr, Values[I]) || *Ptr != 0)
		{
			return false;
		}
	}
	if (!Validate(Values[0], Values[1], Values[2], Values[3], Values[4], Values[5], Values[6]))
	{
		return false;
	}
	OutDateTime = FDateTime(Values[0], Values[1], Values[2], Values[3], Values[4], Values[5], Values[6]);
	return true;
}

bool FDateTime::ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime)
{
	if (!DateTimeString)
	{
		return false;
	}
	const TCHAR* Ptr = DateTimeString;
	int32 Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0, OffsetMinutes = 0;
	if (!ReadDigits(Ptr, Year, 4) || !Expect(Ptr, '-') || !ReadDigits(Ptr, Month, 2) || !Expect(Ptr, '-')
		|| !ReadDigits(Ptr, Day, 2))
	{
		return false;
	}
	// The time is optional, and a bare date means midnight. The increment steps over the "T"
	// before ReadIsoTime advances the same pointer.
	if ((*Ptr == 'T' || *Ptr == 't') && !ReadIsoTime(++Ptr, Hour, Minute, Second, Millisecond, OffsetMinutes))
	{
		return false;
	}
	// Anything left after the date or time makes the text invalid.
	if (*Ptr != 0 || !Validate(Year, Month, Day, Hour, Minute, Second, Millisecond))
	{
		return false;
	}
	// The offset is east of UTC, so it is subtracted: 12:00+02:00 becomes 10:00.
	OutDateTime = FDateTime(Year, Month, Day, Hour, Minute, Second, Millisecond) - FTimespan::FromMinutes(OffsetMinutes);
	return true;
}

bool FDateTime::ParseHttpDate(const FString& HttpDate, FDateTime& OutDateTime)
{
	TArray<FString> Tokens;
	// Splitting on whitespace and commas leaves weekday, day, month, year, time and "GMT". The
	// weekday is not compared with the date.
	HttpDate.ParseIntoArrayWS(Tokens, TEXT(","));
	if (Tokens.Num() != 6 || !Tokens[5].Equals(TEXT("GMT")))
	{
		return false;
	}
	int32 Month = 0;
	for (int32 I = 0; I < 12; ++I)
	{
		Month = Tokens[2].Equals(ShortMonthNames[I], ESearchCase::IgnoreCase) ? I + 1 : Month;
	}
	int32 Day = 0, Year = 0, Hour = 0, Minute = 0, Second = 0;
	const TCHAR* DayPtr = *Tokens[1];
	const TCHAR* YearPtr = *Tokens[3];
	const TCHAR* TimePtr = *Tokens[4];
	if (Month == 0 || !ReadDigits(DayPtr, Day, 2) || !ReadDigits(YearPtr, Year, 4) || !ReadDigits(TimePtr, Hour, 2)
		|| !Expect(TimePtr, ':') || !ReadDigits(TimePtr, Minute, 2) || !Expect(TimePtr, ':') || !ReadDigits(TimePtr, Second, 2)
		|| !Validate(Year, Month, Day, Hour, Minute, Second, 0))
	{
		return false;
	}
	OutDateTime = FDateTime(Year, Month, Day, Hour, Minute, Second);
	return true;
}
