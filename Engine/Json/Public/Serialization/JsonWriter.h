/*
 * Builds JSON text one token at a time and escapes the strings in it. The writer keeps three
 * pieces of state in step: a stack of open objects and arrays, which decides what calls are
 * allowed; the indent level; and the last token, which decides commas, spaces and line breaks. A
 * write emits its separator from the old token, then its own text, then records the new token, so
 * no lookahead is needed. Text gathers in a member and reaches the caller's string only on Close.
 * The print policy supplies the whitespace, so pretty and condensed output share one control flow.
 */
#pragma once

#include "CoreMinimal.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonTypes.h"

// Escapes a string for a JSON string literal as the engine's writer does: quote, backslash and the
// control characters with short escapes get them, other control characters become \u00xx; everything
// else, "/" and non-ASCII included, is written as it is.
inline void AppendEscapeJsonString(FString& Result, const FString& String)
{
	static const TCHAR HexDigits[] = TEXT("0123456789abcdef");
	for (const TCHAR Char : String)
	{
		switch (Char)
		{
		// The count of 2 is what remains after C++ resolves its own escapes: here two backslashes,
		// in the next case a backslash and a quote.
		case TEXT('\\'): Result.AppendChars(TEXT("\\\\"), 2); break;
		case TEXT('"'): Result.AppendChars(TEXT("\\\""), 2); break;
		case TEXT('\n'): Result.AppendChars(TEXT("\\n"), 2); break;
		case TEXT('\t'): Result.AppendChars(TEXT("\\t"), 2); break;
		case TEXT('\b'): Result.AppendChars(TEXT("\\b"), 2); break;
		case TEXT('\f'): Result.AppendChars(TEXT("\\f"), 2); break;
		case TEXT('\r'): Result.AppendChars(TEXT("\\r"), 2); break;
		default:
			if (Char < 32)
			{
				const TCHAR Escape[] = {TEXT('\\'), TEXT('u'), TEXT('0'), TEXT('0'), HexDigits[(Char >> 4) & 0xF], HexDigits[Char & 0xF]};
				Result.AppendChars(Escape, 6);
			}
			else
			{
				Result.AppendChar(Char);
			}
		}
	}
}

inline FString EscapeJsonString(const FString& String)
{
	FString Result;
	Result.Reserve(String.Len() + 2);
	AppendEscapeJsonString(Result, String);
	return Result;
}

// Writes JSON text token by token into an FString, which it hands over on Close. Layout (pretty policy):
// every member on a line of its own at its indent level as "key": value; a nested object opens on the line
// after its key; arrays keep numbers, booleans and nulls on the line of the "[" ("[ 1, 2 ]", an empty one
// "[ ]") and put strings, objects and arrays one per line. The first token is written without a line
// break, so the initial indent level only indents what is inside.
template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriter
{
public:
	// The writer keeps the pointer without owning the string, so the string must stay alive until
	// Close.
	static TSharedRef<TJsonWriter> Create(FString* const InStream, int32 InitialIndentLevel = 0)
	{
		return MakeShareable(new TJsonWriter(InStream, InitialIndentLevel));
	}

	virtual ~TJsonWriter() = default;

	int32 GetIndentLevel() const { return IndentLevel; }
	EJsonToken GetLastWrittenToken() const { return PreviousTokenWritten; }
	bool CanWriteObjectStart() const { return CanWriteObjectWithoutIdentifier(); }
	bool CanWriteValueWithoutIdentifier() const
	{
		// A keyless value may stand at the root, in an array, or directly after
		// WriteIdentifierPrefix.
		return Stack.Num() <= 0 || Stack.Top() == EJson::Array || PreviousTokenWritten == EJsonToken::Identifier;
	}

	void WriteObjectStart()
	{
		check(CanWriteObjectWithoutIdentifier());
		// After a key prefix the last token is Identifier, so no comma is added, but the line
		// break still is; the brace lands on the line below the key, as in the keyed overload.
		if (PreviousTokenWritten != EJsonToken::None)
		{
			WriteCommaIfNeeded();
			PrintPolicy::WriteLineTerminator(Text);
			PrintPolicy::WriteTabs(Text, IndentLevel);
		}
		OpenScope(TEXT('{'), EJson::Object, EJsonToken::CurlyOpen);
	}

	void WriteObjectStart(const FString& Identifier)
	{
		check(IsInObject());
		WriteIdentifier(Identifier);
		// WriteIdentifier has already placed any comma, so only the layout before the brace
		// remains.
		PrintPolicy::WriteLineTerminator(Text);
		PrintPolicy::WriteTabs(Text, IndentLevel);
		OpenScope(TEXT('{'), EJson::Object, EJsonToken::CurlyOpen);
	}

	void WriteObjectEnd()
	{
		check(IsInObject());
		// Written even for an empty object, so the pretty form of {} takes two lines, unlike an
		// empty array.
		PrintPolicy::WriteLineTerminator(Text);
		// Lowered before the tabs so the brace lines up with the line that opened the object.
		// CloseScope leaves the level alone, so both end functions must do this themselves.
		--IndentLevel;
		PrintPolicy::WriteTabs(Text, IndentLevel);
		CloseScope(TEXT('}'), EJsonToken::CurlyClose);
	}

	void WriteArrayStart()
	{
		check(CanWriteValueWithoutIdentifier());
		// After a key prefix the bracket stays on the key's line; inside an array a nested one
		// gets its own line.
		if (PreviousTokenWritten == EJsonToken::Identifier)
		{
			PrintPolicy::WriteSpace(Text);
		}
		else if (PreviousTokenWritten != EJsonToken::None)
		{
			WriteCommaIfNeeded();
			PrintPolicy::WriteLineTerminator(Text);
			PrintPolicy::WriteTabs(Text, IndentLevel);
		}
		OpenScope(TEXT('['), EJson::Array, EJsonToken::SquareOpen);
	}

	void WriteArrayStart(const FString& Identifier)
	{
		check(IsInObject());
		WriteIdentifier(Identifier);
		PrintPolicy::WriteSpace(Text);
		OpenScope(TEXT('['), EJson::Array, EJsonToken::SquareOpen);
	}

	void WriteArrayEnd()
	{
		check(Stack.Num() > 0 && Stack.Top() == EJson::Array);
		--IndentLevel;
		// The last token decides the layout: 1 and 2 close as "[ 1, 2 ]", while an array ending in
		// a string, object or array puts its bracket on a new line.
		if (PreviousTokenWritten == EJsonToken::SquareOpen || EJsonToken_IsShortValue(PreviousTokenWritten))
		{
			PrintPolicy::WriteSpace(Text);
		}
		else
		{
			PrintPolicy::WriteLineTerminator(Text);
			PrintPolicy::WriteTabs(Text, IndentLevel);
		}
		CloseScope(TEXT(']'), EJsonToken::SquareClose);
	}

	// Values inside an array, or after WriteIdentifierPrefix.
	void WriteValue(bool Value) { WriteShortValue([&] { return WriteBoolOnly(Value); }); }
	void WriteValue(int32 Value) { WriteShortValue([&] { return WriteIntegerOnly((int64)Value); }); }
	void WriteValue(int64 Value) { WriteShortValue([&] { return WriteIntegerOnly(Value); }); }
	// The largest uint32, 4294967295, fits in an int64, so the signed formatter is exact here.
	void WriteValue(uint32 Value) { WriteShortValue([&] { return WriteIntegerOnly((int64)Value); }); }
	void WriteValue(uint64 Value) { WriteShortValue([&] { return WriteUnsignedOnly(Value); }); }
	void WriteValue(float Value) { WriteShortValue([&] { return WriteFloatOnly(Value); }); }
	void WriteValue(double Value) { WriteShortValue([&] { return WriteDoubleOnly(Value); }); }
	void WriteValue(const FString& Value) { WriteLongValue([&] { return WriteStringOnly(Value); }); }
	// Without this overload a text literal would select WriteValue(bool), because a pointer
	// converts to bool ahead of the user-defined conversion to FString.
	void WriteValue(const TCHAR* Value) { WriteValue(FString(Value)); }
	void WriteValue(const FText& Value) { WriteValue(Value.ToString()); }
	void WriteNull() { WriteShortValue([&] { return WriteNullOnly(); }); }
	// A value that already is JSON text (written as it stands).
	void WriteRawJSONValue(const FString& Value) { WriteShortValue([&] { return WriteRawOnly(Value); }); }

	// Members of an object.
	void WriteValue(const FString& Identifier, bool Value) { WriteMember(Identifier, [&] { return WriteBoolOnly(Value); }); }
	void WriteValue(const FString& Identifier, int32 Value) { WriteMember(Identifier, [&] { return WriteIntegerOnly((int64)Value); }); }
	void WriteValue(const FString& Identifier, int64 Value) { WriteMember(Identifier, [&] { return WriteIntegerOnly(Value); }); }
	void WriteValue(const FString& Identifier, uint32 Value) { WriteMember(Identifier, [&] { return WriteIntegerOnly((int64)Value); }); }
	void WriteValue(const FString& Identifier, uint64 Value) { WriteMember(Identifier, [&] { return WriteUnsignedOnly(Value); }); }
	void WriteValue(const FString& Identifier, float Value) { WriteMember(Identifier, [&] { return WriteFloatOnly(Value); }); }
	void WriteValue(const FString& Identifier, double Value) { WriteMember(Identifier, [&] { return WriteDoubleOnly(Value); }); }
	void WriteValue(const FString& Identifier, const FString& Value) { WriteMember(Identifier, [&] { return WriteStringOnly(Value); }); }
	void WriteValue(const FString& Identifier, const TCHAR* Value) { WriteValue(Identifier, FString(Value)); }
	void WriteValue(const FString& Identifier, const FText& Value) { WriteValue(Identifier, Value.ToString()); }
	// Elements go through the keyless string form, so in pretty output each has its own line; an
	// empty array gives "[ ]".
	void WriteValue(const FString& Identifier, const TArray<FString>& Array)
	{
		WriteArrayStart(Identifier);
		for (const FString& Element : Array)
		{
			WriteValue(Element);
		}
		WriteArrayEnd();
	}
	void WriteNull(const FString& Identifier) { WriteMember(Identifier, [&] { return WriteNullOnly(); }); }
	void WriteRawJSONValue(const FString& Identifier, const FString& Value) { WriteMember(Identifier, [&] { return WriteRawOnly(Value); }); }

	// Writes `"key":` so that the next value, object or array belongs to it.
	void WriteIdentifierPrefix(const FString& Identifier)
	{
		check(IsInObject());
		WriteIdentifier(Identifier);
		// WriteIdentifier does not record a token. Setting it here lets the next keyless write
		// pass its check and keeps a comma from appearing between key and value.
		PreviousTokenWritten = EJsonToken::Identifier;
	}

	// Hands the text to the output string (replacing what it held).
	virtual bool Close()
	{
		// A null output is allowed and skipped. Text is copied, not cleared, so a later Close
		// hands over everything again. Open objects and arrays are not ended here; the caller must
		// do that first.
		if (Output)
		{
			*Output = Text;
		}
		return true;
	}

protected:
	TJsonWriter(FString* const InStream, int32 InitialIndentLevel) : Output(InStream), IndentLevel(InitialIndentLevel) {}

	bool IsInObject() const { return Stack.Num() > 0 && Stack.Top() == EJson::Object; }
	bool CanWriteObjectWithoutIdentifier() const
	{
		return Stack.Num() <= 0 || Stack.Top() == EJson::Array || PreviousTokenWritten == EJsonToken::Identifier;
	}

	void WriteCommaIfNeeded()
	{
		// A comma is due only after a finished sibling. An opening bracket, a key or the very
		// start has none before it.
		if (PreviousTokenWritten != EJsonToken::CurlyOpen && PreviousTokenWritten != EJsonToken::SquareOpen &&
			PreviousTokenWritten != EJsonToken::Identifier && PreviousTokenWritten != EJsonToken::None)
		{
			PrintPolicy::WriteChar(Text, TEXT(','));
		}
	}

	// Leaves PreviousTokenWritten unchanged, so each caller must set it afterwards, or the next
	// separator would be chosen from the token before the key.
	void WriteIdentifier(const FString& Identifier)
	{
		WriteCommaIfNeeded();
		PrintPolicy::WriteLineTerminator(Text);
		PrintPolicy::WriteTabs(Text, IndentLevel);
		WriteStringOnly(Identifier);
		PrintPolicy::WriteChar(Text, TEXT(':'));
	}

	// Raises the indent level and the stack together; the end functions lower both, so the level
	// stays at the initial indent plus the stack depth between calls.
	void OpenScope(TCHAR Bracket, EJson Kind, EJsonToken Token)
	{
		PrintPolicy::WriteChar(Text, Bracket);
		++IndentLevel;
		Stack.Push(Kind);
		PreviousTokenWritten = Token;
	}

	void CloseScope(TCHAR Bracket, EJsonToken Token)
	{
		PrintPolicy::WriteChar(Text, Bracket);
		Stack.Pop();
		// The closing token counts as a finished value, so the next sibling gets a comma.
		PreviousTokenWritten = Token;
	}

	// Numbers, booleans and nulls follow "[" or another short value on the same line.
	template <typename WriterFunction>
	void WriteShortValue(WriterFunction&& WriteOnly)
	{
		check(CanWriteValueWithoutIdentifier());
		WriteCommaIfNeeded();
		// For [1, 2] the first value sees SquareOpen and gets a space, the second sees Number and
		// gets a comma and a space. After a string the value moves to a new line instead.
		if (PreviousTokenWritten == EJsonToken::Identifier || PreviousTokenWritten == EJsonToken::SquareOpen ||
			EJsonToken_IsShortValue(PreviousTokenWritten))
		{
			PrintPolicy::WriteSpace(Text);
		}
		else if (PreviousTokenWritten != EJsonToken::None)
		{
			PrintPolicy::WriteLineTerminator(Text);
			PrintPolicy::WriteTabs(Text, IndentLevel);
		}
		// Assigned last because the separator logic above still needs the previous token; the
		// callable returns the token it wrote.
		PreviousTokenWritten = WriteOnly();
	}

	template <typename WriterFunction>
	void WriteLongValue(WriterFunction&& WriteOnly)
	{
		check(CanWriteValueWithoutIdentifier());
		WriteCommaIfNeeded();
		if (PreviousTokenWritten == EJsonToken::Identifier)
		{
			PrintPolicy::WriteSpace(Text);
		}
		else if (PreviousTokenWritten != EJsonToken::None)
		{
			// Applies after "[" too, so the first string of an array starts on a line below the
			// bracket.
			PrintPolicy::WriteLineTerminator(Text);
			PrintPolicy::WriteTabs(Text, IndentLevel);
		}
		PreviousTokenWritten = WriteOnly();
	}

	template <typename WriterFunction>
	void WriteMember(const FString& Identifier, WriterFunction&& WriteOnly)
	{
		check(IsInObject());
		// Places the comma and line break for the member, so the value itself needs just a space
		// after the colon.
		WriteIdentifier(Identifier);
		PrintPolicy::WriteSpace(Text);
		PreviousTokenWritten = WriteOnly();
	}

	EJsonToken WriteBoolOnly(bool Value)
	{
		PrintPolicy::WriteAscii(Text, Value ? "true" : "false");
		return Value ? EJsonToken::True : EJsonToken::False;
	}
	EJsonToken WriteIntegerOnly(int64 Value)
	{
		// The longest int64, -9223372036854775808, takes 20 characters plus the terminator, so the
		// buffer is ample.
		char Buffer[32];
		std::snprintf(Buffer, sizeof(Buffer), "%lld", (long long)Value);
		PrintPolicy::WriteAscii(Text, Buffer);
		return EJsonToken::Number;
	}
	EJsonToken WriteUnsignedOnly(uint64 Value)
	{
		char Buffer[32];
		std::snprintf(Buffer, sizeof(Buffer), "%llu", (unsigned long long)Value);
		PrintPolicy::WriteAscii(Text, Buffer);
		return EJsonToken::Number;
	}
	EJsonToken WriteFloatOnly(float Value)
	{
		// Kept apart from the double path so that 0.1f prints as 0.1; widened and printed with 17
		// digits it would read 0.10000000149011612.
		PrintPolicy::WriteFloat(Text, Value);
		return EJsonToken::Number;
	}
	EJsonToken WriteDoubleOnly(double Value)
	{
		// Exact round trips cost some length: 0.1 prints as 0.10000000000000001.
		PrintPolicy::WriteDouble(Text, Value);
		return EJsonToken::Number;
	}
	// Serves keys as well as values, so keys are escaped by the same rules.
	EJsonToken WriteStringOnly(const FString& Value)
	{
		PrintPolicy::WriteChar(Text, TEXT('"'));
		AppendEscapeJsonString(Text, Value);
		PrintPolicy::WriteChar(Text, TEXT('"'));
		return EJsonToken::String;
	}
	EJsonToken WriteNullOnly()
	{
		PrintPolicy::WriteAscii(Text, "null");
		return EJsonToken::Null;
	}
	// Raw text is laid out like a number: it is how numbers kept as text are written.
	EJsonToken WriteRawOnly(const FString& Value)
	{
		// Neither checked nor escaped, so the caller must supply complete, valid JSON.
		PrintPolicy::WriteString(Text, Value);
		return EJsonToken::Number;
	}

	FString* Output;
	FString Text;
	// The innermost open object or array is on top; empty means the writer is at the root.
	TArray<EJson> Stack;
	// None means nothing has been written yet; no later write sets it back.
	EJsonToken PreviousTokenWritten = EJsonToken::None;
	int32 IndentLevel;
};

// Forwards to TJsonWriter::Create with the same default policy, so both routes give the same
// writer.
template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriterFactory
{
public:
	static TSharedRef<TJsonWriter<CharType, PrintPolicy>> Create(FString* const Stream, int32 InitialIndent = 0)
	{
		return TJsonWriter<CharType, PrintPolicy>::Create(Stream, InitialIndent);
	}
};

template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
using TJsonStringWriter = TJsonWriter<CharType, PrintPolicy>;
