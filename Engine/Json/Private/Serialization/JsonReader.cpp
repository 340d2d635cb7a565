#include "Serialization/JsonReader.h"

#include "Dom/JsonObject.h"
#include "Serialization/JsonParserShared.h"

#include <simdjson.h>

#include <cmath>
#include <string_view>

namespace
{
	// Integers beyond this lose digits in a double; they are kept as their text.
	constexpr uint64 MaxExactDoubleMagnitude = 1ull << 53;

	using UE::StandIn::Json::AssignUtf8View;

	FString Utf8ViewToFString(std::string_view Utf8)
	{
		FString Result;
		AssignUtf8View(Result, Utf8);
		return Result;
	}

	TSharedPtr<FJsonValue> MakeIntegerValue(bool bNegative, uint64 Magnitude, const std::string& Text)
	{
		if (Magnitude <= MaxExactDoubleMagnitude)
		{
			const double Number = bNegative ? -(double)Magnitude : (double)Magnitude;
			return MakeShared<FJsonValueNumber>(Number);
		}
		return MakeShared<FJsonValueNumberString>(FString(Text.c_str()));
	}

	TSharedPtr<FJsonValue> ConvertElement(const simdjson::dom::element& Element);

	TSharedPtr<FJsonValue> ConvertObject(const simdjson::dom::object& Object)
	{
		TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		Result->Values.Reserve((int32)Object.size());
		for (const simdjson::dom::key_value_pair Field : Object)
		{
			// A repeated key replaces the earlier member, as the engine's reader does.
			Result->Values.Add(Utf8ViewToFString(Field.key), ConvertElement(Field.value));
		}
		return MakeShared<FJsonValueObject>(Result);
	}

	TSharedPtr<FJsonValue> ConvertArray(const simdjson::dom::array& Array)
	{
		TArray<TSharedPtr<FJsonValue>> Elements;
		Elements.Reserve((int32)Array.size());
		for (const simdjson::dom::element Element : Array)
		{
			Elements.Add(ConvertElement(Element));
		}
		return MakeShared<FJsonValueArray>(MoveTemp(Elements));
	}

	TSharedPtr<FJsonValue> ConvertElement(const simdjson::dom::element& Element)
	{
		switch (Element.type())
		{
		case simdjson::dom::element_type::OBJECT:
			return ConvertObject(Element.get_object().value_unsafe());
		case simdjson::dom::element_type::ARRAY:
			return ConvertArray(Element.get_array().value_unsafe());
		case simdjson::dom::element_type::STRING:
			return MakeShared<FJsonValueString>(Utf8ViewToFString(Element.get_string().value_unsafe()));
		case simdjson::dom::element_type::INT64:
		{
			const int64 Value = Element.get_int64().value_unsafe();
			const uint64 Magnitude = Value < 0 ? (uint64)0 - (uint64)Value : (uint64)Value;
			return MakeIntegerValue(Value < 0, Magnitude, std::to_string(Value));
		}
		case simdjson::dom::element_type::UINT64:
		{
			const uint64 Value = Element.get_uint64().value_unsafe();
			return MakeIntegerValue(false, Value, std::to_string(Value));
		}
		case simdjson::dom::element_type::DOUBLE:
			return MakeShared<FJsonValueNumber>(Element.get_double().value_unsafe());
		case simdjson::dom::element_type::BOOL:
			return MakeShared<FJsonValueBoolean>(Element.get_bool().value_unsafe());
		case simdjson::dom::element_type::NULL_VALUE:
			return MakeShared<FJsonValueNull>();
		}
		return MakeShared<FJsonValueNull>();
	}

	// One parser per thread: it keeps its buffers between documents, which is most of simdjson's speed on
	// many small files.
	simdjson::dom::parser& GetThreadParser()
	{
		thread_local simdjson::dom::parser Parser;
		return Parser;
	}
}

// Most keys and values are ASCII: widen those directly (into the storage the string already has) and leave
// the rest to the UTF-8 decoder.
void UE::StandIn::Json::AssignUtf8View(FString& Out, std::string_view Utf8)
{
	// Both loops run over every byte without a branch on each, so the compiler widens them to vector steps.
	unsigned char AnyHigh = 0;
	for (const char Byte : Utf8)
	{
		AnyHigh |= (unsigned char)Byte;
	}
	if (AnyHigh >= 0x80)
	{
		Out = UE::StandIn::Utf8ToFString(Utf8);
		return;
	}
	std::u16string& Units = Out.GetStdMutable();
	Units.resize(Utf8.size());
	const unsigned char* const From = reinterpret_cast<const unsigned char*>(Utf8.data());
	char16_t* const To = Units.data();
	for (size_t Index = 0; Index < Utf8.size(); ++Index)
	{
		To[Index] = (char16_t)From[Index];
	}
}

FString UE::StandIn::Json::DescribeParseError(simdjson::error_code Error)
{
	return FString::Printf(TEXT("Invalid Json: %s"), UTF8_TO_TCHAR(simdjson::error_message(Error)));
}

bool UE::StandIn::Json::PrepareParser(simdjson::dom::parser& Parser, FString& OutError)
{
	// A document nested deeper than this is refused rather than risking the stack while converting it.
	constexpr size_t MaxDepth = 512;
	if (Parser.max_depth() != MaxDepth && Parser.allocate(Parser.capacity(), MaxDepth) != simdjson::SUCCESS)
	{
		OutError = TEXT("Out of memory for the JSON parser");
		return false;
	}
	return true;
}

std::string UE::StandIn::Json::MakeParserInput(const FString& JsonString)
{
	std::string Utf8 = UE::StandIn::FStringToUtf8(JsonString);
	const size_t Length = Utf8.size();
	// The parser reads whole blocks past the end of the text; the padding is not part of the document.
	Utf8.resize(Length + simdjson::SIMDJSON_PADDING, '\0');
	Utf8.resize(Length);
	return Utf8;
}

bool UE::StandIn::Json::ParseUtf8Document(const std::string& PaddedUtf8, TSharedPtr<FJsonValue>& OutValue, FString& OutError)
{
	OutValue.Reset();
	simdjson::dom::parser& Parser = GetThreadParser();
	if (!PrepareParser(Parser, OutError))
	{
		return false;
	}
	const bool bPadded = PaddedUtf8.capacity() >= PaddedUtf8.size() + simdjson::SIMDJSON_PADDING;
	simdjson::dom::element Root;
	const simdjson::error_code Error = Parser.parse(PaddedUtf8.data(), PaddedUtf8.size(), !bPadded).get(Root);
	if (Error != simdjson::SUCCESS)
	{
		OutError = DescribeParseError(Error);
		return false;
	}
	OutValue = ConvertElement(Root);
	return true;
}

bool UE::StandIn::Json::MakeParserInput(FArchive& Archive, std::string& OutUtf8, FString& OutError)
{
	const int64 Total = Archive.TotalSize();
	const int64 At = Archive.Tell();
	if (Total < 0 || At < 0 || At > Total)
	{
		OutError = TEXT("The archive does not tell how much JSON text it holds");
		return false;
	}
	const size_t Length = (size_t)(Total - At);
	OutUtf8.reserve(Length + simdjson::SIMDJSON_PADDING);
	OutUtf8.resize(Length);
	Archive.Serialize(OutUtf8.data(), (int64)Length);
	if (Archive.IsError())
	{
		OutUtf8.clear();
		OutError = TEXT("The archive could not be read to its end");
		return false;
	}
	return true;
}
