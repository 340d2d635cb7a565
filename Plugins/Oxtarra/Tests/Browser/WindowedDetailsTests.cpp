#include "EditorIntegration/WindowedEditorFixture.h"
#include "OtherEditorProcess.h"
#include "SZellvaneBrowser.h"
#include "SZellvaneTile.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneSubsystem.h"

#include "Testing/DesktopPlatformTestHooks.h"
#include "Testing/LogCapture.h"
#include "Testing/TestPlatform.h"
#include "StandIn/SlateWindowedHost.h"
#include "Framework/Docking/TabManager.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Notifications/SNotificationList.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The panel in the windowed editor over entries saved from the sample project.
	class FWindowedDetailsTest : public FOxtarraWindowedEditorTest
	{
	protected:
		FWindowedDetailsTest() { bSampleContent = true; }

		TSharedPtr<SWidget> TileOf(const FZellvaneEntryPtr& Entry) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->FindAllByType("SZellvaneTile"))
			{
				if (StaticCastSharedRef<SZellvaneTile>(Widget)->Entry->Id == Entry->Id)
				{
					return Widget;
				}
			}
			return nullptr;
		}

		// The first widget of that tag inside the details column (the only place these tags are used).
		TSharedPtr<SWidget> InDetails(FName Tag) const
		{
			TSharedPtr<SWidget> Found;
			TFunction<void(const TSharedRef<SWidget>&)> Walk = [&Found, &Walk, Tag](const TSharedRef<SWidget>& Widget)
			{
				if (Found.IsValid() || !Widget->GetVisibility().IsVisible())
				{
					return;
				}
				if (Widget->GetTag() == Tag)
				{
					Found = Widget;
					return;
				}
				FChildren* Children = Widget->GetChildren();
				for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
				{
					Walk(Children->GetChildAt(Index));
				}
			};
			Walk(Driver->FindByTag("Zellvane.DetailsColumn").ToSharedRef());
			return Found;
		}

		// The first visible widget under the root that shows the text.
		static TSharedPtr<SWidget> TextUnder(const TSharedRef<SWidget>& Root, const FString& Text)
		{
			if (!Root->GetVisibility().IsVisible())
			{
				return nullptr;
			}
			if (Root->GetType() == FName(TEXT("STextBlock")) && FSlateTestDriver::GetWidgetText(Root) == Text)
			{
				return Root;
			}
			FChildren* Children = Root->GetChildren();
			for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
			{
				if (const TSharedPtr<SWidget> Found = TextUnder(Children->GetChildAt(Index), Text))
				{
					return Found;
				}
			}
			return nullptr;
		}

		// A row of the menu opened last.
		static TSharedPtr<SWidget> MenuRow(const FString& Text)
		{
			const TArray<TSharedRef<IMenu>>& Menus = FSlateApplication::Get().GetOpenMenus();
			return Menus.Num() > 0 ? TextUnder(Menus.Last()->GetContent().ToSharedRef(), Text) : nullptr;
		}

		// Every notification shown since the test began (a toast fades after its seconds, so they are gathered
		// after each step); the texts of those whose text starts with the prefix.
		TArray<FString> NoticesSoFar(const FString& Prefix)
		{
			for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
			{
				SeenNotices.AddUnique(Item);
			}
			TArray<FString> Texts;
			for (const TSharedRef<SNotificationItem>& Item : SeenNotices)
			{
				if (Item->GetText().ToString().StartsWith(Prefix))
				{
					Texts.Add(Item->GetText().ToString());
				}
			}
			return Texts;
		}

		// The other editor (a process of its own) runs the operation on the entry and ends; this one waits for it.
		void RunOtherEditor(const FString& Operation, const FString& EntryId)
		{
			const FString Result = FPaths::Combine(RootDir, TEXT("other-editor-") + Operation + TEXT(".txt"));
			FProcHandle Other = OtherEditorProcess::Start(LibraryDir, Operation, Result, EntryId);
			ASSERT_TRUE(Other.IsValid());
			FPlatformProcess::WaitForProc(Other);
			int32 Code = -1;
			EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Other, &Code) && Code == 0) << "the other editor ended with " << Code;
			FPlatformProcess::CloseProc(Other);
		}

		// SM_Crate and SM_Lamp saved and the panel open; the crate's notes typed with real clicks and keys while the
		// other editor saves its own notes of the crate, and this editor's watch took those up.
		void TypeCrateNotesWhileTheOtherEditorSavesItsOwn()
		{
			TArray<FZellvaneEntryPtr> Saved;
			SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate"), TEXT("/Game/Props/SM_Lamp.SM_Lamp")}, true, Saved);
			ASSERT_EQ(Saved.Num(), 2);
			CrateId = Saved[0]->Id;
			Lamp = Saved[1];
			ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
			ASSERT_TRUE(RunHostFramesUntil([this] { return TileOf(Crate()).IsValid() && TileOf(Lamp).IsValid(); }));
			RunHostFrames(2);
			Browser = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
			ASSERT_TRUE(Browser.IsValid());
			ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Crate())));
			ASSERT_TRUE(RunHostFramesUntil([this] { return Focused(CrateId) && InDetails("Zellvane.NotesEditor").IsValid(); }));
			ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.NotesEditor")));
			ASSERT_TRUE(TypeThroughHost(TEXT("typed in this editor")));
			ASSERT_TRUE(RunHostFramesUntil([this] { return Browser->PendingNotes == TEXT("typed in this editor"); })) << TCHAR_TO_UTF8(*Browser->PendingNotes);
			RunOtherEditor(TEXT("note"), CrateId);
			ASSERT_TRUE(RunHostFramesUntil([this] { return Crate()->Description == TEXT("noted in the other editor"); })) << "the watch took the other editor's notes up";
			RunHostFrames(2);
		}

		FZellvaneEntryPtr Crate() const { return FZellvaneManager::Get().FindEntryById(CrateId); }
		bool Focused(const FString& Id) const { return Browser->FocusedEntry.IsValid() && Browser->FocusedEntry->Id == Id; }

		FString NotesShown() const
		{
			const TSharedPtr<SMultiLineEditableTextBox> Editor = StaticCastSharedPtr<SMultiLineEditableTextBox>(InDetails("Zellvane.NotesEditor"));
			return Editor.IsValid() ? Editor->GetText().ToString() : FString(TEXT("<no editor>"));
		}

		// Every text shown under the root, one a line.
		static FString TextsUnder(const TSharedRef<SWidget>& Root)
		{
			FString Texts = Root->GetType() == FName(TEXT("STextBlock")) ? FSlateTestDriver::GetWidgetText(Root) + TEXT("\n") : FString();
			FChildren* Children = Root->GetChildren();
			for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
			{
				Texts += TextsUnder(Children->GetChildAt(Index));
			}
			return Texts;
		}

		// Each question asked in a modal window from now on is kept as a screenshot and answered with the button of
		// that text, clicked through SDL as a person clicks it; Questions gathers what each one said. A window left
		// open is closed after a while, so that a failing test cannot hang.
		void AnswerQuestionsWith(const FString& Button, const FString& Screenshot)
		{
			Questions.Reset();
			Driver->SetModalWindowHandler([this, Button, Screenshot, Seen = TSharedPtr<SWindow>(), Rounds = 0](const TSharedRef<SWindow>& Window) mutable {
				if (Seen != Window)
				{
					Seen = Window;
					Rounds = 0;
				}
				if (Rounds++ == 0)
				{
					for (int32 Pass = 0; Pass < 2; ++Pass)
					{
						FSlateApplication::Get().Tick();
						UE::StandIn::Slate::PumpHostWindow();
					}
					Questions.Add(TextsUnder(Window));
					EXPECT_TRUE(KeepHostScreenshot(Screenshot));
					const TSharedPtr<SWidget> Answer = TextUnder(Window, Button);
					if (!Answer.IsValid())
					{
						ADD_FAILURE() << "no button " << TCHAR_TO_UTF8(*Button) << " in: " << TCHAR_TO_UTF8(*Questions.Last());
						Window->RequestDestroyWindow();
						return;
					}
					const FVector2D Centre = WidgetCentre(Answer) - FSlateApplication::Get().GetDesktopRect().GetTopLeft();
					PushHostMouseClick((int32)Centre.X, (int32)Centre.Y);
				}
				else if (Rounds > 300)
				{
					ADD_FAILURE() << "the question did not close";
					Window->RequestDestroyWindow();
				}
				FSlateApplication::Get().Tick();
				UE::StandIn::Slate::PumpHostWindow();
			});
		}

		// The crate's notes typed here are refused (the other editor saved its own notes of the crate meanwhile) when
		// the user clicks the lamp, and wait for a refresh.
		void LeaveTheCrateWithItsNotesRefused()
		{
			TypeCrateNotesWhileTheOtherEditorSavesItsOwn();
			ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Lamp)));
			ASSERT_TRUE(RunHostFramesUntil([&] { return Focused(Lamp->Id) && NoticesSoFar(TEXT("修改没有保存成功：SM_Crate 在磁盘上已被改动（")).Num() > 0; }))
				<< "the notes were sent on leaving the crate and refused";
			ASSERT_TRUE(Browser->UnsavedNotes.Contains(CrateId));
			RunHostFrames(4);
		}

		// File > Exit clicked in the frame's menu bar, then the quit as the host makes it.
		void QuitThroughTheFileMenu()
		{
			ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("File"))));
			ASSERT_TRUE(RunHostFramesUntil([] { return MenuRow(TEXT("Exit")).IsValid(); })) << "the File menu shows Exit";
			ASSERT_TRUE(ClickWidgetThroughHost(MenuRow(TEXT("Exit"))));
			ASSERT_TRUE(IsEngineExitRequested());
			Session.QuitWhileTheWindowShows();
			Driver->SetModalWindowHandler(nullptr);
			FTestPlatform::ClearEngineExitRequest();
		}

		TArray<FString> Questions;
		TArray<TSharedRef<SNotificationItem>> SeenNotices;
		FString CrateId;
		FZellvaneEntryPtr Lamp;
		TSharedPtr<SZellvaneBrowser> Browser;

		static FString StoredDescription(const FZellvaneEntryPtr& Entry)
		{
			FZellvaneEntry Stored;
			const FString Path = FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Entry), TEXT("entry.json"));
			return FZellvaneManager::ReadEntryJson(Path, Stored) ? Stored.Description : FString(TEXT("<unreadable>"));
		}

	};
}

TEST_F(FWindowedDetailsTest, NotesTypedInTheDetailsSurviveASectionToggleAndAVisitToAnotherTile)
{
	TArray<FZellvaneEntryPtr> Saved;
	SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate"), TEXT("/Game/Props/SM_Lamp.SM_Lamp")}, true, Saved);
	ASSERT_EQ(Saved.Num(), 2);
	const FZellvaneEntryPtr Crate = Saved[0];
	const FZellvaneEntryPtr Lamp = Saved[1];
	Crate->Tags.Append({TEXT("wood"), TEXT("Box")});
	FZellvaneManager::Get().SaveEntryMetadata(*Crate);

	// Each step waits for what it brings about rather than for a number of frames: a frame of the whole editor
	// window is costly under the sanitizers, and more so on a loaded machine.
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	ASSERT_TRUE(RunHostFramesUntil([this, &Crate, &Lamp] { return TileOf(Crate).IsValid() && TileOf(Lamp).IsValid(); })) << "the panel shows both tiles";
	RunHostFrames(2);
	const TSharedPtr<SZellvaneBrowser> Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid());
	const auto Focused = [&Panel](const FZellvaneEntryPtr& Entry) { return Panel->FocusedEntry.IsValid() && Panel->FocusedEntry->Id == Entry->Id; };
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Crate)));
	ASSERT_TRUE(RunHostFramesUntil([this, &Focused, &Crate] { return Focused(Crate) && InDetails("Zellvane.NotesEditor").IsValid(); }));
	RunHostFrames(2);
	EXPECT_TRUE(InDetails("Zellvane.DetailsThumbnail").IsValid());
	EXPECT_TRUE(InDetails("Zellvane.TagChip").IsValid());
	EXPECT_TRUE(InDetails("Zellvane.FileListButton").IsValid());

	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.NotesEditor")));
	ASSERT_TRUE(TypeThroughHost(TEXT("rough planks")));
	EXPECT_TRUE(RunHostFramesUntil([&Panel] { return Panel->PendingNotes == TEXT("rough planks"); })) << TCHAR_TO_UTF8(*Panel->PendingNotes);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedDetailsNotes.png")));

	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.SectionHeader")));
	EXPECT_TRUE(RunHostFramesUntil([&Panel] { return !Panel->bTagsSectionExpanded; }));
	RunHostFrames(1);
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Lamp)));
	EXPECT_TRUE(RunHostFramesUntil([&Focused, &Lamp] { return Focused(Lamp); }));
	RunHostFrames(1);
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Crate)));
	const auto NotesShown = [this]
	{
		const TSharedPtr<SMultiLineEditableTextBox> Editor = StaticCastSharedPtr<SMultiLineEditableTextBox>(InDetails("Zellvane.NotesEditor"));
		return Editor.IsValid() && Editor->GetText().ToString() == TEXT("rough planks");
	};
	EXPECT_TRUE(RunHostFramesUntil([&] { return Focused(Crate) && NotesShown() && StoredDescription(Crate) == TEXT("rough planks"); }))
		<< "the notes are back in the editor and written to the entry";

	const TSharedPtr<SMultiLineEditableTextBox> Editor = StaticCastSharedPtr<SMultiLineEditableTextBox>(InDetails("Zellvane.NotesEditor"));
	ASSERT_TRUE(Editor.IsValid());
	EXPECT_EQ(Editor->GetText().ToString(), TEXT("rough planks"));
	EXPECT_EQ(StoredDescription(Crate), TEXT("rough planks"));
	EXPECT_NE(StoredDescription(Lamp), TEXT("rough planks"));
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.SectionHeader")));
	// Until no flush is pending any more: a late one would write the old text now.
	EXPECT_TRUE(RunHostFramesUntil([&Panel] { return !Panel->NotesFlushTicker.IsValid(); }));
	RunHostFrames(2);
	EXPECT_EQ(StoredDescription(Crate), TEXT("rough planks")) << "no later flush writes the old text";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedDetailsBack.png")));
}

// The notes of a packed entry changed and saved with the button, then its bundle imported with the drawer's import
// button: the bundle's entry takes the place of the one in the library, and the details show its notes; leaving the
// entry writes nothing over it.
TEST_F(FWindowedDetailsTest, AfterItsBundleIsImportedTheDetailsShowTheEntryAndLeavingItWritesNothing)
{
	TArray<FZellvaneEntryPtr> Saved;
	SaveSampleAssets({TEXT("/Game/Materials/MI_Wood_Dark.MI_Wood_Dark"), TEXT("/Game/Props/SM_Lamp.SM_Lamp")}, true, Saved);
	ASSERT_EQ(Saved.Num(), 2);
	const FString WoodId = Saved[0]->Id;
	const FZellvaneEntryPtr Lamp = Saved[1];
	Saved[0]->Description = TEXT("dark stain");
	ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Saved[0]));
	const FString Zip = FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("Shares"), TEXT("MI_Wood_Dark.zip"));
	FString Error;
	ASSERT_TRUE(FZellvaneManager::Get().ExportEntryToZip(*Saved[0], Zip, Error)) << TCHAR_TO_UTF8(*Error);
	const auto Wood = [&WoodId] { return FZellvaneManager::Get().FindEntryById(WoodId); };

	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	ASSERT_TRUE(RunHostFramesUntil([this, &Wood, &Lamp] { return TileOf(Wood()).IsValid() && TileOf(Lamp).IsValid(); }));
	RunHostFrames(2);
	const TSharedPtr<SZellvaneBrowser> Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid());
	const auto NotesShown = [this]
	{
		const TSharedPtr<SMultiLineEditableTextBox> Editor = StaticCastSharedPtr<SMultiLineEditableTextBox>(InDetails("Zellvane.NotesEditor"));
		return Editor.IsValid() ? Editor->GetText().ToString() : FString(TEXT("<no editor>"));
	};
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Wood())));
	ASSERT_TRUE(RunHostFramesUntil([&] { return Panel->FocusedEntry == Wood() && NotesShown() == TEXT("dark stain"); }));

	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.NotesEditor")));
	ASSERT_TRUE(TypeThroughHost(TEXT(" oiled")));
	ASSERT_TRUE(RunHostFramesUntil([&Panel] { return Panel->PendingNotes.Contains(TEXT("oiled")); })) << TCHAR_TO_UTF8(*Panel->PendingNotes);
	const FString Changed = Panel->PendingNotes;
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedDetailsNotesChanged.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.SaveNotes")));
	ASSERT_TRUE(RunHostFramesUntil([&] { return StoredDescription(Wood()) == Changed; })) << "the button saved the changed notes";

	UE::StandIn::Testing::PushDesktopDialogAnswer({true, {Zip}});
	const FZellvaneEntryPtr Before = Wood();
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Zellvane.DrawerImportButton")));
	ASSERT_TRUE(RunHostFramesUntil([&] { return !Panel->bBundleImportBusy && Wood().IsValid() && Wood() != Before; })) << "the bundle's entry took its place";
	EXPECT_EQ(StoredDescription(Wood()), TEXT("dark stain"));
	EXPECT_TRUE(RunHostFramesUntil([&] { return Panel->FocusedEntry == Wood() && NotesShown() == TEXT("dark stain"); }))
		<< "the details show the imported entry's notes: " << TCHAR_TO_UTF8(*NotesShown());
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedDetailsAfterBundleImport.png")));

	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Lamp)));
	EXPECT_TRUE(RunHostFramesUntil([&Panel, &Lamp] { return Panel->FocusedEntry.IsValid() && Panel->FocusedEntry->Id == Lamp->Id; }));
	RunHostFrames(2);
	EXPECT_EQ(StoredDescription(Wood()), TEXT("dark stain")) << "leaving the entry wrote no older text over it";
	EXPECT_EQ(Wood()->Description, TEXT("dark stain"));
}

// T_Wood packed as a .zip, then given a note (typed and saved in the details), a tag and the favourite mark, and
// its bundle imported with the drawer's import button: the notification says that the library's entry was
// replaced, and the details still show the note and the tag; the entry stays a favourite.
TEST_F(FWindowedDetailsTest, ABundleImportedOverItsEntryKeepsTheNotesTagAndFavouriteGivenSinceAndSaysItReplacedIt)
{
	TArray<FZellvaneEntryPtr> Saved;
	SaveSampleAssets({TEXT("/Game/Textures/T_Wood.T_Wood")}, true, Saved);
	ASSERT_EQ(Saved.Num(), 1);
	const FString WoodId = Saved[0]->Id;
	const FString Zip = FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("Shares"), TEXT("T_Wood.zip"));
	FString Error;
	ASSERT_TRUE(FZellvaneManager::Get().ExportEntryToZip(*Saved[0], Zip, Error)) << TCHAR_TO_UTF8(*Error);
	Saved[0]->Tags.Add(TEXT("Floor"));
	ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Saved[0]));
	ASSERT_TRUE(FZellvaneManager::Get().ToggleFavorite(*Saved[0]));
	const auto Wood = [&WoodId] { return FZellvaneManager::Get().FindEntryById(WoodId); };

	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	ASSERT_TRUE(RunHostFramesUntil([this, &Wood] { return TileOf(Wood()).IsValid(); }));
	RunHostFrames(2);
	const TSharedPtr<SZellvaneBrowser> Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Wood())));
	ASSERT_TRUE(RunHostFramesUntil([&] { return Panel->FocusedEntry == Wood() && InDetails("Zellvane.NotesEditor").IsValid(); }));
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.NotesEditor")));
	ASSERT_TRUE(TypeThroughHost(TEXT("use for the floor")));
	ASSERT_TRUE(RunHostFramesUntil([&Panel] { return Panel->PendingNotes == TEXT("use for the floor"); })) << TCHAR_TO_UTF8(*Panel->PendingNotes);
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.SaveNotes")));
	ASSERT_TRUE(RunHostFramesUntil([&] { return StoredDescription(Wood()) == TEXT("use for the floor"); })) << "the button saved the note";

	UE::StandIn::Testing::PushDesktopDialogAnswer({true, {Zip}});
	const FZellvaneEntryPtr Before = Wood();
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Zellvane.DrawerImportButton")));
	ASSERT_TRUE(RunHostFramesUntil([&] { return !Panel->bBundleImportBusy && Wood().IsValid() && Wood() != Before; })) << "the bundle's entry took its place";
	const FString Expected = FString::Printf(TEXT("已导入「T_Wood」（引擎版本 %s），替换了库里原有的条目；包里没有的备注、标签和收藏沿用原条目"), *Before->EngineVersion);
	const auto Notified = [this, &Expected]
	{
		return Driver->GetNotifications().ContainsByPredicate([&Expected](const TSharedRef<SNotificationItem>& Item) { return Item->GetText().ToString() == Expected; });
	};
	EXPECT_TRUE(RunHostFramesUntil(Notified)) << "the result says that the entry was replaced";
	const auto NotesShown = [this]
	{
		const TSharedPtr<SMultiLineEditableTextBox> Editor = StaticCastSharedPtr<SMultiLineEditableTextBox>(InDetails("Zellvane.NotesEditor"));
		return Editor.IsValid() ? Editor->GetText().ToString() : FString(TEXT("<no editor>"));
	};
	EXPECT_TRUE(RunHostFramesUntil([&] { return Panel->FocusedEntry == Wood() && NotesShown() == TEXT("use for the floor") && InDetails("Zellvane.TagChip").IsValid(); }))
		<< "the details show the kept note and tag: " << TCHAR_TO_UTF8(*NotesShown());
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedBundleOverItsEntry.png")));
	EXPECT_EQ(StoredDescription(Wood()), TEXT("use for the floor"));
	EXPECT_TRUE(Wood()->Tags.Contains(TEXT("Floor")));
	EXPECT_TRUE(Wood()->bFavorite);
}

// Two editors on one library, this one in the window: notes typed here with real clicks and keys while the other
// editor (a process of its own) saves its notes of the same entry. The watch shows the other editor's record, the
// editor here keeps the typed text; leaving the entry is refused with the warning instead of writing over the other
// editor's notes, and the typed notes are back in the editor when the entry is shown again.
TEST_F(FWindowedDetailsTest, NotesTypedHereAreRefusedRatherThanWrittenOverNotesAnotherEditorSaved)
{
	TypeCrateNotesWhileTheOtherEditorSavesItsOwn();
	EXPECT_EQ(NotesShown(), TEXT("typed in this editor"));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedOtherEditorSavedNotes.png")));

	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Lamp)));
	EXPECT_TRUE(RunHostFramesUntil([&] { return Focused(Lamp->Id); }));
	const auto Warned = [this]
	{
		return Driver->GetNotifications().ContainsByPredicate([](const TSharedRef<SNotificationItem>& Item)
		{
			return Item->GetText().ToString().StartsWith(TEXT("修改没有保存成功：SM_Crate 在磁盘上已被改动（"));
		});
	};
	EXPECT_TRUE(RunHostFramesUntil(Warned)) << "the refusal is shown";
	EXPECT_EQ(StoredDescription(Crate()), TEXT("noted in the other editor")) << "leaving the crate wrote nothing over the other editor's notes";
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTypedNotesRefused.png")));

	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Crate())));
	EXPECT_TRUE(RunHostFramesUntil([&] { return Focused(CrateId) && NotesShown() == TEXT("typed in this editor"); })) << "nothing typed is lost: " << TCHAR_TO_UTF8(*NotesShown());
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTypedNotesKept.png")));
	EXPECT_EQ(StoredDescription(Crate()), TEXT("noted in the other editor"));
}

// Two editors on one library, this one in the window: notes typed here with real keys, the other editor saves its
// notes of the entry, and the user clicks 保存备注. The refusal is the one notification of the click (the typing's
// timed flush does not send the text again after it), and leaving the entry and coming back sends nothing again.
TEST_F(FWindowedDetailsTest, OneClickOnSaveNotesOverTheOtherEditorsRecordIsToldOnceAndNothingSendsTheTextAgain)
{
	TypeCrateNotesWhileTheOtherEditorSavesItsOwn();
	FLogCapture Log;
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.SaveNotes")));
	const FString Refusal = TEXT("修改没有保存成功：SM_Crate 在磁盘上已被改动（");
	ASSERT_TRUE(RunHostFramesUntil([&] { return NoticesSoFar(Refusal).Num() > 0; })) << "the refusal is shown";
	// Until no timed flush of the typing waits any more: one would send the text again now.
	EXPECT_TRUE(RunHostFramesUntil([this] { return !Browser->NotesFlushTicker.IsValid(); }));
	RunHostFrames(4);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedSaveNotesRefusedOnce.png")));
	EXPECT_EQ(NoticesSoFar(Refusal).Num(), 1);
	EXPECT_EQ(NoticesSoFar(TEXT("备注保存失败")).Num(), 0) << "the refusal says it already";

	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Lamp)));
	ASSERT_TRUE(RunHostFramesUntil([&] { return Focused(Lamp->Id); }));
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Crate())));
	ASSERT_TRUE(RunHostFramesUntil([&] { return Focused(CrateId) && NotesShown() == TEXT("typed in this editor"); })) << "nothing typed is lost";
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Lamp)));
	ASSERT_TRUE(RunHostFramesUntil([&] { return Focused(Lamp->Id); }));
	RunHostFrames(4);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedRefusedNotesNotSentAgain.png")));
	EXPECT_EQ(Log.Count(TEXT("[save-refused] \"SM_Crate\"")), 1) << "sent once, by the click";
	EXPECT_EQ(NoticesSoFar(TEXT("")).Num(), 1) << TCHAR_TO_UTF8(*FString::Join(NoticesSoFar(TEXT("")), TEXT(" | ")));
	EXPECT_EQ(StoredDescription(Crate()), TEXT("noted in the other editor"));
}

// Two editors on one library: a tag added here through the 新建标签 prompt (real keys) while the other editor saves
// the entry is refused and stays shown as a chip after this editor's watch took the other editor's record up; a
// category picked from the combo (real clicks) over that record stays the combo's caption. After 刷新Oxtarra the next
// save, the 保存备注 click, writes both beside the other editor's notes.
TEST_F(FWindowedDetailsTest, ATagAndACategoryRefusedForTheOtherEditorsRecordStayShownUntilTheSaveAfterARefresh)
{
	TArray<FZellvaneEntryPtr> Saved;
	SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate")}, true, Saved);
	ASSERT_EQ(Saved.Num(), 1);
	const FString CrateId = Saved[0]->Id;
	const auto Crate = [&CrateId] { return FZellvaneManager::Get().FindEntryById(CrateId); };
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*FPaths::Combine(FZellvaneManager::Get().GetLibraryRoot(), TEXT("Assets"), TEXT("Furniture")), true));
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	ASSERT_TRUE(RunHostFramesUntil([this, &Crate] { return TileOf(Crate()).IsValid(); }));
	RunHostFrames(2);
	const TSharedPtr<SZellvaneBrowser> Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
	ASSERT_TRUE(Panel.IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Crate())));
	ASSERT_TRUE(RunHostFramesUntil([&] { return Panel->FocusedEntry == Crate() && InDetails("Zellvane.AddTagButton").IsValid(); }));
	const auto ChipShown = [this](const FString& Tag) { return TextUnder(Driver->FindByTag("Zellvane.DetailsTagsBox").ToSharedRef(), Tag + TEXT("  ×")).IsValid(); };

	// The prompt is answered as a person does, through SDL's queue; while it is open the other editor saves.
	Driver->SetModalWindowHandler([this, &CrateId, Rounds = 0](const TSharedRef<SWindow>& Prompt) mutable {
		const auto PromptFrame = [] {
			for (int32 Pass = 0; Pass < 2; ++Pass)
			{
				FSlateApplication::Get().Tick();
				UE::StandIn::Slate::PumpHostWindow();
			}
		};
		if (Rounds++ == 0)
		{
			RunOtherEditor(TEXT("note"), CrateId);
			PromptFrame();
			PushHostText(TEXT("moss"));
			PromptFrame();
			EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedNewTagPrompt.png")));
			PushHostKey(EKeys::Enter);
			PromptFrame();
			return;
		}
		if (Rounds > 200)
		{
			ADD_FAILURE() << "the name prompt did not close";
			Prompt->RequestDestroyWindow();
		}
		UE::StandIn::Slate::PumpHostWindow();
	});
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.AddTagButton")));
	if (MenuRow(TEXT("＋  新建标签")).IsValid())
	{
		ASSERT_TRUE(ClickWidgetThroughHost(MenuRow(TEXT("＋  新建标签"))));
	}
	Driver->SetModalWindowHandler(nullptr);
	const FString Refusal = TEXT("修改没有保存成功：SM_Crate 在磁盘上已被改动（");
	ASSERT_TRUE(RunHostFramesUntil([&] { return NoticesSoFar(Refusal).Num() > 0; })) << "the tag's write is refused";
	ASSERT_TRUE(RunHostFramesUntil([&] { return Crate()->Description == TEXT("noted in the other editor"); })) << "the watch took the other editor's record up";
	RunHostFrames(30);
	EXPECT_TRUE(ChipShown(TEXT("moss"))) << "the refused tag is still shown";
	EXPECT_FALSE(TextUnder(Driver->FindByTag("Zellvane.DetailsTagsBox").ToSharedRef(), TEXT("（暂无标签）")).IsValid());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedRefusedTagKept.png")));

	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.DetailsCategoryCombo")));
	ASSERT_TRUE(RunHostFramesUntil([] { return MenuRow(TEXT("Furniture")).IsValid(); })) << "the category list shows Furniture";
	RunHostFrames(2);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedCategoryList.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(MenuRow(TEXT("Furniture"))));
	ASSERT_TRUE(RunHostFramesUntil([&] { return NoticesSoFar(Refusal).Num() > 1; })) << "the pick's write is refused";
	RunHostFrames(30);
	EXPECT_EQ(NoticesSoFar(Refusal).Num(), 2) << "one refusal for each";
	EXPECT_EQ(Panel->GetDetailsCategoryText().ToString(), TEXT("Furniture"));
	EXPECT_TRUE(TextUnder(InDetails("Zellvane.DetailsCategoryCombo").ToSharedRef(), TEXT("Furniture")).IsValid()) << "the picked category is shown";
	EXPECT_TRUE(ChipShown(TEXT("moss")));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedRefusedCategoryKept.png")));
	FZellvaneEntry Stored;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Crate()), TEXT("entry.json")), Stored));
	EXPECT_FALSE(Stored.Tags.Contains(TEXT("moss")));

	ASSERT_TRUE(ClickWidgetThroughHost(Panel->ViewComboButton));
	ASSERT_TRUE(RunHostFramesUntil([this] { return Driver->FindByText(TEXT("刷新Oxtarra")).IsValid(); }));
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("刷新Oxtarra"))));
	RunHostFrames(4);
	EXPECT_TRUE(ChipShown(TEXT("moss"))) << "the refresh keeps it";
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.SaveNotes")));
	const auto Written = [&]
	{
		FZellvaneEntry Now;
		return Crate().IsValid() && FZellvaneManager::ReadEntryJson(FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Crate()), TEXT("entry.json")), Now)
			&& Now.Tags.Contains(TEXT("moss")) && Now.Category == TEXT("Furniture") && Now.Description == TEXT("noted in the other editor");
	};
	EXPECT_TRUE(RunHostFramesUntil(Written)) << "the save after the refresh wrote the tag and the category";
	RunHostFrames(4);
	EXPECT_TRUE(ChipShown(TEXT("moss")));
	EXPECT_EQ(Panel->GetDetailsCategoryText().ToString(), TEXT("Furniture"));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedRefusedTagAndCategorySaved.png")));
	EXPECT_EQ(NoticesSoFar(Refusal).Num(), 2);
}

// Two editors on one library, this one in the window: notes typed here with real keys while the other editor saves
// its notes of the entry, then a category picked from the combo with real clicks. Opening the list sends the notes
// and is refused; the pick, refused the same way, says nothing more: one notification. Then the other editor deletes
// the entry: the notes kept for a refresh are told lost, once.
TEST_F(FWindowedDetailsTest, NotesThenACategoryPickAreRefusedOnceAndTheirLossIsToldWhenTheOtherEditorDeletesTheEntry)
{
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*FPaths::Combine(FZellvaneManager::Get().GetLibraryRoot(), TEXT("Assets"), TEXT("Furniture")), true));
	TypeCrateNotesWhileTheOtherEditorSavesItsOwn();
	const FString Refusal = TEXT("修改没有保存成功：SM_Crate 在磁盘上已被改动（");
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.DetailsCategoryCombo")));
	ASSERT_TRUE(RunHostFramesUntil([] { return MenuRow(TEXT("Furniture")).IsValid(); })) << "the category list shows Furniture";
	ASSERT_TRUE(RunHostFramesUntil([&] { return NoticesSoFar(Refusal).Num() > 0; })) << "opening the list sent the notes, refused";
	ASSERT_TRUE(ClickWidgetThroughHost(MenuRow(TEXT("Furniture"))));
	ASSERT_TRUE(RunHostFramesUntil([&] { return Browser->GetDetailsCategoryText().ToString() == TEXT("Furniture"); })) << "the pick waits, shown";
	RunHostFrames(30);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedNotesAndPickRefusedOnce.png")));
	EXPECT_EQ(NoticesSoFar(Refusal).Num(), 1) << TCHAR_TO_UTF8(*FString::Join(NoticesSoFar(TEXT("")), TEXT(" | ")));
	EXPECT_EQ(NoticesSoFar(TEXT("")).Num(), 1);

	RunOtherEditor(TEXT("delete"), CrateId);
	const FString Lost = TEXT("「SM_Crate」已在别处从Oxtarra删除，刚输入的备注没有保存");
	EXPECT_TRUE(RunHostFramesUntil([&] { return !Crate().IsValid() && NoticesSoFar(Lost).Num() > 0; })) << "the loss of the refused notes is told";
	RunHostFrames(30);
	ASSERT_TRUE(ClickWidgetThroughHost(TileOf(Lamp)));
	RunHostFrames(10);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedRefusedNotesLostWithTheEntry.png")));
	EXPECT_EQ(NoticesSoFar(Lost).Num(), 1);
	EXPECT_EQ(NoticesSoFar(TEXT("")).Num(), 2) << TCHAR_TO_UTF8(*FString::Join(NoticesSoFar(TEXT("")), TEXT(" | ")));
}

// Two editors on one library: notes typed here and a category picked here are refused over the other editor's notes;
// the other editor then renames the entry and gives it a tag. After 刷新Oxtarra the 保存备注 click writes the notes and
// the category over the record as it is now: the other editor's name and tag stay.
TEST_F(FWindowedDetailsTest, ARefusedCategoryWrittenAfterTheRefreshKeepsTheOtherEditorsRenameAndTag)
{
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*FPaths::Combine(FZellvaneManager::Get().GetLibraryRoot(), TEXT("Assets"), TEXT("Furniture")), true));
	TypeCrateNotesWhileTheOtherEditorSavesItsOwn();
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.DetailsCategoryCombo")));
	ASSERT_TRUE(RunHostFramesUntil([] { return MenuRow(TEXT("Furniture")).IsValid(); }));
	ASSERT_TRUE(ClickWidgetThroughHost(MenuRow(TEXT("Furniture"))));
	ASSERT_TRUE(RunHostFramesUntil([&] { return Browser->GetDetailsCategoryText().ToString() == TEXT("Furniture"); }));
	ASSERT_TRUE(RunHostFramesUntil([&] { return NoticesSoFar(TEXT("修改没有保存成功：SM_Crate")).Num() > 0; })) << "refused";

	RunOtherEditor(TEXT("rename-and-tag"), CrateId);
	ASSERT_TRUE(RunHostFramesUntil([&] { return Crate().IsValid() && Crate()->DisplayName == TEXT("SM_Crate_Theirs"); })) << "the watch took the rename up";
	RunHostFrames(4);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedOtherEditorRenamedWhileRefused.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(Browser->ViewComboButton));
	ASSERT_TRUE(RunHostFramesUntil([this] { return Driver->FindByText(TEXT("刷新Oxtarra")).IsValid(); }));
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("刷新Oxtarra"))));
	RunHostFrames(4);
	ASSERT_TRUE(ClickWidgetThroughHost(InDetails("Zellvane.SaveNotes")));
	const auto Written = [&]
	{
		FZellvaneEntry Now;
		return Crate().IsValid() && FZellvaneManager::ReadEntryJson(FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Crate()), TEXT("entry.json")), Now)
			&& Now.Category == TEXT("Furniture") && Now.Description == TEXT("typed in this editor");
	};
	EXPECT_TRUE(RunHostFramesUntil(Written)) << "the save after the refresh wrote the notes and the category";
	RunHostFrames(4);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedRefusedCategoryWrittenOverTheRename.png")));
	FZellvaneEntry Stored;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Crate()), TEXT("entry.json")), Stored));
	EXPECT_EQ(Stored.DisplayName, TEXT("SM_Crate_Theirs")) << "the other editor's rename stays";
	EXPECT_TRUE(Stored.Tags.Contains(TEXT("theirs"))) << TCHAR_TO_UTF8(*FString::Join(Stored.Tags, TEXT(", ")));
	EXPECT_TRUE(InDetails("Zellvane.TagChip").IsValid()) << "the details show the tag";
}

namespace
{
	// The same editor with the Content Browser: the user saves from it, and its tab stands beside the panel's.
	class FWindowedTwoEditorSaveTest : public FWindowedDetailsTest
	{
	protected:
		void PrepareProject() override { FModuleManager::Get().LoadModule("ContentBrowser"); }

		void TearDown() override
		{
			FWindowedDetailsTest::TearDown();
			FModuleManager::Get().UnloadModule("ContentBrowser");
		}

		TSharedPtr<SWidget> AssetTile(const FString& ObjectPath) const { return Driver->FindByTag(FName(*(TEXT("ContentBrowser.Asset:") + ObjectPath))); }
	};
}

// Two editors on one library: the other editor (a process of its own) saves SM_Crate from its project and is held just
// before it renames the entry's new record into place. Saving SM_Crate here from the Content Browser's asset menu (real
// clicks) is refused with one notification in the panel's language: which editor saves the entry and to try again in a
// moment, with no mark file in it. Let go, the other editor's save ends as its own.
TEST_F(FWindowedTwoEditorSaveTest, ASaveWhileTheOtherEditorSavesTheEntryIsToldOnceInChineseNamingThatEditor)
{
	TArray<FZellvaneEntryPtr> Saved;
	SaveSampleAssets({TEXT("/Game/Props/SM_Crate.SM_Crate")}, true, Saved);
	ASSERT_EQ(Saved.Num(), 1);
	CrateId = Saved[0]->Id;
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
	ASSERT_TRUE(RunHostFramesUntil([this] { return TileOf(Crate()).IsValid(); }, 60.0));
	ASSERT_TRUE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("ContentBrowserTab1"))).IsValid());
	ASSERT_TRUE(RunHostFramesUntil([this] { return Driver->FindByTag(TEXT("ContentBrowser.Folder:/Game/Props")).IsValid(); }, 60.0));
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag(TEXT("ContentBrowser.Folder:/Game/Props"))));
	ASSERT_TRUE(RunHostFramesUntil([this] { return AssetTile(TEXT("/Game/Props/SM_Crate.SM_Crate")).IsValid(); }, 60.0));
	RunHostFrames(2);

	const FString Result = FPaths::Combine(RootDir, TEXT("other-editor-held.txt"));
	FProcHandle Other = OtherEditorProcess::Start(LibraryDir, TEXT("save-held-before-its-record"), Result, CrateId);
	ASSERT_TRUE(Other.IsValid());
	// Whatever the test finds, the other editor is let go and waited for.
	struct FLetGo
	{
		const FString& Result;
		FProcHandle& Other;
		~FLetGo()
		{
			WriteText(Result + TEXT(".wake"), TEXT("wake"));
			FPlatformProcess::WaitForProc(Other);
		}
	} LetGo{Result, Other};
	ASSERT_TRUE(RunHostFramesUntil([&] { return FPaths::FileExists(Result + TEXT(".held")) || !FPlatformProcess::IsProcRunning(Other); }));
	ASSERT_TRUE(FPaths::FileExists(Result + TEXT(".held"))) << "the other editor's save did not get to its record";
	const TArray<FString> Before = NoticesSoFar(TEXT(""));
	// A question after the picker (a preview of a save with nothing left in it) would be one thing more to answer.
	AnswerQuestionsWith(TEXT("No"), TEXT("WindowedSaveQuestionWhileTheOtherEditorSaves.png"));

	ASSERT_TRUE(RightClickWidgetThroughHost(AssetTile(TEXT("/Game/Props/SM_Crate.SM_Crate"))));
	ASSERT_TRUE(RunHostFramesUntil([] { return MenuRow(TEXT("导出到Oxtarra")).IsValid(); }, 30.0)) << "the asset menu shows the save";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedSaveMenuWhileTheOtherEditorSaves.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(MenuRow(TEXT("导出到Oxtarra"))));
	const FString Refused = TEXT("这次保存没有开始：");
	const FString PickerOk = TEXT("确定并保存");
	ASSERT_TRUE(RunHostFramesUntil([&] { return Driver->FindByText(PickerOk).IsValid() || NoticesSoFar(Refused).Num() > 0; }, 60.0));
	if (Driver->FindByText(PickerOk).IsValid())
	{
		RunHostFrames(2);
		EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedSavePickerWhileTheOtherEditorSaves.png")));
		ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(PickerOk)));
	}
	ASSERT_TRUE(RunHostFramesUntil([&] { return NoticesSoFar(Refused).Num() > 0; }, 60.0)) << TCHAR_TO_UTF8(*FString::Join(NoticesSoFar(TEXT("")), TEXT(" | ")));
	RunHostFrames(30);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedSaveRefusedWhileTheOtherEditorSaves.png")));
	Driver->SetModalWindowHandler(nullptr);
	EXPECT_EQ(Questions.Num(), 0) << TCHAR_TO_UTF8(*FString::Join(Questions, TEXT(" | ")));
	const TArray<FString> Told = NoticesSoFar(TEXT(""));
	ASSERT_EQ(Told.Num(), Before.Num() + 1) << TCHAR_TO_UTF8(*FString::Join(Told, TEXT(" | ")));
	const FString& Notice = Told.Last();
	const FString Who = FString::Printf(TEXT("这次保存没有开始：另一个编辑器（%s 上的进程 "), FPlatformProcess::ComputerName());
	EXPECT_TRUE(Notice.StartsWith(Who)) << TCHAR_TO_UTF8(*Notice);
	EXPECT_TRUE(Notice.EndsWith(TEXT("）正在保存「SM_Crate」。请等它保存完，稍后再试。"))) << TCHAR_TO_UTF8(*Notice);
	EXPECT_FALSE(Notice.Contains(TEXT("_library.busy")) || Notice.Contains(LibraryDir) || Notice.Contains(TEXT("Another editor"))) << TCHAR_TO_UTF8(*Notice);

	WriteText(Result + TEXT(".wake"), TEXT("wake"));
	ASSERT_TRUE(RunHostFramesUntil([&] { return !FPlatformProcess::IsProcRunning(Other); })) << "the other editor did not end";
	int32 Code = -1;
	EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Other, &Code) && Code == 0) << "the other editor ended with " << Code;
	EXPECT_TRUE(ReadText(Result).Contains(TEXT("saved 1"))) << TCHAR_TO_UTF8(*ReadText(Result));
}

// Two editors on one library: notes typed here are refused (the other editor saved its notes of the entry meanwhile)
// and kept for a refresh; then the editor is left with File > Exit (real clicks). The question at quit shows once, in
// the window, and is answered with a click: Yes refreshes and writes the typed notes over the other editor's, No leaves
// the other editor's notes and puts the typed text into the log.
class FWindowedNotesAtQuitTest : public FWindowedDetailsTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FWindowedNotesAtQuitTest, RefusedNotesAreAskedAboutOnceInTheWindowAndTheAnswerIsKept)
{
	const bool bYes = GetParam();
	LeaveTheCrateWithItsNotesRefused();
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedNotesRefusedBeforeQuit.png")));
	FLogCapture Log;
	AnswerQuestionsWith(bYes ? TEXT("Yes") : TEXT("No"), bYes ? TEXT("WindowedNotesAtQuitYes.png") : TEXT("WindowedNotesAtQuitNo.png"));
	QuitThroughTheFileMenu();
	ASSERT_EQ(Questions.Num(), 1) << TCHAR_TO_UTF8(*FString::Join(Questions, TEXT(" | ")));
	EXPECT_TRUE(Questions[0].Contains(TEXT("「SM_Crate」的备注没有保存：另一个编辑器在你输入之后改过这个素材。"))) << TCHAR_TO_UTF8(*Questions[0]);
	EXPECT_EQ(StoredDescription(Crate()), bYes ? TEXT("typed in this editor") : TEXT("noted in the other editor"));
	EXPECT_EQ(Log.Count(FString::Printf(TEXT("[notes] not written at quit for %s: \"typed in this editor\""), *CrateId)), bYes ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Answer, FWindowedNotesAtQuitTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& Info) { return std::string(Info.param ? "Yes" : "No"); });

// Two editors on one library: notes typed here are refused and kept for a refresh; then the panel's tab is closed with
// its close button (a real click) while the editor goes on, the Content Browser's tab beside it. The question shows
// once, in the window; answered No, the other editor's notes stay and the typed text goes into the log. The quit after
// it asks nothing more.
TEST_F(FWindowedTwoEditorSaveTest, ClosingThePanelsTabWithRefusedNotesAsksOnceInTheWindow)
{
	ASSERT_TRUE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("ContentBrowserTab1"))).IsValid());
	RunHostFrames(2);
	LeaveTheCrateWithItsNotesRefused();
	const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("ZellvaneBrowserNext")));
	ASSERT_TRUE(Tab.IsValid());
	TSharedPtr<SWidget> Close;
	TFunction<void(const TSharedRef<SWidget>&)> Walk = [&Close, &Walk](const TSharedRef<SWidget>& Widget) {
		const TSharedPtr<FTagMetaData> Tag = Widget->GetMetaData<FTagMetaData>();
		Close = !Close.IsValid() && Tag.IsValid() && Tag->Tag == FName(TEXT("DockTab.CloseButton")) ? Widget.ToSharedPtr() : Close;
		FChildren* Children = Widget->GetChildren();
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			Walk(Children->GetChildAt(Index));
		}
	};
	Walk(Tab.ToSharedRef());
	ASSERT_TRUE(Close.IsValid() && Close->GetCachedGeometry().GetLocalSize().X > 0.0) << "the tab shows its close button";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedNotesRefusedBeforeTheTabCloses.png")));
	FLogCapture Log;
	AnswerQuestionsWith(TEXT("No"), TEXT("WindowedNotesAsTheTabCloses.png"));
	ASSERT_TRUE(ClickWidgetThroughHost(Close));
	EXPECT_TRUE(RunHostFramesUntil([] { return !FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("ZellvaneBrowserNext"))).IsValid(); })) << "the tab closed";
	Browser.Reset();
	RunHostFrames(4);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedTabClosedWithRefusedNotes.png")));
	ASSERT_EQ(Questions.Num(), 1) << TCHAR_TO_UTF8(*FString::Join(Questions, TEXT(" | ")));
	EXPECT_TRUE(Questions[0].Contains(TEXT("「SM_Crate」的备注没有保存："))) << TCHAR_TO_UTF8(*Questions[0]);
	EXPECT_EQ(StoredDescription(Crate()), TEXT("noted in the other editor"));
	EXPECT_EQ(Log.Count(FString::Printf(TEXT("[notes] not written as the panel's tab closed for %s: \"typed in this editor\""), *CrateId)), 1);

	AnswerQuestionsWith(TEXT("Yes"), TEXT("WindowedNoQuestionAtQuit.png"));
	QuitThroughTheFileMenu();
	EXPECT_EQ(Questions.Num(), 0) << "the quit asks nothing more";
	EXPECT_EQ(StoredDescription(Crate()), TEXT("noted in the other editor"));
}
