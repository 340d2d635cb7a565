#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "JsonGlobals.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UnrealType.h"

enum class EJsonObjectConversionFlags
{
	None = 0,
	// Keys are the property names exactly, without StandardizeCase.
	SkipStandardizeCase = 1 << 0,
};

// Converts reflected structs to and from JSON, walking their property descriptions.
//
// Writing: every property (filtered by CheckFlags/SkipFlags) in declaration order, keyed by its name with
// StandardizeCase; numbers as numbers, bools as booleans, strings/names/texts as strings, arrays as
// arrays, nested structs as objects.
// Reading: keys find properties without regard to case; a missing key or a null leaves the property as it
// was; keys without a property are ignored; scalars convert as FJsonValue's As functions do (a value of the
// wrong kind is logged and read as the type's default); an array property needs a JSON array and a struct
// property a JSON object, otherwise the whole read fails.
class FJsonObjectConverter
{
public:
	// The engine's key form: first character lower-cased, and "ID" spelled "Id".
	static FString StandardizeCase(const FString& StringIn);

	DECLARE_DELEGATE_RetVal_TwoParams(TSharedPtr<FJsonValue>, CustomExportCallback, FProperty* /* Property */, const void* /* Value */);
	DECLARE_DELEGATE_RetVal_ThreeParams(bool, CustomImportCallback, const TSharedPtr<FJsonValue>& /* JsonValue */, FProperty* /* Property */, void* /* Value */);

	static TSharedPtr<FJsonValue> UPropertyToJsonValue(FProperty* Property, const void* Value, int64 CheckFlags = 0,
		int64 SkipFlags = 0, const CustomExportCallback* ExportCb = nullptr, FProperty* OuterProperty = nullptr,
		EJsonObjectConversionFlags ConversionFlags = EJsonObjectConversionFlags::None);

	static bool UStructToJsonAttributes(const UStruct* StructDefinition, const void* Struct,
		TMap<FString, TSharedPtr<FJsonValue>>& OutJsonAttributes, int64 CheckFlags = 0, int64 SkipFlags = 0,
		const CustomExportCallback* ExportCb = nullptr, EJsonObjectConversionFlags ConversionFlags = EJsonObjectConversionFlags::None);

	static bool UStructToJsonObject(const UStruct* StructDefinition, const void* Struct, TSharedRef<FJsonObject> OutJsonObject,
		int64 CheckFlags = 0, int64 SkipFlags = 0, const CustomExportCallback* ExportCb = nullptr,
		EJsonObjectConversionFlags ConversionFlags = EJsonObjectConversionFlags::None);

	template <typename InStructType>
	static TSharedPtr<FJsonObject> UStructToJsonObject(const InStructType& InStruct, int64 CheckFlags = 0, int64 SkipFlags = 0,
		const CustomExportCallback* ExportCb = nullptr, EJsonObjectConversionFlags ConversionFlags = EJsonObjectConversionFlags::None)
	{
		TSharedRef<FJsonObject> JsonObject = MakeShared<FJsonObject>();
		if (UStructToJsonObject(InStructType::StaticStruct(), &InStruct, JsonObject, CheckFlags, SkipFlags, ExportCb, ConversionFlags))
		{
			return JsonObject;
		}
		return TSharedPtr<FJsonObject>();
	}

	// The struct as JSON text; Indent is the writer's initial indent level.
	static bool UStructToJsonObjectString(const UStruct* StructDefinition, const void* Struct, FString& OutJsonString,
		int64 CheckFlags = 0, int64 SkipFlags = 0, int32 Indent = 0, const CustomExportCallback* ExportCb = nullptr,
		bool bPrettyPrint = true);

	template <typename InStructType>
	static bool UStructToJsonObjectString(const InStructType& InStruct, FString& OutJsonString, int64 CheckFlags = 0,
		int64 SkipFlags = 0, int32 Indent = 0, const CustomExportCallback* ExportCb = nullptr, bool bPrettyPrint = true)
	{
		return UStructToJsonObjectString(InStructType::StaticStruct(), &InStruct, OutJsonString, CheckFlags, SkipFlags,
			Indent, ExportCb, bPrettyPrint);
	}

	static bool JsonObjectToJsonString(const TSharedRef<FJsonObject>& JsonObject, FString& OutJsonString, int32 Indent = 0,
		bool bPrettyPrint = true);

	static bool JsonValueToUProperty(const TSharedPtr<FJsonValue>& JsonValue, FProperty* Property, void* OutValue,
		int64 CheckFlags = 0, int64 SkipFlags = 0, const bool bStrictMode = false, FText* OutFailReason = nullptr,
		const CustomImportCallback* ImportCb = nullptr);

	static bool JsonAttributesToUStruct(const TMap<FString, TSharedPtr<FJsonValue>>& JsonAttributes,
		const UStruct* StructDefinition, void* OutStruct, int64 CheckFlags = 0, int64 SkipFlags = 0,
		const bool bStrictMode = false, FText* OutFailReason = nullptr, const CustomImportCallback* ImportCb = nullptr);

	// In strict mode every property needs a member of its own in the object.
	static bool JsonObjectToUStruct(const TSharedRef<FJsonObject>& JsonObject, const UStruct* StructDefinition, void* OutStruct,
		int64 CheckFlags = 0, int64 SkipFlags = 0, const bool bStrictMode = false, FText* OutFailReason = nullptr,
		const CustomImportCallback* ImportCb = nullptr);

	template <typename OutStructType>
	static bool JsonObjectToUStruct(const TSharedRef<FJsonObject>& JsonObject, OutStructType* OutStruct, int64 CheckFlags = 0,
		int64 SkipFlags = 0, const bool bStrictMode = false, FText* OutFailReason = nullptr,
		const CustomImportCallback* ImportCb = nullptr)
	{
		return JsonObjectToUStruct(JsonObject, OutStructType::StaticStruct(), OutStruct, CheckFlags, SkipFlags, bStrictMode,
			OutFailReason, ImportCb);
	}

	// Parses the text (which must hold a JSON object) and reads it into the struct.
	template <typename OutStructType>
	static bool JsonObjectStringToUStruct(const FString& JsonString, OutStructType* OutStruct, int64 CheckFlags = 0,
		int64 SkipFlags = 0, const bool bStrictMode = false, FText* OutFailReason = nullptr,
		const CustomImportCallback* ImportCb = nullptr)
	{
		return JsonObjectStringToUStruct(JsonString, OutStructType::StaticStruct(), OutStruct, CheckFlags, SkipFlags,
			bStrictMode, OutFailReason, ImportCb);
	}

	static bool JsonObjectStringToUStruct(const FString& JsonString, const UStruct* StructDefinition, void* OutStruct,
		int64 CheckFlags = 0, int64 SkipFlags = 0, const bool bStrictMode = false, FText* OutFailReason = nullptr,
		const CustomImportCallback* ImportCb = nullptr);
};
