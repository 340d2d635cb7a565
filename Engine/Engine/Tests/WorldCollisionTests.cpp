/*
 * Traces lines through a world of placed box meshes and checks what they hit: the nearest actor,
 * the ground plane or nothing. The fixture creates an editor world and one shared mesh for each
 * test; Place puts actors with that mesh into the world and Trace runs the query. Expected points
 * follow from simple geometry, since the box is 100 units wide and stands on the ground at height
 * 0. The last test covers the names that a query carries for statistics.
 */
#include "CollisionQueryParams.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/HitResult.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
	// A box mesh from -Half to +Half on X and Y and from 0 to Height on Z (pivot at its base).
	UStaticMesh* MakeBoxMesh(float Half, float Height)
	{
		UStaticMesh* Mesh = NewObject<UStaticMesh>();
		FStaticMeshLODResources LOD;
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			// The bits of Corner choose the side: bit 0 for X, bit 1 for Y, bit 2 for Z. Corner 5
			// is binary 101, hence +Half, -Half, Height.
			LOD.Positions.Add(FVector3f((Corner & 1) ? Half : -Half, (Corner & 2) ? Half : -Half, (Corner & 4) ? Height : 0.0f));
		}
		// The triangles cover just the bottom (corners 0 to 3) and the top (4 to 7). A hit on a
		// side face therefore comes from the mesh's bounds and not from a triangle.
		LOD.Indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5};
		Mesh->SetLODs({LOD});
		return Mesh;
	}

	class FWorldTraceTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(EWorldType::Editor, false);
			Mesh = MakeBoxMesh(50.0f, 100.0f);
		}

		AStaticMeshActor* Place(const FVector& Location)
		{
			AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(Location, FRotator(0, 0, 0));
			Actor->GetStaticMeshComponent()->SetStaticMesh(Mesh);
			return Actor;
		}

		// Passes false for complex tracing; a null Ignored leaves every actor open to being hit.
		bool Trace(const FVector& Start, const FVector& End, FHitResult& Hit, const AActor* Ignored = nullptr) const
		{
			const FCollisionQueryParams Params(FName(TEXT("TestTrace")), SCENE_QUERY_STAT_ONLY(TestTrace), false, Ignored);
			return World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility, Params, FCollisionResponseParams(ECR_Block));
		}

		UWorld* World = nullptr;
		UStaticMesh* Mesh = nullptr;
	};
}

TEST_F(FWorldTraceTest, HitsTheNearestActorBoxBeforeOthersAndTheGround)
{
	AStaticMeshActor* Near = Place(FVector(300, 0, 0));
	Place(FVector(600, 0, 0));
	FHitResult Hit;
	// The line falls 100 units over 1000, so it meets the near box at X = 250 with Z = 25 and Time
	// = 0.25. It would reach the ground at X = 500, before the far box begins at 550.
	ASSERT_TRUE(Trace(FVector(0, 0, 50), FVector(1000, 0, -50), Hit));
	EXPECT_TRUE(Hit.bBlockingHit);
	EXPECT_EQ(Hit.GetActor(), Near);
	EXPECT_NEAR(Hit.ImpactPoint.X, 250.0, 1e-6) << "the near face of the near box";
	EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(-1, 0, 0)));
	EXPECT_NEAR(Hit.Time, 0.25, 1e-6);
	EXPECT_EQ(Hit.GetComponent(), Near->GetStaticMeshComponent());
}

TEST_F(FWorldTraceTest, FallsThroughToTheGroundFromAbove)
{
	Place(FVector(1000, 1000, 0));
	FHitResult Hit;
	// Height 0 is reached halfway, at X = 200; the placed box is far off to the side.
	ASSERT_TRUE(Trace(FVector(0, 0, 500), FVector(400, 0, -500), Hit));
	EXPECT_EQ(Hit.GetActor(), nullptr) << "the ground is the world's, no actor's";
	EXPECT_TRUE(Hit.ImpactPoint.Equals(FVector(200, 0, 0), 1e-6));
	EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(0, 0, 1)));
}

TEST_F(FWorldTraceTest, SkipsActorsWithoutCollisionAndTheIgnoredActor)
{
	struct FCase
	{
		const char* Name;
		bool bActorCollision;
		ECollisionEnabled::Type ComponentCollision;
		bool bIgnore;
		bool bHitsBox;
	};
	// A hit needs collision on the actor and query collision on its component, so "query only" is
	// hit and "physics only" is not.
	const FCase Cases[] = {
		{"collision on", true, ECollisionEnabled::QueryAndPhysics, false, true},
		{"query only", true, ECollisionEnabled::QueryOnly, false, true},
		{"actor collision off", false, ECollisionEnabled::QueryAndPhysics, false, false},
		{"component collision off", true, ECollisionEnabled::NoCollision, false, false},
		{"physics only", true, ECollisionEnabled::PhysicsOnly, false, false},
		{"ignored actor", true, ECollisionEnabled::QueryAndPhysics, true, false},
	};
	for (const FCase& Case : Cases)
	{
		AStaticMeshActor* Actor = Place(FVector(0, 0, 0));
		Actor->SetActorEnableCollision(Case.bActorCollision);
		Actor->GetStaticMeshComponent()->SetCollisionEnabled(Case.ComponentCollision);
		FHitResult Hit;
		// The line runs straight down through the box. It stops at the top, Z = 100, or at the
		// ground, Z = 0, if the box is skipped, so a hit is expected in every case.
		ASSERT_TRUE(Trace(FVector(0, 0, 1000), FVector(0, 0, -1000), Hit, Case.bIgnore ? Actor : nullptr)) << Case.Name;
		EXPECT_EQ(Hit.GetActor() == Actor, Case.bHitsBox) << Case.Name;
		EXPECT_NEAR(Hit.ImpactPoint.Z, Case.bHitsBox ? 100.0 : 0.0, 1e-6) << Case.Name;
		// The cases share one position, so a box left standing would be hit in the next case.
		World->DestroyActor(Actor);
	}
}

TEST_F(FWorldTraceTest, MissesAboveTheHorizonAndShortOfTheGround)
{
	Place(FVector(0, 0, 0));
	FHitResult Hit;
	EXPECT_FALSE(Trace(FVector(0, 0, 300), FVector(10000, 0, 600), Hit)) << "a ray rising above the horizon";
	EXPECT_FALSE(Hit.bBlockingHit);
	EXPECT_FALSE(Trace(FVector(0, 0, 900), FVector(5000, 0, 400), Hit)) << "a segment that ends before reaching the ground";
	// The line stays level at Z = -50 and so does not cross the ground plane.
	EXPECT_FALSE(Trace(FVector(0, 0, -50), FVector(5000, 0, -50), Hit)) << "below the ground, beside the box";
	UWorld* GameWorld = UWorld::CreateWorld(EWorldType::Game, false);
	// The same downward line would hit the ground in an editor world; this one has no actors
	// either.
	EXPECT_FALSE(GameWorld->LineTraceSingleByChannel(Hit, FVector(0, 0, 100), FVector(0, 0, -100), ECC_Visibility))
		<< "only the editor's world has a ground plane";
}

TEST_F(FWorldTraceTest, FollowsMovedRotatedAndScaledActors)
{
	AStaticMeshActor* Actor = Place(FVector(0, 0, 0));
	// Scale 2 makes the half width 100, and a turn of 45 degrees points a corner along X, 100 *
	// sqrt(2) = 141.4 from the centre. Height keeps its scale of 1.
	Actor->SetActorTransform(FTransform(FRotator(0, 45, 0), FVector(500, 0, 0), FVector(2, 2, 1)));
	FBox Box;
	ASSERT_TRUE(UE::StandIn::GetActorQueryBox(Actor, Box));
	EXPECT_NEAR(Box.Max.X - 500.0, 100.0 * FMath::Sqrt(2.0), 1e-3) << "a rotated box's world bounds are wider";
	EXPECT_NEAR(Box.Max.Z, 100.0, 1e-6);
	FHitResult Hit;
	// X = 500 is clear of the box's first position, so bounds that had not followed the move would
	// miss.
	ASSERT_TRUE(Trace(FVector(500, 0, 1000), FVector(500, 0, -1000), Hit));
	EXPECT_EQ(Hit.GetActor(), Actor);
	EXPECT_FALSE(UE::StandIn::GetActorQueryBox(World->SpawnActor<AStaticMeshActor>(), Box)) << "an actor without a mesh has no box";
}

TEST(SceneQueryStat, NamedStatsCarryTheirNameIntoTheQuery)
{
	DECLARE_STATS_GROUP(TEXT("CollisionTags"), STATGROUP_CollisionTags, STATCAT_Advanced);
	DECLARE_CYCLE_STAT(TEXT("OxtarraGhostTrace"), STAT_OxtarraGhostTrace, STATGROUP_CollisionTags);
	static const TStatId StatId = GET_STATID(STAT_OxtarraGhostTrace);
	EXPECT_EQ(StatId.GetName(), FName(TEXT("OxtarraGhostTrace")));
	EXPECT_STREQ(TCHAR_TO_UTF8(FStatGroup_STATGROUP_CollisionTags::GetDescription()), "CollisionTags");
	// Tag and stat are separate arguments here, while SCENE_QUERY_STAT below derives its tag from
	// the bare identifier.
	const FCollisionQueryParams Params(FName(TEXT("OxtarraGhostTrace")), StatId, false, nullptr);
	EXPECT_EQ(Params.StatId, StatId);
	EXPECT_EQ(Params.TraceTag, FName(TEXT("OxtarraGhostTrace")));
	EXPECT_FALSE(Params.bTraceComplex);
	EXPECT_EQ(FCollisionQueryParams(SCENE_QUERY_STAT(DropTrace)).TraceTag, FName(TEXT("DropTrace")));
}
