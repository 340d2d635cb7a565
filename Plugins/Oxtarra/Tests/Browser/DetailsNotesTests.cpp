/*
 * Checks that text typed into the notes editor outlives rebuilds of the details pane, both in the
 * layout that stores it unasked and in the classic one that waits for Apply. The fixture writes
 * two entries, opens the panel with the first one selected and imitates typing. Each test then
 * compares what the editor shows with what is stored for the entry, since either can go wrong
 * alone.
 */
#include "DetailsTestSupport.h"

#include "Widgets/Input/SMultiLineEditableTextBox.h"

class FZellvaneDetailsNotesTest : public FZellvaneDetailsTest
{
protected:
	void OpenWithTwoEntries(bool bNextLayout)
	{
		Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.Description = TEXT("old rock notes"); });
		Tree = AddEntryWith(TEXT("Tree"), TreeId, [](FZellvaneEntry& Entry) { Entry.Description = TEXT("tree notes"); });
		OpenPanel(bNextLayout);
		Select(Rock);
	}

	void Type(const FString& Text)
	{
		ASSERT_TRUE(Panel->NotesTextBox.IsValid());
		// The change handler is called directly with the same text, so the panel learns of the
		// edit whether or not SetText reports it.
		Panel->NotesTextBox->SetText(FText::FromString(Text));
		Panel->OnNotesTextChangedLambda(FText::FromString(Text));
	}

	// With no editor the marker text makes a comparison fail readably instead of dereferencing
	// null.
	FString EditorText() const { return Panel->NotesTextBox.IsValid() ? Panel->NotesTextBox->GetText().ToString() : FString(TEXT("<no editor>")); }

	FZellvaneEntryPtr Rock;
	FZellvaneEntryPtr Tree;
};

TEST_F(FZellvaneDetailsNotesTest, TypedNotesSurviveASectionToggleAndAVisitToAnotherTile)
{
	OpenWithTwoEntries(true);
	Type(TEXT("a mossy rock"));
	ASSERT_TRUE(Driver->Click(FindAllInPane("Zellvane.SectionHeader")[0]));
	Driver->Frame(1);
	EXPECT_EQ(EditorText(), TEXT("a mossy rock")) << "after the tags header";
	EXPECT_EQ(StoredDescription(Rock), TEXT("a mossy rock"));
	Select(Tree);
	EXPECT_EQ(EditorText(), TEXT("tree notes"));
	Select(Rock);
	EXPECT_EQ(EditorText(), TEXT("a mossy rock"));
	EXPECT_EQ(StoredDescription(Rock), TEXT("a mossy rock"));
	// These frames give a delayed write time to run.
	FTestFrames::Pump(120);
	EXPECT_EQ(StoredDescription(Rock), TEXT("a mossy rock")) << "no later flush writes the old text";
	EXPECT_EQ(StoredDescription(Tree), TEXT("tree notes"));
}

// The classic layout writes notes only on Apply: a rebuild of the pane keeps what was typed instead of reloading
// the stored text over it.
TEST_F(FZellvaneDetailsNotesTest, ARebuildNeverPutsTheStoredTextBackOverUnsavedNotes)
{
	OpenWithTwoEntries(false);
	Type(TEXT("typed, not applied"));
	Panel->RebuildDetails();
	EXPECT_EQ(EditorText(), TEXT("typed, not applied"));
	EXPECT_EQ(Panel->PendingNotes, TEXT("typed, not applied"));
	EXPECT_EQ(StoredDescription(Rock), TEXT("old rock notes"));
	Panel->OnApplyDetailsClicked();
	EXPECT_EQ(StoredDescription(Rock), TEXT("typed, not applied"));
	EXPECT_EQ(EditorText(), TEXT("typed, not applied"));
}
