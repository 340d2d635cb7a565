/*
 * Drives frames for tests: each step moves the test clock by a fixed amount and then runs one
 * frame, either a set number of times or until a condition holds.
 */
#include "Testing/FramePump.h"
#include "Testing/TestClock.h"

#include <chrono>
#include <thread>

void FTestFrames::Pump(int32 Frames, double SecondsPerFrame)
{
	for (int32 Frame = 0; Frame < Frames; ++Frame)
	{
		// The clock moves first, so it already shows the new time when the frame runs.
		FTestClock::Advance(SecondsPerFrame);
		UE::StandIn::RunFrame((float)SecondsPerFrame);
	}
}

bool FTestFrames::PumpUntil(TFunction<bool()> Done, double TimeoutSeconds, double SecondsPerFrame)
{
	// The limit is in real time, independent of how far the test clock has been advanced.
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
	while (!Done())
	{
		if (std::chrono::steady_clock::now() >= Deadline)
		{
			return false;
		}
		Pump(1, SecondsPerFrame);
		// A short real pause lets pool threads progress without the test spinning a core.
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	return true;
}
