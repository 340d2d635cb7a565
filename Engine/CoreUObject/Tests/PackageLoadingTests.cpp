#include "UObject/Package.h"
#include "UObject/StandInPackageWriter.h"
#include "UObject/UObjectGlobals.h"

#include "PackageTestUtils.h"
#include "Testing/LogCapture.h"

using namespace PackageTestUtils;

// A package marked as garbage keeps its name until it is collected, and the stand-in never collects: a later load
// of the same package cannot make a package object of that name and must fail instead of using none.
TEST(PackageLoading, LoadFailsCleanlyWhileAGarbagePackageStillHoldsTheName)
{
	FStandInPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Held/SM_Held");
	FStandInPackageAsset& Mesh = Desc.Assets.AddDefaulted_GetRef();
	Mesh.Name = TEXT("SM_Held");
	Mesh.ClassPath = TEXT("/Script/Engine.StaticMesh");
	FTempDir Dir;
	const FString File = ToF((Dir.Get() / "SM_Held.uasset").string());
	FString Error;
	ASSERT_TRUE(UE::StandIn::WriteStandInPackageToFile(Desc, File, Error)) << ToStd(Error);

	UPackage* const First = LoadPackage(nullptr, *File, LOAD_None);
	ASSERT_NE(First, nullptr) << "the file itself loads while the name is free";
	EXPECT_TRUE(First->GetName().Equals(Desc.PackageName));
	First->MarkAsGarbage();
	ASSERT_EQ(CreatePackage(*Desc.PackageName), nullptr) << "the garbage package still holds the name";

	FLogCapture Log;
	EXPECT_EQ(LoadPackage(nullptr, *File, LOAD_None), nullptr);
	EXPECT_TRUE(Log.Contains(TEXT("LoadPackage: cannot load /Game/Held/SM_Held (") + File + TEXT("): another object still holds the package name")));
}
