#pragma once

#include "CoreMinimal.h"

class AActor;
class FSceneView;
class UWorld;

namespace UE::StandIn
{
	// Draws on the CPU what the engine's renderer would show of the world in the view: every static mesh actor of
	// the persistent level (transient ones, such as drop previews, included) in its first material's colour, and
	// the ground grid when the view family's show flags ask for it. OutPixels holds the view rectangle's pixels,
	// rows from the top, sRGB, opaque. False when the view has no pixels.
	bool RenderWorldView(const UWorld* World, const FSceneView& View, TArray<FColor>& OutPixels);
	// The same with the given actors drawn highlighted (the editor's selection).
	bool RenderWorldView(const UWorld* World, const FSceneView& View, const TArray<const AActor*>& HighlightedActors, TArray<FColor>& OutPixels);
	// What the renderer module draws for a view of a scene: the world's static mesh actors over a flat fill of the
	// background colour (linear), without the editor's ground and sky. False when the view has no pixels.
	bool RenderSceneView(const UWorld* World, const FSceneView& View, const FLinearColor& BackgroundColor, TArray<FColor>& OutPixels);
}
