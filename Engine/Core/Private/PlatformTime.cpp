/*
 * Supplies monotonic and UTC time that tests can freeze, advance and release. Readers return the
 * frozen values while frozen, and otherwise the real clocks plus offsets. One mutex guards this
 * state, so both clocks change together.
 */
#include "HAL/PlatformTime.h"
#include "Testing/TestClock.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace
{
	struct FClockState
	{
		std::mutex Mutex;
		bool bFrozen = false;
		double FrozenMonotonic = 0.0;
		double FrozenUtc = 0.0;
		// Added to the real clocks once unfrozen, so time never runs backwards.
		double MonotonicOffset = 0.0;
		double UtcOffset = 0.0;
	};

	FClockState& State()
	{
		static FClockState* S = new FClockState();
		return *S;
	}

	double RealMonotonic()
	{
		// Counts from the first call, so readings start near zero.
		static const auto Start = std::chrono::steady_clock::now();
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	}

	double RealUtc()
	{
		return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
	}
}

double FPlatformTime::Seconds()
{
	FClockState& S = State();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	return S.bFrozen ? S.FrozenMonotonic : RealMonotonic() + S.MonotonicOffset;
}

namespace UE::StandIn
{
	double UtcUnixSeconds()
	{
		FClockState& S = State();
		std::lock_guard<std::mutex> Lock(S.Mutex);
		return S.bFrozen ? S.FrozenUtc : RealUtc() + S.UtcOffset;
	}

	int64 LocalUtcOffsetSeconds()
	{
		// Uses the test clock's date, so daylight saving follows a frozen time.
		const std::time_t Now = (std::time_t)UtcUnixSeconds();
		std::tm Local{};
		localtime_r(&Now, &Local);
		return (int64)Local.tm_gmtoff;
	}
}

void FTestClock::Freeze()
{
	FClockState& S = State();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	if (!S.bFrozen)
	{
		S.FrozenMonotonic = RealMonotonic() + S.MonotonicOffset;
		S.FrozenUtc = RealUtc() + S.UtcOffset;
		S.bFrozen = true;
	}
}

void FTestClock::FreezeAt(double UtcUnixSeconds)
{
	// Freeze takes the same non-recursive mutex, so it must finish before the lock below.
	Freeze();
	FClockState& S = State();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	S.FrozenUtc = UtcUnixSeconds;
}

void FTestClock::Advance(double DeltaSeconds)
{
	FClockState& S = State();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	if (S.bFrozen && DeltaSeconds > 0)
	{
		S.FrozenMonotonic += DeltaSeconds;
		S.FrozenUtc += DeltaSeconds;
	}
}

void FTestClock::Unfreeze()
{
	FClockState& S = State();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	if (S.bFrozen)
	{
		// Offsets make time resume from the frozen values: frozen at 100, advanced by 50 and
		// released when the real clock reads 103, the offset is 47 and the next reading starts at
		// 150.
		S.MonotonicOffset = S.FrozenMonotonic - RealMonotonic();
		S.UtcOffset = S.FrozenUtc - RealUtc();
		S.bFrozen = false;
	}
}

bool FTestClock::IsFrozen()
{
	FClockState& S = State();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	return S.bFrozen;
}
