#pragma once

#include "Containers/UnrealString.h"

#include <map>
#include <string>
#include <vector>

namespace UE::StandIn::Private
{
	bool ReadTextFile(const FString& FileName, FString& OutText);

	// The few shapes of .uplugin and .uproject files, read through simdjson: top-level scalars and arrays of
	// flat objects ("Modules", "Plugins"). Core cannot use the Json module, which is built on top of it.
	class FDescriptorJson
	{
	public:
		struct FObjectFields
		{
			std::map<std::string, std::string> Strings;
			std::map<std::string, int64> Numbers;
			std::map<std::string, bool> Bools;

			std::string GetString(const char* Key) const;
			bool GetBool(const char* Key, bool bDefault) const;
		};

		bool Parse(const FString& Text, FString& OutError);
		bool Has(const char* Key) const;
		FString GetString(const char* Key) const;
		int64 GetInt(const char* Key, int64 Default) const;
		bool GetBool(const char* Key, bool bDefault) const;
		std::vector<FObjectFields> GetObjectArray(const char* Key) const;

	private:
		FObjectFields Top;
		std::map<std::string, std::vector<FObjectFields>> Arrays;
	};
}
