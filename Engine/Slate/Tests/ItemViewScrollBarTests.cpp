#include "SlateTestHelpers.h"
#include "Testing/SlateTestDriver.h"
#include "Framework/Application/SlateApplication.h"
#include "Widgets/Views/SListView.h"
#include "Widgets/Views/STileView.h"
#include "Widgets/Views/STreeView.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Styling/StyleColors.h"

namespace ViewScrollBarTest
{
	using FItem = TSharedPtr<FString>;

	TArray<FItem> MakeNamedItems(int32 Count)
	{
		TArray<FItem> Items;
		Items.Reserve(Count);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Items.Add(MakeShared<FString>(FString::Printf(TEXT("Item%d"), Index)));
		}
		return Items;
	}

	// Rows of 20 units with the item's name.
	TSharedRef<ITableRow> MakeCountedRow(FItem Item, const TSharedRef<STableViewBase>& Owner, int32* Generated)
	{
		++*Generated;
		return SNew(STableRow<FItem>, Owner)[SNew(SBox).HeightOverride(20.0f)[SNew(STextBlock).Text(FText::FromString(*Item))]];
	}

	// A list (20-unit rows) or a tile view (50 x 40 tiles) of the items in a window of the given size.
	struct FViewScene
	{
		FSlateTestDriver Driver;
		TArray<FItem> Items;
		int32 Generated = 0;
		double Thickness;
		TSharedPtr<SListView<FItem>> View;

		FViewScene(bool bTiles, int32 NumItems, const FVector2D& Size, EVisibility ScrollbarVisibility = EVisibility::Visible, double Thickness = 9.0)
			: Items(MakeNamedItems(NumItems)), Thickness(Thickness)
		{
			auto Generate = [this](FItem Item, const TSharedRef<STableViewBase>& Owner) { return MakeCountedRow(Item, Owner, &Generated); };
			if (bTiles)
			{
				View = SNew(STileView<FItem>)
						   .ListItemsSource(&Items)
						   .ItemWidth(50.0f)
						   .ItemHeight(40.0f)
						   .ScrollbarVisibility(ScrollbarVisibility)
						   .ScrollBarThickness(FVector2D(Thickness, Thickness))
						   .OnGenerateTile_Lambda(Generate);
			}
			else
			{
				View = SNew(SListView<FItem>)
						   .ListItemsSource(&Items)
						   .ScrollbarVisibility(ScrollbarVisibility)
						   .ScrollBarThickness(FVector2D(Thickness, Thickness))
						   .OnGenerateRow_Lambda(Generate);
			}
			Driver.OpenWindow(View.ToSharedRef(), Size);
		}
		TSharedPtr<SWidget> Row(int32 Index) const { return Driver.FindByText(*Items[Index]); }
		// A point of the view, from its top-left; the bar's column is the view's last units, as many as its thickness.
		FVector2D At(double X, double Y) const { return View->GetCachedGeometry().LocalToAbsolute(FVector2D(X, Y)); }
		FVector2D OnBar(double Y) const { return At(View->GetCachedGeometry().GetLocalSize().X - Thickness / 2.0, Y); }
		// A move with no button held.
		void MovePointer(const FVector2D& Position)
		{
			FSlateApplication::Get().ProcessMouseMoveEvent(FPointerEvent(Position, Position, TSet<FKey>(), FKey(), 0.0f, FModifierKeysState()));
			Driver.Frame();
		}
		// The view painted on its own; a frame after it puts the view's place back where the window has it.
		SlateTest::FPicture Paint()
		{
			SlateTest::FPicture Picture = SlateTest::Paint(View.ToSharedRef(), 200, 100);
			Driver.Frame();
			return Picture;
		}
		double RowWidth(int32 Index) const
		{
			const TSharedPtr<ITableRow> Row = View->WidgetFromItem(Items[Index]);
			return Row.IsValid() ? Row->AsWidget()->GetCachedGeometry().GetLocalSize().X : -1.0;
		}
	};
}

using namespace ViewScrollBarTest;

TEST(SlateTableViewScrollBar, ShowsOnlyWhileTheItemsOverflowAndTakesAColumnOfItsOwn)
{
	struct FCase
	{
		const char* Name;
		bool bTiles;
		int32 NumItems;
		EVisibility Visibility;
		bool bNeeded;
		// The first row's width (lists) or the tiles per line (tile views).
		double RowsWidth;
		int32 PerLine;
		double Thickness = 9.0;
	};
	// A 200 x 100 view: five list rows or two and a half lines of tiles fill it.
	const FCase Cases[] = {
		{ "list that fits", false, 5, EVisibility::Visible, false, 200.0, 1 },
		{ "list that overflows", false, 6, EVisibility::Visible, true, 191.0, 1 },
		{ "list with the bar collapsed", false, 50, EVisibility::Collapsed, true, 200.0, 1 },
		{ "tiles that fit", true, 8, EVisibility::Visible, false, 50.0, 4 },
		{ "tiles that overflow", true, 9, EVisibility::Visible, true, 50.0, 3 },
		{ "tiles with the bar hidden", true, 40, EVisibility::Hidden, true, 50.0, 4 },
		{ "list with a thicker bar", false, 50, EVisibility::Visible, true, 180.0, 1, 20.0 },
		{ "tiles beside a bar one unit thick", true, 40, EVisibility::Visible, true, 50.0, 3, 1.0 },
	};
	for (const FCase& Case : Cases)
	{
		FViewScene Scene(Case.bTiles, Case.NumItems, FVector2D(200, 100), Case.Visibility, Case.Thickness);
		EXPECT_EQ(Scene.View->IsScrollbarNeeded(), Case.bNeeded) << Case.Name;
		EXPECT_DOUBLE_EQ(Scene.RowWidth(0), Case.RowsWidth) << Case.Name;
		if (Case.bTiles)
		{
			EXPECT_EQ(StaticCastSharedPtr<STileView<FItem>>(Scene.View)->GetNumItemsPerLine(), Case.PerLine) << Case.Name;
			const FVector2D Fourth = Scene.View->WidgetFromItem(Scene.Items[3])->AsWidget()->GetCachedGeometry().GetAbsolutePosition();
			EXPECT_EQ(Scene.View->GetCachedGeometry().AbsoluteToLocal(Fourth), Case.PerLine == 3 ? FVector2D(0.0, 40.0) : FVector2D(150.0, 0.0)) << Case.Name;
		}
		const bool bShown = Case.bNeeded && Case.Visibility == EVisibility::Visible;
		const SlateTest::FPicture Picture = Scene.Paint();
		const FColor Track = FStyleColors::Recessed.GetSpecifiedColor().ToFColor(true);
		const int32 BarX = (int32)(200.0 - Case.Thickness / 2.0);
		EXPECT_EQ(SlateTest::Near(Picture.At(BarX, 98), Track), bShown) << Case.Name << ": the track is painted at the bottom of the column";
		EXPECT_EQ(SlateTest::Near(Picture.At(BarX, 2), FStyleColors::Hover.GetSpecifiedColor().ToFColor(true)), bShown) << Case.Name << ": the thumb at the top";

		// A press on the bar's column never reaches a row; where no bar shows it is a press on the row.
		Scene.View->SetSelection(Scene.Items[1]);
		ASSERT_TRUE(Scene.Driver.ClickAt(Scene.OnBar(10.0)));
		EXPECT_EQ(Scene.View->IsItemSelected(Scene.Items[1]), bShown) << Case.Name;
	}
}

TEST(SlateTableViewScrollBar, ATrackPressPagesTowardThePressAndTheWheelStillScrolls)
{
	struct FCase
	{
		const char* Name;
		bool bTiles;
		// Offsets after a press below the thumb, another below it, one above it, and a wheel notch down.
		float AfterPageDown;
		float AfterSecondPageDown;
		float AfterPageUp;
		float AfterWheel;
	};
	// 200 x 100 views over 300 items: a page is 100 units, five rows of 20 or two and a half lines of three
	// tiles; a wheel notch is 32 units.
	const FCase Cases[] = {
		{ "list", false, 5.0f, 10.0f, 5.0f, 6.6f },
		{ "tiles", true, 7.5f, 15.0f, 7.5f, 9.9f },
	};
	for (const FCase& Case : Cases)
	{
		FViewScene Scene(Case.bTiles, 300, FVector2D(200, 100));
		ASSERT_TRUE(Scene.View->IsScrollbarNeeded()) << Case.Name;
		ASSERT_TRUE(Scene.Driver.ClickAt(Scene.OnBar(95.0)));
		EXPECT_NEAR(Scene.View->GetScrollOffset(), Case.AfterPageDown, 0.01f) << Case.Name;
		ASSERT_TRUE(Scene.Driver.ClickAt(Scene.OnBar(95.0)));
		EXPECT_NEAR(Scene.View->GetScrollOffset(), Case.AfterSecondPageDown, 0.01f) << Case.Name;
		ASSERT_TRUE(Scene.Driver.ClickAt(Scene.OnBar(1.0)));
		EXPECT_NEAR(Scene.View->GetScrollOffset(), Case.AfterPageUp, 0.01f) << Case.Name;
		EXPECT_TRUE(Scene.Driver.Scroll(Scene.Row(Case.bTiles ? 12 : 7), -1.0f)) << Case.Name;
		EXPECT_NEAR(Scene.View->GetScrollOffset(), Case.AfterWheel, 0.01f) << Case.Name;
		EXPECT_FALSE(Scene.View->HasMouseCapture()) << Case.Name << ": a track press does not hold the pointer";
	}
}

TEST(SlateTableViewScrollBar, DraggingTheThumbToTheEndReachesTheLastItemMakingRowsOnlyWhereItLands)
{
	struct FCase
	{
		const char* Name;
		bool bTiles;
		float EndOffset;
		// Rows the view holds at most: its lines in view and one either side.
		int32 MaxRows;
	};
	// 100,000 items in a 200 x 100 view: five list rows, or two and a half lines of tiles three to a line (the
	// bar leaves 191 units), 33,334 lines. The thumb is at its least length, 16, so it travels 84 units.
	const FCase Cases[] = {
		{ "list", false, 99995.0f, 8 },
		{ "tiles", true, (33334.0f - 2.5f) * 3.0f, 18 },
	};
	constexpr int32 Steps = 14;
	constexpr double StepLength = 7.0;
	for (const FCase& Case : Cases)
	{
		FViewScene Scene(Case.bTiles, 100000, FVector2D(200, 100));
		const int32 GeneratedAtStart = Scene.Generated;
		ASSERT_TRUE(Scene.Driver.PressAt(Scene.OnBar(5.0))) << Case.Name << ": the thumb sits at the top of the track";
		EXPECT_TRUE(Scene.View->HasMouseCapture()) << Case.Name;
		int32 MaxGeneratedRows = 0;
		for (int32 Step = 1; Step <= Steps; ++Step)
		{
			// The last steps take the pointer below the view: the captured drag goes on and stops at the end.
			ASSERT_TRUE(Scene.Driver.DragTo(Scene.OnBar(5.0 + StepLength * Step), 1));
			MaxGeneratedRows = FMath::Max(MaxGeneratedRows, Scene.View->GetNumGeneratedChildren());
			if (Step == 6)
			{
				EXPECT_NEAR(Scene.View->GetScrollOffset() / Case.EndOffset, 0.5f, 0.01f) << Case.Name << ": half the track is half the list";
			}
		}
		EXPECT_TRUE(Scene.Driver.Drop()) << Case.Name;
		EXPECT_FALSE(Scene.View->HasMouseCapture()) << Case.Name << ": the button up ends the drag";
		EXPECT_NEAR(Scene.View->GetScrollOffset(), Case.EndOffset, 0.01f) << Case.Name;
		EXPECT_LE(MaxGeneratedRows, Case.MaxRows) << Case.Name;
		EXPECT_LE(Scene.Generated - GeneratedAtStart, Steps * Case.MaxRows) << Case.Name << ": rows only where the thumb landed each frame";
		EXPECT_TRUE(Scene.Driver.Click(Scene.Row(99999))) << Case.Name << ": the last item is on screen";

		Scene.MovePointer(Scene.OnBar(20.0));
		EXPECT_NEAR(Scene.View->GetScrollOffset(), Case.EndOffset, 0.01f) << Case.Name << ": after the button up a move scrolls nothing";
	}
}

TEST(SlateTableViewScrollBar, AHoveredOrDraggedThumbIsDrawnBrighter)
{
	FViewScene Scene(false, 300, FVector2D(200, 100));
	const FColor Normal = FStyleColors::Hover.GetSpecifiedColor().ToFColor(true);
	const FColor Bright = FStyleColors::Hover2.GetSpecifiedColor().ToFColor(true);
	EXPECT_TRUE(SlateTest::Near(Scene.Paint().At(195, 2), Normal));
	Scene.MovePointer(Scene.OnBar(3.0));
	EXPECT_TRUE(SlateTest::Near(Scene.Paint().At(195, 2), Bright)) << "hovered";
	Scene.MovePointer(Scene.OnBar(60.0));
	EXPECT_TRUE(SlateTest::Near(Scene.Paint().At(195, 2), Normal)) << "the pointer on the track is not on the thumb";

	ASSERT_TRUE(Scene.Driver.PressAt(Scene.OnBar(3.0)));
	ASSERT_TRUE(Scene.Driver.DragTo(Scene.At(100.0, 50.0), 2));
	const SlateTest::FPicture Dragged = Scene.Paint();
	EXPECT_TRUE(SlateTest::Near(Dragged.At(195, 50), Bright)) << "dragged, with the pointer off the bar";
	EXPECT_TRUE(Scene.Driver.Drop());
	Scene.MovePointer(Scene.At(100.0, 50.0));
	EXPECT_TRUE(SlateTest::Near(Scene.Paint().At(195, 50), Normal)) << "released, the pointer on a row";
}
