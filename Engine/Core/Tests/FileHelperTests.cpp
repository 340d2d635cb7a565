/*
 * Checks how FFileHelper turns strings, byte arrays and lists of lines into files and back. Most
 * tests save a known input and load it again, some looking at the raw bytes on disk through Bytes
 * in between; others start from raw bytes, so that decoding is tested apart from encoding. All of
 * them work in the fixture's folder, and the last one puts a fault-injecting file layer under the
 * helper to count and fail its calls.
 */
#include "Misc/FileHelper.h"
#include "Testing/FaultInjectingPlatformFile.h"

#include "FileTestFolder.h"
#include "NarrowText.h"

#include <gtest/gtest.h>

namespace
{
	using EEncodingOptions = FFileHelper::EEncodingOptions;

	class FileHelperTest : public testing::Test
	{
	protected:
		void SetUp() override { ASSERT_TRUE(Folder.IsValid()); }

		// A helper with a return value cannot use ASSERT, which needs a void function, so a failed
		// load is recorded and the test goes on with what was read.
		TArray<uint8> Bytes(const FString& Path)
		{
			TArray<uint8> Result;
			EXPECT_TRUE(FFileHelper::LoadFileToArray(Result, *Path));
			return Result;
		}

		// The count is cut to the length of the file, so a file shorter than its mark compares
		// unequal and nothing past its end is read.
		TArray<uint8> Head(const TArray<uint8>& All, int32 Count)
		{
			return TArray<uint8>(All.GetData(), std::min(Count, All.Num()));
		}

		FFileTestFolder Folder;
	};
}

TEST_F(FileHelperTest, SavesEachEncodingWithItsMarkAndLoadsItBack)
{
	const FString Mixed(TEXT("Zellvane 资产 é\nline two"));
	struct FCase
	{
		const char* Name;
		EEncodingOptions Encoding;
		TArray<uint8> Mark;
		int32 BytesPerUnit; // 0 = UTF-8
	};
	const FCase Cases[] = {
		{"AutoDetect (not ANSI)", EEncodingOptions::AutoDetect, {0xFF, 0xFE}, 2},
		{"ForceUnicode", EEncodingOptions::ForceUnicode, {0xFF, 0xFE}, 2},
		{"ForceUTF8", EEncodingOptions::ForceUTF8, {0xEF, 0xBB, 0xBF}, 0},
		{"ForceUTF8WithoutBOM", EEncodingOptions::ForceUTF8WithoutBOM, {}, 0},
	};
	for (const FCase& Case : Cases)
	{
		const FString File = Folder / TEXT("text.txt");
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Mixed, *File, Case.Encoding)) << Case.Name;
		const TArray<uint8> Saved = Bytes(File);
		EXPECT_EQ(Head(Saved, Case.Mark.Num()), Case.Mark) << Case.Name;
		// Mixed has 22 characters. In UTF-16 that is 44 bytes, 46 with the mark; in UTF-8 the 19
		// ASCII characters, two Chinese ones at 3 bytes and é at 2 make 27, 30 with the mark.
		const int32 Body = Case.BytesPerUnit ? Mixed.Len() * 2 : (int32)UE::StandIn::FStringToUtf8(Mixed).size();
		EXPECT_EQ(Saved.Num(), Case.Mark.Num() + Body) << Case.Name;
		FString Loaded;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *File)) << Case.Name;
		EXPECT_EQ(Narrow(Loaded), Narrow(Mixed)) << Case.Name;
	}
}

TEST_F(FileHelperTest, AnsiIsOneBytePerCharacter)
{
	const FString File = Folder / TEXT("ansi.txt");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("plain ascii"), *File));
	EXPECT_EQ(Bytes(File).Num(), 11) << "AutoDetect writes pure ASCII as single bytes, without a mark";

	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("aé资"), *File, EEncodingOptions::ForceAnsi));
	EXPECT_EQ(Bytes(File), TArray<uint8>({'a', 0xE9, '?'}));
}

TEST_F(FileHelperTest, DetectsMarksOnLoad)
{
	struct FCase
	{
		const char* Name;
		TArray<uint8> Bytes;
		const TCHAR* Expected;
	};
	// In the invalid row C3 opens a two-byte sequence that 28 cannot continue, so C3 alone becomes
	// FFFD and 28 is kept as an opening parenthesis.
	const FCase Cases[] = {
		{"UTF-8 with mark", {0xEF, 0xBB, 0xBF, 0xE4, 0xB8, 0xAD, 'x'}, TEXT("中x")},
		{"UTF-8 without mark", {0xE4, 0xB8, 0xAD, 'x'}, TEXT("中x")},
		{"UTF-16 LE", {0xFF, 0xFE, 0x2D, 0x4E, 'x', 0}, TEXT("中x")},
		{"UTF-16 BE", {0xFE, 0xFF, 0x4E, 0x2D, 0, 'x'}, TEXT("中x")},
		{"empty", {}, TEXT("")},
		{"mark only", {0xEF, 0xBB, 0xBF}, TEXT("")},
		{"invalid UTF-8", {'a', 0xC3, 0x28, 0xFF, 'b'}, TEXT("a\xFFFD(\xFFFD" "b")},
	};
	for (const FCase& Case : Cases)
	{
		const FString File = Folder / TEXT("in.txt");
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Case.Bytes, *File)) << Case.Name;
		// Filled beforehand so that the empty file and the file with only a mark show that loading
		// replaces the string.
		FString Loaded(TEXT("junk"));
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *File)) << Case.Name;
		EXPECT_EQ(Narrow(Loaded), Narrow(Case.Expected)) << Case.Name;
	}
}

TEST_F(FileHelperTest, SplitsLinesAtCrLfAndCrLf)
{
	struct FCase
	{
		const char* Text;
		const char* Lines;
	};
	const FCase Cases[] = {
		{"a\nb\nc", "a|b|c"},
		{"a\r\nb\r\nc\r\n", "a|b|c"},
		{"a\rb\rc", "a|b|c"},
		{"a\r\n\r\nb\n\rc", "a||b||c"},
		{"only", "only"},
		{"", ""},
		{"\n", ""},
	};
	// A carriage return followed by a line feed is one break, while a line feed followed by a
	// carriage return is two, which gives the empty line between b and c. A break at the very end
	// adds no empty line.
	for (const FCase& Case : Cases)
	{
		const FString File = Folder / TEXT("lines.txt");
		ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(Case.Text), *File, EEncodingOptions::ForceUTF8WithoutBOM));
		TArray<FString> Lines = {TEXT("stale")};
		ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *File));
		EXPECT_EQ(Narrow(FString::Join(Lines, TEXT("|"))), Case.Lines) << Case.Text;
	}

	const TArray<FString> Written = {TEXT("first"), TEXT(""), TEXT("第三")};
	const FString File = Folder / TEXT("array.txt");
	ASSERT_TRUE(FFileHelper::SaveStringArrayToFile(Written, *File, EEncodingOptions::ForceUTF8));
	TArray<FString> Read;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Read, *File));
	EXPECT_EQ(Read, Written);
	TArray<FString> NonEmpty;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArrayWithPredicate(NonEmpty, *File, [](const FString& Line) { return !Line.IsEmpty(); }));
	EXPECT_EQ(NonEmpty.Num(), 2);
}

TEST_F(FileHelperTest, MissingFilesLoadNothing)
{
	TArray<uint8> Data = {1, 2};
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Data, *(Folder / TEXT("none")), FILEREAD_Silent));
	EXPECT_EQ(Data.Num(), 0);
	FString Text;
	EXPECT_FALSE(FFileHelper::LoadFileToString(Text, *(Folder / TEXT("none"))));
}

TEST_F(FileHelperTest, SavesGoThroughTheFileLayers)
{
	FFaultInjectingPlatformFile Faults;
	const FString File = Folder / TEXT("saved/deep/probe.tmp");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("probe"), *File, EEncodingOptions::ForceUTF8WithoutBOM));
	EXPECT_EQ(Faults.GetCount(EFileFault::OpenWrite), 1);
	EXPECT_EQ(Faults.GetCount(EFileFault::Write), 1);
	EXPECT_GE(Faults.GetCount(EFileFault::CreateDirectory), 2) << "the folders were made through the layer too";

	// The count starts when the fault is set: one write has gone before, and 1 still means the
	// next one.
	Faults.FailNth(EFileFault::Write, 1);
	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("second"), *File, EEncodingOptions::ForceUTF8WithoutBOM));
	Faults.FailNth(EFileFault::OpenRead, 1);
	FString Text;
	EXPECT_FALSE(FFileHelper::LoadFileToString(Text, *File));
	EXPECT_EQ(Faults.GetCount(EFileFault::OpenRead), 1);
}
