#pragma once

#include "CoreMinimal.h"
#include "Math/IntRect.h"
#include "Misc/GameTime.h"
#include "SceneViewExtension.h"
#include "ShowFlags.h"

class FRenderTarget;
class FSceneInterface;
class FSceneView;
class ISceneViewExtension;
class ISceneViewFamilyScreenPercentage;

// The views rendered together into one target, with what they show.
class FSceneViewFamily
{
public:
	struct ConstructionValues
	{
		ConstructionValues(const FRenderTarget* InRenderTarget, FSceneInterface* InScene, const FEngineShowFlags& InEngineShowFlags)
			: RenderTarget(InRenderTarget), Scene(InScene), EngineShowFlags(InEngineShowFlags)
		{
		}
		ConstructionValues& SetRealtimeUpdate(bool Value)
		{
			bRealtimeUpdate = Value;
			return *this;
		}
		ConstructionValues& SetTime(const FGameTime& InTime)
		{
			Time = InTime;
			return *this;
		}

		const FRenderTarget* RenderTarget = nullptr;
		FSceneInterface* Scene = nullptr;
		FEngineShowFlags EngineShowFlags;
		bool bRealtimeUpdate = false;
		FGameTime Time;
	};

	explicit FSceneViewFamily(const ConstructionValues& CVS);
	virtual ~FSceneViewFamily();
	FSceneViewFamily(const FSceneViewFamily&) = delete;
	FSceneViewFamily& operator=(const FSceneViewFamily&) = delete;

	const FGameTime& GetTime() const { return Time; }
	// The family owns the interface and deletes it with itself or when another replaces it.
	void SetScreenPercentageInterface(ISceneViewFamilyScreenPercentage* InScreenPercentageInterface);
	ISceneViewFamilyScreenPercentage* GetScreenPercentageInterface() const { return ScreenPercentageInterface; }

	TArray<const FSceneView*> Views;
	const FRenderTarget* RenderTarget = nullptr;
	FSceneInterface* Scene = nullptr;
	FEngineShowFlags EngineShowFlags;
	bool bRealtimeUpdate = false;
	FGameTime Time;
	// The extensions that set this family up before it renders (GEngine->ViewExtensions gathers them).
	TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> ViewExtensions;

private:
	ISceneViewFamilyScreenPercentage* ScreenPercentageInterface = nullptr;
};

// A family that owns its views: they are deleted with it.
class FSceneViewFamilyContext : public FSceneViewFamily
{
public:
	explicit FSceneViewFamilyContext(const ConstructionValues& CVS) : FSceneViewFamily(CVS) {}
	~FSceneViewFamilyContext() override;
};

struct FSceneViewInitOptions
{
	const FSceneViewFamily* ViewFamily = nullptr;
	FIntRect ViewRect;
	FVector ViewOrigin = FVector(0, 0, 0);
	FRotator ViewRotation = FRotator(0, 0, 0);
	// Horizontal field of view in degrees (perspective).
	float FOV = 90.0f;
	bool bPerspective = true;
	// World units across the view's width (orthographic).
	float OrthoWidth = 1000.0f;
};

// One view of a scene: where the camera is, where it looks and how it projects onto the view's pixels. As in the
// engine, the camera looks along +X of its rotation, with +Y to the right and +Z up on screen.
class FSceneView
{
public:
	explicit FSceneView(const FSceneViewInitOptions& InitOptions);

	const FSceneViewFamily* Family = nullptr;
	FIntRect UnscaledViewRect;
	FIntRect UnconstrainedViewRect;
	FVector ViewLocation = FVector(0, 0, 0);
	FRotator ViewRotation = FRotator(0, 0, 0);
	float FOV = 90.0f;
	float DesiredFOV = 90.0f;
	// What the renderer fills the view with where the scene draws nothing (linear).
	FLinearColor BackgroundColor = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);

	bool IsPerspectiveProjection() const { return bPerspective; }
	float GetOrthoWidth() const { return OrthoWidth; }
	FVector GetViewDirection() const { return Forward; }
	FVector GetViewRight() const { return Right; }
	FVector GetViewUp() const { return Up; }
	// Pixels per world unit at unit depth (perspective) or per world unit (orthographic).
	double GetPixelScale() const { return PixelScale; }

	// The pixel (from the view rectangle's top-left) where a world point appears; false for a point behind a
	// perspective camera.
	bool WorldToPixel(const FVector& WorldPoint, FVector2D& OutPixelLocation) const;
	// The world ray under a pixel: from the camera (perspective) or from the pixel's place on the view plane
	// (orthographic), along a unit direction.
	void DeprojectFVector2D(const FVector2D& ScreenPos, FVector& out_WorldOrigin, FVector& out_WorldDirection) const;

private:
	FVector Forward = FVector(1, 0, 0);
	FVector Right = FVector(0, 1, 0);
	FVector Up = FVector(0, 0, 1);
	double PixelScale = 1.0;
	float OrthoWidth = 1000.0f;
	bool bPerspective = true;
};
