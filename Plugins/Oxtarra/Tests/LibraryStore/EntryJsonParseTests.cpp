/*
 * Runs two readers of entry JSON on one byte buffer and one starting entry and demands equal
 * results, with the converter's result as the expected one. The helpers build entries, write them
 * as JSON and split them into name and value pairs, which the tests reorder, drop, rename, repeat
 * or overwrite. Those texts go through ExpectSameOutcome, which compares the parsed flag, the
 * fields and the captured log lines. The first test instead calls the struct reader alone and
 * compares with the entry that was written, and the last one reads a file on disk and checks the
 * log.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneJsonStructReader.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTypes.h"

#include "JsonObjectConverter.h"
#include "Misc/FileHelper.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/MemoryReader.h"
#include "Testing/LogCapture.h"
#include "UObject/UnrealType.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

// The entry read straight from the bytes must be exactly what the converter makes of the same bytes (the way the
// library read every file before): the same fields, the same result, the same log lines, for written files,
// hand-made variations, wrong types, damaged, truncated and mutated texts.
namespace
{
	// Entry is kept even when bParsed is false, because the two readers must also agree on the
	// fields filled in before a text was refused.
	struct FParseOutcome
	{
		bool bParsed = false;
		FZellvaneEntry Entry;
		TArray<FString> Lines;
	};

	TArray<FString> DescribeLines(const FLogCapture& Log)
	{
		TArray<FString> Lines;
		for (const FCapturedLogLine& Line : Log.GetLines())
		{
			// Verbosity goes in as its number, between category and message. The damaged-file test
			// at the end builds one such line by hand, so a change to this format has to be made
			// there as well.
			Lines.Add(FString::Printf(TEXT("%s %d %s"), *Line.Category.ToString(), (int32)Line.Verbosity, *Line.Message));
		}
		return Lines;
	}

	TArray<uint8> ToBytes(const std::string& Text)
	{
		// The length is passed along rather than searched for, so a zero byte inside the text
		// stays part of the data.
		return TArray<uint8>((const uint8*)Text.data(), (int32)Text.size());
	}

	// How the library read "entry.json" before: the whole file as an engine string, then the converter.
	FParseOutcome ParseWithConverter(const TArray<uint8>& Bytes, const FZellvaneEntry& Start)
	{
		FParseOutcome Out;
		// Start is copied in before the parse, so a field the text leaves out keeps its starting
		// value.
		Out.Entry = Start;
		// The capture opens before the bytes are decoded, so a message logged while decoding
		// counts as well as one from the converter.
		FLogCapture Log;
		FString Text;
		FFileHelper::BufferToString(Text, Bytes.GetData(), Bytes.Num());
		Out.bParsed = FJsonObjectConverter::JsonObjectStringToUStruct(Text, &Out.Entry, 0, 0);
		Out.Lines = DescribeLines(Log);
		return Out;
	}

	FParseOutcome ParseOnePass(const TArray<uint8>& Bytes, const FZellvaneEntry& Start)
	{
		FParseOutcome Out;
		Out.Entry = Start;
		FLogCapture Log;
		Out.bParsed = FZellvaneManager::ParseEntryJson(Bytes, Out.Entry);
		Out.Lines = DescribeLines(Log);
		return Out;
	}

	// The reflected field that differs, or empty when none does.
	FString FirstDifferentField(const FZellvaneEntry& A, const FZellvaneEntry& B)
	{
		for (TFieldIterator<FProperty> It(FZellvaneEntry::StaticStruct()); It; ++It)
		{
			if (!It->Identical(It->ContainerPtrToValuePtr<void>(&A), It->ContainerPtrToValuePtr<void>(&B)))
			{
				return It->GetName();
			}
		}
		// The loop sees reflected properties only. These three are compared by hand under one
		// label, and another field without reflection would have to be added here for a difference
		// in it to show.
		if (!A.EntryFolder.Equals(B.EntryFolder, ESearchCase::CaseSensitive) || A.EntryJsonSize != B.EntryJsonSize ||
			A.EntryJsonTimestamp != B.EntryJsonTimestamp)
		{
			return TEXT("(runtime fields)");
		}
		return FString();
	}

	std::string Printable(const std::string& Text)
	{
		std::string Out;
		for (const char C : Text.substr(0, 300))
		{
			// A plain char may be signed, and a byte such as 0xc3 would then give a negative index
			// into the digit table. As unsigned it splits into 12 and 3 and prints as \xc3.
			const unsigned char U = (unsigned char)C;
			Out += (U >= 0x20 && U < 0x7f) ? std::string(1, C) : "\\x" + std::string(1, "0123456789abcdef"[U >> 4]) + "0123456789abcdef"[U & 15];
		}
		return Out;
	}

	// Checks one text from both starting entries; returns whether the converter accepted it.
	bool ExpectSameOutcome(const std::string& Text, const FZellvaneEntry& Prefilled)
	{
		const TArray<uint8> Bytes = ToBytes(Text);
		bool bAccepted = false;
		// The default start shows what a reader sets. The prefilled one shows what it leaves alone
		// or clears, which a default value would hide.
		for (const FZellvaneEntry& Start : {FZellvaneEntry(), Prefilled})
		{
			const FParseOutcome Old = ParseWithConverter(Bytes, Start);
			const FParseOutcome New = ParseOnePass(Bytes, Start);
			EXPECT_EQ(New.bParsed, Old.bParsed) << Printable(Text);
			const FString Field = FirstDifferentField(New.Entry, Old.Entry);
			EXPECT_TRUE(Field.IsEmpty()) << TCHAR_TO_UTF8(*Field) << " differs for " << Printable(Text);
			EXPECT_TRUE(FString::Join(New.Lines, TEXT("\n")).Equals(FString::Join(Old.Lines, TEXT("\n")), ESearchCase::CaseSensitive))
				<< "one pass:\n" << TCHAR_TO_UTF8(*FString::Join(New.Lines, TEXT("\n"))) << "\nconverter:\n"
				<< TCHAR_TO_UTF8(*FString::Join(Old.Lines, TEXT("\n"))) << "\nfor " << Printable(Text);
			// The second start overwrites the first, so the answer returned is the converter's for
			// the prefilled entry.
			bAccepted = Old.bParsed;
		}
		return bAccepted;
	}

	FZellvaneEntry MakeRichEntry(int32 Seed)
	{
		FZellvaneEntry Entry;
		Entry.FormatVersion = 1 + Seed % 3;
		Entry.Id = FString::Printf(TEXT("%08X00000000000000000000%04X"), 0x1234ABCD + Seed, Seed);
		// Quote, backslash and tab need escapes in JSON, and the emoji takes two UTF-16 units but
		// four UTF-8 bytes.
		Entry.DisplayName = FString::Printf(TEXT("椅子 \"Chair\" \\ %d 😀\tend"), Seed);
		Entry.Category = TEXT("Props/家具/Seats");
		Entry.Tags = {TEXT("wood"), TEXT("类型:StaticMesh"), TEXT(""), TEXT("line\nbreak \x01 control")};
		Entry.Description = TEXT("Saved from the demo project: materials, textures – and “quotes”.");
		Entry.PrimaryPackage = TEXT("/Game/Props/SM_Chair");
		Entry.PrimaryObjectPath = TEXT("/Game/Props/SM_Chair.SM_Chair");
		Entry.PrimaryClass = TEXT("StaticMesh");
		Entry.SourceProjectName = TEXT("DemoProject");
		Entry.bHasMeshStats = Seed % 2 == 0;
		Entry.TriangleCount = 123456 + Seed;
		Entry.VertexCount = -7;
		Entry.LODCount = 3;
		// The lowest int32 is spelled as a subtraction because 2147483648 does not fit an int and
		// the minus sign is not part of a literal.
		Entry.LODTriangleCounts = {123456, 60000, 2147483647, -2147483647 - 1};
		Entry.bNanite = true;
		Entry.CollisionComplexity = TEXT("CTF_UseDefault");
		Entry.LightmapType = TEXT("Default");
		Entry.bRayTracing = Seed % 3 == 0;
		Entry.SourceProjectPath = TEXT("/home/user/Projects/Demo Project/Demo.uproject");
		Entry.EngineVersion = TEXT("5.3.2-29314046+++UE5+Release-5.3");
		Entry.ContentSignature = TEXT("v1:4:deadbeef");
		Entry.CreatedUtc = TEXT("2026-01-02T03:04:05Z");
		Entry.UpdatedUtc = TEXT("2026-02-03T04:05:06Z");
		Entry.ThumbnailFile = TEXT("Thumbnails/x.png");
		Entry.bThumbnailIsPlaceholder = Seed % 2 == 1;
		Entry.bFavorite = true;
		Entry.LastUsedUtc = TEXT("2026-03-04T05:06:07Z");
		// The sizes cross the limits of number types: 4294967296 is one more than a uint32 holds,
		// and 9007199254740993 is 2^53 + 1, which a double rounds to 9007199254740992.
		const int64 Sizes[] = {0, 65536, 4294967296LL, 9007199254740993LL, -1};
		for (int32 F = 0; F < 5; ++F)
		{
			FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
			File.PackageName = FString::Printf(TEXT("/Game/Props/T_%d"), F);
			File.ClassName = F == 0 ? TEXT("StaticMesh") : TEXT("Texture2D");
			File.RelativePath = File.PackageName.RightChop(1) + (F == 4 ? TEXT(".uexp") : TEXT(".uasset"));
			File.FileNameInEntry = FString::Printf(TEXT("Textures/纹理_%d.uasset"), F);
			File.SizeBytes = Sizes[F];
		}
		Entry.TotalSizeBytes = 123456789012LL;
		return Entry;
	}

	// A starting entry unlike the defaults in every field, so that fields a text leaves out are seen kept.
	FZellvaneEntry MakePrefilledEntry()
	{
		FZellvaneEntry Entry = MakeRichEntry(7);
		Entry.DisplayName = TEXT("kept");
		Entry.Tags = {TEXT("kept")};
		// One of the five records stays, so a text's file list is read over an array that already
		// has content.
		Entry.Files.SetNum(1);
		Entry.EntryFolder = TEXT("/kept/folder");
		Entry.EntryJsonSize = 42;
		return Entry;
	}

	std::string WriteEntry(const FZellvaneEntry& Entry, bool bPretty)
	{
		FString Text;
		// EXPECT is used because a fatal ASSERT returns without a value and does not compile in a
		// function that must return one.
		EXPECT_TRUE(FJsonObjectConverter::UStructToJsonObjectString(Entry, Text, 0, 0, 4, nullptr, bPretty));
		return UE::StandIn::FStringToUtf8(Text);
	}

	using FMember = std::pair<std::string, std::string>;

	// The members of an entry as written, each value as condensed JSON text.
	std::vector<FMember> MembersOf(const FZellvaneEntry& Entry)
	{
		std::vector<FMember> Members;
		const TSharedPtr<FJsonObject> Object = FJsonObjectConverter::UStructToJsonObject(Entry);
		for (const auto& Pair : Object->Values)
		{
			const TSharedRef<FJsonObject> One = MakeShared<FJsonObject>();
			One->Values.Add(TEXT("k"), Pair.Value);
			FString Text;
			const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer =
				TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text);
			FJsonSerializer::Serialize(One, Writer);
			const std::string Condensed = UE::StandIn::FStringToUtf8(Text);
			// The wrapper {"k": takes five characters and the closing brace one. For {"k":12},
			// eight long, two characters are taken from position five, which leaves 12. This
			// relies on the condensed policy writing no spaces.
			Members.emplace_back(UE::StandIn::FStringToUtf8(Pair.Key), Condensed.substr(5, Condensed.size() - 6));
		}
		return Members;
	}

	// Names and values are joined unescaped, since they are already JSON text. A list of pairs,
	// unlike a map, can hold one name twice, which the texts with repeated members need.
	std::string Render(const std::vector<FMember>& Members)
	{
		std::string Text = "{";
		for (size_t Index = 0; Index < Members.size(); ++Index)
		{
			Text += (Index ? ", \"" : "\"") + Members[Index].first + "\": " + Members[Index].second;
		}
		return Text + "}";
	}

	std::string Upper(std::string Text)
	{
		for (char& C : Text)
		{
			C = (C >= 'a' && C <= 'z') ? (char)(C - 'a' + 'A') : C;
		}
		return Text;
	}

	// Values of every kind, several of them wrong for any one field.
	const char* const OddValues[] = {
		"null", "\"text\"", "\"12\"", "\"\"", "12", "12.7", "-3.9", "0", "-0", "1e3", "true", "false", "[]", "[1, \"a\"]", "[null]",
		"{}", "[{}]", "[null, {\"packageName\": \"p\"}]", "[{\"packageName\": 5}]", "[{\"sizeBytes\": \"77\"}]",
		"[{\"SIZEBYTES\": 77, \"sizeBytes\": 78}]", "[{\"sizeBytes\": 1.5e3, \"unknown\": [1]}]", "[[\"nested\"]]",
		"9007199254740991", "9007199254740992", "9007199254740993", "-9007199254740993", "1e300", "-9223372036854775808",
		"18446744073709551615", "3000000000", "-2147483649", "\"\\u4e2d\\ud83d\\ude00\"", "\"\\u0000after\"", "\"\\ud800\"",
		"\"caf\xc3\xa9\"", "[\"a\", null, \"b\"]", "[1, null, 2.9, -2.9]",
	};
}

TEST(EntryJsonParse, TheOnePassReadsEveryFileTheLibraryWrites)
{
	for (int32 Seed = 0; Seed < 4; ++Seed)
	{
		FZellvaneEntry Written = MakeRichEntry(Seed);
		// Files[3] starts with a size no double can hold exactly. A small number replaces it, so
		// that the entry read back can be compared field by field with the one written.
		Written.Files[3].SizeBytes = 1234;
		for (const bool bPretty : {true, false})
		{
			const TArray<uint8> Bytes = ToBytes(WriteEntry(Written, bPretty));
			FMemoryReaderView Archive(Bytes.GetData(), Bytes.Num());
			FZellvaneEntry Read;
			// The struct reader is called without ParseEntryJson around it, so a written file it
			// refuses shows up here directly.
			EXPECT_TRUE(FZellvaneJsonStructReader::ReadObject(*TJsonReaderFactory<UTF8CHAR>::Create(&Archive), FZellvaneEntry::StaticStruct(), &Read))
				<< "the one pass takes a written file without the converter";
			EXPECT_TRUE(FirstDifferentField(Read, Written).IsEmpty()) << TCHAR_TO_UTF8(*FirstDifferentField(Read, Written));
		}
	}
}

TEST(EntryJsonParse, GivesTheConvertersEntryAndMessagesForWrittenAndVariedFiles)
{
	const FZellvaneEntry Prefilled = MakePrefilledEntry();
	const FZellvaneEntry Rich = MakeRichEntry(1);
	const std::string Pretty = WriteEntry(Rich, true);
	// The array keeps the zero byte in the middle. The string is later built with sizeof minus
	// one, which drops only the terminator, whereas building it from the bare pointer would stop
	// at the first zero.
	const char ZeroByte[] = "{\"displayName\": \"zero \0 byte\"}";
	std::vector<std::string> Texts = {
		Pretty,
		WriteEntry(Rich, false),
		WriteEntry(FZellvaneEntry(), true),
		"\xef\xbb\xbf" + Pretty,
		"\xef\xbb\xbf\xef\xbb\xbf" + Pretty,
		"{}",
		"{\"files\": [null, {}, {\"packageName\": null}]}",
		"{\"unknown\": {\"a\": [1, {\"b\": null}]}, \"extra\": [[]], \"\xe6\x9c\xaa\xe7\x9f\xa5\": \"x\", \"displayName\": \"n\"}",
		"{\"DISPLAYNAME\": \"upper\", \"lodcount\": 3, \"Id\": \"abc\"}",
		"{\"displayName\": \"first\", \"displayName\": \"second\"}",
		"{\"displayName\": \"first\", \"DisplayName\": null}",
		"{\"tags\": 5, \"tags\": [\"later\"]}",
		"{\"tags\": [\"x\"], \"TAGS\": 5}",
		"{\"files\": [{\"packageName\": \"a\", \"PackageName\": \"b\"}]}",
		"{\"d\xc4\xb1splayName\": \"dotless i\"}",
		"{\"displayName\": \"\xef\xbf\xbf \xef\xbf\xbe noncharacters\"}",
		"{\"displayName\": \"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\"}",
		"{\"displayName\": \"overlong \xc0\xaf\"}",
		"{\"displayName\": \"cut \xe4\xb8\"}",
		"{\"displayName\": \"surrogate \xed\xa0\x80\"}",
		"{\"displayName\": \"\xff\"}",
		std::string(ZeroByte, sizeof(ZeroByte) - 1),
		"[1, 2]",
		"\"text\"",
		"",
		"   ",
		"{\"a\": 1} trailing",
		"{\"a\": 1,}",
		"{// comment\n\"a\": 1}",
		std::string(600, '[') + std::string(600, ']'),
		"{\"deep\": " + std::string(300, '[') + std::string(300, ']') + "}",
	};
	std::vector<FMember> Members = MembersOf(Rich);
	std::vector<FMember> Reversed(Members.rbegin(), Members.rend());
	Texts.push_back(Render(Reversed));
	for (size_t Drop = 0; Drop < Members.size(); ++Drop)
	{
		// Each member gives two texts: one without it, and one with its name in capitals, such as
		// DISPLAYNAME for displayName, to compare how the readers match names.
		std::vector<FMember> Fewer = Members;
		Fewer.erase(Fewer.begin() + (std::ptrdiff_t)Drop);
		Texts.push_back(Render(Fewer));
		std::vector<FMember> Shouting = Members;
		Shouting[Drop].first = Upper(Shouting[Drop].first);
		Texts.push_back(Render(Shouting));
	}
	// Every field given every odd value, alone and as a repeat of the member written before it.
	for (size_t Field = 0; Field < Members.size(); ++Field)
	{
		for (const char* Value : OddValues)
		{
			std::vector<FMember> Changed = Members;
			Changed[Field].second = Value;
			Texts.push_back(Render(Changed));
			// The repeat goes at the end, so the odd value comes after the good one and the text
			// shows which of the two a reader keeps.
			std::vector<FMember> Repeated = Members;
			Repeated.push_back({Members[Field].first, Value});
			Texts.push_back(Render(Repeated));
		}
	}
	int32 Accepted = 0;
	for (const std::string& Text : Texts)
	{
		Accepted += ExpectSameOutcome(Text, Prefilled) ? 1 : 0;
	}
	// These bounds keep the comparison meaningful: if the converter refused everything, or
	// accepted everything, one side of its behaviour would go untested while all outcomes still
	// matched.
	EXPECT_GT(Accepted, (int32)Texts.size() / 3) << "most variations are still entries";
	EXPECT_LT(Accepted, (int32)Texts.size()) << "some are refused";
}

TEST(EntryJsonParse, GivesTheConvertersOutcomeForOtherEncodingsTruncationsAndDamage)
{
	const FZellvaneEntry Prefilled = MakePrefilledEntry();
	const std::string Pretty = WriteEntry(MakeRichEntry(2), true);
	std::vector<std::string> Texts;
	// UTF-16 with either byte-order mark, of even and odd length.
	const std::u16string Units = UE::StandIn::Utf8ToFString(Pretty).GetStd();
	for (const bool bBigEndian : {false, true})
	{
		std::string Encoded = bBigEndian ? "\xfe\xff" : "\xff\xfe";
		for (const char16_t Unit : Units)
		{
			const char Low = (char)(Unit & 0xff);
			const char High = (char)(Unit >> 8);
			// The brace, 0x7b, becomes 00 7b in big-endian order and 7b 00 in little-endian order.
			Encoded += bBigEndian ? std::string{High, Low} : std::string{Low, High};
		}
		Texts.push_back(Encoded);
		// The mark and the units give an even number of bytes, so one more space leaves half a
		// unit at the end.
		Texts.push_back(Encoded + " ");
	}
	// The cuts run from the empty text to all but the last byte, and also fall inside a multi-byte
	// character where the text has one.
	for (size_t Length = 0; Length < Pretty.size(); ++Length)
	{
		Texts.push_back(Pretty.substr(0, Length));
	}
	// Seeded single-byte damage: deletions, replacements and insertions of characters that matter to JSON.
	const char Damage[] = {'{', '}', '[', ']', '"', ',', ':', '0', 'a', '\\', ' ', '\0', '\xff', '\xc3', '-', '.', 'e', 'n'};
	// A fixed seed and plain remainders give the same mutations on each run and with any standard
	// library, so a failure can be repeated. Each mutation takes three draws, and changing their
	// order changes all later texts.
	std::mt19937 Random(20261215);
	for (int32 Mutation = 0; Mutation < 1500; ++Mutation)
	{
		std::string Text = Pretty;
		const size_t At = Random() % Text.size();
		// The array is made of single characters without a terminator, so sizeof is the number of
		// choices.
		const char With = Damage[Random() % sizeof(Damage)];
		switch (Random() % 3)
		{
		case 0: Text.erase(At, 1); break;
		case 1: Text[At] = With; break;
		default: Text.insert(Text.begin() + (std::ptrdiff_t)At, With); break;
		}
		Texts.push_back(Text);
	}
	int32 Accepted = 0;
	for (const std::string& Text : Texts)
	{
		Accepted += ExpectSameOutcome(Text, Prefilled) ? 1 : 0;
	}
	// Two byte orders in two lengths make four UTF-16 texts, so a fifth acceptance has to come
	// from a truncated or mutated one.
	EXPECT_GT(Accepted, 4) << "the UTF-16 files and harmless damage are still entries";
}

class EntryJsonOnePassRead : public FOxtarraTestEnvironment
{
};

TEST_F(EntryJsonOnePassRead, ADamagedFileWarnsAfterTheConvertersLines)
{
	const FString Path = FPaths::Combine(LibraryDir, TEXT("Assets/Props/Chair__1/entry.json"));
	WriteText(Path, TEXT("{\"displayName\": \"Chair\", \"tags\": 5}"));
	// The converter runs before Log opens, so that Log holds just what ReadEntryJson says.
	const FParseOutcome Old = ParseWithConverter(ToBytes("{\"displayName\": \"Chair\", \"tags\": 5}"), FZellvaneEntry());
	FLogCapture Log;
	FZellvaneEntry Entry;
	EXPECT_FALSE(FZellvaneManager::ReadEntryJson(Path, Entry));
	TArray<FString> Expected = Old.Lines;
	Expected.Add(FString::Printf(TEXT("LogOxtarra %d Failed to parse entry.json: %s"), (int32)ELogVerbosity::Warning, *Path));
	EXPECT_TRUE(FString::Join(DescribeLines(Log), TEXT("\n")).Equals(FString::Join(Expected, TEXT("\n")), ESearchCase::CaseSensitive))
		<< TCHAR_TO_UTF8(*FString::Join(DescribeLines(Log), TEXT("\n")));
}
