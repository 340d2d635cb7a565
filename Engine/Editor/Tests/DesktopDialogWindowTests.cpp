/*
 * Drives the folder, open-file and save-file dialogs as Slate windows and checks both what they
 * show and what they hand back. A dialog call stays busy while its window is up, so each test
 * installs a modal window handler first; the clicks and keys run inside the call, and the results
 * are checked once it returns. The fixture gives each test its own temporary folder. Scripted
 * answers, dialog records and the forced-window switch live outside the fixture, so they are reset
 * on both sides of a test.
 */
#include "DesktopPlatformModule.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Testing/DesktopPlatformTestHooks.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace UE::StandIn::Testing;

namespace
{
	// Dialog windows shown headless (as while the host shows its window), over a folder with two sub-folders,
	// a zip and a text file.
	class FDesktopDialogWindowTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// mkdtemp overwrites the six X characters in place, so this has to be a writable array
			// and not a pointer to a literal. After the call it holds the real folder path.
			char Template[] = "/tmp/desktop-dialog-XXXXXX";
			ASSERT_NE(mkdtemp(Template), nullptr);
			Root = UE::StandIn::Utf8ToFString(Template);
			// The true argument creates missing parents as well: Alpha does not exist yet when
			// Alpha/Deep is asked for.
			IFileManager::Get().MakeDirectory(*FPaths::Combine(Root, TEXT("Alpha"), TEXT("Deep")), true);
			IFileManager::Get().MakeDirectory(*FPaths::Combine(Root, TEXT("Beta")), true);
			FFileHelper::SaveStringToFile(TEXT("zip"), *FPaths::Combine(Root, TEXT("a.zip")));
			FFileHelper::SaveStringToFile(TEXT("txt"), *FPaths::Combine(Root, TEXT("b.txt")));
			// Clears the records of earlier tests, which the exact record count in the folder test
			// depends on.
			ResetDesktopDialogs();
			ForceDesktopDialogWindows(true);
		}

		void TearDown() override
		{
			ResetDesktopDialogs();
			// The handler captures this and the test's answer, so it is dropped before the fixture
			// goes away.
			Driver.SetModalWindowHandler(nullptr);
			const std::string Command = "rm -rf '" + UE::StandIn::FStringToUtf8(Root) + "'";
			(void)std::system(Command.c_str());
		}

		// Answers the dialog window once, the first time it is seen, after laying it out.
		void AnswerOnce(TFunction<void()> Answer)
		{
			// The handler can be called again while the same window is up, hence the flag. It
			// lives in the lambda's own capture, which is why the lambda is mutable, and a new
			// AnswerOnce starts again at false, so one test can answer several dialogs in turn.
			Driver.SetModalWindowHandler([this, Answer, bDone = false](const TSharedRef<SWindow>& Window) mutable {
				if (bDone)
				{
					return;
				}
				// Set before Answer runs, so that a handler call made from within Answer returns
				// at once and does not answer twice.
				bDone = true;
				// Keeps the window object alive after it closes, so a test can still read its
				// title and check that the driver no longer lists it.
				Shown = Window;
				Driver.Frame();
				Answer();
			});
		}

		FString PathBoxText() const
		{
			const TSharedPtr<SEditableTextBox> Box = Driver.FindByTag<SEditableTextBox>("DesktopDialog.PathBox");
			return Box.IsValid() ? Box->GetText().ToString() : FString(TEXT("<none>"));
		}

		bool ShowsRow(const TCHAR* Text) const { return Driver.FindByText(Text).IsValid(); }

		FSlateTestDriver Driver;
		FString Root;
		TSharedPtr<SWindow> Shown;
	};
}

TEST_F(FDesktopDialogWindowTest, FolderDialogWalksTheFoldersAndReturnsTheChosenOne)
{
	// An ASSERT inside this lambda leaves only the lambda; the test body goes on after the dialog
	// call returns.
	AnswerOnce([this]() {
		EXPECT_EQ(PathBoxText(), Root) << "it starts in the default folder";
		EXPECT_TRUE(ShowsRow(TEXT("Alpha/")) && ShowsRow(TEXT("Beta/")) && ShowsRow(TEXT("..")));
		EXPECT_FALSE(ShowsRow(TEXT("a.zip"))) << "a folder dialog lists folders only";
		// A double click enters a folder, while the single click on Deep/ below only puts its path
		// in the box. The box goes from Root to Root/Alpha to Root/Alpha/Deep, and OK returns the
		// last.
		ASSERT_TRUE(Driver.DoubleClick(Driver.FindByText(TEXT("Alpha/"))));
		EXPECT_EQ(PathBoxText(), FPaths::Combine(Root, TEXT("Alpha")));
		ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Deep/"))));
		EXPECT_EQ(PathBoxText(), FPaths::Combine(Root, TEXT("Alpha"), TEXT("Deep")));
		ASSERT_TRUE(Driver.Click(Driver.FindByTag("DesktopDialog.OK")));
	});
	FString Folder;
	EXPECT_TRUE(FDesktopPlatformModule::Get()->OpenDirectoryDialog(nullptr, TEXT("Pick a library"), Root, Folder));
	EXPECT_EQ(Folder, FPaths::Combine(Root, TEXT("Alpha"), TEXT("Deep")));
	ASSERT_TRUE(Shown.IsValid());
	EXPECT_EQ(Shown->GetTitle().ToString(), TEXT("Pick a library"));
	EXPECT_FALSE(Driver.GetWindows().Contains(Shown.ToSharedRef())) << "the window is gone";
	ASSERT_EQ(GetDesktopDialogRecords().Num(), 1);
	EXPECT_TRUE(GetDesktopDialogRecords()[0].bAnswered);
}

TEST_F(FDesktopDialogWindowTest, TypedMissingFolderIsRefusedAndCancelGivesNothing)
{
	bool bStillOpen = false;
	FString Problem;
	AnswerOnce([this, &bStillOpen, &Problem]() {
		// SetText replaces the whole path. Nope is not among the folders made in SetUp, so OK has
		// to refuse it.
		Driver.FindByTag<SEditableTextBox>("DesktopDialog.PathBox")->SetText(FText::FromString(FPaths::Combine(Root, TEXT("Nope"))));
		ASSERT_TRUE(Driver.Click(Driver.FindByTag("DesktopDialog.OK")));
		// The window state and the message are copied out here, because Cancel closes the window
		// before the checks after the call can run.
		bStillOpen = Driver.GetWindows().Contains(Shown.ToSharedRef());
		Problem = StaticCastSharedPtr<STextBlock>(Driver.FindByTag("DesktopDialog.Problem"))->GetText().ToString();
		ASSERT_TRUE(Driver.Click(Driver.FindByTag("DesktopDialog.Cancel")));
	});
	// Starts non-empty, so the check for an empty result shows that a cancelled dialog clears it.
	FString Folder = TEXT("stale");
	EXPECT_FALSE(FDesktopPlatformModule::Get()->OpenDirectoryDialog(nullptr, TEXT("Pick"), Root, Folder));
	EXPECT_TRUE(Folder.IsEmpty());
	EXPECT_TRUE(bStillOpen) << "a folder that does not exist is not an answer";
	EXPECT_TRUE(Problem.Contains(TEXT("Nope"))) << TCHAR_TO_UTF8(*Problem);
}

TEST_F(FDesktopDialogWindowTest, FileDialogsListWhatTheFilterLetsThroughAndProposeTheFileName)
{
	AnswerOnce([this]() {
		EXPECT_TRUE(ShowsRow(TEXT("a.zip")));
		EXPECT_FALSE(ShowsRow(TEXT("b.txt")));
		ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("a.zip"))));
		ASSERT_TRUE(Driver.Click(Driver.FindByTag("DesktopDialog.OK")));
	});
	TArray<FString> Files;
	EXPECT_TRUE(FDesktopPlatformModule::Get()->OpenFileDialog(nullptr, TEXT("Import"), Root, FString(), TEXT("Zip files (*.zip)|*.zip"),
		EFileDialogFlags::None, Files));
	EXPECT_EQ(Files, (TArray<FString>{FPaths::Combine(Root, TEXT("a.zip"))}));

	// Replaces the used-up handler with a fresh one for the save dialog. out.zip is not on disk,
	// so the path can only come from the default folder and the proposed name.
	AnswerOnce([this]() {
		EXPECT_EQ(PathBoxText(), FPaths::Combine(Root, TEXT("out.zip")));
		ASSERT_TRUE(Driver.Click(Driver.FindByTag("DesktopDialog.OK")));
	});
	// Files still holds a.zip from the open dialog; the exact comparison below shows that the
	// result replaces it and is not appended. The filter here is a bare pattern, without the
	// description and bar used above.
	EXPECT_TRUE(FDesktopPlatformModule::Get()->SaveFileDialog(nullptr, TEXT("Export"), Root, TEXT("out.zip"), TEXT("*.zip"), EFileDialogFlags::None, Files));
	EXPECT_EQ(Files, (TArray<FString>{FPaths::Combine(Root, TEXT("out.zip"))}));
}

TEST_F(FDesktopDialogWindowTest, ScriptedAnswersComeFirstAndTheTitleBarCancels)
{
	int32 Windows = 0;
	// Set directly instead of through AnswerOnce, so that every window seen is counted and closed.
	Driver.SetModalWindowHandler([this, &Windows](const TSharedRef<SWindow>& Window) {
		++Windows;
		Driver.CloseWindowByTitleBar(Window);
	});
	// One answer serves one call: the first dialog takes it and Windows stays 0, the second finds
	// none left and opens a window, making it 1.
	PushDesktopDialogAnswer({true, {TEXT("/scripted")}});
	FString Folder;
	EXPECT_TRUE(FDesktopPlatformModule::Get()->OpenDirectoryDialog(nullptr, TEXT("Pick"), Root, Folder));
	EXPECT_EQ(Folder, TEXT("/scripted"));
	EXPECT_EQ(Windows, 0);
	EXPECT_FALSE(FDesktopPlatformModule::Get()->OpenDirectoryDialog(nullptr, TEXT("Pick"), Root, Folder));
	EXPECT_EQ(Windows, 1);
	EXPECT_TRUE(Folder.IsEmpty());

	// With windows no longer forced and no answer left, the call fails without a window, yet it
	// still leaves an unanswered record.
	ForceDesktopDialogWindows(false);
	EXPECT_FALSE(FDesktopPlatformModule::Get()->OpenDirectoryDialog(nullptr, TEXT("Pick"), Root, Folder));
	EXPECT_EQ(Windows, 1) << "without the host window no window is shown";
	EXPECT_FALSE(GetDesktopDialogRecords().Last().bAnswered);
}

TEST_F(FDesktopDialogWindowTest, UpFromATopFolderReachesTheRootAndTypedRelativePathsStartInTheShownFolder)
{
	AnswerOnce([this]() {
		ASSERT_TRUE(Driver.DoubleClick(Driver.FindByText(TEXT(".."))));
		EXPECT_EQ(PathBoxText(), TEXT("/"));
		EXPECT_TRUE(ShowsRow(TEXT("bin/")) || ShowsRow(TEXT("etc/"))) << "the root's folders are listed";
		EXPECT_FALSE(ShowsRow(TEXT(".."))) << "nothing is above the root";
		// The shown folder is now "/", so the typed "tmp/<name of Root>/Beta" resolves to
		// Root/Beta.
		Driver.FindByTag<SEditableTextBox>("DesktopDialog.PathBox")->SetText(FText::FromString(TEXT("tmp/") + FPaths::GetCleanFilename(Root) + TEXT("/Beta")));
		ASSERT_TRUE(Driver.Click(Driver.FindByTag("DesktopDialog.OK")));
	});
	FString Folder;
	EXPECT_TRUE(FDesktopPlatformModule::Get()->OpenDirectoryDialog(nullptr, TEXT("Pick"), TEXT("/tmp"), Folder));
	EXPECT_EQ(Folder, FPaths::Combine(Root, TEXT("Beta")));
}

// The dialog opens with the path box taking the keys: Escape cancels even after a folder was picked, and Enter
// with the focus elsewhere in the window still accepts the path shown.
TEST_F(FDesktopDialogWindowTest, EscapeCancelsAndEnterAcceptsTheShownPath)
{
	// The click has already put Beta in the path box, so an empty result shows that Escape
	// discards a pick.
	AnswerOnce([this]() {
		ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Beta/"))));
		ASSERT_TRUE(Driver.PressKey(EKeys::Escape));
	});
	FString Folder = TEXT("stale");
	EXPECT_FALSE(FDesktopPlatformModule::Get()->OpenDirectoryDialog(nullptr, TEXT("Pick"), Root, Folder));
	EXPECT_TRUE(Folder.IsEmpty());
	EXPECT_FALSE(Driver.GetWindows().Contains(Shown.ToSharedRef()));

	AnswerOnce([this]() {
		// Nothing is clicked first: the keys go to the box that has the focus and land behind the
		// default path, turning Root into Root/Alpha.
		Driver.TypeText(TEXT("/Alpha"));
		ASSERT_TRUE(Driver.PressKey(EKeys::Enter));
	});
	EXPECT_TRUE(FDesktopPlatformModule::Get()->OpenDirectoryDialog(nullptr, TEXT("Pick"), Root, Folder)) << "the first keys land in the path box";
	EXPECT_EQ(Folder, FPaths::Combine(Root, TEXT("Alpha")));

	AnswerOnce([this]() {
		// Clicking the row takes the focus away from the path box, so Enter is pressed on the list
		// this time.
		ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("Beta/"))));
		ASSERT_TRUE(Driver.PressKey(EKeys::Enter));
	});
	EXPECT_TRUE(FDesktopPlatformModule::Get()->OpenDirectoryDialog(nullptr, TEXT("Pick"), Root, Folder)) << "Enter on the list presses the default";
	EXPECT_EQ(Folder, FPaths::Combine(Root, TEXT("Beta")));
}
