#pragma once

#include "CoreMinimal.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"

// A texture's picture scaled into the thumbnail (bilinear), keeping its aspect ratio.
class UTextureThumbnailRenderer : public UThumbnailRenderer
{
	DECLARE_STANDIN_CLASS(UTextureThumbnailRenderer, UThumbnailRenderer)

public:
	bool RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels) override;
};
