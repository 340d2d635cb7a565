/*
 * Measures what the drag ghost costs: it spawns one for the first static mesh entry, moves it over
 * the current level viewport many times and logs spawn time, average, worst case and the frame
 * rate that follows. It uses the same SpawnDragGhost and TraceGhostLocation as a real drag, but
 * keeps the actor in a local variable and destroys it itself.
 */
#include "SZellvaneTile.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTileDragState.h"

#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "HAL/PlatformTime.h"
#include "LevelEditorViewport.h"

namespace
{
	FZellvaneEntryPtr FindFirstMeshEntry(const FZellvaneManager& Manager)
	{
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			if (Entry.IsValid() && Entry->PrimaryClass.Equals(TEXT("StaticMesh"), ESearchCase::IgnoreCase))
			{
				return Entry;
			}
		}
		return nullptr;
	}

	// Zero or text that is no number still makes one move.
	int32 ParseMoveCount(const TArray<FString>& Args)
	{
		// No argument gives 300 moves. The lower limit of one also catches negative numbers and
		// keeps the average from dividing by zero.
		return Args.Num() > 0 ? FMath::Max(1, FCString::Atoi(*Args[0])) : 300;
	}

	// Prefers the asset already in the project and imports the entry only when it is not there.
	// The result can be null, in which case the spawn fails and is logged.
	UObject* ResolveGhostMesh(FZellvaneManager& Manager, const FZellvaneEntryPtr& Entry)
	{
		const FAssetData InProject = SZellvaneTile::CollectProjectAssetData(Entry);
		if (InProject.IsValid())
		{
			return InProject.GetAsset();
		}
		const TArray<FAssetData> Imported = SZellvaneTile::ImportForDrag(&Manager, Entry);
		return Imported.Num() > 0 ? Imported[0].GetAsset() : nullptr;
	}

	double MillisecondsSince(double StartSeconds)
	{
		return (FPlatformTime::Seconds() - StartSeconds) * 1000.0;
	}

	struct FGhostMoveTimes
	{
		double Sum = 0.0;
		double Worst = 0.0;
	};

	// Moves over the middle half of the viewport in a scattered pattern, so that every move changes the pixel.
	FGhostMoveTimes TimeGhostMoves(AActor& Ghost, FLevelEditorViewportClient* Client, const FIntPoint& Size, int32 Count)
	{
		FGhostMoveTimes Times;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// On 800 x 600, index 100 gives X = 700 % 400 + 200 = 500 and Y = 1300 % 300 + 150 =
			// 250. The inner maximum avoids a modulo by zero on a viewport one pixel wide or high.
			const FIntPoint Pixel((7 * Index) % FMath::Max(1, Size.X / 2) + Size.X / 4, (13 * Index) % FMath::Max(1, Size.Y / 2) + Size.Y / 4);
			const double Start = FPlatformTime::Seconds();
			FVector Location;
			// A trace that misses is timed as well, without the cost of moving the actor.
			if (SZellvaneTile::TraceGhostLocation(Client, Pixel, Location))
			{
				Ghost.SetActorLocation(Location);
			}
			const double Elapsed = MillisecondsSince(Start);
			Times.Sum += Elapsed;
			Times.Worst = FMath::Max(Times.Worst, Elapsed);
		}
		return Times;
	}
}

void SZellvaneTile::RunGhostPerfTest(const TArray<FString>& Args)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = FindFirstMeshEntry(Manager);
	FLevelEditorViewportClient* Client = GCurrentLevelEditingViewportClient;
	UWorld* World = ZellvaneTileDrag::GetEditorWorld();
	const int32 Count = ParseMoveCount(Args);
	if (!Entry.IsValid() || !Client || !World || !Client->Viewport)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[ghostperf] 前置不足: entry=%d vc=%d world=%d (active library=%s)"), Entry.IsValid() ? 1 : 0, Client ? 1 : 0,
			World ? 1 : 0, *Manager.GetActiveLibraryName());
		return;
	}
	UObject* Mesh = ResolveGhostMesh(Manager, Entry);
	const FIntPoint Size = Client->Viewport->GetSizeXY();
	if (Size.X <= 0 || Size.Y <= 0)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[ghostperf] 视口尺寸为 0 -> 跳过"));
		return;
	}
	UE_LOG(LogOxtarra, Display, TEXT("[ghostperf] 条目=\"%s\" 资产=%s | 引擎预览元素=%s | 视口=%dx%d"), *Entry->DisplayName, Mesh ? *Mesh->GetName() : TEXT("null"),
		Client->HasDropPreviewActors() ? TEXT("YES(坏)") : TEXT("no(好 ✓)"), Size.X, Size.Y);
	const double SpawnStart = FPlatformTime::Seconds();
	// The spawn time includes a trace at the viewport centre, and with it building the scene view
	// if none is cached. Later moves with the same camera reuse that view.
	AActor* Ghost = SpawnDragGhost(World, Mesh, Client, FIntPoint(Size.X / 2, Size.Y / 2));
	const double SpawnMs = MillisecondsSince(SpawnStart);
	if (!Ghost)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("[ghostperf] spawn 失败（资产不是静态网格？）%.1f ms"), SpawnMs);
		return;
	}
	const FGhostMoveTimes Times = TimeGhostMoves(*Ghost, Client, Size, Count);
	// This ghost was never stored in GhostActor, so DestroyDragGhost would not find it.
	World->DestroyActor(Ghost, false, true);
	// The frame rate counts ghost moves alone: 300 moves in 150 ms average 0.5 ms, which gives
	// 2000. A sum of zero, too short for the clock, logs 99999 instead of dividing by it.
	UE_LOG(LogOxtarra, Display, TEXT("[ghostperf] 结果: spawn=%.1f ms | move n=%d 平均=%.3f ms 最差=%.3f ms 总=%.1f ms | 平均 FPS 上限=%.0f"), SpawnMs, Count,
		Times.Sum / Count, Times.Worst, Times.Sum, Times.Sum > 0.0 ? Count * 1000.0 / Times.Sum : 99999.0);
}
