/*
 * Checks how the panel turns library change notifications into refreshes, counting stage lines in
 * the captured log to tell how often a refresh ran. A notification rebuilds the library options at
 * once but leaves the refresh to a ticker, so the first tests broadcast, pump frames and then
 * count. The later ones call the refresh directly, some after putting focus, notes and details
 * into a chosen state, and check what it carries over: entries are found again by Id, and unsaved
 * notes hold the details in place.
 */
#include "PanelLibraryTestSupport.h"

#include "HAL/FileManager.h"
#include "Misc/App.h"
#include "CoreGlobals.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Views/STileView.h"

namespace
{
	const TCHAR* const RefreshStageLine = TEXT("[perf]   collect entries");

	// Broadcasts one library change from inside the first refresh that logs its entry collection.
	class FChangeDuringRefresh : public FOutputDevice
	{
	public:
		void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			(void)Verbosity;
			(void)Category;
			if (!bFired && FString(V).Contains(RefreshStageLine))
			{
				// Set before the broadcast: a matching line logged from inside it would otherwise
				// come back in here and broadcast again.
				bFired = true;
				FZellvaneManager::Get().OnLibraryChanged.Broadcast();
			}
		}
		bool bFired = false;
	};
}

TEST_F(FZellvanePanelLibraryTest, NotificationsOfOneFrameCostOneRefreshButEachRebuildsTheLibraryCombo)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	// Captured from here on, so lines logged while the panel opened are not counted.
	FLogCapture Log;
	for (int32 Index = 0; Index < 10; ++Index)
	{
		// Holding the old option keeps it alive, so a rebuilt one cannot take its address. The
		// check compares pointers; the text of the two may be the same.
		const TSharedPtr<FString> Before = Browser->CurrentLibraryOption;
		FZellvaneManager::Get().OnLibraryChanged.Broadcast();
		EXPECT_NE(Browser->CurrentLibraryOption, Before) << "notification " << Index << " rebuilt the library options at once";
	}
	EXPECT_EQ(Log.Count(RefreshStageLine), 0) << "nothing is refreshed inside a notification";
	// Ten notifications queued a single refresh: the first frame runs it, and the three frames
	// after it show that none was left over.
	FTestFrames::Pump(1);
	EXPECT_EQ(Log.Count(RefreshStageLine), 1);
	FTestFrames::Pump(3);
	EXPECT_EQ(Log.Count(RefreshStageLine), 1);
}

TEST_F(FZellvanePanelLibraryTest, ANotificationDuringTheRefreshQueuesExactlyOneMore)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	FLogCapture Log;
	FChangeDuringRefresh Trigger;
	// The log keeps a bare pointer to this local device, so it has to be removed before the test
	// returns. The checks in between are EXPECTs, which carry on after a failure; an ASSERT there
	// would return with the device still registered.
	GLog->AddOutputDevice(&Trigger);
	FZellvaneManager::Get().OnLibraryChanged.Broadcast();
	FTestFrames::Pump(1);
	EXPECT_TRUE(Trigger.bFired);
	EXPECT_EQ(Log.Count(RefreshStageLine), 1);
	EXPECT_TRUE(Browser->PendingRefreshTicker.IsValid()) << "the notification during the refresh queued the next one";
	// The second refresh logs the stage line too, but bFired is already set, so the chain ends at
	// two however many frames follow.
	FTestFrames::Pump(3);
	GLog->RemoveOutputDevice(&Trigger);
	EXPECT_EQ(Log.Count(RefreshStageLine), 2);
	EXPECT_FALSE(Browser->PendingRefreshTicker.IsValid());
}

TEST_F(FZellvanePanelLibraryTest, RefreshTimesEachStageAtDisplay)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	FLogCapture Log;
	Browser->RefreshFromLibrary();
	for (const TCHAR* Stage : {TEXT("reset caches"), TEXT("collect entries"), TEXT("rebuild categories"), TEXT("rebuild version options"),
			 TEXT("rebuild tag chips"), TEXT("apply filter"), TEXT("warm thumbnails"), TEXT("rebuild details")})
	{
		// Stage names are padded to 22 columns and followed by a space: "apply filter" has 12
		// characters and gets 10 spaces before that one, while "rebuild version options" has 23
		// and gets no padding.
		const TArray<FCapturedLogLine> Lines = Log.Find(FString::Printf(TEXT("[perf]   %-22s "), Stage));
		ASSERT_EQ(Lines.Num(), 1) << TCHAR_TO_UTF8(Stage);
		EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Display);
		EXPECT_TRUE(Lines[0].Message.EndsWith(TEXT(" ms")));
	}
	EXPECT_EQ(FString(ZellvaneBrowserPhaseMarker.Label), TEXT("ApplyFilter")) << "the last marked stage of a refresh is the filter";
}

// The version and source combos are given their selection back while the refresh rebuilds them; the filter (a pass
// over every entry) runs once, at the refresh's end, while a selection made outside a refresh still filters.
TEST_F(FZellvanePanelLibraryTest, ARefreshFiltersOnceAndTheCombosFilterOnTheirOwnOutsideIt)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	const FString FilterRun = TEXT("[diag] ApplyFilter: SelectedCategory=");
	FLogCapture Log;
	Browser->RefreshFromLibrary();
	EXPECT_EQ(Log.Count(FilterRun), 1);
	ASSERT_GT(Browser->EngineVersionOptions.Num(), 0);
	ASSERT_GT(Browser->SourceOptions.Num(), 0);
	Log.Clear();
	// Direct is the kind a selection set from code carries, and it still filters here. After the
	// Clear, the count of 2 is one run for each handler.
	Browser->OnEngineVersionSelectionChanged(Browser->EngineVersionOptions[0], ESelectInfo::Direct);
	Browser->OnFilterComboSelectionChanged(Browser->SourceOptions[0], ESelectInfo::Direct);
	EXPECT_EQ(Log.Count(FilterRun), 2);
}

TEST_F(FZellvanePanelLibraryTest, RefreshFindsTheEditedEntriesAgainByIdAndDropsAVanishedFocus)
{
	AddEntry(TEXT("Chair"), TEXT("AAAAAAAA000000000000000000000001"));
	AddEntry(TEXT("Table"), TEXT("BBBBBBBB000000000000000000000002"));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	// The Id is given in lower case although the entry was added in upper case, so the lookup has
	// to ignore case. These pointers also keep the old objects alive: their Ids are read again
	// after the rescan, and new objects cannot share their addresses.
	const FZellvaneEntryPtr OldChair = Manager.FindEntryById(TEXT("aaaaaaaa000000000000000000000001"));
	const FZellvaneEntryPtr OldTable = Manager.FindEntryById(TEXT("BBBBBBBB000000000000000000000002"));
	// Focus and details are on the chair while the notes belong to the table, so the refresh must
	// save to one entry and load from another.
	Browser->FocusedEntry = OldChair;
	Browser->NotesEntry = OldTable;
	Browser->DetailsEntryId = OldChair->Id;
	// Notes typed for the table while the chair has the focus.
	Browser->OnNotesTextChangedLambda(FText::FromString(TEXT("typed for the table")));
	// Another editor rewrote both entries: the rescan replaces the objects.
	WriteEntry(TEXT("Chair"), OldChair->Id, TEXT("new"));
	WriteEntry(TEXT("Table"), OldTable->Id, TEXT("new"));
	Manager.RefreshLibrary();
	const FZellvaneEntryPtr NewChair = Manager.FindEntryById(OldChair->Id);
	const FZellvaneEntryPtr NewTable = Manager.FindEntryById(OldTable->Id);
	ASSERT_NE(NewChair, OldChair);
	// Both files now say "new". The table's description becomes the typed text, because the
	// pending notes go to its new object, while the chair's "new" becomes the pending notes.
	Browser->RefreshFromLibrary();
	EXPECT_EQ(Browser->FocusedEntry, NewChair);
	EXPECT_EQ(NewTable->Description, TEXT("typed for the table")) << "the notes went to the table found again, before the details reloaded";
	EXPECT_EQ(Browser->NotesEntry, NewChair) << "the details show the chair's new object";
	EXPECT_EQ(Browser->PendingNotes, TEXT("new"));
	EXPECT_TRUE(Browser->TileView->IsItemSelected(NewChair)) << "the focused tile stays selected";

	// Removed on disk, not through the manager, which learns of it from the rescan. The last
	// argument deletes the folder with its contents.
	IFileManager::Get().DeleteDirectory(*Manager.GetEntryFolder(*NewChair), false, true);
	Manager.RefreshLibrary();
	Browser->RefreshFromLibrary();
	EXPECT_FALSE(Browser->FocusedEntry.IsValid()) << "the focused entry vanished from the library";
	EXPECT_TRUE(Browser->DetailsEntryId.IsEmpty());
	EXPECT_TRUE(Driver->FindByTag(TEXT("Zellvane.DetailsEmpty")).IsValid()) << "the details show their empty state";
}

TEST_F(FZellvanePanelLibraryTest, DetailsAreRebuiltOnlyForAnotherEntryAndNeverOverUnsavedNotes)
{
	AddEntry(TEXT("Chair"), TEXT("AAAAAAAA000000000000000000000001"), TEXT("old"));
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	ASSERT_TRUE(Browser->SelectEntryByName(TEXT("chair")));
	FTestFrames::Pump(1);
	// The same widget pointer after a refresh means the details were not rebuilt. Holding it here
	// keeps a new text box from reusing the address.
	const TSharedPtr<SWidget> Shown = Browser->NotesTextBox;
	ASSERT_TRUE(Shown.IsValid());

	FLogCapture Log;
	Browser->RefreshFromLibrary();
	EXPECT_EQ(Browser->NotesTextBox, Shown) << "same entry: the details stay";
	EXPECT_EQ(Log.Count(TEXT("[perf] select:")), 0) << "the re-selection after the refresh does not reload the details";
	EXPECT_TRUE(Browser->TileView->IsItemSelected(Browser->FocusedEntry));

	Browser->OnNotesTextChangedLambda(FText::FromString(TEXT("typed")));
	// Another Id alone would call for a rebuild; together with the unsaved "typed" it shows that
	// the notes win.
	Browser->DetailsEntryId = TEXT("someone else");
	Browser->RefreshFromLibrary();
	EXPECT_EQ(Browser->NotesTextBox, Shown) << "unsaved notes keep the details, whatever entry they were built for";
	EXPECT_EQ(Browser->PendingNotes, TEXT("typed"));

	// The stored note is "old", so "OLD" counts as unchanged. DetailsEntryId still holds "someone
	// else", as the refresh above kept the details, and with nothing unsaved that now leads to the
	// rebuild.
	Browser->OnNotesTextChangedLambda(FText::FromString(TEXT("OLD")));
	Browser->RefreshFromLibrary();
	EXPECT_NE(Browser->NotesTextBox, Shown) << "a case-only difference is no unsaved text; the other Id rebuilds";
	EXPECT_EQ(Browser->DetailsEntryId, Browser->FocusedEntry->Id);
}
