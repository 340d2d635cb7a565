/*
 * Builds archives from raw bytes, from the project's own writer, or with the system's zip and
 * python3, then unpacks them through ZellvaneZip::UnzipToDirectory and compares the file count,
 * the error text and the files on disk. The refusal tests expect an exact message, so a reworded
 * error in the reader must be changed here too. Hand-damaged archives start from a valid one whose
 * header fields are overwritten at fixed offsets. Those offsets hold because the archive carries
 * no comment, which leaves its end record as the last 22 bytes.
 */
#include "BundleTestSupport.h"
#include "ZellvaneZip.h"
#include "ZellvaneZipRead.h"

#include "Testing/LogCapture.h"

using namespace BundleTest;

class ZipReader : public FOxtarraTestEnvironment
{
protected:
	FString ZipPath() const { return FPaths::Combine(RootDir, TEXT("in.zip")); }
	FString Target() const { return FPaths::Combine(RootDir, TEXT("Unpacked")); }

	// Saves the bytes as the archive first, so a test that needs the archive to be absent has to
	// call UnzipToDirectory itself.
	bool Unzip(const TArray<uint8>& Bytes, int32& OutCount, FString& OutError)
	{
		SaveBytes(Bytes, ZipPath());
		return ZellvaneZip::UnzipToDirectory(ZipPath(), Target(), OutCount, OutError);
	}

	FString Unpacked(const FString& Relative) const { return ReadText(FPaths::Combine(Target(), Relative)); }

	// Every file below the test's root folder, so a test can prove nothing was written outside the target.
	TArray<FString> FilesOutsideTarget() const
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *RootDir, TEXT("*.*"), true, false);
		// The slash after the target keeps a sibling such as "Unpacked2/x" in the result, where a
		// bare prefix match would hide it. The archive and the project folder are expected in the
		// root and are dropped.
		Files.RemoveAll([this](const FString& File) {
			return File.StartsWith(Target() + TEXT("/")) || File.StartsWith(ProjectDir + TEXT("/")) || File == ZipPath();
		});
		return Files;
	}
};

TEST_F(ZipReader, ExtractsWhatTheWriterPacks)
{
	const FString Source = FPaths::Combine(RootDir, TEXT("Chair__AB12CD34"));
	WriteText(FPaths::Combine(Source, TEXT("entry.json")), TEXT("{}"));
	WriteText(FPaths::Combine(Source, TEXT("Meshes/椅子.uasset")), FString::ChrN(1536 * 1024, TEXT('m')));
	int32 Count = 0;
	FString Error;
	ASSERT_TRUE(ZellvaneZip::ZipDirectory(Source, ZipPath(), Count, Error)) << U8(Error);
	FLogCapture Log;
	ASSERT_TRUE(ZellvaneZip::UnzipToDirectory(ZipPath(), Target(), Count, Error)) << U8(Error);
	EXPECT_EQ(Count, 2);
	EXPECT_EQ(Unpacked(TEXT("Chair__AB12CD34/Meshes/椅子.uasset")), FString::ChrN(1536 * 1024, TEXT('m'))) << "a member over one copy buffer";
	EXPECT_TRUE(Log.Contains(TEXT("[perf] unzip TOTAL: ")));
	EXPECT_TRUE(Log.Contains(TEXT("[perf]   unzip: parse central directory ")));
}

TEST_F(ZipReader, ReadsArchivesOfZipAndPython)
{
	const FString Tree = FPaths::Combine(RootDir, TEXT("tree"));
	WriteText(FPaths::Combine(Tree, TEXT("Bundle/entry.json")), TEXT("{\"Id\": \"x\"}"));
	WriteText(FPaths::Combine(Tree, TEXT("Bundle/Sub/b.bin")), TEXT("bee"));
	const FString Zip = FindTool("zip");
	const FString Python = FindTool("python3");
	if (Zip.IsEmpty() && Python.IsEmpty())
	{
		GTEST_SKIP() << "neither zip nor python3 is installed";
	}
	if (!Zip.IsEmpty())
	{
		FString Output;
		const FString ZipOut = FPaths::Combine(RootDir, TEXT("info.zip"));
		// -0 stores members uncompressed, the one method the reader takes, and -r adds the folder
		// entries. The relative "Bundle" is looked up in Tree, so member names start with
		// "Bundle/" and hold no absolute path.
		ASSERT_EQ(RunTool(Zip, TEXT("-0 -r ") + ZipOut + TEXT(" Bundle"), Output, Tree), 0) << U8(Output);
		int32 Count = 0;
		FString Error;
		ASSERT_TRUE(ZellvaneZip::UnzipToDirectory(ZipOut, FPaths::Combine(RootDir, TEXT("FromZip")), Count, Error)) << U8(Error);
		EXPECT_EQ(Count, 2) << "folder entries that zip writes are made but not counted";
		EXPECT_EQ(ReadText(FPaths::Combine(RootDir, TEXT("FromZip/Bundle/Sub/b.bin"))), TEXT("bee"));
	}
	else
	{
		GTEST_LOG_(INFO) << "zip is not installed; its archive is not read";
	}
	if (Python.IsEmpty())
	{
		// By now the zip half may already have run and passed; the test is still reported as
		// skipped.
		GTEST_SKIP() << "python3 is not installed; its archive is not read";
	}
	const FString Script = FPaths::Combine(RootDir, TEXT("make.py"));
	// The doubled backslash leaves the escape for Python to resolve, so the script itself stays
	// ASCII. The 15-byte comment text repeated 100 times puts 1500 bytes behind the end record, so
	// a reader that looked just at the last 22 bytes would not find it.
	WriteText(Script, TEXT("import sys, zipfile\n")
		TEXT("with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n")
		TEXT("    z.writestr('Bundle/', '')\n")
		TEXT("    z.writestr('Bundle/entry.json', '{}')\n")
		TEXT("    z.writestr('Bundle/\\u706f.uasset', b'lamp' * 1000)\n")
		TEXT("    z.comment = b'made by python ' * 100\n"));
	const FString PyOut = FPaths::Combine(RootDir, TEXT("python.zip"));
	FString Output;
	ASSERT_EQ(RunTool(Python, Script + TEXT(" ") + PyOut, Output), 0) << U8(Output);
	int32 Count = 0;
	FString Error;
	ASSERT_TRUE(ZellvaneZip::UnzipToDirectory(PyOut, FPaths::Combine(RootDir, TEXT("FromPython")), Count, Error)) << U8(Error);
	EXPECT_EQ(Count, 2);
	EXPECT_EQ(ReadText(FPaths::Combine(RootDir, TEXT("FromPython/Bundle/灯.uasset"))).Len(), 4000) << "UTF-8 name, found past a comment";
}

TEST_F(ZipReader, RefusesWhatItCannotReadSafely)
{
	struct FCase
	{
		const char* Label;
		TArray<uint8> Bytes;
		FString Error;
	};
	TArray<uint8> TooSmall;
	// One byte less than the 22-byte end record, the smallest archive the format allows.
	TooSmall.SetNumZeroed(21);
	TArray<uint8> Zip64 = BuildZip({{"a.txt", "A"}}, std::string(), 0xFFFF);
	// Each message names the check that must stop the archive. The 32 bytes of plain text are long
	// enough to pass the size test and so reach the search for the end record. Names are reported
	// with "/" in place of "\", which shows that backslashes are converted before the path is
	// judged. "a..b" is refused although it climbs nowhere: two dots anywhere in a name are
	// enough.
	const FCase Cases[] = {
		{"21 bytes", TooSmall, TEXT("not a zip file (too small)")},
		{"only an end record", BuildZip({}), TEXT("damaged zip (central directory out of range)")},
		{"no end record", TArray<uint8>(reinterpret_cast<const uint8*>("this is not a zip archive at all"), 32), TEXT("not a zip file (no end-of-central-directory record)")},
		{"zip64 count", Zip64, TEXT("zip64 bundles are not supported; please export the bundle from this plugin")},
		{"climbing", BuildZip({{"../x", "X"}}), TEXT("unsafe path in zip: ../x")},
		{"absolute", BuildZip({{"/x", "X"}}), TEXT("unsafe path in zip: /x")},
		{"drive letter", BuildZip({{"C:x", "X"}}), TEXT("unsafe path in zip: C:x")},
		{"climbing inside", BuildZip({{"a/../b", "X"}}), TEXT("unsafe path in zip: a/../b")},
		{"climbing with backslashes", BuildZip({{"..\\..\\x", "X"}}), TEXT("unsafe path in zip: ../../x")},
		{"absolute with a backslash", BuildZip({{"\\x", "X"}}), TEXT("unsafe path in zip: /x")},
		{"dots inside a name", BuildZip({{"a..b", "X"}}), TEXT("unsafe path in zip: a..b")},
		{"folders only", BuildZip({{"A/", ""}, {"A/B/", ""}}), TEXT("the zip contains no files")},
	};
	for (const FCase& Case : Cases)
	{
		// Starts at -1 so that the 0 expected below proves the reader set the count itself.
		int32 Count = -1;
		FString Error;
		EXPECT_FALSE(Unzip(Case.Bytes, Count, Error)) << Case.Label;
		EXPECT_EQ(Error, Case.Error) << Case.Label;
		EXPECT_EQ(Count, 0) << Case.Label;
	}
	EXPECT_TRUE(FPaths::DirectoryExists(FPaths::Combine(Target(), TEXT("A/B")))) << "folder entries are made before the refusal";
	EXPECT_EQ(FilesOutsideTarget().Num(), 0) << "no refused member reached outside the target";
}

TEST_F(ZipReader, RefusesMembersThatClaimMoreThanTheArchiveHolds)
{
	// One stored member, then its directory entry repeated under other names of the same length, all pointing at
	// the same data: extracted, a 3 KB archive would write 40 KB, and a larger one gigabytes.
	const TArray<uint8> Good = BuildZip({{"Bundle/m00", std::string(1000, 'm')}});
	// BuildZip adds no comment here, so the end record is the last 22 bytes; its offset 16 holds
	// where the directory starts. With a 10-byte name that is 30 + 10 + 1000 = 1040, and the one
	// directory entry takes 46 + 10 = 56 bytes.
	const int32 EndAt = Good.Num() - 22;
	const int32 DirectoryAt = (int32)ZellvaneZip::ReadLE32(Good, EndAt + 16);
	const TArray<uint8> Entry(Good.GetData() + DirectoryAt, EndAt - DirectoryAt);
	TArray<uint8> Bytes(Good.GetData(), DirectoryAt);
	constexpr int32 Copies = 40;
	for (int32 Index = 0; Index < Copies; ++Index)
	{
		TArray<uint8> Renamed = Entry;
		// The name begins 46 bytes into the entry, and in "Bundle/m00" the two digits are
		// characters 8 and 9. Index 37 gives "Bundle/m37". The length stays the same, so no other
		// field of the entry has to change.
		Renamed[46 + 8] = (uint8)('0' + Index / 10);
		Renamed[46 + 9] = (uint8)('0' + Index % 10);
		Bytes.Append(Renamed);
	}
	TArray<uint8> End(Good.GetData() + EndAt, 22);
	// Offsets 8 and 10 are the low bytes of the two 16-bit member counts. Setting them alone works
	// while Copies stays below 256.
	End[8] = End[10] = (uint8)Copies;
	const uint32 DirectorySize = (uint32)(Entry.Num() * Copies);
	// Writes the directory size in little-endian order: 40 * 56 = 2240 = 0x08C0 becomes C0 08 00
	// 00. The directory offset needs no change, since the copies start where the single entry did.
	for (int32 Byte = 0; Byte < 4; ++Byte)
	{
		End[12 + Byte] = (uint8)(DirectorySize >> (8 * Byte));
	}
	Bytes.Append(End);

	int32 Count = -1;
	FString Error;
	EXPECT_FALSE(Unzip(Bytes, Count, Error));
	EXPECT_EQ(Error, TEXT("damaged zip (members claim more data than the archive holds)"));
	EXPECT_EQ(Count, 0);
	TArray<FString> Written;
	IFileManager::Get().FindFilesRecursive(Written, *Target(), TEXT("*.*"), true, false);
	EXPECT_EQ(Written.Num(), 0) << "refused before anything is written";
}

TEST_F(ZipReader, DeflatedMemberStopsAfterTheMembersBeforeIt)
{
	// Method 8 is deflate. The data is not really compressed, which does not matter because the
	// member is refused for its method number.
	FMember Deflated{"Bundle/b.bin", "compressed?", 8};
	int32 Count = 0;
	FString Error;
	EXPECT_FALSE(Unzip(BuildZip({{"Bundle/a.txt", "first"}, Deflated}), Count, Error));
	EXPECT_EQ(Error, TEXT("entry \"Bundle/b.bin\" uses compression method 8; only stored (method 0) bundles are supported - please export the bundle from this plugin"));
	// Members are unpacked in order, and what was written before the refusal stays on disk and in
	// the count.
	EXPECT_EQ(Count, 1);
	EXPECT_EQ(Unpacked(TEXT("Bundle/a.txt")), TEXT("first"));
}

TEST_F(ZipReader, BackslashNamesWrongCrcAndCommentsAreAccepted)
{
	FMember WrongCrc{"Bundle\\Sub\\c.txt", "checksum is wrong", 0, true};
	int32 Count = 0;
	FString Error;
	// 65535 is the longest comment a 16-bit length can give, so the end record starts 65,557 bytes
	// before the end of the file, the farthest back a reader has to search.
	ASSERT_TRUE(Unzip(BuildZip({{"Bundle\\a.txt", "A"}, WrongCrc}, std::string(65535, 'c')), Count, Error)) << U8(Error);
	EXPECT_EQ(Count, 2);
	EXPECT_EQ(Unpacked(TEXT("Bundle/a.txt")), TEXT("A"));
	EXPECT_EQ(Unpacked(TEXT("Bundle/Sub/c.txt")), TEXT("checksum is wrong")) << "no CRC check";
}

TEST_F(ZipReader, DamagedDirectoryAndHeadersAreNamed)
{
	TArray<uint8> Good = BuildZip({{"Bundle/a.txt", "A"}});
	const int32 DirectoryOffset = (int32)ZellvaneZip::ReadLE32(Good, Good.Num() - 22 + 16);

	// Each copy breaks one field. Offset 28 is the low byte of the name length, which grows from
	// 12 to 255 and runs past the end of the file. Offset 20 is the stored size, which grows from
	// 1 to 65535. Byte 0 belongs to the signature of the first local header.
	TArray<uint8> BadSignature = Good;
	BadSignature[DirectoryOffset] = 'X';
	TArray<uint8> LongName = Good;
	LongName[DirectoryOffset + 28] = 0xFF;
	TArray<uint8> BadLocal = Good;
	BadLocal[0] = 'X';
	TArray<uint8> LongData = Good;
	LongData[DirectoryOffset + 20] = 0xFF;
	LongData[DirectoryOffset + 21] = 0xFF;
	const TPair<TArray<uint8>, FString> Cases[] = {
		{BadSignature, TEXT("damaged zip (central directory)")},
		{LongName, TEXT("damaged zip (entry name)")},
		{BadLocal, TEXT("damaged zip (local header for Bundle/a.txt)")},
		{LongData, TEXT("damaged zip (data for Bundle/a.txt)")},
	};
	for (const TPair<TArray<uint8>, FString>& Case : Cases)
	{
		int32 Count = 0;
		FString Error;
		EXPECT_FALSE(Unzip(Case.Key, Count, Error));
		EXPECT_EQ(Error, Case.Value);
	}
}

TEST_F(ZipReader, EveryTruncationOfASmallZipFailsCleanly)
{
	const TArray<uint8> Good = BuildZip({{"Bundle/entry.json", "{}"}, {"Bundle/Sub/", ""}, {"Bundle/Sub/a.bin", std::string(300, 'a')}});
	// Stops one short of the full length, because the whole archive is valid. Even the longest cut
	// lacks the last byte of the end record, and length 0 covers an empty file.
	for (int32 Length = 0; Length < Good.Num(); ++Length)
	{
		TArray<uint8> Cut(Good.GetData(), Length);
		int32 Count = 0;
		FString Error;
		EXPECT_FALSE(Unzip(Cut, Count, Error)) << "length " << Length;
		EXPECT_FALSE(Error.IsEmpty()) << "length " << Length;
	}
	EXPECT_EQ(FilesOutsideTarget().Num(), 0);
}

TEST_F(ZipReader, MissingArchiveIsNamed)
{
	int32 Count = 0;
	FString Error;
	// Called directly because Unzip would create the archive first.
	EXPECT_FALSE(ZellvaneZip::UnzipToDirectory(ZipPath(), Target(), Count, Error));
	EXPECT_EQ(Error, FString::Printf(TEXT("cannot read %s"), *ZipPath()));
}
