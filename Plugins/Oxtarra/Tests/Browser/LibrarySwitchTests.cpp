/*
 * Checks how the panel's library combo follows the manager and what a switch does to the rest of
 * the panel. The manager holds the active library, while the panel keeps a list of option objects
 * and a pointer to the current one, both rebuilt when libraries change. A switch goes by the
 * option's name, posts its result, and clears the filters and the category history even when it
 * fails; choosing the active library again leaves them alone. The entries follow a frame later,
 * through a queued refresh.
 */
#include "LibraryPanelTestSupport.h"

#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SSearchBox.h"

namespace
{
	// The placeholder takes the root folder of the library switched to.
	const FString SwitchedToTeam = TEXT("已切换到库\"Team\"（%s）");
}

TEST_F(FZellvaneLibraryPanelTest, OptionsListEveryLibraryAndPointAtTheActiveOne)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	EXPECT_EQ(LibraryNames(Browser->LibraryOptions), (TArray<FString>{TEXT("Test"), TEXT("Team")}));
	ASSERT_TRUE(Browser->CurrentLibraryOption.IsValid());
	// Compares the pointers, not the names: the combo works with shared pointers, so the current
	// option has to be the very object in the list for its row to count as selected.
	EXPECT_EQ(Browser->CurrentLibraryOption, Browser->LibraryOptions[0]);
	EXPECT_TRUE(Driver->FindByText(TEXT("Test")).IsValid()) << "the combo's caption names the active library";

	// Holding the old option keeps it alive, so its address cannot be reused and the inequality
	// after the rebuild really means a new object.
	const TSharedPtr<FString> Before = Browser->CurrentLibraryOption;
	Browser->RebuildLibraryOptions();
	EXPECT_NE(Browser->CurrentLibraryOption, Before) << "every rebuild makes new option objects";

	// Settings lists can only be emptied in memory: loading settings always registers a default library.
	FZellvaneSettings::Get().Libraries.Empty();
	// With no library there is nothing to point at, so the current option becomes null and the
	// caption has to fall back to its own text instead of reading through it.
	Browser->RebuildLibraryOptions();
	EXPECT_EQ(Browser->LibraryOptions.Num(), 0);
	EXPECT_FALSE(Browser->CurrentLibraryOption.IsValid());
	EXPECT_EQ(Browser->LibraryComboTextLambda().ToString(), TEXT("（无Oxtarra）"));
	Driver->Frame();
	EXPECT_TRUE(Driver->FindByText(TEXT("（无Oxtarra）")).IsValid());
}

TEST_F(FZellvaneLibraryPanelTest, ChoosingTheActiveLibraryAgainChangesNothing)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	Browser->CategoryHistory = {TEXT("__ALL__"), TEXT("Props")};
	Browser->CategoryHistoryIndex = 1;
	Browser->FilterState.SearchText = TEXT("rock");
	// A new object whose name differs from "Test" in letter case alone. It still counts as the
	// active library, so the match is made by name, ignoring case, and not by option object.
	Browser->SwitchLibrary(MakeShared<FString>(TEXT("TEST")), ESelectInfo::OnMouseClick);
	EXPECT_EQ(NotificationTexts().Num(), 0);
	EXPECT_EQ(Browser->CategoryHistory, (TArray<FString>{TEXT("__ALL__"), TEXT("Props")}));
	EXPECT_EQ(Browser->CategoryHistoryIndex, 1);
	EXPECT_EQ(Browser->FilterState.SearchText, TEXT("rock"));
	// A null option names no library; the call has to accept it and leave the active one as it is.
	Browser->SwitchLibrary(nullptr, ESelectInfo::OnMouseClick);
	EXPECT_EQ(FZellvaneManager::Get().GetActiveLibraryName(), TEXT("Test"));
}

// The history's one "__ALL__" entry comes from the category-history recorder: until it records, the switch
// leaves the history empty, never with the old categories.
TEST_F(FZellvaneLibraryPanelTest, SwitchPostsTheNewRootAndResetsFiltersAndHistory)
{
	// Written before the panel opens on "Test", so that after the switch the wall can be told
	// apart by its content: one entry, TeamRock.
	WriteLibraryEntry(TeamDir, TEXT("TeamRock"), TEXT("0000000A000000000000000000000000"));
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	Browser->CategoryHistory = {TEXT("__ALL__"), TEXT("Props")};
	Browser->CategoryHistoryIndex = 1;
	// Gives each filter checked below a value, so that one left out of the reset would show. The
	// category is set too, because it has to survive.
	Browser->FilterState.SelectedCategory = TEXT("Props");
	Browser->FilterState.SearchText = TEXT("rock");
	Browser->FilterState.TagFilter.Add(TEXT("Wood"));
	Browser->FilterState.TypeFilter.Add(TEXT("StaticMesh"));
	Browser->FilterState.SourceFilter = TEXT("Alpha");
	Browser->FilterState.EngineVersionFilter = TEXT("5.3");
	// The search box holds its own text besides the filter state, so it is filled and checked
	// separately; clearing just the state would leave "rock" standing in the box.
	Browser->SearchBox->SetText(FText::FromString(TEXT("rock")));

	// Option 1 is "Team", as the options follow the order of the settings.
	Browser->SwitchLibrary(Browser->LibraryOptions[1], ESelectInfo::OnMouseClick);
	EXPECT_EQ(FZellvaneManager::Get().GetActiveLibraryName(), TEXT("Team"));
	const TSharedPtr<SNotificationItem> Posted = FindNotification(FString::Printf(*SwitchedToTeam, *TeamDir));
	ASSERT_TRUE(Posted.IsValid()) << TCHAR_TO_UTF8(*FString::Join(NotificationTexts(), TEXT(" / ")));
	EXPECT_EQ(Posted->GetCompletionState(), SNotificationItem::CS_Success);
	EXPECT_EQ(Posted->GetExpireDuration(), 5.0f);
	EXPECT_EQ(*Browser->CurrentLibraryOption, TEXT("Team"));
	const FZellvaneFilterState& State = Browser->FilterState;
	EXPECT_TRUE(State.SearchText.IsEmpty() && State.TagFilter.Num() == 0 && State.TypeFilter.Num() == 0 && State.SourceFilter.IsEmpty()
		&& State.EngineVersionFilter.IsEmpty());
	EXPECT_TRUE(Browser->SearchBox->GetText().IsEmpty());
	EXPECT_EQ(State.SelectedCategory, TEXT("Props")) << "the selected category is not part of the reset";
	// Accepts both outcomes, an empty history or the single "__ALL__" entry. In the second case
	// the index must be 0, the one valid position; the old index 1 would point past the end.
	EXPECT_LE(Browser->CategoryHistory.Num(), 1);
	EXPECT_FALSE(Browser->CategoryHistory.Contains(TEXT("Props")));
	if (Browser->CategoryHistory.Num() == 1)
	{
		EXPECT_EQ(Browser->CategoryHistory[0], TEXT("__ALL__"));
		EXPECT_EQ(Browser->CategoryHistoryIndex, 0);
	}

	// The switch itself only queues the reading of the new library, so one frame has to pass
	// before the entries are looked at.
	FTestFrames::Pump(1);
	ASSERT_EQ(Browser->AllEntries.Num(), 1) << "the queued refresh shows the new library";
	EXPECT_EQ(Browser->AllEntries[0]->DisplayName, TEXT("TeamRock"));
}

TEST_F(FZellvaneLibraryPanelTest, SwitchToAVanishedLibraryPostsTheFailureAndStillResets)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	Browser->CategoryHistory = {TEXT("__ALL__"), TEXT("Props")};
	Browser->CategoryHistoryIndex = 1;
	Browser->FilterState.SearchText = TEXT("rock");
	// Stands for an option that outlived its library: the object is valid, but no library of that
	// name is registered.
	const TSharedPtr<FString> Stale = MakeShared<FString>(TEXT("Gone"));
	Browser->SwitchLibrary(Stale, ESelectInfo::OnMouseClick);
	const TSharedPtr<SNotificationItem> Posted = FindNotification(TEXT("无法切换到库\"Gone\""));
	ASSERT_TRUE(Posted.IsValid()) << TCHAR_TO_UTF8(*FString::Join(NotificationTexts(), TEXT(" / ")));
	EXPECT_EQ(Posted->GetCompletionState(), SNotificationItem::CS_None);
	// A failure stays for 9 seconds, against 5 for a successful switch, and carries no success
	// state.
	EXPECT_EQ(Posted->GetExpireDuration(), 9.0f);
	EXPECT_EQ(*Browser->CurrentLibraryOption, TEXT("Test")) << "the caption returns to the library really active";
	EXPECT_TRUE(Browser->FilterState.SearchText.IsEmpty());
	EXPECT_FALSE(Browser->CategoryHistory.Contains(TEXT("Props")));
}

TEST_F(FZellvaneLibraryPanelTest, ComboListReadsTheOptionsEachTimeItOpens)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	const TSharedPtr<SComboBox<TSharedPtr<FString>>> Combo = Driver->FindByTag<SComboBox<TSharedPtr<FString>>>("Zellvane.LibraryCombo");
	ASSERT_TRUE(Combo.IsValid());
	ASSERT_TRUE(Driver->Click(Combo));
	EXPECT_EQ(Combo->GetNumOptionRows(), 2);
	// Closed, with a frame to let that take effect, so that the next click opens the list anew
	// instead of closing it.
	Combo->SetIsOpen(false);
	Driver->Frame();

	// Registers the library through the manager, past the panel's own add, and announces it by the
	// broadcast. Two rows then have to become three at the next opening.
	FZellvaneManager::Get().AddLibrary(TEXT("Shared"), FPaths::Combine(RootDir, TEXT("Shared")));
	FZellvaneManager::Get().OnLibraryChanged.Broadcast();
	ASSERT_TRUE(Driver->Click(Combo));
	EXPECT_EQ(Combo->GetNumOptionRows(), 3) << "the list shows a library registered since it last opened";
	// The caption still reads "Test" at this point, so the text "Team" is that of a row in the
	// open list.
	const TSharedPtr<SWidget> Row = Driver->FindByText(TEXT("Team"));
	ASSERT_TRUE(Row.IsValid());
	// Goes through the combo's own selection, where the tests above call SwitchLibrary directly,
	// and so covers the link between the two.
	ASSERT_TRUE(Driver->Click(Row));
	EXPECT_EQ(FZellvaneManager::Get().GetActiveLibraryName(), TEXT("Team")) << "a click on a row switches";
	EXPECT_EQ(Browser->LibraryComboTextLambda().ToString(), TEXT("Team"));
}
