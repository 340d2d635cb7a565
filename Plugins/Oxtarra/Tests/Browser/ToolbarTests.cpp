/*
 * Drives a live SZellvaneBrowser to check its toolbar, the menus behind it and the status line.
 * Each test opens its own panel through the fixture, acts by Driver clicks or by calling the
 * browser's handlers directly, then compares the browser's state with the texts found in the
 * widget tree. Frames matter to the order of steps: Driver->Frame lets menus and painted texts
 * catch up, while a check for work still pending has to come before the next frame.
 */
#include "LibraryPanelTestSupport.h"

#include "HAL/PlatformApplicationMisc.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/App.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Views/STileView.h"

namespace
{
	// The index is the zoom level, so the order matters, and the length has to match the six
	// levels that the view menu test walks through.
	const TCHAR* const ZoomLabelsInOrder[] = {TEXT("很小"), TEXT("小"), TEXT("中"), TEXT("大"), TEXT("很大"), TEXT("最大")};

	// Calls OnMouseWheel directly with Ctrl held, so it exercises the handler and not Slate's
	// routing of the event. The reply is handed back because the wheel must count as handled even
	// when the zoom is already at an end of its range.
	FReply CtrlWheel(const TSharedRef<SZellvaneBrowser>& Browser, float Delta)
	{
		// The fourth flag is the right Ctrl key; the left one stays up.
		const FModifierKeysState Ctrl(false, false, false, true, false, false, false, false, false);
		return Browser->OnMouseWheel(FGeometry(), FPointerEvent(FVector2D(10.0, 10.0), FVector2D(10.0, 10.0), TSet<FKey>(), FKey(), Delta, Ctrl));
	}
}

TEST_F(FZellvaneLibraryPanelTest, ToolbarHoldsBreadcrumbsSearchAndTheThreeMenus)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	EXPECT_TRUE(Browser->BreadcrumbBox.IsValid());
	EXPECT_TRUE(Browser->SearchBox.IsValid());
	for (const TCHAR* Caption : {TEXT("筛选"), TEXT("视图"), TEXT("···")})
	{
		EXPECT_TRUE(Driver->FindByText(Caption).IsValid()) << TCHAR_TO_UTF8(Caption);
	}
	ASSERT_TRUE(Browser->FilterComboButton.IsValid() && Browser->ViewComboButton.IsValid() && Browser->MoreComboButton.IsValid());
	const FGeometry Toolbar = Driver->FindByTag("Zellvane.Toolbar")->GetCachedGeometry();
	// The sum is 41 px, so heights from 39.5 to 42.5 pass.
	EXPECT_NEAR(Toolbar.GetLocalSize().Y, 31.0 + 10.0, 1.5) << "a row of 31 px between 5 px borders";
}

TEST_F(FZellvaneLibraryPanelTest, TheFilterButtonRebuildsItsTypeSectionOnEveryOpeningOnly)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	ASSERT_TRUE(Browser->FilterComboButton.IsValid() && Browser->TypeFilterListBox.IsValid());
	// Identifies the first row by its address, which is only compared and never dereferenced. An
	// empty list gives null, and the ASSERT_NE after the first opening stops the test on that.
	auto FirstTypeRow = [&Browser]() -> SWidget* {
		FChildren* Rows = Browser->TypeFilterListBox->GetChildren();
		return Rows->Num() > 0 ? &Rows->GetChildAt(0).Get() : nullptr;
	};
	ASSERT_TRUE(Driver->Click(Browser->FilterComboButton));
	ASSERT_TRUE(Browser->FilterComboButton->IsOpen());
	Driver->Frame();
	EXPECT_TRUE(Driver->FindByTag("Zellvane.FilterMenu").IsValid()) << "the menu built by the filter section is the button's";
	SWidget* const AfterFirstOpening = FirstTypeRow();
	ASSERT_NE(AfterFirstOpening, nullptr);
	// From here the menu is closed and opened without a click, so the rebuild has to hang on the
	// opening itself and not on the button being pressed.
	Browser->FilterComboButton->SetIsOpen(false);
	Driver->Frame();
	EXPECT_EQ(FirstTypeRow(), AfterFirstOpening) << "closing rebuilds nothing";
	Browser->FilterComboButton->SetIsOpen(true);
	Driver->Frame();
	EXPECT_NE(FirstTypeRow(), AfterFirstOpening) << "every opening rebuilds the type section";
}

TEST_F(FZellvaneLibraryPanelTest, ZoomClampsToTheTableAndAlwaysRelaysTheWallOut)
{
	// One zoom action: start at level From, run Act, then expect Level and Size. Out-of-range
	// requests end at the nearest level (-3 gives 0, 9 gives 5), and one wheel notch moves one
	// level (3 to 4).
	struct FCase
	{
		const char* What;
		int32 From;
		TFunction<void(const TSharedRef<SZellvaneBrowser>&)> Act;
		int32 Level;
		float Size;
	};
	const FCase Cases[] = {
		{"below the table", 2, [](const TSharedRef<SZellvaneBrowser>& B) { B->SetTileSizeIndex(-3); }, 0, 72.0f},
		{"above the table", 2, [](const TSharedRef<SZellvaneBrowser>& B) { B->SetTileSizeIndex(9); }, 5, 148.0f},
		{"the current level again", 2, [](const TSharedRef<SZellvaneBrowser>& B) { B->ZoomRowClickedLambda(2); }, 2, 104.0f},
		{"the step of 12 px", 3, [](const TSharedRef<SZellvaneBrowser>& B) { EXPECT_TRUE(CtrlWheel(B, 1.0f).IsEventHandled()); }, 4, 132.0f},
		{"Ctrl + wheel up at the top", 5, [](const TSharedRef<SZellvaneBrowser>& B) { EXPECT_TRUE(CtrlWheel(B, 1.0f).IsEventHandled()); }, 5, 148.0f},
		{"Ctrl + wheel down at the bottom", 0, [](const TSharedRef<SZellvaneBrowser>& B) { EXPECT_TRUE(CtrlWheel(B, -1.0f).IsEventHandled()); }, 0, 72.0f},
	};
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		Browser->SetTileSizeIndex(Case.From);
		// The frame uses up the refresh that setting the start level asked for. Without it the
		// last check of the loop could pass on that older request, even if Act asked for nothing.
		Driver->Frame();
		ASSERT_FALSE(Browser->TileView->IsPendingRefresh());
		Case.Act(Browser);
		// No frame may run between Act and these checks, as it would clear the pending refresh.
		// The refresh is expected even where the level stays the same, as at 5 with the wheel
		// going up.
		EXPECT_EQ(Browser->ZoomLevel, Case.Level);
		EXPECT_EQ(Browser->TileSize, Case.Size);
		EXPECT_EQ(Browser->CurrentZoomOption, Browser->ZoomOptions[Case.Level]);
		EXPECT_TRUE(Browser->TileView->IsPendingRefresh()) << "the wall is asked to lay its items out again";
	}
}

TEST_F(FZellvaneLibraryPanelTest, ViewMenuMarksTheCurrentLevelAndFollowsAClickWhileOpen)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	ASSERT_TRUE(Driver->Click(Browser->ViewComboButton));
	// Works out the marker from ZoomLevel at the time of the call. At level 2, row 2 reads "● 中",
	// while row 1 has three spaces before its label: two in place of the marker and one from the
	// format.
	const auto RowText = [&Browser](int32 Level) { return FString::Printf(TEXT("%s %s"), Browser->ZoomLevel == Level ? TEXT("●") : TEXT("  "), ZoomLabelsInOrder[Level]); };
	for (int32 Level = 0; Level < 6; ++Level)
	{
		EXPECT_TRUE(Driver->FindByText(RowText(Level)).IsValid()) << TCHAR_TO_UTF8(*RowText(Level));
	}
	EXPECT_EQ(Browser->ZoomMenuEntryLambda(1).ToString(), TEXT("   小")) << "two spaces, a space and the label";
	EXPECT_EQ(Browser->ZoomMenuEntryLambda(2).ToString(), TEXT("● 中"));
	EXPECT_EQ(Browser->ZoomMenuEntryLambda(7).ToString(), TEXT("   7")) << "a level without a label shows its number";
	EXPECT_TRUE(Driver->FindByText(TEXT("缩略图大小")).IsValid());
	EXPECT_TRUE(Driver->FindByText(TEXT("体检…")).IsValid());
	EXPECT_TRUE(Driver->FindByText(TEXT("刷新Oxtarra")).IsValid());

	// The three leading spaces look for the row in its unmarked form, so level 4 must not be the
	// current one yet.
	ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("   很大"))));
	EXPECT_EQ(Browser->ZoomLevel, 4);
	EXPECT_TRUE(Browser->ViewComboButton->IsOpen()) << "a zoom row leaves its menu open";
	EXPECT_TRUE(Driver->FindByText(TEXT("● 很大")).IsValid()) << "the marker moved with the menu open";
	EXPECT_TRUE(Driver->FindByText(TEXT("   中")).IsValid());
	// The old marked text has to be gone too, otherwise two rows could carry the marker.
	EXPECT_FALSE(Driver->FindByText(TEXT("● 中")).IsValid());
	Driver->Frame(2);
	// Level 4 has a tile size of 132 in the zoom cases above, so the tile's full width is 8 more.
	EXPECT_NEAR(Browser->GetTileWidth(), 140.0f, 0.01f);
}

TEST_F(FZellvaneLibraryPanelTest, RefreshRowRescansTheLibraryThenTheWall)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	EXPECT_EQ(Browser->AllEntries.Num(), 0);
	// Written to disk after the panel has opened on an empty library, so the entry cannot come
	// from what was read at opening.
	WriteLibraryEntry(LibraryDir, TEXT("Crate"), TEXT("0000000C000000000000000000000000"));
	ASSERT_TRUE(Driver->Click(Browser->ViewComboButton));
	ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("刷新Oxtarra"))));
	EXPECT_FALSE(Browser->ViewComboButton->IsOpen()) << "a chosen row closes its menu";
	ASSERT_EQ(Browser->AllEntries.Num(), 1) << "the rescan found the new entry and the wall took it at once";
	EXPECT_EQ(Browser->FilteredEntries.Num(), 1);
}

TEST_F(FZellvaneLibraryPanelTest, StatusLineCountsTheLibraryTheWallAndTheSelection)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	TArray<FZellvaneEntryPtr> Entries;
	for (int32 Index = 0; Index < 10; ++Index)
	{
		Entries.Add(MakeEntry(FString::Printf(TEXT("Entry%d"), Index), FString::Printf(TEXT("id%d"), Index)));
	}
	// The lists are filled by hand, so the three counts differ (10, 4 and 1) and a mix-up between
	// them would show. The focused entry is among the four displayed.
	Browser->AllEntries = Entries;
	Browser->FilteredEntries = TArray<FZellvaneEntryPtr>(Entries.GetData(), 4);
	Browser->FocusedEntry = Entries[2];
	const FString Expected = TEXT("共 10 个素材  |  显示 4  |  已选中 1 个");
	EXPECT_EQ(Browser->GetStatusBarText().ToString(), Expected) << "no tile selected: the focused entry counts";
	Driver->Frame();
	EXPECT_TRUE(Driver->FindByText(Expected).IsValid()) << "the bar shows it at its next paint";

	// Slot {2} is the hidden count, total minus displayed: 10 - 4 gives 6, and 3 - 5 would give -2
	// but is held at 0. The bare pattern makes that count visible, which the caption checked above
	// does not show.
	const FText Pattern = FText::FromString(TEXT("{0}/{1}/{2}/{3}"));
	EXPECT_EQ(SZellvaneBrowser::FormatStatusBarText(Pattern, 10, 4, 1).ToString(), TEXT("10/4/6/1"));
	EXPECT_EQ(SZellvaneBrowser::FormatStatusBarText(Pattern, 3, 5, 0).ToString(), TEXT("3/5/0/0")) << "the hidden count is never negative";
	// Counts from a thousand up are written with a group separator.
	EXPECT_EQ(SZellvaneBrowser::FormatStatusBarText(Pattern, 12345, 0, 0).ToString(), TEXT("12,345/0/12,345/0"));
}

TEST_F(FZellvaneLibraryPanelTest, MoreMenuCopiesTheRootAndShowsTheAboutBox)
{
	FString Reason;
	ASSERT_TRUE(IPluginManager::Get().DiscoverPlugins(FPaths::GetProjectFilePath(), {FPaths::Combine(TEXT(OXTARRA_SOURCE_DIR), TEXT("Plugins"))}, Reason))
		<< TCHAR_TO_UTF8(*Reason);
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	// A known text goes in first, so a path left on the clipboard earlier cannot pass for a copy
	// made here.
	FPlatformApplicationMisc::ClipboardCopy(TEXT("before"));
	ASSERT_TRUE(Driver->Click(Browser->MoreComboButton));
	ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("复制Oxtarra路径"))));
	FString Clipboard;
	FPlatformApplicationMisc::ClipboardPaste(Clipboard);
	EXPECT_EQ(Clipboard, LibraryDir);
	const TSharedPtr<SNotificationItem> Copied = FindNotification(TEXT("Oxtarra路径已复制"));
	ASSERT_TRUE(Copied.IsValid());
	EXPECT_EQ(Copied->GetCompletionState(), SNotificationItem::CS_Success);
	EXPECT_EQ(Copied->GetExpireDuration(), 5.0f);
	EXPECT_FALSE(Browser->MoreComboButton->IsOpen()) << "a chosen row closes its menu";

	// The menu has to be opened again, since choosing the first row closed it.
	ASSERT_TRUE(Driver->Click(Browser->MoreComboButton));
	ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("关于 Oxtarra…"))));
	// One dialog in all, so copying the path must not have raised one of its own.
	ASSERT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 1);
	const FRecordedMessageDialog About = FMessageDialogTestHooks::GetQuestions()[0];
	EXPECT_EQ(About.Type, EAppMsgType::Ok);
	// The version is spelled out and has to change here when the plugin's does, while the build
	// date is read at run time.
	EXPECT_EQ(About.Message.ToString(), FString::Printf(TEXT("Oxtarra Oxtarra\n\n版本 1.0.0  ·  构建于 %s"), FApp::GetBuildDate()));
}
