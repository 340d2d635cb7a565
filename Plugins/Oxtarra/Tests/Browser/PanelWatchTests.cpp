#include "ZellvaneManagerTestAccess.h"
#include "PanelLibraryTestSupport.h"
#include "ZellvaneThumbnailCache.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/App.h"
#include "Testing/MessageDialogHooks.h"

namespace
{
	const TCHAR* const WatchLine = TEXT("[watch] 库在外部变了");

	// A second of frames, and the watch's 1.5 s period with a frame to spare.
	void PumpSeconds(double Seconds)
	{
		FTestFrames::Pump((int32)(Seconds * 60.0) + 1);
	}

	FZellvaneEntryPtr MakeWarmEntry(int32 Index, bool bWithThumbnail)
	{
		FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		Entry->Id = FString::Printf(TEXT("%032d"), Index);
		Entry->DisplayName = FString::Printf(TEXT("Entry %d"), Index);
		Entry->ThumbnailFile = bWithThumbnail ? FString::Printf(TEXT("Thumbnails/%s.png"), *Entry->Id) : FString();
		return Entry;
	}

	bool WasRequested(const FZellvaneEntryPtr& Entry)
	{
		return Entry.IsValid() && !Entry->ThumbnailFile.IsEmpty() && FZellvaneThumbnailCache::Get().FindRecord(Entry->ThumbnailFile) != nullptr;
	}

	int32 CountRequested(const TArray<FZellvaneEntryPtr>& Entries)
	{
		int32 Count = 0;
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			Count += WasRequested(Entry) ? 1 : 0;
		}
		return Count;
	}
}

class FZellvanePanelWatchTest : public FZellvanePanelLibraryTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelLibraryTest::SetUp();
		AddEntry(TEXT("Chair"), TEXT("AAAAAAAA000000000000000000000001"));
		FZellvaneManager& Manager = FZellvaneManager::Get();
		Manager.SaveLibraryIndex(Manager.GetLibraryRoot(), Manager.GetEntries());
		Manager.RefreshLibrary();
		IndexFile = Manager.GetLibraryIndexFilePath();
		ThumbnailsDir = FPaths::Combine(Manager.GetLibraryRoot(), TEXT("Thumbnails"));
		IFileManager::Get().MakeDirectory(*ThumbnailsDir, true);
		// The scans above saved the index once more, later: that write is over before the panel opens.
		PumpSeconds(2.0);
		Manager.WaitForLibraryIndexSave();
	}

	FString IndexFile;
	FString ThumbnailsDir;
};

TEST_F(FZellvanePanelWatchTest, AnIndexChangedOnDiskReloadsWithinTheWatchPeriod)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	FLogCapture Log;
	const FDateTime Touched = IFileManager::Get().GetTimeStamp(*IndexFile) + FTimespan::FromSeconds(30.0);
	ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*IndexFile, Touched));
	PumpSeconds(1.5);
	const TArray<FCapturedLogLine> Lines = Log.Find(WatchLine);
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Display);
	EXPECT_EQ(Browser->LastIndexFileTime, Touched);
	PumpSeconds(3.0);
	EXPECT_EQ(Log.Count(WatchLine), 1) << "an unchanged index is not reloaded again";
}

TEST_F(FZellvanePanelWatchTest, NewThumbnailsAloneDoNotReload)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	FLogCapture Log;
	const FDateTime Touched = IFileManager::Get().GetTimeStamp(*ThumbnailsDir) + FTimespan::FromSeconds(30.0);
	ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*ThumbnailsDir, Touched));
	PumpSeconds(3.0);
	EXPECT_EQ(Log.Count(WatchLine), 0);
	EXPECT_EQ(Browser->LastThumbnailsDirTime, Touched) << "the folder time is only stored";
}

// A missing index has no time, which is compared and stored like any other. The index that appears is another
// tool's (a later time than this editor's own write): the one this editor wrote is no change from outside.
TEST_F(FZellvanePanelWatchTest, AnIndexThatAppearsOrDisappearsReloadsOnce)
{
	const FString Aside = IndexFile + TEXT(".aside");
	ASSERT_TRUE(IFileManager::Get().Move(*Aside, *IndexFile));
	ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*Aside, IFileManager::Get().GetTimeStamp(*Aside) + FTimespan::FromSeconds(30.0)));
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	FLogCapture Log;
	PumpSeconds(1.5);
	EXPECT_EQ(Log.Count(WatchLine), 0) << "still no index: nothing changed";
	ASSERT_TRUE(IFileManager::Get().Move(*IndexFile, *Aside));
	PumpSeconds(1.5);
	EXPECT_EQ(Log.Count(WatchLine), 1) << "the index appeared";
	PumpSeconds(3.0);
	EXPECT_EQ(Log.Count(WatchLine), 1);

	Log.Clear();
	ASSERT_TRUE(IFileManager::Get().Move(*Aside, *IndexFile));
	PumpSeconds(1.5);
	EXPECT_EQ(Log.Count(WatchLine), 1) << "the index disappeared";
}

TEST_F(FZellvanePanelWatchTest, ChangesMadeDuringTheReloadDoNotTriggerAnother)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	FLogCapture Log;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	bool bRewritten = false;
	const FString Index = IndexFile;
	const FDelegateHandle Handle = Manager.OnLibraryChanged.AddLambda([&bRewritten, Index]()
	{
		if (!bRewritten)
		{
			bRewritten = true;
			IFileManager::Get().SetTimeStamp(*Index, FDateTime::UtcNow() + FTimespan::FromSeconds(90.0));
		}
	});
	ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*IndexFile, FDateTime::UtcNow() + FTimespan::FromSeconds(30.0)));
	PumpSeconds(1.5);
	EXPECT_TRUE(bRewritten) << "the reload's rescan announced its change";
	PumpSeconds(3.0);
	Manager.OnLibraryChanged.Remove(Handle);
	EXPECT_EQ(Log.Count(WatchLine), 1);
	EXPECT_EQ(Browser->LastIndexFileTime, IFileManager::Get().GetTimeStamp(*IndexFile));
}

// Another editor adds an entry: the reload's rescan finds a new entry.json and schedules its own index save,
// which must not read as a second outside change.
TEST_F(FZellvanePanelWatchTest, TheReloadsOwnIndexSaveDoesNotTriggerAnother)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	FLogCapture Log;
	WriteEntry(TEXT("Lamp"), TEXT("BBBBBBBB000000000000000000000002"));
	ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*IndexFile, IFileManager::Get().GetTimeStamp(*IndexFile) + FTimespan::FromSeconds(30.0)));
	PumpSeconds(1.5);
	ASSERT_EQ(Log.Count(WatchLine), 1);
	EXPECT_EQ(Browser->AllEntries.Num(), 2);
	EXPECT_EQ(Log.Count(TEXT("deferred index save done")), 1) << "the rescan's index save is written within the reload";
	PumpSeconds(6.0);
	EXPECT_EQ(Log.Count(WatchLine), 1) << "one outside change, one reload";
	EXPECT_EQ(Browser->LastIndexFileTime, IFileManager::Get().GetTimeStamp(*IndexFile));
}

// An entry saved in this editor: its deferred index save rewrites the index, which the watch must not take for
// another editor's change (a reload rescans the whole library).
TEST_F(FZellvanePanelWatchTest, TheIndexSaveOfThisEditorsOwnSaveDoesNotReload)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	FLogCapture Log;
	const FDateTime Before = IFileManager::Get().GetTimeStamp(*IndexFile);
	const FZellvaneEntry Lamp = WriteEntry(TEXT("Lamp"), TEXT("BBBBBBBB000000000000000000000002"));
	ASSERT_TRUE(FZellvaneManagerTestAccess::AddEntryIncremental(Lamp));
	FZellvaneManager::Get().OnLibraryChanged.Broadcast();
	PumpSeconds(8.0);
	FZellvaneManager::Get().WaitForLibraryIndexSave();
	PumpSeconds(2.0);
	EXPECT_EQ(Log.Count(TEXT("deferred index save done")), 1) << "the add wrote the index";
	EXPECT_NE(IFileManager::Get().GetTimeStamp(*IndexFile), Before);
	EXPECT_EQ(Log.Count(WatchLine), 0) << "its own index is no outside change";
	EXPECT_EQ(Browser->LastIndexFileTime, IFileManager::Get().GetTimeStamp(*IndexFile));
	EXPECT_EQ(Browser->AllEntries.Num(), 2) << "the add's own announcement reached the panel";

	// Another editor writes the index afterwards: that still reloads.
	ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*IndexFile, IFileManager::Get().GetTimeStamp(*IndexFile) + FTimespan::FromSeconds(30.0)));
	PumpSeconds(1.5);
	EXPECT_EQ(Log.Count(WatchLine), 1);
}

TEST_F(FZellvanePanelLibraryTest, WarmUpAsksForFourThumbnailsATickAndOnlyTheFirstSixty)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	FTestFrames::Pump(10);
	ASSERT_FALSE(Browser->bWarmActive) << "the construction's warm-up is over";
	TArray<FZellvaneEntryPtr> Entries;
	for (int32 Index = 0; Index < 200; ++Index)
	{
		Entries.Add(MakeWarmEntry(Index, true));
	}
	Browser->FilteredEntries = Entries;
	Browser->WarmThumbnails();
	int32 Previous = 0;
	for (int32 Tick = 1; Browser->bWarmActive && Tick < 40; ++Tick)
	{
		FTestFrames::Pump(1, 0.02);
		const int32 Requested = CountRequested(Entries);
		EXPECT_LE(Requested - Previous, 4) << "tick " << Tick;
		Previous = Requested;
	}
	EXPECT_FALSE(Browser->bWarmActive);
	EXPECT_EQ(CountRequested(Entries), 60);
	EXPECT_TRUE(WasRequested(Entries[59]));
	EXPECT_FALSE(WasRequested(Entries[60])) << "the rest load when their tiles are built";
}

TEST_F(FZellvanePanelLibraryTest, WarmUpPassesOverEntriesWithoutAThumbnailAndEndsWithAShortList)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	FTestFrames::Pump(10);
	TArray<FZellvaneEntryPtr> Entries;
	for (int32 Index = 0; Index < 10; ++Index)
	{
		Entries.Add(MakeWarmEntry(1000 + Index, Index % 2 == 0));
	}
	Entries.Insert(nullptr, 3);
	Browser->FilteredEntries = Entries;
	Browser->WarmThumbnails();
	FTestFrames::Pump(1, 0.02);
	EXPECT_EQ(CountRequested(Entries), 4) << "entries without a thumbnail file are not counted";
	FTestFrames::Pump(1, 0.02);
	EXPECT_EQ(CountRequested(Entries), 5);
	EXPECT_FALSE(Browser->bWarmActive) << "it stops after the last of the eleven";
	EXPECT_EQ(Browser->WarmCursor, 11);

	// Restarting while a warm-up runs starts over from the first entry, with one ticker.
	Browser->WarmThumbnails();
	const int32 Tickers = FTSTicker::GetCoreTicker().GetNumTickers();
	Browser->WarmThumbnails();
	EXPECT_EQ(FTSTicker::GetCoreTicker().GetNumTickers(), Tickers);
	EXPECT_EQ(Browser->WarmCursor, 0);
}

class FZellvaneStallMonitorTest : public FZellvanePanelLibraryTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelLibraryTest::SetUp();
		// The one-shot tickers that panels of earlier tests in this process left have run and ended, so that only
		// this panel's are counted.
		FTestFrames::Pump(25, 1.0);
		Browser = OpenPanel(true);
		// Past the construction's frames, in a fresh window with no slow frame.
		FTestFrames::Pump(70);
		RestartSlowFrameWindow();
	}

	static void RestartSlowFrameWindow()
	{
		ZellvaneSlowFrameCount = 0;
		ZellvaneWorstSlowFrameMs = 0.0;
		ZellvaneSlowFrameWindowStart = FPlatformTime::Seconds();
	}

	void TearDown() override
	{
		UE::StandIn::SetApplicationFocusQuery(nullptr);
		Browser.Reset();
		FZellvanePanelLibraryTest::TearDown();
	}

	// One frame of the given length that ends MarkerAgeMs after ApplyFilter started.
	void SlowFrameAfterFilter(double FrameMs, double MarkerAgeMs)
	{
		Browser->ApplyFilter();
		ZellvaneBrowserPhaseMarker.Time += FrameMs / 1000.0 - MarkerAgeMs / 1000.0;
		FTestFrames::Pump(1, FrameMs / 1000.0);
	}

	TSharedPtr<SZellvaneBrowser> Browser;
};

TEST_F(FZellvaneStallMonitorTest, AStallNamesThePanelOperationThatStartedShortlyBefore)
{
	FLogCapture Log;
	SlowFrameAfterFilter(150.0, 100.0);
	TArray<FCapturedLogLine> Lines = Log.Find(TEXT("[perf] STALL"));
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_EQ(Lines[0].Message, TEXT("[perf] STALL 150 ms | last phase: ApplyFilter (marker age 100 ms) | slow so far: 1"));

	Log.Clear();
	SlowFrameAfterFilter(150.0, 400.0);
	Lines = Log.Find(TEXT("[perf] STALL"));
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Message, TEXT("[perf] STALL 150 ms | last phase: (engine-side / unknown) (marker age 400 ms) | slow so far: 2"));
}

TEST_F(FZellvaneStallMonitorTest, SlowFramesCountOnlyWhileTheEditorHasFocusAndSumUpOncePerSecond)
{
	FLogCapture Log;
	UE::StandIn::SetApplicationFocusQuery([]() { return false; });
	FTestFrames::Pump(1, 0.05);
	EXPECT_EQ(ZellvaneSlowFrameCount, 0) << "another application had the focus";
	UE::StandIn::SetApplicationFocusQuery(nullptr);
	FTestFrames::Pump(70);
	EXPECT_EQ(Log.Count(TEXT("[perf] slow frames in the last second")), 0) << "a second of fast frames says nothing";

	RestartSlowFrameWindow();
	FTestFrames::Pump(1, 0.05);
	FTestFrames::Pump(1, 0.04);
	EXPECT_EQ(ZellvaneSlowFrameCount, 2);
	FTestFrames::Pump(65);
	const TArray<FCapturedLogLine> Lines = Log.Find(TEXT("[perf] slow frames in the last second"));
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Message, TEXT("[perf] slow frames in the last second: 2 (worst 50.0 ms)"));
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Display);
	EXPECT_EQ(ZellvaneSlowFrameCount, 0);
}

// An idle editor's loop waits between frames (its frame rate, or throttling while nothing changes): only the time a
// frame worked makes it slow.
TEST_F(FZellvaneStallMonitorTest, AFrameThatWaitedForItsTurnIsNotSlow)
{
	FLogCapture Log;
	UE::StandIn::RunFrame(0.25f, 0.245f);
	UE::StandIn::RunFrame(0.1f, 0.09f);
	EXPECT_EQ(ZellvaneSlowFrameCount, 0) << "a quarter second of waiting and 5 ms of work";
	UE::StandIn::RunFrame(0.2f, 0.05f);
	EXPECT_EQ(ZellvaneSlowFrameCount, 1);
	EXPECT_EQ(Log.Count(TEXT("[perf] STALL 150 ms")), 1) << "the 150 ms it worked, not the 200 ms since the last frame";
}

// The seconds a person reads a dialog of the panel are waited, not worked: the frame that held the dialog is no
// stall, and the work beside the wait still counts.
TEST_F(FZellvaneStallMonitorTest, TheTimeADialogWaitsForTheUserIsNotAStall)
{
	FMessageDialogTestHooks::Reset();
	FMessageDialogTestHooks::SetPresenter([](EAppMsgType::Type, const FText&, const FText&) {
		FTestClock::Advance(8.0);
		return EAppReturnType::Ok;
	});
	FLogCapture Log;
	Browser->ShowAboutLambda();
	UE::StandIn::RunFrame(8.02f, 0.0f);
	EXPECT_EQ(Log.Count(TEXT("[perf] STALL")), 0) << "eight seconds read, 20 ms worked";
	EXPECT_EQ(Log.Count(TEXT("[perf] slow frames in the last second")), 0);

	Browser->ShowAboutLambda();
	UE::StandIn::RunFrame(8.15f, 0.0f);
	FMessageDialogTestHooks::SetPresenter(nullptr);
	EXPECT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 2) << "both dialogs were shown";
	EXPECT_EQ(Log.Count(TEXT("[perf] STALL")), 1);
	EXPECT_EQ(Log.Count(TEXT("[perf] STALL 150 ms")), 1) << "the 150 ms it worked beside the dialog";
}

TEST_F(FZellvaneStallMonitorTest, TheStartUpOneShotsRunOnceAtThreeAndTwentySeconds)
{
	// The construction was about 1.2 s ago. The index save its first refresh armed may be writing: the save's own
	// ticker ends when the worker is done, in real time, so the save is finished before the tickers are counted.
	FZellvaneManager::Get().FlushDeferredIndexSave();
	const int32 Before = FTSTicker::GetCoreTicker().GetNumTickers();
	FTestFrames::Pump(120, 1.0 / 60.0);
	EXPECT_EQ(FTSTicker::GetCoreTicker().GetNumTickers(), Before - 1) << "the manager warm-up ran at 3 s and ended";
	FLogCapture Log;
	FTestFrames::Pump(17 * 20, 0.05);
	EXPECT_EQ(FTSTicker::GetCoreTicker().GetNumTickers(), Before - 2) << "the migration attempt ran at 20 s and ended";
	EXPECT_EQ(Log.Count(TEXT("[perf] ProcessPendingMigrations took")), 0) << "a quick attempt leaves no warning";
}
