/*
 * Exercises the tagged binary form of reflected structs, in which each field is stored with its
 * name, type and size. Save turns a struct into bytes and Load reads bytes into a struct, which
 * may be of another type than the one saved. The tests build on this pair: a full round trip,
 * reading between differing struct layouts, and bytes that were cut short or overwritten, which
 * must end in an archive error.
 */
#include "StructReflectionTestTypes.h"

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

#include <cstring>

// The same name as a field of FReflectionTestRecord but another type, to check that a type change is skipped.
USTRUCT()
struct FReflectionTestRetyped
{
	GENERATED_BODY()

	UPROPERTY()
	int64 Title = 99;

	// Same name and type as in the record, so its value must arrive although the two structs
	// declare Count and Title in opposite order.
	UPROPERTY()
	int32 Count = 0;
};

IMPLEMENT_STRUCT_REFLECTION(FReflectionTestRetyped, "/Script/StandInTests.ReflectionTestRetyped",
	REFLECT_FIELD(Title),
	REFLECT_FIELD(Count));

namespace
{
	// Gives each field a value other than its default, so that a field lost on the way shows up in
	// a comparison. RuntimeOnly is changed too, to prove that it does not travel.
	FReflectionTestRecord MakeFullRecord()
	{
		FReflectionTestRecord Record;
		Record.Count = -123456;
		Record.bEnabled = true;
		Record.Title = TEXT("椅子 \"quoted\" \\ back\x01 end");
		// Includes the largest int32; the word list below has an empty string between two others,
		// so a zero-length element must not end the list.
		Record.Numbers = {1, -2, 2147483647};
		Record.Words = {TEXT("a"), TEXT(""), TEXT("中文")};
		Record.Single.Label = TEXT("single");
		// This is 2^53 + 1, which a double cannot hold: a detour through floating point would give
		// 9007199254740992.
		Record.Single.Size = 9007199254740993LL;
		Record.Items.AddDefaulted(2);
		Record.Items[0].Label = TEXT("first");
		Record.Items[0].Size = 1;
		Record.Items[1].Label = TEXT("second");
		Record.Items[1].Size = -1;
		Record.Ratio = 0.1;
		Record.Scale = -3.5f;
		Record.Tag = FName(TEXT("SomeTag"));
		Record.Caption = FText::FromString(TEXT("caption"));
		Record.Byte = 250;
		Record.RuntimeOnly = TEXT("not written");
		return Record;
	}

	// Value is not const because SerializeItem takes a mutable pointer, the same call serving for
	// writing and reading. The null argument means that no defaults are supplied.
	template <typename StructType>
	TArray<uint8> Save(StructType& Value)
	{
		TArray<uint8> Bytes;
		FMemoryWriter Writer(Bytes, true);
		StructType::StaticStruct()->SerializeItem(Writer, &Value, nullptr);
		return Bytes;
	}

	// Reads into Out; true when the archive reports no error.
	template <typename StructType>
	bool Load(const uint8* Data, int64 Size, StructType& Out)
	{
		// The view reads the caller's bytes in place, so Data must stay valid until the call
		// returns.
		FMemoryReaderView Reader(Data, Size, true);
		StructType::StaticStruct()->SerializeItem(Reader, &Out, nullptr);
		return !Reader.IsError();
	}

	// Gives the first position of Needle, without its closing zero, or -1. The loop bound keeps
	// memcmp inside the array: with 10 bytes and a needle of 4 the last start is 6, and a needle
	// longer than the array is never compared.
	int64 FindBytes(const TArray<uint8>& Haystack, const char* Needle)
	{
		const int64 Length = (int64)std::strlen(Needle);
		for (int64 Index = 0; Index + Length <= Haystack.Num(); ++Index)
		{
			if (std::memcmp(Haystack.GetData() + Index, Needle, (size_t)Length) == 0)
			{
				return Index;
			}
		}
		return -1;
	}
}

TEST(TaggedStructSerialization, RoundTripsEveryFieldType)
{
	FReflectionTestRecord Original = MakeFullRecord();
	const TArray<uint8> Bytes = Save(Original);

	FReflectionTestRecord Loaded;
	ASSERT_TRUE(Load(Bytes.GetData(), Bytes.Num(), Loaded));
	// A property made by hand at offset 0, so that Identical compares two whole records in one
	// call. The checks after it pin single values exactly, the title with case respected.
	FStructProperty Whole(TEXT("Whole"), 0, CPF_None, FReflectionTestRecord::StaticStruct());
	EXPECT_TRUE(Whole.Identical(&Original, &Loaded)) << "every reflected field survives";
	EXPECT_TRUE(Loaded.Title.Equals(Original.Title, ESearchCase::CaseSensitive));
	EXPECT_EQ(Loaded.Single.Size, 9007199254740993LL);
	EXPECT_EQ(Loaded.Ratio, 0.1);
	EXPECT_TRUE(Loaded.Caption.ToString().Equals(TEXT("caption")));
	EXPECT_TRUE(Loaded.RuntimeOnly.Equals(TEXT("runtime"))) << "fields that are not reflected are neither written nor read";
}

TEST(TaggedStructSerialization, WritesFieldNamesAndTypesAsText)
{
	FReflectionTestRecord Record = MakeFullRecord();
	const TArray<uint8> Bytes = Save(Record);
	EXPECT_GE(FindBytes(Bytes, "Count"), 0);
	EXPECT_GE(FindBytes(Bytes, "IntProperty"), 0);
	EXPECT_GE(FindBytes(Bytes, "ReflectionTestInner"), 0);
	EXPECT_GE(FindBytes(Bytes, "None"), 0);
}

// Fields are matched by name and type. The full record is read into a smaller struct, a small one
// into the full record, and the full record into a struct whose Title has another type; none of
// the three may report an error.
TEST(TaggedStructSerialization, SkipsFieldsTheReaderDoesNotKnowAndKeepsDefaultsForAbsentOnes)
{
	FReflectionTestRecord Newer = MakeFullRecord();
	const TArray<uint8> NewerBytes = Save(Newer);
	FReflectionTestOldRecord Older;
	ASSERT_TRUE(Load(NewerBytes.GetData(), NewerBytes.Num(), Older));
	EXPECT_EQ(Older.Count, Newer.Count);
	EXPECT_TRUE(Older.Title.Equals(Newer.Title));

	FReflectionTestOldRecord Small;
	Small.Count = 5;
	const TArray<uint8> OlderBytes = Save(Small);
	FReflectionTestRecord Loaded;
	ASSERT_TRUE(Load(OlderBytes.GetData(), OlderBytes.Num(), Loaded));
	EXPECT_EQ(Loaded.Count, 5);
	EXPECT_EQ(Loaded.Ratio, 0.5) << "a field absent from the data keeps its default";
	EXPECT_EQ(Loaded.Single.Size, -1);

	FReflectionTestRetyped Retyped;
	ASSERT_TRUE(Load(NewerBytes.GetData(), NewerBytes.Num(), Retyped));
	EXPECT_EQ(Retyped.Title, 99) << "a field stored with another type is skipped, not misread";
	EXPECT_EQ(Retyped.Count, Newer.Count);
}

// Each proper prefix must fail, from no bytes at all up to just one byte missing, so even the end
// of the field list has to be present.
TEST(TaggedStructSerialization, RefusesEveryTruncation)
{
	FReflectionTestRecord Record = MakeFullRecord();
	const TArray<uint8> Bytes = Save(Record);
	ASSERT_GT(Bytes.Num(), 100);
	for (int32 Length = 0; Length < Bytes.Num(); ++Length)
	{
		// A copy of exactly Length bytes, so that any read past its end is caught by the address sanitizer.
		TArray<uint8> Cut(Bytes.GetData(), Length);
		FReflectionTestRecord Loaded;
		EXPECT_FALSE(Load(Cut.GetData(), Cut.Num(), Loaded)) << "truncated to " << Length << " of " << Bytes.Num() << " bytes";
	}
}

TEST(TaggedStructSerialization, RefusesOversizedCountsAndSizes)
{
	FReflectionTestRecord Record;
	Record.Numbers = {1, 2, 3};
	Record.Title = TEXT("title");
	const TArray<uint8> Bytes = Save(Record);

	struct FCorruption
	{
		const char* Description;
		const char* FollowingName;
		int32 BytesAfterName;
		int32 NewValue;
	};
	// Offsets from the end of a type text: its zero, then for the first array ("Numbers") the inner type
	// (length, "IntProperty", zero), the int32 size of the value and the element count.
	constexpr int32 ArraySizeOffset = 1 + 4 + 12;
	// 1 + 4 + 12 = 17 bytes lead to the size, where 12 is the 11 letters of IntProperty and a
	// zero; the int32 size itself takes 4 more, so the count is at 21.
	constexpr int32 ArrayCountOffset = ArraySizeOffset + 4;
	const FCorruption Cases[] = {
		{"array count far beyond the data", "ArrayProperty", ArrayCountOffset, 0x7FFFFFFF},
		{"negative array count", "ArrayProperty", ArrayCountOffset, -1},
		{"tag size beyond the data", "ArrayProperty", ArraySizeOffset, 0x40000000},
		{"negative tag size", "ArrayProperty", ArraySizeOffset, -5},
		{"string length beyond its tag", "StrProperty", 1 + 4, 0x00FFFFFF},
	};
	for (const FCorruption& Case : Cases)
	{
		// Each case starts from an intact copy, so the damage does not add up.
		TArray<uint8> Damaged = Bytes;
		const int64 At = FindBytes(Damaged, Case.FollowingName);
		ASSERT_GE(At, 0) << Case.Description;
		// The search finds the first use of the type name, Title for StrProperty and Numbers for
		// ArrayProperty. With ArrayProperty at 100, the count lies at 100 + 13 + 21 = 134.
		const int64 Offset = At + (int64)std::strlen(Case.FollowingName) + Case.BytesAfterName;
		ASSERT_LE(Offset + 4, Damaged.Num()) << Case.Description;
		std::memcpy(Damaged.GetData() + Offset, &Case.NewValue, 4);
		FReflectionTestRecord Loaded;
		EXPECT_FALSE(Load(Damaged.GetData(), Damaged.Num(), Loaded)) << Case.Description;
	}
}
