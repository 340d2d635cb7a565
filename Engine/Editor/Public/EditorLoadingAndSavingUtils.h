#pragma once

#include "CoreMinimal.h"

class UPackage;

// The script-facing save helpers of the editor.
class UEditorLoadingAndSavingUtils
{
public:
	// Saves the packages without asking; bOnlyDirty skips clean ones. True when every one saved.
	static bool SavePackages(const TArray<UPackage*>& PackagesToSave, bool bOnlyDirty);
	static bool SaveDirtyPackages(bool bSaveMapPackages, bool bSaveContentPackages);
};
