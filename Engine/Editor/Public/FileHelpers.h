#pragma once

#include "CoreMinimal.h"

class UPackage;

// The editor's load and save helpers. There is no source control here: a package is "checked out" when its file
// is writable, and saving goes through UPackage::SavePackage.
class FEditorFileUtils
{
public:
	enum EPromptReturnCode
	{
		PR_Success,
		PR_Failure,
		PR_Declined,
		PR_Cancelled,
	};

	// Saves the given packages (only the dirty ones with bCheckDirty), asking first with bPromptToSave (No declines
	// when bCanBeDeclined, else cancels). Packages that fail to save are listed in OutFailedPackages and make the
	// result PR_Failure; an empty list of packages to save is a success.
	static EPromptReturnCode PromptForCheckoutAndSave(const TArray<UPackage*>& PackagesToSave, bool bCheckDirty, bool bPromptToSave,
		TArray<UPackage*>* OutFailedPackages = nullptr, bool bAlreadyCheckedOut = false, bool bCanBeDeclined = true);
	// The file a package is saved to: where it was loaded from, else its long name under its mount point with the
	// map extension for a package holding a world and the asset extension otherwise. False for an unmounted name.
	static bool GetPackageFilename(UPackage* Package, FString& OutFilename);
	// Opens a map as the editor world: a long package name (/Game/Maps/L_Main, with or without the object name) or
	// a map file under a mount point. False, logged, when it does not load as a world or there is no editor.
	static bool LoadMap(const FString& LevelFileName, bool LoadAsTemplate = false, bool bShowProgress = true);
	static bool SaveDirtyPackages(bool bPromptUserToSave, bool bSaveMapPackages, bool bSaveContentPackages, bool bFastSave = false,
		bool bNotifyNoPackagesSaved = false, bool bCanBeDeclined = true);
};
