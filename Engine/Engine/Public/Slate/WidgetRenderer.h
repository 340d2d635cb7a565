#pragma once

#include "CoreMinimal.h"
#include "Engine/Texture.h"
#include "Math/Vector2D.h"

class FRenderTarget;
class SWidget;
class UTextureRenderTarget2D;

// Draws a widget off screen into a render target: the widget is laid out for the draw size and painted by the
// stand-in's Cairo painter into the target's CPU surface (no window, nothing shown). Painting is finished when
// DrawWidget returns, so FlushRenderingCommands has nothing left to wait for.
class FWidgetRenderer
{
public:
	explicit FWidgetRenderer(bool bUseGammaCorrection = false, bool bInClearTarget = true);

	// An 8-bit BGRA target of the draw size (rounded to whole pixels), cleared to transparent black; null when no
	// target of that size can be made (logged).
	static UTextureRenderTarget2D* CreateTargetFor(FVector2D DrawSize, TextureFilter InFilter, bool bUseGammaCorrection);

	UTextureRenderTarget2D* DrawWidget(const TSharedRef<SWidget>& Widget, FVector2D DrawSize);
	void DrawWidget(FRenderTarget* RenderTarget, const TSharedRef<SWidget>& Widget, float Scale, FVector2D DrawSize, float DeltaTime,
		bool bDeferRenderTargetUpdate = false);
	void DrawWidget(UTextureRenderTarget2D* RenderTarget, const TSharedRef<SWidget>& Widget, float Scale, FVector2D DrawSize, float DeltaTime,
		bool bDeferRenderTargetUpdate = false);

	void SetIsPrepassNeeded(bool bInPrepassNeeded) { bPrepassNeeded = bInPrepassNeeded; }
	void SetShouldClearTarget(bool bShouldClear) { bClearTarget = bShouldClear; }
	bool GetUseGammaCorrection() const { return bUseGammaSpace; }

private:
	bool bPrepassNeeded = true;
	bool bClearTarget = true;
	bool bUseGammaSpace = false;
};
