/*
 * Loads the engine's basic cube by path and checks where its package lies, its geometry and its
 * material, so code that relies on this default content finds it.
 */
#include "Engine/StaticMesh.h"
#include "Materials/Material.h"
#include "Misc/PackageName.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

// The stand-in's engine content is mounted as /Engine/ and holds the basic shapes with their material.
TEST(EngineContent, BasicShapesCubeIsAUnitCubeWithTheBasicShapeMaterial)
{
	FString Filename;
	ASSERT_TRUE(FPackageName::DoesPackageExist(TEXT("/Engine/BasicShapes/Cube"), &Filename));
	EXPECT_TRUE(Filename.EndsWith(TEXT("Content/BasicShapes/Cube.uasset")));
	UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cube.Cube"));
	ASSERT_NE(Cube, nullptr);
	EXPECT_EQ(Cube->GetNumLODs(), 1);
	// Six faces of two triangles each.
	EXPECT_EQ(Cube->GetNumTriangles(0), 12);
	// BoxExtent is half the size, so 50 means a cube 100 units high.
	EXPECT_NEAR(Cube->GetBounds().BoxExtent.Z, 50.0, 1e-3);
	UMaterialInterface* Material = Cube->GetMaterial(0);
	ASSERT_NE(Material, nullptr);
	EXPECT_EQ(Material->GetPathName(), TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"));
	EXPECT_TRUE(Material->IsA<UMaterial>());
}
