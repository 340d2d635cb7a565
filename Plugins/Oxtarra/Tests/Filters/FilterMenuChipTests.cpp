/*
 * Checks how the active filters show outside the menu's lists: the number in the filter button's
 * caption, the row of removable chips and the menu's own size. The tests set the panel's filter
 * state directly or through the combos, have the chip row rebuilt, then click chips through the
 * driver and read the state back. A click has to leave state, caption, chips and combos in step.
 * Chip rows are compared as one joined text, so their order is checked too.
 */
#include "FilterMenuTestSupport.h"

#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"

namespace
{
	// Every facet of the filter state active at once, as the chip row shows it.
	void SetEveryFilter(FZellvaneFilterState& State)
	{
		// Eight values in five facets: one version, one source, three types, two tags and
		// favourites-only. The chip row then holds eight chips and the clear-all one.
		State.EngineVersionFilter = TEXT("5.3");
		State.SourceFilter = TEXT("Alpha");
		State.TypeFilter = {TEXT("StaticMesh"), TEXT("Material"), TEXT("Blueprint")};
		// The second tag reads like a type with its prefix. Removing it must leave the StaticMesh
		// type alone, and the other way round.
		State.TagFilter = {TEXT("Rock"), TEXT("类型:StaticMesh")};
		State.bFavoritesOnly = true;
	}
}

TEST_F(FFilterMenuTest, CaptionCountsTheActiveFilters)
{
	struct FCase
	{
		const char* What;
		TFunction<void(FZellvaneFilterState&)> Set;
		const TCHAR* Caption;
	};
	const FCase Cases[] = {
		{"nothing set", [](FZellvaneFilterState&) {}, TEXT("筛选")},
		{"a search and a category are no filters", [](FZellvaneFilterState& S) { S.SearchText = TEXT("rock"); S.SelectedCategory = TEXT("Props"); },
			TEXT("筛选")},
		{"favourites only", [](FZellvaneFilterState& S) { S.bFavoritesOnly = true; }, TEXT("筛选 · 1")},
		{"two tags, a type and a source", [](FZellvaneFilterState& S)
			{
				// A facet counts once for each value it holds: 2 tags + 1 type + 1 source = 4.
				S.TagFilter = {TEXT("Rock"), TEXT("Tree")};
				S.TypeFilter = {TEXT("StaticMesh")};
				S.SourceFilter = TEXT("Alpha");
			},
			TEXT("筛选 · 4")},
	};
	OpenPanel(true);
	for (const FCase& Case : Cases)
	{
		// Without a fresh state the values of the case before would add to the number.
		Panel->FilterState = FZellvaneFilterState();
		Case.Set(Panel->FilterState);
		EXPECT_EQ(Panel->GetFilterButtonText().ToString(), FString(Case.Caption)) << Case.What;
	}
}

TEST_F(FFilterMenuTest, ChipStripCollapsesWithoutFiltersAndWithOnlyASearch)
{
	OpenPanel(true);
	Panel->RebuildFilterChips();
	EXPECT_EQ(Panel->FilterChipBox->NumSlots(), 0);
	EXPECT_EQ(Panel->FilterChipStrip->GetVisibility(), EVisibility::Collapsed);
	Panel->OnSearchTextChanged(FText::FromString(TEXT("rock")));
	Panel->RebuildFilterChips();
	EXPECT_EQ(Panel->FilterChipBox->NumSlots(), 0);
	EXPECT_EQ(Panel->FilterChipStrip->GetVisibility(), EVisibility::Collapsed);
}

TEST_F(FFilterMenuTest, ChipsInFacetOrderWithClearAllLast)
{
	OpenPanel(true);
	SetEveryFilter(Panel->FilterState);
	Panel->RebuildFilterChips();
	EXPECT_EQ(Panel->FilterChipStrip->GetVisibility(), EVisibility::Visible);
	EXPECT_EQ(ChipTexts(), FString(TEXT("版本 5.3  × | 来源 Alpha  × | 类型 Static Mesh  × | 类型 Material  × | 类型 Blueprint  × | "
		"标签 Rock  × | 标签 类型:StaticMesh  × | 只看收藏  × | 清除全部")));

	// The new state drops all eight values, so the rebuild has to empty the row before filling it.
	// The mismatch value stands raw on its chip, without the wording of its menu option.
	Panel->FilterState = FZellvaneFilterState();
	Panel->FilterState.EngineVersionFilter = TEXT("__MISMATCH__");
	Panel->RebuildFilterChips();
	EXPECT_EQ(ChipTexts(), FString(TEXT("版本 __MISMATCH__  × | 清除全部")));
}

// Each chip is clicked as a person would; the row is rebuilt by the click itself.
TEST_F(FFilterMenuTest, EachChipRemovesOnlyItsValue)
{
	struct FCase
	{
		const TCHAR* Chip;
		TFunction<bool(const FZellvaneFilterState&)> Gone;
	};
	const FCase Cases[] = {
		{TEXT("版本 5.3  ×"), [](const FZellvaneFilterState& S) { return S.EngineVersionFilter.IsEmpty(); }},
		{TEXT("来源 Alpha  ×"), [](const FZellvaneFilterState& S) { return S.SourceFilter.IsEmpty(); }},
		{TEXT("类型 Static Mesh  ×"), [](const FZellvaneFilterState& S) { return !S.TypeFilter.Contains(TEXT("StaticMesh")); }},
		{TEXT("标签 类型:StaticMesh  ×"), [](const FZellvaneFilterState& S) { return !S.TagFilter.Contains(TEXT("类型:StaticMesh")); }},
		{TEXT("只看收藏  ×"), [](const FZellvaneFilterState& S) { return !S.bFavoritesOnly; }},
	};
	OpenPanel(true, FVector2D(1600.0, 600.0));
	for (const FCase& Case : Cases)
	{
		// The click of the round before took a value away. Setting all of them again lets each
		// round start at 8 and end at 7.
		SetEveryFilter(Panel->FilterState);
		Panel->RebuildFilterChips();
		// New chips have no place on screen until a frame has laid them out, and a click needs
		// one.
		Driver->Frame();
		const int32 Before = Panel->GetActiveFilterCount();
		ASSERT_TRUE(Driver->Click(Driver->FindByText(Case.Chip))) << TCHAR_TO_UTF8(Case.Chip);
		// Gone looks at one value only; the count below shows that the other seven stayed.
		EXPECT_TRUE(Case.Gone(Panel->FilterState)) << TCHAR_TO_UTF8(Case.Chip);
		EXPECT_EQ(Panel->GetActiveFilterCount(), Before - 1) << TCHAR_TO_UTF8(Case.Chip) << ": only its own value";
		EXPECT_FALSE(Driver->FindByText(Case.Chip).IsValid()) << TCHAR_TO_UTF8(Case.Chip) << ": the row was rebuilt without it";
	}
}

TEST_F(FFilterMenuTest, ClearAllKeepsFavouritesFromTheMenuAndFromTheChip)
{
	OpenPanelWithMenu(true);
	// The menu's button and the chip must clear alike: version, source, types, tags and the search
	// text go, favourites-only stays. Of the count of 8, 1 is left.
	for (const TCHAR* Button : {TEXT("清除全部筛选"), TEXT("清除全部")})
	{
		SetEveryFilter(Panel->FilterState);
		Panel->FilterState.SearchText = TEXT("rock");
		Panel->RebuildFilterChips();
		Driver->Frame();
		ASSERT_TRUE(Driver->Click(Driver->FindByText(Button))) << TCHAR_TO_UTF8(Button);
		EXPECT_TRUE(Panel->FilterState.bFavoritesOnly) << TCHAR_TO_UTF8(Button);
		EXPECT_TRUE(Panel->FilterState.SearchText.IsEmpty()) << TCHAR_TO_UTF8(Button);
		EXPECT_EQ(Panel->GetFilterButtonText().ToString(), FString(TEXT("筛选 · 1"))) << TCHAR_TO_UTF8(Button);
		EXPECT_EQ(ChipTexts(), FString(TEXT("只看收藏  × | 清除全部"))) << TCHAR_TO_UTF8(Button);
	}
	// Clear-all spares favourites-only, so its own box has to turn it off. With it the last filter
	// goes and the strip collapses.
	const TSharedPtr<SCheckBox> Favorites = Driver->FindByTag<SCheckBox>("Zellvane.FilterMenu.Favorites");
	ASSERT_TRUE(Favorites.IsValid());
	EXPECT_TRUE(Favorites->IsChecked());
	ASSERT_TRUE(Driver->Click(Favorites));
	EXPECT_FALSE(Panel->FilterState.bFavoritesOnly);
	EXPECT_EQ(Panel->FilterChipStrip->GetVisibility(), EVisibility::Collapsed);
}

TEST_F(FFilterMenuTest, OpeningRebuildsTheTypeSectionAndClosingLeavesIt)
{
	WriteLibrary({{TEXT("Rock"), TEXT("Props"), {}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3")}});
	OpenPanel(true);
	Panel->BuildFilterMenu();
	Panel->OnFilterMenuOpenChanged(true);
	ASSERT_EQ(Panel->TypeFilterListBox->NumSlots(), 1);
	// Holding the first line keeps that widget alive, so a later one cannot be created at the same
	// address and pass for it when the pointers are compared.
	const TSharedRef<SWidget> First = Panel->TypeFilterListBox->GetChildren()->GetChildAt(0);
	Panel->OnFilterMenuOpenChanged(false);
	EXPECT_EQ(Panel->TypeFilterListBox->GetChildren()->GetChildAt(0), First) << "closing rebuilds nothing";
	Panel->OnFilterMenuOpenChanged(true);
	EXPECT_NE(Panel->TypeFilterListBox->GetChildren()->GetChildAt(0), First) << "every opening rebuilds";
}

TEST_F(FFilterMenuTest, MenuWidthStaysInItsBoundsAndALongTagListScrolls)
{
	OpenPanel(true);
	const TSharedRef<SWidget> Menu = Panel->BuildFilterMenu();
	Panel->RebuildTypeFilterList();
	Menu->SlatePrepass();
	EXPECT_NEAR(Menu->GetDesiredSize().X, 470.0, 0.5) << "an empty library";

	TArray<FString> Tags;
	// At three tags to a line, 60 tags make the twenty lines that overflow the tag area.
	for (int32 Index = 0; Index < 60; ++Index)
	{
		Tags.Add(FString::Printf(TEXT("a rather long tag name number %02d"), Index));
	}
	WriteLibrary({{TEXT("Rock"), TEXT("Props"), Tags, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3")}});
	Panel->RebuildFilterMenuTagSection();
	// The desired size is cached by the prepass, so it has to run again after the section was
	// rebuilt.
	Menu->SlatePrepass();
	EXPECT_NEAR(Menu->GetDesiredSize().X, 640.0, 0.5) << "however long the tags";
	// Cached geometry exists only for a widget that was arranged in a window; the prepass above
	// gives desired sizes alone.
	const TSharedRef<SWindow> MenuWindow = Driver->OpenWindow(Menu, FVector2D(700.0, 800.0), FText::FromString(TEXT("Menu")));
	Driver->Frame();
	const TSharedPtr<SWidget> Shown = Driver->FindByTag("Zellvane.FilterMenu.TagArea");
	ASSERT_TRUE(Shown.IsValid());
	EXPECT_NEAR(Shown->GetCachedGeometry().GetLocalSize().Y, 300.0, 0.5) << "twenty lines of tags scroll inside 300 units";
	EXPECT_GT(Panel->TagFilterListBox->GetDesiredSize().Y, 300.0);
}

// Were the combo to keep the removed value chosen, choosing it again would be no change and filter nothing.
TEST_F(FFilterMenuTest, AComboValueRemovedByItsChipCanBeChosenAgain)
{
	// Version 5.2 and source Beta belong to the same entry, so choosing both leaves one of two. As
	// the running engine is 5.3, that entry also brings the mismatch option.
	WriteLibrary({{TEXT("Rock"), TEXT("Props"), {}, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3")},
		{TEXT("Bark"), TEXT("Props"), {}, TEXT("Material"), TEXT("Beta"), TEXT("5.2")}});
	OpenPanelWithMenu(true);
	ASSERT_EQ(OptionList(Panel->EngineVersionOptions), FString(TEXT("<all>, 5.3, 5.2, __MISMATCH__")));
	ASSERT_EQ(OptionList(Panel->SourceOptions), FString(TEXT("<all>, Alpha, Beta")));
	// The second round is the real check: it chooses the same two values that the chips removed in
	// the first.
	for (int32 Round = 0; Round < 2; ++Round)
	{
		Panel->EngineVersionCombo->SetSelectedItem(Panel->EngineVersionOptions[2], ESelectInfo::OnMouseClick);
		Panel->SourceCombo->SetSelectedItem(Panel->SourceOptions[2], ESelectInfo::OnMouseClick);
		EXPECT_EQ(Panel->FilterState.EngineVersionFilter, FString(TEXT("5.2"))) << "round " << Round;
		EXPECT_EQ(Panel->FilterState.SourceFilter, FString(TEXT("Beta"))) << "round " << Round;
		EXPECT_EQ(Panel->FilteredEntries.Num(), 1) << "round " << Round;
		Driver->Frame();
		ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("版本 5.2  ×"))));
		ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("来源 Beta  ×"))));
		EXPECT_EQ(Panel->GetActiveFilterCount(), 0);
		EXPECT_EQ(Panel->FilteredEntries.Num(), 2);
		// Removing a chip must move the combo back to the all option, and the panel's remembered
		// option with it.
		EXPECT_EQ(Panel->EngineVersionCombo->GetSelectedItem(), Panel->EngineVersionOptions[0]);
		EXPECT_EQ(Panel->SelectedEngineVersionOption, Panel->EngineVersionOptions[0]);
		EXPECT_EQ(Panel->SourceCombo->GetSelectedItem(), Panel->SourceOptions[0]);
	}
}
