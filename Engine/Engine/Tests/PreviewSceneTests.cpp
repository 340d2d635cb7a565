/*
 * Renders thumbnail preview scenes through the renderer module and checks framing, backdrop and
 * the empty case, then the rules for view extensions and screen percentage. Tests build assets,
 * hand them to a scene and call RenderPlate, which goes from family to view, canvas, renderer and
 * read back. Plates over black and over white tell subject from background: a pixel equal in both
 * was covered by something opaque. The fixture guards the backdrop meshes of the shared thumbnail
 * manager, which some tests clear.
 */
#include "CanvasTypes.h"
#include "EngineTestProject.h"
#include "ContentStreaming.h"
#include "Engine/Engine.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "LegacyScreenPercentageDriver.h"
#include "Materials/Material.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "ObjectTools.h"
#include "RendererInterface.h"
#include "SceneView.h"
#include "SceneViewExtension.h"
#include "ShaderCompiler.h"
#include "Testing/StandInTestAssetFactory.h"
#include "TextureResource.h"
#include "ThumbnailHelpers.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
	using namespace UE::StandIn::Testing;

	class PreviewSceneTest : public FEngineTestProject
	{
	protected:
		void SetUp() override
		{
			FEngineTestProject::SetUp();
			UThumbnailManager& Manager = UThumbnailManager::Get();
			SkySphere = Manager.EditorSkySphere;
			Plane = Manager.EditorPlane;
		}
		// The manager outlives the test, so the backdrop meshes have to be put back, or a later
		// test that expects sky and floor would find null pointers.
		void TearDown() override
		{
			UThumbnailManager::Get().EditorSkySphere = SkySphere;
			UThumbnailManager::Get().EditorPlane = Plane;
			FEngineTestProject::TearDown();
		}

		// Makes the material package first, because the mesh package refers to it by path. The
		// checks are EXPECT because ASSERT needs a function returning void; callers test the
		// returned pointer for null instead.
		UStaticMesh* LoadBox()
		{
			EXPECT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Clay"), FLinearColor(0.7f, 0.35f, 0.15f)));
			EXPECT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Meshes/SM_Box"), {TEXT("/Game/Materials/M_Clay.M_Clay")}));
			return Cast<UStaticMesh>(StaticLoadObject(UStaticMesh::StaticClass(), nullptr, TEXT("/Game/Meshes/SM_Box.SM_Box")));
		}

		static void WithoutBackdrop()
		{
			UThumbnailManager::Get().EditorSkySphere = nullptr;
			UThumbnailManager::Get().EditorPlane = nullptr;
		}

		UStaticMesh* SkySphere = nullptr;
		UStaticMesh* Plane = nullptr;
	};

	// One view of the scene rendered through the renderer module over the background colour, read back.
	TArray<FColor> RenderPlate(const FThumbnailPreviewScene& Scene, int32 Size, const FLinearColor& Background)
	{
		FTextureRenderTargetResource Target(Size, Size);
		FEngineShowFlags Flags(ESFIM_Game);
		Flags.DisableAdvancedFeatures();
		FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(&Target, Scene.GetScene(), Flags).SetTime(FGameTime::GetTimeSinceAppStart()));
		// Resolution scaling is switched off and the fraction is 1.0, so one rendered pixel is one
		// target pixel. The family owns the driver and deletes it.
		Family.EngineShowFlags.SetScreenPercentage(false);
		Family.SetScreenPercentageInterface(new FLegacyScreenPercentageDriver(Family, 1.0f));
		FSceneView* View = Scene.CreateView(&Family, 0, 0, (uint32)Size, (uint32)Size);
		// A scene with no subject yields no view; the empty array then fails the caller's size
		// check.
		if (!View)
		{
			return {};
		}
		View->BackgroundColor = Background;
		FCanvas Canvas(&Target, nullptr, FGameTime::GetTimeSinceAppStart(), GMaxRHIFeatureLevel, 1.0f);
		Canvas.Clear(Background);
		// The clear is only queued and no flush is called here, so the read back below relies on
		// this call to bring both the clear and the scene to the target.
		GetRendererModule().BeginRenderingViewFamily(&Canvas, &Family);
		TArray<FColor> Pixels;
		Target.ReadPixels(Pixels);
		return Pixels;
	}

	int32 CountUnchanged(const TArray<FColor>& A, const TArray<FColor>& B)
	{
		int32 Same = 0;
		// Stops at the shorter length, so a short plate lowers the count instead of being read
		// past its end.
		for (int32 Index = 0; Index < FMath::Min(A.Num(), B.Num()); ++Index)
		{
			Same += A[Index] == B[Index] ? 1 : 0;
		}
		return Same;
	}
}

TEST_F(PreviewSceneTest, MeshSceneRendersOverAFlatBackgroundAndLinesUpWithTheThumbnail)
{
	UStaticMesh* Mesh = LoadBox();
	ASSERT_NE(Mesh, nullptr);
	// Sky and floor would fill the background and leave no flat colour to tell the subject from.
	WithoutBackdrop();
	FStaticMeshThumbnailScene Scene;
	Scene.SetStaticMesh(Mesh);
	EXPECT_FALSE(Scene.HasSkySphere());
	EXPECT_FALSE(Scene.HasFloor());
	constexpr int32 Size = 128;
	// The plates are rendered at twice the thumbnail's edge, 256 against 128, hence four times the
	// pixels.
	const TArray<FColor> Black = RenderPlate(Scene, Size * 2, FLinearColor(0, 0, 0, 1));
	const TArray<FColor> White = RenderPlate(Scene, Size * 2, FLinearColor(1, 1, 1, 1));
	ASSERT_EQ(Black.Num(), Size * Size * 4);
	ASSERT_EQ(White.Num(), Size * Size * 4);
	EXPECT_EQ(Black[0], FColor(0, 0, 0, 255)) << "the corner is the flat background";
	EXPECT_EQ(White[0], FColor(255, 255, 255, 255));

	// Where the subject is, both plates agree; it should be where the thumbnail's opaque pixels are.
	FObjectThumbnail Thumbnail;
	ThumbnailTools::RenderThumbnail(Mesh, Size, Size, ThumbnailTools::EThumbnailTextureFlushMode::AlwaysFlush, nullptr, &Thumbnail);
	const TArray<uint8>& Stock = Thumbnail.GetUncompressedImageData();
	ASSERT_EQ(Stock.Num(), Size * Size * 4);
	int32 Agree = 0, Subject = 0;
	for (int32 Y = 0; Y < Size; ++Y)
	{
		for (int32 X = 0; X < Size; ++X)
		{
			// Maps a thumbnail pixel to the top left of its 2 by 2 block in the plate: X 3, Y 5
			// gives 10 * 256 + 6 = 2566.
			const int32 Plate = (2 * Y) * (2 * Size) + 2 * X;
			const bool bSceneSubject = Black[Plate] == White[Plate];
			const uint8 Alpha = Stock[(Y * Size + X) * 4 + 3];
			// Partly transparent edge pixels are neither subject nor background, so they are left
			// out of both counts.
			if (Alpha == 0 || Alpha == 255)
			{
				Agree += bSceneSubject == (Alpha == 255) ? 1 : 0;
				Subject += Alpha == 255 ? 1 : 0;
			}
		}
	}
	// Guards against an empty picture, where plates and thumbnail would agree on background
	// everywhere.
	EXPECT_GT(Subject, Size * Size / 10);
	// More than 15892 of 16384 pixels must agree. The skipped edge pixels count against this,
	// leaving room for at most 491 skipped or differing ones.
	EXPECT_GT(Agree, Size * Size * 97 / 100) << "the view is framed like the thumbnail";
}

TEST_F(PreviewSceneTest, BackdropIsDrawnWhenTheManagerHoldsItAndCoversTheWholeView)
{
	UStaticMesh* Mesh = LoadBox();
	ASSERT_NE(Mesh, nullptr);
	ASSERT_NE(UThumbnailManager::Get().EditorSkySphere, nullptr);
	ASSERT_NE(UThumbnailManager::Get().EditorPlane, nullptr);
	FStaticMeshThumbnailScene Scene;
	Scene.SetStaticMesh(Mesh);
	EXPECT_TRUE(Scene.HasSkySphere());
	EXPECT_TRUE(Scene.HasFloor());
	const TArray<FColor> Black = RenderPlate(Scene, 64, FLinearColor(0, 0, 0, 1));
	const TArray<FColor> White = RenderPlate(Scene, 64, FLinearColor(1, 1, 1, 1));
	ASSERT_EQ(Black.Num(), 64 * 64);
	EXPECT_EQ(CountUnchanged(Black, White), 64 * 64) << "the sky sphere leaves no background to see";
}

TEST_F(PreviewSceneTest, MaterialAndSkeletalScenesFrameTheirSubjectAndEmptyScenesMakeNoView)
{
	WithoutBackdrop();
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Blue"), FLinearColor(0.05f, 0.2f, 0.8f)));
	UMaterial* Material = Cast<UMaterial>(StaticLoadObject(UMaterial::StaticClass(), nullptr, TEXT("/Game/Materials/M_Blue.M_Blue")));
	ASSERT_NE(Material, nullptr);
	FMaterialThumbnailScene MaterialScene;
	MaterialScene.SetMaterialInterface(Material);
	const TArray<FColor> Plate = RenderPlate(MaterialScene, 64, FLinearColor(0, 0, 0, 1));
	ASSERT_EQ(Plate.Num(), 64 * 64);
	// Row 32, column 32 of 64 is the middle; index 0 is the corner, which the sphere leaves
	// uncovered.
	EXPECT_NE(Plate[32 * 64 + 32], FColor(0, 0, 0, 255)) << "the sphere fills the centre";
	EXPECT_EQ(Plate[0], FColor(0, 0, 0, 255));

	USkeletalMesh* Skeletal = NewObject<USkeletalMesh>(GetTransientPackage(), NAME_None, RF_Transient);
	FStaticMeshLODResources LOD;
	const FTestMeshLOD Cube = MakeCubeLOD();
	LOD.Positions = Cube.Vertices;
	for (const int32 Index : Cube.Triangles)
	{
		LOD.Indices.Add((uint32)Index);
	}
	Skeletal->SetLODs({LOD});
	FSkeletalMeshThumbnailScene SkeletalScene;
	SkeletalScene.SetSkeletalMesh(Skeletal);
	EXPECT_EQ(RenderPlate(SkeletalScene, 32, FLinearColor(0, 0, 0, 1)).Num(), 32 * 32);

	FStaticMeshThumbnailScene Empty;
	Empty.SetStaticMesh(nullptr);
	// Needs no target, as nothing is rendered: with a null mesh CreateView must return null and
	// add no view to the family.
	FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(nullptr, Empty.GetScene(), FEngineShowFlags(ESFIM_Game)));
	EXPECT_EQ(Empty.CreateView(&Family, 0, 0, 32, 32), nullptr);
	EXPECT_EQ(Family.Views.Num(), 0);
}

namespace
{
	class FCountingExtension : public ISceneViewExtension
	{
	public:
		void SetupViewFamily(FSceneViewFamily&) override { ++FamilyCalls; }
		void SetupView(FSceneViewFamily&, FSceneView&) override { ++ViewCalls; }
		int32 FamilyCalls = 0;
		int32 ViewCalls = 0;
	};
}

TEST(RendererEnvironment, ViewExtensionsAreGatheredWhileAliveAndTheFamilyOwnsItsScreenPercentage)
{
	FSceneViewExtensions Extensions;
	EXPECT_EQ(Extensions.GatherActiveExtensions(FSceneViewExtensionContext(nullptr)).Num(), 0);
	{
		// This reference is the only owner. The collection must not keep the extension alive
		// itself, or the count after the scope would stay at 1.
		TSharedRef<FCountingExtension, ESPMode::ThreadSafe> Extension = Extensions.NewExtension<FCountingExtension>();
		EXPECT_EQ(Extensions.GatherActiveExtensions(FSceneViewExtensionContext(nullptr)).Num(), 1);
	}
	EXPECT_EQ(Extensions.GatherActiveExtensions(FSceneViewExtensionContext(nullptr)).Num(), 0) << "a released extension is not gathered";

	FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(nullptr, nullptr, FEngineShowFlags(ESFIM_Game)).SetTime(FGameTime::CreateUndilated(12.5, 0.0)));
	EXPECT_DOUBLE_EQ(Family.GetTime().GetRealTimeSeconds(), 12.5);
	EXPECT_TRUE(Family.EngineShowFlags.Game);
	EXPECT_FALSE(Family.EngineShowFlags.Grid);
	Family.SetScreenPercentageInterface(new FLegacyScreenPercentageDriver(Family, 0.5f));
	Family.SetScreenPercentageInterface(new FLegacyScreenPercentageDriver(Family, 1.0f));
	EXPECT_FLOAT_EQ(Family.GetScreenPercentageInterface()->GetPrimaryResolutionFraction(), 1.0f) << "the old driver is replaced (and deleted)";

	ASSERT_NE(GShaderCompilingManager, nullptr);
	GShaderCompilingManager->ProcessAsyncResults(false, true);
	EXPECT_EQ(GShaderCompilingManager->GetNumRemainingJobs(), 0);
	// The result is the number of requests still in flight, so zero means streaming finished.
	EXPECT_EQ(IStreamingManager::Get().StreamAllResources(100.0f), 0);
	EXPECT_FALSE(IsRunningDedicatedServer());
	EXPECT_FALSE(IsAllowCommandletRendering());
}

TEST(RendererEnvironment, RenderingWithoutSceneOrTargetDrawsNothing)
{
	FTextureRenderTargetResource Target(8, 8);
	FCanvas Canvas(&Target, nullptr, FGameTime::GetTimeSinceAppStart(), GMaxRHIFeatureLevel, 1.0f);
	Canvas.Clear(FLinearColor(1, 0, 0, 1));
	FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(&Target, nullptr, FEngineShowFlags(ESFIM_Game)));
	GetRendererModule().BeginRenderingViewFamily(&Canvas, &Family);
	// The one pending item is the red clear queued above; had the renderer flushed the canvas, the
	// count would be 0.
	EXPECT_EQ(Canvas.GetPendingItemCount(), 1) << "nothing was flushed for a family without scene";
}
