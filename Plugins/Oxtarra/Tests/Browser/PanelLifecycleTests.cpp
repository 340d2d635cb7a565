/*
 * Follows the panel from construction to destruction: its column sizes, which main view shows, its
 * starting state, its refreshes and zoom, and what remains once it is gone. Layout tests open it
 * through the fixture and measure named regions; lifetime tests build it with SNew and hold the
 * only reference. The manager, the project sources, the thumbnail cache and the core ticker are
 * shared by the process, so a test clears what it adds and lets deferred work run out. A library
 * change reaches the panel as a broadcast that queues one refresh for a later frame.
 */
#include "PanelTestSupport.h"

#include "ExternalProjectBrowser.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"

#include "Containers/Ticker.h"
#include "Framework/Application/SlateApplication.h"
#include "Testing/TestClock.h"
#include "Widgets/Views/STileView.h"

namespace
{
	// Slack in layout units, so rounding does not fail a width check.
	constexpr double Tolerance = 1.5;
}

// The drawer and details columns have fixed widths here, and collapsing the details leaves a strip
// of 34 that must open to the full 290 again.
TEST_F(FZellvanePanelTest, DockedLayoutGivesTheColumnsTheirWidths)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	EXPECT_NEAR(RegionSize(TEXT("Zellvane.DrawerColumn")).X, 180.0, Tolerance);
	EXPECT_NEAR(RegionSize(TEXT("Zellvane.DetailsColumn")).X, 290.0, Tolerance);
	EXPECT_GT(RegionSize(TEXT("Zellvane.StatusBar")).Y, 0.0) << "the status bar has its slot along the bottom";
	EXPECT_GT(RegionSize(TEXT("Zellvane.TileWall")).X, 500.0) << "the wall takes the rest";

	Browser->ToggleDetailsCollapsed();
	// Sizes come from the last layout, so a frame has to run before the new width can be read.
	Driver->Frame();
	EXPECT_NEAR(RegionSize(TEXT("Zellvane.DetailsColumn")).X, 34.0, Tolerance);
	Browser->ToggleDetailsCollapsed();
	Driver->Frame();
	EXPECT_NEAR(RegionSize(TEXT("Zellvane.DetailsColumn")).X, 290.0, Tolerance);
}

TEST_F(FZellvanePanelTest, ClassicLayoutSplitsByFractionsWithDetailsBelowTheWall)
{
	OpenPanel(false, FVector2D(1000.0, 800.0));
	const FVector2D Drawer = RegionSize(TEXT("Zellvane.DrawerColumn"));
	const FVector2D Main = RegionSize(TEXT("Zellvane.MainColumn"));
	// Measured against the two columns together, which leaves the splitter's handle out. In a
	// panel 1000 wide the drawer gets about 180.
	EXPECT_NEAR(Drawer.X / (Drawer.X + Main.X), 0.18, 0.02);
	const FVector2D Wall = RegionSize(TEXT("Zellvane.TileWall"));
	const FVector2D Details = RegionSize(TEXT("Zellvane.DetailsColumn"));
	EXPECT_NEAR(Wall.Y / (Wall.Y + Details.Y), 0.62, 0.02) << "the inner splitter is vertical";
	EXPECT_NEAR(Details.X, Wall.X, Tolerance) << "the details sit below the wall, as wide";
}

TEST_F(FZellvanePanelTest, DrawerKeepsItsMinimumWidthInANarrowClassicPanel)
{
	// At 600 wide the fraction 0.18 would give 108, below the minimum of 170, so here the minimum
	// decides.
	OpenPanel(false, FVector2D(600.0, 500.0));
	EXPECT_GE(RegionSize(TEXT("Zellvane.DrawerColumn")).X, 170.0 - Tolerance);
}

// Each area has its own condition, and the external view needs an open project as well as the
// switch, so there is a state in which both are hidden.
TEST_F(FZellvanePanelTest, TileAreaAndExternalAreaAreNeverShownTogether)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	EXPECT_TRUE(IsRegionShown(TEXT("Zellvane.TileArea")));
	EXPECT_FALSE(IsRegionShown(TEXT("Zellvane.ExternalArea")));
	EXPECT_TRUE(Browser->bMineDrawerExpanded);

	// Main area switched to the external view while no project is open: neither shows the external view.
	Browser->bExternalInMainArea = true;
	EXPECT_FALSE(IsRegionShown(TEXT("Zellvane.TileArea")));
	EXPECT_FALSE(IsRegionShown(TEXT("Zellvane.ExternalArea")));
}

TEST_F(FZellvanePanelTest, OpensOnTheExternalViewWhenAProjectIsAlreadyOpen)
{
	// A stand-in for an open project: the panel only counts the open projects here.
	FExternalProjectSources::Get().Projects.Add(nullptr);
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	EXPECT_TRUE(Browser->bExternalInMainArea);
	EXPECT_TRUE(Browser->bExternalDrawerExpanded);
	EXPECT_FALSE(Browser->bMineDrawerExpanded);
	EXPECT_TRUE(IsRegionShown(TEXT("Zellvane.ExternalArea")));
	EXPECT_FALSE(IsRegionShown(TEXT("Zellvane.TileArea")));
	// The sources outlive this test, so the null project must not stay in the list. The panel
	// reads the list live: the external view hides without a new frame.
	FExternalProjectSources::Get().Projects.Empty();
	EXPECT_FALSE(IsRegionShown(TEXT("Zellvane.ExternalArea")));
}

TEST_F(FZellvanePanelTest, ConstructionStartsAtTheDefaultZoomAndCategory)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	// Level 2 is the third of the six zoom steps, the one labelled "中".
	EXPECT_EQ(Browser->ZoomLevel, 2);
	EXPECT_EQ(Browser->TileSize, 104.0f);
	ASSERT_EQ(Browser->ZoomOptions.Num(), 6);
	const TCHAR* Labels[] = {TEXT("很小"), TEXT("小"), TEXT("中"), TEXT("大"), TEXT("很大"), TEXT("最大")};
	for (int32 Index = 0; Index < 6; ++Index)
	{
		EXPECT_EQ(*Browser->ZoomOptions[Index], Labels[Index]);
	}
	EXPECT_EQ(Browser->CurrentZoomOption, Browser->ZoomOptions[2]);
	EXPECT_EQ(Browser->FilterState.SelectedCategory, TEXT("__ALL__"));
	EXPECT_EQ(Browser->CategoryHistory.Num(), 0) << "the first category is not recorded";
	ASSERT_EQ(Browser->LibraryOptions.Num(), 1);
	EXPECT_EQ(*Browser->CurrentLibraryOption, TEXT("Test"));
	// The tile is larger than its size value of 104: 8 wider and 53 taller.
	EXPECT_EQ(Browser->GetTileWidth(), 112.0f);
	EXPECT_EQ(Browser->GetTileHeight(), 157.0f);
}

// ZellvaneActiveBrowser is a weak pointer that each new panel overwrites. It keeps no panel alive,
// and when the newest dies it is simply empty.
TEST_F(FZellvanePanelTest, ActiveBrowserFollowsTheNewestPanelAndExpiresWithIt)
{
	TSharedPtr<SZellvaneBrowser> First = SNew(SZellvaneBrowser).bNextLayout(true);
	EXPECT_EQ(ZellvaneActiveBrowser.Pin(), First);
	TSharedPtr<SZellvaneBrowser> Second = SNew(SZellvaneBrowser);
	EXPECT_EQ(ZellvaneActiveBrowser.Pin(), Second);
	Second.Reset();
	EXPECT_FALSE(ZellvaneActiveBrowser.IsValid()) << "it does not fall back to the older panel";
	EXPECT_TRUE(First.IsValid());
}

// Under the sanitizers: once the panel is gone, its tickers end by themselves and no event reaches it.
TEST_F(FZellvanePanelTest, NothingReachesAPanelAfterItsDestructor)
{
	// The manager's own deferred work (its index save waits for a quiet moment on the clock) ends on the frames'
	// time, not on how much wall time the frames took.
	struct FFrozenClock
	{
		FFrozenClock() { FTestClock::Freeze(); }
		// Unfreezing in a destructor covers every way out of the test, and being declared first,
		// it runs after the other locals are gone.
		~FFrozenClock() { FTestClock::Unfreeze(); }
	} FrozenClock;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// Panels of earlier tests in this process end their tickers the same way: that happens first. An index save
	// the frames started is written by a worker and ends its ticker when it is done: waited for.
	FTestFrames::Pump(25, 1.0);
	Manager.WaitForLibraryIndexSave();
	// The baseline is taken only after the older work has ended. A leftover ticker that ended
	// later would bring the count below it, and the wait for equality at the end would not be met.
	const int32 TickersBefore = FTSTicker::GetCoreTicker().GetNumTickers();
	{
		TSharedPtr<SZellvaneBrowser> Browser = SNew(SZellvaneBrowser).bNextLayout(true);
		// Queues a refresh, so the panel is destroyed while one of its tickers is still pending.
		Browser->OnLibraryChanged();
		EXPECT_GT(FTSTicker::GetCoreTicker().GetNumTickers(), TickersBefore);
	}
	// The three events are raised with the panel already gone; a handler still bound to it by raw
	// pointer would touch freed memory.
	Manager.OnLibraryChanged.Broadcast();
	FZellvaneThumbnailCache::Get().GetThumbnailDecodedEvent().Broadcast();
	FExternalProjectSources::Get().OnChanged.Broadcast();
	FTestFrames::Pump(2);
	// Past the one-shot tickers (3 s and 20 s) and several library watches.
	FTestFrames::Pump(25, 1.0);
	// Work the panel handed to pool threads comes back on some later frame: waited for, not timed.
	EXPECT_TRUE(FTestFrames::PumpUntil([TickersBefore]() { return FTSTicker::GetCoreTicker().GetNumTickers() == TickersBefore; }))
		<< FTSTicker::GetCoreTicker().GetNumTickers() << " tickers against " << TickersBefore << " before the panel";
	EXPECT_FALSE(ZellvaneActiveBrowser.IsValid());
}

TEST_F(FZellvanePanelTest, LibraryNotificationsOfOneFrameCostOneRefresh)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	// The manager does not know this entry. While it is in the list no refresh has run, and its
	// disappearance proves that one did.
	Browser->AllEntries.Add(MakeEntry(TEXT("Stale"), TEXT("stale")));
	for (int32 Index = 0; Index < 10; ++Index)
	{
		FZellvaneManager::Get().OnLibraryChanged.Broadcast();
	}
	EXPECT_EQ(Browser->AllEntries.Num(), 1) << "nothing is refreshed inside the notification";
	// Ten broadcasts leave a single pending ticker, which is how later ones join the refresh
	// already queued.
	EXPECT_TRUE(Browser->PendingRefreshTicker.IsValid());
	FTestFrames::Pump(1);
	EXPECT_FALSE(Browser->PendingRefreshTicker.IsValid());
	EXPECT_EQ(Browser->AllEntries.Num(), FZellvaneManager::Get().GetEntries().Num()) << "the queued refresh re-read the manager";
}

TEST_F(FZellvanePanelTest, FilterShowsEveryEntryInOrderAndRefreshesTheWallOnlyOnChange)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	const FZellvaneEntryPtr Chair = MakeEntry(TEXT("Chair"), TEXT("a"));
	const FZellvaneEntryPtr Table = MakeEntry(TEXT("Table"), TEXT("b"));
	// Out of order and with a null in the middle, so both the sorting and the skipping have work
	// to do.
	Browser->AllEntries = {Table, nullptr, Chair};
	Browser->ApplyFilter();
	EXPECT_EQ(Browser->FilteredEntries, (TArray<FZellvaneEntryPtr>{Chair, Table})) << "null entries are skipped, names in natural order";
	EXPECT_EQ(Browser->DisplayedEntries, Browser->FilteredEntries);
	// Wrapped in FString to compare the text, not the pointers.
	EXPECT_EQ(FString(ZellvaneBrowserPhaseMarker.Label), TEXT("ApplyFilter"));
	// Tiles are generated during layout, so a frame must run before their texts can be found.
	Driver->Frame();
	EXPECT_TRUE(Driver->FindByText(TEXT("Chair")).IsValid()) << "a tile shows the entry's name";
	EXPECT_TRUE(Driver->FindByText(TEXT("Table")).IsValid());

	Browser->FilterState.SearchText = TEXT("x");
	Browser->FilterState.TagFilter.Add(TEXT("Rock"));
	Browser->ResetAllFilters();
	EXPECT_TRUE(Browser->FilterState.SearchText.IsEmpty());
	EXPECT_EQ(Browser->FilterState.TagFilter.Num(), 0);
	EXPECT_EQ(Browser->FilterState.SelectedCategory, TEXT("__ALL__")) << "the category is not a filter that resets";
}

TEST_F(FZellvanePanelTest, NormalizesCategoryPathsWhole)
{
	// Backslashes become slashes and outer blanks go, but every segment stays. Empty, blank and
	// both spellings of uncategorized give the default name.
	const TPair<const TCHAR*, FString> Cases[] = {
		{TEXT("Props\\Rocks"), TEXT("Props/Rocks")},
		{TEXT("  Trees/Pines  "), TEXT("Trees/Pines")},
		{TEXT(""), SZellvaneBrowser::GetDefaultCategoryName()},
		{TEXT("   "), SZellvaneBrowser::GetDefaultCategoryName()},
		{TEXT("uncategorized"), SZellvaneBrowser::GetDefaultCategoryName()},
		{TEXT("未分类"), SZellvaneBrowser::GetDefaultCategoryName()},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(SZellvaneBrowser::NormalizeCategoryPath(Case.Key), Case.Value) << TCHAR_TO_UTF8(Case.Key);
	}
}

TEST_F(FZellvanePanelTest, ZoomByCtrlWheelStaysInTheTable)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	// The third modifier is left Ctrl, the only key that varies here.
	const auto Wheel = [&Browser](float Delta, bool bCtrl)
	{
		const FModifierKeysState Keys(false, false, bCtrl, false, false, false, false, false, false);
		return Browser->OnMouseWheel(FGeometry(), FPointerEvent(FVector2D(10.0, 10.0), FVector2D(10.0, 10.0), TSet<FKey>(), FKey(), Delta, Keys));
	};
	EXPECT_FALSE(Wheel(1.0f, false).IsEventHandled()) << "without Ctrl the wheel is left to the wall";
	EXPECT_EQ(Browser->ZoomLevel, 2);
	EXPECT_TRUE(Wheel(1.0f, true).IsEventHandled());
	EXPECT_EQ(Browser->ZoomLevel, 3);
	EXPECT_TRUE(Wheel(-1.0f, true).IsEventHandled());
	EXPECT_EQ(Browser->ZoomLevel, 2);
	// Starting from level 2, three steps reach 5; the other three ask for level 6 and must be held
	// at the last entry of the table.
	for (int32 Step = 0; Step < 6; ++Step)
	{
		Browser->SetTileSizeIndex(Browser->ZoomLevel + 1);
	}
	EXPECT_EQ(Browser->ZoomLevel, 5);
	EXPECT_EQ(Browser->TileSize, 148.0f);
	// A negative index is held at 0, not used to read before the start of the table.
	Browser->SetTileSizeIndex(-3);
	EXPECT_EQ(Browser->ZoomLevel, 0);
	EXPECT_EQ(Browser->TileSize, 72.0f);
	// The zoom drop-down has to follow changes that did not come from it.
	EXPECT_EQ(Browser->CurrentZoomOption, Browser->ZoomOptions[0]);
}
