#pragma once

#include "CoreMinimal.h"

#include <simdjson.h>

#include <string_view>

// What the value-tree reader and the notation stream share, so both refuse the same texts with the same words
// and read strings alike.
namespace UE::StandIn::Json
{
	void AssignUtf8View(FString& Out, std::string_view Utf8);
	FString DescribeParseError(simdjson::error_code Error);
	bool PrepareParser(simdjson::dom::parser& Parser, FString& OutError);
}
