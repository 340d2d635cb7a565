/*
 * Deletes assets through ObjectTools and checks that memory, disk and asset registry agree
 * afterwards, with a separate check of the global error device. Each fixture test mounts a fresh
 * temporary folder as /Game/, and SaveMaterial takes an asset through creation, registration,
 * saving and scanning. A deletion therefore starts from an asset known in all three places.
 */
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Misc/OutputDeviceError.h"
#include "Materials/Material.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "ObjectTools.h"
#include "Testing/LogCapture.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
	// A content folder mounted as /Game/ for each test, holding saved material packages.
	class FObjectToolsTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			char Template[] = "/tmp/oxtarra-objecttools-XXXXXX";
			Dir = mkdtemp(Template);
			FPackageName::RegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Dir / "Content").string()));
		}
		void TearDown() override
		{
			// Takes the same path string as the registration and runs before the folder is
			// removed, so /Game/ is not left pointing at a deleted folder.
			FPackageName::UnRegisterMountPoint(TEXT("/Game/"), UE::StandIn::Utf8ToFString((Dir / "Content").string()));
			std::filesystem::remove_all(Dir);
		}

		static UMaterial* SaveMaterial(const FString& PackageName, FString& OutFile)
		{
			UPackage* Package = CreatePackage(*PackageName);
			// The asset is named after the last part of the package path, so /Game/Tools/M_Gone
			// yields /Game/Tools/M_Gone.M_Gone.
			UMaterial* Material = NewObject<UMaterial>(Package, FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone);
			FAssetRegistryModule::AssetCreated(Material);
			OutFile = FPackageName::LongPackageNameToFilename(PackageName, FPackageName::GetAssetPackageExtension());
			FSavePackageArgs Args;
			Args.TopLevelFlags = RF_Public | RF_Standalone;
			Args.Error = GError;
			EXPECT_TRUE(UPackage::SavePackage(Package, Material, *OutFile, Args));
			// The true forces a rescan, so the registry also knows the asset from its saved file.
			IAssetRegistry::GetChecked().ScanFilesSynchronous({OutFile}, true);
			return Material;
		}

		std::filesystem::path Dir;
	};
}

TEST_F(FObjectToolsTest, DeletedAssetLeavesMemoryDiskAndRegistryAndItsNameIsFreeAgain)
{
	FString File;
	UMaterial* Material = SaveMaterial(TEXT("/Game/Tools/M_Gone"), File);
	ASSERT_TRUE(FPaths::FileExists(File));

	// False skips the confirmation prompt; the result counts deleted objects.
	EXPECT_EQ(ObjectTools::DeleteObjects({Material}, false), 1);

	EXPECT_FALSE(FPaths::FileExists(File));
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/Tools/M_Gone")), nullptr);
	EXPECT_EQ(FindObject<UMaterial>(nullptr, TEXT("/Game/Tools/M_Gone.M_Gone")), nullptr);
	TArray<FAssetData> Found;
	IAssetRegistry::GetChecked().GetAssetsByPackageName(FName(TEXT("/Game/Tools/M_Gone")), Found, false);
	EXPECT_TRUE(Found.IsEmpty());

	UPackage* Again = CreatePackage(TEXT("/Game/Tools/M_Gone"));
	ASSERT_NE(Again, nullptr);
	EXPECT_NE(NewObject<UMaterial>(Again, FName(TEXT("M_Gone")), RF_Public | RF_Standalone), nullptr) << "the name is free for a new asset";
}

TEST_F(FObjectToolsTest, NullGarbageAndAlreadyDeletedObjectsCountForNothing)
{
	FString File;
	UMaterial* Material = SaveMaterial(TEXT("/Game/Tools/M_Twice"), File);
	// Of three entries one counts: the null is skipped, and the repeated pointer adds nothing to
	// the count.
	EXPECT_EQ(ObjectTools::DeleteObjects({Material, nullptr, Material}, false), 1);
	EXPECT_EQ(ObjectTools::DeleteObjects({}, false), 0);
}

TEST_F(FObjectToolsTest, PackageThatStillHoldsAnotherAssetKeepsItsFile)
{
	FString File;
	UMaterial* First = SaveMaterial(TEXT("/Game/Tools/M_Pair"), File);
	// This second asset lives only in memory and is not saved, yet it is enough to keep the
	// package and its file.
	UMaterial* Second = NewObject<UMaterial>(First->GetOutermost(), FName(TEXT("M_Other")), RF_Public | RF_Standalone);
	ASSERT_NE(Second, nullptr);

	EXPECT_EQ(ObjectTools::DeleteObjects({First}, false), 1);

	EXPECT_TRUE(FPaths::FileExists(File));
	EXPECT_NE(FindPackage(nullptr, TEXT("/Game/Tools/M_Pair")), nullptr);
}

TEST(GlobalErrorDevice, EveryLineGoesToTheLogAtError)
{
	FLogCapture Log;
	GError->Log(TEXT("the save of /Game/A failed"));
	GError->Logf(ELogVerbosity::Warning, TEXT("%s"), TEXT("asked for a warning"));
	const TArray<FCapturedLogLine> Lines = Log.GetLines();
	ASSERT_EQ(Lines.Num(), 2);
	EXPECT_EQ(Lines[0].Message, TEXT("the save of /Game/A failed"));
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Error);
	// The Warning passed to Logf is overridden: the device still logs at Error.
	EXPECT_EQ(Lines[1].Verbosity, ELogVerbosity::Error);
}
