#pragma once

#include "CoreTypes.h"

// One clock serves FPlatformTime, FDateTime::Now/UtcNow and the core ticker. Tests can freeze it and move
// it by hand (Testing/TestClock.h).
struct FPlatformTime
{
	// Seconds since an arbitrary start, monotonic.
	static double Seconds();
	static uint32 Cycles() { return (uint32)(Seconds() * 1000000.0); }
	static uint64 Cycles64() { return (uint64)(Seconds() * 1000000.0); }
	static double GetSecondsPerCycle() { return 1.0 / 1000000.0; }
	static double GetSecondsPerCycle64() { return 1.0 / 1000000.0; }
	static double ToMilliseconds(uint32 Cycles) { return Cycles / 1000.0; }
	static double ToMilliseconds64(uint64 Cycles) { return Cycles / 1000.0; }
	static double ToSeconds(uint32 Cycles) { return Cycles / 1000000.0; }
	static double ToSeconds64(uint64 Cycles) { return Cycles / 1000000.0; }
};

namespace UE::StandIn
{
	// Wall-clock time in seconds since the Unix epoch, from the same clock (frozen when it is frozen).
	double UtcUnixSeconds();
	// Offset of local time from UTC in seconds, at the clock's current time.
	int64 LocalUtcOffsetSeconds();
}
