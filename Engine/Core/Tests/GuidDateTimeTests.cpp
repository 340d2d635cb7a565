/*
 * Pins the text forms, parsing, ordering and arithmetic of FGuid, FDateTime and FTimespan to
 * literal values, and backs these up with round trips through text or calendar fields. Failed GUID
 * and ISO 8601 parses are also checked to leave the output untouched. One test changes
 * process-wide state, the clock and the TZ variable, and puts both back at its end, so any early
 * exit added there would leak into later tests.
 */
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Misc/Timespan.h"
#include "RealClock.h"
#include "Testing/TestClock.h"
#include "NarrowText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
	// The hex digits climb from 0 to F and then fall back, so a swapped word or misplaced group
	// changes the expected text.
	const FGuid Sample(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
}

TEST(Guid, WritesEveryTextForm)
{
	struct FCase { EGuidFormats Format; const char* Expected; };
	// The forms cut the same 32 digits differently. UniqueObjectGuid keeps the four words whole,
	// the hyphenated forms cut them 8-4-4-4-12, and HexValuesInBraces splits the second word into
	// two halves and the last two words into eight bytes, high byte first.
	const FCase Cases[] = {
		{EGuidFormats::Digits, "0123456789ABCDEFFEDCBA9876543210"},
		{EGuidFormats::DigitsLower, "0123456789abcdeffedcba9876543210"},
		{EGuidFormats::DigitsWithHyphens, "01234567-89AB-CDEF-FEDC-BA9876543210"},
		{EGuidFormats::DigitsWithHyphensLower, "01234567-89ab-cdef-fedc-ba9876543210"},
		{EGuidFormats::DigitsWithHyphensInBraces, "{01234567-89AB-CDEF-FEDC-BA9876543210}"},
		{EGuidFormats::DigitsWithHyphensInParentheses, "(01234567-89AB-CDEF-FEDC-BA9876543210)"},
		{EGuidFormats::HexValuesInBraces, "{0x01234567,0x89AB,0xCDEF,{0xFE,0xDC,0xBA,0x98,0x76,0x54,0x32,0x10}}"},
		{EGuidFormats::UniqueObjectGuid, "01234567-89ABCDEF-FEDCBA98-76543210"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Narrow(Sample.ToString(Case.Format)), Case.Expected) << "format " << (int)Case.Format;
	}
	EXPECT_EQ(Narrow(Sample.ToString()), "0123456789ABCDEFFEDCBA9876543210") << "the default form is Digits";
	EXPECT_EQ(Narrow(LexToString(Sample)), "0123456789ABCDEFFEDCBA9876543210");
	// At six bits per character, 21 characters hold only 126 of the 128 bits, hence 22. In base
	// 36, 24 characters fall short of 2^128 and 25 suffice. Only the lengths are checked here; the
	// round trip test below covers the content.
	EXPECT_EQ(Sample.ToString(EGuidFormats::Short).Len(), 22);
	EXPECT_EQ(Sample.ToString(EGuidFormats::Base36Encoded).Len(), 25);
	EXPECT_EQ(Narrow(FGuid(0, 0, 0, 1).ToString(EGuidFormats::Base36Encoded)), "0000000000000000000000001");
	// 36 carries into the second place and gives 10, which also shows that the fourth word is the
	// least significant and that the text is padded with zeros.
	EXPECT_EQ(Narrow(FGuid(0, 0, 0, 36).ToString(EGuidFormats::Base36Encoded)), "0000000000000000000000010");
}

TEST(Guid, ParsesEveryFormBackToTheSameValue)
{
	const EGuidFormats Formats[] = {EGuidFormats::Digits, EGuidFormats::DigitsLower, EGuidFormats::DigitsWithHyphens,
		EGuidFormats::DigitsWithHyphensLower, EGuidFormats::DigitsWithHyphensInBraces, EGuidFormats::DigitsWithHyphensInParentheses,
		EGuidFormats::HexValuesInBraces, EGuidFormats::UniqueObjectGuid, EGuidFormats::Short, EGuidFormats::Base36Encoded};
	// All ones is the largest value and fills every form, a lone 1 depends on leading zeros being
	// kept, and NewGuid adds a value that changes from run to run.
	const FGuid Guids[] = {Sample, FGuid(~0u, ~0u, ~0u, ~0u), FGuid(0, 0, 0, 1), FGuid::NewGuid()};
	for (const FGuid& Guid : Guids)
	{
		for (EGuidFormats Format : Formats)
		{
			const FString Text = Guid.ToString(Format);
			// ParseExact is told the form, while Parse has to recognise it from the text alone.
			// Some forms are close: UniqueObjectGuid has 35 characters and DigitsWithHyphens has
			// 36.
			FGuid Exact, Guessed;
			EXPECT_TRUE(FGuid::ParseExact(Text, Format, Exact)) << Narrow(Text);
			EXPECT_EQ(Exact, Guid) << Narrow(Text);
			EXPECT_TRUE(FGuid::Parse(Text, Guessed)) << Narrow(Text);
			EXPECT_EQ(Guessed, Guid) << Narrow(Text);
		}
	}
}

TEST(Guid, RefusesMalformedText)
{
	// In order: empty, 31 digits, a non-hex last digit, an underscore for a hyphen, a brace closed
	// by a parenthesis, and 33 digits.
	const TCHAR* Bad[] = {TEXT(""), TEXT("0123456789ABCDEFFEDCBA987654321"), TEXT("0123456789ABCDEFFEDCBA987654321G"),
		TEXT("01234567-89AB-CDEF-FEDC_BA9876543210"), TEXT("{01234567-89AB-CDEF-FEDC-BA9876543210)"),
		TEXT("0123456789ABCDEFFEDCBA98765432100")};
	for (const TCHAR* Text : Bad)
	{
		// Starts from a recognisable value, so a parser that clears or half fills its output
		// before failing is caught.
		FGuid Out(1, 2, 3, 4);
		EXPECT_FALSE(FGuid::Parse(Text, Out)) << Narrow(Text);
		EXPECT_EQ(Out, FGuid(1, 2, 3, 4)) << "a failed parse leaves the output alone";
	}
	FGuid Out;
	// The text is a valid GUID in another form, so ParseExact must not fall back to guessing as
	// Parse does.
	EXPECT_FALSE(FGuid::ParseExact(Sample.ToString(EGuidFormats::DigitsWithHyphens), EGuidFormats::Digits, Out));
	// A constructor has no return value to report bad text with, so the failure shows as an
	// invalid GUID.
	EXPECT_FALSE(FGuid(FString(TEXT("nonsense"))).IsValid());
}

TEST(Guid, NewGuidsAreValidDistinctAndOrdered)
{
	const FGuid First = FGuid::NewGuid();
	const FGuid Second = FGuid::NewGuid();
	EXPECT_TRUE(First.IsValid());
	EXPECT_NE(First, Second);
	FGuid Copy = First;
	Copy.Invalidate();
	EXPECT_FALSE(Copy.IsValid());
	EXPECT_TRUE(FGuid(0, 0, 0, 5) < FGuid(0, 0, 1, 0));
	// Words compare from the first to the last, so a larger first word wins even though the three
	// after it are smaller.
	EXPECT_TRUE(FGuid(0, 9, 9, 9) < FGuid(1, 0, 0, 0));
	EXPECT_FALSE(FGuid(1, 0, 0, 0) < FGuid(0, 9, 9, 9));
	EXPECT_EQ(GetTypeHash(FGuid(Sample)), GetTypeHash(Sample));
}

TEST(DateTime, KnownDatesHaveKnownTicks)
{
	// A tick is 100 ns, counted from midnight on 1 January of year 1. 1970 begins 719162 days
	// later, and 719162 * 864000000000 gives the value below.
	EXPECT_EQ(FDateTime(1, 1, 1).GetTicks(), 0);
	EXPECT_EQ(FDateTime(1970, 1, 1).GetTicks(), 621355968000000000LL);
	EXPECT_EQ(FDateTime(2000, 1, 1).GetTicks(), 630822816000000000LL);
	EXPECT_EQ(FDateTime(2024, 2, 29, 13, 45, 30, 250).GetTicks(), 638448111302500000LL);
	// The constructor stops at milliseconds, and one millisecond is 10000 ticks, so the last tick
	// of year 9999 lies 9999 beyond it.
	EXPECT_EQ(FDateTime::MaxValue().GetTicks(), FDateTime(9999, 12, 31, 23, 59, 59, 999).GetTicks() + 9999);

	const FDateTime LeapDay(2024, 2, 29, 13, 45, 30, 250);
	EXPECT_EQ(LeapDay.GetYear(), 2024);
	EXPECT_EQ(LeapDay.GetMonth(), 2);
	EXPECT_EQ(LeapDay.GetDay(), 29);
	EXPECT_EQ(LeapDay.GetHour(), 13);
	EXPECT_EQ(LeapDay.GetHour12(), 1);
	EXPECT_EQ(LeapDay.GetMinute(), 45);
	EXPECT_EQ(LeapDay.GetSecond(), 30);
	EXPECT_EQ(LeapDay.GetMillisecond(), 250);
	// January's 31 days plus 29 make day 60, so the count starts at 1.
	EXPECT_EQ(LeapDay.GetDayOfYear(), 60);
	EXPECT_EQ(LeapDay.GetDayOfWeek(), EDayOfWeek::Thursday);
	EXPECT_EQ(FDateTime(1, 1, 1).GetDayOfWeek(), EDayOfWeek::Monday);
	EXPECT_EQ(FDateTime::FromUnixTimestamp(0), FDateTime(1970, 1, 1));
	EXPECT_EQ(FDateTime(2001, 9, 9, 1, 46, 40).ToUnixTimestamp(), 1000000000);
}

TEST(DateTime, CalendarRules)
{
	// 2000 is a leap year because 400 divides it; 1900 is divisible by 100 but not by 400, so it
	// is not.
	EXPECT_TRUE(FDateTime::IsLeapYear(2000));
	EXPECT_FALSE(FDateTime::IsLeapYear(1900));
	EXPECT_TRUE(FDateTime::IsLeapYear(2024));
	EXPECT_FALSE(FDateTime::IsLeapYear(2023));
	EXPECT_EQ(FDateTime::DaysInMonth(2023, 2), 28);
	EXPECT_EQ(FDateTime::DaysInMonth(2024, 2), 29);
	EXPECT_EQ(FDateTime::DaysInMonth(2024, 12), 31);
	EXPECT_TRUE(FDateTime::Validate(2024, 2, 29, 23, 59, 59, 999));
	EXPECT_FALSE(FDateTime::Validate(2023, 2, 29, 0, 0, 0, 0));
	EXPECT_FALSE(FDateTime::Validate(2023, 13, 1, 0, 0, 0, 0));
	EXPECT_FALSE(FDateTime::Validate(0, 1, 1, 0, 0, 0, 0));
	EXPECT_FALSE(FDateTime::Validate(2023, 1, 1, 24, 0, 0, 0));
	// Every day of four centuries converts to a date and back.
	for (int64 Day = 730000; Day < 730000 + 146097; ++Day)
	{
		const FDateTime Time(Day * ETimespan::TicksPerDay);
		int32 Y, M, D;
		Time.GetDate(Y, M, D);
		// ASSERT ends the test at the first mismatch instead of reporting up to 146097 of them.
		ASSERT_EQ(FDateTime(Y, M, D).GetTicks(), Time.GetTicks()) << Y << "-" << M << "-" << D;
	}
}

TEST(DateTime, TextForms)
{
	const FDateTime Time(2024, 3, 5, 7, 8, 9, 45);
	EXPECT_EQ(Narrow(Time.ToString()), "2024.03.05-07.08.09");
	EXPECT_EQ(Narrow(Time.ToString(TEXT("%Y-%m-%dT%H:%M:%SZ"))), "2024-03-05T07:08:09Z");
	EXPECT_EQ(Narrow(Time.ToIso8601()), "2024-03-05T07:08:09.045Z");
	EXPECT_EQ(Narrow(Time.ToHttpDate()), "Tue, 05 Mar 2024 07:08:09 GMT");
	// %D and %j both give the day of the year, 31 + 29 + 5 = 65, padded to three digits. %s is
	// milliseconds, %w counts weekdays from Sunday as 0, and an unknown code such as %q yields
	// just its letter.
	EXPECT_EQ(Narrow(Time.ToString(TEXT("%y|%e|%D|%j|%h|%I|%l|%a|%A|%p|%P|%s|%w|%b|%B|%%|%q"))),
		"24|5|065|065|07|07|7|am|AM|AM|am|045|2|Mar|March|%|q");
	const FDateTime Evening(2024, 3, 10, 0, 30, 0);
	EXPECT_EQ(Narrow(Evening.ToString(TEXT("%h %l %a %w"))), "12 12 am 0") << "midnight is 12 am; March 10 2024 is a Sunday";
	EXPECT_EQ(Narrow(FDateTime(2024, 3, 10, 15, 0, 0).ToString(TEXT("%h%A"))), "03PM");
	EXPECT_EQ(Narrow(FDateTime(5, 1, 1).ToString(TEXT("%Y"))), "0005");
}

TEST(DateTime, ParsesIso8601)
{
	struct FCase { const TCHAR* Text; FDateTime Expected; };
	// Results are in UTC, so the offset is subtracted: 07:08:09-05:30 becomes 12:38:09, and
	// 00:30+01:00 falls on the previous day. In -00:30 the sign has to survive an hour of zero.
	// Fractions go by place value, so .5 is 500 ms and .045 is 45 ms.
	const FCase Cases[] = {
		{TEXT("2024-03-05"), FDateTime(2024, 3, 5)},
		{TEXT("2024-03-05T07:08:09"), FDateTime(2024, 3, 5, 7, 8, 9)},
		{TEXT("2024-03-05T07:08:09Z"), FDateTime(2024, 3, 5, 7, 8, 9)},
		{TEXT("2024-03-05T07:08:09.5Z"), FDateTime(2024, 3, 5, 7, 8, 9, 500)},
		{TEXT("2024-03-05T07:08:09.045Z"), FDateTime(2024, 3, 5, 7, 8, 9, 45)},
		{TEXT("2024-03-05T07:08:09+02:00"), FDateTime(2024, 3, 5, 5, 8, 9)},
		{TEXT("2024-03-05T07:08:09-05:30"), FDateTime(2024, 3, 5, 12, 38, 9)},
		{TEXT("2024-03-05T07:08:09-00:30"), FDateTime(2024, 3, 5, 7, 38, 9)},
		{TEXT("2024-03-05T00:30:00+01:00"), FDateTime(2024, 3, 4, 23, 30, 0)},
	};
	for (const FCase& Case : Cases)
	{
		FDateTime Out;
		EXPECT_TRUE(FDateTime::ParseIso8601(Case.Text, Out)) << Narrow(Case.Text);
		EXPECT_EQ(Out, Case.Expected) << Narrow(Case.Text) << " gave " << Narrow(Out.ToIso8601());
	}
	// Covers impossible dates and hours as well as shape: a time needs its seconds, a fraction may
	// not have four digits, and the separator must be T, not a space.
	const TCHAR* Bad[] = {TEXT(""), TEXT("2024"), TEXT("2024-13-01"), TEXT("2024-02-30"), TEXT("2024-03-05T07:08"),
		TEXT("2024-03-05T07:08:09.1234Z"), TEXT("2024-03-05T07:08:09Q"), TEXT("2024-03-05 07:08:09"), TEXT("yesterday"),
		TEXT("2024-03-05T25:00:00Z")};
	for (const TCHAR* Text : Bad)
	{
		FDateTime Out(42);
		EXPECT_FALSE(FDateTime::ParseIso8601(Text, Out)) << Narrow(Text);
		EXPECT_EQ(Out.GetTicks(), 42) << Narrow(Text);
	}
	// Has whole milliseconds, the finest unit the ISO text carries, so nothing is lost on the way.
	const FDateTime Time(2031, 12, 31, 23, 59, 58, 999);
	FDateTime RoundTrip;
	EXPECT_TRUE(FDateTime::ParseIso8601(*Time.ToIso8601(), RoundTrip));
	EXPECT_EQ(RoundTrip, Time);
}

TEST(DateTime, ParsesTheDefaultFormAndHttpDates)
{
	FDateTime Out;
	EXPECT_TRUE(FDateTime::Parse(TEXT("2024.03.05-07.08.09"), Out));
	EXPECT_EQ(Out, FDateTime(2024, 3, 5, 7, 8, 9));
	EXPECT_TRUE(FDateTime::Parse(TEXT("2024-03-05 07:08:09.123"), Out));
	EXPECT_EQ(Out, FDateTime(2024, 3, 5, 7, 8, 9, 123));
	// Unlike ParseIso8601, Parse does not accept a date without a time.
	EXPECT_FALSE(FDateTime::Parse(TEXT("2024.03.05"), Out));
	EXPECT_FALSE(FDateTime::Parse(TEXT("2024.02.30-07.08.09"), Out));
	EXPECT_FALSE(FDateTime::Parse(TEXT("2024.x3.05-07.08.09"), Out));
	EXPECT_TRUE(FDateTime::ParseHttpDate(TEXT("Tue, 05 Mar 2024 07:08:09 GMT"), Out));
	EXPECT_EQ(Out, FDateTime(2024, 3, 5, 7, 8, 9));
	EXPECT_FALSE(FDateTime::ParseHttpDate(TEXT("Tue, 05 Foo 2024 07:08:09 GMT"), Out));
}

TEST(DateTime, NowFollowsTheFrozenClock)
{
	// A quarter second is exact in binary floating point, so the 250 ms can be compared for
	// equality.
	FTestClock::FreezeAt(1700000000.25);
	EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2023, 11, 14, 22, 13, 20, 250));
	EXPECT_EQ(FDateTime::UtcNow().ToUnixTimestamp(), 1700000000);
	FTestClock::Advance(90.0);
	EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2023, 11, 14, 22, 14, 50, 250));
	const char* const OldZone = getenv("TZ");
	// setenv may invalidate the pointer from getenv, so the text is copied first. After that
	// OldZone only tells whether TZ was set at all.
	const std::string RestoredZone = OldZone ? OldZone : "";
	setenv("TZ", "Asia/Shanghai", 1);
	tzset();
	// Two separate clock reads differ by exactly eight hours only because the clock is frozen. The
	// checks here are EXPECT, not ASSERT, so a failure still reaches the restoring code below.
	EXPECT_EQ(FDateTime::Now() - FDateTime::UtcNow(), FTimespan::FromHours(8)) << "local time is UTC+8 there";
	// 22:14:50 UTC is 06:14:50 the next morning in Shanghai, so Today must use the local date.
	EXPECT_EQ(FDateTime::Today(), FDateTime(2023, 11, 15));
	if (OldZone)
	{
		setenv("TZ", RestoredZone.c_str(), 1);
	}
	else
	{
		unsetenv("TZ");
	}
	// The C library keeps its zone data until tzset reads TZ again.
	tzset();
	RunClockOnRealTime();
}

TEST(DateTime, ArithmeticWithTimespans)
{
	const FDateTime Start(2024, 12, 31, 23, 0, 0);
	// 23:00 plus two and a half hours crosses the day, month and year at once.
	const FDateTime End = Start + FTimespan::FromHours(2.5);
	EXPECT_EQ(End, FDateTime(2025, 1, 1, 1, 30, 0));
	EXPECT_EQ(End - Start, FTimespan(2, 30, 0));
	EXPECT_EQ(End - FTimespan::FromMinutes(150), Start);
	EXPECT_TRUE(Start < End);
	EXPECT_TRUE(FDateTime(0) == FDateTime::MinValue());
	EXPECT_EQ(End.GetDate(), FDateTime(2025, 1, 1));
	EXPECT_EQ(End.GetTimeOfDay(), FTimespan(1, 30, 0));
}

TEST(Timespan, FactoriesAndParts)
{
	EXPECT_EQ(FTimespan::FromSeconds(1.5).GetTicks(), 15000000);
	// 0.00005 ms is 50 ns, exactly half a tick.
	EXPECT_EQ(FTimespan::FromMilliseconds(0.00005).GetTicks(), 1) << "rounds half up to a tick";
	EXPECT_EQ(FTimespan::FromDays(1), FTimespan(24, 0, 0));
	EXPECT_EQ(FTimespan::Zero().GetTicks(), 0);
	// The last argument is in nanoseconds, so 789000000 is 789 ms; the three-argument form used
	// elsewhere takes hours, minutes and seconds.
	const FTimespan Span(3, 4, 5, 6, 789000000);
	EXPECT_EQ(Span.GetDays(), 3);
	EXPECT_EQ(Span.GetHours(), 4);
	EXPECT_EQ(Span.GetMinutes(), 5);
	EXPECT_EQ(Span.GetSeconds(), 6);
	EXPECT_EQ(Span.GetFractionMilli(), 789);
	EXPECT_DOUBLE_EQ(FTimespan::FromMinutes(90).GetTotalHours(), 1.5);
	EXPECT_DOUBLE_EQ(FTimespan::FromSeconds(2).GetTotalMilliseconds(), 2000.0);
	EXPECT_EQ((-Span).GetDuration(), Span);
	EXPECT_EQ(Span * 2.0, Span + Span);
	// The day part appears only when it is not zero, and a minus sign stands once in front of the
	// whole text.
	EXPECT_EQ(Narrow(Span.ToString()), "3.04:05:06.789");
	EXPECT_EQ(Narrow(FTimespan(0, 1, 2).ToString()), "00:01:02.000");
	EXPECT_EQ(Narrow((-FTimespan::FromSeconds(1.25)).ToString()), "-00:00:01.250");
	FTimespan Parsed;
	EXPECT_TRUE(FTimespan::Parse(TEXT("3.04:05:06.789"), Parsed));
	EXPECT_EQ(Parsed, Span);
	EXPECT_TRUE(FTimespan::Parse(TEXT("-00:00:01.250"), Parsed));
	EXPECT_EQ(Parsed, -FTimespan::FromSeconds(1.25));
	EXPECT_FALSE(FTimespan::Parse(TEXT("1:2"), Parsed));
}
