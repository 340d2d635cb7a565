/*
 * Answers asset queries from two sources: cached records of scanned package files, and assets
 * registered in memory. The asset queries fill an FARFilter, narrow it to candidate packages
 * through indexes by package, path and class, then check each asset of those against the whole
 * filter. IndexFile and UnindexFile keep the indexes in step with the file records. The maps are
 * guarded by one recursive mutex; the methods that change them collect what happened under the
 * lock and broadcast it after releasing it.
 */
#include "AssetRegistryImpl.h"

#include "Misc/PackageName.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

DEFINE_LOG_CATEGORY(LogAssetRegistry);

namespace
{
	bool IsUnderPath(FName PackagePath, const FString& Path, bool bRecursive)
	{
		const FString Text = PackagePath.ToString();
		// The slash is added before the prefix test so that "/Game/Rock" covers "/Game/Rock/Big"
		// but not "/Game/Rocks".
		return Text.Equals(Path) || (bRecursive && Text.StartsWith(Path.EndsWith(TEXT("/")) ? Path : Path + TEXT("/")));
	}

	// bPackageNameMatches: the asset was found through the filter's own package names, so a query for many
	// packages does not search its list once per asset.
	bool MatchesFilter(const FAssetData& Asset, const FARFilter& Filter, bool bPackageNameMatches = false)
	{
		if (!bPackageNameMatches && Filter.PackageNames.Num() > 0 && !Filter.PackageNames.Contains(Asset.PackageName))
		{
			return false;
		}
		// Within one list a single match is enough, but each list that is filled must match; an
		// empty list sets no limit.
		if (Filter.PackagePaths.Num() > 0 &&
			!Filter.PackagePaths.ContainsByPredicate([&](FName Path) { return IsUnderPath(Asset.PackagePath, Path.ToString(), Filter.bRecursivePaths); }))
		{
			return false;
		}
		if (Filter.SoftObjectPaths.Num() > 0 && !Filter.SoftObjectPaths.Contains(Asset.GetSoftObjectPath()))
		{
			return false;
		}
		if (Filter.ClassPaths.Num() > 0)
		{
			// The class object is needed only for the subclass test. If it is null, an asset can
			// still match by its exact class path.
			UClass* AssetClass = Filter.bRecursiveClasses ? Asset.GetClass() : nullptr;
			const bool bMatch = Filter.ClassPaths.ContainsByPredicate([&](const FTopLevelAssetPath& ClassPath)
			{
				if (ClassPath == Asset.AssetClassPath)
				{
					return true;
				}
				UClass* Base = Filter.bRecursiveClasses ? UE::StandIn::FindClassByPath(ClassPath.ToString()) : nullptr;
				return Base && AssetClass && AssetClass->IsChildOf(Base);
			});
			// The exclusion wins even over an exact class match. It compares the asset's own class
			// path only, and is consulted only if the filter names classes.
			if (!bMatch || Filter.RecursiveClassPathsExclusionSet.Contains(Asset.AssetClassPath))
			{
				return false;
			}
		}
		TArray<FName> TagNames;
		// An asset must carry each key, with any one of the values wanted for it; an unset value
		// accepts whatever the tag holds. With A wanted as 1 or 2 and B unset, an asset with A=2
		// and B=x passes, and one without B fails.
		Filter.TagsAndValues.GetKeys(TagNames);
		for (FName TagName : TagNames)
		{
			FString Value;
			if (!Asset.GetTagValue(TagName, Value))
			{
				return false;
			}
			TArray<TOptional<FString>> Wanted;
			Filter.TagsAndValues.MultiFind(TagName, Wanted);
			if (!Wanted.ContainsByPredicate([&](const TOptional<FString>& W) { return !W.IsSet() || Value.Equals(W.GetValue(), ESearchCase::CaseSensitive); }))
			{
				return false;
			}
		}
		// One forbidden flag rejects the asset, while the required flags must all be there:
		// required 6 against flags 2 leaves 2, which is not 6, so it fails. Zero in either mask
		// switches that test off.
		if ((Asset.PackageFlags & Filter.WithoutPackageFlags) != 0 || (Asset.PackageFlags & Filter.WithPackageFlags) != Filter.WithPackageFlags)
		{
			return false;
		}
		return true;
	}
}

FAssetRegistryImpl::FAssetRegistryImpl()
{
	// The lambda captures this, so the handle is kept for the destructor, which must remove the
	// binding before the object goes away.
	PackageSavedHandle = UE::StandIn::OnPackageSaved().AddLambda([this](const FString& Filename, UPackage*)
	{
		ScanFilesSynchronous({Filename}, true);
	});
}

FAssetRegistryImpl::~FAssetRegistryImpl()
{
	UE::StandIn::OnPackageSaved().Remove(PackageSavedHandle);
}

const FAssetRegistryCachedFile* FAssetRegistryImpl::FindPackage(FName PackageName) const
{
	// Goes from package name to file name to record, and gives null if either step fails or the
	// record is not usable. The pointer leads into Files, so the caller must hold the mutex for as
	// long as it uses it.
	const FString* Filename = PackageFiles.Find(PackageName);
	const FAssetRegistryCachedFile* Cached = Filename ? Files.Find(*Filename) : nullptr;
	return Cached && Cached->bUsable ? Cached : nullptr;
}

void FAssetRegistryImpl::IndexFile(const FString& Filename, const FAssetRegistryCachedFile& File)
{
	// Unusable files never enter the indexes, so queries that start from the indexes do not see
	// them.
	if (!File.bUsable)
	{
		return;
	}
	// Several files can hold the same package, hence a list; AddUnique keeps a file that is
	// indexed again from appearing twice.
	FilesByPackage.FindOrAdd(File.PackageName).AddUnique(Filename);
	for (const FAssetData& Asset : File.Assets)
	{
		PackagesByPath.FindOrAdd(Asset.PackagePath).Add(File.PackageName);
		PackagesByClass.FindOrAdd(Asset.AssetClassPath).Add(File.PackageName);
	}
}

void FAssetRegistryImpl::UnindexFile(const FString& Filename, const FAssetRegistryCachedFile& File)
{
	// File must be the record that was indexed, since its assets supply the path and class keys to
	// clear. Unindex it before replacing it with a newer one.
	TArray<FString>* PackageFileList = FilesByPackage.Find(File.PackageName);
	if (!File.bUsable || !PackageFileList)
	{
		return;
	}
	PackageFileList->Remove(Filename);
	if (!PackageFileList->IsEmpty())
	{
		return; // another file of the same package keeps its paths and classes listed
	}
	FilesByPackage.Remove(File.PackageName);
	for (const FAssetData& Asset : File.Assets)
	{
		// Sets that become empty are dropped, so path and class searches do not walk dead keys. A
		// second asset with the same path finds the package already gone and changes nothing.
		if (TSet<FName>* Packages = PackagesByPath.Find(Asset.PackagePath); Packages && Packages->Remove(File.PackageName) > 0 && Packages->IsEmpty())
		{
			PackagesByPath.Remove(Asset.PackagePath);
		}
		if (TSet<FName>* Packages = PackagesByClass.Find(Asset.AssetClassPath); Packages && Packages->Remove(File.PackageName) > 0 && Packages->IsEmpty())
		{
			PackagesByClass.Remove(Asset.AssetClassPath);
		}
	}
}

// The on-disk packages a filter can match, narrowed by the most selective index the filter names. Every asset of
// them is still checked against the whole filter.
void FAssetRegistryImpl::CandidatePackages(const FARFilter& Filter, TArray<FName>& OutPackages) const
{
	TSet<FName> Seen;
	// A package can be reached by several names, paths or classes but is listed once. The
	// FilesByPackage check also drops names without a usable file, which the FindChecked call in
	// ForEachMatchingAsset relies on.
	const auto AddPackage = [&](FName Package)
	{
		bool bAlreadyIn = false;
		Seen.Add(Package, &bAlreadyIn);
		if (!bAlreadyIn && FilesByPackage.Contains(Package))
		{
			OutPackages.Add(Package);
		}
	};
	// The order of the branches is the order of preference: explicit packages, then folders, then
	// classes. Only the first that applies is used, because the full filter check applies the
	// rest.
	if (Filter.PackageNames.Num() > 0 || Filter.SoftObjectPaths.Num() > 0)
	{
		for (FName Package : Filter.PackageNames)
		{
			AddPackage(Package);
		}
		for (const FSoftObjectPath& Path : Filter.SoftObjectPaths)
		{
			AddPackage(Path.GetLongPackageFName());
		}
	}
	else if (Filter.PackagePaths.Num() > 0)
	{
		for (const TPair<FName, TSet<FName>>& Pair : PackagesByPath)
		{
			// The path test runs once per distinct folder here instead of once per asset.
			if (Filter.PackagePaths.ContainsByPredicate([&](FName Path) { return IsUnderPath(Pair.Key, Path.ToString(), Filter.bRecursivePaths); }))
			{
				for (FName Package : Pair.Value)
				{
					AddPackage(Package);
				}
			}
		}
	}
	else if (Filter.ClassPaths.Num() > 0)
	{
		for (const TPair<FTopLevelAssetPath, TSet<FName>>& Pair : PackagesByClass)
		{
			// A probe asset with only a class path lets MatchesFilter apply the same subclass and
			// exclusion rules as the final check. ClassOnly leaves the other conditions out, since
			// the probe has no values to meet them.
			FAssetData Probe;
			Probe.AssetClassPath = Pair.Key;
			FARFilter ClassOnly;
			ClassOnly.ClassPaths = Filter.ClassPaths;
			ClassOnly.bRecursiveClasses = Filter.bRecursiveClasses;
			ClassOnly.RecursiveClassPathsExclusionSet = Filter.RecursiveClassPathsExclusionSet;
			if (MatchesFilter(Probe, ClassOnly))
			{
				for (FName Package : Pair.Value)
				{
					AddPackage(Package);
				}
			}
		}
	}
	else
	{
		// Filters with only tags or flags, or with nothing set, end up here and visit each indexed
		// package. The map's keys are unique, so Seen is not needed.
		for (const TPair<FName, TArray<FString>>& Pair : FilesByPackage)
		{
			OutPackages.Add(Pair.Key);
		}
	}
}

bool FAssetRegistryImpl::IsOnDisk(const FAssetData& Asset) const
{
	const TArray<FString>* PackageFileList = FilesByPackage.Find(Asset.PackageName);
	// The package having a file is not enough: an asset added in memory to a saved package counts
	// as on disk only once a file's record contains it.
	return PackageFileList && PackageFileList->ContainsByPredicate([&](const FString& Filename)
	{
		const FAssetRegistryCachedFile* File = Files.Find(Filename);
		return File && File->Assets.Contains(Asset);
	});
}

// On-disk assets first, then the assets made in memory that no file holds, each matching the filter.
template <typename VisitorType>
void FAssetRegistryImpl::ForEachMatchingAsset(const FARFilter& Filter, VisitorType&& Visit) const
{
	TArray<FName> Packages;
	CandidatePackages(Filter, Packages);
	// The name test may be skipped only if the candidates came from PackageNames alone. With names
	// {A} and an object path in B, B is a candidate too and must still fail the name test.
	const bool bByPackageName = Filter.PackageNames.Num() > 0 && Filter.SoftObjectPaths.IsEmpty();
	for (FName Package : Packages)
	{
		// These loops hold references into FilesByPackage and Files, so Visit must not add or
		// remove entries in them.
		for (const FString& Filename : FilesByPackage.FindChecked(Package))
		{
			for (const FAssetData& Asset : Files.FindChecked(Filename).Assets)
			{
				if (MatchesFilter(Asset, Filter, bByPackageName))
				{
					Visit(Asset);
				}
			}
		}
	}
	if (Filter.bIncludeOnlyOnDiskAssets)
	{
		return;
	}
	for (const TPair<FName, TArray<FAssetData>>& Pair : InMemoryAssets)
	{
		for (const FAssetData& Asset : Pair.Value)
		{
			// The filter runs first, so the search through file records is made only for assets
			// that would otherwise be visited.
			if (MatchesFilter(Asset, Filter) && !IsOnDisk(Asset))
			{
				Visit(Asset);
			}
		}
	}
}

bool FAssetRegistryImpl::GetAssetsByPackageName(FName PackageName, TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets, bool) const
{
	FARFilter Filter;
	Filter.PackageNames.Add(PackageName);
	Filter.bIncludeOnlyOnDiskAssets = bIncludeOnlyOnDiskAssets;
	return GetAssets(Filter, OutAssetData, true);
}

bool FAssetRegistryImpl::GetAssetsByPath(FName PackagePath, TArray<FAssetData>& OutAssetData, bool bRecursive, bool bIncludeOnlyOnDiskAssets) const
{
	FARFilter Filter;
	Filter.PackagePaths.Add(PackagePath);
	Filter.bRecursivePaths = bRecursive;
	Filter.bIncludeOnlyOnDiskAssets = bIncludeOnlyOnDiskAssets;
	return GetAssets(Filter, OutAssetData, true);
}

bool FAssetRegistryImpl::GetAssetsByClass(FTopLevelAssetPath ClassPathName, TArray<FAssetData>& OutAssetData, bool bSearchSubClasses) const
{
	FARFilter Filter;
	Filter.ClassPaths.Add(ClassPathName);
	Filter.bRecursiveClasses = bSearchSubClasses;
	return GetAssets(Filter, OutAssetData, true);
}

// Results are appended to what the array already holds, and the return value is true even if
// nothing matched. The unnamed last parameter has no effect, so the value the wrappers pass for it
// does not matter.
bool FAssetRegistryImpl::GetAssets(const FARFilter& Filter, TArray<FAssetData>& OutAssetData, bool) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	ForEachMatchingAsset(Filter, [&OutAssetData](const FAssetData& Asset) { OutAssetData.Add(Asset); });
	return true;
}

FAssetData FAssetRegistryImpl::GetAssetByObjectPath(const FSoftObjectPath& ObjectPath, bool bIncludeOnlyOnDiskAssets, bool) const
{
	if (!bIncludeOnlyOnDiskAssets)
	{
		// An object already in memory wins over the file's record, so the answer reflects its
		// current state and not the last scan.
		if (UObject* InMemory = ObjectPath.ResolveObject(); InMemory && InMemory->IsAsset())
		{
			return FAssetData(InMemory);
		}
	}
	FARFilter Filter;
	// The package name narrows the search to one package; the visitor then picks the asset by
	// name.
	Filter.PackageNames.Add(ObjectPath.GetLongPackageFName());
	Filter.bIncludeOnlyOnDiskAssets = bIncludeOnlyOnDiskAssets;
	const FName AssetName = ObjectPath.GetAssetFName();
	FAssetData Found;
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	ForEachMatchingAsset(Filter, [&](const FAssetData& Asset)
	{
		// The walk cannot be stopped early, so the first match is kept and later ones are ignored.
		// On-disk assets come first and therefore win. Without a match the result stays an invalid
		// FAssetData.
		if (!Found.IsValid() && Asset.AssetName == AssetName)
		{
			Found = Asset;
		}
	});
	return Found;
}

bool FAssetRegistryImpl::GetAllAssets(TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets) const
{
	FARFilter Filter;
	Filter.bIncludeOnlyOnDiskAssets = bIncludeOnlyOnDiskAssets;
	return GetAssets(Filter, OutAssetData, true);
}

bool FAssetRegistryImpl::HasAssets(const FName PackagePath, const bool bRecursive) const
{
	TArray<FAssetData> Found;
	// Passing false makes assets that exist only in memory count too, so a folder with nothing
	// saved yet can still report true.
	GetAssetsByPath(PackagePath, Found, bRecursive, false);
	return Found.Num() > 0;
}

void FAssetRegistryImpl::GetSubPaths(const FString& InBasePath, TArray<FString>& OutPathList, bool bInRecurse) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	// The added slash leaves out the base path itself and siblings that merely share its
	// beginning.
	const FString Prefix = InBasePath.EndsWith(TEXT("/")) ? InBasePath : InBasePath + TEXT("/");
	for (const FString& Path : CachedPaths)
	{
		// Without recursion the rest after the prefix must hold no slash: for base "/Game",
		// "/Game/A" stays and "/Game/A/B" is dropped.
		if (Path.StartsWith(Prefix) && (bInRecurse || !Path.Mid(Prefix.Len()).Contains(TEXT("/"))))
		{
			OutPathList.Add(Path);
		}
	}
}

void FAssetRegistryImpl::GetAllCachedPaths(TArray<FString>& OutPathList) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	for (const FString& Path : CachedPaths)
	{
		OutPathList.Add(Path);
	}
}

bool FAssetRegistryImpl::GetDependencies(FName PackageName, TArray<FName>& OutDependencies, UE::AssetRegistry::EDependencyCategory Category,
	const UE::AssetRegistry::FDependencyQuery& Flags) const
{
	// Category is a bit mask, and only package dependencies are recorded here, so a request
	// without that bit fails.
	if (((uint8)Category & (uint8)UE::AssetRegistry::EDependencyCategory::Package) == 0)
	{
		return false;
	}
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	const FAssetRegistryCachedFile* Cached = FindPackage(PackageName);
	if (!Cached)
	{
		// False means the package has no usable record; a known package without dependencies
		// returns true and adds nothing.
		return false;
	}
	if (!Flags.WantsSoftOnly())
	{
		for (FName Dependency : Cached->HardDependencies)
		{
			// A name that is both a hard and a soft dependency, or already in the caller's array,
			// is listed once.
			OutDependencies.AddUnique(Dependency);
		}
	}
	if (!Flags.WantsHardOnly())
	{
		for (FName Dependency : Cached->SoftDependencies)
		{
			OutDependencies.AddUnique(Dependency);
		}
	}
	return true;
}

bool FAssetRegistryImpl::GetReferencers(FName PackageName, TArray<FName>& OutReferencers, UE::AssetRegistry::EDependencyCategory Category,
	const UE::AssetRegistry::FDependencyQuery& Flags) const
{
	if (((uint8)Category & (uint8)UE::AssetRegistry::EDependencyCategory::Package) == 0)
	{
		return false;
	}
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	// There is no reverse index, so each call searches the dependency lists of all cached files
	// and its cost grows with their number. The result is true even for a package that nobody
	// references.
	for (const TPair<FString, FAssetRegistryCachedFile>& Pair : Files)
	{
		const FAssetRegistryCachedFile& File = Pair.Value;
		const bool bHard = !Flags.WantsSoftOnly() && File.HardDependencies.Contains(PackageName);
		const bool bSoft = !Flags.WantsHardOnly() && File.SoftDependencies.Contains(PackageName);
		if (File.bUsable && (bHard || bSoft))
		{
			OutReferencers.AddUnique(File.PackageName);
		}
	}
	return true;
}

void FAssetRegistryImpl::AssetCreated(UObject* NewAsset)
{
	if (!NewAsset || !NewAsset->GetOutermost())
	{
		return;
	}
	const FAssetData Data(NewAsset);
	{
		// The inner scope ends the lock before the broadcasts, so handlers run without this call
		// holding the mutex and other threads can query meanwhile.
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		InMemoryAssets.FindOrAdd(Data.PackageName).AddUnique(Data);
	}
	InMemoryCreatedEvent.Broadcast(NewAsset);
	AssetAddedEvent.Broadcast(Data);
}

void FAssetRegistryImpl::AssetDeleted(UObject* DeletedAsset)
{
	if (!DeletedAsset)
	{
		return;
	}
	const FAssetData Data(DeletedAsset);
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		// Only the in-memory list changes here. Records of files on disk stay until the file
		// itself is forgotten, as PackageDeleted does.
		if (TArray<FAssetData>* Assets = InMemoryAssets.Find(Data.PackageName))
		{
			Assets->Remove(Data);
		}
	}
	InMemoryDeletedEvent.Broadcast(DeletedAsset);
	AssetRemovedEvent.Broadcast(Data);
}

void FAssetRegistryImpl::AssetRenamed(const UObject* RenamedAsset, const FString& OldObjectPath)
{
	if (!RenamedAsset)
	{
		return;
	}
	const FAssetData Data(RenamedAsset);
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		// The object already has its new name, so its old entry can be found only through the old
		// path. Entries of other assets in that package are kept.
		const FName OldPackage(*FPackageName::ObjectPathToPackageName(OldObjectPath));
		if (TArray<FAssetData>* Assets = InMemoryAssets.Find(OldPackage))
		{
			Assets->RemoveAll([&](const FAssetData& Asset) { return Asset.GetObjectPathString() == OldObjectPath; });
		}
		InMemoryAssets.FindOrAdd(Data.PackageName).AddUnique(Data);
	}
	AssetRenamedEvent.Broadcast(Data, OldObjectPath);
}

void FAssetRegistryImpl::PackageDeleted(UPackage* DeletedPackage)
{
	if (!DeletedPackage)
	{
		return;
	}
	FPendingEvents Events;
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		if (const FString* Filename = PackageFiles.Find(DeletedPackage->GetFName()))
		{
			// Filename points into PackageFiles, so a copy is passed to keep the name valid should
			// that map change during the call.
			ForgetFile(FString(*Filename), Events);
		}
		if (TArray<FAssetData>* Assets = InMemoryAssets.Find(DeletedPackage->GetFName()))
		{
			// The list must be copied into the events before the map entry is removed, since
			// Assets points into that entry.
			Events.Removed.Append(*Assets);
			InMemoryAssets.Remove(DeletedPackage->GetFName());
		}
	}
	Broadcast(Events);
}

void FAssetRegistryImpl::AddPath(const FString& PathToAdd)
{
	FPendingEvents Events;
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		// A trailing slash is cut off so that "/Game/A/" and "/Game/A" add the same path.
		AddPathsOf(FName(*(PathToAdd.EndsWith(TEXT("/")) ? PathToAdd.LeftChop(1) : PathToAdd)), Events);
	}
	Broadcast(Events);
}

bool FAssetRegistryImpl::RemovePath(const FString& PathToRemove)
{
	bool bRemoved = false;
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		// Only this exact entry is removed; paths below it stay cached. If it was not there, no
		// event is sent.
		bRemoved = CachedPaths.Remove(PathToRemove) > 0;
	}
	if (bRemoved)
	{
		PathRemovedEvent.Broadcast(PathToRemove);
	}
	return bRemoved;
}

bool FAssetRegistryImpl::PathExists(const FString& PathToTest) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	return CachedPaths.Contains(PathToTest);
}
