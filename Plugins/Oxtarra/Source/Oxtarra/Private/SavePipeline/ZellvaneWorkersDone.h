#pragma once

#include "CoreMinimal.h"

#include <condition_variable>
#include <mutex>

// The helper threads of a batch count themselves out here, and the thread that started them sleeps until the last
// one has: woken by it, not by a poll whose every round costs a millisecond of the batch. The last helper wakes the
// waiter while it holds the lock, so the waiter cannot return (and this object end) before the helper let go of it.
class FZellvaneWorkersDone
{
public:
	explicit FZellvaneWorkersDone(int32 InRunning)
		: Running(InRunning)
	{
	}
	FZellvaneWorkersDone(const FZellvaneWorkersDone&) = delete;
	FZellvaneWorkersDone& operator=(const FZellvaneWorkersDone&) = delete;

	void Finished()
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (--Running == 0)
		{
			AllDone.notify_all();
		}
	}

	void Wait()
	{
		std::unique_lock<std::mutex> Lock(Mutex);
		AllDone.wait(Lock, [this]() { return Running <= 0; });
	}

private:
	std::mutex Mutex;
	std::condition_variable AllDone;
	int32 Running;
};
