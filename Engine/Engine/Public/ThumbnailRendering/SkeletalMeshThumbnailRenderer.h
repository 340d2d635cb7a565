#pragma once

#include "CoreMinimal.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"

// A skeletal mesh's first level of detail in its reference pose, lit and shaded.
class USkeletalMeshThumbnailRenderer : public UThumbnailRenderer
{
	DECLARE_STANDIN_CLASS(USkeletalMeshThumbnailRenderer, UThumbnailRenderer)

public:
	bool RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels) override;
};
