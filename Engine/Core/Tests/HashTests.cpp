/*
 * Checks MD5 of strings, byte ranges and files against known digests. Where no published digest
 * exists, as for the large generated file, hashing the same bytes in memory with HashBytes
 * supplies the reference. Files live in an FTempDir, whose destructor deletes them, so paths
 * returned by Write are good only while it exists.
 */
#include "Misc/SecureHash.h"
#include "NarrowText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
	class FTempDir
	{
	public:
		FTempDir()
		{
			// mkdtemp replaces the X characters in place, so the template must be a writable
			// array.
			char Template[] = "/tmp/oxtarra-hash-XXXXXX";
			Path = mkdtemp(Template);
		}
		~FTempDir() { std::system(("rm -rf '" + Path + "'").c_str()); }
		std::string Write(const char* Name, const std::string& Bytes) const
		{
			const std::string File = Path + "/" + Name;
			FILE* F = std::fopen(File.c_str(), "wb");
			std::fwrite(Bytes.data(), 1, Bytes.size(), F);
			std::fclose(F);
			return File;
		}
		std::string Path;
	};
}

TEST(MD5, MatchesTheRfc1321TestSuite)
{
	struct FCase { const TCHAR* Input; const char* Digest; };
	// The 62-character input leaves no room for MD5's padding in its first 64-byte block, and the
	// 80-character one runs into a second block by itself.
	const FCase Cases[] = {
		{TEXT(""), "d41d8cd98f00b204e9800998ecf8427e"},
		{TEXT("a"), "0cc175b9c0f1b6a831c399e269772661"},
		{TEXT("abc"), "900150983cd24fb0d6963f7d28e17f72"},
		{TEXT("message digest"), "f96b697d7cb7938d525a2f31aaf161d0"},
		{TEXT("abcdefghijklmnopqrstuvwxyz"), "c3fcd3d76192e4007dfb496cca67e13b"},
		{TEXT("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), "d174ab98d277d9f5a5611c2c9f419d9f"},
		{TEXT("12345678901234567890123456789012345678901234567890123456789012345678901234567890"), "57edf4a22be3c955ac49da2e2107b67a"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Narrow(FMD5::HashAnsiString(Case.Input)), Case.Digest) << Narrow(Case.Input);
		// The inputs are plain ASCII, so their UTF-8 bytes must give the same digest as the string
		// call.
		const std::string Bytes = UE::StandIn::FStringToUtf8(Case.Input);
		EXPECT_EQ(Narrow(FMD5::HashBytes((const uint8*)Bytes.data(), Bytes.size())), Case.Digest);
	}
}

TEST(MD5, PiecewiseUpdatesEqualOneUpdate)
{
	const std::string Text = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
	FMD5 MD5;
	// 7 does not divide 64, so the piece at offset 63 straddles a block boundary; the last piece
	// has only 3 bytes.
	for (size_t Offset = 0; Offset < Text.size(); Offset += 7)
	{
		MD5.Update((const uint8*)Text.data() + Offset, std::min<size_t>(7, Text.size() - Offset));
	}
	FMD5Hash Hash;
	EXPECT_FALSE(Hash.IsValid());
	EXPECT_EQ(LexToString(Hash), "");
	Hash.Set(MD5);
	EXPECT_TRUE(Hash.IsValid());
	EXPECT_EQ(Narrow(LexToString(Hash)), "57edf4a22be3c955ac49da2e2107b67a");
	FMD5Hash Parsed;
	// Upper-case hex is accepted although LexToString writes lower case.
	LexFromString(Parsed, TEXT("57EDF4A22BE3C955AC49DA2E2107B67A"));
	EXPECT_EQ(Parsed, Hash);
}

TEST(MD5, HashFileReadsWholeFilesInChunks)
{
	FTempDir Dir;
	// The odd 17 bytes make the last read a short one for any power-of-two chunk above 16 bytes.
	std::string Big(3 * 1024 * 1024 + 17, '\0');
	for (size_t I = 0; I < Big.size(); ++I)
	{
		// The division shifts the pattern every 4096 bytes, so neighbouring pages differ.
		Big[I] = (char)(I * 31 + I / 4096);
	}
	const std::string BigFile = Dir.Write("big.bin", Big);
	const FString Expected = FMD5::HashBytes((const uint8*)Big.data(), Big.size());

	const FMD5Hash Whole = FMD5Hash::HashFile(UTF8_TO_TCHAR(BigFile.c_str()));
	ASSERT_TRUE(Whole.IsValid());
	EXPECT_EQ(LexToString(Whole), Expected);

	TArray<uint8> Scratch;
	// The file needs over 3000 refills of this buffer, and 1000 is not a multiple of MD5's block
	// size.
	Scratch.SetNumZeroed(1000);
	EXPECT_EQ(LexToString(FMD5Hash::HashFile(UTF8_TO_TCHAR(BigFile.c_str()), &Scratch)), Expected) << "a small caller buffer";

	const std::string Empty = Dir.Write("empty.txt", "");
	// An empty file has a valid digest, that of no bytes, unlike the missing file below, which
	// yields an invalid hash.
	EXPECT_EQ(Narrow(LexToString(FMD5Hash::HashFile(UTF8_TO_TCHAR(Empty.c_str())))), "d41d8cd98f00b204e9800998ecf8427e");

	const std::string Small = Dir.Write("abc.txt", "abc");
	std::string Windows = Small;
	for (char& C : Windows)
	{
		C = C == '/' ? '\\' : C;
	}
	EXPECT_EQ(Narrow(LexToString(FMD5Hash::HashFile(UTF8_TO_TCHAR(Windows.c_str())))), "900150983cd24fb0d6963f7d28e17f72")
		<< "backslashes are separators";

	EXPECT_FALSE(FMD5Hash::HashFile(UTF8_TO_TCHAR((Dir.Path + "/missing").c_str())).IsValid());
	EXPECT_FALSE(FMD5Hash::HashFile(UTF8_TO_TCHAR(Dir.Path.c_str())).IsValid()) << "a folder has no hash";
}
