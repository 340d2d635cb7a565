/*
 * Checks the registry against a folder of real packages, using expected.json as the record of what
 * each one must yield. The fixture mounts the folder, forces a scan and parses the JSON; its test
 * then walks the entries and compares assets, classes and dependencies as sets of UTF-8 strings,
 * so order and repeats do not matter. The second test makes its own mount because it needs a log
 * capture in place before the scan.
 */
#include "AssetRegistryTestUtils.h"

#include "Testing/LogCapture.h"

#include <simdjson.h>

#include <set>

using namespace AssetRegistryTestUtils;

namespace
{
	std::set<std::string> StringSet(simdjson::dom::element Array)
	{
		std::set<std::string> Result;
		for (simdjson::dom::element Item : Array.get_array())
		{
			Result.emplace(std::string_view(Item.get_string()));
		}
		return Result;
	}

	std::set<std::string> NameSet(const TArray<FName>& Names)
	{
		std::set<std::string> Result;
		for (FName Name : Names)
		{
			Result.insert(ToStd(Name.ToString()));
		}
		return Result;
	}

	class FRealContentRegistry : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// The macro returns from SetUp, and gtest then leaves out the test body, so the body
			// may rely on Mount and Expected being set.
			SKIP_WITHOUT_REAL_CONTENT();
			Mount.Emplace(TEXT("/CesiumForUnreal/"), ToF(RealContentDir() / "Content"));
			Registry().ScanPathsSynchronous({TEXT("/CesiumForUnreal")}, true);
			ASSERT_EQ(simdjson::SUCCESS, Parser.load(std::string((RealContentDir() / "expected.json").string())).get(Expected));
		}

		TOptional<FScopedContentMount> Mount;
		// Owns the memory Expected points into, so it must live as long and load nothing else
		// while Expected is in use.
		simdjson::dom::parser Parser;
		simdjson::dom::element Expected;
	};
}

// Each usable package gives its registry objects as assets with the header's classes, and its imports and soft
// references as dependencies; every package newer than 5.3 is absent.
TEST_F(FRealContentRegistry, GivesTheFactsOfEveryPackage)
{
	int32 Checked = 0;
	for (auto [File, Facts] : Expected.get_object())
	{
		SCOPED_TRACE(std::string(File));
		// Looking up a missing key gives an error code, so SUCCESS means the entry has an "error"
		// field; such entries are passed over and not counted.
		if (Facts["error"].error() == simdjson::SUCCESS)
		{
			continue;
		}
		const FName PackageName(*ToF(std::string_view(Facts["packageName"].get_string())));
		TArray<FAssetData> Assets;
		Registry().GetAssetsByPackageName(PackageName, Assets, true);
		// At 1009 the facts are still compared; from 1010 on the package must list no assets and
		// have no dependency record.
		if (int64_t(Facts["fileVersionUE5"]) > 1009)
		{
			EXPECT_EQ(Assets.Num(), 0);
			TArray<FName> Dependencies;
			EXPECT_FALSE(Registry().GetDependencies(PackageName, Dependencies));
			continue;
		}
		std::set<std::string> ExpectedObjects;
		for (simdjson::dom::element Object : Facts["registryObjects"].get_array())
		{
			const std::string Path(std::string_view(Object["path"].get_string()));
			// Only bare names are kept, since Names below holds plain asset names that a path with
			// '.' or ':' could not match.
			if (Path.find('.') == std::string::npos && Path.find(':') == std::string::npos)
			{
				ExpectedObjects.insert(Path);
			}
		}
		std::set<std::string> Names;
		for (const FAssetData& Asset : Assets)
		{
			Names.insert(ToStd(Asset.AssetName.ToString()));
			EXPECT_EQ(Asset.PackagePath.ToString(), FPackageName::GetLongPackagePath(PackageName.ToString()));
			if (Asset.AssetName == FName(*FPackageName::GetShortName(PackageName.ToString())))
			{
				EXPECT_EQ(ToStd(Asset.AssetClassPath.ToString()), std::string_view(Facts["mainAssetClass"].get_string()));
			}
		}
		EXPECT_EQ(Names, ExpectedObjects);

		std::set<std::string> Hard = StringSet(Facts["hardPackageDependencies"]);
		const std::set<std::string> Script = StringSet(Facts["scriptPackages"]);
		// The hard query is expected to return script packages together with content packages, so
		// both lists are merged first.
		Hard.insert(Script.begin(), Script.end());
		TArray<FName> HardDependencies;
		ASSERT_TRUE(Registry().GetDependencies(PackageName, HardDependencies, UE::AssetRegistry::EDependencyCategory::Package,
			UE::AssetRegistry::EDependencyQuery::Hard));
		EXPECT_EQ(NameSet(HardDependencies), Hard);

		std::set<std::string> All = Hard;
		const std::set<std::string> Soft = StringSet(Facts["softPackageReferences"]);
		All.insert(Soft.begin(), Soft.end());
		TArray<FName> AllDependencies;
		ASSERT_TRUE(Registry().GetDependencies(PackageName, AllDependencies));
		EXPECT_EQ(NameSet(AllDependencies), All);
		++Checked;
	}
	// Without this, an empty expected.json would pass with nothing compared.
	EXPECT_GT(Checked, 40);
}

TEST(RealContentRegistry, SkipsThe54And55PackagesAndSaysWhy)
{
	SKIP_WITHOUT_REAL_CONTENT();
	FLogCapture Log;
	const FScopedContentMount Mount(TEXT("/CesiumForUnreal/"), ToF(RealContentDir() / "Content"));
	Registry().ScanPathsSynchronous({TEXT("/CesiumForUnreal")});
	for (const TCHAR* Package : {TEXT("/CesiumForUnreal/Ellipsoids/WGS84"), TEXT("/CesiumForUnreal/Ellipsoids/IAU2015_Mars"),
			 TEXT("/CesiumForUnreal/Materials/M_CesiumVoxelMaterial")})
	{
		TArray<FAssetData> Assets;
		Registry().GetAssetsByPackageName(FName(Package), Assets);
		EXPECT_EQ(Assets.Num(), 0) << ToStd(Package);
		EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("Skipping %s"), Package))) << ToStd(Package);
	}
	EXPECT_TRUE(Log.Contains(TEXT("newer than the running 5.3")));
	TArray<FAssetData> All;
	Registry().GetAssetsByPath(FName(TEXT("/CesiumForUnreal")), All, true);
	EXPECT_GT(All.Num(), 40);
	for (const FAssetData& Asset : All)
	{
		EXPECT_FALSE(Asset.PackageName.ToString().StartsWith(TEXT("/CesiumForUnreal/Ellipsoids/"))) << ToStd(Asset.GetObjectPathString());
	}
}
