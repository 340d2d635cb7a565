// The self-describing binary form of reflected structs.
//
// A struct is a sequence of tags ended by the name "None":
//     FString Name, FString Type [, FString InnerType for arrays] [, FString StructName for structs],
//     int32 Size, then Size bytes of value.
// Values: numbers in their little-endian bytes, bool as one byte 0/1, FString/FName/FText as archive
// strings, a struct as its own tag sequence, an array as an int32 count and its elements.
// Every value is read from a copy of exactly Size bytes, so a damaged value can never make the reader run
// into the next tag or past the end; a property the struct does not have (or has with another type) is
// skipped by its size, which lets older readers take newer data.

#include "UObject/ScriptStruct.h"

#include "Serialization/Archive.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/UnrealType.h"

DEFINE_LOG_CATEGORY_STATIC(LogTaggedStruct, Log, All);

namespace
{
	const TCHAR* const EndOfTagsName = TEXT("None");

	// What a tag says about its value's type; two properties are compatible when these agree.
	struct FTypeSignature
	{
		FString Type;
		FString InnerType;
		FString StructName;
	};

	FString StructNameOf(const FProperty* Property)
	{
		const FStructProperty* StructProperty = CastField<FStructProperty>(Property);
		return StructProperty ? StructProperty->Struct->GetName() : FString();
	}

	FTypeSignature SignatureOf(const FProperty* Property)
	{
		FTypeSignature Signature;
		Signature.Type = Property->GetClass()->GetName();
		if (const FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
		{
			Signature.InnerType = ArrayProperty->Inner->GetClass()->GetName();
			Signature.StructName = StructNameOf(ArrayProperty->Inner);
		}
		else
		{
			Signature.StructName = StructNameOf(Property);
		}
		return Signature;
	}

	// SignatureOf(Property) == Signature, without building the property's texts: this runs for every tag read.
	bool SignatureMatches(const FProperty* Property, const FTypeSignature& Signature)
	{
		if (!Signature.Type.Equals(Property->GetClass()->GetName()))
		{
			return false;
		}
		const FProperty* Named = Property;
		if (const FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
		{
			if (!Signature.InnerType.Equals(ArrayProperty->Inner->GetClass()->GetName()))
			{
				return false;
			}
			Named = ArrayProperty->Inner;
		}
		else if (!Signature.InnerType.IsEmpty())
		{
			return false;
		}
		const FStructProperty* StructProperty = CastField<FStructProperty>(Named);
		return StructProperty ? Signature.StructName.Equals(StructProperty->Struct->GetName()) : Signature.StructName.IsEmpty();
	}

	void SerializeSignature(FArchive& Ar, FTypeSignature& Signature)
	{
		Ar << Signature.Type;
		if (Signature.Type.Equals(TEXT("ArrayProperty")))
		{
			Ar << Signature.InnerType;
			if (Signature.InnerType.Equals(TEXT("StructProperty")))
			{
				Ar << Signature.StructName;
			}
		}
		else if (Signature.Type.Equals(TEXT("StructProperty")))
		{
			Ar << Signature.StructName;
		}
	}

	// The fewest bytes one stored element can take, to refuse counts the data cannot hold.
	int64 MinStoredSize(const FProperty* Property)
	{
		if (CastField<FNumericProperty>(Property))
		{
			return Property->ElementSize;
		}
		return CastField<FBoolProperty>(Property) ? 1 : 4;
	}

	void SerializeValue(FArchive& Ar, const FProperty* Property, void* Value);

	void SerializeArray(FArchive& Ar, const FArrayProperty* Property, void* Value)
	{
		FScriptArrayHelper Helper(Property, Value);
		int32 Count = Helper.Num();
		Ar << Count;
		if (Ar.IsLoading())
		{
			const int64 Left = Ar.TotalSize() - Ar.Tell();
			if (Ar.IsError() || Count < 0 || (int64)Count * MinStoredSize(Property->Inner) > Left)
			{
				UE_LOG(LogTaggedStruct, Log, TEXT("Array %s claims %d elements in %lld bytes"), *Property->GetName(), Count, (long long)Left);
				Ar.SetError();
				return;
			}
			Helper.EmptyValues();
			Helper.Resize(Count);
		}
		for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index)
		{
			SerializeValue(Ar, Property->Inner, Helper.GetRawPtr(Index));
		}
	}

	void SerializeBool(FArchive& Ar, const FBoolProperty* Property, void* Value)
	{
		uint8 Byte = FBoolProperty::GetPropertyValue(Value) ? 1 : 0;
		Ar << Byte;
		if (Ar.IsLoading())
		{
			if (Byte > 1)
			{
				Ar.SetError();
				return;
			}
			FBoolProperty::SetPropertyValue(Value, Byte == 1);
		}
	}

	void SerializeText(FArchive& Ar, const FTextProperty* Property, void* Value)
	{
		FString Text = FTextProperty::GetPropertyValue(Value).ToString();
		Ar << Text;
		if (Ar.IsLoading())
		{
			FTextProperty::SetPropertyValue(Value, FText::FromString(MoveTemp(Text)));
		}
	}

	void SerializeName(FArchive& Ar, const FNameProperty* Property, void* Value)
	{
		FString Text = FNameProperty::GetPropertyValue(Value).ToString();
		Ar << Text;
		if (Ar.IsLoading())
		{
			FNameProperty::SetPropertyValue(Value, FName(*Text));
		}
	}

	void SerializeValue(FArchive& Ar, const FProperty* Property, void* Value)
	{
		if (const FStructProperty* StructProperty = CastField<FStructProperty>(Property))
		{
			StructProperty->Struct->SerializeTaggedProperties(Ar, static_cast<uint8*>(Value), nullptr, nullptr);
		}
		else if (const FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
		{
			SerializeArray(Ar, ArrayProperty, Value);
		}
		else if (const FBoolProperty* BoolProperty = CastField<FBoolProperty>(Property))
		{
			SerializeBool(Ar, BoolProperty, Value);
		}
		else if (CastField<FStrProperty>(Property))
		{
			Ar << *static_cast<FString*>(Value);
		}
		else if (const FNameProperty* NameProperty = CastField<FNameProperty>(Property))
		{
			SerializeName(Ar, NameProperty, Value);
		}
		else if (const FTextProperty* TextProperty = CastField<FTextProperty>(Property))
		{
			SerializeText(Ar, TextProperty, Value);
		}
		else if (CastField<FNumericProperty>(Property))
		{
			Ar.Serialize(Value, Property->ElementSize);
		}
		else
		{
			checkf(false, TEXT("Property %s has no binary form"), *Property->GetName());
		}
	}

	void SaveTags(FArchive& Ar, const UStruct* Struct, uint8* Data)
	{
		TArray<uint8> ValueBytes;
		for (TFieldIterator<FProperty> It(Struct); It && !Ar.IsError(); ++It)
		{
			FString Name = It->GetName();
			FTypeSignature Signature = SignatureOf(*It);
			ValueBytes.Reset();
			FMemoryWriter ValueWriter(ValueBytes, Ar.IsPersistent());
			SerializeValue(ValueWriter, *It, It->ContainerPtrToValuePtr<void>(Data));
			int32 Size = ValueBytes.Num();
			Ar << Name;
			SerializeSignature(Ar, Signature);
			Ar << Size;
			Ar.Serialize(ValueBytes.GetData(), Size);
		}
		FString End(EndOfTagsName);
		Ar << End;
	}

	// One value buffer per nesting level of this thread, kept between reads: a buffer per tag cost more than
	// the values themselves. Nested structs read while an outer level's bytes are still in use.
	TArray<uint8>& ValueBufferAt(int32 Depth)
	{
		thread_local TArray<TUniquePtr<TArray<uint8>>> Buffers;
		while (Buffers.Num() <= Depth)
		{
			Buffers.Add(MakeUnique<TArray<uint8>>());
		}
		return *Buffers[Depth];
	}

	thread_local int32 ValueDepth = 0;

	// Reads one tagged value of Size bytes into the property, or refuses it.
	bool LoadTaggedValue(FArchive& Ar, const FProperty* Property, void* Value, int32 Size, bool bPersistent)
	{
		TArray<uint8>& ValueBytes = ValueBufferAt(ValueDepth);
		ValueBytes.SetNumUninitialized(Size, false);
		Ar.Serialize(ValueBytes.GetData(), Size);
		if (Ar.IsError() || !Property)
		{
			return !Ar.IsError();
		}
		FMemoryReader ValueReader(ValueBytes, bPersistent);
		++ValueDepth;
		SerializeValue(ValueReader, Property, Value);
		--ValueDepth;
		if (ValueReader.IsError() || ValueReader.Tell() != Size)
		{
			UE_LOG(LogTaggedStruct, Log, TEXT("Tagged value of %s is damaged (%d bytes, %lld read)"), *Property->GetName(), Size,
				(long long)ValueReader.Tell());
			return false;
		}
		return true;
	}

	// Tags name their property by text; going through the name table for every tag would cost more than
	// the rest of the read.
	// Tags come in the struct's field order unless the struct changed since they were written, so the field
	// after the last one found is tried first.
	const FProperty* FindPropertyByText(const UStruct* Struct, const FString& Name, int32& InOutNext)
	{
		const std::vector<std::unique_ptr<FProperty>>& Properties = Struct->GetPropertiesInOrder();
		const int32 Count = (int32)Properties.size();
		if (InOutNext >= 0 && InOutNext < Count && Properties[InOutNext]->GetName() == Name)
		{
			return Properties[InOutNext++].get();
		}
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (Properties[Index]->GetName() == Name)
			{
				InOutNext = Index + 1;
				return Properties[Index].get();
			}
		}
		return nullptr;
	}

	void LoadTags(FArchive& Ar, const UStruct* Struct, uint8* Data)
	{
		int32 NextProperty = 0;
		// Declared once: their buffers serve every tag of the struct.
		FString Name;
		FTypeSignature Signature;
		for (;;)
		{
			Ar << Name;
			if (Ar.IsError() || Name.Equals(EndOfTagsName))
			{
				return;
			}
			Signature.InnerType.Reset();
			Signature.StructName.Reset();
			int32 Size = 0;
			SerializeSignature(Ar, Signature);
			Ar << Size;
			if (Ar.IsError() || Size < 0 || !Ar.CanLoadBytes(Size))
			{
				UE_LOG(LogTaggedStruct, Log, TEXT("Tag %s of %s is cut off or has an invalid size (%d)"), *Name, *Struct->GetName(), Size);
				Ar.SetError();
				return;
			}
			const FProperty* Property = FindPropertyByText(Struct, Name, NextProperty);
			const bool bKnown = Property && SignatureMatches(Property, Signature);
			void* Value = bKnown ? const_cast<FProperty*>(Property)->ContainerPtrToValuePtr<void>(Data) : nullptr;
			if (!LoadTaggedValue(Ar, bKnown ? Property : nullptr, Value, Size, Ar.IsPersistent()))
			{
				Ar.SetError();
				return;
			}
		}
	}
}

void UStruct::SerializeTaggedProperties(FArchive& Ar, uint8* Data, UStruct* DefaultsStruct, uint8* Defaults,
	const UObject* BreakRecursionIfFullyLoad) const
{
	if (Ar.IsLoading())
	{
		LoadTags(Ar, this, Data);
	}
	else
	{
		SaveTags(Ar, this, Data);
	}
}

void UScriptStruct::SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const
{
	SerializeTaggedProperties(Ar, static_cast<uint8*>(Value), nullptr, nullptr);
}
