/*
 * Pins down how category paths turn into names for display, comparison and the tree. Most checks
 * run tables of input and expected text through the category model, which reads the default
 * category from the global settings, so each test that depends on it sets it first. The last test
 * builds a small tree by hand and checks by pointer which item a lookup returns.
 */
#include "FilterTestSupport.h"
#include "ZellvaneCategoryModel.h"

namespace
{
	// One row of the table: the default category put into the settings, the name passed in, and
	// the two answers expected for it.
	struct FNameCase
	{
		const TCHAR* DefaultCategory;
		const TCHAR* Name;
		const TCHAR* DisplayName;
		bool bUncategorized;
	};
}

TEST_F(FFilterTest, CategoryDisplayNameMapsOnlyWholeSynonymsOfTheDefault)
{
	// An empty name shows the default yet does not count as uncategorized. A synonym must be the
	// whole name in any letter case, so a leading space or a parent segment prevents the match.
	// With the default "Misc", "未分类" is an ordinary name; with an empty default it is the
	// fallback.
	const FNameCase Cases[] = {
		{TEXT("未分类"), TEXT(""), TEXT("未分类"), false},
		{TEXT("未分类"), TEXT("UNCATEGORIZED"), TEXT("未分类"), true},
		{TEXT("未分类"), TEXT("未分类"), TEXT("未分类"), true},
		{TEXT("未分类"), TEXT("Props"), TEXT("Props"), false},
		{TEXT("未分类"), TEXT("Props/Uncategorized"), TEXT("Props/Uncategorized"), false},
		{TEXT("未分类"), TEXT(" Uncategorized"), TEXT(" Uncategorized"), false},
		{TEXT("Misc"), TEXT("misc"), TEXT("Misc"), true},
		{TEXT("Misc"), TEXT("MISC"), TEXT("Misc"), true},
		{TEXT("Misc"), TEXT("未分类"), TEXT("未分类"), false},
		{TEXT("Misc"), TEXT("uncategorized"), TEXT("Misc"), true},
		{TEXT("Misc"), TEXT(""), TEXT("Misc"), false},
		{TEXT(""), TEXT(""), TEXT("未分类"), false},
		{TEXT(""), TEXT("Uncategorized"), TEXT("未分类"), true},
	};
	for (const FNameCase& Case : Cases)
	{
		FZellvaneSettings::Get().DefaultCategory = Case.DefaultCategory;
		SCOPED_TRACE(TCHAR_TO_UTF8(*FString::Printf(TEXT("default \"%s\", name \"%s\""), Case.DefaultCategory, Case.Name)));
		EXPECT_EQ(ZellvaneCategoryModel::GetCategoryDisplayName(Case.Name), FString(Case.DisplayName));
		EXPECT_EQ(ZellvaneCategoryModel::IsUncategorizedCategory(Case.Name), Case.bUncategorized);
	}
	FZellvaneSettings::Get().DefaultCategory = TEXT("");
	EXPECT_EQ(ZellvaneCategoryModel::GetDefaultCategoryName(), FString(TEXT("未分类")));
}

TEST_F(FFilterTest, LeafCanonicalAndLastSegmentsOfCategoryPaths)
{
	// The literal "未分类" whatever the settings say: these texts name the category to a user.
	FZellvaneSettings::Get().DefaultCategory = TEXT("Misc");
	// Either slash separates segments and the leaf is trimmed, so "Props/ " leaves an empty leaf
	// and gives the default text. "Trees/" has nothing after its slash and comes back whole.
	const TPair<const TCHAR*, const TCHAR*> Leaves[] = {
		{TEXT("Trees/Pines"), TEXT("Pines")}, {TEXT("Trees\\Pines"), TEXT("Pines")}, {TEXT(" Rocks "), TEXT("Rocks")},
		{TEXT("Trees/"), TEXT("Trees/")}, {TEXT(""), TEXT("未分类")}, {TEXT("Props/uncategorized"), TEXT("未分类")},
		{TEXT("Props/ "), TEXT("未分类")},
	};
	for (const auto& Leaf : Leaves)
	{
		EXPECT_EQ(ZellvaneCategoryModel::GetCategoryLeafName(Leaf.Key), FString(Leaf.Value)) << TCHAR_TO_UTF8(Leaf.Key);
	}
	// Only the outer spaces go; inner double spaces and backslashes stay. Unlike the leaf name, an
	// empty name stays empty.
	const TPair<const TCHAR*, const TCHAR*> Canonical[] = {
		{TEXT("  Trees/Pines "), TEXT("Trees/Pines")}, {TEXT(" uncategorized"), TEXT("未分类")}, {TEXT(""), TEXT("")},
		{TEXT("Big  Rocks\\x"), TEXT("Big  Rocks\\x")},
	};
	for (const auto& Name : Canonical)
	{
		EXPECT_EQ(ZellvaneCategoryModel::CanonicalCategoryName(Name.Key), FString(Name.Value)) << TCHAR_TO_UTF8(Name.Key);
	}
	// Four segments cut to three lose "Game". The next path has fewer than three, so it is
	// returned unchanged with its leading slash.
	EXPECT_EQ(ZellvaneCategoryModel::LastCategorySegments(TEXT("Game/Props/Trees/Pine.uasset"), 3), FString(TEXT("Props/Trees/Pine.uasset")));
	EXPECT_EQ(ZellvaneCategoryModel::LastCategorySegments(TEXT("/Game/Pine"), 3), FString(TEXT("/Game/Pine")));
	EXPECT_EQ(ZellvaneCategoryModel::LastCategorySegments(TEXT("a//b/c"), 2), FString(TEXT("b/c")));
}

TEST_F(FFilterTest, CategoriesRootAndTreeRowNames)
{
	EXPECT_EQ(ZellvaneCategoryModel::GetCategoriesRootDir(TEXT("")), FString()) << "no library root, no categories root";
	EXPECT_EQ(ZellvaneCategoryModel::GetCategoriesRootDir(TEXT("/lib")), FString(TEXT("/lib/Assets")));
	EXPECT_EQ(ZellvaneCategoryModel::GetCategoryItemDisplayName(TEXT("Props/Uncategorized")), FString(TEXT("未分类")));
	// The row name keeps the space that the leaf name would trim.
	EXPECT_EQ(ZellvaneCategoryModel::GetCategoryItemDisplayName(TEXT("Props/ Rocks")), FString(TEXT(" Rocks")));
	EXPECT_EQ(ZellvaneCategoryModel::GetCategoryItemDisplayName(TEXT("Trees")), FString(TEXT("Trees")));
}

TEST_F(FFilterTest, FindCategoryItemSearchesDepthFirstIgnoringCase)
{
	auto Make = [](const TCHAR* Path, bool bAll = false)
	{
		FZellvaneCategoryItemPtr Item = MakeShared<FZellvaneCategoryItem>();
		Item->FullPath = Path;
		Item->bIsAll = bAll;
		return Item;
	};
	const FZellvaneCategoryItemPtr All = Make(TEXT("全部"), true);
	const FZellvaneCategoryItemPtr Props = Make(TEXT("Props"));
	const FZellvaneCategoryItemPtr Rocks = Make(TEXT("Props/Rocks"));
	const FZellvaneCategoryItemPtr Twin = Make(TEXT("props/rocks"));
	Props->Children = {nullptr, Rocks};
	// The null entries must be stepped over, and Twin spells the path of Rocks in another letter
	// case, so the result shows which of the two is reached first.
	const TArray<FZellvaneCategoryItemPtr> Roots = {nullptr, All, Props, Twin};

	// The key finds the item by its bIsAll flag, since its path is a different text.
	EXPECT_EQ(ZellvaneCategoryModel::FindCategoryItem(Roots, TEXT("__all__")), All);
	EXPECT_EQ(ZellvaneCategoryModel::FindCategoryItem(Roots, TEXT("PROPS/ROCKS")), Rocks) << "a child comes before the next sibling";
	EXPECT_EQ(ZellvaneCategoryModel::FindCategoryItem(Roots, TEXT("全部")), All);
	EXPECT_EQ(ZellvaneCategoryModel::FindCategoryItem(Roots, TEXT("Props/Rock")), nullptr);
	EXPECT_EQ(ZellvaneCategoryModel::FindCategoryItem({}, TEXT("__ALL__")), nullptr);
}
