/*
 * Turns JSON descriptor text into typed maps that callers query by key. ReadTextFile supplies the
 * text, Parse walks the top-level object once and copies what it needs into Top and Arrays, and
 * the getters then work on those maps alone. Parse adds to the maps without clearing them, so each
 * document needs a fresh object. A key that is absent, or whose value had another type, gives the
 * caller's default or an empty result.
 */
#include "DescriptorJson.h"

#include <fstream>
#include <simdjson.h>
#include <sstream>

namespace
{
	using UE::StandIn::Private::FDescriptorJson;

	// Tries the types in turn and stores the first that fits; null, nested objects and arrays fit
	// none and leave no trace. Integers are tried before doubles because simdjson also hands out
	// integers as doubles, which would lose digits beyond 2^53.
	void ReadScalar(std::string_view Key, simdjson::dom::element Value, FDescriptorJson::FObjectFields& Out)
	{
		const std::string Name(Key);
		std::string_view Text;
		int64_t Number = 0;
		double Real = 0.0;
		bool bFlag = false;
		if (Value.get_string().get(Text) == simdjson::SUCCESS)
		{
			Out.Strings[Name] = std::string(Text);
		}
		else if (Value.get_int64().get(Number) == simdjson::SUCCESS)
		{
			Out.Numbers[Name] = Number;
		}
		else if (Value.get_double().get(Real) == simdjson::SUCCESS)
		{
			// Drops the fraction: 1.9 is stored as 1.
			Out.Numbers[Name] = (int64)Real;
		}
		else if (Value.get_bool().get(bFlag) == simdjson::SUCCESS)
		{
			Out.Bools[Name] = bFlag;
		}
	}
}

namespace UE::StandIn::Private
{
	bool ReadTextFile(const FString& FileName, FString& OutText)
	{
		std::ifstream Stream(FStringToUtf8(FileName), std::ios::binary);
		if (!Stream)
		{
			return false;
		}
		std::stringstream Buffer;
		Buffer << Stream.rdbuf();
		std::string Bytes = Buffer.str();
		// With a start position of 0, rfind tests just the beginning, so this is a prefix check
		// for the three-byte UTF-8 byte order mark.
		if (Bytes.rfind("\xEF\xBB\xBF", 0) == 0)
		{
			Bytes.erase(0, 3);
		}
		OutText = Utf8ToFString(Bytes);
		return true;
	}

	std::string FDescriptorJson::FObjectFields::GetString(const char* Key) const
	{
		auto Found = Strings.find(Key);
		return Found == Strings.end() ? std::string() : Found->second;
	}

	bool FDescriptorJson::FObjectFields::GetBool(const char* Key, bool bDefault) const
	{
		auto Found = Bools.find(Key);
		return Found == Bools.end() ? bDefault : Found->second;
	}

	bool FDescriptorJson::Parse(const FString& Text, FString& OutError)
	{
		simdjson::dom::parser Parser;
		simdjson::dom::element Root;
		const simdjson::padded_string Padded(FStringToUtf8(Text));
		if (const auto Error = Parser.parse(Padded).get(Root); Error != simdjson::SUCCESS)
		{
			OutError = FString::Printf(TEXT("Failed to read file. %s"), UTF8_TO_TCHAR(simdjson::error_message(Error)));
			return false;
		}
		simdjson::dom::object Object;
		if (Root.get_object().get(Object) != simdjson::SUCCESS)
		{
			OutError = TEXT("Failed to read file. The top level is not an object.");
			return false;
		}
		for (auto Field : Object)
		{
			simdjson::dom::array Array;
			if (Field.value.get_array().get(Array) != simdjson::SUCCESS)
			{
				ReadScalar(Field.key, Field.value, Top);
				continue;
			}
			// Created even when the array is empty, so Has still reports the key. A repeated key
			// appends to the same list.
			std::vector<FObjectFields>& Entries = Arrays[std::string(Field.key)];
			for (simdjson::dom::element Item : Array)
			{
				simdjson::dom::object ItemObject;
				FObjectFields Fields;
				if (Item.get_object().get(ItemObject) == simdjson::SUCCESS)
				{
					for (auto ItemField : ItemObject)
					{
						ReadScalar(ItemField.key, ItemField.value, Fields);
					}
				}
				// An item that is not an object is kept as an empty entry; in "Modules" it later
				// fails as a module without a name.
				Entries.push_back(std::move(Fields));
			}
		}
		return true;
	}

	bool FDescriptorJson::Has(const char* Key) const
	{
		return Top.Strings.count(Key) || Top.Numbers.count(Key) || Top.Bools.count(Key) || Arrays.count(Key);
	}

	FString FDescriptorJson::GetString(const char* Key) const
	{
		return Utf8ToFString(Top.GetString(Key));
	}

	int64 FDescriptorJson::GetInt(const char* Key, int64 Default) const
	{
		auto Found = Top.Numbers.find(Key);
		return Found == Top.Numbers.end() ? Default : Found->second;
	}

	bool FDescriptorJson::GetBool(const char* Key, bool bDefault) const
	{
		return Top.GetBool(Key, bDefault);
	}

	std::vector<FDescriptorJson::FObjectFields> FDescriptorJson::GetObjectArray(const char* Key) const
	{
		auto Found = Arrays.find(Key);
		return Found == Arrays.end() ? std::vector<FObjectFields>() : Found->second;
	}
}
