/*
 * Checks the panel in the editor frame: how the toolbar button and the Tools menu open it, how its
 * wall of tiles selects, and how the wall scrolls. SetUp has already started the module and shown
 * the frame when a test body runs, so entries written there reach the manager only through
 * RefreshLibrary, which the tests call before they open the panel. Clicks and drags go through the
 * host window, and frames are run after them so that layout and refreshes happen before the
 * panel's state is read.
 */
#include "WindowedEditorFixture.h"
#include "SZellvaneBrowser.h"
#include "SZellvaneBrowserNext.h"

#include "Framework/Docking/TabManager.h"
#include "HAL/IConsoleManager.h"
#include "Widgets/Views/STileView.h"
#include "Widgets/Views/STreeView.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "Widgets/Docking/SDockTab.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The editor frame of the host, shown through SDL on a virtual display, with the module started in it.
	class FWindowedEditorTest : public FOxtarraWindowedEditorTest
	{
	protected:
		// An entry in a folder of the older naming, which the console's folder migration renames.
		void WriteLibraryEntry(const FString& Name, const FString& Id, const FString& Category = TEXT("Props"))
		{
			// The folder name has no id in it. That is what gives the migration something to
			// rename: Assets/Props/Chair is later expected to end in Chair__AAAAAAAA, with the
			// first eight characters of the id.
			FZellvaneEntry Entry;
			Entry.Id = Id;
			Entry.DisplayName = Name;
			Entry.Category = Category;
			Entry.Description = Name + TEXT(" notes");
			Entry.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets"), Category, Name);
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			// A failed assertion leaves only this helper; the calling test records the failure but
			// runs on.
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		}

		// Null when the click fails or no panel is found, so callers check the result before using
		// it.
		TSharedPtr<SZellvaneBrowser> OpenPanelThroughTheButton()
		{
			if (!ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")))
			{
				return nullptr;
			}
			RunHostFrames(3);
			return Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
		}
	};
}

TEST_F(FWindowedEditorTest, ToolbarButtonOpensThePanelInTheFramesTab)
{
	const TSharedPtr<SWidget> Button = Driver->FindByTag("Oxtarra.Open");
	ASSERT_TRUE(Button.IsValid()) << "the Oxtarra button is on the frame's toolbar";
	EXPECT_TRUE(Driver->FindByTag("LevelEditor.MainMenu.Tools").IsValid()) << "the frame has its Tools menu";
	// No panel may exist yet, or finding one later would not prove that the click opened it.
	EXPECT_FALSE(Driver->FindByType("SZellvaneBrowser").IsValid());

	ASSERT_TRUE(ClickWidgetThroughHost(Button));
	RunHostFrames(3);
	const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId("ZellvaneBrowserNext"));
	ASSERT_TRUE(Tab.IsValid()) << "the click opened the Oxtarra tab";
	EXPECT_EQ(Tab->GetParentWindow(), Frame) << "in the frame's tab area, not a window of its own";
	const TSharedPtr<SZellvaneBrowser> Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid());
	EXPECT_TRUE(Panel->bNextLayout);
	for (const TCHAR* Region : {TEXT("Zellvane.DrawerColumn"), TEXT("Zellvane.MainColumn"), TEXT("Zellvane.DetailsColumn"), TEXT("Zellvane.StatusBar")})
	{
		const TSharedPtr<SWidget> Widget = Driver->FindByTag(FName(Region));
		ASSERT_TRUE(Widget.IsValid()) << TCHAR_TO_UTF8(Region);
		// A region can be in the widget tree and still take no space; a width above zero shows
		// that it was laid out.
		EXPECT_GT(Widget->GetCachedGeometry().GetLocalSize().X, 0.0) << TCHAR_TO_UTF8(Region);
	}
	// The tolerance allows for rounding in the layout: a drawer of 178.6 to 181.4 passes, one of
	// 182 does not.
	EXPECT_NEAR(Driver->FindByTag("Zellvane.DrawerColumn")->GetCachedGeometry().GetLocalSize().X, 180.0, 1.5);
	EXPECT_NEAR(Driver->FindByTag("Zellvane.DetailsColumn")->GetCachedGeometry().GetLocalSize().X, 290.0, 1.5);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedPanel.png")));

	// A second click brings up the same tab.
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	// Counts the panels instead of looking for one, since a second panel would otherwise go
	// unnoticed.
	EXPECT_EQ(Driver->FindAllByType("SZellvaneBrowserNext").Num(), 1);
}

TEST_F(FWindowedEditorTest, ToolsMenuHoldsTheOpenEntry)
{
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("LevelEditor.MainMenu.Tools")));
	const TSharedPtr<SWidget> Entry = Driver->FindByText(TEXT("打开本地Oxtarra"));
	ASSERT_TRUE(Entry.IsValid()) << "the Tools menu shows the entry";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedToolsMenu.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(Entry));
	RunHostFrames(2);
	// The same tab id as for the toolbar button, so both ways lead to one tab.
	EXPECT_TRUE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId("ZellvaneBrowserNext")).IsValid());
}

TEST_F(FWindowedEditorTest, TheWallShowsTheLibrarySelectsByClickAndKeepsTheFocusThroughAChange)
{
	WriteLibraryEntry(TEXT("Chair"), TEXT("AAAAAAAA000000000000000000000001"));
	WriteLibraryEntry(TEXT("Lamp"), TEXT("BBBBBBBB000000000000000000000002"));
	WriteLibraryEntry(TEXT("Table"), TEXT("CCCCCCCC000000000000000000000003"));
	// The module started before these entries were written, so without a rescan the wall would
	// open without them.
	FZellvaneManager::Get().RefreshLibrary();
	const TSharedPtr<SZellvaneBrowser> Panel = OpenPanelThroughTheButton();
	ASSERT_TRUE(Panel.IsValid());
	RunHostFrames(2);
	for (const TCHAR* Name : {TEXT("Chair"), TEXT("Lamp"), TEXT("Table")})
	{
		EXPECT_TRUE(Driver->FindByText(Name).IsValid()) << "a tile shows " << TCHAR_TO_UTF8(Name);
	}

	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("Chair"))));
	ASSERT_TRUE(Panel->FocusedEntry.IsValid());
	EXPECT_EQ(Panel->FocusedEntry->DisplayName, TEXT("Chair"));
	EXPECT_EQ(Panel->GetSelectedEntries().Num(), 1);
	EXPECT_TRUE(Panel->NotesTextBox.IsValid()) << "the details show the chair's notes";

	ASSERT_TRUE(UE::StandIn::Slate::Testing::SetHostControlKeyHeld(true));
	// The result is kept and asserted only after the key is let go; an assertion in between would
	// leave the test with Ctrl still held.
	const bool bCtrlClicked = ClickWidgetThroughHost(Driver->FindByText(TEXT("Lamp")));
	UE::StandIn::Slate::Testing::SetHostControlKeyHeld(false);
	ASSERT_TRUE(bCtrlClicked);
	EXPECT_EQ(Panel->GetSelectedEntries().Num(), 2) << "Ctrl-click adds the lamp";
	// Adding to the selection does not move the focus: the details stay with the entry clicked
	// first.
	EXPECT_EQ(Panel->FocusedEntry->DisplayName, TEXT("Chair"));
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedPanelWall.png")));

	// The console renames every entry folder and rescans the library; the panel refreshes on the next tick.
	const FString FocusedId = Panel->FocusedEntry->Id;
	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(TEXT("Oxtarra.MigrateEntryFolders"), *GLog, nullptr));
	RunHostFrames(3);
	ASSERT_TRUE(Panel->FocusedEntry.IsValid());
	// Compared by id, because the rescan makes new entry objects and the old pointer would say
	// nothing about the new list.
	EXPECT_EQ(Panel->FocusedEntry->Id, FocusedId);
	EXPECT_TRUE(Panel->FocusedEntry->EntryFolder.EndsWith(TEXT("Chair__AAAAAAAA"))) << "the focus is the entry of the new list";
	// The elements are pointers, so equality means that the panel holds the manager's own current
	// objects in the same order, not just entries with equal contents.
	EXPECT_EQ(Panel->AllEntries, FZellvaneManager::Get().GetEntries()) << "the panel refreshed after the change";
	EXPECT_TRUE(Panel->TileView->IsItemSelected(Panel->FocusedEntry)) << "the focused tile is still selected";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedPanelWallAfterChange.png")));
}

TEST_F(FWindowedEditorTest, TheWallsScrollBarDragsThroughALongLibraryAndPagesOnItsTrack)
{
	// Eight entries in each of thirty categories: more categories than the drawer's tree shows at once.
	constexpr int32 NumEntries = 240;
	for (int32 Index = 0; Index < NumEntries; ++Index)
	{
		// Index / 8 puts 0 to 7 on Shelf00 and 232 to 239 on Shelf29. The zero padding makes the
		// names sort as text in number order.
		WriteLibraryEntry(FString::Printf(TEXT("Crate%03d"), Index), FString::Printf(TEXT("DDDDDDDD%024d"), Index), FString::Printf(TEXT("Shelf%02d"), Index / 8));
	}
	FZellvaneManager::Get().RefreshLibrary();
	const TSharedPtr<SZellvaneBrowser> Panel = OpenPanelThroughTheButton();
	ASSERT_TRUE(Panel.IsValid() && Panel->TileView.IsValid());
	RunHostFrames(2);
	const TSharedPtr<STileView<FZellvaneEntryPtr>> Wall = Panel->TileView;
	ASSERT_EQ(Panel->DisplayedEntries.Num(), NumEntries);
	ASSERT_TRUE(Wall->IsScrollbarNeeded()) << "240 tiles do not fit the wall";
	EXPECT_TRUE(Panel->CategoryTree->IsScrollbarNeeded()) << "thirty categories do not fit the drawer";
	const FGeometry& WallGeometry = Wall->GetCachedGeometry();
	// The rightmost 9 units of the wall are the bar's column. In a wall 600 wide, the rows end at
	// 591 and the bar is grabbed at 595.
	const double RowsRight = WallGeometry.GetLocalSize().X - 9.0;
	const FGeometry& FirstTile = Wall->WidgetFromItem(Panel->DisplayedEntries[0])->AsWidget()->GetCachedGeometry();
	const int32 PerLine = Wall->GetNumItemsPerLine();
	// The right edge of a full line is the first tile's left edge plus the width of all its tiles.
	// Four tiles of 140 starting at 10 end at 570, within 591.
	EXPECT_LE(WallGeometry.AbsoluteToLocal(FirstTile.GetAbsolutePosition()).X + PerLine * FirstTile.GetLocalSize().X, RowsRight + 0.01)
		<< "the tiles of a line end left of the bar's column";

	// The thumb is grabbed at the top of the bar and dragged, with the button held, below the wall's bottom.
	const FVector2D Origin = FSlateApplication::Get().GetDesktopRect().GetTopLeft();
	const FVector2D Grab = WallGeometry.LocalToAbsolute(FVector2D(RowsRight + 4.0, 6.0)) - Origin;
	// The end point lies 30 units below the wall, so the drag also shows that the bar follows the
	// pointer after it has left the wall.
	const FVector2D Below = WallGeometry.LocalToAbsolute(FVector2D(RowsRight + 4.0, WallGeometry.GetLocalSize().Y + 30.0)) - Origin;
	ASSERT_TRUE(PushHostMouseButton((int32)Grab.X, (int32)Grab.Y, true));
	RunHostFrames(1);
	constexpr int32 Steps = 10;
	for (int32 Step = 1; Step <= Steps; ++Step)
	{
		const FVector2D At = Grab + (Below - Grab) * ((double)Step / Steps);
		ASSERT_TRUE(PushHostPointerMove((int32)At.X, (int32)At.Y, true));
		RunHostFrames(1);
		// Checked after each move, since a wall that made all its tiles at some point of the drag
		// could look fine at the end.
		EXPECT_LT(Wall->GetNumGeneratedChildren(), NumEntries / 2) << "rows only for the part of the wall in view";
	}
	ASSERT_TRUE(PushHostMouseButton((int32)Below.X, (int32)Below.Y, false));
	RunHostFrames(2);
	// The button was released outside the wall, and the capture must end there too, or later
	// clicks would still go to the wall.
	EXPECT_FALSE(Wall->HasMouseCapture());
	EXPECT_GT(Wall->GetScrollOffset(), 0.0f);
	// A tile view has widgets only for items in or near view, so a widget for the last entry means
	// the wall was scrolled to its end.
	EXPECT_TRUE(Wall->WidgetFromItem(Panel->DisplayedEntries.Last()).IsValid()) << "the drag reached the end of the wall";
	EXPECT_TRUE(Driver->FindByText(Panel->DisplayedEntries.Last()->DisplayName).IsValid());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedPanelWallScrollBar.png")));

	// A click on the track above the thumb moves a page up.
	const float AtEnd = Wall->GetScrollOffset();
	// The same point held the thumb at the start of the drag; with the thumb now at the bottom, it
	// is bare track.
	ASSERT_TRUE(PushHostMouseClick((int32)Grab.X, (int32)Grab.Y));
	RunHostFrames(2);
	EXPECT_LT(Wall->GetScrollOffset(), AtEnd);
	// The offset counts items, so the limit is 2 * 240 / 3 = 160 of them: from an end offset of
	// 220, the click must land between 60 and 220.
	EXPECT_GT(Wall->GetScrollOffset(), AtEnd - 2.0f * NumEntries / 3.0f) << "a page, not the whole wall";
}
