#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/ARFilter.h"
#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryInterface.h"

class UObject;
class UPackage;

// The asset registry: what the mounted content holds, learned from package headers only (never by loading),
// with a cache by file time and size so that a scan re-reads only changed files. Packages newer than the running
// 5.3 and damaged files are left out, each with a log line naming it. Scans run synchronously; an asynchronous
// search finishes before the call returns, so IsLoadingAssets is false outside a scan.
class IAssetRegistry
{
public:
	virtual ~IAssetRegistry() = default;

	// The registry of the AssetRegistry module (started when needed).
	static IAssetRegistry* Get();
	static IAssetRegistry& GetChecked();

	virtual bool GetAssetsByPackageName(FName PackageName, TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets = false,
		bool bSkipARFilteredAssets = true) const = 0;
	virtual bool GetAssetsByPath(FName PackagePath, TArray<FAssetData>& OutAssetData, bool bRecursive = false,
		bool bIncludeOnlyOnDiskAssets = false) const = 0;
	virtual bool GetAssetsByClass(FTopLevelAssetPath ClassPathName, TArray<FAssetData>& OutAssetData, bool bSearchSubClasses = false) const = 0;
	virtual bool GetAssets(const FARFilter& Filter, TArray<FAssetData>& OutAssetData, bool bSkipARFilteredAssets = true) const = 0;
	virtual FAssetData GetAssetByObjectPath(const FSoftObjectPath& ObjectPath, bool bIncludeOnlyOnDiskAssets = false,
		bool bSkipARFilteredAssets = true) const = 0;
	FAssetData GetAssetByObjectPath(const FTopLevelAssetPath& ObjectPath, bool bIncludeOnlyOnDiskAssets = false, bool bSkipARFilteredAssets = true) const
	{
		return GetAssetByObjectPath(FSoftObjectPath(ObjectPath), bIncludeOnlyOnDiskAssets, bSkipARFilteredAssets);
	}
	virtual bool GetAllAssets(TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets = false) const = 0;
	virtual bool HasAssets(const FName PackagePath, const bool bRecursive = false) const = 0;
	virtual void GetSubPaths(const FString& InBasePath, TArray<FString>& OutPathList, bool bInRecurse) const = 0;
	virtual void GetAllCachedPaths(TArray<FString>& OutPathList) const = 0;

	// Packages the package references (hard imports, and soft references unless only hard ones are asked for).
	// False when the registry knows nothing of the package.
	virtual bool GetDependencies(FName PackageName, TArray<FName>& OutDependencies,
		UE::AssetRegistry::EDependencyCategory Category = UE::AssetRegistry::EDependencyCategory::Package,
		const UE::AssetRegistry::FDependencyQuery& Flags = UE::AssetRegistry::FDependencyQuery()) const = 0;
	virtual bool GetReferencers(FName PackageName, TArray<FName>& OutReferencers,
		UE::AssetRegistry::EDependencyCategory Category = UE::AssetRegistry::EDependencyCategory::Package,
		const UE::AssetRegistry::FDependencyQuery& Flags = UE::AssetRegistry::FDependencyQuery()) const = 0;
	bool GetDependencies(FName PackageName, TArray<FName>& OutDependencies, EAssetRegistryDependencyType::Type InDependencyType) const;
	bool GetReferencers(FName PackageName, TArray<FName>& OutReferencers, EAssetRegistryDependencyType::Type InReferenceType) const;

	// Paths are long package paths ("/Game", "/Game/Meshes") or content folders on disk.
	virtual void ScanPathsSynchronous(const TArray<FString>& InPaths, bool bForceRescan = false, bool bIgnoreDenyListScanFilters = false) = 0;
	// Files are package files on disk or long package names.
	virtual void ScanFilesSynchronous(const TArray<FString>& InFilePaths, bool bForceRescan = false) = 0;
	// Scans every mounted root.
	virtual void SearchAllAssets(bool bSynchronousSearch) = 0;
	virtual void WaitForCompletion() = 0;
	virtual bool IsLoadingAssets() const = 0;
	virtual bool IsSearchAllAssets() const = 0;
	virtual void ScanModifiedAssetFiles(const TArray<FString>& InFilePaths) = 0;

	// Told by the editor about objects made, deleted or renamed in memory and packages saved.
	virtual void AssetCreated(UObject* NewAsset) = 0;
	virtual void AssetDeleted(UObject* DeletedAsset) = 0;
	virtual void AssetRenamed(const UObject* RenamedAsset, const FString& OldObjectPath) = 0;
	virtual void PackageDeleted(UPackage* DeletedPackage) = 0;
	virtual void AddPath(const FString& PathToAdd) = 0;
	virtual bool RemovePath(const FString& PathToRemove) = 0;
	virtual bool PathExists(const FString& PathToTest) const = 0;

	DECLARE_EVENT_OneParam(IAssetRegistry, FAssetAddedEvent, const FAssetData&);
	DECLARE_EVENT_OneParam(IAssetRegistry, FAssetRemovedEvent, const FAssetData&);
	DECLARE_EVENT_TwoParams(IAssetRegistry, FAssetRenamedEvent, const FAssetData&, const FString&);
	DECLARE_EVENT_OneParam(IAssetRegistry, FAssetUpdatedEvent, const FAssetData&);
	DECLARE_EVENT_OneParam(IAssetRegistry, FPathAddedEvent, const FString&);
	DECLARE_EVENT_OneParam(IAssetRegistry, FPathRemovedEvent, const FString&);
	DECLARE_EVENT(IAssetRegistry, FFilesLoadedEvent);
	DECLARE_EVENT_OneParam(IAssetRegistry, FInMemoryAssetCreatedEvent, UObject*);
	DECLARE_EVENT_OneParam(IAssetRegistry, FInMemoryAssetDeletedEvent, UObject*);

	virtual FAssetAddedEvent& OnAssetAdded() = 0;
	virtual FAssetRemovedEvent& OnAssetRemoved() = 0;
	virtual FAssetRenamedEvent& OnAssetRenamed() = 0;
	virtual FAssetUpdatedEvent& OnAssetUpdated() = 0;
	virtual FPathAddedEvent& OnPathAdded() = 0;
	virtual FPathRemovedEvent& OnPathRemoved() = 0;
	virtual FFilesLoadedEvent& OnFilesLoaded() = 0;
	virtual FInMemoryAssetCreatedEvent& OnInMemoryAssetCreated() = 0;
	virtual FInMemoryAssetDeletedEvent& OnInMemoryAssetDeleted() = 0;
};

namespace UE::AssetRegistry
{
	// Made once the registry's module starts (see AssetRegistryModule.h).
	IAssetRegistry* GetRegistryIfCreated();
}
