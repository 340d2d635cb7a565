/*
 * Checks the renderer that cuts a subject out of its background and returns it as a PNG with
 * alpha. Each test runs between the start and the stop of the editor engine, makes or loads an
 * asset, renders it, and judges the result by the decoded pixels and by exact log lines.
 * Successful cut-outs are compared with the stock thumbnail of the same object, while refusals
 * must return false and leave the expected trace in the log, or none. Several tests change
 * process-wide state such as the command line, the headless mode or the commandlet flags, and put
 * it back before they end.
 */
#include "OxtarraTestEnvironment.h"
#include "ThumbnailTestPictures.h"
#include "ZellvaneThumbnails.h"

#include "Engine/Blueprint.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Misc/CommandLine.h"
#include "ObjectTools.h"
#include "Sound/SoundWave.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Testing/LogCapture.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Testing/StaticMeshCompilingTestHooks.h"
#include "ThumbnailHelpers.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <filesystem>

// The matte render inside a running editor: the sample project's meshes and materials, the refusals, and the
// preview scene built without the thumbnail manager's backdrop.
class TransparentRender : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		// The variable is cleared so that a value set on the machine cannot influence the tests.
		unsetenv("OXTARRA_ENGINE_DIR");
		UE::StandIn::Editor::StartEditorEngine();
	}

	void TearDown() override
	{
		// The engine is stopped before the base environment goes away, in the reverse order of
		// SetUp. One test stops it by itself, so this can be the second stop.
		UE::StandIn::Editor::StopEditorEngine();
		FOxtarraTestEnvironment::TearDown();
	}

	bool CopySampleContent()
	{
		const std::filesystem::path Sample = std::filesystem::path(OXTARRA_SOURCE_DIR) / "Samples/DemoProject/Content";
		// A checkout without the sample props makes this return false, and the caller skips its
		// test instead of failing it.
		if (!std::filesystem::exists(Sample / "Props"))
		{
			return false;
		}
		std::filesystem::copy(Sample, TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content"))),
			std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
		return true;
	}

	static UObject* MakeBox()
	{
		// The material is made first because the mesh package refers to it by path. These checks
		// do not stop the helper, so callers test the returned pointer for null.
		EXPECT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Materials/M_Clay"), FLinearColor(0.7f, 0.35f, 0.15f)));
		EXPECT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Box"), {TEXT("/Game/Materials/M_Clay.M_Clay")}));
		return ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/Props/SM_Box.SM_Box"));
	}

	struct FDecoded
	{
		TArray<uint8> Bgra;
		int32 Width = 0;
		int32 Height = 0;
	};

	static FDecoded Decode(const TArray<uint8>& Png)
	{
		FDecoded Out;
		ZellvaneThumbnails::DecodePngBgra(Png, Out.Bgra, Out.Width, Out.Height);
		return Out;
	}

	static TSet<uint8> AlphaLevels(const FDecoded& Picture)
	{
		TSet<uint8> Levels;
		// Alpha is the fourth byte of each BGRA pixel, so the offsets visited are 3, 7, 11 and so
		// on.
		for (int32 Index = 3; Index < Picture.Bgra.Num(); Index += 4)
		{
			Levels.Add(Picture.Bgra[Index]);
		}
		return Levels;
	}

	// Opaque output pixels whose colour is not the stock render's colour at the same place.
	static int32 CountColourMismatches(UObject* Object, const FDecoded& Picture)
	{
		// The stock picture is rendered at the same size so that one byte offset means the same
		// pixel in both buffers. The loop ends with the shorter buffer.
		FObjectThumbnail Stock;
		ThumbnailTools::RenderThumbnail(Object, Picture.Width, Picture.Height, ThumbnailTools::EThumbnailTextureFlushMode::AlwaysFlush, nullptr, &Stock);
		const TArray<uint8>& Raw = Stock.GetUncompressedImageData();
		int32 Mismatches = 0;
		for (int32 Index = 0; Index + 3 < Picture.Bgra.Num() && Index + 3 < Raw.Num(); Index += 4)
		{
			// Partly transparent pixels are left out, because in the stock render an edge pixel
			// can contain background colour as well.
			if (Picture.Bgra[Index + 3] == 255)
			{
				// A pixel counts once, however many of its three channels differ.
				Mismatches += (Picture.Bgra[Index] != Raw[Index] || Picture.Bgra[Index + 1] != Raw[Index + 1] || Picture.Bgra[Index + 2] != Raw[Index + 2]) ? 1 : 0;
			}
		}
		return Mismatches;
	}
};

TEST_F(TransparentRender, SampleMeshesAndMaterialsGetACutOutOfTheStockColours)
{
	if (!CopySampleContent())
	{
		GTEST_SKIP() << "the sample project has no content";
	}
	const TCHAR* Paths[] = {TEXT("/Game/Props/SM_Crate.SM_Crate"), TEXT("/Game/Props/SM_Lamp.SM_Lamp"), TEXT("/Game/Props/SM_Table.SM_Table"),
		TEXT("/Game/Materials/M_Wood.M_Wood"), TEXT("/Game/Materials/MI_Wood_Dark.MI_Wood_Dark")};
	for (const TCHAR* Path : Paths)
	{
		UObject* Object = ZellvaneThumbnails::LoadAssetByObjectPath(Path);
		ASSERT_NE(Object, nullptr) << TCHAR_TO_UTF8(Path);
		// The one-sample blocks above 512 are checked on one mesh and one material; they take the longest.
		const bool bLarge = FString(Path).Contains(TEXT("SM_Crate")) || FString(Path).Contains(TEXT("M_Wood.M_Wood"));
		// The two sizes lie on either side of 512, so both ways of sampling the alpha are covered.
		for (const int32 Size : bLarge ? TArray<int32>{256, 600} : TArray<int32>{256})
		{
			FLogCapture Log;
			TArray<uint8> Png;
			ASSERT_TRUE(ZellvaneThumbnails::RenderTransparentThumbnail(Object, Size, Png)) << TCHAR_TO_UTF8(Path) << " at " << Size;
			const FDecoded Picture = Decode(Png);
			ASSERT_EQ(Picture.Width, Size);
			const TSet<uint8> Levels = AlphaLevels(Picture);
			// At 256 the levels are quarters of 255, rounded: 63.75 gives 64, 127.5 gives 128 and
			// 191.25 gives 191. At 600 each block has a single sample, so a pixel is either in or
			// out.
			const TSet<uint8> Allowed = Size == 256 ? TSet<uint8>{0, 64, 128, 191, 255} : TSet<uint8>{0, 255};
			// Intermediate levels may be absent, but none outside the allowed set may occur. The
			// next check requires both extremes, so a fully opaque or fully empty picture fails.
			EXPECT_TRUE(Levels.Difference(Allowed).IsEmpty()) << TCHAR_TO_UTF8(Path) << " at " << Size << ": alpha beyond the block levels";
			EXPECT_TRUE(Levels.Contains(0) && Levels.Contains(255));
			EXPECT_EQ(CountColourMismatches(Object, Picture), 0) << "inside the subject the colours are the stock render's";
			// The text stops at "subject=", which leaves the measured value after it free.
			EXPECT_EQ(Log.Count(FString::Printf(TEXT("[thumb] TRANSPARENT THUMBNAIL (engine CB colour + background-diff alpha): %s (%dx%d, subject="),
				*Object->GetName(), Size, Size)), 1);
			EXPECT_TRUE(ZellvaneThumbnails::LooksLikeTransparentThumbnailPng(Png));
			// The picture is kept in the build tree for looking at. The result is not checked, so
			// a failed write does not fail the test.
			ZellvaneThumbnails::WritePngFile(Png, FPaths::Combine(TEXT(OXTARRA_SOURCE_DIR), TEXT("build/review/transparent"),
				FString::Printf(TEXT("%s_%d.png"), *Object->GetName(), Size)));
		}
	}
}

TEST_F(TransparentRender, AssetRendererTakesTheMatteFirstForMeshesAndMaterials)
{
	FLogCapture Log;
	UObject* Mesh = MakeBox();
	ASSERT_NE(Mesh, nullptr);
	TArray<uint8> Png;
	ASSERT_TRUE(ZellvaneThumbnails::RenderAssetThumbnailPng(Mesh, 128, Png));
	EXPECT_EQ(Log.Count(TEXT("[thumb] TRANSPARENT THUMBNAIL (engine CB colour + background-diff alpha): SM_Box (128x128")), 1);
	// The two zero counts prove that the matte produced the PNG and that neither of the other
	// sources was used.
	EXPECT_EQ(Log.Count(TEXT("CANVAS RENDER")), 0);
	EXPECT_EQ(Log.Count(TEXT("FROM STORED PACKAGE THUMBNAIL")), 0);

	// A skeletal mesh is shown in its reference pose.
	USkeletalMesh* Skeletal = NewObject<USkeletalMesh>(GetTransientPackage(), FName(TEXT("SK_Box")), RF_Transient);
	// The skeletal mesh gets its geometry from the test cube; its indices are converted one by one
	// because the render data stores them unsigned.
	FStaticMeshLODResources LOD;
	const UE::StandIn::Testing::FTestMeshLOD Cube = UE::StandIn::Testing::MakeCubeLOD();
	LOD.Positions = Cube.Vertices;
	for (const int32 Index : Cube.Triangles)
	{
		LOD.Indices.Add((uint32)Index);
	}
	Skeletal->SetLODs({LOD});
	EXPECT_TRUE(ZellvaneThumbnails::RenderTransparentThumbnail(Skeletal, 64, Png));
}

TEST_F(TransparentRender, OtherClassesAndPlacesThatCannotRenderAreRefusedWithoutALogLine)
{
	UObject* Mesh = MakeBox();
	ASSERT_NE(Mesh, nullptr);
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/T/T_Wood"), 16, 16));
	ASSERT_TRUE(UE::StandIn::Testing::MakeBlueprintPackage(TEXT("/Game/BP/BP_Lamp")));
	UObject* Texture = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/T/T_Wood.T_Wood"));
	UObject* Blueprint = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/BP/BP_Lamp.BP_Lamp"));
	UObject* Sound = NewObject<USoundWave>(GetTransientPackage(), FName(TEXT("S_Beep")), RF_Transient);
	ASSERT_NE(Texture, nullptr);
	ASSERT_NE(Blueprint, nullptr);

	FLogCapture Log;
	// The array starts with one byte, so finding it empty after the first refusal proves that a
	// failed call clears its output.
	TArray<uint8> Png = {1};
	// The cast gives all elements the same pointer type, which the braced list needs for its type
	// to be deduced.
	for (UObject* Object : {Sound, Texture, Blueprint, (UObject*)nullptr})
	{
		EXPECT_FALSE(ZellvaneThumbnails::RenderTransparentThumbnail(Object, 256, Png));
		EXPECT_EQ(Png.Num(), 0);
	}
	ZellvaneThumbnails::SetThumbnailHeadlessMode(true);
	EXPECT_FALSE(ZellvaneThumbnails::RenderTransparentThumbnail(Mesh, 256, Png)) << "headless";
	// Headless mode is switched off before the next case, so that the commandlet flag alone
	// explains the refusal that follows.
	ZellvaneThumbnails::SetThumbnailHeadlessMode(false);

	// Both engine flags are process-wide and are reset below. The checks in between do not leave
	// the test on failure, so the resets are reached.
	PRIVATE_GIsRunningCommandlet = true;
	EXPECT_FALSE(ZellvaneThumbnails::RenderTransparentThumbnail(Mesh, 64, Png)) << "a commandlet without rendering";
	// This covers every refusal so far and has to come before the allowed render, which writes a
	// line of its own.
	EXPECT_EQ(Log.Count(TEXT("[thumb]")), 0);
	PRIVATE_GAllowCommandletRendering = true;
	EXPECT_TRUE(ZellvaneThumbnails::RenderTransparentThumbnail(Mesh, 64, Png)) << "a commandlet allowed to render";
	PRIVATE_GAllowCommandletRendering = false;
	PRIVATE_GIsRunningCommandlet = false;

	// Drops the line of the successful render, so the count after the engine stops starts from
	// zero.
	Log.Clear();
	UE::StandIn::Editor::StopEditorEngine();
	EXPECT_FALSE(ZellvaneThumbnails::RenderTransparentThumbnail(Mesh, 64, Png)) << "no editor engine";
	EXPECT_EQ(Log.Count(TEXT("[thumb]")), 0);
}

TEST_F(TransparentRender, NullRhiRendersNothing)
{
	// The switch is set before the mesh is loaded and rendered, and taken off again at the end,
	// since the command line is shared by the whole process.
	FCommandLine::Set(TEXT("-nullrhi"));
	UObject* Mesh = MakeBox();
	ASSERT_NE(Mesh, nullptr);
	FLogCapture Log;
	TArray<uint8> Png;
	EXPECT_FALSE(ZellvaneThumbnails::RenderTransparentThumbnail(Mesh, 64, Png));
	EXPECT_EQ(Log.Count(TEXT("[thumb]")), 0);
	FCommandLine::Set(TEXT(""));
}

TEST_F(TransparentRender, StillBuildingMeshIsSkippedWithItsLine)
{
	UObject* Mesh = MakeBox();
	ASSERT_NE(Mesh, nullptr);
	FLogCapture Log;
	UE::StandIn::Testing::StartCompiling(Cast<UStaticMesh>(Mesh), 0.0f);
	TArray<uint8> Png;
	// The render gives up at once with a log line instead of waiting for the build.
	EXPECT_FALSE(ZellvaneThumbnails::RenderTransparentThumbnail(Mesh, 64, Png));
	EXPECT_EQ(Log.Count(TEXT("[thumb] transparent render skipped: \"SM_Box\" is still building its render data")), 1);
	UE::StandIn::Testing::FinishCompiling(Cast<UStaticMesh>(Mesh));
	// The same call succeeds once the build has finished, so a skip is not remembered against the
	// mesh.
	EXPECT_TRUE(ZellvaneThumbnails::RenderTransparentThumbnail(Mesh, 64, Png));
}

TEST_F(TransparentRender, PreviewSceneIsBuiltWithoutTheBackdropAndTheReferencesArePutBack)
{
	UObject* Mesh = MakeBox();
	ASSERT_TRUE(UE::StandIn::Testing::MakeTexturePackage(TEXT("/Game/T/T_Wood"), 16, 16));
	UObject* Texture = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/T/T_Wood.T_Wood"));
	UThumbnailManager& Manager = UThumbnailManager::Get();
	// The manager's own pointers are noted first; building a scene may take them away for a moment
	// but must bring back exactly these.
	UStaticMesh* const Sky = Manager.EditorSkySphere;
	UStaticMesh* const Floor = Manager.EditorPlane;
	ASSERT_NE(Sky, nullptr);
	ASSERT_NE(Floor, nullptr);

	// A texture gets no preview scene, which exercises the early way out.
	EXPECT_EQ(ZellvaneThumbnails::GetThumbnailPreviewScene(Texture), nullptr);
	EXPECT_EQ(Manager.EditorSkySphere, Sky) << "restored also when no scene is made";
	EXPECT_EQ(Manager.EditorPlane, Floor);

	TUniquePtr<FThumbnailPreviewScene> Scene = ZellvaneThumbnails::GetThumbnailPreviewScene(Mesh);
	ASSERT_TRUE(Scene.IsValid());
	EXPECT_FALSE(Scene->HasSkySphere());
	EXPECT_FALSE(Scene->HasFloor());
	EXPECT_EQ(Manager.EditorSkySphere, Sky);
	EXPECT_EQ(Manager.EditorPlane, Floor);
	// This scene is made directly, after the others, and shows that the restored references take
	// effect again.
	FStaticMeshThumbnailScene Stock;
	EXPECT_TRUE(Stock.HasSkySphere()) << "a scene made outside keeps the backdrop";
}

TEST_F(TransparentRender, MeshWithoutGeometryFallsBackToItsStoredThumbnail)
{
	UE::StandIn::Testing::FStaticMeshPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Props/SM_Saved");
	// With 64 pixels a side, X * 4 and Y * 4 run from 0 to 252, so the gradient fits a byte
	// without wrapping.
	Desc.ThumbnailPNG = ThumbnailTestPictures::EncodePng(
		ThumbnailTestPictures::Fill(64, 64, [](int32 X, int32 Y) { return FColor((uint8)(X * 4), (uint8)(Y * 4), 90, 255); }), 64, 64);
	FString Error;
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Desc, FString(), Error)) << TCHAR_TO_UTF8(*Error);
	UObject* Mesh = ZellvaneThumbnails::LoadAssetByObjectPath(TEXT("/Game/Props/SM_Saved.SM_Saved"));
	ASSERT_NE(Mesh, nullptr);
	FLogCapture Log;
	TArray<uint8> Png;
	EXPECT_FALSE(ZellvaneThumbnails::RenderTransparentThumbnail(Mesh, 64, Png));
	// Counted before the next call, because that one tries the matte first as well and can log the
	// same failure again.
	EXPECT_EQ(Log.Count(TEXT("[thumb] background-difference matte failed for SM_Saved -> stored thumbnail/class icon fallback")), 1);
	// The general renderer still succeeds, since after the failed matte it takes the picture
	// stored in the package.
	EXPECT_TRUE(ZellvaneThumbnails::RenderAssetThumbnailPng(Mesh, 64, Png));
	EXPECT_EQ(Log.Count(TEXT("FROM STORED PACKAGE THUMBNAIL")), 1);
}
