/*
 * Packs small folders with ZellvaneZip::ZipDirectory and checks the archive byte by byte, through
 * the little-endian readers, and with the system's unzip and python3. The DOS date functions and
 * WriteCentralDirectory are also called directly, to reach limits that would be slow or awkward to
 * reach through files. Archives are written without a comment, so the tests find the end record in
 * the last 22 bytes and follow its offset 16 to the directory.
 */
#include "BundleTestSupport.h"
#include "ZellvaneZip.h"
#include "ZellvaneZipRead.h"

#include "Serialization/MemoryWriter.h"
#include "Testing/LogCapture.h"

#include <filesystem>

using namespace BundleTest;

class ZipWriter : public FOxtarraTestEnvironment
{
protected:
	// With no argument this is the packed folder itself. Its own name, "Entry", becomes the first
	// part of each member name.
	FString Source(const FString& Relative = FString()) const
	{
		return Relative.IsEmpty() ? FPaths::Combine(RootDir, TEXT("Entry")) : FPaths::Combine(RootDir, TEXT("Entry"), Relative);
	}

	// Lies beside the packed folder, not inside it, so the archive cannot turn up among its own
	// members.
	FString ZipPath() const { return FPaths::Combine(RootDir, TEXT("out"), TEXT("bundle.zip")); }

	bool Pack(int32& OutCount, FString& OutError) { return ZellvaneZip::ZipDirectory(Source(), ZipPath(), OutCount, OutError); }
};

TEST_F(ZipWriter, HeadersAreByteExact)
{
	WriteText(Source(TEXT("a.uasset")), TEXT("hello"));
	// 2024-05-17 13:45:31 UTC: DOS seconds keep half the value and drop the remainder.
	const FDateTime Stamp(2024, 5, 17, 13, 45, 31);
	ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*Source(TEXT("a.uasset")), Stamp));
	int32 Count = 0;
	FString Error;
	ASSERT_TRUE(Pack(Count, Error)) << U8(Error);
	EXPECT_EQ(Count, 1);

	const TArray<uint8> Zip = LoadBytes(ZipPath());
	const std::string Name = "Entry/a.uasset";
	// Hours, minutes and half seconds share 16 bits: 31 seconds become 15, giving 0x6DAF. The date
	// below counts years from 1980, so 2024 is stored as 44 and the whole as 0x58B1.
	const uint16 DosTime = (13 << 11) | (45 << 5) | 15;
	const uint16 DosDate = ((2024 - 1980) << 9) | (5 << 5) | 17;
	// The CRC-32 of the five bytes "hello".
	const uint32 Crc = 0x3610A686u;

	TArray<uint8> Expected;
	// Local header, 30 bytes before the name: signature, version needed, flags (bit 11 marks a
	// UTF-8 name), method 0, time, date, CRC, both sizes, name length and extra length. The two
	// sizes are equal because the data is stored as it is.
	Put32(Expected, 0x04034b50);
	Put16(Expected, 20);
	Put16(Expected, 0x0800);
	Put16(Expected, 0);
	Put16(Expected, DosTime);
	Put16(Expected, DosDate);
	Put32(Expected, Crc);
	Put32(Expected, 5);
	Put32(Expected, 5);
	Put16(Expected, (uint32)Name.size());
	Put16(Expected, 0);
	PutText(Expected, Name);
	PutText(Expected, "hello");
	// 30 + 14 + 5 = 49: the header, the name and the data.
	const uint32 DirectoryOffset = (uint32)Expected.Num();
	// The directory entry repeats the local header's fields after an additional version, the one
	// the archive was made by, hence 20 twice.
	Put32(Expected, 0x02014b50);
	Put16(Expected, 20);
	Put16(Expected, 20);
	Put16(Expected, 0x0800);
	Put16(Expected, 0);
	Put16(Expected, DosTime);
	Put16(Expected, DosDate);
	Put32(Expected, Crc);
	Put32(Expected, 5);
	Put32(Expected, 5);
	Put16(Expected, (uint32)Name.size());
	// Extra length, comment length, disk number and internal attributes take 16 bits each; the
	// external attributes and the local header offset that follow take 32. The offset is 0 because
	// the only member starts the file.
	Put16(Expected, 0);
	Put16(Expected, 0);
	Put16(Expected, 0);
	Put16(Expected, 0);
	Put32(Expected, 0);
	Put32(Expected, 0);
	PutText(Expected, Name);
	const uint32 DirectorySize = (uint32)Expected.Num() - DirectoryOffset;
	Put32(Expected, 0x06054b50);
	// One 32-bit zero covers the two 16-bit disk numbers. The count is then written twice, for
	// this disk and for the whole archive.
	Put32(Expected, 0);
	Put16(Expected, 1);
	Put16(Expected, 1);
	Put32(Expected, DirectorySize);
	Put32(Expected, DirectoryOffset);
	Put16(Expected, 0);
	EXPECT_EQ(Zip, Expected);
}

TEST_F(ZipWriter, DosDateClampsOnlyTheYear)
{
	struct FCase
	{
		FDateTime Time;
		uint16 Date;
		uint16 Time16;
	};
	// The year has 7 bits, so it runs from 1980 to 1980 + 127 = 2107. 1975-03-04 becomes
	// 1980-03-04 and 2150-11-30 becomes 2107-11-30, with month, day and time kept. Seconds are
	// halved downwards: 3 gives 1 and 59 gives 29.
	const FCase Cases[] = {
		{FDateTime(1975, 3, 4, 1, 2, 3), (uint16)((0 << 9) | (3 << 5) | 4), (uint16)((1 << 11) | (2 << 5) | 1)},
		{FDateTime(1980, 1, 1, 0, 0, 0), (uint16)((0 << 9) | (1 << 5) | 1), 0},
		{FDateTime(2107, 12, 31, 23, 59, 59), (uint16)((127 << 9) | (12 << 5) | 31), (uint16)((23 << 11) | (59 << 5) | 29)},
		{FDateTime(2150, 11, 30, 10, 0, 58), (uint16)((127 << 9) | (11 << 5) | 30), (uint16)((10 << 11) | 29)},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZellvaneZip::MakeDosDate(Case.Time), Case.Date) << Case.Time.GetYear();
		EXPECT_EQ(ZellvaneZip::MakeDosTime(Case.Time), Case.Time16) << Case.Time.GetYear();
	}
}

TEST_F(ZipWriter, MembersFollowTheFileSearchWithUtf8NamesAndEmptyFiles)
{
	WriteText(Source(TEXT("a.uasset")), TEXT("A"));
	WriteText(Source(TEXT("Sub/b.png")), TEXT("B"));
	WriteText(Source(TEXT("Sub/椅子.uasset")), TEXT("C"));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(TArray<uint8>(), *Source(TEXT("empty.bin"))));
	int32 Count = 0;
	FString Error;
	ASSERT_TRUE(Pack(Count, Error)) << U8(Error);
	EXPECT_EQ(Count, 4);

	// The same search the writer is expected to use supplies the order; sorting this list would
	// make the comparison depend on something else.
	TArray<FString> Listed;
	IFileManager::Get().FindFilesRecursive(Listed, *Source(), TEXT("*.*"), true, false);
	const TArray<uint8> Zip = LoadBytes(ZipPath());
	const int64 DirectoryOffset = ZellvaneZip::ReadLE32(Zip, Zip.Num() - 22 + 16);
	int64 Pos = DirectoryOffset;
	for (const FString& File : Listed)
	{
		FString Relative = File;
		FPaths::MakePathRelativeTo(Relative, *(Source() + TEXT("/")));
		// Offset 28 of a directory entry is the name length and 46 the start of the name; 8 holds
		// the flags, 16 the CRC and 24 the unpacked size.
		const uint16 NameLength = ZellvaneZip::ReadLE16(Zip, Pos + 28);
		const std::string Name(reinterpret_cast<const char*>(Zip.GetData() + Pos + 46), NameLength);
		EXPECT_EQ(Name, "Entry/" + UE::StandIn::FStringToUtf8(Relative)) << "members keep the order of the file search";
		EXPECT_EQ(ZellvaneZip::ReadLE16(Zip, Pos + 8), 0x0800) << "flag 11 on every member, ASCII or not: " << Name;
		if (Name == "Entry/empty.bin")
		{
			EXPECT_EQ(ZellvaneZip::ReadLE32(Zip, Pos + 16), 0u) << "CRC of nothing";
			EXPECT_EQ(ZellvaneZip::ReadLE32(Zip, Pos + 24), 0u);
		}
		// Correct only because the writer adds no extra field and no comment to an entry; either
		// would have to be added to the step.
		Pos += 46 + NameLength;
	}
}

TEST_F(ZipWriter, RefusesMissingAndEmptyFoldersWithoutAnArchive)
{
	int32 Count = -1;
	FString Error;
	EXPECT_FALSE(Pack(Count, Error));
	EXPECT_EQ(Error, FString::Printf(TEXT("Folder does not exist: %s"), *Source()));
	// Folders without a file count as nothing to pack, however deeply they are nested.
	IFileManager::Get().MakeDirectory(*Source(TEXT("Only/Empty/Folders")), true);
	EXPECT_FALSE(Pack(Count, Error));
	EXPECT_EQ(Error, TEXT("Nothing to pack (the folder is empty)"));
	EXPECT_EQ(Count, 0);
	EXPECT_FALSE(FPaths::FileExists(ZipPath()));
}

TEST_F(ZipWriter, OverwritesAnExistingArchiveAndLogsTheResult)
{
	// Longer than the new archive, so old bytes left behind its end would show up in the size
	// check below.
	WriteText(ZipPath(), FString::ChrN(5000, TEXT('x')));
	WriteText(Source(TEXT("a.txt")), TEXT("A"));
	FLogCapture Log;
	int32 Count = 0;
	FString Error = TEXT("untouched");
	ASSERT_TRUE(Pack(Count, Error));
	EXPECT_EQ(Error, TEXT("untouched")) << "success leaves the error text alone";
	// Local header, 11-byte name and 1 byte of data, then directory entry with the name, then end
	// record: 121 bytes.
	EXPECT_EQ(IFileManager::Get().FileSize(*ZipPath()), 30 + 11 + 1 + 46 + 11 + 22);
	EXPECT_TRUE(Log.Contains(TEXT("[perf] zip-write TOTAL: ")));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("Packed 1 file(s) -> %s (0.0 MB)"), *ZipPath())));
}

TEST_F(ZipWriter, FileTooLargeForPlainZipFailsAndRemovesThePartialArchive)
{
	WriteText(Source(TEXT("a.txt")), TEXT("A"));
	// 0x100000000 is one more than the largest value a 32-bit size field can hold. The expected
	// count of 1 relies on the search listing a.txt before this file.
	const std::string Huge = UE::StandIn::FStringToUtf8(Source(TEXT("z_huge.bin")));
	{
		FILE* File = fopen(Huge.c_str(), "wb");
		ASSERT_NE(File, nullptr);
		fclose(File);
	}
	// Sparse: no disk space is used, and the writer refuses before reading a byte of it.
	std::filesystem::resize_file(Huge, 0x100000000ull);
	int32 Count = 0;
	FString Error;
	EXPECT_FALSE(Pack(Count, Error));
	EXPECT_EQ(Error, TEXT("the bundle is too large for a non-zip64 archive"));
	EXPECT_EQ(Count, 1) << "the count holds the members completed before the refusal";
	EXPECT_FALSE(FPaths::FileExists(ZipPath()));
}

// The member count is the central directory's alone, so the boundary is shown on directories written directly
// from records, without 65,534 files on disk to read first.
TEST_F(ZipWriter, TheDirectoryCountsUpTo65534MembersAndRefuses65535)
{
	TArray<ZellvaneZip::FZipMemberRecord> Members;
	for (int32 Index = 0; Index < 65534; ++Index)
	{
		ZellvaneZip::FZipMemberRecord& Member = Members.AddDefaulted_GetRef();
		Member.Name = FString::Printf(TEXT("Entry/f%d"), Index);
		// The offsets only have to differ and rise, since no local headers are read. They are
		// spaced 30 bytes apart, the size of a header without its name.
		Member.LocalHeaderOffset = (uint32)Index * 30u;
	}
	const uint32 MembersEnd = 65534u * 30u;
	TArray<uint8> Zip;
	Zip.SetNumZeroed((int32)MembersEnd);
	// The last argument makes the writer start behind the 1,966,020 zero bytes already present, so
	// the directory offset comes out as it would after real members.
	FMemoryWriter Writer(Zip, false, true);
	FString Error;
	ASSERT_TRUE(ZellvaneZip::WriteCentralDirectory(Writer, TEXT("bundle.zip"), Members, Error)) << U8(Error);
	const int32 End = Zip.Num() - 22;
	EXPECT_EQ(ZellvaneZip::ReadLE32(Zip, End), 0x06054b50u);
	EXPECT_EQ(ZellvaneZip::ReadLE16(Zip, End + 8), 65534);
	EXPECT_EQ(ZellvaneZip::ReadLE16(Zip, End + 10), 65534);
	EXPECT_EQ(ZellvaneZip::ReadLE32(Zip, End + 16), MembersEnd) << "the directory starts where the members end";
	EXPECT_EQ(ZellvaneZip::ReadLE32(Zip, End + 12), (uint32)End - MembersEnd);
	// The last entry ends where the end record starts, and "Entry/f65533" is 12 bytes long.
	const int32 Last = End - (46 + 12);
	EXPECT_EQ(ZellvaneZip::ReadLE32(Zip, Last), 0x02014b50u);
	EXPECT_EQ(ZellvaneZip::ReadLE32(Zip, Last + 42), 65533u * 30u) << "the last record points at the last member";
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(Zip.GetData() + Last + 46), 12), "Entry/f65533");

	// Makes 65,535 members, which is 0xFFFF, the count the reader refuses as zip64.
	Members.AddDefaulted_GetRef().Name = TEXT("Entry/one-more");
	TArray<uint8> Refused;
	FMemoryWriter RefusedWriter(Refused);
	EXPECT_FALSE(ZellvaneZip::WriteCentralDirectory(RefusedWriter, TEXT("bundle.zip"), Members, Error));
	EXPECT_EQ(Error, TEXT("too many files for a non-zip64 archive"));
}

TEST_F(ZipWriter, UnzipAndPythonReadTheArchive)
{
	WriteText(Source(TEXT("entry.json")), TEXT("{\"Id\": \"1\"}"));
	WriteText(Source(TEXT("Sub/椅子.uasset")), FString::ChrN(3 * 1024 * 1024 / 2, TEXT('q')));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(TArray<uint8>(), *Source(TEXT("empty.bin"))));
	int32 Count = 0;
	FString Error;
	ASSERT_TRUE(Pack(Count, Error)) << U8(Error);

	const FString Unzip = FindTool("unzip");
	if (Unzip.IsEmpty())
	{
		GTEST_LOG_(INFO) << "unzip is not installed; its check is skipped";
	}
	else
	{
		FString Output;
		// unzip -t reads each member and compares its CRC without writing files.
		EXPECT_EQ(RunTool(Unzip, TEXT("-t ") + ZipPath(), Output), 0) << U8(Output);
		EXPECT_TRUE(Output.Contains(TEXT("No errors detected"))) << U8(Output);
	}

	const FString Python = FindTool("python3");
	if (Python.IsEmpty())
	{
		GTEST_SKIP() << "python3 is not installed; the zipfile check is skipped";
	}
	const FString Script = FPaths::Combine(RootDir, TEXT("check.py"));
	// testzip returns None when each member's CRC matches. A failed assert ends Python with a
	// non-zero code before the last line prints, so exit code and output both show the result. The
	// names are sorted on both sides because their order is not the point here.
	WriteText(Script, TEXT("import sys, zipfile\n")
		TEXT("z = zipfile.ZipFile(sys.argv[1])\n")
		TEXT("assert z.testzip() is None\n")
		TEXT("for i in z.infolist():\n")
		TEXT("    assert i.compress_type == zipfile.ZIP_STORED and i.flag_bits & 0x800, i\n")
		TEXT("names = sorted(z.namelist())\n")
		TEXT("assert names == sorted(['Entry/entry.json', 'Entry/Sub/\\u6905\\u5b50.uasset', 'Entry/empty.bin']), names\n")
		TEXT("assert z.read('Entry/Sub/\\u6905\\u5b50.uasset') == b'q' * (3 * 1024 * 1024 // 2)\n")
		TEXT("print('zipfile ok')\n"));
	FString Output;
	EXPECT_EQ(RunTool(Python, Script + TEXT(" ") + ZipPath(), Output), 0) << U8(Output);
	EXPECT_TRUE(Output.Contains(TEXT("zipfile ok"))) << U8(Output);
}
