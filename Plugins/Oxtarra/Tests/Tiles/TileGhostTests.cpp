/*
 * Drives drags of library tiles over a level viewport and checks the ghost, a transient actor that
 * stands where the asset would land. The drag tests go in a fixed order: save the asset and take
 * it out of the project, open panel and viewport, find the tile, begin the drag, then move, pump
 * frames and drop. Actors are read through LevelActors, with true for the transient ones and false
 * for the placed ones. The last two tests do without a drag: one counts the scene views built for
 * the ghost's trace, the other runs a console command and reads its log.
 */
#include "TileDragTestSupport.h"

#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "HAL/IConsoleManager.h"
#include "Testing/LevelEditorTestHooks.h"
#include "UObject/Class.h"

namespace
{
	// Null stands for three cases alike: no transient actor, more than one, or a single one that
	// is no static mesh actor. Callers assert on it, so a second ghost left in the level fails the
	// test instead of being passed over.
	AStaticMeshActor* OnlyGhost(const TArray<AActor*>& Transient)
	{
		return Transient.Num() == 1 ? Cast<AStaticMeshActor>(Transient[0]) : nullptr;
	}

	// A null actor and a component without a mesh both give an empty string, so a comparison with
	// an expected path fails instead of crashing.
	FString MeshOf(const AStaticMeshActor* Actor)
	{
		const UStaticMesh* Mesh = Actor ? Actor->GetStaticMeshComponent()->GetStaticMesh() : nullptr;
		return Mesh ? Mesh->GetPathName() : FString();
	}

	// An actor Blueprint of a pole: a scene root, and on it a foot, a pole and a red cap.
	bool MakePoleBlueprint()
	{
		using namespace UE::StandIn::Testing;
		auto Part = [](const TCHAR* Name, const TCHAR* Mesh, FVector3f Location, FVector3f Scale)
		{
			return FBlueprintComponentDesc::MeshBelow(TEXT("DefaultSceneRoot"), Name, Mesh, Location, Scale);
		};
		// The parts name their parent by the text DefaultSceneRoot, so this description has to
		// carry exactly that name.
		FBlueprintComponentDesc Root;
		Root.Name = TEXT("DefaultSceneRoot");
		const TCHAR* const Pole = TEXT("/Game/Props/SM_Pole.SM_Pole");
		// The chain runs left to right and stops at the first failure. Materials come before the
		// meshes that refer to them, and the Blueprint comes last because its parts refer to both
		// meshes.
		return MakeMaterialPackage(TEXT("/Game/Props/M_Pole"), FLinearColor(0.2f, 0.5f, 0.2f, 1.0f))
			&& MakeMaterialPackage(TEXT("/Game/Props/M_Cap"), FLinearColor(0.7f, 0.1f, 0.1f, 1.0f))
			&& MakeStaticMeshPackage(TEXT("/Game/Props/SM_Pole"), {TEXT("/Game/Props/M_Pole.M_Pole")})
			&& MakeStaticMeshPackage(TEXT("/Game/Props/SM_Cap"), {TEXT("/Game/Props/M_Cap.M_Cap")})
			&& MakeBlueprintPackage(TEXT("/Game/Blueprints/BP_Pole"), TEXT("/Script/Engine.Actor"), {}, FString(), nullptr, {},
				{Root, Part(TEXT("Foot"), Pole, FVector3f(0.0f, 0.0f, 15.0f), FVector3f(1.2f, 1.2f, 0.3f)),
					Part(TEXT("Pole"), Pole, FVector3f(0.0f, 0.0f, 130.0f), FVector3f(0.4f, 0.4f, 2.0f)),
					Part(TEXT("Cap"), TEXT("/Game/Props/SM_Cap.SM_Cap"), FVector3f(0.0f, 0.0f, 270.0f), FVector3f(0.8f, 0.8f, 0.8f))});
	}

	// Gives one string per mesh component, empty where no mesh is set, and keeps repeats. A
	// comparison of the whole array therefore also checks how many components there are and in
	// which order they come.
	TArray<FString> ComponentMeshes(const AActor* Actor)
	{
		TArray<FString> Meshes;
		TArray<UStaticMeshComponent*> Components;
		Actor->GetComponents(Components);
		for (const UStaticMeshComponent* Component : Components)
		{
			Meshes.Add(Component->GetStaticMesh() ? Component->GetStaticMesh()->GetPathName() : FString());
		}
		return Meshes;
	}
}

// An actor Blueprint drags and drops as a mesh does: its ghost (an actor of its class, showing its components)
// follows the cursor, and the drop places it where the cursor is, components and all.
TEST_F(FTileDragTest, AnActorBlueprintShowsItsComponentsAsTheGhostAndLandsAtTheDropPoint)
{
	ASSERT_TRUE(MakePoleBlueprint());
	// SM_Pole stands here twice because the foot and the pole use the same mesh and differ only in
	// location and scale.
	const TArray<FString> PoleMeshes = {TEXT("/Game/Props/SM_Pole.SM_Pole"), TEXT("/Game/Props/SM_Pole.SM_Pole"), TEXT("/Game/Props/SM_Cap.SM_Cap")};
	// With the Blueprint out of the project, the drag has to import it before a ghost of its class
	// can exist.
	ASSERT_TRUE(SaveThenRemoveFromProject(TEXT("/Game/Blueprints/BP_Pole")).IsValid());
	OpenPanelAndViewport();
	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("BP_Pole"));
	ASSERT_TRUE(Tile.IsValid());
	ASSERT_TRUE(Driver->BeginDrag(Tile));
	Driver->DragTo(ViewportPoint(0.3, 0.7), 2);
	Pump(2);
	ASSERT_TRUE(WaitForDragImport(Tile));
	// One more frame after the import, so that the tile can put up the real ghost before it is
	// read.
	Pump(1);
	AActor* Ghost = Tile->GhostActor.Get();
	ASSERT_NE(Ghost, nullptr) << "the Blueprint has a ghost once it is imported";
	EXPECT_FALSE(Tile->bGhostIsPlaceholder);
	EXPECT_EQ(Ghost->GetClass()->GetName(), TEXT("BP_Pole_C"));
	EXPECT_EQ(ComponentMeshes(Ghost), PoleMeshes);
	EXPECT_FALSE(Ghost->GetActorLocation().IsNearlyZero()) << "the ghost stands under the cursor";
	EXPECT_EQ(SZellvaneTile::CountLevelActors(EditorWorld()), 0);

	// A second point further right, so that the drop happens somewhere other than where the ghost
	// first stood.
	Driver->DragTo(ViewportPoint(0.7, 0.7), 2);
	Pump(1);
	Driver->Drop();
	Pump(2);
	EXPECT_EQ(LevelActors(true).Num(), 0) << "no ghost or preview after the drop";
	const TArray<AActor*> Placed = LevelActors(false);
	// Asserted, not just expected, because the lines below index Placed[0].
	ASSERT_EQ(Placed.Num(), 1);
	EXPECT_EQ(Placed[0]->GetClass()->GetName(), TEXT("BP_Pole_C"));
	EXPECT_EQ(ComponentMeshes(Placed[0]), PoleMeshes);
	const FVector Location = Placed[0]->GetActorLocation();
	// The two distances are added without their signs, so X=6 and Y=-7 count as 13 and pass, while
	// an actor left at the origin gives 0 and fails.
	EXPECT_GT(FMath::Abs(Location.X) + FMath::Abs(Location.Y), 10.0) << "not at the world origin: " << TCHAR_TO_UTF8(*Location.ToString());
	// This is the location of the actor itself, so the offsets of its parts (15 for the foot, 130
	// for the pole) do not enter into it.
	EXPECT_NEAR(Location.Z, 0.0, 1.0) << "set down on the ground, its pole standing on it";
}

// An actor Blueprint saved into the library gets a picture rendered from its components, so it can be shared.
TEST_F(FTileDragTest, AnActorBlueprintGetsARenderedPictureAndPacksAsAZip)
{
	ASSERT_TRUE(MakePoleBlueprint());
	// Made without a component list, as the counterpart of BP_Pole: it has no mesh from which a
	// picture could be rendered.
	ASSERT_TRUE(UE::StandIn::Testing::MakeBlueprintPackage(TEXT("/Game/Blueprints/BP_Bare")));
	const FZellvaneEntryPtr Pole = SaveThenRemoveFromProject(TEXT("/Game/Blueprints/BP_Pole"));
	const FZellvaneEntryPtr Bare = SaveThenRemoveFromProject(TEXT("/Game/Blueprints/BP_Bare"));
	ASSERT_TRUE(Pole.IsValid() && Bare.IsValid());
	EXPECT_FALSE(Pole->bThumbnailIsPlaceholder) << "rendered when it was saved";
	EXPECT_TRUE(Bare->bThumbnailIsPlaceholder) << "without a visible component it keeps its class icon";
	FString Error;
	const FString Zip = FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("BP_Pole.zip"));
	// The export is checked twice, by its result and by the file on disk. Error is only printed
	// when the export reports failure.
	EXPECT_TRUE(FZellvaneManager::Get().ExportEntryToZip(*Pole, Zip, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(FPaths::FileExists(Zip));
}

// Follows one drag through three stages: the cube while the op is empty, the imported mesh, and
// the viewport's own preview in place of the ghost. The number of frames pumped matters, because
// each stage is read before the next one begins.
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

	ASSERT_TRUE(WaitForDragImport(Tile));
	Pump(1);
	// Looked up afresh instead of reusing the earlier pointer, so the test holds whether the tile
	// changes the mesh on the same actor or spawns another one.
	Ghost = OnlyGhost(LevelActors(true));
	ASSERT_NE(Ghost, nullptr);
	EXPECT_EQ(MeshOf(Ghost), TEXT("/Game/Props/SM_Ghosted.SM_Ghosted"));
	EXPECT_FALSE(Tile->bGhostIsPlaceholder);

	// The next move makes the viewport show its own preview of the op's assets: the ghost gives way.
	Driver->DragTo(ViewportPoint(0.45, 0.6), 1);
	// Asserted before the frames are pumped: the ghost's disappearance below says something only
	// if the viewport already has a preview to replace it.
	ASSERT_TRUE(Viewport->GetLevelViewportClient().HasDropPreviewActors());
	Pump(2);
	EXPECT_FALSE(Tile->GhostActor.IsValid());
	// The count is still 1 as in the earlier stages, but the tile's ghost is gone, so the one
	// transient actor left is the preview.
	EXPECT_EQ(LevelActors(true).Num(), 1) << "only the engine's preview";
	Driver->Drop();
	Pump(2);
	EXPECT_EQ(LevelActors(true).Num(), 0);
	EXPECT_EQ(LevelActors(false).Num(), 1);
}

// The ghost follows the cursor only from a distance of two pixels on one axis. The offsets (1, 1)
// and (2, 0) both add up to 2, yet only the second moves it, so a sum of the axes would not tell
// them apart.
TEST_F(FTileDragTest, AOnePixelMoveLeavesTheGhostAndATwoPixelMoveMovesIt)
{
	ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Materials/M_Blue"), FLinearColor(0.1f, 0.1f, 0.8f, 1.0f)));
	ASSERT_TRUE(SaveThenRemoveFromProject(TEXT("/Game/Materials/M_Blue")).IsValid());
	OpenPanelAndViewport();
	const TSharedPtr<SZellvaneTile> Tile = FindTile(TEXT("M_Blue"));
	ASSERT_TRUE(Driver->BeginDrag(Tile));
	// Kept in a variable because both small moves below are measured from this point.
	const FVector2D Start = ViewportPoint(0.3, 0.5);
	Driver->DragTo(Start, 2);
	Pump(2);
	ASSERT_TRUE(Tile->GhostActor.IsValid()) << "a material drags the cube";
	const FIntPoint Spawned = Tile->LastGhostPixel;
	Driver->DragTo(Start + FVector2D(1.0, 1.0), 1);
	Pump(1);
	EXPECT_EQ(Tile->LastGhostPixel, Spawned);
	// The offset is again taken from Start, not from the last cursor position. The move before
	// left LastGhostPixel at Spawned, so the distance is 2 on X and 0 on Y.
	Driver->DragTo(Start + FVector2D(2.0, 0.0), 1);
	Pump(1);
	EXPECT_EQ(Tile->LastGhostPixel, Spawned + FIntPoint(2, 0));
	// LastGhostPixel is only the tile's record of the cursor, so a wider move is checked on the
	// actor's location as well.
	const FVector Before = Tile->GhostActor->GetActorLocation();
	Driver->DragTo(ViewportPoint(0.7, 0.7), 1);
	Pump(1);
	EXPECT_NE(Tile->GhostActor->GetActorLocation(), Before);
	Driver->Drop();
	Pump(2);
	EXPECT_EQ(LevelActors(true).Num(), 0) << "the drop destroys the ghost";
}

// Checks the cache by how far the build counter rises, not by its absolute value, since earlier
// traces in the process may have raised it already.
TEST_F(FTileDragTest, AnUnchangedCameraReusesTheSceneViewAndAnOrbitRebuildsIt)
{
	const TSharedRef<UE::StandIn::Testing::FTestLevelViewport> Test =
		UE::StandIn::Testing::MakeTestLevelViewport(FIntPoint(320, 240), FVector(-600, 0, 400), FRotator(-35, 0, 0));
	FVector Location;
	// The first trace makes sure that a view of this camera is cached. Whatever it adds to the
	// counter is part of the baseline read next.
	ASSERT_TRUE(SZellvaneTile::TraceGhostLocation(Test->Client.Get(), FIntPoint(160, 150), Location));
	const int32 Built = ZellvaneTileDrag::GetSceneViewBuildCount();
	// Another pixel under the same camera: the pixel is not part of what decides whether the view
	// can be reused.
	ASSERT_TRUE(SZellvaneTile::TraceGhostLocation(Test->Client.Get(), FIntPoint(170, 150), Location));
	EXPECT_EQ(ZellvaneTileDrag::GetSceneViewBuildCount(), Built);
	// The camera moves by 0.005 units, too little to count as a change.
	Test->Client->SetViewLocation(Test->Client->GetViewLocation() + FVector(0.005, 0, 0));
	ASSERT_TRUE(SZellvaneTile::TraceGhostLocation(Test->Client.Get(), FIntPoint(170, 150), Location));
	EXPECT_EQ(ZellvaneTileDrag::GetSceneViewBuildCount(), Built) << "within the tolerance";
	Test->Client->OrbitCamera(10.0f, 0.0f);
	ASSERT_TRUE(SZellvaneTile::TraceGhostLocation(Test->Client.Get(), FIntPoint(170, 150), Location));
	EXPECT_EQ(ZellvaneTileDrag::GetSceneViewBuildCount(), Built + 1);
	// The camera stays where it is, so the rise from Built + 1 to Built + 2 comes from the cleared
	// cache alone.
	ZellvaneTileDrag::ClearSceneViewCache();
	ASSERT_TRUE(SZellvaneTile::TraceGhostLocation(Test->Client.Get(), FIntPoint(170, 150), Location));
	EXPECT_EQ(ZellvaneTileDrag::GetSceneViewBuildCount(), Built + 2);
}

TEST_F(FTileDragTest, TestGhostPerfMovesThreeHundredTimesOrOnceAndNamesWhatIsMissing)
{
	IConsoleManager& Console = IConsoleManager::Get();
	// Run before an entry is saved or a viewport opened. The command still counts as handled, and
	// its log line reports entry and vc as 0 but world as 1.
	ASSERT_TRUE(Console.ProcessUserConsoleInput(TEXT("Oxtarra.TestGhostPerf"), *GLog, nullptr));
	EXPECT_TRUE(Log.Contains(TEXT("[ghostperf] 前置不足: entry=0 vc=0 world=1 (active library=Test)")));

	ASSERT_TRUE(SaveProjectMesh(TEXT("/Game/Props/SM_Perf")).IsValid());
	FZellvaneManager::Get().RefreshLibrary();
	OpenPanelAndViewport();
	// Made current before the command runs; the log line checked below carries this viewport's
	// size, 420x320.
	Viewport->GetLevelViewportClient().SetCurrentViewport();
	// No argument means 300 moves, 12 is taken as it is, and both 0 and a word that is no number
	// end up as 1. The space at the end of each expected text is needed: without it "move n=1"
	// would also be found in "move n=12".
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
		// Emptied for each command, so that a line logged by an earlier case cannot satisfy a
		// later one.
		Log.Clear();
		ASSERT_TRUE(Console.ProcessUserConsoleInput(Case.Command, *GLog, nullptr));
		EXPECT_TRUE(Log.Contains(TEXT("[ghostperf] 条目=\"SM_Perf\" 资产=SM_Perf | 引擎预览元素=no(好 ✓) | 视口=420x320"))) << TCHAR_TO_UTF8(Case.Command);
		EXPECT_TRUE(Log.Contains(FString(TEXT("[ghostperf] 结果: spawn=")))) << TCHAR_TO_UTF8(Case.Command);
		EXPECT_TRUE(Log.Contains(Case.Moves)) << TCHAR_TO_UTF8(Case.Command);
	}
	EXPECT_EQ(LevelActors(true).Num(), 0) << "the command destroys its own ghost";
}
