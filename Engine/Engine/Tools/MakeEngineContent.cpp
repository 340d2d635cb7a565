// Writes the stand-in's engine content (Engine/Content, mounted as /Engine/): the basic shapes and their material.
// Run after a change of the package writer or of the shapes:
//   build/<dir>/Engine/OxtarraMakeEngineContent Engine/Content
#include "Misc/PackageName.h"
#include "Testing/StandInTestAssetFactory.h"

#include <cstdio>

using namespace UE::StandIn::Testing;

int main(int ArgC, char** ArgV)
{
	if (ArgC != 2)
	{
		std::fprintf(stderr, "usage: %s <engine content folder>\n", ArgV[0]);
		return 2;
	}
	const FString Content = UE::StandIn::Utf8ToFString(ArgV[1]);
	const FString Material = TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial");
	FString Error;
	FMaterialPackageDesc MaterialDesc;
	MaterialDesc.PackageName = TEXT("/Engine/BasicShapes/BasicShapeMaterial");
	MaterialDesc.BaseColor = FLinearColor(0.8f, 0.8f, 0.8f, 1.0f);
	bool bOk = MakeMaterialPackage(MaterialDesc, Content / TEXT("BasicShapes/BasicShapeMaterial.uasset"), Error);

	FStaticMeshPackageDesc Cube;
	Cube.PackageName = TEXT("/Engine/BasicShapes/Cube");
	Cube.LODs.Add(MakeCubeLOD(100.0f));
	Cube.Materials.Add(Material);
	Cube.CollisionPrims = 1;
	bOk = bOk && MakeStaticMeshPackage(Cube, Content / TEXT("BasicShapes/Cube.uasset"), Error);

	FStaticMeshPackageDesc Plane;
	Plane.PackageName = TEXT("/Engine/BasicShapes/Plane");
	Plane.LODs.Add(MakeGridLOD(1, 1, 100.0f));
	Plane.Materials.Add(Material);
	bOk = bOk && MakeStaticMeshPackage(Plane, Content / TEXT("BasicShapes/Plane.uasset"), Error);
	if (!bOk)
	{
		std::fprintf(stderr, "engine content not written: %s\n", TCHAR_TO_UTF8(*Error));
		return 1;
	}
	return 0;
}
