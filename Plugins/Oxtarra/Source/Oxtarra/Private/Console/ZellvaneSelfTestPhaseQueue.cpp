#include "ZellvaneSelfTest.h"

#include "Containers/Ticker.h"
#include "ZellvaneLog.h"

namespace ZellvaneSelfTest
{
	namespace
	{
		// Phases given while an asynchronous phase runs, in the order they were given.
		struct FPhaseQueue
		{
			int32 Running = 0;
			TArray<void (*)()> Waiting;
			// Set while a waiting phase runs, so that the phases it calls itself are not put off again.
			bool bReleasing = false;
		};

		FPhaseQueue& PhaseQueue()
		{
			static FPhaseQueue Queue;
			return Queue;
		}

		bool ReleaseWaitingPhases(float)
		{
			FPhaseQueue& Queue = PhaseQueue();
			while (Queue.Running == 0 && !Queue.Waiting.IsEmpty())
			{
				void (*Handler)() = Queue.Waiting[0];
				Queue.Waiting.RemoveAt(0);
				Queue.bReleasing = true;
				Handler();
				Queue.bReleasing = false;
			}
			return false;
		}
	}

	bool DeferWhileAsyncPhaseRuns(void (*Handler)())
	{
		FPhaseQueue& Queue = PhaseQueue();
		if (Queue.bReleasing || (Queue.Running == 0 && Queue.Waiting.IsEmpty()))
		{
			return false;
		}
		Queue.Waiting.Add(Handler);
		UE_LOG(LogOxtarra, Display, TEXT("[SELFTEST] an asynchronous phase is still running: the next phase starts once it has ended"));
		return true;
	}

	void BeginAsyncPhase()
	{
		++PhaseQueue().Running;
	}

	void EndAsyncPhase()
	{
		FPhaseQueue& Queue = PhaseQueue();
		Queue.Running = FMath::Max(Queue.Running - 1, 0);
		// On the next frame: the phase that just ended is still inside its completion here.
		if (Queue.Running == 0 && !Queue.Waiting.IsEmpty())
		{
			FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&ReleaseWaitingPhases), 0.0f);
		}
	}
}
