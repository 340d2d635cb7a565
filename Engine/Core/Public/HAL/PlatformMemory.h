#pragma once

#include "CoreTypes.h"

struct FPlatformMemoryConstants
{
	uint64 TotalPhysical = 0;
	uint64 TotalVirtual = 0;
	SIZE_T PageSize = 4096;
	SIZE_T OsAllocationGranularity = 4096;
	SIZE_T BinnedPageSize = 65536;
	uint32 TotalPhysicalGB = 0;
	uint32 NumberOfCores = 0;
};

// Machine figures from /proc/meminfo, process figures from /proc/self/status (resident set and its peak).
struct FPlatformMemoryStats : public FPlatformMemoryConstants
{
	uint64 AvailablePhysical = 0;
	uint64 AvailableVirtual = 0;
	uint64 UsedPhysical = 0;
	uint64 PeakUsedPhysical = 0;
	uint64 UsedVirtual = 0;
	uint64 PeakUsedVirtual = 0;
};

struct FPlatformMemory
{
	// Tests fix these figures through Testing/TestPlatform.h.
	static FPlatformMemoryStats GetStats();
	static const FPlatformMemoryConstants& GetConstants();
};

using FGenericPlatformMemory = FPlatformMemory;
using FWindowsPlatformMemory = FPlatformMemory;
