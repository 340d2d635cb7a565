#include "WindowedTileTestSupport.h"

#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Framework/Docking/TabManager.h"
#include "SZellvaneBrowser.h"
#include "LevelEditor.h"
#include "LevelEditorViewport.h"
#include "SLevelViewport.h"
#include "Slate/SceneViewport.h"
#include "ZellvaneTileDragDropOp.h"

namespace
{
	// The level's static mesh actors showing the mesh, placed ones or transient ones (the ghost, previews).
	TArray<AStaticMeshActor*> ActorsShowing(const FString& MeshPath, bool bTransient)
	{
		TArray<AStaticMeshActor*> Found;
		for (AActor* Actor : GEditor->GetEditorWorldContext().World()->PersistentLevel->Actors)
		{
			AStaticMeshActor* MeshActor = Cast<AStaticMeshActor>(Actor);
			const UStaticMesh* Mesh = MeshActor ? MeshActor->GetStaticMeshComponent()->GetStaticMesh() : nullptr;
			if (Mesh && Mesh->GetPathName() == MeshPath && MeshActor->HasAnyFlags(RF_Transient) == bTransient)
			{
				Found.Add(MeshActor);
			}
		}
		return Found;
	}
}

// The editor frame with the level editor and the panel: a lamp that is not in the project, dragged from the wall
// into the level viewport, shows the ghost under the cursor and, after the release, stands in the level.
TEST_F(FWindowedTileTest, DraggingAMeshTileIntoTheLevelViewportShowsTheGhostThenPlacesTheMesh)
{
	ASSERT_NE(UE::StandIn::Editor::StartEditorEngine(), nullptr);
	TMap<FString, FZellvaneEntryPtr> Saved = SaveSamples({TEXT("/Game/Props/SM_Lamp.SM_Lamp"), TEXT("/Game/Props/SM_Crate.SM_Crate")});
	ASSERT_TRUE(Saved.Contains(TEXT("SM_Lamp")));
	for (const TPair<FString, FZellvaneEntryPtr>& Pair : Saved)
	{
		RenderThumbnailNow(Pair.Value);
	}
	RemoveAssetFromProject(TEXT("/Game/Props/SM_Lamp"));
	FZellvaneManager::Get().RefreshLibrary();
	ASSERT_TRUE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid());
	// The frame's tab area shows one tab at a time, so the panel floats in a window of its own over the frame's
	// left part, the level viewport showing beside it.
	const TSharedRef<SWindow> PanelWindow = SNew(SWindow).Title(FText::FromString(TEXT("Zellvane"))).ClientSize(FVector2D(620.0, 600.0))
		.ScreenPosition(FVector2D(10.0, 150.0)).AutoCenter(EAutoCenter::None)[SNew(SZellvaneBrowser).bNextLayout(true)];
	FSlateApplication::Get().AddWindow(PanelWindow);
	RunHostFrames(60);
	const TSharedPtr<SLevelViewport> Viewport = FModuleManager::LoadModuleChecked<FLevelEditorModule>("LevelEditor").GetFirstActiveLevelViewport();
	ASSERT_TRUE(Viewport.IsValid());
	TSharedPtr<SZellvaneTile> Lamp;
	for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneTile"))
	{
		const TSharedRef<SZellvaneTile> Tile = StaticCastSharedRef<SZellvaneTile>(Widget);
		Lamp = Tile->Entry->DisplayName == TEXT("SM_Lamp") ? Tile.ToSharedPtr() : Lamp;
	}
	ASSERT_TRUE(Lamp.IsValid());
	EXPECT_FALSE(FPaths::FileExists(FPackageName::LongPackageNameToFilename(TEXT("/Game/Props/SM_Lamp"), TEXT(".uasset"))));

	ASSERT_TRUE(Driver->BeginDrag(Lamp));
	RunHostFrames(2);
	const FGeometry& Geometry = Viewport->GetSceneViewport()->GetCachedGeometry();
	const FVector2D Target = Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * FVector2D(0.75, 0.55);
	ASSERT_TRUE(Driver->DragTo(Target, 6));
	// The first frame over the viewport shows the cube and imports; the next shows the lamp itself.
	RunHostFrames(1);
	EXPECT_EQ(ActorsShowing(TEXT("/Engine/BasicShapes/Cube.Cube"), true).Num(), 1);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("TileDragGhostCube.png")));
	EXPECT_TRUE(FPaths::FileExists(FPackageName::LongPackageNameToFilename(TEXT("/Game/Props/SM_Lamp"), TEXT(".uasset"))));
	RunHostFrames(1);
	ASSERT_EQ(ActorsShowing(TEXT("/Game/Props/SM_Lamp.SM_Lamp"), true).Num(), 1) << "the ghost under the cursor";
	EXPECT_EQ(ActorsShowing(TEXT("/Game/Props/SM_Lamp.SM_Lamp"), false).Num(), 0);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("TileDragGhost.png")));

	Driver->Drop();
	RunHostFrames(5);
	const TArray<AStaticMeshActor*> Placed = ActorsShowing(TEXT("/Game/Props/SM_Lamp.SM_Lamp"), false);
	ASSERT_EQ(Placed.Num(), 1);
	EXPECT_EQ(ActorsShowing(TEXT("/Game/Props/SM_Lamp.SM_Lamp"), true).Num(), 0) << "no ghost after the drop";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("TileDropPlaced.png")));
	FSlateApplication::Get().RequestDestroyWindow(PanelWindow);
	RunHostFrames(2);
	UE::StandIn::Editor::StopEditorEngine();
}
