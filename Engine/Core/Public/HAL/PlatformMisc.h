#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

// Facts about the machine and the process. Core counts are the machine's unless a test sets them
// (Testing/TestPlatform.h).
struct FPlatformMisc
{
	static int32 NumberOfCores();
	static int32 NumberOfCoresIncludingHyperthreads();
	// The kernel's name and release ("Linux 6.1.0-13-amd64"), empty when the system does not say.
	static FString GetOSVersion();
	// Base size of the worker pool: the logical cores less one for the game thread, at least one.
	static int32 NumberOfWorkerThreadsToSpawn();
	static int32 NumberOfWorkerThreadsToSpawnForBackgroundWork() { return NumberOfWorkerThreadsToSpawn(); }

	// Empty when the variable is not set.
	static FString GetEnvironmentVariable(const TCHAR* VariableName);
	// An empty value removes the variable.
	static void SetEnvironmentVar(const TCHAR* VariableName, const TCHAR* Value);

	// Asks the host loop to end after the current frame; with bForce, ends the process at once.
	static void RequestExit(bool bForce, const TCHAR* CallSite = nullptr);
	static void RequestExitWithStatus(bool bForce, uint8 ReturnCode, const TCHAR* CallSite = nullptr);

	// Asks for the cache line at Ptr + Offset ahead of its use; a hint only, which never faults.
	static void Prefetch(const void* Ptr, int32 Offset = 0) { __builtin_prefetch(static_cast<const char*>(Ptr) + Offset); }

	static const TCHAR* GetPlatformName() { return TEXT("Linux"); }
	static const TCHAR* GetDefaultPathSeparator() { return TEXT("/"); }
	static const TCHAR* GetLineEnd() { return TEXT("\n"); }
	static bool IsDebuggerPresent() { return false; }
	static void LowLevelOutputDebugString(const TCHAR* Message);
};

using FGenericPlatformMisc = FPlatformMisc;
using FWindowsPlatformMisc = FPlatformMisc;
using FLinuxPlatformMisc = FPlatformMisc;
