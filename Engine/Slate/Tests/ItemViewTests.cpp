/*
 * Drives list, tile and tree views in a window from a test driver and checks which items have
 * rows, what is selected and where the view is scrolled. The views are given the address of an
 * item array owned by the test, and their callbacks write to counters and logs beside it. After
 * changing the array or the scroll position, a test asks for a refresh where one is needed and
 * runs a frame, because the view catches up on its tick. Rows are looked up by their text and then
 * clicked or scrolled through the driver, while the keyboard goes through whatever has the focus.
 * List offsets count items, not units, so 26 means that Item26 is at the top.
 */
#include "SlateTestHelpers.h"
#include "Testing/SlateTestDriver.h"
#include "Framework/Application/SlateApplication.h"
#include "Widgets/Views/SListView.h"
#include "Widgets/Views/STileView.h"
#include "Widgets/Views/STreeView.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	using FItem = TSharedPtr<FString>;

	// Turns selection callbacks into short strings such as "Item3 click", so a test can compare
	// the item, the cause and the number of calls at once.
	struct FSelectionLog
	{
		TArray<FString> Calls;
		void Record(FItem Item, ESelectInfo::Type Info)
		{
			const TCHAR* How = Info == ESelectInfo::Direct ? TEXT("direct") : Info == ESelectInfo::OnMouseClick ? TEXT("click") : TEXT("other");
			// The first star goes through the shared pointer and the second gives the string's
			// characters. A null item is logged as a word because dereferencing it would crash.
			Calls.Add(FString::Printf(TEXT("%s %s"), Item.IsValid() ? **Item : TEXT("null"), How));
		}
	};

	// Item N carries the text "ItemN", which the scenes rely on to find rows. Items are shared
	// pointers, so selection and row lookup go by the pointer and not by the text.
	TArray<FItem> MakeItems(int32 Count)
	{
		TArray<FItem> Items;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Items.Add(MakeShared<FString>(FString::Printf(TEXT("Item%d"), Index)));
		}
		return Items;
	}

	// Builds the row for lists and tiles alike. The counter is optional and goes up once per call,
	// so it tells new rows from kept ones. The item must not be null, since its text is read
	// without a check.
	TSharedRef<ITableRow> MakeRow(FItem Item, const TSharedRef<STableViewBase>& Owner, int32* Generated = nullptr)
	{
		if (Generated != nullptr)
		{
			++*Generated;
		}
		// The fixed height makes the row arithmetic independent of the font: a view 100 units high
		// holds exactly 100 / 20 = 5 rows.
		return SNew(STableRow<FItem>, Owner)[SNew(SBox).HeightOverride(20.0f)[SNew(STextBlock).Text(FText::FromString(*Item))]];
	}

	// A list of 50 rows of 20 units in a view 100 units high.
	struct FListScene
	{
		FSlateTestDriver Driver;
		TArray<FItem> Items = MakeItems(50);
		FSelectionLog Log;
		// A running total that is not reduced when rows go away; tests read the growth between two
		// steps.
		int32 Generated = 0;
		int32 DoubleClicks = 0;
		TSharedPtr<SListView<FItem>> List;

		// The view gets the address of Items and the callbacks capture this, so a scene must stay
		// where it was constructed and must not be copied or moved.
		explicit FListScene(ESelectionMode::Type Mode = ESelectionMode::Multi)
		{
			Driver.OpenWindow(SAssignNew(List, SListView<FItem>)
					.ListItemsSource(&Items)
					.SelectionMode(Mode)
					.OnGenerateRow_Lambda([this](FItem Item, const TSharedRef<STableViewBase>& Owner) { return MakeRow(Item, Owner, &Generated); })
					.OnSelectionChanged_Lambda([this](FItem Item, ESelectInfo::Type Info) { Log.Record(Item, Info); })
					.OnMouseButtonDoubleClick_Lambda([this](FItem) { ++DoubleClicks; })
					.OnContextMenuOpening_Lambda([]() -> TSharedPtr<SWidget> { return SNew(STextBlock).Text(FText::FromString(TEXT("Menu"))); }),
				FVector2D(200, 100));
		}
		// Takes a position in the array as it is now, not the number in the text: once the first
		// item is removed, Row(0) looks for "Item1". The result can be null when no widget shows
		// that text.
		TSharedPtr<SWidget> Row(int32 Index) const { return Driver.FindByText(*Items[Index]); }
		// The modifiers stay down in the application until the next call, so a test has to release
		// them with Hold(false, false) before a plain click. Control comes first here, although
		// the key state takes Shift first.
		void Hold(bool bControl, bool bShift) { FSlateApplication::Get().SetModifierKeys(FModifierKeysState(bShift, false, bControl, false, false, false)); }
	};
}

TEST(SlateListView, RefreshKeepsRowsOfRemainingItemsAndDropsTheSelectionOfItemsThatLeft)
{
	FListScene Scene;
	EXPECT_EQ(Scene.Generated, 6) << "five rows fill the view, one more waits below it";
	EXPECT_EQ(Scene.List->GetNumGeneratedChildren(), 6);
	// Holding the row itself lets the test tell a reused widget from a new one made for the same
	// item.
	TSharedPtr<ITableRow> KeptRow = Scene.List->WidgetFromItem(Scene.Items[1]);
	Scene.List->SetItemSelection(Scene.Items[0], true);
	Scene.List->SetItemSelection(Scene.Items[1], true);
	// Drops the calls made by the two selections above, so the log checked later holds only what
	// the refresh caused.
	Scene.Log.Calls.Empty();

	// Item0 leaves and a new item joins the end, so the count stays 50 while the others move up by
	// one. The first six are now Item1 to Item6, and of these only Item6 had no row.
	Scene.Items.RemoveAt(0);
	Scene.Items.Add(MakeShared<FString>(TEXT("New")));
	Scene.List->RequestListRefresh();
	EXPECT_EQ(Scene.Generated, 6) << "nothing is read before the view's next tick";
	Scene.Driver.Frame();
	EXPECT_EQ(Scene.Generated, 7) << "only the item that moved into the window gets a new row";
	// Index 0 now means Item1, whose row must be the same widget as before the refresh.
	EXPECT_EQ(Scene.List->WidgetFromItem(Scene.Items[0]), KeptRow);
	EXPECT_EQ(Scene.List->GetSelectedItems(), TArray<FItem>{ Scene.Items[0] });
	EXPECT_EQ(Scene.Log.Calls, TArray<FString>{ TEXT("Item1 direct") }) << "losing a selected item is a selection change";

	Scene.List->RebuildList();
	Scene.Driver.Frame();
	// The 7 rows made so far plus the 6 around the view, all made again, give 13.
	EXPECT_EQ(Scene.Generated, 13) << "a rebuild makes every row in view again";
	EXPECT_NE(Scene.List->WidgetFromItem(Scene.Items[0]), KeptRow);
}

// Runs the same calls under three selection modes. In Single the second selection replaces the
// first but still notifies, which is why it expects one item and two calls.
TEST(SlateListView, SelectionCallsFollowTheModeAndReportTheFirstSelectedItem)
{
	struct FCase
	{
		ESelectionMode::Type Mode;
		// Indexes into the scene's items, in the order in which GetSelectedItems must return them.
		TArray<int32> ExpectedAfterTwoSelections;
		int32 ExpectedNotifications;
	};
	const FCase Cases[] = {
		{ ESelectionMode::Multi, { 3, 7 }, 2 },
		{ ESelectionMode::Single, { 7 }, 2 },
		{ ESelectionMode::None, {}, 0 },
	};
	for (const FCase& Case : Cases)
	{
		FListScene Scene(Case.Mode);
		Scene.List->SetItemSelection(Scene.Items[3], true);
		Scene.List->SetItemSelection(Scene.Items[7], true, ESelectInfo::OnMouseClick);
		TArray<FItem> Expected;
		for (int32 Index : Case.ExpectedAfterTwoSelections)
		{
			Expected.Add(Scene.Items[Index]);
		}
		EXPECT_EQ(Scene.List->GetSelectedItems(), Expected) << (int32)Case.Mode;
		EXPECT_EQ(Scene.Log.Calls.Num(), Case.ExpectedNotifications) << (int32)Case.Mode;
		if (Case.Mode == ESelectionMode::Multi)
		{
			// The item and the cause come from different calls: Item3 is first in the selection,
			// while the click belongs to selecting Item7.
			EXPECT_EQ(Scene.Log.Calls.Last(), FString(TEXT("Item3 click"))) << "the handler hears the first selected item";
			EXPECT_TRUE(Scene.List->IsItemSelected(Scene.Items[7]));
			EXPECT_EQ(Scene.List->GetNumItemsSelected(), 2);
		}
		Scene.Log.Calls.Empty();
		Scene.List->ClearSelection();
		// The second call finds nothing selected, so the two calls together may add only one
		// notification.
		Scene.List->ClearSelection();
		EXPECT_EQ(Scene.Log.Calls.Num(), Case.Mode == ESelectionMode::None ? 0 : 1) << "clearing an empty selection tells no one";
		Scene.List->SetSelection(Scene.Items[5]);
		EXPECT_EQ(Scene.List->IsItemSelected(Scene.Items[5]), Case.Mode != ESelectionMode::None);
	}
}

TEST(SlateListView, ClicksSelectWithControlAndShiftAndOpenTheContextMenu)
{
	FListScene Scene;
	ASSERT_TRUE(Scene.Driver.Click(Scene.Row(1)));
	Scene.Hold(true, false);
	// The Control click adds Item3 to Item1 and also becomes the start for the Shift click that
	// follows: from 3 back to 0 makes four items, with Item2 included.
	ASSERT_TRUE(Scene.Driver.Click(Scene.Row(3)));
	EXPECT_EQ(Scene.List->GetSelectedItems(), (TArray<FItem>{ Scene.Items[1], Scene.Items[3] }));
	Scene.Hold(false, true);
	ASSERT_TRUE(Scene.Driver.Click(Scene.Row(0)));
	EXPECT_EQ(Scene.List->GetNumItemsSelected(), 4) << "Shift extends from the last item clicked";
	// Without this release Shift would still be down, and the next click would extend the range
	// instead of replacing it.
	Scene.Hold(false, false);
	ASSERT_TRUE(Scene.Driver.Click(Scene.Row(2)));
	EXPECT_EQ(Scene.List->GetSelectedItems(), TArray<FItem>{ Scene.Items[2] }) << "a plain click on one of many selected items keeps only it";
	EXPECT_EQ(Scene.Log.Calls.Last(), FString(TEXT("Item2 click")));

	ASSERT_TRUE(Scene.Driver.RightClick(Scene.Row(4)));
	EXPECT_EQ(Scene.List->GetSelectedItems(), TArray<FItem>{ Scene.Items[4] }) << "a right click selects the unselected item under it";
	EXPECT_TRUE(FSlateApplication::Get().AnyMenusVisible());
	EXPECT_TRUE(Scene.Driver.FindByText(TEXT("Menu")).IsValid());
	// Closes the menu opened by the right click before the next input is sent to the list.
	FSlateApplication::Get().DismissAllMenus();

	ASSERT_TRUE(Scene.Driver.DoubleClick(Scene.Row(4)));
	EXPECT_EQ(Scene.DoubleClicks, 1);
}

TEST(SlateListView, OnlyRowsInViewAreOnScreenAndScrollingMovesThem)
{
	FListScene Scene;
	EXPECT_TRUE(Scene.Row(4).IsValid());
	EXPECT_FALSE(Scene.Driver.Click(Scene.Row(10))) << "a row below the view is not on screen";

	Scene.List->RequestScrollIntoView(Scene.Items[30]);
	Scene.Driver.Frame();
	EXPECT_TRUE(Scene.Driver.Click(Scene.Row(30)));
	// Item30 ends at 31 rows and the view holds 5, so the top is at 31 - 5 = 26.
	EXPECT_NEAR(Scene.List->GetScrollOffset(), 26.0f, 0.01f) << "scrolled just far enough that the row's bottom is the view's bottom";

	// Half an item is scrolled away: the view starts in the middle of Item10. Item9 lies wholly
	// above it and cannot be clicked, even if the view still has a row for it.
	Scene.List->SetScrollOffset(10.5f);
	Scene.Driver.Frame();
	EXPECT_NEAR(Scene.List->GetScrollOffset(), 10.5f, 0.01f);
	EXPECT_FALSE(Scene.Driver.Click(Scene.Row(9)));

	Scene.List->ScrollToBottom();
	Scene.Driver.Frame();
	// 50 items less the 5 that fit give 45.
	EXPECT_NEAR(Scene.List->GetScrollOffset(), 45.0f, 0.01f) << "the offset stops where the last row meets the bottom";
	EXPECT_TRUE(Scene.Driver.Scroll(Scene.Row(47), 1.0f));
	// 32 units are 32 / 20 = 1.6 rows, and a positive notch scrolls up: 45 - 1.6 = 43.4.
	EXPECT_NEAR(Scene.List->GetScrollOffset(), 43.4f, 0.01f) << "a wheel notch scrolls 32 units";
	// At offset 43.4 the top of Item44 is 0.6 rows, or 12 units, below the view's top, so the
	// whole row can be hit.
	EXPECT_TRUE(Scene.Driver.Click(Scene.Row(44)));
	Scene.Hold(true, false);
	EXPECT_FALSE(Scene.Driver.Scroll(Scene.Row(44), 1.0f)) << "Control+wheel is left to the view's parents";
	EXPECT_NEAR(Scene.List->GetScrollOffset(), 43.4f, 0.01f);
	Scene.Hold(false, false);
}

TEST(SlateTileView, TilesWrapToTheWidthAndFollowTheItemSizeAttribute)
{
	FSlateTestDriver Driver;
	TArray<FItem> Items = MakeItems(40);
	// Read by the view through the width callback, so changing this variable is enough to lay the
	// tiles out anew on the next frame.
	float Width = 50.0f;
	TSharedPtr<STileView<FItem>> Tiles;
	Driver.OpenWindow(SAssignNew(Tiles, STileView<FItem>)
			.ListItemsSource(&Items)
			.ItemWidth_Lambda([&Width]() { return Width; })
			.ItemHeight(40.0f)
			.OnGenerateTile_Lambda([](FItem Item, const TSharedRef<STableViewBase>& Owner) { return MakeRow(Item, Owner); }),
		FVector2D(210, 200));
	struct FCase
	{
		float TileWidth;
		int32 PerLine;
		// Expected place of Items[5], counted from zero, relative to the view's top left corner.
		FVector2D FifthTile;
	};
	const FCase Cases[] = { { 50.0f, 4, FVector2D(50.0, 40.0) }, { 100.0f, 2, FVector2D(100.0, 80.0) } };
	for (const FCase& Case : Cases)
	{
		Width = Case.TileWidth;
		Driver.Frame();
		EXPECT_EQ(Tiles->GetNumItemsPerLine(), Case.PerLine);
		TSharedPtr<ITableRow> Fifth = Tiles->WidgetFromItem(Items[5]);
		// Stops here when the tile has no row, since the lines below dereference it.
		ASSERT_TRUE(Fifth.IsValid());
		const FGeometry& Geometry = Fifth->AsWidget()->GetCachedGeometry();
		// Subtracting the view's own position makes the result independent of where the window and
		// the view are placed.
		EXPECT_EQ(Geometry.GetAbsolutePosition() - Tiles->GetCachedGeometry().GetAbsolutePosition(), Case.FifthTile) << Case.TileWidth;
		EXPECT_EQ(Geometry.GetLocalSize(), FVector2D(Case.TileWidth, 40.0)) << Case.TileWidth;
	}
	// The loop left the width at 100, so a line has two tiles and offset 8 puts four lines above
	// the view. Item7 is on the last of those, and Item9 on the first line in view.
	Tiles->SetScrollOffset(8.0f);
	Driver.Frame();
	EXPECT_NEAR(Tiles->GetScrollOffset(), 8.0f, 0.01f) << "tiles scroll by lines; the offset counts the items of the lines above";
	EXPECT_FALSE(Driver.Click(Driver.FindByText(TEXT("Item7")))) << "the lines above the offset are off screen";
	EXPECT_TRUE(Driver.Click(Driver.FindByText(TEXT("Item9"))));
	EXPECT_TRUE(Tiles->IsItemSelected(Items[9]));
}

namespace
{
	struct FNode
	{
		FString Name;
		TArray<TSharedPtr<FNode>> Children;
	};
	using FNodePtr = TSharedPtr<FNode>;

	// Children are built before their parent, so a whole tree can be written as one nested
	// expression. A node without the second argument is a leaf.
	FNodePtr Node(const TCHAR* Name, TArray<FNodePtr> Children = {})
	{
		FNodePtr Made = MakeShared<FNode>();
		Made->Name = Name;
		Made->Children = Children;
		return Made;
	}
}

TEST(SlateTreeView, ExpansionShowsChildrenIndentedAndSurvivesRefreshesWhileTheItemStays)
{
	FSlateTestDriver Driver;
	// Props holds Chairs and Tables, Chairs holds Oak, and Rocks stands alone: two roots, and five
	// nodes in all.
	TArray<FNodePtr> Roots = { Node(TEXT("Props"), { Node(TEXT("Chairs"), { Node(TEXT("Oak")) }), Node(TEXT("Tables")) }), Node(TEXT("Rocks")) };
	TArray<FString> ExpansionLog;
	TSharedPtr<STreeView<FNodePtr>> Tree;
	Driver.OpenWindow(SAssignNew(Tree, STreeView<FNodePtr>)
			.TreeItemsSource(&Roots)
			.SelectionMode(ESelectionMode::Single)
			.OnGetChildren_Lambda([](FNodePtr Item, TArray<FNodePtr>& Out) { Out = Item->Children; })
			.OnExpansionChanged_Lambda([&ExpansionLog](FNodePtr Item, bool bExpanded) { ExpansionLog.Add(Item->Name + (bExpanded ? TEXT("+") : TEXT("-"))); })
			.OnGenerateRow_Lambda([](FNodePtr Item, const TSharedRef<STableViewBase>& Owner) {
				// The content adds no indentation of its own, so the shift to the right checked
				// below comes from the table row.
				return SNew(STableRow<FNodePtr>, Owner)[SNew(STextBlock).Text(FText::FromString(Item->Name))];
			}),
		FVector2D(200, 200));
	// These pointers keep the nodes alive, so the test can still ask about Chairs after it has
	// been taken out of the tree.
	FNodePtr Props = Roots[0], Chairs = Props->Children[0];
	EXPECT_EQ(Tree->GetNumGeneratedChildren(), 2) << "children of collapsed items have no rows";

	Tree->SetItemExpansion(Props, true);
	// Chairs has no row yet, as no frame has run since Props was opened. Expansion is set on the
	// item and does not need one.
	Tree->SetItemExpansion(Chairs, true);
	Driver.Frame();
	EXPECT_EQ(Tree->GetNumGeneratedChildren(), 5);
	TSharedPtr<ITableRow> OakRow = Tree->WidgetFromItem(Chairs->Children[0]);
	ASSERT_TRUE(OakRow.IsValid());
	// Roots are at level 0, Chairs at 1 and Oak at 2.
	EXPECT_EQ(OakRow->GetIndentLevel(), 2);
	EXPECT_GT(Driver.FindByText(TEXT("Oak"))->GetCachedGeometry().GetAbsolutePosition().X, Driver.FindByText(TEXT("Chairs"))->GetCachedGeometry().GetAbsolutePosition().X);
	EXPECT_EQ(ExpansionLog, (TArray<FString>{ TEXT("Props+"), TEXT("Chairs+") }));

	ASSERT_TRUE(Driver.DoubleClick(Driver.FindByText(TEXT("Props"))));
	EXPECT_FALSE(Tree->IsItemExpanded(Props)) << "without a double-click handler the item closes";
	EXPECT_EQ(Tree->GetNumGeneratedChildren(), 2);
	EXPECT_TRUE(Tree->IsItemExpanded(Chairs)) << "an item under a collapsed parent keeps its expansion";
	Tree->SetItemExpansion(Props, true);
	Driver.Frame();
	// Opening Props alone brings back Oak's row too, because Chairs was still expanded.
	EXPECT_EQ(Tree->GetNumGeneratedChildren(), 5);

	// Only the data changes here; the tree learns of it through the refresh request and the frame.
	// Props, Tables and Rocks remain, which gives three rows.
	Props->Children.RemoveAt(0);
	Tree->RequestTreeRefresh();
	Driver.Frame();
	EXPECT_FALSE(Tree->IsItemExpanded(Chairs)) << "an item that left the tree is forgotten";
	EXPECT_EQ(Tree->GetNumGeneratedChildren(), 3);
}

namespace
{
	// A list of 100,000 rows of 20 units in a view 100 units high, counting the rows made and released.
	struct FLargeListScene
	{
		FSlateTestDriver Driver;
		TArray<FItem> Items = MakeItems(100000);
		int32 Generated = 0;
		int32 Released = 0;
		// Weak pointers, so that the log does not itself keep alive the rows whose destruction the
		// test checks.
		TArray<TWeakPtr<ITableRow>> ReleasedRows;
		TSharedPtr<SListView<FItem>> List;

		FLargeListScene()
		{
			Driver.OpenWindow(SAssignNew(List, SListView<FItem>)
					.ListItemsSource(&Items)
					.OnGenerateRow_Lambda([this](FItem Item, const TSharedRef<STableViewBase>& Owner) { return MakeRow(Item, Owner, &Generated); })
					.OnRowReleased_Lambda([this](const TSharedRef<ITableRow>& Row) {
						++Released;
						ReleasedRows.Add(Row);
					}),
				FVector2D(200, 100));
		}
		TSharedPtr<SWidget> Row(int32 Index) const { return Driver.FindByText(*Items[Index]); }
		// Position of the first selected item in the whole array, or INDEX_NONE with nothing
		// selected. It finds the item by its pointer, so it works for items that have no row.
		int32 FirstSelectedIndex() const { return List->GetNumItemsSelected() > 0 ? Items.IndexOfByKey(List->GetSelectedItems()[0]) : INDEX_NONE; }
	};

	// Shift comes first here, the reverse of Hold in the smaller scene. The result can accompany a
	// single key press or be set on the application, where it stays until replaced.
	FModifierKeysState Keys(bool bShift, bool bControl) { return FModifierKeysState(bShift, false, bControl, false, false, false); }
}

TEST(SlateListView, AHundredThousandItemsHaveRowsOnlyAroundTheView)
{
	FLargeListScene Scene;
	EXPECT_EQ(Scene.List->GetNumGeneratedChildren(), 6);
	// Kept weak, so that it expires once nothing else holds the row.
	const TWeakPtr<ITableRow> FirstRow = Scene.List->WidgetFromItem(Scene.Items[0]);

	Scene.List->SetScrollOffset(50000.5f);
	Scene.Driver.Frame();
	// From 50000.5 to 50005.5 the view touches items 50000 to 50005, and 49999 and 50006 are the
	// spare rows around them.
	EXPECT_EQ(Scene.List->GetNumGeneratedChildren(), 8) << "one row above, six in view (the first half scrolled away), one below";
	EXPECT_TRUE(Scene.Row(50003).IsValid());
	EXPECT_FALSE(Scene.List->WidgetFromItem(Scene.Items[0]).IsValid());
	EXPECT_FALSE(FirstRow.IsValid()) << "a row that left the view is released, not kept";
	EXPECT_EQ(Scene.Released, 6);
	for (const TWeakPtr<ITableRow>& Row : Scene.ReleasedRows)
	{
		EXPECT_FALSE(Row.IsValid()) << "the view holds no released row";
	}

	Scene.List->RequestScrollIntoView(Scene.Items[99999]);
	Scene.Driver.Frame();
	// 100,000 items less the five that fit.
	EXPECT_NEAR(Scene.List->GetScrollOffset(), 99995.0f, 0.01f) << "the last row's bottom meets the view's bottom";
	EXPECT_TRUE(Scene.Driver.Click(Scene.Row(99999)));
	Scene.List->SetScrollOffset(1.0e9f);
	Scene.Driver.Frame();
	EXPECT_NEAR(Scene.List->GetScrollOffset(), 99995.0f, 0.01f) << "an offset past the end is pulled back to it";
	// The offset is already at its limit, so the notch changes nothing and is reported as not
	// handled.
	EXPECT_FALSE(Scene.Driver.Scroll(Scene.Row(99998), -1.0f)) << "the wheel does not scroll past the end";
	Scene.List->RequestListRefresh();
	Scene.Driver.Frame();
	// The first two positions alone took 6 + 8 = 14 rows. The bound leaves some slack but fails if
	// rows are made for items passed over on the way.
	EXPECT_LT(Scene.Generated, 40) << "scrolling and refreshing made rows only for what came into view";
}

TEST(SlateListView, ShiftRangesAndKeysSelectAcrossItemsThatHaveNoRow)
{
	FLargeListScene Scene;
	// This click does two jobs: it gives the row the focus, and it sets the start of the Shift
	// range used after scrolling.
	ASSERT_TRUE(Scene.Driver.Click(Scene.Row(2)));
	EXPECT_EQ(FSlateApplication::Get().GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(Scene.List->WidgetFromItem(Scene.Items[2])->AsWidget())) << "the click focuses the row";
	Scene.List->SetScrollOffset(60000.0f);
	Scene.Driver.Frame();
	EXPECT_EQ(FSlateApplication::Get().GetKeyboardFocusedWidget(), StaticCastSharedPtr<SWidget>(Scene.List)) << "the row scrolled away, the view holds the focus";
	FSlateApplication::Get().SetModifierKeys(Keys(true, false));
	ASSERT_TRUE(Scene.Driver.Click(Scene.Row(60001)));
	FSlateApplication::Get().SetModifierKeys(Keys(false, false));
	// Items 2 to 60001, both ends included, make 60,000.
	EXPECT_EQ(Scene.List->GetNumItemsSelected(), 60000) << "Shift selects the whole range, rows or not";

	// The clicked row has the keyboard focus; the keys reach the view through it.
	EXPECT_TRUE(Scene.Driver.PressKey(EKeys::Down));
	// Navigation goes on from the item clicked last, 60001, and replaces the large selection.
	// Otherwise the first selected index would still be 2.
	EXPECT_EQ(Scene.FirstSelectedIndex(), 60002);
	EXPECT_TRUE(Scene.Driver.PressKey(EKeys::PageDown));
	EXPECT_EQ(Scene.FirstSelectedIndex(), 60007) << "a page is the five rows the view holds";
	EXPECT_TRUE(Scene.Driver.PressKey(EKeys::End));
	EXPECT_EQ(Scene.FirstSelectedIndex(), 99999);
	EXPECT_NEAR(Scene.List->GetScrollOffset(), 99995.0f, 0.01f) << "navigation scrolls the item into view";
	// The modifiers go with this one key press, so there is nothing to release afterwards. The
	// range runs from 99999 up to 99998.
	EXPECT_TRUE(Scene.Driver.PressKey(EKeys::Up, Keys(true, false)));
	EXPECT_EQ(Scene.List->GetNumItemsSelected(), 2) << "Shift extends from where the range started";
	EXPECT_TRUE(Scene.Driver.PressKey(EKeys::Home));
	EXPECT_EQ(Scene.FirstSelectedIndex(), 0);
	EXPECT_NEAR(Scene.List->GetScrollOffset(), 0.0f, 0.01f);
	EXPECT_TRUE(Scene.Driver.PressKey(EKeys::A, Keys(false, true)));
	EXPECT_EQ(Scene.List->GetNumItemsSelected(), 100000);
	EXPECT_TRUE(Scene.Driver.PressKey(EKeys::Down));
	// Selecting everything did not move the keyboard position, which Home had left at 0, so Down
	// goes to 1. It also shows that the full selection was replaced.
	EXPECT_EQ(Scene.FirstSelectedIndex(), 1) << "navigation goes on from where the keys left it";
}

TEST(SlateTileView, TilesOfAHundredThousandItemsAreMadeByTheLinesInView)
{
	FSlateTestDriver Driver;
	TArray<FItem> Items = MakeItems(100000);
	int32 Generated = 0;
	TSharedPtr<STileView<FItem>> Tiles;
	Driver.OpenWindow(SAssignNew(Tiles, STileView<FItem>)
			.ListItemsSource(&Items)
			.ItemWidth(50.0f)
			.ItemHeight(40.0f)
			.OnGenerateTile_Lambda([&Generated](FItem Item, const TSharedRef<STableViewBase>& Owner) { return MakeRow(Item, Owner, &Generated); }),
		FVector2D(210, 200));
	// 200 / 40 = 5 lines and 210 / 50 gives 4 whole tiles, so (5 + 1) * 4 = 24.
	EXPECT_EQ(Tiles->GetNumGeneratedChildren(), 24) << "five lines of four in view, one line below";

	EXPECT_TRUE(Driver.Scroll(Driver.FindByText(TEXT("Item5")), -10.0f));
	// 320 / 40 = 8 lines of four tiles, hence 32. The offset counts items here as well, although
	// scrolling goes by lines.
	EXPECT_NEAR(Tiles->GetScrollOffset(), 32.0f, 0.01f) << "ten notches of 32 units are eight lines of 40";
	// Away from the top there is also a spare line above: (1 + 5 + 1) * 4 = 28.
	EXPECT_EQ(Tiles->GetNumGeneratedChildren(), 28);
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Item33"))));
	EXPECT_TRUE(Driver.PressKey(EKeys::Down));
	EXPECT_TRUE(Tiles->IsItemSelected(Items[37])) << "Down moves one line of four";
	EXPECT_TRUE(Driver.PressKey(EKeys::Right));
	EXPECT_TRUE(Tiles->IsItemSelected(Items[38]));
	EXPECT_TRUE(Driver.PressKey(EKeys::End));
	EXPECT_TRUE(Tiles->IsItemSelected(Items[99999]));
	// 25,000 - 5 = 24,995 lines above, times four tiles.
	EXPECT_NEAR(Tiles->GetScrollOffset(), 99980.0f, 0.01f) << "the last line at the bottom: 25,000 lines less the five in view";
	EXPECT_TRUE(Driver.FindByText(TEXT("Item99999")).IsValid());
	EXPECT_LT(Generated, 100);
}
