/*
 * Pins down the cache files kept for external projects: where each one lies, how its name is
 * built, and the exact text written to it. The path functions are compared with paths put together
 * by hand, and the files are read back raw where line ends or encoding matter. A thumbnail map
 * links each package path to a PNG named after the path's CRC and closes with a DONE line holding
 * the count.
 */
#include "ExternalProjectFixture.h"

#include "Misc/Crc.h"

using namespace OxtarraExternalProjectUI;

namespace
{
	class FCacheFiles : public FExternalProjectFixture
	{
	protected:
		FString CacheDir() const { return FPaths::Combine(ProjectDir, TEXT("Saved/Oxtarra/ExternalProject")); }
		FString OwnProjectFile() const { return FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")); }
		// RecordBakedThumbnail() is given no project, and its output is expected under the running
		// project, so the bake tests look below this project file's key.
		FString OwnMapPath() const { return GetThumbnailMapPath(OwnProjectFile()); }
		FString OwnPngDir() const { return GetThumbnailDir(OwnProjectFile()); }
	};
}

TEST_F(FCacheFiles, EveryFileLiesInTheCacheFolderUnderItsName)
{
	EXPECT_EQ(GetExternalProjectCacheDir(), CacheDir());
	const FString Key = MakeProjectCacheKey(OtherProject);
	// The CRC covers the whole project path, while the readable part is only the base name. "%08x"
	// pads with zeros, so the CRC part is at least eight digits long.
	EXPECT_EQ(Key, FString::Printf(TEXT("OtherGame-thumbs-v2-%08x"), FCrc::StrCrc32(*OtherProject)));
	EXPECT_EQ(GetThumbnailMapPath(OtherProject), FPaths::Combine(CacheDir(), Key + TEXT(".tsv")));
	EXPECT_EQ(GetThumbnailDir(OtherProject), FPaths::Combine(CacheDir(), Key));
	EXPECT_EQ(GetDumpPath(OtherProject), FPaths::Combine(CacheDir(), TEXT("OtherGame-dump.tsv")));
	EXPECT_EQ(GetPickListPath(TEXT("OtherGame")), FPaths::Combine(CacheDir(), TEXT("OtherGame-pick.txt")));
	EXPECT_EQ(GetResultPath(TEXT("OtherGame")), FPaths::Combine(CacheDir(), TEXT("OtherGame-result.tsv")));
}

TEST_F(FCacheFiles, ProjectsOfOneNameShareDumpPickAndResultButNotThumbnails)
{
	// Same file name in another folder: names built from the base name alone coincide, and only
	// those that include the path's CRC differ.
	const FString Second = FPaths::Combine(RootDir, TEXT("elsewhere"), TEXT("OtherGame.uproject"));
	EXPECT_EQ(GetDumpPath(OtherProject), GetDumpPath(Second));
	EXPECT_EQ(GetPickListPath(FPaths::GetBaseFilename(OtherProject)), GetPickListPath(FPaths::GetBaseFilename(Second)));
	EXPECT_EQ(GetResultPath(FPaths::GetBaseFilename(OtherProject)), GetResultPath(FPaths::GetBaseFilename(Second)));
	EXPECT_FALSE(GetThumbnailMapPath(OtherProject).Equals(GetThumbnailMapPath(Second), ESearchCase::CaseSensitive));
	EXPECT_FALSE(GetThumbnailDir(OtherProject).Equals(GetThumbnailDir(Second), ESearchCase::CaseSensitive));
	// The CRC follows the spelling: the same project reached through another letter case gets another key.
	EXPECT_FALSE(MakeProjectCacheKey(OtherProject).Equals(MakeProjectCacheKey(OtherProject.ToUpper()), ESearchCase::CaseSensitive));
}

// Forbidden characters become "_"; a name left empty once its points and blanks are gone is "Asset".
TEST_F(FCacheFiles, NamesAreSanitizedAndAnEmptyOneGivesAsset)
{
	struct FCase
	{
		const TCHAR* ProjectFile;
		const TCHAR* Expected;
	};
	// The last extension goes first, then the points and blanks. " ...uproject" leaves " .." and
	// then nothing, so it becomes "Asset". "<>|?*..uproject" leaves "<>|?*.", whose five forbidden
	// characters give five underscores once the point is dropped.
	const FCase Cases[] = {
		{TEXT("/x/ ...uproject"), TEXT("Asset")},
		{TEXT("/x/...uproject"), TEXT("Asset")},
		{TEXT("/x/<>|?*..uproject"), TEXT("_____")},
		{TEXT("/x/My:Game.uproject"), TEXT("My_Game")},
	};
	for (const FCase& Case : Cases)
	{
		// The dump path and the cache key take the project file, the pick list and the result take
		// its base name. Both routes must end in the same sanitized name.
		const FString Name = FPaths::GetBaseFilename(Case.ProjectFile);
		EXPECT_EQ(FPaths::GetCleanFilename(GetDumpPath(Case.ProjectFile)), FString(Case.Expected) + TEXT("-dump.tsv")) << TCHAR_TO_UTF8(Case.ProjectFile);
		EXPECT_EQ(FPaths::GetCleanFilename(GetPickListPath(Name)), FString(Case.Expected) + TEXT("-pick.txt"));
		EXPECT_EQ(FPaths::GetCleanFilename(GetResultPath(Name)), FString(Case.Expected) + TEXT("-result.tsv"));
		EXPECT_TRUE(MakeProjectCacheKey(Case.ProjectFile).StartsWith(FString(Case.Expected) + TEXT("-thumbs-v2-"), ESearchCase::CaseSensitive));
	}
}

TEST_F(FCacheFiles, TextCrcMatchesZlibOverFourByteLittleEndianUnits)
{
	// Plain ASCII, Chinese text and a real project path, so that characters of one and of several
	// UTF-8 bytes are both covered.
	const TArray<FString> Texts = {TEXT("/Game/Props/SM_Chair"), TEXT("/Game/道具/椅子"), OtherProject};
	for (const FString& Text : Texts)
	{
		const std::string Utf8 = TCHAR_TO_UTF8(*Text);
		std::string Hex;
		// The byte must be unsigned: as a negative char, 0xE9 would widen to ffffffe9 and be cut
		// to "ff" in the buffer, which has room for two digits and the terminator.
		for (unsigned char C : Utf8)
		{
			char Pair[3];
			snprintf(Pair, sizeof(Pair), "%02x", C);
			Hex += Pair;
		}
		// The text travels as hex digits, so the Python command stays ASCII and needs no quoting.
		// Encoding it as "utf-32-le" gives four bytes for each character without a byte order
		// mark: "/" becomes 2f 00 00 00.
		const std::string Expected = RunPython("import zlib; print(\"%08x\" % zlib.crc32(bytes.fromhex(\"" + Hex + "\").decode(\"utf-8\").encode(\"utf-32-le\")))");
		ASSERT_FALSE(Expected.empty()) << "python3 is needed for this check";
		// Python's print ends its output with a line break, so one is added to the computed value
		// before comparing.
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*FString::Printf(TEXT("%08x"), OxtarraExternalProject::TextCrc(Text)))) + "\n", Expected) << Utf8;
	}
}

TEST_F(FCacheFiles, BakeRecordWritesThePngAndACrLfMapEndingInDone)
{
	const TArray<uint8> Png = UE::StandIn::Testing::MakeSolidPNG(8, 8, FColor(200, 40, 40, 255));
	ASSERT_TRUE(OxtarraExternalProject::RecordBakedThumbnail(TEXT("/Game/Props/SM_Chair"), Png));
	// The picture's name comes from the package path and not from the image, so baking the same
	// package again leads to the same file.
	const FString PngPath = FPaths::Combine(OwnPngDir(), FString::Printf(TEXT("%08x.png"), OxtarraExternalProject::TextCrc(TEXT("/Game/Props/SM_Chair"))));
	EXPECT_EQ(ReadBytes(PngPath), Png);
	// One line per package with a tab before the PNG path, then DONE with the number of packages.
	// The raw comparison also fixes the CR LF line ends.
	const std::string Expected = "/Game/Props/SM_Chair\t" + std::string(TCHAR_TO_UTF8(*PngPath)) + "\r\nDONE\t1\r\n";
	EXPECT_EQ(ReadRaw(OwnMapPath()), Expected);

	// The same line again is not added twice; the DONE line moves to the end with the new count.
	ASSERT_TRUE(OxtarraExternalProject::RecordBakedThumbnail(TEXT("/Game/Props/SM_Chair"), Png));
	EXPECT_EQ(ReadRaw(OwnMapPath()), Expected);
	ASSERT_TRUE(OxtarraExternalProject::RecordBakedThumbnail(TEXT("/Game/Props/SM_Table"), Png));
	EXPECT_TRUE(ReadRaw(OwnMapPath()).ends_with("\r\nDONE\t2\r\n")) << ReadRaw(OwnMapPath());

	// An empty package path and an empty picture are each refused with false.
	EXPECT_FALSE(OxtarraExternalProject::RecordBakedThumbnail(TEXT(""), Png));
	EXPECT_FALSE(OxtarraExternalProject::RecordBakedThumbnail(TEXT("/Game/X"), {}));
}

TEST_F(FCacheFiles, BakeRecordWithChineseWritesUtf16ThatReadsLikeUtf8)
{
	const TArray<uint8> Png = UE::StandIn::Testing::MakeSolidPNG(8, 8, FColor(20, 140, 40, 255));
	ASSERT_TRUE(OxtarraExternalProject::RecordBakedThumbnail(TEXT("/Game/道具/椅子"), Png));
	const TArray<uint8> Bytes = ReadBytes(OwnMapPath());
	ASSERT_GE(Bytes.Num(), 2);
	// FF FE is the byte order mark of little-endian UTF-16, which tells the loader how to decode
	// the map.
	EXPECT_EQ(Bytes[0], 0xFF);
	EXPECT_EQ(Bytes[1], 0xFE);

	TArray<FString> Lines;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *OwnMapPath()));
	// The line break after DONE must not count as a third, empty line.
	ASSERT_EQ(Lines.Num(), 2);
	EXPECT_TRUE(Lines[0].StartsWith(TEXT("/Game/道具/椅子\t"), ESearchCase::CaseSensitive));
	EXPECT_EQ(Lines[1], FString(TEXT("DONE\t1")));

	// A UTF-8 map with the same content reads back to the same lines.
	const FString Utf8Map = FPaths::Combine(RootDir, TEXT("utf8.tsv"));
	WriteText(Utf8Map, Lines[0] + TEXT("\r\n") + Lines[1] + TEXT("\r\n"));
	TArray<FString> Utf8Lines;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Utf8Lines, *Utf8Map));
	EXPECT_EQ(Utf8Lines, Lines);
}

// Two packages with one text CRC: the second gets the "_1" name, so one never replaces the other's picture.
TEST_F(FCacheFiles, BakeRecordGivesAClashingPackageTheSuffixName)
{
	const FString First = TEXT("/Game/A");
	// Only the map claims this name; no PNG is written there. The clash therefore has to be
	// noticed from the map's line and not from a file on disk.
	const FString Taken = FPaths::Combine(OwnPngDir(), FString::Printf(TEXT("%08x.png"), OxtarraExternalProject::TextCrc(TEXT("/Game/B"))));
	// A map in which another package already holds the CRC name of "/Game/B", as a real clash would leave it.
	WriteText(OwnMapPath(), First + TEXT("\t") + Taken + TEXT("\r\nDONE\t1\r\n"));
	const TArray<uint8> Png = UE::StandIn::Testing::MakeSolidPNG(8, 8, FColor(20, 40, 240, 255));
	ASSERT_TRUE(OxtarraExternalProject::RecordBakedThumbnail(TEXT("/Game/B"), Png));
	const FString Suffixed = FPaths::Combine(OwnPngDir(), FString::Printf(TEXT("%08x_1.png"), OxtarraExternalProject::TextCrc(TEXT("/Game/B"))));
	EXPECT_TRUE(FPaths::FileExists(Suffixed));
	// The file did not exist before the call either, so finding it now would mean that the new
	// picture took the claimed name.
	EXPECT_FALSE(FPaths::FileExists(Taken)) << "the other package's file name is left alone";
	EXPECT_NE(ReadRaw(OwnMapPath()).find("/Game/B\t" + std::string(TCHAR_TO_UTF8(*Suffixed)) + "\r\n"), std::string::npos);
}

TEST_F(FCacheFiles, ResultFileIsOneLineWithoutLineBreaksInTheMessage)
{
	const FString Path = FPaths::Combine(CacheDir(), TEXT("x-result.tsv"));
	ASSERT_TRUE(OxtarraExternalProject::WriteResultFile(Path, TEXT("FAIL"), TEXT("  first\r\nsecond\nthird\r  ")));
	// Each break character becomes one blank, so CR LF gives two and a lone LF gives one. The
	// blanks at both ends and the last CR are trimmed away, which keeps the file at one line with
	// two fields.
	EXPECT_EQ(ReadRaw(Path), "FAIL\tfirst  second third\r\n");
	ASSERT_TRUE(OxtarraExternalProject::WriteResultFile(Path, TEXT("OK"), TEXT("3")));
	// The second write replaces the file, so the earlier FAIL line must be gone.
	EXPECT_EQ(ReadRaw(Path), "OK\t3\r\n");
}
