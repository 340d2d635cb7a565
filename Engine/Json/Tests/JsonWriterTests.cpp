/*
 * Pins the exact text the JSON writer produces, in the pretty and the condensed layout. Input
 * reaches it as a struct through the converter, as an object tree through the serializer, or by
 * direct writer calls; one test checks string escaping alone. Results are converted to UTF-8 and
 * compared as bytes, so a changed tab, line end or digit fails a test.
 */
#include "EntryRecordFixture.h"
#include "JsonObjectConverter.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string Utf8(const FString& Text)
	{
		return UE::StandIn::FStringToUtf8(Text);
	}

	// Lines joined with CRLF, the pretty printer's line end.
	std::string CrLfLines(std::initializer_list<const char*> Lines)
	{
		std::string Result;
		for (const char* Line : Lines)
		{
			// The separator goes before a line, so the result has no line end after the last one.
			// An empty first line would get no separator after it, so lists here start with text.
			if (!Result.empty())
			{
				Result += "\r\n";
			}
			Result += Line;
		}
		return Result;
	}
}

TEST(JsonWriter, DefaultEntryAtIndentFourGivesTheEntryFileBytes)
{
	FTestEntry Entry;
	FString Json;
	// The last argument is the starting indent. It does not move the opening brace, but members
	// sit at 4 + 1 = 5 tabs and the closing brace at 4. Keys are the field names with just the
	// first letter lowered, hence "lODCount".
	ASSERT_TRUE(FJsonObjectConverter::UStructToJsonObjectString(Entry, Json, 0, 0, 4));
	const std::string Expected = CrLfLines({
		"{",
		"\t\t\t\t\t\"formatVersion\": 1,",
		"\t\t\t\t\t\"id\": \"\",",
		"\t\t\t\t\t\"displayName\": \"\",",
		"\t\t\t\t\t\"category\": \"\",",
		"\t\t\t\t\t\"tags\": [ ],",
		"\t\t\t\t\t\"description\": \"\",",
		"\t\t\t\t\t\"primaryPackage\": \"\",",
		"\t\t\t\t\t\"primaryObjectPath\": \"\",",
		"\t\t\t\t\t\"primaryClass\": \"\",",
		"\t\t\t\t\t\"sourceProjectName\": \"\",",
		"\t\t\t\t\t\"bHasMeshStats\": false,",
		"\t\t\t\t\t\"triangleCount\": 0,",
		"\t\t\t\t\t\"vertexCount\": 0,",
		"\t\t\t\t\t\"lODCount\": 0,",
		"\t\t\t\t\t\"lODTriangleCounts\": [ ],",
		"\t\t\t\t\t\"bNanite\": false,",
		"\t\t\t\t\t\"collisionComplexity\": \"\",",
		"\t\t\t\t\t\"lightmapType\": \"\",",
		"\t\t\t\t\t\"bRayTracing\": false,",
		"\t\t\t\t\t\"sourceProjectPath\": \"\",",
		"\t\t\t\t\t\"engineVersion\": \"\",",
		"\t\t\t\t\t\"contentSignature\": \"\",",
		"\t\t\t\t\t\"createdUtc\": \"\",",
		"\t\t\t\t\t\"updatedUtc\": \"\",",
		"\t\t\t\t\t\"totalSizeBytes\": 0,",
		"\t\t\t\t\t\"thumbnailFile\": \"\",",
		"\t\t\t\t\t\"bThumbnailIsPlaceholder\": false,",
		"\t\t\t\t\t\"bFavorite\": false,",
		"\t\t\t\t\t\"lastUsedUtc\": \"\",",
		"\t\t\t\t\t\"files\": [ ]",
		"\t\t\t\t}",
	});
	EXPECT_EQ(Utf8(Json), Expected);
}

TEST(JsonWriter, NestedRecordsStringArraysAndNumberArraysLayOutAsTheEngineDoes)
{
	FTestEntry Entry;
	Entry.Tags = {TEXT("a"), TEXT("b")};
	Entry.LODTriangleCounts = {100, 50};
	// Too large for 32 bits, so a narrowed value or an exponent form would show in the text.
	Entry.TotalSizeBytes = 5000000000LL;
	// The reference points into the array's storage; adding another record could move it.
	FTestFileRecord& File = Entry.Files.AddDefaulted_GetRef();
	File.PackageName = TEXT("/Game/A");
	File.SizeBytes = 42;
	FString Json;
	ASSERT_TRUE(FJsonObjectConverter::UStructToJsonObjectString(Entry, Json, 0, 0, 0));
	const std::string Text = Utf8(Json);
	// Strings go one to a line while numbers share a single line. The leading line end and tab in
	// each search text tie the match to a member at depth one.
	EXPECT_NE(Text.find("\r\n\t\"tags\": [\r\n\t\t\"a\",\r\n\t\t\"b\"\r\n\t],\r\n"), std::string::npos) << Text;
	EXPECT_NE(Text.find("\r\n\t\"lODTriangleCounts\": [ 100, 50 ],\r\n"), std::string::npos) << Text;
	EXPECT_NE(Text.find("\r\n\t\"totalSizeBytes\": 5000000000,\r\n"), std::string::npos) << Text;
	EXPECT_NE(Text.find(CrLfLines({
		"\t\"files\": [",
		"\t\t{",
		"\t\t\t\"packageName\": \"/Game/A\",",
		"\t\t\t\"className\": \"\",",
		"\t\t\t\"relativePath\": \"\",",
		"\t\t\t\"sizeBytes\": 42,",
		"\t\t\t\"fileNameInEntry\": \"\"",
		"\t\t}",
		"\t]",
		"}"})), std::string::npos) << Text;
}

TEST(JsonWriter, EscapesOnlyWhatTheEngineEscapes)
{
	const FString Input = FString(TEXT("q\" b\\ s/ n\n r\r t\t bs\b ff\f one\x01 us\x1f 中文 é"));
	EXPECT_EQ(Utf8(EscapeJsonString(Input)), std::string("q\\\" b\\\\ s/ n\\n r\\r t\\t bs\\b ff\\f one\\u0001 us\\u001f 中文 é"));
}

TEST(JsonWriter, FormatsNumbers)
{
	struct FCase
	{
		double Value;
		const char* Expected;
	};
	// The texts agree with 17 significant digits, trailing zeros dropped: 0.1 shows its rounding
	// error, 3.0 loses its point, and 1e20 needs an exponent where 5000000000 does not.
	const FCase Cases[] = {
		{3.0, "3"},
		{-42.0, "-42"},
		{0.5, "0.5"},
		{0.1, "0.10000000000000001"},
		{1e20, "1e+20"},
		{5000000000.0, "5000000000"},
	};
	for (const FCase& Case : Cases)
	{
		// Each case needs its own string and writer, since the comparison covers the whole text,
		// such as [0.5].
		FString Json;
		TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer =
			TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Json);
		Writer->WriteArrayStart();
		Writer->WriteValue(Case.Value);
		Writer->WriteArrayEnd();
		Writer->Close();
		EXPECT_EQ(Utf8(Json), std::string("[") + Case.Expected + "]") << Case.Expected;
	}
}

TEST(JsonWriter, CondensedPolicyWritesNoWhitespace)
{
	TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	// The expected text lists the fields in the order they are set here, so it also checks that
	// insertion order is kept.
	Object->SetStringField(TEXT("Name"), TEXT("x y"));
	Object->SetNumberField(TEXT("Size"), 2);
	Object->SetArrayField(TEXT("List"), {MakeShared<FJsonValueBoolean>(true), MakeShared<FJsonValueNull>()});
	Object->SetObjectField(TEXT("Inner"), MakeShared<FJsonObject>());
	FString Json;
	ASSERT_TRUE(FJsonSerializer::Serialize(Object, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Json)));
	EXPECT_EQ(Utf8(Json), std::string("{\"Name\":\"x y\",\"Size\":2,\"List\":[true,null],\"Inner\":{}}"));
}

TEST(JsonWriter, PrettyObjectsOpenOnTheLineAfterTheirKey)
{
	TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	TSharedPtr<FJsonObject> Inner = MakeShared<FJsonObject>();
	Inner->SetBoolField(TEXT("ReadOnly"), false);
	Object->SetObjectField(TEXT("Inner"), Inner);
	// An empty object still takes a line for each brace, unlike an empty array, which stays on its
	// key's line as [ ].
	Object->SetObjectField(TEXT("Empty"), MakeShared<FJsonObject>());
	Object->SetField(TEXT("Nothing"), MakeShared<FJsonValueNull>());
	FString Json;
	ASSERT_TRUE(FJsonSerializer::Serialize(Object, TJsonWriterFactory<>::Create(&Json)));
	EXPECT_EQ(Utf8(Json), CrLfLines({
		"{",
		"\t\"Inner\":",
		"\t{",
		"\t\t\"ReadOnly\": false",
		"\t},",
		"\t\"Empty\":",
		"\t{",
		"\t},",
		"\t\"Nothing\": null",
		"}"}));
}

TEST(JsonWriter, IdentifierPrefixIntroducesTheNextValue)
{
	FString Json;
	TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&Json);
	Writer->WriteObjectStart();
	// Writes the key alone; the following call without a name, a plain value or an array start,
	// supplies its value.
	Writer->WriteIdentifierPrefix(TEXT("Count"));
	Writer->WriteValue(3);
	Writer->WriteIdentifierPrefix(TEXT("List"));
	Writer->WriteArrayStart();
	Writer->WriteValue(TEXT("x"));
	Writer->WriteArrayEnd();
	// This is 2^53 + 1, which a double cannot hold: passing through one would print a final 2
	// instead of 3.
	Writer->WriteValue(TEXT("Big"), (int64)9007199254740993LL);
	Writer->WriteObjectEnd();
	ASSERT_TRUE(Writer->Close());
	EXPECT_EQ(Utf8(Json), CrLfLines({
		"{",
		"\t\"Count\": 3,",
		"\t\"List\": [",
		"\t\t\"x\"",
		"\t],",
		"\t\"Big\": 9007199254740993",
		"}"}));
}
