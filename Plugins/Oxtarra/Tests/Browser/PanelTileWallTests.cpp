/*
 * Checks the tile wall's sizes and the category navigation around it. The navigation tests build a
 * small category tree and breadcrumb box into an open panel, then drive it by tree selections,
 * jumps and back or forward steps. A tree selection runs the panel's handler, which sets the
 * filter's category and records it in the history; going back also moves the tree's selection,
 * which runs that handler again, so recording the current category must add nothing. History,
 * index, filter and tree selection are compared after each path.
 */
#include "PanelTestSupport.h"

#include "Widgets/Layout/SBorder.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STreeView.h"

namespace
{
	// The display name is the whole path, so the child of B reads "B/Deep". The item for all
	// categories is told by bIsAll, not by its path: selecting it gives the filter "__ALL__".
	FZellvaneCategoryItemPtr MakeCategoryNode(const FString& Path, bool bIsAll = false)
	{
		FZellvaneCategoryItemPtr Item = MakeShared<FZellvaneCategoryItem>();
		Item->FullPath = Path;
		Item->DisplayName = Path;
		Item->bIsAll = bIsAll;
		return Item;
	}
}

// A panel with a category tree of "全部", A, B and C (B holds B/Deep) and an empty breadcrumb box, as the drawer
// and the toolbar would give it.
class FZellvaneCategoryHistoryTest : public FZellvanePanelTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelTest::SetUp();
		OpenPanel(true);
		All = MakeCategoryNode(TEXT("全部"), true);
		A = MakeCategoryNode(TEXT("A"));
		B = MakeCategoryNode(TEXT("B"));
		C = MakeCategoryNode(TEXT("C"));
		Deep = MakeCategoryNode(TEXT("B/Deep"));
		B->Children.Add(Deep);
		// The null root stands between the first item and the others, so a search through the
		// roots has to step over it to reach A, B or C.
		Panel->CategoryRootItems = {All, nullptr, A, B, C};
		// The tree keeps a pointer to CategoryRootItems, so that array has to stay in place as
		// long as the tree uses it; both are members of the panel.
		Panel->CategoryTree = SNew(STreeView<FZellvaneCategoryItemPtr>)
			.TreeItemsSource(&Panel->CategoryRootItems)
			.OnGenerateRow_Lambda([](FZellvaneCategoryItemPtr Item, const TSharedRef<STableViewBase>& Owner)
			{
				return SNew(STableRow<FZellvaneCategoryItemPtr>, Owner)[SNew(STextBlock).Text(FText::FromString(Item->DisplayName))];
			})
			.OnGetChildren(Panel.Get(), &SZellvaneBrowser::OnGetCategoryChildren)
			.OnSelectionChanged(Panel.Get(), &SZellvaneBrowser::OnCategorySelectionChanged);
		Panel->BreadcrumbBox = SNew(SHorizontalBox);
		// Fills the new box. The back and forward buttons become its children 0 and 1, which
		// IsBackEnabled and IsForwardEnabled read by position.
		Panel->RebuildBreadcrumbs();
	}

	void ClickInTree(const FZellvaneCategoryItemPtr& Item)
	{
		// No mouse event is sent: SetSelection itself calls the tree's selection handler, with the
		// select info a click would have.
		Panel->CategoryTree->SetSelection(Item, ESelectInfo::OnMouseClick);
	}

	FZellvaneCategoryItemPtr TreeSelection() const
	{
		const TArray<FZellvaneCategoryItemPtr> Selected = Panel->CategoryTree->GetSelectedItems();
		// Null for no selection and for several, so a comparison with an expected item fails in
		// both cases.
		return Selected.Num() == 1 ? Selected[0] : nullptr;
	}

	bool IsBackEnabled() const { return Panel->BreadcrumbBox->GetChildren()->GetChildAt(0)->IsEnabled(); }
	bool IsForwardEnabled() const { return Panel->BreadcrumbBox->GetChildren()->GetChildAt(1)->IsEnabled(); }

	FZellvaneCategoryItemPtr All, A, B, C, Deep;
};

TEST_F(FZellvanePanelTest, TileItemsFollowTheZoomTable)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	// Each row is tile size, width and height. Width is the size plus 8 and height the size plus
	// 53: level 0 gives 72, 80 and 125, level 5 gives 148, 156 and 201.
	const float Expected[][3] = {{72, 80, 125}, {88, 96, 141}, {104, 112, 157}, {120, 128, 173}, {132, 140, 185}, {148, 156, 201}};
	for (int32 Level = 0; Level < 6; ++Level)
	{
		Browser->SetTileSizeIndex(Level);
		EXPECT_EQ(Browser->TileSize, Expected[Level][0]) << "level " << Level;
		EXPECT_EQ(Browser->GetTileWidth(), Expected[Level][1]) << "level " << Level;
		EXPECT_EQ(Browser->GetTileHeight(), Expected[Level][2]) << "level " << Level;
	}
	// Set directly, as the smallest level is 72. Without the name line the height is the size plus
	// 9, so 40 gives 49 rather than 93.
	Browser->TileSize = 40.0f;
	EXPECT_EQ(Browser->GetTileHeight(), 49.0f) << "a tile below 48 px has no name line";
}

TEST_F(FZellvanePanelTest, TheChipStripIsCollapsedAndEmptyWithoutFilters)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	ASSERT_TRUE(Browser->FilterChipStrip.IsValid());
	ASSERT_TRUE(Browser->FilterChipBox.IsValid());
	EXPECT_EQ(Browser->FilterChipStrip->GetVisibility(), EVisibility::Collapsed);
	EXPECT_EQ(Browser->FilterChipBox->NumSlots(), 0);
	// RegionSize returns -1 for a tag it cannot find, which is outside the 0.5 tolerance, so a
	// missing strip fails here too.
	EXPECT_NEAR(RegionSize(TEXT("Zellvane.FilterChipStrip")).Y, 0.0, 0.5) << "it takes no height";
}

TEST_F(FZellvaneCategoryHistoryTest, AFreshPanelHasNeitherBackNorForward)
{
	EXPECT_EQ(Panel->CategoryHistory.Num(), 0);
	EXPECT_EQ(Panel->CategoryHistoryIndex, -1);
	EXPECT_FALSE(IsBackEnabled());
	EXPECT_FALSE(IsForwardEnabled());
	// With an empty history and index -1 both steps must leave the filter as it is.
	Panel->GoBackInCategoryHistory();
	Panel->GoForwardInCategoryHistory();
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("__ALL__"));
}

TEST_F(FZellvaneCategoryHistoryTest, BackRestoresTheTreeAndForwardLeavesIt)
{
	ClickInTree(A);
	ClickInTree(B);
	EXPECT_EQ(Panel->CategoryHistory, (TArray<FString>{TEXT("A"), TEXT("B")}));
	EXPECT_EQ(Panel->CategoryHistoryIndex, 1);
	EXPECT_TRUE(IsBackEnabled());
	EXPECT_FALSE(IsForwardEnabled());

	// The index goes from 1 to 0 and the tree is set to A, whose handler records A once more.
	// Since A is the current entry by then, B stays ahead and can be reached by going forward.
	Panel->GoBackInCategoryHistory();
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("A"));
	EXPECT_EQ(TreeSelection(), A);
	EXPECT_EQ(Panel->CategoryHistory.Num(), 2) << "the tree's own handler found A already current";
	EXPECT_EQ(Panel->CategoryHistoryIndex, 0);
	EXPECT_TRUE(IsForwardEnabled());

	Panel->GoForwardInCategoryHistory();
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("B"));
	EXPECT_EQ(TreeSelection(), A) << "forward leaves the tree where it was";
	EXPECT_EQ(Panel->CategoryHistoryIndex, 1);
}

TEST_F(FZellvaneCategoryHistoryTest, ANewCategoryAfterBackDropsWhatWasAhead)
{
	ClickInTree(A);
	ClickInTree(B);
	Panel->GoBackInCategoryHistory();
	// Going back left the history at A, B with index 0. Recording C cuts off everything after the
	// index and appends, which gives A, C and index 1.
	ClickInTree(C);
	EXPECT_EQ(Panel->CategoryHistory, (TArray<FString>{TEXT("A"), TEXT("C")}));
	EXPECT_EQ(Panel->CategoryHistoryIndex, 1);
	EXPECT_FALSE(IsForwardEnabled());
}

TEST_F(FZellvaneCategoryHistoryTest, RecordingTheCurrentCategoryAgainAddsNothing)
{
	const TPair<FString, FString> Cases[] = {
		{TEXT("Props/Rocks"), TEXT("props/ROCKS")},
		{TEXT(""), TEXT("__all__")},
		{TEXT("__ALL__"), TEXT("")},
	};
	for (const TPair<FString, FString>& Case : Cases)
	{
		// The list and the index are reset together; an index left at 0 would point into an empty
		// list.
		Panel->CategoryHistory.Reset();
		Panel->CategoryHistoryIndex = -1;
		Panel->PushCategoryHistory(Case.Key);
		Panel->PushCategoryHistory(Case.Value);
		EXPECT_EQ(Panel->CategoryHistory.Num(), 1) << TCHAR_TO_UTF8(*Case.Key) << " then " << TCHAR_TO_UTF8(*Case.Value);
	}
	EXPECT_EQ(Panel->CategoryHistory, (TArray<FString>{TEXT("__ALL__")})) << "the empty path is recorded as all categories";
}

TEST_F(FZellvaneCategoryHistoryTest, SixtyFiveCategoriesKeepTheLastSixtyFour)
{
	// Records C0 to C64. The 65th push goes over the limit of 64 and drops C0, so C1 moves to the
	// front and index 63 is C64.
	for (int32 Index = 0; Index < 65; ++Index)
	{
		Panel->PushCategoryHistory(FString::Printf(TEXT("C%d"), Index));
	}
	EXPECT_EQ(Panel->CategoryHistory.Num(), 64);
	EXPECT_EQ(Panel->CategoryHistory[0], TEXT("C1"));
	EXPECT_EQ(Panel->CategoryHistoryIndex, 63);
}

TEST_F(FZellvaneCategoryHistoryTest, BackToACategoryGoneFromTheTreeStillFiltersOnIt)
{
	// Recorded directly because no tree item has this path. The click makes the history Gone, A,
	// and going back finds nothing to select in the tree but still sets the filter.
	Panel->PushCategoryHistory(TEXT("Gone"));
	ClickInTree(A);
	Panel->GoBackInCategoryHistory();
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("Gone"));
	EXPECT_EQ(TreeSelection(), A) << "the tree's selection is not changed";
}

TEST_F(FZellvaneCategoryHistoryTest, JumpsFindTheirTreeItemInAnyLetterCase)
{
	Panel->JumpToCategory(TEXT("b/deep"));
	EXPECT_EQ(TreeSelection(), Deep) << "children are searched after their parent";
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("B/Deep")) << "the tree's handler takes the item's path";
	// An empty path means all categories and selects the item flagged bIsAll. Each of the two
	// jumps leaves one history entry, although the tree's handler runs as well.
	Panel->JumpToCategory(FString());
	EXPECT_EQ(TreeSelection(), All);
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("__ALL__"));
	EXPECT_EQ(Panel->CategoryHistory, (TArray<FString>{TEXT("B/Deep"), TEXT("__ALL__")}));
}

TEST_F(FZellvaneCategoryHistoryTest, BreadcrumbsShowTheLibraryAndOneButtonPerSegment)
{
	// "B/Deep" has two segments, each with a separator and a button: 2 arrows + 1 library + 2 * 2
	// = 7. All categories add none, which leaves 3.
	ClickInTree(Deep);
	FChildren* Crumbs = Panel->BreadcrumbBox->GetChildren();
	ASSERT_EQ(Crumbs->Num(), 7) << "back, forward, the library, then a separator before B and before Deep";
	EXPECT_EQ(FSlateTestDriver::GetWidgetText(Crumbs->GetChildAt(2)), TEXT("Test"));
	// Moves the selection away from Deep, so the jump to B starts from another root.
	ClickInTree(A);
	Panel->JumpToCategory(TEXT("B"));
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("B"));
	ClickInTree(All);
	EXPECT_EQ(Panel->BreadcrumbBox->GetChildren()->Num(), 3) << "all categories have no segment";
}
