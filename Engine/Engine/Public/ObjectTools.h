#pragma once

#include "CoreMinimal.h"
#include "Misc/ObjectThumbnail.h"

class UObject;
class UPackage;
class FTextureRenderTargetResource;

namespace ObjectTools
{
	// Deletes the objects: each leaves the asset registry and the object system (its name is free again at once),
	// and the package file of every package left without an asset is deleted and the registry told. No dialog is
	// shown here, so bShowConfirmation changes nothing. Returns the number of objects deleted.
	int32 DeleteObjects(const TArray<UObject*>& ObjectsToDelete, bool bShowConfirmation = true);
}

namespace ThumbnailTools
{
	namespace EThumbnailTextureFlushMode
	{
		enum Type
		{
			// Textures are always resident on the CPU here, so both modes render the same picture.
			NeverFlush = 0,
			AlwaysFlush,
		};
	}

	// Renders the object's thumbnail at Width x Height through the thumbnail manager into OutThumbnail (BGRA, the
	// uncompressed picture; the compressed one is cleared). Without a renderer for the class, or when the renderer
	// has nothing to show, OutThumbnail is left empty and the reason logged. A render target resource is not drawn
	// into: the stand-in's render targets are the thumbnail's own pixels.
	void RenderThumbnail(UObject* InObject, const uint32 InImageWidth, const uint32 InImageHeight, EThumbnailTextureFlushMode::Type InFlushMode,
		FTextureRenderTargetResource* InTextureRenderTargetResource = nullptr, FObjectThumbnail* OutThumbnail = nullptr);

	// The thumbnail the object's package holds in memory (its thumbnail map); null when none.
	FObjectThumbnail* GetThumbnailForObject(UObject* InObject);
	// The in-memory thumbnail of an object by full name ("StaticMesh /Game/Meshes/SM_Rock.SM_Rock"), from the map of
	// its package when that package is loaded; null otherwise.
	FObjectThumbnail* FindCachedThumbnail(const FString& InFullName);
	// Stores a copy of the thumbnail in the package's thumbnail map under the full name (the package is then saved
	// with it) and returns the stored copy; a null thumbnail removes the entry and returns null.
	FObjectThumbnail* CacheThumbnail(const FString& ObjectFullName, FObjectThumbnail* Thumbnail, UPackage* DestPackage);
	// Fills the map with the thumbnails of the named objects: from memory when their package holds them, else from
	// the thumbnail table of their package files. True when every name was found.
	bool ConditionallyLoadThumbnailsForObjects(const TArray<FName>& InObjectFullNames, FThumbnailMap& InOutThumbnails);
	// Reads the thumbnails of the named objects (all when the set is empty) from a package file.
	bool LoadThumbnailsFromPackage(const FString& InPackageFileName, const TSet<FName>& InObjectFullNames, FThumbnailMap& InOutThumbnails);
}
