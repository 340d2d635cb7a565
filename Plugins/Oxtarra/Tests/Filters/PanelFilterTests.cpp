/*
 * Runs the panel's own filter path over the fixture library and checks what reaches the wall. Most
 * tests reset FilterState, set some fields, call ApplyFilter and then read the filtered and
 * displayed lists, the counts or the log. Others go through ResetAllFilters or typed text, which
 * must start the filter themselves. Whatever depends on widgets, such as a pending refresh or a
 * tile's position, needs a Driver frame between the filter run and the check.
 */
#include "Browser/PanelTestSupport.h"
#include "FixtureLibrary.h"

#include "Testing/LogCapture.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Views/STileView.h"

// A panel on screen whose entry list is the fixture library (the panel's own copy, as a refresh leaves it).
class FPanelFilterTest : public FZellvanePanelTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelTest::SetUp();
		FZellvaneSettings::Get().DefaultCategory = TEXT("未分类");
		OpenPanel(true);
		// Assigned after the panel is open, so the fixture replaces whatever list opening left
		// there.
		Panel->AllEntries = MakeFixtureLibrary();
	}

	FString Shown() const
	{
		TArray<FString> Out;
		for (const FZellvaneEntryPtr& Entry : Panel->FilteredEntries)
		{
			// No null check: the library's null entry must not have passed the filter.
			Out.Add(Entry->DisplayName);
		}
		return FString::Join(Out, TEXT(", "));
	}

	void ResetState()
	{
		// A new state also drops the facet counts and the remembered availability answers, so one
		// case can't feed the next.
		Panel->FilterState = FZellvaneFilterState();
		Panel->FilterState.SelectedCategory = TEXT("__ALL__");
	}

	FZellvaneEntryPtr Named(const TCHAR* Name) const
	{
		// The list holds a null entry, hence the test of E before its name. FString's == ignores
		// letter case. Callers dereference the result directly, so the name must be in the
		// library.
		const FZellvaneEntryPtr* Found = Panel->AllEntries.FindByPredicate([Name](const FZellvaneEntryPtr& E) { return E && E->DisplayName == Name; });
		return Found ? *Found : nullptr;
	}

	// This fixture does not derive from FFilterTest, so it pins the version itself, as SetUp does
	// the default category.
	FScopedEngineVersionOverride Engine{FEngineVersion(5, 3, 2, 29314046, TEXT("++UE5+Release-5.3"))};
};

TEST_F(FPanelFilterTest, ApplyFilterTableOverTheFixtureLibrary)
{
	for (const FFilterCase& Case : MakeFilterCases())
	{
		ResetState();
		Case.Set(Panel->FilterState);
		Panel->ApplyFilter();
		EXPECT_EQ(Shown(), FString(Case.Expected)) << Case.What;
		// Must hold after an unchanged result too: the table's first two cases show the same seven
		// names, one straight after the other.
		EXPECT_TRUE(Panel->DisplayedEntries == Panel->FilteredEntries) << Case.What;
	}
}

TEST_F(FPanelFilterTest, UnwiredFlagsSetByHandAreHonoured)
{
	ResetState();
	// Two days ago must count as recent and thirty must not. The other entries have no last use
	// set and must drop out as well.
	Named(TEXT("Rock2"))->LastUsedUtc = (FDateTime::UtcNow() - FTimespan::FromDays(2.0)).ToIso8601();
	Named(TEXT("Oak"))->LastUsedUtc = (FDateTime::UtcNow() - FTimespan::FromDays(30.0)).ToIso8601();
	Panel->FilterState.bRecentOnly = true;
	Panel->ApplyFilter();
	EXPECT_EQ(Shown(), FString(TEXT("Rock2")));

	// The remembered answer wins over asking the manager again.
	ResetState();
	Panel->FilterState.bHideInProject = true;
	// The cache is keyed by entry id, and true means the entry is in the project, so Oak alone is
	// hidden.
	Panel->FilterState.AvailabilityCache.Add(Named(TEXT("Oak"))->Id, true);
	Panel->ApplyFilter();
	EXPECT_EQ(Shown(), FString(TEXT("Barrel, Crate, Fern, Pine, Rock2, Rock10")));
	// Oak's answer put in above plus six new ones make 7; the null entry adds none.
	EXPECT_EQ(Panel->FilterState.AvailabilityCache.Num(), 7) << "every other entry asked once and remembered";
}

TEST_F(FPanelFilterTest, UnchangedResultLogsAndSkipsTheWallRefresh)
{
	ResetState();
	Panel->FilterState.SelectedCategory = TEXT("Props");
	FLogCapture Log;
	Panel->ApplyFilter();
	EXPECT_TRUE(Panel->TileView->IsPendingRefresh());
	// The total of 8 includes the null entry.
	EXPECT_TRUE(Log.Contains(TEXT("[diag] ApplyFilter: SelectedCategory=\"Props\" search=\"\" byCategory=1 -> 3 of 8 entries  (")));
	// Lets the tile view carry out the first run's refresh. Without this frame the request would
	// still be pending, and the check after the second run could not tell whose it was.
	Driver->Frame();
	ASSERT_FALSE(Panel->TileView->IsPendingRefresh());
	const TArray<FZellvaneEntryPtr> Before = Panel->DisplayedEntries;

	Panel->ApplyFilter();
	EXPECT_FALSE(Panel->TileView->IsPendingRefresh()) << "two runs, one refresh";
	EXPECT_EQ(Log.Count(TEXT("[diag] ApplyFilter: result unchanged (3 entries) -> skip the whole-wall rebuild")), 1);
	EXPECT_TRUE(Panel->DisplayedEntries == Before);

	// An empty library over an empty wall is unchanged too.
	Panel->AllEntries.Reset();
	Panel->ApplyFilter();
	// The run before took the wall from three entries to none, which is a change; this one finds
	// it already empty, hence a single log line.
	Panel->ApplyFilter();
	EXPECT_EQ(Log.Count(TEXT("[diag] ApplyFilter: result unchanged (0 entries) -> skip the whole-wall rebuild")), 1);
}

TEST_F(FPanelFilterTest, RecountFillsTheStateAndTheCategoryTree)
{
	ResetState();
	FZellvaneCategoryItemPtr All = MakeShared<FZellvaneCategoryItem>();
	All->bIsAll = true;
	FZellvaneCategoryItemPtr Props = MakeShared<FZellvaneCategoryItem>();
	Props->FullPath = TEXT("Props");
	Panel->CategoryRootItems = {All, Props};
	Panel->FilterState.SourceFilter = TEXT("Alpha");
	Panel->ApplyFilter();
	// Alpha's entries are Barrel, Rock2 and Oak.
	EXPECT_EQ(All->Count, 3);
	EXPECT_EQ(Props->Count, 1) << "Rock2; Rock10 is Beta's and Crate has no source";
	EXPECT_EQ(Panel->FilterState.SourceCounts.FindRef(TEXT("Alpha")), Panel->FilteredEntries.Num());
	// The empty key holds the total over all sources, not the entries without one. It stays at 7
	// although Alpha is chosen, because a facet's counts are not narrowed by its own filter.
	EXPECT_EQ(Panel->FilterState.SourceCounts.FindRef(TEXT("")), 7);
	EXPECT_EQ(Panel->GetActiveFilterCount(), 1);
	// Found although its FullPath was never set, so the flag bIsAll must be what identifies it.
	EXPECT_EQ(Panel->FindCategoryItem(Panel->CategoryRootItems, TEXT("__ALL__")), All);
}

TEST_F(FPanelFilterTest, ResetKeepsFavouritesAndCategoryAndPutsBoxesBack)
{
	TArray<TSharedPtr<FString>> Versions = {MakeShared<FString>(), MakeShared<FString>(TEXT("5.3"))};
	TArray<TSharedPtr<FString>> Sources = {MakeShared<FString>(), MakeShared<FString>(TEXT("Alpha"))};
	Panel->EngineVersionOptions = Versions;
	Panel->SourceOptions = Sources;
	// The combo box keeps a pointer to its options array, so it is given the panel's member and
	// not the local one. Both arrays hold the same shared pointers, which lets the checks below
	// compare items by identity.
	Panel->EngineVersionCombo = SNew(SComboBox<TSharedPtr<FString>>).OptionsSource(&Panel->EngineVersionOptions).InitiallySelectedItem(Versions[1]);
	Panel->SourceCombo = SNew(SComboBox<TSharedPtr<FString>>).OptionsSource(&Panel->SourceOptions).InitiallySelectedItem(Sources[1]);
	Panel->SearchBox = SNew(SSearchBox).InitialText(FText::FromString(TEXT("rock")));
	ResetState();
	Panel->FilterState.SelectedCategory = TEXT("Props");
	Panel->FilterState.bFavoritesOnly = true;
	Panel->FilterState.SearchText = TEXT("rock");
	Panel->FilterState.TagFilter = {TEXT("Rock")};
	Panel->FilterState.TypeFilter = {TEXT("StaticMesh")};
	Panel->FilterState.SourceFilter = TEXT("Alpha");
	Panel->FilterState.EngineVersionFilter = TEXT("5.3");

	Panel->ResetAllFilters();
	EXPECT_TRUE(Panel->FilterState.bFavoritesOnly);
	EXPECT_EQ(Panel->FilterState.SelectedCategory, FString(TEXT("Props")));
	EXPECT_TRUE(Panel->FilterState.SearchText.IsEmpty());
	EXPECT_TRUE(Panel->SearchBox->GetText().IsEmpty());
	// The category is still Props, so a chosen category does not add to this count.
	EXPECT_EQ(Panel->GetActiveFilterCount(), 1) << "only favourites stay";
	EXPECT_EQ(Panel->EngineVersionCombo->GetSelectedItem(), Versions[0]);
	EXPECT_EQ(Panel->SelectedEngineVersionOption, Versions[0]);
	EXPECT_EQ(Panel->SourceCombo->GetSelectedItem(), Sources[0]);
	// No ApplyFilter call here: the reset must have run the filter itself. Rock2 is the favourite
	// below Props.
	EXPECT_EQ(Shown(), FString(TEXT("Rock2")));
}

// The panel's search boxes bind their text-changed event to OnSearchTextChanged; a box bound so filters the wall
// at every keystroke, with no delay.
TEST_F(FPanelFilterTest, TypingInASearchBoxFiltersAtEveryChange)
{
	ResetState();
	// Held weakly so that the box's handler doesn't keep the panel alive.
	TWeakPtr<SZellvaneBrowser> Weak = Panel;
	const TSharedRef<SSearchBox> Box = SNew(SSearchBox).OnTextChanged_Lambda([Weak](const FText& Text)
		{
			if (TSharedPtr<SZellvaneBrowser> Pinned = Weak.Pin())
			{
				Pinned->OnSearchTextChanged(Text);
			}
		});
	const TSharedRef<SWindow> BoxWindow = Driver->OpenWindow(Box, FVector2D(300.0, 40.0), FText::FromString(TEXT("Search")));
	Driver->Frame();
	Driver->Focus(Box);
	// Starts after the box is open and focused, so only runs caused by typing are counted.
	FLogCapture Log;
	Driver->TypeText(TEXT("rock"));
	EXPECT_EQ(Log.Count(TEXT("[diag] ApplyFilter: SelectedCategory")), 4) << "one run per keystroke";
	EXPECT_EQ(Panel->FilterState.SearchText, FString(TEXT("rock")));
	EXPECT_EQ(Shown(), FString(TEXT("Rock2, Rock10")));
	Panel->OnSearchTextChanged(FText::GetEmpty());
	EXPECT_EQ(Panel->FilteredEntries.Num(), 7);
}

TEST_F(FPanelFilterTest, WallShowsTheChosenEntriesInNameOrder)
{
	ResetState();
	Panel->FilterState.SelectedCategory = TEXT("Props");
	Panel->ApplyFilter();
	// The tiles must be generated and laid out before they can be found by text or asked for their
	// position.
	Driver->Frame(2);
	for (const TCHAR* Name : {TEXT("Crate"), TEXT("Rock2"), TEXT("Rock10")})
	{
		EXPECT_TRUE(Driver->FindByText(Name).IsValid()) << TCHAR_TO_UTF8(Name);
	}
	EXPECT_FALSE(Driver->FindByText(TEXT("Barrel")).IsValid()) << "Props2 is not below Props";
	const TSharedPtr<SWidget> Rock2 = Driver->FindByText(TEXT("Rock2"));
	const TSharedPtr<SWidget> Rock10 = Driver->FindByText(TEXT("Rock10"));
	ASSERT_TRUE(Rock2.IsValid() && Rock10.IsValid());
	// Comparing X alone tells the order only within one row, so the window must be wide enough for
	// these tiles side by side.
	EXPECT_LT(Rock2->GetCachedGeometry().GetAbsolutePosition().X, Rock10->GetCachedGeometry().GetAbsolutePosition().X) << "Rock2 before Rock10";

	const FString PngPath = FPaths::Combine(RootDir, TEXT("wall.png"));
	ASSERT_TRUE(Driver->PaintWindowToPng(Window.ToSharedRef(), PngPath));
	// For a look by eye: OXTARRA_KEEP_PNG=<path> keeps a copy of the picture.
	if (const char* Keep = std::getenv("OXTARRA_KEEP_PNG"))
	{
		// Copy takes the destination first. Its result is not checked, so a failed copy doesn't
		// fail the test.
		IFileManager::Get().Copy(UTF8_TO_TCHAR(Keep), *PngPath);
	}
}
