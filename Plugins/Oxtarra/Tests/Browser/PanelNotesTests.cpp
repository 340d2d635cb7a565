#include "PanelLibraryTestSupport.h"

#include "Framework/Application/SlateApplication.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Views/STileView.h"

namespace
{
	const TCHAR* const ChairId = TEXT("AAAAAAAA000000000000000000000001");
	const TCHAR* const TableId = TEXT("BBBBBBBB000000000000000000000002");
}

// Two entries with notes, in a panel of the chosen layout; A is clicked first.
class FZellvanePanelNotesTest : public FZellvanePanelLibraryTest
{
protected:
	void OpenWithTwoEntries(bool bNextLayout)
	{
		WriteEntry(TEXT("Chair"), ChairId, TEXT("chair notes"));
		AddEntry(TEXT("Table"), TableId, TEXT("table notes"));
		OpenPanel(bNextLayout);
		Chair = FZellvaneManager::Get().FindEntryById(ChairId);
		Table = FZellvaneManager::Get().FindEntryById(TableId);
		ASSERT_TRUE(Chair.IsValid() && Table.IsValid());
		Click(Chair);
	}

	void Click(const FZellvaneEntryPtr& Entry)
	{
		Panel->TileView->SetSelection(Entry, ESelectInfo::OnMouseClick);
	}

	// As typed into the editor: the text-changed event of the notes box.
	void Type(const FString& Text)
	{
		ASSERT_TRUE(Panel->NotesTextBox.IsValid());
		Panel->OnNotesTextChangedLambda(FText::FromString(Text));
	}

	FZellvaneEntryPtr Chair;
	FZellvaneEntryPtr Table;
};

TEST_F(FZellvanePanelNotesTest, ClickingAnotherTileSavesTheNotesForTheEntryTheyWereTypedFor)
{
	OpenWithTwoEntries(true);
	EXPECT_EQ(Panel->PendingNotes, TEXT("chair notes"));
	Type(TEXT("a red chair"));
	Click(Table);
	EXPECT_EQ(StoredDescription(Chair), TEXT("a red chair")) << "written for A before the focus moved";
	EXPECT_EQ(StoredDescription(Table), TEXT("table notes")) << "nothing written into B";
	EXPECT_EQ(Panel->FocusedEntry, Table);
	EXPECT_EQ(Panel->NotesEntry, Table);
	EXPECT_EQ(Panel->PendingNotes, TEXT("table notes"));
	EXPECT_EQ(Panel->NotesTextBox->GetText().ToString(), TEXT("table notes")) << "B's notes fill the editor";
}

TEST_F(FZellvanePanelNotesTest, TheClassicLayoutWritesNothingOnASelectionChange)
{
	OpenWithTwoEntries(false);
	const FString Before = ReadText(FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Chair), TEXT("entry.json")));
	Type(TEXT("a red chair"));
	FTestFrames::Pump(60);
	Click(Table);
	EXPECT_EQ(ReadText(FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Chair), TEXT("entry.json"))), Before);
	EXPECT_EQ(Panel->PendingNotes, TEXT("table notes"));
}

// The mended flush: it writes before it returns, so a rebuild right after (which reloads the editor from the
// stored text) can neither revert the typed text nor later write the old one back.
TEST_F(FZellvanePanelNotesTest, AFlushHasWrittenWhenItReturnsAndARebuildKeepsTheText)
{
	OpenWithTwoEntries(true);
	Type(TEXT("a red chair"));
	Panel->FlushPendingNotes(FString());
	EXPECT_EQ(Chair->Description, TEXT("a red chair"));
	EXPECT_EQ(StoredDescription(Chair), TEXT("a red chair")) << "no tick in between";

	Type(TEXT("a blue chair"));
	Panel->RebuildDetails();
	EXPECT_EQ(Panel->NotesTextBox->GetText().ToString(), TEXT("a blue chair")) << "a section rebuild shows what was typed";
	Panel->ToggleDetailsCollapsed();
	Panel->ToggleDetailsCollapsed();
	FTestFrames::Pump(60);
	EXPECT_EQ(StoredDescription(Chair), TEXT("a blue chair"));
	EXPECT_EQ(Panel->PendingNotes, TEXT("a blue chair"));
}

TEST_F(FZellvanePanelNotesTest, TheDebounceWaitsWhileTheEditorHasFocusAndWritesAfterThePause)
{
	OpenWithTwoEntries(true);
	FSlateApplication::Get().SetKeyboardFocus(Panel->NotesTextBox);
	ASSERT_TRUE(Panel->NotesTextBox->HasKeyboardFocus());
	Type(TEXT("a red chair"));
	const FTSTicker::FDelegateHandle Ticker = Panel->NotesFlushTicker;
	FTestFrames::Pump(20, 0.1);
	Type(TEXT("a red chair!"));
	EXPECT_EQ(Panel->NotesFlushTicker, Ticker) << "one ticker at a time";
	FTestFrames::Pump(600, 0.1);
	EXPECT_EQ(StoredDescription(Chair), TEXT("chair notes")) << "a minute in the editor writes nothing";

	FSlateApplication::Get().ClearKeyboardFocus();
	Type(TEXT("a red chair!!"));
	FTestFrames::Pump(4, 0.1);
	EXPECT_EQ(StoredDescription(Chair), TEXT("chair notes")) << "before the 0.5 s pause";
	FTestFrames::Pump(2, 0.1);
	EXPECT_EQ(StoredDescription(Chair), TEXT("a red chair!!")) << "about 0.1 s after the pause";
	EXPECT_FALSE(Panel->NotesFlushTicker.IsValid());
}

TEST_F(FZellvanePanelNotesTest, EmptyOrCaseOnlyTextNeverWritesThroughTheFlush)
{
	OpenWithTwoEntries(true);
	FLogCapture Log;
	Type(FString());
	Panel->FlushPendingNotes(FString());
	EXPECT_TRUE(Log.Contains(TEXT("[diag] notes flush skipped: refusing to overwrite non-empty note with empty text (owner=Chair)")));
	EXPECT_EQ(StoredDescription(Chair), TEXT("chair notes"));

	Type(TEXT("CHAIR NOTES"));
	Panel->FlushPendingNotes(FString());
	EXPECT_TRUE(Log.Contains(TEXT("[diag] notes flush skipped: ownerValid=1 unchanged=1 text=[CHAIR NOTES]")));
	EXPECT_EQ(StoredDescription(Chair), TEXT("chair notes"));
	Panel->OnSaveNotesClicked();
	EXPECT_EQ(StoredDescription(Chair), TEXT("chair notes")) << "the button calls a case-only change unchanged too";

	// Clearing takes the button.
	Type(FString());
	Panel->OnSaveNotesClicked();
	EXPECT_EQ(StoredDescription(Chair), FString());
}

TEST_F(FZellvanePanelNotesTest, NotesGoOnlyToTheirEntryWhateverHasTheFocus)
{
	OpenWithTwoEntries(true);
	Type(TEXT("typed for the chair"));
	ASSERT_TRUE(Panel->SelectEntryByName(TEXT("tab")));
	EXPECT_EQ(StoredDescription(Chair), TEXT("typed for the chair"));
	EXPECT_EQ(StoredDescription(Table), TEXT("table notes")) << "the found entry's notes are not written into A";

	// Clicking into an empty part of the wall: the pending notes still belong to the table.
	Type(TEXT("typed for the table"));
	Panel->TileView->ClearSelection();
	EXPECT_FALSE(Panel->FocusedEntry.IsValid());
	EXPECT_EQ(Panel->NotesEntry, Table);
	EXPECT_EQ(StoredDescription(Table), TEXT("typed for the table"));
	EXPECT_TRUE(Driver->FindByTag(TEXT("Zellvane.DetailsEmpty")).IsValid());

	// Focus moved without reloading the pending text: the button writes into the notes entry, not the focus.
	Panel->PendingNotes = TEXT("still the table's");
	Panel->FocusedEntry = Chair;
	Panel->OnSaveNotesClicked();
	EXPECT_EQ(StoredDescription(Table), TEXT("still the table's"));
	EXPECT_EQ(StoredDescription(Chair), TEXT("typed for the chair"));
}

// An entry replaced after its notes were saved (importing its older bundle puts the bundle's record in its place):
// the details show what the entry holds now, and a flush never writes text the user did not type.
TEST_F(FZellvanePanelNotesTest, AReplacedEntryIsShownAsItIsNowAndNoShownTextIsWrittenOverIt)
{
	OpenWithTwoEntries(true);
	Type(TEXT("changed after packing"));
	Panel->OnSaveNotesClicked();
	ASSERT_EQ(StoredDescription(Chair), TEXT("changed after packing"));

	WriteEntry(TEXT("Chair"), ChairId, TEXT("chair notes"));
	FZellvaneManager::Get().RefreshLibrary();
	const FZellvaneEntryPtr Replaced = FZellvaneManager::Get().FindEntryById(ChairId);
	ASSERT_NE(Replaced, Chair);
	FTestFrames::Pump(2);
	EXPECT_EQ(Panel->FocusedEntry, Replaced);
	EXPECT_EQ(Panel->PendingNotes, TEXT("chair notes"));
	EXPECT_EQ(Panel->NotesTextBox->GetText().ToString(), TEXT("chair notes")) << "the editor shows the entry's notes, not the older text";

	Click(Table);
	EXPECT_EQ(StoredDescription(Replaced), TEXT("chair notes")) << "leaving the entry writes nothing over it";
	Click(Replaced);
	Panel->FlushPendingNotes(FString());
	EXPECT_EQ(StoredDescription(Replaced), TEXT("chair notes"));

	// An edit in place (a command changed the notes) reloads the pane too, unless the user is typing.
	Replaced->Description = TEXT("set by a command");
	FZellvaneManager::Get().SaveEntryMetadata(*Replaced);
	FTestFrames::Pump(2);
	EXPECT_EQ(Panel->NotesTextBox->GetText().ToString(), TEXT("set by a command"));
	Type(TEXT("typed now"));
	FZellvaneManager::Get().OnLibraryChanged.Broadcast();
	FTestFrames::Pump(2);
	EXPECT_EQ(Panel->PendingNotes, TEXT("typed now")) << "typed notes keep the details";
}

TEST_F(FZellvanePanelNotesTest, ClosingThePanelWritesNotesTypedJustBefore)
{
	OpenWithTwoEntries(true);
	Type(TEXT("typed just before closing"));
	FTestFrames::Pump(2, 0.1);
	Window.Reset();
	Driver.Reset();
	Panel.Reset();
	EXPECT_EQ(StoredDescription(Chair), TEXT("typed just before closing"));
}

TEST_F(FZellvanePanelNotesTest, SelectionHelpersFollowTheWall)
{
	OpenWithTwoEntries(true);
	FLogCapture Log;
	EXPECT_EQ(Panel->GetSelectedEntries(), (TArray<FZellvaneEntryPtr>{Chair}));
	Panel->TileView->SetItemSelection(Table, true, ESelectInfo::OnMouseClick);
	EXPECT_EQ(Panel->GetSelectedEntries().Num(), 2) << "the wall selects several tiles";
	EXPECT_EQ(Panel->FocusedEntry, Chair) << "the details keep the first selected entry";
	EXPECT_TRUE(Log.Contains(TEXT("[diag] tile selection changed -> 2 selected | changed=\"Chair\" | index range=[0..1]")));
	EXPECT_TRUE(Log.Contains(TEXT("[diag]    selected list: Chair | Table")));

	Panel->TileView->ClearSelection();
	EXPECT_EQ(Panel->GetSelectedEntries().Num(), 0) << "neither a selection nor a focus";
	Panel->FocusedEntry = Table;
	EXPECT_EQ(Panel->GetSelectedEntries(), (TArray<FZellvaneEntryPtr>{Table})) << "the focused entry stands in for an empty selection";

	EXPECT_TRUE(Panel->SelectEntryByName(FString())) << "an empty fragment takes the first entry";
	EXPECT_EQ(Panel->FocusedEntry, Chair);
	EXPECT_FALSE(Panel->SelectEntryByName(TEXT("sofa")));
	EXPECT_TRUE(Log.Contains(TEXT("No entry matching \"sofa\" to select")));
	EXPECT_EQ(Panel->FocusedEntry, Chair);
}

TEST_F(FZellvanePanelLibraryTest, TheFirstSelectionCallbackHasNoPredecessor)
{
	// As in a process where no panel has had a selection yet.
	ZellvaneLastSelectionCallbackTime = 0.0;
	FLogCapture Log;
	TSharedRef<SZellvaneBrowser> Browser = SNew(SZellvaneBrowser).bNextLayout(true);
	Browser->OnTileSelectionChanged(nullptr, ESelectInfo::Direct);
	EXPECT_TRUE(Log.Contains(TEXT("[perf] click: selection callback (suppressed=0, since-last=-1.0 ms, (none))")));
	EXPECT_TRUE(Log.Contains(TEXT("[perf] select: fields ")));
}
