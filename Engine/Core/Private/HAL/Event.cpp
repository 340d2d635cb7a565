#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"

#include <chrono>

bool FEvent::Create(bool bInIsManualReset)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	bManualReset = bInIsManualReset;
	bTriggered = false;
	return true;
}

void FEvent::Trigger()
{
	// Notified under the lock: a waiter that sees the flag may hand the event back to the pool as soon as it can
	// take the lock, so nothing of the event may be touched after it is released.
	std::lock_guard<std::mutex> Lock(Mutex);
	bTriggered = true;
	if (bManualReset)
	{
		Cv.notify_all();
	}
	else
	{
		Cv.notify_one();
	}
}

void FEvent::Reset()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	bTriggered = false;
}

bool FEvent::Wait(uint32 WaitTime, const bool bIgnoreThreadIdleStats)
{
	(void)bIgnoreThreadIdleStats;
	std::unique_lock<std::mutex> Lock(Mutex);
	const auto IsSet = [this] { return bTriggered; };
	if (WaitTime == 0xffffffffu)
	{
		Cv.wait(Lock, IsSet);
	}
	else if (!Cv.wait_for(Lock, std::chrono::milliseconds(WaitTime), IsSet))
	{
		return false;
	}
	if (!bManualReset)
	{
		bTriggered = false;
	}
	return true;
}

FEventRef::FEventRef(EEventMode Mode) : Event(FPlatformProcess::GetSynchEventFromPool(Mode == EEventMode::ManualReset))
{
}

FEventRef::~FEventRef()
{
	FPlatformProcess::ReturnSynchEventToPool(Event);
}
