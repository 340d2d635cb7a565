#include "BundleFixture.h"
#include "ZellvaneZip.h"
#include "ZellvaneZipRead.h"

#include "Testing/LogCapture.h"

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

TEST_F(BundleExport, RealThumbnailNeedsFourKilobytesSignatureAndPicture)
{
	const TArray<uint8> Noise = MakeNoisePng(16);
	ASSERT_LT(Noise.Num(), 4095 - 12) << "the base picture must leave room for padding";
	EXPECT_FALSE(ZellvaneSubsystem::IsRealThumbnailPng(PadPngTo(Noise, 4095)));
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
	EXPECT_TRUE(Error.StartsWith(TEXT("拒绝打包「Stool」：没有可用的真缩略图"))) << U8(Error);
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-pack] asset is not loadable for \"Stool\" -> trying stored/embedded thumbnail")));
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-pack] 拒绝打包「Stool」")));
	EXPECT_FALSE(FPaths::FileExists(ZipPath));
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Entry->EntryFolder, TEXT("thumbnail.png"))));

	SaveBytes(MakeNoisePng(48, 3), FPaths::Combine(Entry->EntryFolder, TEXT("thumbnail.png")));
	ASSERT_TRUE(Manager.ExportEntryToZip(*Entry, ZipPath, Error)) << "the entry folder's own thumbnail.png is the last source: " << U8(Error);
	EXPECT_TRUE(Log.Contains(TEXT("[thumb-pack] using the entry-folder thumbnail.png for zipping \"Stool\"")));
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
