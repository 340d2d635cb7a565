/*
 * Holds the view side of rendering: family and view lifetimes, the camera mapping between world
 * and pixels, and viewport redraws. The FSceneView constructor derives the axes and PixelScale
 * once, and WorldToPixel and DeprojectFVector2D both rely on them, which keeps the two mappings
 * inverse to each other.
 */
#include "SceneView.h"

#include "LegacyScreenPercentageDriver.h"
#include "SceneViewExtension.h"
#include "UnrealClient.h"

FSceneViewFamily::FSceneViewFamily(const ConstructionValues& CVS)
	: RenderTarget(CVS.RenderTarget), Scene(CVS.Scene), EngineShowFlags(CVS.EngineShowFlags), bRealtimeUpdate(CVS.bRealtimeUpdate), Time(CVS.Time)
{
}

FSceneViewFamily::~FSceneViewFamily()
{
	delete ScreenPercentageInterface;
}

void FSceneViewFamily::SetScreenPercentageInterface(ISceneViewFamilyScreenPercentage* InScreenPercentageInterface)
{
	// The family owns this object and deletes it in its destructor. Setting the same pointer again
	// must not delete it, as the family would then keep a dangling pointer.
	if (InScreenPercentageInterface != ScreenPercentageInterface)
	{
		delete ScreenPercentageInterface;
		ScreenPercentageInterface = InScreenPercentageInterface;
	}
}

TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> FSceneViewExtensions::GatherActiveExtensions(const FSceneViewExtensionContext& Context) const
{
	TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> Active;
	for (const TWeakPtr<ISceneViewExtension, ESPMode::ThreadSafe>& Known : KnownExtensions)
	{
		// Pinning keeps the extension alive during the check. Expired entries are skipped but stay
		// in KnownExtensions.
		const TSharedPtr<ISceneViewExtension, ESPMode::ThreadSafe> Extension = Known.Pin();
		if (Extension.IsValid() && Extension->IsActiveThisFrame(Context))
		{
			Active.Add(Extension.ToSharedRef());
		}
	}
	return Active;
}

FSceneViewFamilyContext::~FSceneViewFamilyContext()
{
	for (const FSceneView* View : Views)
	{
		// The context owns its views, so they must be allocated with new and not be deleted
		// elsewhere.
		delete View;
	}
	Views.Reset();
}

FSceneView::FSceneView(const FSceneViewInitOptions& InitOptions)
	: Family(InitOptions.ViewFamily)
	, UnscaledViewRect(InitOptions.ViewRect)
	, UnconstrainedViewRect(InitOptions.ViewRect)
	, ViewLocation(InitOptions.ViewOrigin)
	, ViewRotation(InitOptions.ViewRotation)
	, FOV(InitOptions.FOV)
	, DesiredFOV(InitOptions.FOV)
	, OrthoWidth(FMath::Max(InitOptions.OrthoWidth, 1e-3f))
	, bPerspective(InitOptions.bPerspective)
{
	Forward = ViewRotation.RotateVector(FVector(1, 0, 0));
	Right = ViewRotation.RotateVector(FVector(0, 1, 0));
	Up = ViewRotation.RotateVector(FVector(0, 0, 1));
	const double Width = FMath::Max(UnscaledViewRect.Width(), 1);
	if (bPerspective)
	{
		const double HalfFov = FMath::DegreesToRadians((double)FMath::Clamp(FOV, 0.001f, 179.0f)) * 0.5;
		// Pixels per unit at depth 1: a 1000 pixel wide view with a 90 degree FOV gives 500 /
		// tan(45) = 500. The clamp keeps the tangent finite and above zero, while the FOV field
		// keeps the value it was given.
		PixelScale = 0.5 * Width / FMath::Tan(HalfFov);
	}
	else
	{
		PixelScale = Width / (double)OrthoWidth;
	}
}

bool FSceneView::WorldToPixel(const FVector& WorldPoint, FVector2D& OutPixelLocation) const
{
	const FVector Relative = WorldPoint - ViewLocation;
	const double Depth = Relative | Forward;
	double Scale = PixelScale;
	if (bPerspective)
	{
		// Points at or behind the eye have no perspective image; the output is then left
		// untouched. Orthographic views skip this test.
		if (Depth <= UE_KINDA_SMALL_NUMBER)
		{
			return false;
		}
		Scale /= Depth;
	}
	// Pixels count from the view rectangle's corner, not the target's. With scale 500 and width
	// 1000, a point 200 ahead and 100 to the right lands at 500 + 100 * 2.5 = 750.
	OutPixelLocation.X = 0.5 * UnscaledViewRect.Width() + (Relative | Right) * Scale;
	OutPixelLocation.Y = 0.5 * UnscaledViewRect.Height() - (Relative | Up) * Scale;
	return true;
}

void FSceneView::DeprojectFVector2D(const FVector2D& ScreenPos, FVector& out_WorldOrigin, FVector& out_WorldDirection) const
{
	const double OffsetX = (ScreenPos.X - 0.5 * UnscaledViewRect.Width()) / PixelScale;
	const double OffsetY = (0.5 * UnscaledViewRect.Height() - ScreenPos.Y) / PixelScale;
	if (bPerspective)
	{
		out_WorldOrigin = ViewLocation;
		// Undoes the mapping above: pixel X 750 gives (750 - 500) / 500 = 0.5, so the ray leans
		// half a unit right per unit forward.
		out_WorldDirection = (Forward + Right * OffsetX + Up * OffsetY).GetSafeNormal();
		return;
	}
	out_WorldOrigin = ViewLocation + Right * OffsetX + Up * OffsetY;
	out_WorldDirection = Forward;
}

void FViewportClient::RedrawRequested(FViewport* Viewport)
{
	if (Viewport)
	{
		Viewport->Invalidate();
	}
}

void FViewport::Draw(bool bShouldPresent)
{
	if (ViewportClient && SizeXY.X > 0 && SizeXY.Y > 0)
	{
		ViewportClient->Draw(this, nullptr);
	}
}

void FViewport::SetSizeXY(const FIntPoint& InSize)
{
	if (InSize != SizeXY)
	{
		SizeXY = InSize;
		Invalidate();
	}
}
