/*
 * Implements string measuring, comparing, searching, copying and number parsing for 16-bit text,
 * with a few 8-bit counterparts. Number parsing narrows the text to ASCII first and hands it to
 * the C library's strto functions, whose rules for blanks, signs and bases therefore apply.
 * Strlen, ToBool, IsNumeric and the wide parsers accept null; the comparisons and searches have no
 * such check. Case folding covers A to Z in the shared template, while Strnicmp relies on FChar.
 */
#include "Misc/CString.h"
#include "Containers/UnrealString.h"

#include <cerrno>
#include <cmath>
#include <string>

namespace
{
	// Yields exactly one byte per input character, so an offset in the result is also an offset in
	// the source; the Strto functions depend on this to set End. Null gives an empty string, which
	// parses as 0.
	std::string NarrowNumberText(const TCHAR* S, size_t MaxLen = 512)
	{
		// Number parsing only ever needs ASCII; anything else ends the number.
		std::string Out;
		for (size_t I = 0; S && S[I] && I < MaxLen; ++I)
		{
			Out.push_back(S[I] < 128 ? (char)S[I] : '\x7f');
		}
		return Out;
	}

	template <typename CharT>
	int32 StricmpImpl(const CharT* A, const CharT* B)
	{
		for (;; ++A, ++B)
		{
			// Going through the unsigned type first keeps a negative char from sign-extending, so
			// bytes from 128 up sort after ASCII.
			const uint32 CA = (uint32)(std::make_unsigned_t<CharT>)*A;
			const uint32 CB = (uint32)(std::make_unsigned_t<CharT>)*B;
			const uint32 LA = (CA >= 'A' && CA <= 'Z') ? CA + 32 : CA;
			const uint32 LB = (CB >= 'A' && CB <= 'Z') ? CB + 32 : CB;
			if (LA != LB)
			{
				return LA < LB ? -1 : 1;
			}
			if (CA == 0)
			{
				return 0;
			}
		}
	}
}

int32 FCString::Strlen(const TCHAR* S)
{
	if (!S)
	{
		return 0;
	}
	int32 N = 0;
	while (S[N])
	{
		++N;
	}
	return N;
}

int32 FCString::Strcmp(const TCHAR* A, const TCHAR* B)
{
	for (;; ++A, ++B)
	{
		if (*A != *B)
		{
			return *A < *B ? -1 : 1;
		}
		if (*A == 0)
		{
			return 0;
		}
	}
}

int32 FCString::Stricmp(const TCHAR* A, const TCHAR* B) { return StricmpImpl(A, B); }

// Equal prefixes of Count characters compare equal, and a shared terminator ends the comparison
// early, so shorter strings are not read past their end.
int32 FCString::Strncmp(const TCHAR* A, const TCHAR* B, SIZE_T Count)
{
	for (SIZE_T I = 0; I < Count; ++I)
	{
		if (A[I] != B[I])
		{
			return A[I] < B[I] ? -1 : 1;
		}
		if (A[I] == 0)
		{
			return 0;
		}
	}
	return 0;
}

int32 FCString::Strnicmp(const TCHAR* A, const TCHAR* B, SIZE_T Count)
{
	for (SIZE_T I = 0; I < Count; ++I)
	{
		const TCHAR LA = FChar::ToLower(A[I]);
		const TCHAR LB = FChar::ToLower(B[I]);
		if (LA != LB)
		{
			return LA < LB ? -1 : 1;
		}
		if (A[I] == 0)
		{
			return 0;
		}
	}
	return 0;
}

// Tries a prefix comparison at each position. An empty Find matches at the start, and the final
// return covers the case where Str is empty too.
const TCHAR* FCString::Strstr(const TCHAR* Str, const TCHAR* Find)
{
	const int32 FindLen = Strlen(Find);
	for (; *Str; ++Str)
	{
		if (Strncmp(Str, Find, (SIZE_T)FindLen) == 0)
		{
			return Str;
		}
	}
	return FindLen == 0 ? Str : nullptr;
}

const TCHAR* FCString::Stristr(const TCHAR* Str, const TCHAR* Find)
{
	const int32 FindLen = Strlen(Find);
	for (; *Str; ++Str)
	{
		if (Strnicmp(Str, Find, (SIZE_T)FindLen) == 0)
		{
			return Str;
		}
	}
	return FindLen == 0 ? Str : nullptr;
}

const TCHAR* FCString::Strchr(const TCHAR* Str, TCHAR C)
{
	for (; *Str; ++Str)
	{
		if (*Str == C)
		{
			return Str;
		}
	}
	// As in the C library, the terminator counts as part of the text: searching for 0 yields a
	// pointer to the end.
	return C == 0 ? Str : nullptr;
}

const TCHAR* FCString::Strrchr(const TCHAR* Str, TCHAR C)
{
	const TCHAR* Last = nullptr;
	for (; *Str; ++Str)
	{
		if (*Str == C)
		{
			Last = Str;
		}
	}
	return C == 0 ? Str : Last;
}

// Truncates to fit and terminates: with DestCount 4, "hello" becomes "hel". A DestCount of 0
// writes nothing.
TCHAR* FCString::Strcpy(TCHAR* Dest, SIZE_T DestCount, const TCHAR* Src)
{
	SIZE_T I = 0;
	// I + 1 is compared, rather than DestCount - 1, because the unsigned subtraction would wrap at
	// 0.
	for (; I + 1 < DestCount && Src[I]; ++I)
	{
		Dest[I] = Src[I];
	}
	if (DestCount > 0)
	{
		Dest[I] = 0;
	}
	return Dest;
}

int32 FCString::Atoi(const TCHAR* S) { return (int32)std::strtol(NarrowNumberText(S).c_str(), nullptr, 10); }
int64 FCString::Atoi64(const TCHAR* S) { return (int64)std::strtoll(NarrowNumberText(S).c_str(), nullptr, 10); }
float FCString::Atof(const TCHAR* S) { return (float)Atod(S); }
double FCString::Atod(const TCHAR* S) { return std::strtod(NarrowNumberText(S).c_str(), nullptr); }

// Keeps the low 32 bits of the 64-bit result, so "FFFFFFFF" in base 16 gives -1.
int32 FCString::Strtoi(const TCHAR* S, TCHAR** End, int32 Base) { return (int32)Strtoi64(S, End, Base); }

int64 FCString::Strtoi64(const TCHAR* S, TCHAR** End, int32 Base)
{
	const std::string N = NarrowNumberText(S);
	char* NarrowEnd = nullptr;
	const long long V = std::strtoll(N.c_str(), &NarrowEnd, Base);
	if (End)
	{
		*End = const_cast<TCHAR*>(S + (NarrowEnd - N.c_str()));
	}
	return (int64)V;
}

uint64 FCString::Strtoui64(const TCHAR* S, TCHAR** End, int32 Base)
{
	const std::string N = NarrowNumberText(S);
	char* NarrowEnd = nullptr;
	const unsigned long long V = std::strtoull(N.c_str(), &NarrowEnd, Base);
	if (End)
	{
		*End = const_cast<TCHAR*>(S + (NarrowEnd - N.c_str()));
	}
	return (uint64)V;
}

bool FCString::ToBool(const TCHAR* S)
{
	if (!S)
	{
		return false;
	}
	if (Stricmp(S, u"True") == 0 || Stricmp(S, u"Yes") == 0 || Stricmp(S, u"On") == 0)
	{
		return true;
	}
	if (Stricmp(S, u"False") == 0 || Stricmp(S, u"No") == 0 || Stricmp(S, u"Off") == 0)
	{
		return false;
	}
	// Other text counts by its leading integer: "2" is true, "0.5" and "abc" are false.
	return Atoi(S) != 0;
}

// Accepts one optional sign, digits and at most one dot, with at least one digit: "-.5" and "1."
// pass, "-", "." and "1e5" do not.
bool FCString::IsNumeric(const TCHAR* S)
{
	if (!S || !*S)
	{
		return false;
	}
	if (*S == '-' || *S == '+')
	{
		++S;
	}
	bool bHasDot = false;
	bool bHasDigit = false;
	for (; *S; ++S)
	{
		if (*S == '.')
		{
			if (bHasDot)
			{
				return false;
			}
			bHasDot = true;
		}
		else if (FChar::IsDigit(*S))
		{
			bHasDigit = true;
		}
		else
		{
			return false;
		}
	}
	return bHasDigit;
}

const TCHAR* FCString::Spc(int32 NumSpaces)
{
	static const std::u16string Spaces(256, u' ');
	NumSpaces = NumSpaces < 0 ? 0 : (NumSpaces > 255 ? 255 : NumSpaces);
	// Points into the tail of one shared buffer, so nothing is allocated: for 3 the offset is 253,
	// leaving three spaces before the terminator. Callers must not free or modify it.
	return Spaces.c_str() + (256 - NumSpaces);
}

const TCHAR* FCString::Tab(int32 NumTabs)
{
	static const std::u16string Tabs(256, u'\t');
	NumTabs = NumTabs < 0 ? 0 : (NumTabs > 255 ? 255 : NumTabs);
	return Tabs.c_str() + (256 - NumTabs);
}

int32 FCStringAnsi::Strlen(const ANSICHAR* S) { return S ? (int32)std::char_traits<char>::length(S) : 0; }
int32 FCStringAnsi::Strcmp(const ANSICHAR* A, const ANSICHAR* B) { return std::char_traits<char>::compare(A, B, (size_t)Strlen(A) + 1); }
int32 FCStringAnsi::Stricmp(const ANSICHAR* A, const ANSICHAR* B) { return StricmpImpl(A, B); }
int32 FCStringAnsi::Atoi(const ANSICHAR* S) { return (int32)std::strtol(S, nullptr, 10); }
