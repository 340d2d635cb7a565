// A windowed check of the panel over a big library made by scripts/make-library: the library read from its index,
// the panel opened until its wall shows tiles, a screenshot, the wall scrolled from top to bottom a page per frame
// and a word typed into the search box, with the longest frame of each. It is heavy, so it runs only when
// OXTARRA_BIG_LIBRARY names such a library, for instance:
//   scripts/make-library /tmp/big 100000
//   OXTARRA_BIG_LIBRARY=/tmp/big build/test/Plugins/Oxtarra/OxtarraBrowserTests --gtest_filter='WindowedBigLibrary*'
// The figures go to the test's output; the time limits hold for an optimised build, so a build with sanitizers
// only reports them.
#include "EditorIntegration/WindowedEditorFixture.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneThumbnailCache.h"

#include "HAL/PlatformMemory.h"
#include "HAL/PlatformTime.h"
#include "Misc/FrameLoop.h"
#include "Testing/LogCapture.h"
#include "Widgets/Views/STileView.h"

#include <cstdio>
#include <cstdlib>

using namespace UE::StandIn::Slate::Testing;

namespace
{
#if defined(__SANITIZE_ADDRESS__)
	constexpr bool bTimedBuild = false;
#else
	constexpr bool bTimedBuild = true;
#endif

	FString BigLibraryFolder()
	{
		const char* Folder = std::getenv("OXTARRA_BIG_LIBRARY");
		return Folder != nullptr ? UE::StandIn::Utf8ToFString(Folder) : FString();
	}

	struct FLongestFrame
	{
		double Ms = 0.0;
		int32 Frame = 0;
		// The median frame and how many frames took over 100 ms, to tell one stall from a slow run.
		double MedianMs = 0.0;
		int32 Over100 = 0;
	};

	// The longest of the frames run while the step runs once per frame, and which frame it was. As the host does,
	// each frame carries the time since the one before (at least a 60th of a second), so that the panel's stall
	// monitor sees the frames as they were.
	template <typename StepType>
	FLongestFrame LongestFrame(int32 Frames, StepType&& Step)
	{
		FLongestFrame Longest;
		TArray<double> Times;
		double Previous = FPlatformTime::Seconds();
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			const double Start = FPlatformTime::Seconds();
			Step(Frame);
			const double FrameStart = FPlatformTime::Seconds();
			UE::StandIn::RunFrame((float)FMath::Clamp(FrameStart - Previous, 1.0 / 60.0, 0.25));
			Previous = FrameStart;
			const double Ms = (FPlatformTime::Seconds() - Start) * 1000.0;
			Times.Add(Ms);
			Longest.Over100 += Ms > 100.0 ? 1 : 0;
			if (Ms > Longest.Ms)
			{
				Longest.Ms = Ms;
				Longest.Frame = Frame;
			}
		}
		Times.Sort();
		Longest.MedianMs = Times.Num() > 0 ? Times[Times.Num() / 2] : 0.0;
		return Longest;
	}
}

class FWindowedBigLibraryTest : public FOxtarraWindowedEditorTest
{
protected:
	void PrepareProject() override
	{
		Library = BigLibraryFolder();
		if (Library.IsEmpty())
		{
			GTEST_SKIP() << "OXTARRA_BIG_LIBRARY names no library (make one with scripts/make-library)";
		}
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Big\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Big\"}"), *Library));
		FZellvaneSettings::Get().Load();
	}

	// Screenshots show the wall once its pictures are in: while it scrolls, pictures arrive a few per frame.
	void SettleAndKeepScreenshot(const TCHAR* Name)
	{
		const FZellvaneThumbnailCache& Cache = FZellvaneThumbnailCache::Get();
		RunHostFramesUntil([&Cache]() { return Cache.GetPendingCount() == 0 && Cache.GetWaitingUploadCount() == 0; }, 60.0);
		RunHostFrames(2);
		EXPECT_TRUE(KeepHostScreenshot(Name));
	}

	FString Library;
};

TEST_F(FWindowedBigLibraryTest, TheWallShowsSoonAndScrollingAndTypingStayResponsive)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// A first read writes the index (its deferred save is written now, not in the middle of the scroll); the timed
	// read is the one every later start makes.
	Manager.RefreshLibrary();
	Manager.FlushDeferredIndexSave();
	// Then, as at an editor start, nothing of the library is in memory: another (empty) library is made current,
	// and the timed read, a switch back, takes the big one from its index file again.
	const FString EmptyLibrary = FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("EmptyLibrary"));
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*EmptyLibrary, true));
	Manager.SetLibraryRoot(EmptyLibrary);
	ASSERT_EQ(Manager.GetEntries().Num(), 0);
	const double LoadStart = FPlatformTime::Seconds();
	Manager.SetLibraryRoot(Library);
	const double LoadMs = (FPlatformTime::Seconds() - LoadStart) * 1000.0;
	const int32 NumEntries = Manager.GetEntries().Num();
	ASSERT_GT(NumEntries, 0);

	const double OpenStart = FPlatformTime::Seconds();
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	ASSERT_TRUE(RunHostFramesUntil([this]() { return Driver->FindAllByType("SZellvaneTile").Num() > 0; }, 120.0));
	RunHostFrames(1);
	const double WallMs = (FPlatformTime::Seconds() - OpenStart) * 1000.0;
	const TSharedPtr<SZellvaneBrowser> Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid() && Panel->TileView.IsValid());
	SettleAndKeepScreenshot(TEXT("WindowedBigLibraryWall.png"));
	const int32 Rows = Panel->TileView->GetNumGeneratedChildren();
	EXPECT_LT(Rows, 400) << "rows exist for the wall in view only";

	// A page of lines per frame from the top to the bottom of the wall.
	const int32 PerLine = FMath::Max(1, Panel->TileView->GetNumItemsPerLine());
	const int32 PageItems = PerLine * FMath::Max(1, (int32)(Panel->TileView->GetCachedGeometry().GetLocalSize().Y / Panel->GetTileHeight()));
	const int32 Pages = Panel->DisplayedEntries.Num() / PageItems + 1;
	FLogCapture Log;
	const FLongestFrame Scroll = LongestFrame(Pages, [&](int32 Page) { Panel->TileView->SetScrollOffset((float)(Page * PageItems)); });
	EXPECT_LT(Panel->TileView->GetNumGeneratedChildren(), 400) << "rows that left the view were released";
	// Stall lines of the scroll and of the typing, not of the waits for pictures between them.
	int32 Stalls = Log.Count(TEXT("[perf] STALL"));
	SettleAndKeepScreenshot(TEXT("WindowedBigLibraryWallBottom.png"));
	Log.Clear();

	// A word typed into the search box a key per frame, then taken back.
	const FString Word = TEXT("chair 7");
	const FLongestFrame Type = LongestFrame(Word.Len() * 2, [&](int32 Key)
	{
		const FString Text = Key < Word.Len() ? Word.Left(Key + 1) : Word.Left(Word.Len() * 2 - Key - 1);
		Panel->OnSearchTextChanged(FText::FromString(Text));
	});
	Stalls += Log.Count(TEXT("[perf] STALL"));
	SettleAndKeepScreenshot(TEXT("WindowedBigLibrarySearch.png"));

	FPlatformMemoryStats Memory = FPlatformMemory::GetStats();
	const double PeakMb = (double)Memory.PeakUsedPhysical / (1024.0 * 1024.0);
	printf("big library: %d entries; index read %.0f ms; open to painted wall %.0f ms; %d rows; longest frame scrolling %.1f ms (page %d of %d; "
		   "median %.1f ms, %d over 100 ms), typing %.1f ms (key %d; median %.1f ms, %d over 100 ms); %d STALL line(s); peak resident %.0f MB\n",
		NumEntries, LoadMs, WallMs, Rows, Scroll.Ms, Scroll.Frame + 1, Pages, Scroll.MedianMs, Scroll.Over100, Type.Ms, Type.Frame + 1, Type.MedianMs,
		Type.Over100, Stalls, PeakMb);
	if (bTimedBuild)
	{
		EXPECT_LT(LoadMs + WallMs, NumEntries > 20000 ? 2000.0 : 500.0) << "from a valid index to a painted wall";
		EXPECT_LT(Scroll.Ms, 100.0) << "no stall while scrolling";
		EXPECT_LT(Type.Ms, 100.0) << "no stall while typing";
		EXPECT_EQ(Stalls, 0);
		EXPECT_LT(PeakMb, 1024.0);
	}
}
