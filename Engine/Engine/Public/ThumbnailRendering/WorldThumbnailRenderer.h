#pragma once

#include "CoreMinimal.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"

// A map seen from above at an angle: the static meshes of its level's actors where the level places them (a
// Blueprint actor's as its construction scripts made them), each in the colour of its first material, framed
// together. A map without a visible actor is not drawn here: the editor shows its class's icon instead.
class UWorldThumbnailRenderer : public UThumbnailRenderer
{
	DECLARE_STANDIN_CLASS(UWorldThumbnailRenderer, UThumbnailRenderer)

public:
	bool CanVisualizeAsset(UObject* Object) override;
	bool RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels) override;
};
