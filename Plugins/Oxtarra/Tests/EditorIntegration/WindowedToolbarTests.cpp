/*
 * Drives the library panel's toolbar through host input and checks both the widgets on screen and
 * the panel's own state. Preparation writes the settings and six entries, then SetUp opens the
 * panel from its button and keeps a pointer to it in Panel, which the tests read directly. Each
 * test clicks, lets frames run so that layout and deferred work catch up, and only then compares
 * texts, counts or sizes. The folder window is modal, so its answers must be installed on the
 * driver before the click that opens it.
 */
#include "WindowedEditorFixture.h"
#include "SZellvaneBrowser.h"

#include "HAL/PlatformProcess.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "Testing/DesktopPlatformTestHooks.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Input/SSearchBox.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/Views/STileView.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The host's editor frame through SDL on a virtual display, the panel open in its tab over a library of six
	// entries. Input goes through SDL where a person's would; the folder window, being modal, is answered from
	// the driver's modal handler.
	class FWindowedToolbarTest : public FOxtarraWindowedEditorTest
	{
	protected:
		// The frame's first frames run at the host's pace, as the panel's own do.
		FWindowedToolbarTest()
		{
			Session.Options.SettleFrames = 0;
		}

		// The settings go down before the restart, so a plugin that starts again finds both
		// libraries and Test as the active one.
		void PrepareProject() override
		{
			WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}, {\"Name\": \"Team\", \"Path\": \"%s/Team\"}],")
				TEXT(" \"ActiveLibrary\": \"Test\"}"), *LibraryDir, *RootDir));
			RestartPluginIfStartedBefore();
			int32 Number = 1;
			for (const TCHAR* Name : {TEXT("Rock_Large"), TEXT("Rock_Small"), TEXT("Pine_Tree"), TEXT("Crate_Wood"), TEXT("Barrel"), TEXT("Lamp_Post")})
			{
				// Numbers run from 1 to 6, so each entry gets its own id and folder.
				WriteEntry(Name, Number++);
			}
			UE::StandIn::Testing::ResetDesktopDialogs();
		}

		// Leaves every test with the panel open and laid out, since the click on the opening
		// button is followed by three frames before the lookup.
		void SetUp() override
		{
			FOxtarraWindowedEditorTest::SetUp();
			// A skip or a fatal failure in the base SetUp only returns from that function, so it
			// is checked here before Driver is used.
			if (IsSkipped() || HasFatalFailure())
			{
				return;
			}
			Pump(2);
			ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Oxtarra.Open")));
			Pump(3);
			Panel = Driver->FindByType<SZellvaneBrowser>("SZellvaneBrowser");
			ASSERT_TRUE(Panel.IsValid()) << "the panel opened in the frame's tab";
		}

		void TearDown() override
		{
			// The panel reference is dropped before the base class takes the editor down, so this
			// fixture does not keep the widget alive past it.
			Panel.Reset();
			if (Driver.IsValid())
			{
				// A handler may hold references to a test's local variables, so it must not
				// outlive the test body. Driver is null when the base SetUp stopped early.
				Driver->SetModalWindowHandler(nullptr);
			}
			FOxtarraWindowedEditorTest::TearDown();
			UE::StandIn::Testing::ResetDesktopDialogs();
		}

		// Writes one entry.json straight to disk. The number becomes the first eight hex digits of
		// the id, and those eight also end the folder name: Rock_Large with number 1 goes to
		// Assets/Props/Rock_Large__00000001. Numbers must differ, or two entries would share an
		// id.
		void WriteEntry(const FString& Name, int32 Number)
		{
			FZellvaneEntry Entry;
			Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Number);
			Entry.DisplayName = Name;
			Entry.Category = TEXT("Props");
			Entry.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets"), TEXT("Props"), Name + TEXT("__") + Entry.Id.Left(8));
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		}

		// Frames of the host loop, with a little real time each, as the deferred dialogs wait on the clock.
		static void Pump(int32 Count)
		{
			for (int32 Index = 0; Index < Count; ++Index)
			{
				// The frame is told that 1/60 s passed whatever the real time was; the sleep below
				// is what moves the real clock on.
				UE::StandIn::RunFrame(1.0f / 60.0f);
				FPlatformProcess::Sleep(0.01f);
			}
		}

		// The width the wall gives its first tile now.
		float FirstTileWidth() const
		{
			// With no tile laid out the result is -1, which the caller's check for a width above 0
			// turns into a failure.
			FChildren* Rows = Panel->TileView->GetChildren();
			return Rows != nullptr && Rows->Num() > 0 ? Rows->GetChildAt(0)->GetCachedGeometry().GetLocalSize().X : -1.0f;
		}

		// The one widget with the tag that is shown now (several search boxes carry a clear button).
		TSharedPtr<SWidget> FindShownByTag(FName Tag) const
		{
			for (const TSharedRef<SWidget>& Widget : Driver->GetAllWidgets())
			{
				// Widgets without tag data give a null pointer here. The width test also drops
				// widgets that carry the tag but have not been given any room on screen.
				const TSharedPtr<FTagMetaData> Meta = Widget->GetMetaData<FTagMetaData>();
				if (Meta.IsValid() && Meta->Tag == Tag && Widget->GetVisibility().IsVisible() && Widget->GetCachedGeometry().GetLocalSize().X > 0.0)
				{
					return Widget;
				}
			}
			return nullptr;
		}
		// Set at the end of SetUp and released first in TearDown; the tests may use it without a
		// check because SetUp asserts it.
		TSharedPtr<SZellvaneBrowser> Panel;
	};
}

// Checks the toolbar's labels and counts at rest, then follows a search from the first key to the
// cleared box. The whole status line is compared as one string, so all three of its counts must be
// right.
TEST_F(FWindowedToolbarTest, ToolbarDrawerAndStatusLineAsTheUserSeesThem)
{
	for (const TCHAR* Text : {TEXT("筛选"), TEXT("视图"), TEXT("···"), TEXT("Test"), TEXT("操作"), TEXT("我的Oxtarra")})
	{
		EXPECT_TRUE(Driver->FindByText(Text).IsValid()) << TCHAR_TO_UTF8(Text);
	}
	EXPECT_TRUE(Driver->FindByText(TEXT("共 6 个素材  |  显示 6  |  已选中 0 个")).IsValid());
	EXPECT_GT(Panel->SearchBox->GetCachedGeometry().GetLocalSize().X, 300.0) << "the search box takes the toolbar's free width";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedToolbar.png")));

	// The search box narrows the wall at each keystroke; its clear button brings every entry back.
	ASSERT_TRUE(ClickWidgetThroughHost(Panel->SearchBox));
	TArray<int32> Shown;
	// By display name, "l" fits Rock_Large, Rock_Small, Barrel and Lamp_Post, "la" fits Rock_Large
	// and Lamp_Post, and "lar" fits Rock_Large alone. The match therefore has to ignore case.
	for (const TCHAR* Key : {TEXT("l"), TEXT("a"), TEXT("r")})
	{
		ASSERT_TRUE(TypeThroughHost(Key));
		Shown.Add(Panel->FilteredEntries.Num());
	}
	EXPECT_EQ(Panel->FilterState.SearchText, TEXT("lar"));
	// Guards the three index reads below. They ask for a strict drop at each key, so a filter that
	// only ran after the last key would fail.
	ASSERT_EQ(Shown.Num(), 3);
	EXPECT_LT(Shown[0], 6);
	EXPECT_LT(Shown[1], Shown[0]);
	EXPECT_LT(Shown[2], Shown[1]);
	ASSERT_EQ(Panel->FilteredEntries.Num(), 1);
	EXPECT_EQ(Panel->FilteredEntries[0]->DisplayName, TEXT("Rock_Large"));
	// The filtered list is already right at this point; the frames let the status text on screen
	// follow it.
	Pump(2);
	EXPECT_TRUE(Driver->FindByText(TEXT("共 6 个素材  |  显示 1  |  已选中 0 个")).IsValid());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedToolbarSearch.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(FindShownByTag("SearchBox.Clear")));
	EXPECT_TRUE(Panel->FilterState.SearchText.IsEmpty());
	EXPECT_EQ(Panel->FilteredEntries.Num(), 6);
}

TEST_F(FWindowedToolbarTest, ViewMenuGrowsTheTiles)
{
	// Measured before the menu is touched, as the growth is judged against this width at the end.
	const float Before = FirstTileWidth();
	ASSERT_GT(Before, 0.0f);
	ASSERT_TRUE(ClickWidgetThroughHost(Panel->ViewComboButton));
	// The label is matched whole: three leading spaces stand before a size that is not chosen, and
	// a dot before the current one.
	const TSharedPtr<SWidget> Row = Driver->FindByText(TEXT("   很大"));
	ASSERT_TRUE(Row.IsValid()) << "the view menu shows the zoom rows";
	EXPECT_TRUE(Driver->FindByText(TEXT("● 中")).IsValid());
	ASSERT_TRUE(ClickWidgetThroughHost(Row));
	EXPECT_EQ(Panel->ZoomLevel, 4);
	// The menu is not opened again before this lookup, so the dot must move to the new row in the
	// menu already showing.
	EXPECT_TRUE(Driver->FindByText(TEXT("● 很大")).IsValid());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedViewMenu.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(Panel->MoreComboButton));
	EXPECT_TRUE(Driver->FindByText(TEXT("复制Oxtarra路径")).IsValid());
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedMoreMenu.png")));
	Panel->ViewComboButton->SetIsOpen(false);
	Panel->MoreComboButton->SetIsOpen(false);
	// Tile widths come from cached geometry, which holds the last layout, so frames must run
	// before the second measurement.
	Pump(3);
	const float After = FirstTileWidth();
	EXPECT_GT(After, Before) << "the tiles grew";
	EXPECT_NEAR(After, 140.0f, 1.5f);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedLargeTiles.png")));
}

// Registers a folder as a library through the operations menu and checks that the manager, the
// combo and the wall all move to it.
TEST_F(FWindowedToolbarTest, AddLibraryThroughTheFolderWindowSwitchesTheCombo)
{
	const FString NewLibrary = FPaths::Combine(RootDir, TEXT("NewLib"));
	// Only the bare folder is made here, so the Assets folder found at the end must come from
	// adding the library.
	IFileManager::Get().MakeDirectory(*NewLibrary, true);
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Zellvane.LibraryCombo")));
	EXPECT_TRUE(Driver->FindByText(TEXT("Team")).IsValid()) << "the open list shows every library";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedLibraryCombo.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Zellvane.LibraryCombo"))) << "a second click closes the list";

	FString DialogTitle;
	bool bAnswered = false;
	// Installed before the menu click because the modal window holds up the code that opened it.
	// The flag is set before the nested Driver->Frame(), so a further call of the handler returns
	// at once. An ASSERT in here leaves only the lambda, not the test.
	Driver->SetModalWindowHandler([this, &DialogTitle, &bAnswered](const TSharedRef<SWindow>& Window) {
		if (bAnswered)
		{
			return;
		}
		bAnswered = true;
		DialogTitle = Window->GetTitle().ToString();
		Driver->Frame();
		// The window starts in the active library's root: up one folder, then the new one.
		ASSERT_TRUE(Driver->DoubleClick(Driver->FindByText(TEXT(".."))));
		ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("NewLib/"))));
		UE::StandIn::Slate::PumpHostWindow();
		EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedFolderDialog.png")));
		ASSERT_TRUE(Driver->Click(Driver->FindByTag("DesktopDialog.OK")));
	});
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByTag("Zellvane.LibraryOpsButton")));
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedLibraryOpsMenu.png")));
	ASSERT_TRUE(ClickWidgetThroughHost(Driver->FindByText(TEXT("新增Oxtarra…"))));
	// The dialog may open some frames after the click. Waiting ends at the first answer, or after
	// 60 rounds if no window comes.
	for (int32 Round = 0; Round < 60 && !bAnswered; ++Round)
	{
		Pump(1);
	}
	ASSERT_TRUE(bAnswered) << "the add dialog opened as a window";
	EXPECT_EQ(DialogTitle, TEXT("选择要注册为另一个Oxtarra的文件夹"));
	Pump(3);
	// No name was typed anywhere; the library takes the folder's name.
	EXPECT_EQ(FZellvaneManager::Get().GetActiveLibraryName(), TEXT("NewLib"));
	EXPECT_EQ(Panel->LibraryComboTextLambda().ToString(), TEXT("NewLib"));
	EXPECT_TRUE(Driver->FindByText(TEXT("NewLib")).IsValid()) << "the combo shows the new library";
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*FPaths::Combine(NewLibrary, TEXT("Assets"))));
	EXPECT_TRUE(Driver->FindByText(TEXT("共 0 个素材  |  显示 0  |  已选中 0 个")).IsValid()) << "the wall shows the new, empty library";
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedLibraryAdded.png")));
}
