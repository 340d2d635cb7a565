#pragma once

#include "CoreTypes.h"

// Test hook for the one clock behind FPlatformTime::Seconds and FDateTime::Now/UtcNow.
struct FTestClock
{
	// Stops the clock where it stands (or at the given wall time, seconds since the Unix epoch).
	static void Freeze();
	static void FreezeAt(double UtcUnixSeconds);
	// Moves a frozen clock forward; both the monotonic seconds and the wall time advance.
	static void Advance(double DeltaSeconds);
	// Lets the clock run again from where it stands.
	static void Unfreeze();
	static bool IsFrozen();
};
