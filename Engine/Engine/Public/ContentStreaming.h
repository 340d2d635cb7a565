#pragma once

#include "CoreMinimal.h"

// The engine's streaming of texture mips and mesh levels of detail. The stand-in keeps every resource whole in
// memory, so everything is always streamed in and the calls have nothing to wait for.
struct IStreamingManager
{
	static IStreamingManager& Get();
	virtual ~IStreamingManager() = default;

	// Streams every resource in, waiting at most TimeLimit seconds (0: no limit); the number of resources still
	// pending when it returns.
	virtual int32 StreamAllResources(float TimeLimit = 0.0f);
	virtual void BlockTillAllRequestsFinished(float TimeLimit = 0.0f, bool bLogResults = false) {}
};
