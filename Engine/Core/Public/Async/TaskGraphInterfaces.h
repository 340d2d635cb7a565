#pragma once

#include "CoreTypes.h"
#include "CoreGlobals.h"
#include "Templates/Function.h"

// Targets of AsyncTask. The stand-in has two places to run work: the game thread's queue, drained once per
// frame by UE::StandIn::RunFrame, and the thread pool for every other target.
namespace ENamedThreads
{
	enum Type : int32
	{
		UnusedAnchor = -1,
		RHIThread = 0,
		GameThread,
		ActualRenderingThread,
		AnyThread = 0xff,
		MainQueue = 0x000,
		LocalQueue = 0x100,
		HighThreadPriority = 0x000,
		NormalThreadPriority = 0x200,
		BackgroundThreadPriority = 0x400,
		HighTaskPriority = 0x000,
		NormalTaskPriority = 0x800,
		GameThread_Local = GameThread | LocalQueue,
		AnyHiPriThreadNormalTask = AnyThread | HighThreadPriority | NormalTaskPriority,
		AnyHiPriThreadHiPriTask = AnyThread | HighThreadPriority | HighTaskPriority,
		AnyNormalThreadNormalTask = AnyThread | NormalThreadPriority | NormalTaskPriority,
		AnyNormalThreadHiPriTask = AnyThread | NormalThreadPriority | HighTaskPriority,
		AnyBackgroundThreadNormalTask = AnyThread | BackgroundThreadPriority | NormalTaskPriority,
		AnyBackgroundHiPriTask = AnyThread | BackgroundThreadPriority | HighTaskPriority,
	};

	inline Type GetThreadIndex(Type ThreadAndIndex) { return (Type)(ThreadAndIndex & 0xff); }
}

namespace UE::StandIn
{
	// Makes the calling thread the game thread (the host's loop, or a test that pumps frames elsewhere).
	void SetGameThread();
	// Queues work for the game thread's next frame; callable from any thread.
	void EnqueueGameThreadTask(TUniqueFunction<void()> Task);
	// Runs what is queued for the game thread now (RunFrame does this once per frame); returns the count.
	int32 RunGameThreadTasks();
}
