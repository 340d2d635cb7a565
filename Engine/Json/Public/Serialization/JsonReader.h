#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonValue.h"

#include <string>

// A JSON text waiting to be read. The stand-in parses the whole document at once (with simdjson) when
// FJsonSerializer::Deserialize asks for it; GetErrorMessage then tells why a text was refused.
template <class CharType = TCHAR>
class TJsonReader
{
	static_assert(std::is_same_v<CharType, TCHAR>, "The stand-in reads JSON from TCHAR text only");

public:
	static TSharedRef<TJsonReader<CharType>> Create(const FString& JsonString)
	{
		return MakeShareable(new TJsonReader<CharType>(JsonString));
	}

	virtual ~TJsonReader() = default;

	const FString& GetErrorMessage() const { return ErrorMessage; }

	// Stand-in internals: parses the document into a value tree; false with the error message set when
	// the text is not one valid JSON value.
	bool ParseDocument(TSharedPtr<FJsonValue>& OutValue);
	void SetErrorMessage(const FString& Message) { ErrorMessage = Message; }

protected:
	explicit TJsonReader(const FString& JsonString);

	std::string Utf8Text;
	FString ErrorMessage;
};

namespace UE::StandIn::Json
{
	// Converts text to the padded UTF-8 buffer the parser reads in place.
	std::string MakeParserInput(const FString& JsonString);
	bool ParseUtf8Document(const std::string& PaddedUtf8, TSharedPtr<FJsonValue>& OutValue, FString& OutError);
}

template <class CharType>
TJsonReader<CharType>::TJsonReader(const FString& JsonString) : Utf8Text(UE::StandIn::Json::MakeParserInput(JsonString))
{
}

template <class CharType>
bool TJsonReader<CharType>::ParseDocument(TSharedPtr<FJsonValue>& OutValue)
{
	ErrorMessage.Reset();
	return UE::StandIn::Json::ParseUtf8Document(Utf8Text, OutValue, ErrorMessage);
}

template <class CharType = TCHAR>
class TJsonReaderFactory
{
public:
	static TSharedRef<TJsonReader<CharType>> Create(const FString& JsonString) { return TJsonReader<CharType>::Create(JsonString); }
};

template <class CharType = TCHAR>
using TJsonStringReader = TJsonReader<CharType>;
