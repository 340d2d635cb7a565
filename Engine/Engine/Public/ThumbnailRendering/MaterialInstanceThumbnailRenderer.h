#pragma once

#include "CoreMinimal.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"

// Materials and their instances, as a lit sphere: wrapped in the first texture the material samples (an instance's
// own base colour tints it), else in the material's base colour.
class UMaterialInstanceThumbnailRenderer : public UThumbnailRenderer
{
	DECLARE_STANDIN_CLASS(UMaterialInstanceThumbnailRenderer, UThumbnailRenderer)

public:
	bool RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels) override;
};
