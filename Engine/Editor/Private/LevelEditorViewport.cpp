/*
 * Lets the user drop objects into a level viewport and select actors by clicking. Both turn a
 * pixel into a ray through the scene view and trace it against the visibility channel. While a
 * drag goes on, UpdateDropPreviewActors creates preview actors through DropObjectsAtCoordinates
 * and then only moves them; DropPreviewActors and DropPreviewObjects remember them and their
 * sources until DestroyDropPreviewActors clears both. A call to DropObjectsAtCoordinates without
 * the preview flag places lasting actors and does not remove the previews itself.
 */
#include "LevelEditorViewport.h"

#include "CollisionQueryParams.h"
#include "Components/StaticMeshComponent.h"
#include "Editor.h"
#include "Engine/Blueprint.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "SceneView.h"
#include "SLevelViewport.h"
#include "InputCoreTypes.h"
#include "Selection.h"
#include "SnappingUtils.h"
#include "Testing/LevelEditorTestHooks.h"

DEFINE_LOG_CATEGORY_STATIC(LogLevelEditorViewport, Log, All);

FLevelEditorViewportClient* GCurrentLevelEditingViewportClient = nullptr;

namespace
{
	// How far a placement trace reaches from the camera.
	constexpr double PlacementTraceLength = 1000000.0;

	// The distance from the pivot to the side of the bounds that faces away from the normal: moving the pivot
	// that far along the normal puts that side on the surface.
	double SupportDistance(const FBox& LocalBounds, const FVector& Normal)
	{
		// Starting at zero means the pivot is never pushed into the surface. For an upward normal,
		// bounds from -50 to 50 in Z give 50, and bounds from 20 to 100 give 0 rather than -20.
		double Distance = 0.0;
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			// The three low bits of Corner choose between Max and Min on X, Y and Z: corner 5 is
			// Max.X, Min.Y, Max.Z.
			const FVector Point((Corner & 1) ? LocalBounds.Max.X : LocalBounds.Min.X, (Corner & 2) ? LocalBounds.Max.Y : LocalBounds.Min.Y,
				(Corner & 4) ? LocalBounds.Max.Z : LocalBounds.Min.Z);
			Distance = FMath::Max(Distance, -(Point | Normal));
		}
		return Distance;
	}

	// The class an object places and the bounds its actor will have; null for objects that place no actor.
	UClass* GetPlacedClass(UObject* Object, FBox& OutBounds)
	{
		// A Blueprint leaves this point in place, which gives a support distance of zero;
		// PlaceObject corrects the position after spawning.
		OutBounds = FBox(FVector(0, 0, 0), FVector(0, 0, 0));
		if (const UStaticMesh* Mesh = Cast<UStaticMesh>(Object))
		{
			OutBounds = Mesh->GetBoundingBox();
			return AStaticMeshActor::StaticClass();
		}
		if (const UBlueprint* Blueprint = Cast<UBlueprint>(Object))
		{
			UClass* Generated = Blueprint->GeneratedClass;
			if (!Generated || !Generated->IsChildOf(AActor::StaticClass()))
			{
				UE_LOG(LogLevelEditorViewport, Warning, TEXT("%s cannot be placed: it has no generated actor class"), *Blueprint->GetPathName());
				return nullptr;
			}
			return Generated;
		}
		return nullptr;
	}

	void MakePreview(AActor* Actor)
	{
		// Without collision the preview cannot catch the traces that position it. Otherwise each
		// mouse move could hit the preview itself instead of the surface behind it.
		Actor->SetActorEnableCollision(false);
		TArray<UPrimitiveComponent*> Components;
		Actor->GetComponents(Components);
		for (UPrimitiveComponent* Component : Components)
		{
			Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
			Component->SetMobility(EComponentMobility::Movable);
		}
	}

	// The local bounds of what an actor shows (the union of its static meshes' boxes where its components place
	// them; a point when it has none).
	FBox GetActorLocalBounds(const AActor* Actor)
	{
		// The box starts out invalid, so the first corner added defines it and the actor's origin
		// is not drawn into the bounds.
		FBox Bounds(ForceInit);
		const FTransform WorldToActor = Actor->GetActorTransform().Inverse();
		TArray<UStaticMeshComponent*> Components;
		Actor->GetComponents(Components);
		for (const UStaticMeshComponent* Component : Components)
		{
			const UStaticMesh* Mesh = Component->GetStaticMesh();
			if (!Mesh)
			{
				continue;
			}
			const FBox Box = Mesh->GetBoundingBox();
			// Transforms apply from left to right: component to world, then world to actor. All
			// eight corners are needed because under a rotation the transformed Min and Max alone
			// need not span the box.
			const FTransform ComponentToActor = Component->GetComponentTransform() * WorldToActor;
			for (int32 Corner = 0; Corner < 8; ++Corner)
			{
				Bounds += ComponentToActor.TransformPosition(
					FVector((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y, (Corner & 4) ? Box.Max.Z : Box.Min.Z));
			}
		}
		return Bounds.IsValid ? Bounds : FBox(FVector(0, 0, 0), FVector(0, 0, 0));
	}
}

FLevelEditorViewportClient::FLevelEditorViewportClient(const TSharedPtr<SLevelViewport>& InLevelViewport) : LevelViewport(InLevelViewport)
{
	bIsRealtime = true;
	if (GEditor)
	{
		// The editor is handed this raw pointer, so the destructor has to take it back.
		GEditor->AddLevelViewportClients(this);
	}
}

FLevelEditorViewportClient::~FLevelEditorViewportClient()
{
	if (GEditor)
	{
		// This client holds the list of its previews; if it went without destroying them, they
		// would stay behind in the world.
		DestroyDropPreviewActors();
		GEditor->RemoveLevelViewportClients(this);
	}
	if (GCurrentLevelEditingViewportClient == this)
	{
		// Clears the global so it does not point at a destroyed client.
		GCurrentLevelEditingViewportClient = nullptr;
	}
}

UWorld* FLevelEditorViewportClient::GetWorld() const
{
	return GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
}

void FLevelEditorViewportClient::SetCurrentViewport()
{
	GCurrentLevelEditingViewportClient = this;
}

void FLevelEditorViewportClient::MouseEnter(FViewport* InViewport, int32 X, int32 Y)
{
	SetCurrentViewport();
}

void FLevelEditorViewportClient::ReceivedFocus(FViewport* InViewport)
{
	SetCurrentViewport();
}

// Finds where the pivot must go for the bounds to rest on the surface under the pixel. It returns
// false and leaves OutLocation alone when there is no viewport, world or view, or when the ray
// hits nothing.
bool FLevelEditorViewportClient::GetPlacementLocation(int32 MouseX, int32 MouseY, const FBox& LocalBounds, FVector& OutLocation)
{
	UWorld* World = GetWorld();
	if (!Viewport || !World)
	{
		return false;
	}
	FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(Viewport, GetScene(), EngineShowFlags).SetRealtimeUpdate(IsRealtime()));
	const FSceneView* View = CalcSceneView(&Family);
	if (!View)
	{
		return false;
	}
	FVector Origin, Direction;
	View->DeprojectFVector2D(FVector2D(MouseX, MouseY), Origin, Direction);
	FHitResult Hit;
	const FCollisionQueryParams Params(FName(TEXT("DropObjectsAtCoordinates")), false);
	if (!World->LineTraceSingleByChannel(Hit, Origin, Origin + Direction * PlacementTraceLength, ECC_Visibility, Params))
	{
		return false;
	}
	FVector Point = Hit.ImpactPoint;
	// The surface point is snapped before the offset is added, so the distance from that point
	// stays exact. On a grid of 10, a hit at (103, 47, 0) on a floor becomes (100, 50, 0), and
	// bounds reaching 50 below the pivot put the actor at (100, 50, 50).
	FSnappingUtils::SnapPointToGrid(Point, FVector(0, 0, 0));
	OutLocation = Point + Hit.ImpactNormal * SupportDistance(LocalBounds, Hit.ImpactNormal);
	return true;
}

// Spawns one actor for the object, or returns null. The class and location are settled first, so a
// miss leaves no actor behind.
AActor* FLevelEditorViewportClient::PlaceObject(UObject* Object, int32 MouseX, int32 MouseY, bool bPreview)
{
	FBox Bounds;
	UClass* Class = GetPlacedClass(Object, Bounds);
	UWorld* World = GetWorld();
	FVector Location;
	if (!Class || !World || !GetPlacementLocation(MouseX, MouseY, Bounds, Location))
	{
		return nullptr;
	}
	FActorSpawnParameters Parameters;
	// A transient preview is not saved with the level.
	Parameters.ObjectFlags = bPreview ? (RF_Transactional | RF_Transient) : RF_Transactional;
	// An actor set down against a surface may overlap its surroundings, which must not stop the
	// spawn.
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AActor* Actor = World->SpawnActor(Class, &Location, nullptr, Parameters);
	if (!Actor)
	{
		return nullptr;
	}
	if (AStaticMeshActor* MeshActor = Cast<AStaticMeshActor>(Actor))
	{
		MeshActor->GetStaticMeshComponent()->SetStaticMesh(Cast<UStaticMesh>(Object));
		// The second argument marks the package dirty, which a preview must not do.
		MeshActor->SetActorLabel(Object->GetName(), !bPreview);
	}
	else
	{
		// A Blueprint's bounds are known once its components exist: the actor is set down on the surface by them,
		// with its own components kept out of that trace.
		const bool bCollision = Actor->GetActorEnableCollision();
		Actor->SetActorEnableCollision(false);
		FVector Placed;
		// If this second trace fails, the actor stays where it was spawned, with its pivot on the
		// surface.
		if (GetPlacementLocation(MouseX, MouseY, GetActorLocalBounds(Actor), Placed))
		{
			Actor->SetActorLocation(Placed);
		}
		Actor->SetActorEnableCollision(bCollision);
		Actor->SetActorLabel(Object->GetName(), !bPreview);
	}
	if (bPreview)
	{
		MakePreview(Actor);
	}
	return Actor;
}

bool FLevelEditorViewportClient::DropObjectsAtCoordinates(int32 MouseX, int32 MouseY, const TArray<UObject*>& DroppedObjects,
	TArray<AActor*>& OutNewActors, bool bOnlyDropOnTarget, bool bCreateDropPreview, bool bSelectActors, UActorFactory* FactoryToUse)
{
	OutNewActors.Reset();
	// The test hook's flag is cleared as it is read, so one request refuses a single drop.
	if (UE::StandIn::Testing::ConsumeDropFailure())
	{
		UE_LOG(LogLevelEditorViewport, Warning, TEXT("DropObjectsAtCoordinates: the drop was refused"));
		return false;
	}
	if (!Viewport || bOnlyDropOnTarget || DroppedObjects.Num() == 0)
	{
		return false;
	}
	for (UObject* Object : DroppedObjects)
	{
		// An object that is invalid or places nothing is skipped and the others still go ahead.
		// All use the same pixel.
		if (AActor* Actor = IsValid(Object) ? PlaceObject(Object, MouseX, MouseY, bCreateDropPreview) : nullptr)
		{
			OutNewActors.Add(Actor);
			UE_LOG(LogLevelEditorViewport, Log, TEXT("%s %s at (%.0f, %.0f, %.0f)"), bCreateDropPreview ? TEXT("Previewing") : TEXT("Placed"),
				*Object->GetName(), Actor->GetActorLocation().X, Actor->GetActorLocation().Y, Actor->GetActorLocation().Z);
		}
	}
	if (bCreateDropPreview)
	{
		for (AActor* Actor : OutNewActors)
		{
			DropPreviewActors.Add(Actor);
		}
		for (UObject* Object : DroppedObjects)
		{
			// Every dropped object is recorded, even one that got no preview.
			// UpdateDropPreviewActors compares against this list and would otherwise see a
			// different set, and rebuild the previews, on each mouse move.
			DropPreviewObjects.Add(Object);
		}
	}
	else if (bSelectActors && OutNewActors.Num() > 0 && GEditor)
	{
		// The selection changes without notifying for each actor; listeners hear of it once, from
		// NoteSelectionChange.
		GEditor->SelectNone(false, true);
		for (AActor* Actor : OutNewActors)
		{
			GEditor->SelectActor(Actor, true, false);
		}
		GEditor->NoteSelectionChange();
	}
	Invalidate();
	return OutNewActors.Num() > 0;
}

bool FLevelEditorViewportClient::UpdateDropPreviewActors(int32 MouseX, int32 MouseY, const TArray<UObject*>& DroppedObjects,
	bool& out_bDroppedObjectsVisible, UActorFactory* FactoryToUse)
{
	out_bDroppedObjectsVisible = false;
	// The order of the objects does not matter: [A, B] and [B, A] keep the same previews.
	const bool bSameObjects = DropPreviewObjects.Num() == DroppedObjects.Num()
		&& !DroppedObjects.ContainsByPredicate([this](UObject* Object) { return !DropPreviewObjects.Contains(Object); });
	if (!bSameObjects || DroppedObjects.Num() == 0)
	{
		DestroyDropPreviewActors();
	}
	if (DroppedObjects.Num() == 0)
	{
		return false;
	}
	// This covers the first call, a drag that has hit no surface so far, and previews destroyed
	// elsewhere, so creation is tried again on each move. The lists are cleared first because
	// DropObjectsAtCoordinates appends to them. True is returned even if nothing could be placed;
	// the out parameter tells whether something shows.
	if (!HasDropPreviewActors())
	{
		DestroyDropPreviewActors();
		TArray<AActor*> Previews;
		out_bDroppedObjectsVisible = DropObjectsAtCoordinates(MouseX, MouseY, DroppedObjects, Previews, false, true, false, FactoryToUse);
		return true;
	}
	for (const TWeakObjectPtr<AActor>& Weak : DropPreviewActors)
	{
		FVector Location;
		AActor* Preview = Weak.Get();
		// A preview whose trace misses stays at its last location and does not count as visible.
		if (Preview && GetPlacementLocation(MouseX, MouseY, GetActorLocalBounds(Preview), Location))
		{
			Preview->SetActorLocation(Location);
			out_bDroppedObjectsVisible = true;
		}
	}
	Invalidate();
	return true;
}

bool FLevelEditorViewportClient::HasDropPreviewActors() const
{
	// The pointers are weak, so a list holding only destroyed actors counts as no previews.
	return DropPreviewActors.ContainsByPredicate([](const TWeakObjectPtr<AActor>& Actor) { return Actor.IsValid(); });
}

void FLevelEditorViewportClient::DestroyDropPreviewActors()
{
	for (const TWeakObjectPtr<AActor>& Weak : DropPreviewActors)
	{
		AActor* Preview = Weak.Get();
		if (UWorld* World = Preview ? Preview->GetWorld() : nullptr)
		{
			// The last argument keeps the removal of a preview from marking the level as modified.
			World->DestroyActor(Preview, false, false);
		}
	}
	// Read before the reset below, which would make it false every time.
	const bool bHadPreviews = DropPreviewActors.Num() > 0;
	DropPreviewActors.Reset();
	DropPreviewObjects.Reset();
	if (bHadPreviews)
	{
		Invalidate();
	}
}

// Picks by a collision trace, so an actor that does not block the visibility channel cannot be
// clicked. Returns null over empty space.
AActor* FLevelEditorViewportClient::GetActorUnderPixel(const FSceneView& View, int32 X, int32 Y) const
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return nullptr;
	}
	FVector Origin, Direction;
	View.DeprojectFVector2D(FVector2D(X, Y), Origin, Direction);
	FHitResult Hit;
	const FCollisionQueryParams Params(FName(TEXT("ClickActor")), false);
	return World->LineTraceSingleByChannel(Hit, Origin, Origin + Direction * PlacementTraceLength, ECC_Visibility, Params) ? Hit.GetActor() : nullptr;
}

void FLevelEditorViewportClient::ProcessClick(FSceneView& View, HHitProxy* HitProxy, FKey Key, EInputEvent Event, uint32 HitX, uint32 HitY)
{
	// Acting on the release alone makes a press and release count as one click.
	if (!GEditor || Event != IE_Released)
	{
		return;
	}
	AActor* Actor = GetActorUnderPixel(View, (int32)HitX, (int32)HitY);
	const bool bRightClick = Key == EKeys::RightMouseButton;
	// A right click keeps a selection it lands in, so the menu acts on all of it.
	if (!bRightClick || (Actor != nullptr && !GEditor->GetSelectedActors()->IsSelected(Actor)))
	{
		// A left click on empty space clears the selection, while a right click there leaves it
		// alone and still opens the menu.
		GEditor->SelectNone(true, true);
		if (Actor != nullptr)
		{
			GEditor->SelectActor(Actor, true, true);
		}
	}
	Invalidate();
	if (bRightClick)
	{
		// The menu opens after the selection has been updated, so it works on the new one. The
		// widget is held weakly and may be gone, or may never have been given.
		if (const TSharedPtr<SLevelViewport> Widget = LevelViewport.Pin())
		{
			Widget->SummonActorContextMenu();
		}
	}
}

TArray<const AActor*> FLevelEditorViewportClient::GetHighlightedActors() const
{
	TArray<const AActor*> Highlighted;
	UWorld* World = GetWorld();
	if (!GEditor || !World)
	{
		return Highlighted;
	}
	TArray<AActor*> Selected;
	GEditor->GetSelectedActors()->GetSelectedObjects(Selected);
	for (const AActor* Actor : Selected)
	{
		// The selection may also hold actors of another world or ones being destroyed.
		if (IsValid(Actor) && Actor->GetWorld() == World)
		{
			Highlighted.Add(Actor);
		}
	}
	return Highlighted;
}
