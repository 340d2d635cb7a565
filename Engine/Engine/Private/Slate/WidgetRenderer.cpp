/*
 * Paints Slate widgets into render targets on the CPU. The DrawWidget overloads narrow down to the
 * one taking an FRenderTarget: it has the widget painted into a temporary picture, checks the
 * sizes, and lets WriteToSurface replace or blend the target's pixels. CreateTargetFor makes a
 * matching target for callers that bring none. The painting is finished when DrawWidget returns.
 */
#include "Slate/WidgetRenderer.h"

#include "Engine/TextureRenderTarget2D.h"
#include "Rendering/SurfaceBlending.h"
#include "StandIn/SlatePainting.h"
#include "Testing/RenderTargetTestHooks.h"
#include "TextureResource.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/SWidget.h"

DEFINE_LOG_CATEGORY_STATIC(LogWidgetRenderer, Log, All);

namespace
{
	// Shared by all renderers in the process, so a test that sets it must set it back.
	bool bTargetCreationFails = false;

	// Puts the painted picture on the surface from its top left corner (what falls outside is cut off): replacing
	// the surface when the target is cleared, else over what it holds.
	void WriteToSurface(TArray<FColor>& Surface, const FIntPoint& SurfaceSize, const TArray<FColor>& Painted, const FIntPoint& PaintedSize, bool bClear)
	{
		if (bClear)
		{
			// The whole surface is cleared, not just the painted part: a 6x2 picture on a 4x4
			// surface fills the top two rows across 4 columns and leaves the lower two
			// transparent.
			for (FColor& Pixel : Surface)
			{
				Pixel = FColor(0, 0, 0, 0);
			}
		}
		const int32 Width = FMath::Min(SurfaceSize.X, PaintedSize.X), Height = FMath::Min(SurfaceSize.Y, PaintedSize.Y);
		for (int32 Y = 0; Y < Height; ++Y)
		{
			for (int32 X = 0; X < Width; ++X)
			{
				// The two arrays have different row lengths, so each needs its own width in the
				// index.
				FColor& Under = Surface[Y * SurfaceSize.X + X];
				const FColor& Over = Painted[Y * PaintedSize.X + X];
				Under = bClear ? Over : UE::StandIn::BlendOver(Over, Under);
			}
		}
	}
}

void UE::StandIn::Testing::SetRenderTargetCreationFails(bool bFails)
{
	bTargetCreationFails = bFails;
}

FWidgetRenderer::FWidgetRenderer(bool bUseGammaCorrection, bool bInClearTarget)
	: bClearTarget(bInClearTarget), bUseGammaSpace(bUseGammaCorrection)
{
}

UTextureRenderTarget2D* FWidgetRenderer::CreateTargetFor(FVector2D DrawSize, TextureFilter InFilter, bool bUseGammaCorrection)
{
	if (bTargetCreationFails)
	{
		UE_LOG(LogWidgetRenderer, Warning, TEXT("CreateTargetFor: no render target could be made"));
		return nullptr;
	}
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(GetTransientPackage(), NAME_None, RF_Transient);
	Target->Filter = InFilter;
	Target->ClearColor = FLinearColor::Transparent;
	Target->RenderTargetFormat = bUseGammaCorrection ? RTF_RGBA8_SRGB : RTF_RGBA8;
	// Sizes are rounded, and negative ones become 0 before the cast, which would otherwise turn
	// them into huge unsigned values. The last argument forces linear gamma when no correction is
	// wanted, in step with the format chosen above.
	Target->InitCustomFormat((uint32)FMath::Max(0, FMath::RoundToInt(DrawSize.X)), (uint32)FMath::Max(0, FMath::RoundToInt(DrawSize.Y)), PF_B8G8R8A8,
		!bUseGammaCorrection);
	Target->UpdateResourceImmediate(true);
	return Target->GameThread_GetRenderTargetResource() ? Target : nullptr;
}

UTextureRenderTarget2D* FWidgetRenderer::DrawWidget(const TSharedRef<SWidget>& Widget, FVector2D DrawSize)
{
	UTextureRenderTarget2D* Target = CreateTargetFor(DrawSize, TF_Bilinear, bUseGammaSpace);
	if (Target)
	{
		// The target is returned even if this draw fails, so a non-null result does not prove that
		// the widget was painted.
		DrawWidget(Target, Widget, 1.0f, DrawSize, 0.0f, false);
	}
	return Target;
}

void FWidgetRenderer::DrawWidget(UTextureRenderTarget2D* RenderTarget, const TSharedRef<SWidget>& Widget, float Scale, FVector2D DrawSize, float DeltaTime,
	bool bDeferRenderTargetUpdate)
{
	DrawWidget(RenderTarget ? RenderTarget->GameThread_GetRenderTargetResource() : nullptr, Widget, Scale, DrawSize, DeltaTime, bDeferRenderTargetUpdate);
}

void FWidgetRenderer::DrawWidget(FRenderTarget* RenderTarget, const TSharedRef<SWidget>& Widget, float Scale, FVector2D DrawSize, float DeltaTime,
	bool bDeferRenderTargetUpdate)
{
	TArray<FColor>* Surface = RenderTarget ? RenderTarget->GetStandInPixels() : nullptr;
	if (!Surface)
	{
		UE_LOG(LogWidgetRenderer, Warning, TEXT("DrawWidget: the render target has no surface to draw into"));
		return;
	}
	// The stand-in paints at once on this thread: nothing is queued, so there is no deferred update to hold back,
	// and widgets are laid out for the draw size without a tick of their own.
	(void)DeltaTime;
	(void)bDeferRenderTargetUpdate;
	TArray<FColor> Painted;
	// The draw size is in unscaled units: 100x50 at scale 1.5 must yield 150x75 pixels. A picture
	// with another pixel count is rejected, because WriteToSurface would index it with the wrong
	// row length.
	const FIntPoint PaintedSize(FMath::RoundToInt(DrawSize.X * Scale), FMath::RoundToInt(DrawSize.Y * Scale));
	if (!UE::StandIn::Slate::PaintWidgetToPixels(Widget, DrawSize, Painted, Scale) || Painted.Num() != PaintedSize.X * PaintedSize.Y)
	{
		UE_LOG(LogWidgetRenderer, Warning, TEXT("DrawWidget: nothing to draw for a %.0fx%.0f area at scale %.2f"), DrawSize.X, DrawSize.Y, Scale);
		// Leaving here keeps the surface's earlier content, even for a renderer that clears its
		// target.
		return;
	}
	const FIntPoint TargetSize = RenderTarget->GetSizeXY();
	// Rows are addressed through the target's size, so the write is done only when the surface
	// holds exactly that many pixels.
	if (Surface->Num() == TargetSize.X * TargetSize.Y)
	{
		WriteToSurface(*Surface, TargetSize, Painted, PaintedSize, bClearTarget);
	}
}
