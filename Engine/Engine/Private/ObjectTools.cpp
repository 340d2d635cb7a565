/*
 * Handles asset thumbnails and asset deletion. Thumbnails are rendered through the renderer
 * registered for an object, kept in a map on the object's package under the object's full name,
 * and read from package files when memory does not have them. Deletion announces each object to
 * the asset registry, moves it into the transient package as garbage, and then removes any package
 * left without assets, including its files. In both halves names matter: they are the thumbnail
 * keys, and they must be read before an object is renamed.
 */
#include "ObjectTools.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"
#include "UObject/Package.h"
#include "UObject/StandInPackageWriter.h"
#include "UObject/UObjectGlobals.h"

#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogThumbnailTools, Log, All);
DEFINE_LOG_CATEGORY_STATIC(LogObjectTools, Log, All);

namespace
{
	// "StaticMesh /Game/Meshes/SM_Rock.SM_Rock" -> "/Game/Meshes/SM_Rock"; empty when the name has no path.
	FString PackageNameOfFullName(const FString& FullName)
	{
		int32 Space = INDEX_NONE;
		if (!FullName.FindChar(TEXT(' '), Space))
		{
			return FString();
		}
		// The text after the first space is the object path; the class name before it plays no
		// part in finding the package.
		return FPackageName::ObjectPathToPackageName(FullName.Mid(Space + 1));
	}
}

namespace ThumbnailTools
{
	// Draws the object and stores the result in OutThumbnail. Without a renderer, or when nothing
	// was drawn, the thumbnail is left unchanged. OutThumbnail may be null, in which case the
	// drawing is done and its pixels are dropped.
	void RenderThumbnail(UObject* InObject, const uint32 InImageWidth, const uint32 InImageHeight, EThumbnailTextureFlushMode::Type InFlushMode,
		FTextureRenderTargetResource* InTextureRenderTargetResource, FObjectThumbnail* OutThumbnail)
	{
		if (!InObject || InImageWidth == 0 || InImageHeight == 0)
		{
			return;
		}
		FThumbnailRenderingInfo* Info = UThumbnailManager::Get().GetRenderingInfo(InObject);
		if (!Info || !Info->Renderer)
		{
			UE_LOG(LogThumbnailTools, Log, TEXT("No thumbnail renderer for %s"), *InObject->GetFullName());
			return;
		}
		TArray<FColor> Pixels;
		if (!Info->Renderer->RenderPixels(InObject, InImageWidth, InImageHeight, Pixels))
		{
			UE_LOG(LogThumbnailTools, Log, TEXT("%s drew nothing for %s"), *Info->RendererClassName, *InObject->GetFullName());
			return;
		}
		if (OutThumbnail)
		{
			OutThumbnail->SetImageSize((int32)InImageWidth, (int32)InImageHeight);
			TArray<uint8>& Bytes = OutThumbnail->AccessImageData();
			Bytes.SetNumUninitialized(Pixels.Num() * 4);
			// Copies the colours as raw memory, four bytes per pixel, so the thumbnail holds them
			// in FColor's own byte order.
			std::memcpy(Bytes.GetData(), Pixels.GetData(), Bytes.Num());
			// Compressed bytes from an earlier picture would no longer match the new image.
			OutThumbnail->AccessCompressedImageData().Reset();
		}
	}

	FObjectThumbnail* GetThumbnailForObject(UObject* InObject)
	{
		UPackage* Package = InObject ? InObject->GetOutermost() : nullptr;
		// A package without a thumbnail map counts as a miss.
		if (!Package || !Package->HasThumbnailMap())
		{
			return nullptr;
		}
		return Package->AccessThumbnailMap().Find(FName(*InObject->GetFullName()));
	}

	// Same lookup as GetThumbnailForObject, starting from a name. FindPackage only sees packages
	// already in memory, so nothing is loaded. The pointer refers to an entry in the package's map
	// and may become invalid when that map changes.
	FObjectThumbnail* FindCachedThumbnail(const FString& InFullName)
	{
		const FString PackageName = PackageNameOfFullName(InFullName);
		UPackage* Package = PackageName.IsEmpty() ? nullptr : FindPackage(nullptr, *PackageName);
		if (!Package || !Package->HasThumbnailMap())
		{
			return nullptr;
		}
		return Package->AccessThumbnailMap().Find(FName(*InFullName));
	}

	FObjectThumbnail* CacheThumbnail(const FString& ObjectFullName, FObjectThumbnail* Thumbnail, UPackage* DestPackage)
	{
		if (!DestPackage)
		{
			return nullptr;
		}
		const FName Key(*ObjectFullName);
		// A null thumbnail means "forget this one": the entry is removed if the package has a map,
		// and null is returned.
		if (!Thumbnail)
		{
			if (DestPackage->HasThumbnailMap())
			{
				DestPackage->AccessThumbnailMap().Remove(Key);
			}
			return nullptr;
		}
		// The map stores its own copy, so the caller keeps its thumbnail. The result points at
		// that copy, and later additions to the map can move it.
		return &DestPackage->AccessThumbnailMap().Add(Key, *Thumbnail);
	}

	bool LoadThumbnailsFromPackage(const FString& InPackageFileName, const TSet<FName>& InObjectFullNames, FThumbnailMap& InOutThumbnails)
	{
		TArray<FName> Names;
		for (const FName& Name : InObjectFullNames)
		{
			Names.Add(Name);
		}
		return UE::StandIn::LoadThumbnailsFromPackageFile(InPackageFileName, Names, InOutThumbnails);
	}

	// Takes thumbnails from memory first and then from package files. Returns true only if each
	// requested name ends up in the map, including names the caller had already put there.
	bool ConditionallyLoadThumbnailsForObjects(const TArray<FName>& InObjectFullNames, FThumbnailMap& InOutThumbnails)
	{
		// Names whose package does not hold them in memory, grouped by package so each file is read once.
		TMap<FString, TArray<FName>> NamesByPackage;
		for (const FName& FullName : InObjectFullNames)
		{
			if (const FObjectThumbnail* Cached = FindCachedThumbnail(FullName.ToString()))
			{
				InOutThumbnails.Add(FullName, *Cached);
				continue;
			}
			const FString PackageName = PackageNameOfFullName(FullName.ToString());
			// A name without a path cannot be tied to a file. It is skipped here and makes the
			// final check fail unless the caller supplied its thumbnail.
			if (!PackageName.IsEmpty())
			{
				NamesByPackage.FindOrAdd(PackageName).Add(FullName);
			}
		}
		for (const TPair<FString, TArray<FName>>& Group : NamesByPackage)
		{
			FString Filename;
			if (!FPackageName::DoesPackageExist(Group.Key, &Filename))
			{
				UE_LOG(LogThumbnailTools, Verbose, TEXT("No package file for %s: no stored thumbnails"), *Group.Key);
				// A missing file does not stop the other groups from loading.
				continue;
			}
			UE::StandIn::LoadThumbnailsFromPackageFile(Filename, Group.Value, InOutThumbnails);
		}
		for (const FName& FullName : InObjectFullNames)
		{
			if (!InOutThumbnails.Contains(FullName))
			{
				return false;
			}
		}
		return true;
	}
}

namespace
{
	// Moves the object out of its path into the transient package and marks it garbage, so nothing finds it by
	// its old name and a new object may take that name.
	void RetireObject(UObject* Object, const TCHAR* BaseName)
	{
		const FName Retired = MakeUniqueObjectName(GetTransientPackage(), Object->GetClass(), FName(BaseName));
		// Standalone objects are kept alive by the garbage collector, so the flag must go before
		// the object can be collected.
		Object->ClearFlags(RF_Public | RF_Standalone);
		Object->Rename(*Retired.ToString(), GetTransientPackage());
		Object->MarkAsGarbage();
	}

	// Innermost first: an object's path is made from its outers, which must still stand while it moves.
	void RetireInnerObjects(const UObject* Outer)
	{
		// The list is taken before anything moves, because each rename changes the outer. Walking
		// it backwards relies on outers being listed before the objects inside them.
		TArray<UObject*> Inner = GetObjectsWithOuter(Outer, true);
		for (int32 Index = Inner.Num() - 1; Index >= 0; --Index)
		{
			RetireObject(Inner[Index], TEXT("DeletedObject"));
		}
	}

	bool PackageHoldsAsset(const UPackage* Package)
	{
		for (UObject* Object : GetObjectsWithOuter(Package, false))
		{
			// Looks at direct children only, and skips garbage so that an object already deleted
			// does not keep its package alive.
			if (Object && !Object->IsGarbage() && Object->IsAsset())
			{
				return true;
			}
		}
		return false;
	}

	void DeleteEmptyPackage(UPackage* Package)
	{
		// The name is copied first: RetireObject renames the package, and the file paths below
		// need the old name. The registry is told before the rename for the same reason.
		const FString PackageName = Package->GetName();
		FAssetRegistryModule::PackageDeleted(Package);
		RetireInnerObjects(Package);
		RetireObject(Package, TEXT("DeletedPackage"));
		FString FileName;
		// The package may be stored as an asset or as a map, so both extensions are tried, and one
		// without a header file on disk is skipped.
		for (const FString& Extension : {FPackageName::GetAssetPackageExtension(), FPackageName::GetMapPackageExtension()})
		{
			if (!FPackageName::TryConvertLongPackageNameToFilename(PackageName, FileName, Extension) || !FPaths::FileExists(FileName))
			{
				continue;
			}
			// A split package's exports go with its header.
			for (const FString& File : {UE::StandIn::GetExportsCompanionFilename(FileName), FileName})
			{
				// The existence test is repeated because an unsplit package has no exports file.
				// The flags accept a missing file, remove read-only files and keep the file
				// manager quiet; a failure is logged here and the loop goes on.
				if (FPaths::FileExists(File) && !IFileManager::Get().Delete(*File, false, true, true))
				{
					UE_LOG(LogObjectTools, Error, TEXT("Could not delete the package file %s"), *File);
				}
			}
		}
	}
}

namespace ObjectTools
{
	// Works in two passes: first all objects are retired, then each touched package is tested
	// once. A package with two assets is therefore removed only if both were deleted. The result
	// counts the objects retired directly, without their inner objects or packages.
	int32 DeleteObjects(const TArray<UObject*>& ObjectsToDelete, bool bShowConfirmation)
	{
		TArray<UPackage*> Packages;
		int32 Deleted = 0;
		for (UObject* Object : ObjectsToDelete)
		{
			// The garbage test also handles duplicates: an object listed twice, or one already
			// retired along with its outer, is counted once at most. Packages passed in directly
			// are ignored.
			if (!Object || Object->IsGarbage() || Object->IsA(UPackage::StaticClass()))
			{
				continue;
			}
			// The package must be noted before RetireObject, after which the outermost object is
			// the transient package.
			if (UPackage* Package = Object->GetOutermost(); Package && Package != GetTransientPackage())
			{
				Packages.AddUnique(Package);
			}
			FAssetRegistryModule::AssetDeleted(Object);
			RetireInnerObjects(Object);
			RetireObject(Object, TEXT("DeletedObject"));
			++Deleted;
		}
		for (UPackage* Package : Packages)
		{
			if (!PackageHoldsAsset(Package))
			{
				DeleteEmptyPackage(Package);
			}
		}
		return Deleted;
	}
}
