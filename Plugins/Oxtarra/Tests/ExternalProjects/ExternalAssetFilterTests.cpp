/*
 * Tests the functions that narrow an external project's asset list by class, search words and
 * folder, and those that build the type options, the clipboard text and the tooltips. MakeItem
 * builds an item from a package path and a class, Shown runs the filter and reduces the result to
 * package names, and most tests walk a table of cases over those two. Nothing here opens a window
 * or reads a project from disk, and no state passes from one test to the next.
 */
#include "ExternalAssetFilter.h"
#include "ZellvaneUtils.h"

#include "Misc/Paths.h"

#include <gtest/gtest.h>

using namespace OxtarraExternalProjectUI;

namespace
{
	// The search text joins asset name, class and package path in lower case, for example
	// "sm_chair staticmesh /game/props/sm_chair". That is why a search can hit an item through its
	// class or its folder as well as its name.
	FExternalAssetItemPtr MakeItem(const FString& PackageName, const FString& ClassName)
	{
		const FExternalAssetItemPtr Item = MakeShared<FExternalAssetItem>();
		Item->PackageName = PackageName;
		Item->AssetName = FPaths::GetCleanFilename(PackageName);
		Item->ClassName = ClassName;
		Item->SearchText = (Item->AssetName + TEXT(" ") + ClassName + TEXT(" ") + PackageName).ToLower();
		return Item;
	}

	// Package names are compared as an ordered array, so a test using this checks the order as
	// well as the choice. Each result is dereferenced, so the filter must have dropped null
	// entries by then.
	TArray<FString> Shown(const TArray<FExternalAssetItemPtr>& Items, const FExternalAssetFilter& Filter)
	{
		TArray<FExternalAssetItemPtr> Filtered;
		FilterExternalAssets(Items, Filter, Filtered);
		TArray<FString> Names;
		for (const FExternalAssetItemPtr& Item : Filtered)
		{
			Names.Add(Item->PackageName);
		}
		return Names;
	}
}

TEST(ExternalAssetFilter, FolderKeepsItsPackagesAndSubFoldersInAnyLetterCaseButNotSiblingsWithTheSamePrefix)
{
	struct FCase
	{
		const TCHAR* Package;
		bool bInProps;
	};
	// The folder's own path counts as outside, because a package has to lie below "/Game/Props/".
	// The same separator keeps "/Game/PropsOld/SM_Old" out although it begins with the same
	// letters.
	const FCase Cases[] = {
		{TEXT("/Game/Props/SM_Chair"), true},
		{TEXT("/Game/Props/Chairs/SM_Stool"), true},
		{TEXT("/game/props/SM_Lower"), true},
		{TEXT("/Game/PROPS/Deep/Er/SM_Upper"), true},
		{TEXT("/Game/PropsOld/SM_Old"), false},
		{TEXT("/Game/Props"), false},
		{TEXT("/Game/Prop/SM_Short"), false},
		{TEXT("/Game/Other/Props/SM_Elsewhere"), false},
	};
	TArray<FExternalAssetItemPtr> Items;
	TArray<FString> Expected;
	for (const FCase& Case : Cases)
	{
		Items.Add(MakeItem(Case.Package, TEXT("StaticMesh")));
		EXPECT_EQ(IsPackageInFolder(Case.Package, TEXT("/Game/Props")), Case.bInProps) << TCHAR_TO_UTF8(Case.Package);
		if (Case.bInProps)
		{
			Expected.Add(Case.Package);
		}
	}
	FExternalAssetFilter Filter;
	Filter.FolderPath = TEXT("/Game/Props");
	EXPECT_EQ(Shown(Items, Filter), Expected) << "in the items' order";
	Filter.FolderPath.Empty();
	EXPECT_EQ(Shown(Items, Filter).Num(), Items.Num()) << "no folder shows every folder";
}

TEST(ExternalAssetFilter, TypeSearchAndFolderCombineAndBlanksOnlySearchNothing)
{
	// The null entry stands between valid ones to show that the filter passes over it and carries
	// on: without any filter, four of the five entries are expected.
	const TArray<FExternalAssetItemPtr> Items = {
		MakeItem(TEXT("/Game/Props/SM_Chair"), TEXT("StaticMesh")),
		MakeItem(TEXT("/Game/Props/M_Chair"), TEXT("Material")),
		MakeItem(TEXT("/Game/Rocks/SM_Rock"), TEXT("StaticMesh")),
		nullptr,
		MakeItem(TEXT("/Game/Rocks/T_Chair_D"), TEXT("Texture2D")),
	};
	struct FCase
	{
		const TCHAR* Class;
		const TCHAR* Search;
		const TCHAR* Folder;
		TArray<FString> Expected;
	};
	// The search is trimmed and ignores case, so "  CHAIR " finds three items and blanks alone
	// filter nothing. "material" hits M_Chair through its class, and "rocks" hits T_Chair_D
	// through its path. In the last case the only texture lies in Rocks, so adding the Props
	// folder leaves nothing.
	const FCase Cases[] = {
		{TEXT(""), TEXT(""), TEXT(""), {TEXT("/Game/Props/SM_Chair"), TEXT("/Game/Props/M_Chair"), TEXT("/Game/Rocks/SM_Rock"), TEXT("/Game/Rocks/T_Chair_D")}},
		{TEXT("staticmesh"), TEXT(""), TEXT(""), {TEXT("/Game/Props/SM_Chair"), TEXT("/Game/Rocks/SM_Rock")}},
		{TEXT(""), TEXT("  CHAIR "), TEXT(""), {TEXT("/Game/Props/SM_Chair"), TEXT("/Game/Props/M_Chair"), TEXT("/Game/Rocks/T_Chair_D")}},
		{TEXT(""), TEXT("   "), TEXT("/Game/Rocks"), {TEXT("/Game/Rocks/SM_Rock"), TEXT("/Game/Rocks/T_Chair_D")}},
		{TEXT(""), TEXT("material"), TEXT(""), {TEXT("/Game/Props/M_Chair")}},
		{TEXT(""), TEXT("rocks"), TEXT(""), {TEXT("/Game/Rocks/SM_Rock"), TEXT("/Game/Rocks/T_Chair_D")}},
		{TEXT("StaticMesh"), TEXT("chair"), TEXT("/Game/Props"), {TEXT("/Game/Props/SM_Chair")}},
		{TEXT("Texture2D"), TEXT("chair"), TEXT("/Game/Props"), {}},
	};
	for (const FCase& Case : Cases)
	{
		// The braces fill the filter's members by position, so their order has to stay class,
		// search, folder.
		FExternalAssetFilter Filter{Case.Class, Case.Search, Case.Folder};
		EXPECT_EQ(Shown(Items, Filter), Case.Expected) << "class '" << TCHAR_TO_UTF8(Case.Class) << "' search '" << TCHAR_TO_UTF8(Case.Search)
			<< "' folder '" << TCHAR_TO_UTF8(Case.Folder) << "'";
	}
}

TEST(ExternalAssetFilter, TypeOptionsStartWithAllTypesThenCountPerClassSortedIgnoringCase)
{
	// "material" comes before "Material", and "StaticMesh" before "staticmesh", so the expected
	// spellings prove that the first one met is kept while the later ones add to its count: 2
	// materials, 3 meshes, 1 texture.
	const TArray<FExternalAssetItemPtr> Items = {
		MakeItem(TEXT("/Game/A/SM_1"), TEXT("StaticMesh")),
		MakeItem(TEXT("/Game/A/T_1"), TEXT("Texture2D")),
		MakeItem(TEXT("/Game/A/M_1"), TEXT("material")),
		nullptr,
		MakeItem(TEXT("/Game/A/SM_2"), TEXT("staticmesh")),
		MakeItem(TEXT("/Game/A/M_2"), TEXT("Material")),
		MakeItem(TEXT("/Game/A/SM_3"), TEXT("StaticMesh")),
	};
	const TArray<FExternalTypeOption> Options = BuildExternalTypeOptions(Items);
	// Stops the test here on a wrong count, since the loop below reads Options[1] to Options[3].
	ASSERT_EQ(Options.Num(), 4);
	EXPECT_EQ(Options[0].Label, TEXT("全部类型"));
	EXPECT_TRUE(Options[0].ClassName.IsEmpty());
	// A sort that heeds case would put "material" last, behind "Texture2D", as lower-case letters
	// come after capitals.
	const TCHAR* const Classes[] = {TEXT("material"), TEXT("StaticMesh"), TEXT("Texture2D")};
	const int32 Counts[] = {2, 3, 1};
	for (int32 Index = 0; Index < 3; ++Index)
	{
		const FExternalTypeOption& Option = Options[Index + 1];
		// FString's == ignores case, so the spelling needs an explicit case-sensitive comparison.
		EXPECT_TRUE(Option.ClassName.Equals(Classes[Index], ESearchCase::CaseSensitive)) << "the first spelling names the class: " << TCHAR_TO_UTF8(*Option.ClassName);
		EXPECT_EQ(Option.Label, FString::Printf(TEXT("%s (%d)"), *ZellvanePaths::GetTypeLabel(Classes[Index]).ToString(), Counts[Index]));
	}
	ASSERT_EQ(BuildExternalTypeOptions({}).Num(), 1) << "an empty project still offers every type";
}

TEST(ExternalAssetFilter, CopiedPathsHaveCrLfBetweenAndNoneAfterTheLast)
{
	EXPECT_EQ(JoinPackagePaths({TEXT("/Game/A/One")}), TEXT("/Game/A/One"));
	// The last path has no line break after it, so pasting a copied list adds no empty line at the
	// end.
	EXPECT_EQ(JoinPackagePaths({TEXT("/Game/A/One"), TEXT("/Game/B/Two"), TEXT("/Game/C")}), TEXT("/Game/A/One\r\n/Game/B/Two\r\n/Game/C"));
	EXPECT_EQ(JoinPackagePaths({}), TEXT(""));
}

TEST(ExternalAssetFilter, TooltipsCarryTheTypeIconNoteExceptForTextures)
{
	for (const TCHAR* Class : {TEXT("Texture2D"), TEXT("TextureCube"), TEXT("VolumeTEXTURE"), TEXT("StaticMesh"), TEXT("Material")})
	{
		// Copies the item out of its shared pointer, so that the size can be set on a plain value.
		FExternalAssetItem Item = *MakeItem(TEXT("/Game/Things/X_Thing"), Class);
		Item.SizeBytes = 2048;
		const FString Base = FString::Printf(TEXT("X_Thing\r\n类型: %s\r\n大小: %s\r\n包路径: /Game/Things/X_Thing"), *ZellvanePaths::GetTypeLabel(Class).ToString(),
			*ZellvanePaths::FormatFileSize(2048));
		// Contains ignores case by default, so "VolumeTEXTURE" counts as a texture here and must
		// get the tooltip without the note.
		const bool bTexture = FString(Class).Contains(TEXT("texture"));
		EXPECT_EQ(MakeExternalAssetTooltip(Item), bTexture ? Base : Base + TEXT("\r\n（这一类在只读浏览下显示类型图标；导出到Oxtarra后就有缩略图 ✓）")) << TCHAR_TO_UTF8(Class);
	}
}
