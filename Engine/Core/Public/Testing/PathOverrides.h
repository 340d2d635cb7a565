#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

// Test hooks for engine folders that a test must not write into: the engine's intermediate folder normally lies
// in the stand-in's own source tree.
struct FPathOverrides
{
	// FPaths::EngineIntermediateDir answers this folder (stored as a full folder path) until cleared.
	static void SetEngineIntermediateDir(const FString& Dir);
	static void ClearEngineIntermediateDir();
};
