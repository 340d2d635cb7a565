#pragma once

#include "AssetRegistry/AssetData.h"
#include "CoreMinimal.h"
#include "UObject/StrongObjectPtr.h"

class FAssetThumbnail;
class FDeferredCleanupSlateBrush;
class UTexture2D;
struct FSlateBrush;

// The pictures of the Content Browser's tiles: the thumbnail stored in the asset's package, read when a tile
// first paints; else, for a class that a thumbnail renderer draws, the picture the editor's shared thumbnail pool
// renders (the type icon until it is there, and for good when the renderer has nothing to draw); else the type icon
// of the asset's class. Each asset's package is read once per cache; Forget drops what is known of an asset whose
// package changed, and has its rendered picture drawn again.
class FContentBrowserThumbnails
{
public:
	explicit FContentBrowserThumbnails(uint32 InRenderedSize = 72) : RenderedSize(InRenderedSize) {}

	const FSlateBrush* GetBrush(const FAssetData& Asset);
	// True once the asset's stored thumbnail has been read and was there.
	bool HasStoredThumbnail(const FAssetData& Asset) const;
	void Forget(const FAssetData& Asset);

private:
	struct FPicture
	{
		TStrongObjectPtr<UTexture2D> Texture;
		TSharedPtr<FDeferredCleanupSlateBrush> Brush;
		// Asked of the shared pool when the package stores no picture.
		TSharedPtr<FAssetThumbnail> Rendered;
	};

	static FPicture LoadStored(const FAssetData& Asset);
	static const FSlateBrush* TypeIcon(const FAssetData& Asset);
	void RequestRendered(const FAssetData& Asset, FPicture& Picture) const;

	uint32 RenderedSize;
	TMap<FString, FPicture> Pictures;
};
