#include "BundleFixture.h"
#include "FileWritesCount.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneWorkMarker.h"
#include "ZellvaneZip.h"
#include "ZellvaneZipRead.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/PackageName.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/StandInTestAssetFactory.h"
#include "ZellvaneThumbnails.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using namespace BundleTest;

class BundleExport : public FBundleFixture
{
protected:
	FString OutDir() const { return FPaths::Combine(RootDir, TEXT("Exports")); }

	TArray<FString> MemberNames(const FString& ZipPath)
	{
		const FString Unpacked = FPaths::Combine(RootDir, TEXT("Check"), FPaths::GetBaseFilename(ZipPath));
		int32 Count = 0;
		FString Error;
		EXPECT_TRUE(ZellvaneZip::UnzipToDirectory(ZipPath, Unpacked, Count, Error)) << U8(Error);
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *Unpacked, TEXT("*.*"), true, false);
		for (FString& File : Files)
		{
			FPaths::MakePathRelativeTo(File, *(Unpacked + TEXT("/")));
		}
		Files.Sort();
		return Files;
	}
};

TEST_F(BundleExport, ShareReadmeIsTheFixedBilingualText)
{
	ZellvaneZip::EnsureShareReadme(RootDir, TEXT("Chair 椅子"));
	const TArray<uint8> Bytes = LoadBytes(FPaths::Combine(RootDir, TEXT("README-HowToUse.txt")));
	ASSERT_GT(Bytes.Num(), 3);
	EXPECT_FALSE(Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF) << "no byte-order mark";
	EXPECT_FALSE(Bytes.Contains('\r')) << "single line feeds";
	EXPECT_EQ(Bytes.Last(), '\n');
	const FString Text = UE::StandIn::Utf8ToFString(std::string_view(reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num()));
	TArray<FString> Lines;
	Text.ParseIntoArray(Lines, TEXT("\n"), false);
	ASSERT_EQ(Lines.Num(), 40) << "39 lines and the empty one after the last line feed";
	EXPECT_EQ(Lines[0], TEXT("Zellvane entry / Oxtarra条目: Chair 椅子"));
	EXPECT_EQ(Lines[1], FString::ChrN(69, TEXT('=')));
	EXPECT_EQ(Lines[3], TEXT("=== Recommended (with the plugin) ==="));
	EXPECT_EQ(Lines[16], TEXT("=== Manual alternative (no plugin installed) ==="));
	EXPECT_EQ(Lines[17], TEXT("1) Unzip this archive."));
	EXPECT_EQ(Lines[18], TEXT("2) Move the \"Chair 椅子\" folder into <Your Library>/Assets/ (any category folder is fine)."));
	EXPECT_EQ(Lines[22], TEXT("=== 中文说明 ==="));
	EXPECT_EQ(Lines[23], TEXT("推荐做法(装了插件):"));
	EXPECT_EQ(Lines[34], TEXT("手动做法(没装插件):"));
	EXPECT_EQ(Lines[35], TEXT("1) 解压本压缩包。"));
	EXPECT_EQ(Lines[36], TEXT("2) 把 \"Chair 椅子\" 文件夹放进 <你的Oxtarra>/Assets/ 下(放哪个分类都行)。"));
	for (const int32 Empty : {2, 15, 21, 33, 39})
	{
		EXPECT_TRUE(Lines[Empty].IsEmpty()) << "line " << Empty + 1;
	}
}

TEST_F(BundleExport, RealThumbnailNeedsSignatureAndPictureAtAnySize)
{
	const TArray<uint8> Noise = MakeNoisePng(16);
	ASSERT_LT(Noise.Num(), 4095 - 12) << "the base picture must leave room for padding";
	EXPECT_TRUE(ZellvaneSubsystem::IsRealThumbnailPng(Noise)) << "a small picture is a picture";
	EXPECT_TRUE(ZellvaneSubsystem::IsRealThumbnailPng(PadPngTo(Noise, 4095)));
	EXPECT_TRUE(ZellvaneSubsystem::IsRealThumbnailPng(PadPngTo(Noise, 4096)));
	TArray<uint8> NoSignature = PadPngTo(Noise, 5000);
	NoSignature[1] = 'Q';
	EXPECT_FALSE(ZellvaneSubsystem::IsRealThumbnailPng(NoSignature));

	TArray<uint8> Raw;
	Raw.SetNumZeroed(64 * 64 * 4);
	TSharedPtr<IImageWrapper> Wrapper = UE::StandIn::GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
	Wrapper->SetRaw(Raw.GetData(), Raw.Num(), 64, 64, ERGBFormat::BGRA, 8);
	const TArray<uint8> Blank = PadPngTo(Wrapper->GetCompressed(), 8000);
	EXPECT_FALSE(ZellvaneSubsystem::IsRealThumbnailPng(Blank)) << "a blank picture is no thumbnail whatever its size";
}

TEST_F(BundleExport, PacksTheEntryFolderWithReadmeAndThumbnail)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const TArray<uint8> Png = MakeNoisePng(48);
	FZellvaneEntryPtr Entry = AddEntry(MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000000A")), Png);
	ASSERT_TRUE(Entry.IsValid());
	FLogCapture Log;
	const FString ZipPath = FPaths::Combine(OutDir(), TEXT("Chair.zip"));
	FString Error;
	ASSERT_TRUE(Manager.ExportEntryToZip(*Entry, ZipPath, Error)) << U8(Error);
	EXPECT_EQ(U8(FString::Join(MemberNames(ZipPath), TEXT(" "))),
		"Chair__AB12CD34/entry.json Chair__AB12CD34/README-HowToUse.txt Chair__AB12CD34/SM_Chair.uasset Chair__AB12CD34/thumbnail.png");
	EXPECT_EQ(LoadBytes(FPaths::Combine(RootDir, TEXT("Check/Chair/Chair__AB12CD34/thumbnail.png"))), Png);
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Entry->EntryFolder, TEXT("thumbnail.png")))) << "a thumbnail the export made is removed again";
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Entry->EntryFolder, TEXT("README-HowToUse.txt")))) << "the readme stays";
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[thumb-pack] packed a REAL thumbnail (%d bytes) into \"Chair\" -> %s (4 file(s))"), Png.Num(), *ZipPath)));
	EXPECT_TRUE(Log.Contains(TEXT("[perf]     export-zip: pack (ZipDirectory) ")));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("exported \"Chair\" -> %s (4 file(s))"), *ZipPath)));

	const TArray<uint8> Old = MakeNoisePng(40, 99);
	SaveBytes(Old, FPaths::Combine(Entry->EntryFolder, TEXT("thumbnail.png")));
	ASSERT_TRUE(Manager.ExportEntryToZip(*Entry, ZipPath, Error)) << U8(Error);
	EXPECT_EQ(LoadBytes(FPaths::Combine(Entry->EntryFolder, TEXT("thumbnail.png"))), Png) << "an existing thumbnail.png stays, overwritten with the exported picture";
}

// A link in an entry folder that leads out of it (a package file linked to a file elsewhere, a folder linked to the
// user's documents) is left out of the bundle with a warning naming it; a link within the folder is packed as what
// it leads to, and one that leads back to a folder being listed is not followed again.
TEST_F(BundleExport, LinksThatLeadOutOfTheEntryAreNotPacked)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntryPtr Entry = AddEntry(MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000000B")), MakeNoisePng(48));
	ASSERT_TRUE(Entry.IsValid());
	const FString Private = FPaths::Combine(RootDir, TEXT("Private"));
	const TArray<uint8> Secret = {'s', 'e', 'c', 'r', 'e', 't'};
	SaveBytes(Secret, FPaths::Combine(Private, TEXT("hostname")));
	SaveBytes(Secret, FPaths::Combine(Private, TEXT("Docs/plan.txt")));
	SaveBytes({'i', 'n'}, FPaths::Combine(Entry->EntryFolder, TEXT("Inner/real.txt")));
	auto Link = [](const FString& Target, const FString& Name) { return symlink(TCHAR_TO_UTF8(*Target), TCHAR_TO_UTF8(*Name)) == 0; };
	ASSERT_TRUE(Link(FPaths::Combine(Private, TEXT("hostname")), FPaths::Combine(Entry->EntryFolder, TEXT("SM_Linked.uasset"))));
	ASSERT_TRUE(Link(FPaths::Combine(Private, TEXT("Docs")), FPaths::Combine(Entry->EntryFolder, TEXT("Extras"))));
	ASSERT_TRUE(Link(FPaths::Combine(Entry->EntryFolder, TEXT("Inner")), FPaths::Combine(Entry->EntryFolder, TEXT("Alias"))));
	ASSERT_TRUE(Link(Entry->EntryFolder, FPaths::Combine(Entry->EntryFolder, TEXT("Inner/Up")))) << "a loop is listed once";

	FLogCapture Log;
	const FString ZipPath = FPaths::Combine(OutDir(), TEXT("Chair.zip"));
	FString Error;
	ASSERT_TRUE(Manager.ExportEntryToZip(*Entry, ZipPath, Error)) << U8(Error);
	EXPECT_EQ(U8(FString::Join(MemberNames(ZipPath), TEXT(" "))),
		"Chair__AB12CD34/Alias/real.txt Chair__AB12CD34/entry.json Chair__AB12CD34/Inner/real.txt Chair__AB12CD34/README-HowToUse.txt "
		"Chair__AB12CD34/SM_Chair.uasset Chair__AB12CD34/thumbnail.png");
	for (const TCHAR* Name : {TEXT("SM_Linked.uasset"), TEXT("Extras")})
	{
		EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("not packed: %s is a link that leads out of %s"), *FPaths::Combine(Entry->EntryFolder, Name), *Entry->EntryFolder)))
			<< U8(FString(Name));
	}
	EXPECT_EQ(LoadBytes(FPaths::Combine(Private, TEXT("hostname"))), Secret);
}

// A record write cut short (its editor ended, or another machine's not yet stale) leaves its temporary file in the
// entry folder until a start settles it; the pack once put it in the bundle. Temporary files of this version and of
// earlier ones are left out, and stay where they are. A folder holding the mark of a save cut short is not packed.
TEST_F(BundleExport, TemporaryFilesOfWritesAreNotPacked)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntryPtr Entry = AddEntry(MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000000C")), MakeNoisePng(48));
	ASSERT_TRUE(Entry.IsValid());
	const TArray<FString> Temporaries = {
		FPaths::Combine(Entry->EntryFolder, ZellvaneWorkMarker::MarkedName(TEXT("entry.json"), TEXT(".tmp"), TEXT("other-host"), 4242, 5260000000)),
		FPaths::Combine(Entry->EntryFolder, TEXT("entry.json.tmp")),
	};
	for (const FString& Temporary : Temporaries)
	{
		SaveBytes({'{', '}'}, Temporary);
	}
	FLogCapture Log;
	const FString ZipPath = FPaths::Combine(OutDir(), TEXT("Chair.zip"));
	FString Error;
	ASSERT_TRUE(Manager.ExportEntryToZip(*Entry, ZipPath, Error)) << U8(Error);
	EXPECT_EQ(U8(FString::Join(MemberNames(ZipPath), TEXT(" "))),
		"Chair__AB12CD34/entry.json Chair__AB12CD34/README-HowToUse.txt Chair__AB12CD34/SM_Chair.uasset Chair__AB12CD34/thumbnail.png");
	for (const FString& Temporary : Temporaries)
	{
		EXPECT_TRUE(Log.Contains(TEXT("not packed: ") + Temporary)) << U8(Temporary);
		EXPECT_TRUE(FPaths::FileExists(Temporary)) << U8(Temporary);
	}

	// The mark of a save cut short on another machine and not settled yet: its files may be of two versions.
	const FString Marker = FPaths::Combine(Entry->EntryFolder, ZellvaneWorkMarker::MarkerName(TEXT("other-host"), 4242, 5260000000));
	SaveBytes({'x'}, Marker);
	ASSERT_TRUE(IFileManager::Get().Delete(*ZipPath));
	EXPECT_FALSE(Manager.ExportEntryToZip(*Entry, ZipPath, Error));
	EXPECT_TRUE(Error.StartsWith(TEXT("\"Chair\" was not packed: its folder holds the mark of work on it by process 4242 on other-host ("))) << U8(Error);
	EXPECT_FALSE(FPaths::FileExists(ZipPath));
	EXPECT_TRUE(FPaths::FileExists(Marker));
}

namespace
{
	// A refusal logs its cause on a line of its own, then the refusal's text, which names no cause.
	void ExpectCauseThenRefusal(const FLogCapture& Log, const TCHAR* Name, const TCHAR* Cause)
	{
		const TArray<FCapturedLogLine> Lines = Log.GetLines();
		const FString CauseLine = FString::Printf(TEXT("[thumb-pack] no real thumbnail for \"%s\": %s"), Name, Cause);
		const FString RefusalLine = FString::Printf(TEXT("[thumb-pack] 拒绝打包「%s」"), Name);
		const int32 CauseAt = Lines.IndexOfByPredicate([&CauseLine](const FCapturedLogLine& Line) { return Line.Message.StartsWith(CauseLine); });
		const int32 RefusalAt = Lines.IndexOfByPredicate([&RefusalLine](const FCapturedLogLine& Line) { return Line.Message.StartsWith(RefusalLine); });
		ASSERT_NE(CauseAt, INDEX_NONE) << TCHAR_TO_UTF8(*CauseLine);
		ASSERT_NE(RefusalAt, INDEX_NONE) << TCHAR_TO_UTF8(*RefusalLine);
		EXPECT_LT(CauseAt, RefusalAt) << "the cause comes before the refusal";
	}
}

TEST_F(BundleExport, PlaceholderOnlyEntryIsRefusedWithoutAZip)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Record = MakeEntry(TEXT("Stool"), TEXT("CD12CD3400000000000000000000000B"));
	Record.bThumbnailIsPlaceholder = true;
	FZellvaneEntryPtr Entry = AddEntry(Record, MakeNoisePng(48));
	FLogCapture Log;
	const FString ZipPath = FPaths::Combine(OutDir(), TEXT("Stool.zip"));
	FString Error;
	EXPECT_FALSE(Manager.ExportEntryToZip(*Entry, ZipPath, Error));
	EXPECT_EQ(Error, TEXT("拒绝打包「Stool」：没有可用的真缩略图（资产不可加载/渲染失败，包内也没有内嵌图）。为避免产出只有类型图标的 zip，本条已跳过；可先在Oxtarra里执行 Oxtarra.RegenerateThumbnails 或导入该素材后再打包。")) << U8(Error);
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-pack] asset is not loadable for \"Stool\" -> trying stored/embedded thumbnail")));
	ExpectCauseThenRefusal(Log, TEXT("Stool"), TEXT("the asset is not loadable in this project"));
	EXPECT_FALSE(FPaths::FileExists(ZipPath));
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Entry->EntryFolder, TEXT("thumbnail.png"))));

	SaveBytes(MakeNoisePng(48, 3), FPaths::Combine(Entry->EntryFolder, TEXT("thumbnail.png")));
	ASSERT_TRUE(Manager.ExportEntryToZip(*Entry, ZipPath, Error)) << "the entry folder's own thumbnail.png is the last source: " << U8(Error);
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-pack] using the entry-folder thumbnail.png for zipping \"Stool\"")));
}

// Plain two-colour checker textures (8 pixel cells) are pictures: the picture rendered from each just before packing
// is its real thumbnail though flat cells compress below any size rule, and it is the one that is packed and kept;
// packed again where the asset is not held, the stored picture the library rendered packs too. A texture that renders
// blank is refused with the one refusal text, its cause logged on the line before.
TEST_F(BundleExport, CheckerTexturesPackWithTheirRenderedPictureAndABlankRenderIsRefusedForWhatItIs)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const auto Checker = [](FColor Even, FColor Odd)
	{
		TArray<uint8> Bgra;
		for (int32 Index = 0; Index < 64 * 64; ++Index)
		{
			const FColor& C = ((Index % 64) / 8 + (Index / 64) / 8) % 2 ? Odd : Even;
			Bgra.Append({C.B, C.G, C.R, C.A});
		}
		return Bgra;
	};
	const auto TextureEntry = [&](const FString& Name, const FString& Id, const TArray<uint8>& Bgra)
	{
		EXPECT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/Textures/") + Name, 64, 64, Bgra));
		FZellvaneEntry Record = MakeEntry(Name, Id);
		Record.PrimaryObjectPath = FString::Printf(TEXT("/Game/Textures/%s.%s"), *Name, *Name);
		Record.PrimaryPackage = TEXT("/Game/Textures/") + Name;
		Record.PrimaryClass = TEXT("Texture2D");
		Record.bThumbnailIsPlaceholder = true;
		return AddEntry(Record, {});
	};
	struct FCase
	{
		const TCHAR* Name;
		const TCHAR* Id;
		FColor Even;
		FColor Odd;
	};
	TArray<FZellvaneEntryPtr> Rendered;
	for (const FCase& Case : {FCase{TEXT("T_RedWhite"), TEXT("AA12CD3400000000000000000000000C"), FColor(255, 0, 0, 255), FColor::White},
			 FCase{TEXT("T_BlackWhite"), TEXT("BB12CD3400000000000000000000000C"), FColor::Black, FColor::White}})
	{
		FZellvaneEntryPtr Entry = TextureEntry(Case.Name, Case.Id, Checker(Case.Even, Case.Odd));
		ASSERT_TRUE(Entry.IsValid()) << U8(Case.Name);
		const FString ZipPath = FPaths::Combine(OutDir(), FString(Case.Name) + TEXT(".zip"));
		FString Error;
		ASSERT_TRUE(Manager.ExportEntryToZip(*Entry, ZipPath, Error)) << U8(Case.Name) << ": " << U8(Error);
		const FString Member = FPaths::GetCleanFilename(Entry->EntryFolder) + TEXT("/thumbnail.png");
		ASSERT_TRUE(MemberNames(ZipPath).Contains(Member)) << U8(Case.Name);
		const TArray<uint8> Packed = LoadBytes(FPaths::Combine(RootDir, TEXT("Check"), Case.Name, Member));
		EXPECT_LT(Packed.Num(), 4096) << U8(Case.Name) << ": flat cells compress small";
		EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng(Packed)) << U8(Case.Name);
		EXPECT_FALSE(Entry->bThumbnailIsPlaceholder) << U8(Case.Name);
		EXPECT_EQ(LoadBytes(FPaths::Combine(LibraryDir, Entry->ThumbnailFile)), Packed) << U8(Case.Name) << ": kept as the entry's thumbnail";
		EXPECT_TRUE(ZellvaneThumbnails::HasRenderedFromAssetMark(Packed)) << U8(Case.Name);
		Rendered.Add(Entry);
	}

	// Packed again from a project that does not hold the textures: the small pictures the library rendered from them
	// and stored are real, and so are the same pixels without the mark of such a render (as a library stored them
	// before the mark existed).
	for (const TCHAR* Name : {TEXT("T_RedWhite"), TEXT("T_BlackWhite")})
	{
		ASSERT_TRUE(IFileManager::Get().Delete(*FPackageName::LongPackageNameToFilename(FString(TEXT("/Game/Textures/")) + Name, TEXT(".uasset"))));
	}
	for (const FZellvaneEntryPtr& Entry : Rendered)
	{
		const FString ZipPath = FPaths::Combine(OutDir(), Entry->DisplayName + TEXT("_elsewhere.zip"));
		FString Error;
		EXPECT_TRUE(Manager.ExportEntryToZip(*Entry, ZipPath, Error)) << U8(Entry->DisplayName) << ": " << U8(Error);
	}
	const FZellvaneEntryPtr Unmarked = Rendered[0];
	const FString Stored = FPaths::Combine(LibraryDir, Unmarked->ThumbnailFile);
	TArray<uint8> Bgra;
	int32 Width = 0;
	int32 Height = 0;
	ASSERT_TRUE(ZellvaneThumbnails::DecodePngBgra(LoadBytes(Stored), Bgra, Width, Height));
	TArray<uint8> Plain;
	ASSERT_TRUE(ZellvaneThumbnails::EncodeBgraPng(Bgra.GetData(), Bgra.Num(), Width, Height, Plain));
	ASSERT_LT(Plain.Num(), 4096);
	ASSERT_FALSE(ZellvaneThumbnails::HasRenderedFromAssetMark(Plain));
	SaveBytes(Plain, Stored);
	FString Error;
	EXPECT_TRUE(Manager.ExportEntryToZip(*Unmarked, FPaths::Combine(OutDir(), TEXT("Unmarked.zip")), Error)) << U8(Error);

	TArray<uint8> Grey;
	for (int32 Index = 0; Index < 64 * 64; ++Index)
	{
		Grey.Append({150, 150, 150, 255});
	}
	FZellvaneEntryPtr Flat = TextureEntry(TEXT("T_Grey"), TEXT("CC12CD3400000000000000000000000C"), Grey);
	ASSERT_TRUE(Flat.IsValid());
	const FString ZipPath = FPaths::Combine(OutDir(), TEXT("T_Grey.zip"));
	FLogCapture Log;
	EXPECT_FALSE(Manager.ExportEntryToZip(*Flat, ZipPath, Error));
	EXPECT_EQ(Error, TEXT("拒绝打包「T_Grey」：没有可用的真缩略图（资产不可加载/渲染失败，包内也没有内嵌图）。为避免产出只有类型图标的 zip，本条已跳过；可先在Oxtarra里执行 Oxtarra.RegenerateThumbnails 或导入该素材后再打包。")) << U8(Error);
	ExpectCauseThenRefusal(Log, TEXT("T_Grey"), TEXT("the asset loaded and rendered, but the picture is blank or one flat colour"));
	EXPECT_FALSE(FPaths::FileExists(ZipPath));
}

namespace
{
	TArray<uint8> EncodeBgra(const TArray<uint8>& Bgra, int32 Edge)
	{
		TArray<uint8> Png;
		EXPECT_TRUE(ZellvaneThumbnails::EncodeBgraPng(Bgra.GetData(), Bgra.Num(), Edge, Edge, Png));
		return Png;
	}

	// A plain two-colour checker of eight cells across, as the library's picture of such a texture.
	TArray<uint8> CheckerPng(int32 Edge, FColor Even, FColor Odd)
	{
		TArray<uint8> Bgra;
		const int32 Cell = Edge / 8;
		for (int32 Index = 0; Index < Edge * Edge; ++Index)
		{
			const FColor& C = ((Index % Edge) / Cell + (Index / Edge) / Cell) % 2 ? Odd : Even;
			Bgra.Append({C.B, C.G, C.R, C.A});
		}
		return EncodeBgra(Bgra, Edge);
	}
}

// Stored pictures as a library wrote them before renders carried a mark, packed from a project that does not hold the
// asset: a small real picture packs as it is; the placeholder (in any class's colour, at any size, its record's flag
// lost), a blank backdrop and a file that is no PNG are refused with the one refusal text, the cause logged before it,
// and a damaged file said for what it is.
TEST_F(BundleExport, StoredPicturesOfAnySizePackByWhatTheyAre)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	TArray<uint8> Placeholder256;
	TArray<uint8> Placeholder128;
	ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(TEXT("Texture2D"), 256, Placeholder256));
	ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(TEXT("StaticMesh"), 128, Placeholder128));
	TArray<uint8> Grey;
	for (int32 Index = 0; Index < 256 * 256; ++Index)
	{
		Grey.Append({150, 150, 150, 255});
	}
	TArray<uint8> Damaged = CheckerPng(128, FColor::Red, FColor::White);
	Damaged.SetNum(Damaged.Num() / 2);
	struct FCase
	{
		const TCHAR* Name;
		TArray<uint8> Png;
		bool bPacks;
		const TCHAR* Said;
	};
	const FCase Cases[] = {
		{TEXT("Checker128"), CheckerPng(128, FColor::Red, FColor::White), true, nullptr},
		{TEXT("Checker256"), CheckerPng(256, FColor::Black, FColor::White), true, nullptr},
		{TEXT("Placeholder256"), Placeholder256, false, nullptr},
		{TEXT("Placeholder128"), Placeholder128, false, nullptr},
		{TEXT("Backdrop"), EncodeBgra(Grey, 256), false, nullptr},
		{TEXT("Damaged"), Damaged, false, TEXT("is damaged (it does not decode as a PNG")},
	};
	int32 Number = 0;
	for (const FCase& Case : Cases)
	{
		ASSERT_LT(Case.Png.Num(), 4096) << U8(Case.Name) << ": small, as such pictures are";
		ASSERT_FALSE(ZellvaneThumbnails::HasRenderedFromAssetMark(Case.Png)) << U8(Case.Name);
		const FString Id = FString::Printf(TEXT("DE%06X000000000000000000000000"), ++Number);
		FZellvaneEntryPtr Entry = AddEntry(MakeEntry(Case.Name, Id), Case.Png);
		ASSERT_TRUE(Entry.IsValid()) << U8(Case.Name);
		const FString ZipPath = FPaths::Combine(OutDir(), FString(Case.Name) + TEXT(".zip"));
		FLogCapture Log;
		FString Error;
		EXPECT_EQ(Manager.ExportEntryToZip(*Entry, ZipPath, Error), Case.bPacks) << U8(Case.Name) << ": " << U8(Error);
		if (Case.bPacks)
		{
			const FString Member = FPaths::GetCleanFilename(Entry->EntryFolder) + TEXT("/thumbnail.png");
			ASSERT_TRUE(MemberNames(ZipPath).Contains(Member)) << U8(Case.Name);
			EXPECT_EQ(LoadBytes(FPaths::Combine(RootDir, TEXT("Check"), Case.Name, Member)), Case.Png) << U8(Case.Name) << ": the stored picture as it is";
			EXPECT_EQ(LoadBytes(FPaths::Combine(LibraryDir, Entry->ThumbnailFile)), Case.Png) << U8(Case.Name) << ": left as it was";
			continue;
		}
		EXPECT_EQ(Error, FString::Printf(TEXT("拒绝打包「%s」：没有可用的真缩略图（资产不可加载/渲染失败，包内也没有内嵌图）。为避免产出只有类型图标的 zip，本条已跳过；可先在Oxtarra里执行 Oxtarra.RegenerateThumbnails 或导入该素材后再打包。"),
								 Case.Name)) << U8(Case.Name);
		ExpectCauseThenRefusal(Log, Case.Name, TEXT("the asset is not loadable in this project"));
		EXPECT_FALSE(FPaths::FileExists(ZipPath)) << U8(Case.Name);
		EXPECT_EQ(LoadBytes(FPaths::Combine(LibraryDir, Entry->ThumbnailFile)), Case.Png) << U8(Case.Name) << ": nothing is lost";
		if (Case.Said)
		{
			const FString Stored = FPaths::Combine(LibraryDir, Entry->ThumbnailFile);
			EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[thumb-pack] the stored thumbnail of \"%s\" %s"), Case.Name, Case.Said))) << U8(Case.Name);
			EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("(the stored thumbnail %s is damaged: it does not decode as a PNG)"), *Stored))) << U8(Case.Name);
		}
	}
}

// A pack ended part way leaves its bundle under a temporary name in the user's folder. The next pack into that folder
// removes such a file when the mark in its name names a process of this machine that is gone; one of a running
// process, of another machine, one without the mark, and one whose mark is on another kind of file stay.
TEST_F(BundleExport, NextPackRemovesBundlesThatEndedPacksLeftPartWritten)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntryPtr Entry = AddEntry(MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000000A")), MakeNoisePng(48));
	ASSERT_TRUE(Entry.IsValid());
	uint32 Ended = 0;
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/true"), TEXT(""), false, true, true, &Ended, 0, nullptr, nullptr);
	FPlatformProcess::WaitForProc(Handle);
	FPlatformProcess::CloseProc(Handle);
	const FString Host = FPlatformProcess::ComputerName();
	const uint32 Running = (uint32)getppid();
	const struct
	{
		FString Name;
		bool bKept;
	} Cases[] = {
		{ZellvaneWorkMarker::MarkedName(TEXT("Table.zip"), TEXT(".tmp"), Host, Ended, 0), false},
		{ZellvaneWorkMarker::MarkedName(TEXT("Chair.zip"), TEXT(".tmp"), Host, Ended, 0), false},
		{ZellvaneWorkMarker::MarkedName(TEXT("Lamp.zip"), TEXT(".tmp"), Host, Running, 0), true},
		{ZellvaneWorkMarker::MarkedName(TEXT("Stool.zip"), TEXT(".tmp"), TEXT("other-host"), Ended, 0), true},
		{ZellvaneWorkMarker::MarkedName(TEXT("notes.txt"), TEXT(".tmp"), Host, Ended, 0), true},
		{TEXT("Bench.zip.tmp"), true},
		{TEXT("Bench.zip.oxtarra@tmp"), true},
	};
	for (const auto& Case : Cases)
	{
		WriteText(FPaths::Combine(OutDir(), Case.Name), TEXT("part of a bundle"));
	}
	FLogCapture Log;
	FString Error;
	const FString ZipPath = FPaths::Combine(OutDir(), TEXT("Chair.zip"));
	ASSERT_TRUE(Manager.ExportEntryToZip(*Entry, ZipPath, Error)) << U8(Error);
	for (const auto& Case : Cases)
	{
		const FString File = FPaths::Combine(OutDir(), Case.Name);
		EXPECT_EQ(FPaths::FileExists(File), Case.bKept) << U8(Case.Name);
		EXPECT_EQ(Log.Count(TEXT(" left part-written when it ended: ") + File), Case.bKept ? 0 : 1) << U8(Case.Name);
	}
	EXPECT_EQ(Log.Count(TEXT("[recover] removed the bundle a pack by ")), 2);
	EXPECT_TRUE(FPaths::FileExists(ZipPath));
}

TEST_F(BundleExport, FileNamesNeverRepeatWithinOrAcrossBatches)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntryPtr Entry = AddEntry(MakeEntry(TEXT("Chair"), TEXT("EF12CD3400000000000000000000000C")), MakeNoisePng(48));
	TSet<FString> Batch;
	FString First, Second, Third, Error;
	ASSERT_TRUE(Manager.ExportEntryToZipIntoDir(*Entry, OutDir(), Batch, First, Error)) << U8(Error);
	// Without its file only the batch's set keeps the next export off the first name.
	IFileManager::Get().Delete(*First);
	ASSERT_TRUE(Manager.ExportEntryToZipIntoDir(*Entry, OutDir(), Batch, Second, Error)) << U8(Error);
	EXPECT_EQ(FPaths::GetCleanFilename(First), TEXT("Chair.zip"));
	EXPECT_EQ(FPaths::GetCleanFilename(Second), TEXT("Chair_2.zip")) << "same batch: the set remembers Chair.zip even with no file on disk";
	ASSERT_TRUE(Manager.ExportEntryToZip(*Entry, First, Error)) << U8(Error);
	TSet<FString> LaterBatch;
	ASSERT_TRUE(Manager.ExportEntryToZipIntoDir(*Entry, OutDir(), LaterBatch, Third, Error)) << U8(Error);
	EXPECT_EQ(FPaths::GetCleanFilename(Third), TEXT("Chair_3.zip")) << "a later batch steps over the files on disk";

	FZellvaneEntry Dots = *Entry;
	Dots.DisplayName = TEXT(" ... ");
	FString Fallback;
	ASSERT_TRUE(Manager.ExportEntryToZipIntoDir(Dots, OutDir(), LaterBatch, Fallback, Error)) << U8(Error);
	EXPECT_EQ(FPaths::GetCleanFilename(Fallback), TEXT("ZellvaneEntry.zip"));

	FString Empty = TEXT("stale");
	EXPECT_FALSE(Manager.ExportEntryToZipIntoDir(*Entry, FString(), LaterBatch, Empty, Error));
	EXPECT_EQ(Error, TEXT("输出目录为空"));
	EXPECT_TRUE(Empty.IsEmpty());
}

TEST_F(BundleExport, TemporaryEntriesGoAndEarlierOnesStay)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntryPtr Existing = AddEntry(MakeEntry(TEXT("Old"), TEXT("0A12CD3400000000000000000000000D")), MakeNoisePng(48));
	FZellvaneEntryPtr Temporary = AddEntry(MakeEntry(TEXT("New"), TEXT("0B12CD3400000000000000000000000E")), MakeNoisePng(48));
	TSet<FString> Before;
	Before.Add(Existing->Id.ToLower());
	Manager.DeleteTemporaryZipEntries({Existing, Temporary, FZellvaneEntryPtr()}, Before);
	EXPECT_TRUE(Manager.FindEntryById(Existing->Id).IsValid()) << "ids match without regard to case";
	EXPECT_FALSE(Manager.FindEntryById(Temporary->Id).IsValid());
	EXPECT_FALSE(FPaths::DirectoryExists(Temporary->EntryFolder));
}

// "entry.json" may come from a received bundle or a hand edit: a ThumbnailFile that leaves the library must never
// put an outside file into the shareable bundle. It counts as no thumbnail, and the bundle is the one an entry without
// a thumbnail gives.
TEST_F(BundleExport, ThumbnailFileOutsideTheLibraryCountsAsNone)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString OutsideFile = FPaths::Combine(RootDir, TEXT("outside.png"));
	const TArray<uint8> Outside = MakeNoisePng(64, 41);
	ASSERT_GT(Outside.Num(), 4096) << "the outside picture would count as a real thumbnail";
	SaveBytes(Outside, OutsideFile);
	const TArray<uint8> Local = MakeNoisePng(48, 5);

	// Reference: the same entry without a thumbnail, its folder's thumbnail.png being the only picture.
	FZellvaneEntry Plain = MakeEntry(TEXT("Plain"), TEXT("1112CD3400000000000000000000000F"));
	Plain.ThumbnailFile.Reset();
	FZellvaneEntryPtr Reference = AddEntry(Plain, {});
	SaveBytes(Local, FPaths::Combine(Reference->EntryFolder, TEXT("thumbnail.png")));
	FString Error;
	ASSERT_TRUE(Manager.ExportEntryToZip(*Reference, FPaths::Combine(OutDir(), TEXT("Plain.zip")), Error)) << U8(Error);
	const TArray<FString> PlainMembers = MemberNames(FPaths::Combine(OutDir(), TEXT("Plain.zip")));

	const FString Cases[] = {TEXT("../outside.png"), TEXT("Thumbnails\\..\\..\\outside.png"), OutsideFile};
	int32 Number = 0;
	for (const FString& Crafted : Cases)
	{
		SCOPED_TRACE(U8(Crafted));
		const FString Id = FString::Printf(TEXT("2%d12CD340000000000000000000000AA"), ++Number);
		FZellvaneEntry Record = MakeEntry(TEXT("Plain"), Id);
		Record.ThumbnailFile = Crafted;
		Record.Category = FString::Printf(TEXT("Case%d"), Number);
		// The warning naming the entry comes once, from whatever meets the value first (here the scan).
		FLogCapture Log;
		FZellvaneEntryPtr Entry = AddEntry(Record, {});
		ASSERT_TRUE(Entry.IsValid());
		ASSERT_EQ(Entry->ThumbnailFile, Crafted);
		SaveBytes(Local, FPaths::Combine(Entry->EntryFolder, TEXT("thumbnail.png")));

		const FString ZipPath = FPaths::Combine(OutDir(), FString::Printf(TEXT("Case%d.zip"), Number));
		ASSERT_TRUE(Manager.ExportEntryToZip(*Entry, ZipPath, Error)) << U8(Error);
		EXPECT_EQ(Log.Count(FString::Printf(TEXT("[thumb] ignoring a thumbnail path outside the library for 'Plain': %s"), *Crafted)), 1);
		EXPECT_TRUE(Log.Contains(TEXT("[thumb-pack] using the entry-folder thumbnail.png for zipping \"Plain\"")));

		const TArray<FString> Members = MemberNames(ZipPath);
		ASSERT_EQ(Members.Num(), PlainMembers.Num());
		const FString Unpacked = FPaths::Combine(RootDir, TEXT("Check"), FPaths::GetBaseFilename(ZipPath));
		for (const FString& Member : Members)
		{
			EXPECT_NE(LoadBytes(FPaths::Combine(Unpacked, Member)), Outside) << "no member holds the outside file: " << U8(Member);
		}
		const FString Folder = FPaths::GetPath(Members[0]);
		EXPECT_EQ(LoadBytes(FPaths::Combine(Unpacked, Folder, TEXT("thumbnail.png"))), Local);
		FZellvaneEntry Bundled;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Unpacked, Folder, TEXT("entry.json")), Bundled));
		EXPECT_TRUE(Bundled.ThumbnailFile.IsEmpty()) << "the bundle's record names no thumbnail, as for an entry without one";
		EXPECT_TRUE(Entry->ThumbnailFile.IsEmpty());

		FZellvaneManager::FZellvanePreparedBundle Prepared;
		EXPECT_TRUE(Manager.PrepareZipBundle(ZipPath, FPaths::Combine(RootDir, TEXT("Other")), Prepared, Error)) << "the bundle imports: " << U8(Error);
	}
	EXPECT_EQ(LoadBytes(OutsideFile), Outside) << "the outside file is left as it was";

	// Without any other source the export refuses, exactly as for an entry without a thumbnail.
	FZellvaneEntry Bare = MakeEntry(TEXT("Bare"), TEXT("3312CD3400000000000000000000000F"));
	Bare.ThumbnailFile = TEXT("../outside.png");
	FZellvaneEntryPtr Entry = AddEntry(Bare, {});
	const FString ZipPath = FPaths::Combine(OutDir(), TEXT("Bare.zip"));
	EXPECT_FALSE(Manager.ExportEntryToZip(*Entry, ZipPath, Error));
	EXPECT_TRUE(Error.StartsWith(TEXT("拒绝打包「Bare」：没有可用的真缩略图"))) << U8(Error);
	EXPECT_FALSE(FPaths::FileExists(ZipPath));
}

// Another editor saves the chair while its files are being read into a bundle: the pack is held as it opens the
// texture (after the record and the mesh) and again as it opens the texture's mask, the last file it reads. The pack
// never says it packed unless the bundle holds the files of one save under the record that describes them: after a
// save that began and ended meanwhile, or one whose new texture was read and which was then rolled back (its old
// texture renamed back into place, its mark gone), it packs the entry again as it then is; a save still in flight
// once the files are read refuses it, naming that save, and so does an entry deleted (moved aside) before its files
// are read, held as the pack reads the entry's picture. No bundle is left of a refused pack.
TEST_F(BundleExport, ASaveWhileTheFilesAreReadIsNeverPackedHalf)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// One save of the chair: its mesh at the top of its folder, its texture and mask below it, the record naming them.
	struct FChairSave
	{
		FString Mesh;
		FString Texture;
		FString Updated;
	};
	const TCHAR* const Mask = TEXT("mask");
	const auto WriteChairSave = [Mask](const FZellvaneEntry& Listed, const FChairSave& Save) {
		FZellvaneEntry Saved = Listed;
		Saved.UpdatedUtc = Save.Updated;
		const FString Contents[] = {Save.Mesh, Save.Texture, Mask};
		for (int32 Index = 0; Index < 3; ++Index)
		{
			Saved.Files[Index].SizeBytes = Contents[Index].Len();
			WriteText(FPaths::Combine(Listed.EntryFolder, Saved.Files[Index].FileNameInEntry), Contents[Index]);
		}
		FString Error;
		FDateTime Time;
		int64 Size;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Saved, Error, Time, Size)) << U8(Error);
	};
	FZellvaneEntry Record = MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000001A"));
	for (const TCHAR* const Name : {TEXT("T_Chair"), TEXT("T_ChairMask")})
	{
		FZellvaneFileRecord& File = Record.Files.AddDefaulted_GetRef();
		File.PackageName = FString(TEXT("/Game/Props/")) + Name;
		File.RelativePath = FString::Printf(TEXT("Game/Props/%s.uasset"), Name);
		File.FileNameInEntry = FString::Printf(Record.Files.Num() == 2 ? TEXT("Textures/%s.uasset") : TEXT("Textures/Masks/%s.uasset"), Name);
	}
	const FZellvaneEntryPtr Entry = AddEntry(Record, MakeNoisePng(48));
	ASSERT_TRUE(Entry.IsValid());
	const FString Folder = Entry->EntryFolder;
	const FString TextureFile = FPaths::Combine(Folder, Record.Files[1].FileNameInEntry);
	const FChairSave Old = {TEXT("mesh of the first save"), TEXT("texture of the first save"), TEXT("2025-01-01T00:00:00Z")};
	const FChairSave New = {TEXT("mesh of the second save, longer"), TEXT("texture of the second save, longer"), TEXT("2025-02-02T00:00:00Z")};
	const FString BusyMark = FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("otherbox-4242"));
	const FString Relative = Folder.RightChop(LibraryDir.Len() + 1);
	const FString Backups = FPaths::Combine(LibraryDir, TEXT("_save_backups"));
	const FString TextureBackup = FPaths::Combine(Backups, TEXT("AB12CD34_BBBBBBBB"), TEXT("T_Chair.uasset"));
	const auto SaveBegins = [&]() {
		WriteText(BusyMark, FString::Printf(TEXT("host=otherbox\npid=4242\nstarted=1\nsince=2026-01-02T03:04:05Z\nsaving=%s %s\nitems=1\n"), *Entry->Id, *Relative));
		EXPECT_TRUE(IFileManager::Get().Move(*TextureBackup, *TextureFile));
		WriteText(TextureFile, New.Texture);
	};
	const FString Aside = FPaths::Combine(RootDir, TEXT("Aside"));
	struct FCase
	{
		const char* What;
		// As the texture is opened (with bAtPicture: as the pack reads the entry's picture), and as the mask is opened.
		TFunction<void()> AtTexture;
		TFunction<void()> AtMask;
		// Empty: packed, with the files of Packed.
		FString Refusal;
		const FChairSave* Packed;
		bool bAtPicture = false;
	};
	const FCase Cases[] = {
		{"a save that began and ended meanwhile", [&]() { WriteChairSave(*Entry, New); }, nullptr, FString(), &New},
		{"a save rolled back meanwhile", SaveBegins,
			[&]() {
				EXPECT_TRUE(IFileManager::Get().Move(*TextureFile, *TextureBackup, true));
				IFileManager::Get().DeleteDirectory(*Backups, false, true);
				IFileManager::Get().Delete(*BusyMark);
			},
			FString(), &Old},
		{"a save still in flight", SaveBegins, nullptr,
			TEXT("\"Chair\" was not packed: Another editor is saving into this entry's folder (process 4242 on otherbox, saving ") + Relative
				+ TEXT(", since 2026-01-02T03:04:05Z). The entry is left as it is until that save has finished: try again in a moment. If that editor is no ")
				  TEXT("longer working on this library (for example its machine crashed), delete ")
				+ BusyMark + TEXT(" to clear it. It also clears by itself once its machine has not refreshed it for 10 minutes."),
			nullptr},
		{"a delete before the files are read", [&]() { EXPECT_TRUE(IFileManager::Get().Move(*Aside, *Folder)); }, nullptr,
			TEXT("\"Chair\" was not packed: ") + Folder + TEXT(" holds no entry.json (the entry was deleted or moved meanwhile)"), nullptr, true},
	};
	int32 Number = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		IFileManager::Get().Delete(*BusyMark);
		IFileManager::Get().DeleteDirectory(*Backups, false, true);
		WriteChairSave(*Entry, Old);
		// As long ago as a minute: whatever renames a file in it meanwhile gives the folder a time of its own.
		IFileManager::Get().SetTimeStamp(*FPaths::GetPath(TextureFile), FDateTime::UtcNow() - FTimespan::FromMinutes(1.0));
		const FString ZipPath = FPaths::Combine(OutDir(), FString::Printf(TEXT("Chair%d.zip"), ++Number));

		FFaultInjectingPlatformFile AtTexture;
		if (Case.bAtPicture)
		{
			AtTexture.HoldNthOn(EFileFault::OpenRead, 1, TEXT("/Thumbnails/"));
		}
		else
		{
			AtTexture.HoldNthOn(EFileFault::OpenRead, 1, TEXT("/Textures/T_Chair.uasset"));
		}
		FFaultInjectingPlatformFile AtMask;
		AtMask.HoldNthOn(EFileFault::OpenRead, 1, TEXT("/Textures/Masks/"));
		std::atomic<bool> bPackEnded{false};
		std::atomic<int32> Acted{0};
		std::thread OtherEditor([&]() {
			for (FFaultInjectingPlatformFile* Held : {&AtTexture, &AtMask})
			{
				const TFunction<void()>& Action = Held == &AtTexture ? Case.AtTexture : Case.AtMask;
				const auto Cap = std::chrono::steady_clock::now() + std::chrono::seconds((int64)FTestFrames::GenerousWaitSeconds);
				while (Action && !Held->IsHolding() && !bPackEnded && std::chrono::steady_clock::now() < Cap)
				{
					std::this_thread::sleep_for(std::chrono::milliseconds(1));
				}
				if (Action && Held->IsHolding())
				{
					Action();
					++Acted;
				}
				Held->ReleaseHeld();
			}
		});
		FLogCapture Log;
		FString Error;
		const bool bPacked = Manager.ExportEntryToZip(*Entry, ZipPath, Error);
		bPackEnded = true;
		OtherEditor.join();
		ASSERT_EQ(Acted, Case.AtMask ? 2 : 1) << "the pack did not reach the points it is held at";

		if (Case.Packed == nullptr)
		{
			EXPECT_FALSE(bPacked);
			EXPECT_EQ(U8(Error), U8(Case.Refusal));
			EXPECT_FALSE(FPaths::FileExists(ZipPath)) << "no bundle is left";
			continue;
		}
		ASSERT_TRUE(bPacked) << U8(Error);
		EXPECT_TRUE(Log.Contains(TEXT("\"Chair\" was changed while it was being packed (saved or moved meanwhile): packing it again")));
		MemberNames(ZipPath);
		const FString Unpacked = FPaths::Combine(RootDir, TEXT("Check"), FPaths::GetBaseFilename(ZipPath), FPaths::GetCleanFilename(Folder));
		EXPECT_EQ(U8(ReadText(FPaths::Combine(Unpacked, TEXT("SM_Chair.uasset")))), U8(Case.Packed->Mesh));
		EXPECT_EQ(U8(ReadText(FPaths::Combine(Unpacked, Record.Files[1].FileNameInEntry))), U8(Case.Packed->Texture));
		FZellvaneEntry Bundled;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Unpacked, TEXT("entry.json")), Bundled));
		EXPECT_EQ(U8(Bundled.UpdatedUtc), U8(Case.Packed->Updated)) << "the record of the save whose files are packed";
	}
	IFileManager::Get().Delete(*BusyMark);
}

namespace
{
	// The chair with a texture below its folder, both files and the folder a minute old: whatever renames a file in it
	// meanwhile gives them times of their own.
	FZellvaneEntry ChairWithTexture(const FZellvaneEntry& Made)
	{
		FZellvaneEntry Record = Made;
		FZellvaneFileRecord& Texture = Record.Files.AddDefaulted_GetRef();
		Texture.PackageName = TEXT("/Game/Props/T_Chair");
		Texture.RelativePath = TEXT("Game/Props/T_Chair.uasset");
		Texture.FileNameInEntry = TEXT("Textures/T_Chair.uasset");
		Texture.SizeBytes = 13;
		return Record;
	}

	void AgeByAMinute(const FString& Folder)
	{
		for (const FString& Path : {Folder, FPaths::Combine(Folder, TEXT("Textures")), FPaths::Combine(Folder, TEXT("Textures/T_Chair.uasset"))})
		{
			IFileManager::Get().SetTimeStamp(*Path, FDateTime::UtcNow() - FTimespan::FromMinutes(1.0));
		}
	}

	// Another editor at work while the pack is held at each point in turn: each action runs once the pack is held there
	// (or never, when the pack ends first), and the pack goes on.
	std::thread ActWhenHeld(const TArray<TPair<FFaultInjectingPlatformFile*, TFunction<void()>>>& Steps, std::atomic<bool>& bPackEnded, std::atomic<int32>& Acted)
	{
		return std::thread([Steps, &bPackEnded, &Acted]() {
			for (const TPair<FFaultInjectingPlatformFile*, TFunction<void()>>& Step : Steps)
			{
				const auto Cap = std::chrono::steady_clock::now() + std::chrono::seconds((int64)FTestFrames::GenerousWaitSeconds);
				while (!Step.Key->IsHolding() && !bPackEnded && std::chrono::steady_clock::now() < Cap)
				{
					std::this_thread::sleep_for(std::chrono::milliseconds(1));
				}
				if (Step.Key->IsHolding())
				{
					Step.Value();
					++Acted;
				}
				Step.Key->ReleaseHeld();
			}
		});
	}
}

// A pack reads the chair while another editor's save renames a texture of the same size into place: the bundle it
// wrote holds the mesh of one save and the texture of another, and the pack throws it away to pack the chair again.
// An editor ended right there (a kill, a crash) must leave no such bundle under the bundle's name, for an import to
// take later: the bundle takes its name only once the pack has proved it.
TEST_F(BundleExport, APackEndedBeforeItProvedItsBundleLeavesNoneUnderItsName)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = AddEntry(ChairWithTexture(MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000002B"))), MakeNoisePng(48));
	ASSERT_TRUE(Entry.IsValid());
	const FString TextureFile = FPaths::Combine(Entry->EntryFolder, TEXT("Textures/T_Chair.uasset"));
	WriteText(TextureFile, TEXT("first texture"));
	AgeByAMinute(Entry->EntryFolder);
	const FString ZipPath = FPaths::Combine(OutDir(), TEXT("Chair.zip"));

	FFaultInjectingPlatformFile AtTexture;
	AtTexture.HoldNthOn(EFileFault::OpenRead, 1, TEXT("/Textures/T_Chair.uasset"));
	FFaultInjectingPlatformFile AtThrowAway;
	AtThrowAway.HoldNthOn(EFileFault::Delete, 1, TEXT("/Chair.zip"));
	std::atomic<bool> bPackEnded{false};
	std::atomic<int32> Acted{0};
	std::atomic<bool> bBundleUnderItsName{false};
	std::thread OtherEditor = ActWhenHeld({{&AtTexture,
											  [&]() {
												  const FString Temp = TextureFile + TEXT(".other");
												  WriteText(Temp, TEXT("later texture"));
												  EXPECT_TRUE(IFileManager::Get().Move(*TextureFile, *Temp));
											  }},
											 {&AtThrowAway, [&]() { bBundleUnderItsName = FPaths::FileExists(ZipPath); }}},
		bPackEnded, Acted);
	FString Error;
	const bool bPacked = Manager.ExportEntryToZip(*Entry, ZipPath, Error);
	bPackEnded = true;
	OtherEditor.join();
	ASSERT_EQ(Acted, 2) << "the pack did not reach the points it is held at";
	EXPECT_FALSE(bBundleUnderItsName) << "as the pack threw its mixed bundle away, a bundle lay under its name";

	ASSERT_TRUE(bPacked) << U8(Error);
	MemberNames(ZipPath);
	EXPECT_EQ(U8(ReadText(FPaths::Combine(RootDir, TEXT("Check/Chair"), FPaths::GetCleanFilename(Entry->EntryFolder), TEXT("Textures/T_Chair.uasset")))),
		"later texture");
	TArray<FString> Left;
	IFileManager::Get().FindFiles(Left, *FPaths::Combine(OutDir(), TEXT("*")), true, false);
	EXPECT_EQ(U8(FString::Join(Left, TEXT(" "))), "Chair.zip") << "nothing else is left beside the bundle";
}

// A pack writes the entry's picture into a folder that had none and removes it at its end, but only while it holds
// the bytes the pack wrote: a save of the entry that began meanwhile wrote its own picture there, and that one stays,
// whether the pack was refused for that save (still under way) or packed the entry again after it (ended).
TEST_F(BundleExport, APackRemovesOnlyThePictureItWrote)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const TArray<uint8> SavesPicture = MakeNoisePng(40, 5);
	const FString BusyMark = FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("otherbox-4242"));
	const struct
	{
		const char* What;
		bool bSaveEnded;
	} Cases[] = {{"a save still under way", false}, {"a save that began and ended meanwhile", true}};
	int32 Number = 0;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		const FString Id = FString::Printf(TEXT("AB12CD340000000000000000000000%02d"), 40 + ++Number);
		const FZellvaneEntryPtr Entry = AddEntry(ChairWithTexture(MakeEntry(FString::Printf(TEXT("Chair%d"), Number), Id)), MakeNoisePng(48));
		ASSERT_TRUE(Entry.IsValid());
		WriteText(FPaths::Combine(Entry->EntryFolder, TEXT("Textures/T_Chair.uasset")), TEXT("first texture"));
		AgeByAMinute(Entry->EntryFolder);
		const FString Picture = FPaths::Combine(Entry->EntryFolder, TEXT("thumbnail.png"));

		FFaultInjectingPlatformFile AtTexture;
		AtTexture.HoldNthOn(EFileFault::OpenRead, 1, TEXT("/Textures/T_Chair.uasset"));
		std::atomic<bool> bPackEnded{false};
		std::atomic<int32> Acted{0};
		std::thread OtherEditor = ActWhenHeld({{&AtTexture,
												  [&]() {
													  if (!Case.bSaveEnded)
													  {
														  WriteText(BusyMark, FString::Printf(TEXT("host=otherbox\npid=4242\nstarted=1\nsince=2026-01-02T03:04:05Z\nsaving=%s %s\nitems=1\n"),
																				  *Id, *Entry->EntryFolder.RightChop(LibraryDir.Len() + 1)));
													  }
													  SaveBytes(SavesPicture, Picture);
												  }}},
			bPackEnded, Acted);
		FString Error;
		const bool bPacked = Manager.ExportEntryToZip(*Entry, FPaths::Combine(OutDir(), FString::Printf(TEXT("Chair%d.zip"), Number)), Error);
		bPackEnded = true;
		OtherEditor.join();
		IFileManager::Get().Delete(*BusyMark);
		ASSERT_EQ(Acted, 1) << "the pack did not reach the point it is held at";
		EXPECT_EQ(bPacked, Case.bSaveEnded) << U8(Error);
		EXPECT_EQ(LoadBytes(Picture), SavesPicture) << "the save's picture is where it put it";
	}
}

// A pack reads the entry and names nothing: it asks the one question of work in flight, by its rule. Another editor's
// save still planning, whose mark does not say into which entries yet, holds it off (it may be writing into this one);
// work whose mark names another entry does not; work that names this one does. This editor's mark is never written.
TEST_F(BundleExport, APackLooksAtWorkInFlightByTheOneRuleAndNamesNothing)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = AddEntry(MakeEntry(TEXT("Chair"), TEXT("AB12CD3400000000000000000000005A")), MakeNoisePng(48));
	ASSERT_TRUE(Entry.IsValid());
	const FString Key = FZellvaneLibraryLock::LibraryKey(LibraryDir);
	const FString Other = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(Key), TEXT("otherbox-4242"));
	const FString Head = TEXT("host=otherbox\npid=4242\nstarted=1\nsince=2026-01-02T03:04:05Z\n");
	const FString Relative = Entry->EntryFolder.RightChop(Key.Len() + 1);
	const struct
	{
		const char* What;
		FString Mark;
		// Empty: packed.
		FString RefusalStart;
	} Cases[] = {
		{"a save still planning", Head,
			TEXT("\"Chair\" was not packed: Another editor is saving into this library (process 4242 on otherbox, a save whose mark does not say into which entries, since ")},
		{"work on another entry", Head + TEXT("saving=0000000A Assets/Props/Lamp__0000000A\nitems=1\n"), FString()},
		{"work on this entry", Head + FString::Printf(TEXT("saving=%s %s\nitems=1\n"), *Entry->Id, *Relative),
			TEXT("\"Chair\" was not packed: Another editor is saving into this entry's folder (process 4242 on otherbox, saving ") + Relative},
	};
	const FString Mine = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(Key), FZellvaneProcessMark::Current().ToName());
	int32 Number = 0;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		WriteText(Other, Case.Mark);
		const FString ZipPath = FPaths::Combine(OutDir(), FString::Printf(TEXT("Chair%d.zip"), ++Number));
		FString Error;
		FWritesOfOneFile Layer(Mine);
		EXPECT_EQ(Manager.ExportEntryToZip(*Entry, ZipPath, Error), Case.RefusalStart.IsEmpty()) << U8(Error);
		EXPECT_TRUE(Error.StartsWith(Case.RefusalStart)) << U8(Error);
		EXPECT_EQ(FPaths::FileExists(ZipPath), Case.RefusalStart.IsEmpty());
		EXPECT_EQ(Layer.Writes, 0);
	}
	IFileManager::Get().Delete(*Other);
}
