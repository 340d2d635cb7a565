#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "UObject/NameTypes.h"

struct FGuid;

// Reading values out of command lines and console text, as the engine's FParse.
//
// Value finds Match (usually "Key=") ignoring case, where it starts the text or follows a character that
// is not a letter or digit, and not inside double quotes. A value that starts with a double quote runs to
// the next one (quotes removed); otherwise it runs to the end, or, when bShouldStopOnSeparator is set, to
// the first blank, comma or closing parenthesis.
struct FParse
{
	static bool Value(const TCHAR* Stream, const TCHAR* Match, FString& Value, bool bShouldStopOnSeparator = true,
		const TCHAR** OptStreamGotTo = nullptr);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, TCHAR* Value, int32 MaxLen, bool bShouldStopOnSeparator = true,
		const TCHAR** OptStreamGotTo = nullptr);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, FName& Name);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, FGuid& Guid);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int8& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, uint8& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int16& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, uint16& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int32& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, uint32& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int64& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, uint64& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, float& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, double& Value);
	// "true"/"yes"/"on"/a non-zero number are true.
	static bool Value(const TCHAR* Stream, const TCHAR* Match, bool& Value);
	static bool Bool(const TCHAR* Stream, const TCHAR* Match, bool& OnOffValue);

	// True when the text holds "-Param" or "/Param" as a whole word (ignoring case).
	static bool Param(const TCHAR* Stream, const TCHAR* Param);

	// Skips blanks and reads one word: a double-quoted run without its quotes (a backslash escapes the next
	// character when UseEscape is set), or a run up to the next blank in which a quoted part may hold
	// blanks and keeps its quotes ("-Key="a b"" is one word). False when nothing is left.
	static bool Token(const TCHAR*& Str, FString& Arg, bool UseEscape);
	static FString Token(const TCHAR*& Str, bool UseEscape);
	static bool Token(const TCHAR*& Str, TCHAR* Result, int32 MaxLen, bool UseEscape);

	// Reads up to the end of the line and moves past it. Unless Exact, "//" comments outside quotes are cut.
	// False at the end of the text.
	static bool Line(const TCHAR** Stream, FString& Result, bool Exact = false);
	// When the text (after blanks) starts with Match as a whole word, moves past it and the blanks after it.
	static bool Command(const TCHAR** Stream, const TCHAR* Match, bool bParseMightTriggerExecution = true);
	// Reads a double-quoted string with backslash escapes; OutNumCharsRead counts the quotes.
	static bool QuotedString(const TCHAR* Buffer, FString& Value, int32* OutNumCharsRead = nullptr);
	// A hexadecimal number, with or without "0x"; zero when there is none.
	static int32 HexNumber(const TCHAR* HexString);
};
