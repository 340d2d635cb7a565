/*
 * Remembers which assets the package files hold, so queries need not touch the disk. Unless
 * forced, a scan compares a file's size and time with its cached record and reads the file only
 * when they differ. ScanFile and ForgetFile change the file records, the package map and the
 * indexes as a set, because these all describe the same files. What changed gathers in an
 * FPendingEvents while Mutex is held and is broadcast after the scan has released it.
 */
#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/IAssetRegistry.h"

#include <mutex>

DECLARE_LOG_CATEGORY_EXTERN(LogAssetRegistry, Log, All);

// What one package file gave the registry, kept with the file's size and time so that an unchanged file is
// never read again.
struct FAssetRegistryCachedFile
{
	// No real file has size -1, so a record whose size was never filled in matches nothing on
	// disk.
	int64 Size = -1;
	int64 ModifiedTicks = 0;
	// False for a file that could not be read or that a newer engine saved. Its record is still
	// kept, without assets or package name, so an unforced scan does not read the same bad file
	// again until its size or time changes.
	bool bUsable = false;
	FName PackageName;
	TArray<FAssetData> Assets;
	// Holds script packages as well as content packages. A package referenced both ways stands in
	// both lists, but once in each.
	TArray<FName> HardDependencies;
	TArray<FName> SoftDependencies;
};

class FAssetRegistryImpl : public IAssetRegistry
{
public:
	FAssetRegistryImpl();
	~FAssetRegistryImpl() override;

	bool GetAssetsByPackageName(FName PackageName, TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets, bool bSkipARFilteredAssets) const override;
	bool GetAssetsByPath(FName PackagePath, TArray<FAssetData>& OutAssetData, bool bRecursive, bool bIncludeOnlyOnDiskAssets) const override;
	bool GetAssetsByClass(FTopLevelAssetPath ClassPathName, TArray<FAssetData>& OutAssetData, bool bSearchSubClasses) const override;
	bool GetAssets(const FARFilter& Filter, TArray<FAssetData>& OutAssetData, bool bSkipARFilteredAssets) const override;
	FAssetData GetAssetByObjectPath(const FSoftObjectPath& ObjectPath, bool bIncludeOnlyOnDiskAssets, bool bSkipARFilteredAssets) const override;
	bool GetAllAssets(TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets) const override;
	bool HasAssets(const FName PackagePath, const bool bRecursive) const override;
	void GetSubPaths(const FString& InBasePath, TArray<FString>& OutPathList, bool bInRecurse) const override;
	void GetAllCachedPaths(TArray<FString>& OutPathList) const override;
	bool GetDependencies(FName PackageName, TArray<FName>& OutDependencies, UE::AssetRegistry::EDependencyCategory Category,
		const UE::AssetRegistry::FDependencyQuery& Flags) const override;
	bool GetReferencers(FName PackageName, TArray<FName>& OutReferencers, UE::AssetRegistry::EDependencyCategory Category,
		const UE::AssetRegistry::FDependencyQuery& Flags) const override;
	void ScanPathsSynchronous(const TArray<FString>& InPaths, bool bForceRescan, bool bIgnoreDenyListScanFilters) override;
	void ScanFilesSynchronous(const TArray<FString>& InFilePaths, bool bForceRescan) override;
	void SearchAllAssets(bool bSynchronousSearch) override;
	// Nothing runs in the background: a scan finishes inside the call that started it.
	void WaitForCompletion() override {}
	bool IsLoadingAssets() const override { return bScanning; }
	bool IsSearchAllAssets() const override { return bSearchedAll; }
	// The caller already knows that these files changed, so the size and time check is bypassed.
	void ScanModifiedAssetFiles(const TArray<FString>& InFilePaths) override { ScanFilesSynchronous(InFilePaths, true); }
	void AssetCreated(UObject* NewAsset) override;
	void AssetDeleted(UObject* DeletedAsset) override;
	void AssetRenamed(const UObject* RenamedAsset, const FString& OldObjectPath) override;
	void PackageDeleted(UPackage* DeletedPackage) override;
	void AddPath(const FString& PathToAdd) override;
	bool RemovePath(const FString& PathToRemove) override;
	bool PathExists(const FString& PathToTest) const override;

	FAssetAddedEvent& OnAssetAdded() override { return AssetAddedEvent; }
	FAssetRemovedEvent& OnAssetRemoved() override { return AssetRemovedEvent; }
	FAssetRenamedEvent& OnAssetRenamed() override { return AssetRenamedEvent; }
	FAssetUpdatedEvent& OnAssetUpdated() override { return AssetUpdatedEvent; }
	FPathAddedEvent& OnPathAdded() override { return PathAddedEvent; }
	FPathRemovedEvent& OnPathRemoved() override { return PathRemovedEvent; }
	FFilesLoadedEvent& OnFilesLoaded() override { return FilesLoadedEvent; }
	FInMemoryAssetCreatedEvent& OnInMemoryAssetCreated() override { return InMemoryCreatedEvent; }
	FInMemoryAssetDeletedEvent& OnInMemoryAssetDeleted() override { return InMemoryDeletedEvent; }

private:
	// Filled during one scan and handed to Broadcast at its end, so listeners hear of a change
	// when the maps already agree with each other.
	struct FPendingEvents
	{
		TArray<FAssetData> Added;
		TArray<FAssetData> Removed;
		TArray<FAssetData> Updated;
		TArray<FString> Paths;
	};

	// bForceRescan: read the file again even when its size and time are those cached (the exports beside a split
	// package may have changed).
	void ScanFile(const FString& Filename, bool bForceRescan, FPendingEvents& Events);
	// The scan helpers take no lock themselves; ScanPathsSynchronous and ScanFilesSynchronous hold
	// Mutex around them.
	void ScanFolder(const FString& Folder, bool bForceRescan, FPendingEvents& Events);
	void ForgetFile(const FString& Filename, FPendingEvents& Events);
	void AddPathsOf(FName PackagePath, FPendingEvents& Events);
	void Broadcast(const FPendingEvents& Events);
	// Has to be undone by UnindexFile, given the same record, before that record is replaced or
	// removed. Otherwise the indexes would go on naming packages that the file no longer holds.
	void IndexFile(const FString& Filename, const FAssetRegistryCachedFile& File);
	void UnindexFile(const FString& Filename, const FAssetRegistryCachedFile& File);
	void CandidatePackages(const FARFilter& Filter, TArray<FName>& OutPackages) const;
	template <typename VisitorType>
	void ForEachMatchingAsset(const FARFilter& Filter, VisitorType&& Visit) const;
	bool IsOnDisk(const FAssetData& Asset) const;
	const FAssetRegistryCachedFile* FindPackage(FName PackageName) const;

	// Mutable so that const queries can lock it too, and recursive so that a thread already
	// holding it can lock it again.
	mutable std::recursive_mutex Mutex;
	// Keyed by the filename's text, unusable files included, so two spellings of one file would
	// make two records.
	TMap<FString, FAssetRegistryCachedFile> Files;
	// Leads to one file per package name. When two files claim the same name, the one scanned last
	// wins.
	TMap<FName, FString> PackageFiles;
	// Folders already walked. An unforced scan of the same folder returns at once, even if its
	// files have changed since.
	TSet<FString> ScannedFolders;
	TSet<FString> CachedPaths;
	TMap<FName, TArray<FAssetData>> InMemoryAssets;
	// Indexes over the usable files, as the engine's registry keeps them: a query visits only the packages it can
	// match, never every record. Package paths and classes lead to package names, package names to files.
	TMap<FName, TArray<FString>> FilesByPackage;
	TMap<FName, TSet<FName>> PackagesByPath;
	TMap<FTopLevelAssetPath, TSet<FName>> PackagesByClass;
	bool bScanning = false;
	bool bSearchedAll = false;
	FDelegateHandle PackageSavedHandle;

	FAssetAddedEvent AssetAddedEvent;
	FAssetRemovedEvent AssetRemovedEvent;
	FAssetRenamedEvent AssetRenamedEvent;
	FAssetUpdatedEvent AssetUpdatedEvent;
	FPathAddedEvent PathAddedEvent;
	FPathRemovedEvent PathRemovedEvent;
	FFilesLoadedEvent FilesLoadedEvent;
	FInMemoryAssetCreatedEvent InMemoryCreatedEvent;
	FInMemoryAssetDeletedEvent InMemoryDeletedEvent;
};
