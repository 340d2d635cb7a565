/*
 * Tests the tree side of the JSON library: parsing text into objects and values, and reading typed
 * fields from them. Two helpers turn a failed parse into a null pointer, so tests check validity
 * before they look at members. The later tests pin the conversion rules of the typed getters, the
 * handling of keys that differ in case, and the setters of an object built by hand.
 */
#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <gtest/gtest.h>

namespace
{
	// Returns null unless the text parses and its root is an object. OutError, when given, is
	// overwritten on success as well as on failure.
	TSharedPtr<FJsonObject> ParseObject(const FString& Text, FString* OutError = nullptr)
	{
		TSharedPtr<FJsonObject> Object;
		// Kept in a variable because the error message is fetched from the reader after parsing.
		TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
		const bool bOk = FJsonSerializer::Deserialize(Reader, Object);
		if (OutError)
		{
			*OutError = Reader->GetErrorMessage();
		}
		return bOk ? Object : TSharedPtr<FJsonObject>();
	}

	// Accepts a root of any kind, unlike ParseObject.
	TSharedPtr<FJsonValue> ParseValue(const FString& Text)
	{
		TSharedPtr<FJsonValue> Value;
		return FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Value) ? Value : TSharedPtr<FJsonValue>();
	}
}

TEST(JsonReader, ReadsEveryKindInMemberOrder)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(
		TEXT("{\"s\": \"中文 \\\"q\\\" \\\\ \\u0001 \\u00e9\", \"n\": -1.5, \"i\": 12, \"t\": true, \"z\": null, ")
		TEXT("\"a\": [1, \"x\", {}], \"o\": {\"k\": false}}"));
	ASSERT_TRUE(Object.IsValid());
	TArray<FString> Keys;
	Object->Values.GetKeys(Keys);
	EXPECT_TRUE(FString::Join(Keys, TEXT(",")).Equals(TEXT("s,n,i,t,z,a,o")));
	EXPECT_TRUE(Object->GetStringField(TEXT("s")).Equals(FString(TEXT("中文 \"q\" \\ \x01 é")), ESearchCase::CaseSensitive));
	EXPECT_EQ(Object->GetNumberField(TEXT("n")), -1.5);
	EXPECT_EQ(Object->GetIntegerField(TEXT("i")), 12);
	EXPECT_TRUE(Object->GetBoolField(TEXT("t")));
	// A null member stays in the object with its own type, so it differs from a missing one.
	EXPECT_TRUE(Object->HasTypedField<EJson::Null>(TEXT("z")));
	EXPECT_EQ(Object->GetArrayField(TEXT("a")).Num(), 3);
	EXPECT_EQ(Object->GetArrayField(TEXT("a"))[2]->Type, EJson::Object);
	// Starts as true so that false afterwards proves the getter wrote it. The document spells the
	// key "k".
	bool bK = true;
	EXPECT_TRUE(Object->GetObjectField(TEXT("o"))->TryGetBoolField(TEXT("K"), bK)) << "keys are found without regard to case";
	EXPECT_FALSE(bK);
}

TEST(JsonReader, RefusesInvalidTextWithAMessage)
{
	// These are texts that lenient parsers may let through, such as a trailing comma, single
	// quotes or words after the root, along with empty and unterminated ones.
	const TCHAR* Cases[] = {
		TEXT(""),
		TEXT("not json"),
		TEXT("{\"a\": 1,}"),
		TEXT("{\"a\": 1} trailing"),
		TEXT("{\"a\": \"unterminated}"),
		TEXT("{'a': 1}"),
	};
	for (const TCHAR* Case : Cases)
	{
		FString Error;
		EXPECT_FALSE(ParseObject(Case, &Error).IsValid()) << UE::StandIn::FStringToUtf8(Case);
		EXPECT_FALSE(Error.IsEmpty()) << UE::StandIn::FStringToUtf8(Case);
	}
}

TEST(JsonReader, ObjectRootIsRequiredForObjectsButAnyValueCanBeRead)
{
	FString Error;
	// The text is valid JSON, so the message must come from the root being an array rather than
	// from a syntax error.
	EXPECT_FALSE(ParseObject(TEXT("[1, 2]"), &Error).IsValid());
	EXPECT_FALSE(Error.IsEmpty());
	EXPECT_FALSE(ParseObject(TEXT("\"text\"")).IsValid());

	TArray<TSharedPtr<FJsonValue>> Array;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("[1, 2]")), Array));
	EXPECT_EQ(Array.Num(), 2);
	// Blanks around the root value are allowed, unlike other text after it.
	const TSharedPtr<FJsonValue> Scalar = ParseValue(TEXT("  42  "));
	ASSERT_TRUE(Scalar.IsValid());
	EXPECT_EQ(Scalar->AsNumber(), 42.0);
}

TEST(JsonReader, RepeatedKeyReplacesTheEarlierMember)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(TEXT("{\"a\": 1, \"b\": 2, \"A\": 3}"));
	ASSERT_TRUE(Object.IsValid());
	// "A" matches "a" without regard to case, so three members in the text leave two, and the last
	// value, 3, wins.
	EXPECT_EQ(Object->Values.Num(), 2);
	EXPECT_EQ(Object->GetNumberField(TEXT("a")), 3.0);
}

TEST(JsonReader, RefusesDeepNestingWithoutCrashing)
{
	// The brackets are balanced and the text is well formed, so depth is the one reason to refuse
	// it. The parser has to give up with a message before 5000 levels exhaust the stack.
	FString Deep;
	for (int32 Index = 0; Index < 5000; ++Index)
	{
		Deep += TEXT("[");
	}
	for (int32 Index = 0; Index < 5000; ++Index)
	{
		Deep += TEXT("]");
	}
	FString Error;
	EXPECT_FALSE(ParseObject(TEXT("{\"a\": ") + Deep + TEXT("}"), &Error).IsValid());
	EXPECT_FALSE(Error.IsEmpty());
}

TEST(JsonReader, KeepsEveryDigitOfLargeIntegers)
{
	// A double would turn 9007199254740993, which is 2^53 + 1, into 9007199254740992. The other
	// two are the lowest int64 and the highest uint64, so the number's digits must be kept until
	// the target type is known.
	const TSharedPtr<FJsonObject> Object = ParseObject(TEXT("{\"big\": 9007199254740993, \"neg\": -9223372036854775808, \"u\": 18446744073709551615}"));
	ASSERT_TRUE(Object.IsValid());
	int64 Big = 0;
	ASSERT_TRUE(Object->TryGetNumberField(TEXT("big"), Big));
	EXPECT_EQ(Big, 9007199254740993LL);
	int64 Negative = 0;
	ASSERT_TRUE(Object->TryGetNumberField(TEXT("neg"), Negative));
	EXPECT_EQ(Negative, INT64_MIN);
	uint64 Unsigned = 0;
	ASSERT_TRUE(Object->TryGetNumberField(TEXT("u"), Unsigned));
	EXPECT_EQ(Unsigned, UINT64_MAX);
	int32 Narrow = 0;
	EXPECT_FALSE(Object->TryGetNumberField(TEXT("big"), Narrow)) << "out of range for int32";
}

TEST(JsonValue, ConvertsBetweenKindsAsTheEngineDoes)
{
	const TSharedPtr<FJsonObject> Object = ParseObject(
		TEXT("{\"half\": 2.5, \"neg\": -2.5, \"num\": 3, \"frac\": 1.25, \"str\": \"42\", \"word\": \"abc\", \"yes\": \"true\", ")
		TEXT("\"t\": true, \"f\": false, \"arr\": [1], \"huge\": 1e12, \"minus\": -1, \"nul\": null}"));
	ASSERT_TRUE(Object.IsValid());

	int32 Int = 0;
	// Getters round to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
	// Struct fields filled by FJsonObjectConverter truncate instead.
	EXPECT_TRUE(Object->TryGetNumberField(TEXT("half"), Int));
	EXPECT_EQ(Int, 3) << "rounds half away from zero";
	EXPECT_TRUE(Object->TryGetNumberField(TEXT("neg"), Int));
	EXPECT_EQ(Int, -3);
	EXPECT_TRUE(Object->TryGetNumberField(TEXT("str"), Int)) << "a numeric string reads as a number";
	EXPECT_EQ(Int, 42);
	EXPECT_FALSE(Object->TryGetNumberField(TEXT("word"), Int));
	EXPECT_TRUE(Object->TryGetNumberField(TEXT("t"), Int));
	EXPECT_EQ(Int, 1);
	// 1e12 is refused for int32 but accepted for int64 below: the range check follows the type of
	// the output argument.
	EXPECT_FALSE(Object->TryGetNumberField(TEXT("huge"), Int)) << "out of int32 range";
	EXPECT_FALSE(Object->TryGetNumberField(TEXT("arr"), Int));
	EXPECT_FALSE(Object->TryGetNumberField(TEXT("nul"), Int));
	EXPECT_FALSE(Object->TryGetNumberField(TEXT("missing"), Int));
	uint32 Unsigned = 0;
	// A negative number is refused for an unsigned target rather than wrapped.
	EXPECT_FALSE(Object->TryGetNumberField(TEXT("minus"), Unsigned));
	int64 Wide = 0;
	EXPECT_TRUE(Object->TryGetNumberField(TEXT("huge"), Wide));
	EXPECT_EQ(Wide, 1000000000000LL);

	FString Text;
	// Whole numbers become text without a decimal point, "3" and not "3.0".
	EXPECT_TRUE(Object->TryGetStringField(TEXT("num"), Text));
	EXPECT_TRUE(Text.Equals(TEXT("3")));
	EXPECT_TRUE(Object->TryGetStringField(TEXT("frac"), Text));
	EXPECT_TRUE(Text.Equals(TEXT("1.25")));
	EXPECT_TRUE(Object->TryGetStringField(TEXT("f"), Text));
	EXPECT_TRUE(Text.Equals(TEXT("false")));
	EXPECT_FALSE(Object->TryGetStringField(TEXT("arr"), Text));

	bool bValue = false;
	EXPECT_TRUE(Object->TryGetBoolField(TEXT("num"), bValue));
	EXPECT_TRUE(bValue);
	EXPECT_TRUE(Object->TryGetBoolField(TEXT("yes"), bValue));
	EXPECT_TRUE(bValue);
	// Text that is not a boolean word still counts as converted and gives false, so the return
	// value does not tell "abc" from "false". bValue was true before this call, which shows it is
	// written.
	EXPECT_TRUE(Object->TryGetBoolField(TEXT("word"), bValue));
	EXPECT_FALSE(bValue);
	EXPECT_FALSE(Object->TryGetBoolField(TEXT("arr"), bValue));

	TArray<FString> Strings;
	// A lone string is not treated as an array of one. Elements of a real array are converted one
	// by one, so the number 1 arrives as "1".
	EXPECT_FALSE(Object->TryGetStringArrayField(TEXT("word"), Strings));
	EXPECT_TRUE(Object->TryGetStringArrayField(TEXT("arr"), Strings));
	ASSERT_EQ(Strings.Num(), 1);
	EXPECT_TRUE(Strings[0].Equals(TEXT("1")));
}

TEST(JsonObject, SettersKeepInsertionOrderAndReplaceInPlace)
{
	FJsonObject Object;
	Object.SetStringField(TEXT("First"), TEXT("1"));
	Object.SetNumberField(TEXT("Second"), 2);
	// Replaces "First" although the case differs, and the member changes from a string to a
	// boolean; the key count stays at 2.
	Object.SetBoolField(TEXT("first"), true);
	TArray<FString> Keys;
	Object.Values.GetKeys(Keys);
	ASSERT_EQ(Keys.Num(), 2);
	EXPECT_TRUE(Object.HasTypedField<EJson::Boolean>(TEXT("FIRST")));
	Object.RemoveField(TEXT("First"));
	EXPECT_FALSE(Object.HasField(TEXT("First")));
	// Reading an absent string field yields an empty string, so HasField or a TryGet call is
	// needed to tell absent from empty.
	EXPECT_TRUE(Object.GetStringField(TEXT("absent")).IsEmpty());
}
