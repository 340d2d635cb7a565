/*
 * Ends a tile drag: decides whether the release puts something into the level and, when the engine
 * has not done so itself, drops the assets through a level viewport client. HandleViewportDrop
 * rules out the releases that place nothing, then maps the last drag position to a viewport pixel.
 * That pixel and a held viewport client pass through PlaceCaughtUpDrop, the import callback and
 * PlaceCaughtUpAssets to DropAtPixel, which can queue a single retry on the core ticker. The pixel
 * (-1, -1) means "no usable drop point" along this path. bDropHandled lets only the first call
 * act, and the import callbacks hold the tile weakly because it may be gone when they run.
 */
#include "SZellvaneTile.h"

#include "ZellvaneLog.h"
#include "ZellvaneTileDragDropOp.h"
#include "ZellvaneTileDragState.h"

#include "Containers/Ticker.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Level.h"
#include "Engine/Texture.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "LevelEditorViewport.h"
#include "Materials/MaterialInterface.h"
#include "Slate/SceneViewport.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// The cast is unchecked: it relies on level viewports being Slate scene viewports, which is
	// what gives the callers access to the cached widget geometry.
	FSceneViewport* SceneViewportOf(const FLevelEditorViewportClient* Client)
	{
		return Client ? static_cast<FSceneViewport*>(Client->Viewport) : nullptr;
	}

	// A null actor or one without a root component yields the origin, so (0, 0, 0) in the offset
	// log need not be a real position.
	FVector RootLocationOf(const AActor* Actor)
	{
		const USceneComponent* Root = Actor ? Actor->GetRootComponent() : nullptr;
		return Root ? Root->GetComponentLocation() : FVector(0, 0, 0);
	}

	// The viewport client of the drop: the one the drag last saw under the cursor, else the one under the
	// remembered position, else the editor's current one.
	FLevelEditorViewportClient* ChooseDropViewport(const FVector2D& Screen)
	{
		FLevelEditorViewportClient* Client = ZellvaneTileDrag::GetLastDragViewportClient();
		if (!Client && !ZellvaneTileDrag::IsOffScreenPosition(Screen))
		{
			Client = SZellvaneTile::FindViewportUnderCursor(Screen);
		}
		return Client ? Client : GCurrentLevelEditingViewportClient;
	}

	// Whether the pixel lies on the viewport: a release point mapped outside it is no place to drop on.
	bool IsPixelInViewport(const FLevelEditorViewportClient* Client, const FIntPoint& Pixel)
	{
		// A missing client or viewport counts as 0 x 0, which no pixel passes. The upper bounds
		// are exclusive: on 1920 x 1080, (1919, 1079) is inside and (1920, 0) is not. (-1, -1)
		// fails for any size.
		const FIntPoint Size = Client && Client->Viewport ? Client->Viewport->GetSizeXY() : FIntPoint(0, 0);
		return Pixel.X >= 0 && Pixel.Y >= 0 && Pixel.X < Size.X && Pixel.Y < Size.Y;
	}

	FString DescribeViewportSize(const FLevelEditorViewportClient* Client)
	{
		if (!Client || !Client->Viewport)
		{
			return TEXT("none");
		}
		const FIntPoint Size = Client->Viewport->GetSizeXY();
		return FString::Printf(TEXT("X=%d Y=%d"), Size.X, Size.Y);
	}

	// Objects to drop, one per asset; the primary object path stands in when none resolves.
	TArray<UObject*> ResolveDropObjects(const TArray<FAssetData>& Assets, const FZellvaneEntryPtr& Entry, const FString& Name)
	{
		TArray<UObject*> Objects;
		for (const FAssetData& Asset : Assets)
		{
			UObject* Object = Asset.GetAsset();
			// Second attempt by object path when the asset data gives no object; an asset that
			// fails both is logged and left out, and the rest still go on.
			Object = Object ? Object : StaticLoadObject(UObject::StaticClass(), nullptr, *Asset.GetObjectPathString());
			if (!Object)
			{
				UE_LOG(LogOxtarra, Warning, TEXT("[drag] \"%s\": could not resolve %s into an object"), *Name, *Asset.GetObjectPathString());
				continue;
			}
			Objects.Add(Object);
		}
		// One resolved asset is enough to skip this fallback, so a partly resolved list is dropped
		// as it stands.
		if (Objects.Num() == 0 && Entry.IsValid() && !Entry->PrimaryObjectPath.IsEmpty())
		{
			if (UObject* Primary = StaticLoadObject(UObject::StaticClass(), nullptr, *Entry->PrimaryObjectPath))
			{
				Objects.Add(Primary);
			}
		}
		return Objects;
	}

	// Compares the position noted just before the ghost was destroyed with the first new actor
	// only. A ghost at (100, 0, 0) and an actor at (103, 4, 0) log a distance of 5.00.
	void LogGhostToActorOffset(const TArray<AActor*>& NewActors)
	{
		if (NewActors.Num() == 0 || !UE_LOG_ACTIVE(LogOxtarra, Display))
		{
			return;
		}
		const FVector Ghost = ZellvaneTileDrag::GetLastGhostLocation();
		const FVector Actor = RootLocationOf(NewActors[0]);
		UE_LOG(LogOxtarra, Display, TEXT("[drag-ghost] 落位偏移: 幽灵(%.1f, %.1f, %.1f) -> 演员(%.1f, %.1f, %.1f) 相差 %.2f"), Ghost.X, Ghost.Y, Ghost.Z, Actor.X,
			Actor.Y, Actor.Z, FVector::Dist(Ghost, Actor));
	}
}

void SZellvaneTile::HandleViewportDrop()
{
	if (bDropHandled)
	{
		return;
	}
	// Set before the rest of the work, so a second call, also one through HandleCancelledDrop,
	// returns at once and cannot place the assets twice.
	bDropHandled = true;
	ZellvaneTileDrag::ClearSceneViewCache();
	// Pinned before the member is reset: the local reference keeps the operation alive for the
	// flag, asset and move-count reads further on.
	const TSharedPtr<FZellvaneTileDragDropOp> Operation = ActiveDragOp.Pin();
	ActiveDragOp.Reset();
	const FString Name = Entry.IsValid() ? Entry->DisplayName : TEXT("?");
	// The position has to be read while the actor still exists, for the offset log after the drop.
	// This comes ahead of the outcome checks, so a cancelled drag leaves no ghost behind either.
	if (AActor* Ghost = GhostActor.Get())
	{
		ZellvaneTileDrag::SetLastGhostLocation(RootLocationOf(Ghost));
		DestroyDragGhost();
	}
	const FVector2D Screen = ZellvaneTileDrag::GetLastDragScreenPosition();
	if (bDragCancelled)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": drag cancelled -> nothing placed%s"), *Name,
			bDragImportedEntry ? TEXT(" (the files it imported stay in the project)") : TEXT(""));
		// -1 marks "no count taken", so a stale number cannot be compared with a later drag.
		LevelActorCountAtDragStart = -1;
		ZellvaneTileDrag::ClearDragTracking();
		return;
	}
	if (Operation.IsValid() && Operation->bDroppedOnContentBrowser)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": dropped on the Content Browser -> shown there, nothing placed in the level"), *Name);
		LevelActorCountAtDragStart = -1;
		ZellvaneTileDrag::ClearDragTracking();
		return;
	}
	if (!bDragLeftPanel)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": released inside the panel -> cancelled, zero writes"), *Name);
		LevelActorCountAtDragStart = -1;
		ZellvaneTileDrag::ClearDragTracking();
		return;
	}
	const int32 CountNow = CountLevelActors(ZellvaneTileDrag::GetEditorWorld());
	// A changed count is taken as proof that the engine placed the drop: 12 actors at the start
	// and 13 now ends here, while 12 and 12 goes on to the catch-up. Without this check the assets
	// would be placed a second time. A count of -1 on either side is unknown and is treated as not
	// placed.
	const bool bEnginePlaced = LevelActorCountAtDragStart >= 0 && CountNow >= 0 && CountNow != LevelActorCountAtDragStart;
	LevelActorCountAtDragStart = -1;
	if (bEnginePlaced)
	{
		ZellvaneTileDrag::ClearDragTracking();
		return;
	}

	// The viewport is the one the drag last crossed, which need not be under the release point: only a point that
	// lands on it is a place to drop on. The viewport's own mouse position stands in only when the point cannot be
	// mapped at all (a viewport never laid out, or no position seen).
	FLevelEditorViewportClient* Client = ChooseDropViewport(Screen);
	FIntPoint Pixel(-1, -1);
	// bMapped says the point could be translated at all, bConverted that the result also lies on
	// the viewport. On a 1000 x 600 viewport, pixel (1200, 300) is mapped but not converted and
	// ends the drop below; only an unmapped point takes the mouse position instead.
	const bool bMapped = !ZellvaneTileDrag::IsOffScreenPosition(Screen) && Client && ScreenToViewportPixel(Client, Screen, Pixel);
	const bool bConverted = bMapped && IsPixelInViewport(Client, Pixel);
	if (!bMapped && Client && Client->Viewport)
	{
		Pixel = FIntPoint(Client->Viewport->GetMouseX(), Client->Viewport->GetMouseY());
	}
	ZellvaneTileDrag::ClearDragTracking();
	UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": drop point -> screen (%.0f, %.0f) -> viewport pixel (%d, %d) [converted=%s, viewport size=%s, drag moves=%d]"),
		*Name, Screen.X, Screen.Y, Pixel.X, Pixel.Y, bConverted ? TEXT("yes") : TEXT("no"), *DescribeViewportSize(Client),
		Operation.IsValid() ? Operation->DragMoveCount : 0);
	if (bMapped && !bConverted)
	{
		// Released on purpose where nothing goes into the level: that is the whole outcome.
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": released outside the level viewport -> no place to drop on"), *Name);
		return;
	}
	// The substituted mouse position can lie outside as well. The drop then goes on with the
	// marker pixel: the entry may still be imported, but DropAtPixel places nothing.
	if (!IsPixelInViewport(Client, Pixel))
	{
		Pixel = FIntPoint(-1, -1);
	}
	PlaceCaughtUpDrop(Operation, Client, Pixel);
}

// Goes through HandleViewportDrop so that the ghost, the actor count and the drag tracking are
// cleared in one place. Once the drop is handled, a late cancel changes nothing.
void SZellvaneTile::HandleCancelledDrop()
{
	if (!bDropHandled)
	{
		bDragCancelled = true;
		HandleViewportDrop();
	}
}

void SZellvaneTile::BringEntryForContentBrowserDrop(TFunction<void(const TArray<FAssetData>&)> Then)
{
	// Nothing can be imported here, yet Then still runs, with an empty array, so the caller gets
	// its answer.
	if (!Manager || !Entry.IsValid())
	{
		Then(TArray<FAssetData>());
		return;
	}
	const TWeakPtr<SZellvaneTile> WeakTile = SharedThis(this);
	ImportOncePerDragThen([WeakTile, Then = MoveTemp(Then)](const TArray<FAssetData>& Assets) {
		// The tile may be gone when the import ends. Only its own state update depends on it; Then
		// is called in either case.
		const TSharedPtr<SZellvaneTile> Tile = WeakTile.Pin();
		if (Tile.IsValid() && Assets.Num() > 0)
		{
			Tile->bInProject = true;
			Tile->bThumbnailFileMissing = false;
			Tile->Invalidate(EInvalidateWidgetReason::Layout);
		}
		Then(Assets);
	});
}

// Finishes a drop the engine did not carry out. Assets already carried by the drag object take
// precedence over the imported ones; with neither carried assets nor an entry to import there is
// nothing to do.
void SZellvaneTile::PlaceCaughtUpDrop(const TSharedPtr<FZellvaneTileDragDropOp>& Operation, FLevelEditorViewportClient* Client, const FIntPoint& Pixel)
{
	const FString Name = Entry.IsValid() ? Entry->DisplayName : TEXT("?");
	const TArray<FAssetData> Carried = Operation.IsValid() ? Operation->GetAssets() : TArray<FAssetData>();
	if (Carried.Num() > 0)
	{
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": nothing was placed although the drag object had assets -> placing now"), *Name);
	}
	else
	{
		if (!Manager || !Entry.IsValid())
		{
			return;
		}
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": nothing was placed and the drag object was still empty -> catch-up import + place"), *Name);
	}
	// The import may end frames later (a large entry copies for seconds): the viewport can be closed by then.
	const TSharedRef<ZellvaneTileDrag::FHeldViewportClient> Held = ZellvaneTileDrag::FHeldViewportClient::Hold(Client);
	// Only carried assets get this far without a manager or entry, since the empty case has
	// returned above. They need no import and are placed directly.
	if (!Manager || !Entry.IsValid())
	{
		PlaceCaughtUpAssets(Carried, Held, Pixel);
		return;
	}
	// Placed once the entry is in the project: at once when this drag has brought it, else once its import has.
	const TWeakPtr<SZellvaneTile> WeakTile = SharedThis(this);
	// Carried is copied into the callback, so it does not depend on the drag operation still
	// existing. If the tile is gone by then, nothing is placed.
	ImportOncePerDragThen([WeakTile, Carried, Held, Pixel](const TArray<FAssetData>& Imported) {
		if (const TSharedPtr<SZellvaneTile> Tile = WeakTile.Pin())
		{
			Tile->PlaceCaughtUpAssets(Carried.Num() > 0 ? Carried : Imported, Held, Pixel);
		}
	});
}

// Last step before the drop. Assets is taken by value because the registry fallback may add to
// this copy.
void SZellvaneTile::PlaceCaughtUpAssets(TArray<FAssetData> Assets, const TSharedRef<ZellvaneTileDrag::FHeldViewportClient>& Client, const FIntPoint& Pixel)
{
	const FString Name = Entry.IsValid() ? Entry->DisplayName : TEXT("?");
	if (Assets.Num() == 0 && Entry.IsValid())
	{
		const FAssetData Registered = CollectProjectAssetData(Entry);
		if (Registered.IsValid())
		{
			Assets.Add(Registered);
		}
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": catch-up import returned nothing -> registry fallback got %d asset(s)"), *Name, Assets.Num());
	}
	if (Assets.Num() == 0)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[drag] \"%s\": catch-up had nothing to place"), *Name);
		return;
	}
	if (Entry.IsValid() && !Entry->PrimaryObjectPath.IsEmpty())
	{
		// The result is not used: the call is there to have the entry's primary object loaded
		// before the drop.
		StaticLoadObject(UObject::StaticClass(), nullptr, *Entry->PrimaryObjectPath);
	}
	// The tile is marked before the drop is tried, so it shows the entry as in the project even
	// when DropAtPixel then refuses to place it.
	bInProject = true;
	bThumbnailFileMissing = false;
	Invalidate(EInvalidateWidgetReason::Layout);
	DropAtPixel(Assets, Client, Pixel);
}

// Tries the drop on the held viewport. The material and texture check comes first, so such an
// entry is reported as imported only, even if the viewport has been closed meanwhile.
void SZellvaneTile::DropAtPixel(const TArray<FAssetData>& Assets, const TSharedRef<ZellvaneTileDrag::FHeldViewportClient>& HeldClient, const FIntPoint& Pixel)
{
	const FString Name = Entry.IsValid() ? Entry->DisplayName : TEXT("?");
	TArray<UObject*> Loaded;
	LoadDragObjects(Assets, Loaded);
	// Only the first loaded object decides: a mesh followed by its textures is dropped, a list
	// that starts with a texture is not.
	if (Loaded.Num() > 0 && (Loaded[0]->IsA<UMaterialInterface>() || Loaded[0]->IsA<UTexture>()))
	{
		UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": material/texture -> imported only, not dropped into the viewport"), *Name);
		return;
	}
	// Tells a viewport that was closed during the import from one that was never found, which the
	// next check reports with its own message.
	if (HeldClient->IsGone())
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[drag] \"%s\": the level viewport it was released over was closed while the entry came in -> nothing was placed"), *Name);
		return;
	}
	FLevelEditorViewportClient* const Client = HeldClient->Get();
	if (!Client || !Client->Viewport || Pixel.X == -1)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[drag] \"%s\": no level viewport under the cursor -> nothing was placed"), *Name);
		return;
	}
	const TArray<UObject*> Objects = ResolveDropObjects(Assets, Entry, Name);
	if (Objects.Num() == 0)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[drag] \"%s\": nothing to place (0 of %d asset(s) became an object)"), *Name, Assets.Num());
		return;
	}
	TArray<AActor*> NewActors;
	// The flags ask for a drop that is not limited to existing targets, for real actors instead of
	// previews, and for the new actors to be selected. The null factory leaves that choice to the
	// editor.
	const bool bDropped = Client->DropObjectsAtCoordinates(Pixel.X, Pixel.Y, Objects, NewActors, false, false, true, nullptr);
	UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": catch-up placed %d actor(s) from %d object(s) (viewport said %s)"), *Name, NewActors.Num(), Objects.Num(),
		bDropped ? TEXT("ok") : TEXT("no"));
	LogGhostToActorOffset(NewActors);
	// Success without a new actor is retried just like a refusal.
	if (!bDropped || NewActors.Num() == 0)
	{
		// The ticker gets asset data and a weak tile, not the loaded objects: a delegate payload
		// would not keep raw object pointers alive through garbage collection.
		const TWeakPtr<SZellvaneTile> WeakTile = StaticCastSharedRef<SZellvaneTile>(AsShared());
		FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&SZellvaneTile::CatchUpPlaceLambda, WeakTile, Assets, Pixel), 0.05f);
	}
}

// Returns false on all its paths, which removes it from the ticker, so it runs once and a failed
// retry is not repeated. It loads the objects anew from the asset data.
bool SZellvaneTile::CatchUpPlaceLambda(float DeltaTime, TWeakPtr<SZellvaneTile> WeakTile, TArray<FAssetData> Assets, FIntPoint Pixel)
{
	const TSharedPtr<SZellvaneTile> Tile = WeakTile.Pin();
	FLevelEditorViewportClient* Client = GCurrentLevelEditingViewportClient;
	if (!Tile.IsValid() || !Client || !Client->Viewport)
	{
		return false;
	}
	TArray<UObject*> Objects;
	LoadDragObjects(Assets, Objects);
	if (Objects.Num() == 0)
	{
		return false;
	}
	TArray<AActor*> NewActors;
	const bool bDropped = Client->DropObjectsAtCoordinates(Pixel.X, Pixel.Y, Objects, NewActors, false, false, true, nullptr);
	UE_LOG(LogOxtarra, Display, TEXT("[drag] \"%s\": catch-up retry placed %d actor(s) (viewport said %s)"),
		Tile->Entry.IsValid() ? *Tile->Entry->DisplayName : TEXT("?"), NewActors.Num(), bDropped ? TEXT("ok") : TEXT("no"));
	return false;
}

// Returns the first client in the editor's list whose on-screen rectangle contains the point, or
// null.
FLevelEditorViewportClient* SZellvaneTile::FindViewportUnderCursor(const FVector2D& ScreenPosition)
{
	if (!GEditor)
	{
		return nullptr;
	}
	for (FLevelEditorViewportClient* Client : GEditor->GetLevelViewportClients())
	{
		const FSceneViewport* Viewport = SceneViewportOf(Client);
		if (!Viewport)
		{
			continue;
		}
		const FGeometry& Geometry = Viewport->GetCachedGeometry();
		const FVector2D Size = Geometry.GetLocalSize();
		// A viewport that has not been laid out has no area to hit.
		if (Size.X <= 0.0 || Size.Y <= 0.0)
		{
			continue;
		}
		// The accumulated transform carries both offset and scale, so the two corners come out in
		// screen space. A local size of 800 x 600 at scale 1.5 and offset (100, 50) covers (100,
		// 50) to (1300, 950).
		const FSlateRenderTransform Transform = Geometry.GetAccumulatedRenderTransform();
		if (FSlateRect(Transform.TransformPoint(FVector2D(0.0, 0.0)), Transform.TransformPoint(Size)).ContainsPoint(ScreenPosition))
		{
			return Client;
		}
	}
	return nullptr;
}

// Fails only when the viewport is missing or has no size, and then leaves OutPixel untouched.
// Success does not mean the pixel is inside: callers that care check it with IsPixelInViewport.
bool SZellvaneTile::ScreenToViewportPixel(FLevelEditorViewportClient* Client, const FVector2D& ScreenPosition, FIntPoint& OutPixel)
{
	const FSceneViewport* Viewport = SceneViewportOf(Client);
	if (!Viewport)
	{
		return false;
	}
	const FIntPoint PixelSize = Viewport->GetSizeXY();
	const FGeometry& Geometry = Viewport->GetCachedGeometry();
	if (PixelSize.X <= 0 || PixelSize.Y <= 0 || Geometry.GetLocalSize().X <= 0.0 || Geometry.GetLocalSize().Y <= 0.0)
	{
		return false;
	}
	// The inverse transform gives local units, and the scale turns them into pixels. With offset
	// (100, 50) and scale 1.5, screen (400, 200) becomes local (200, 100) and pixel (300, 150).
	// Adding 0.5 before the floor rounds to the nearest pixel, for negative values too.
	const FVector2D Local = Geometry.GetAccumulatedRenderTransform().Inverse().TransformPoint(ScreenPosition);
	const double Scale = Geometry.GetAccumulatedRenderTransformScale();
	OutPixel = FIntPoint(FMath::FloorToInt32(Local.X * Scale + 0.5), FMath::FloorToInt32(Local.Y * Scale + 0.5));
	return true;
}

// Counts the persistent level only. Transient actors are left out so that the drag ghost and the
// editor's drop previews do not look like placed actors; null slots in the array are skipped. -1
// means there was no level to count.
int32 SZellvaneTile::CountLevelActors(UWorld* World)
{
	if (!World || !World->PersistentLevel)
	{
		return -1;
	}
	int32 Count = 0;
	for (const AActor* Actor : World->PersistentLevel->Actors)
	{
		Count += (Actor && !Actor->HasAnyFlags(RF_Transient)) ? 1 : 0;
	}
	return Count;
}
