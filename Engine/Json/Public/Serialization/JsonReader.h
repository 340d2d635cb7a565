#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonValue.h"
#include "Serialization/Archive.h"
#include "Serialization/JsonTypes.h"

#include <memory>
#include <string>
#include <type_traits>

namespace UE::StandIn::Json
{
	class FNotationStream;
	struct FNotationStreamDeleter
	{
		void operator()(FNotationStream* Stream) const;
	};

	// What the last notation carried; the strings keep their storage from one notation to the next.
	struct FNotationValue
	{
		FString Identifier;
		FString String;
		double Number = 0.0;
		bool bBoolean = false;
		FString ErrorMessage;
	};

	// Converts text to the padded UTF-8 buffer the parser reads in place.
	std::string MakeParserInput(const FString& JsonString);
	// The rest of the archive's bytes, taken as UTF-8 text; false with the reason when they cannot be read.
	bool MakeParserInput(FArchive& Archive, std::string& OutUtf8, FString& OutError);
	bool ParseUtf8Document(const std::string& PaddedUtf8, TSharedPtr<FJsonValue>& OutValue, FString& OutError);

	// Notation by notation over a document the parser has first checked whole, so a damaged text fails at the
	// first ReadNext and never after some values were handed out.
	FNotationStream* MakeNotationStream();
	bool ReadNextNotation(FNotationStream& Stream, const std::string& PaddedUtf8, EJsonNotation& OutNotation, FNotationValue& OutValue);
	bool SkipNotationContainer(FNotationStream& Stream, bool bObject);
}

// A JSON text to read, either whole into a value tree (FJsonSerializer::Deserialize) or one notation at a time
// (ReadNext). TCHAR readers take engine strings; UTF8CHAR readers take the bytes of an archive as they are.
// The stand-in checks the whole document (with simdjson) before the first notation, so a reader either refuses
// a text at once or streams all of it.
template <class CharType = TCHAR>
class TJsonReader
{
	static_assert(std::is_same_v<CharType, TCHAR> || std::is_same_v<CharType, UTF8CHAR>,
		"The stand-in reads JSON from TCHAR text or UTF-8 bytes");

public:
	static TSharedRef<TJsonReader<CharType>> Create(const FString& JsonString)
	{
		static_assert(std::is_same_v<CharType, TCHAR>, "Engine strings are read by TCHAR readers");
		TSharedRef<TJsonReader<CharType>> Reader = MakeShareable(new TJsonReader<CharType>());
		Reader->Utf8Text = UE::StandIn::Json::MakeParserInput(JsonString);
		return Reader;
	}

	static TSharedRef<TJsonReader<CharType>> Create(FArchive* const Archive)
	{
		static_assert(std::is_same_v<CharType, UTF8CHAR>, "The stand-in reads archives as UTF-8 bytes");
		TSharedRef<TJsonReader<CharType>> Reader = MakeShareable(new TJsonReader<CharType>());
		if (!Archive || !UE::StandIn::Json::MakeParserInput(*Archive, Reader->Utf8Text, Reader->InputError))
		{
			Reader->InputError = Archive ? Reader->InputError : FString(TEXT("No archive to read JSON from"));
		}
		return Reader;
	}

	virtual ~TJsonReader() = default;

	// The next notation; false at the end of the document or on an error (then Notation is Error and
	// GetErrorMessage says why).
	bool ReadNext(EJsonNotation& Notation)
	{
		if (!InputError.IsEmpty())
		{
			Notation = EJsonNotation::Error;
			Value.ErrorMessage = InputError;
			return false;
		}
		if (!Stream)
		{
			Stream.reset(UE::StandIn::Json::MakeNotationStream());
		}
		return UE::StandIn::Json::ReadNextNotation(*Stream, Utf8Text, Notation, Value);
	}

	// After ObjectStart / ArrayStart: passes over the rest of that object or array, its end included.
	bool SkipObject() { return Stream && UE::StandIn::Json::SkipNotationContainer(*Stream, true); }
	bool SkipArray() { return Stream && UE::StandIn::Json::SkipNotationContainer(*Stream, false); }

	// The member name of the last notation (empty for array elements and the root).
	const FString& GetIdentifier() const { return Value.Identifier; }
	const FString& GetValueAsString() const { return Value.String; }
	double GetValueAsNumber() const { return Value.Number; }
	bool GetValueAsBoolean() const { return Value.bBoolean; }

	const FString& GetErrorMessage() const { return Value.ErrorMessage; }

	// Stand-in internals: parses the document into a value tree; false with the error message set when
	// the text is not one valid JSON value.
	bool ParseDocument(TSharedPtr<FJsonValue>& OutValue)
	{
		Value.ErrorMessage.Reset();
		if (!InputError.IsEmpty())
		{
			Value.ErrorMessage = InputError;
			return false;
		}
		return UE::StandIn::Json::ParseUtf8Document(Utf8Text, OutValue, Value.ErrorMessage);
	}
	void SetErrorMessage(const FString& Message) { Value.ErrorMessage = Message; }

protected:
	TJsonReader() = default;

	std::string Utf8Text;
	FString InputError;
	UE::StandIn::Json::FNotationValue Value;
	std::unique_ptr<UE::StandIn::Json::FNotationStream, UE::StandIn::Json::FNotationStreamDeleter> Stream;
};

template <class CharType = TCHAR>
class TJsonReaderFactory
{
public:
	static TSharedRef<TJsonReader<CharType>> Create(const FString& JsonString) { return TJsonReader<CharType>::Create(JsonString); }
	static TSharedRef<TJsonReader<CharType>> Create(FArchive* const Archive) { return TJsonReader<CharType>::Create(Archive); }
};

template <class CharType = TCHAR>
using TJsonStringReader = TJsonReader<CharType>;
