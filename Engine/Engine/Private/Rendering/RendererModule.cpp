/*
 * Draws the views of a scene family into a canvas's render target on the CPU.
 * BeginRenderingViewFamily renders one view at a time into a temporary picture, then
 * CopyViewPixels places it in the view's rectangle of the target. The shader compiling and
 * streaming managers here do no work: results are not processed and StreamAllResources returns 0.
 */
#include "CanvasTypes.h"
#include "ContentStreaming.h"
#include "RendererInterface.h"
#include "SceneInterface.h"
#include "SceneView.h"
#include "ShaderCompiler.h"
#include "StandIn/WorldViewRendering.h"
#include "UnrealClient.h"

DEFINE_LOG_CATEGORY_STATIC(LogRenderer, Log, All);

namespace
{
	// Copies a view's picture into its rectangle of the target, clipped to the target.
	void CopyViewPixels(const FSceneView& View, const TArray<FColor>& ViewPixels, TArray<FColor>& Target, const FIntPoint& TargetSize)
	{
		const FIntRect& Rect = View.UnscaledViewRect;
		const int32 Width = Rect.Width();
		for (int32 Y = FMath::Max(Rect.Min.Y, 0); Y < FMath::Min(Rect.Max.Y, TargetSize.Y); ++Y)
		{
			for (int32 X = FMath::Max(Rect.Min.X, 0); X < FMath::Min(Rect.Max.X, TargetSize.X); ++X)
			{
				// The source index is relative to the view's own corner: with Rect.Min.X at -10,
				// target column 0 reads picture column 10. ViewPixels must therefore hold the
				// whole unclipped rectangle.
				Target[Y * TargetSize.X + X] = ViewPixels[(Y - Rect.Min.Y) * Width + (X - Rect.Min.X)];
			}
		}
	}

	class FStandInRendererModule : public IRendererModule
	{
	public:
		void BeginRenderingViewFamily(FCanvas* Canvas, FSceneViewFamily* ViewFamily) override
		{
			FRenderTarget* Target = Canvas ? Canvas->GetRenderTarget() : nullptr;
			TArray<FColor>* Pixels = Target ? Target->GetStandInPixels() : nullptr;
			const FIntPoint Size = Target ? Target->GetSizeXY() : FIntPoint(0, 0);
			if (!ViewFamily || !ViewFamily->Scene || !Pixels || Pixels->Num() < Size.X * Size.Y)
			{
				UE_LOG(LogRenderer, Warning, TEXT("BeginRenderingViewFamily: no scene or no target pixels, nothing rendered"));
				return;
			}
			// Drawing already queued on the canvas must reach the target first, or it would later
			// land on top of the views.
			Canvas->Flush_GameThread();
			for (const FSceneView* View : ViewFamily->Views)
			{
				TArray<FColor> ViewPixels;
				if (View && UE::StandIn::RenderSceneView(ViewFamily->Scene->GetWorld(), *View, View->BackgroundColor, ViewPixels))
				{
					// Views are copied in array order, so a later view replaces an earlier one
					// where they overlap.
					CopyViewPixels(*View, ViewPixels, *Pixels, Size);
				}
			}
		}
	};
}

IRendererModule& GetRendererModule()
{
	static FStandInRendererModule Module;
	return Module;
}

void FShaderCompilingManager::ProcessAsyncResults(bool, bool)
{
}

namespace
{
	FShaderCompilingManager GStandInShaderCompilingManager;
}

FShaderCompilingManager* GShaderCompilingManager = &GStandInShaderCompilingManager;

IStreamingManager& IStreamingManager::Get()
{
	static IStreamingManager Manager;
	return Manager;
}

int32 IStreamingManager::StreamAllResources(float)
{
	return 0;
}
