/*
 * Checks the type and tag sections of the filter menu: their order, their lines of three cells,
 * their messages and what a click on a cell does. Libraries are written to disk, because the
 * sections take their names from the manager's entries and not from the panel's list. A toggle
 * changes the filter state, runs the filter and rebuilds the section, so check boxes have to be
 * looked up again after each click. The sort flag is global and orders both sections.
 */
#include "FilterMenuTestSupport.h"

#include "Framework/Application/SlateApplication.h"
#include "Input/Events.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SToolTip.h"

namespace
{
	FFixtureEntry OfClass(const TCHAR* Name, const TCHAR* Class, TArray<FString> Tags = {}, bool bFavorite = false)
	{
		return {Name, TEXT("Props"), MoveTemp(Tags), Class, TEXT("Alpha"), TEXT("5.3"), bFavorite};
	}

	// The check box of the cell or row whose name is Name.
	TSharedPtr<SCheckBox> CheckBoxOf(const TSharedPtr<SVerticalBox>& Section, const FString& Name)
	{
		// A section is a column of lines, and a line holds up to three cells, so the search goes
		// two levels down.
		FChildren* Lines = Section->GetChildren();
		for (int32 Line = 0; Line < Lines->Num(); ++Line)
		{
			FChildren* Cells = Lines->GetChildAt(Line)->GetChildren();
			for (int32 Cell = 0; Cells != nullptr && Cell < Cells->Num(); ++Cell)
			{
				const TSharedRef<SWidget> Widget = Cells->GetChildAt(Cell);
				TArray<FString> Texts;
				CollectWidgetTexts(Widget, Texts);
				// The name is the first text in a cell and the count the second, so only the first
				// is compared.
				if (Texts.Num() > 0 && Texts[0] == Name)
				{
					// A type cell is the row itself; a tag row wraps it in a border.
					const TSharedRef<SWidget> Row = Widget->GetType() == FName(TEXT("SBorder")) ? Widget->GetChildren()->GetChildAt(0) : Widget;
					// The box has to be the first child of the row, as the cast does not check the
					// widget's type.
					return StaticCastSharedRef<SCheckBox>(Row->GetChildren()->GetChildAt(0));
				}
			}
		}
		// Without a cell of that name the result is null, so a caller that reads the box directly
		// needs the name to be there.
		return nullptr;
	}

	// A widget without a tool tip gives an empty text; one that has a tool tip must use the
	// standard Slate class, since the cast is unchecked.
	FString ToolTipOf(const TSharedPtr<SWidget>& Widget)
	{
		const TSharedPtr<IToolTip> ToolTip = Widget->GetToolTip();
		return ToolTip.IsValid() ? StaticCastSharedPtr<SToolTip>(ToolTip)->GetTextTooltip().ToString() : FString();
	}

	// Builds a press for calling a mouse handler directly, with the button both held down and
	// named as the cause of the event.
	FPointerEvent PressOf(const FKey& Button)
	{
		return FPointerEvent(FVector2D(1.0, 1.0), FVector2D(1.0, 1.0), TSet<FKey>({Button}), Button, 0.0f, FModifierKeysState());
	}
}

TEST_F(FFilterMenuTest, TypeSectionListsEveryClassInNameOrCountOrder)
{
	TArray<FFixtureEntry> Entries;
	for (int32 Index = 0; Index < 35; ++Index)
	{
		// Static Mesh gets 30 entries and Material 5, so name order and count order are opposite
		// and a section that ignored the flag would fail.
		Entries.Add(OfClass(StoredName(FString::Printf(TEXT("E%02d"), Index)), Index < 30 ? TEXT("StaticMesh") : TEXT("Material")));
	}
	Entries.Add(OfClass(TEXT("NoClass"), TEXT("")));
	WriteLibrary(Entries);
	OpenPanel(true);
	Panel->BuildFilterMenu();
	Panel->RebuildTypeFilterList();
	EXPECT_EQ(SectionLines(Panel->TypeFilterListBox), FString(TEXT("Material Static Mesh"))) << "by name; no cell for the entry without class";
	// Despite its name, the flag also decides the order of types. It outlives the panel, and the
	// fixture's TearDown sets it back to true.
	GSortTagsAlphabetically = false;
	Panel->RebuildTypeFilterList();
	EXPECT_EQ(SectionLines(Panel->TypeFilterListBox), FString(TEXT("Static Mesh Material"))) << "by library count";
	EXPECT_EQ(JoinedWidgetTexts(Panel->TypeFilterListBox.ToSharedRef()), FString(TEXT("Static Mesh | (30) | Material | (5)")));
}

TEST_F(FFilterMenuTest, TypeSectionWithFourClassesAndWithNone)
{
	OpenPanel(true);
	Panel->BuildFilterMenu();
	Panel->RebuildTypeFilterList();
	// Square brackets mark a line that is not a row of cells, here the message of the empty
	// section.
	EXPECT_EQ(SectionLines(Panel->TypeFilterListBox), FString(TEXT("[（还没有类型）]")));

	WriteLibrary({OfClass(TEXT("A"), TEXT("StaticMesh")), OfClass(TEXT("B"), TEXT("Material")), OfClass(TEXT("C"), TEXT("Texture2D")),
		OfClass(TEXT("D"), TEXT("Blueprint"))});
	Panel->RebuildTypeFilterList();
	// Cells are joined by a space, so "Static Mesh" is one cell: three fill the first line and the
	// fourth class starts a second.
	EXPECT_EQ(SectionLines(Panel->TypeFilterListBox), FString(TEXT("Blueprint Material Static Mesh / Texture")));
}

TEST_F(FFilterMenuTest, TagSectionOrderLinesAndTheClassicLayoutsHeader)
{
	// Tag A is on five entries, c on three and b on one, which puts c and b in a different order
	// by count than by name.
	WriteLibrary({OfClass(TEXT("A1"), TEXT("StaticMesh"), {TEXT("A")}), OfClass(TEXT("A2"), TEXT("StaticMesh"), {TEXT("A")}),
		OfClass(TEXT("A3"), TEXT("StaticMesh"), {TEXT("A"), TEXT("c")}), OfClass(TEXT("A4"), TEXT("StaticMesh"), {TEXT("A"), TEXT("c")}),
		OfClass(TEXT("A5"), TEXT("StaticMesh"), {TEXT("A"), TEXT("c"), TEXT("b")})});
	OpenPanel(true);
	Panel->BuildFilterMenu();
	Panel->RebuildFilterMenuTagSection();
	EXPECT_EQ(SectionLines(Panel->TagFilterListBox), FString(TEXT("A b c"))) << "by name ignoring case";
	GSortTagsAlphabetically = false;
	Panel->RebuildFilterMenuTagSection();
	EXPECT_EQ(SectionLines(Panel->TagFilterListBox), FString(TEXT("A c b"))) << "by library counts 5, 3, 1";

	// The layout flag is read at each rebuild, so one panel can show both. The classic layout adds
	// a header line with the number of tags, 3 here.
	Panel->bNextLayout = false;
	GSortTagsAlphabetically = true;
	Panel->RebuildFilterMenuTagSection();
	EXPECT_EQ(SectionLines(Panel->TagFilterListBox), FString(TEXT("[我的标签  (3)] / A b c")));
}

TEST_F(FFilterMenuTest, SevenTagsFillThreeLinesAndAnEmptyLibraryShowsItsLayoutsMessage)
{
	OpenPanel(false);
	Panel->BuildFilterMenu();
	Panel->RebuildFilterMenuTagSection();
	EXPECT_EQ(SectionLines(Panel->TagFilterListBox), FString(TEXT("[我的标签  (0)] / [（还没有标签）]"))) << "classic layout";
	// The same empty library now gives no line at all, neither header nor message.
	Panel->bNextLayout = true;
	Panel->RebuildFilterMenuTagSection();
	EXPECT_EQ(Panel->TagFilterListBox->NumSlots(), 0) << "the docked layout shows no message";

	WriteLibrary({OfClass(TEXT("E"), TEXT("StaticMesh"), {TEXT("t1"), TEXT("t2"), TEXT("t3"), TEXT("t4"), TEXT("t5"), TEXT("t6"), TEXT("t7")})});
	Panel->RebuildFilterMenuTagSection();
	// Seven tags fill lines of 3, 3 and 1.
	EXPECT_EQ(SectionLines(Panel->TagFilterListBox), FString(TEXT("t1 t2 t3 / t4 t5 t6 / t7")));
}

TEST_F(FFilterMenuTest, TickingATypeCellFiltersAddsAChipAndComesBackChecked)
{
	WriteLibrary({OfClass(TEXT("Mesh"), TEXT("StaticMesh")), OfClass(TEXT("Mat"), TEXT("Material")), OfClass(TEXT("Tex"), TEXT("Texture2D"))});
	OpenPanelWithMenu(true);
	ASSERT_TRUE(Driver->Click(CheckBoxOf(Panel->TypeFilterListBox, TEXT("Static Mesh"))));
	EXPECT_TRUE(Panel->FilterState.TypeFilter.Contains(TEXT("StaticMesh")));
	EXPECT_EQ(Panel->GetFilterButtonText().ToString(), FString(TEXT("筛选 · 1")));
	EXPECT_EQ(ChipTexts(), FString(TEXT("类型 Static Mesh  × | 清除全部")));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 1);
	EXPECT_EQ(SectionLines(Panel->TypeFilterListBox), FString(TEXT("Material Static Mesh Texture"))) << "rebuilt in the same order";
	// The click replaced the cells. The old box is no longer in the section, so the new one is
	// looked up by name.
	const TSharedPtr<SCheckBox> Rebuilt = CheckBoxOf(Panel->TypeFilterListBox, TEXT("Static Mesh"));
	EXPECT_TRUE(Rebuilt->IsChecked()) << "the new cell comes back checked";
	EXPECT_EQ(ToolTipOf(Rebuilt), FString(TEXT("Static Mesh  （1 个此类型素材）")));

	// The rebuilt cell needs a frame to get its place before it can be clicked.
	Driver->Frame();
	ASSERT_TRUE(Driver->Click(Rebuilt));
	EXPECT_EQ(Panel->FilterState.TypeFilter.Num(), 0);
	EXPECT_EQ(Panel->GetFilterButtonText().ToString(), FString(TEXT("筛选")));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 3);
	EXPECT_FALSE(Panel->FilterChipStrip->GetVisibility().IsVisible());
}

TEST_F(FFilterMenuTest, TagRowsToggleTheTagFilterAndCountZeroForTagsNoEntryLeftCarries)
{
	WriteLibrary({OfClass(TEXT("Rock"), TEXT("StaticMesh"), {TEXT("Stone")}, true), OfClass(TEXT("Tree"), TEXT("StaticMesh"), {TEXT("Wood")})});
	OpenPanelWithMenu(true);
	// Only Rock is a favourite. Wood keeps its row with a count of 0, as the rows come from the
	// library and the counts from the filtered entries.
	Panel->OnFavoritesOnlyCheckStateChanged(ECheckBoxState::Checked);
	Driver->Frame();
	EXPECT_EQ(JoinedWidgetTexts(Panel->TagFilterListBox.ToSharedRef()), FString(TEXT("Stone | (1) | Wood | (0)")));
	const TSharedPtr<SCheckBox> Wood = CheckBoxOf(Panel->TagFilterListBox, TEXT("Wood"));
	EXPECT_EQ(ToolTipOf(Wood), FString(TEXT("Wood  （0 个素材）\n左键：筛选 —— 右键：改名 / 合并 / 删除")));

	ASSERT_TRUE(Driver->Click(Wood));
	// String lookups ignore letter case here, so the lower-case name finds the stored Wood.
	EXPECT_TRUE(Panel->FilterState.TagFilter.Contains(TEXT("wood")));
	// The ticked tag and favourites-only count as one each, hence 2.
	EXPECT_EQ(Panel->GetFilterButtonText().ToString(), FString(TEXT("筛选 · 2")));
	EXPECT_EQ(ChipTexts(), FString(TEXT("标签 Wood  × | 只看收藏  × | 清除全部")));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 0) << "no favourite carries Wood";
	// The toggle rebuilt the tag panel, and with it this section: the row is a new one.
	Driver->Frame();
	ASSERT_TRUE(Driver->Click(CheckBoxOf(Panel->TagFilterListBox, TEXT("Wood"))));
	EXPECT_EQ(Panel->FilterState.TagFilter.Num(), 0);
	EXPECT_EQ(Panel->GetFilterButtonText().ToString(), FString(TEXT("筛选 · 1")));
}

TEST_F(FFilterMenuTest, OnlyTheRightButtonOnATagRowIsTaken)
{
	WriteLibrary({OfClass(TEXT("Rock"), TEXT("StaticMesh"), {TEXT("Stone")})});
	OpenPanelWithMenu(true);
	// A handled reply takes the press. The left press has to stay unhandled so that it can go on
	// to the check box and toggle it.
	EXPECT_TRUE(Panel->OnTagRowMouseButtonDown(FGeometry(), PressOf(EKeys::RightMouseButton), TEXT("Stone")).IsEventHandled());
	EXPECT_FALSE(Panel->OnTagRowMouseButtonDown(FGeometry(), PressOf(EKeys::LeftMouseButton), TEXT("Stone")).IsEventHandled());
	ASSERT_TRUE(Driver->RightClick(CheckBoxOf(Panel->TagFilterListBox, TEXT("Stone"))));
	EXPECT_EQ(Panel->FilterState.TagFilter.Num(), 0) << "a right click leaves the box alone";
	EXPECT_TRUE(FSlateApplication::Get().AnyMenusVisible()) << "it opens the tag's menu";
	// The tag's menu is closed first, as an open menu would come between the next click and the
	// panel.
	FSlateApplication::Get().DismissAllMenus();
	// This click lands on the name's text and not on the box, and must leave the filter as it is.
	ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("Stone"))));
	EXPECT_EQ(Panel->FilterState.TagFilter.Num(), 0) << "the name is not part of the box";
}

TEST_F(FFilterMenuTest, StandAloneTagSectionAndTypeButtonCaption)
{
	OpenPanel(true);
	EXPECT_EQ(JoinedWidgetTexts(Panel->MakeTagFilterSection()), FString(TEXT("我的标签  (0) | （还没有标签）")));
	WriteLibrary({OfClass(TEXT("Rock"), TEXT("StaticMesh"), {TEXT("Stone")})});
	// The header counts one tag in the library, while Stone's own number is 0: the test has run no
	// filter since writing the library.
	EXPECT_EQ(JoinedWidgetTexts(Panel->MakeTagFilterSection()), FString(TEXT("我的标签  (1) | Stone | (0)")));

	EXPECT_EQ(Panel->GetTypeFilterButtonText().ToString(), FString(TEXT("类型")));
	// This caption counts chosen types alone and has no number when none is chosen.
	Panel->FilterState.TypeFilter = {TEXT("StaticMesh"), TEXT("Material")};
	EXPECT_EQ(Panel->GetTypeFilterButtonText().ToString(), FString(TEXT("类型 (2)")));
}
