// One frame of the drag ghost's upkeep over a level viewport of 1,000 actors (the cursor moved, the camera did
// not, so the cached scene view serves the trace), beside one bare line trace of the same ray into the same world.
#include "CoreMinimal.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Level.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "LevelEditorViewport.h"
#include "SZellvaneTile.h"
#include "SceneView.h"
#include "StandIn/EditorEngineLifetime.h"
#include "Testing/LevelEditorTestHooks.h"
#include "UObject/UObjectGlobals.h"
#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneTileDragDropOp.h"
#include "ZellvaneTileDragState.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
	constexpr int32 NumActors = 1000;
	const FIntPoint ViewportSize(1280, 720);
	const FVector2D PixelA(600.0, 420.0);
	const FVector2D PixelB(612.0, 426.0);

	// The editor world with 1,000 crates on the ground, a level viewport looking down on them, and a tile whose
	// drag carries nothing yet (the ghost is the placeholder cube, as before the import hands the mesh over).
	struct FGhostScene
	{
		TSharedPtr<UE::StandIn::Testing::FTestLevelViewport> Viewport;
		TSharedPtr<SZellvaneTile> Tile;
		TSharedPtr<FZellvaneTileDragDropOp> Operation;

		FGhostScene()
		{
			LogOxtarra.SetVerbosity(ELogVerbosity::Warning);
			FSlateApplication::Create();
			FZellvaneStyle::Initialize();
			UE::StandIn::Editor::StartEditorEngine();
			UWorld* World = GEditor->GetEditorWorldContext().World();
			UStaticMesh* Mesh = LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cube.Cube"));
			std::mt19937 Random(41);
			std::uniform_real_distribution<double> Place(-10000.0, 10000.0);
			for (int32 Index = 0; Index < NumActors; ++Index)
			{
				AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(FVector(Place(Random), Place(Random), 0.0), FRotator(0, 0, 0));
				Actor->GetStaticMeshComponent()->SetStaticMesh(Mesh);
			}
			Viewport = UE::StandIn::Testing::MakeTestLevelViewport(ViewportSize, FVector(-3000.0, 0.0, 2500.0), FRotator(-40.0, 0.0, 0.0));
			FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
			Entry->DisplayName = TEXT("SM_Ghost");
			Entry->PrimaryClass = TEXT("StaticMesh");
			Tile = SNew(SZellvaneTile).Entry(Entry);
			Operation = FZellvaneTileDragDropOp::New({}, FSlateBrush(), false, Entry->PrimaryClass, FText::FromString(Entry->DisplayName), Entry, Tile);
			Tile->UpdateDragGhost(Viewport->Client.Get(), PixelA, Operation);
		}
	};

	FGhostScene& Scene()
	{
		static FGhostScene Instance;
		return Instance;
	}

	void BM_GhostUpkeepFrame(benchmark::State& State)
	{
		FGhostScene& Ghost = Scene();
		bool bFlip = false;
		for (auto _ : State)
		{
			bFlip = !bFlip;
			Ghost.Tile->UpdateDragGhost(Ghost.Viewport->Client.Get(), bFlip ? PixelB : PixelA, Ghost.Operation);
		}
		if (!Ghost.Tile->GhostActor.IsValid())
		{
			State.SkipWithError("no ghost was spawned");
		}
	}
	BENCHMARK(BM_GhostUpkeepFrame);

	// The floor: the trace alone, its ray deprojected once beforehand.
	void BM_BareLineTrace(benchmark::State& State)
	{
		FGhostScene& Ghost = Scene();
		const FSceneView* View = nullptr;
		SZellvaneTile::DeprojectCursor(Ghost.Viewport->Client.Get(), View);
		FVector Origin, Direction;
		View->DeprojectFVector2D(PixelB, Origin, Direction);
		const UWorld* World = GEditor->GetEditorWorldContext().World();
		const FCollisionQueryParams Query(FName(TEXT("OxtarraGhostTrace")), SZellvaneTile::GetGhostTraceStatId(), false);
		for (auto _ : State)
		{
			FHitResult Hit;
			benchmark::DoNotOptimize(World->LineTraceSingleByChannel(Hit, Origin, Origin + Direction * 1000000.0, ECC_Visibility, Query));
		}
	}
	BENCHMARK(BM_BareLineTrace);
}
