/*
 * Exercises the log history, the Output Log tab and the console line, from single calls up to
 * typed keys in an editor frame. Log lines go into a bounded FOutputLogHistory, which SOutputLog
 * reads and filters; console lines go from SConsoleInputBox through the module, which runs them
 * with its executor and stores them in the project's Saved folder. The module is shared state, so
 * the fixture loads it after the project exists and unloads it before the project is removed.
 */
#include "EditorTestProject.h"
#include "OutputLogModule.h"
#include "SOutputLog.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/FileHelper.h"
#include "StandIn/LevelEditorFrame.h"
#include "Styling/StyleColors.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/Input/SEditableText.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/SListView.h"

DEFINE_LOG_CATEGORY_STATIC(LogOutputLogTest, Log, All)

namespace
{
	FString OutputLogTestLine(const FOutputLogMessage& Message) { return *Message.Message; }

	TArray<FString> OutputLogTestLines(const FOutputLogHistory& History)
	{
		TArray<FOutputLogMessage> Messages;
		// Messages carry rising serials and the call returns those after the given one, so 0
		// fetches all that the history still keeps.
		History.GetMessagesSince(0, Messages);
		TArray<FString> Lines;
		for (const FOutputLogMessage& Message : Messages)
		{
			Lines.Add(OutputLogTestLine(Message));
		}
		return Lines;
	}

	// The editor's console pieces over a project of their own: the OutputLog module loaded, console lines run by a
	// recording executor, and three console objects to complete.
	class FOutputLogTest : public FEditorTestProject
	{
	protected:
		void SetUp() override
		{
			FEditorTestProject::SetUp();
			FModuleManager::Get().LoadModule(FName(TEXT("OutputLog")));
			// Commands are recorded instead of run, so tests can compare the exact lines. The
			// lambda holds the fixture's address and must not outlive it; unloading the module in
			// TearDown drops it.
			FOutputLogModule::Get().SetConsoleCommandExecutor([this](const FString& Line) { Executed.Add(Line); });
		}

		void TearDown() override
		{
			FModuleManager::Get().UnloadModule(FName(TEXT("OutputLog")));
			FEditorTestProject::TearDown();
		}

		// Opens a console line in a window of its own and gives it the keyboard focus, so the
		// driver's next typed text and key presses go there.
		TSharedRef<SConsoleInputBox> OpenConsole()
		{
			const TSharedRef<SConsoleInputBox> Console = FOutputLogModule::Get().MakeConsoleInputBox(FOnConsoleCommandExecuted(), 300.0f);
			Driver.OpenWindow(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[Console], FVector2D(500, 300));
			Console->FocusInput();
			Driver.Frame();
			return Console;
		}

		static FString TextOf(const TSharedRef<SConsoleInputBox>& Console) { return Console->GetEditableTextBox()->GetText().ToString(); }

		FSlateTestDriver Driver;
		TArray<FString> Executed;
		// These objects stay registered for as long as the fixture lives. The three names share
		// the start ZTest.Alpha, so one typed prefix finds them all. The line break in the first
		// help text is there to show that the drop-down uses its first line.
		FAutoConsoleCommand Alpha{TEXT("ZTest.Alpha"), TEXT("Runs alpha.\nSecond line of help."), FConsoleCommandDelegate::CreateLambda([]() {})};
		FAutoConsoleCommand AlphaBeta{TEXT("ZTest.AlphaBeta"), TEXT("Runs alpha and beta."), FConsoleCommandDelegate::CreateLambda([]() {})};
		// Declared ahead of Variable, which keeps a reference to it and so needs it initialised
		// first and alive longer.
		int32 VariableValue = 0;
		FAutoConsoleVariableRef Variable{TEXT("ZTest.AlphaLevel"), VariableValue, TEXT("How much alpha.")};
	};
}

// The history keeps every line in order, one entry per line of a message, and stays within its bound: the oldest
// lines go in blocks, the newest are always there, and a clear forgets them all.
TEST(OutputLogHistory, KeepsLinesInOrderWithinItsBound)
{
	FOutputLogHistory History(16);
	// One call with a line break must give two entries.
	History.Serialize(TEXT("first\nsecond"), ELogVerbosity::Warning, FName(TEXT("LogA")));
	EXPECT_EQ(OutputLogTestLines(History), (TArray<FString>{TEXT("first"), TEXT("second")}));
	for (int32 Index = 0; Index < 100; ++Index)
	{
		History.Serialize(*FString::Printf(TEXT("line %d"), Index), ELogVerbosity::Log, FName(TEXT("LogB")));
		// The bound is checked after each line, since trimming must happen while lines arrive and
		// not at some later point.
		EXPECT_LE(History.Num(), 16);
	}
	const TArray<FString> Lines = OutputLogTestLines(History);
	// Lines go in blocks, so the number left varies, but at least half the bound has to remain.
	ASSERT_GE(Lines.Num(), 8);
	EXPECT_EQ(Lines.Last(), TEXT("line 99"));
	EXPECT_EQ(Lines[0], FString::Printf(TEXT("line %d"), 100 - Lines.Num()));

	TArray<FOutputLogMessage> Since;
	// The given serial itself is not returned. If serials 91 to 102 are kept, asking since 93
	// gives 94 to 102: 9 lines, which is 12 - 3.
	History.GetMessagesSince(History.GetFirstKeptSerial() + 2, Since);
	EXPECT_EQ(Since.Num(), Lines.Num() - 3) << "a reader that saw some lines gets only the newer ones";
	History.GetMessagesSince(0, Since);
	// The array is refilled, not appended to, so entry 0 is now the oldest kept line. Messages of
	// plain Log verbosity show no verbosity name, unlike the error checked at the end.
	EXPECT_EQ(Since[0].ToDisplayString(), TEXT("LogB: ") + Lines[0]);

	History.Clear();
	EXPECT_EQ(History.Num(), 0);
	History.Serialize(TEXT("after"), ELogVerbosity::Error, FName(TEXT("LogC")));
	History.GetMessagesSince(0, Since);
	ASSERT_EQ(Since.Num(), 1);
	EXPECT_EQ(Since[0].ToDisplayString(), TEXT("LogC: Error: after"));
}

// The tab shows every line in its verbosity colour, makes rows only for the lines in view, filters, clears, and
// follows the newest line until the user scrolls up.
TEST_F(FOutputLogTest, TheOutputLogShowsFiltersClearsAndFollowsTheTail)
{
	const TSharedRef<FOutputLogHistory> History = FOutputLogModule::Get().GetHistory().ToSharedRef();
	// Loading the editor's modules may already have logged something, so the history is emptied
	// before the counted lines.
	History->Clear();
	UE_LOG(LogOutputLogTest, Warning, TEXT("a warning line"));
	UE_LOG(LogOutputLogTest, Error, TEXT("an error line"));
	for (int32 Index = 0; Index < 2000; ++Index)
	{
		UE_LOG(LogOutputLogTest, Display, TEXT("busy line %d"), Index);
	}
	TSharedPtr<SOutputLog> Log;
	Driver.OpenWindow(SAssignNew(Log, SOutputLog, History), FVector2D(600, 400));
	// The tab picks up messages and builds its rows during frames, so frames have to pass before
	// its contents are checked.
	Driver.Frame(2);
	EXPECT_EQ(Log->GetShownMessages().Num(), History->Num());
	EXPECT_LT(Log->GetListView()->GetNumGeneratedChildren(), 60) << "rows only for the lines in view";
	EXPECT_TRUE(Driver.FindByText(TEXT("LogOutputLogTest: Display: busy line 1999")).IsValid()) << "the newest line is in view";

	UE_LOG(LogOutputLogTest, Display, TEXT("one more line"));
	Driver.Frame(2);
	EXPECT_TRUE(Driver.FindByText(TEXT("LogOutputLogTest: Display: one more line")).IsValid()) << "the view follows new lines";
	// A positive amount scrolls up, away from the newest line, which switches following off.
	ASSERT_TRUE(Driver.Scroll(Log->GetListView(), 5.0f));
	Driver.Frame();
	EXPECT_FALSE(Log->IsFollowingTail());
	UE_LOG(LogOutputLogTest, Display, TEXT("unseen line"));
	Driver.Frame(2);
	EXPECT_FALSE(Driver.FindByText(TEXT("LogOutputLogTest: Display: unseen line")).IsValid()) << "scrolled up, the view stays where the user put it";
	// An amount far beyond the list's length stops at the bottom, where following has to resume.
	ASSERT_TRUE(Driver.Scroll(Log->GetListView(), -100000.0f));
	Driver.Frame(2);
	EXPECT_TRUE(Log->IsFollowingTail()) << "back at the bottom it follows again";

	Driver.Focus(Driver.FindByTag("OutputLog.Filter"));
	// Typed in capitals, this matches one of the 2000 busy lines by its number.
	Driver.TypeText(TEXT("LINE 1999"));
	Driver.Frame(2);
	ASSERT_EQ(Log->GetShownMessages().Num(), 1) << "the filter ignores case";
	const TSharedPtr<SWidget> Shown = Driver.FindByText(TEXT("LogOutputLogTest: Display: busy line 1999"));
	ASSERT_TRUE(Shown.IsValid());
	Driver.Focus(Driver.FindByTag("OutputLog.Filter"));
	// Nine presses erase the nine characters of the old filter, space included. The shorter filter
	// typed next matches the warning, error and busy lines alike.
	for (int32 Index = 0; Index < 9; ++Index)
	{
		Driver.PressKey(EKeys::BackSpace);
	}
	Driver.TypeText(TEXT("line"));
	Driver.Frame(2);
	// Rows exist just for the lines in view, so the warning and the error, logged first, can't be
	// found until the list is at its top.
	Log->GetListView()->ScrollToTop();
	Driver.Frame(2);
	ASSERT_TRUE(Driver.FindByText(TEXT("LogOutputLogTest: Warning: a warning line")).IsValid());
	EXPECT_EQ(StaticCastSharedPtr<STextBlock>(Driver.FindByText(TEXT("LogOutputLogTest: Warning: a warning line")))->GetColorAndOpacity().GetSpecifiedColor(),
		FStyleColors::Warning.GetSpecifiedColor());
	EXPECT_EQ(StaticCastSharedPtr<STextBlock>(Driver.FindByText(TEXT("LogOutputLogTest: Error: an error line")))->GetColorAndOpacity().GetSpecifiedColor(),
		FStyleColors::Error.GetSpecifiedColor());

	ASSERT_TRUE(Driver.Click(Driver.FindByTag("OutputLog.Clear")));
	Driver.Frame(2);
	EXPECT_EQ(Log->GetShownMessages().Num(), 0);
	// The text contains the word still standing in the filter box, so it must show up although the
	// list was cleared.
	UE_LOG(LogOutputLogTest, Display, TEXT("line after the clear"));
	Driver.Frame(2);
	EXPECT_EQ(Log->GetShownMessages().Num(), 1) << "the filter still applies to new lines";
}

// Typing offers the registered names that start with the text, with their help, in a drop-down; Tab and the arrows
// fill in the marked name; Enter runs the line through the executor and keeps it in the project's history, which Up
// and Down walk in a later session too.
TEST_F(FOutputLogTest, TheConsoleLineCompletesRunsAndRemembersCommands)
{
	const TSharedRef<SConsoleInputBox> Console = OpenConsole();
	Driver.TypeText(TEXT("ztest.alp"));
	Driver.Frame();
	// The prefix is typed in lower case, so matching ignores case, and the names come back in
	// alphabetical order.
	ASSERT_EQ(Console->GetSuggestions().Num(), 3);
	EXPECT_EQ(Console->GetSuggestions()[0].Name, TEXT("ZTest.Alpha"));
	EXPECT_EQ(Console->GetSuggestions()[1].Name, TEXT("ZTest.AlphaBeta"));
	EXPECT_EQ(Console->GetSuggestions()[2].Name, TEXT("ZTest.AlphaLevel"));
	EXPECT_TRUE(Console->IsSuggestionListOpen());
	EXPECT_TRUE(Driver.FindByText(TEXT("Runs alpha and beta.")).IsValid()) << "the drop-down shows the help";
	EXPECT_TRUE(Driver.FindByText(TEXT("Runs alpha.")).IsValid()) << "the first line of a longer help";
	EXPECT_EQ(TextOf(Console), TEXT("ztest.alp")) << "typing alone completes nothing";

	// The first Tab fills in the marked first name instead of skipping to the second. The next Tab
	// moves on by one and Up moves back by one.
	ASSERT_TRUE(Driver.PressKey(EKeys::Tab));
	EXPECT_EQ(TextOf(Console), TEXT("ZTest.Alpha"));
	ASSERT_TRUE(Driver.PressKey(EKeys::Tab));
	EXPECT_EQ(TextOf(Console), TEXT("ZTest.AlphaBeta"));
	ASSERT_TRUE(Driver.PressKey(EKeys::Up));
	EXPECT_EQ(TextOf(Console), TEXT("ZTest.Alpha"));
	EXPECT_TRUE(Console->IsSuggestionListOpen()) << "moving through the names keeps the list";
	// The space starts the arguments, which closes the list, and the backquote is dropped because
	// it belongs to the console key.
	Driver.TypeText(TEXT(" 1`"));
	EXPECT_EQ(TextOf(Console), TEXT("ZTest.Alpha 1")) << "the console key's character is not typed";
	EXPECT_FALSE(Console->IsSuggestionListOpen()) << "arguments close the list";
	ASSERT_TRUE(Driver.PressKey(EKeys::Enter));
	EXPECT_EQ(Executed, (TArray<FString>{TEXT("ZTest.Alpha 1")}));
	EXPECT_EQ(TextOf(Console), TEXT(""));
	EXPECT_TRUE(Console->GetEditableTextBox()->GetEditableText()->HasKeyboardFocus()) << "the line stays ready for the next command";
	Driver.TypeText(TEXT("ZTest.AlphaLevel 3"));
	ASSERT_TRUE(Driver.PressKey(EKeys::Enter));

	FString Saved;
	// The module is still loaded here, so the file must be written when a command runs and not
	// when the module shuts down. Lines are stored oldest first.
	ASSERT_TRUE(FFileHelper::LoadFileToString(Saved, *FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Config/ConsoleHistory.ini"))));
	EXPECT_EQ(Saved, TEXT("[ConsoleHistory]\nHistory=ZTest.Alpha 1\nHistory=ZTest.AlphaLevel 3\n"));

	// A later session of the same project: the module starts again and reads the file.
	FModuleManager::Get().UnloadModule(FName(TEXT("OutputLog")));
	// The reloaded module has no recording executor, so a command entered from here on would not
	// reach Executed.
	FModuleManager::Get().LoadModule(FName(TEXT("OutputLog")));
	const TSharedRef<SConsoleInputBox> Again = OpenConsole();
	ASSERT_TRUE(Driver.PressKey(EKeys::Up));
	EXPECT_EQ(TextOf(Again), TEXT("ZTest.AlphaLevel 3"));
	ASSERT_TRUE(Driver.PressKey(EKeys::Up));
	EXPECT_EQ(TextOf(Again), TEXT("ZTest.Alpha 1"));
	ASSERT_TRUE(Driver.PressKey(EKeys::Up));
	EXPECT_EQ(TextOf(Again), TEXT("ZTest.Alpha 1")) << "the oldest line stops the walk";
	// The walk stands on the oldest of two lines: the first Down reaches the newer one, and the
	// second steps past it to an empty box.
	ASSERT_TRUE(Driver.PressKey(EKeys::Down));
	ASSERT_TRUE(Driver.PressKey(EKeys::Down));
	EXPECT_EQ(TextOf(Again), TEXT("")) << "past the newest line the box is empty again";

	// The repeated line is moved, not stored twice, so the history still has two entries.
	FOutputLogModule::Get().AddConsoleHistoryEntry(TEXT("ZTest.Alpha 1"));
	EXPECT_EQ(FOutputLogModule::Get().GetConsoleHistory(), (TArray<FString>{TEXT("ZTest.AlphaLevel 3"), TEXT("ZTest.Alpha 1")})) << "a line run again moves to the end";
	// Adds five more distinct lines than the limit to a history that already holds two; the count
	// must end exactly at the limit.
	for (int32 Index = 0; Index < FOutputLogModule::MaxConsoleHistoryEntries + 5; ++Index)
	{
		FOutputLogModule::Get().AddConsoleHistoryEntry(FString::Printf(TEXT("cmd %d"), Index));
	}
	EXPECT_EQ(FOutputLogModule::Get().GetConsoleHistory().Num(), FOutputLogModule::MaxConsoleHistoryEntries);
}

// Escape closes the drop-down, then empties the line, then leaves the console.
TEST_F(FOutputLogTest, EscapeStepsOutOfTheConsole)
{
	const TSharedRef<SConsoleInputBox> Console = OpenConsole();
	Driver.TypeText(TEXT("ZTest.Al"));
	ASSERT_TRUE(Console->IsSuggestionListOpen());
	// Each press undoes one layer, and the text survives the first: list closed, then line
	// emptied, then focus given up.
	ASSERT_TRUE(Driver.PressKey(EKeys::Escape));
	EXPECT_FALSE(Console->IsSuggestionListOpen());
	EXPECT_EQ(TextOf(Console), TEXT("ZTest.Al"));
	ASSERT_TRUE(Driver.PressKey(EKeys::Escape));
	EXPECT_EQ(TextOf(Console), TEXT(""));
	ASSERT_TRUE(Driver.PressKey(EKeys::Escape));
	EXPECT_FALSE(Console->GetEditableTextBox()->GetEditableText()->HasKeyboardFocus());
	// Leaving the console by Escape must not run the half-typed line.
	EXPECT_TRUE(Executed.IsEmpty());
}

// The editor frame's status bar holds the console line; the console key (`) takes the focus there from anywhere but
// a text box, and gives it back when pressed again. The Output Log tab is listed in the Window menu's tabs.
TEST_F(FOutputLogTest, TheConsoleKeyFocusesTheStatusBarLine)
{
	TSharedPtr<SVerticalBox> TabArea;
	const TSharedRef<SWindow> Frame = UE::StandIn::Editor::MakeLevelEditorFrame(FText::FromString(TEXT("Frame")), FVector2D(900, 500), TabArea);
	FSlateApplication::Get().AddWindow(Frame);
	Driver.Frame(2);
	const TSharedPtr<SConsoleInputBox> Console = FOutputLogModule::Get().GetStatusBarConsole();
	ASSERT_TRUE(Console.IsValid());
	ASSERT_TRUE(Driver.FindByTag("StatusBar.ConsoleInput").IsValid());
	const TSharedRef<SWidget> Text = Console->GetEditableTextBox()->GetEditableText().ToSharedRef();

	// Gives the frame the focus first, so there is a known widget for the second press of the
	// console key to return to.
	FSlateApplication::Get().SetKeyboardFocus(Frame);
	ASSERT_TRUE(Driver.PressKey(EKeys::Tilde));
	EXPECT_TRUE(Text->HasKeyboardFocus());
	// A real key press also delivers its character, so the backquote is typed here as well and
	// must not end up in the line.
	Driver.TypeText(TEXT("`ZTest.Alpha"));
	EXPECT_EQ(Console->GetEditableTextBox()->GetText().ToString(), TEXT("ZTest.Alpha"));
	ASSERT_TRUE(Driver.PressKey(EKeys::Tilde));
	EXPECT_EQ(FSlateApplication::Get().GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(Frame)) << "the key again goes back";

	const TSharedRef<SEditableTextBox> Other = SNew(SEditableTextBox);
	Driver.OpenWindow(Other, FVector2D(200, 40));
	FSlateApplication::Get().SetKeyboardFocus(Other->GetEditableText());
	// The result is not asserted, because the text box may or may not report the key as handled;
	// what counts is that the focus stays.
	Driver.PressKey(EKeys::Tilde);
	EXPECT_TRUE(Other->GetEditableText()->HasKeyboardFocus()) << "a text box being typed in keeps its keys";

	ASSERT_TRUE(Driver.Click(Driver.FindByTag("StatusBar.OutputLog")));
	EXPECT_TRUE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(FOutputLogModule::OutputLogTabName)).IsValid()) << "the status bar's button opens the tab";
	// The menu's entry is checked through the registered spawners, where the tab's identifier and
	// its visible name must belong to the same entry.
	const TArray<TSharedRef<FTabSpawnerEntry>> Spawners = FGlobalTabmanager::Get()->GetNomadTabSpawners();
	EXPECT_TRUE(Spawners.ContainsByPredicate([](const TSharedRef<FTabSpawnerEntry>& Entry) {
		return Entry->GetTabType() == FOutputLogModule::OutputLogTabName && Entry->GetDisplayName().ToString() == TEXT("Output Log");
	}));
}
