/*
 * Brings the registry's records in line with the package files on disk. A request turns each path
 * into a folder or file name, and a folder walk passes its package files one by one to ScanFile,
 * which skips unchanged files, reads the others and swaps the old record for the new. ForgetFile
 * drops the record of a file that is gone. Both note their changes in an FPendingEvents, which is
 * broadcast after the scan's lock is released.
 */
#include "AssetRegistryImpl.h"

#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Testing/AssetRegistryTestHooks.h"
#include "UObject/Class.h"
#include "UObject/PackageFileInfo.h"

#include <atomic>
#include <filesystem>

namespace
{
	// Counts attempted header reads, failed ones included. It is atomic because the test hooks
	// read and reset it without taking the registry's Mutex.
	std::atomic<int64> GHeaderReads{0};

	std::filesystem::path ToPath(const FString& Filename)
	{
		return std::filesystem::path(std::string(TCHAR_TO_UTF8(*Filename)));
	}

	// False when the file is missing or cannot be queried. The ticks are in the file clock's own
	// unit, so they serve only to compare one stamp with another.
	bool StatFile(const FString& Filename, int64& OutSize, int64& OutTicks)
	{
		std::error_code Error;
		const std::filesystem::path Path = ToPath(Filename);
		OutSize = (int64)std::filesystem::file_size(Path, Error);
		if (Error)
		{
			return false;
		}
		OutTicks = (int64)std::filesystem::last_write_time(Path, Error).time_since_epoch().count();
		return !Error;
	}

	bool IsPackageFile(const FString& Filename)
	{
		return Filename.EndsWith(FPackageName::GetAssetPackageExtension()) || Filename.EndsWith(FPackageName::GetMapPackageExtension());
	}

	// The class of a registry object: the export's own class path when the export map has it (always a full
	// path), else the stored name, which older editors wrote as a short name ("CurveFloat").
	FTopLevelAssetPath ResolveClassPath(const FPackageFileInfo& Info, const FPackageFileRegistryObject& Object)
	{
		if (const FPackageFileExport* Export = Info.FindAssetExport(Object.ObjectPath); Export && !Export->ClassPath.IsEmpty())
		{
			return FTopLevelAssetPath(Export->ClassPath);
		}
		// A leading slash marks a full class path, which needs no lookup.
		if (Object.ObjectClassName.StartsWith(TEXT("/")))
		{
			return FTopLevelAssetPath(Object.ObjectClassName);
		}
		if (UClass* Class = UE::StandIn::FindClassByShortName(Object.ObjectClassName))
		{
			return Class->GetClassPathName();
		}
		// Last resort for a class that is not known by its short name: "Foo" becomes
		// /Script/Engine.Foo.
		return FTopLevelAssetPath(FName(TEXT("/Script/Engine")), FName(*Object.ObjectClassName));
	}

	// Out.PackageName and the package name in Info must be set before the call, since each asset
	// is built from them.
	void FillFromInfo(const FPackageFileInfo& Info, FAssetRegistryCachedFile& Out)
	{
		const FName PackagePath(*FPackageName::GetLongPackagePath(Info.PackageName));
		for (const FPackageFileRegistryObject& Object : Info.RegistryObjects)
		{
			// Keeps only objects directly in the package. A path such as "Map.Part" or "Map:Part"
			// names something nested and is no asset of its own.
			if (Object.ObjectPath.Contains(TEXT(".")) || Object.ObjectPath.Contains(TEXT(":")))
			{
				continue;
			}
			FAssetDataTagMap Tags;
			for (const TPair<FString, FString>& Tag : Object.Tags)
			{
				Tags.Add(FName(*Tag.Key), Tag.Value);
			}
			Out.Assets.Add(FAssetData(Out.PackageName, PackagePath, FName(*Object.ObjectPath), ResolveClassPath(Info, Object), MoveTemp(Tags), Info.Summary.PackageFlags));
		}
		for (const FString& Dependency : Info.GetHardPackageDependencies())
		{
			Out.HardDependencies.AddUnique(FName(*Dependency));
		}
		for (const FString& Dependency : Info.GetScriptPackages())
		{
			// Script packages count as hard dependencies, so a query for hard ones also returns
			// the code packages a file needs.
			Out.HardDependencies.AddUnique(FName(*Dependency));
		}
		for (const FString& Dependency : Info.SoftPackageReferences)
		{
			Out.SoftDependencies.AddUnique(FName(*Dependency));
		}
	}
}

namespace UE::AssetRegistry::Testing
{
	int64 GetHeaderReadCount()
	{
		return GHeaderReads.load();
	}

	void ResetHeaderReadCount()
	{
		GHeaderReads = 0;
	}
}

void FAssetRegistryImpl::ScanFile(const FString& Filename, bool bForceRescan, FPendingEvents& Events)
{
	FAssetRegistryCachedFile Entry;
	// The stamp is taken before the header is read. If the file changes in between, the record
	// keeps the older stamp and the next scan sees a difference and reads again.
	if (!StatFile(Filename, Entry.Size, Entry.ModifiedTicks))
	{
		ForgetFile(Filename, Events);
		return;
	}
	if (const FAssetRegistryCachedFile* Cached = Files.Find(Filename);
		!bForceRescan && Cached && Cached->Size == Entry.Size && Cached->ModifiedTicks == Entry.ModifiedTicks)
	{
		return;
	}
	FString PackageName;
	if (!FPackageName::TryConvertFilenameToLongPackageName(Filename, PackageName))
	{
		// No new record is stored, so a later scan tries the file again, perhaps once its folder
		// is mounted.
		UE_LOG(LogAssetRegistry, Warning, TEXT("Skipping %s: it lies under no mounted content folder"), *Filename);
		return;
	}
	++GHeaderReads;
	FPackageFileInfo Info;
	FString Error;
	if (!ReadPackageFileInfo(Filename, Info, Error))
	{
		UE_LOG(LogAssetRegistry, Warning, TEXT("Skipping %s (%s): %s"), *PackageName, *Filename, *Error);
	}
	else if (Info.IsNewerThanRunningEngine())
	{
		UE_LOG(LogAssetRegistry, Warning, TEXT("Skipping %s (%s): saved by engine %s (file version %d), newer than the running 5.3"), *PackageName, *Filename,
			*Info.GetSavedBy(), Info.Summary.FileVersionUE5);
	}
	else
	{
		// The name comes from where the file lies under the mounted folders and is set before
		// FillFromInfo builds assets from it.
		Info.SetPackageName(PackageName);
		Entry.bUsable = true;
		Entry.PackageName = FName(*PackageName);
		FillFromInfo(Info, Entry);
	}
	// Points into Files, so it may be used only until Files.Add below, which can overwrite or move
	// the record.
	const FAssetRegistryCachedFile* Previous = Files.Find(Filename);
	for (const FAssetData& Asset : Entry.Assets)
	{
		// An asset in both records is reported as updated, one only in the new record as added. If
		// the old record held A and B and the new one holds B and C, then B is updated, C added
		// and, in the loop below, A removed. An unusable file has no assets, so all its old ones
		// are removed.
		const bool bExisted = Previous && Previous->Assets.Contains(Asset);
		(bExisted ? Events.Updated : Events.Added).Add(Asset);
	}
	if (Previous)
	{
		for (const FAssetData& Asset : Previous->Assets)
		{
			if (!Entry.Assets.Contains(Asset))
			{
				Events.Removed.Add(Asset);
			}
		}
	}
	if (Previous)
	{
		// The old record's index entries must go before the new ones are made, while the old
		// record still exists to say which they are.
		UnindexFile(Filename, *Previous);
	}
	if (Entry.bUsable)
	{
		PackageFiles.Add(Entry.PackageName, Filename);
		AddPathsOf(FName(*FPackageName::GetLongPackagePath(PackageName)), Events);
	}
	IndexFile(Filename, Entry);
	// Comes last because the move empties Entry. Unusable files are stored too, which is what
	// stops them from being read on every scan.
	Files.Add(Filename, MoveTemp(Entry));
}

void FAssetRegistryImpl::ForgetFile(const FString& Filename, FPendingEvents& Events)
{
	if (const FAssetRegistryCachedFile* Cached = Files.Find(Filename))
	{
		Events.Removed.Append(Cached->Assets);
		// Another file may have taken over the package name since, and its mapping must stay.
		if (const FString* Mapped = PackageFiles.Find(Cached->PackageName); Mapped && *Mapped == Filename)
		{
			PackageFiles.Remove(Cached->PackageName);
		}
		UnindexFile(Filename, *Cached);
		// Ends the life of the record Cached points to, so the events, the package map and the
		// indexes are dealt with first.
		Files.Remove(Filename);
	}
}

void FAssetRegistryImpl::AddPathsOf(FName PackagePath, FPendingEvents& Events)
{
	FString Path = PackagePath.ToString();
	// Climbs from the folder to its parents: for /Game/Meshes/Props it adds that path, then
	// /Game/Meshes, then /Game. It stops at the first path already cached, relying on that path's
	// parents having been added along with it.
	while (Path.Len() > 1 && !CachedPaths.Contains(Path))
	{
		CachedPaths.Add(Path);
		Events.Paths.Add(Path);
		Path = FPackageName::GetLongPackagePath(Path);
	}
}

void FAssetRegistryImpl::ScanFolder(const FString& Folder, bool bForceRescan, FPendingEvents& Events)
{
	FString Root = Folder;
	FPaths::NormalizeFilename(Root);
	if (!bForceRescan && ScannedFolders.Contains(Root))
	{
		return;
	}
	ScannedFolders.Add(Root);
	TSet<FString> Seen;
	std::error_code Error;
	// The error-code forms keep a missing folder from throwing. The walk then ends at once, Seen
	// stays empty and every record under that folder is forgotten below.
	for (auto It = std::filesystem::recursive_directory_iterator(ToPath(Root), Error); !Error && It != std::filesystem::recursive_directory_iterator();
		 It.increment(Error))
	{
		if (!It->is_regular_file(Error))
		{
			continue;
		}
		const FString Filename = UE::StandIn::Utf8ToFString(It->path().generic_string());
		if (IsPackageFile(Filename))
		{
			Seen.Add(Filename);
			// A forced rescan of a folder walks it again, but reads again only the files whose size or time changed.
			ScanFile(Filename, false, Events);
		}
	}
	// Files of the scanned folder that are gone, and files that still hold package names of the folder's content
	// path but lie elsewhere: those came from a folder mounted there before (another project's "/Game").
	const FString RootPrefix = Root.EndsWith(TEXT("/")) ? Root : Root + TEXT("/");
	FString PackageRoot;
	const bool bMapped = FPackageName::TryConvertFilenameToLongPackageName(Root, PackageRoot);
	const FString PackagePrefix = PackageRoot.EndsWith(TEXT("/")) ? PackageRoot : PackageRoot + TEXT("/");
	// Collected first and forgotten afterwards, because ForgetFile removes from Files, which this
	// loop is walking.
	TArray<FString> Gone;
	for (const TPair<FString, FAssetRegistryCachedFile>& Pair : Files)
	{
		const bool bInFolder = Pair.Key.StartsWith(RootPrefix, ESearchCase::CaseSensitive);
		if (bInFolder ? !Seen.Contains(Pair.Key) : bMapped && Pair.Value.bUsable && Pair.Value.PackageName.ToString().StartsWith(PackagePrefix))
		{
			Gone.Add(Pair.Key);
		}
	}
	for (const FString& Filename : Gone)
	{
		ForgetFile(Filename, Events);
	}
}

void FAssetRegistryImpl::ScanPathsSynchronous(const TArray<FString>& InPaths, bool bForceRescan, bool)
{
	FPendingEvents Events;
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		bScanning = true;
		for (const FString& Path : InPaths)
		{
			FString Folder;
			// Text that is both an existing directory and a valid long package name is taken as
			// the package name.
			if (FPaths::DirectoryExists(Path) && !FPackageName::IsValidLongPackageName(Path, true))
			{
				Folder = Path;
			}
			else if (!FPackageName::TryConvertLongPackageNameToFilename(Path.EndsWith(TEXT("/")) ? Path.LeftChop(1) : Path, Folder))
			{
				UE_LOG(LogAssetRegistry, Warning, TEXT("ScanPathsSynchronous: %s is under no mount point"), *Path);
				continue;
			}
			ScanFolder(Folder, bForceRescan, Events);
		}
		bScanning = false;
	}
	// Runs outside the lock's scope and after bScanning is cleared, so a listener that asks
	// IsLoadingAssets gets false.
	Broadcast(Events);
}

void FAssetRegistryImpl::ScanFilesSynchronous(const TArray<FString>& InFilePaths, bool bForceRescan)
{
	FPendingEvents Events;
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		bScanning = true;
		for (const FString& Path : InFilePaths)
		{
			FString Filename = Path;
			// The order of the tests matters. A path that is a file on disk stops the chain and
			// keeps Filename as given, while DoesPackageExist fills Filename when it finds the
			// package.
			if (FPackageName::IsValidLongPackageName(Path) && !FPaths::FileExists(Path) && !FPackageName::DoesPackageExist(Path, &Filename))
			{
				FString Base;
				if (FPackageName::TryConvertLongPackageNameToFilename(Path, Base))
				{
					// The name alone does not tell whether the lost package was an asset or a map,
					// so both are tried; ForgetFile ignores a file it has no record of.
					ForgetFile(Base + FPackageName::GetAssetPackageExtension(), Events);
					ForgetFile(Base + FPackageName::GetMapPackageExtension(), Events);
				}
				continue;
			}
			// Files is keyed by text, so the name is brought to one full, normalized form before
			// the lookup.
			Filename = FPaths::ConvertRelativePathToFull(Filename);
			FPaths::NormalizeFilename(Filename);
			ScanFile(Filename, bForceRescan, Events);
		}
		bScanning = false;
	}
	Broadcast(Events);
}

void FAssetRegistryImpl::SearchAllAssets(bool)
{
	TArray<FString> Roots;
	FPackageName::QueryRootContentPaths(Roots);
	ScanPathsSynchronous(Roots, false, false);
	// Set before the broadcast, so a listener already sees the search as done. A repeated search
	// skips folders scanned before but still broadcasts.
	bSearchedAll = true;
	FilesLoadedEvent.Broadcast();
}

// Paths go first, so a listener knows a folder before it hears of assets in it. Removals go before
// additions: when /Game/A moves from one mounted folder to another in a single scan, listeners
// drop the old asset and then gain the new one, rather than losing both.
void FAssetRegistryImpl::Broadcast(const FPendingEvents& Events)
{
	for (const FString& Path : Events.Paths)
	{
		PathAddedEvent.Broadcast(Path);
	}
	for (const FAssetData& Asset : Events.Removed)
	{
		AssetRemovedEvent.Broadcast(Asset);
	}
	for (const FAssetData& Asset : Events.Added)
	{
		AssetAddedEvent.Broadcast(Asset);
	}
	for (const FAssetData& Asset : Events.Updated)
	{
		AssetUpdatedEvent.Broadcast(Asset);
	}
}
