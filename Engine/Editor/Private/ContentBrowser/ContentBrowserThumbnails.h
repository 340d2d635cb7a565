#pragma once

#include "AssetRegistry/AssetData.h"
#include "CoreMinimal.h"
#include "UObject/StrongObjectPtr.h"

class FDeferredCleanupSlateBrush;
class UTexture2D;
struct FSlateBrush;

// The pictures of the Content Browser's tiles: the thumbnail stored in the asset's package, read when a tile
// first paints, else the type icon of the asset's class. Each asset's package is read once per cache; Forget
// drops what is known of an asset whose package changed.
class FContentBrowserThumbnails
{
public:
	const FSlateBrush* GetBrush(const FAssetData& Asset);
	// True once the asset's stored thumbnail has been read and was there.
	bool HasStoredThumbnail(const FAssetData& Asset) const;
	void Forget(const FAssetData& Asset);

private:
	struct FPicture
	{
		TStrongObjectPtr<UTexture2D> Texture;
		TSharedPtr<FDeferredCleanupSlateBrush> Brush;
	};

	static FPicture LoadStored(const FAssetData& Asset);
	static const FSlateBrush* TypeIcon(const FAssetData& Asset);

	TMap<FString, FPicture> Pictures;
};
