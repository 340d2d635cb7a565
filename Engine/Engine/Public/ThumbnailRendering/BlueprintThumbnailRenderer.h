#pragma once

#include "CoreMinimal.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"

// An actor Blueprint drawn from the static meshes of its components, where its construction scripts place them,
// each in the colour of its first material. A Blueprint without a visible component is not drawn here: the editor
// shows its class's icon instead.
class UBlueprintThumbnailRenderer : public UThumbnailRenderer
{
	DECLARE_STANDIN_CLASS(UBlueprintThumbnailRenderer, UThumbnailRenderer)

public:
	bool CanVisualizeAsset(UObject* Object) override;
	bool RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels) override;
};
