/*
 * Tests the category row widget alone, without the browser panel. MakeRow builds a row and binds
 * its delegates to the shared Recorder; the tests then call the row's drag handlers directly with
 * hand-made events. What the row passes on arrives in Recorder as strings, while hover state,
 * border brush and label text are read from the row. The fixture supplies the style and the owning
 * tree view that the rows are built with.
 */
#include "CategoryTestSupport.h"
#include "ZellvaneStyle.h"

#include "Testing/SlateTestDriver.h"

class FCategoryRowTest : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		Driver = MakeUnique<FSlateTestDriver>();
		FZellvaneStyle::Initialize();
		// The tree view serves only as the owner a table row must be constructed with; Items stays
		// empty, so it generates no rows itself.
		Owner = SNew(STreeView<FZellvaneCategoryItemPtr>).TreeItemsSource(&Items);
	}

	// Undoes SetUp in reverse, so that the tree view is let go while the style still exists and
	// the driver goes after both.
	void TearDown() override
	{
		Owner.Reset();
		FZellvaneStyle::Shutdown();
		Driver.Reset();
		FOxtarraTestEnvironment::TearDown();
	}

	// Item may be null, for a row without an item. Rows made in one test share the Recorder, which
	// is why the recorded strings name the target of a drop.
	TSharedRef<SZellvaneCategoryRow> MakeRow(const FZellvaneCategoryItemPtr& Item)
	{
		TSharedRef<SZellvaneCategoryRow> Row = SNew(SZellvaneCategoryRow, Owner.ToSharedRef()).Item(Item).bNextLayout(true);
		Recorder.Bind(*Row);
		return Row;
	}

	// Geometry and pointer data are left at their defaults in these tests, so the outcome depends
	// on the operation and the row's item alone.
	static FDragDropEvent Event(const TSharedRef<FDragDropOperation>& Operation) { return FDragDropEvent(FPointerEvent(), Operation); }

	TUniquePtr<FSlateTestDriver> Driver;
	// The tree view keeps a pointer to this array, so the array is declared before Owner and
	// outlives it.
	TArray<FZellvaneCategoryItemPtr> Items;
	TSharedPtr<STreeView<FZellvaneCategoryItemPtr>> Owner;
	FCategoryDropRecorder Recorder;
};

// The row's answers have to agree for a given drag: CanAcceptDrop, the hover flag set on enter,
// and whether drag-over and drop are handled. Otherwise a row could light up for a drop it then
// ignores.
TEST_F(FCategoryRowTest, AcceptanceOfEveryKindOfDragOnEveryKindOfRow)
{
	const TSharedRef<FDragDropOperation> Props = MakeCategoryOp(TEXT("Props"));
	const TSharedRef<FDragDropOperation> Tile = MakeTileOp({MakeAssetRecord(TEXT("/Game/SM_Rock"), TEXT("SM_Rock"))}, nullptr);
	const TSharedRef<FDragDropOperation> Assets = MakeAssetOp({MakeAssetRecord(TEXT("/Game/SM_Rock"), TEXT("SM_Rock"))});
	const TSharedRef<FDragDropOperation> Unknown = MakeShared<FUnknownDragDropOp>();
	const TSharedRef<FDragDropOperation> EmptyCategory = MakeCategoryOp(TEXT(""));
	struct FCase
	{
		const char* What;
		FZellvaneCategoryItemPtr Item;
		TSharedRef<FDragDropOperation> Operation;
		bool bAccepted;
	};
	const FZellvaneCategoryItemPtr All = MakeCategoryItem(TEXT("全部"), TEXT("全部"), 3, true);
	// A category is refused on itself and below itself, ignoring letter case: with Props dragged,
	// props/chairs/old lies below it. PropsOld only shares the first letters, with no separator
	// after them, and is accepted.
	const FCase Cases[] = {
		{"a category onto itself", MakeCategoryItem(TEXT("Props"), TEXT("Props")), Props, false},
		{"onto its child", MakeCategoryItem(TEXT("Props/Chairs"), TEXT("Chairs")), Props, false},
		{"onto a grandchild in other letter case", MakeCategoryItem(TEXT("props/chairs/old"), TEXT("old")), Props, false},
		{"onto a sibling sharing its first letters", MakeCategoryItem(TEXT("PropsOld"), TEXT("PropsOld")), Props, true},
		{"onto an unrelated row", MakeCategoryItem(TEXT("Trees"), TEXT("Trees")), Props, true},
		{"onto its parent", MakeCategoryItem(TEXT("Game"), TEXT("Game")), MakeCategoryOp(TEXT("Game/Props")), true},
		{"onto all categories", All, Props, true},
		{"an empty path onto all categories", All, EmptyCategory, false},
		{"a tile onto all categories", All, Tile, false},
		{"assets onto all categories", All, Assets, false},
		{"a tile onto a category", MakeCategoryItem(TEXT("Trees"), TEXT("Trees")), Tile, true},
		{"assets onto a category", MakeCategoryItem(TEXT("Trees"), TEXT("Trees")), Assets, true},
		{"an unknown drag onto a category", MakeCategoryItem(TEXT("Trees"), TEXT("Trees")), Unknown, false},
		{"an unknown drag onto all categories", All, Unknown, false},
		{"anything onto a row without item", nullptr, Props, false},
	};
	for (const FCase& Case : Cases)
	{
		// A new row for each case, so that no hover state is carried over from the case before.
		const TSharedRef<SZellvaneCategoryRow> Row = MakeRow(Case.Item);
		EXPECT_EQ(Row->CanAcceptDrop(Case.Operation), Case.bAccepted) << Case.What;
		Row->OnDragEnter(FGeometry(), Event(Case.Operation));
		EXPECT_EQ(Row->bDropHovered, Case.bAccepted) << Case.What;
		EXPECT_EQ(Row->OnDragOver(FGeometry(), Event(Case.Operation)).IsEventHandled(), Case.bAccepted) << Case.What;
		EXPECT_EQ(Row->OnDrop(FGeometry(), Event(Case.Operation)).IsEventHandled(), Case.bAccepted) << Case.What;
		// After an accepted drop the flag has been cleared by the drop; after a refused one it was
		// never set.
		EXPECT_FALSE(Row->bDropHovered) << Case.What;
	}
}

// Follows the three kinds of drag through OnDrop to the matching delegate, checking what is
// filtered out on the way.
TEST_F(FCategoryRowTest, DropsHandTheDelegatesWhatTheDragCarries)
{
	FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
	Entry->Id = TEXT("entry-1");
	// Two of the four records lack an asset name or a package name. They are left out, so only
	// SM_Rock and M_Rock are expected below.
	const TArray<FAssetData> Records = {MakeAssetRecord(TEXT("/Game/SM_Rock"), TEXT("SM_Rock")), MakeAssetRecord(TEXT("/Game/NoName"), TEXT("")),
		MakeAssetRecord(TEXT(""), TEXT("NoPackage")), MakeAssetRecord(TEXT("/Game/M_Rock"), TEXT("M_Rock"))};
	const TSharedRef<SZellvaneCategoryRow> Trees = MakeRow(MakeCategoryItem(TEXT("Trees"), TEXT("Trees")));
	const TSharedRef<SZellvaneCategoryRow> All = MakeRow(MakeCategoryItem(TEXT("全部"), TEXT("全部"), 0, true));

	// The same records are dropped twice. With an entry the row hands on its id and no packages;
	// without one it hands on the packages and no ids.
	EXPECT_TRUE(Trees->OnDrop(FGeometry(), Event(MakeTileOp(Records, Entry))).IsEventHandled());
	EXPECT_TRUE(Trees->OnDrop(FGeometry(), Event(MakeTileOp(Records, nullptr))).IsEventHandled());
	EXPECT_EQ(FCategoryDropRecorder::Join(Recorder.TileDrops),
		TEXT("ids[entry-1] packages[]->Trees,ids[] packages[/Game/SM_Rock,/Game/M_Rock]->Trees"))
		<< "an entry moves alone even when another entry shares its package";

	EXPECT_TRUE(Trees->OnDrop(FGeometry(), Event(MakeAssetOp(Records))).IsEventHandled());
	EXPECT_TRUE(Trees->OnDrop(FGeometry(), Event(MakeAssetOp({MakeAssetRecord(TEXT("/Game/NoName"), TEXT(""))}))).IsEventHandled())
		<< "records naming nothing still end the drop here";
	// Two drops but one record: the second had no usable asset, so the delegate was not called
	// although the drop counted as handled.
	EXPECT_EQ(FCategoryDropRecorder::Join(Recorder.AssetDrops), TEXT("/Game/SM_Rock,/Game/M_Rock->Trees"));

	EXPECT_TRUE(Trees->OnDrop(FGeometry(), Event(MakeCategoryOp(TEXT("Props/Chairs")))).IsEventHandled());
	EXPECT_TRUE(All->OnDrop(FGeometry(), Event(MakeCategoryOp(TEXT("Props/Chairs")))).IsEventHandled());
	// The row for all categories passes an empty target path instead of its own text, which the
	// panel's drop handler takes as the top level.
	EXPECT_EQ(FCategoryDropRecorder::Join(Recorder.CategoryDrops), TEXT("Props/Chairs->Trees,Props/Chairs->"));

	Trees->OnCategoryDropped.Unbind();
	EXPECT_TRUE(Trees->OnDrop(FGeometry(), Event(MakeCategoryOp(TEXT("Rocks")))).IsEventHandled()) << "an unbound delegate is skipped";
}

TEST_F(FCategoryRowTest, HoverBorderFollowsEnterLeaveAndDrop)
{
	const TSharedRef<SZellvaneCategoryRow> Row = MakeRow(MakeCategoryItem(TEXT("Trees"), TEXT("Trees")));
	const TSharedRef<FDragDropOperation> Operation = MakeCategoryOp(TEXT("Rocks"));
	// If the brushes were missing or the same, the comparisons below would pass without showing
	// any change of border.
	ASSERT_NE(FZellvaneStyle::GetBrush("Zellvane.Placeholder"), nullptr);
	ASSERT_NE(FZellvaneStyle::GetBrush("Zellvane.Placeholder"), FZellvaneStyle::GetBrush("Zellvane.TileThumbnailAreaHovered"));
	EXPECT_EQ(Row->GetBorderBrush(), FZellvaneStyle::GetBrush("Zellvane.Placeholder"));
	// The second round shows that leaving resets the row completely and it can light up again.
	for (int32 Round = 0; Round < 2; ++Round)
	{
		Row->OnDragEnter(FGeometry(), Event(Operation));
		EXPECT_EQ(Row->GetBorderBrush(), FZellvaneStyle::GetBrush("Zellvane.TileThumbnailAreaHovered"));
		Row->OnDragLeave(Event(Operation));
		EXPECT_EQ(Row->GetBorderBrush(), FZellvaneStyle::GetBrush("Zellvane.Placeholder"));
	}
	Row->OnDragEnter(FGeometry(), Event(Operation));
	// No leave event comes between the two enters, so entering with a refused drag has to clear
	// the flag by itself.
	Row->OnDragEnter(FGeometry(), Event(MakeShared<FUnknownDragDropOp>()));
	EXPECT_FALSE(Row->bDropHovered) << "an unacceptable drag entering clears the border";
}

TEST_F(FCategoryRowTest, AllCategoriesCannotBeDraggedTheUncategorizedRowCan)
{
	const FPointerEvent Press;
	EXPECT_FALSE(MakeRow(MakeCategoryItem(TEXT("全部"), TEXT("全部"), 0, true))->OnDragDetected(FGeometry(), Press).IsEventHandled());
	EXPECT_FALSE(MakeRow(nullptr)->OnDragDetected(FGeometry(), Press).IsEventHandled());

	// Though it is the default category, this row starts a drag like an ordinary one; refusing the
	// move is left to the panel, which answers such a drop with a note.
	const FReply Reply = MakeRow(MakeCategoryItem(TEXT("未分类"), TEXT("未分类")))->OnDragDetected(FGeometry(), Press);
	ASSERT_TRUE(Reply.IsEventHandled());
	const TSharedPtr<FDragDropOperation> Operation = Reply.GetDragDropContent();
	ASSERT_TRUE(Operation.IsValid());
	EXPECT_TRUE(Operation->IsOfTypeImpl(TEXT("fzellvanecategorydragdropop"))) << "type ids compare ignoring case";
	EXPECT_EQ(StaticCastSharedPtr<FZellvaneCategoryDragDropOp>(Operation)->CategoryPath, TEXT("未分类"));
	// Slate would make this call when a drag ends. Here the test ends it by hand, with false for a
	// drop that nobody handled.
	Operation->OnDrop(false, FPointerEvent());
}

TEST_F(FCategoryRowTest, LabelAndCount)
{
	const FZellvaneCategoryItemPtr Item = MakeCategoryItem(TEXT("Props/Chairs"), TEXT(""), 0);
	const TSharedRef<SZellvaneCategoryRow> Row = MakeRow(Item);
	// The label text holds only the count; the name is shown separately, so it is looked up in a
	// window below.
	EXPECT_EQ(Row->GetLabelText().ToString(), TEXT("(0)"));
	Item->Count = 12345;
	// The text is worked out from the item when asked for, so the row need not be rebuilt. The
	// number has no thousands separator.
	EXPECT_EQ(Row->GetLabelText().ToString(), TEXT("(12345)")) << "the count follows the item";
	const TSharedRef<SWindow> Window = Driver->OpenWindow(Row, FVector2D(300.0, 40.0));
	EXPECT_TRUE(Driver->FindByText(TEXT("Props/Chairs")).IsValid()) << "an empty display name shows the full path";
	// Without an item the text is empty rather than "(0)".
	EXPECT_EQ(MakeRow(nullptr)->GetLabelText().ToString(), TEXT(""));
}
