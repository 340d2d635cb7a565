#pragma once

#include "CoreMinimal.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneTypes.h"

// How one import behaves; callers build it inline.
struct FZellvaneImportOptions
{
	// The import may stop and ask the user.
	bool bInteractive = true;
	EZellvaneImportConflictPolicy ConflictPolicy = EZellvaneImportConflictPolicy::Skip;
	// Select the imported assets in the Content Browser afterwards.
	bool bSyncContentBrowser = false;
	// Only the entry's primary package; ignored when the entry records none.
	bool bPrimaryPackageOnly = false;
};

// The copy jobs of one import, decided package by package; owned by the import that asked for it.
struct FZellvaneImportPlan
{
	TArray<FZellvaneCopyJob> Jobs;
	// Packages kept because they already exist (Skip only).
	int32 KeptCount = 0;
	// Reserved for this import alone, whatever the policy.
	FString BackupFolder;
};

// Package name -> the entry's file records of that package, in the order of the entry's files.
using FZellvaneImportPackageMap = TMap<FString, TArray<const FZellvaneFileRecord*>>;
