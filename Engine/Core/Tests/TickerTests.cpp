/*
 * Checks the core ticker and the game-thread queue by pumping frames by hand and recording what
 * ran, in which order and on which frame. The ticker fixture freezes the clock before each test,
 * then empties the shared ticker and returns the clock to real time afterwards. The queue tests
 * have no fixture, so they undo their own changes: a ticker that returns false, a removed hook, a
 * restored clock. Callbacks write into locals of the test body through references, so a callback
 * left registered must not live to see another frame.
 */
#include "Containers/Ticker.h"
#include "Async/Async.h"
#include "CoreGlobals.h"
#include "Misc/App.h"
#include "Testing/FramePump.h"
#include "RealClock.h"
#include "Testing/TestClock.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
	// Frames of 1/60 s under the frozen clock; each ticker records the frames on which it fired.
	class TickerTest : public testing::Test
	{
	protected:
		void SetUp() override { FTestClock::Freeze(); }
		void TearDown() override
		{
			// Tickers still registered here refer to locals of the finished test body, so they
			// have to go before another test pumps a frame.
			FTSTicker::GetCoreTicker().Reset();
			RunClockOnRealTime();
		}

		// Registers a ticker that notes the current frame and asks to be removed on its call
		// number Calls: with 2, the first call sees size 1 and stays, the second sees size 2 and
		// returns false. The vector is held by reference and must outlive the ticker.
		FTSTicker::FDelegateHandle Record(float Delay, std::vector<int32>& Frames, int32 Calls = 1000)
		{
			return FTSTicker::GetCoreTicker().AddTicker(TEXT("Record"), Delay, [this, &Frames, Calls](float)
			{
				Frames.push_back(Frame);
				return (int32)Frames.size() < Calls;
			});
		}

		void RunFrames(int32 Count)
		{
			for (int32 Index = 0; Index < Count; ++Index)
			{
				// Counted before the pump, so callbacks in the first frame record 1 and not 0.
				++Frame;
				FTestFrames::Pump(1);
			}
		}

		int32 Frame = 0;
	};
}

TEST_F(TickerTest, FiresAfterItsDelayAndAgainAfterTheSameDelay)
{
	struct FCase
	{
		float Delay;
		std::vector<int32> Expected; // frames (1-based) within the first 125 frames
	};
	// 0.05 s is 3 frames, 0.5 s is 30, 1.0 s is 60: the float rounding of frame times must not push a
	// call to the next frame.
	const FCase Cases[] = {
		{0.0f, {}},
		{0.05f, {3, 6, 9}},
		{0.5f, {30, 60, 90, 120}},
		{1.0f, {60, 120}},
	};
	// A fixed array, because each ticker keeps a reference to its element; a vector that grew
	// would move the elements away.
	std::vector<int32> Fired[4];
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Record(Cases[Index].Delay, Fired[Index]);
	}
	RunFrames(125);
	EXPECT_EQ(Fired[0].size(), 125u) << "delay 0 fires every frame";
	EXPECT_EQ(Fired[0].front(), 1);
	EXPECT_EQ(std::vector<int32>(Fired[1].begin(), Fired[1].begin() + 3), Cases[1].Expected);
	// 125 frames hold 41 whole spans of three frames, the last ending on frame 123.
	EXPECT_EQ(Fired[1].size(), 41u);
	EXPECT_EQ(Fired[2], Cases[2].Expected);
	EXPECT_EQ(Fired[3], Cases[3].Expected);
}

TEST_F(TickerTest, ReturningFalseRemovesTheTicker)
{
	std::vector<int32> Frames;
	// The second call comes on frame 6 and returns false; the remaining 24 frames must add
	// nothing.
	FTSTicker::FDelegateHandle Handle = Record(0.05f, Frames, 2);
	EXPECT_TRUE(Handle.IsValid());
	RunFrames(30);
	EXPECT_EQ(Frames, (std::vector<int32>{3, 6}));
	EXPECT_FALSE(Handle.IsValid()) << "a handle no longer refers to a live ticker once it returned false";
	EXPECT_EQ(FTSTicker::GetCoreTicker().GetNumTickers(), 0);
}

TEST_F(TickerTest, CallsInRegistrationOrderAndHandlesChangesInsideCallbacks)
{
	std::vector<std::string> Calls;
	FTSTicker& Ticker = FTSTicker::GetCoreTicker();
	// Both handles are declared ahead of the callbacks that capture them by reference. They are
	// assigned before the first frame runs, so the callbacks find them filled in.
	FTSTicker::FDelegateHandle Third;
	FTSTicker::FDelegateHandle Self;
	Ticker.AddTicker(TEXT("A"), 0.0f, [&](float)
	{
		Calls.push_back("A");
		if (Frame == 2)
		{
			FTSTicker::RemoveTicker(Third);
			Ticker.AddTicker(TEXT("Late"), 0.0f, [&](float) { Calls.push_back("Late"); return true; });
		}
		return true;
	});
	Self = Ticker.AddTicker(TEXT("B"), 0.0f, [&](float)
	{
		Calls.push_back("B");
		// The callback still returns true after this, so the removal has to win over the request
		// to stay.
		FTSTicker::RemoveTicker(Self);
		return true;
	});
	Third = Ticker.AddTicker(TEXT("C"), 0.0f, [&](float) { Calls.push_back("C"); return true; });
	RunFrames(3);
	// Frame 1 gives A, B, C; frame 2 gives A alone; frame 3 gives A and Late.
	const std::vector<std::string> Expected = {"A", "B", "C", "A", "A", "Late"};
	EXPECT_EQ(Calls, Expected) << "B removed itself; C was removed by A before its turn; Late starts next frame";
}

TEST_F(TickerTest, DelegateGetsTheFrameTimeAndDeadObjectsAreDropped)
{
	float Seen = 0.0f;
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([&](float DeltaTime) { Seen = DeltaTime; return true; }), 0.0f);
	TSharedRef<int32> Owner = MakeShared<int32>(0);
	int32 OwnerCalls = 0;
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSPLambda(Owner, [&](float) { ++OwnerCalls; return true; }), 0.0f);
	FTestFrames::Pump(1, 0.25);
	EXPECT_FLOAT_EQ(Seen, 0.25f);
	EXPECT_EQ(OwnerCalls, 1);
	// Replacing the sole shared reference destroys the first owner. The delegate holds that owner
	// weakly, so the next frame must drop its ticker without calling it.
	Owner = MakeShared<int32>(1);
	FTestFrames::Pump(1, 0.25);
	EXPECT_EQ(OwnerCalls, 1);
	EXPECT_EQ(FTSTicker::GetCoreTicker().GetNumTickers(), 1);
}

// The stall monitors read the frame's time from FApp while the frame's tickers run.
TEST_F(TickerTest, FApplicationDeltaTimeIsTheFrameBeingRun)
{
	double SeenByTicker = 0.0;
	FTSTicker::GetCoreTicker().AddTicker(TEXT("ReadDelta"), 0.0f, [&SeenByTicker](float) { SeenByTicker = FApp::GetDeltaTime(); return true; });
	FTestFrames::Pump(1, 0.15);
	EXPECT_NEAR(SeenByTicker, 0.15, 1e-6);
	// A different length shows that the value is set anew for each frame; the last check reads it
	// once the frame is over.
	FTestFrames::Pump(1, 0.02);
	EXPECT_NEAR(SeenByTicker, 0.02, 1e-6);
	EXPECT_NEAR(FApp::GetDeltaTime(), 0.02, 1e-6);
}

TEST(GameThreadQueue, RunsQueuedWorkOncePerFrameInOrder)
{
	std::vector<int32> Ran;
	std::thread Worker([&] { AsyncTask(ENamedThreads::GameThread, [&] { Ran.push_back(1); }); });
	// Joining before the next task is queued fixes the order: 1 is in the queue ahead of 2.
	Worker.join();
	AsyncTask(ENamedThreads::GameThread, [&]
	{
		EXPECT_TRUE(IsInGameThread());
		Ran.push_back(2);
		AsyncTask(ENamedThreads::GameThread, [&] { Ran.push_back(3); });
	});
	EXPECT_TRUE(Ran.empty()) << "nothing runs before a frame";
	FTestFrames::Pump(1);
	EXPECT_EQ(Ran, (std::vector<int32>{1, 2})) << "work queued during a frame waits for the next one";
	FTestFrames::Pump(1);
	EXPECT_EQ(Ran, (std::vector<int32>{1, 2, 3}));
}

TEST(GameThreadQueue, MainThreadIsTheGameThreadAndFrameHooksFollowTheQueue)
{
	EXPECT_TRUE(IsInGameThread());
	// Starts as true, so the check below passes only if the thread really wrote its answer.
	bool bWorkerIsGameThread = true;
	std::thread([&] { bWorkerIsGameThread = IsInGameThread(); }).join();
	EXPECT_FALSE(bWorkerIsGameThread);

	std::vector<std::string> Order;
	const int32 Hook = UE::StandIn::AddFrameHook([&](float) { Order.push_back("hook"); });
	FTSTicker::GetCoreTicker().AddTicker(TEXT("T"), 0.0f, [&](float) { Order.push_back("ticker"); return false; });
	AsyncTask(ENamedThreads::GameThread, [&] { Order.push_back("task"); });
	const uint64 FramesBefore = GFrameCounter;
	FTestFrames::Pump(1);
	// The registrations above were made in the reverse order, so this order comes from the frame's
	// own phases.
	EXPECT_EQ(Order, (std::vector<std::string>{"ticker", "task", "hook"}));
	EXPECT_EQ(GFrameCounter, FramesBefore + 1);
	UE::StandIn::RemoveFrameHook(Hook);
	FTestFrames::Pump(1);
	// The hook is removed, the ticker returned false and the task has run, so a second frame adds
	// nothing to the three entries.
	EXPECT_EQ(Order.size(), 3u);
}

TEST(GameThreadQueue, PumpUntilWaitsForPoolWorkHandedBack)
{
	FTestClock::Freeze();
	bool bDelivered = false;
	Async(EAsyncExecution::ThreadPool, [&]
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		// The flag is set on the game thread, the same thread that pumps and reads it, so a plain
		// bool is enough.
		AsyncTask(ENamedThreads::GameThread, [&] { bDelivered = true; });
	});
	EXPECT_TRUE(FTestFrames::PumpUntil([&] { return bDelivered; }));
	EXPECT_FALSE(FTestFrames::PumpUntil([] { return false; }, 0.05)) << "gives up after the timeout";
	RunClockOnRealTime();
}
