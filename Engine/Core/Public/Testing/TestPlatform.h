#pragma once

#include "CoreTypes.h"

struct FPlatformMemoryStats;

// Test hooks for machine facts the plugin reads: core counts, the worker pool's base size and the memory
// figures. Set them before the first use of the thread pool (its base size is read once, at its start).
struct FTestPlatform
{
	// Zero for either count returns to the machine's figure.
	static void SetNumberOfCores(int32 Physical, int32 IncludingHyperthreads);
	static void SetNumberOfWorkerThreadsToSpawn(int32 NumThreads);
	static void ResetNumberOfCores();

	// FPlatformMemory::GetStats returns these figures until reset.
	static void SetMemoryStats(const FPlatformMemoryStats& Stats);
	static void ResetMemoryStats();

	// Forgets an exit request (RequestEngineExit), so that a test can run the editor's loop again after a quit.
	static void ClearEngineExitRequest();
};
