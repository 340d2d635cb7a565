#pragma once

#include "CoreMinimal.h"

class FCanvas;
class FSceneViewFamily;

// The renderer module. The stand-in renders on the CPU, at once: when BeginRenderingViewFamily returns, the
// family's target holds the picture.
class IRendererModule
{
public:
	virtual ~IRendererModule() = default;

	// Flushes what the canvas has batched, then renders each view of the family into its rectangle of the canvas's
	// target: a flat fill of the view's background colour with the scene's meshes over it (no ground grid, no sky;
	// those are actors of a scene when a scene wants them). Logs and draws nothing for a family without scene or
	// target, or a target without pixels.
	virtual void BeginRenderingViewFamily(FCanvas* Canvas, FSceneViewFamily* ViewFamily) = 0;
};

IRendererModule& GetRendererModule();
