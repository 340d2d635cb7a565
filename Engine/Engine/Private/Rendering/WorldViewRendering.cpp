/*
 * Turns a world and a view into pixels through the software scene rasterizer. MakeCamera copies
 * the view's axes and scale, CollectMeshes gathers static mesh instances in world space, and
 * RenderScene draws them. RenderWorldView can tint highlighted actors and leaves the ground and
 * sky setting at its default, while RenderSceneView uses a flat background without either. Both
 * empty the output first, so it stays empty on failure.
 */
#include "StandIn/WorldViewRendering.h"

#include "Components/StaticMeshComponent.h"
#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Materials/MaterialInterface.h"
#include "SceneView.h"
#include "ThumbnailRendering/SceneRasterizer.h"

namespace
{
	using namespace UE::StandIn::Thumbnails;

	// The grey of the engine's default material, for meshes without one.
	const FLinearColor DefaultSurfaceColor(0.55f, 0.55f, 0.55f, 1.0f);
	// Selected actors take on the editor's selection orange.
	const FLinearColor HighlightColor(1.0f, 0.42f, 0.02f, 1.0f);
	constexpr float HighlightAmount = 0.65f;

	FSceneCamera MakeCamera(const FSceneView& View)
	{
		FSceneCamera Camera;
		Camera.Eye = FVector3f(View.ViewLocation);
		Camera.Forward = FVector3f(View.GetViewDirection());
		Camera.Right = FVector3f(View.GetViewRight());
		Camera.Up = FVector3f(View.GetViewUp());
		// The scale is taken from the view rather than recomputed from its FOV, so the picture
		// agrees with WorldToPixel and picking through the same view.
		Camera.PixelScale = (float)View.GetPixelScale();
		Camera.bPerspective = View.IsPerspectiveProjection();
		Camera.Width = View.UnscaledViewRect.Width();
		Camera.Height = View.UnscaledViewRect.Height();
		return Camera;
	}

	void AddComponent(const UStaticMeshComponent& Component, bool bHighlighted, TArray<FSceneMeshInstance>& OutMeshes)
	{
		const UStaticMesh* Mesh = Component.GetStaticMesh();
		const FStaticMeshRenderData* RenderData = Mesh ? Mesh->GetRenderData() : nullptr;
		// A component without a mesh or without LODs adds no instance, so the list can be shorter
		// than the number of components.
		if (!RenderData || RenderData->LODResources.Num() == 0)
		{
			return;
		}
		const FStaticMeshLODResources& LOD = RenderData->LODResources[0];
		const FTransform& Transform = Component.GetComponentTransform();
		FSceneMeshInstance& Instance = OutMeshes.AddDefaulted_GetRef();
		Instance.WorldPositions.Reserve(LOD.Positions.Num());
		for (const FVector3f& Position : LOD.Positions)
		{
			// Positions are transformed here on the CPU, because the rasterizer receives world
			// positions and no matrix.
			Instance.WorldPositions.Add(FVector3f(Transform.TransformPosition(FVector(Position))));
		}
		// The indices are borrowed from the mesh's render data, not copied, so the mesh must stay
		// unchanged until RenderScene has returned.
		Instance.Indices = &LOD.Indices;
		// Slot 0 colours the whole mesh, whatever other material slots it has.
		const UMaterialInterface* Material = Component.GetMaterial(0);
		Instance.BaseColor = Material ? Material->GetBaseColor() : DefaultSurfaceColor;
		if (bHighlighted)
		{
			// The default grey's red channel goes from 0.55 to 0.55 + 0.65 * (1.0 - 0.55) =
			// 0.8425, so some of the material's own colour still shows.
			Instance.BaseColor = FMath::Lerp(Instance.BaseColor, HighlightColor, HighlightAmount);
		}
	}

	TArray<FSceneMeshInstance> CollectMeshes(const UWorld* World, const TArray<const AActor*>& Highlighted = {})
	{
		TArray<FSceneMeshInstance> Meshes;
		if (!World || !World->PersistentLevel)
		{
			return Meshes;
		}
		// Actors are taken from the persistent level alone.
		for (const AActor* Actor : World->PersistentLevel->Actors)
		{
			if (!IsValid(Actor) || Actor->IsActorBeingDestroyed())
			{
				continue;
			}
			TArray<UStaticMeshComponent*> Components;
			Actor->GetComponents(Components);
			for (const UStaticMeshComponent* Component : Components)
			{
				AddComponent(*Component, Highlighted.Contains(Actor), Meshes);
			}
		}
		return Meshes;
	}
}

namespace UE::StandIn
{
	bool RenderWorldView(const UWorld* World, const FSceneView& View, TArray<FColor>& OutPixels)
	{
		return RenderWorldView(World, View, {}, OutPixels);
	}

	bool RenderWorldView(const UWorld* World, const FSceneView& View, const TArray<const AActor*>& HighlightedActors, TArray<FColor>& OutPixels)
	{
		OutPixels.Reset();
		// A view without a family has no show flags and draws both meshes and grid.
		const bool bShowMeshes = !View.Family || View.Family->EngineShowFlags.StaticMeshes;
		FSceneRenderSettings Settings;
		Settings.bGroundGrid = !View.Family || View.Family->EngineShowFlags.Grid;
		FThumbnailImage Image;
		if (!RenderScene(MakeCamera(View), bShowMeshes ? CollectMeshes(World, HighlightedActors) : TArray<FSceneMeshInstance>(), Settings, Image))
		{
			return false;
		}
		OutPixels = MoveTemp(Image.Pixels);
		return true;
	}

	bool RenderSceneView(const UWorld* World, const FSceneView& View, const FLinearColor& BackgroundColor, TArray<FColor>& OutPixels)
	{
		OutPixels.Reset();
		const bool bShowMeshes = !View.Family || View.Family->EngineShowFlags.StaticMeshes;
		FSceneRenderSettings Settings;
		// The family's Grid flag has no effect on this path.
		Settings.bGroundGrid = false;
		Settings.bGroundAndSky = false;
		Settings.FlatBackground = BackgroundColor;
		FThumbnailImage Image;
		if (!RenderScene(MakeCamera(View), bShowMeshes ? CollectMeshes(World) : TArray<FSceneMeshInstance>(), Settings, Image))
		{
			return false;
		}
		OutPixels = MoveTemp(Image.Pixels);
		return true;
	}
}
