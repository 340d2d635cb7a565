#pragma once

#include "CoreMinimal.h"
#include "IAssetTypeActions.h"
#include "Logging/TokenizedMessage.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UClass;
class UObject;

// The objects a copy made, as they are loaded after it.
using FDuplicatedObjects = TArray<TWeakObjectPtr<UObject>>;

struct FAdvancedCopyParams
{
	TArray<FName> SelectedPackageOrFolderNames;
	FString DropLocationForAdvancedCopy;
	bool bShouldForceSave = false;
	bool bCopyOverAllDestinationOverlaps = true;
	bool bShouldSuppressUI = false;
	bool bShouldCheckForDependencies = true;
};

class IAssetTools
{
public:
	virtual ~IAssetTools() = default;

	// Copies every source package (long name) to its destination (long name) and rewrites the references between
	// the copied packages so that the copies reference each other. Refuses, writing nothing, when a destination
	// exists and overlaps are not to be copied over, when a source is missing, or when a package cannot be
	// rewritten faithfully (see AssetToolsCopy for the rule). The copies are loaded afterwards; their objects go
	// to OutDuplicatedObjects. bForceAutosave: the copies are saved files once the call returns either way.
	virtual bool AdvancedCopyPackages(const TMap<FString, FString>& SourceAndDestPackages, const bool bForceAutosave = false,
		const bool bCopyOverAllDestinationOverlaps = true, FDuplicatedObjects* OutDuplicatedObjects = nullptr,
		EMessageSeverity::Type NotificationSeverityFilter = EMessageSeverity::Info) const = 0;
	virtual bool AdvancedCopyPackages(const FAdvancedCopyParams& CopyParams, const TArray<TMap<FString, FString>> PackagesAndDestinations) const = 0;

	// The actions of the class or of its nearest ancestor that has some; invalid when none.
	virtual TWeakPtr<IAssetTypeActions> GetAssetTypeActionsForClass(const UClass* Class) const = 0;
	virtual void RegisterAssetTypeActions(const TSharedRef<IAssetTypeActions>& NewActions) = 0;
	virtual void UnregisterAssetTypeActions(const TSharedRef<IAssetTypeActions>& ActionsToRemove) = 0;
};
