/*
 * Turns a package name or a file path into a UPackage in memory. LoadPackage resolves the request,
 * returns a usable package that already exists, and otherwise reads the file's bytes and parses
 * them into an FPackageFileInfo. That info then drives the rest: MakeExports creates objects from
 * its export table and AddThumbnails copies its stored images. PostLoad runs last, once the
 * package is filled and marked as loaded.
 */
#include "ObjectSystemPrivate.h"

#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "UObject/Package.h"
#include "UObject/PackageFileInfo.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// A valid long package name is tried first and is written to OutPackageName even when no file
	// exists for it. A file path that maps to no package name still succeeds, with OutPackageName
	// left empty; LoadPackage then takes the name stored in the file.
	bool ResolvePackageFile(const FString& NameOrFile, FString& OutPackageName, FString& OutFilename)
	{
		if (FPackageName::IsValidLongPackageName(NameOrFile, true))
		{
			OutPackageName = NameOrFile;
			return FPackageName::DoesPackageExist(NameOrFile, &OutFilename);
		}
		if (!FPaths::FileExists(NameOrFile))
		{
			return false;
		}
		OutFilename = NameOrFile;
		if (!FPackageName::TryConvertFilenameToLongPackageName(NameOrFile, OutPackageName))
		{
			OutPackageName.Reset();
		}
		return true;
	}

	// Either sign is enough: the flag, or the "Default__" name prefix when the flag is absent.
	bool IsClassDefaultExport(const FPackageFileExport& Export)
	{
		return (Export.ObjectFlags & RF_ClassDefaultObject) != 0 || Export.ObjectName.StartsWith(TEXT("Default__"));
	}

	// The class an export is made with: its own when the table knows it or it is a script class, else (a class
	// inside a package, such as a Blueprint's) Object.
	UClass* ClassOfExport(const FPackageFileExport& Export)
	{
		if (Export.ClassPath.StartsWith(TEXT("/Script/")))
		{
			if (UClass* Class = UE::StandIn::FindOrAddClassByPath(Export.ClassPath))
			{
				return Class;
			}
		}
		return UObject::StaticClass();
	}

	void AddThumbnails(UPackage* Package, const FPackageFileInfo& Info, const FString& PackageName)
	{
		for (const FPackageFileThumbnail& Stored : Info.Thumbnails)
		{
			FObjectThumbnail Thumbnail;
			// The stored height may be negative; its sign is dropped, so -256 becomes 256.
			Thumbnail.SetImageSize(Stored.Width, Stored.Height < 0 ? -Stored.Height : Stored.Height);
			Thumbnail.AccessCompressedImageData() = Stored.Bytes;
			Thumbnail.SetLoadedFromPackage(true);
			// The map key is the object's full name, for example "StaticMesh /Game/A.A".
			const FString FullName = Stored.ClassName + TEXT(" ") + PackageName + TEXT(".") + Stored.ObjectPath;
			Package->AccessThumbnailMap().Add(FName(*FullName), MoveTemp(Thumbnail));
		}
	}

	void MakeExports(UPackage* Package, const FPackageFileInfo& Info)
	{
		for (const FPackageFileExport& Export : Info.Exports)
		{
			// Keeps top-level objects that are assets or have a script class. A non-asset export
			// of class "/Game/BP.BP_C" is skipped, while an asset of that class is made as a plain
			// Object.
			if (Export.OuterIndex != 0 || IsClassDefaultExport(Export) || !(Export.bIsAsset || Export.ClassPath.StartsWith(TEXT("/Script/"))))
			{
				continue;
			}
			UObject* Object = UE::StandIn::StaticConstructObject(ClassOfExport(Export), Package, FName(*Export.ObjectName),
				RF_Public | RF_Standalone | RF_WasLoaded | RF_LoadCompleted);
			if (!Object)
			{
				continue;
			}
			for (const FPackageFileRegistryObject& Registry : Info.RegistryObjects)
			{
				if (Registry.ObjectPath.Equals(Export.ObjectName, ESearchCase::IgnoreCase))
				{
					UE::StandIn::SetLoadedRegistryTags(Object, Registry.Tags);
				}
			}
			if (Info.IsStandInPackage() && Export.bHasStandInData)
			{
				Object->LoadStandInData(Export.StandInData);
			}
		}
	}
}

UPackage* LoadPackage(UPackage* InOuter, const TCHAR* InLongPackageNameOrFilename, uint32 LoadFlags, FArchive*, const void*)
{
	const FString Requested = InLongPackageNameOrFilename ? FString(InLongPackageNameOrFilename) : FString();
	FString PackageName;
	FString Filename;
	// Quiet flags silence just the missing-package warning; read and version failures are logged
	// regardless.
	const bool bQuiet = (LoadFlags & (LOAD_NoWarn | LOAD_Quiet)) != 0;
	if (!ResolvePackageFile(Requested, PackageName, Filename))
	{
		// A package without a file may still exist in memory under the requested name.
		if (UPackage* InMemory = FindPackage(nullptr, *Requested))
		{
			return InMemory;
		}
		if (!bQuiet)
		{
			UE_LOG(LogUObjectGlobals, Warning, TEXT("LoadPackage: package %s does not exist"), *Requested);
		}
		return nullptr;
	}
	// An empty loaded path marks a package that did not come from a file, so there is nothing to
	// read for it. One with a path that is not fully loaded goes on to be read.
	if (UPackage* Existing = FindPackage(nullptr, *PackageName); Existing && (Existing->IsFullyLoaded() || Existing->GetLoadedPath().IsEmpty()))
	{
		return Existing;
	}
	TArray<uint8> Bytes;
	FPackageFileInfo Info;
	FString Error;
	if (!LoadPackageFileBytes(Filename, Bytes) || !ReadPackageFileInfo(Bytes, Info, Error))
	{
		UE_LOG(LogUObjectGlobals, Warning, TEXT("LoadPackage: cannot load %s (%s): %s"), *PackageName, *Filename, Error.IsEmpty() ? TEXT("cannot read the file") : *Error);
		return nullptr;
	}
	if (Info.IsNewerThanRunningEngine())
	{
		UE_LOG(LogUObjectGlobals, Warning, TEXT("LoadPackage: %s was saved by a newer engine (%s, file version %d) than the running 5.3 and is not loaded"),
			*PackageName, *Info.GetSavedBy(), Info.Summary.FileVersionUE5);
		return nullptr;
	}
	if (PackageName.IsEmpty())
	{
		PackageName = Info.PackageName;
	}
	Info.SetPackageName(PackageName);
	// Taken after the file is read and parsed, so that slow work does not hold up other threads.
	// It stays held through PostLoad, and being recursive it lets this thread lock it again.
	std::lock_guard<std::recursive_mutex> Lock(UE::StandIn::ObjectSystem::GetMutex());
	UPackage* Package = CreatePackage(*PackageName);
	if (!Package)
	{
		// An object not yet collected (a package marked as garbage) still holds the name.
		UE_LOG(LogUObjectGlobals, Warning, TEXT("LoadPackage: cannot load %s (%s): another object still holds the package name"), *PackageName, *Filename);
		return nullptr;
	}
	Package->SetLoadedPath(Filename);
	Package->ClearFlags(RF_NoFlags);
	MakeExports(Package, Info);
	AddThumbnails(Package, Info, PackageName);
	// Must precede PostLoad: an object that asks for this same package from there then gets it
	// back from the check above instead of starting a second load.
	Package->MarkAsFullyLoaded();
	Package->SetDirtyFlag(false);
	for (UObject* Object : Package->GetTopLevelObjects())
	{
		Object->PostLoad();
	}
	return Package;
}
