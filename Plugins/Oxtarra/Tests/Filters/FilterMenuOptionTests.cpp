/*
 * Checks the version and source options of the filter menu: which values are offered, in what
 * order, with which counts, and what becomes of a chosen value that is no longer offered. Most
 * tests put entries straight into the panel's list, rebuild the options and compare the lists as
 * text. The rebuild and the filter run share the count maps: a rebuild counts the whole library,
 * while a filter run recounts under the other active facets. Rows and combo faces read those maps,
 * so a test that expects live counts runs the filter first.
 */
#include "FilterMenuTestSupport.h"

#include "Widgets/Input/SComboBox.h"

namespace
{
	// Category, class and tags are the same for each entry, so only version, source and the
	// favourite flag can make a difference to the counts.
	FFixtureEntry Versioned(const TCHAR* Name, const TCHAR* Version, const TCHAR* Source = TEXT("Alpha"), bool bFavorite = false)
	{
		return {Name, TEXT("Props"), {}, TEXT("StaticMesh"), Source, Version, bFavorite};
	}

	// The cast is unchecked, so the row has to be a plain text block. Reading its text anew lets a
	// test follow one row through several filter changes.
	FString RowText(const TSharedRef<SWidget>& Row)
	{
		return StaticCastSharedRef<STextBlock>(Row)->GetText().ToString();
	}
}

TEST_F(FFilterMenuTest, VersionOptionsInTextOrderWithTheMismatchOptionLast)
{
	// Expected options and mismatch count for a set of entry versions, with 5.3 as the running
	// engine.
	struct FCase
	{
		const char* What;
		TArray<const TCHAR*> Versions;
		const TCHAR* Options;
		int32 Mismatches;
	};
	// Versions are cut to major.minor and sorted as text, descending: '9' is above '1', so 5.9
	// comes before 5.10, and 5.10 before its own prefix 5.1. These three differ from 5.3 and give
	// the mismatch count of 3; the entry without a version is not counted in it.
	const FCase Cases[] = {
		{"newest text first, unknown after the numbers", {TEXT("5.10.0"), TEXT("5.9.1"), TEXT("5.1"), TEXT("")},
			TEXT("<all>, 5.9, 5.10, 5.1, (unknown), __MISMATCH__"), 3},
		{"patch releases share their minor version", {TEXT("5.3.2"), TEXT("5.3.0-123+++UE5")}, TEXT("<all>, 5.3"), 0},
		{"an empty library still offers all versions", {}, TEXT("<all>"), 0},
	};
	OpenPanel(true);
	for (const FCase& Case : Cases)
	{
		TArray<FFixtureEntry> Entries;
		for (int32 Index = 0; Index < Case.Versions.Num(); ++Index)
		{
			// Fixture entries keep the name as a pointer, so a generated name needs storage that
			// outlives this loop pass.
			Entries.Add(Versioned(StoredName(FString::Printf(TEXT("E%d"), Index)), Case.Versions[Index]));
		}
		SetPanelEntries(Entries);
		Panel->RebuildEngineVersionOptions();
		EXPECT_EQ(OptionList(Panel->EngineVersionOptions), FString(Case.Options)) << Case.What;
		const int32* Mismatch = Panel->FilterState.VersionCounts.Find(TEXT("__MISMATCH__"));
		ASSERT_NE(Mismatch, nullptr) << Case.What << ": the mismatch count is kept even at 0";
		EXPECT_EQ(*Mismatch, Case.Mismatches) << Case.What;
	}
	// The first case had an entry without version, the last has no entries, so no old count may
	// remain. FindRef gives 0 for a missing key as well, so the key may be there or not.
	EXPECT_EQ(Panel->FilterState.VersionCounts.FindRef(TEXT("(unknown)")), 0);
}

TEST_F(FFilterMenuTest, VersionFilterFollowsItsOptionOrIsCleared)
{
	OpenPanel(true);
	// The combo whose selection is checked below belongs to the menu, so the menu has to be built
	// first.
	Panel->BuildFilterMenu();
	// These entries offer 5.3, 5.1 and, because of B, the mismatch option, but no 5.2.
	SetPanelEntries({Versioned(TEXT("A"), TEXT("5.3.1")), Versioned(TEXT("B"), TEXT("5.1"))});

	// The last 5.2 entry went: the filter is cleared and the combo shows the all option.
	Panel->FilterState.EngineVersionFilter = TEXT("5.2");
	Panel->RebuildEngineVersionOptions();
	EXPECT_TRUE(Panel->FilterState.EngineVersionFilter.IsEmpty());
	EXPECT_EQ(Panel->SelectedEngineVersionOption, Panel->EngineVersionOptions[0]);
	EXPECT_EQ(Panel->EngineVersionCombo->GetSelectedItem(), Panel->EngineVersionOptions[0]);

	// A value in another letter case takes the option's spelling.
	Panel->FilterState.EngineVersionFilter = TEXT("__mismatch__");
	Panel->RebuildEngineVersionOptions();
	EXPECT_EQ(Panel->FilterState.EngineVersionFilter, FString(TEXT("__MISMATCH__")));
	EXPECT_EQ(Panel->EngineVersionCombo->GetSelectedItem(), Panel->EngineVersionOptions.Last());
	EXPECT_EQ(Panel->FilteredEntries.Num(), 1) << "the combo's selection filters as a click would";

	// No entry differs any more: the mismatch filter goes with its option.
	SetPanelEntries({Versioned(TEXT("A"), TEXT("5.3.1"))});
	Panel->RebuildEngineVersionOptions();
	EXPECT_TRUE(Panel->FilterState.EngineVersionFilter.IsEmpty());
}

TEST_F(FFilterMenuTest, SourceOptionsMergeLetterCaseAndClearUnofferedValues)
{
	OpenPanel(true);
	// Four entries give two sources: ProjA and proja are merged, and the empty source of D gets no
	// option.
	SetPanelEntries({Versioned(TEXT("A"), TEXT("5.3"), TEXT("ProjA")), Versioned(TEXT("B"), TEXT("5.3"), TEXT("proja")),
		Versioned(TEXT("C"), TEXT("5.3"), TEXT("Beta")), Versioned(TEXT("D"), TEXT("5.3"), TEXT(""))});
	Panel->FilterState.SourceFilter = TEXT("__NONE__");
	Panel->RebuildSourceOptions();
	EXPECT_EQ(OptionList(Panel->SourceOptions), FString(TEXT("<all>, Beta, ProjA"))) << "spelled as first met";
	EXPECT_TRUE(Panel->FilterState.SourceFilter.IsEmpty()) << "the no-source value has no option";
	// The map's string keys ignore letter case, so this third spelling finds the merged count of A
	// and B.
	EXPECT_EQ(Panel->FilterState.SourceCounts.FindRef(TEXT("projA")), 2);
	EXPECT_EQ(Panel->FilterState.SourceCounts.FindRef(TEXT("")), 4) << "the library's size under the all key";

	// A chosen value is matched to its option without regard to case and kept, while one without
	// an option, like the next, is cleared.
	Panel->FilterState.SourceFilter = TEXT("PROJA");
	Panel->RebuildSourceOptions();
	EXPECT_EQ(Panel->FilterState.SourceFilter, FString(TEXT("ProjA")));
	Panel->FilterState.SourceFilter = TEXT("Gone");
	Panel->RebuildSourceOptions();
	EXPECT_TRUE(Panel->FilterState.SourceFilter.IsEmpty());
}

TEST_F(FFilterMenuTest, RebuiltOptionsCountTheWholeLibraryUntilTheNextFilterRun)
{
	OpenPanel(true);
	SetPanelEntries({Versioned(TEXT("A"), TEXT("5.3"), TEXT("P"), true), Versioned(TEXT("B"), TEXT("5.3"), TEXT("P")),
		Versioned(TEXT("C"), TEXT("5.2"), TEXT("Q"))});
	Panel->FilterState.bFavoritesOnly = true;
	// Without the menu's combos nothing filters between the rebuild and the caller's own filter run (a combo's
	// selection set by code filters, as a user's does).
	Panel->EngineVersionCombo.Reset();
	Panel->SourceCombo.Reset();
	Panel->RebuildEngineVersionOptions();
	Panel->RebuildSourceOptions();
	// Favourites-only is on, yet both 5.3 entries are counted: the rebuild ignores the active
	// filters. Only A is a favourite, so the filter run below brings the count down to 1.
	EXPECT_EQ(Panel->FilterState.VersionCounts.FindRef(TEXT("5.3")), 2);
	EXPECT_EQ(Panel->FilterState.VersionCounts.FindRef(TEXT("__MISMATCH__")), 1);
	EXPECT_EQ(Panel->FilterState.SourceCounts.FindRef(TEXT("P")), 2);
	Panel->ApplyFilter();
	EXPECT_EQ(Panel->FilterState.VersionCounts.FindRef(TEXT("5.3")), 1) << "the recount follows favourites-only";
	EXPECT_EQ(Panel->FilterState.SourceCounts.FindRef(TEXT("P")), 1);
}

TEST_F(FFilterMenuTest, ComboRowsAndFacesShowLiveFacetCounts)
{
	OpenPanel(true);
	Panel->BuildFilterMenu();
	TArray<FFixtureEntry> Entries;
	for (int32 Index = 0; Index < 40; ++Index)
	{
		// Every fourth entry is a favourite, 10 of 40. Indices 0 to 11 have version 5.3, with
		// favourites 0, 4 and 8; the other 28 have 5.2 and 7 favourites.
		const bool bFavorite = Index % 4 == 0;
		Entries.Add(Versioned(StoredName(FString::Printf(TEXT("E%02d"), Index)), Index < 12 ? TEXT("5.3.2") : TEXT("5.2.1"), Index < 20 ? TEXT("P") : TEXT("Q"), bFavorite));
	}
	SetPanelEntries(Entries);
	Panel->RebuildEngineVersionOptions();
	Panel->RebuildSourceOptions();
	Panel->ApplyFilter();
	ASSERT_EQ(OptionList(Panel->EngineVersionOptions), FString(TEXT("<all>, 5.3, 5.2, __MISMATCH__")));
	// Each row is generated once and read again after every change, so new texts must come from
	// the counts and not from new widgets.
	const TSharedRef<SWidget> AllRow = Panel->OnGenerateComboTextRow(Panel->EngineVersionOptions[0]);
	const TSharedRef<SWidget> Row53 = Panel->OnGenerateComboTextRow(Panel->EngineVersionOptions[1]);
	const TSharedRef<SWidget> MismatchRow = Panel->OnGenerateComboTextRow(Panel->EngineVersionOptions[3]);
	EXPECT_EQ(RowText(AllRow), FString(TEXT("全部版本 (40)")));
	EXPECT_EQ(RowText(Row53), FString(TEXT("引擎 5.3 (12)")));
	EXPECT_EQ(Panel->GetEngineVersionFilterText().ToString(), FString(TEXT("全部版本 (40)")));

	// Rows read the counts at every paint: favourites-only shrinks each of them.
	Panel->OnFavoritesOnlyCheckStateChanged(ECheckBoxState::Checked);
	EXPECT_EQ(RowText(AllRow), FString(TEXT("全部版本 (10)")));
	EXPECT_EQ(RowText(Row53), FString(TEXT("引擎 5.3 (3)")));

	// The version rows leave their own facet out, whatever version is chosen.
	Panel->OnEngineVersionSelectionChanged(Panel->EngineVersionOptions[3], ESelectInfo::OnMouseClick);
	EXPECT_EQ(Panel->FilterState.EngineVersionFilter, FString(TEXT("__MISMATCH__")));
	EXPECT_EQ(Panel->GetEngineVersionFilterText().ToString(), FString(TEXT("⚠ Different from this project / 与本工程不一致 (7)")));
	EXPECT_EQ(RowText(MismatchRow), FString(TEXT("⚠ Different from this project / 与本工程不一致 (7)")));
	EXPECT_EQ(RowText(Row53), FString(TEXT("引擎 5.3 (3)")));
	EXPECT_EQ(ChipTexts(), FString(TEXT("版本 __MISMATCH__  × | 只看收藏  × | 清除全部")));

	// The all row clears the filter and its chip.
	Panel->OnEngineVersionSelectionChanged(Panel->EngineVersionOptions[0], ESelectInfo::OnMouseClick);
	EXPECT_TRUE(Panel->FilterState.EngineVersionFilter.IsEmpty());
	EXPECT_EQ(ChipTexts(), FString(TEXT("只看收藏  × | 清除全部")));
}

TEST_F(FFilterMenuTest, SourceRowsAndFaceWhenTheChosenSourceHasNoEntryLeft)
{
	OpenPanel(true);
	Panel->BuildFilterMenu();
	// P has one entry, a favourite; Q has two and no favourite. Favourites-only thus leaves the
	// chosen source Q without entries.
	SetPanelEntries({Versioned(TEXT("A"), TEXT("5.3"), TEXT("P"), true), Versioned(TEXT("B"), TEXT("5.3"), TEXT("Q")),
		Versioned(TEXT("C"), TEXT("5.3"), TEXT("Q"))});
	Panel->RebuildSourceOptions();
	Panel->ApplyFilter();
	ASSERT_EQ(OptionList(Panel->SourceOptions), FString(TEXT("<all>, P, Q")));
	const TSharedRef<SWidget> AllRow = Panel->OnGenerateComboTextRowAlt(Panel->SourceOptions[0]);
	const TSharedRef<SWidget> RowQ = Panel->OnGenerateComboTextRowAlt(Panel->SourceOptions[2]);
	EXPECT_EQ(RowText(AllRow), FString(TEXT("全部来源  (3)")));
	EXPECT_EQ(RowText(RowQ), FString(TEXT("Q（2）")));
	// The no-source value is not among the options, but a row made for it still gets a label and
	// shows 0 where no count exists.
	EXPECT_EQ(RowText(Panel->OnGenerateComboTextRowAlt(MakeShared<FString>(TEXT("__none__")))), FString(TEXT("（未记录）（0）")));

	Panel->OnFilterComboSelectionChanged(Panel->SourceOptions[2], ESelectInfo::OnMouseClick);
	EXPECT_EQ(Panel->GetSourceFilterText().ToString(), FString(TEXT("Q（2）")));
	Panel->OnFavoritesOnlyCheckStateChanged(ECheckBoxState::Checked);
	EXPECT_EQ(RowText(RowQ), FString(TEXT("Q（0）")));
	// The row above shows 0 while the face shows 3: without a count for the chosen source, the
	// face takes the size of the panel's entry list, here A, B and C.
	EXPECT_EQ(Panel->GetSourceFilterText().ToString(), FString(TEXT("Q（3）"))) << "no count of its own: all entries of the panel";
	EXPECT_EQ(Panel->FilteredEntries.Num(), 0);

	// Back on the all option, the face counts what the other facets let through, which is the one
	// favourite.
	Panel->OnFilterComboSelectionChanged(Panel->SourceOptions[0], ESelectInfo::OnMouseClick);
	EXPECT_TRUE(Panel->FilterState.SourceFilter.IsEmpty());
	EXPECT_EQ(Panel->GetSourceFilterText().ToString(), FString(TEXT("全部来源  (1)")));
	EXPECT_EQ(ChipTexts(), FString(TEXT("只看收藏  × | 清除全部")));
}

TEST_F(FFilterMenuTest, SharedComboStyleWidensRowsAndPadsTheMenu)
{
	// Expected paddings are taken from the application's combo style plus 2 above and below, so
	// they follow that style; the menu border's 6 is a fixed value.
	const FComboBoxStyle& Base = FAppStyle::Get().GetWidgetStyle<FComboBoxStyle>("ComboBox");
	const FComboBoxStyle& Shared = SZellvaneBrowser::GetComboButtonStyle();
	// Slate widgets hold a pointer to their style, so the combos need one lasting object. Equal
	// addresses show that no call makes a new one.
	EXPECT_EQ(&Shared, &SZellvaneBrowser::GetComboButtonStyle()) << "one style for every combo";
	EXPECT_FLOAT_EQ(Shared.MenuRowPadding.Top, Base.MenuRowPadding.Top + 2.0f);
	EXPECT_FLOAT_EQ(Shared.MenuRowPadding.Bottom, Base.MenuRowPadding.Bottom + 2.0f);
	EXPECT_FLOAT_EQ(Shared.MenuRowPadding.Left, Base.MenuRowPadding.Left);
	EXPECT_FLOAT_EQ(Shared.ComboButtonStyle.MenuBorderPadding.Left, 6.0f);
	EXPECT_FLOAT_EQ(Shared.ComboButtonStyle.MenuBorderPadding.Bottom, 6.0f);
}
