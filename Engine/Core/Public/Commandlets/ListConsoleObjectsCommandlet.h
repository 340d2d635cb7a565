#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

// "OxtarraEditor-Cmd <project> -run=ListConsoleObjects [prefix]" prints one JSON object per line for each
// registered console object whose name starts with the prefix (all when none is given), sorted by name:
// {"name": ..., "kind": "command" | "variable", "help": ...}. It shows what a process has registered once its
// modules are loaded, without an editor window. Returns 0.
namespace UE::StandIn
{
	int32 RunListConsoleObjects(const FString& Params, const TFunction<void(const FString& Line)>& WriteLine);
}
