/*
 * Reads and writes named fields in the Values map of a JSON object. The TryGet methods answer
 * false, or an empty pointer, for a field that is absent or does not convert, while the plain Get
 * methods go through GetField and the As conversions of FJsonValue. Setters wrap a plain value in
 * the matching value class and replace what the name held before. An entry may hold an empty
 * pointer, which the lookups here treat as absent; a JSON null is a real value object and counts
 * as present.
 */
#include "Dom/JsonObject.h"

namespace
{
	// The type of OutNumber picks the TryGetNumber overload, so rounding and range rules are those
	// of the value class. A missing field leaves OutNumber untouched.
	template <typename NumberType>
	bool TryGetNumberFieldAs(const FJsonObject& Object, const FString& FieldName, NumberType& OutNumber)
	{
		const TSharedPtr<FJsonValue> Field = Object.TryGetField(FieldName);
		return Field.IsValid() && Field->TryGetNumber(OutNumber);
	}
}

TSharedPtr<FJsonValue> FJsonObject::GetNullValue()
{
	return MakeShared<FJsonValueNull>();
}

// A missing name and a name holding an empty pointer look the same to the caller: both give an
// empty pointer.
TSharedPtr<FJsonValue> FJsonObject::TryGetField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() ? *Field : TSharedPtr<FJsonValue>();
}

bool FJsonObject::HasField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid();
}

// Stores the pointer itself, so the value is shared with the caller. An empty pointer is stored
// too, and HasField then answers false for that name.
void FJsonObject::SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value)
{
	Values.Add(FieldName, Value);
}

void FJsonObject::RemoveField(const FString& FieldName)
{
	Values.Remove(FieldName);
}

// EJson::None asks for no particular type and leaves the conversion to AsNumber, so a string field
// holding "12" reads as 12.
double FJsonObject::GetNumberField(const FString& FieldName) const
{
	return GetField<EJson::None>(FieldName)->AsNumber();
}

int32 FJsonObject::GetIntegerField(const FString& FieldName) const
{
	int32 Number = 0;
	const TSharedPtr<FJsonValue> Field = GetField<EJson::None>(FieldName);
	// The direct conversion rounds and checks the range, so 2.5 gives 3. What it refuses goes to
	// AsNumber, which logs an error and gives 0 when the value is no number at all.
	if (!Field->TryGetNumber(Number))
	{
		Number = (int32)Field->AsNumber();
	}
	return Number;
}

bool FJsonObject::TryGetNumberField(const FString& FieldName, float& OutNumber) const { return TryGetNumberFieldAs(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, double& OutNumber) const { return TryGetNumberFieldAs(*this, FieldName, OutNumber); }
// Narrow targets are checked for range, not cut down: 200 fails for int8, whose top is 127, but
// succeeds for uint8.
bool FJsonObject::TryGetNumberField(const FString& FieldName, int8& OutNumber) const { return TryGetNumberFieldAs(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, int16& OutNumber) const { return TryGetNumberFieldAs(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, int32& OutNumber) const { return TryGetNumberFieldAs(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, int64& OutNumber) const { return TryGetNumberFieldAs(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, uint8& OutNumber) const { return TryGetNumberFieldAs(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, uint16& OutNumber) const { return TryGetNumberFieldAs(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, uint32& OutNumber) const { return TryGetNumberFieldAs(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(const FString& FieldName, uint64& OutNumber) const { return TryGetNumberFieldAs(*this, FieldName, OutNumber); }

void FJsonObject::SetNumberField(const FString& FieldName, double Number)
{
	Values.Add(FieldName, MakeShared<FJsonValueNumber>(Number));
}

FString FJsonObject::GetStringField(const FString& FieldName) const
{
	return GetField<EJson::None>(FieldName)->AsString();
}

bool FJsonObject::TryGetStringField(const FString& FieldName, FString& OutString) const
{
	const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
	return Field.IsValid() && Field->TryGetString(OutString);
}

// Appends to OutArray without clearing it first. If the third element does not convert, the result
// is false but the first two are already in the array, so its content counts only when this
// returns true. Elements need only convert to text: a number such as 1 is accepted.
bool FJsonObject::TryGetStringArrayField(const FString& FieldName, TArray<FString>& OutArray) const
{
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	if (!TryGetArrayField(FieldName, Array))
	{
		return false;
	}
	for (const TSharedPtr<FJsonValue>& Element : *Array)
	{
		FString Text;
		if (!Element.IsValid() || !Element->TryGetString(Text))
		{
			return false;
		}
		OutArray.Add(MoveTemp(Text));
	}
	return true;
}

void FJsonObject::SetStringField(const FString& FieldName, const FString& StringValue)
{
	Values.Add(FieldName, MakeShared<FJsonValueString>(StringValue));
}

bool FJsonObject::GetBoolField(const FString& FieldName) const
{
	return GetField<EJson::None>(FieldName)->AsBool();
}

bool FJsonObject::TryGetBoolField(const FString& FieldName, bool& OutBool) const
{
	const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
	return Field.IsValid() && Field->TryGetBool(OutBool);
}

void FJsonObject::SetBoolField(const FString& FieldName, bool InValue)
{
	Values.Add(FieldName, MakeShared<FJsonValueBoolean>(InValue));
}

// Looks in the map directly so that the returned reference belongs to the value the map keeps
// alive, not to a temporary pointer. It holds until the field is replaced or removed.
const TArray<TSharedPtr<FJsonValue>>& FJsonObject::GetArrayField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	if (Field && Field->IsValid() && (*Field)->Type == EJson::Array)
	{
		return (*Field)->AsArray();
	}
	return GetField<EJson::Array>(FieldName)->AsArray();
}

// On success OutArray points at the array inside the stored value; nothing is copied, so it must
// not be used after the field changes.
bool FJsonObject::TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& OutArray) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() && (*Field)->TryGetArray(OutArray);
}

void FJsonObject::SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array)
{
	Values.Add(FieldName, MakeShared<FJsonValueArray>(Array));
}

// Follows the same pattern as GetArrayField, with the same limit on how long the reference holds.
const TSharedPtr<FJsonObject>& FJsonObject::GetObjectField(const FString& FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	if (Field && Field->IsValid() && (*Field)->Type == EJson::Object)
	{
		return (*Field)->AsObject();
	}
	return GetField<EJson::Object>(FieldName)->AsObject();
}

bool FJsonObject::TryGetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>*& OutObject) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
	return Field && Field->IsValid() && (*Field)->TryGetObject(OutObject);
}

void FJsonObject::SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& JsonObject)
{
	if (JsonObject.IsValid())
	{
		Values.Add(FieldName, MakeShared<FJsonValueObject>(JsonObject));
	}
	else
	{
		// An empty object pointer becomes a JSON null, so the field still exists afterwards and
		// HasField answers true.
		Values.Add(FieldName, MakeShared<FJsonValueNull>());
	}
}

namespace
{
	// Rebuilds arrays here and objects through Duplicate, each calling back into the other, so
	// nested containers are new at every depth. Changing a copied array or object therefore leaves
	// the source alone.
	TSharedPtr<FJsonValue> DuplicateValue(const TSharedPtr<FJsonValue>& Source)
	{
		if (!Source.IsValid())
		{
			return Source;
		}
		if (Source->Type == EJson::Array)
		{
			TArray<TSharedPtr<FJsonValue>> Elements;
			for (const TSharedPtr<FJsonValue>& Element : Source->AsArray())
			{
				Elements.Add(DuplicateValue(Element));
			}
			return MakeShared<FJsonValueArray>(MoveTemp(Elements));
		}
		// An object value with no object inside has nothing to copy and falls through to be shared
		// like a scalar.
		if (Source->Type == EJson::Object && Source->AsObject().IsValid())
		{
			TSharedPtr<FJsonObject> Copy = MakeShared<FJsonObject>();
			FJsonObject::Duplicate(Source->AsObject(), Copy);
			return MakeShared<FJsonValueObject>(Copy);
		}
		// Scalars are never changed in place, so sharing them is a copy.
		return Source;
	}
}

// Merges rather than replaces: copying {a: 1} into {a: 0, b: 2} gives {a: 1, b: 2}. Dest must be a
// different object from Source, because the loop adds to one map while walking the other. If
// either is empty nothing happens.
void FJsonObject::Duplicate(const TSharedPtr<FJsonObject>& Source, const TSharedPtr<FJsonObject>& Dest)
{
	if (!Source.IsValid() || !Dest.IsValid())
	{
		return;
	}
	for (const auto& Pair : Source->Values)
	{
		Dest->Values.Add(Pair.Key, DuplicateValue(Pair.Value));
	}
}
