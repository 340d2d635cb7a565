/*
 * Implements a UTF-16 string over std::u16string, with searching, slicing, splitting, replacing
 * and trimming, plus conversion to and from UTF-8, numbers and hex. Equality, prefix, suffix and
 * substring tests meet in RangeEquals, which tries the raw bytes before folding case. Several
 * const methods copy the string and run their in-place counterpart on the copy. Positions and
 * lengths count UTF-16 units, so a character outside the basic plane takes two. Narrow text enters
 * through Utf8ToFString and leaves through FStringToUtf8, and both put U+FFFD in place of what
 * they cannot convert.
 */
#include "Containers/UnrealString.h"
#include "Misc/Crc.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
	bool CharsEqual(TCHAR A, TCHAR B, ESearchCase::Type SearchCase)
	{
		return SearchCase == ESearchCase::CaseSensitive ? A == B : FChar::ToLower(A) == FChar::ToLower(B);
	}

	// Both buffers must hold at least Count units. A Count of zero or less compares as equal,
	// which is why an empty prefix or suffix matches any string.
	bool RangeEquals(const TCHAR* A, const TCHAR* B, int32 Count, ESearchCase::Type SearchCase)
	{
		// Texts that are the same unit for unit are equal either way, and nearly every text compared here (paths,
		// ids) is met in one spelling: one comparison of the bytes settles them.
		if (Count <= 0 || std::memcmp(A, B, (size_t)Count * sizeof(TCHAR)) == 0)
		{
			return true;
		}
		// The bytes are known to differ here, so a case-sensitive comparison is already decided
		// and only the other mode needs folding.
		if (SearchCase == ESearchCase::CaseSensitive)
		{
			return false;
		}
		for (int32 I = 0; I < Count; ++I)
		{
			if (!CharsEqual(A[I], B[I], SearchCase))
			{
				return false;
			}
		}
		return true;
	}

	bool IsWhite(TCHAR C) { return FChar::IsWhitespace(C); }

	// Both texts must end in a NUL. A '*' stands for any run of units, including none, and a '?'
	// for exactly one.
	bool WildcardMatch(const TCHAR* S, const TCHAR* W, ESearchCase::Type SearchCase)
	{
		// Iterative glob with backtracking on the last '*': linear enough for file names.
		const TCHAR* StarW = nullptr;
		const TCHAR* StarS = nullptr;
		while (*S)
		{
			// The star is tested before the plain comparison, so a '*' in the text cannot use it
			// up as an ordinary character. It first covers nothing, and both positions are
			// remembered for a retry.
			if (*W == '*')
			{
				StarW = ++W;
				StarS = S;
			}
			else if (*W == '?' || (*W && CharsEqual(*W, *S, SearchCase)))
			{
				++W;
				++S;
			}
			else if (StarW)
			{
				// On a mismatch the last star takes one more unit and matching restarts behind it.
				// For abcbd against a*bd, the try at bcbd fails on c, the one at cbd fails at once
				// and the one at bd succeeds.
				W = StarW;
				S = ++StarS;
			}
			else
			{
				return false;
			}
		}
		// The text is used up, so leftover stars can match nothing; anything else left in the
		// pattern is a failure.
		while (*W == '*')
		{
			++W;
		}
		return *W == 0;
	}
}

FString::FString(const ANSICHAR* Str) : Data(UE::StandIn::Utf8ToFString(Str ? Str : "").GetStd()) {}
// Count is a number of UTF-8 bytes, not of resulting units, and is ignored when Str is null.
FString::FString(int32 Count, const ANSICHAR* Str) : Data(UE::StandIn::Utf8ToFString(std::string_view(Str ? Str : "", Str ? (size_t)Count : 0)).GetStd()) {}

TCHAR& FString::operator[](int32 Index)
{
	// Index may equal Len(), which reaches the terminating NUL. That unit may be read but must not
	// be overwritten with another value.
	check(Index >= 0 && Index <= Len());
	return Data[(size_t)Index];
}

const TCHAR& FString::operator[](int32 Index) const
{
	check(Index >= 0 && Index <= Len());
	return Data.c_str()[Index];
}

// Str is read for StrLength units and needs no terminator; it may be null only when StrLength is
// zero.
FString& FString::PathAppend(const TCHAR* Str, int32 StrLength)
{
	// Appending nothing still closes the path with a separator: a becomes a/, while an empty path
	// stays empty.
	if (StrLength == 0)
	{
		if (!Data.empty() && Data.back() != '/')
		{
			Data.push_back('/');
		}
		return *this;
	}
	// A separator is added only when neither side brings one, so a and b give a/b, and an empty
	// path gains no leading slash.
	if (!Data.empty() && Data.back() != '/' && Str[0] != '/')
	{
		Data.push_back('/');
	}
	Data.append(Str, (size_t)StrLength);
	return *this;
}

void FString::InsertAt(int32 Index, TCHAR C)
{
	// An Index equal to Len() appends.
	check(Index >= 0 && Index <= Len());
	Data.insert(Data.begin() + Index, C);
}

void FString::InsertAt(int32 Index, const FString& Str)
{
	check(Index >= 0 && Index <= Len());
	Data.insert((size_t)Index, Str.Data);
}

void FString::RemoveAt(int32 Index, int32 Count, bool bAllowShrinking)
{
	(void)bAllowShrinking;
	check(Index >= 0 && Count >= 0 && Index + Count <= Len());
	Data.erase((size_t)Index, (size_t)Count);
}

bool FString::RemoveFromStart(const FString& Prefix, ESearchCase::Type SearchCase)
{
	// An empty prefix returns false although StartsWith accepts it, so true means that the string
	// really became shorter.
	if (Prefix.IsEmpty() || !StartsWith(Prefix, SearchCase))
	{
		return false;
	}
	Data.erase(0, (size_t)Prefix.Len());
	return true;
}

bool FString::RemoveFromEnd(const FString& Suffix, ESearchCase::Type SearchCase)
{
	if (Suffix.IsEmpty() || !EndsWith(Suffix, SearchCase))
	{
		return false;
	}
	Data.erase(Data.size() - (size_t)Suffix.Len());
	return true;
}

int32 FString::Compare(const FString& Other, ESearchCase::Type SearchCase) const
{
	// Keys of case-insensitive maps are nearly always found under their own spelling: that is settled by one
	// comparison of the bytes, not a folding of each unit.
	if (SearchCase == ESearchCase::IgnoreCase && Data.size() == Other.Data.size()
		&& std::memcmp(Data.data(), Other.Data.data(), Data.size() * sizeof(TCHAR)) == 0)
	{
		return 0;
	}
	// These comparisons stop at the first NUL, unlike the byte test above and Equals, which go by
	// length.
	return SearchCase == ESearchCase::CaseSensitive ? FCString::Strcmp(**this, *Other) : FCString::Stricmp(**this, *Other);
}

bool FString::Equals(const FString& Other, ESearchCase::Type SearchCase) const
{
	return Len() == Other.Len() && RangeEquals(Data.data(), Other.Data.data(), Len(), SearchCase);
}

bool FString::StartsWith(const FString& Prefix, ESearchCase::Type SearchCase) const
{
	return Prefix.Len() <= Len() && RangeEquals(Data.data(), Prefix.Data.data(), Prefix.Len(), SearchCase);
}

bool FString::StartsWith(const TCHAR* Prefix, ESearchCase::Type SearchCase) const
{
	return StartsWith(FString(Prefix), SearchCase);
}

bool FString::EndsWith(const FString& Suffix, ESearchCase::Type SearchCase) const
{
	// The length test must come first, as it keeps the start offset from becoming negative.
	return Suffix.Len() <= Len() && RangeEquals(Data.data() + (Len() - Suffix.Len()), Suffix.Data.data(), Suffix.Len(), SearchCase);
}

bool FString::EndsWith(const TCHAR* Suffix, ESearchCase::Type SearchCase) const
{
	return EndsWith(FString(Suffix), SearchCase);
}

int32 FString::Find(const FString& SubStr, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir, int32 StartPosition) const
{
	const int32 N = Len();
	const int32 M = SubStr.Len();
	if (M == 0)
	{
		// The engine answers "not found" for an empty search text.
		return INDEX_NONE;
	}
	if (SearchDir == ESearchDir::FromStart)
	{
		const int32 Start = StartPosition == INDEX_NONE ? 0 : std::max(0, StartPosition);
		// The bound keeps the comparison inside the string; when SubStr is longer than the text,
		// the loop does not run at all.
		for (int32 I = Start; I + M <= N; ++I)
		{
			if (RangeEquals(Data.data() + I, SubStr.Data.data(), M, SearchCase))
			{
				return I;
			}
		}
		return INDEX_NONE;
	}
	// Searching backwards, StartPosition is where a match must end at the latest, so it is moved
	// back by M. Looking for abc in abcabc from 5 starts at min(2, 3) = 2 and finds 0; with
	// INDEX_NONE it starts at 3 and finds 3.
	int32 Start = StartPosition == INDEX_NONE ? N - M : std::min(StartPosition - M, N - M);
	for (int32 I = Start; I >= 0; --I)
	{
		if (RangeEquals(Data.data() + I, SubStr.Data.data(), M, SearchCase))
		{
			return I;
		}
	}
	return INDEX_NONE;
}

bool FString::FindChar(TCHAR C, int32& OutIndex) const
{
	const size_t Pos = Data.find(C);
	OutIndex = Pos == std::u16string::npos ? INDEX_NONE : (int32)Pos;
	return OutIndex != INDEX_NONE;
}

bool FString::FindLastChar(TCHAR C, int32& OutIndex) const
{
	const size_t Pos = Data.rfind(C);
	OutIndex = Pos == std::u16string::npos ? INDEX_NONE : (int32)Pos;
	return OutIndex != INDEX_NONE;
}

bool FString::MatchesWildcard(const FString& Wildcard, ESearchCase::Type SearchCase) const
{
	return WildcardMatch(**this, *Wildcard, SearchCase);
}

FString FString::Left(int32 Count) const
{
	// Clamping turns a negative Count into an empty result and an oversized one into the whole
	// string; the other slicing methods clamp in the same way.
	return FString(std::u16string_view(Data).substr(0, (size_t)std::clamp(Count, 0, Len())));
}

FString FString::LeftChop(int32 Count) const
{
	return FString(std::u16string_view(Data).substr(0, (size_t)std::clamp(Len() - Count, 0, Len())));
}

FString FString::Right(int32 Count) const
{
	const int32 Keep = std::clamp(Count, 0, Len());
	return FString(std::u16string_view(Data).substr((size_t)(Len() - Keep)));
}

FString FString::RightChop(int32 Count) const
{
	const int32 Skip = std::clamp(Count, 0, Len());
	return FString(std::u16string_view(Data).substr((size_t)Skip));
}

FString FString::Mid(int32 Start, int32 Count) const
{
	if (Count <= 0)
	{
		return FString();
	}
	// Added in 64 bits because Start plus a very large Count would overflow int32.
	int64 End = (int64)Start + (int64)Count;
	// A negative Start uses up part of Count: Start -2 with Count 5 ends at 3, so units 0 to 2 are
	// returned.
	const int32 From = std::clamp(Start, 0, Len());
	const int32 To = (int32)std::clamp<int64>(End, From, Len());
	return FString(std::u16string_view(Data).substr((size_t)From, (size_t)(To - From)));
}

bool FString::Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir) const
{
	const int32 Pos = Find(InS, SearchCase, SearchDir);
	// When the separator is not found, the outputs are left as they were. Otherwise it lands in
	// neither half, and either output may be null.
	if (Pos == INDEX_NONE)
	{
		return false;
	}
	// Copy first: the outputs may alias this string.
	const FString Self = *this;
	if (LeftS)
	{
		*LeftS = Self.Left(Pos);
	}
	if (RightS)
	{
		*RightS = Self.Mid(Pos + InS.Len());
	}
	return true;
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delim, bool bCullEmpty) const
{
	const TCHAR* Delims[] = {Delim};
	return ParseIntoArray(OutArray, Delims, 1, bCullEmpty);
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* const* DelimArray, int32 NumDelims, bool bCullEmpty) const
{
	// Delimiters match with case sensitivity, as in the engine.
	OutArray.Reset();
	int32 Start = 0;
	int32 I = 0;
	const int32 N = Len();
	while (I < N)
	{
		int32 MatchLen = 0;
		// Delimiters are tried in array order and the first match wins, so a longer one must stand
		// before its own prefix. Empty delimiters are skipped, as they would match without moving
		// forward.
		for (int32 D = 0; D < NumDelims; ++D)
		{
			const int32 DLen = FCString::Strlen(DelimArray[D]);
			if (DLen > 0 && I + DLen <= N && FCString::Strncmp(Data.data() + I, DelimArray[D], (SIZE_T)DLen) == 0)
			{
				MatchLen = DLen;
				break;
			}
		}
		if (MatchLen > 0)
		{
			// Without culling, neighbouring delimiters give empty items: a,,b split at commas
			// yields a, an empty item and b.
			if (!bCullEmpty || I > Start)
			{
				OutArray.Add(Mid(Start, I - Start));
			}
			I += MatchLen;
			Start = I;
		}
		else
		{
			++I;
		}
	}
	// What follows the last delimiter is an item too, so without culling an empty string gives one
	// empty item.
	if (!bCullEmpty || N > Start)
	{
		OutArray.Add(Mid(Start, N - Start));
	}
	return OutArray.Num();
}

int32 FString::ParseIntoArrayWS(TArray<FString>& OutArray, const TCHAR* ExtraDelim, bool bCullEmpty) const
{
	const TCHAR* Delims[] = {u" ", u"\t", u"\r", u"\n", ExtraDelim};
	// A count of 4 leaves out a null or empty ExtraDelim; ParseIntoArray would otherwise take the
	// length of a null pointer.
	return ParseIntoArray(OutArray, Delims, ExtraDelim && *ExtraDelim ? 5 : 4, bCullEmpty);
}

int32 FString::ParseIntoArrayLines(TArray<FString>& OutArray, bool bCullEmpty) const
{
	// The two-unit line end comes first; after the single ones it would be split twice and add an
	// empty line when not culling.
	const TCHAR* Delims[] = {u"\r\n", u"\n", u"\r"};
	return ParseIntoArray(OutArray, Delims, 3, bCullEmpty);
}

FString FString::Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase) const
{
	FString Result(*this);
	Result.ReplaceInline(From, To, SearchCase);
	return Result;
}

int32 FString::ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase)
{
	const FString FromS(From);
	const FString ToS(To);
	if (FromS.IsEmpty() || IsEmpty())
	{
		return 0;
	}
	// The result grows in a second buffer while only the old text is scanned, so inserted text is
	// not searched again: replacing a with aa ends after one pass.
	std::u16string Out;
	Out.reserve(Data.size());
	int32 Count = 0;
	int32 I = 0;
	const int32 N = Len();
	const int32 M = FromS.Len();
	while (I < N)
	{
		if (I + M <= N && RangeEquals(Data.data() + I, FromS.Data.data(), M, SearchCase))
		{
			Out.append(ToS.Data);
			// Skipping the whole match keeps matches from overlapping: aaa contains aa once, and
			// the last a is copied.
			I += M;
			++Count;
		}
		else
		{
			Out.push_back(Data[(size_t)I]);
			++I;
		}
	}
	Data = std::move(Out);
	return Count;
}

void FString::ReplaceCharInline(TCHAR From, TCHAR To, ESearchCase::Type SearchCase)
{
	for (TCHAR& C : Data)
	{
		if (CharsEqual(C, From, SearchCase))
		{
			C = To;
		}
	}
}

FString FString::ReplaceQuotesWithEscapedQuotes() const
{
	FString Result;
	for (size_t I = 0; I < Data.size(); ++I)
	{
		// A quote that already follows a backslash is left as it is.
		if (Data[I] == '"' && (I == 0 || Data[I - 1] != '\\'))
		{
			Result.AppendChar('\\');
		}
		Result.AppendChar(Data[I]);
	}
	return Result;
}

namespace
{
	// Each pair holds a raw character and its escape sequence. The backslash must stay first,
	// because ReplaceCharWithEscapedChar applies the pairs in order and would otherwise double the
	// backslashes that earlier pairs had just added.
	const TCHAR* const CharToEscapeSeq[][2] = {
		{u"\\", u"\\\\"}, {u"\n", u"\\n"}, {u"\r", u"\\r"}, {u"\t", u"\\t"}, {u"'", u"\\'"}, {u"\"", u"\\\""},
	};
}

FString FString::ReplaceCharWithEscapedChar(const TArray<TCHAR>* Chars) const
{
	FString Result(*this);
	for (const auto& Pair : CharToEscapeSeq)
	{
		// A null Chars selects every pair; otherwise a pair applies only if its raw character is
		// in the array.
		if (!Chars || Chars->Contains(Pair[0][0]))
		{
			Result.ReplaceInline(Pair[0], Pair[1], ESearchCase::CaseSensitive);
		}
	}
	return Result;
}

FString FString::ReplaceEscapedCharWithChar(const TArray<TCHAR>* Chars) const
{
	FString Result(*this);
	for (int32 I = UE_ARRAY_COUNT(CharToEscapeSeq) - 1; I >= 0; --I)
	{
		if (!Chars || Chars->Contains(CharToEscapeSeq[I][0][0]))
		{
			Result.ReplaceInline(CharToEscapeSeq[I][1], CharToEscapeSeq[I][0], ESearchCase::CaseSensitive);
		}
	}
	return Result;
}

FString FString::TrimStartAndEnd() const&
{
	FString R(*this);
	R.TrimStartAndEndInline();
	return R;
}

FString FString::TrimStart() const&
{
	FString R(*this);
	R.TrimStartInline();
	return R;
}

FString FString::TrimEnd() const&
{
	FString R(*this);
	R.TrimEndInline();
	return R;
}

void FString::TrimStartAndEndInline()
{
	// Trimming the end first leaves fewer units to move when the start is erased.
	TrimEndInline();
	TrimStartInline();
}

void FString::TrimStartInline()
{
	size_t I = 0;
	while (I < Data.size() && IsWhite(Data[I]))
	{
		++I;
	}
	Data.erase(0, I);
}

void FString::TrimEndInline()
{
	size_t N = Data.size();
	while (N > 0 && IsWhite(Data[N - 1]))
	{
		--N;
	}
	Data.resize(N);
}

// Removes at most one C from each end, so doubled quotes lose only the outer pair.
FString FString::TrimChar(TCHAR C, bool* bCharRemoved) const
{
	size_t Start = 0;
	size_t End = Data.size();
	if (End > 0 && Data[0] == C)
	{
		++Start;
	}
	// The End > Start test stops a string of a single C from being trimmed twice, which would put
	// End before Start and wrap the length below.
	if (End > Start && Data[End - 1] == C)
	{
		--End;
	}
	if (bCharRemoved)
	{
		*bCharRemoved = Start != 0 || End != Data.size();
	}
	return FString(std::u16string_view(Data).substr(Start, End - Start));
}

FString FString::TrimQuotes(bool* bQuotesRemoved) const { return TrimChar('"', bQuotesRemoved); }

FString FString::ToUpper() const&
{
	FString R(*this);
	R.ToUpperInline();
	return R;
}

FString FString::ToLower() const&
{
	FString R(*this);
	R.ToLowerInline();
	return R;
}

void FString::ToUpperInline()
{
	for (TCHAR& C : Data)
	{
		C = FChar::ToUpper(C);
	}
}

void FString::ToLowerInline()
{
	for (TCHAR& C : Data)
	{
		C = FChar::ToLower(C);
	}
}

FString FString::LeftPad(int32 ChCount) const
{
	const int32 Pad = ChCount - Len();
	// ChCount is the wanted total length; a string that is already as long is returned whole, not
	// cut.
	return Pad > 0 ? ChrN(Pad, ' ') + *this : *this;
}

FString FString::RightPad(int32 ChCount) const
{
	const int32 Pad = ChCount - Len();
	return Pad > 0 ? *this + ChrN(Pad, ' ') : *this;
}

FString FString::Reverse() const
{
	FString R(*this);
	R.ReverseString();
	return R;
}

void FString::ReverseString() { std::reverse(Data.begin(), Data.end()); }

FString FString::ConvertTabsToSpaces(int32 Spaces) const
{
	FString Result;
	for (TCHAR C : Data)
	{
		if (C == '\t')
		{
			// The column is taken from the result so that earlier expansions count. With Spaces at
			// 4, a tab after ab adds 2 and one after abcd adds 4. Spaces must not be zero, as it
			// is the divisor.
			const int32 Col = Result.Len();
			const int32 Fill = Spaces - (Col % Spaces);
			Result += ChrN(Fill, ' ');
		}
		else
		{
			Result.AppendChar(C);
		}
	}
	return Result;
}

bool FString::IsNumeric() const { return !IsEmpty() && FCString::IsNumeric(**this); }
bool FString::ToBool() const { return FCString::ToBool(**this); }

FString FString::FromInt(int32 Num) { return Printf(TEXT("%d"), Num); }

FString FString::SanitizeFloat(double Value, int32 MinFractionalDigits)
{
	// The engine prints with %f, then strips trailing zeros down to the minimum number of fractional digits.
	if (std::isnan(Value))
	{
		return TEXT("NaN");
	}
	if (std::isinf(Value))
	{
		return Value > 0 ? TEXT("+inf") : TEXT("-inf");
	}
	FString Result = Printf(TEXT("%f"), Value);
	int32 Dot = Result.Find(TEXT("."), ESearchCase::CaseSensitive);
	if (Dot == INDEX_NONE)
	{
		return Result;
	}
	int32 KeepTo = Result.Len();
	// For 1.5 the printed text is 1.500000; a minimum of 1 leaves 1.5 and a minimum of 3 leaves
	// 1.500.
	while (KeepTo > Dot + 1 + MinFractionalDigits && Result[KeepTo - 1] == '0')
	{
		--KeepTo;
	}
	// Without a minimum, a whole number would end in a bare dot, so that goes as well: 2.000000
	// becomes 2.
	if (MinFractionalDigits <= 0 && KeepTo == Dot + 1)
	{
		KeepTo = Dot;
	}
	return Result.Left(KeepTo);
}

FString FString::FromHexBlob(const uint8* Bytes, uint32 Count)
{
	FString Result;
	for (uint32 I = 0; I < Count; ++I)
	{
		// Each byte becomes three decimal digits with leading zeros, so 10 is written as 010 and
		// the result has a fixed width per byte.
		Result += Printf(TEXT("%03d"), Bytes[I]);
	}
	return Result;
}

FString FString::BytesToHex(const uint8* Bytes, int32 Count) { return ::BytesToHex(Bytes, Count); }

FString FString::Join(const TArray<FString>& Items, const TCHAR* Separator)
{
	FString Result;
	for (int32 I = 0; I < Items.Num(); ++I)
	{
		if (I > 0)
		{
			Result += Separator;
		}
		Result += Items[I];
	}
	return Result;
}

uint32 GetTypeHash(const FString& S) { return FCrc::Strihash_DEPRECATED(*S); }

namespace
{
	// Paths go through here on every file system call: the output is sized once and written in place.
	void AppendUtf8(const TCHAR* Units, size_t Count, std::string& Out)
	{
		// Existing content of Out is kept and the new bytes follow it.
		const size_t Start = Out.size();
		// A unit gives at most three bytes; a surrogate pair gives four for its two units.
		Out.resize(Start + Count * 3);
		// This pointer stays valid because Out is not resized again until the loop has finished.
		char* Write = Out.data() + Start;
		for (size_t I = 0; I < Count; ++I)
		{
			uint32_t Cp = Units[I];
			if (Cp < 0x80)
			{
				*Write++ = (char)Cp;
				continue;
			}
			if (Cp >= 0xD800 && Cp <= 0xDBFF && I + 1 < Count && Units[I + 1] >= 0xDC00 && Units[I + 1] <= 0xDFFF)
			{
				// Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
				// = 0x1F600. The extra increment then skips the low half.
				Cp = 0x10000 + ((Cp - 0xD800) << 10) + (Units[I + 1] - 0xDC00);
				++I;
			}
			else if (Cp >= 0xD800 && Cp <= 0xDFFF)
			{
				Cp = 0xFFFD; // an unpaired surrogate cannot be written as UTF-8
			}
			// The unchecked append does not validate its input, which is why lone surrogates are
			// replaced beforehand.
			Write = utf8::unchecked::append(Cp, Write);
		}
		// Cuts off what the worst-case size left unused.
		Out.resize((size_t)(Write - Out.data()));
	}
}

namespace UE::StandIn
{
	FString Utf8ToFString(std::string_view Utf8)
	{
		std::u16string Out;
		// There are never more units than bytes: a four-byte sequence gives two units, and a
		// shorter one or a bad byte gives one.
		Out.reserve(Utf8.size());
		auto It = Utf8.begin();
		const auto End = Utf8.end();
		while (It != End)
		{
			// Fast path for ASCII; invalid sequences become U+FFFD instead of failing the whole text.
			const unsigned char C = (unsigned char)*It;
			if (C < 0x80)
			{
				Out.push_back((char16_t)C);
				++It;
				continue;
			}
			auto Before = It;
			try
			{
				const uint32_t Cp = utf8::next(It, End);
				if (Cp >= 0x10000)
				{
					// The offset above 0x10000 is split into two ten-bit halves: 0x1F600 leaves
					// 0xF600, giving D83D and DE00.
					Out.push_back((char16_t)(0xD800 + ((Cp - 0x10000) >> 10)));
					Out.push_back((char16_t)(0xDC00 + ((Cp - 0x10000) & 0x3FF)));
				}
				else
				{
					Out.push_back((char16_t)Cp);
				}
			}
			catch (const utf8::exception&)
			{
				Out.push_back(0xFFFD);
				// Only one byte is skipped after an error, so decoding can resume at the next
				// valid sequence. A cut-off E2 82 therefore gives two U+FFFD.
				It = Before + 1;
			}
		}
		return FString(std::u16string_view(Out));
	}

	std::string FStringToUtf8(const TCHAR* Str)
	{
		std::string Out;
		// A null pointer gives an empty result. The length comes from the terminator here, so text
		// behind an embedded NUL is not converted.
		if (Str)
		{
			AppendUtf8(Str, std::char_traits<TCHAR>::length(Str), Out);
		}
		return Out;
	}

	std::string FStringToUtf8(const FString& Str)
	{
		// Embedded NULs are kept: go by length, not by terminator.
		std::string Out;
		AppendUtf8(Str.GetStd().data(), Str.GetStd().size(), Out);
		return Out;
	}
}

FString LexToString(int32 V) { return FString::Printf(TEXT("%d"), V); }
FString LexToString(int64 V) { return FString::Printf(TEXT("%lld"), V); }
FString LexToString(uint32 V) { return FString::Printf(TEXT("%u"), V); }
FString LexToString(uint64 V) { return FString::Printf(TEXT("%llu"), V); }
FString LexToString(float V) { return FString::SanitizeFloat(V); }
FString LexToString(double V) { return FString::SanitizeFloat(V); }

void LexFromString(int32& Out, const TCHAR* S) { Out = FCString::Atoi(S); }
void LexFromString(int64& Out, const TCHAR* S) { Out = FCString::Atoi64(S); }
// Parsed in 64 bits so that values above the int32 maximum, such as 4000000000, come through.
void LexFromString(uint32& Out, const TCHAR* S) { Out = (uint32)FCString::Strtoui64(S, nullptr, 10); }
void LexFromString(float& Out, const TCHAR* S) { Out = FCString::Atof(S); }
void LexFromString(double& Out, const TCHAR* S) { Out = FCString::Atod(S); }
void LexFromString(bool& Out, const TCHAR* S) { Out = FCString::ToBool(S); }
void LexFromString(FString& Out, const TCHAR* S) { Out = S; }

namespace
{
	// Succeeds only if the number reaches the end of the text: 12 passes, while 12x and an empty
	// text fail. Out is written only on success.
	template <typename T>
	bool TryParseInteger(T& Out, const TCHAR* S)
	{
		if (!S || !*S)
		{
			return false;
		}
		TCHAR* End = nullptr;
		const int64 V = FCString::Strtoi64(S, &End, 10);
		// End == S means that no digits were read; anything but a NUL at End means that something
		// follows the number.
		if (End == S || *End != 0)
		{
			return false;
		}
		Out = (T)V;
		return true;
	}

	template <typename T>
	bool TryParseFloat(T& Out, const TCHAR* S)
	{
		if (!S || !*S)
		{
			return false;
		}
		// strtod reads char, hence the UTF-8 copy. It must outlive End, which points into it.
		const std::string N = UE::StandIn::FStringToUtf8(S);
		char* End = nullptr;
		const double V = std::strtod(N.c_str(), &End);
		if (End == N.c_str())
		{
			return false;
		}
		// A float suffix may follow the number, so 1.5f is accepted.
		while (*End == 'f' || *End == 'F')
		{
			++End;
		}
		if (*End != 0)
		{
			return false;
		}
		Out = (T)V;
		return true;
	}
}

bool LexTryParseString(int32& Out, const TCHAR* S) { return TryParseInteger(Out, S); }
bool LexTryParseString(int64& Out, const TCHAR* S) { return TryParseInteger(Out, S); }
bool LexTryParseString(float& Out, const TCHAR* S) { return TryParseFloat(Out, S); }
bool LexTryParseString(double& Out, const TCHAR* S) { return TryParseFloat(Out, S); }
bool LexTryParseString(bool& Out, const TCHAR* S)
{
	if (!S)
	{
		return false;
	}
	// The words match in any letter case, but of the numbers only exactly 1 and 0 count; 2 is
	// rejected and leaves Out unchanged.
	if (FCString::Stricmp(S, u"true") == 0 || FCString::Stricmp(S, u"yes") == 0 || FCString::Stricmp(S, u"on") == 0 || FCString::Strcmp(S, u"1") == 0)
	{
		Out = true;
		return true;
	}
	if (FCString::Stricmp(S, u"false") == 0 || FCString::Stricmp(S, u"no") == 0 || FCString::Stricmp(S, u"off") == 0 || FCString::Strcmp(S, u"0") == 0)
	{
		Out = false;
		return true;
	}
	return false;
}

namespace
{
	FString BytesToHexImpl(const uint8* Bytes, int32 Count, const char* Digits)
	{
		FString Result;
		Result.Reserve(Count * 2);
		for (int32 I = 0; I < Count; ++I)
		{
			// The high half of the byte comes first, so 0xAF is written as A and then F.
			Result.AppendChar((TCHAR)Digits[Bytes[I] >> 4]);
			Result.AppendChar((TCHAR)Digits[Bytes[I] & 15]);
		}
		return Result;
	}
}

FString BytesToHex(const uint8* Bytes, int32 Count) { return BytesToHexImpl(Bytes, Count, "0123456789ABCDEF"); }
FString BytesToHexLower(const uint8* Bytes, int32 Count) { return BytesToHexImpl(Bytes, Count, "0123456789abcdef"); }

// OutBytes needs room for half the number of digits, rounded up. The return value is the number of
// bytes written.
int32 HexToBytes(const FString& HexString, uint8* OutBytes)
{
	auto Nibble = [](TCHAR C) -> uint8 {
		if (C >= '0' && C <= '9') return (uint8)(C - '0');
		if (C >= 'a' && C <= 'f') return (uint8)(C - 'a' + 10);
		if (C >= 'A' && C <= 'F') return (uint8)(C - 'A' + 10);
		// A character that is not a hex digit counts as zero and does not stop the conversion.
		return 0;
	};
	int32 NumBytes = 0;
	int32 I = 0;
	const bool bPadNibble = (HexString.Len() % 2) == 1;
	// With an odd length the first digit forms a byte of its own, so that the rest falls into
	// pairs: ABC gives 0A and BC.
	if (bPadNibble)
	{
		OutBytes[NumBytes++] = Nibble(HexString[I++]);
	}
	for (; I + 1 < HexString.Len() + 1 && I < HexString.Len(); I += 2)
	{
		OutBytes[NumBytes++] = (uint8)((Nibble(HexString[I]) << 4) | Nibble(HexString[I + 1]));
	}
	return NumBytes;
}
