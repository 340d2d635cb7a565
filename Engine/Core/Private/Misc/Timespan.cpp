/*
 * Builds time spans as a single signed tick count and converts them to and from text. ToString
 * works on the magnitude and writes the sign separately, while Parse strips the sign, adds up the
 * fields and applies the sign to the total.
 */
#include "Misc/Timespan.h"

#include <cmath>

FTimespan FTimespan::FromUnits(double Value, int64 TicksPerUnit)
{
	// Rounds to the nearest tick, with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
	return FTimespan((int64)std::floor(Value * (double)TicksPerUnit + 0.5));
}

void FTimespan::Assign(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano)
{
	Ticks = Days * ETimespan::TicksPerDay + Hours * ETimespan::TicksPerHour + Minutes * ETimespan::TicksPerMinute
		+ Seconds * ETimespan::TicksPerSecond + FractionNano / ETimespan::NanosecondsPerTick;
}

FString FTimespan::ToString() const
{
	return ToString(GetDays() == 0 ? TEXT("%n%h:%m:%s.%f") : TEXT("%n%d.%h:%m:%s.%f"));
}

FString FTimespan::ToString(const TCHAR* Format) const
{
	FString Result;
	const bool bNegative = Ticks < 0;
	// Fields are written as magnitudes; the sign has codes of its own.
	const FTimespan Magnitude = Ticks == ETimespan::MinTicks ? FTimespan(ETimespan::MaxTicks) : GetDuration();
	for (const TCHAR* Ptr = Format; Ptr && *Ptr; ++Ptr)
	{
		if (*Ptr != '%' || Ptr[1] == 0)
		{
			Result.AppendChar(*Ptr);
			continue;
		}
		switch (*++Ptr)
		{
		case 'n': Result += bNegative ? TEXT("-") : TEXT(""); break;
		case 'N': Result += bNegative ? TEXT("-") : TEXT("+"); break;
		case 'd': Result += FString::FromInt(Magnitude.GetDays()); break;
		case 'D': Result += FString::Printf(TEXT("%08d"), Magnitude.GetDays()); break;
		case 'h': Result += FString::Printf(TEXT("%02d"), Magnitude.GetHours()); break;
		case 'm': Result += FString::Printf(TEXT("%02d"), Magnitude.GetMinutes()); break;
		case 's': Result += FString::Printf(TEXT("%02d"), Magnitude.GetSeconds()); break;
		case 'f': Result += FString::Printf(TEXT("%03d"), Magnitude.GetFractionMilli()); break;
		case 'u': Result += FString::Printf(TEXT("%06d"), Magnitude.GetFractionMicro()); break;
		// An unknown code is written without its percent sign, so "%%" gives "%".
		default: Result.AppendChar(*Ptr); break;
		}
	}
	return Result;
}

bool FTimespan::Parse(const FString& TimespanString, FTimespan& OutTimespan)
{
	FString Text = TimespanString.TrimStartAndEnd();
	const bool bNegative = Text.StartsWith(TEXT("-"));
	Text.RemoveFromStart(TEXT("-"));
	Text.RemoveFromStart(TEXT("+"));
	int32 Days = 0;
	FString DayPart, TimePart, FractionPart;
	// The first dot may end the days or begin the fraction; a colon before it tells which.
	// "1.02:03:04.5" gives day 1 and leaves "02:03:04.5", while "02:03:04.5" is left whole for the
	// next split.
	if (Text.Split(TEXT("."), &DayPart, &TimePart) && !DayPart.Contains(TEXT(":")))
	{
		Days = FCString::Atoi(*DayPart);
		Text = TimePart;
	}
	if (Text.Split(TEXT("."), &TimePart, &FractionPart))
	{
		Text = TimePart;
	}
	TArray<FString> Parts;
	const bool bBadDays = Days == 0 && !DayPart.IsEmpty() && !DayPart.Contains(TEXT(":")) && !DayPart.IsNumeric();
	if (Text.ParseIntoArray(Parts, TEXT(":"), false) != 3 || bBadDays)
	{
		return false;
	}
	for (const FString& Part : Parts)
	{
		if (Part.IsEmpty() || !Part.IsNumeric() || Part.Contains(TEXT(".")))
		{
			return false;
		}
	}
	int64 FractionTicks = 0;
	for (int32 I = 0; I < 7; ++I)
	{
		// The fraction is read as exactly seven digits, one tick being the last: ".5" is padded to
		// 5000000 ticks, and digits past the seventh are ignored.
		const TCHAR C = I < FractionPart.Len() ? FractionPart[I] : TCHAR('0');
		if (!FChar::IsDigit(C))
		{
			return false;
		}
		FractionTicks = FractionTicks * 10 + (C - '0');
	}
	const int64 Total = Days * ETimespan::TicksPerDay + FCString::Atoi(*Parts[0]) * ETimespan::TicksPerHour
		+ FCString::Atoi(*Parts[1]) * ETimespan::TicksPerMinute + FCString::Atoi(*Parts[2]) * ETimespan::TicksPerSecond + FractionTicks;
	// Written only here, so a failed parse leaves the caller's value alone.
	OutTimespan = FTimespan(bNegative ? -Total : Total);
	return true;
}
