/*
 * Checks which packages a dependency survey lists for a selection, and how it groups, orders,
 * labels, counts and logs them. Most tests write small packages into the test project, scan them,
 * ask the manager for a survey through one helper and compare the result; the packages have to
 * exist and be scanned before the survey runs. Tests about which packages are reachable flatten
 * the groups into a sorted list of package names, and one of them holds that list against the save
 * plan built from the same options. The last test needs no project and sorts hand-made groups
 * directly.
 */
#include "SavePlan/SavePlanTestProject.h"

#include "Testing/LogCapture.h"

using namespace UE::StandIn::Testing;

class DependencySurvey : public FSavePlanProject
{
protected:
	// M_Brick uses T_Brick_N and T_Brick_D.
	void MakeBrick()
	{
		// ASSERT_TRUE returns from the enclosing function, so this helper has to return void, and
		// a package that cannot be made skips the scan below.
		ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/T/T_Brick_N"), 2, 2));
		ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/T/T_Brick_D"), 2, 2));
		ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/M/M_Brick"), FLinearColor::Red, {ObjectPath(TEXT("/Game/T/T_Brick_N")), ObjectPath(TEXT("/Game/T/T_Brick_D"))}));
		Scan();
	}

	// The survey is filled through an out parameter; starting from a fresh one on each call keeps
	// rows and counts of an earlier survey out of the result.
	static FZellvaneDependencySurvey Survey(const TArray<FAssetData>& Selection, const FZellvaneSaveOptions& Options = FZellvaneSaveOptions())
	{
		FZellvaneDependencySurvey Result;
		FZellvaneManager::Get().GatherSaveDependencySurvey(Selection, Options, Result);
		return Result;
	}

	// Flattens the groups so that a test can compare which packages are listed without depending
	// on grouping or row order. Expected lists have to be written in sorted order, and a package
	// listed in two rows would show up once.
	static TArray<FString> SurveyPackages(const FZellvaneDependencySurvey& Result)
	{
		TArray<FString> Packages;
		for (const FZellvaneDependencyGroup& Group : Result.Groups)
		{
			for (const FZellvaneDependencyRow& Row : Group.Rows)
			{
				Packages.AddUnique(Row.PackageName);
			}
		}
		Packages.Sort();
		return Packages;
	}
};

TEST_F(DependencySurvey, MaterialWithTwoTexturesGroupsByTypeLargestFirstAndLogsEveryRow)
{
	MakeBrick();
	// The capture has to exist before the survey runs, because the survey writes its log lines
	// while it gathers.
	FLogCapture Log;
	const FZellvaneDependencySurvey Result = Survey({Asset(TEXT("/Game/M/M_Brick"))});

	EXPECT_EQ(Result.RootCount, 1);
	// The total includes the root: one material plus two textures is 3, of which 2 are
	// dependencies.
	EXPECT_EQ(Result.TotalCount, 3);
	EXPECT_EQ(Result.DependencyCount, 2);
	EXPECT_EQ(Result.RootLabel, TEXT("M_Brick"));
	ASSERT_EQ(Result.Groups.Num(), 2);
	// FString's == ignores case, so Equals with CaseSensitive is used wherever the exact spelling
	// matters.
	EXPECT_TRUE(Result.Groups[0].TypeName.Equals(TEXT("Texture2D"), ESearchCase::CaseSensitive));
	ASSERT_EQ(Result.Groups[0].Rows.Num(), 2);
	EXPECT_TRUE(Result.Groups[0].Rows[0].ShownName.Equals(TEXT("T_Brick_D"), ESearchCase::CaseSensitive)) << "rows are sorted by name";
	EXPECT_EQ(Result.Groups[0].Rows[0].PackageName, TEXT("/Game/T/T_Brick_D"));
	EXPECT_TRUE(Result.Groups[0].Rows[0].ClassName.Equals(TEXT("Texture2D"), ESearchCase::CaseSensitive));
	// bRequired marks the selected package, not its dependencies; the log shows the same flag as
	// [ROOT].
	EXPECT_FALSE(Result.Groups[0].Rows[0].bRequired);
	EXPECT_TRUE(Result.Groups[1].TypeName.Equals(TEXT("Material"), ESearchCase::CaseSensitive));
	ASSERT_EQ(Result.Groups[1].Rows.Num(), 1);
	EXPECT_TRUE(Result.Groups[1].Rows[0].bRequired);

	TArray<FString> Lines;
	for (const FCapturedLogLine& Line : Log.Find(TEXT("[dep-survey]")))
	{
		EXPECT_EQ(Line.Category, FName(TEXT("LogOxtarra")));
		EXPECT_EQ(Line.Verbosity, ELogVerbosity::Display);
		Lines.Add(Line.Message);
	}
	const TArray<FString> Expected = {
		TEXT("[dep-survey] roots=1 total=3 deps=2 groups=2"),
		TEXT("[dep-survey]   Texture2D: 2"),
		TEXT("[dep-survey]            T_Brick_D"),
		TEXT("[dep-survey]            T_Brick_N"),
		TEXT("[dep-survey]   Material: 1"),
		TEXT("[dep-survey]     [ROOT] M_Brick"),
	};
	// Stops the test here on a count mismatch, since the loop below indexes both arrays by the
	// same position.
	ASSERT_EQ(Lines.Num(), Expected.Num());
	for (int32 Index = 0; Index < Expected.Num(); ++Index)
	{
		EXPECT_TRUE(Lines[Index].Equals(Expected[Index], ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Lines[Index]);
	}
}

TEST_F(DependencySurvey, RequiredRowsComeFirstThenNamesWithoutRegardToCase)
{
	ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/B/BP_B")));
	ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/B/BP_a")));
	// All three are Blueprints and so share one group, which leaves row order as the only thing
	// under test. BP_Z is the selected one and uses the other two.
	ASSERT_TRUE(MakeBlueprintPackage(TEXT("/Game/B/BP_Z"), TEXT("/Script/Engine.Actor"), {ObjectPath(TEXT("/Game/B/BP_B")), ObjectPath(TEXT("/Game/B/BP_a"))}));
	Scan();
	const FZellvaneDependencySurvey Result = Survey({Asset(TEXT("/Game/B/BP_Z"))});

	ASSERT_EQ(Result.Groups.Num(), 1);
	TArray<FString> Order;
	for (const FZellvaneDependencyRow& Row : Result.Groups[0].Rows)
	{
		Order.Add(Row.ShownName);
	}
	ASSERT_EQ(Order.Num(), 3);
	EXPECT_TRUE(Order[0].Equals(TEXT("BP_Z"), ESearchCase::CaseSensitive)) << "the required row leads although its name sorts last";
	EXPECT_TRUE(Order[1].Equals(TEXT("BP_a"), ESearchCase::CaseSensitive)) << "a case-sensitive order would put BP_B first";
	EXPECT_TRUE(Order[2].Equals(TEXT("BP_B"), ESearchCase::CaseSensitive));
}

TEST_F(DependencySurvey, RootLabelAndRootCountFromTheValidSelection)
{
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/L/Bolt"), FLinearColor::Red));
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/L/anvil"), FLinearColor::Green));
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/L/Crate"), FLinearColor::Blue));
	Scan();
	// An asset without a name or class. The cases below expect it to add neither a root nor a
	// number to the label.
	const FAssetData NoName(FName(TEXT("/Game/L/Nothing")), FName(TEXT("/Game/L")), NAME_None, FTopLevelAssetPath());
	struct FCase
	{
		TArray<FAssetData> Selection;
		const TCHAR* Label;
		int32 Roots;
	};
	// The label takes the first name in an order that ignores case, then the number of other
	// assets. Crate, Bolt and anvil give "anvil  (+2)" whatever the selection order; a
	// case-sensitive order would pick Bolt.
	const FCase Cases[] = {
		{{}, TEXT(""), 0},
		{{NoName}, TEXT(""), 0},
		{{Asset(TEXT("/Game/L/Bolt"))}, TEXT("Bolt"), 1},
		{{Asset(TEXT("/Game/L/Bolt")), Asset(TEXT("/Game/L/anvil"))}, TEXT("anvil  (+1)"), 2},
		{{Asset(TEXT("/Game/L/Crate")), NoName, Asset(TEXT("/Game/L/Bolt")), Asset(TEXT("/Game/L/anvil"))}, TEXT("anvil  (+2)"), 3},
		// One package selected twice is one root, but each asset counts in the label.
		{{Asset(TEXT("/Game/L/Bolt")), Asset(TEXT("/Game/L/Bolt"))}, TEXT("Bolt  (+1)"), 1},
	};
	for (const FCase& Case : Cases)
	{
		const FZellvaneDependencySurvey Result = Survey(Case.Selection);
		EXPECT_TRUE(Result.RootLabel.Equals(Case.Label, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Result.RootLabel) << " for " << TCHAR_TO_UTF8(Case.Label);
		EXPECT_EQ(Result.RootCount, Case.Roots) << TCHAR_TO_UTF8(Case.Label);
		// The materials were made without textures, so even several roots bring no dependencies.
		EXPECT_EQ(Result.DependencyCount, 0) << TCHAR_TO_UTF8(Case.Label);
	}
}

TEST_F(DependencySurvey, ExcludedPackageDropsWithWhatIsReachableOnlyThroughIt)
{
	MakeGraph();
	FZellvaneSaveOptions Options;
	// Exclusions compare without regard to case.
	Options.ExcludedPackages.Add(TEXT("/game/g/m_mid"));
	const FZellvaneDependencySurvey Result = Survey({Asset(TEXT("/Game/G/BP_Root"))}, Options);

	const TArray<FString> Expected = {TEXT("/Game/G/BP_Root"), TEXT("/Game/G/T_Shared")};
	EXPECT_EQ(SurveyPackages(Result), Expected) << "T_Only is reachable only through M_Mid; T_Shared also directly";
	EXPECT_EQ(Result.TotalCount, 2);
	EXPECT_EQ(Result.DependencyCount, 1);
}

TEST_F(DependencySurvey, ExcludingASelectedPackageKeepsIt)
{
	MakeGraph();
	FZellvaneSaveOptions Options;
	// The same package is both excluded and selected. The selection wins, and the walk still goes
	// on from it to both of its textures.
	Options.ExcludedPackages.Add(TEXT("/Game/G/M_Mid"));
	const FZellvaneDependencySurvey Result = Survey({Asset(TEXT("/Game/G/M_Mid"))}, Options);

	const TArray<FString> Expected = {TEXT("/Game/G/M_Mid"), TEXT("/Game/G/T_Only"), TEXT("/Game/G/T_Shared")};
	EXPECT_EQ(SurveyPackages(Result), Expected);
	EXPECT_EQ(Result.DependencyCount, 2);
}

TEST_F(DependencySurvey, ShallowModeListsOnlyDirectDependencies)
{
	MakeGraph();
	FZellvaneSaveOptions Options;
	// T_Shared stays in the list because BP_Root uses it directly as well as through M_Mid.
	Options.bShallowDependencies = true;
	const FZellvaneDependencySurvey Result = Survey({Asset(TEXT("/Game/G/BP_Root"))}, Options);

	const TArray<FString> Expected = {TEXT("/Game/G/BP_Root"), TEXT("/Game/G/M_Mid"), TEXT("/Game/G/T_Shared")};
	EXPECT_EQ(SurveyPackages(Result), Expected) << "T_Only is used only by the dependency material";
}

// The picker must offer exactly what the save would carry, so the survey and the save plan walk alike.
TEST_F(DependencySurvey, ListsThePackagesThatTheSavePlanCarries)
{
	MakeGraph();
	for (const bool bShallow : {false, true})
	{
		// Two modes by three exclusion cases give six comparisons. T_Shared is reached by two
		// routes, so excluding it has to close both.
		for (const TCHAR* Excluded : {TEXT(""), TEXT("/Game/G/M_Mid"), TEXT("/Game/G/T_Shared")})
		{
			FZellvaneSaveOptions Options = QuietOptions();
			Options.bShallowDependencies = bShallow;
			if (*Excluded)
			{
				Options.ExcludedPackages.Add(Excluded);
			}
			const TArray<FAssetData> Selection = {Asset(TEXT("/Game/G/BP_Root"))};
			FZellvaneManager::FSavePlan Plan;
			FText Error;
			ASSERT_TRUE(BuildPlan(Selection, Options, Plan, Error)) << TCHAR_TO_UTF8(*Error.ToString());
			ASSERT_EQ(Plan.Items.Num(), 1);
			// Arrays are compared element by element, so both sides need the same sorted order.
			EXPECT_EQ(SurveyPackages(Survey(Selection, Options)), PackagesOf(Plan.Items[0])) << "shallow " << bShallow << ", excluded " << TCHAR_TO_UTF8(Excluded);
		}
	}
}

TEST_F(DependencySurvey, UnsavedSelectionCountsAsRootWithoutARow)
{
	MakeBrick();
	// Describes an asset for which no package was made or scanned, as for one that exists only in
	// the editor.
	const FAssetData Unsaved(FName(TEXT("/Game/New/M_Unsaved")), FName(TEXT("/Game/New")), FName(TEXT("M_Unsaved")),
		FTopLevelAssetPath(TEXT("/Script/Engine.Material")));
	const FZellvaneDependencySurvey Result = Survey({Unsaved, Asset(TEXT("/Game/M/M_Brick"))});

	EXPECT_EQ(Result.RootCount, 2);
	// The unsaved asset raises RootCount to 2 but not the total, which stays at M_Brick and its
	// two textures.
	EXPECT_EQ(Result.TotalCount, 3);
	int32 RequiredRows = 0;
	for (const FZellvaneDependencyGroup& Group : Result.Groups)
	{
		for (const FZellvaneDependencyRow& Row : Group.Rows)
		{
			RequiredRows += Row.bRequired ? 1 : 0;
			EXPECT_NE(Row.PackageName, TEXT("/Game/New/M_Unsaved"));
		}
	}
	EXPECT_EQ(RequiredRows, 1) << "RootCount may exceed the required rows";
	// The label still counts the unsaved asset: M_Brick sorts before M_Unsaved, which becomes the
	// +1.
	EXPECT_TRUE(Result.RootLabel.Equals(TEXT("M_Brick  (+1)"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Result.RootLabel);
}

TEST(DependencySurveyOrder, GroupsLargestFirst)
{
	TArray<FZellvaneDependencyGroup> Groups;
	// The sizes start out of order and include an empty group, which has to be kept and end up
	// last.
	for (const int32 Size : {1, 3, 0, 2})
	{
		FZellvaneDependencyGroup& Group = Groups.AddDefaulted_GetRef();
		Group.TypeName = FString::Printf(TEXT("G%d"), Size);
		Group.Rows.SetNum(Size);
	}
	ZellvaneSubsystem::SortSurveyGroups(Groups);
	TArray<int32> Sizes;
	for (const FZellvaneDependencyGroup& Group : Groups)
	{
		Sizes.Add(Group.Rows.Num());
	}
	EXPECT_EQ(Sizes, TArray<int32>({3, 2, 1, 0}));
}
