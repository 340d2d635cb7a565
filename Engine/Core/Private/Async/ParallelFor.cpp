#include "Async/ParallelFor.h"
#include "Async/StandInThreadPool.h"
#include "HAL/PlatformMisc.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace
{
	// Shared with helper tasks that may start after the caller has finished: they then find no index
	// left and never touch Body.
	struct FParallelForState
	{
		TFunction<void(int32)> Body;
		int32 Num = 0;
		int32 BatchSize = 1;
		std::atomic<int32> NextIndex{0};
		std::atomic<int32> Remaining{0};
		std::mutex Mutex;
		std::condition_variable Done;

		void RunBatches()
		{
			while (true)
			{
				const int32 Start = NextIndex.fetch_add(BatchSize);
				if (Start >= Num)
				{
					return;
				}
				const int32 End = Start + BatchSize < Num ? Start + BatchSize : Num;
				for (int32 Index = Start; Index < End; ++Index)
				{
					Body(Index);
				}
				if (Remaining.fetch_sub(End - Start) == End - Start)
				{
					std::lock_guard<std::mutex> Lock(Mutex);
					Done.notify_all();
				}
			}
		}
	};
}

namespace UE::StandIn
{
	void ParallelForImpl(int32 Num, TFunction<void(int32)> Body, int32 MinBatchSize, EParallelForFlags Flags)
	{
		if (Num <= 0)
		{
			return;
		}
		const int32 Workers = FPlatformMisc::NumberOfWorkerThreadsToSpawn();
		if (EnumHasAnyFlags(Flags, EParallelForFlags::ForceSingleThread) || Num == 1 || Workers < 1)
		{
			for (int32 Index = 0; Index < Num; ++Index)
			{
				Body(Index);
			}
			return;
		}
		auto State = std::make_shared<FParallelForState>();
		State->Body = std::move(Body);
		State->Num = Num;
		const int32 Batches = (Workers + 1) * 4;
		const int32 Even = (Num + Batches - 1) / Batches;
		const int32 Smallest = MinBatchSize > 0 ? MinBatchSize : 1;
		// Unbalanced work is handed out in the smallest batches: a thread that stalls (a slow call, or a core
		// taken by another process) then holds back little, while the others take the rest.
		State->BatchSize = EnumHasAnyFlags(Flags, EParallelForFlags::Unbalanced) || Even <= Smallest ? Smallest : Even;
		State->Remaining.store(Num);
		const int32 NumBatches = (Num + State->BatchSize - 1) / State->BatchSize;
		const int32 Helpers = (NumBatches - 1) < Workers ? (NumBatches - 1) : Workers;
		QueuePoolTaskCopies(Helpers, [State] { State->RunBatches(); });
		State->RunBatches();
		std::unique_lock<std::mutex> Lock(State->Mutex);
		State->Done.wait(Lock, [&State] { return State->Remaining.load() == 0; });
	}
}
