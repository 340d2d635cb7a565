/*
 * Drives an open browser panel through its tile wall: tile sizes per zoom level, wheel zoom, the
 * log line that counts generated rows, clicks on tiles and the highlight state. The tests call the
 * panel's handlers directly and then read its fields, its tile view and the captured log. Each
 * opens the panel first, because the fixture's helpers reach through its widgets. Time passes on
 * the test clock, so the one-second row window is stepped by exact amounts.
 */
#include "EntryCommandTestSupport.h"
#include "ZellvaneTileRowStats.h"

#include "Testing/LogCapture.h"
#include "Testing/TestClock.h"
#include "Widgets/Layout/SBox.h"

namespace
{
	FPointerEvent Wheel(float Delta, bool bControl)
	{
		// The third flag is the left Control key; the other modifiers stay up, so Control alone
		// decides between zooming and scrolling.
		const FModifierKeysState Keys(false, false, bControl, false, false, false, false, false, false);
		return FPointerEvent(FVector2D(10.0, 10.0), FVector2D(10.0, 10.0), TSet<FKey>(), FKey(), Delta, Keys);
	}
}

class FZellvaneTileGenerationTest : public FZellvaneEntryCommandTest
{
protected:
	// Asks the panel for a tile as the view would and drops the widget: only the row count it
	// leaves behind matters. The panel must be open, since ToSharedRef asserts on a null TileView.
	void GenerateRow(const FZellvaneEntryPtr& Entry)
	{
		Panel->OnGenerateTile(Entry, Panel->TileView.ToSharedRef());
	}

	// The first child of the details box, or null when it is empty. Comparing this pointer before
	// and after an action shows whether the details were rebuilt.
	TSharedPtr<SWidget> DetailsContent() const
	{
		FChildren* Children = Panel->DetailsBox->GetChildren();
		return Children->Num() > 0 ? TSharedPtr<SWidget>(Children->GetChildAt(0)) : nullptr;
	}
};

TEST_F(FZellvaneTileGenerationTest, TileSizesFollowTheZoomTableClampedAtBothEnds)
{
	OpenPanelWith({});
	const struct
	{
		int32 Level;
		float Size, Width, Height;
	} Cases[] = {{-1, 72, 80, 125}, {0, 72, 80, 125}, {2, 104, 112, 157}, {5, 148, 156, 201}, {6, 148, 156, 201}};
	for (const auto& Case : Cases)
	{
		Panel->SetTileSizeIndex(Case.Level);
		EXPECT_EQ(Panel->GetTileSize(), Case.Size) << "level " << Case.Level;
		EXPECT_EQ(Panel->GetTileWidth(), Case.Width) << "level " << Case.Level;
		EXPECT_EQ(Panel->GetTileHeight(), Case.Height) << "level " << Case.Level;
	}
}

TEST_F(FZellvaneTileGenerationTest, WheelZoomsOnlyWithControl)
{
	OpenPanelWith({});
	Panel->SetTileSizeIndex(5);
	EXPECT_TRUE(Panel->OnMouseWheel(FGeometry(), Wheel(1.0f, true)).IsEventHandled());
	EXPECT_EQ(Panel->ZoomLevel, 5) << "up at the top stays";
	Panel->SetTileSizeIndex(0);
	EXPECT_TRUE(Panel->OnMouseWheel(FGeometry(), Wheel(-1.0f, true)).IsEventHandled());
	EXPECT_EQ(Panel->ZoomLevel, 0) << "down at the bottom stays";
	Panel->SetTileSizeIndex(3);
	EXPECT_TRUE(Panel->OnMouseWheel(FGeometry(), Wheel(0.0f, true)).IsEventHandled());
	EXPECT_EQ(Panel->ZoomLevel, 2) << "a delta of 0 counts as down";
	EXPECT_FALSE(Panel->OnMouseWheel(FGeometry(), Wheel(1.0f, false)).IsEventHandled()) << "the plain wheel scrolls the wall";
	EXPECT_EQ(Panel->ZoomLevel, 2);
}

TEST_F(FZellvaneTileGenerationTest, RowLineComesAtTheFirstRowAfterEachFullSecond)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B"), TEXT("C")});
	// The row statistics are shared, so rows counted before this point must not enter the first
	// line's total.
	FZellvaneTileRowStats::Get().Reset();
	FLogCapture Log;
	const FString Line = TEXT("[perf] tile rows generated in the last second: ");
	GenerateRow(Entries[0]);
	FTestClock::Advance(0.5);
	GenerateRow(Entries[1]);
	FTestClock::Advance(0.45);
	GenerateRow(Entries[1]);
	EXPECT_EQ(Log.Count(Line), 0) << "not before a full second";
	FTestClock::Advance(0.1);
	// This row comes 1.05 s after the first and is itself counted: four rows, with the second
	// entry generated twice, make three distinct.
	GenerateRow(Entries[2]);
	TArray<FCapturedLogLine> Lines = Log.Find(Line);
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Message, Line + TEXT("4 (distinct 3, scrollOffset 0.0 d0.0, userScrolling=0)"));
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Display);

	Panel->TileView->SetScrollOffset(2.0f);
	FTestClock::Advance(0.7);
	GenerateRow(Entries[0]);
	FTestClock::Advance(0.35);
	const float Offset = Panel->TileView->GetScrollOffset();
	GenerateRow(Entries[0]);
	Lines = Log.Find(Line);
	ASSERT_EQ(Lines.Num(), 2);
	// The previous line reported offset 0.0, so the change since then equals the offset itself.
	EXPECT_EQ(Lines[1].Message, Line + FString::Printf(TEXT("2 (distinct 1, scrollOffset %.1f d%.1f, userScrolling=0)"), Offset, Offset));
	// Time alone writes nothing; a line needs a row to trigger it.
	FTestClock::Advance(5.0);
	EXPECT_EQ(Log.Count(Line), 2) << "no rows, no line";
}

TEST_F(FZellvaneTileGenerationTest, ClickOnTheOnlySelectedTileKeepsTheSelectionButReloadsTheDetails)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B")});
	ASSERT_TRUE(Panel->DetailsBox.IsValid());
	Select({Entries[0]});
	Panel->PendingName = TEXT("typed");
	// Holding the old widget keeps it alive, so a rebuilt one cannot reuse its address and pass
	// for the same.
	const TSharedPtr<SWidget> DetailsBefore = DetailsContent();
	FLogCapture Log;
	Panel->TileClickedLambda(Entries[0]);
	EXPECT_EQ(Log.Count(TEXT("[perf] click: selection callback")), 0) << "the selection is left alone";
	EXPECT_EQ(Log.Count(TEXT("[perf] click: view sync")), 0);
	EXPECT_EQ(Panel->TileView->GetSelectedItems(), TArray<FZellvaneEntryPtr>({Entries[0]}));
	EXPECT_EQ(Panel->PendingName, TEXT("A")) << "the edit fields are loaded again";
	EXPECT_NE(DetailsContent(), DetailsBefore) << "the details are rebuilt";
	EXPECT_EQ(Log.Count(TEXT("[perf] click: details rebuild ")), 1);
}

TEST_F(FZellvaneTileGenerationTest, ClickAmongThreeSelectedLeavesOnlyTheClickedTile)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B"), TEXT("C"), TEXT("D")});
	Select({Entries[0], Entries[1], Entries[2]});
	// Starts the notes on another entry, so that the click has to move them.
	Panel->NotesEntry = Entries[0];
	FLogCapture Log;
	Panel->TileClickedLambda(Entries[3]);
	EXPECT_EQ(Panel->TileView->GetSelectedItems(), TArray<FZellvaneEntryPtr>({Entries[3]}));
	EXPECT_EQ(Panel->FocusedEntry, Entries[3]);
	EXPECT_EQ(Panel->NotesEntry, Entries[3]) << "the notes belong to the clicked entry from now on";
	EXPECT_EQ(Log.Count(TEXT("[perf] click: selection callback (suppressed=1")), 2) << "the clear and the new selection";
	EXPECT_EQ(Log.Count(TEXT("[perf] click: selection callback (suppressed=0")), 0);
	EXPECT_EQ(Log.Count(TEXT("[perf] select: ")), 0) << "the selection handler did no work";
	EXPECT_EQ(Log.Count(TEXT("(prev=3)")), 1);
	EXPECT_FALSE(Panel->bSyncingSelection);
}

TEST_F(FZellvaneTileGenerationTest, TileAttributesReadTheFocusAndTheSelection)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B"), TEXT("C")});
	Select({});
	EXPECT_EQ(Panel->GetTileSelectedCount(), 1) << "nothing selected and no focus";
	EXPECT_FALSE(Panel->IsTileHighlighted(Entries[0]));
	// A separate object that shares only its id with the first entry: the highlight has to compare
	// ids, not pointers.
	Panel->FocusedEntry = MakeEntry(TEXT("Other copy"), TEXT("E0"));
	EXPECT_TRUE(Panel->IsTileHighlighted(Entries[0])) << "the focused id, ignoring case";
	Select({Entries[1], Entries[2]});
	EXPECT_EQ(Panel->GetTileSelectedCount(), 2);
	EXPECT_TRUE(Panel->IsTileHighlighted(Entries[2]));
	EXPECT_FALSE(Panel->IsTileHighlighted(nullptr));
}
