/*
 * Damages a small valid package in memory and checks that the reader refuses it with the right
 * failure kind and a usable error text. Most tests first read the undamaged bytes, which proves
 * the starting point and yields the summary offsets that say where to patch. The damaged bytes
 * then go through ReadFailure, which turns an unexpected success into a test failure. One test
 * instead gives the reader a path that does not exist.
 */
#include "UObject/PackageFileInfo.h"
#include "UObject/StandInPackageWriter.h"

#include "PackageTestUtils.h"

#include <cstring>

using namespace PackageTestUtils;

namespace
{
	// A failed write is only recorded here and the bytes are returned anyway. The tests therefore
	// assert that the undamaged bytes can be read before they rely on any offset.
	TArray<uint8> SmallPackage()
	{
		FStandInPackageDesc Desc;
		Desc.PackageName = TEXT("/Game/M_Red");
		FStandInPackageAsset& Asset = Desc.Assets.AddDefaulted_GetRef();
		Asset.Name = TEXT("M_Red");
		Asset.ClassPath = TEXT("/Script/Engine.Material");
		Asset.Tags = {{TEXT("BlendMode"), TEXT("BLEND_Opaque")}};
		Asset.ExportData.SetFloats(TEXT("BaseColor"), {1.f, 0.f, 0.f, 1.f});
		Desc.Dependencies = {{TEXT("/Engine/EngineMaterials/DefaultMaterial"), FString()}};
		Desc.SoftPackageReferences = {TEXT("/Game/T_Red")};
		TArray<uint8> Bytes;
		FString Error;
		EXPECT_TRUE(UE::StandIn::WriteStandInPackage(Desc, Bytes, Error)) << ToStd(Error);
		return Bytes;
	}

	// Writes four bytes in the host's byte order with no range check, so At + 4 must not exceed
	// Bytes.Num(). Copying with memcpy lets At be unaligned.
	void PatchInt32(TArray<uint8>& Bytes, int64 At, int32 Value)
	{
		std::memcpy(Bytes.GetData() + At, &Value, 4);
	}

	// A successful read yields None, so the caller's comparison with a real failure kind fails as
	// well. Info is new on each call, so no failure kind carries over from an earlier read.
	EPackageFileFailure ReadFailure(const TArray<uint8>& Bytes, FString& OutError)
	{
		FPackageFileInfo Info;
		const bool bRead = ReadPackageFileInfo(Bytes, Info, OutError);
		EXPECT_FALSE(bRead);
		return bRead ? EPackageFileFailure::None : Info.Failure;
	}
}

TEST(PackageReaderDamage, RefusesEveryTruncationOfASmallPackage)
{
	const TArray<uint8> Whole = SmallPackage();
	FPackageFileInfo Info;
	FString Error;
	ASSERT_TRUE(ReadPackageFileInfo(Whole, Info, Error)) << ToStd(Error);
	// The trailing package tag is not needed to read the header and its data; one byte less than that is.
	for (int32 Length = 0; Length < Whole.Num() - 4; ++Length)
	{
		const TArray<uint8> Cut(Whole.GetData(), Length);
		FString CutError;
		const EPackageFileFailure Failure = ReadFailure(Cut, CutError);
		// Where the cut falls decides which kind is reported, so three kinds are accepted. The
		// lengths start at 0, which covers empty input too.
		EXPECT_TRUE(Failure == EPackageFileFailure::Truncated || Failure == EPackageFileFailure::Corrupt || Failure == EPackageFileFailure::NotAPackage)
			<< "length " << Length << ": " << ToStd(CutError);
		EXPECT_FALSE(CutError.IsEmpty()) << "length " << Length;
	}
}

TEST(PackageReaderDamage, RefusesFilesThatAreNoReadablePackage)
{
	const TArray<uint8> Whole = SmallPackage();
	FPackageFileInfo Info;
	FString Error;
	ASSERT_TRUE(ReadPackageFileInfo(Whole, Info, Error));
	struct FCase
	{
		const char* What;
		TFunction<void(TArray<uint8>&)> Damage;
		EPackageFileFailure Failure;
		const char* ErrorText;
	};
	// Copied into locals so that the lambdas below can capture the offsets by value.
	const int32 FirstImport = Info.Summary.ImportOffset;
	const int32 FirstExport = Info.Summary.ExportOffset;
	// Each case breaks one thing. Package indexes count exports from 1 and imports from -1
	// downwards. So 1 written at FirstExport + 12 makes the first export its own outer, and class
	// index -77 asks for import 76, which this small package does not have.
	const FCase Cases[] = {
		{"bad tag", [](TArray<uint8>& B) { B[0] ^= 0xFF; }, EPackageFileFailure::NotAPackage, "not a package"},
		{"Git LFS pointer", [](TArray<uint8>& B) {
			 const char Text[] = "version https://git-lfs.github.com/spec/v1\noid sha256:4d7a\nsize 22044\n";
			 // sizeof counts the terminating zero, so one is taken off to keep just the text. This
			 // case replaces the whole array instead of patching it.
			 B = TArray<uint8>((const uint8*)Text, (int32)sizeof(Text) - 1);
		 }, EPackageFileFailure::NotAPackage, "Git LFS"},
		{"name index out of range", [FirstImport](TArray<uint8>& B) { PatchInt32(B, FirstImport, 9999); }, EPackageFileFailure::Corrupt, "name index 9999"},
		{"unversioned", [](TArray<uint8>& B) { PatchInt32(B, 12, 0); PatchInt32(B, 16, 0); PatchInt32(B, 20, 0); }, EPackageFileFailure::Unversioned, "unversioned"},
		{"5.5 file version", [](TArray<uint8>& B) { PatchInt32(B, 16, 1013); }, EPackageFileFailure::TooNew, "too new"},
		{"newer legacy layout", [](TArray<uint8>& B) { PatchInt32(B, 4, -9); }, EPackageFileFailure::TooNew, "newer"},
		{"class index out of range", [FirstExport](TArray<uint8>& B) { PatchInt32(B, FirstExport, -77); }, EPackageFileFailure::Corrupt, "class index -77"},
		{"export data past the end", [FirstExport](TArray<uint8>& B) { PatchInt32(B, FirstExport + 36, 0x7FFFFFF0); }, EPackageFileFailure::Corrupt, "outside the file"},
		{"outer loop", [FirstExport](TArray<uint8>& B) { PatchInt32(B, FirstExport + 12, 1); }, EPackageFileFailure::Corrupt, "loop"},
	};
	for (const FCase& Case : Cases)
	{
		// A new copy for each case keeps one case's damage out of the next.
		TArray<uint8> Bytes = Whole;
		Case.Damage(Bytes);
		FString CaseError;
		EXPECT_EQ(ReadFailure(Bytes, CaseError), Case.Failure) << Case.What << ": " << ToStd(CaseError);
		// Several cases share the kind Corrupt, so the text is what shows that the intended check
		// refused the file.
		EXPECT_NE(ToStd(CaseError).find(Case.ErrorText), std::string::npos) << Case.What << ": " << ToStd(CaseError);
	}
}

TEST(PackageReaderDamage, RefusesCountsThatCannotFitWithoutAllocatingThem)
{
	TArray<uint8> Bytes = SmallPackage();
	FPackageFileInfo Info;
	FString Error;
	ASSERT_TRUE(ReadPackageFileInfo(Bytes, Info, Error));
	// The thumbnail table's count: a billion entries would be tens of gigabytes if trusted.
	PatchInt32(Bytes, Info.Summary.ThumbnailTableOffset, 1000000000);
	EXPECT_EQ(ReadFailure(Bytes, Error), EPackageFileFailure::Corrupt) << ToStd(Error);
	EXPECT_NE(ToStd(Error).find("thumbnail"), std::string::npos) << ToStd(Error);
}

TEST(PackageReaderDamage, RefusesAFileThatCannotBeOpened)
{
	FPackageFileInfo Info;
	FString Error;
	// This is the overload that takes a path. Info.Failure must be set even though the call
	// returns false.
	EXPECT_FALSE(ReadPackageFileInfo(FString(TEXT("/nonexistent/oxtarra/Missing.uasset")), Info, Error));
	EXPECT_EQ(Info.Failure, EPackageFileFailure::CannotOpen);
}

TEST(PackageReaderDamage, RefusesALargeDamagedPackageThatDeclaresManyChunkIds)
{
	TArray<uint8> Bytes = SmallPackage();
	FPackageFileInfo Info;
	FString Error;
	ASSERT_TRUE(ReadPackageFileInfo(Bytes, Info, Error));
	// The chunk id count follows the asset registry data offset, the bulk data start and the world tile offset.
	const FPackageFileSummary& Summary = Info.Summary;
	// Holds 4 + 8 + 4 bytes of known offsets. The last four bytes stay zero and match a chunk id
	// count of 0.
	uint8 Trailer[20] = {};
	std::memcpy(Trailer, &Summary.AssetRegistryDataOffset, 4);
	std::memcpy(Trailer + 4, &Summary.BulkDataStartOffset, 8);
	std::memcpy(Trailer + 12, &Summary.WorldTileInfoDataOffset, 4);
	int64 CountAt = -1;
	// Moves one byte at a time because the position is unknown, and stops at the first match. A
	// match at 300 puts the count at 316. The bound keeps the 20 compared bytes inside the header.
	for (int64 At = 0; At + 20 <= Summary.TotalHeaderSize && CountAt < 0; ++At)
	{
		CountAt = std::memcmp(Bytes.GetData() + At, Trailer, sizeof(Trailer)) == 0 ? At + 16 : -1;
	}
	ASSERT_GE(CountAt, 0) << "the summary's trailer was not found";
	// Damage of the kind met in the wild: about 130 KB with a count that fits the file, so every id is read.
	PatchInt32(Bytes, CountAt, 21000);
	// Pads the file to 133120 bytes. 21000 ids of four bytes take 84000, so the count alone does
	// not exceed the file.
	Bytes.AddZeroed(130 * 1024 - Bytes.Num());
	EXPECT_EQ(ReadFailure(Bytes, Error), EPackageFileFailure::Corrupt) << ToStd(Error);
	EXPECT_FALSE(Error.IsEmpty());
}
