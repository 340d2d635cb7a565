#pragma once

#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"
#include "Testing/FaultInjectingPlatformFile.h"

#include <atomic>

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
