/*
 * Converts colours between 8-bit FColor, linear float FLinearColor, hue-saturation-value and text.
 * Bytes become linear through a 256-entry table; on the way back a channel is clamped,
 * sRGB-encoded if asked, and then rounded or truncated to a byte. Alpha is scaled but not
 * gamma-encoded on either route. HSV travels inside an FLinearColor, with hue in degrees in R,
 * saturation in G and value in B, so such an object must pass through HSVToLinearRGB before it is
 * used as a colour.
 */
#include "Math/Color.h"

#include <cmath>

namespace
{
	float SRGBToLinear(float Encoded)
	{
		return Encoded <= 0.04045f ? Encoded / 12.92f : std::pow((Encoded + 0.055f) / 1.055f, 2.4f);
	}

	float LinearToSRGB(float Linear)
	{
		return Linear <= 0.0031308f ? Linear * 12.92f : 1.055f * std::pow(Linear, 1.0f / 2.4f) - 0.055f;
	}

	float SafeChannel(float Value)
	{
		// NaN clamps to zero, like a value below the range.
		return Value > 0.0f ? (Value < 1.0f ? Value : 1.0f) : 0.0f;
	}

	// Nearest byte: 0.5 gives floor(128.0) = 128, where TruncToByte gives 127.
	uint8 RoundToByte(float Value) { return (uint8)std::floor(SafeChannel(Value) * 255.0f + 0.5f); }
	// The scale is just under 256 so that 1.0 lands on 255 instead of overflowing to 256, while a
	// byte divided by 255 still truncates back to itself (1/255 gives 1.0039, so 1).
	uint8 TruncToByte(float Value) { return (uint8)std::floor(SafeChannel(Value) * 255.999f); }

	struct FSRGBTable
	{
		float Values[256];
		FSRGBTable()
		{
			for (int32 I = 0; I < 256; ++I)
			{
				// Byte 128 is 0.502 encoded and about 0.216 linear.
				Values[I] = SRGBToLinear((float)I / 255.0f);
			}
		}
	};

	int32 HexDigit(TCHAR C)
	{
		return C >= '0' && C <= '9' ? C - '0' : C >= 'a' && C <= 'f' ? C - 'a' + 10 : C >= 'A' && C <= 'F' ? C - 'A' + 10 : -1;
	}

	// Takes the first match of the key anywhere in the text and parses the number right after it.
	// Out is untouched when the key is absent, so the caller's default survives.
	bool ReadChannel(const FString& Source, const TCHAR* Key, float& Out)
	{
		const int32 At = Source.Find(Key, ESearchCase::CaseSensitive);
		if (At == INDEX_NONE)
		{
			return false;
		}
		Out = (float)FCString::Atod(*Source + At + FCString::Strlen(Key));
		return true;
	}
}

float FLinearColor::sRGBToLinearTable[256];

namespace
{
	// Fills the public table before any static constructor of another file can read it through FColor.
	[[maybe_unused]] const bool bTableFilled = []
	{
		static const FSRGBTable Table;
		for (int32 I = 0; I < 256; ++I)
		{
			FLinearColor::sRGBToLinearTable[I] = Table.Values[I];
		}
		return true;
	}();

	// A function-local table is built on first use, so a colour constructed during another file's
	// static initialisation decodes correctly whatever the initialisation order.
	const float* DecodeTable()
	{
		static const FSRGBTable Table;
		return Table.Values;
	}
}

FLinearColor::FLinearColor(const FColor& Color)
	: R(DecodeTable()[Color.R]), G(DecodeTable()[Color.G]), B(DecodeTable()[Color.B]), A((float)Color.A / 255.0f)
{
}

FLinearColor FLinearColor::FromSRGBColor(const FColor& Color)
{
	return FLinearColor(Color);
}

// Uses a plain 2.2 power instead of the piecewise sRGB curve, so results differ slightly from
// FromSRGBColor.
FLinearColor FLinearColor::FromPow22Color(const FColor& Color)
{
	return FLinearColor(std::pow(Color.R / 255.0f, 2.2f), std::pow(Color.G / 255.0f, 2.2f), std::pow(Color.B / 255.0f, 2.2f),
		Color.A / 255.0f);
}

FLinearColor FLinearColor::MakeFromHSV8(uint8 H, uint8 S, uint8 V)
{
	// Hue 85 becomes 120 degrees, pure green. Hue 255 becomes 360, which wraps to the same red as
	// 0.
	return FLinearColor((float)H * 360.0f / 255.0f, (float)S / 255.0f, (float)V / 255.0f, 1.0f).HSVToLinearRGB();
}

FLinearColor FLinearColor::MakeRandomColor()
{
	return MakeFromHSV8((uint8)(FMath::FRand() * 255.0f), 255, 255);
}

FLinearColor FLinearColor::LerpUsingHSV(const FLinearColor& From, const FLinearColor& To, float Progress)
{
	const FLinearColor FromHSV = From.LinearRGBToHSV();
	const FLinearColor ToHSV = To.LinearRGBToHSV();
	// Turn the short way round the hue circle.
	float HueDelta = ToHSV.R - FromHSV.R;
	// From 350 to 10 degrees the raw delta is -340, which becomes +20; halfway the hue is 360 and
	// wraps to 0 below.
	HueDelta = HueDelta > 180.0f ? HueDelta - 360.0f : HueDelta < -180.0f ? HueDelta + 360.0f : HueDelta;
	float Hue = FromHSV.R + HueDelta * Progress;
	Hue = Hue < 0.0f ? Hue + 360.0f : Hue >= 360.0f ? Hue - 360.0f : Hue;
	return FLinearColor(Hue, FMath::Lerp(FromHSV.G, ToHSV.G, Progress), FMath::Lerp(FromHSV.B, ToHSV.B, Progress),
		FMath::Lerp(From.A, To.A, Progress)).HSVToLinearRGB();
}

FLinearColor FLinearColor::Desaturate(float Desaturation) const
{
	const float Lum = GetLuminance();
	// The grey target has alpha 0, so alpha fades with the colour: a Desaturation of 0.5 halves
	// it.
	return FMath::Lerp(*this, FLinearColor(Lum, Lum, Lum, 0.0f), Desaturation);
}

FLinearColor FLinearColor::LinearRGBToHSV() const
{
	const float Max = FMath::Max3(R, G, B);
	const float Min = FMath::Min3(R, G, B);
	const float Range = Max - Min;
	float Hue = 0.0f;
	// Greys have no range; they keep hue 0 and skip the division.
	if (Range > 0.0f)
	{
		if (Max == R)
		{
			// Adding 360 before the modulo keeps hues on the blue side of red positive: (1, 0,
			// 0.5) gives -30 + 360 = 330.
			Hue = std::fmod((G - B) / Range * 60.0f + 360.0f, 360.0f);
		}
		else if (Max == G)
		{
			Hue = (B - R) / Range * 60.0f + 120.0f;
		}
		else
		{
			Hue = (R - G) / Range * 60.0f + 240.0f;
		}
	}
	// Black would divide by zero, so its saturation is set to 0.
	return FLinearColor(Hue, Max == 0.0f ? 0.0f : Range / Max, Max, A);
}

FLinearColor FLinearColor::HSVToLinearRGB() const
{
	const float Hue = R;
	const float Saturation = G;
	const float Value = B;
	// The hue circle in six sectors of 60 degrees; within a sector one channel is at the value, one at the
	// floor V*(1-S), and one ramps between them.
	const float Sector = Hue / 60.0f;
	const float SectorFloor = std::floor(Sector);
	const float Fraction = Sector - SectorFloor;
	const float Floor = Value * (1.0f - Saturation);
	const float Falling = Value * (1.0f - Fraction * Saturation);
	const float Rising = Value * (1.0f - (1.0f - Fraction) * Saturation);
	// The double modulo also wraps hues outside 0 to 360: sector -1 becomes 5 and sector 6 becomes
	// 0. Hue 90 at full saturation and value is sector 1 with fraction 0.5, giving (0.5, 1, 0).
	switch (((int32)SectorFloor % 6 + 6) % 6)
	{
	case 0: return FLinearColor(Value, Rising, Floor, A);
	case 1: return FLinearColor(Falling, Value, Floor, A);
	case 2: return FLinearColor(Floor, Value, Rising, A);
	case 3: return FLinearColor(Floor, Falling, Value, A);
	case 4: return FLinearColor(Rising, Floor, Value, A);
	default: return FLinearColor(Value, Floor, Falling, A);
	}
}

FColor FLinearColor::ToFColor(bool bSRGB) const
{
	// Clamping comes before the curve so that NaN and out-of-range values do not reach pow;
	// without sRGB, TruncToByte does the clamping.
	auto Encode = [bSRGB](float Channel) { return bSRGB ? LinearToSRGB(SafeChannel(Channel)) : Channel; };
	return FColor(TruncToByte(Encode(R)), TruncToByte(Encode(G)), TruncToByte(Encode(B)), TruncToByte(A));
}

FColor FLinearColor::ToFColorSRGB() const
{
	return FColor(RoundToByte(LinearToSRGB(SafeChannel(R))), RoundToByte(LinearToSRGB(SafeChannel(G))),
		RoundToByte(LinearToSRGB(SafeChannel(B))), RoundToByte(A));
}

FColor FLinearColor::QuantizeRound() const
{
	return FColor(RoundToByte(R), RoundToByte(G), RoundToByte(B), RoundToByte(A));
}

FColor FLinearColor::Quantize() const
{
	return FColor(TruncToByte(R), TruncToByte(G), TruncToByte(B), TruncToByte(A));
}

bool FLinearColor::InitFromString(const FString& Source)
{
	R = G = B = 0.0f;
	A = 1.0f;
	// Reading stops at the first missing key, so without "G=" the blue channel stays 0 even if
	// "B=" is present. Alpha is optional and does not affect the result.
	const bool bRGB = ReadChannel(Source, TEXT("R="), R) && ReadChannel(Source, TEXT("G="), G) && ReadChannel(Source, TEXT("B="), B);
	ReadChannel(Source, TEXT("A="), A);
	return bRGB;
}

// Accepts 3, 4, 6 or 8 digits with an optional "#"; alpha defaults to 255. Bad input gives
// transparent black, the same value as a valid "00000000".
FColor FColor::FromHex(const FString& HexString)
{
	const FString Digits = HexString.StartsWith(TEXT("#")) ? HexString.RightChop(1) : HexString;
	const int32 Len = Digits.Len();
	if (Len != 3 && Len != 4 && Len != 6 && Len != 8)
	{
		return FColor(0, 0, 0, 0);
	}
	uint8 Channels[4] = {0, 0, 0, 255};
	const int32 Width = Len <= 4 ? 1 : 2;
	for (int32 Channel = 0; Channel < Len / Width; ++Channel)
	{
		const int32 High = HexDigit(Digits[Channel * Width]);
		// With one digit per channel both indices coincide, so "F80" reads as 255, 136, 0.
		const int32 Low = HexDigit(Digits[Channel * Width + Width - 1]);
		if (High < 0 || Low < 0)
		{
			return FColor(0, 0, 0, 0);
		}
		// A short digit stands for itself repeated ("F" is "FF").
		Channels[Channel] = (uint8)(High * 16 + Low);
	}
	return FColor(Channels[0], Channels[1], Channels[2], Channels[3]);
}

FColor FColor::MakeRandomColor()
{
	return FLinearColor::MakeRandomColor().ToFColor(true);
}

FColor FColor::MakeRedToGreenColorFromScalar(float Scalar)
{
	// Red holds at full until 0.5 and then falls, while green rises until 0.5 and then holds: 0 is
	// red, 0.5 yellow, 1 green.
	const float RedScalar = FMath::Clamp((1.0f - Scalar) / 0.5f, 0.0f, 1.0f);
	const float GreenScalar = FMath::Clamp(Scalar / 0.5f, 0.0f, 1.0f);
	return FColor((uint8)FMath::TruncToInt(255 * RedScalar), (uint8)FMath::TruncToInt(255 * GreenScalar), 0);
}

// Channels are in byte units, 0 to 255. The colour is overwritten even when the result is false,
// with 0 for channels not read.
bool FColor::InitFromString(const FString& Source)
{
	float Channels[4] = {0.0f, 0.0f, 0.0f, 255.0f};
	const bool bRGB = ReadChannel(Source, TEXT("R="), Channels[0]) && ReadChannel(Source, TEXT("G="), Channels[1])
		&& ReadChannel(Source, TEXT("B="), Channels[2]);
	ReadChannel(Source, TEXT("A="), Channels[3]);
	// Clamping before the cast makes 300 become 255 rather than wrap to 44.
	auto ToByte = [](float V) { return (uint8)FMath::Clamp(FMath::TruncToInt(V), 0, 255); };
	*this = FColor(ToByte(Channels[0]), ToByte(Channels[1]), ToByte(Channels[2]), ToByte(Channels[3]));
	return bRGB;
}
