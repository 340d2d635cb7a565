#pragma once

#include "CoreTypes.h"
#include "Misc/EnumClassFlags.h"
#include "Templates/Function.h"

enum class EParallelForFlags
{
	None = 0,
	ForceSingleThread = 1,
	Unbalanced = 2,
	PumpRenderingThread = 4,
	BackgroundPriority = 8,
};
ENUM_CLASS_FLAGS(EParallelForFlags)

namespace UE::StandIn
{
	void ParallelForImpl(int32 Num, TFunction<void(int32)> Body, int32 MinBatchSize, EParallelForFlags Flags);
}

// Calls Body once for every index in [0, Num) and returns when all calls are done. The calling thread
// takes indices too, so a ParallelFor inside a pool task finishes even when the pool is saturated.
inline void ParallelFor(int32 Num, TFunction<void(int32)> Body, bool bForceSingleThread = false, bool bPumpRenderingThread = false)
{
	(void)bPumpRenderingThread;
	UE::StandIn::ParallelForImpl(Num, std::move(Body), 1, bForceSingleThread ? EParallelForFlags::ForceSingleThread : EParallelForFlags::None);
}

inline void ParallelFor(int32 Num, TFunction<void(int32)> Body, EParallelForFlags Flags)
{
	UE::StandIn::ParallelForImpl(Num, std::move(Body), 1, Flags);
}

inline void ParallelFor(const TCHAR* DebugName, int32 Num, int32 MinBatchSize, TFunction<void(int32)> Body, EParallelForFlags Flags = EParallelForFlags::None)
{
	(void)DebugName;
	UE::StandIn::ParallelForImpl(Num, std::move(Body), MinBatchSize, Flags);
}
