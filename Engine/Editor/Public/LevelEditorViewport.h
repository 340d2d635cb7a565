#pragma once

#include "CoreMinimal.h"
#include "EditorViewportClient.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class SLevelViewport;
class UActorFactory;
class UObject;

// The client of a level editor viewport: the editor world seen through one camera, and the placing of dropped
// assets. Clients list themselves with the editor (UEditorEngine::GetLevelViewportClients) while they live.
class FLevelEditorViewportClient : public FEditorViewportClient
{
public:
	explicit FLevelEditorViewportClient(const TSharedPtr<SLevelViewport>& InLevelViewport = nullptr);
	~FLevelEditorViewportClient() override;

	// The editor world.
	UWorld* GetWorld() const override;

	// Places actors for the objects at a viewport pixel: a static mesh becomes a static mesh actor, a Blueprint an
	// actor of its generated class, each standing on the surface traced under the pixel (snapped to the grid).
	// Materials, textures and other assets place nothing. With bCreateDropPreview the actors are transient
	// previews kept by this client; with bSelectActors the new actors become the selection. True when at least
	// one actor was placed. bOnlyDropOnTarget places nothing (the stand-in applies no asset onto an actor).
	virtual bool DropObjectsAtCoordinates(int32 MouseX, int32 MouseY, const TArray<UObject*>& DroppedObjects, TArray<AActor*>& OutNewActors,
		bool bOnlyDropOnTarget = false, bool bCreateDropPreview = false, bool bSelectActors = true, UActorFactory* FactoryToUse = nullptr);
	// Moves the drop previews under the pixel, making them first when there are none.
	bool UpdateDropPreviewActors(int32 MouseX, int32 MouseY, const TArray<UObject*>& DroppedObjects, bool& out_bDroppedObjectsVisible,
		UActorFactory* FactoryToUse = nullptr);
	bool HasDropPreviewActors() const;
	void DestroyDropPreviewActors();

	// Makes this the current level editing viewport (GCurrentLevelEditingViewportClient).
	void SetCurrentViewport();
	// Hovering or focusing the viewport makes it the current one.
	void MouseEnter(FViewport* InViewport, int32 X, int32 Y) override;
	void ReceivedFocus(FViewport* InViewport) override;
	TSharedPtr<SLevelViewport> GetLevelViewport() const { return LevelViewport.Pin(); }
	// A left click selects the actor under the pixel (or nothing); a right click selects it unless it is selected
	// already and opens the viewport's actor context menu.
	void ProcessClick(FSceneView& View, HHitProxy* HitProxy, FKey Key, EInputEvent Event, uint32 HitX, uint32 HitY) override;
	// The selected actors of this client's world.
	TArray<const AActor*> GetHighlightedActors() const override;
	// The actor whose surface is the first the ray under the pixel meets, or null.
	AActor* GetActorUnderPixel(const FSceneView& View, int32 X, int32 Y) const;

	// The world location where an actor whose mesh has these local bounds stands on the surface under the pixel;
	// false when nothing is under it.
	bool GetPlacementLocation(int32 MouseX, int32 MouseY, const FBox& LocalBounds, FVector& OutLocation);

private:
	// Spawns the actor one object places under the pixel (a transient preview when asked); null when the object
	// places none or nothing is under the pixel.
	AActor* PlaceObject(UObject* Object, int32 MouseX, int32 MouseY, bool bPreview);

	TWeakPtr<SLevelViewport> LevelViewport;
	TArray<TWeakObjectPtr<AActor>> DropPreviewActors;
	// The objects the previews were made for: other objects make new previews.
	TArray<TWeakObjectPtr<UObject>> DropPreviewObjects;
};

// The level viewport last hovered or focused; null when none is open.
extern FLevelEditorViewportClient* GCurrentLevelEditingViewportClient;
