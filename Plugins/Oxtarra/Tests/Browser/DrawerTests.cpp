/*
 * Checks the drawer at the side of the browser: which regions it shows, how its category filter
 * reacts to text, and how expanding or collapsing the own-library area changes the rest of the
 * panel. Each test opens the panel, changes state through widgets, handlers or plain fields, and
 * runs a frame before asking whether a region is shown or how large it is.
 */
#include "LibraryPanelTestSupport.h"

#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Views/STreeView.h"

TEST_F(FZellvaneLibraryPanelTest, DrawerShowsTheLibraryRowAndTheOwnLibraryArea)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	for (const TCHAR* Text : {TEXT("Test"), TEXT("操作"), TEXT("我的Oxtarra")})
	{
		EXPECT_TRUE(Driver->FindByText(Text).IsValid()) << TCHAR_TO_UTF8(Text);
	}
	EXPECT_TRUE(Browser->DrawerSearchBox.IsValid() && Browser->CategoryTree.IsValid() && Browser->ExternalDrawerSplitter.IsValid());
	ASSERT_TRUE(Browser->MineDrawerArea.IsValid());
	EXPECT_TRUE(Browser->MineDrawerArea->IsExpanded());
	EXPECT_TRUE(Driver->FindByTag("Zellvane.DrawerImportButton").IsValid()) << "the own-library header carries the bundle import";
	EXPECT_GT(RegionSize(TEXT("Zellvane.MineDrawerArea")).Y, 300.0) << "the own-library area fills the drawer";

	// The search row stays off screen; the tag panel sits at the drawer's foot and the refresh fills its box.
	EXPECT_FALSE(IsRegionShown(TEXT("Zellvane.DrawerSearchRow")));
	EXPECT_TRUE(IsRegionShown(TEXT("Zellvane.TagPanelRegion")));
	EXPECT_TRUE(Browser->TagPanelBox.IsValid());
	// A refresh refills the tag panel, so its region and button are checked again afterwards.
	Browser->RefreshFromLibrary();
	Driver->Frame();
	EXPECT_TRUE(IsRegionShown(TEXT("Zellvane.TagPanelRegion")));
	EXPECT_TRUE(Driver->FindByTag("Zellvane.TagPanel.NewTag").IsValid()) << "an empty library still shows the new-tag button";
}

TEST_F(FZellvaneLibraryPanelTest, CategoryFilterIgnoresAChangeOfLetterCaseAlone)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	Driver->Focus(Browser->DrawerSearchBox);
	Driver->TypeText(TEXT("Rock"));
	EXPECT_EQ(Browser->CategorySearchText, TEXT("Rock")) << "typing in the filter box narrows the tree";
	// From here the handler is called directly, which allows a change of case alone and a repeated
	// empty text to be sent without editing the box.
	Browser->CategorySearchChangedLambda(FText::FromString(TEXT("ROCK")));
	EXPECT_EQ(Browser->CategorySearchText, TEXT("Rock")) << "the earlier letters are kept";
	Browser->CategorySearchChangedLambda(FText::GetEmpty());
	EXPECT_TRUE(Browser->CategorySearchText.IsEmpty());
	Browser->CategorySearchChangedLambda(FText::GetEmpty());
	EXPECT_TRUE(Browser->CategorySearchText.IsEmpty());
}

TEST_F(FZellvaneLibraryPanelTest, ExpandingTheOwnLibraryTakesTheMainAreaBack)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	// These areas needn't be in the window, as only their expanded state is read later.
	const TSharedRef<SExpandableArea> External = SNew(SExpandableArea);
	const TSharedRef<SExpandableArea> Project = SNew(SExpandableArea);
	Browser->ExternalDrawerArea = External;
	// The null element checks that collapsing the project areas skips an entry without a widget.
	Browser->ExternalProjectAreas = {Project, nullptr};
	Browser->bExternalInMainArea = true;
	Browser->bExternalDrawerExpanded = true;
	Browser->MineDrawerArea->SetExpanded(false);
	Browser->bMineDrawerExpanded = false;
	Driver->Frame();
	EXPECT_FALSE(IsRegionShown(TEXT("Zellvane.TileArea")));

	// The toggle has to reach the panel's expansion handler, which sets the flags and gives the
	// tile area its place back.
	Browser->MineDrawerArea->ToggleExpansion();
	EXPECT_TRUE(Browser->bMineDrawerExpanded);
	EXPECT_FALSE(External->IsExpanded());
	EXPECT_FALSE(Project->IsExpanded());
	EXPECT_FALSE(Browser->bExternalDrawerExpanded);
	EXPECT_FALSE(Browser->bExternalInMainArea);
	Driver->Frame();
	EXPECT_TRUE(IsRegionShown(TEXT("Zellvane.TileArea")));
}

TEST_F(FZellvaneLibraryPanelTest, CollapsingTheOwnLibraryClearsOnlyAVisibleDrawerSearch)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	Browser->FilterState.SearchText = TEXT("rock");
	Browser->MineDrawerArea->ToggleExpansion();
	EXPECT_FALSE(Browser->bMineDrawerExpanded);
	EXPECT_EQ(Browser->FilterState.SearchText, TEXT("rock")) << "with the search row off the search stays";
	Driver->Frame();
	EXPECT_LT(RegionSize(TEXT("Zellvane.MineDrawerArea")).Y, 60.0) << "a collapsed area takes only its header's height";

	// Calling the handler marks the drawer as expanded again, ready for a second collapse.
	Browser->OnMineDrawerExpansionChanged(true);
	// The search text is still "rock" from the start; the one difference now is that its row is
	// visible, so this collapse must hide the row and clear the text.
	Browser->bDrawerSearchVisible = true;
	Driver->Frame();
	EXPECT_TRUE(IsRegionShown(TEXT("Zellvane.DrawerSearchRow")));
	Browser->OnMineDrawerExpansionChanged(false);
	EXPECT_FALSE(Browser->bDrawerSearchVisible);
	EXPECT_TRUE(Browser->FilterState.SearchText.IsEmpty());
}
