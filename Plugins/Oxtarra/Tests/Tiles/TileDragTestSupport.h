#pragma once

#include "TileTestSupport.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneTileDragDropOp.h"
#include "ZellvaneTileDragState.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Level.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "LevelEditorViewport.h"
#include "Misc/PackageName.h"
#include "SLevelViewport.h"
#include "Slate/SceneViewport.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

// A window that holds the library panel on the left and a level viewport on the right, over an editor world,
// with the clock frozen so that the core ticker's delays run on the test's frames.
class FTileDragTest : public FTileTest
{
protected:
	void SetUp() override
	{
		FTileTest::SetUp();
		FTestClock::Freeze();
		ASSERT_NE(UE::StandIn::Editor::StartEditorEngine(), nullptr);
	}

	void TearDown() override
	{
		if (FSlateApplication::IsInitialized())
		{
			FSlateApplication::Get().CancelDragDrop();
		}
		Window.Reset();
		Panel.Reset();
		Viewport.Reset();
		ZellvaneTileDrag::ClearDragTracking();
		ZellvaneTileDrag::ClearSceneViewCache();
		ZellvaneTileDrag::UnregisterDragDiagVariable();
		UE::StandIn::Editor::StopEditorEngine();
		FTileTest::TearDown();
	}

	void OpenPanelAndViewport()
	{
		Panel = SNew(SZellvaneBrowser).bNextLayout(true);
		Viewport = SNew(SLevelViewport).ViewportSize(FVector2D(420.0, 320.0));
		const TSharedRef<SWidget> Content = SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().FillWidth(1.0f)[Panel.ToSharedRef()]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Top)[Viewport.ToSharedRef()];
		Window = Driver->OpenWindow(Content, FVector2D(1500.0, 700.0), FText::FromString(TEXT("Editor")));
		Driver->Frame(2);
		Panel->RefreshFromLibrary();
		Driver->Frame(3);
	}

	TSharedPtr<SZellvaneTile> FindTile(const FString& DisplayName) const
	{
		for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneTile"))
		{
			const TSharedRef<SZellvaneTile> Tile = StaticCastSharedRef<SZellvaneTile>(Widget);
			if (Tile->Entry.IsValid() && Tile->Entry->DisplayName == DisplayName)
			{
				return Tile;
			}
		}
		return nullptr;
	}

	// A point of the level viewport, as a fraction of its size, on the screen.
	FVector2D ViewportPoint(double FractionX = 0.5, double FractionY = 0.6) const
	{
		const FGeometry& Geometry = Viewport->GetSceneViewport()->GetCachedGeometry();
		return Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * FVector2D(FractionX, FractionY);
	}

	FVector2D PanelPoint(const TSharedPtr<SZellvaneTile>& Tile) const
	{
		const FGeometry& Geometry = Tile->GetCachedGeometry();
		return Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * FVector2D(0.5, 0.5) + FVector2D(40.0, 40.0);
	}

	// Game-thread frames: the core ticker (the drag's two tickers), then Slate.
	static void Pump(int32 Frames = 1) { FTestFrames::Pump(Frames); }

	// Frames until the drag's import, whose copies run on the pool, has ended and handed its assets on.
	static bool WaitForDragImport(const TSharedPtr<SZellvaneTile>& Tile)
	{
		return FTestFrames::PumpUntil([&Tile]() { return !Tile->bDragImportRunning; });
	}

	static UWorld* EditorWorld() { return GEditor->GetEditorWorldContext().World(); }

	static TArray<AActor*> LevelActors(bool bTransient)
	{
		TArray<AActor*> Found;
		for (AActor* Actor : EditorWorld()->PersistentLevel->Actors)
		{
			if (Actor && Actor->HasAnyFlags(RF_Transient) == bTransient)
			{
				Found.Add(Actor);
			}
		}
		return Found;
	}

	// An entry saved from a project asset that then leaves the project: the library has it, the project not. A
	// static mesh is made for a package that does not exist yet.
	static FZellvaneEntryPtr SaveThenRemoveFromProject(const FString& PackageName)
	{
		if (!IsInProjectFolder(PackageName))
		{
			EXPECT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(PackageName));
		}
		IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
		const FString AssetName = FPaths::GetBaseFilename(PackageName);
		const FAssetData Asset = Registry.GetAssetByObjectPath(FSoftObjectPath(PackageName + TEXT(".") + AssetName));
		FZellvaneSaveOptions Options;
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = true;
		TArray<FZellvaneEntryPtr> Saved;
		FZellvaneManager::Get().SaveAssetsToLibrary({Asset}, Options, Saved);
		EXPECT_EQ(Saved.Num(), 1) << TCHAR_TO_UTF8(*PackageName);
		RemoveAssetFromProject(PackageName);
		return Saved.Num() == 1 ? Saved[0] : nullptr;
	}

	// The packages of the stand: a Blueprint of two meshes, both of one material of one texture.
	static const TArray<FString>& StandPackages()
	{
		static const TArray<FString> Packages = {TEXT("/Game/Blueprints/BP_Stand"), TEXT("/Game/Props/SM_Leg"), TEXT("/Game/Props/SM_Top"),
			TEXT("/Game/Materials/M_Oak"), TEXT("/Game/Textures/T_Oak")};
		return Packages;
	}

	// The stand saved with everything it uses, then gone from the project but for the packages in Keep: the road
	// of an entry into a project that lacks its dependencies.
	static FZellvaneEntryPtr SaveStandThenRemoveFromProject(const TArray<FString>& Keep = {})
	{
		using namespace UE::StandIn::Testing;
		EXPECT_TRUE(MakeTexturePackage(TEXT("/Game/Textures/T_Oak"), 8, 8));
		EXPECT_TRUE(MakeMaterialPackage(TEXT("/Game/Materials/M_Oak"), FLinearColor(0.5f, 0.3f, 0.1f, 1.0f), {TEXT("/Game/Textures/T_Oak.T_Oak")}));
		EXPECT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Leg"), {TEXT("/Game/Materials/M_Oak.M_Oak")}));
		EXPECT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Top"), {TEXT("/Game/Materials/M_Oak.M_Oak")}));
		FBlueprintComponentDesc Root;
		Root.Name = TEXT("Root");
		EXPECT_TRUE(MakeBlueprintPackage(TEXT("/Game/Blueprints/BP_Stand"), TEXT("/Script/Engine.Actor"), {}, FString(), nullptr, {},
			{Root, FBlueprintComponentDesc::MeshBelow(TEXT("Root"), TEXT("Leg"), TEXT("/Game/Props/SM_Leg.SM_Leg"), FVector3f(0.0f), FVector3f(1.0f)),
				FBlueprintComponentDesc::MeshBelow(TEXT("Root"), TEXT("Top"), TEXT("/Game/Props/SM_Top.SM_Top"), FVector3f(0.0f, 0.0f, 100.0f), FVector3f(1.0f))}));
		IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
		Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
		FZellvaneSaveOptions Options;
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = true;
		TArray<FZellvaneEntryPtr> Saved;
		FZellvaneManager::Get().SaveAssetsToLibrary({Registry.GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Blueprints/BP_Stand.BP_Stand")))}, Options, Saved);
		EXPECT_EQ(Saved.Num(), 1);
		for (const FString& Package : StandPackages())
		{
			if (!Keep.Contains(Package))
			{
				IFileManager::Get().Delete(*FPackageName::LongPackageNameToFilename(Package, TEXT(".uasset")));
			}
		}
		// As in an editor just started on the project: nothing of it loaded, a kept mesh included.
		RetireProjectPackages();
		Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
		return Saved.Num() == 1 ? Saved[0] : nullptr;
	}

	static constexpr const char* StandAsPlaced = "SM_Leg M_Oak | SM_Top M_Oak";

	static bool IsInProjectFolder(const FString& PackageName)
	{
		return FPaths::FileExists(FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset")));
	}

	FLogCapture Log;
	TSharedPtr<SZellvaneBrowser> Panel;
	TSharedPtr<SLevelViewport> Viewport;
	TSharedPtr<SWindow> Window;
};
