/*
 * Tests the conversion between reflected structs and JSON text in both directions. Entries from
 * the fixture are written, read back and compared field by field, and hand-written texts probe
 * what a read tolerates, converts or refuses. One test passes the written file to Python, so the
 * output is also judged by a parser that shares no code with the converter.
 */
#include "EntryRecordFixture.h"
#include "JsonObjectConverter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
	bool EntriesEqual(const FTestEntry& A, const FTestEntry& B)
	{
		// With offset 0 the addresses of the entries themselves serve as the value addresses. The
		// comparison covers reflected fields alone: the round trip test passes although
		// EntryFolder differs between its two entries.
		FStructProperty Whole(TEXT("Whole"), 0, CPF_None, FTestEntry::StaticStruct());
		return Whole.Identical(&A, &B);
	}

	bool ReadEntry(const FString& Json, FTestEntry& Out)
	{
		return FJsonObjectConverter::JsonObjectStringToUStruct(Json, &Out);
	}
}

TEST(JsonObjectConverter, StandardizeCaseLowersTheFirstLetterOnly)
{
	struct FCase
	{
		const TCHAR* Name;
		const TCHAR* Key;
	};
	// PackageID shows a second rule besides the lowered first letter: "ID" becomes "Id". LODCount
	// shows that the rest of a run of capitals stays, giving lODCount.
	const FCase Cases[] = {
		{TEXT("LODCount"), TEXT("lODCount")},
		{TEXT("bHasMeshStats"), TEXT("bHasMeshStats")},
		{TEXT("FormatVersion"), TEXT("formatVersion")},
		{TEXT("Id"), TEXT("id")},
		{TEXT("PackageID"), TEXT("packageId")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_TRUE(FJsonObjectConverter::StandardizeCase(Case.Name).Equals(Case.Key, ESearchCase::CaseSensitive))
			<< UE::StandIn::FStringToUtf8(Case.Name);
	}
}

TEST(JsonObjectConverter, EveryFieldSurvivesAWriteAndRead)
{
	const FTestEntry Original = EntryRecordFixture::MakeRealisticEntry(7);
	for (const bool bPretty : {true, false})
	{
		FString Json;
		ASSERT_TRUE(FJsonObjectConverter::UStructToJsonObjectString(Original, Json, 0, 0, 4, nullptr, bPretty));
		FTestEntry Loaded;
		// Set before the read, so that it can be seen to survive it.
		Loaded.EntryFolder = TEXT("kept");
		ASSERT_TRUE(ReadEntry(Json, Loaded));
		EXPECT_TRUE(EntriesEqual(Original, Loaded)) << UE::StandIn::FStringToUtf8(Json);
		EXPECT_TRUE(Loaded.Description.Equals(Original.Description, ESearchCase::CaseSensitive));
		// With seed 7 this is 5000007002, which does not fit in 32 bits.
		EXPECT_EQ(Loaded.Files[2].SizeBytes, Original.Files[2].SizeBytes);
		EXPECT_TRUE(Loaded.EntryFolder.Equals(TEXT("kept"))) << "runtime fields are not touched by a read";
		EXPECT_FALSE(Json.Contains(TEXT("entryFolder")));
	}
}

TEST(JsonObjectConverter, ReadAcceptsOtherKeyCasingIgnoresUnknownKeysAndKeepsDefaults)
{
	FTestEntry Entry;
	// Keys match without regard to case, inside nested records too, and unknown members are passed
	// over whatever their kind.
	ASSERT_TRUE(ReadEntry(TEXT("{\"DisplayName\": \"椅子\", \"LODCOUNT\": 4, \"lodtrianglecounts\": [1, 2], ")
		TEXT("\"somethingNew\": {\"x\": 1}, \"files\": [{\"PACKAGENAME\": \"/Game/A\", \"extra\": true}], \"tags\": null}"), Entry));
	EXPECT_TRUE(Entry.DisplayName.Equals(TEXT("椅子")));
	EXPECT_EQ(Entry.LODCount, 4);
	EXPECT_EQ(Entry.LODTriangleCounts.Num(), 2);
	ASSERT_EQ(Entry.Files.Num(), 1);
	EXPECT_TRUE(Entry.Files[0].PackageName.Equals(TEXT("/Game/A")));
	EXPECT_EQ(Entry.Files[0].SizeBytes, 0);
	EXPECT_EQ(Entry.FormatVersion, 1) << "a missing key leaves the default";
	EXPECT_TRUE(Entry.Id.IsEmpty());
	EXPECT_EQ(Entry.Tags.Num(), 0) << "null leaves the default";
}

TEST(JsonObjectConverter, ScalarsConvertLikeTheEngine)
{
	FTestEntry Entry;
	// 9007199254740993 is 2^53 + 1, which a double cannot hold, so the string must reach the int64
	// field without passing through floating point. 2.9 becomes 2 here, whereas TryGetNumberField
	// rounds, as the JsonValue test shows.
	ASSERT_TRUE(ReadEntry(TEXT("{\"formatVersion\": \"7\", \"triangleCount\": 2.9, \"totalSizeBytes\": \"9007199254740993\", ")
		TEXT("\"bNanite\": 1, \"description\": 12.5, \"vertexCount\": [3], \"category\": true}"), Entry));
	EXPECT_EQ(Entry.FormatVersion, 7) << "integer fields read numeric strings";
	EXPECT_EQ(Entry.TriangleCount, 2) << "integer fields truncate";
	EXPECT_EQ(Entry.TotalSizeBytes, 9007199254740993LL);
	EXPECT_TRUE(Entry.bNanite);
	EXPECT_TRUE(Entry.Description.Equals(TEXT("12.5")));
	EXPECT_EQ(Entry.VertexCount, 0) << "a value of the wrong kind is logged and read as zero, as the engine does";
	EXPECT_TRUE(Entry.Category.Equals(TEXT("true")));
}

TEST(JsonObjectConverter, RefusesNonObjectsAndContainersOfTheWrongKind)
{
	// In order: roots that are not objects, an unclosed object, containers of the wrong kind, and
	// numbers outside the field's range. An int64 ends near 9.22e18, so -1e19 and 9.3e18 both miss
	// it. The last case sits in an array element, so a nested failure must fail the whole read. A
	// scalar field given an array does not fail; it reads as zero.
	const TCHAR* Cases[] = {
		TEXT("[]"),
		TEXT("\"entry\""),
		TEXT("42"),
		TEXT("{\"displayName\": \"x\""),
		TEXT("{\"tags\": \"chair\"}"),
		TEXT("{\"files\": {\"packageName\": \"/Game/A\"}}"),
		TEXT("{\"files\": [\"/Game/A\"]}"),
		TEXT("{\"triangleCount\": 1e300}"),
		TEXT("{\"totalSizeBytes\": -1e19}"),
		TEXT("{\"files\": [{\"sizeBytes\": 9.3e18}]}"),
	};
	for (const TCHAR* Case : Cases)
	{
		FTestEntry Entry;
		FText Reason;
		EXPECT_FALSE(FJsonObjectConverter::JsonObjectStringToUStruct(Case, &Entry, 0, 0, false, &Reason)) << UE::StandIn::FStringToUtf8(Case);
		EXPECT_FALSE(Reason.IsEmpty()) << UE::StandIn::FStringToUtf8(Case);
	}
}

TEST(JsonObjectConverter, StrictModeWantsEveryField)
{
	FTestFileRecord Record;
	TSharedPtr<FJsonObject> Partial = MakeShared<FJsonObject>();
	// One of the record's five fields is present, enough for the lenient call but not for the
	// strict one.
	Partial->SetStringField(TEXT("packageName"), TEXT("/Game/A"));
	EXPECT_FALSE(FJsonObjectConverter::JsonObjectToUStruct(Partial.ToSharedRef(), &Record, 0, 0, true));
	EXPECT_TRUE(FJsonObjectConverter::JsonObjectToUStruct(Partial.ToSharedRef(), &Record, 0, 0, false));
}

TEST(JsonObjectConverter, WrittenFileParsesWithPython)
{
	if (std::system("python3 --version > /dev/null 2>&1") != 0)
	{
		GTEST_SKIP() << "python3 is not installed";
	}
	// A writable array, because mkdtemp replaces the X characters in place.
	char Folder[] = "/tmp/oxtarra-json-XXXXXX";
	ASSERT_NE(mkdtemp(Folder), nullptr);
	const std::string Path = std::string(Folder) + "/entry.json";
	const FTestEntry Entry = EntryRecordFixture::MakeRealisticEntry(3);
	FString Json;
	ASSERT_TRUE(FJsonObjectConverter::UStructToJsonObjectString(Entry, Json, 0, 0, 4));
	{
		std::ofstream File(Path, std::ios::binary);
		File << UE::StandIn::FStringToUtf8(Json);
	}
	// Backslashes pass through two languages: '\\x07' here is '\x07' to Python, the bell
	// character, and 'C:\\\\Temp' ends up as C:\Temp. The expected values follow from seed 3:
	// 5000000000 + 3 * 1000 + 0 is 5000003000, and an odd seed gives bNanite false. A failed
	// assert makes Python exit with a nonzero status.
	const std::string Script =
		"import json,sys\n"
		"d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
		"assert list(d)[0]=='formatVersion' and list(d)[-1]=='files' and len(d)==30, list(d)\n"
		"assert d['displayName']=='SM_Chair_3 椅子 \"Deluxe\"', d['displayName']\n"
		"assert '\\x07' in d['description'] and 'C:\\\\Temp' in d['description']\n"
		"assert d['files'][0]['sizeBytes']==5000003000 and d['lODCount']==3 and d['bNanite'] is False\n";
	const std::string ScriptPath = std::string(Folder) + "/check.py";
	{
		std::ofstream File(ScriptPath, std::ios::binary);
		File << Script;
	}
	const int Result = std::system(("python3 '" + ScriptPath + "' '" + Path + "'").c_str());
	std::remove(Path.c_str());
	std::remove(ScriptPath.c_str());
	// rmdir removes empty folders alone, so both files have to go first.
	rmdir(Folder);
	EXPECT_EQ(Result, 0) << "Python's json module accepts the text and reads the same values";
}
