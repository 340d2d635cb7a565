#pragma once

#include "CoreMinimal.h"
#include "ThumbnailRendering/ThumbnailRenderer.h"

// A thumbnail renderer whose output a test decides: it runs the hook (which may also advance the clock or delete
// an entry, as a slow or racing render would) and draws what the hook gives.
class UTestHookRenderer : public UThumbnailRenderer
{
	DECLARE_STANDIN_CLASS(UTestHookRenderer, UThumbnailRenderer)

public:
	using FHook = TFunction<bool(uint32 Width, uint32 Height, TArray<FColor>& OutPixels)>;
	static FHook& Hook();

	bool RenderPixels(UObject* Object, uint32 Width, uint32 Height, TArray<FColor>& OutPixels) override;
};

// Draws static meshes with the hook while alive, then gives them their standard renderer back.
class FScopedMeshRendererHook
{
public:
	explicit FScopedMeshRendererHook(UTestHookRenderer::FHook InHook);
	~FScopedMeshRendererHook();
};

// A disc on a transparent background: what a successful render of a small subject looks like.
bool DrawTestDisc(uint32 Width, uint32 Height, TArray<FColor>& OutPixels);

// A render whose data is never ready: the renderer draws nothing.
bool DrawNothing(uint32 Width, uint32 Height, TArray<FColor>& OutPixels);
