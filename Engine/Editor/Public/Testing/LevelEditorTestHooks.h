#pragma once

#include "CoreMinimal.h"
#include "Framework/MultiBox/MultiBoxExtender.h"
#include "Math/IntPoint.h"

class AActor;

// Test-only: the level viewport's context menu as a right click over the given actors would build it.
namespace UE::StandIn::Testing
{
	// The extender of every bound level-viewport extender, in list order; empty when the module is not loaded.
	TArray<TSharedRef<FExtender>> BuildLevelViewportContextMenuExtenders(const TArray<AActor*>& SelectedActors);
	// The same over the editor's selected actors (GEditor->GetSelectedActors()), as a right click in the viewport
	// passes them; no actors without the editor engine.
	TArray<TSharedRef<FExtender>> BuildLevelViewportContextMenuExtenders();
}

class FLevelEditorViewportClient;
class FSceneViewport;

// Test-only: level viewports without the host's level editor tab, and a refusing drop.
namespace UE::StandIn::Testing
{
	// A level viewport client (listed with the editor like the tab's) with a scene viewport of Size pixels whose
	// widget geometry lies at WindowPosition (scale 1), its camera at the location and rotation. Orthographic
	// clients look along the rotation too, OrthoZoom setting their scale. Released (client first) when the last
	// copy goes.
	struct FTestLevelViewport
	{
		~FTestLevelViewport();
		TSharedPtr<FLevelEditorViewportClient> Client;
		TSharedPtr<FSceneViewport> Viewport;
	};
	TSharedRef<FTestLevelViewport> MakeTestLevelViewport(const FIntPoint& Size, const FVector& CameraLocation, const FRotator& CameraRotation,
		const FVector2D& WindowPosition = FVector2D(0.0, 0.0), bool bPerspective = true, float OrthoZoom = 10000.0f);
	// The next FLevelEditorViewportClient::DropObjectsAtCoordinates places nothing and returns false (as a drop the
	// viewport refuses).
	void FailNextDropObjectsAtCoordinates();
	// Whether a refusal is still pending (and clears it when asked to).
	bool ConsumeDropFailure();
}
