/*
 * Shows a preview actor under the cursor while a tile is dragged over a level viewport.
 * UpdateDragGhost picks the dragged asset or a placeholder cube and either spawns the ghost or
 * moves it. Both ways use TraceGhostLocation, which turns a pixel into a world point with the
 * scene view from DeprojectCursor; that view is cached for as long as the camera and viewport size
 * stay the same. GhostActor, LastGhostPixel and bGhostIsPlaceholder describe the current ghost,
 * and DestroyDragGhost resets them together. The ghost is transient and without collision, and
 * gives way once the editor shows a preview of its own.
 */
#include "SZellvaneTile.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTileDragDropOp.h"
#include "ZellvaneTileDragState.h"

#include "CollisionQueryParams.h"
#include "Components/PrimitiveComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/Blueprint.h"
#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/Texture.h"
#include "Engine/World.h"
#include "LevelEditorViewport.h"
#include "Materials/MaterialInterface.h"
#include "SceneView.h"
#include "SnappingUtils.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	const TCHAR* const PlaceholderMeshPath = TEXT("/Engine/BasicShapes/Cube.Cube");
	// In world units, which is 10 km at the default of one centimetre per unit. A surface farther
	// away counts as no hit.
	constexpr double GhostTraceLength = 1000000.0;

	// Shortest distance between two angles in degrees, across the wrap as well: 359.995 and 0.003
	// differ by 359.992, which becomes -0.008 and then 0.008. A plain subtraction would make
	// IsSameView reject an unchanged camera.
	double AngleDifference(double A, double B)
	{
		double Delta = FMath::Fmod(A - B, 360.0);
		Delta = Delta > 180.0 ? Delta - 360.0 : (Delta <= -180.0 ? Delta + 360.0 : Delta);
		return FMath::Abs(Delta);
	}

	bool IsSameView(const ZellvaneTileDrag::FSceneViewCache& Cache, const FLevelEditorViewportClient* Client, const FIntPoint& Size,
		const FVector& Location, const FRotator& Rotation)
	{
		constexpr double Tolerance = 0.01;
		return Cache.View && Cache.Client == Client && Cache.Size == Size && FMath::Abs(Cache.Location.X - Location.X) <= Tolerance
			&& FMath::Abs(Cache.Location.Y - Location.Y) <= Tolerance && FMath::Abs(Cache.Location.Z - Location.Z) <= Tolerance
			&& AngleDifference(Cache.Rotation.Pitch, Rotation.Pitch) <= Tolerance && AngleDifference(Cache.Rotation.Yaw, Rotation.Yaw) <= Tolerance
			&& AngleDifference(Cache.Rotation.Roll, Rotation.Roll) <= Tolerance;
	}

	// The editor shows drop previews of its own (transient actors) for an asset drag that carries assets.
	bool IsEnginePreviewShown(const AActor* OwnGhost)
	{
		const UWorld* World = ZellvaneTileDrag::GetEditorWorld();
		if (!World || !World->PersistentLevel)
		{
			return false;
		}
		for (const AActor* Actor : World->PersistentLevel->Actors)
		{
			// The drag's own ghost is transient too and has to be excluded, or it would remove
			// itself on the next update.
			if (Actor && Actor != OwnGhost && Actor->HasAnyFlags(RF_Transient))
			{
				return true;
			}
		}
		return false;
	}

	void LogGhostSpawn(const AStaticMeshActor& Ghost, const UStaticMesh& Mesh, const FVector& Location)
	{
		if (!UE_LOG_ACTIVE(LogOxtarra, Display))
		{
			return;
		}
		const UStaticMeshComponent* Component = Ghost.GetStaticMeshComponent();
		const int32 Slots = Component ? Component->GetNumMaterials() : 0;
		int32 NonDefault = 0;
		for (int32 Index = 0; Index < Slots; ++Index)
		{
			const UMaterialInterface* Material = Component->GetMaterial(Index);
			// Judged by the path name alone. An empty slot is not counted here but still adds to
			// the slot total in the log.
			NonDefault += (Material && !Material->GetPathName().Contains(TEXT("DefaultMaterial"), ESearchCase::IgnoreCase)) ? 1 : 0;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[drag-ghost] 建在 (%.0f, %.0f, %.0f) 材质槽=%d/%d 网格=%s"), Location.X, Location.Y, Location.Z, NonDefault, Slots,
			*Mesh.GetName());
	}
}

void SZellvaneTile::UpdateDragGhost(FLevelEditorViewportClient* Client, const FVector2D& ScreenPosition, const TSharedPtr<FZellvaneTileDragDropOp>& Operation)
{
	TArray<UObject*> Objects;
	// Without an operation the list is empty, which leads to the placeholder.
	LoadDragObjects(Operation.IsValid() ? Operation->GetAssets() : TArray<FAssetData>(), Objects);
	FIntPoint Pixel(-1, -1);
	const bool bConverted = ScreenToViewportPixel(Client, ScreenPosition, Pixel);
	Pixel = bConverted ? Pixel : FIntPoint(-1, -1);
	// At least two pixels on one axis: from (100, 100), (101, 101) is ignored and (102, 100) moves
	// the ghost. The comparison is with the last handled pixel, so slow movement adds up instead
	// of being lost.
	const bool bMoved = bConverted && (FMath::Abs(Pixel.X - LastGhostPixel.X) >= 2 || FMath::Abs(Pixel.Y - LastGhostPixel.Y) >= 2);
	if (IsEnginePreviewShown(GhostActor.Get()))
	{
		DestroyDragGhost();
		return;
	}
	const bool bRealMesh = Objects.Num() > 0 && !Objects[0]->IsA<UMaterialInterface>() && !Objects[0]->IsA<UTexture>();
	// The asset has become available during the drag, so the cube goes and the real ghost is
	// spawned further down in this same call.
	if (bRealMesh && GhostActor.IsValid() && bGhostIsPlaceholder)
	{
		DestroyDragGhost();
	}
	// The placeholder needs a mapped pixel. A real asset is spawned even without one and then
	// starts at the origin.
	if (!bRealMesh && !bConverted)
	{
		return;
	}
	if (!GhostActor.IsValid())
	{
		UObject* Shown = bRealMesh ? Objects[0] : LoadObject<UStaticMesh>(nullptr, PlaceholderMeshPath);
		if (Shown)
		{
			// If the spawn fails, GhostActor stays invalid and the next update tries again.
			GhostActor = SpawnDragGhost(Client->GetWorld(), Shown, Client, Pixel);
			bGhostIsPlaceholder = !bRealMesh;
			LastGhostPixel = Pixel;
		}
	}
	else if (bMoved)
	{
		MoveGhostTo(Client, Pixel);
	}
}

void SZellvaneTile::MoveGhostTo(FLevelEditorViewportClient* Client, const FIntPoint& Pixel)
{
	FVector Location;
	AActor* Ghost = GhostActor.Get();
	if (Ghost && Pixel.X != -1 && TraceGhostLocation(Client, Pixel, Location))
	{
		Ghost->SetActorLocation(Location, false, nullptr, ETeleportType::None);
	}
	// Recorded even when the trace misses: the ghost then stays at its last hit, and the same
	// pixel is not traced again.
	LastGhostPixel = Pixel;
}

// Takes a static mesh or a blueprint with an actor class; other objects give null. The caller owns
// the result and has to destroy it.
AActor* SZellvaneTile::SpawnDragGhost(UWorld* World, UObject* Object, FLevelEditorViewportClient* Client, const FIntPoint& Pixel)
{
	UStaticMesh* Mesh = Cast<UStaticMesh>(Object);
	UClass* BlueprintClass = GhostBlueprintClassOf(Object);
	if ((!Mesh && !BlueprintClass) || !World)
	{
		return nullptr;
	}
	FVector Location(0, 0, 0);
	FVector Traced;
	if (TraceGhostLocation(Client, Pixel, Traced))
	{
		Location = Traced;
	}
	FActorSpawnParameters Parameters;
	// Keeps the ghost out of the saved level and out of CountLevelActors.
	Parameters.ObjectFlags = Parameters.ObjectFlags | RF_Transient;
	// The ghost usually starts on a surface, and overlapping it must not stop the spawn.
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	const FTransform Transform(FRotator(0, 0, 0), Location, FVector(1, 1, 1));
	AActor* Ghost = World->SpawnActor(Mesh ? AStaticMeshActor::StaticClass() : BlueprintClass, &Transform, Parameters);
	if (!Ghost)
	{
		return nullptr;
	}
	// No collision: the ghost must not catch its own traces nor the drop's.
	Ghost->SetFlags(RF_Transient);
	Ghost->SetActorEnableCollision(false);
	TArray<UPrimitiveComponent*> Components;
	Ghost->GetComponents(Components);
	for (UPrimitiveComponent* Component : Components)
	{
		// Done for all primitive components because a blueprint can bring several, with static
		// mobility among them, and the ghost has to follow the cursor.
		Component->SetMobility(EComponentMobility::Movable);
		Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Component->SetCastShadow(false);
	}
	AStaticMeshActor* MeshGhost = Cast<AStaticMeshActor>(Ghost);
	// Both are checked: a blueprint derived from AStaticMeshActor passes the cast but has no Mesh
	// to assign.
	if (MeshGhost && Mesh)
	{
		MeshGhost->SetMobility(EComponentMobility::Movable);
		MeshGhost->GetStaticMeshComponent()->SetStaticMesh(Mesh);
		LogGhostSpawn(*MeshGhost, *Mesh, Location);
	}
	else
	{
		UE_LOG(LogOxtarra, Display, TEXT("[drag-ghost] 建在 (%.0f, %.0f, %.0f) 组件=%d 蓝图=%s"), Location.X, Location.Y, Location.Z, Components.Num(),
			*Object->GetName());
	}
	return Ghost;
}

// A blueprint for something other than an actor, such as an animation blueprint, gives null, as it
// cannot be spawned into the level.
UClass* SZellvaneTile::GhostBlueprintClassOf(UObject* Object)
{
	const UBlueprint* Blueprint = Cast<UBlueprint>(Object);
	UClass* Generated = Blueprint ? Blueprint->GeneratedClass : nullptr;
	return Generated && Generated->IsChildOf(AActor::StaticClass()) ? Generated : nullptr;
}

// OutLocation is written only on success, so callers keep their own fallback: SpawnDragGhost uses
// the origin, MoveGhostTo leaves the ghost where it is.
bool SZellvaneTile::TraceGhostLocation(FLevelEditorViewportClient* Client, const FIntPoint& Pixel, FVector& OutLocation)
{
	if (!Client || !Client->Viewport || Pixel.X == -1)
	{
		return false;
	}
	const FSceneView* View = nullptr;
	if (!DeprojectCursor(Client, View) || !View)
	{
		return false;
	}
	FVector Origin, Direction;
	View->DeprojectFVector2D(FVector2D(Pixel.X, Pixel.Y), Origin, Direction);
	const UWorld* World = Client->GetWorld();
	if (!World)
	{
		return false;
	}
	// The last argument turns complex tracing off, so the ray tests simple collision shapes.
	const FCollisionQueryParams Query(FName(TEXT("OxtarraGhostTrace")), GetGhostTraceStatId(), false);
	const FCollisionResponseParams Response(ECR_Block);
	FHitResult Hit;
	if (!World->LineTraceSingleByChannel(Hit, Origin, Origin + Direction * GhostTraceLength, ECC_Visibility, Query, Response))
	{
		return false;
	}
	OutLocation = Hit.ImpactPoint;
	// Applies the editor's grid snapping to the hit point, so the ghost can sit slightly off the
	// traced surface.
	FSnappingUtils::SnapPointToGrid(OutLocation, FVector(0, 0, 0));
	return true;
}

// Only supplies the scene view; the deprojection itself is done by TraceGhostLocation. Building a
// view is the costly part, hence the cache.
bool SZellvaneTile::DeprojectCursor(FLevelEditorViewportClient* Client, const FSceneView*& OutView)
{
	if (!Client || !Client->Viewport)
	{
		return false;
	}
	const FIntPoint Size = Client->Viewport->GetSizeXY();
	const FVector Location = Client->GetViewLocation();
	const FRotator Rotation = Client->GetViewRotation();
	ZellvaneTileDrag::FSceneViewCache& Cache = ZellvaneTileDrag::GetSceneViewCache();
	if (IsSameView(Cache, Client, Size, Location, Rotation))
	{
		OutView = Cache.View;
		return true;
	}
	ZellvaneTileDrag::ClearSceneViewCache();
	// The family owns the views calculated into it, so it is stored in the cache along with the
	// view pointer. Clearing the family makes that pointer invalid.
	Cache.Family = MakeUnique<FSceneViewFamilyContext>(FSceneViewFamily::ConstructionValues(Client->Viewport, Client->GetScene(), Client->EngineShowFlags)
		.SetRealtimeUpdate(Client->IsRealtime()));
	const FSceneView* View = Client->CalcSceneView(Cache.Family.Get());
	if (!View)
	{
		ZellvaneTileDrag::ClearSceneViewCache();
		return false;
	}
	// The key is filled in only once a view exists, so a failed build cannot match on the next
	// call.
	Cache.Client = Client;
	Cache.Size = Size;
	Cache.Location = Location;
	Cache.Rotation = Rotation;
	Cache.View = View;
	ZellvaneTileDrag::NoteSceneViewBuilt();
	OutView = View;
	return true;
}

void SZellvaneTile::DestroyDragGhost()
{
	if (AActor* Ghost = GhostActor.Get())
	{
		if (UWorld* World = Ghost->GetWorld())
		{
			World->DestroyActor(Ghost, false, true);
		}
	}
	// Runs even when the actor is already gone, so callers need not check for a ghost first.
	GhostActor.Reset();
	LastGhostPixel = FIntPoint(-1, -1);
	bGhostIsPlaceholder = false;
}

TStatId SZellvaneTile::GetGhostTraceStatId()
{
	DECLARE_STATS_GROUP(TEXT("CollisionTags"), STATGROUP_CollisionTags, STATCAT_Advanced);
	DECLARE_CYCLE_STAT(TEXT("OxtarraGhostTrace"), STAT_OxtarraGhostTrace, STATGROUP_CollisionTags);
	static const TStatId StatId = GET_STATID(STAT_OxtarraGhostTrace);
	return StatId;
}
