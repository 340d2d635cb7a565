/*
 * Wraps a std::u16string in the engine's string interface, and adds typed Printf packing, UTF-8
 * conversion and number-to-text helpers around it. Text enters through constructors that turn a
 * null TCHAR pointer into an empty string. Most one-line methods edit the wrapped string directly,
 * while comparison operators go through Compare or FCString::Stricmp with case ignored. Printf
 * first turns each C++ argument into a tagged FPrintfArg, then hands the array to one non-template
 * formatter. The conversion classes own their converted text, so a pointer taken from one is good
 * only while that object lives.
 */
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/CString.h"
#include "Templates/UnrealTemplate.h"

#include <string>
#include <string_view>
#include <type_traits>

// Declared early because MakePrintfArg names FString in a static_assert and FormatPrintf returns
// it, both ahead of the class definition.
class FString;

namespace UE::String::Private
{
	// One argument of Printf. The engine's Printf is variadic over C types; %s takes a TCHAR string.
	struct FPrintfArg
	{
		// Kind records which union member was written, and only that member may be read back.
		// MakePrintfArg sets the two together.
		enum EKind : uint8 { Int, UInt, Double, WideStr, AnsiStr, Pointer } Kind;
		union
		{
			int64 I;
			uint64 U;
			double D;
			const TCHAR* W;
			const ANSICHAR* A;
			const void* P;
		};
	};

	// Picks the tag at compile time from the decayed type, so a character array is handled as a
	// pointer to its first element. The order of the branches matters, because several of the type
	// tests overlap.
	template <typename T>
	FPrintfArg MakePrintfArg(const T& Value)
	{
		using D = std::decay_t<T>;
		FPrintfArg Arg{};
		// Rejects a whole FString at compile time with a readable message. Without it the call
		// would fall through to the general "unsupported" assertion below.
		static_assert(!std::is_same_v<D, FString>, "Pass *String to Printf, as the engine requires");
		// bool must be tested before the integer branches: it is an unsigned integral type and
		// would otherwise be tagged UInt.
		if constexpr (std::is_same_v<D, bool>)
		{
			Arg.Kind = FPrintfArg::Int;
			Arg.I = Value ? 1 : 0;
		}
		else if constexpr (std::is_enum_v<D>)
		{
			// Enums are not integral types to the type traits, scoped or not, so they need their
			// own branch. They are passed as signed 64-bit values.
			Arg.Kind = FPrintfArg::Int;
			Arg.I = (int64)Value;
		}
		else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>)
		{
			// Widening keeps the sign, so an int8 of -5 arrives as the 64-bit value -5 and the
			// formatter needs only one signed width.
			Arg.Kind = FPrintfArg::Int;
			Arg.I = (int64)Value;
		}
		else if constexpr (std::is_integral_v<D>)
		{
			// A single TCHAR also lands here, since char16_t is an unsigned integral type: u'A' is
			// stored as 65.
			Arg.Kind = FPrintfArg::UInt;
			Arg.U = (uint64)Value;
		}
		else if constexpr (std::is_floating_point_v<D>)
		{
			Arg.Kind = FPrintfArg::Double;
			Arg.D = (double)Value;
		}
		else if constexpr (std::is_same_v<D, const TCHAR*> || std::is_same_v<D, TCHAR*>)
		{
			// Only the pointer is stored, so the text has to outlive the formatting call. Within
			// Printf it does, as formatting ends before the caller's temporaries are destroyed.
			Arg.Kind = FPrintfArg::WideStr;
			Arg.W = Value;
		}
		else if constexpr (std::is_same_v<D, const ANSICHAR*> || std::is_same_v<D, ANSICHAR*>)
		{
			Arg.Kind = FPrintfArg::AnsiStr;
			Arg.A = Value;
		}
		else if constexpr (std::is_pointer_v<D> || std::is_null_pointer_v<D>)
		{
			// Takes any pointer that is not a character string, and also a literal nullptr, by
			// address only.
			Arg.Kind = FPrintfArg::Pointer;
			Arg.P = (const void*)Value;
		}
		else
		{
			// The condition depends on D so that it fails only when this branch is instantiated. A
			// plain false could be rejected for every type.
			static_assert(sizeof(D) == 0, "Unsupported Printf argument type");
		}
		return Arg;
	}

	FString FormatPrintf(const TCHAR* Fmt, const FPrintfArg* Args, int32 NumArgs);
}

// UTF-16 string with the engine's FString surface. Equality, ordering, hashing and searches ignore
// ASCII letter case unless ESearchCase::CaseSensitive is asked for (Equals defaults to case-sensitive,
// as in the engine).
class FString
{
public:
	using ElementType = TCHAR;

	FString() = default;
	FString(const FString&) = default;
	FString(FString&&) noexcept = default;
	FString& operator=(const FString&) = default;
	FString& operator=(FString&&) noexcept = default;
	FString(const TCHAR* Str) : Data(Str ? Str : u"") {}
	// Copies exactly Count code units without looking for a terminator, so Str may be a slice of a
	// longer buffer. With a non-null Str, Count must not be negative, because it is cast to
	// size_t.
	FString(int32 Count, const TCHAR* Str) : Data(Str ? std::u16string(Str, (size_t)Count) : std::u16string()) {}
	// Narrow text is taken as UTF-8.
	FString(const ANSICHAR* Str);
	FString(int32 Count, const ANSICHAR* Str);
	explicit FString(std::u16string_view View) : Data(View) {}
	FString& operator=(const TCHAR* Str)
	{
		Data = Str ? Str : u"";
		return *this;
	}

	// The result is terminated and never null, even for an empty string. It points into Data, so a
	// later change to the string can invalidate it.
	const TCHAR* operator*() const { return Data.c_str(); }
	TCHAR& operator[](int32 Index);
	const TCHAR& operator[](int32 Index) const;
	// Counts UTF-16 code units without the terminator. A character outside the basic plane takes
	// two units and so adds 2.
	int32 Len() const { return (int32)Data.size(); }
	bool IsEmpty() const { return Data.empty(); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }
	// With no slack this also asks for the memory to be released; with slack it makes room for
	// that many units. Use Reset to keep the present buffer for reuse.
	void Empty(int32 Slack = 0)
	{
		Data.clear();
		if (Slack == 0)
		{
			Data.shrink_to_fit();
		}
		else
		{
			Data.reserve((size_t)Slack);
		}
	}
	void Reset(int32 Slack = 0)
	{
		Data.clear();
		// Reserving less than the current capacity leaves the buffer as it is, so repeated Reset
		// and refill avoids new allocations.
		Data.reserve((size_t)Slack);
	}
	void Reserve(int32 Size) { Data.reserve((size_t)Size); }
	void Shrink() { Data.shrink_to_fit(); }
	SIZE_T GetAllocatedSize() const { return Data.capacity() * sizeof(TCHAR); }

	TCHAR* begin() { return Data.data(); }
	TCHAR* end() { return Data.data() + Data.size(); }
	const TCHAR* begin() const { return Data.data(); }
	const TCHAR* end() const { return Data.data() + Data.size(); }

	FString& AppendChar(TCHAR C)
	{
		Data.push_back(C);
		return *this;
	}
	// A null Str or a Count of zero or less leaves the string unchanged. The test also keeps a
	// negative Count from becoming a huge size_t.
	FString& AppendChars(const TCHAR* Str, int32 Count)
	{
		if (Str && Count > 0)
		{
			Data.append(Str, (size_t)Count);
		}
		return *this;
	}
	FString& Append(const FString& Str)
	{
		Data.append(Str.Data);
		return *this;
	}
	FString& Append(const TCHAR* Str)
	{
		if (Str)
		{
			Data.append(Str);
		}
		return *this;
	}
	FString& Append(const TCHAR* Str, int32 Count) { return AppendChars(Str, Count); }
	FString& operator+=(const FString& Str) { return Append(Str); }
	FString& operator+=(const TCHAR* Str) { return Append(Str); }
	FString& operator+=(TCHAR C) { return AppendChar(C); }
	FString& operator/=(const FString& Str) { return PathAppend(*Str, Str.Len()); }
	FString& operator/=(const TCHAR* Str) { return PathAppend(Str, FCString::Strlen(Str)); }
	FString& PathAppend(const TCHAR* Str, int32 StrLength);
	void InsertAt(int32 Index, TCHAR C);
	void InsertAt(int32 Index, const FString& Str);
	void RemoveAt(int32 Index, int32 Count = 1, bool bAllowShrinking = true);
	bool RemoveFromStart(const FString& Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
	bool RemoveFromEnd(const FString& Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);

	int32 Compare(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;
	bool Equals(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;
	bool StartsWith(const FString& Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool StartsWith(const TCHAR* Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool EndsWith(const FString& Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool EndsWith(const TCHAR* Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	int32 Find(const FString& SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	int32 Find(const TCHAR* SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const
	{
		return Find(FString(SubStr), SearchCase, SearchDir, StartPosition);
	}
	bool Contains(const FString& SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart) const
	{
		return Find(SubStr, SearchCase, SearchDir) != INDEX_NONE;
	}
	bool Contains(const TCHAR* SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart) const
	{
		return Find(FString(SubStr), SearchCase, SearchDir) != INDEX_NONE;
	}
	bool FindChar(TCHAR C, int32& OutIndex) const;
	bool FindLastChar(TCHAR C, int32& OutIndex) const;
	// Walks down from index Count - 1, so Count is the number of leading units to consider and
	// must not exceed Len(). For "a/b/c" with Count 3 and a test for '/', it looks at indices 2
	// and 1 and returns 1, ignoring the slash at 3. A Count of 0 gives INDEX_NONE.
	template <typename Predicate>
	int32 FindLastCharByPredicate(Predicate Pred, int32 Count) const
	{
		for (int32 I = Count - 1; I >= 0; --I)
		{
			if (Pred(Data[(size_t)I]))
			{
				return I;
			}
		}
		return INDEX_NONE;
	}
	template <typename Predicate>
	int32 FindLastCharByPredicate(Predicate Pred) const { return FindLastCharByPredicate(Pred, Len()); }
	bool MatchesWildcard(const FString& Wildcard, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;

	FString Left(int32 Count) const;
	FString LeftChop(int32 Count) const;
	FString Right(int32 Count) const;
	FString RightChop(int32 Count) const;
	FString Mid(int32 Start, int32 Count = 0x7fffffff) const;
	// The Inline variants build the shortened string with their const counterpart and move it into
	// place. bAllowShrinking has no effect, and pointers taken from the string earlier must not be
	// used afterwards.
	void LeftInline(int32 Count, bool bAllowShrinking = true) { *this = Left(Count); (void)bAllowShrinking; }
	void LeftChopInline(int32 Count, bool bAllowShrinking = true) { *this = LeftChop(Count); (void)bAllowShrinking; }
	void RightInline(int32 Count, bool bAllowShrinking = true) { *this = Right(Count); (void)bAllowShrinking; }
	void RightChopInline(int32 Count, bool bAllowShrinking = true) { *this = RightChop(Count); (void)bAllowShrinking; }
	void MidInline(int32 Start, int32 Count = 0x7fffffff, bool bAllowShrinking = true) { *this = Mid(Start, Count); (void)bAllowShrinking; }

	bool Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart) const;
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delim, bool bCullEmpty = true) const;
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* const* DelimArray, int32 NumDelims, bool bCullEmpty = true) const;
	int32 ParseIntoArrayWS(TArray<FString>& OutArray, const TCHAR* ExtraDelim = nullptr, bool bCullEmpty = true) const;
	int32 ParseIntoArrayLines(TArray<FString>& OutArray, bool bCullEmpty = true) const;

	FString Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	int32 ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
	void ReplaceCharInline(TCHAR From, TCHAR To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
	FString ReplaceQuotesWithEscapedQuotes() const;
	FString ReplaceCharWithEscapedChar(const TArray<TCHAR>* Chars = nullptr) const;
	FString ReplaceEscapedCharWithChar(const TArray<TCHAR>* Chars = nullptr) const;

	FString TrimStartAndEnd() const&;
	FString TrimStart() const&;
	FString TrimEnd() const&;
	void TrimStartAndEndInline();
	void TrimStartInline();
	void TrimEndInline();
	FString TrimChar(TCHAR C, bool* bCharRemoved = nullptr) const;
	FString TrimQuotes(bool* bQuotesRemoved = nullptr) const;
	FString ToUpper() const&;
	FString ToLower() const&;
	void ToUpperInline();
	void ToLowerInline();
	FString LeftPad(int32 ChCount) const;
	FString RightPad(int32 ChCount) const;
	FString Reverse() const;
	void ReverseString();
	FString ConvertTabsToSpaces(int32 Spaces) const;

	bool IsNumeric() const;
	bool ToBool() const;

	template <typename... Types>
	static FString Printf(const TCHAR* Fmt, Types... Args)
	{
		// The extra empty element keeps the array from having zero length when there are no
		// arguments. It is not counted: two arguments make three elements, but 2 is passed on.
		const UE::String::Private::FPrintfArg Packed[] = {UE::String::Private::MakePrintfArg(Args)..., {}};
		return UE::String::Private::FormatPrintf(Fmt, Packed, (int32)sizeof...(Types));
	}
	// The text is complete in a temporary before anything is appended, so an argument may point
	// into this same string.
	template <typename... Types>
	FString& Appendf(const TCHAR* Fmt, Types... Args)
	{
		return Append(Printf(Fmt, Args...));
	}
	static FString FromInt(int32 Num);
	static FString SanitizeFloat(double Value, int32 MinFractionalDigits = 1);
	static FString Chr(TCHAR C) { return FString(std::u16string(1, C)); }
	// A negative Count is raised to 0 and gives an empty string.
	static FString ChrN(int32 Count, TCHAR C) { return FString(std::u16string((size_t)(Count > 0 ? Count : 0), C)); }
	static FString FromHexBlob(const uint8* Bytes, uint32 Count);
	static FString BytesToHex(const uint8* Bytes, int32 Count);
	static FString Join(const TArray<FString>& Items, const TCHAR* Separator);
	template <typename RangeType, typename ProjectionType>
	static FString JoinBy(const RangeType& Range, const TCHAR* Separator, ProjectionType Proj)
	{
		FString Result;
		// A flag is used instead of testing whether Result is empty, because the first item may
		// itself project to nothing. Items "" and "b" with separator "," must give ",b". An empty
		// range gives an empty string.
		bool bFirst = true;
		for (const auto& Item : Range)
		{
			if (!bFirst)
			{
				Result += Separator;
			}
			bFirst = false;
			Result += Proj(Item);
		}
		return Result;
	}

	// Stand-in internals: access to the code units as a standard string.
	const std::u16string& GetStd() const { return Data; }
	// Changes made through this reference act on the string itself, so they can invalidate
	// pointers from operator* and begin().
	std::u16string& GetStdMutable() { return Data; }

	// Equality and the ordering operators below all rest on Compare with IgnoreCase, so they agree
	// with each other. Calling Compare or Equals without a case argument is stricter: "Abc" and
	// "abc" are equal here but differ there.
	friend bool operator==(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) == 0; }
	friend bool operator!=(const FString& A, const FString& B) { return !(A == B); }
	// Compares in place without building an FString for B. A null B is treated as an empty string.
	friend bool operator==(const FString& A, const TCHAR* B) { return FCString::Stricmp(*A, B ? B : u"") == 0; }
	friend bool operator!=(const FString& A, const TCHAR* B) { return !(A == B); }
	friend bool operator==(const TCHAR* A, const FString& B) { return B == A; }
	friend bool operator!=(const TCHAR* A, const FString& B) { return !(B == A); }
	// The other three orderings are derived from this one, so a change to the ordering belongs
	// here alone.
	friend bool operator<(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; }
	friend bool operator>(const FString& A, const FString& B) { return B < A; }
	friend bool operator<=(const FString& A, const FString& B) { return !(B < A); }
	friend bool operator>=(const FString& A, const FString& B) { return !(A < B); }

	friend FString operator+(const FString& A, const FString& B)
	{
		FString R;
		// Both lengths are known, so one reservation covers the two appends.
		R.Data.reserve(A.Data.size() + B.Data.size());
		R.Data.append(A.Data).append(B.Data);
		return R;
	}
	// Chosen when the left side is a temporary. In A + B + C the second step appends to the buffer
	// made by the first instead of copying it. The result is returned by value, so it does not
	// refer to the expiring temporary.
	friend FString operator+(FString&& A, const FString& B)
	{
		A.Data.append(B.Data);
		return MoveTemp(A);
	}
	friend FString operator+(const FString& A, const TCHAR* B) { return A + FString(B); }
	friend FString operator+(FString&& A, const TCHAR* B)
	{
		A.Append(B);
		return MoveTemp(A);
	}
	friend FString operator+(const TCHAR* A, const FString& B) { return FString(A) + B; }
	friend FString operator+(const FString& A, TCHAR B) { return FString(A).AppendChar(B); }
	// The path operators copy the left side and let PathAppend do the joining, so the operands
	// stay unchanged.
	friend FString operator/(const FString& A, const FString& B)
	{
		FString R(A);
		R /= B;
		return R;
	}
	friend FString operator/(const FString& A, const TCHAR* B)
	{
		FString R(A);
		R /= B;
		return R;
	}
	friend FString operator/(const TCHAR* A, const FString& B)
	{
		FString R(A);
		R /= B;
		return R;
	}

private:
	// Holds the code units; std::u16string maintains the terminator that operator* relies on.
	std::u16string Data;
};

// The engine's case-insensitive string hash (FCrc::Strihash_DEPRECATED).
uint32 GetTypeHash(const FString& S);

// Conversions between engine strings and UTF-8 for the stand-in's internals.
namespace UE::StandIn
{
	FString Utf8ToFString(std::string_view Utf8);
	std::string FStringToUtf8(const FString& Str);
	std::string FStringToUtf8(const TCHAR* Str);
}

// Converts once in the constructor and owns the bytes. Keep the object in a named variable when
// the pointer from Get is needed beyond one expression.
class FTCHARToUTF8
{
public:
	explicit FTCHARToUTF8(const TCHAR* Str) : Buffer(UE::StandIn::FStringToUtf8(Str)) {}
	// Len counts TCHARs of input, which need not be terminated.
	FTCHARToUTF8(const TCHAR* Str, int32 Len) : Buffer(UE::StandIn::FStringToUtf8(FString(Len, Str))) {}
	const ANSICHAR* Get() const { return Buffer.c_str(); }
	// Counts UTF-8 bytes, which can exceed the TCHAR count: "é" as one TCHAR becomes 2 bytes.
	int32 Length() const { return (int32)Buffer.size(); }
private:
	std::string Buffer;
};

class FUTF8ToTCHAR
{
public:
	explicit FUTF8ToTCHAR(const ANSICHAR* Str) : Buffer(UE::StandIn::Utf8ToFString(Str ? Str : "")) {}
	// Len is a byte count here, and Str must point to at least that many bytes.
	FUTF8ToTCHAR(const ANSICHAR* Str, int32 Len) : Buffer(UE::StandIn::Utf8ToFString(std::string_view(Str, (size_t)Len))) {}
	const TCHAR* Get() const { return *Buffer; }
	int32 Length() const { return Buffer.Len(); }
private:
	FString Buffer;
};

// The converter is a temporary, so the pointer lasts only to the end of the full expression. Pass
// it straight to a call; a stored copy would dangle.
#define TCHAR_TO_UTF8(Str) ((ANSICHAR*)FTCHARToUTF8((const TCHAR*)(Str)).Get())
#define UTF8_TO_TCHAR(Str) ((TCHAR*)FUTF8ToTCHAR((const ANSICHAR*)(Str)).Get())
// The ANSI names use the same UTF-8 conversion, so text outside ASCII becomes multi-byte
// sequences.
#define TCHAR_TO_ANSI(Str) TCHAR_TO_UTF8(Str)
#define ANSI_TO_TCHAR(Str) UTF8_TO_TCHAR(Str)

inline FString LexToString(const FString& S) { return S; }
inline FString LexToString(const TCHAR* S) { return FString(S); }
inline FString LexToString(bool B) { return B ? FString(TEXT("true")) : FString(TEXT("false")); }
FString LexToString(int32 V);
FString LexToString(int64 V);
FString LexToString(uint32 V);
FString LexToString(uint64 V);
FString LexToString(float V);
FString LexToString(double V);
// On 64-bit Linux int64 is long, which makes long long a separate type. Without these two
// overloads such a call would be ambiguous.
inline FString LexToString(long long V) { return LexToString((int64)V); }
inline FString LexToString(unsigned long long V) { return LexToString((uint64)V); }
// Small integers widen to the 32-bit overload of the same signedness, which keeps their value and
// treats int8 and uint8 as numbers, not characters.
inline FString LexToString(int8 V) { return LexToString((int32)V); }
inline FString LexToString(uint8 V) { return LexToString((uint32)V); }
inline FString LexToString(int16 V) { return LexToString((int32)V); }
inline FString LexToString(uint16 V) { return LexToString((uint32)V); }

// The type of Out selects the parser, so generic code can call one name for every supported type.
void LexFromString(int32& Out, const TCHAR* S);
void LexFromString(int64& Out, const TCHAR* S);
void LexFromString(uint32& Out, const TCHAR* S);
void LexFromString(float& Out, const TCHAR* S);
void LexFromString(double& Out, const TCHAR* S);
void LexFromString(bool& Out, const TCHAR* S);
void LexFromString(FString& Out, const TCHAR* S);
bool LexTryParseString(int32& Out, const TCHAR* S);
bool LexTryParseString(int64& Out, const TCHAR* S);
bool LexTryParseString(float& Out, const TCHAR* S);
bool LexTryParseString(double& Out, const TCHAR* S);
bool LexTryParseString(bool& Out, const TCHAR* S);

// Hex helpers of the engine's string utilities.
FString BytesToHex(const uint8* Bytes, int32 Count);
FString BytesToHexLower(const uint8* Bytes, int32 Count);
// No buffer size is passed, so the caller must provide an OutBytes large enough for the decoded
// bytes.
int32 HexToBytes(const FString& HexString, uint8* OutBytes);
