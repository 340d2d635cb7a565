/*
 * Checks what the reflection data of the test structs reports and how it works on raw memory. The
 * macros at the top tie each struct to a script path and a field list; the tests then fetch the
 * struct object and handle instances through properties and addresses instead of member names.
 * Expected values come from the compiler, through sizeof and offsetof, or from the defaults in the
 * header.
 */
#include "StructReflectionTestTypes.h"

#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

IMPLEMENT_STRUCT_REFLECTION(FReflectionTestInner, "/Script/StandInTests.ReflectionTestInner",
	REFLECT_FIELD(Label),
	REFLECT_FIELD(Size));

// The fields stand in declaration order, because the first test walks them in step with its table.
// RuntimeOnly is not listed, so looking it up must give null, and Caption is the one field with a
// flag.
IMPLEMENT_STRUCT_REFLECTION(FReflectionTestRecord, "/Script/StandInTests.ReflectionTestRecord",
	REFLECT_FIELD(Count),
	REFLECT_FIELD(bEnabled),
	REFLECT_FIELD(Title),
	REFLECT_FIELD(Numbers),
	REFLECT_FIELD(Words),
	REFLECT_FIELD(Single),
	REFLECT_FIELD(Items),
	REFLECT_FIELD(Ratio),
	REFLECT_FIELD(Scale),
	REFLECT_FIELD(Tag),
	REFLECT_FIELD_FLAGS(Caption, CPF_Transient),
	REFLECT_FIELD(Byte));

IMPLEMENT_STRUCT_REFLECTION(FReflectionTestOldRecord, "/Script/StandInTests.ReflectionTestOldRecord",
	REFLECT_FIELD(Count),
	REFLECT_FIELD(Title));

namespace
{
	// One row of the expected table: property name, name of the property class, byte offset in the
	// struct.
	struct FExpectedField
	{
		const TCHAR* Name;
		const TCHAR* Type;
		SIZE_T Offset;
	};
}

TEST(StructReflection, DescribesFieldsInDeclarationOrderWithTypesAndOffsets)
{
	UScriptStruct* Struct = FReflectionTestRecord::StaticStruct();
	ASSERT_NE(Struct, nullptr);
	// All three ways of asking must give the same object, since code compares struct pointers
	// rather than names.
	EXPECT_EQ(Struct, StaticStruct<FReflectionTestRecord>());
	EXPECT_EQ(Struct, TBaseStructure<FReflectionTestRecord>::Get());
	// The reflected name drops the F prefix, the path puts the package in front of it, and the C++
	// name keeps the prefix.
	EXPECT_TRUE(Struct->GetName().Equals(TEXT("ReflectionTestRecord")));
	EXPECT_TRUE(Struct->GetPathName().Equals(TEXT("/Script/StandInTests.ReflectionTestRecord")));
	EXPECT_TRUE(Struct->GetStructCPPName().Equals(TEXT("FReflectionTestRecord")));
	EXPECT_EQ(Struct->GetStructureSize(), (int32)sizeof(FReflectionTestRecord));

	const FExpectedField Expected[] = {
		{TEXT("Count"), TEXT("IntProperty"), offsetof(FReflectionTestRecord, Count)},
		{TEXT("bEnabled"), TEXT("BoolProperty"), offsetof(FReflectionTestRecord, bEnabled)},
		{TEXT("Title"), TEXT("StrProperty"), offsetof(FReflectionTestRecord, Title)},
		{TEXT("Numbers"), TEXT("ArrayProperty"), offsetof(FReflectionTestRecord, Numbers)},
		{TEXT("Words"), TEXT("ArrayProperty"), offsetof(FReflectionTestRecord, Words)},
		{TEXT("Single"), TEXT("StructProperty"), offsetof(FReflectionTestRecord, Single)},
		{TEXT("Items"), TEXT("ArrayProperty"), offsetof(FReflectionTestRecord, Items)},
		{TEXT("Ratio"), TEXT("DoubleProperty"), offsetof(FReflectionTestRecord, Ratio)},
		{TEXT("Scale"), TEXT("FloatProperty"), offsetof(FReflectionTestRecord, Scale)},
		{TEXT("Tag"), TEXT("NameProperty"), offsetof(FReflectionTestRecord, Tag)},
		{TEXT("Caption"), TEXT("TextProperty"), offsetof(FReflectionTestRecord, Caption)},
		{TEXT("Byte"), TEXT("ByteProperty"), offsetof(FReflectionTestRecord, Byte)},
	};
	int32 Index = 0;
	for (TFieldIterator<FProperty> It(Struct); It; ++It, ++Index)
	{
		// Fatal on purpose of the table's bounds: a surplus reflected field would make the next
		// lines read past its end. Missing fields are caught by the count after the loop.
		ASSERT_LT(Index, UE_ARRAY_COUNT(Expected));
		EXPECT_TRUE(It->GetName().Equals(Expected[Index].Name)) << "field " << Index;
		EXPECT_TRUE(It->GetClass()->GetName().Equals(Expected[Index].Type)) << "field " << Index;
		EXPECT_EQ((SIZE_T)It->GetOffset_ForInternal(), Expected[Index].Offset) << "field " << Index;
	}
	EXPECT_EQ(Index, UE_ARRAY_COUNT(Expected));

	const FArrayProperty* Items = CastField<FArrayProperty>(Struct->FindPropertyByName(TEXT("items")));
	ASSERT_NE(Items, nullptr) << "lookup by name ignores case";
	const FStructProperty* Inner = CastField<FStructProperty>(Items->Inner);
	ASSERT_NE(Inner, nullptr);
	EXPECT_EQ(Inner->Struct, FReflectionTestInner::StaticStruct());
	// A cast to the wrong property class gives null, so the result can be used as a type test.
	EXPECT_EQ(CastField<FStrProperty>(Items->Inner), nullptr);
	EXPECT_TRUE(Struct->FindPropertyByName(TEXT("Caption"))->HasAnyPropertyFlags(CPF_Transient));
	EXPECT_EQ(Struct->FindPropertyByName(TEXT("RuntimeOnly")), nullptr);
}

// Nothing in the test registers the structs first, so the lookups must already succeed when its
// body runs. An unknown path gives null.
TEST(StructReflection, RegistersUnderItsScriptPathAtStartUp)
{
	EXPECT_EQ(UE::StandIn::FindScriptStructByPath(TEXT("/Script/StandInTests.ReflectionTestInner")), FReflectionTestInner::StaticStruct());
	EXPECT_EQ(UE::StandIn::FindScriptStructByName(TEXT("ReflectionTestOldRecord")), FReflectionTestOldRecord::StaticStruct());
	EXPECT_EQ(UE::StandIn::FindScriptStructByPath(TEXT("/Script/StandInTests.Nothing")), nullptr);
}

TEST(StructReflection, StructOperationsUseTheTypesDefaultsAndCopy)
{
	UScriptStruct* Struct = FReflectionTestRecord::StaticStruct();
	// Plain bytes with the struct's alignment, holding no object until InitializeStruct builds
	// one. The compiler runs no destructor for them, so DestroyStruct has to end the test or the
	// strings and arrays would leak.
	alignas(FReflectionTestRecord) uint8 Storage[sizeof(FReflectionTestRecord)];
	Struct->InitializeStruct(Storage);
	FReflectionTestRecord& Record = *reinterpret_cast<FReflectionTestRecord*>(Storage);
	EXPECT_EQ(Record.Count, 7);
	EXPECT_EQ(Record.Single.Size, -1);

	FReflectionTestRecord Source;
	Source.Title = TEXT("copied");
	Source.Items.AddDefaulted(2);
	Source.Items[1].Label = TEXT("second");
	Struct->CopyScriptStruct(Storage, &Source);
	EXPECT_TRUE(Record.Title.Equals(TEXT("copied")));
	ASSERT_EQ(Record.Items.Num(), 2);
	EXPECT_TRUE(Record.Items[1].Label.Equals(TEXT("second")));

	// Identical takes the addresses of two values and compares their contents: equal after the
	// copy, different once one label changes.
	FStructProperty* AsProperty = CastField<FStructProperty>(FReflectionTestRecord::StaticStruct()->FindPropertyByName(TEXT("Single")));
	EXPECT_TRUE(AsProperty->Identical(&Source.Single, &Record.Single));
	Record.Single.Label = TEXT("changed");
	EXPECT_FALSE(AsProperty->Identical(&Source.Single, &Record.Single));

	// Clearing empties the fields but leaves a live object, so Record may still be read here.
	// After DestroyStruct it may not.
	Struct->ClearScriptStruct(Storage);
	EXPECT_TRUE(Record.Title.IsEmpty());
	EXPECT_EQ(Record.Items.Num(), 0);
	Struct->DestroyStruct(Storage);
}

// The helper edits the array inside Record through its address, so each change shows in
// Record.Items. Added elements must be constructed rather than zeroed, which is why Size is
// expected to be -1.
TEST(StructReflection, ArrayHelperResizesWithDefaultElements)
{
	FReflectionTestRecord Record;
	FArrayProperty* Items = CastField<FArrayProperty>(FReflectionTestRecord::StaticStruct()->FindPropertyByName(TEXT("Items")));
	FScriptArrayHelper Helper(Items, Items->ContainerPtrToValuePtr<void>(&Record));
	Helper.Resize(3);
	ASSERT_EQ(Record.Items.Num(), 3);
	EXPECT_EQ(Record.Items[2].Size, -1);
	// Both addresses are taken after the resize, because growing an array may move its elements.
	EXPECT_EQ(Helper.GetRawPtr(1), reinterpret_cast<uint8*>(&Record.Items[1]));
	Helper.EmptyValues();
	EXPECT_EQ(Record.Items.Num(), 0);
}
