/*
 * Answers questions about the processors, the environment and the OS version, and keeps the
 * process-wide exit request. Core and worker counts come from an override when a test has set one,
 * otherwise from the affinity mask and /proc/cpuinfo, detected once and cached. The overrides and
 * the exit flag are atomics, so they can be read and set from different threads without a lock. A
 * forced exit ends the process on the spot; an unforced one only raises the flag that
 * IsEngineExitRequested reports.
 */
#include "HAL/PlatformMisc.h"
#include "CoreGlobals.h"
#include "Logging/LogMacros.h"
#include "Testing/TestPlatform.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <sched.h>
#include <sys/utsname.h>

namespace
{
	// Zero means no override, which is why the setters below turn negative counts into 0.
	std::atomic<int32> GCoresOverride{0};
	std::atomic<int32> GLogicalCoresOverride{0};
	std::atomic<int32> GWorkersOverride{0};
	std::atomic<bool> GExitRequested{false};

	// The processors this process may run on (as the engine counts them on Linux): an affinity mask set by
	// taskset, a container or a job scheduler leaves fewer than the machine has. False when the mask is unknown.
	bool ReadAllowedProcessors(cpu_set_t& Out)
	{
		CPU_ZERO(&Out);
		return sched_getaffinity(0, sizeof(Out), &Out) == 0 && CPU_COUNT(&Out) > 0;
	}

	int32 CountLogicalCores()
	{
		cpu_set_t Allowed;
		if (ReadAllowedProcessors(Allowed))
		{
			return CPU_COUNT(&Allowed);
		}
		// hardware_concurrency may return 0 when the count is unknown, so the result is raised to
		// at least 1.
		const int32 Logical = (int32)std::thread::hardware_concurrency();
		return Logical > 0 ? Logical : 1;
	}

	// Physical cores: distinct (package, core) pairs in /proc/cpuinfo among the processors this process may run
	// on; the logical count when unknown.
	int32 CountPhysicalCores()
	{
		cpu_set_t Allowed;
		const bool bMasked = ReadAllowedProcessors(Allowed);
		std::ifstream CpuInfo("/proc/cpuinfo");
		std::set<std::pair<std::string, std::string>> Cores;
		std::string Line, Package;
		// /proc/cpuinfo lists one block per logical processor. Processor and Package remember the
		// latest values seen, so that the "core id" line can be tied to them.
		int Processor = -1;
		while (std::getline(CpuInfo, Line))
		{
			const size_t Colon = Line.find(':');
			if (Colon == std::string::npos)
			{
				continue;
			}
			// The value starts two characters after the colon, past the space; a line with nothing
			// there gives an empty string.
			const std::string Value = Line.size() > Colon + 2 ? Line.substr(Colon + 2) : std::string();
			if (Line.rfind("processor", 0) == 0)
			{
				Processor = std::atoi(Value.c_str());
			}
			else if (Line.rfind("physical id", 0) == 0)
			{
				Package = Value;
			}
			else if (Line.rfind("core id", 0) == 0 && (!bMasked || (Processor >= 0 && Processor < CPU_SETSIZE && CPU_ISSET(Processor, &Allowed))))
			{
				// Hyperthreads of one core repeat the same pair, so the set counts them once: 8
				// logical processors on 4 cores leave 4 entries.
				Cores.emplace(Package, Value);
			}
		}
		return Cores.empty() ? CountLogicalCores() : (int32)Cores.size();
	}
}

int32 FPlatformMisc::NumberOfCores()
{
	// The override is tested before the cached value, so it takes effect even after detection has
	// run, and clearing it brings the detected count back.
	if (const int32 Override = GCoresOverride.load())
	{
		return Override;
	}
	static const int32 Physical = CountPhysicalCores() > 0 ? CountPhysicalCores() : 1;
	return Physical;
}

int32 FPlatformMisc::NumberOfCoresIncludingHyperthreads()
{
	if (const int32 Override = GLogicalCoresOverride.load())
	{
		return Override;
	}
	static const int32 Logical = CountLogicalCores();
	return Logical;
}

int32 FPlatformMisc::NumberOfWorkerThreadsToSpawn()
{
	if (const int32 Override = GWorkersOverride.load())
	{
		return Override;
	}
	const int32 Workers = NumberOfCoresIncludingHyperthreads() - 1;
	// One logical core is left out and the rest is held within 1 to 32: 1 core gives 1 worker, 8
	// give 7, 64 give 32.
	return Workers < 1 ? 1 : (Workers > 32 ? 32 : Workers);
}

FString FPlatformMisc::GetEnvironmentVariable(const TCHAR* VariableName)
{
	const char* Value = std::getenv(TCHAR_TO_UTF8(VariableName));
	return Value ? FString(UTF8_TO_TCHAR(Value)) : FString();
}

void FPlatformMisc::SetEnvironmentVar(const TCHAR* VariableName, const TCHAR* Value)
{
	const std::string Name = UE::StandIn::FStringToUtf8(VariableName);
	// A null or empty value removes the variable instead of storing an empty one.
	if (!Value || !*Value)
	{
		unsetenv(Name.c_str());
	}
	else
	{
		setenv(Name.c_str(), UE::StandIn::FStringToUtf8(Value).c_str(), 1);
	}
}

void FPlatformMisc::RequestExit(bool bForce, const TCHAR* CallSite)
{
	RequestExitWithStatus(bForce, 0, CallSite);
}

void FPlatformMisc::RequestExitWithStatus(bool bForce, uint8 ReturnCode, const TCHAR* CallSite)
{
	UE_LOG(LogCore, Log, TEXT("FPlatformMisc::RequestExit(%d, %s)"), bForce ? 1 : 0, CallSite ? CallSite : TEXT("<NoCallSiteInfo>"));
	if (bForce)
	{
		// _Exit skips atexit handlers, static destructors and stdio flushing, so the log has to be
		// flushed first.
		GLog->Flush();
		std::_Exit(ReturnCode);
	}
	GExitRequested.store(true);
}

void FPlatformMisc::LowLevelOutputDebugString(const TCHAR* Message)
{
	std::fputs(TCHAR_TO_UTF8(Message), stderr);
}

bool IsEngineExitRequested()
{
	return GExitRequested.load();
}

void RequestEngineExit(const TCHAR* ReasonString)
{
	UE_LOG(LogCore, Log, TEXT("Engine exit requested (reason: %s)"), ReasonString ? ReasonString : TEXT(""));
	GExitRequested.store(true);
}

void FTestPlatform::ClearEngineExitRequest()
{
	GExitRequested.store(false);
}

void FTestPlatform::SetNumberOfCores(int32 Physical, int32 IncludingHyperthreads)
{
	GCoresOverride.store(Physical > 0 ? Physical : 0);
	GLogicalCoresOverride.store(IncludingHyperthreads > 0 ? IncludingHyperthreads : 0);
}

void FTestPlatform::SetNumberOfWorkerThreadsToSpawn(int32 NumThreads)
{
	GWorkersOverride.store(NumThreads > 0 ? NumThreads : 0);
}

void FTestPlatform::ResetNumberOfCores()
{
	GCoresOverride.store(0);
	GLogicalCoresOverride.store(0);
	GWorkersOverride.store(0);
}

FString FPlatformMisc::GetOSVersion()
{
	struct utsname Name;
	if (uname(&Name) != 0)
	{
		return FString();
	}
	return FString(UTF8_TO_TCHAR(Name.sysname)) + TEXT(" ") + FString(UTF8_TO_TCHAR(Name.release));
}
