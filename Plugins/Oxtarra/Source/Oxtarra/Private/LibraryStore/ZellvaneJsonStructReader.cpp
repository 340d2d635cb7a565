/*
 * Fills a reflected struct from a stream of JSON notations by recursion. ReadObject checks for the
 * opening brace and hands over to ReadMembers, which matches each key to a property; ReadValue
 * then picks the reading by property type and goes back into ReadMembers for nested structs or
 * through ReadArray for lists. A false at any depth is passed straight up, with the values stored
 * so far left in place.
 */
#include "ZellvaneJsonStructReader.h"

#include "UObject/UnrealType.h"

namespace
{
	// Numbers at or beyond this may have come from integer text the converter keeps as digits.
	constexpr double ExactIntegerLimit = 9007199254740992.0;
	// The properties a struct's members were matched to are kept as bits.
	constexpr size_t MaxProperties = 64;

	bool ReadMembers(TJsonReader<UTF8CHAR>& Reader, const UStruct* Struct, void* OutStruct);

	// Folds only A to Z, so a letter outside ASCII matches only itself; ReadMembers allows for
	// this when a key finds no property.
	bool EqualsIgnoringAsciiCase(const FString& Key, const FString& Name)
	{
		const int32 Len = Key.Len();
		if (Len != Name.Len())
		{
			return false;
		}
		const TCHAR* A = *Key;
		const TCHAR* B = *Name;
		for (int32 Index = 0; Index < Len; ++Index)
		{
			TCHAR X = A[Index];
			TCHAR Y = B[Index];
			X = (X >= 'A' && X <= 'Z') ? X + ('a' - 'A') : X;
			Y = (Y >= 'A' && Y <= 'Z') ? Y + ('a' - 'A') : Y;
			if (X != Y)
			{
				return false;
			}
		}
		return true;
	}

	bool IsAscii(const FString& Text)
	{
		for (const TCHAR C : Text)
		{
			if (C >= 0x80)
			{
				return false;
			}
		}
		return true;
	}

	// Members usually come in declaration order, so the search starts after the last match.
	int32 FindProperty(const std::vector<std::unique_ptr<FProperty>>& Properties, const FString& Key, int32 Hint)
	{
		// Hint may equal Num after a match on the last property; the remainder wraps it to 0. With
		// no properties the loop never runs, so nothing is divided by zero.
		const int32 Num = (int32)Properties.size();
		for (int32 Step = 0; Step < Num; ++Step)
		{
			const int32 Index = (Hint + Step) % Num;
			if (EqualsIgnoringAsciiCase(Key, Properties[(size_t)Index]->GetName()))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	// ReadNext has already consumed a plain value whole; only an object or array still has content
	// to pass over.
	void SkipValue(TJsonReader<UTF8CHAR>& Reader, EJsonNotation Notation)
	{
		if (Notation == EJsonNotation::ObjectStart)
		{
			Reader.SkipObject();
		}
		else if (Notation == EJsonNotation::ArrayStart)
		{
			Reader.SkipArray();
		}
	}

	bool ReadNumber(const TJsonReader<UTF8CHAR>& Reader, const FNumericProperty* Property, void* Value)
	{
		const double Number = Reader.GetValueAsNumber();
		// Written as a negated range so that NaN is refused too. The limit itself is excluded
		// because 9007199254740993 also reads as 9007199254740992 once it is a double.
		if (!(Number > -ExactIntegerLimit && Number < ExactIntegerLimit))
		{
			return false;
		}
		if (Property->IsFloatingPoint())
		{
			Property->SetFloatingPointPropertyValue(Value, Number);
		}
		else
		{
			// The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2; the range check above
			// keeps it within int64.
			Property->SetIntPropertyValue(Value, (int64)Number);
		}
		return true;
	}

	bool ReadValue(TJsonReader<UTF8CHAR>& Reader, EJsonNotation Notation, FProperty* Property, void* Value);

	// Null elements stay default-constructed, as the converter leaves them.
	bool ReadArray(TJsonReader<UTF8CHAR>& Reader, FArrayProperty* Property, void* Value)
	{
		FScriptArrayHelper Helper(Property, Value);
		Helper.EmptyValues();
		EJsonNotation Notation;
		while (Reader.ReadNext(Notation))
		{
			if (Notation == EJsonNotation::ArrayEnd)
			{
				return true;
			}
			// The element is added before the null test, so [1, null, 3] keeps three elements and
			// their positions.
			const int32 Index = Helper.AddValue();
			if (Notation != EJsonNotation::Null && !ReadValue(Reader, Notation, Property->Inner, Helper.GetRawPtr(Index)))
			{
				return false;
			}
		}
		// The notations ran out before the array's end, so the document is cut short or malformed.
		return false;
	}

	bool ReadValue(TJsonReader<UTF8CHAR>& Reader, EJsonNotation Notation, FProperty* Property, void* Value)
	{
		if (FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
		{
			return Notation == EJsonNotation::ArrayStart && ReadArray(Reader, ArrayProperty, Value);
		}
		if (FStructProperty* StructProperty = CastField<FStructProperty>(Property))
		{
			return Notation == EJsonNotation::ObjectStart && ReadMembers(Reader, StructProperty->Struct, Value);
		}
		if (CastField<FStrProperty>(Property) && Notation == EJsonNotation::String)
		{
			FStrProperty::SetPropertyValue(Value, Reader.GetValueAsString());
			return true;
		}
		if (CastField<FBoolProperty>(Property) && Notation == EJsonNotation::Boolean)
		{
			FBoolProperty::SetPropertyValue(Value, Reader.GetValueAsBoolean());
			return true;
		}
		if (const FNumericProperty* Numeric = CastField<FNumericProperty>(Property))
		{
			return Notation == EJsonNotation::Number && ReadNumber(Reader, Numeric, Value);
		}
		// Reached by property types not handled above, and by a string or boolean property given
		// another kind of value.
		return false;
	}

	// After the object's start: reads members up to and with its end.
	bool ReadMembers(TJsonReader<UTF8CHAR>& Reader, const UStruct* Struct, void* OutStruct)
	{
		const std::vector<std::unique_ptr<FProperty>>& Properties = Struct->GetPropertiesInOrder();
		if (Properties.size() > MaxProperties)
		{
			return false;
		}
		uint64 Seen = 0;
		int32 Hint = 0;
		EJsonNotation Notation;
		while (Reader.ReadNext(Notation))
		{
			if (Notation == EJsonNotation::ObjectEnd)
			{
				return true;
			}
			const FString& Key = Reader.GetIdentifier();
			const int32 Index = FindProperty(Properties, Key, Hint);
			if (Index == INDEX_NONE)
			{
				// A non-ASCII key may still match under a fuller case rule than the one used here,
				// so it cannot be called unknown.
				if (!IsAscii(Key))
				{
					return false;
				}
				SkipValue(Reader, Notation);
				continue;
			}
			const uint64 Bit = (uint64)1 << Index;
			// Keys differing only in case share a bit, so "Id" followed by "id" is declined. A
			// null member sets its bit as well.
			if ((Seen & Bit) != 0)
			{
				return false;
			}
			Seen |= Bit;
			Hint = Index + 1;
			FProperty* Property = Properties[(size_t)Index].get();
			if (Notation != EJsonNotation::Null && !ReadValue(Reader, Notation, Property, Property->ContainerPtrToValuePtr<void>(OutStruct)))
			{
				return false;
			}
		}
		return false;
	}
}

bool FZellvaneJsonStructReader::ReadObject(TJsonReader<UTF8CHAR>& Reader, const UStruct* Struct, void* OutStruct)
{
	EJsonNotation Notation;
	// A null Struct is refused before the reader is advanced.
	return Struct && Reader.ReadNext(Notation) && Notation == EJsonNotation::ObjectStart && ReadMembers(Reader, Struct, OutStruct);
}
