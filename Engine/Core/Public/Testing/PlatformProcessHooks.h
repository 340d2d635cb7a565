#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

// Test hooks of FPlatformProcess. There is no file browser here, so ExploreFolder records every folder it was asked
// to show, in order, for tests to read back. And a test process may play another machine: ComputerName gives the
// name set here instead of the system's.
struct FPlatformProcessTestHooks
{
	static TArray<FString> GetExploredFolders();
	// Forgets the explored folders and gives ComputerName the system's name again.
	static void Reset();
	// An empty name gives the system's name again.
	static void SetComputerName(const FString& Name);
};
