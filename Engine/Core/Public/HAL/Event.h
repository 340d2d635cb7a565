#pragma once

#include "CoreTypes.h"

#include <condition_variable>
#include <mutex>
#include <type_traits>

enum class EEventMode
{
	AutoReset,
	ManualReset
};

// A signal threads wait on. Auto-reset: one waiter passes per Trigger and the event resets itself;
// manual reset: every waiter passes until Reset.
class FEvent
{
public:
	explicit FEvent(bool bInIsManualReset = false) : bManualReset(bInIsManualReset) {}
	virtual ~FEvent() = default;
	FEvent(const FEvent&) = delete;
	FEvent& operator=(const FEvent&) = delete;

	virtual bool Create(bool bInIsManualReset = false);
	virtual bool IsManualReset() const { return bManualReset; }
	virtual void Trigger();
	virtual void Reset();
	// WaitTime in milliseconds (MAX_uint32 waits forever); false when the time ran out.
	virtual bool Wait(uint32 WaitTime, const bool bIgnoreThreadIdleStats = false);
	bool Wait() { return Wait(0xffffffffu); }
	// Takes an FTimespan.
	template <typename TimespanType, typename = std::enable_if_t<std::is_class_v<TimespanType>>>
	bool Wait(const TimespanType& WaitTime, const bool bIgnoreThreadIdleStats = false)
	{
		return Wait((uint32)WaitTime.GetTotalMilliseconds(), bIgnoreThreadIdleStats);
	}

private:
	std::mutex Mutex;
	std::condition_variable Cv;
	bool bManualReset = false;
	bool bTriggered = false;
};

// Owns an event from the pool for its lifetime.
class FEventRef
{
public:
	explicit FEventRef(EEventMode Mode = EEventMode::AutoReset);
	~FEventRef();
	FEventRef(const FEventRef&) = delete;
	FEventRef& operator=(const FEventRef&) = delete;
	FEvent* operator->() const { return Event; }
	FEvent& operator*() const { return *Event; }
	FEvent* Get() const { return Event; }

private:
	FEvent* Event;
};
