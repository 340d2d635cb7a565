#pragma once

#include "CoreMinimal.h"

// The editor's shader compiling manager. The stand-in's CPU renderer needs no shaders, so no job is ever
// outstanding: its calls return at once, which is what the engine's would do with nothing left to compile.
class FShaderCompilingManager
{
public:
	// Applies the results of finished compile jobs (none here).
	void ProcessAsyncResults(bool bLimitExecutionTime, bool bBlockOnGlobalShaderCompletion);
	int32 GetNumRemainingJobs() const { return 0; }
	bool IsCompiling() const { return false; }
	void FinishAllCompilation() {}
};

// Set while the editor runs; the stand-in's is always present.
extern FShaderCompilingManager* GShaderCompilingManager;
