#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetData.h"
#include "ZellvaneTypes.h"

// One pack of a Content Browser selection: the temporary entries the save made, written one per tick.
struct FZellvanePackZipBatch
{
	TArray<FZellvaneEntryPtr> Entries;
	TSet<FString> UsedZipPaths;
	// Entries that were in the library before the temporary save: they stay, with whatever the save updated.
	TSet<FString> PreExistingIds;
	int32 NextIndex = 0;
	int32 PackedCount = 0;
	int32 FailedCount = 0;
	FString FirstFailure;
	FString OutputFolder;
	FString TempFolder;
	int32 Total = 0;
};

// The action of the asset menu's pack entry: asks for the target, saves the selection as temporary entries and
// writes one ".zip" per entry into the target's folder, one entry per tick.
void ExportSelectionAsZipBundle(const TArray<FAssetData>& Assets);
// One tick of a batch; false when the batch has finished and cleaned up.
bool PackNextZipEntry(FZellvanePackZipBatch& Batch);
const void* GetActiveWindowHandle();
