/*
 * Reports the machine's memory figures and this process's own usage by parsing Linux's /proc text
 * files. The fixed figures are read once and cached, while the changing ones are parsed again
 * whenever GetStats has to ask the system. A test can store a full set of stats in GOverride,
 * which GetStats then returns as it is; GOverrideMutex guards that value for the setters and the
 * reader.
 */
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformMisc.h"
#include "Testing/TestPlatform.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
	std::mutex GOverrideMutex;
	std::optional<FPlatformMemoryStats> GOverride;

	// Values of "Key: <n> kB" lines, in bytes; 0 when the key is missing.
	uint64 ReadKilobytes(const char* File, const std::string& Key)
	{
		std::ifstream Stream(File);
		std::string Line;
		while (std::getline(Stream, Line))
		{
			// The colon must follow the key directly, so a key that is only the start of a longer
			// name does not match: "Mem" would skip the "MemTotal:" line.
			if (Line.compare(0, Key.size(), Key) == 0 && Line.size() > Key.size() && Line[Key.size()] == ':')
			{
				std::istringstream Fields(Line.substr(Key.size() + 1));
				uint64 Kilobytes = 0;
				Fields >> Kilobytes;
				return Kilobytes * 1024;
			}
		}
		return 0;
	}

	FPlatformMemoryConstants ReadConstants()
	{
		FPlatformMemoryConstants Constants;
		Constants.TotalPhysical = ReadKilobytes("/proc/meminfo", "MemTotal");
		Constants.TotalVirtual = Constants.TotalPhysical + ReadKilobytes("/proc/meminfo", "SwapTotal");
		const long Page = sysconf(_SC_PAGESIZE);
		// sysconf returns -1 on failure, hence the fallback.
		Constants.PageSize = Page > 0 ? (SIZE_T)Page : 4096;
		Constants.OsAllocationGranularity = Constants.PageSize;
		// Rounds up to whole GiB: 15.5 GiB gives 16, and exactly 16 GiB stays 16.
		Constants.TotalPhysicalGB = (uint32)((Constants.TotalPhysical + (1ull << 30) - 1) >> 30);
		Constants.NumberOfCores = (uint32)FPlatformMisc::NumberOfCores();
		return Constants;
	}
}

const FPlatformMemoryConstants& FPlatformMemory::GetConstants()
{
	// Filled by the first caller and then kept, including the core count, so a core override set
	// later does not show here.
	static const FPlatformMemoryConstants Constants = ReadConstants();
	return Constants;
}

FPlatformMemoryStats FPlatformMemory::GetStats()
{
	{
		// Held only for the copy, so the /proc reads below run without the lock.
		std::lock_guard<std::mutex> Lock(GOverrideMutex);
		if (GOverride)
		{
			return *GOverride;
		}
	}
	FPlatformMemoryStats Stats;
	static_cast<FPlatformMemoryConstants&>(Stats) = GetConstants();
	Stats.AvailablePhysical = ReadKilobytes("/proc/meminfo", "MemAvailable");
	Stats.AvailableVirtual = Stats.AvailablePhysical + ReadKilobytes("/proc/meminfo", "SwapFree");
	Stats.UsedPhysical = ReadKilobytes("/proc/self/status", "VmRSS");
	Stats.PeakUsedPhysical = ReadKilobytes("/proc/self/status", "VmHWM");
	Stats.UsedVirtual = ReadKilobytes("/proc/self/status", "VmSize");
	Stats.PeakUsedVirtual = ReadKilobytes("/proc/self/status", "VmPeak");
	return Stats;
}

void FTestPlatform::SetMemoryStats(const FPlatformMemoryStats& Stats)
{
	std::lock_guard<std::mutex> Lock(GOverrideMutex);
	GOverride = Stats;
}

void FTestPlatform::ResetMemoryStats()
{
	std::lock_guard<std::mutex> Lock(GOverrideMutex);
	GOverride.reset();
}
