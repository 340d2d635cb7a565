#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

// The one worker pool behind Async, AsyncTask and ParallelFor.
//
// It starts FPlatformMisc::NumberOfWorkerThreadsToSpawn() threads on first use. Tasks of the plugin wait
// for other pool tasks (by a future, or by polling an atomic counter), so a fixed pool could fill with
// waiters and hang: when every thread is busy and the oldest queued task has waited a few milliseconds,
// the pool starts another thread; threads beyond the base count retire after a while without work.
namespace UE::StandIn
{
	void QueuePoolTask(TUniqueFunction<void()> Task);
	// Queues Count runs of the same work at once: one wake-up of the idle threads instead of one per task.
	void QueuePoolTaskCopies(int32 Count, const TFunction<void()>& Task);
	bool IsInPoolThread();

	struct FThreadPoolStats
	{
		int32 BaseThreads = 0;
		int32 LiveThreads = 0;
		int32 PeakThreads = 0;
		int32 QueuedTasks = 0;
		// Tasks a worker is running now (their closures not yet destroyed).
		int32 RunningTasks = 0;
	};
	FThreadPoolStats GetThreadPoolStats();

	// Blocks until no task is queued or running, including tasks that those tasks queue, for at most
	// TimeoutSeconds of real time; true when the pool drained. The host calls it after the modules have shut
	// down, so that no task runs into static destruction (where globals such as console variables are gone),
	// as the engine's exit destroys its thread pool. Answers false at once on a pool thread, which would wait
	// for itself.
	bool WaitForThreadPoolToDrain(double TimeoutSeconds);
}
