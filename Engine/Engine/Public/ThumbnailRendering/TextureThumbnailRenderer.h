#pragma once

#include "CoreMinimal.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"

// A texture's picture scaled into the thumbnail (bilinear), keeping its aspect ratio, over a checkerboard that shows
// through its alpha and around a picture that is not square.
class UTextureThumbnailRenderer : public UThumbnailRenderer
{
	DECLARE_STANDIN_CLASS(UTextureThumbnailRenderer, UThumbnailRenderer)

public:
	bool RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels) override;
};
