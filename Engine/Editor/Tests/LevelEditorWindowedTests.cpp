/*
 * Runs the editor's whole path for placing a mesh and checks what reaches the screen. The test
 * writes a crate asset into the temporary project, opens the main frame on a virtual X server,
 * drags the crate from a small second window into the viewport, then compares the actor's height
 * and one pixel of the window. Each stage rests on the one before: the assets need the mounted
 * project, the drag needs laid-out widgets, and the pixel needs frames drawn after the drop.
 */
#include "EditorTestProject.h"
#include "LevelViewportTestWidgets.h"
#include "Testing/XvfbServer.h"

#include "Editor.h"
#include "Engine/Level.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "LevelEditor.h"
#include "LevelEditorViewport.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "Modules/ModuleManager.h"
#include "SLevelViewport.h"
#include "SceneView.h"
#include "Slate/SceneViewport.h"
#include "StandIn/EditorEngineLifetime.h"
#include "StandIn/SlateWindowedHost.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Testing/WindowedHostTesting.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

using namespace UE::StandIn::Testing;

namespace
{
	class FLevelEditorWindowedTest : public FEditorTestProject
	{
	protected:
		// The window goes before its X server does.
		void TearDown() override
		{
			// Teardown also follows a skipped or failed test, so these calls can come when no
			// window was opened. The base class goes last because it unmounts /Game/ and deletes
			// the project folder.
			UE::StandIn::Slate::CloseHostWindow();
			Xvfb.Stop();
			UE::StandIn::Editor::StopEditorEngine();
			FEditorTestProject::TearDown();
		}

		bool SaveScreenshot(const TArray<FColor>& Pixels, int32 Width, int32 Height, const FString& Path)
		{
			IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
			TSharedPtr<IImageWrapper> Png = Module.CreateImageWrapper(EImageFormat::PNG);
			// FColor lies in memory as blue, green, red, alpha with 8 bits each, hence BGRA and
			// four bytes per pixel: an 800 by 520 image passes 1,664,000 bytes.
			if (!Png.IsValid() || !Png->SetRaw(Pixels.GetData(), Pixels.Num() * sizeof(FColor), Width, Height, ERGBFormat::BGRA, 8))
			{
				return false;
			}
			return FFileHelper::SaveArrayToFile(Png->GetCompressed(), *Path);
		}

		UE::StandIn::Slate::Testing::FXvfbServer Xvfb;
	};
}

// The host's frame with the level editor tab, shown through SDL on a virtual X server: a crate dragged from a
// Content Browser stand-in onto the viewport stands on the ground grid. The screenshot is kept in the build folder
// (Screenshots/LevelViewportDrop.png) for review.
TEST_F(FLevelEditorWindowedTest, DraggedCrateStandsOnTheGridInTheWindowedLevelViewport)
{
	FString Reason;
	if (!Xvfb.Start(Reason))
	{
		// The skip returns from the test body at once, so a machine without an X server reports a
		// skip instead of a failure.
		GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
	}
	ASSERT_NE(UE::StandIn::Editor::StartEditorEngine(), nullptr);
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Wood"), FLinearColor(0.45f, 0.26f, 0.10f, 1.0f)));
	FStaticMeshPackageDesc Crate;
	Crate.PackageName = TEXT("/Game/Props/SM_Crate");
	Crate.LODs = {MakeCubeLOD(80.0f)};
	Crate.Materials = {TEXT("/Game/Materials/M_Wood.M_Wood")};
	FString Error;
	ASSERT_TRUE(MakeStaticMeshPackage(Crate, FString(), Error)) << TCHAR_TO_UTF8(*Error);

	FSlateTestDriver Driver;
	FModuleManager::Get().LoadModule(FName(TEXT("LevelEditor")));
	TSharedPtr<SVerticalBox> TabArea;
	const TSharedRef<SWindow> MainWindow = UE::StandIn::Slate::MakeMainFrameWindow(FText::FromString(TEXT("EditorProject - Oxtarra Editor")), FVector2D(800, 520), TabArea);
	FSlateApplication::Get().AddWindow(MainWindow);
	ASSERT_TRUE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid());
	ASSERT_TRUE(UE::StandIn::Slate::OpenHostWindow(MainWindow, Error)) << TCHAR_TO_UTF8(*Error);
	// A small Content Browser of one tile, floating over the frame's top-left corner.
	TSharedPtr<STestAssetDragSource> Source;
	const FAssetData CrateAsset(FString(TEXT("/Game/Props/SM_Crate")), FString(TEXT("/Game/Props/SM_Crate.SM_Crate")), FTopLevelAssetPath(TEXT("/Script/Engine.StaticMesh")));
	// ScreenPosition counts only with automatic centring off. The client area is 160 by 60, small
	// enough to leave the drop target further right and down uncovered.
	const TSharedRef<SWindow> Browser = SNew(SWindow).Title(FText::FromString(TEXT("Content Browser"))).ClientSize(FVector2D(160, 60))
		.ScreenPosition(FVector2D(16, 80)).AutoCenter(EAutoCenter::None)[SAssignNew(Source, STestAssetDragSource).Assets({CrateAsset}).Label(TEXT("SM_Crate"))];
	FSlateApplication::Get().AddWindow(Browser);
	Driver.Frame(2);

	FLevelEditorModule& LevelEditor = FModuleManager::LoadModuleChecked<FLevelEditorModule>(FName(TEXT("LevelEditor")));
	TSharedPtr<SLevelViewport> Viewport = LevelEditor.GetFirstActiveLevelViewport();
	ASSERT_TRUE(Viewport.IsValid());
	EXPECT_TRUE(GEditor->GetLevelViewportClients().Contains(&Viewport->GetLevelViewportClient()));
	// Cached geometry comes from the last layout, so the frames above must run before it is read.
	const FGeometry Geometry = Viewport->GetSceneViewport()->GetCachedGeometry();
	const FVector2D Target = Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * FVector2D(0.55, 0.6);
	ASSERT_TRUE(Driver.BeginDrag(Source));
	ASSERT_TRUE(Driver.DragTo(Target, 8));
	EXPECT_TRUE(Viewport->GetLevelViewportClient().HasDropPreviewActors());
	Driver.Drop();
	EXPECT_FALSE(Viewport->GetLevelViewportClient().HasDropPreviewActors());
	// The placed crate has to be drawn before the window's pixels are read back below.
	UE::StandIn::RunFrame(0.016f);
	UE::StandIn::RunFrame(0.016f);

	AStaticMeshActor* Placed = nullptr;
	for (AActor* Actor : GEditor->GetEditorWorldContext().World()->PersistentLevel->Actors)
	{
		// Keeps the first static mesh actor; the cast gives null for actors of other classes.
		Placed = Placed ? Placed : Cast<AStaticMeshActor>(Actor);
	}
	ASSERT_NE(Placed, nullptr);
	// The cube is 80 units high with its pivot in the middle, so resting on Z 0 puts the pivot at
	// 40.
	EXPECT_NEAR(Placed->GetActorLocation().Z, 40.0, 1e-6) << "the crate stands on the ground";

	TArray<FColor> Pixels;
	int32 Width = 0, Height = 0;
	ASSERT_TRUE(UE::StandIn::Slate::Testing::ReadHostWindowPixels(Pixels, Width, Height));
	const FString Folder = FString(TEXT(OXTARRA_BINARY_DIR)) + TEXT("/Screenshots");
	IFileManager::Get().MakeDirectory(*Folder, true);
	EXPECT_TRUE(SaveScreenshot(Pixels, Width, Height, Folder + TEXT("/LevelViewportDrop.png")));

	// The crate's centre, as the viewport's camera sees it, shows the crate's wood colour on screen.
	FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(Viewport->GetSceneViewport().Get(), nullptr, FEngineShowFlags(ESFIM_Editor)));
	const FSceneView* View = Viewport->GetLevelViewportClient().CalcSceneView(&Family);
	FVector2D CratePixel;
	ASSERT_TRUE(View->WorldToPixel(Placed->GetActorLocation(), CratePixel));
	// WorldToPixel answers relative to the viewport, so the viewport's own position is added. This
	// takes the main window's top-left corner as the image's first pixel.
	const FVector2D OnScreen = Geometry.GetAbsolutePosition() + CratePixel;
	ASSERT_LT((int32)OnScreen.Y * Width + (int32)OnScreen.X, Pixels.Num());
	// Pixels are stored row by row: in an 800-wide image, (430, 290) is entry 290 * 800 + 430 =
	// 232430.
	const FColor Shown = Pixels[(int32)OnScreen.Y * Width + (int32)OnScreen.X];
	EXPECT_GT(Shown.R, Shown.B + 25) << "wood, not the grey ground: " << TCHAR_TO_UTF8(*Shown.ToString());
}
