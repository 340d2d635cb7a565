#pragma once

#include "CoreMinimal.h"

// One running test script: its kept lines, the next one to run and the end of a pause (0 = none).
struct FTestScriptState
{
	TArray<FString> Commands;
	int32 NextIndex = 0;
	double WaitUntilSeconds = 0.0;
};
