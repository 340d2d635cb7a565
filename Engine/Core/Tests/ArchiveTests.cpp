/*
 * Pins down the byte format of the memory archives and how they treat damaged input. SaveString
 * produces bytes to inspect, while Int32Bytes builds a length or count by hand so that tests can
 * feed a reader data no writer would produce. A reader reports trouble through IsError rather than
 * by stopping the caller, so the tests check that flag together with the value left behind.
 */
#include "Serialization/ArrayReader.h"
#include "Serialization/ArrayWriter.h"
#include "Serialization/BufferArchive.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
	// Value is a copy because the same << operator saves and loads, and so needs an object it may
	// change.
	TArray<uint8> SaveString(FString Value, bool bForceUnicode = false)
	{
		TArray<uint8> Bytes;
		FMemoryWriter Writer(Bytes);
		Writer.SetForceUnicode(bForceUnicode);
		Writer << Value;
		return Bytes;
	}

	// Copies the bytes out, so At need not be aligned. There is no range check: the caller must
	// know that four bytes follow At.
	int32 ReadInt32(const TArray<uint8>& Bytes, int32 At)
	{
		int32 Value = 0;
		std::memcpy(&Value, Bytes.GetData() + At, sizeof(Value));
		return Value;
	}

	TArray<uint8> Int32Bytes(int32 Value)
	{
		TArray<uint8> Bytes;
		Bytes.SetNumZeroed(4);
		std::memcpy(Bytes.GetData(), &Value, 4);
		return Bytes;
	}
}

TEST(Archive, AsciiStringIsStoredAsBytesWithTerminator)
{
	const TArray<uint8> Bytes = SaveString(TEXT("Abc"));
	// Four bytes of length, then A, b, c and the zero.
	ASSERT_EQ(Bytes.Num(), 4 + 4);
	EXPECT_EQ(ReadInt32(Bytes, 0), 4) << "length counts the terminating zero";
	EXPECT_EQ(Bytes[4], 'A');
	EXPECT_EQ(Bytes[6], 'c');
	EXPECT_EQ(Bytes[7], 0);
}

TEST(Archive, NonAsciiStringIsStoredAsUtf16WithNegativeLength)
{
	const FString Text(TEXT("资产é"));
	const TArray<uint8> Bytes = SaveString(Text);
	// Three characters and the terminator make four units of two bytes, 12 bytes with the length.
	// The length is stored as -4, the sign marking the two-byte form.
	ASSERT_EQ(Bytes.Num(), 4 + 2 * 4);
	EXPECT_EQ(ReadInt32(Bytes, 0), -4);
	uint16 First = 0;
	std::memcpy(&First, Bytes.GetData() + 4, 2);
	EXPECT_EQ(First, (uint16)u'资');
	// The terminator is two bytes wide in this form, so both must be zero.
	EXPECT_EQ(Bytes.Last(), 0);
	EXPECT_EQ(Bytes.Last(1), 0);
}

TEST(Archive, EmptyStringIsZeroLengthOnly)
{
	const TArray<uint8> Bytes = SaveString(FString());
	ASSERT_EQ(Bytes.Num(), 4);
	EXPECT_EQ(ReadInt32(Bytes, 0), 0);
}

TEST(Archive, StringsRoundTripInBothForms)
{
	const FString Cases[] = {TEXT(""), TEXT("plain"), TEXT("Ünïcødé 中文"), TEXT("\x7f")};
	for (const FString& Case : Cases)
	{
		for (bool bForceUnicode : {false, true})
		{
			const TArray<uint8> Bytes = SaveString(Case, bForceUnicode);
			FMemoryReader Reader(Bytes);
			// Starts non-empty so that the empty case proves loading replaces the old text.
			FString Loaded(TEXT("junk"));
			Reader << Loaded;
			EXPECT_FALSE(Reader.IsError());
			EXPECT_TRUE(Loaded.Equals(Case)) << TCHAR_TO_UTF8(*Case);
			EXPECT_TRUE(Reader.AtEnd());
		}
	}
}

TEST(Archive, LatinOneBytesLoadAsTheirCodePoints)
{
	// Data written by other tools may hold bytes 128..255 in the one-byte form.
	TArray<uint8> Bytes = Int32Bytes(3);
	// The length 3 counts 0xE9, x and the zero. 0xE9 alone is not valid UTF-8; it must load as the
	// character U+00E9.
	Bytes.Append({0xE9, 'x', 0});
	FMemoryReader Reader(Bytes);
	FString Loaded;
	Reader << Loaded;
	EXPECT_FALSE(Reader.IsError());
	EXPECT_TRUE(Loaded.Equals(TEXT("éx")));
}

TEST(Archive, DamagedStringLengthsAreRefused)
{
	struct FCase
	{
		const char* Name;
		int32 Length;
	};
	const FCase Cases[] = {
		{"huge positive", 0x7fffffff},
		{"huge negative", -0x7ffffff0},
		{"most negative", INT32_MIN},
		{"just past the end", 3},
		{"utf16 just past the end", -2},
	};
	for (const FCase& Case : Cases)
	{
		TArray<uint8> Bytes = Int32Bytes(Case.Length);
		Bytes.Append({'a', 'b', 0});
		FMemoryReader Reader(Bytes);
		Reader.Seek(0);
		// The limit leaves two bytes after the length, although three were appended. Length 3 is
		// thus one byte too long, and -2 needs four bytes. INT32_MIN is listed because its
		// negation does not fit in an int32.
		Reader.SetLimitSize(4 + 2);
		FString Loaded(TEXT("junk"));
		Reader << Loaded;
		EXPECT_TRUE(Reader.IsError()) << Case.Name;
		EXPECT_TRUE(Loaded.IsEmpty()) << Case.Name;
		int32 After = 123;
		Reader << After;
		EXPECT_EQ(After, 0) << Case.Name << ": an archive in error hands out zeroes";
	}
}

TEST(Archive, MissingTerminatorKeepsTextBeforeFirstZero)
{
	// All four announced bytes are there, but the last is c instead of zero, so the text ends at
	// the zero after a.
	TArray<uint8> Bytes = Int32Bytes(4);
	Bytes.Append({'a', 0, 'b', 'c'});
	FMemoryReader Reader(Bytes);
	FString Loaded;
	Reader << Loaded;
	EXPECT_FALSE(Reader.IsError());
	EXPECT_TRUE(Loaded.Equals(TEXT("a")));
}

TEST(Archive, PrimitivesContainersAndNamesRoundTrip)
{
	int8 I8 = -5;
	uint16 U16 = 65000;
	int64 I64 = -1234567890123LL;
	double D = 3.25;
	float F = -0.5f;
	bool B = true;
	FName Name(TEXT("SomeName"));
	TArray<int32> Ints = {1, -2, 3};
	TArray<FString> Strings = {TEXT("a"), TEXT("中")};
	TArray<bool> Bools = {true, false};
	TMap<FString, int32> Map;
	Map.Add(TEXT("one"), 1);
	Map.Add(TEXT("two"), 2);
	TSet<int32> Set = {7, 9};

	FBufferArchive Buffer;
	Buffer << I8 << U16 << I64 << D << F << B << Name << Ints << Strings << Bools << Map << Set;
	// The archive is itself the byte array, so its size and its write position agree.
	EXPECT_EQ(Buffer.Num(), (int32)Buffer.Tell());

	FMemoryReader Reader(Buffer);
	int8 I8L = 0;
	uint16 U16L = 0;
	int64 I64L = 0;
	double DL = 0;
	float FL = 0;
	bool BL = false;
	FName NameL;
	TArray<int32> IntsL;
	TArray<FString> StringsL;
	TArray<bool> BoolsL;
	TMap<FString, int32> MapL;
	TSet<int32> SetL;
	// Must read in exactly the order written, since values are told apart by position alone. AtEnd
	// below then shows that both sides agree on every size.
	Reader << I8L << U16L << I64L << DL << FL << BL << NameL << IntsL << StringsL << BoolsL << MapL << SetL;
	ASSERT_FALSE(Reader.IsError());
	EXPECT_TRUE(Reader.AtEnd());
	EXPECT_EQ(I8L, I8);
	EXPECT_EQ(U16L, U16);
	EXPECT_EQ(I64L, I64);
	EXPECT_EQ(DL, D);
	EXPECT_EQ(FL, F);
	EXPECT_EQ(BL, B);
	EXPECT_EQ(NameL, Name);
	EXPECT_EQ(IntsL, Ints);
	EXPECT_EQ(StringsL, Strings);
	EXPECT_EQ(BoolsL, Bools);
	EXPECT_EQ(MapL.Num(), 2);
	ASSERT_NE(MapL.Find(TEXT("two")), nullptr);
	EXPECT_EQ(*MapL.Find(TEXT("two")), 2);
	EXPECT_TRUE(SetL.Contains(7) && SetL.Contains(9) && SetL.Num() == 2);
}

TEST(Archive, BoolIsThirtyTwoBitsAndRejectsOtherValues)
{
	FBufferArchive Buffer;
	bool B = true;
	Buffer << B;
	ASSERT_EQ(Buffer.Num(), 4);

	// 2 is neither false nor true as stored, so the reader must report an error instead of
	// rounding it to true.
	TArray<uint8> Bad = Int32Bytes(2);
	FMemoryReader Reader(Bad);
	Reader << B;
	EXPECT_TRUE(Reader.IsError());
}

TEST(Archive, DamagedArrayCountsAreRefused)
{
	// A negative count, one far beyond the four bytes that follow, and one whose size in bytes
	// overflows an int32. Each must fail without leaving elements behind.
	for (int32 Count : {-1, 1000000, 0x7fffffff})
	{
		TArray<uint8> Bytes = Int32Bytes(Count);
		Bytes.Append({1, 2, 3, 4});
		FMemoryReader Reader(Bytes);
		TArray<int32> Ints = {42};
		Reader << Ints;
		EXPECT_TRUE(Reader.IsError()) << Count;
		EXPECT_EQ(Ints.Num(), 0) << Count;

		FMemoryReader StringReader(Bytes);
		TArray<FString> Strings;
		StringReader << Strings;
		EXPECT_TRUE(StringReader.IsError()) << Count;
		// One element is tolerated because the damage may show only when the first string is read,
		// with the bytes 1, 2, 3, 4 taken as its length.
		EXPECT_LE(Strings.Num(), 1) << Count;
	}
}

TEST(Archive, WriterOverwritesAfterSeekAndReaderStopsAtLimit)
{
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	int32 A = 1, B = 2, C = 9;
	Writer << A << B;
	// Writing after a seek replaces bytes in place: C covers A, B stays, and the size remains 8.
	Writer.Seek(0);
	Writer << C;
	EXPECT_EQ(Bytes.Num(), 8);
	EXPECT_EQ(ReadInt32(Bytes, 0), 9);
	EXPECT_EQ(ReadInt32(Bytes, 4), 2);

	// The last argument makes the writer start at the end of the existing bytes, so 8 becomes 12.
	FMemoryWriter Appender(Bytes, false, true);
	Appender << A;
	EXPECT_EQ(Bytes.Num(), 12);

	FMemoryReaderView View(Bytes.GetData(), Bytes.Num());
	// X takes bytes 0 to 3. Y would need bytes 4 to 7, past the limit of 6, so its 7 is replaced
	// by 0.
	View.SetLimitSize(6);
	int32 X = 0, Y = 7;
	View << X << Y;
	EXPECT_EQ(X, 9);
	EXPECT_EQ(Y, 0);
	EXPECT_TRUE(View.IsError());
}

TEST(Archive, ArrayReaderAndWriterOwnTheirBytes)
{
	FArrayWriter Writer;
	FString Text(TEXT("hello"));
	Writer << Text;
	FArrayReader Reader;
	// The reader is filled as a plain array and still reads from the start.
	Reader.Append(static_cast<const TArray<uint8>&>(Writer));
	FString Loaded;
	Reader << Loaded;
	EXPECT_TRUE(Loaded.Equals(Text));
	EXPECT_TRUE(Reader.AtEnd());
}
