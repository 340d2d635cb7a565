#include "UObject/Package.h"
#include "UObject/StandInPackageWriter.h"
#include "UObject/UObjectGlobals.h"

#include "PackageTestUtils.h"
#include "Testing/LogCapture.h"

using namespace PackageTestUtils;

namespace
{
	// A package of one static mesh, written to a file of the folder; empty (with the writer's error shown) when it
	// cannot be written.
	FString WriteMeshPackage(const FTempDir& Dir, const FString& PackageName, const FString& AssetName)
	{
		FStandInPackageDesc Desc;
		Desc.PackageName = PackageName;
		FStandInPackageAsset& Mesh = Desc.Assets.AddDefaulted_GetRef();
		Mesh.Name = AssetName;
		Mesh.ClassPath = TEXT("/Script/Engine.StaticMesh");
		const FString File = ToF((Dir.Get() / (ToStd(AssetName) + ".uasset")).string());
		FString Error;
		const bool bWritten = UE::StandIn::WriteStandInPackageToFile(Desc, File, Error);
		EXPECT_TRUE(bWritten) << ToStd(Error);
		return bWritten ? File : FString();
	}
}

// A package marked as garbage keeps its name until it is collected, and the stand-in never collects: a later load
// of the same package cannot make a package object of that name and must fail instead of using none.
TEST(PackageLoading, LoadFailsCleanlyWhileAGarbagePackageStillHoldsTheName)
{
	FTempDir Dir;
	const FString PackageName = TEXT("/Game/Held/SM_Held");
	const FString File = WriteMeshPackage(Dir, PackageName, TEXT("SM_Held"));
	ASSERT_FALSE(File.IsEmpty());

	UPackage* const First = LoadPackage(nullptr, *File, LOAD_None);
	ASSERT_NE(First, nullptr) << "the file itself loads while the name is free";
	EXPECT_TRUE(First->GetName().Equals(PackageName));
	First->MarkAsGarbage();
	ASSERT_EQ(CreatePackage(*PackageName), nullptr) << "the garbage package still holds the name";

	FLogCapture Log;
	EXPECT_EQ(LoadPackage(nullptr, *File, LOAD_None), nullptr);
	EXPECT_TRUE(Log.Contains(TEXT("LoadPackage: cannot load /Game/Held/SM_Held (") + File + TEXT("): another object still holds the package name")));
}

// Moving a loaded package out of the way (as a deleted asset's package is) moves everything inside it: the
// old paths are free for the same package loaded again, down to the subobjects made at load.
TEST(PackageLoading, RenamedPackageTakesItsObjectsAlongAndTheSamePackageLoadsAgain)
{
	FTempDir Dir;
	const FString File = WriteMeshPackage(Dir, TEXT("/Game/Moved/SM_Moved"), TEXT("SM_Moved"));
	ASSERT_FALSE(File.IsEmpty());

	UPackage* const First = LoadPackage(nullptr, *File, LOAD_None);
	ASSERT_NE(First, nullptr);
	UObject* const Asset = StaticFindObject(nullptr, nullptr, TEXT("/Game/Moved/SM_Moved.SM_Moved"));
	ASSERT_NE(Asset, nullptr);
	UObject* const Inner = NewObject<UObject>(Asset, FName(TEXT("Inner")));
	ASSERT_NE(Inner, nullptr);
	UObject* const Deeper = NewObject<UObject>(Inner, FName(TEXT("Deeper")));
	ASSERT_NE(Deeper, nullptr);

	ASSERT_TRUE(First->Rename(TEXT("/Temp/Gone/Game/Moved/SM_Moved")));
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Temp/Gone/Game/Moved/SM_Moved.SM_Moved")), Asset);
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Temp/Gone/Game/Moved/SM_Moved.SM_Moved:Inner.Deeper")), Deeper);
	for (const TCHAR* Old : {TEXT("/Game/Moved/SM_Moved"), TEXT("/Game/Moved/SM_Moved.SM_Moved"), TEXT("/Game/Moved/SM_Moved.SM_Moved:Inner"),
			 TEXT("/Game/Moved/SM_Moved.SM_Moved:Inner.Deeper")})
	{
		EXPECT_EQ(StaticFindObject(nullptr, nullptr, Old), nullptr) << ToStd(Old);
	}
	First->MarkAsGarbage();

	UPackage* const Again = LoadPackage(nullptr, *File, LOAD_None);
	ASSERT_NE(Again, nullptr) << "the name is free again";
	ASSERT_NE(Again, First);
	UObject* const AgainAsset = StaticFindObject(nullptr, nullptr, TEXT("/Game/Moved/SM_Moved.SM_Moved"));
	ASSERT_NE(AgainAsset, nullptr);
	EXPECT_NE(AgainAsset, Asset);
	EXPECT_NE(NewObject<UObject>(AgainAsset, FName(TEXT("Inner"))), nullptr) << "a subobject of the old name can be made again";

	// A rename onto a path that is taken changes nothing, inner paths included.
	FLogCapture Log;
	EXPECT_FALSE(Asset->Rename(TEXT("SM_Moved"), Again));
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Temp/Gone/Game/Moved/SM_Moved.SM_Moved:Inner.Deeper")), Deeper);
	EXPECT_TRUE(Log.Contains(TEXT("an object named SM_Moved already exists there")));
}
