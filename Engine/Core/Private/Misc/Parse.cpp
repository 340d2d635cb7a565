/*
 * Reads values, switches, tokens and lines from null-terminated command text. The Value overloads,
 * Bool and Param locate their key through FindWordStart, then convert what follows it. Token, Line
 * and Command instead work as a cursor: they move the caller's pointer forward, so repeated calls
 * walk the text. A missing key is reported by the return value and leaves the output as it was, so
 * callers can preset defaults.
 */
#include "Misc/Parse.h"
#include "Misc/Guid.h"


namespace
{
	bool IsAsciiAlnum(TCHAR C)
	{
		const TCHAR Upper = FChar::ToUpper(C);
		return (Upper >= 'A' && Upper <= 'Z') || (Upper >= '0' && Upper <= '9');
	}

	// The engine's Strifind: case-insensitive, only at the start of a word, skipping quoted text.
	const TCHAR* FindWordStart(const TCHAR* Str, const TCHAR* Find)
	{
		if (!Str || !Find || !*Find)
		{
			return nullptr;
		}
		const int32 Length = FCString::Strlen(Find);
		bool bInQuotes = false;
		bool bAfterAlnum = false;
		for (const TCHAR* Ptr = Str; *Ptr; ++Ptr)
		{
			if (*Ptr == '"')
			{
				// A quote toggles the state and is never the start of a match itself.
				bInQuotes = !bInQuotes;
			}
			else if (!bInQuotes && !bAfterAlnum && FCString::Strnicmp(Ptr, Find, (SIZE_T)Length) == 0)
			{
				return Ptr;
			}
			// With "Name=" as the key, "MyName=a Name=b" matches the second one, because the first
			// follows a letter. An underscore or a dash does not block a match.
			bAfterAlnum = IsAsciiAlnum(*Ptr);
		}
		return nullptr;
	}

	// Match normally includes its "=", since conversion starts right after it. The result tells
	// whether the key was found, not whether digits followed: with none, Value becomes 0.
	template <typename T>
	bool IntegerValue(const TCHAR* Stream, const TCHAR* Match, T& Value)
	{
		const TCHAR* Found = FindWordStart(Stream, Match);
		if (!Found)
		{
			return false;
		}
		const TCHAR* Start = Found + FCString::Strlen(Match);
		// Both branches parse 64 bits and then narrow, so 300 read into a uint8 becomes 44. The
		// unsigned branch is needed for uint64 values above the signed range.
		if constexpr (std::is_signed_v<T>)
		{
			Value = (T)FCString::Strtoi64(Start, nullptr, 10);
		}
		else
		{
			Value = (T)FCString::Strtoui64(Start, nullptr, 10);
		}
		return true;
	}
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FString& Value, bool bShouldStopOnSeparator, const TCHAR** OptStreamGotTo)
{
	const TCHAR* Found = FindWordStart(Stream, Match);
	if (!Found)
	{
		return false;
	}
	const TCHAR* Start = Found + FCString::Strlen(Match);
	const TCHAR* End = Start;
	if (*Start == '"')
	{
		++Start;
		End = Start;
		while (*End && *End != '"')
		{
			++End;
		}
		// Inside quotes, spaces and separators belong to the value, and a backslash has no special
		// meaning.
		Value = FString((int32)(End - Start), Start);
		// Steps past the closing quote if there is one; an unterminated value ends at the
		// terminator, which must not be passed.
		End += *End == '"' ? 1 : 0;
	}
	else
	{
		// Without bShouldStopOnSeparator, an unquoted value runs to the end of the stream.
		while (*End && !(bShouldStopOnSeparator && (FChar::IsWhitespace(*End) || *End == ',' || *End == ')')))
		{
			++End;
		}
		Value = FString((int32)(End - Start), Start);
	}
	if (OptStreamGotTo)
	{
		*OptStreamGotTo = End;
	}
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, TCHAR* Value, int32 MaxLen, bool bShouldStopOnSeparator, const TCHAR** OptStreamGotTo)
{
	FString Text;
	if (MaxLen <= 0 || !FParse::Value(Stream, Match, Text, bShouldStopOnSeparator, OptStreamGotTo))
	{
		return false;
	}
	// MaxLen counts the terminator: with 5, "abcdefg" is cut to "abcd" and the call still returns
	// true.
	const int32 Count = Text.Len() < MaxLen - 1 ? Text.Len() : MaxLen - 1;
	for (int32 I = 0; I < Count; ++I)
	{
		Value[I] = Text[I];
	}
	Value[Count] = 0;
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FName& Name)
{
	FString Text;
	if (!FParse::Value(Stream, Match, Text))
	{
		return false;
	}
	Name = FName(*Text);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FGuid& Guid)
{
	FString Text;
	if (!FParse::Value(Stream, Match, Text))
	{
		return false;
	}
	// Here false can also mean that the key was found but its text is no GUID; Guid is unchanged
	// in both cases.
	return FGuid::Parse(Text, Guid);
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int8& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, uint8& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int16& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, uint16& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int32& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, uint32& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int64& Value) { return IntegerValue(Stream, Match, Value); }
bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, uint64& Value) { return IntegerValue(Stream, Match, Value); }

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, float& Value)
{
	const TCHAR* Found = FindWordStart(Stream, Match);
	if (Found)
	{
		Value = FCString::Atof(Found + FCString::Strlen(Match));
	}
	return Found != nullptr;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, double& Value)
{
	const TCHAR* Found = FindWordStart(Stream, Match);
	if (Found)
	{
		Value = FCString::Atod(Found + FCString::Strlen(Match));
	}
	return Found != nullptr;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, bool& Value)
{
	return Bool(Stream, Match, Value);
}

bool FParse::Bool(const TCHAR* Stream, const TCHAR* Match, bool& OnOffValue)
{
	FString Text;
	if (!FParse::Value(Stream, Match, Text))
	{
		return false;
	}
	OnOffValue = FCString::ToBool(*Text);
	return true;
}

bool FParse::Param(const TCHAR* Stream, const TCHAR* Param)
{
	if (!Stream || !Param || !*Param)
	{
		return false;
	}
	const int32 Length = FCString::Strlen(Param);
	// Searching again from Found + 1 forgets the character before it, so a match may start inside
	// a word. The switch test below rejects those.
	for (const TCHAR* Found = FindWordStart(Stream, Param); Found; Found = FindWordStart(Found + 1, Param))
	{
		// The order of the tests keeps the reads inside the stream: Found[-1] needs one earlier
		// character, Found[-2] needs two. "-log" counts at the start or after a space, but not in
		// "a-log".
		const bool bSwitchStart = Found > Stream && (Found[-1] == '-' || Found[-1] == '/')
			&& (Found - 1 == Stream || FChar::IsWhitespace(Found[-2]));
		const TCHAR After = Found[Length];
		// The switch must end here, so "log" does not match "-logfile".
		if (bSwitchStart && (After == 0 || FChar::IsWhitespace(After)))
		{
			return true;
		}
	}
	return false;
}

bool FParse::Token(const TCHAR*& Str, FString& Arg, bool UseEscape)
{
	Arg.Reset();
	while (*Str && FChar::IsWhitespace(*Str))
	{
		++Str;
	}
	if (*Str == '"')
	{
		++Str;
		while (*Str && *Str != '"')
		{
			// Str[1] is tested so that a backslash just before the terminator is taken as it is,
			// not skipped.
			if (UseEscape && *Str == '\\' && Str[1])
			{
				++Str;
			}
			Arg.AppendChar(*Str++);
		}
		Str += *Str == '"' ? 1 : 0;
		// A quoted empty token counts as found, unlike the unquoted case, where empty means the
		// text has run out.
		return true;
	}
	bool bInQuotes = false;
	while (*Str && (bInQuotes || !FChar::IsWhitespace(*Str)))
	{
		// Quotes inside an unquoted token keep spaces together and stay in the result: Path="a b"
		// is one token, quotes included.
		bInQuotes = *Str == '"' ? !bInQuotes : bInQuotes;
		Arg.AppendChar(*Str++);
	}
	return !Arg.IsEmpty();
}

FString FParse::Token(const TCHAR*& Str, bool UseEscape)
{
	FString Arg;
	Token(Str, Arg, UseEscape);
	return Arg;
}

bool FParse::Token(const TCHAR*& Str, TCHAR* Result, int32 MaxLen, bool UseEscape)
{
	FString Arg;
	const bool bFound = Token(Str, Arg, UseEscape);
	const int32 Count = Arg.Len() < MaxLen - 1 ? Arg.Len() : MaxLen - 1;
	for (int32 I = 0; I < Count; ++I)
	{
		Result[I] = Arg[I];
	}
	if (MaxLen > 0)
	{
		// Count is -1 or 0 when there is no room for text. The source pointer has moved past the
		// whole token even if the copy was cut.
		Result[Count > 0 ? Count : 0] = 0;
	}
	return bFound;
}

bool FParse::Line(const TCHAR** Stream, FString& Result, bool Exact)
{
	Result.Reset();
	const TCHAR* Ptr = *Stream;
	// False marks the end of the text; a blank line returns true with an empty Result.
	if (!*Ptr)
	{
		return false;
	}
	bool bInQuotes = false;
	bool bInComment = false;
	while (*Ptr && *Ptr != '\n' && *Ptr != '\r')
	{
		bInQuotes = *Ptr == '"' ? !bInQuotes : bInQuotes;
		bInComment = bInComment || (!Exact && !bInQuotes && Ptr[0] == '/' && Ptr[1] == '/');
		if (!bInComment)
		{
			Result.AppendChar(*Ptr);
		}
		++Ptr;
	}
	// Takes CR, LF or CR LF as one break, so the next call starts on the following line.
	Ptr += *Ptr == '\r' ? 1 : 0;
	Ptr += *Ptr == '\n' ? 1 : 0;
	*Stream = Ptr;
	return true;
}

bool FParse::Command(const TCHAR** Stream, const TCHAR* Match, bool bParseMightTriggerExecution)
{
	const TCHAR* Ptr = *Stream;
	while (FChar::IsWhitespace(*Ptr))
	{
		++Ptr;
	}
	const int32 Length = FCString::Strlen(Match);
	// The character after the match must end the word: "OPEN" is not found in "OPENX" or "OPEN_X".
	// On failure the caller's pointer stays put, so other commands can be tried.
	if (Length == 0 || FCString::Strnicmp(Ptr, Match, (SIZE_T)Length) != 0 || IsAsciiAlnum(Ptr[Length]) || Ptr[Length] == '_')
	{
		return false;
	}
	Ptr += Length;
	while (FChar::IsWhitespace(*Ptr))
	{
		++Ptr;
	}
	*Stream = Ptr;
	return true;
}

bool FParse::QuotedString(const TCHAR* Buffer, FString& Value, int32* OutNumCharsRead)
{
	if (OutNumCharsRead)
	{
		*OutNumCharsRead = 0;
	}
	if (!Buffer || *Buffer != '"')
	{
		return false;
	}
	const TCHAR* Ptr = Buffer + 1;
	Value.Reset();
	while (*Ptr && *Ptr != '"')
	{
		if (*Ptr == '\\' && Ptr[1])
		{
			++Ptr;
			// Knows \n, \t and \r; any other escaped character stands for itself, which is how \"
			// puts a quote in the value.
			Value.AppendChar(*Ptr == 'n' ? TCHAR('\n') : *Ptr == 't' ? TCHAR('\t') : *Ptr == 'r' ? TCHAR('\r') : *Ptr);
		}
		else
		{
			Value.AppendChar(*Ptr);
		}
		++Ptr;
	}
	// The closing quote is required. Without it the call fails with a count of 0, though Value
	// already holds the text read so far.
	if (*Ptr != '"')
	{
		return false;
	}
	if (OutNumCharsRead)
	{
		*OutNumCharsRead = (int32)(Ptr + 1 - Buffer);
	}
	return true;
}

// Skips an optional "0x" and stops at the first character that is no hex digit: "0x1F" gives 1 *
// 16 + 15 = 31. Text without digits gives 0.
int32 FParse::HexNumber(const TCHAR* HexString)
{
	int32 Result = 0;
	const TCHAR* Ptr = HexString;
	Ptr += (Ptr[0] == '0' && (Ptr[1] == 'x' || Ptr[1] == 'X')) ? 2 : 0;
	for (; FChar::IsHexDigit(*Ptr); ++Ptr)
	{
		const TCHAR C = FChar::ToUpper(*Ptr);
		Result = Result * 16 + (C <= '9' ? C - '0' : C - 'A' + 10);
	}
	return Result;
}
