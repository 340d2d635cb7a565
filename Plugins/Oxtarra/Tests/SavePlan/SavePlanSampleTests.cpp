/*
 * Plans saves against real content instead of packages written for one test. The fixture copies
 * the sample's Content folder into the test's project and scans it; if the sample has no Props
 * folder, the tests are skipped. One test selects everything the registry lists below /Game, the
 * other a single asset description built by hand. Both call BuildPlan and read the items' files
 * and jobs partly by index, so the order within an item is part of what they check.
 */
#include "SavePlanTestProject.h"

#include <filesystem>

// The sample project's content, copied into the test's own project so that nothing of the sample changes. The
// engine folder is the stand-in's own here, with the engine content the sample uses.
class SavePlanSample : public FSavePlanProject
{
protected:
	void SetUp() override
	{
		FSavePlanProject::SetUp();
		// Has to follow the base SetUp, which points this variable at the fixture's own engine
		// folder.
		unsetenv("OXTARRA_ENGINE_DIR");
		const std::filesystem::path Sample = std::filesystem::path(OXTARRA_SOURCE_DIR) / "Samples/DemoProject/Content";
		if (!std::filesystem::exists(Sample / "Props"))
		{
			// GTEST_SKIP returns from SetUp, so the copy and the scan below do not run, and
			// GoogleTest leaves out the test body as well.
			GTEST_SKIP() << "the sample project has no content";
		}
		// The files must be in place before Scan reads the folders. This overload throws when
		// copying fails, which GoogleTest reports as a failure.
		std::filesystem::copy(Sample, TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content"))),
			std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
		Scan();
	}

	static const FZellvaneManager::FSavePlanItem* FindItem(const FZellvaneManager::FSavePlan& Plan, const FString& DisplayName)
	{
		// Null when no item has that name, so callers assert before they use the result. The
		// pointer leads into Plan.Items and is good only while that array stays unchanged.
		return Plan.Items.FindByPredicate([&](const FZellvaneManager::FSavePlanItem& Item) { return Item.Entry->DisplayName == DisplayName; });
	}
};

TEST_F(SavePlanSample, WholeProjectOneEntryPerAsset)
{
	TArray<FAssetData> All;
	Registry().GetAssetsByPath(FName(TEXT("/Game")), All, true);
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan(All, QuietOptions(), Plan, Error));
	// The number before this text is left out of the check, as it depends on how many selections
	// the sample makes share a package.
	EXPECT_TRUE(HasWarning(TEXT("selection(s) pointed at the same asset and were merged into one"))) << "a Blueprint and its generated class share a package";

	const FZellvaneManager::FSavePlanItem* Map = FindItem(Plan, TEXT("L_Showroom"));
	ASSERT_NE(Map, nullptr);
	// An item's primary file comes first in both Files and Jobs and has no subfolder in its name;
	// a level keeps its .umap extension.
	EXPECT_EQ(Map->Files[0].FileNameInEntry, TEXT("L_Showroom.umap"));
	EXPECT_TRUE(Map->Jobs[0].bIsPackageFile);
	EXPECT_GT(Map->SkippedEngineCount, 0) << "the showroom uses engine shapes";
	TArray<FString> MapNames = NamesInEntry(*Map);
	EXPECT_TRUE(MapNames.Contains(TEXT("StaticMeshes/椅子.uasset")));
	EXPECT_TRUE(MapNames.Contains(TEXT("Materials/MI_Wood_Dark.uasset")));
	EXPECT_TRUE(MapNames.Contains(TEXT("Textures/T_Wood.uasset")));

	const FZellvaneManager::FSavePlanItem* Chair = FindItem(Plan, TEXT("椅子"));
	ASSERT_NE(Chair, nullptr);
	// The whole list is compared, order included: the primary file, then the materials, then the
	// texture.
	EXPECT_EQ(NamesInEntry(*Chair),
		(TArray<FString>{TEXT("椅子.uasset"), TEXT("Materials/MI_Wood_Dark.uasset"), TEXT("Materials/M_Wood.uasset"), TEXT("Textures/T_Wood.uasset")}));
	EXPECT_TRUE(Chair->Entry->EntryFolder.Contains(TEXT("椅子__")));

	const FZellvaneManager::FSavePlanItem* Blueprint = FindItem(Plan, TEXT("BP_LampPost"));
	ASSERT_NE(Blueprint, nullptr);
	EXPECT_TRUE(NamesInEntry(*Blueprint).Contains(TEXT("StaticMeshes/SM_Lamp.uasset")));
}

TEST_F(SavePlanSample, SplitPackageKeepsItsExportsFileBesideIt)
{
	// Selected by name: the file on disk decides what is copied, whatever the registry makes of it.
	const FAssetData Crate(TEXT("/Game/Props/SM_Crate"), TEXT("/Game/Props/SM_Crate.SM_Crate"), FTopLevelAssetPath(TEXT("/Script/Engine"), TEXT("StaticMesh")));
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Crate}, QuietOptions(), Plan, Error));
	const TArray<FString> Names = NamesInEntry(Plan.Items[0]);
	// Guards the reads at index 1 below.
	ASSERT_GE(Names.Num(), 2);
	EXPECT_EQ(Names[0], TEXT("SM_Crate.uasset"));
	EXPECT_EQ(Names[1], TEXT("SM_Crate.uexp"));
	// Files and Jobs run in parallel here: index 1 is the .uexp in both, and a companion file is
	// not marked as a package file.
	EXPECT_FALSE(Plan.Items[0].Jobs[1].bIsPackageFile);
	EXPECT_EQ(Plan.Items[0].Files[1].RelativePath, TEXT("Game/Props/SM_Crate.uexp"));
}
