#pragma once

#include "CoreTypes.h"
#include "Misc/FrameLoop.h"
#include "Templates/Function.h"

// Test hook: runs game-thread frames as the host's loop would, moving the frozen clock
// (Testing/TestClock.h) by one frame's time before each.
struct FTestFrames
{
	static constexpr double DefaultSecondsPerFrame = 1.0 / 60.0;
	// The cap of a wait for work on other threads or processes: far beyond what the work takes on a loaded
	// two-core machine, so that only work that never ends reaches it. A wait that holds returns at once.
	static constexpr double GenerousWaitSeconds = 240.0;

	static void Pump(int32 Frames = 1, double SecondsPerFrame = DefaultSecondsPerFrame);
	// Pumps until Done returns true (checked before each frame) or TimeoutSeconds of real time pass, so
	// that work on pool threads has real time to finish; returns whether Done became true.
	static bool PumpUntil(TFunction<bool()> Done, double TimeoutSeconds = GenerousWaitSeconds, double SecondsPerFrame = DefaultSecondsPerFrame);
};
