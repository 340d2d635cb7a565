#pragma once

#include "CoreMinimal.h"
#include "SceneView.h"
#include "ShowFlags.h"
#include "UnrealClient.h"

class AActor;
class FSceneInterface;
class FSceneView;
class HHitProxy;
#include "InputCoreTypes.h"

enum EInputEvent : int
{
	IE_Pressed = 0,
	IE_Released = 1,
	IE_Repeat = 2,
	IE_DoubleClick = 3,
	IE_Axis = 4,
	IE_MAX = 5
};
class FSceneViewFamily;
class UWorld;

enum ELevelViewportType : int32
{
	LVT_OrthoXY = 0,
	LVT_OrthoXZ = 1,
	LVT_OrthoYZ = 2,
	LVT_Perspective = 3,
	LVT_OrthoFreelook = 4,
	LVT_OrthoNegativeXY = 5,
	LVT_OrthoNegativeXZ = 6,
	LVT_OrthoNegativeYZ = 7,
	LVT_MAX,
	LVT_None = 255,
};

// The editor's default orthographic zoom, and the divisor that turns it into world units across the viewport.
#define DEFAULT_ORTHOZOOM 10000.0f
#define CAMERA_ZOOM_DIV 15000.0f

// Where a viewport's camera is: location, rotation, the point it orbits and the orthographic zoom.
struct FViewportCameraTransform
{
	void SetLocation(const FVector& Position) { ViewLocation = Position; }
	void SetRotation(const FRotator& Rotation) { ViewRotation = Rotation; }
	void SetLookAt(const FVector& InLookAt) { LookAt = InLookAt; }
	void SetOrthoZoom(float InOrthoZoom) { OrthoZoom = FMath::Max(InOrthoZoom, 1.0f); }
	const FVector& GetLocation() const { return ViewLocation; }
	const FRotator& GetRotation() const { return ViewRotation; }
	const FVector& GetLookAt() const { return LookAt; }
	float GetOrthoZoom() const { return OrthoZoom; }

private:
	FVector ViewLocation = FVector(0, 0, 0);
	FRotator ViewRotation = FRotator(0, 0, 0);
	FVector LookAt = FVector(0, 0, 0);
	float OrthoZoom = DEFAULT_ORTHOZOOM;
};

// The camera and rendering of one editor viewport. The stand-in draws the client's world with the CPU renderer;
// the mouse orbits the camera about its look-at point (left or right button) and the wheel dollies it.
class FEditorViewportClient : public FViewportClient
{
public:
	explicit FEditorViewportClient(UWorld* InWorld = nullptr);
	~FEditorViewportClient() override;
	FEditorViewportClient(const FEditorViewportClient&) = delete;
	FEditorViewportClient& operator=(const FEditorViewportClient&) = delete;

	UWorld* GetWorld() const override;
	virtual FSceneInterface* GetScene() const;

	bool IsPerspective() const { return ViewportType == LVT_Perspective; }
	bool IsOrtho() const { return !IsPerspective(); }
	ELevelViewportType GetViewportType() const { return ViewportType; }
	void SetViewportType(ELevelViewportType InViewportType);
	bool IsRealtime() const { return bIsRealtime; }
	void SetRealtime(bool bInRealtime) { bIsRealtime = bInRealtime; }

	// The camera of the current projection: perspective or orthographic.
	FViewportCameraTransform& GetViewTransform() { return IsPerspective() ? ViewTransformPerspective : ViewTransformOrthographic; }
	const FViewportCameraTransform& GetViewTransform() const { return IsPerspective() ? ViewTransformPerspective : ViewTransformOrthographic; }
	FVector GetViewLocation() const { return GetViewTransform().GetLocation(); }
	FRotator GetViewRotation() const { return GetViewTransform().GetRotation(); }
	void SetViewLocation(const FVector& NewLocation) { GetViewTransform().SetLocation(NewLocation); Invalidate(); }
	void SetViewRotation(const FRotator& NewRotation) { GetViewTransform().SetRotation(NewRotation); Invalidate(); }
	float GetOrthoZoom() const { return ViewTransformOrthographic.GetOrthoZoom(); }
	// World units across the viewport's width in an orthographic view.
	float GetOrthoUnitsPerViewportWidth() const;

	// Makes the view of the family's target and adds it to the family, which then owns it.
	virtual FSceneView* CalcSceneView(FSceneViewFamily* ViewFamily, const int32 StereoViewIndex = INDEX_NONE);
	// Renders the world into the viewport when the view or the world changed since the last picture.
	void Draw(FViewport* InViewport, FCanvas* Canvas) override;
	void Invalidate(bool bInvalidateChildViews = false, bool bInvalidateHitProxies = true);
	// A click (a press and release without dragging) at a viewport pixel; the stand-in has no hit proxies (null).
	virtual void ProcessClick(FSceneView& View, HHitProxy* HitProxy, FKey Key, EInputEvent Event, uint32 HitX, uint32 HitY) {}
	// The actors drawn highlighted: the level viewports show the editor's selection.
	virtual TArray<const AActor*> GetHighlightedActors() const { return {}; }

	// Mouse navigation: turns the camera about its look-at point, and moves it towards or away from that point.
	void OrbitCamera(float DeltaYawDegrees, float DeltaPitchDegrees);
	void DollyCamera(float Amount);
	// Puts a perspective camera at the given distance from the point, looking at it from the rotation.
	void SetCameraOrbit(const FVector& LookAtPoint, const FRotator& Rotation, float Distance);

	FViewport* Viewport = nullptr;
	FEngineShowFlags EngineShowFlags = FEngineShowFlags(ESFIM_Editor);
	float ViewFOV = 90.0f;
	FViewportCameraTransform ViewTransformPerspective;
	FViewportCameraTransform ViewTransformOrthographic;

protected:
	ELevelViewportType ViewportType = LVT_Perspective;
	bool bIsRealtime = false;

private:
	// The view and the world as last drawn: another picture is made only when this changes.
	uint64 ComputeDrawKey(const FIntPoint& Size) const;

	UWorld* World = nullptr;
	uint64 LastDrawKey = 0;
};
