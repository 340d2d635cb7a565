/*
 * Drives the background thumbnail queue of the FZellvaneManager singleton with a test clock and
 * pumped frames, and judges the outcome from log lines, entry fields and files on disk. A test
 * adds entries, queues them and pumps; the queue's ticker works through them and stops once the
 * queue is empty. The ThumbnailQueueGates tests add a window and two tabs, to show when a hidden
 * panel or recent user input holds the work back. The last test leaves the manager aside and
 * compares FZellvaneEntryQueue with a plain array after each step.
 */
#include "ThumbnailLibraryFixture.h"
#include "ThumbnailTestRenderer.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "HAL/PlatformTime.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/LogCapture.h"
#include "Testing/SlateApplicationTestHooks.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

// The manager's background queue: one entry per step, behind its gates, with its fallbacks and retries.
class ThumbnailQueue : public FThumbnailLibraryTest
{
protected:
	int32 CountBroadcasts()
	{
		return Broadcasts;
	}

	// Counting starts with this call, so broadcasts from entries added before it are left out.
	void Listen()
	{
		Listening.Emplace(Broadcasts);
	}

	// Runs the queue's ticker until the queue ticker stops, at most Frames frames of 0.05 s.
	static void PumpQueue(int32 Frames = 200)
	{
		// 200 frames of 0.05 s are 10 s. Reaching the limit is not reported as a failure, so a
		// queue that does not finish shows up just in the checks that follow.
		for (int32 Frame = 0; Frame < Frames && FZellvaneManagerTestAccess::IsQueueTickerActive(); ++Frame)
		{
			FTestFrames::Pump(1, 0.05);
		}
	}

	int32 Broadcasts = 0;
	// Declared after Broadcasts, so it is destroyed first and cannot count into a member that is
	// gone.
	TOptional<FScopedLibraryChangeCount> Listening;
};

TEST_F(ThumbnailQueue, EmptyQueueStopsTheTickerAndTheNextEntryStartsANewOne)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Box"), Mesh}});
	ASSERT_TRUE(Entries[0].IsValid());
	Listen();
	FLogCapture Log;
	FTestClock::Advance(1.0);
	// Called directly with nothing queued: the false result, the log line, the single broadcast
	// and the stopped ticker must all go together.
	EXPECT_FALSE(FZellvaneManager::Get().ProcessThumbnailQueue());
	EXPECT_EQ(Log.Count(TEXT("thumbnail generation queue finished")), 1);
	EXPECT_EQ(CountBroadcasts(), 1);
	EXPECT_FALSE(FZellvaneManagerTestAccess::IsQueueTickerActive());

	// Starts the count afresh, so the three or more broadcasts expected below belong to this
	// second run.
	Broadcasts = 0;
	FZellvaneManager::Get().QueueThumbnailGeneration(Entries[0], false);
	EXPECT_EQ(Log.Count(TEXT("thumbnail generation queued (1 entr(ies))")), 1);
	EXPECT_TRUE(FZellvaneManagerTestAccess::IsQueueTickerActive());
	PumpQueue();
	EXPECT_FALSE(FZellvaneManagerTestAccess::IsQueueTickerActive());
	EXPECT_EQ(Log.Count(TEXT("thumbnail generated for \"Box\" (queue left: 0)")), 1);
	EXPECT_EQ(Log.Count(TEXT("[diag] load+render thumbnail: ")), 1);
	EXPECT_EQ(Entries[0]->ThumbnailFile, FString::Printf(TEXT("Thumbnails/%s.png"), *Entries[0]->Id));
	EXPECT_FALSE(Entries[0]->bThumbnailIsPlaceholder);
	EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entries[0])));
	EXPECT_TRUE(ReadEntryJson(*Entries[0]).Contains(Entries[0]->ThumbnailFile)) << "recorded in entry.json";
	EXPECT_GE(CountBroadcasts(), 3) << "the save, then the step, then the emptied queue";
}

TEST_F(ThumbnailQueue, UnloadableEntryGetsAPlaceholderAndOneQuickRetry)
{
	// No package is made for this path, so both attempts fail: the first leaves the placeholder
	// and earns the retry, the second ends with the fallback. The log shows 0 ms because nothing
	// moves the test clock meanwhile.
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Ghost"), TEXT("/Game/Props/SM_Ghost.SM_Ghost")}});
	FLogCapture Log;
	FZellvaneManager::Get().QueueThumbnailGeneration(Entries[0], false);
	PumpQueue();
	EXPECT_EQ(Log.Count(TEXT("[thumb] wrote a built-in placeholder thumbnail for \"Ghost\"")), 1) << "written once: the retry finds the file";
	EXPECT_EQ(Log.Count(TEXT("thumbnail for \"Ghost\" failed once (0 ms) - will retry")), 1);
	EXPECT_EQ(Log.Count(TEXT("[thumb] engine renderer produced no usable image for \"Ghost\" -> falling back to the type icon")), 1);
	EXPECT_TRUE(Entries[0]->bThumbnailIsPlaceholder);
	// A failed render also records the id in this set, whereas PrepareFallbackThumbnailsForPending
	// sets the entry's flag and leaves the set empty.
	EXPECT_TRUE(FZellvaneManagerTestAccess::PlaceholderIds().Contains(Entries[0]->Id));
	EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entries[0])));
	EXPECT_TRUE(FZellvaneManager::Get().IsThumbnailGenerationPending(*Entries[0]) == false) << "nothing waits for it any more";
}

TEST_F(ThumbnailQueue, SlowFailureIsSkippedForTheSession)
{
	const FString Mesh = MakeMesh(TEXT("SM_Slow"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Slow"), Mesh}});
	// The failure costs 2 s on the test clock, and the time decides the outcome: a 0 ms failure is
	// retried, this one is not. The hook stays in place for the second round, so another slow
	// attempt would log the name again.
	FScopedMeshRendererHook Slow([](uint32, uint32, TArray<FColor>&) {
		FTestClock::Advance(2.0);
		return false;
	});
	FLogCapture Log;
	FZellvaneManager::Get().QueueThumbnailGeneration(Entries[0], false);
	PumpQueue();
	const TArray<FCapturedLogLine> Skipped = Log.Find(TEXT("[thumb] \"Slow\" took "));
	ASSERT_EQ(Skipped.Num(), 1);
	EXPECT_EQ(Skipped[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_TRUE(Skipped[0].Message.Contains(TEXT("ms and produced no image -> skipped for the rest of this session (right-click Regenerate thumbnail to retry)")));
	EXPECT_EQ(Log.Count(TEXT("failed once")), 0);

	Log.Clear();
	FZellvaneManager::Get().QueueThumbnailGeneration(Entries[0], false);
	PumpQueue();
	EXPECT_EQ(Log.Count(TEXT("\"Slow\"")), 0) << "dropped without work";
	EXPECT_EQ(Log.Count(TEXT("thumbnail generation queue finished")), 1);
}

TEST_F(ThumbnailQueue, TwiceQueuedIsRenderedTwiceAndDeletedEntriesAreDropped)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Box"), Mesh}, {TEXT("Gone"), Mesh}, {TEXT("Racer"), Mesh}});
	FLogCapture Log;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// Queueing does not merge duplicates: Box takes two places and is rendered for each. Gone is
	// marked deleted after it was queued, so its deletion has to be noticed when its turn comes.
	Manager.QueueThumbnailGeneration(Entries[0], false);
	Manager.QueueThumbnailGeneration(Entries[0], false);
	Manager.QueueThumbnailGeneration(Entries[1], false);
	FZellvaneManagerTestAccess::MarkFolderDeleted(*Entries[1]);
	PumpQueue();
	EXPECT_EQ(Log.Count(TEXT("thumbnail generated for \"Box\"")), 2);
	EXPECT_EQ(Log.Count(TEXT("\"Gone\"")), 0) << "a deleted entry is dropped before any work, without a line";
	EXPECT_FALSE(FPaths::FileExists(ThumbnailPath(*Entries[1])));

	// Deleted while its render runs: the picture lands, the entry is left alone.
	const FString JsonBefore = ReadEntryJson(*Entries[2]);
	FZellvaneEntryPtr Racer = Entries[2];
	// Installed after the first run, so Box is drawn without it. The hook marks the entry deleted
	// and then draws as usual, so a finished picture arrives for an entry that is already gone.
	FScopedMeshRendererHook Racing([Racer](uint32 Width, uint32 Height, TArray<FColor>& OutPixels) {
		FZellvaneManagerTestAccess::MarkFolderDeleted(*Racer);
		return DrawTestDisc(Width, Height, OutPixels);
	});
	Manager.QueueThumbnailGeneration(Entries[2], false);
	PumpQueue(20);
	EXPECT_EQ(Log.Count(TEXT("[delete-race] thumbnail finished for a deleted entry, dropping: 'Racer'")), 1);
	EXPECT_TRUE(Entries[2]->ThumbnailFile.IsEmpty());
	EXPECT_EQ(ReadEntryJson(*Entries[2]), JsonBefore) << "no entry.json write";
}

TEST_F(ThumbnailQueue, FallbacksForPendingTakeTheHeadOfTheQueue)
{
	TArray<FEntryLayout> Layouts;
	// Even entries name no file; odd ones name a picture that the next loop writes. The id is
	// built from Index + 1, so Entries[1] names the file of MakeId(2), which must be the path that
	// ThumbnailPath gives for it.
	for (int32 Index = 0; Index < 20; ++Index)
	{
		Layouts.Add({FString::Printf(TEXT("Item%02d"), Index), FString(), Index % 2 == 0 ? FString() : FString::Printf(TEXT("Thumbnails/%s.png"), *MakeId(Index + 1))});
	}
	const TArray<FZellvaneEntryPtr> Entries = AddEntries(Layouts);
	for (int32 Index = 1; Index < 20; Index += 2)
	{
		ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(RealThumbnailPng(), ThumbnailPath(*Entries[Index])));
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntryQueue& Queue = FZellvaneManagerTestAccess::Queue();
	// The list is filled directly and no frame is pumped, so PrepareFallbackThumbnailsForPending
	// alone takes entries out.
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		Queue.Add(Entry);
	}
	FZellvaneManagerTestAccess::PriorityIds().Add(Entries[0]->Id);
	// The maximum counts entries taken from the queue, not placeholders written: of entries 0 to 7
	// the four even ones get a placeholder, yet 8 is returned and 20 - 8 = 12 remain, with
	// Entries[8] at the head. Asking for 100 later takes those 12, and the empty queue then gives
	// 0.
	EXPECT_EQ(Manager.PrepareFallbackThumbnailsForPending(8), 8);
	EXPECT_EQ(Manager.GetPendingThumbnailCount(), 12);
	EXPECT_EQ(Queue[0], Entries[8]);
	for (int32 Index = 0; Index < 8; ++Index)
	{
		EXPECT_EQ(Entries[Index]->bThumbnailIsPlaceholder, Index % 2 == 0) << "placeholders only where there was no file: " << Index;
	}
	EXPECT_FALSE(Entries[8]->bThumbnailIsPlaceholder) << "beyond the maximum nothing is written";
	EXPECT_TRUE(FZellvaneManagerTestAccess::PriorityIds().Contains(Entries[0]->Id)) << "priority ids are left alone";
	EXPECT_TRUE(FZellvaneManagerTestAccess::PlaceholderIds().IsEmpty());
	EXPECT_EQ(Manager.PrepareFallbackThumbnailsForPending(100), 12);
	EXPECT_EQ(Manager.PrepareFallbackThumbnailsForPending(8), 0);
}

TEST_F(ThumbnailQueue, UnsafeThumbnailFileCountsAsNoFileAndThePlaceholderGoesToTheThumbnailsFolder)
{
	const FString Outside = FPaths::Combine(RootDir, TEXT("outside.png"));
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(RealThumbnailPng(), Outside));
	const int64 OutsideSize = IFileManager::Get().FileSize(*Outside);
	// One path climbs upwards and one is absolute. Neither entry names an asset, so both end on a
	// placeholder, and its standard name replaces the given path.
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Sly"), FString(), TEXT("../outside.png")}, {TEXT("Abs"), FString(), Outside}});
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		EXPECT_TRUE(FZellvaneManager::Get().GetEntryThumbnailAbsolutePath(*Entry).IsEmpty()) << TCHAR_TO_UTF8(*Entry->ThumbnailFile);
		FZellvaneManager::Get().QueueThumbnailGeneration(Entry, false);
	}
	PumpQueue();
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		EXPECT_EQ(Entry->ThumbnailFile, FString::Printf(TEXT("Thumbnails/%s.png"), *Entry->Id));
		EXPECT_TRUE(Entry->bThumbnailIsPlaceholder);
		EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entry)));
	}
	EXPECT_EQ(IFileManager::Get().FileSize(*Outside), OutsideSize) << "nothing outside the library is written";
}

TEST_F(ThumbnailQueue, DeferredQueueingFindsTheListedEntry)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Box"), Mesh}});
	FLogCapture Log;
	// The copy has the same Id but its own address, so the thumbnail can reach the listed entry
	// only if the manager looks it up.
	FZellvaneEntryPtr Copy = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(*Entries[0]);
	FZellvaneManager::Get().QueueThumbnailGenerationDeferred(Copy, 1.0f);
	// 10 frames make 0.5 s, short of the 1.0 s delay; the 20 that follow bring it to 1.5 s.
	FTestFrames::Pump(10, 0.05);
	EXPECT_EQ(Log.Count(TEXT("deferred import thumbnail queued")), 0) << "not before its delay";
	FTestFrames::Pump(20, 0.05);
	EXPECT_EQ(Log.Count(TEXT("[thumb] deferred import thumbnail queued for background generation: \"Box\"")), 1);
	PumpQueue();
	EXPECT_FALSE(Entries[0]->ThumbnailFile.IsEmpty()) << "the listed entry, not the held copy, got the thumbnail";
	EXPECT_TRUE(Copy->ThumbnailFile.IsEmpty());
}

// The gates that need the editor's windows: the panel tab behind another, the user's last input, forcing.
class ThumbnailQueueGates : public ThumbnailQueue
{
protected:
	void SetUp() override
	{
		ThumbnailQueue::SetUp();
		// The driver is made before the first use of FSlateApplication::Get(), and TearDown
		// releases the tab and the window before it.
		Driver = MakeUnique<FSlateTestDriver>();
		TSharedPtr<SVerticalBox> TabArea;
		Frame = UE::StandIn::Slate::MakeMainFrameWindow(FText::FromString(TEXT("Frame")), FVector2D(640, 480), TabArea);
		FSlateApplication::Get().AddWindow(Frame.ToSharedRef());
		for (const TCHAR* Id : {TEXT("ZellvaneBrowserNext"), TEXT("OtherTab")})
		{
			// TryInvokeTab opens a tab through its registered spawner, so both ids need one. Empty
			// tabs are enough, since the tests care just about which is in front.
			FGlobalTabmanager::Get()->RegisterNomadTabSpawner(FName(Id), FOnSpawnTab::CreateLambda([](const FSpawnTabArgs&) { return SNew(SDockTab); }));
		}
		// The panel's tab starts in front; a test that wants it hidden must invoke OtherTab.
		PanelTab = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("ZellvaneBrowserNext")));
	}

	void TearDown() override
	{
		PanelTab.Reset();
		Frame.Reset();
		Driver.Reset();
		ThumbnailQueue::TearDown();
	}

	static int32 Rendered(const FLogCapture& Log, const TCHAR* Name)
	{
		// The pattern stops before the number of entries left, so a match does not depend on the
		// queue's length.
		return Log.Count(FString::Printf(TEXT("thumbnail generated for \"%s\""), Name));
	}

	TUniquePtr<FSlateTestDriver> Driver;
	TSharedPtr<SWindow> Frame;
	TSharedPtr<SDockTab> PanelTab;
};

TEST_F(ThumbnailQueueGates, PanelBehindAnotherTabWaitsUnlessPriorityEntriesWait)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Old"), Mesh}, {TEXT("New"), Mesh}});
	FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("OtherTab")));
	ASSERT_FALSE(PanelTab->IsForeground());
	FLogCapture Log;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.QueueThumbnailGeneration(Entries[0], false);
	FTestFrames::Pump(200, 0.05);
	EXPECT_EQ(Rendered(Log, TEXT("Old")), 0) << "ten idle seconds, the panel in the background: nothing";

	// The priority entry lets the queue run although the panel is still hidden, and it passes Old,
	// which was queued first. Once it is done, Old is held again until the panel comes forward.
	Manager.QueueThumbnailGeneration(Entries[1], true);
	FTestFrames::Pump(20, 0.05);
	EXPECT_EQ(Rendered(Log, TEXT("New")), 1) << "the priority entry goes first";
	EXPECT_EQ(Rendered(Log, TEXT("Old")), 0) << "and the others wait again";

	FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("ZellvaneBrowserNext")));
	PumpQueue();
	EXPECT_EQ(Rendered(Log, TEXT("Old")), 1);
}

TEST_F(ThumbnailQueueGates, UserInputHoldsTheQueueUnlessForced)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Box"), Mesh}, {TEXT("Urgent"), Mesh}, {TEXT("Forced"), Mesh}});
	FLogCapture Log;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// Typing: the last interaction is always 1.0 s ago when a frame runs, less than 2.0 s.
	FTSTicker::FDelegateHandle Typing = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([](float) {
		UE::StandIn::Slate::Testing::SetLastUserInteractionTime(FPlatformTime::Seconds() - 1.0);
		// True keeps the ticker registered, so the idle time is set anew until RemoveTicker; 60
		// frames are 3 s, yet the 2.0 s of idle are not reached.
		return true;
	}));
	Manager.QueueThumbnailGeneration(Entries[0], false);
	FTestFrames::Pump(60, 0.05);
	EXPECT_EQ(Rendered(Log, TEXT("Box")), 0);
	FTSTicker::GetCoreTicker().RemoveTicker(Typing);
	// Idle time is now 0.4 s and grows by 0.05 s a frame, so 0.45 s misses the ordinary 2.0 s
	// limit. Once Urgent waits, the next frame stands at 0.5 s and passes the 0.3 s limit, so Box,
	// at the head, is rendered. Five more frames add 0.25 s, enough for the 0.2 s spacing before
	// Urgent.
	UE::StandIn::Slate::Testing::SetLastUserInteractionTime(FPlatformTime::Seconds() - 0.4);
	FTestFrames::Pump(1, 0.05);
	EXPECT_EQ(Rendered(Log, TEXT("Box")), 0) << "0.45 s after the last input is too soon";
	Manager.QueueThumbnailGeneration(Entries[1], true);
	FTestFrames::Pump(1, 0.05);
	EXPECT_EQ(Rendered(Log, TEXT("Box")), 1) << "while a priority entry waits, 0.3 s of idle is enough (the open panel takes the head)";
	FTestFrames::Pump(5, 0.05);
	EXPECT_EQ(Rendered(Log, TEXT("Urgent")), 1) << "then the priority entry, 0.2 s later";

	// Idle time is back to zero, so the next frame meets neither limit and forcing alone lets the
	// entry through.
	UE::StandIn::Slate::Testing::SetLastUserInteractionTime(FPlatformTime::Seconds());
	Manager.SetForceThumbnailProcessing(true);
	Manager.QueueThumbnailGeneration(Entries[2], false);
	FTestFrames::Pump(1, 0.05);
	EXPECT_EQ(Rendered(Log, TEXT("Forced")), 1) << "forced: rendered while the user types, without the spacing";
	// The manager is a singleton, so the setting is taken back rather than left on it.
	Manager.SetForceThumbnailProcessing(false);
}

// Whether an entry waits in a thumbnail list is kept as the list changes; after every step it is what a walk over
// the list answers, letter case aside, and the list keeps its order.
TEST(ThumbnailEntryQueue, AnEntryWaitsExactlyWhileTheListHoldsIt)
{
	TArray<FZellvaneEntryPtr> Made;
	// The first two ids differ in letter case alone: one id to ContainsId, two entries to
	// Contains.
	for (const TCHAR* Id : {TEXT("AAAA0001"), TEXT("aaaa0001"), TEXT("BBBB0002"), TEXT("CCCC0003"), TEXT("DDDD0004")})
	{
		Made.Add(MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>());
		Made.Last()->Id = Id;
	}
	FZellvaneEntryQueue Queue;
	TArray<FZellvaneEntryPtr> Plain;
	const auto Check = [&](const TCHAR* Step) {
		// A failed ASSERT leaves this lambda, not the test; it keeps the loop below from reading
		// past the end of a shorter queue.
		ASSERT_EQ(Queue.Num(), Plain.Num()) << TCHAR_TO_UTF8(Step);
		for (int32 Index = 0; Index < Plain.Num(); ++Index)
		{
			EXPECT_EQ(Queue[Index], Plain[Index]) << TCHAR_TO_UTF8(Step) << " at " << Index;
		}
		for (const FZellvaneEntryPtr& Probe : Made)
		{
			const bool bWalked = Plain.ContainsByPredicate([&Probe](const FZellvaneEntryPtr& Item) { return Item.IsValid() && Item->Id.Equals(Probe->Id, ESearchCase::IgnoreCase); });
			EXPECT_EQ(Queue.ContainsId(Probe->Id), bWalked) << TCHAR_TO_UTF8(Step) << ": " << TCHAR_TO_UTF8(*Probe->Id);
		}
		// A null in the list has no id, so it must not make an empty id count as found.
		EXPECT_FALSE(Queue.ContainsId(FString())) << TCHAR_TO_UTF8(Step);
		for (const FZellvaneEntryPtr& Probe : Made)
		{
			EXPECT_EQ(Queue.Contains(Probe), Plain.Contains(Probe)) << TCHAR_TO_UTF8(Step) << ": the entry " << TCHAR_TO_UTF8(*Probe->Id);
		}
		EXPECT_EQ(Queue.Contains(nullptr), Plain.Contains(nullptr)) << TCHAR_TO_UTF8(Step);
	};
	const auto Add = [&](const FZellvaneEntryPtr& Entry) {
		Queue.Add(Entry);
		Plain.Add(Entry);
	};
	// By index in Made the list becomes 0, null, 2, 1, 3, 2. Taking the front leaves entry 1, so
	// AAAA0001 is still found as an id while entry 0 itself is not.
	Add(Made[0]);
	Add(nullptr);
	Add(Made[2]);
	Add(Made[1]);
	Add(Made[3]);
	Add(Made[2]);
	Check(TEXT("queued, one id in two spellings, one entry twice and a null"));
	Queue.RemoveAt(0);
	Plain.RemoveAt(0);
	Check(TEXT("front taken while the id stands again in another spelling"));
	// FString's == ignores case, so "bbbb0002" matches BBBB0002. The null and both places of entry
	// 2 make 3, and entries 1 and 3 remain.
	EXPECT_EQ(Queue.RemoveAll([](const FZellvaneEntryPtr& Item) { return !Item.IsValid() || Item->Id == TEXT("bbbb0002"); }), 3);
	Plain.RemoveAll([](const FZellvaneEntryPtr& Item) { return !Item.IsValid() || Item->Id == TEXT("bbbb0002"); });
	Check(TEXT("the null and both places of one entry removed"));
	// The last spelling of AAAA0001 goes with this entry, so neither form may be found any more.
	EXPECT_EQ(Queue.Remove(Made[1]), 1);
	Plain.Remove(Made[1]);
	Check(TEXT("one entry removed by address"));
	Add(Made[4]);
	Queue.RemoveAt(Queue.Num() - 1);
	Plain.RemoveAt(Plain.Num() - 1);
	Check(TEXT("the back taken"));
	Queue.Reset();
	Plain.Reset();
	Check(TEXT("reset"));
}
