#include "WindowedTileTestSupport.h"

#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/Texture.h"
#include "Engine/World.h"
#include "Framework/Docking/TabManager.h"
#include "SZellvaneBrowser.h"
#include "LevelEditor.h"
#include "LevelEditorViewport.h"
#include "SLevelViewport.h"
#include "Slate/SceneViewport.h"
#include "Testing/LogCapture.h"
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
	// The first frame over the viewport shows the cube and starts the import; the frame after the import has brought
	// the lamp shows the lamp itself.
	RunHostFrames(1);
	EXPECT_EQ(ActorsShowing(TEXT("/Engine/BasicShapes/Cube.Cube"), true).Num(), 1);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("TileDragGhostCube.png")));
	ASSERT_TRUE(RunHostFramesUntil([&Lamp]() { return !Lamp->bDragImportRunning; }));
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

// Escape pressed through SDL while the lamp's ghost follows the cursor over the level viewport: the drag ends at
// once, the ghost and the decorator go, and neither the Escape nor the release that follows places the lamp.
TEST_F(FWindowedTileTest, EscapeOverTheLevelViewportCancelsTheDragAndTheReleasePlacesNothing)
{
	ASSERT_NE(UE::StandIn::Editor::StartEditorEngine(), nullptr);
	FLogCapture Log;
	TMap<FString, FZellvaneEntryPtr> Saved = SaveSamples({TEXT("/Game/Props/SM_Lamp.SM_Lamp")});
	ASSERT_TRUE(Saved.Contains(TEXT("SM_Lamp")));
	RenderThumbnailNow(Saved[TEXT("SM_Lamp")]);
	RemoveAssetFromProject(TEXT("/Game/Props/SM_Lamp"));
	FZellvaneManager::Get().RefreshLibrary();
	ASSERT_TRUE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid());
	const TSharedRef<SWindow> PanelWindow = SNew(SWindow).Title(FText::FromString(TEXT("Zellvane"))).ClientSize(FVector2D(620.0, 600.0))
		.ScreenPosition(FVector2D(10.0, 150.0)).AutoCenter(EAutoCenter::None)[SNew(SZellvaneBrowser).bNextLayout(true)];
	FSlateApplication::Get().AddWindow(PanelWindow);
	RunHostFrames(60);
	const TSharedPtr<SLevelViewport> Viewport = FModuleManager::LoadModuleChecked<FLevelEditorModule>("LevelEditor").GetFirstActiveLevelViewport();
	ASSERT_TRUE(Viewport.IsValid());
	const TSharedPtr<SZellvaneTile> Lamp = PanelTile(TEXT("SM_Lamp"));
	ASSERT_TRUE(Lamp.IsValid());
	const auto HasDecorator = []()
	{
		return FSlateApplication::Get().GetTopLevelWindows().ContainsByPredicate([](const TSharedRef<SWindow>& Window) { return Window->GetType() == EWindowType::CursorDecorator; });
	};

	// Pressed on the tile and moved with the button held, as a hand does, until the cursor is over the viewport.
	const FVector2D Origin = FSlateApplication::Get().GetDesktopRect().GetTopLeft();
	const FVector2D From = WidgetCentre(Lamp) - Origin;
	const FGeometry& Geometry = Viewport->GetSceneViewport()->GetCachedGeometry();
	const FVector2D Target = Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * FVector2D(0.7, 0.55) - Origin;
	ASSERT_TRUE(PushHostMouseButton((int32)From.X, (int32)From.Y, true));
	RunHostFrames(1);
	for (int32 Step = 1; Step <= 8; ++Step)
	{
		const FVector2D At = From + (Target - From) * (Step / 8.0);
		PushHostPointerMove((int32)At.X, (int32)At.Y, true);
		RunHostFrames(1);
	}
	RunHostFrames(2);
	ASSERT_TRUE(FSlateApplication::Get().IsDragDropping());
	ASSERT_EQ(ActorsShowing(TEXT("/Game/Props/SM_Lamp.SM_Lamp"), true).Num(), 1) << "the ghost under the cursor";
	EXPECT_TRUE(HasDecorator());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("TileDragEscape0_Ghost.png")));

	ASSERT_TRUE(PushHostKey(EKeys::Escape));
	RunHostFrames(2);
	EXPECT_FALSE(FSlateApplication::Get().IsDragDropping());
	EXPECT_FALSE(HasDecorator());
	EXPECT_EQ(ActorsShowing(TEXT("/Game/Props/SM_Lamp.SM_Lamp"), true).Num(), 0) << "no ghost after Escape";
	EXPECT_EQ(ActorsShowing(TEXT("/Game/Props/SM_Lamp.SM_Lamp"), false).Num(), 0) << "nothing placed at Escape";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("TileDragEscape1_Cancelled.png")));

	const FVector2D Further = Target + FVector2D(-60.0, 20.0);
	PushHostPointerMove((int32)Further.X, (int32)Further.Y, true);
	RunHostFrames(1);
	ASSERT_TRUE(PushHostMouseButton((int32)Further.X, (int32)Further.Y, false));
	EXPECT_TRUE(RunHostFramesUntil([&Log]() { return Log.Contains(TEXT("[drag] \"SM_Lamp\": the drag was cancelled -> no background import after it")); }));
	RunHostFrames(5);
	EXPECT_EQ(ActorsShowing(TEXT("/Game/Props/SM_Lamp.SM_Lamp"), false).Num(), 0) << "the release after Escape places nothing";
	EXPECT_EQ(ActorsShowing(TEXT("/Game/Props/SM_Lamp.SM_Lamp"), true).Num(), 0);
	EXPECT_EQ(Log.Count(TEXT("[drag] \"SM_Lamp\": drag cancelled -> nothing placed")), 1);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("TileDragEscape2_Released.png")));
	FSlateApplication::Get().RequestDestroyWindow(PanelWindow);
	RunHostFrames(2);
	UE::StandIn::Editor::StopEditorEngine();
}

namespace
{
	// A copy of the sample project whose Content/ was emptied, with a library that holds the lamp post and the chair
	// with everything they use: an entry's road into another project.
	class FWindowedEmptyProjectDragTest : public FWindowedTileTest
	{
	protected:
		FWindowedEmptyProjectDragTest() { Session.Options.bEditorEngine = true; }

		void EmptyTheProject()
		{
			IFileManager::Get().DeleteDirectory(*FPaths::ProjectContentDir(), false, true);
			IFileManager::Get().MakeDirectory(*FPaths::ProjectContentDir(), true);
			RetireProjectPackages();
			FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
			FZellvaneManager::Get().RefreshLibrary();
		}

		// The actor that the drag of the entry placed, once the drag's work after the drop is done.
		AActor* DragIntoViewport(const FString& Name, const FVector2D& Fraction)
		{
			TArray<AActor*> Before;
			for (AActor* Actor : GEditor->GetEditorWorldContext().World()->PersistentLevel->Actors)
			{
				Before.Add(Actor);
			}
			const TSharedPtr<SLevelViewport> Viewport = FModuleManager::LoadModuleChecked<FLevelEditorModule>("LevelEditor").GetFirstActiveLevelViewport();
			const FGeometry& Geometry = Viewport->GetSceneViewport()->GetCachedGeometry();
			EXPECT_TRUE(DragWidgetThroughHost(PanelTile(Name), Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * Fraction, 12));
			EXPECT_TRUE(RunHostFramesUntil([this, &Name]() { return Log.Contains(FString::Printf(TEXT("[drag] \"%s\": the drag imported the whole entry"), *Name)); }))
				<< TCHAR_TO_UTF8(*Name);
			RunHostFrames(5);
			AActor* Placed = nullptr;
			for (AActor* Actor : GEditor->GetEditorWorldContext().World()->PersistentLevel->Actors)
			{
				Placed = Actor && !Before.Contains(Actor) && !Actor->HasAnyFlags(RF_Transient) ? Actor : Placed;
			}
			return Placed;
		}

		FLogCapture Log;
	};
}

// The lamp post and the chair dragged through SDL from the docked panel into the level of a project that has none of
// their files: every file of each entry arrives, and both stand in the level with their meshes, the lamp post's wood
// and metal and the chair's dark wood, in the same session.
TEST_F(FWindowedEmptyProjectDragTest, TheLampPostAndTheChairArriveWithEverythingTheyUseAndShowIt)
{
	TMap<FString, FZellvaneEntryPtr> Saved = SaveSamples({TEXT("/Game/Blueprints/BP_LampPost.BP_LampPost"), TEXT("/Game/Props/椅子.椅子")});
	ASSERT_TRUE(Saved.Contains(TEXT("BP_LampPost")) && Saved.Contains(TEXT("椅子")));
	for (const TPair<FString, FZellvaneEntryPtr>& Pair : Saved)
	{
		RenderThumbnailNow(Pair.Value);
	}
	EmptyTheProject();
	ASSERT_TRUE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid());
	RunHostFrames(3);
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	ASSERT_TRUE(RunHostFramesUntil([this]() { return PanelTile(TEXT("BP_LampPost")).IsValid() && PanelTile(TEXT("椅子")).IsValid(); }));
	RunHostFrames(10);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("EmptyProjectDrag0_Panel.png")));

	AActor* LampPost = DragIntoViewport(TEXT("BP_LampPost"), FVector2D(0.4, 0.75));
	ASSERT_NE(LampPost, nullptr);
	for (const FZellvaneFileRecord& Record : Saved[TEXT("BP_LampPost")]->Files)
	{
		EXPECT_TRUE(FPaths::FileExists(FPackageName::LongPackageNameToFilename(Record.PackageName, TEXT(".") + Record.GetExtension())))
			<< TCHAR_TO_UTF8(*Record.PackageName);
	}
	EXPECT_EQ(Saved[TEXT("BP_LampPost")]->Files.Num(), 8);
	EXPECT_EQ(ShownMeshesAndMaterials(LampPost), "SM_Lamp M_Metal | SM_Lamp M_Metal | SM_Table M_Wood | SM_Table M_Wood | SM_Table M_Wood");
	EXPECT_FALSE(Log.Contains(TEXT("already exists in this project"))) << "nothing of the lamp post was in the project before its drag";
	EXPECT_FALSE(Log.Contains(TEXT("is missing")));
	Log.Clear();

	AActor* Chair = DragIntoViewport(TEXT("椅子"), FVector2D(0.62, 0.8));
	ASSERT_NE(Chair, nullptr);
	EXPECT_EQ(ShownMeshesAndMaterials(Chair), "椅子 MI_Wood_Dark");
	const UMaterialInterface* DarkWood = Cast<UStaticMeshComponent>(Chair->GetRootComponent())->GetMaterial(0);
	ASSERT_NE(DarkWood, nullptr);
	TArray<UTexture*> Grain;
	DarkWood->GetUsedTextures(Grain);
	ASSERT_EQ(Grain.Num(), 1) << "the wood's grain, through the dark wood's parent";
	EXPECT_EQ(Grain[0]->GetName(), TEXT("T_Wood"));
	// The wood and its grain came with the lamp post, before the chair's drag began.
	TArray<FString> Kept;
	for (const FCapturedLogLine& Line : Log.Find(TEXT("already exists in this project")))
	{
		Kept.Add(Line.Message.Left(Line.Message.Find(TEXT(" "))));
	}
	EXPECT_EQ(FString::Join(Kept, TEXT(" ")), FString(TEXT("/Game/Materials/M_Wood /Game/Textures/T_Wood")));
	EXPECT_FALSE(Log.Contains(TEXT("is missing")));
	GEditor->SelectNone(true, true);
	RunHostFrames(3);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("EmptyProjectDrag1_Placed.png")));
}

// In an empty project where the table's file cannot be written (a folder has its name), the lamp post dragged
// through SDL into the level arrives without it: the window says so with the notification a double-click's import
// ends with in the same project, once, failed; no background import after the drop tries it again.
TEST_F(FWindowedEmptyProjectDragTest, ADragWhoseCopyFailsShowsTheCopyFailureLikeADoubleClick)
{
	TMap<FString, FZellvaneEntryPtr> Saved = SaveSamples({TEXT("/Game/Blueprints/BP_LampPost.BP_LampPost")});
	ASSERT_TRUE(Saved.Contains(TEXT("BP_LampPost")));
	RenderThumbnailNow(Saved[TEXT("BP_LampPost")]);
	EmptyTheProject();
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*FPackageName::LongPackageNameToFilename(TEXT("/Game/Props/SM_Table"), TEXT(".uasset")), true));
	ASSERT_TRUE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid());
	RunHostFrames(3);
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	ASSERT_TRUE(RunHostFramesUntil([this]() { return PanelTile(TEXT("BP_LampPost")).IsValid(); }));
	RunHostFrames(10);
	const auto CopyNotifications = [this]()
	{
		TArray<FString> Texts;
		for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
		{
			if (Item->GetText().ToString().StartsWith(TEXT("复制")))
			{
				Texts.Add(Item->GetText().ToString() + (Item->GetCompletionState() == SNotificationItem::CS_Fail ? TEXT(" [fail]") : TEXT(" [not fail]")));
			}
		}
		return std::string(TCHAR_TO_UTF8(*FString::Join(Texts, TEXT("\n"))));
	};

	const TSharedPtr<SLevelViewport> Viewport = FModuleManager::LoadModuleChecked<FLevelEditorModule>("LevelEditor").GetFirstActiveLevelViewport();
	const FGeometry& Geometry = Viewport->GetSceneViewport()->GetCachedGeometry();
	ASSERT_TRUE(DragWidgetThroughHost(PanelTile(TEXT("BP_LampPost")), Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * FVector2D(0.4, 0.75), 12));
	ASSERT_TRUE(RunHostFramesUntil([this]() { return Log.Contains(TEXT("[drag] \"BP_LampPost\": the drag's import could not copy every file -> no background import after the drop")); }));
	RunHostFrames(2);
	EXPECT_EQ(CopyNotifications(), "复制结束，有 1 个错误（成功 7 个）—— 详见 Output Log [fail]");
	EXPECT_TRUE(KeepHostScreenshot(TEXT("EmptyProjectDragCopyFailed.png")));
	EXPECT_EQ(Log.Count(TEXT("Copy failed")), 1);
	EXPECT_FALSE(Log.Contains(TEXT("import-to-project (async)")));

	// The double-click's import, in the same project: the same text and state, for what it copied.
	Log.Clear();
	ASSERT_TRUE(DoubleClickWidgetThroughHost(PanelTile(TEXT("BP_LampPost"))));
	ASSERT_TRUE(RunHostFramesUntil([&CopyNotifications]() { return CopyNotifications().find("成功 0 个") != std::string::npos; }));
	EXPECT_NE(CopyNotifications().find("复制结束，有 1 个错误（成功 0 个）—— 详见 Output Log [fail]"), std::string::npos) << CopyNotifications();
	EXPECT_TRUE(KeepHostScreenshot(TEXT("EmptyProjectDoubleClickCopyFailed.png")));
}
