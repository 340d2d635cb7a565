#include "Async/StandInThreadPool.h"
#include "Async/Async.h"
#include "HAL/PlatformMisc.h"
#include "Logging/LogMacros.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
	using FClock = std::chrono::steady_clock;

	// Real time, never the frozen test clock: growth must happen while a test holds time still.
	constexpr auto GrowAfter = std::chrono::milliseconds(3);
	constexpr auto MonitorPeriod = std::chrono::milliseconds(1);
	constexpr auto RetireAfter = std::chrono::seconds(2);
	constexpr int32 MaxThreads = 512;

	thread_local bool GIsPoolThread = false;

	struct FQueuedTask
	{
		TUniqueFunction<void()> Task;
		FClock::time_point QueuedAt;
	};

	class FThreadPool
	{
	public:
		static FThreadPool& Get()
		{
			// Never destroyed: detached workers may still be waiting on it while the process exits.
			static FThreadPool* Instance = new FThreadPool();
			return *Instance;
		}

		void Queue(TUniqueFunction<void()> Task)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			StartLocked();
			Tasks.push_back({std::move(Task), FClock::now()});
			WakeLocked(1);
		}

		void QueueCopies(int32 Count, const TFunction<void()>& Task)
		{
			if (Count <= 0)
			{
				return;
			}
			std::lock_guard<std::mutex> Lock(Mutex);
			StartLocked();
			const FClock::time_point Now = FClock::now();
			for (int32 Index = 0; Index < Count; ++Index)
			{
				Tasks.push_back({TUniqueFunction<void()>(Task), Now});
			}
			WakeLocked(Count);
		}

		UE::StandIn::FThreadPoolStats Stats()
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return {BaseThreads, NumThreads, PeakThreads, (int32)Tasks.size(), NumRunning};
		}

		bool WaitUntilDrained(std::chrono::duration<double> Timeout)
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			return DrainCv.wait_for(Lock, Timeout, [this] { return Tasks.empty() && NumRunning == 0; });
		}

	private:
		// Each wake-up is a system call: idle threads are woken all at once when there is work for each of them,
		// and the monitor only when it sleeps until work comes (it looks by itself while the queue holds any).
		void WakeLocked(int32 Queued)
		{
			if (NumIdle > 0 && Queued >= NumIdle)
			{
				WorkCv.notify_all();
			}
			else
			{
				for (int32 Index = 0; Index < Queued && Index < NumIdle; ++Index)
				{
					WorkCv.notify_one();
				}
			}
			if (bMonitorWaiting)
			{
				MonitorCv.notify_one();
			}
		}

		void StartLocked()
		{
			if (bStarted)
			{
				return;
			}
			bStarted = true;
			BaseThreads = FPlatformMisc::NumberOfWorkerThreadsToSpawn();
			for (int32 Index = 0; Index < BaseThreads; ++Index)
			{
				SpawnWorkerLocked();
			}
			std::thread([this] { MonitorLoop(); }).detach();
		}

		void SpawnWorkerLocked()
		{
			++NumThreads;
			PeakThreads = NumThreads > PeakThreads ? NumThreads : PeakThreads;
			std::thread([this] { WorkerLoop(); }).detach();
		}

		void WorkerLoop()
		{
			GIsPoolThread = true;
			std::unique_lock<std::mutex> Lock(Mutex);
			while (true)
			{
				if (!Tasks.empty())
				{
					FQueuedTask Next = std::move(Tasks.front());
					Tasks.pop_front();
					++NumRunning;
					Lock.unlock();
					Next.Task();
					// A closure's captures (shared objects among them) die before the task counts as done.
					Next.Task.Reset();
					Lock.lock();
					if (--NumRunning == 0 && Tasks.empty())
					{
						DrainCv.notify_all();
					}
					continue;
				}
				++NumIdle;
				const bool bWoken = WorkCv.wait_for(Lock, RetireAfter, [this] { return !Tasks.empty(); });
				--NumIdle;
				if (!bWoken && NumThreads > BaseThreads)
				{
					--NumThreads;
					return;
				}
			}
		}

		// Watches for a queue that nobody drains because every worker is busy (often waiting on work
		// behind it in this very queue) and adds a worker.
		void MonitorLoop()
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			while (true)
			{
				if (Tasks.empty())
				{
					bMonitorWaiting = true;
					MonitorCv.wait(Lock, [this] { return !Tasks.empty(); });
					bMonitorWaiting = false;
					continue;
				}
				if (NumIdle == 0 && NumThreads < MaxThreads && FClock::now() - Tasks.front().QueuedAt >= GrowAfter)
				{
					SpawnWorkerLocked();
					// The new worker takes the oldest task; the next one gets its own grace period.
					Tasks.front().QueuedAt = FClock::now();
				}
				MonitorCv.wait_for(Lock, MonitorPeriod);
			}
		}

		std::mutex Mutex;
		std::condition_variable WorkCv;
		std::condition_variable MonitorCv;
		std::condition_variable DrainCv;
		std::deque<FQueuedTask> Tasks;
		bool bStarted = false;
		bool bMonitorWaiting = false;
		int32 BaseThreads = 0;
		int32 NumThreads = 0;
		int32 NumIdle = 0;
		int32 PeakThreads = 0;
		int32 NumRunning = 0;
	};
}

namespace UE::StandIn
{
	void QueuePoolTask(TUniqueFunction<void()> Task)
	{
		FThreadPool::Get().Queue(std::move(Task));
	}

	void QueuePoolTaskCopies(int32 Count, const TFunction<void()>& Task)
	{
		FThreadPool::Get().QueueCopies(Count, Task);
	}

	bool IsInPoolThread()
	{
		return GIsPoolThread;
	}

	bool WaitForThreadPoolToDrain(double TimeoutSeconds)
	{
		if (GIsPoolThread)
		{
			UE_LOG(LogTemp, Warning, TEXT("WaitForThreadPoolToDrain called on a pool thread, which would wait for itself"));
			return false;
		}
		return FThreadPool::Get().WaitUntilDrained(std::chrono::duration<double>(TimeoutSeconds > 0.0 ? TimeoutSeconds : 0.0));
	}

	FThreadPoolStats GetThreadPoolStats()
	{
		return FThreadPool::Get().Stats();
	}

	void DispatchAsync(EAsyncExecution Execution, TUniqueFunction<void()> Work)
	{
		switch (Execution)
		{
		case EAsyncExecution::TaskGraphMainThread:
			EnqueueGameThreadTask(std::move(Work));
			break;
		case EAsyncExecution::Thread:
		case EAsyncExecution::ThreadIfForkSafe:
			std::thread([Work = std::move(Work)]() mutable { Work(); }).detach();
			break;
		default:
			QueuePoolTask(std::move(Work));
			break;
		}
	}
}

void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function)
{
	if (ENamedThreads::GetThreadIndex(Thread) == ENamedThreads::GameThread)
	{
		UE::StandIn::EnqueueGameThreadTask(std::move(Function));
	}
	else
	{
		UE::StandIn::QueuePoolTask(std::move(Function));
	}
}
