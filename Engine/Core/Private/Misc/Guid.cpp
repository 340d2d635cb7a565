/*
 * Creates 128-bit identifiers and converts them to and from text in hexadecimal, Base64 and base
 * 36 forms. ToString picks an encoder by format; Parse guesses the format from the text's length
 * and hands over to ParseExact, which runs the matching decoder. The hexadecimal forms share
 * FormatHex, which also supplies the pattern that ParseHexForm checks against, so a change to a
 * written form changes what is accepted. New values come from a random generator kept per thread.
 */
#include "Misc/Guid.h"

#include <cstring>
#include <random>

namespace
{
	const char* const Base64UrlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
	const char* const Base36Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
	constexpr int32 ShortLength = 22;
	constexpr int32 Base36Length = 25;

	int32 HexValue(TCHAR C)
	{
		if (C >= '0' && C <= '9')
		{
			return C - '0';
		}
		if (C >= 'a' && C <= 'f')
		{
			return C - 'a' + 10;
		}
		if (C >= 'A' && C <= 'F')
		{
			return C - 'A' + 10;
		}
		return -1;
	}

	// The short form is the Base64 of the four words' bytes as they lie in memory (little-endian).
	void ToBytes(const FGuid& Guid, uint8 (&Bytes)[16])
	{
		for (int32 Word = 0; Word < 4; ++Word)
		{
			for (int32 Byte = 0; Byte < 4; ++Byte)
			{
				// Shifts fix the byte order whatever the machine's own is: the word 0x04030201
				// gives 01 02 03 04.
				Bytes[Word * 4 + Byte] = (uint8)(Guid[Word] >> (8 * Byte));
			}
		}
	}

	FGuid FromBytes(const uint8 (&Bytes)[16])
	{
		FGuid Guid;
		for (int32 Word = 0; Word < 4; ++Word)
		{
			for (int32 Byte = 0; Byte < 4; ++Byte)
			{
				// Bytes are merged with |=, which relies on a default FGuid having four zero
				// words.
				Guid[Word] |= (uint32)Bytes[Word * 4 + Byte] << (8 * Byte);
			}
		}
		return Guid;
	}

	FString EncodeShort(const FGuid& Guid)
	{
		uint8 Bytes[16];
		ToBytes(Guid, Bytes);
		FString Result;
		uint32 Bits = 0;
		int32 NumBits = 0;
		for (uint8 Byte : Bytes)
		{
			// Used bits are not cleared: they drift off the top, and the mask with 63 keeps them
			// out of the output.
			Bits = (Bits << 8) | Byte;
			NumBits += 8;
			while (NumBits >= 6)
			{
				NumBits -= 6;
				Result.AppendChar((TCHAR)Base64UrlAlphabet[(Bits >> NumBits) & 63]);
			}
		}
		// 128 bits fill 21 characters and leave 2 bits over. These are shifted up by 4 to form the
		// 22nd character.
		Result.AppendChar((TCHAR)Base64UrlAlphabet[(Bits << (6 - NumBits)) & 63]);
		return Result;
	}

	bool DecodeShort(const FString& Text, FGuid& OutGuid)
	{
		if (Text.Len() != ShortLength)
		{
			return false;
		}
		uint8 Bytes[16] = {};
		uint32 Bits = 0;
		int32 NumBits = 0;
		int32 NumBytes = 0;
		for (TCHAR C : Text)
		{
			// The range test comes before the cast, which would turn 0x0141 into 'A'. Zero is
			// ruled out because strchr would find the alphabet's terminator.
			const char* Found = C < 128 && C != 0 ? std::strchr(Base64UrlAlphabet, (char)C) : nullptr;
			if (!Found)
			{
				return false;
			}
			Bits = (Bits << 6) | (uint32)(Found - Base64UrlAlphabet);
			NumBits += 6;
			if (NumBits >= 8)
			{
				NumBits -= 8;
				// 22 characters carry 132 bits, which is 16 bytes and 4 bits of padding that are
				// not stored.
				if (NumBytes < 16)
				{
					Bytes[NumBytes++] = (uint8)(Bits >> NumBits);
				}
			}
		}
		OutGuid = FromBytes(Bytes);
		return true;
	}

	// Base 36 of the 128-bit number whose most significant word is A, zero-padded to 25 digits.
	FString EncodeBase36(const FGuid& Guid)
	{
		uint32 Words[4] = {Guid.A, Guid.B, Guid.C, Guid.D};
		TCHAR Digits[Base36Length];
		// Long division by 36 across the four words, most significant first; the remainder is the
		// next digit from the right. The number 36 leaves 0, then 1, so the text ends in "10". 25
		// digits are enough because 36^25 exceeds 2^128.
		for (int32 Pos = Base36Length - 1; Pos >= 0; --Pos)
		{
			uint64 Remainder = 0;
			for (uint32& Word : Words)
			{
				// Remainder is below 36, so Value fits in 64 bits and its quotient fits back into
				// one word.
				const uint64 Value = (Remainder << 32) | Word;
				Word = (uint32)(Value / 36);
				Remainder = Value % 36;
			}
			Digits[Pos] = (TCHAR)Base36Alphabet[Remainder];
		}
		return FString(Base36Length, Digits);
	}

	bool DecodeBase36(const FString& Text, FGuid& OutGuid)
	{
		if (Text.Len() != Base36Length)
		{
			return false;
		}
		uint32 Words[4] = {};
		for (TCHAR C : Text)
		{
			const TCHAR Upper = FChar::ToUpper(C);
			const char* Found = Upper < 128 && Upper != 0 ? std::strchr(Base36Alphabet, (char)Upper) : nullptr;
			if (!Found)
			{
				return false;
			}
			uint64 Carry = (uint64)(Found - Base36Alphabet);
			// Multiplies the number by 36 and adds the digit, starting at the least significant
			// word so that the carry moves up.
			for (int32 I = 3; I >= 0; --I)
			{
				const uint64 Value = (uint64)Words[I] * 36 + Carry;
				Words[I] = (uint32)Value;
				Carry = Value >> 32;
			}
			// A carry out of the top word means the value needs more than 128 bits, as 25 'Z'
			// digits do.
			if (Carry != 0)
			{
				return false;
			}
		}
		OutGuid = FGuid(Words[0], Words[1], Words[2], Words[3]);
		return true;
	}

	FString FormatHex(const FGuid& G, EGuidFormats Format)
	{
		switch (Format)
		{
		case EGuidFormats::DigitsLower:
			return FString::Printf(TEXT("%08x%08x%08x%08x"), G.A, G.B, G.C, G.D);
		case EGuidFormats::DigitsWithHyphens:
			// B and C are split in halves: B = 0x12345678 prints as "1234-5678". The last group of
			// 12 digits is the low half of C followed by D.
			return FString::Printf(TEXT("%08X-%04X-%04X-%04X-%04X%08X"), G.A, G.B >> 16, G.B & 0xFFFF, G.C >> 16, G.C & 0xFFFF, G.D);
		case EGuidFormats::DigitsWithHyphensLower:
			return FString::Printf(TEXT("%08x-%04x-%04x-%04x-%04x%08x"), G.A, G.B >> 16, G.B & 0xFFFF, G.C >> 16, G.C & 0xFFFF, G.D);
		case EGuidFormats::DigitsWithHyphensInBraces:
			return TEXT("{") + FormatHex(G, EGuidFormats::DigitsWithHyphens) + TEXT("}");
		case EGuidFormats::DigitsWithHyphensInParentheses:
			return TEXT("(") + FormatHex(G, EGuidFormats::DigitsWithHyphens) + TEXT(")");
		case EGuidFormats::HexValuesInBraces:
			return FString::Printf(TEXT("{0x%08X,0x%04X,0x%04X,{0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X}}"),
				G.A, G.B >> 16, G.B & 0xFFFF, G.C >> 24, (G.C >> 16) & 0xFF, (G.C >> 8) & 0xFF, G.C & 0xFF,
				G.D >> 24, (G.D >> 16) & 0xFF, (G.D >> 8) & 0xFF, G.D & 0xFF);
		case EGuidFormats::UniqueObjectGuid:
			return FString::Printf(TEXT("%08X-%08X-%08X-%08X"), G.A, G.B, G.C, G.D);
		default:
			return FString::Printf(TEXT("%08X%08X%08X%08X"), G.A, G.B, G.C, G.D);
		}
	}

	// Every hexadecimal form writes A, B, C and D in that order, so the form written for an all-ones
	// GUID is a template: each 'F' (or 'f') marks a digit, every other character must match as it is.
	bool ParseHexForm(const FString& Text, EGuidFormats Format, FGuid& OutGuid)
	{
		const FString Pattern = FormatHex(FGuid(~0u, ~0u, ~0u, ~0u), Format);
		if (Text.Len() != Pattern.Len())
		{
			return false;
		}
		uint32 Words[4] = {};
		int32 DigitIndex = 0;
		for (int32 I = 0; I < Pattern.Len(); ++I)
		{
			if (FChar::ToUpper(Pattern[I]) != 'F')
			{
				if (Text[I] != Pattern[I])
				{
					return false;
				}
				continue;
			}
			const int32 Value = HexValue(Text[I]);
			if (Value < 0)
			{
				return false;
			}
			// Eight digits fill one word, so digits 0 to 7 go to A and digit 8 starts B. Each
			// pattern holds exactly 32 digit marks, which keeps the index within 0 to 3.
			Words[DigitIndex / 8] = (Words[DigitIndex / 8] << 4) | (uint32)Value;
			++DigitIndex;
		}
		OutGuid = FGuid(Words[0], Words[1], Words[2], Words[3]);
		return true;
	}

	std::mt19937_64& Generator()
	{
		// One engine per thread, seeded on that thread's first use, so drawing numbers needs no
		// lock.
		thread_local std::mt19937_64 Engine = []
		{
			std::random_device Device;
			std::seed_seq Seed{Device(), Device(), Device(), Device(), Device(), Device(), Device(), Device()};
			return std::mt19937_64(Seed);
		}();
		return Engine;
	}
}

// Text that cannot be parsed gives an invalid GUID, with no other sign of the failure.
FGuid::FGuid(const FString& InGuidStr)
{
	if (!Parse(InGuidStr, *this))
	{
		Invalidate();
	}
}

FGuid FGuid::NewGuid()
{
	FGuid Guid;
	// Relies on a default FGuid being invalid to enter the loop, and draws again should the random
	// value itself be invalid.
	while (!Guid.IsValid())
	{
		const uint64 High = Generator()();
		const uint64 Low = Generator()();
		Guid = FGuid((uint32)(High >> 32), (uint32)High, (uint32)(Low >> 32), (uint32)Low);
	}
	return Guid;
}

uint32& FGuid::operator[](int32 Index)
{
	check(Index >= 0 && Index < 4);
	return Index == 0 ? A : Index == 1 ? B : Index == 2 ? C : D;
}

const uint32& FGuid::operator[](int32 Index) const
{
	check(Index >= 0 && Index < 4);
	return Index == 0 ? A : Index == 1 ? B : Index == 2 ? C : D;
}

FString FGuid::ToString(EGuidFormats Format) const
{
	switch (Format)
	{
	case EGuidFormats::Short:
		return EncodeShort(*this);
	case EGuidFormats::Base36Encoded:
		return EncodeBase36(*this);
	default:
		return FormatHex(*this, Format);
	}
}

bool FGuid::Parse(const FString& GuidString, FGuid& OutGuid)
{
	switch (GuidString.Len())
	{
	case 32:
		return ParseExact(GuidString, EGuidFormats::Digits, OutGuid);
	case 36:
		return ParseExact(GuidString, EGuidFormats::DigitsWithHyphens, OutGuid);
	case 38:
		// Braces and parentheses give the same length of 38, so the first character decides.
		return ParseExact(GuidString, GuidString[0] == '(' ? EGuidFormats::DigitsWithHyphensInParentheses
			: EGuidFormats::DigitsWithHyphensInBraces, OutGuid);
	case 35:
		return ParseExact(GuidString, EGuidFormats::UniqueObjectGuid, OutGuid);
	case ShortLength:
		return ParseExact(GuidString, EGuidFormats::Short, OutGuid);
	case Base36Length:
		return ParseExact(GuidString, EGuidFormats::Base36Encoded, OutGuid);
	// The nested-brace form has 68 characters. Text of any other length also lands here and fails
	// the length check in ParseHexForm.
	default:
		return ParseExact(GuidString, EGuidFormats::HexValuesInBraces, OutGuid);
	}
}

bool FGuid::ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid)
{
	// Decoding goes into a local, so OutGuid keeps its value when the text is rejected.
	FGuid Result;
	bool bParsed = false;
	switch (Format)
	{
	case EGuidFormats::Short:
		bParsed = DecodeShort(GuidString, Result);
		break;
	case EGuidFormats::Base36Encoded:
		bParsed = DecodeBase36(GuidString, Result);
		break;
	case EGuidFormats::HexValuesInBraces:
		// The "0x" prefixes are written in lower case; accept them in either case.
		bParsed = ParseHexForm(GuidString.Replace(TEXT("0X"), TEXT("0x"), ESearchCase::CaseSensitive), Format, Result);
		break;
	default:
		bParsed = ParseHexForm(GuidString, Format, Result);
		break;
	}
	if (bParsed)
	{
		OutGuid = Result;
	}
	return bParsed;
}
