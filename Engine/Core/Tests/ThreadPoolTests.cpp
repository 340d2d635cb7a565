#include "Async/Async.h"
#include "Async/ParallelFor.h"
#include "Async/StandInThreadPool.h"
#include "HAL/Event.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/ThreadSafeCounter.h"
#include "Misc/ScopeLock.h"
#include "Templates/Atomic.h"
#include "Testing/TestPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <sched.h>

namespace
{
	constexpr int32 Outer = 8;
	constexpr int32 Inner = 4;
}

TEST(ThreadPool, WaitersPollingCountersNeverHangASmallPool)
{
	// Each outer task fans out to inner pool tasks and waits for them the way the plugin's copy runner
	// does: polling an atomic counter every millisecond. With two threads and eight such waiters, a pool
	// that never grows would be full of waiters and the inner tasks would never run.
	FTestPlatform::SetNumberOfWorkerThreadsToSpawn(2);
	std::atomic<int32> Finished{0};
	std::vector<TFuture<int32>> Futures;
	for (int32 Index = 0; Index < Outer; ++Index)
	{
		Futures.push_back(Async(EAsyncExecution::ThreadPool, [&Finished]
		{
			auto Pending = std::make_shared<std::atomic<int32>>(Inner);
			for (int32 Work = 0; Work < Inner; ++Work)
			{
				Async(EAsyncExecution::ThreadPool, [Pending] { Pending->fetch_sub(1); });
			}
			while (Pending->load() > 0)
			{
				FPlatformProcess::Sleep(0.001f);
			}
			Finished.fetch_add(1);
			return Inner;
		}));
	}
	for (TFuture<int32>& Future : Futures)
	{
		ASSERT_TRUE(Future.WaitFor(60.0)) << "a waiting task hung the pool";
		EXPECT_EQ(Future.Get(), Inner);
	}
	EXPECT_EQ(Finished.load(), Outer);
	const UE::StandIn::FThreadPoolStats Stats = UE::StandIn::GetThreadPoolStats();
	EXPECT_EQ(Stats.BaseThreads, 2);
	EXPECT_GT(Stats.PeakThreads, 2) << "the pool grew to run the inner tasks";
}

TEST(ThreadPool, TaskWaitingOnFuturesOfOtherPoolTasksFinishes)
{
	FTestPlatform::SetNumberOfWorkerThreadsToSpawn(1);
	TFuture<int32> Outer = Async(EAsyncExecution::ThreadPool, []
	{
		TFuture<int32> A = Async(EAsyncExecution::ThreadPool, [] { return 20; });
		TFuture<int32> B = Async(EAsyncExecution::LargeThreadPool, [] { return 22; });
		return A.Get() + B.Get();
	});
	ASSERT_TRUE(Outer.WaitFor(60.0));
	EXPECT_EQ(Outer.Get(), 42);
}

// What the host relies on before static destruction: once the wait answers true, no task of the pool runs or
// holds a capture, also a task queued by a running one.
TEST(ThreadPool, DrainWaitsForRunningTasksAndTheTasksTheyQueue)
{
	std::atomic<bool> bRelease{false};
	std::atomic<bool> bChainedRan{false};
	const std::shared_ptr<int32> Held = std::make_shared<int32>(7);
	Async(EAsyncExecution::ThreadPool, [&bRelease, &bChainedRan, Held]
	{
		while (!bRelease.load())
		{
			FPlatformProcess::Sleep(0.001f);
		}
		Async(EAsyncExecution::ThreadPool, [&bChainedRan, Held]
		{
			FPlatformProcess::Sleep(0.05f);
			bChainedRan = true;
		});
	});
	EXPECT_FALSE(UE::StandIn::WaitForThreadPoolToDrain(0.02)) << "a task is still running";
	EXPECT_GE(UE::StandIn::GetThreadPoolStats().RunningTasks, 1);
	bRelease = true;
	ASSERT_TRUE(UE::StandIn::WaitForThreadPoolToDrain(60.0));
	EXPECT_TRUE(bChainedRan.load()) << "the task queued by the running one ran before the pool counted as drained";
	EXPECT_EQ(Held.use_count(), 1) << "no closure holds its captures any more";
	const UE::StandIn::FThreadPoolStats Stats = UE::StandIn::GetThreadPoolStats();
	EXPECT_EQ(Stats.RunningTasks, 0);
	EXPECT_EQ(Stats.QueuedTasks, 0);

	TFuture<bool> FromPool = Async(EAsyncExecution::ThreadPool, [] { return UE::StandIn::WaitForThreadPoolToDrain(60.0); });
	ASSERT_TRUE(FromPool.WaitFor(60.0));
	EXPECT_FALSE(FromPool.Get()) << "a pool thread would wait for itself";
}

TEST(Futures, PromiseThenAndCompletionCallback)
{
	TPromise<FString> Promise;
	TFuture<FString> Future = Promise.GetFuture();
	EXPECT_TRUE(Future.IsValid());
	EXPECT_FALSE(Future.IsReady());
	EXPECT_FALSE(Future.WaitFor(0.01));
	TFuture<int32> Length = Future.Then([](TFuture<FString> Done) { return Done.Get().Len(); });
	EXPECT_FALSE(Future.IsValid()) << "Then consumes the future";
	Promise.SetValue(FString(TEXT("abcd")));
	EXPECT_TRUE(Length.IsReady());
	EXPECT_EQ(Length.Get(), 4);

	std::atomic<bool> bCallback{false};
	TFuture<void> Done = Async(EAsyncExecution::Thread, [] {}, [&bCallback] { bCallback = true; });
	Done.Wait();
	EXPECT_TRUE(bCallback.load()) << "the completion callback runs before waiters wake";
	TFuture<int32> Next = MakeFulfilledPromise<int32>(5).Next([](int32 Value) { return Value * 2; });
	EXPECT_EQ(Next.Get(), 10);
}

TEST(ParallelFor, CallsEveryIndexOnceFromInsideAndOutsideThePool)
{
	FTestPlatform::SetNumberOfWorkerThreadsToSpawn(3);
	for (const int32 Num : {0, 1, 7, 1000})
	{
		std::vector<std::atomic<int32>> Hits((size_t)Num);
		ParallelFor(Num, [&Hits](int32 Index) { Hits[(size_t)Index].fetch_add(1); });
		for (int32 Index = 0; Index < Num; ++Index)
		{
			ASSERT_EQ(Hits[(size_t)Index].load(), 1) << "index " << Index << " of " << Num;
		}
	}
	std::set<std::thread::id> Threads;
	FCriticalSection Lock;
	ParallelFor(64, [&](int32) { FScopeLock Guard(&Lock); Threads.insert(std::this_thread::get_id()); }, EParallelForFlags::ForceSingleThread);
	EXPECT_EQ(Threads.size(), 1u);
	EXPECT_EQ(*Threads.begin(), std::this_thread::get_id());

	// Nested: every pool thread busy in an outer ParallelFor still completes the inner ones.
	FThreadSafeCounter Total;
	ParallelFor(8, [&Total](int32) { ParallelFor(50, [&Total](int32) { Total.Increment(); }); });
	EXPECT_EQ(Total.GetValue(), 400);
}

// Unbalanced work is handed out in batches of the smallest size: while one index is stuck, the other threads take
// every other index (in even batches, the indices sharing its batch would wait behind it).
TEST(ParallelFor, UnbalancedWorkIsNotHeldBehindAStalledIndex)
{
	FTestPlatform::SetNumberOfWorkerThreadsToSpawn(3);
	constexpr int32 Num = 1000;
	std::atomic<int32> OthersDone{0};
	std::atomic<bool> bOthersDoneFirst{false};
	ParallelFor(TEXT("Unbalanced"), Num, 1, [&](int32 Index) {
		if (Index != 0)
		{
			OthersDone.fetch_add(1);
			return;
		}
		// Not a timing condition: the deadline only ends the wait when the others never come.
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (OthersDone.load() < Num - 1 && std::chrono::steady_clock::now() < Deadline)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		bOthersDoneFirst = OthersDone.load() == Num - 1;
	}, EParallelForFlags::Unbalanced);
	EXPECT_TRUE(bOthersDoneFirst);
}

// A waiter that sees the event set may hand it back to the pool at once; the triggering thread must be done with
// it by then (the pool deletes returned events).
TEST(Synchronisation, AnEventHandedBackByItsWaiterIsNotTouchedByItsTrigger)
{
	for (int32 Round = 0; Round < 2000; ++Round)
	{
		FEvent* Event = FPlatformProcess::GetSynchEventFromPool(Round % 2 == 0);
		std::thread Trigger([Event] { Event->Trigger(); });
		while (!Event->Wait(0))
		{
		}
		FPlatformProcess::ReturnSynchEventToPool(Event);
		Trigger.join();
	}
}

TEST(Synchronisation, EventsCountersAndCoreHooks)
{
	FEventRef AutoReset;
	EXPECT_FALSE(AutoReset->Wait(10));
	std::thread([&] { AutoReset->Trigger(); }).join();
	EXPECT_TRUE(AutoReset->Wait(1000));
	EXPECT_FALSE(AutoReset->Wait(0)) << "auto-reset lets one waiter through";
	FEvent* Manual = FPlatformProcess::GetSynchEventFromPool(true);
	Manual->Trigger();
	EXPECT_TRUE(Manual->Wait(0));
	EXPECT_TRUE(Manual->Wait(0));
	Manual->Reset();
	EXPECT_FALSE(Manual->Wait(0));
	FPlatformProcess::ReturnSynchEventToPool(Manual);

	FThreadSafeCounter Counter;
	EXPECT_EQ(Counter.Increment(), 1);
	EXPECT_EQ(Counter.Add(5), 1) << "Add returns the old value";
	EXPECT_EQ(Counter.GetValue(), 6);
	TAtomic<int32> Atomic{3};
	EXPECT_EQ(++Atomic, 4);

	// Another test of this program may have left a worker count of its own.
	FTestPlatform::ResetNumberOfCores();
	FTestPlatform::SetNumberOfCores(4, 8);
	EXPECT_EQ(FPlatformMisc::NumberOfCores(), 4);
	EXPECT_EQ(FPlatformMisc::NumberOfCoresIncludingHyperthreads(), 8);
	EXPECT_EQ(FPlatformMisc::NumberOfWorkerThreadsToSpawn(), 7);
	FTestPlatform::ResetNumberOfCores();
	EXPECT_GE(FPlatformMisc::NumberOfCoresIncludingHyperthreads(), FPlatformMisc::NumberOfCores());
	// The processors the process may run on count, not those of the machine: a run pinned by taskset or a
	// container's limit gets as many workers as it has processors.
	cpu_set_t Allowed;
	CPU_ZERO(&Allowed);
	ASSERT_EQ(sched_getaffinity(0, sizeof(Allowed), &Allowed), 0);
	EXPECT_EQ(FPlatformMisc::NumberOfCoresIncludingHyperthreads(), CPU_COUNT(&Allowed));
}
