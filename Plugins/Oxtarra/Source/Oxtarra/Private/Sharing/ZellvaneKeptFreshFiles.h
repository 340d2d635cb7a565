#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"
#include "ZellvaneProcessMark.h"

// The files that editor processes keep fresh while they work in a library (FZellvaneMarkRefresher): the library's
// lock and the marks of saves in flight. Where they lie is the library lock's to know; whoever judges whether a
// process's work is still under way asks here for them.
namespace ZellvaneKeptFreshFiles
{
	// Each such file of the library, with the process that wrote it as its name or its text tells; files that tell
	// neither are passed over.
	void ForEach(const FString& LibraryRoot, TFunctionRef<void(const FString& File, const FZellvaneProcessMark& Writer)> Visit);
}
