/*
 * Holds FZellvaneJsonStructWriter to the text that FJsonObjectConverter gives for the same struct.
 * The converter runs beside the writer and supplies the expected text, so no JSON is spelled out
 * here. One test sends a default entry and then seeded random ones through both; the other uses a
 * struct whose values sit where number and string output easily goes astray. Both sides get the
 * struct's reflection data, so a test field that is declared but not registered with REFLECT_FIELD
 * is not covered.
 */
#include "ZellvaneJsonStructWriter.h"
#include "ZellvaneTypes.h"

#include "JsonObjectConverter.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ScriptStruct.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

USTRUCT()
struct FWriterTestInner
{
	GENERATED_BODY()

	UPROPERTY()
	FString Label;

	UPROPERTY()
	TArray<double> Weights;
};

// Every kind of field the writer knows, and one the converter leaves out.
USTRUCT()
struct FWriterTestKinds
{
	GENERATED_BODY()

	UPROPERTY()
	double Ratio = 0.1;

	UPROPERTY()
	float Scale = 1.0f / 3.0f;

	UPROPERTY()
	uint8 Byte = 255;

	// Above the int32 maximum of 2147483647: read as signed, it would come out as -294967296.
	UPROPERTY()
	uint32 Unsigned = 4000000000u;

	UPROPERTY()
	uint64 Huge = 18446744073709551615ull;

	// One beyond 2^53 in size, which a double cannot hold: passed through one, it would end in 992
	// instead of 993.
	UPROPERTY()
	int64 Negative = -9007199254740993ll;

	UPROPERTY()
	FName Tag = FName(TEXT("Some_Tag"));

	UPROPERTY()
	FText Caption = FText::FromString(TEXT("标题 \"q\""));

	UPROPERTY()
	FString Skipped = TEXT("never written");

	UPROPERTY()
	FWriterTestInner Single;

	UPROPERTY()
	TArray<FWriterTestInner> Items;

	UPROPERTY()
	TArray<TArray<int32>> Nested;

	UPROPERTY()
	TArray<bool> Flags;

	UPROPERTY()
	FString IDName;
};

IMPLEMENT_STRUCT_REFLECTION(FWriterTestInner, "/Script/OxtarraTests.WriterTestInner", REFLECT_FIELD(Label), REFLECT_FIELD(Weights));
// Skipped gets its transient flag here and not at its declaration; with a plain REFLECT_FIELD it
// would count as an ordinary field.
IMPLEMENT_STRUCT_REFLECTION(FWriterTestKinds, "/Script/OxtarraTests.WriterTestKinds", REFLECT_FIELD(Ratio), REFLECT_FIELD(Scale),
	REFLECT_FIELD(Byte), REFLECT_FIELD(Unsigned), REFLECT_FIELD(Huge), REFLECT_FIELD(Negative), REFLECT_FIELD(Tag), REFLECT_FIELD(Caption),
	REFLECT_FIELD_FLAGS(Skipped, CPF_Transient), REFLECT_FIELD(Single), REFLECT_FIELD(Items), REFLECT_FIELD(Nested), REFLECT_FIELD(Flags),
	REFLECT_FIELD(IDName));

namespace
{
	// Characters a user's names and descriptions can hold: escapes, control characters, quotes, separators,
	// non-ASCII text, surrogate pairs and a lone surrogate.
	const TCHAR* const Alphabet[] = {TEXT("a"), TEXT("Z"), TEXT("0"), TEXT(" "), TEXT("\""), TEXT("\\"), TEXT("/"), TEXT("\n"),
		TEXT("\r"), TEXT("\t"), TEXT("\b"), TEXT("\f"), TEXT("\x01"), TEXT("\x1f"), TEXT("\x7f"), TEXT("é"), TEXT("椅子"),
		TEXT("😀"), TEXT("{"), TEXT("}"), TEXT("["), TEXT(":"), TEXT(","), TEXT("ID")};

	// Builds entries from one random stream. Each field draws from it in turn, so adding, removing
	// or reordering draws changes all the data that follows for the same seed.
	class FEntryMaker
	{
	public:
		explicit FEntryMaker(uint32 Seed) : Random(Seed) {}

		FZellvaneEntry Make()
		{
			FZellvaneEntry Entry;
			Entry.FormatVersion = PickInt();
			Entry.Id = Text();
			Entry.DisplayName = Text();
			Entry.Category = Text();
			Entry.Tags = Texts();
			Entry.Description = Text();
			Entry.PrimaryPackage = Text();
			Entry.PrimaryObjectPath = Text();
			Entry.PrimaryClass = Text();
			Entry.SourceProjectName = Text();
			Entry.bHasMeshStats = Coin();
			Entry.TriangleCount = PickInt();
			Entry.VertexCount = PickInt();
			Entry.LODCount = PickInt();
			for (int32 Index = Below(5); Index > 0; --Index)
			{
				Entry.LODTriangleCounts.Add(PickInt());
			}
			Entry.bNanite = Coin();
			Entry.CollisionComplexity = Text();
			Entry.LightmapType = Text();
			Entry.bRayTracing = Coin();
			Entry.SourceProjectPath = Text();
			Entry.EngineVersion = Text();
			Entry.ContentSignature = Text();
			Entry.CreatedUtc = Text();
			Entry.UpdatedUtc = Text();
			Entry.TotalSizeBytes = PickInt64();
			Entry.ThumbnailFile = Text();
			Entry.bThumbnailIsPlaceholder = Coin();
			Entry.bFavorite = Coin();
			Entry.LastUsedUtc = Text();
			for (int32 Index = Below(6); Index > 0; --Index)
			{
				Entry.Files.Add({Text(), Text(), Text(), PickInt64(), Text()});
			}
			Entry.EntryFolder = Text();
			return Entry;
		}

	private:
		// Gives 0 to Limit - 1. Limit must be above zero, as it is the divisor.
		int32 Below(int32 Limit) { return (int32)(Random() % (uint32)Limit); }
		bool Coin() { return Below(2) == 0; }

		FString Text()
		{
			const int32 Shape = Below(10);
			// Length counts picks from Alphabet, not characters, since some picks hold several.
			// One text in ten is empty, one in ten has 4000 to 5999 picks, and the rest have 0 to
			// 39.
			const int32 Length = Shape == 0 ? 0 : (Shape == 1 ? 4000 + Below(2000) : Below(40));
			FString Result;
			for (int32 Index = 0; Index < Length; ++Index)
			{
				Result += Alphabet[Below(UE_ARRAY_COUNT(Alphabet))];
			}
			if (Shape == 2)
			{
				// Added last, so no low surrogate can follow and complete the pair.
				Result.AppendChar((TCHAR)0xD800);
			}
			return Result;
		}

		TArray<FString> Texts()
		{
			TArray<FString> Result;
			for (int32 Index = Below(4); Index > 0; --Index)
			{
				Result.Add(Text());
			}
			return Result;
		}

		int32 PickInt()
		{
			const int32 Edges[] = {0, 1, -1, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::min()};
			return Coin() ? Edges[Below(UE_ARRAY_COUNT(Edges))] : (int32)Random();
		}

		int64 PickInt64()
		{
			const int64 Edges[] = {0, -1, 9007199254740992ll, 9007199254740993ll, -9007199254740993ll, std::numeric_limits<int64>::max(),
				std::numeric_limits<int64>::min()};
			// The cast binds before the shift, so the sign is kept while the size varies: a shift
			// of 39 leaves values from -2^24 to 2^24 - 1.
			return Coin() ? Edges[Below(UE_ARRAY_COUNT(Edges))] : (int64)(((uint64)Random() << 32) | Random()) >> Below(40);
		}

		std::mt19937 Random;
	};

	FString ConverterText(const UStruct* Struct, const void* Value, int32 Indent)
	{
		FString Text;
		// EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
		EXPECT_TRUE(FJsonObjectConverter::UStructToJsonObjectString(Struct, Value, Text, 0, 0, Indent, nullptr, true));
		return Text;
	}
}

TEST(JsonStructWriter, WritesEveryEntryAsTheConverterDoes)
{
	FEntryMaker Maker(20261215u);
	for (int32 Index = 0; Index < 200; ++Index)
	{
		// The default entry draws nothing from Maker, so entry N is the Nth one made; to reproduce
		// a failure, keep the seed and make the entries before it too.
		const FZellvaneEntry Entry = Index == 0 ? FZellvaneEntry() : Maker.Make();
		for (const int32 Indent : {0, 4})
		{
			FString Expected;
			ASSERT_TRUE(FJsonObjectConverter::UStructToJsonObjectString(Entry, Expected, 0, 0, Indent, nullptr, true));
			FString Written;
			ASSERT_TRUE(FZellvaneJsonStructWriter::WriteObjectString(FZellvaneEntry::StaticStruct(), &Entry, Indent, Written)) << Index;
			ASSERT_EQ(Written, Expected) << "entry " << Index << " indent " << Indent;
		}
	}
}

TEST(JsonStructWriter, WritesEveryKindOfFieldAsTheConverterDoes)
{
	FWriterTestKinds Kinds;
	// Shows that the converter itself leaves the transient field out; otherwise the comparisons
	// below would also pass if both sides wrote it.
	EXPECT_EQ(ConverterText(FWriterTestKinds::StaticStruct(), &Kinds, 0).Find(TEXT("never written")), INDEX_NONE);
	// Negative zero, a very large number and the smallest positive double test the number format
	// at its ends.
	Kinds.Items.Add({TEXT("a\"b"), {0.0, -0.0, 1e300, 5e-324, 0.1}});
	Kinds.Items.Add({TEXT(""), {}});
	Kinds.Nested = {{}, {1, -2, 3}, {std::numeric_limits<int32>::min()}};
	Kinds.Flags = {true, false};
	Kinds.Single.Weights = {std::numeric_limits<double>::infinity()};
	for (const bool bEmpty : {false, true})
	{
		const FWriterTestKinds Value = bEmpty ? FWriterTestKinds() : Kinds;
		FString Written;
		ASSERT_TRUE(FZellvaneJsonStructWriter::WriteObjectString(FWriterTestKinds::StaticStruct(), &Value, 0, Written));
		EXPECT_EQ(Written, ConverterText(FWriterTestKinds::StaticStruct(), &Value, 0));
		// Written still holds the text from the call above, so this also shows that the writer
		// replaces its output and does not append to it.
		ASSERT_TRUE(FZellvaneJsonStructWriter::WriteObjectString(FWriterTestKinds::StaticStruct(), &Value, 2, Written));
		EXPECT_EQ(Written, ConverterText(FWriterTestKinds::StaticStruct(), &Value, 2));
	}

	// A null struct or null value must return false and leave the caller's string as it was.
	FString Untouched = TEXT("as it was");
	EXPECT_FALSE(FZellvaneJsonStructWriter::WriteObjectString(nullptr, &Kinds, 0, Untouched));
	EXPECT_FALSE(FZellvaneJsonStructWriter::WriteObjectString(FWriterTestKinds::StaticStruct(), nullptr, 0, Untouched));
	EXPECT_EQ(Untouched, TEXT("as it was"));
}
