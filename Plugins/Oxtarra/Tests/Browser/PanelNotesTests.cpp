#include "PanelLibraryTestSupport.h"

#include "ZellvaneChangeNotes.h"
#include "ZellvaneWorkMarker.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "Testing/MessageDialogHooks.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/Views/STileView.h"

#include <ostream>
#include <string>

namespace
{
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
	void AnotherEditorSavesNotes(const FZellvaneEntryPtr& Entry, const FString& Notes, bool bWatchLooks = true)
	{
		AnotherEditorSaves(Entry, [&Notes](FZellvaneEntry& Theirs) { Theirs.Description = Notes; }, bWatchLooks);
		if (bWatchLooks)
		{
			const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(Entry->Id);
			ASSERT_TRUE(Listed.IsValid() && Listed->Description == Notes) << "the watch took the change up";
		}
	}

	// The same with whatever change of the record the other editor makes.
	void AnotherEditorSaves(const FZellvaneEntryPtr& Entry, TFunctionRef<void(FZellvaneEntry&)> Change, bool bWatchLooks = true)
	{
		const FString Json = FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Entry), TEXT("entry.json"));
		FZellvaneEntry Theirs;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Json, Theirs));
		Change(Theirs);
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Theirs, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		if (bWatchLooks)
		{
			NoteAnotherEditorsChange(Entry);
		}
	}

	// The same editor deletes the entry.
	void AnotherEditorDeletes(const FZellvaneEntryPtr& Entry)
	{
		ASSERT_TRUE(IFileManager::Get().DeleteDirectory(*FZellvaneManager::Get().GetEntryFolder(*Entry), true, true));
		NoteAnotherEditorsChange(Entry);
		ASSERT_FALSE(FZellvaneManager::Get().FindEntryById(Entry->Id).IsValid()) << "the watch took the deletion up";
	}

	void NoteAnotherEditorsChange(const FZellvaneEntryPtr& Entry)
	{
		const FString Json = FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Entry), TEXT("entry.json"));
		const FString NotesFile = FPaths::Combine(ZellvaneChangeNotes::FolderOf(LibraryDir),
			ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("other-host"), 4242, 5260000000));
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(NotesFile), true);
		const FString Line = FString::Printf(TEXT("e\t%s\t%s\n"), *Entry->Id, *Json.RightChop(LibraryDir.Len() + 1));
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Line, *NotesFile, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM, &IFileManager::Get(), FILEWRITE_Append));
		Panel->TickLibraryWatch(0.0f);
		FTestFrames::Pump(2);
	}

	// Answers the details' new-tag prompt with the name, as typed.
	void AddTagThroughThePrompt(const FString& Name)
	{
		Driver->SetModalWindowHandler([this, Name](const TSharedRef<SWindow>& Prompt)
		{
			TSharedPtr<SWidget> Box;
			TFunction<void(const TSharedRef<SWidget>&)> Walk = [&Box, &Walk](const TSharedRef<SWidget>& Widget)
			{
				Box = !Box.IsValid() && Widget->GetType() == FName(TEXT("SEditableText")) ? Widget.ToSharedPtr() : Box;
				FChildren* Children = Widget->GetChildren();
				for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
				{
					Walk(Children->GetChildAt(Index));
				}
			};
			Walk(Prompt);
			Driver->Click(Box);
			Driver->TypeText(Name);
			Driver->PressKey(EKeys::Enter);
		});
		Panel->NewTagDialogLambda();
		Driver->SetModalWindowHandler(nullptr);
	}

	// The fields stored in the entry's entry.json, where the library lists it now.
	static FZellvaneEntry Stored(const FString& Id)
	{
		FZellvaneEntry Entry;
		const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(Id);
		EXPECT_TRUE(Listed.IsValid() && FZellvaneManager::ReadEntryJson(FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Listed), TEXT("entry.json")), Entry));
		return Entry;
	}

	// The texts of the details' tag chips, joined by " | ".
	FString ChipTexts() const
	{
		TArray<FString> Texts;
		FChildren* Chips = Panel->DetailsTagsBox.IsValid() ? Panel->DetailsTagsBox->GetChildren() : nullptr;
		for (int32 Index = 0; Chips != nullptr && Index < Chips->Num(); ++Index)
		{
			TSharedRef<SWidget> Chip = Chips->GetChildAt(Index);
			if (Chip->GetTag() != FName(TEXT("Zellvane.TagChip")))
			{
				continue;
			}
			while (Chip->GetType() != FName(TEXT("STextBlock")) && Chip->GetChildren() != nullptr && Chip->GetChildren()->Num() > 0)
			{
				Chip = Chip->GetChildren()->GetChildAt(0);
			}
			Texts.Add(FSlateTestDriver::GetWidgetText(Chip));
		}
		return FString::Join(Texts, TEXT(" | "));
	}

	// The notifications shown since the last call (a toast fades after its seconds, so each step gathers them).
	TArray<FString> TakeNewNotices()
	{
		TArray<FString> Texts;
		for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
		{
			if (!SeenNotices.Contains(Item))
			{
				SeenNotices.Add(Item);
				Texts.Add(Item->GetText().ToString());
			}
		}
		return Texts;
	}

	TArray<TSharedRef<SNotificationItem>> SeenNotices;

	// The notifications on screen, oldest first.
	TArray<FString> Notices() const
	{
		TArray<FString> Texts;
		for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
		{
			Texts.Add(Item->GetText().ToString());
		}
		return Texts;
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

// One thing the user does, one notification. Notes typed here over a record another editor saved meanwhile: a click on
// the save button, leaving the entry, or opening the category list (which takes the focus from the editor) is
// refused with one notification (no failure toast of the button's own, no timed flush of the same typing after it).
// Leaving the entry again, coming back and a rebuild then send nothing: the refused text is the user's to send again.
// After a refresh it goes in as any typed text does.
TEST_F(FZellvanePanelNotesTest, RefusedNotesAreToldOncePerActionAndNotSentAgainByThemselves)
{
	struct FAction
	{
		const TCHAR* Name;
		TFunction<void()> Do;
	};
	const FAction Actions[] = {
		{TEXT("the save button"), [this] {
			 FSlateApplication::Get().ClearKeyboardFocus();
			 Panel->OnSaveNotesClicked();
		 }},
		{TEXT("leaving the entry"), [this] { Click(Table); }},
		{TEXT("opening the category list"), [this] { ASSERT_TRUE(Driver->Click(Driver->FindByTag(TEXT("Zellvane.DetailsCategoryCombo")))); }},
	};
	OpenWithTwoEntries(true);
	const FString Refusal = TEXT("修改没有保存成功：Chair 在磁盘上已被改动（");
	for (int32 Index = 0; Index < UE_ARRAY_COUNT(Actions); ++Index)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Actions[Index].Name));
		const FString Typed = FString::Printf(TEXT("typed for the chair %d"), Index);
		Click(FZellvaneManager::Get().FindEntryById(ChairId));
		TypeAndStay(Typed);
		AnotherEditorSavesNotes(FZellvaneManager::Get().FindEntryById(ChairId), FString::Printf(TEXT("saved in the other editor %d"), Index));
		TakeNewNotices();
		FLogCapture Log;
		Actions[Index].Do();
		FTestFrames::Pump(60);
		FSlateApplication::Get().DismissAllMenus();
		const TArray<FString> Told = TakeNewNotices();
		EXPECT_EQ(Told.Num(), 1) << TCHAR_TO_UTF8(*FString::Join(Told, TEXT(" | ")));
		EXPECT_TRUE(Told.Num() > 0 && Told[0].StartsWith(Refusal));

		const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(ChairId);
		Click(Table);
		Click(Listed);
		EXPECT_EQ(EditorText(*Panel), Typed) << "nothing typed is lost";
		Panel->RebuildDetails();
		Click(Table);
		FTestFrames::Pump(60);
		EXPECT_EQ(Log.Count(TEXT("[save-refused] \"Chair\"")), 1) << "the refused text was sent once";
		EXPECT_EQ(TakeNewNotices().Num(), 0);
		EXPECT_EQ(StoredDescription(Listed), FString::Printf(TEXT("saved in the other editor %d"), Index));

		Panel->RefreshMenuLambda();
		Click(FZellvaneManager::Get().FindEntryById(ChairId));
		Click(Table);
		EXPECT_EQ(StoredDescription(Listed), Typed) << "after the refresh, leaving the entry writes the typed text";
		EXPECT_EQ(TakeNewNotices().Num(), 0);
	}
}

// Notes typed here while another editor saves the entry (its mark in the library names the entry's folder): leaving
// the entry is refused with the words a save of it would meet, instead of writing a record that save would rename its
// own over. The typed text stays pending; once that save has finished and the library is refreshed it is written.
TEST_F(FZellvanePanelNotesTest, NotesTypedWhileAnotherEditorSavesTheEntryStayPendingUntilItHasFinished)
{
	OpenWithTwoEntries(true);
	const FString Folder = FZellvaneManager::Get().GetEntryFolder(*Chair);
	const FString Mark = FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("otherbox-4242"));
	WriteText(Mark, FString::Printf(TEXT("host=otherbox\npid=4242\nstarted=1\nsince=2026-01-02T03:04:05Z\nsaving=%s %s\nitems=1\n"), ChairId,
		*Folder.RightChop(LibraryDir.Len() + 1)));
	TypeAndStay(TEXT("typed for the chair"));
	FLogCapture Log;
	Click(Table);
	EXPECT_EQ(StoredDescription(Chair), TEXT("chair notes")) << "leaving the chair wrote nothing";
	EXPECT_EQ(Log.Count(TEXT("[lock] Another editor is saving into this entry's folder (process 4242 on otherbox, saving ")), 1);
	const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(ChairId);
	Click(Listed);
	EXPECT_EQ(EditorText(*Panel), TEXT("typed for the chair")) << "nothing typed is lost";

	ASSERT_TRUE(IFileManager::Get().Delete(*Mark));
	Panel->RefreshMenuLambda();
	FTestFrames::Pump(2);
	EXPECT_EQ(EditorText(*Panel), TEXT("typed for the chair"));
	Click(Table);
	EXPECT_EQ(StoredDescription(FZellvaneManager::Get().FindEntryById(ChairId)), TEXT("typed for the chair")) << "written once that save has finished";
}

// Another editor deletes the entry whose notes are typed here: its details empty with it, one notification says that
// the entry was deleted elsewhere and the typed notes not saved, and nothing makes its record again.
TEST_F(FZellvanePanelNotesTest, NotesTypedForAnEntryDeletedElsewhereAreToldLostOnceAndMakeNoRecord)
{
	OpenWithTwoEntries(true);
	const FString Folder = FZellvaneManager::Get().GetEntryFolder(*Chair);
	TypeAndStay(TEXT("typed for the chair"));
	FLogCapture Log;
	AnotherEditorDeletes(Chair);
	FTestFrames::Pump(60);
	FSlateApplication::Get().ClearKeyboardFocus();
	FTestFrames::Pump(60);
	Click(Table);
	FTestFrames::Pump(60);
	EXPECT_EQ(Notices(), TArray<FString>({TEXT("「Chair」已在别处从Oxtarra删除，刚输入的备注没有保存")}));
	EXPECT_FALSE(FPaths::DirectoryExists(Folder)) << "no record is made again";
	EXPECT_LE(Log.Count(TEXT("[delete-race]")), 1) << "tried once";
	EXPECT_EQ(StoredDescription(Table), TEXT("table notes"));
}

// Notes refused (another editor saved the entry) and kept for a refresh are the user's text all the same: when the
// other editor deletes the entry, one notification says they were lost, however often the panel refreshes after.
TEST_F(FZellvanePanelNotesTest, RefusedNotesOfAnEntryDeletedElsewhereAreToldLostOnce)
{
	OpenWithTwoEntries(true);
	TypeAndStay(TEXT("typed for the chair"));
	AnotherEditorSavesNotes(Chair, TEXT("saved in the other editor"));
	FSlateApplication::Get().ClearKeyboardFocus();
	Click(Table);
	FTestFrames::Pump(60);
	ASSERT_EQ(TakeNewNotices().Num(), 1) << "the refusal";

	AnotherEditorDeletes(FZellvaneManager::Get().FindEntryById(ChairId));
	FTestFrames::Pump(60);
	Panel->RefreshMenuLambda();
	Click(Table);
	FTestFrames::Pump(60);
	EXPECT_EQ(TakeNewNotices(), TArray<FString>({TEXT("「Chair」已在别处从Oxtarra删除，刚输入的备注没有保存")}));
}

// At quit, notes typed and not sent yet are written; refused ones (another editor saved the entry since) are not
// dropped without a word: the user is asked once whether to refresh and write them. Yes writes them over the record as
// it is then; no lets them go, and the log keeps the text.
class FZellvaneNotesAtQuitTest : public FZellvanePanelNotesTest, public ::testing::WithParamInterface<EAppReturnType::Type>
{
};

TEST_P(FZellvaneNotesAtQuitTest, RefusedNotesAreAskedAboutOnceAndWrittenOnlyWhenTheUserSaysSo)
{
	const bool bYes = GetParam() == EAppReturnType::Yes;
	OpenWithTwoEntries(true);
	TypeAndStay(TEXT("typed for the chair"));
	AnotherEditorSavesNotes(Chair, TEXT("saved in the other editor"));
	Click(Table);
	FTestFrames::Pump(2);
	Type(TEXT("typed for the table"));
	FMessageDialogTestHooks::Reset();
	FMessageDialogTestHooks::PushAnswer(GetParam());
	FLogCapture Log;
	Panel->SettleUnsavedNotesAtQuit();
	const TArray<FRecordedMessageDialog> Asked = FMessageDialogTestHooks::GetQuestions();
	ASSERT_EQ(Asked.Num(), 1);
	EXPECT_TRUE(Asked[0].Message.ToString().StartsWith(TEXT("「Chair」的备注没有保存："))) << TCHAR_TO_UTF8(*Asked[0].Message.ToString());
	EXPECT_EQ(StoredDescription(Table), TEXT("typed for the table")) << "typed and not sent: written";
	const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(ChairId);
	EXPECT_EQ(StoredDescription(Listed), bYes ? TEXT("typed for the chair") : TEXT("saved in the other editor"));
	EXPECT_EQ(Log.Count(TEXT("[notes] not written at quit for ")), bYes ? 0 : 1);
	Panel->SettleUnsavedNotesAtQuit();
	EXPECT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 1) << "asked once";
	FMessageDialogTestHooks::Reset();
}

INSTANTIATE_TEST_SUITE_P(Answer, FZellvaneNotesAtQuitTest, ::testing::Values(EAppReturnType::No, EAppReturnType::Yes),
	[](const ::testing::TestParamInfo<EAppReturnType::Type>& Info) { return std::string(Info.param == EAppReturnType::Yes ? "Yes" : "No"); });

// A tag added through the details' prompt and a category picked over a record another editor saved meanwhile: each is
// refused with one notification and stays shown and pending, like typed notes, while the watch takes the other
// editor's record up and while the user visits another entry; after a refresh the next save (here another tag) writes
// them all beside the other editor's notes.
TEST_F(FZellvanePanelNotesTest, ARefusedTagOrCategoryStaysShownAndPendingUntilTheNextSaveAfterARefresh)
{
	OpenWithTwoEntries(true);
	AnotherEditorSavesNotes(Chair, TEXT("saved in the other editor"), false);
	AddTagThroughThePrompt(TEXT("moss"));
	Panel->OnDetailsCategoryPicked(MakeShared<FString>(TEXT("Furniture")), ESelectInfo::OnMouseClick);
	EXPECT_EQ(Notices().Num(), 2) << "one refusal for each: " << TCHAR_TO_UTF8(*FString::Join(Notices(), TEXT(" | ")));
	EXPECT_EQ(Stored(ChairId).Tags, TArray<FString>());
	EXPECT_EQ(Stored(ChairId).Category, TEXT("Props"));

	NoteAnotherEditorsChange(Chair);
	FTestFrames::Pump(60);
	const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(ChairId);
	ASSERT_EQ(Listed->Description, TEXT("saved in the other editor")) << "the watch took the other editor's record up";
	EXPECT_EQ(ChipTexts(), TEXT("moss  ×"));
	EXPECT_EQ(Panel->GetDetailsCategoryText().ToString(), TEXT("Furniture"));
	Click(Table);
	Click(Listed);
	EXPECT_EQ(ChipTexts(), TEXT("moss  ×")) << "kept for the entry, as its refused notes are";
	EXPECT_EQ(Panel->GetDetailsCategoryText().ToString(), TEXT("Furniture"));
	AddTagThroughThePrompt(TEXT("oak"));
	EXPECT_EQ(Stored(ChairId).Tags, TArray<FString>()) << "not refreshed yet: refused again";
	EXPECT_EQ(Notices().Num(), 3);

	Panel->RefreshMenuLambda();
	FTestFrames::Pump(2);
	EXPECT_EQ(ChipTexts(), TEXT("moss  × | oak  ×")) << "the refresh keeps them";
	AddTagThroughThePrompt(TEXT("pine"));
	const FZellvaneEntry After = Stored(ChairId);
	EXPECT_EQ(After.Tags, TArray<FString>({TEXT("moss"), TEXT("oak"), TEXT("pine")}));
	EXPECT_EQ(After.Category, TEXT("Furniture"));
	EXPECT_EQ(After.Description, TEXT("saved in the other editor"));
	EXPECT_EQ(Notices().Num(), 3) << "written without a word";
	FTestFrames::Pump(2);
	EXPECT_EQ(ChipTexts(), TEXT("moss  × | oak  × | pine  ×"));
	EXPECT_EQ(Panel->GetDetailsCategoryText().ToString(), TEXT("Furniture"));
}

// A field change refused for a record another editor saved, then written by the next save after 刷新Oxtarra, goes
// over the record as it is then: only what was changed here is written. The other editor meanwhile renamed the entry,
// took one tag away and added another; none of that is undone, whichever field was refused here and whichever save
// writes it (a category pick, a tag, the apply of the classic layout).
namespace
{
struct FRefusedFieldCase
{
	const char* What;
	bool bNextLayout;
	void (*Refused)(SZellvaneBrowser& Panel, TFunctionRef<void(const FString&)> AddTag);
	void (*NextSave)(SZellvaneBrowser& Panel, TFunctionRef<void(const FString&)> AddTag);
	const TCHAR* Name;
	const TCHAR* Category;
	const TCHAR* Tags;
};

void PickFurniture(SZellvaneBrowser& Panel, TFunctionRef<void(const FString&)>)
{
	Panel.OnDetailsCategoryPicked(MakeShared<FString>(TEXT("Furniture")), ESelectInfo::OnMouseClick);
}

void AddMoss(SZellvaneBrowser&, TFunctionRef<void(const FString&)> AddTag)
{
	AddTag(TEXT("moss"));
}

const FRefusedFieldCase RefusedFieldCases[] = {
	{"a tag refused, written by a category pick", true, &AddMoss, &PickFurniture, TEXT("Armchair"), TEXT("Furniture"), TEXT("mine, theirs, moss")},
	{"a category refused, written by a tag", true, &PickFurniture, &AddMoss, TEXT("Armchair"), TEXT("Furniture"), TEXT("mine, theirs, moss")},
	{"a tag taken away with its chip, refused, written by a category pick", true,
		[](SZellvaneBrowser& Panel, TFunctionRef<void(const FString&)>) { Panel.RemoveEntryTagLambda(TEXT("MINE")); }, &PickFurniture, TEXT("Armchair"),
		TEXT("Furniture"), TEXT("theirs")},
	{"a name refused, applied again", false,
		[](SZellvaneBrowser& Panel, TFunctionRef<void(const FString&)>) { Panel.OnDetailsNameCommitted(FText::FromString(TEXT("Stool")), ETextCommit::OnEnter); },
		[](SZellvaneBrowser& Panel, TFunctionRef<void(const FString&)>) { Panel.OnApplyDetailsClicked(); }, TEXT("Stool"), TEXT("Props"), TEXT("mine, theirs")},
};

void PrintTo(const FRefusedFieldCase& Case, std::ostream* Out)
{
	*Out << Case.What;
}
}

class FZellvaneRefusedFieldTest : public FZellvanePanelNotesTest, public ::testing::WithParamInterface<FRefusedFieldCase>
{
};

TEST_P(FZellvaneRefusedFieldTest, WrittenAfterTheRefreshItKeepsWhatTheOtherEditorChangedMeanwhile)
{
	const FRefusedFieldCase& Case = GetParam();
	const auto AddTag = [this](const FString& Tag) { AddTagThroughThePrompt(Tag); };
	OpenWithTwoEntries(Case.bNextLayout);
	Chair->Tags = {TEXT("old"), TEXT("mine")};
	ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Chair));
	Click(Table);
	Click(FZellvaneManager::Get().FindEntryById(ChairId));
	AnotherEditorSavesNotes(Chair, TEXT("saved in the other editor"), false);
	Case.Refused(*Panel, AddTag);
	EXPECT_EQ(Stored(ChairId).Tags, TArray<FString>({TEXT("old"), TEXT("mine")})) << "refused";
	EXPECT_EQ(Stored(ChairId).Category, TEXT("Props"));

	AnotherEditorSaves(Chair, [](FZellvaneEntry& Theirs) {
		Theirs.DisplayName = TEXT("Armchair");
		Theirs.Tags = {TEXT("mine"), TEXT("theirs")};
	});
	Panel->RefreshMenuLambda();
	FTestFrames::Pump(2);
	Case.NextSave(*Panel, AddTag);
	const FZellvaneEntry After = Stored(ChairId);
	EXPECT_EQ(After.DisplayName, FString(Case.Name));
	EXPECT_EQ(After.Category, FString(Case.Category));
	EXPECT_EQ(FString::Join(After.Tags, TEXT(", ")), FString(Case.Tags));
	EXPECT_EQ(After.Description, TEXT("saved in the other editor"));
	FTestFrames::Pump(2);
	EXPECT_EQ(Panel->PendingTags, FString(Case.Tags)) << "the details show the record as written";
	EXPECT_EQ(Panel->PendingName, FString(Case.Name));
}

INSTANTIATE_TEST_SUITE_P(EachFieldAndSave, FZellvaneRefusedFieldTest, ::testing::ValuesIn(RefusedFieldCases),
	[](const ::testing::TestParamInfo<FRefusedFieldCase>& Info) { return "Case" + std::to_string(Info.index); });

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
