#pragma once

#include "CoreMinimal.h"
#include "ThumbnailRendering/ThumbnailRasterizer.h"

// The thumbnail rasteriser's variant for a level viewport: several meshes placed in the world, seen from a given
// camera, sharing one depth buffer with the editor's ground grid at Z = 0. Viewports are large and redrawn while
// the camera moves, so this draws one sample per pixel and lights each face flat.
namespace UE::StandIn::Thumbnails
{
	struct FSceneCamera
	{
		FVector3f Eye = FVector3f(0.0f);
		FVector3f Forward = FVector3f(1.0f, 0.0f, 0.0f);
		FVector3f Right = FVector3f(0.0f, 1.0f, 0.0f);
		FVector3f Up = FVector3f(0.0f, 0.0f, 1.0f);
		// Pixels per world unit at depth 1 (perspective), or per world unit (orthographic).
		float PixelScale = 1.0f;
		bool bPerspective = true;
		int32 Width = 0;
		int32 Height = 0;
	};

	// One mesh in the world: its vertices already placed by the actor's transform.
	struct FSceneMeshInstance
	{
		TArray<FVector3f> WorldPositions;
		// Three indices per triangle into WorldPositions; triangles naming a missing vertex are skipped.
		const TArray<uint32>* Indices = nullptr;
		FLinearColor BaseColor = FLinearColor(0.55f, 0.55f, 0.55f, 1.0f);
	};

	struct FSceneRenderSettings
	{
		bool bGroundGrid = true;
		// World units between grid lines; every MajorEvery-th line is drawn stronger.
		float GridSpacing = 100.0f;
		int32 MajorEvery = 10;
		// Without the editor's ground and sky, what no mesh covers is one flat fill of this colour (linear), as a
		// scene renderer clears to a view's background colour.
		bool bGroundAndSky = true;
		FLinearColor FlatBackground = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
	};

	// False (and an empty image) when the camera has no pixels.
	bool RenderScene(const FSceneCamera& Camera, const TArray<FSceneMeshInstance>& Meshes, const FSceneRenderSettings& Settings,
		FThumbnailImage& OutImage);
}
