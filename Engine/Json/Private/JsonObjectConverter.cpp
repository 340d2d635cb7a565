/*
 * Converts between reflected structs and JSON by walking a struct's properties. Export runs from
 * UStructToJsonObjectString through UStructToJsonAttributes to UPropertyToJsonValue, which goes
 * back to the struct walk for nested structs and calls itself for array elements. Import mirrors
 * this from JsonObjectStringToUStruct through JsonAttributesToUStruct to JsonValueToUProperty. In
 * both directions a bound callback goes before the built-in conversion, and the filters and
 * callback are handed down to nested values. Import writes straight into the caller's memory with
 * no rollback, so a failed call may leave the struct partly filled.
 */
#include "JsonObjectConverter.h"

#include "Policies/CondensedJsonPrintPolicy.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"

#include <cmath>

namespace
{
	// 2^53: up to here a double holds every integer exactly, while beyond it neighbouring doubles
	// are at least 2 apart.
	constexpr double MaxExactDoubleInteger = 9007199254740992.0;
	// 2^63, one past the largest int64. That largest value has no double of its own and would
	// round up to this one, so range checks must compare with < and not <=.
	constexpr double MaxInt64Exclusive = 9223372036854775808.0;

	// True means the property is left out. A CheckFlags of 0 demands nothing; otherwise one shared
	// bit is enough, not all of them. SkipFlags wins over CheckFlags: with CheckFlags A|B and
	// SkipFlags B, a property carrying only A stays and one carrying both goes.
	bool IsPropertyFiltered(const FProperty* Property, int64 CheckFlags, int64 SkipFlags)
	{
		return (CheckFlags != 0 && !Property->HasAnyPropertyFlags((uint64)CheckFlags)) ||
			Property->HasAnyPropertyFlags((uint64)SkipFlags);
	}

	// Integers travel as JSON numbers; the few beyond a double's exact range keep their digits as text.
	TSharedPtr<FJsonValue> NumericToJsonValue(const FNumericProperty* Property, const void* Value)
	{
		if (Property->IsFloatingPoint())
		{
			return MakeShared<FJsonValueNumber>(Property->GetFloatingPointPropertyValue(Value));
		}
		// The getter has to match the signedness: a 64-bit unsigned value with its top bit set
		// would come out negative through the signed one.
		const bool bUnsigned = CastField<FUInt32Property>(Property) || CastField<FUInt64Property>(Property) || CastField<FByteProperty>(Property);
		const double AsDouble = bUnsigned ? (double)Property->GetUnsignedIntPropertyValue(Value)
			: (double)Property->GetSignedIntPropertyValue(Value);
		// For example, 9007199254740992 goes out as a plain number and 9007199254740994 as text;
		// fabs treats large negative values the same way.
		if (std::fabs(AsDouble) > MaxExactDoubleInteger)
		{
			return MakeShared<FJsonValueNumberString>(Property->GetNumericPropertyValueToString(Value));
		}
		return MakeShared<FJsonValueNumber>(AsDouble);
	}

	// Tries the leaf kinds in turn; UPropertyToJsonValue has already dealt with arrays and
	// structs. A null pointer means the property has no JSON form, which makes a struct export
	// fail but only drops the element from an array.
	TSharedPtr<FJsonValue> ScalarToJsonValue(FProperty* Property, const void* Value)
	{
		if (const FNumericProperty* Numeric = CastField<FNumericProperty>(Property))
		{
			return NumericToJsonValue(Numeric, Value);
		}
		if (CastField<FBoolProperty>(Property))
		{
			return MakeShared<FJsonValueBoolean>(FBoolProperty::GetPropertyValue(Value));
		}
		if (CastField<FStrProperty>(Property))
		{
			return MakeShared<FJsonValueString>(FStrProperty::GetPropertyValue(Value));
		}
		if (CastField<FNameProperty>(Property))
		{
			return MakeShared<FJsonValueString>(FNameProperty::GetPropertyValue(Value).ToString());
		}
		// Only the displayed string is written. Import builds a new text from it with FromString,
		// so a localization key does not survive the round trip.
		if (CastField<FTextProperty>(Property))
		{
			return MakeShared<FJsonValueString>(FTextProperty::GetPropertyValue(Value).ToString());
		}
		UE_LOG(LogJson, Error, TEXT("UPropertyToJsonValue - Unhandled property type '%s': %s"), *Property->GetClass()->GetName(),
			*Property->GetName());
		return TSharedPtr<FJsonValue>();
	}

	// Each nesting level that fails calls this again on the way out, so OutFailReason ends up with
	// the outermost message while the log keeps the whole chain, innermost first.
	void SetFailReason(FText* OutFailReason, const FString& Reason)
	{
		// Reason can contain property names and parser messages, so it is passed as an argument
		// and never as the format, where a percent sign would be interpreted.
		UE_LOG(LogJson, Error, TEXT("%s"), *Reason);
		if (OutFailReason)
		{
			*OutFailReason = FText::FromString(Reason);
		}
	}

	// Writes one leaf value in place. On a false return the value has not been assigned and the
	// reason has been reported.
	bool JsonValueToScalar(const TSharedPtr<FJsonValue>& JsonValue, FProperty* Property, void* OutValue, FText* OutFailReason)
	{
		if (FNumericProperty* Numeric = CastField<FNumericProperty>(Property))
		{
			if (Numeric->IsFloatingPoint())
			{
				Numeric->SetFloatingPointPropertyValue(OutValue, JsonValue->AsNumber());
			}
			else if (JsonValue->Type == EJson::String || dynamic_cast<const FJsonValueNumberString*>(JsonValue.Get()))
			{
				// Integers given as text convert from the text, so no digits are lost on the way.
				Numeric->SetNumericPropertyValueFromString(OutValue, *JsonValue->AsString());
			}
			else
			{
				// Truncated toward zero like the engine; a number no 64-bit integer can hold is refused rather
				// than cast, which would leave the field undefined.
				const double Number = JsonValue->AsNumber();
				// Written as a negated "in range" test so that NaN, which fails every comparison,
				// is refused as well. -2^63 itself passes because int64 can hold it.
				if (!(Number >= -MaxInt64Exclusive && Number < MaxInt64Exclusive))
				{
					SetFailReason(OutFailReason, FString::Printf(TEXT("JsonValueToUProperty - Number out of range for integer property %s"),
						*Property->GetName()));
					return false;
				}
				Numeric->SetIntPropertyValue(OutValue, (int64)Number);
			}
			return true;
		}
		if (CastField<FBoolProperty>(Property))
		{
			FBoolProperty::SetPropertyValue(OutValue, JsonValue->AsBool());
			return true;
		}
		if (CastField<FStrProperty>(Property))
		{
			FStrProperty::SetPropertyValue(OutValue, JsonValue->AsString());
			return true;
		}
		if (CastField<FNameProperty>(Property))
		{
			FNameProperty::SetPropertyValue(OutValue, FName(*JsonValue->AsString()));
			return true;
		}
		if (CastField<FTextProperty>(Property))
		{
			FTextProperty::SetPropertyValue(OutValue, FText::FromString(JsonValue->AsString()));
			return true;
		}
		SetFailReason(OutFailReason, FString::Printf(TEXT("JsonValueToUProperty - Unhandled property type '%s': %s"),
			*Property->GetClass()->GetName(), *Property->GetName()));
		return false;
	}

	// Replaces the whole array rather than merging into it. The old elements are gone once the
	// type check has passed, even if a later element then fails.
	bool JsonValueToArray(const TSharedPtr<FJsonValue>& JsonValue, FArrayProperty* Property, void* OutValue, int64 CheckFlags,
		int64 SkipFlags, bool bStrictMode, FText* OutFailReason, const FJsonObjectConverter::CustomImportCallback* ImportCb)
	{
		if (JsonValue->Type != EJson::Array)
		{
			SetFailReason(OutFailReason, FString::Printf(TEXT("JsonValueToUProperty - Attempted to import TArray from non-array JSON key: %s"),
				*Property->GetName()));
			return false;
		}
		const TArray<TSharedPtr<FJsonValue>>& Elements = JsonValue->AsArray();
		FScriptArrayHelper Helper(Property, OutValue);
		// Emptying first makes Resize create every slot afresh. Without it, a slot matched by a
		// JSON null would still show the element that was there before.
		Helper.EmptyValues();
		Helper.Resize(Elements.Num());
		for (int32 Index = 0; Index < Elements.Num(); ++Index)
		{
			const TSharedPtr<FJsonValue>& Element = Elements[Index];
			// A null element keeps its slot at the default value, so positions are preserved: [1,
			// null, 3] read into an integer array gives three elements, not two.
			if (Element.IsValid() && !Element->IsNull() &&
				!FJsonObjectConverter::JsonValueToUProperty(Element, Property->Inner, Helper.GetRawPtr(Index), CheckFlags, SkipFlags,
					bStrictMode, OutFailReason, ImportCb))
			{
				SetFailReason(OutFailReason, FString::Printf(TEXT("JsonValueToUProperty - Unable to deserialize array element [%d] for property %s"),
					Index, *Property->GetName()));
				return false;
			}
		}
		return true;
	}
}

// Turns a property name into its JSON key, for example "PlayerID" into "playerId". Only letter
// case changes, and import looks keys up without regard to case, so no reverse mapping is needed.
FString FJsonObjectConverter::StandardizeCase(const FString& StringIn)
{
	FString Fixed = StringIn;
	if (!Fixed.IsEmpty())
	{
		// Lowering the first letter has to come before the replacement below: a name that starts
		// with "ID" becomes "iD..." and no longer matches there. Indexing is only valid on a
		// non-empty string, hence the check.
		Fixed[0] = FChar::ToLower(Fixed[0]);
	}
	// Matches anywhere in the name, not just at its end, so every capital "ID" after the first
	// letter is changed.
	Fixed.ReplaceInline(TEXT("ID"), TEXT("Id"), ESearchCase::CaseSensitive);
	return Fixed;
}

// Exports one value of any supported kind, recursing for containers. The callback sees an array or
// struct as a whole first and, if it declines, is asked again for the elements or members inside.
TSharedPtr<FJsonValue> FJsonObjectConverter::UPropertyToJsonValue(FProperty* Property, const void* Value, int64 CheckFlags,
	int64 SkipFlags, const CustomExportCallback* ExportCb, FProperty* OuterProperty, EJsonObjectConversionFlags ConversionFlags)
{
	if (ExportCb && ExportCb->IsBound())
	{
		TSharedPtr<FJsonValue> Custom = ExportCb->Execute(Property, Value);
		// An invalid result is how the callback declines a property; it does not count as an
		// error.
		if (Custom.IsValid())
		{
			return Custom;
		}
	}
	if (FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
	{
		FScriptArrayHelper Helper(ArrayProperty, Value);
		TArray<TSharedPtr<FJsonValue>> Elements;
		Elements.Reserve(Helper.Num());
		for (int32 Index = 0; Index < Helper.Num(); ++Index)
		{
			TSharedPtr<FJsonValue> Element = UPropertyToJsonValue(ArrayProperty->Inner, Helper.GetRawPtr(Index), CheckFlags,
				SkipFlags, ExportCb, ArrayProperty, ConversionFlags);
			// An element without a JSON form is left out instead of failing the array, so the
			// result can be shorter than the source and later elements move up.
			if (Element.IsValid())
			{
				Elements.Add(MoveTemp(Element));
			}
		}
		return MakeShared<FJsonValueArray>(MoveTemp(Elements));
	}
	if (FStructProperty* StructProperty = CastField<FStructProperty>(Property))
	{
		TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		if (UStructToJsonObject(StructProperty->Struct, Value, Object, CheckFlags, SkipFlags, ExportCb, ConversionFlags))
		{
			return MakeShared<FJsonValueObject>(Object);
		}
		return TSharedPtr<FJsonValue>();
	}
	return ScalarToJsonValue(Property, Value);
}

// Adds to the map without clearing it: entries already there stay unless a property has the same
// key. When a property cannot be converted the walk stops, and the members added before it remain.
bool FJsonObjectConverter::UStructToJsonAttributes(const UStruct* StructDefinition, const void* Struct,
	TMap<FString, TSharedPtr<FJsonValue>>& OutJsonAttributes, int64 CheckFlags, int64 SkipFlags, const CustomExportCallback* ExportCb,
	EJsonObjectConversionFlags ConversionFlags)
{
	// Filled in before the walk, so nested structs receive the same default through the parameter.
	// A caller that passes any flag of its own replaces this default and must add these two if it
	// still wants them skipped. Import has no such default.
	if (SkipFlags == 0)
	{
		// Deprecated and transient properties stay out of JSON unless the caller filters by itself.
		SkipFlags = (int64)(CPF_Deprecated | CPF_Transient);
	}
	const bool bStandardize = ((int32)ConversionFlags & (int32)EJsonObjectConversionFlags::SkipStandardizeCase) == 0;
	for (TFieldIterator<FProperty> It(StructDefinition); It; ++It)
	{
		FProperty* Property = *It;
		if (IsPropertyFiltered(Property, CheckFlags, SkipFlags))
		{
			continue;
		}
		const FString Key = bStandardize ? StandardizeCase(Property->GetName()) : Property->GetName();
		TSharedPtr<FJsonValue> JsonValue = UPropertyToJsonValue(Property, Property->ContainerPtrToValuePtr<void>(Struct), CheckFlags,
			SkipFlags, ExportCb, nullptr, ConversionFlags);
		if (!JsonValue.IsValid())
		{
			UE_LOG(LogJson, Error, TEXT("UStructToJsonObject - Unhandled property type '%s' in %s"), *Property->GetName(),
				*StructDefinition->GetName());
			return false;
		}
		OutJsonAttributes.Add(Key, MoveTemp(JsonValue));
	}
	return true;
}

bool FJsonObjectConverter::UStructToJsonObject(const UStruct* StructDefinition, const void* Struct, TSharedRef<FJsonObject> OutJsonObject,
	int64 CheckFlags, int64 SkipFlags, const CustomExportCallback* ExportCb, EJsonObjectConversionFlags ConversionFlags)
{
	return UStructToJsonAttributes(StructDefinition, Struct, OutJsonObject->Values, CheckFlags, SkipFlags, ExportCb, ConversionFlags);
}

bool FJsonObjectConverter::JsonObjectToJsonString(const TSharedRef<FJsonObject>& JsonObject, FString& OutJsonString, int32 Indent,
	bool bPrettyPrint)
{
	bool bSuccess = false;
	if (bPrettyPrint)
	{
		// The print policy is a template argument of the writer, so the two layouts need writers
		// of different types and cannot share one variable.
		TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&OutJsonString, Indent);
		bSuccess = FJsonSerializer::Serialize(JsonObject, Writer);
	}
	else
	{
		TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer =
			TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&OutJsonString, Indent);
		bSuccess = FJsonSerializer::Serialize(JsonObject, Writer);
	}
	if (!bSuccess)
	{
		UE_LOG(LogJson, Warning, TEXT("JsonObjectToJsonString - Unable to write out json"));
	}
	return bSuccess;
}

// Goes through a temporary object, so OutJsonString is untouched when the struct itself cannot be
// converted.
bool FJsonObjectConverter::UStructToJsonObjectString(const UStruct* StructDefinition, const void* Struct, FString& OutJsonString,
	int64 CheckFlags, int64 SkipFlags, int32 Indent, const CustomExportCallback* ExportCb, bool bPrettyPrint)
{
	TSharedRef<FJsonObject> JsonObject = MakeShared<FJsonObject>();
	if (!UStructToJsonObject(StructDefinition, Struct, JsonObject, CheckFlags, SkipFlags, ExportCb))
	{
		UE_LOG(LogJson, Warning, TEXT("UStructToJsonObjectString - Unable to convert %s to a json object"), *StructDefinition->GetName());
		return false;
	}
	return JsonObjectToJsonString(JsonObject, OutJsonString, Indent, bPrettyPrint);
}

// Imports one value in place. Arrays and structs recurse with the same filters, strictness and
// callback; the rest is left to JsonValueToScalar.
bool FJsonObjectConverter::JsonValueToUProperty(const TSharedPtr<FJsonValue>& JsonValue, FProperty* Property, void* OutValue,
	int64 CheckFlags, int64 SkipFlags, const bool bStrictMode, FText* OutFailReason, const CustomImportCallback* ImportCb)
{
	if (!JsonValue.IsValid())
	{
		SetFailReason(OutFailReason, TEXT("JsonValueToUProperty - Invalid JSON value"));
		return false;
	}
	// Returning true means the callback has stored the value itself. On false the built-in
	// conversion runs and writes over the same memory.
	if (ImportCb && ImportCb->IsBound() && ImportCb->Execute(JsonValue, Property, OutValue))
	{
		return true;
	}
	if (FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
	{
		return JsonValueToArray(JsonValue, ArrayProperty, OutValue, CheckFlags, SkipFlags, bStrictMode, OutFailReason, ImportCb);
	}
	if (FStructProperty* StructProperty = CastField<FStructProperty>(Property))
	{
		if (JsonValue->Type != EJson::Object || !JsonValue->AsObject().IsValid())
		{
			SetFailReason(OutFailReason, FString::Printf(TEXT("JsonValueToUProperty - Attempted to import UStruct from non-object JSON key: %s"),
				*Property->GetName()));
			return false;
		}
		// The nested struct is filled where it stands, so members its JSON object does not mention
		// keep their current values.
		return JsonObjectToUStruct(JsonValue->AsObject().ToSharedRef(), StructProperty->Struct, OutValue, CheckFlags, SkipFlags,
			bStrictMode, OutFailReason, ImportCb);
	}
	return JsonValueToScalar(JsonValue, Property, OutValue, OutFailReason);
}

// Driven by the struct's properties, not by the JSON: members that match no property are ignored,
// even in strict mode.
bool FJsonObjectConverter::JsonAttributesToUStruct(const TMap<FString, TSharedPtr<FJsonValue>>& JsonAttributes,
	const UStruct* StructDefinition, void* OutStruct, int64 CheckFlags, int64 SkipFlags, const bool bStrictMode, FText* OutFailReason,
	const CustomImportCallback* ImportCb)
{
	for (TFieldIterator<FProperty> It(StructDefinition); It; ++It)
	{
		FProperty* Property = *It;
		if (IsPropertyFiltered(Property, CheckFlags, SkipFlags))
		{
			continue;
		}
		// The map's keys compare without regard to case, so "LODCount", "lODCount" and "LODCOUNT" all match.
		const TSharedPtr<FJsonValue>* JsonValue = JsonAttributes.Find(Property->GetName());
		// Strict mode asks only that the key exists. Filtered properties were passed over above
		// and are never reported as missing.
		if (!JsonValue)
		{
			if (bStrictMode)
			{
				SetFailReason(OutFailReason, FString::Printf(TEXT("JsonObjectToUStruct - Missing JSON value for property %s.%s"),
					*StructDefinition->GetName(), *Property->GetName()));
				return false;
			}
			continue;
		}
		// A JSON null counts as present, so it satisfies strict mode, yet it leaves the field as
		// it was: with Count at 5, {"count": null} succeeds and Count stays 5.
		if (JsonValue->IsValid() && !(*JsonValue)->IsNull() &&
			!JsonValueToUProperty(*JsonValue, Property, Property->ContainerPtrToValuePtr<void>(OutStruct), CheckFlags, SkipFlags,
				bStrictMode, OutFailReason, ImportCb))
		{
			SetFailReason(OutFailReason, FString::Printf(TEXT("JsonObjectToUStruct - Unable to parse %s.%s from JSON"),
				*StructDefinition->GetName(), *Property->GetName()));
			return false;
		}
	}
	return true;
}

bool FJsonObjectConverter::JsonObjectToUStruct(const TSharedRef<FJsonObject>& JsonObject, const UStruct* StructDefinition,
	void* OutStruct, int64 CheckFlags, int64 SkipFlags, const bool bStrictMode, FText* OutFailReason, const CustomImportCallback* ImportCb)
{
	return JsonAttributesToUStruct(JsonObject->Values, StructDefinition, OutStruct, CheckFlags, SkipFlags, bStrictMode,
		OutFailReason, ImportCb);
}

bool FJsonObjectConverter::JsonObjectStringToUStruct(const FString& JsonString, const UStruct* StructDefinition, void* OutStruct,
	int64 CheckFlags, int64 SkipFlags, const bool bStrictMode, FText* OutFailReason, const CustomImportCallback* ImportCb)
{
	TSharedPtr<FJsonObject> JsonObject;
	TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(JsonString);
	// The validity test also stops a parse that reports success without yielding an object,
	// because ToSharedRef below needs a valid pointer. Nothing has been written to OutStruct at
	// this point.
	if (!FJsonSerializer::Deserialize(Reader, JsonObject) || !JsonObject.IsValid())
	{
		SetFailReason(OutFailReason, FString::Printf(TEXT("JsonObjectStringToUStruct - Unable to parse json: %s"), *Reader->GetErrorMessage()));
		return false;
	}
	if (!JsonObjectToUStruct(JsonObject.ToSharedRef(), StructDefinition, OutStruct, CheckFlags, SkipFlags, bStrictMode, OutFailReason, ImportCb))
	{
		// Only logged, so OutFailReason keeps the message that names the failing property.
		UE_LOG(LogJson, Warning, TEXT("JsonObjectStringToUStruct - Unable to deserialize %s from json"), *StructDefinition->GetName());
		return false;
	}
	return true;
}
