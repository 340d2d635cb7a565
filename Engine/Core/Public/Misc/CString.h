/*
 * Classifies and folds single characters, and declares the operations on null-terminated strings
 * for wide and ANSI text. The character tests are constexpr range checks that build on one
 * another, and each sees one UTF-16 unit, so half of a surrogate pair belongs to no class.
 */
#pragma once

#include "CoreTypes.h"

// Character and C-string helpers on UTF-16 text. Case folding is ASCII-only, like the engine's TChar.
struct FChar
{
	// Upper and lower case lie 32 apart in ASCII: 'a' (97) becomes 'A' (65). Other characters,
	// accented letters included, come back unchanged.
	static constexpr TCHAR ToUpper(TCHAR C) { return (C >= 'a' && C <= 'z') ? (TCHAR)(C - 32) : C; }
	static constexpr TCHAR ToLower(TCHAR C) { return (C >= 'A' && C <= 'Z') ? (TCHAR)(C + 32) : C; }
	static constexpr bool IsUpper(TCHAR C) { return C >= 'A' && C <= 'Z'; }
	static constexpr bool IsLower(TCHAR C) { return C >= 'a' && C <= 'z'; }
	static constexpr bool IsAlpha(TCHAR C) { return IsUpper(C) || IsLower(C); }
	static constexpr bool IsDigit(TCHAR C) { return C >= '0' && C <= '9'; }
	static constexpr bool IsAlnum(TCHAR C) { return IsAlpha(C) || IsDigit(C); }
	static constexpr bool IsHexDigit(TCHAR C) { return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }
	static constexpr bool IsOctDigit(TCHAR C) { return C >= '0' && C <= '7'; }
	// The four ranges are the printable ASCII characters between and around the digits and
	// letters. The underscore (95) counts as punctuation, so IsAlnum rejects it.
	static constexpr bool IsPunct(TCHAR C)
	{
		return (C >= 33 && C <= 47) || (C >= 58 && C <= 64) || (C >= 91 && C <= 96) || (C >= 123 && C <= 126);
	}
	// The terminating zero is not whitespace, so a loop that skips blanks stops at the end of the
	// string.
	static constexpr bool IsWhitespace(TCHAR C)
	{
		return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\v' || C == '\f' || C == 0x85 || C == 0xA0
			|| C == 0x1680 || (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F || C == 0x205F
			|| C == 0x3000;
	}
	// Tests single characters, so "\r\n" counts as two breaks.
	static constexpr bool IsLinebreak(TCHAR C) { return C == '\n' || C == '\r' || C == '\v' || C == '\f' || C == 0x85 || C == 0x2028 || C == 0x2029; }
	// Call IsDigit first: '7' gives 7, but 'A' gives 17, as nothing is checked and hex digits
	// aren't handled.
	static constexpr int32 ConvertCharDigitToInt(TCHAR C) { return (int32)C - '0'; }
};
using TCharHelpers = FChar;

struct FCString
{
	static int32 Strlen(const TCHAR* S);
	static int32 Strcmp(const TCHAR* A, const TCHAR* B);
	static int32 Stricmp(const TCHAR* A, const TCHAR* B);
	static int32 Strncmp(const TCHAR* A, const TCHAR* B, SIZE_T Count);
	static int32 Strnicmp(const TCHAR* A, const TCHAR* B, SIZE_T Count);
	static const TCHAR* Strstr(const TCHAR* Str, const TCHAR* Find);
	static const TCHAR* Stristr(const TCHAR* Str, const TCHAR* Find);
	static const TCHAR* Strchr(const TCHAR* Str, TCHAR C);
	static const TCHAR* Strrchr(const TCHAR* Str, TCHAR C);
	// Dest is a bare pointer that carries no size, so the caller passes it as DestCount.
	static TCHAR* Strcpy(TCHAR* Dest, SIZE_T DestCount, const TCHAR* Src);
	static int32 Atoi(const TCHAR* S);
	static int64 Atoi64(const TCHAR* S);
	static float Atof(const TCHAR* S);
	static double Atod(const TCHAR* S);
	static int32 Strtoi(const TCHAR* S, TCHAR** End, int32 Base);
	static int64 Strtoi64(const TCHAR* S, TCHAR** End, int32 Base);
	static uint64 Strtoui64(const TCHAR* S, TCHAR** End, int32 Base);
	static bool ToBool(const TCHAR* S);
	// Optional sign, digits and at most one '.', as the engine accepts.
	static bool IsNumeric(const TCHAR* S);
	static const TCHAR* Spc(int32 NumSpaces);
	static const TCHAR* Tab(int32 NumTabs);
};
using FCStringWide = FCString;

struct FCStringAnsi
{
	static int32 Strlen(const ANSICHAR* S);
	static int32 Strcmp(const ANSICHAR* A, const ANSICHAR* B);
	static int32 Stricmp(const ANSICHAR* A, const ANSICHAR* B);
	static int32 Atoi(const ANSICHAR* S);
};
