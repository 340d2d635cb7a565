/*
 * Times single line traces through an editor world against a plain loop that slab-tests the same
 * rays on the same actors' boxes. Both benchmarks take their data from one static scene, built on
 * first use and outside the timed loops, so they share boxes and rays. Each reports its hits per
 * pass, which lets a reader check that the two did comparable work before comparing their times.
 */
#include "CollisionQueryParams.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/HitResult.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "UObject/UObjectGlobals.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
	constexpr int32 NumActors = 1000;
	constexpr int32 NumRays = 10000;

	struct FRay
	{
		FVector Start;
		FVector End;
	};

	// A level of 1,000 crates scattered over 20,000 x 20,000 units, and 10,000 rays cast down into it from a
	// camera height at random angles, as placing under a moving cursor does.
	struct FTraceScene
	{
		UWorld* World = nullptr;
		std::vector<FBox> Boxes;
		std::vector<FRay> Rays;

		FTraceScene()
		{
			World = UWorld::CreateWorld(EWorldType::Editor, false);
			UStaticMesh* Mesh = NewObject<UStaticMesh>();
			FStaticMeshLODResources LOD;
			for (int32 Corner = 0; Corner < 8; ++Corner)
			{
				// Bits 0, 1 and 2 of the corner number choose X, Y and Z: corner 5 (binary 101)
				// becomes (40, -40, 80).
				LOD.Positions.Add(FVector3f((Corner & 1) ? 40.0f : -40.0f, (Corner & 2) ? 40.0f : -40.0f, (Corner & 4) ? 80.0f : 0.0f));
			}
			LOD.Indices = {0, 1, 3, 0, 3, 2};
			Mesh->SetLODs({LOD});
			// The fixed seed gives the same layout and rays on each run, so times from separate
			// runs can be compared.
			std::mt19937 Random(37);
			std::uniform_real_distribution<double> Place(-10000.0, 10000.0);
			for (int32 Index = 0; Index < NumActors; ++Index)
			{
				AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(FVector(Place(Random), Place(Random), 0.0), FRotator(0, 0, 0));
				Actor->GetStaticMeshComponent()->SetStaticMesh(Mesh);
				FBox Box;
				UE::StandIn::GetActorQueryBox(Actor, Box);
				Boxes.push_back(Box);
			}
			for (int32 Index = 0; Index < NumRays; ++Index)
			{
				const FVector Start(Place(Random) * 0.2, Place(Random) * 0.2, 2000.0);
				const FVector Target(Place(Random), Place(Random), 0.0);
				// The ray goes through its target at Z 0 and far beyond it, so its length does not
				// end it above the crates.
				Rays.push_back({Start, Start + (Target - Start).GetSafeNormal() * 1000000.0});
			}
		}
	};

	FTraceScene& Scene()
	{
		static FTraceScene Instance;
		return Instance;
	}

	// The baseline: the nearest hit time over the same boxes with a plain slab test, nothing else.
	double NearestBoxTime(const FRay& Ray, const std::vector<FBox>& Boxes)
	{
		const FVector Delta = Ray.End - Ray.Start;
		// Hit times lie in 0 to 1 along the ray, so 2.0 stands for no hit and the caller tests for
		// <= 1.0.
		double Best = 2.0;
		for (const FBox& Box : Boxes)
		{
			double Enter = 0.0, Exit = 1.0;
			bool bMiss = false;
			for (int32 Axis = 0; Axis < 3 && !bMiss; ++Axis)
			{
				const double Inverse = 1.0 / Delta[Axis];
				double T0 = (Box.Min[Axis] - Ray.Start[Axis]) * Inverse, T1 = (Box.Max[Axis] - Ray.Start[Axis]) * Inverse;
				if (T0 > T1)
				{
					std::swap(T0, T1);
				}
				// Enter keeps the latest entry and Exit the earliest exit over the axes, clipped
				// to the segment by their starting values 0 and 1. With entries 0.2 and 0.5 and
				// exits 0.4 and 0.9, Enter 0.5 exceeds Exit 0.4, so the box is missed.
				Enter = FMath::Max(Enter, T0);
				Exit = FMath::Min(Exit, T1);
				bMiss = Enter > Exit;
			}
			Best = bMiss ? Best : FMath::Min(Best, Enter);
		}
		return Best;
	}
}

static void BM_LineTraceSingleByChannel(benchmark::State& State)
{
	FTraceScene& Data = Scene();
	const FCollisionQueryParams Params(SCENE_QUERY_STAT(WorldTraceBenchmark), false);
	int64 Hits = 0;
	for (auto _ : State)
	{
		for (const FRay& Ray : Data.Rays)
		{
			FHitResult Hit;
			Hits += Data.World->LineTraceSingleByChannel(Hit, Ray.Start, Ray.End, ECC_Visibility, Params) && Hit.GetActor() ? 1 : 0;
		}
	}
	// Hits add up over all iterations, so the division gives the count for one pass over the rays.
	State.counters["actor_hits_per_pass"] = (double)Hits / (double)State.iterations();
	State.SetItemsProcessed(State.iterations() * NumRays);
}
BENCHMARK(BM_LineTraceSingleByChannel)->Unit(benchmark::kMillisecond);

static void BM_PlainRayBoxLoop(benchmark::State& State)
{
	FTraceScene& Data = Scene();
	int64 Hits = 0;
	for (auto _ : State)
	{
		for (const FRay& Ray : Data.Rays)
		{
			Hits += NearestBoxTime(Ray, Data.Boxes) <= 1.0 ? 1 : 0;
		}
	}
	State.counters["actor_hits_per_pass"] = (double)Hits / (double)State.iterations();
	State.SetItemsProcessed(State.iterations() * NumRays);
}
BENCHMARK(BM_PlainRayBoxLoop)->Unit(benchmark::kMillisecond);
