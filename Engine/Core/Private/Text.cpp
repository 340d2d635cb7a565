/*
 * Builds display text from plain strings, numbers, percentages, memory sizes and patterns with
 * arguments. An FText holds its finished string through a shared pointer to const. The integer
 * overloads of AsNumber end in FormatUnsigned and the floating-point ones in FormatDouble; both
 * group their digits through GroupDigits. Format hands ApplyPattern a lookup that turns arguments
 * into strings with ToFormattedString, which goes back through AsNumber for numeric ones.
 * Formatting happens at once, so the result keeps the string but not the pattern or the arguments.
 */
#include "Internationalization/Text.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
	const std::shared_ptr<const FString>& EmptyString()
	{
		// Created on first use, so a static FText built during start-up can rely on it, and
		// default texts share one string.
		static const std::shared_ptr<const FString> Empty = std::make_shared<const FString>();
		return Empty;
	}

	// Digits with the fixed culture's grouping (",") and decimal separator (".").
	FString GroupDigits(const std::string& Integral, const FNumberFormattingOptions& Options)
	{
		// Padding comes before grouping, so added zeros are grouped too: 7 with a minimum of 4
		// digits becomes 0,007.
		std::string Padded = Integral;
		while ((int32)Padded.size() < Options.MinimumIntegralDigits)
		{
			Padded.insert(Padded.begin(), '0');
		}
		FString Out;
		const int32 N = (int32)Padded.size();
		for (int32 I = 0; I < N; ++I)
		{
			Out.AppendChar((TCHAR)Padded[(size_t)I]);
			const int32 Remaining = N - I - 1;
			// Counting the digits still to come places the separators from the right: in 1234567
			// they follow the digits with 6 and 3 remaining, giving 1,234,567.
			if (Options.UseGrouping && Remaining > 0 && Remaining % 3 == 0)
			{
				Out.AppendChar(',');
			}
		}
		return Out;
	}

	// The sign comes separately from the magnitude, so the full uint64 range can be printed. Zero
	// counts as positive and gets a plus under AlwaysSign.
	FString FormatUnsigned(uint64 Magnitude, bool bNegative, const FNumberFormattingOptions& Options)
	{
		FString Out;
		if (bNegative)
		{
			Out.AppendChar('-');
		}
		else if (Options.AlwaysSign)
		{
			Out.AppendChar('+');
		}
		Out += GroupDigits(std::to_string(Magnitude), Options);
		// An integer has no fraction to round, so the minimum is met with zeros: 5 with a minimum
		// of 2 becomes 5.00.
		if (Options.MinimumFractionalDigits > 0)
		{
			Out.AppendChar('.');
			Out += FString::ChrN(Options.MinimumFractionalDigits, '0');
		}
		return Out;
	}

	double RoundForMode(double Value, int32 Digits, ERoundingMode Mode)
	{
		// Shifts the digits to keep in front of the decimal point, rounds to a whole number and
		// shifts back.
		const double Scale = std::pow(10.0, Digits);
		const double Scaled = Value * Scale;
		double Rounded;
		switch (Mode)
		{
		case HalfFromZero: Rounded = std::round(Scaled); break;
		// Ties go towards zero: 2.5 gives ceil(2.0) = 2 and -2.5 gives -2, while 2.6 gives
		// ceil(2.1) = 3.
		case HalfToZero: Rounded = (Scaled >= 0 ? std::ceil(Scaled - 0.5) : std::floor(Scaled + 0.5)); break;
		case FromZero: Rounded = Scaled >= 0 ? std::ceil(Scaled) : std::floor(Scaled); break;
		case ToZero: Rounded = std::trunc(Scaled); break;
		case ToNegativeInfinity: Rounded = std::floor(Scaled); break;
		case ToPositiveInfinity: Rounded = std::ceil(Scaled); break;
		case HalfToEven:
		// nearbyint follows the current floating-point rounding mode; under the default one, ties
		// go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
		default: Rounded = std::nearbyint(Scaled); break;
		}
		return Rounded / Scale;
	}

	FString FormatDouble(double Value, const FNumberFormattingOptions& Options)
	{
		if (std::isnan(Value))
		{
			return TEXT("NaN");
		}
		if (std::isinf(Value))
		{
			return Value > 0 ? TEXT("\u221E") : TEXT("-\u221E");
		}
		// The minimum wins when the two limits conflict: a minimum of 4 with a maximum of 3 prints
		// 4 digits.
		const int32 MaxFrac = Options.MaximumFractionalDigits < Options.MinimumFractionalDigits ? Options.MinimumFractionalDigits : Options.MaximumFractionalDigits;
		const double Rounded = RoundForMode(Value, MaxFrac, Options.RoundingMode);
		char Buf[400];
		// The absolute value is printed because the sign is decided separately below.
		std::snprintf(Buf, sizeof(Buf), "%.*f", MaxFrac, std::fabs(Rounded));
		std::string Text = Buf;
		std::string Integral = Text;
		std::string Fraction;
		const size_t Dot = Text.find('.');
		if (Dot != std::string::npos)
		{
			Integral = Text.substr(0, Dot);
			Fraction = Text.substr(Dot + 1);
		}
		// Drops zeros that only fill up to the maximum: 1.500 becomes 1.5 with a minimum of 0 and
		// 1.50 with a minimum of 2.
		while ((int32)Fraction.size() > Options.MinimumFractionalDigits && !Fraction.empty() && Fraction.back() == '0')
		{
			Fraction.pop_back();
		}
		FString Out;
		// Tests the rounded value, so -0.4 rounded to no digits prints as 0, not -0.
		const bool bNegative = Rounded < 0 && (Integral != "0" || Fraction.find_first_not_of('0') != std::string::npos);
		if (bNegative)
		{
			Out.AppendChar('-');
		}
		else if (Options.AlwaysSign)
		{
			Out.AppendChar('+');
		}
		Out += GroupDigits(Integral, Options);
		if (!Fraction.empty())
		{
			Out.AppendChar('.');
			Out += FString(Fraction.c_str());
		}
		return Out;
	}

	// Replaces {0}/{Name} arguments; a backtick escapes the next brace or backtick, as in the engine.
	template <typename LookupFn>
	FString ApplyPattern(const FString& Pattern, LookupFn Lookup)
	{
		FString Out;
		const int32 N = Pattern.Len();
		for (int32 I = 0; I < N; ++I)
		{
			const TCHAR C = Pattern[I];
			// The bounds test lets a backtick at the very end through as a plain character, as is
			// one before any other character.
			if (C == '`' && I + 1 < N && (Pattern[I + 1] == '{' || Pattern[I + 1] == '}' || Pattern[I + 1] == '`'))
			{
				Out.AppendChar(Pattern[++I]);
				continue;
			}
			if (C == '{')
			{
				const int32 Close = Pattern.Find(TEXT("}"), ESearchCase::CaseSensitive, ESearchDir::FromStart, I + 1);
				if (Close != INDEX_NONE)
				{
					const FString Name = Pattern.Mid(I + 1, Close - I - 1);
					FString Value;
					// Inserted values are not scanned again, so braces inside an argument stay
					// literal. An unknown name leaves its placeholder in the text, braces
					// included.
					if (Lookup(Name, Value))
					{
						Out += Value;
					}
					else
					{
						Out += Pattern.Mid(I, Close - I + 1);
					}
					// Continues after the closing brace, since the loop adds one. An opening brace
					// with no closing one falls through and is copied as it is.
					I = Close;
					continue;
				}
			}
			Out.AppendChar(C);
		}
		return Out;
	}
}

const FNumberFormattingOptions& FNumberFormattingOptions::DefaultWithGrouping()
{
	static const FNumberFormattingOptions Options = FNumberFormattingOptions().SetUseGrouping(true);
	return Options;
}

const FNumberFormattingOptions& FNumberFormattingOptions::DefaultNoGrouping()
{
	static const FNumberFormattingOptions Options = FNumberFormattingOptions().SetUseGrouping(false);
	return Options;
}

FText::FText() : Display(EmptyString()) {}

FText FText::FromLoc(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* Source)
{
	// Source becomes the display string directly; the namespace and key are stored beside it
	// without a lookup here.
	FText T;
	T.Display = std::make_shared<const FString>(Source);
	T.Namespace = Namespace;
	T.Key = Key;
	return T;
}

FText FText::FromString(const FString& String)
{
	FText T;
	T.Display = std::make_shared<const FString>(String);
	return T;
}

FText FText::FromString(FString&& String)
{
	FText T;
	T.Display = std::make_shared<const FString>(MoveTemp(String));
	return T;
}

FText FText::AsCultureInvariant(const FString& String)
{
	FText T = FromString(String);
	T.bCultureInvariant = true;
	return T;
}

FText FText::AsCultureInvariant(const FText& Text)
{
	// The flag is set on a copy, so the text passed in keeps its own setting.
	FText T = Text;
	T.bCultureInvariant = true;
	return T;
}

const FText& FText::GetEmpty()
{
	static const FText Empty;
	return Empty;
}

FText FText::AsNumber(int32 Value, const FNumberFormattingOptions* Options) { return AsNumber((int64)Value, Options); }

FText FText::AsNumber(int64 Value, const FNumberFormattingOptions* Options)
{
	const FNumberFormattingOptions& O = Options ? *Options : FNumberFormattingOptions::DefaultWithGrouping();
	// Negating the lowest int64 would overflow, so one is added before the negation and again
	// after it as unsigned. For -5 this gives 4 + 1 = 5; for the lowest value it gives 2^63.
	const uint64 Magnitude = Value < 0 ? (uint64)(-(Value + 1)) + 1 : (uint64)Value;
	return FromString(FormatUnsigned(Magnitude, Value < 0, O));
}

FText FText::AsNumber(uint32 Value, const FNumberFormattingOptions* Options) { return AsNumber((uint64)Value, Options); }

FText FText::AsNumber(uint64 Value, const FNumberFormattingOptions* Options)
{
	return FromString(FormatUnsigned(Value, false, Options ? *Options : FNumberFormattingOptions::DefaultWithGrouping()));
}

FText FText::AsNumber(float Value, const FNumberFormattingOptions* Options) { return AsNumber((double)Value, Options); }

FText FText::AsNumber(double Value, const FNumberFormattingOptions* Options)
{
	return FromString(FormatDouble(Value, Options ? *Options : FNumberFormattingOptions::DefaultWithGrouping()));
}

FText FText::AsPercent(double Value, const FNumberFormattingOptions* Options)
{
	FNumberFormattingOptions O = Options ? *Options : FNumberFormattingOptions();
	// Options from the caller are used unchanged; the limit of no fractional digits applies only
	// without them.
	if (!Options)
	{
		O.MaximumFractionalDigits = 0;
	}
	// Scaling comes before rounding, so digit limits apply to the percentage: 0.256 is rounded as
	// 25.6.
	return FromString(FormatDouble(Value * 100.0, O) + TEXT("%"));
}

FText FText::AsMemory(uint64 NumBytes)
{
	// Binary units with up to 2 fractional digits, as the engine's default memory formatting.
	static const TCHAR* const Units[] = {u"B", u"KiB", u"MiB", u"GiB", u"TiB", u"PiB"};
	if (NumBytes < 1024)
	{
		return FromString(FString::Printf(TEXT("%llu %s"), (unsigned long long)NumBytes, Units[0]));
	}
	double Value = (double)NumBytes;
	int32 Unit = 0;
	// The limit of 5 keeps Unit inside the table, so sizes of 1024 PiB and more stay in PiB. For
	// 1536 bytes one division gives 1.5 KiB.
	while (Value >= 1024.0 && Unit < 5)
	{
		Value /= 1024.0;
		++Unit;
	}
	FNumberFormattingOptions O;
	O.MaximumFractionalDigits = 2;
	O.MinimumFractionalDigits = 0;
	return FromString(FormatDouble(Value, O) + TEXT(" ") + Units[Unit]);
}

FText FText::Format(const FText& Pattern, const FFormatNamedArguments& Arguments)
{
	return FromString(ApplyPattern(Pattern.ToString(), [&Arguments](const FString& Name, FString& Out) {
		if (const FFormatArgumentValue* Value = Arguments.Find(Name))
		{
			Out = Value->ToFormattedString();
			return true;
		}
		return false;
	}));
}

FText FText::Format(const FText& Pattern, const FFormatOrderedArguments& Arguments)
{
	return FromString(ApplyPattern(Pattern.ToString(), [&Arguments](const FString& Name, FString& Out) {
		// Only plain indices are looked up; names with a dot or a leading minus, such as {1.5} or
		// {-1}, stay in the text.
		if (!Name.IsNumeric() || Name.Contains(TEXT(".")) || Name.StartsWith(TEXT("-")))
		{
			return false;
		}
		const int32 Index = FCString::Atoi(*Name);
		// An index past the end also leaves its placeholder visible instead of reading outside the
		// array.
		if (!Arguments.IsValidIndex(Index))
		{
			return false;
		}
		Out = Arguments[Index].ToFormattedString();
		return true;
	}));
}

FText FText::Join(const FText& Delimiter, const TArray<FText>& Texts)
{
	FString Out;
	for (int32 I = 0; I < Texts.Num(); ++I)
	{
		// The delimiter goes before each item but the first, so none trails; an empty array gives
		// an empty text.
		if (I > 0)
		{
			Out += Delimiter.ToString();
		}
		Out += Texts[I].ToString();
	}
	return FromString(MoveTemp(Out));
}

FString FFormatArgumentValue::ToFormattedString() const
{
	switch (Type)
	{
	case EType::Int: return FText::AsNumber(IntValue).ToString();
	case EType::UInt: return FText::AsNumber(UIntValue).ToString();
	// Float arguments are read from DoubleValue as well.
	case EType::Float:
	case EType::Double: return FText::AsNumber(DoubleValue).ToString();
	case EType::Text:
	default: return TextValue.ToString();
	}
}
