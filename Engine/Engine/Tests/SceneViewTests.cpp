/*
 * Checks the view's mapping between world points and pixels in both directions, then a rendered
 * world that is sampled with its help. MakeView builds perspective and orthographic views alike,
 * and the tests send points to pixels and back to rays, or pixels to rays and back. Checks against
 * fixed values catch an error made the same way in both directions. The last test uses
 * WorldToPixel to find the rendered pixel of a known place.
 */
#include "SceneView.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "StandIn/WorldViewRendering.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
	// FovOrWidth is the horizontal field of view in degrees for a perspective view and the world
	// width for an orthographic one; the setting that the projection does not use gets a fixed
	// value.
	FSceneView MakeView(const FVector& Location, const FRotator& Rotation, bool bPerspective, float FovOrWidth, FIntPoint Size = FIntPoint(640, 360))
	{
		FSceneViewInitOptions Options;
		Options.ViewRect = FIntRect(FIntPoint(0, 0), Size);
		Options.ViewOrigin = Location;
		Options.ViewRotation = Rotation;
		Options.bPerspective = bPerspective;
		Options.FOV = bPerspective ? FovOrWidth : 90.0f;
		Options.OrthoWidth = bPerspective ? 1000.0f : FovOrWidth;
		return FSceneView(Options);
	}

	// The distance from a point to the line through Origin along the unit Direction.
	double DistanceToRay(const FVector& Point, const FVector& Origin, const FVector& Direction)
	{
		// Subtracting the part of Relative along the ray leaves the perpendicular part: for (3, 4,
		// 0) and a ray along X the dot product is 3 and the rest, (0, 4, 0), has length 4.
		const FVector Relative = Point - Origin;
		return (Relative - Direction * (Relative | Direction)).Size();
	}
}

TEST(SceneView, ProjectedPointsDeprojectToRaysThroughThem)
{
	struct FCase
	{
		const char* Name;
		FVector Location;
		FRotator Rotation;
		bool bPerspective;
		float FovOrWidth;
		FVector Point;
	};
	// In the first case 90 degrees over 640 pixels puts the point, 120 to the right at depth 500,
	// at X = 320 + 320 * 120 / 500 = 396.8.
	const FCase Cases[] = {
		{"perspective looking down +X", FVector(0, 0, 0), FRotator(0, 0, 0), true, 90.0f, FVector(500, 120, -80)},
		{"perspective from above at an angle", FVector(-800, -800, 600), FRotator(-30, 45, 0), true, 90.0f, FVector(40, -60, 0)},
		{"narrow perspective, rolled", FVector(100, 200, 300), FRotator(-10, 170, 20), true, 30.0f, FVector(-900, 300, 100)},
		{"wide perspective looking up", FVector(0, 0, -500), FRotator(60, -90, 0), true, 120.0f, FVector(10, -300, 200)},
		{"orthographic top view", FVector(0, 0, 50000), FRotator(-90, 0, 0), false, 2000.0f, FVector(350, -220, 0)},
		{"orthographic side view", FVector(-5000, 0, 0), FRotator(0, 0, 0), false, 800.0f, FVector(0, 150, 90)},
		{"orthographic slanted", FVector(100, 100, 100), FRotator(-35, 30, 0), false, 1500.0f, FVector(600, 500, -40)},
	};
	for (const FCase& Case : Cases)
	{
		const FSceneView View = MakeView(Case.Location, Case.Rotation, Case.bPerspective, Case.FovOrWidth);
		FVector2D Pixel;
		ASSERT_TRUE(View.WorldToPixel(Case.Point, Pixel)) << Case.Name;
		FVector Origin, Direction;
		View.DeprojectFVector2D(Pixel, Origin, Direction);
		EXPECT_NEAR(Direction.Size(), 1.0, 1e-6) << Case.Name;
		EXPECT_LT(DistanceToRay(Case.Point, Origin, Direction), 1e-3) << Case.Name;
		// The distance is measured to an endless line, so a ray pointing the wrong way would pass
		// without this check.
		EXPECT_GT((Case.Point - Origin) | Direction, 0.0) << Case.Name << ": the point lies ahead on the ray";
		if (!Case.bPerspective)
		{
			EXPECT_TRUE(Direction.Equals(View.GetViewDirection(), 1e-9)) << Case.Name << ": orthographic rays are parallel";
		}
	}
}

TEST(SceneView, PixelsDeprojectAndProjectBackToThemselves)
{
	const FVector2D Pixels[] = {{0.0, 0.0}, {320.0, 180.0}, {639.5, 12.25}, {17.0, 359.0}};
	for (const bool bPerspective : {true, false})
	{
		const FSceneView View = MakeView(FVector(-300, 50, 400), FRotator(-40, 20, 0), bPerspective, bPerspective ? 75.0f : 1200.0f);
		for (const FVector2D& Pixel : Pixels)
		{
			FVector Origin, Direction;
			View.DeprojectFVector2D(Pixel, Origin, Direction);
			FVector2D Back;
			// 900 is an arbitrary distance: a point ahead on the ray must fall on the same pixel
			// however far it is. The fractional pixels show that nothing is rounded to whole ones.
			ASSERT_TRUE(View.WorldToPixel(Origin + Direction * 900.0, Back));
			EXPECT_NEAR(Back.X, Pixel.X, 1e-6) << (bPerspective ? "perspective" : "orthographic");
			EXPECT_NEAR(Back.Y, Pixel.Y, 1e-6) << (bPerspective ? "perspective" : "orthographic");
		}
	}
}

TEST(SceneView, CentrePixelLooksAlongTheViewAndPointsBehindDoNotProject)
{
	const FSceneView View = MakeView(FVector(10, 20, 30), FRotator(-20, 60, 0), true, 90.0f);
	FVector Origin, Direction;
	View.DeprojectFVector2D(FVector2D(320, 180), Origin, Direction);
	EXPECT_TRUE(Origin.Equals(FVector(10, 20, 30)));
	EXPECT_TRUE(Direction.Equals(FRotator(-20, 60, 0).Vector(), 1e-9));
	FVector2D Pixel;
	// Steps 100 units backwards from the eye. Such a point has no pixel, so callers must check the
	// result before using Pixel.
	EXPECT_FALSE(View.WorldToPixel(FVector(10, 20, 30) - Direction * 100.0, Pixel));
	// A horizontal field of view of 90 degrees puts a point 45 degrees to the right on the right edge.
	const FSceneView Ahead = MakeView(FVector(0, 0, 0), FRotator(0, 0, 0), true, 90.0f);
	ASSERT_TRUE(Ahead.WorldToPixel(FVector(100, 100, 0), Pixel));
	EXPECT_NEAR(Pixel.X, 640.0, 1e-6);
	EXPECT_NEAR(Pixel.Y, 180.0, 1e-6);
}

TEST(SceneView, FamilyContextOwnsTheViewsAndKeepsItsConstructionValues)
{
	FEngineShowFlags Flags(ESFIM_Editor);
	Flags.SetGrid(false);
	FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(nullptr, nullptr, Flags).SetRealtimeUpdate(true));
	EXPECT_TRUE(Family.bRealtimeUpdate);
	EXPECT_FALSE(Family.EngineShowFlags.Grid);
	EXPECT_TRUE(Family.EngineShowFlags.StaticMeshes);
	FSceneViewInitOptions Options;
	Options.ViewFamily = &Family;
	Options.ViewRect = FIntRect(0, 0, 8, 8);
	// The family takes ownership of the new view, so it is not deleted here.
	Family.Views.Add(new FSceneView(Options));
	EXPECT_EQ(Family.Views[0]->Family, &Family);
}

TEST(WorldViewRendering, DrawsTheGroundGridAndAMeshStandingOnIt)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false);
	UStaticMesh* Mesh = NewObject<UStaticMesh>();
	FStaticMeshLODResources LOD;
	// The bits of Corner choose the side on each axis: 5 is binary 101, so X 50, Y -50, Z 100. The
	// base lies at Z 0, on the ground.
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		LOD.Positions.Add(FVector3f((Corner & 1) ? 50.0f : -50.0f, (Corner & 2) ? 50.0f : -50.0f, (Corner & 4) ? 100.0f : 0.0f));
	}
	LOD.Indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
	Mesh->SetLODs({LOD});
	AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(FVector(0, 0, 0), FRotator(0, 0, 0));
	Actor->GetStaticMeshComponent()->SetStaticMesh(Mesh);

	const FSceneView View = MakeView(FVector(-600, 0, 300), FRotator(-25, 0, 0), true, 90.0f, FIntPoint(160, 90));
	TArray<FColor> Pixels;
	ASSERT_TRUE(UE::StandIn::RenderWorldView(World, View, Pixels));
	ASSERT_EQ(Pixels.Num(), 160 * 90);
	FVector2D MeshPixel, GroundPixel;
	// One point is the middle of the face turned to the camera, the other a spot on the ground
	// that the box does not hide.
	ASSERT_TRUE(View.WorldToPixel(FVector(-50, 0, 50), MeshPixel));
	ASSERT_TRUE(View.WorldToPixel(FVector(-100, -250, 0), GroundPixel));
	const FColor MeshColor = Pixels[(int32)MeshPixel.Y * 160 + (int32)MeshPixel.X];
	const FColor GroundColor = Pixels[(int32)GroundPixel.Y * 160 + (int32)GroundPixel.X];
	// Row 2 lies just above the horizon: the camera pitches 25 degrees down, but with square
	// pixels half the vertical field is atan(90 / 160), about 29 degrees.
	const FColor SkyColor = Pixels[2 * 160 + 80];
	EXPECT_GT(MeshColor.R, GroundColor.R + 20) << "the lit grey mesh stands out from the dark ground";
	EXPECT_NE(GroundColor, SkyColor) << "ground and sky differ";
	EXPECT_FALSE(UE::StandIn::RenderWorldView(World, MakeView(FVector(0, 0, 0), FRotator(0, 0, 0), true, 90.0f, FIntPoint(0, 0)), Pixels));
}
