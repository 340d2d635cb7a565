/*
 * Draws an editor's view of a world into a viewport and moves the camera around a look-at point.
 * Draw hashes the inputs of the picture and skips the work when the key matches the last rendered
 * frame and the viewport is not invalidated; otherwise CalcSceneView describes the camera and
 * RenderWorldView fills the viewport's pixels. Orbit and dolly both go through SetCameraOrbit,
 * which keeps location, rotation and look-at point consistent. Anything new that changes the
 * picture must enter ComputeDrawKey or call Invalidate, or the old frame stays.
 */
#include "EditorViewportClient.h"

#include "Components/StaticMeshComponent.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "SceneInterface.h"
#include "StandIn/WorldViewRendering.h"

namespace
{
	// Far enough above the level that an orthographic view sees everything placed in it.
	constexpr double OrthoCameraHeight = 50000.0;
	// Keeps the camera off its look-at point: dollying scales the distance, and a distance of 0
	// could never grow again.
	constexpr float MinOrbitDistance = 10.0f;

	// FNV-1a over the bytes of plain values.
	struct FDrawKeyHash
	{
		uint64 Value = 1469598103934665603ull;

		// Use only types without padding, whose stray bytes could make equal values hash
		// differently. A pointer counts by its address, so a change inside the object it points to
		// goes unnoticed.
		template <typename T>
		void Add(const T& Data)
		{
			const uint8* Bytes = reinterpret_cast<const uint8*>(&Data);
			for (size_t Index = 0; Index < sizeof(T); ++Index)
			{
				Value = (Value ^ Bytes[Index]) * 1099511628211ull;
			}
		}
	};

	void AddWorld(FDrawKeyHash& Hash, const UWorld* World, const TArray<const AActor*>& Highlighted)
	{
		// Hashed before the world test, so a change of highlighting alone gives a new key.
		for (const AActor* Actor : Highlighted)
		{
			Hash.Add(Actor);
		}
		if (!World || !World->PersistentLevel)
		{
			return;
		}
		for (const AActor* Actor : World->PersistentLevel->Actors)
		{
			if (!IsValid(Actor) || Actor->IsActorBeingDestroyed())
			{
				continue;
			}
			Hash.Add(Actor);
			Hash.Add(Actor->GetActorLocation());
			Hash.Add(Actor->GetActorRotation());
			Hash.Add(Actor->GetActorScale3D());
			// Only the component found first and its material slot 0 count; a change to another
			// component or slot leaves the key as it was.
			if (const UStaticMeshComponent* Component = Actor->FindComponentByClass<UStaticMeshComponent>())
			{
				Hash.Add(Component->GetStaticMesh());
				Hash.Add(Component->GetMaterial(0));
			}
		}
	}
}

FEditorViewportClient::FEditorViewportClient(UWorld* InWorld) : World(InWorld)
{
	// Places the camera at about (705, 705, 465), looking down at the origin from 1100 units away.
	SetCameraOrbit(FVector(0, 0, 0), FRotator(-25.0f, -135.0f, 0.0f), 1100.0f);
	ViewTransformOrthographic.SetLocation(FVector(0, 0, OrthoCameraHeight));
	ViewTransformOrthographic.SetRotation(FRotator(-90.0f, 0.0f, 0.0f));
}

FEditorViewportClient::~FEditorViewportClient() = default;

UWorld* FEditorViewportClient::GetWorld() const
{
	return World;
}

FSceneInterface* FEditorViewportClient::GetScene() const
{
	UWorld* ClientWorld = GetWorld();
	return ClientWorld ? ClientWorld->Scene : nullptr;
}

void FEditorViewportClient::SetViewportType(ELevelViewportType InViewportType)
{
	ViewportType = InViewportType;
	Invalidate();
}

float FEditorViewportClient::GetOrthoUnitsPerViewportWidth() const
{
	// Without a viewport, or with one of zero width, the width counts as 1 so the result does not
	// collapse to zero. The units grow with the pixels: a viewport twice as wide shows twice as
	// much at the same zoom.
	const int32 Width = Viewport ? FMath::Max(Viewport->GetSizeXY().X, 1) : 1;
	return GetOrthoZoom() * (float)Width / CAMERA_ZOOM_DIV;
}

FSceneView* FEditorViewportClient::CalcSceneView(FSceneViewFamily* ViewFamily, const int32 StereoViewIndex)
{
	if (!ViewFamily)
	{
		return nullptr;
	}
	const FRenderTarget* Target = ViewFamily->RenderTarget ? ViewFamily->RenderTarget : Viewport;
	FSceneViewInitOptions Options;
	Options.ViewFamily = ViewFamily;
	Options.ViewRect = FIntRect(FIntPoint(0, 0), Target ? Target->GetSizeXY() : FIntPoint(0, 0));
	Options.ViewOrigin = GetViewLocation();
	Options.ViewRotation = GetViewRotation();
	Options.FOV = ViewFOV;
	Options.bPerspective = IsPerspective();
	Options.OrthoWidth = GetOrthoUnitsPerViewportWidth();
	// The view belongs to the family once added. FSceneViewFamilyContext deletes its views when it
	// goes out of scope, so the returned pointer must not outlive the family.
	FSceneView* View = new FSceneView(Options);
	ViewFamily->Views.Add(View);
	return View;
}

uint64 FEditorViewportClient::ComputeDrawKey(const FIntPoint& Size) const
{
	FDrawKeyHash Hash;
	Hash.Add(Size);
	Hash.Add(GetViewLocation());
	Hash.Add(GetViewRotation());
	Hash.Add(ViewFOV);
	Hash.Add(ViewportType);
	Hash.Add(GetOrthoZoom());
	Hash.Add((bool)EngineShowFlags.Grid);
	Hash.Add((bool)EngineShowFlags.StaticMeshes);
	AddWorld(Hash, GetWorld(), GetHighlightedActors());
	return Hash.Value;
}

void FEditorViewportClient::Draw(FViewport* InViewport, FCanvas* Canvas)
{
	if (!InViewport)
	{
		return;
	}
	const FIntPoint Size = InViewport->GetSizeXY();
	const uint64 Key = ComputeDrawKey(Size);
	// An invalidated viewport is drawn even when the key is unchanged, which covers changes the
	// key cannot see.
	if (Key == LastDrawKey && !InViewport->IsInvalidated())
	{
		return;
	}
	FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(InViewport, GetScene(), EngineShowFlags).SetRealtimeUpdate(IsRealtime()));
	const FSceneView* View = CalcSceneView(&Family);
	if (View && UE::StandIn::RenderWorldView(GetWorld(), *View, GetHighlightedActors(), InViewport->GetRenderTargetPixels()))
	{
		// Stored only after a successful render, so a changed scene that failed to render is tried
		// again on the next Draw.
		LastDrawKey = Key;
		InViewport->NoteFrameRendered();
	}
}

void FEditorViewportClient::Invalidate(bool bInvalidateChildViews, bool bInvalidateHitProxies)
{
	if (Viewport)
	{
		Viewport->Invalidate();
	}
}

void FEditorViewportClient::OrbitCamera(float DeltaYawDegrees, float DeltaPitchDegrees)
{
	// Works on the perspective camera whatever the viewport type; the orthographic one stays put.
	FViewportCameraTransform& Camera = ViewTransformPerspective;
	const float Distance = FMath::Max((float)(Camera.GetLocation() - Camera.GetLookAt()).Size(), MinOrbitDistance);
	FRotator Rotation = Camera.GetRotation();
	// Yaw wraps, so 170 plus 20 gives -170. Pitch stops at 89 degrees either way, because looking
	// straight up or down leaves yaw no visible direction.
	Rotation.Yaw = FMath::UnwindDegrees(Rotation.Yaw + (double)DeltaYawDegrees);
	Rotation.Pitch = FMath::Clamp(Rotation.Pitch + (double)DeltaPitchDegrees, -89.0, 89.0);
	SetCameraOrbit(Camera.GetLookAt(), Rotation, Distance);
}

void FEditorViewportClient::DollyCamera(float Amount)
{
	FViewportCameraTransform& Camera = ViewTransformPerspective;
	const float Distance = FMath::Max((float)(Camera.GetLocation() - Camera.GetLookAt()).Size(), MinOrbitDistance);
	// Each unit of Amount takes off a tenth: 1000 becomes 900 for 1 and about 1111 for -1. Equal
	// steps in and out cancel unless the minimum distance cuts in.
	SetCameraOrbit(Camera.GetLookAt(), Camera.GetRotation(), FMath::Max(Distance * FMath::Pow(0.9f, Amount), MinOrbitDistance));
}

void FEditorViewportClient::SetCameraOrbit(const FVector& LookAtPoint, const FRotator& Rotation, float Distance)
{
	ViewTransformPerspective.SetLookAt(LookAtPoint);
	ViewTransformPerspective.SetRotation(Rotation);
	// Steps back from the look-at point along the view direction, so the point stays in the centre
	// of the view. The clamp covers callers that pass a distance directly.
	ViewTransformPerspective.SetLocation(LookAtPoint - Rotation.Vector() * (double)FMath::Max(Distance, MinOrbitDistance));
	Invalidate();
}
