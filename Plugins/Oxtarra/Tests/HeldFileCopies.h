#pragma once

#include "ZellvaneCopyRunner.h"

#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"
#include "Testing/FaultInjectingPlatformFile.h"

#include <atomic>
#include <thread>

// Holds the file copies from the first one whose destination contains HoldFrom (every copy when it is empty)
// until released, so a test can cancel a background copy at a chosen point.
class FHeldCopies : public FFaultInjectingPlatformFile
{
public:
	explicit FHeldCopies(const FString& InHoldFrom = FString()) : HoldFrom(InHoldFrom) {}

	bool CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags = EPlatformFileRead::None,
		EPlatformFileWrite WriteFlags = EPlatformFileWrite::None) override
	{
		if (HoldFrom.IsEmpty() || FString(To).Contains(HoldFrom) || bWaiting.load())
		{
			bWaiting = true;
			while (!bRelease.load())
			{
				FPlatformProcess::Sleep(0.001f);
			}
		}
		return FFaultInjectingPlatformFile::CopyFile(To, From, ReadFlags, WriteFlags);
	}

	const FString HoldFrom;
	std::atomic<bool> bWaiting{false};
	std::atomic<bool> bRelease{false};
};

// Releases the held copies from another thread once every batch that was live when it was made has been asked to
// stop, so a cancel that the test's own thread makes and then waits in (the shut-down) surely comes while the copy
// is held. Made on the game thread; the destructor waits for the release.
class FReleaseHeldCopiesOnCancel
{
public:
	explicit FReleaseHeldCopiesOnCancel(FHeldCopies& Held)
		: Release([&Held, Batches = FZellvaneCopyRunner::GetLiveBatches()]() {
			// A bound, so a test whose cancel never comes fails instead of hanging.
			for (int32 Poll = 0; Poll < 120000 && !AreAllCancelled(Batches); ++Poll)
			{
				FPlatformProcess::Sleep(0.001f);
			}
			Held.bRelease = true;
		})
	{
	}
	~FReleaseHeldCopiesOnCancel() { Release.join(); }
	FReleaseHeldCopiesOnCancel(const FReleaseHeldCopiesOnCancel&) = delete;
	FReleaseHeldCopiesOnCancel& operator=(const FReleaseHeldCopiesOnCancel&) = delete;

private:
	static bool AreAllCancelled(const TArray<TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe>>& Batches)
	{
		for (const TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe>& Batch : Batches)
		{
			if (!Batch->IsCancelRequested())
			{
				return false;
			}
		}
		return true;
	}

	std::thread Release;
};
