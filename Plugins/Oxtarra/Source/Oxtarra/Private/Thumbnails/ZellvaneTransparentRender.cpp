/*
 * Makes thumbnails with a real alpha channel for static meshes, skeletal meshes and materials out
 * of two kinds of render: the engine's stock thumbnail supplies the colours, and the asset's
 * preview scene drawn over black and over white supplies the opacity. RenderTransparentThumbnail
 * runs the stages in a fixed order, and a failure at one of them returns false with an empty
 * output. The mask stage builds a scene while the shared thumbnail manager is briefly altered,
 * then draws it once per background into one render target. All of this uses editor and renderer
 * state that belongs to the game thread.
 */
#include "ZellvaneThumbnails.h"

#include "ZellvaneLog.h"
#include "ZellvaneThumbnailMatte.h"

#include "CanvasTypes.h"
#include "ContentStreaming.h"
#include "Editor.h"
#include "Engine/Engine.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/TextureRenderTarget2D.h"
#include "LegacyScreenPercentageDriver.h"
#include "Materials/MaterialInterface.h"
#include "Misc/CommandLine.h"
#include "Misc/ObjectThumbnail.h"
#include "Misc/Parse.h"
#include "ObjectTools.h"
#include "RendererInterface.h"
#include "SceneView.h"
#include "SceneViewExtension.h"
#include "ShaderCompiler.h"
#include "TextureResource.h"
#include "ThumbnailHelpers.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "UObject/StrongObjectPtr.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// The matte needs two plates per output pixel side up to this size, and one above it.
	constexpr int32 MaxMatteTargetSide = 1024;
	// An upper bound on the wait, not a fixed delay: when it runs out, the render goes on with
	// whatever has streamed in.
	constexpr float StreamingTimeLimitSeconds = 100.0f;

	bool IsMatteSubject(const UObject* Object)
	{
		return Object && (Object->IsA(UStaticMesh::StaticClass()) || Object->IsA(USkeletalMesh::StaticClass()) || Object->IsA(UMaterialInterface::StaticClass()));
	}

	// The switch is looked up on the first call and kept, since the command line stays the same
	// for the process.
	bool IsNullRhi()
	{
		static const bool bNullRhi = FParse::Param(FCommandLine::Get(), TEXT("nullrhi"));
		return bNullRhi;
	}

	// A commandlet qualifies only when it was started with rendering allowed. The thumbnail
	// manager is also required, because both the stock render and the preview scene go through it.
	bool CanRenderHere()
	{
		if ((IsRunningCommandlet() && !IsAllowCommandletRendering()) || IsRunningDedicatedServer() || IsNullRhi())
		{
			return false;
		}
		return GEditor != nullptr && UThumbnailManager::TryGet() != nullptr;
	}

	void RenderStockThumbnail(UObject* Object, int32 Size, FObjectThumbnail& OutThumbnail)
	{
		// The null argument leaves the choice of render target to the engine; the pixels come back
		// through OutThumbnail.
		ThumbnailTools::RenderThumbnail(Object, (uint32)Size, (uint32)Size, ThumbnailTools::EThumbnailTextureFlushMode::AlwaysFlush, nullptr, &OutThumbnail);
	}

	// The first stock render makes the asset load what it draws; the second, after every load and stream has
	// settled, is the one whose colours are used.
	void WarmUpStockRender(UObject* Object, int32 Size)
	{
		FObjectThumbnail WarmUp;
		RenderStockThumbnail(Object, Size, WarmUp);
		FlushAsyncLoading();
		IStreamingManager::Get().StreamAllResources(StreamingTimeLimitSeconds);
		FlushRenderingCommands();
	}

	// ComposeMattePixels gets a bare pointer with this width and height, so the buffer must really
	// hold four bytes per pixel: 256 x 256 needs 262144. The product is taken in 64 bits so that
	// it cannot overflow.
	bool HasStockPixels(const FObjectThumbnail& Stock)
	{
		const int32 Width = Stock.GetImageWidth(), Height = Stock.GetImageHeight();
		return Width >= 1 && Height >= 1 && Stock.GetUncompressedImageData().Num() >= (int64)Width * Height * 4;
	}

	void LogAcceptedMatte(const UObject* Object, int32 Size, const ZellvaneThumbnails::FZellvaneMatteStats& Stats)
	{
		const double MeanLuminance = Stats.SubjectCount > 0 ? Stats.LuminanceSum / Stats.SubjectCount : 0.0;
		UE_LOG(LogOxtarra, Display, TEXT("[thumb] TRANSPARENT THUMBNAIL (engine CB colour + background-diff alpha): %s (%dx%d, subject=%.1f%%, solid=%.1f%%, subjectMeanLum=%.1f)"),
			*Object->GetName(), Size, Size, ZellvaneThumbnails::MattePercent(Stats.SubjectCount, Size), ZellvaneThumbnails::MattePercent(Stats.SolidCount, Size),
			MeanLuminance);
	}

	// The mask of the object's preview scene at MaskSize, or false (logged by the caller).
	bool RenderObjectMask(UObject* Object, int32 MaskSize, TArray<uint8>& OutMask, bool& bOutRenderSetupFailed)
	{
		// Stays true until a scene exists, so the caller can tell a missing target or scene, which
		// it passes over silently, from a matte that failed, which it logs.
		bOutRenderSetupFailed = true;
		UTextureRenderTarget2D* Target = ZellvaneThumbnails::MakeTransientRenderTarget(MaskSize, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
		FTextureRenderTargetResource* Resource = Target ? Target->GameThread_GetRenderTargetResource() : nullptr;
		TUniquePtr<FThumbnailPreviewScene> Scene = Resource ? ZellvaneThumbnails::GetThumbnailPreviewScene(Object) : nullptr;
		if (!Scene)
		{
			return false;
		}
		bOutRenderSetupFailed = false;
		const bool bMasked = ZellvaneThumbnails::RenderBackgroundDifferenceMask(*Scene, Resource, MaskSize, OutMask);
		// The render thread may still hold commands that use the scene, so they are drained before
		// the scene is destroyed.
		FlushRenderingCommands();
		Scene.Reset();
		return bMasked && OutMask.Num() >= MaskSize * MaskSize;
	}

	TUniquePtr<FThumbnailPreviewScene> MakeSceneFor(UObject* Object)
	{
		if (UStaticMesh* StaticMesh = Cast<UStaticMesh>(Object))
		{
			TUniquePtr<FStaticMeshThumbnailScene> Scene = MakeUnique<FStaticMeshThumbnailScene>();
			Scene->SetStaticMesh(StaticMesh);
			return Scene;
		}
		if (USkeletalMesh* SkeletalMesh = Cast<USkeletalMesh>(Object))
		{
			TUniquePtr<FSkeletalMeshThumbnailScene> Scene = MakeUnique<FSkeletalMeshThumbnailScene>();
			Scene->SetSkeletalMesh(SkeletalMesh);
			return Scene;
		}
		if (UMaterialInterface* Material = Cast<UMaterialInterface>(Object))
		{
			TUniquePtr<FMaterialThumbnailScene> Scene = MakeUnique<FMaterialThumbnailScene>();
			Scene->SetMaterialInterface(Material);
			return Scene;
		}
		return nullptr;
	}

	// Both plates must come from identical settings, so that the background is the one intended
	// difference between them. The context owns the views created for it and deletes them with
	// itself, so a view must not be used after its family is gone.
	TUniquePtr<FSceneViewFamilyContext> MakeMatteFamily(const FThumbnailPreviewScene& Scene, FTextureRenderTargetResource* Target)
	{
		FEngineShowFlags ShowFlags(ESFIM_Game);
		ShowFlags.DisableAdvancedFeatures();
		return MakeUnique<FSceneViewFamilyContext>(
			FSceneViewFamily::ConstructionValues(Target, Scene.GetScene(), ShowFlags).SetTime(FGameTime::GetTimeSinceAppStart()));
	}
}

namespace ZellvaneThumbnails
{
	// Only the part after the last dot is looked up: "/Script/Engine.StaticMesh" becomes
	// "StaticMesh". Subclasses count as well, so a material instance class passes through
	// UMaterialInterface. An empty name finds no class and therefore gives true.
	bool IsCutOutClassName(const FString& ClassName)
	{
		int32 Dot = INDEX_NONE;
		const FString Short = ClassName.FindLastChar(TEXT('.'), Dot) ? ClassName.Mid(Dot + 1) : ClassName;
		const UClass* Class = Short.IsEmpty() ? nullptr
			: Cast<UClass>(StaticFindFirstObject(UClass::StaticClass(), *Short, EFindFirstObjectOptions::NativeFirst, ELogVerbosity::NoLogging));
		return !Class || Class->IsChildOf(UStaticMesh::StaticClass()) || Class->IsChildOf(USkeletalMesh::StaticClass())
			|| Class->IsChildOf(UMaterialInterface::StaticClass());
	}
}

namespace ZellvaneThumbnails
{
	bool RenderTransparentThumbnail(UObject* Object, int32 Size, TArray<uint8>& OutPng)
	{
		OutPng.Reset();
		if (IsThumbnailHeadlessMode() || !IsMatteSubject(Object) || !CanRenderHere())
		{
			return false;
		}
		const UStaticMesh* StaticMesh = Cast<UStaticMesh>(Object);
		// A static mesh built in the background has no finished render data to draw yet; a later
		// call can succeed.
		if (StaticMesh && StaticMesh->IsCompiling())
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb] transparent render skipped: \"%s\" is still building its render data"), *Object->GetName());
			return false;
		}
		const int32 Edge = FMath::Clamp(Size, 32, 1024);
		// The mask is drawn at twice the output side where the limit allows, which gives finer
		// edges: 256 gives a mask of 512, 512 gives 1024, and 1024 stays at 1024. The smallest
		// edge, 32, gives 64.
		const int32 MaskSize = FMath::Max(FMath::Min(2 * Edge, MaxMatteTargetSide), 64);
		if (GShaderCompilingManager)
		{
			// Finished shader results are applied before the first render, without a time limit,
			// because a material whose shaders are not ready is drawn with a substitute.
			GShaderCompilingManager->ProcessAsyncResults(false, true);
		}
		WarmUpStockRender(Object, Edge);
		FObjectThumbnail Stock;
		RenderStockThumbnail(Object, Edge, Stock);
		if (!HasStockPixels(Stock))
		{
			UE_LOG(LogOxtarra, Display, TEXT("[thumb] stock thumbnail render produced nothing for %s"), *Object->GetName());
			return false;
		}
		TArray<uint8> Mask;
		bool bRenderSetupFailed = false;
		if (!RenderObjectMask(Object, MaskSize, Mask, bRenderSetupFailed))
		{
			if (!bRenderSetupFailed)
			{
				UE_LOG(LogOxtarra, Display, TEXT("[thumb] background-difference matte failed for %s -> stored thumbnail/class icon fallback"), *Object->GetName());
			}
			return false;
		}
		TArray<FColor> Pixels;
		FZellvaneMatteStats Stats;
		// Mask and stock picture each come with their own dimensions, since neither has to match
		// Edge; the composed result is Edge x Edge.
		ComposeMattePixels(Mask, MaskSize, Stock.GetUncompressedImageData().GetData(), Stock.GetImageWidth(), Stock.GetImageHeight(), Edge, Pixels, Stats);
		if (!AcceptMatte(Stats, Edge, Object->GetName()))
		{
			return false;
		}
		// FColor lies in memory as blue, green, red, alpha, which is the byte order the encoder
		// expects, so the array is passed without a copy.
		if (!EncodeBgraPng(reinterpret_cast<const uint8*>(Pixels.GetData()), (int64)Pixels.Num() * 4, Edge, Edge, OutPng))
		{
			OutPng.Reset();
			return false;
		}
		LogAcceptedMatte(Object, Edge, Stats);
		return true;
	}

	TUniquePtr<FThumbnailPreviewScene> GetThumbnailPreviewScene(UObject* Object)
	{
		UThumbnailManager* Manager = UThumbnailManager::TryGet();
		if (!Manager)
		{
			return nullptr;
		}
		// Preview scenes add the manager's sky sphere and floor while they are built; without them the background
		// stays the view's flat colour, which the matte needs. Both meshes are kept alive and put back.
		const TStrongObjectPtr<UStaticMesh> SkySphere(Manager->EditorSkySphere);
		const TStrongObjectPtr<UStaticMesh> Floor(Manager->EditorPlane);
		// The manager is shared by the whole editor. No return may be added between here and the
		// two lines that put the meshes back, or later thumbnails would be drawn without sky and
		// floor.
		Manager->EditorSkySphere = nullptr;
		Manager->EditorPlane = nullptr;
		TUniquePtr<FThumbnailPreviewScene> Scene = MakeSceneFor(Object);
		Manager->EditorSkySphere = SkySphere.Get();
		Manager->EditorPlane = Floor.Get();
		return Scene;
	}

	// A pixel fully covered by the subject looks the same over both backgrounds, while an
	// uncovered one goes from black to white; partial cover falls in between. That difference is
	// what MaskFromPlates receives.
	bool RenderBackgroundDifferenceMask(const FThumbnailPreviewScene& Scene, FTextureRenderTargetResource* Target, int32 Size, TArray<uint8>& OutMask)
	{
		OutMask.Reset();
		// Two families are needed because SetupThumbnailView installs a screen percentage driver,
		// and a family accepts one only once.
		TUniquePtr<FSceneViewFamilyContext> FamilyA = MakeMatteFamily(Scene, Target);
		TUniquePtr<FSceneViewFamilyContext> FamilyB = MakeMatteFamily(Scene, Target);
		FSceneView* ViewA = Scene.CreateView(FamilyA.Get(), 0, 0, (uint32)Size, (uint32)Size);
		FSceneView* ViewB = Scene.CreateView(FamilyB.Get(), 0, 0, (uint32)Size, (uint32)Size);
		if (!ViewA || !ViewB)
		{
			return false;
		}
		ViewA->BackgroundColor = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
		ViewB->BackgroundColor = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
		TArray<FColor> PlateA, PlateB;
		// Both plates use the same target, so the first must be read back into PlateA before the
		// second is drawn over it. If the first fails, the second is not rendered.
		if (!SetupThumbnailView(*FamilyA, ViewA, Target, Size, PlateA) || !SetupThumbnailView(*FamilyB, ViewB, Target, Size, PlateB))
		{
			return false;
		}
		return MaskFromPlates(PlateA, PlateB, Size, OutMask);
	}

	bool SetupThumbnailView(FSceneViewFamily& Family, FSceneView* View, FTextureRenderTargetResource* Target, int32 Size, TArray<FColor>& OutPixels)
	{
		OutPixels.Reset();
		if (!Target || !View || Size < 1)
		{
			return false;
		}
		FCanvas Canvas(Target, nullptr, FGameTime::GetTimeSinceAppStart(), GMaxRHIFeatureLevel, 1.0f);
		Canvas.Clear(View->BackgroundColor);
		// Rendering at a fraction of 1.0 keeps one rendered pixel per target pixel, so the two
		// plates line up. The family takes ownership of the driver allocated here.
		Family.EngineShowFlags.SetScreenPercentage(false);
		Family.SetScreenPercentageInterface(new FLegacyScreenPercentageDriver(Family, 1.0f));
		if (GEngine)
		{
			Family.ViewExtensions = GEngine->ViewExtensions->GatherActiveExtensions(FSceneViewExtensionContext(Family.Scene));
		}
		// Extensions must set up the family and the view before rendering begins, and the family's
		// setup comes before the view's.
		for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension : Family.ViewExtensions)
		{
			Extension->SetupViewFamily(Family);
			Extension->SetupView(Family, *View);
		}
		GetRendererModule().BeginRenderingViewFamily(&Canvas, &Family);
		Canvas.Flush_GameThread();
		// ReadPixels waits for the queued rendering to finish. The count check protects callers
		// that index Size x Size pixels.
		return Target->ReadPixels(OutPixels) && OutPixels.Num() >= Size * Size;
	}
}
