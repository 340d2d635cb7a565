#include "Async/TaskGraphInterfaces.h"
#include "Containers/Ticker.h"
#include "HAL/PlatformTLS.h"
#include "Logging/LogMacros.h"
#include "Misc/App.h"
#include "Misc/FrameLoop.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <unistd.h>
#include <vector>

// On Linux the main thread's id is the process id, so the default needs no static-initialisation order.
uint32 GGameThreadId = 0;

namespace
{
	std::atomic<bool> GGameThreadDeclared{false};
	std::atomic<bool> GFrameEverRun{false};

	struct FGameThreadQueue
	{
		std::mutex Mutex;
		std::deque<TUniqueFunction<void()>> Tasks;
	};

	FGameThreadQueue& Queue()
	{
		static FGameThreadQueue* Instance = new FGameThreadQueue();
		return *Instance;
	}

	struct FFrameHooks
	{
		std::mutex Mutex;
		std::vector<std::pair<int32, TFunction<void(float)>>> Hooks;
		int32 NextId = 1;
	};

	FFrameHooks& Hooks()
	{
		static FFrameHooks* Instance = new FFrameHooks();
		return *Instance;
	}

	uint32 GameThreadId()
	{
		return GGameThreadDeclared.load() ? GGameThreadId : (uint32)getpid();
	}

	void RunFrameHooks(float DeltaSeconds)
	{
		std::vector<std::pair<int32, TFunction<void(float)>>> Snapshot;
		{
			std::lock_guard<std::mutex> Lock(Hooks().Mutex);
			Snapshot = Hooks().Hooks;
		}
		for (const auto& Hook : Snapshot)
		{
			Hook.second(DeltaSeconds);
		}
	}
}

uint32 FPlatformTLS::GetCurrentThreadId()
{
	return (uint32)gettid();
}

bool IsInGameThread()
{
	return FPlatformTLS::GetCurrentThreadId() == GameThreadId();
}

namespace UE::StandIn
{
	void SetGameThread()
	{
		GGameThreadId = FPlatformTLS::GetCurrentThreadId();
		GGameThreadDeclared.store(true);
	}

	void EnqueueGameThreadTask(TUniqueFunction<void()> Task)
	{
		std::lock_guard<std::mutex> Lock(Queue().Mutex);
		Queue().Tasks.push_back(std::move(Task));
	}

	int32 RunGameThreadTasks()
	{
		// Only what was queued before this call runs now; tasks that queue more wait for the next frame,
		// so a task that re-queues itself cannot stall the frame.
		std::deque<TUniqueFunction<void()>> Batch;
		{
			std::lock_guard<std::mutex> Lock(Queue().Mutex);
			Batch.swap(Queue().Tasks);
		}
		for (TUniqueFunction<void()>& Task : Batch)
		{
			if (Task)
			{
				Task();
			}
		}
		return (int32)Batch.size();
	}

	void RunFrame(float DeltaSeconds, float IdleSeconds)
	{
		// Until someone declares it, the first thread to run a frame becomes the game thread.
		if (!GFrameEverRun.exchange(true) && !GGameThreadDeclared.load() && !IsInGameThread())
		{
			SetGameThread();
		}
		checkf(IsInGameThread(), TEXT("RunFrame must run on the game thread"));
		// As the engine's loop does, the frame's time is known to FApp before anything of the frame runs.
		FApp::SetDeltaTime(DeltaSeconds);
		FApp::SetIdleTime(IdleSeconds);
		FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
		RunGameThreadTasks();
		RunFrameHooks(DeltaSeconds);
		GFrameCounterAtomic.fetch_add(1);
	}

	int32 AddFrameHook(TFunction<void(float DeltaSeconds)> Hook)
	{
		std::lock_guard<std::mutex> Lock(Hooks().Mutex);
		const int32 Id = Hooks().NextId++;
		Hooks().Hooks.emplace_back(Id, std::move(Hook));
		return Id;
	}

	void RemoveFrameHook(int32 HookId)
	{
		std::lock_guard<std::mutex> Lock(Hooks().Mutex);
		std::erase_if(Hooks().Hooks, [HookId](const auto& Hook) { return Hook.first == HookId; });
	}
}
