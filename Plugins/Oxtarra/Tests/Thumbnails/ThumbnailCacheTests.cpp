#include "OxtarraTestEnvironment.h"
#include "ThumbnailTestPictures.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"

#include "Async/StandInThreadPool.h"
#include "Async/TaskGraphInterfaces.h"
#include "Engine/Texture2D.h"
#include "HAL/PlatformProcess.h"
#include "Slate/DeferredCleanupSlateBrush.h"
#include "StandIn/SlatePainting.h"
#include "Styling/StyleColors.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Widgets/Images/SImage.h"
#include "Brushes/SlateColorBrush.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"

using namespace ThumbnailTestPictures;

// The thumbnail cache, driven with the frame pump: decodes on the pool, results on the game thread.
class ThumbnailCache : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		Root = FZellvaneManager::Get().GetLibraryRoot();
		DecodedHandle = Cache().GetThumbnailDecodedEvent().AddLambda([this]() { ++DecodedEvents; });
	}

	void TearDown() override
	{
		Cache().GetThumbnailDecodedEvent().Remove(DecodedHandle);
		Cache().Clear();
		FOxtarraTestEnvironment::TearDown();
	}

	static FZellvaneThumbnailCache& Cache() { return FZellvaneThumbnailCache::Get(); }

	FZellvaneEntry MakeEntry(const FString& Id, const FString& Class = TEXT("StaticMesh")) const
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Id;
		Entry.PrimaryClass = Class;
		Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Id);
		return Entry;
	}

	FString FileOf(const FZellvaneEntry& Entry) const { return FPaths::Combine(Root, Entry.ThumbnailFile); }

	void WritePicture(const FString& Path, FColor Colour, int32 Edge = 32) const
	{
		// The colour in columns 8 to 47 beside a grey ramp, so that the picture is not blank.
		const TArray<uint8> Png = EncodePng(Fill(Edge, Edge, [Colour](int32 X, int32 Y) {
			const uint8 Ramp = (uint8)((X * 8 + Y * 3) % 256);
			return X >= 8 && X < 48 ? Colour : FColor(Ramp, Ramp, Ramp, 255);
		}), Edge, Edge);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Png, *Path));
	}

	// Pumps frames until the key has a record.
	bool WaitForRecord(const FString& Key) const
	{
		return FTestFrames::PumpUntil([&Key]() { return !Cache().IsPending(Key) && Cache().FindRecord(Key) != nullptr; });
	}

	static FColor TexturePixel(const FSlateBrush* Brush, int32 X, int32 Y)
	{
		const UTexture2D* Texture = Brush ? Cast<UTexture2D>(Brush->GetResourceObject()) : nullptr;
		if (!Texture)
		{
			return FColor(0, 0, 0, 0);
		}
		const uint8* P = &Texture->GetPixels()[(Y * Texture->GetSizeX() + X) * 4];
		return FColor(P[2], P[1], P[0], P[3]);
	}

	FString Root;
	int32 DecodedEvents = 0;
	FDelegateHandle DecodedHandle;
};

TEST_F(ThumbnailCache, PlaceholderEntriesNeverDecode)
{
	FZellvaneEntry Entry = MakeEntry(TEXT("P1"));
	WritePicture(FileOf(Entry), FColor::Red);
	Entry.bThumbnailIsPlaceholder = true;
	EXPECT_EQ(Cache().GetBrushForEntry(Entry, Root), ZellvaneThumbnails::GetTypeIconBrush(TEXT("StaticMesh")));
	Entry.PrimaryClass.Empty();
	const FSlateBrush* Placeholder = Cache().GetBrushForEntry(Entry, Root);
	ASSERT_NE(Placeholder, nullptr);
	EXPECT_EQ(Placeholder->ImageSize, FVector2D(0.0, 0.0));
	EXPECT_EQ(Placeholder->TintColor.GetSpecifiedColor(), FStyleColors::Recessed.GetSpecifiedColor());
	EXPECT_EQ(FZellvaneThumbnailCache::GetDecodeRequestCount(), 0);
	EXPECT_FALSE(Cache().IsPending(Entry.ThumbnailFile));
}

TEST_F(ThumbnailCache, FirstRequestDrawsThePlaceholderThenTheDecodedPicture)
{
	const FZellvaneEntry Entry = MakeEntry(TEXT("D1"));
	WritePicture(FileOf(Entry), FColor(30, 90, 200, 255), 64);
	const bool bPoolIdle = UE::StandIn::GetThreadPoolStats().LiveThreads == 0;
	const FSlateBrush* First = Cache().GetBrushForEntry(Entry, Root);
	EXPECT_EQ(First->TintColor.GetSpecifiedColor(), FStyleColors::Recessed.GetSpecifiedColor()) << "the placeholder";
	EXPECT_TRUE(Cache().IsPending(Entry.ThumbnailFile));
	if (bPoolIdle)
	{
		EXPECT_GT(UE::StandIn::GetThreadPoolStats().LiveThreads, 0) << "the decode went to the worker pool";
	}
	EXPECT_EQ(Cache().GetBrushForEntry(Entry, Root), First) << "still pending: nothing new starts";
	EXPECT_EQ(FZellvaneThumbnailCache::GetDecodeRequestCount(), 1);
	EXPECT_EQ(Cache().FindRecord(Entry.ThumbnailFile), nullptr) << "results reach the cache only on the game thread's frame";

	ASSERT_TRUE(WaitForRecord(Entry.ThumbnailFile));
	EXPECT_EQ(DecodedEvents, 1);
	const FSlateBrush* Brush = Cache().GetBrushForEntry(Entry, Root);
	ASSERT_NE(Brush, First);
	EXPECT_EQ(Brush->ImageSize, FVector2D(128.0, 128.0));
	const UTexture2D* Texture = Cast<UTexture2D>(Brush->GetResourceObject());
	ASSERT_NE(Texture, nullptr);
	EXPECT_EQ(Texture->GetSizeX(), 64);
	EXPECT_EQ(TexturePixel(Brush, 40, 10), FColor(30, 90, 200, 255));
	EXPECT_FALSE(Cache().UsesTypeIcon(Entry));

	// What a tile shows: the picture, the type icon and the placeholder, painted as the panel paints them.
	FZellvaneEntry NoPicture = MakeEntry(TEXT("None"));
	NoPicture.ThumbnailFile.Empty();
	// On the panel's background, as a tile shows them (the type icons are light line art).
	const FSlateColorBrush Panel(FStyleColors::Panel.GetSpecifiedColor());
	const TSharedRef<SWidget> Row = SNew(SBorder).BorderImage(&Panel).Padding(0.0f)[SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().AutoWidth()[SNew(SBox).WidthOverride(128.0f).HeightOverride(128.0f)[SNew(SImage).Image(Brush)]]
		+ SHorizontalBox::Slot().AutoWidth()[SNew(SBox).WidthOverride(128.0f).HeightOverride(128.0f)[SNew(SImage).Image(Cache().GetBrushForEntry(NoPicture, Root))]]
		+ SHorizontalBox::Slot().AutoWidth()[SNew(SBox).WidthOverride(128.0f).HeightOverride(128.0f)[SNew(SImage).Image(First)]]];
	TArray<FColor> Pixels;
	ASSERT_TRUE(UE::StandIn::Slate::PaintWidgetToPixels(Row, FVector2D(384.0, 128.0), Pixels));
	EXPECT_EQ(Pixels[64 * 384 + 80], FColor(30, 90, 200, 255)) << "the decoded texture is drawn, scaled to the brush";
	EXPECT_EQ(Pixels[2 * 384 + 130], FStyleColors::Panel.GetSpecifiedColor().ToFColor(true)) << "and only inside its own area";
	// For a look by eye: OXTARRA_KEEP_PNG=<path> keeps the picture.
	const char* Keep = std::getenv("OXTARRA_KEEP_PNG");
	const FString Shot = Keep ? UE::StandIn::Utf8ToFString(Keep) : FPaths::Combine(RootDir, TEXT("ThumbnailCacheBrushes.png"));
	FString Error;
	EXPECT_TRUE(UE::StandIn::Slate::PaintWidgetToPng(Row, FVector2D(384.0, 128.0), Shot, Error)) << TCHAR_TO_UTF8(*Error);
}

TEST_F(ThumbnailCache, MissingFileIsCheckedOnceUntilItAppears)
{
	FLogCapture Log;
	const FZellvaneEntry Entry = MakeEntry(TEXT("M1"), TEXT("Material"));
	const FSlateBrush* Icon = ZellvaneThumbnails::GetTypeIconBrush(TEXT("Material"));
	EXPECT_EQ(Cache().GetBrushForEntry(Entry, Root), Icon);
	EXPECT_EQ(Cache().GetBrushForEntry(Entry, Root), Icon);
	EXPECT_EQ(Log.Count(TEXT("[thumb] thumbnail file missing on disk -> using the type icon: ") + FPaths::ConvertRelativePathToFull(FileOf(Entry))), 1);
	EXPECT_TRUE(Cache().UsesTypeIcon(Entry));
	EXPECT_FALSE(Cache().RevalidateMissingFile(Entry, Root)) << "still missing";
	WritePicture(FileOf(Entry), FColor::Green);
	EXPECT_EQ(Cache().GetBrushForEntry(Entry, Root), Icon) << "no file check until revalidated";
	EXPECT_TRUE(Cache().RevalidateMissingFile(Entry, Root));
	EXPECT_EQ(Log.Count(TEXT("[thumb] file appeared again -> cache revalidated: ")), 1);
	Cache().GetBrushForEntry(Entry, Root);
	ASSERT_TRUE(WaitForRecord(Entry.ThumbnailFile));
	EXPECT_EQ(TexturePixel(Cache().GetBrushForEntry(Entry, Root), 20, 20), FColor::Green);
}

TEST_F(ThumbnailCache, UndecodableBlankUnsafeAndOversizedFilesDrawTheTypeIcon)
{
	FLogCapture Log;
	struct FCase
	{
		const TCHAR* Id;
		TArray<uint8> Bytes;
		bool bEvent;
		const TCHAR* Line;
	};
	const TArray<uint8> Black = EncodePng(Fill(32, 32, [](int32, int32) { return FColor(0, 0, 0, 255); }), 32, 32);
	FCase Cases[] = {
		{TEXT("Corrupt"), {0x89, 0x50, 0x4E, 0x47, 1, 2, 3}, false, TEXT("[thumb] thumbnail could not be decoded -> falling back to the type icon: Thumbnails/Corrupt.png")},
		{TEXT("Huge"), MakeHeaderOnlyPng(100000, 100000), false, TEXT("[thumb] thumbnail could not be decoded -> falling back to the type icon: Thumbnails/Huge.png")},
		{TEXT("Black"), Black, true, TEXT("[thumb] stored thumbnail is blank/black: Thumbnails/Black.png -> will draw the asset type icon instead")},
	};
	for (FCase& Case : Cases)
	{
		const FZellvaneEntry Entry = MakeEntry(Case.Id);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(FileOf(Entry)), true);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Case.Bytes, *FileOf(Entry)));
		const int32 EventsBefore = DecodedEvents;
		Cache().GetBrushForEntry(Entry, Root);
		ASSERT_TRUE(WaitForRecord(Entry.ThumbnailFile)) << TCHAR_TO_UTF8(Case.Id);
		EXPECT_EQ(Cache().GetBrushForEntry(Entry, Root), ZellvaneThumbnails::GetTypeIconBrush(TEXT("StaticMesh"))) << TCHAR_TO_UTF8(Case.Id);
		EXPECT_EQ(DecodedEvents - EventsBefore, Case.bEvent ? 1 : 0) << TCHAR_TO_UTF8(Case.Id);
		EXPECT_EQ(Log.Count(Case.Line), 1) << TCHAR_TO_UTF8(Case.Line);
		EXPECT_TRUE(Cache().UsesTypeIcon(Entry));
		// A failed record of a file that exists is dropped, so a repaired file is read again; a blank one stays.
		EXPECT_EQ(Cache().RevalidateMissingFile(Entry, Root), !Case.bEvent) << TCHAR_TO_UTF8(Case.Id);
	}

	// A file beyond the size cap is not read at all.
	const FZellvaneEntry Big = MakeEntry(TEXT("Big"));
	TArray<uint8> BigBytes = EncodePng(Fill(16, 16, [](int32 X, int32) { return FColor((uint8)(X * 16), 10, 10, 255); }), 16, 16);
	BigBytes.AddZeroed((int32)ZellvaneThumbnails::MaxPngFileBytes);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(BigBytes, *FileOf(Big)));
	Cache().GetBrushForEntry(Big, Root);
	ASSERT_TRUE(WaitForRecord(Big.ThumbnailFile));
	EXPECT_TRUE(Cache().FindRecord(Big.ThumbnailFile)->bFailed);

	// Values of ThumbnailFile that leave the library are refused: no file is read, the type icon is drawn.
	const FString Outside = FPaths::Combine(RootDir, TEXT("outside.png"));
	WritePicture(Outside, FColor::Red);
	for (const FString& Unsafe : {FString(TEXT("../outside.png")), Outside, FString(TEXT("Thumbnails/../../outside.png"))})
	{
		FZellvaneEntry Entry = MakeEntry(TEXT("Unsafe"));
		Entry.ThumbnailFile = Unsafe;
		const int32 Requests = FZellvaneThumbnailCache::GetDecodeRequestCount();
		EXPECT_EQ(Cache().GetBrushForEntry(Entry, Root), ZellvaneThumbnails::GetTypeIconBrush(TEXT("StaticMesh"))) << TCHAR_TO_UTF8(*Unsafe);
		EXPECT_EQ(FZellvaneThumbnailCache::GetDecodeRequestCount(), Requests) << "no decode of " << TCHAR_TO_UTF8(*Unsafe);
		EXPECT_FALSE(Cache().IsPending(Unsafe));
		EXPECT_TRUE(Cache().UsesTypeIcon(Entry));
		Cache().RequestAsyncLoad(Entry, Root);
		EXPECT_FALSE(Cache().IsPending(Unsafe));
	}
	EXPECT_EQ(Log.Count(TEXT("[perf] thumbnail PNG decodes")), 0);
}

TEST_F(ThumbnailCache, KeysIgnoreLetterCase)
{
	FZellvaneEntry Upper = MakeEntry(TEXT("ABC"));
	WritePicture(FileOf(Upper), FColor::Blue);
	Cache().GetBrushForEntry(Upper, Root);
	ASSERT_TRUE(WaitForRecord(Upper.ThumbnailFile));
	FZellvaneEntry Lower = Upper;
	Lower.ThumbnailFile = TEXT("thumbnails/abc.png");
	EXPECT_EQ(Cache().GetBrushForEntry(Lower, Root), Cache().GetBrushForEntry(Upper, Root));
	EXPECT_EQ(FZellvaneThumbnailCache::GetDecodeRequestCount(), 1);
	Cache().Invalidate(TEXT("THUMBNAILS/abc.PNG"));
	EXPECT_EQ(Cache().FindRecord(Upper.ThumbnailFile), nullptr);
}

TEST_F(ThumbnailCache, AbsoluteFilesGiveNullUntilDecoded)
{
	const FString Missing = FPaths::Combine(RootDir, TEXT("missing.png"));
	const FString BlackFile = FPaths::Combine(RootDir, TEXT("black.png"));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(EncodePng(Fill(16, 16, [](int32, int32) { return FColor(0, 0, 0, 255); }), 16, 16), *BlackFile));
	const FString Good = FPaths::Combine(RootDir, TEXT("good.png"));
	WritePicture(Good, FColor::Yellow);
	for (int32 Call = 0; Call < 3; ++Call)
	{
		EXPECT_EQ(Cache().GetBrushForAbsoluteFile(Missing), nullptr);
		EXPECT_EQ(Cache().GetBrushForAbsoluteFile(BlackFile), nullptr);
		FTestFrames::PumpUntil([&BlackFile]() { return Cache().FindRecord(BlackFile) != nullptr; });
	}
	EXPECT_EQ(Cache().GetBrushForAbsoluteFile(FString()), nullptr);
	EXPECT_EQ(Cache().GetBrushForAbsoluteFile(Good), nullptr);
	ASSERT_TRUE(WaitForRecord(Good));
	EXPECT_NE(Cache().GetBrushForAbsoluteFile(Good), nullptr);
	EXPECT_EQ(FZellvaneThumbnailCache::GetDecodeRequestCount(), 0) << "only requests from entries are counted";
}

TEST_F(ThumbnailCache, EveryTwentiethDecodeIsLogged)
{
	FLogCapture Log;
	for (int32 Index = 0; Index < 41; ++Index)
	{
		const FZellvaneEntry Entry = MakeEntry(FString::Printf(TEXT("N%02d"), Index));
		WritePicture(FileOf(Entry), FColor(10, (uint8)(Index * 5), 90, 255), 8);
		Cache().GetBrushForEntry(Entry, Root);
	}
	EXPECT_EQ(Log.Count(TEXT("[perf] thumbnail PNG decodes so far: 20")), 1);
	EXPECT_EQ(Log.Count(TEXT("[perf] thumbnail PNG decodes so far: 40")), 1);
	EXPECT_EQ(Log.Count(TEXT("[perf]")), 2);
	FTestFrames::PumpUntil([this]() { return DecodedEvents == 41; });
	EXPECT_EQ(DecodedEvents, 41);
}

// Levels, sequences and animation Blueprints keep their type icon on tiles even with a decoded picture; the test is a
// substring test on the class, in any letter case.
TEST_F(ThumbnailCache, LevelsSequencesAndAnimBlueprintsAlwaysUseTheTypeIcon)
{
	struct FCase
	{
		const TCHAR* Class;
		bool bTypeIcon;
	};
	int32 Seen = 0;
	for (const FCase& Case : {FCase{TEXT("World"), true}, FCase{TEXT("WorldSettings"), true}, FCase{TEXT("world"), true},
			 FCase{TEXT("LevelSequence"), true}, FCase{TEXT("levelsequence"), true}, FCase{TEXT("AnimBlueprint"), true},
			 FCase{TEXT("StaticMesh"), false}, FCase{TEXT("Blueprint"), false}})
	{
		// Keys ignore case: each class gets an id of its own.
		const FZellvaneEntry Entry = MakeEntry(FString::Printf(TEXT("W%d_%s"), Seen++, Case.Class), Case.Class);
		WritePicture(FileOf(Entry), FColor::Cyan);
		Cache().GetBrushForEntry(Entry, Root);
		ASSERT_TRUE(WaitForRecord(Entry.ThumbnailFile));
		EXPECT_FALSE(Cache().FindRecord(Entry.ThumbnailFile)->bUseTypeIcon) << "the picture was decoded";
		EXPECT_EQ(Cache().UsesTypeIcon(Entry), Case.bTypeIcon) << TCHAR_TO_UTF8(Case.Class);
	}
	FZellvaneEntry NoFile = MakeEntry(TEXT("NoFile"));
	NoFile.ThumbnailFile.Empty();
	EXPECT_TRUE(Cache().UsesTypeIcon(NoFile));
}

TEST_F(ThumbnailCache, FileRewrittenAndInvalidatedDuringItsDecodeEndsWithTheNewPicture)
{
	const FZellvaneEntry Entry = MakeEntry(TEXT("R1"));
	WritePicture(FileOf(Entry), FColor::Red);
	Cache().GetBrushForEntry(Entry, Root);
	// Give the first decode time to read the old file; its result waits for the next frame.
	FPlatformProcess::Sleep(0.2f);
	WritePicture(FileOf(Entry), FColor::Green);
	Cache().Invalidate(Entry.ThumbnailFile);
	Cache().GetBrushForEntry(Entry, Root);
	EXPECT_EQ(FZellvaneThumbnailCache::GetDecodeRequestCount(), 2) << "the next request decodes the file again";
	ASSERT_TRUE(WaitForRecord(Entry.ThumbnailFile));
	FTestFrames::Pump(3);
	EXPECT_EQ(TexturePixel(Cache().GetBrushForEntry(Entry, Root), 20, 20), FColor::Green);
	EXPECT_EQ(DecodedEvents, 1) << "the older picture was dropped, not stored";

	// Clear behaves the same: nothing decoded before it is stored after it.
	Cache().Invalidate(Entry.ThumbnailFile);
	Cache().GetBrushForEntry(Entry, Root);
	Cache().Clear();
	FTestFrames::Pump(3);
	FPlatformProcess::Sleep(0.2f);
	FTestFrames::Pump(3);
	EXPECT_EQ(Cache().FindRecord(Entry.ThumbnailFile), nullptr);
	EXPECT_FALSE(Cache().IsPending(Entry.ThumbnailFile));
}

TEST_F(ThumbnailCache, ReleasedBrushesWaitForTheFrameToEnd)
{
	const FZellvaneEntry Entry = MakeEntry(TEXT("B1"));
	WritePicture(FileOf(Entry), FColor::Orange);
	Cache().GetBrushForEntry(Entry, Root);
	ASSERT_TRUE(WaitForRecord(Entry.ThumbnailFile));
	const int32 Before = FDeferredCleanupSlateBrush::GetPendingCleanupCount();
	Cache().Invalidate(Entry.ThumbnailFile);
	EXPECT_EQ(FDeferredCleanupSlateBrush::GetPendingCleanupCount(), Before + 1);
	FTestFrames::Pump(2);
	EXPECT_EQ(FDeferredCleanupSlateBrush::GetPendingCleanupCount(), 0);
}

// Scrolling through a big library must not keep a picture per entry: past the budget the least recently drawn
// pictures go, those drawn lately stay, and the next picture of the same size takes a dropped one's texture.
TEST_F(ThumbnailCache, PicturesPastTheBudgetDropTheLeastRecentlyDrawnAndLendTheirTextures)
{
	Cache().SetMaxPictures(4);
	TArray<FZellvaneEntry> Entries;
	for (int32 Index = 0; Index < 6; ++Index)
	{
		Entries.Add(MakeEntry(FString::Printf(TEXT("B%d"), Index)));
		WritePicture(FileOf(Entries.Last()), FColor((uint8)(40 * Index), 200, 90, 255), 64);
	}
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Cache().LoadNow(Entries[Index], Root);
	}
	// Drawn again after the others: the newest use.
	Cache().GetBrushForEntry(Entries[0], Root);
	const UTexture2D* DroppedTextures[] = {Cache().FindRecord(Entries[1].ThumbnailFile)->Texture.Get(), Cache().FindRecord(Entries[2].ThumbnailFile)->Texture.Get()};

	Cache().LoadNow(Entries[4], Root);
	for (const int32 Kept : {0, 3, 4})
	{
		EXPECT_NE(Cache().FindRecord(Entries[Kept].ThumbnailFile), nullptr) << Kept;
	}
	for (const int32 Dropped : {1, 2})
	{
		EXPECT_EQ(Cache().FindRecord(Entries[Dropped].ThumbnailFile), nullptr) << Dropped;
	}

	Cache().LoadNow(Entries[5], Root);
	const FZellvaneThumbnailRecord* Reused = Cache().FindRecord(Entries[5].ThumbnailFile);
	ASSERT_NE(Reused, nullptr);
	EXPECT_TRUE(Reused->Texture.Get() == DroppedTextures[0] || Reused->Texture.Get() == DroppedTextures[1]) << "a dropped picture's texture";
	EXPECT_EQ(TexturePixel(Cache().GetBrushForEntry(Entries[5], Root), 40, 10), FColor(200, 200, 90, 255)) << "holding the new picture";

	// A dropped picture drawn again is decoded again.
	Cache().GetBrushForEntry(Entries[1], Root);
	EXPECT_TRUE(Cache().IsPending(Entries[1].ThumbnailFile));
	ASSERT_TRUE(WaitForRecord(Entries[1].ThumbnailFile));
	EXPECT_EQ(TexturePixel(Cache().GetBrushForEntry(Entries[1], Root), 40, 10), FColor(40, 200, 90, 255));
	Cache().SetMaxPictures(FZellvaneThumbnailCache::DefaultMaxPictures);
}

// A page of new tiles asks for many pictures at once: the game thread makes textures of a few decoded pictures per
// frame, newest first, and the rest wait (still pending, drawn as the placeholder) for the next frames. Past the cap
// the oldest waiting pictures are given up, and a tile that still draws one asks for it again.
TEST_F(ThumbnailCache, DecodedPicturesBecomeTexturesAFewPerFrameAndOldOnesPastTheCapAreGivenUp)
{
	Cache().SetUploadsPerFrame(3);
	const int32 Count = FZellvaneThumbnailCache::MaxWaitingUploads + 6;
	TArray<FZellvaneEntry> Entries;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Entries.Add(MakeEntry(FString::Printf(TEXT("U%03d"), Index)));
		WritePicture(FileOf(Entries.Last()), FColor((uint8)(3 * Index), 120, 60, 255), 8);
	}
	const FSlateBrush* Placeholder = Cache().GetBrushForEntry(Entries[0], Root);
	for (const FZellvaneEntry& Entry : Entries)
	{
		EXPECT_EQ(Cache().GetBrushForEntry(Entry, Root), Placeholder);
	}
	// Every decode done and handed to the game thread, before any frame makes a texture.
	ASSERT_TRUE(UE::StandIn::WaitForThreadPoolToDrain(FTestFrames::GenerousWaitSeconds));
	UE::StandIn::RunGameThreadTasks();
	EXPECT_EQ(Cache().GetWaitingUploadCount(), FZellvaneThumbnailCache::MaxWaitingUploads);
	// Which six were given up depends on the order the decodes ended in: they are no longer pending, so drawing
	// them asks again.
	int32 GivenUp = 0;
	for (const FZellvaneEntry& Entry : Entries)
	{
		GivenUp += Cache().IsPending(Entry.ThumbnailFile) ? 0 : 1;
	}
	EXPECT_EQ(GivenUp, 6);

	FTestFrames::Pump(1);
	EXPECT_EQ(DecodedEvents, 3) << "the budget of one frame";
	EXPECT_EQ(Cache().GetWaitingUploadCount(), FZellvaneThumbnailCache::MaxWaitingUploads - 3);

	// Drawn every frame as tiles on screen are, every picture arrives.
	ASSERT_TRUE(FTestFrames::PumpUntil([this, &Entries]()
	{
		bool bAll = true;
		for (const FZellvaneEntry& Entry : Entries)
		{
			const FZellvaneThumbnailRecord* Record = Cache().FindRecord(Entry.ThumbnailFile);
			bAll &= Record && Record->Brush.IsValid();
			Cache().GetBrushForEntry(Entry, Root);
		}
		return bAll;
	}));
	EXPECT_EQ(DecodedEvents, Count);
	EXPECT_EQ(Cache().GetWaitingUploadCount(), 0);
	Cache().SetUploadsPerFrame(FZellvaneThumbnailCache::DefaultUploadsPerFrame);
}
