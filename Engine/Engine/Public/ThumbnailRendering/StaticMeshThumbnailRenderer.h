#pragma once

#include "CoreMinimal.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"

// A static mesh's first level of detail, lit and shaded in the colour of its first material.
class UStaticMeshThumbnailRenderer : public UThumbnailRenderer
{
	DECLARE_STANDIN_CLASS(UStaticMeshThumbnailRenderer, UThumbnailRenderer)

public:
	bool RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels) override;
};
