/*
 * Checks the three capture console commands and the ZellvaneTileCapture functions by rendering to
 * image files and decoding the pixels. The fixture writes library entries whose thumbnails carry a
 * recognisable colour, so counting pixels of that colour shows where, or whether, a picture was
 * drawn. Commands with valid arguments only schedule a render, so their tests pump frames past the
 * delay before they look for the result. Direct calls render at once and are checked without
 * pumping. The render target failure switches outlive a test unless turned off.
 */
#include "OffscreenWidgetTestSupport.h"
#include "EditorIntegration/EditorIntegrationTestSupport.h"

#include "SZellvaneBrowser.h"
#include "ZellvaneThumbnailCache.h"
#include "ZellvaneTileCapture.h"

#include "Containers/Ticker.h"
#include "HAL/FileManager.h"
#include "ImageUtils.h"
#include "Testing/FramePump.h"
#include "Testing/RenderTargetTestHooks.h"

#include <gtest/gtest.h>

namespace
{
	const FColor ThumbnailColor(120, 30, 40, 255);

	// Red has only a lower bound because the ramp drawn by AddEntryWithThumbnail runs from 120 up
	// to 246. Green and blue stay fixed there, so they must lie within 9 of 30 and 40.
	bool IsThumbnailColor(const FColor& Color)
	{
		return Color.R >= 110 && FMath::Abs(Color.G - ThumbnailColor.G) < 10 && FMath::Abs(Color.B - ThumbnailColor.B) < 10;
	}
}

// Captures run through the console as a user runs them, after their delay, with a Slate application.
class FWidgetCaptureTest : public FOffscreenWidgetTest
{
protected:
	// An ASSERT that fails returns from the test before it can switch the failures off, so both
	// are cleared here; left on, they would break the captures of the tests that follow.
	void TearDown() override
	{
		UE::StandIn::Testing::SetRenderTargetCreationFails(false);
		UE::StandIn::Testing::SetRenderTargetReadBackFails(false);
		FOffscreenWidgetTest::TearDown();
	}

	// An entry whose library thumbnail is one flat colour, so the tile's picture area can be recognised.
	FZellvaneEntryPtr AddEntryWithThumbnail(const FString& Name, int32 Number)
	{
		FZellvaneEntry Entry = MakeEntry(Name, Number);
		Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
		// A red ramp, so that it is not taken for a blank picture; its fixed green and blue identify it.
		TArray<FColor> Pixels;
		for (int32 Index = 0; Index < 64 * 64; ++Index)
		{
			// The largest red is 120 + 63 + 63 = 246, so the cast to uint8 does not wrap.
			Pixels.Add(FColor((uint8)(120 + (Index % 64) + (Index / 64)), ThumbnailColor.G, ThumbnailColor.B, 255));
		}
		TArray<uint8> Png;
		FImageUtils::ThumbnailCompressImageArray(64, 64, Pixels, Png);
		EXPECT_TRUE(FFileHelper::SaveArrayToFile(Png, *FPaths::Combine(LibraryDir, Entry.ThumbnailFile)));
		WriteEntry(Entry);
		FZellvaneManager::Get().RefreshLibrary();
		// The docked panel has decoded the thumbnails it shows before anyone captures them.
		FZellvaneThumbnailCache& Cache = FZellvaneThumbnailCache::Get();
		for (const FZellvaneEntryPtr& Listed : FZellvaneManager::Get().GetEntries())
		{
			// Each call goes through all entries, the earlier ones included. Dropping the old
			// record first gives the wait below its meaning: a non-null record then comes from the
			// load just requested.
			Cache.Invalidate(Listed->ThumbnailFile);
			Cache.RequestAsyncLoad(*Listed, LibraryDir);
			EXPECT_TRUE(FTestFrames::PumpUntil([&Cache, &Listed]() { return Cache.FindRecord(Listed->ThumbnailFile) != nullptr; }));
		}
		return FZellvaneManager::Get().FindEntryById(Entry.Id);
	}

	// Counts rows FromRow up to but not including ToRow, over the full width; ToRow must not
	// exceed the image height, as nothing is clipped here.
	static int32 CountThumbnailPixels(const FDecodedPng& Png, int32 FromRow, int32 ToRow)
	{
		int32 Count = 0;
		for (int32 Y = FromRow; Y < ToRow; ++Y)
		{
			for (int32 X = 0; X < Png.Width; ++X)
			{
				Count += IsThumbnailColor(Png.At(X, Y)) ? 1 : 0;
			}
		}
		return Count;
	}

	// Runs the scheduled renders: they wait 3 or 4 seconds on the core ticker.
	static void WaitSeconds(double Seconds)
	{
		// Frames of 0.25 s, plus one to step past the due time: 3.0 gives 13 frames or 3.25 s, 1.5
		// gives 7 frames or 1.75 s.
		FTestFrames::Pump((int32)(Seconds * 4.0) + 1, 0.25);
	}

	// Alpha is the last of four bytes, hence the start at index 3. ASSERT_EQ leaves only this
	// helper: one bad pixel is reported, and the calling test goes on.
	static void ExpectOpaque(const FDecodedPng& Png)
	{
		for (int32 Index = 3; Index < Png.Bgra.Num(); Index += 4)
		{
			ASSERT_EQ(Png.Bgra[Index], 255) << "pixel " << Index / 4;
		}
	}
};

TEST_F(FWidgetCaptureTest, TileCaptureIsUprightWithTheThumbnailAboveTheName)
{
	AddEntryWithThumbnail(TEXT("Crate"), 101);
	AddEntryWithThumbnail(TEXT("Big ROCK"), 102);
	// The fragment differs in case from "Big ROCK" and the entry is not the first one added, so a
	// case-sensitive search or a plain first-entry pick would fail.
	Exec(TEXT("Oxtarra.CaptureTile rock Captures/out.png"));
	EXPECT_TRUE(HasLine(TEXT("tile capture scheduled (3s) for \"rock\""), ELogVerbosity::Display));
	// Eight frames make 2.0 s, short of the 3 s delay; the 1.75 s of WaitSeconds(1.5) then bring
	// the total to 3.75 s.
	FTestFrames::Pump(8, 0.25);
	const FString Path = InProject(TEXT("Captures/out.png"));
	EXPECT_FALSE(IFileManager::Get().FileExists(*Path)) << "not before its 3 s";
	WaitSeconds(1.5);
	ASSERT_TRUE(HasLine(FString::Printf(TEXT("tile \"Big ROCK\" rendered to %s (136x204, thumb 128)"), *Path), ELogVerbosity::Display)) << TCHAR_TO_UTF8(*AllText());

	FDecodedPng Png;
	ASSERT_TRUE(DecodePng(Path, Png));
	EXPECT_EQ(Png.Width, 136);
	EXPECT_EQ(Png.Height, 204);
	ExpectOpaque(Png);
	// The picture sits in the upper part of the tile, the name below it: upside down it would be the other way.
	EXPECT_GT(CountThumbnailPixels(Png, 0, 136), 5000) << "the thumbnail fills the top area";
	EXPECT_EQ(CountThumbnailPixels(Png, 150, 204), 0) << "the name area holds no thumbnail";
	IFileManager::Get().Copy(*ReviewPngPath(TEXT("CaptureTile.png")), *Path);
}

// Self-tests capture with no panel open, so nothing has decoded the thumbnails before the capture draws them once.
TEST_F(FWidgetCaptureTest, CapturesShowTheThumbnailThatNoPanelDecodedBefore)
{
	AddEntryWithThumbnail(TEXT("Big ROCK"), 111);
	// Undoes the decoding that AddEntryWithThumbnail waited for. No frame is pumped before the
	// file is read, so the capture itself has to get the picture loaded.
	FZellvaneThumbnailCache::Get().Clear();
	ZellvaneTileCapture::RenderTileToPng(TEXT("rock"), TEXT("cold.png"), 128.0f);
	FDecodedPng Tile;
	ASSERT_TRUE(DecodePng(InProject(TEXT("cold.png")), Tile));
	EXPECT_GT(CountThumbnailPixels(Tile, 0, 136), 5000) << "the thumbnail, not the placeholder";
	IFileManager::Get().Copy(*ReviewPngPath(TEXT("CaptureTileCold.png")), *InProject(TEXT("cold.png")));

	// Cleared again, since the tile capture may have left the thumbnail in the cache and the panel
	// would then pass without loading it.
	FZellvaneThumbnailCache::Get().Clear();
	ZellvaneTileCapture::RenderPanelToPng(TEXT("cold-panel.png"), 800.0f, 600.0f, FString());
	FDecodedPng Panel;
	ASSERT_TRUE(DecodePng(InProject(TEXT("cold-panel.png")), Panel));
	EXPECT_GT(CountThumbnailPixels(Panel, 0, Panel.Height), 3000) << "the panel's tile shows the thumbnail too";
	IFileManager::Get().Copy(*ReviewPngPath(TEXT("CapturePanelCold.png")), *InProject(TEXT("cold-panel.png")));
}

TEST_F(FWidgetCaptureTest, TileViewCaptureTakesTheEntriesThereAre)
{
	AddEntryWithThumbnail(TEXT("A"), 201);
	AddEntryWithThumbnail(TEXT("B"), 202);
	AddEntryWithThumbnail(TEXT("C"), 203);
	const FString Path = FPaths::Combine(RootDir, TEXT("view.jpg"));
	Exec(FString::Printf(TEXT("Oxtarra.CaptureTileView %s 100 10"), *Path));
	WaitSeconds(3.0);
	// Ten are asked for and three exist. With thumbnails of 100, a tile is 100 + 8 by 100 + 76;
	// three side by side plus 20 in each direction give 344x196.
	ASSERT_TRUE(HasLine(FString::Printf(TEXT("tile view (3 items) rendered to %s (344x196)"), *Path), ELogVerbosity::Display)) << TCHAR_TO_UTF8(*AllText());
	FDecodedPng Png;
	ASSERT_TRUE(DecodePng(Path, Png)) << "the engine's thumbnail encoding, whatever the extension";
	EXPECT_EQ(Png.Width, 344);
	EXPECT_EQ(Png.Height, 196);
	ExpectOpaque(Png);
	IFileManager::Get().Copy(*ReviewPngPath(TEXT("CaptureTileView.png")), *Path);

	Exec(TEXT("Oxtarra.CaptureTileView out.png 100 0"));
	WaitSeconds(3.0);
	EXPECT_TRUE(HasLine(TEXT("no entries in the library"), ELogVerbosity::Warning));
}

TEST_F(FWidgetCaptureTest, PanelCaptureLeavesTheLivePanelPointerAsItWas)
{
	AddEntryWithThumbnail(TEXT("Rock"), 301);
	// The live pointer is weak, so this reference keeps the panel alive. Constructing a panel sets
	// the pointer, and a capture must not leave it on another one.
	const TSharedRef<SZellvaneBrowser> Docked = SNew(SZellvaneBrowser).bNextLayout(true);
	ASSERT_EQ(ZellvaneActiveBrowser.Pin(), Docked);
	Exec(TEXT("Oxtarra.CapturePanel panel.png 800"));
	EXPECT_TRUE(HasLine(TEXT("panel capture scheduled (4s)"), ELogVerbosity::Display));
	WaitSeconds(4.0);
	const FString Path = InProject(TEXT("panel.png"));
	ASSERT_TRUE(HasLine(FString::Printf(TEXT("panel rendered to %s (800x700)"), *Path), ELogVerbosity::Display)) << TCHAR_TO_UTF8(*AllText());
	EXPECT_EQ(ZellvaneActiveBrowser.Pin(), Docked) << "console commands still reach the docked panel";
	FDecodedPng Png;
	ASSERT_TRUE(DecodePng(Path, Png));
	EXPECT_EQ(Png.Width, 800);
	EXPECT_EQ(Png.Height, 700);
	ExpectOpaque(Png);
	IFileManager::Get().Copy(*ReviewPngPath(TEXT("CapturePanel.png")), *Path);
}

TEST_F(FWidgetCaptureTest, UsageLinesAndRequestsWithinTheDelayRenderEachTime)
{
	struct FCase
	{
		const TCHAR* Line;
		const TCHAR* Usage;
	};
	const FCase Cases[] = {
		{TEXT("Oxtarra.CaptureTile rock"), TEXT("usage: Oxtarra.CaptureTile <name fragment> <out.png> [thumbnail size]")},
		{TEXT("Oxtarra.CaptureTileView"), TEXT("usage: Oxtarra.CaptureTileView <out.png> [thumbnail size] [count]")},
		{TEXT("Oxtarra.CapturePanel"), TEXT("usage: Oxtarra.CapturePanel <out.png> [width] [height] [select name fragment]")},
	};
	for (const FCase& Case : Cases)
	{
		Exec(Case.Line);
		EXPECT_TRUE(HasLine(Case.Usage, ELogVerbosity::Warning)) << TCHAR_TO_UTF8(Case.Line);
	}

	AddEntryWithThumbnail(TEXT("Rock"), 401);
	// The first request is due after 3 s and the other two, made 1 s later, after 4 s; the final
	// wait takes the clock to 4.25 s. Both tiles must appear in their own size, 64 giving 72x140
	// and 32 giving 40x108, so a later request does not replace a pending one.
	Exec(TEXT("Oxtarra.CaptureTile rock one.png 64"));
	FTestFrames::Pump(4, 0.25);
	Exec(TEXT("Oxtarra.CaptureTile rock two.png 32"));
	Exec(TEXT("Oxtarra.CaptureTile nothing three.png"));
	WaitSeconds(3.0);
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("tile \"Rock\" rendered to %s (72x140, thumb 64)"), *InProject(TEXT("one.png"))), ELogVerbosity::Display));
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("tile \"Rock\" rendered to %s (40x108, thumb 32)"), *InProject(TEXT("two.png"))), ELogVerbosity::Display));
	EXPECT_TRUE(HasLine(TEXT("no entry matches \"nothing\""), ELogVerbosity::Warning));
}

TEST_F(FWidgetCaptureTest, FailuresLeaveNoFile)
{
	AddEntryWithThumbnail(TEXT("Rock"), 501);
	UE::StandIn::Testing::SetRenderTargetCreationFails(true);
	ZellvaneTileCapture::RenderTileToPng(TEXT("rock"), TEXT("a.png"), 128.0f);
	EXPECT_TRUE(HasLine(TEXT("failed to create a render target for the tile"), ELogVerbosity::Warning));
	UE::StandIn::Testing::SetRenderTargetCreationFails(false);
	UE::StandIn::Testing::SetRenderTargetReadBackFails(true);
	ZellvaneTileCapture::RenderTileToPng(TEXT("rock"), TEXT("a.png"), 128.0f);
	ZellvaneTileCapture::RenderTileViewToPng(TEXT("a.png"), 128.0f, 4);
	ZellvaneTileCapture::RenderPanelToPng(TEXT("a.png"), 400.0f, 300.0f, FString());
	EXPECT_TRUE(HasLine(TEXT("failed to read back the rendered tile"), ELogVerbosity::Warning));
	EXPECT_TRUE(HasLine(TEXT("failed to read back the rendered tile view"), ELogVerbosity::Warning));
	EXPECT_TRUE(HasLine(TEXT("failed to read back the panel"), ELogVerbosity::Warning));
	UE::StandIn::Testing::SetRenderTargetReadBackFails(false);
	EXPECT_FALSE(IFileManager::Get().FileExists(*InProject(TEXT("a.png"))));

	// A folder where the file should go: the write fails and says so.
	IFileManager::Get().MakeDirectory(*InProject(TEXT("taken.png")), true);
	ZellvaneTileCapture::RenderTileToPng(TEXT("rock"), TEXT("taken.png"), 128.0f);
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("failed to write %s"), *InProject(TEXT("taken.png"))), ELogVerbosity::Warning));
}
