#pragma once

#include "CoreMinimal.h"
#include "ZellvaneEntryClaim.h"
#include "ZellvaneTypes.h"

class SZellvaneBrowser;

// The state of one panel batch job that handles one entry per core-ticker tick. The command that starts the job
// creates it and only the job's ticker callback holds it, so it lives exactly as long as the job. There is no
// cancel: a job ends when its list is exhausted.
struct FZellvaneBatchJob
{
	// The selection when the job started, empty pointers removed; never changed afterwards.
	TArray<FZellvaneEntryPtr> Items;
	// Increased before the entry is handled: while an entry is handled it is that entry's 1-based position.
	int32 NextIndex = 0;
	int32 Total = 0;
	int32 Deleted = 0;
	int32 Exported = 0;
	int32 Failed = 0;
	int32 Started = 0;
	// Delete job: the panel that started it; once it is gone the job still announces but deletes nothing.
	TWeakPtr<SZellvaneBrowser> Panel;
	// Delete job: its entries claimed together (null when they could not be: each is claimed on its own).
	TSharedPtr<FZellvaneEntryClaim> Claim;
	// Export job: the output folder, the ".zip" paths given out so far and "name: error" of the first failure.
	FString Folder;
	TSet<FString> UsedNames;
	FString FirstFailure;

	// The entry to handle now, with NextIndex moved past it; false once the list is exhausted.
	bool TakeNext(FZellvaneEntryPtr& OutEntry)
	{
		if (NextIndex < 0 || NextIndex >= Items.Num())
		{
			return false;
		}
		OutEntry = Items[NextIndex++];
		return true;
	}
};
