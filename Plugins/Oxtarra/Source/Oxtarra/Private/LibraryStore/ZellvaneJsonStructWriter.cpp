/*
 * Writes a reflected struct as indented JSON text without building a tree of values first.
 * WriteObjectString opens the outer object, WriteMembers goes through the fields, and WriteValue
 * recurses into arrays and structs and leaves the rest to WriteLeaf. A null Key means the value is
 * an array element and gets no name. A property type that cannot be written makes the whole call
 * fail, and the caller's text is then left unchanged.
 */
#include "ZellvaneJsonStructWriter.h"

#include "JsonObjectConverter.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonWriter.h"
#include "UObject/UnrealType.h"

#include <cmath>

// Named so that the helpers meet no namesakes of the files they share a build batch with.
namespace ZellvaneDirectJson
{
	using FPrettyWriter = TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>;

	// Integers beyond a double's exact range keep their digits as text, as the converter keeps them.
	constexpr double ExactIntegerLimit = 9007199254740992.0;
	// What the converter leaves out when it is given no flags.
	constexpr uint64 SkippedFlags = CPF_Deprecated | CPF_Transient;

	bool WriteMembers(FPrettyWriter& Writer, const UStruct* Struct, const void* Value);

	template <typename ValueType>
	void WriteScalar(FPrettyWriter& Writer, const FString* Key, const ValueType& Value)
	{
		if (Key)
		{
			Writer.WriteValue(*Key, Value);
		}
		else
		{
			Writer.WriteValue(Value);
		}
	}

	void WriteNumber(FPrettyWriter& Writer, const FString* Key, const FNumericProperty* Property, const void* Value)
	{
		if (Property->IsFloatingPoint())
		{
			WriteScalar(Writer, Key, Property->GetFloatingPointPropertyValue(Value));
			return;
		}
		// The top half of the uint64 range would turn negative if read as signed: its largest
		// value would come out as -1 and pass the limit test below.
		const bool bUnsigned = CastField<FUInt32Property>(Property) || CastField<FUInt64Property>(Property) || CastField<FByteProperty>(Property);
		const double AsDouble = bUnsigned ? (double)Property->GetUnsignedIntPropertyValue(Value) : (double)Property->GetSignedIntPropertyValue(Value);
		if (std::fabs(AsDouble) <= ExactIntegerLimit)
		{
			WriteScalar(Writer, Key, AsDouble);
		}
		else if (Key)
		{
			// The digits come from the property, not from the double, and go out as a bare number
			// without quotes: 9007199254740994 is written this way.
			Writer.WriteRawJSONValue(*Key, Property->GetNumericPropertyValueToString(Value));
		}
		else
		{
			Writer.WriteRawJSONValue(Property->GetNumericPropertyValueToString(Value));
		}
	}

	bool WriteLeaf(FPrettyWriter& Writer, const FString* Key, FProperty* Property, const void* Value)
	{
		if (const FNumericProperty* Numeric = CastField<FNumericProperty>(Property))
		{
			WriteNumber(Writer, Key, Numeric, Value);
		}
		else if (CastField<FBoolProperty>(Property))
		{
			WriteScalar(Writer, Key, FBoolProperty::GetPropertyValue(Value));
		}
		else if (CastField<FStrProperty>(Property))
		{
			WriteScalar(Writer, Key, FStrProperty::GetPropertyValue(Value));
		}
		else if (CastField<FNameProperty>(Property))
		{
			WriteScalar(Writer, Key, FNameProperty::GetPropertyValue(Value).ToString());
		}
		else if (CastField<FTextProperty>(Property))
		{
			WriteScalar(Writer, Key, FTextProperty::GetPropertyValue(Value).ToString());
		}
		else
		{
			// Nothing is written for this property, but objects and arrays around it are still
			// open, so the writer cannot be used further.
			return false;
		}
		return true;
	}

	bool WriteValue(FPrettyWriter& Writer, const FString* Key, FProperty* Property, const void* Value)
	{
		if (FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
		{
			Key ? Writer.WriteArrayStart(*Key) : Writer.WriteArrayStart();
			FScriptArrayHelper Helper(ArrayProperty, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index)
			{
				if (!WriteValue(Writer, nullptr, ArrayProperty->Inner, Helper.GetRawPtr(Index)))
				{
					return false;
				}
			}
			Writer.WriteArrayEnd();
			return true;
		}
		if (FStructProperty* StructProperty = CastField<FStructProperty>(Property))
		{
			Key ? Writer.WriteObjectStart(*Key) : Writer.WriteObjectStart();
			// WriteMembers writes the closing brace itself, unlike the array branch, which closes
			// its own bracket.
			return WriteMembers(Writer, StructProperty->Struct, Value);
		}
		return WriteLeaf(Writer, Key, Property, Value);
	}

	// After the object's start: the members and the object's end.
	bool WriteMembers(FPrettyWriter& Writer, const UStruct* Struct, const void* Value)
	{
		// Reflection gives no two fields names equal without regard to case, so every member keeps its own key in
		// the converter's object, in field order, as here.
		for (TFieldIterator<FProperty> It(Struct); It; ++It)
		{
			FProperty* Property = *It;
			// Tested before the type is looked at, so a transient or deprecated field of an
			// unsupported type does not make the struct fail.
			if (Property->HasAnyPropertyFlags(SkippedFlags))
			{
				continue;
			}
			// The casing changes but not the letters, so FZellvaneJsonStructReader, which ignores
			// ASCII case, finds the property again.
			const FString Key = FJsonObjectConverter::StandardizeCase(Property->GetName());
			if (!WriteValue(Writer, &Key, Property, Property->ContainerPtrToValuePtr<void>(Value)))
			{
				return false;
			}
		}
		Writer.WriteObjectEnd();
		return true;
	}
}

bool FZellvaneJsonStructWriter::WriteObjectString(const UStruct* Struct, const void* Value, int32 Indent, FString& OutText)
{
	if (!Struct || !Value)
	{
		return false;
	}
	// Built in a local string, so a failure halfway never leaves partial JSON in OutText.
	FString Text;
	const TSharedRef<ZellvaneDirectJson::FPrettyWriter> Writer = ZellvaneDirectJson::FPrettyWriter::Create(&Text, Indent);
	Writer->WriteObjectStart();
	// Close comes last, as it succeeds only when each object and array that was started has been
	// ended.
	if (!ZellvaneDirectJson::WriteMembers(*Writer, Struct, Value) || !Writer->Close())
	{
		return false;
	}
	OutText = MoveTemp(Text);
	return true;
}
