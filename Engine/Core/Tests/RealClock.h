#pragma once

#include "Testing/TestClock.h"

#include <chrono>

// Lets a frozen or moved clock run again on the machine's wall time: a test run with others in one process must not
// leave later tests a clock that disagrees with the file system's times.
inline void RunClockOnRealTime()
{
	FTestClock::FreezeAt(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
	FTestClock::Unfreeze();
}
