#include "PanelLibraryTestSupport.h"

#include "ZellvaneChangeNotes.h"
#include "ZellvaneWorkMarker.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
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

	// Another editor, on another machine, saves the entry's record with these notes and notes the change for the
	// editors on the library; this panel's watch then looks once.
	void AnotherEditorSavesNotes(const FZellvaneEntryPtr& Entry, const FString& Notes)
	{
		const FString Json = FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Entry), TEXT("entry.json"));
		FZellvaneEntry Theirs;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Json, Theirs));
		Theirs.Description = Notes;
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Theirs, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		const FString NotesFile = FPaths::Combine(ZellvaneChangeNotes::FolderOf(LibraryDir),
			ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("other-host"), 4242, 5260000000));
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(NotesFile), true);
		const FString Line = FString::Printf(TEXT("e\t%s\t%s\n"), *Entry->Id, *Json.RightChop(LibraryDir.Len() + 1));
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Line, *NotesFile, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM, &IFileManager::Get(), FILEWRITE_Append));
		Panel->TickLibraryWatch(0.0f);
		FTestFrames::Pump(2);
		const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(Entry->Id);
		ASSERT_TRUE(Listed.IsValid() && Listed->Description == Notes) << "the watch took the change up";
	}

	// Typed into the editor that keeps the keyboard focus, so the pause writes nothing: the notes are not saved yet.
	void TypeAndStay(const FString& Text)
	{
		FSlateApplication::Get().SetKeyboardFocus(Panel->NotesTextBox);
		Panel->NotesTextBox->SetText(FText::FromString(Text));
		Type(Text);
	}

	static FString EditorText(const SZellvaneBrowser& Browser)
	{
		return Browser.NotesTextBox.IsValid() ? Browser.NotesTextBox->GetText().ToString() : FString(TEXT("<no editor>"));
	}

	FZellvaneEntryPtr Chair;
	FZellvaneEntryPtr Table;
};

// Notes typed here, not saved yet, while another editor saves its notes of the same entry: the watch shows the other
// editor's record and the editor here keeps the typed text. Leaving the entry, or the save button, is refused with
// the warning instead of writing over the other editor's notes, and nothing typed is lost; after a refresh the user
// tries again and the typed notes are written.
TEST_F(FZellvanePanelNotesTest, TypedNotesAreRefusedRatherThanWrittenOverNotesAnotherEditorSaved)
{
	OpenWithTwoEntries(true);
	TypeAndStay(TEXT("typed for the chair"));
	AnotherEditorSavesNotes(Chair, TEXT("saved in the other editor"));
	EXPECT_EQ(EditorText(*Panel), TEXT("typed for the chair"));

	FLogCapture Log;
	Click(Table);
	const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(ChairId);
	EXPECT_EQ(StoredDescription(Listed), TEXT("saved in the other editor")) << "leaving the chair wrote nothing over it";
	EXPECT_EQ(Log.Count(TEXT("[save-refused] \"Chair\": your edit was NOT saved - the entry.json on disk differs from what we loaded (")), 1);
	EXPECT_TRUE(FZellvaneManager::Get().GetLastWarnings().ContainsByPredicate([](const FString& Warning) { return Warning.Contains(TEXT("your edit was NOT saved")); }));

	Click(Listed);
	EXPECT_EQ(EditorText(*Panel), TEXT("typed for the chair")) << "nothing typed is lost";
	FTestFrames::Pump(60);
	EXPECT_EQ(Log.Count(TEXT("[save-refused] \"Chair\"")), 1) << "shown again, the refused notes are not written again by themselves";
	Panel->OnSaveNotesClicked();
	EXPECT_EQ(StoredDescription(Listed), TEXT("saved in the other editor")) << "not refreshed yet: refused again";
	EXPECT_EQ(Log.Count(TEXT("[save-refused] \"Chair\"")), 2);
	EXPECT_EQ(EditorText(*Panel), TEXT("typed for the chair"));

	Panel->RefreshMenuLambda();
	FTestFrames::Pump(2);
	EXPECT_EQ(EditorText(*Panel), TEXT("typed for the chair")) << "the refresh keeps the typed notes";
	Panel->OnSaveNotesClicked();
	EXPECT_EQ(StoredDescription(Chair), TEXT("typed for the chair")) << "tried again after the refresh";
	EXPECT_EQ(StoredDescription(Table), TEXT("table notes"));
}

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

// The same for the fields the pane edits (classic layout): a name, category and tag line given but not applied while
// another editor saves the entry. The apply is refused whole (no folder moved or renamed for it), the typed fields
// stay, and after a refresh the apply writes them beside the other editor's notes.
TEST_F(FZellvanePanelNotesTest, AnApplyOverARecordAnotherEditorChangedIsRefusedWholeAndKeepsTheTypedFields)
{
	OpenWithTwoEntries(false);
	Panel->OnDetailsNameCommitted(FText::FromString(TEXT("Armchair")), ETextCommit::OnUserMovedFocus);
	Panel->OnDetailsCategoryCommitted(FText::FromString(TEXT("Furniture")), ETextCommit::OnUserMovedFocus);
	Panel->OnDetailsTagsLineCommitted(FText::FromString(TEXT("red, wood")), ETextCommit::OnUserMovedFocus);
	const FString Folder = FZellvaneManager::Get().GetEntryFolder(*Chair);
	AnotherEditorSavesNotes(Chair, TEXT("saved in the other editor"));

	FLogCapture Log;
	Panel->OnApplyDetailsClicked();
	FZellvaneEntry Stored;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Folder, TEXT("entry.json")), Stored)) << "the folder stays where it was";
	EXPECT_EQ(Stored.DisplayName, TEXT("Chair"));
	EXPECT_EQ(Stored.Category, TEXT("Props"));
	EXPECT_TRUE(Stored.Tags.IsEmpty());
	EXPECT_EQ(Stored.Description, TEXT("saved in the other editor"));
	EXPECT_EQ(Log.Count(TEXT("[save-refused] \"Chair\": your edit was NOT saved")), 1) << "one refusal: nothing moved or renamed first";
	EXPECT_EQ(Panel->PendingName, TEXT("Armchair"));
	EXPECT_EQ(Panel->PendingCategory, TEXT("Furniture"));
	EXPECT_EQ(Panel->PendingTags, TEXT("red, wood"));

	Panel->RefreshMenuLambda();
	FTestFrames::Pump(2);
	EXPECT_EQ(Panel->PendingName, TEXT("Armchair")) << "the refresh keeps the typed fields";
	Panel->OnApplyDetailsClicked();
	const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(ChairId);
	ASSERT_TRUE(Listed.IsValid());
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Listed), TEXT("entry.json")), Stored));
	EXPECT_EQ(Stored.DisplayName, TEXT("Armchair"));
	EXPECT_EQ(Stored.Category, TEXT("Furniture"));
	EXPECT_EQ(Stored.Tags, TArray<FString>({TEXT("red"), TEXT("wood")}));
	EXPECT_EQ(Stored.Description, TEXT("saved in the other editor")) << "notes nobody typed here are not written back";
}
