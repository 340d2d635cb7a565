#pragma once

#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"

// The module's console variables. Readers read the current value at every use, so a change made at the
// console applies from the next use on.
extern TAutoConsoleVariable<int32> CVarOxtarraCopyWorkers;
extern TAutoConsoleVariable<int32> CVarOxtarraBenchSkipMissingDepPrompt;
extern TAutoConsoleVariable<int32> CVarOxtarraFinalizeByteCheck;
extern TAutoConsoleVariable<int32> CVarOxtarraFinalizeWriteWorkers;
// 1 = an import copies the entry's files straight into the project; 0 = the engine copy with reference fix-up.
extern int32 GOxtarraUseDiskCopy;

// Library maintenance console handlers.
namespace ZellvaneCommands
{
	// "-clean" among the words also deletes the duplicate entries it lists.
	OXTARRA_API void HandleLibraryHealth(const TArray<FString>& Args);
	// "-dry" or "dry" among the words only reports.
	OXTARRA_API void HandleMigrateEntryFolders(const TArray<FString>& Args);
	OXTARRA_API void HandleUpgradeLibrary(const TArray<FString>& Args);
	OXTARRA_API void HandleRefreshMeshStats();
}
