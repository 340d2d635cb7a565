#include "TileDragTestSupport.h"

#include "Engine/StaticMesh.h"
#include "HAL/IConsoleManager.h"
#include "Testing/LevelEditorTestHooks.h"

namespace
{
	AStaticMeshActor* OnlyGhost(const TArray<AActor*>& Transient)
	{
		return Transient.Num() == 1 ? Cast<AStaticMeshActor>(Transient[0]) : nullptr;
	}

	FString MeshOf(const AStaticMeshActor* Actor)
	{
		const UStaticMesh* Mesh = Actor ? Actor->GetStaticMeshComponent()->GetStaticMesh() : nullptr;
		return Mesh ? Mesh->GetPathName() : FString();
	}
}

TEST_F(FTileDragTest, TheCubeStandsInUntilTheImportHandsTheMeshOverThenTheEnginePreviewTakesOver)
{
	const FZellvaneEntryPtr Entry = SaveThenRemoveFromProject(TEXT("/Game/Props/SM_Ghosted"));
	ASSERT_TRUE(Entry.IsValid());
	OpenPanelAndViewport();
	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("SM_Ghosted"));
	ASSERT_TRUE(Driver->BeginDrag(Tile));
	Driver->DragTo(ViewportPoint(), 2);
	// This frame's upkeep runs before the leave imports: the op is still empty.
	Pump(1);
	AStaticMeshActor* Ghost = OnlyGhost(LevelActors(true));
	ASSERT_NE(Ghost, nullptr);
	EXPECT_EQ(MeshOf(Ghost), TEXT("/Engine/BasicShapes/Cube.Cube"));
	EXPECT_TRUE(Tile->bGhostIsPlaceholder);
	EXPECT_FALSE(Ghost->GetStaticMeshComponent()->CastShadow);
	EXPECT_EQ(SZellvaneTile::CountLevelActors(EditorWorld()), 0) << "the ghost is never counted as a placed actor";

	Pump(1);
	Ghost = OnlyGhost(LevelActors(true));
	ASSERT_NE(Ghost, nullptr);
	EXPECT_EQ(MeshOf(Ghost), TEXT("/Game/Props/SM_Ghosted.SM_Ghosted"));
	EXPECT_FALSE(Tile->bGhostIsPlaceholder);

	// The next move makes the viewport show its own preview of the op's assets: the ghost gives way.
	Driver->DragTo(ViewportPoint(0.45, 0.6), 1);
	ASSERT_TRUE(Viewport->GetLevelViewportClient().HasDropPreviewActors());
	Pump(2);
	EXPECT_FALSE(Tile->GhostActor.IsValid());
	EXPECT_EQ(LevelActors(true).Num(), 1) << "only the engine's preview";
	Driver->Drop();
	Pump(2);
	EXPECT_EQ(LevelActors(true).Num(), 0);
	EXPECT_EQ(LevelActors(false).Num(), 1);
}

TEST_F(FTileDragTest, AOnePixelMoveLeavesTheGhostAndATwoPixelMoveMovesIt)
{
	ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Materials/M_Blue"), FLinearColor(0.1f, 0.1f, 0.8f, 1.0f)));
	ASSERT_TRUE(SaveThenRemoveFromProject(TEXT("/Game/Materials/M_Blue")).IsValid());
	OpenPanelAndViewport();
	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("M_Blue"));
	ASSERT_TRUE(Driver->BeginDrag(Tile));
	const FVector2D Start = ViewportPoint(0.3, 0.5);
	Driver->DragTo(Start, 2);
	Pump(2);
	ASSERT_TRUE(Tile->GhostActor.IsValid()) << "a material drags the cube";
	const FIntPoint Spawned = Tile->LastGhostPixel;
	Driver->DragTo(Start + FVector2D(1.0, 1.0), 1);
	Pump(1);
	EXPECT_EQ(Tile->LastGhostPixel, Spawned);
	Driver->DragTo(Start + FVector2D(2.0, 0.0), 1);
	Pump(1);
	EXPECT_EQ(Tile->LastGhostPixel, Spawned + FIntPoint(2, 0));
	const FVector Before = Tile->GhostActor->GetActorLocation();
	Driver->DragTo(ViewportPoint(0.7, 0.7), 1);
	Pump(1);
	EXPECT_NE(Tile->GhostActor->GetActorLocation(), Before);
	Driver->Drop();
	Pump(2);
	EXPECT_EQ(LevelActors(true).Num(), 0) << "the drop destroys the ghost";
}

TEST_F(FTileDragTest, AnUnchangedCameraReusesTheSceneViewAndAnOrbitRebuildsIt)
{
	const TSharedRef<UE::StandIn::Testing::FTestLevelViewport> Test =
		UE::StandIn::Testing::MakeTestLevelViewport(FIntPoint(320, 240), FVector(-600, 0, 400), FRotator(-35, 0, 0));
	FVector Location;
	ASSERT_TRUE(SZellvaneTile::TraceGhostLocation(Test->Client.Get(), FIntPoint(160, 150), Location));
	const int32 Built = ZellvaneTileDrag::GetSceneViewBuildCount();
	ASSERT_TRUE(SZellvaneTile::TraceGhostLocation(Test->Client.Get(), FIntPoint(170, 150), Location));
	EXPECT_EQ(ZellvaneTileDrag::GetSceneViewBuildCount(), Built);
	Test->Client->SetViewLocation(Test->Client->GetViewLocation() + FVector(0.005, 0, 0));
	ASSERT_TRUE(SZellvaneTile::TraceGhostLocation(Test->Client.Get(), FIntPoint(170, 150), Location));
	EXPECT_EQ(ZellvaneTileDrag::GetSceneViewBuildCount(), Built) << "within the tolerance";
	Test->Client->OrbitCamera(10.0f, 0.0f);
	ASSERT_TRUE(SZellvaneTile::TraceGhostLocation(Test->Client.Get(), FIntPoint(170, 150), Location));
	EXPECT_EQ(ZellvaneTileDrag::GetSceneViewBuildCount(), Built + 1);
	ZellvaneTileDrag::ClearSceneViewCache();
	ASSERT_TRUE(SZellvaneTile::TraceGhostLocation(Test->Client.Get(), FIntPoint(170, 150), Location));
	EXPECT_EQ(ZellvaneTileDrag::GetSceneViewBuildCount(), Built + 2);
}

TEST_F(FTileDragTest, TestGhostPerfMovesThreeHundredTimesOrOnceAndNamesWhatIsMissing)
{
	IConsoleManager& Console = IConsoleManager::Get();
	ASSERT_TRUE(Console.ProcessUserConsoleInput(TEXT("Oxtarra.TestGhostPerf"), *GLog, nullptr));
	EXPECT_TRUE(Log.Contains(TEXT("[ghostperf] 前置不足: entry=0 vc=0 world=1 (active library=Test)")));

	ASSERT_TRUE(SaveProjectMesh(TEXT("/Game/Props/SM_Perf")).IsValid());
	FZellvaneManager::Get().RefreshLibrary();
	OpenPanelAndViewport();
	Viewport->GetLevelViewportClient().SetCurrentViewport();
	const struct
	{
		const TCHAR* Command;
		const TCHAR* Moves;
	} Cases[] = {
		{TEXT("Oxtarra.TestGhostPerf"), TEXT("move n=300 ")},
		{TEXT("Oxtarra.TestGhostPerf 0"), TEXT("move n=1 ")},
		{TEXT("Oxtarra.TestGhostPerf many"), TEXT("move n=1 ")},
		{TEXT("Oxtarra.TestGhostPerf 12"), TEXT("move n=12 ")},
	};
	for (const auto& Case : Cases)
	{
		Log.Clear();
		ASSERT_TRUE(Console.ProcessUserConsoleInput(Case.Command, *GLog, nullptr));
		EXPECT_TRUE(Log.Contains(TEXT("[ghostperf] 条目=\"SM_Perf\" 资产=SM_Perf | 引擎预览元素=no(好 ✓) | 视口=420x320"))) << TCHAR_TO_UTF8(Case.Command);
		EXPECT_TRUE(Log.Contains(FString(TEXT("[ghostperf] 结果: spawn=")))) << TCHAR_TO_UTF8(Case.Command);
		EXPECT_TRUE(Log.Contains(Case.Moves)) << TCHAR_TO_UTF8(Case.Command);
	}
	EXPECT_EQ(LevelActors(true).Num(), 0) << "the command destroys its own ghost";
}
