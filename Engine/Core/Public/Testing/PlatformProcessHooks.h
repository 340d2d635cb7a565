#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

// Test hook: there is no file browser here, so FPlatformProcess::ExploreFolder records every folder it was asked
// to show, in order, for tests to read back.
struct FPlatformProcessTestHooks
{
	static TArray<FString> GetExploredFolders();
	static void Reset();
};
