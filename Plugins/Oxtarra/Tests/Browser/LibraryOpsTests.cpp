/*
 * Drives the library panel's add, change-root, open-folder and remove operations through the menu,
 * the click handlers and the panel's methods, then checks the manager, the panel's state, the disk
 * and the posted notifications. Adding and changing the root are deferred: a click queues a folder
 * dialog, pumped frames open it, and the scripted answer decides the outcome. A dialog answer
 * therefore has to be pushed before the frames are pumped. Removal asks its question inside the
 * call itself, so its answer has to be waiting beforehand.
 */
#include "LibraryPanelTestSupport.h"

#include "Framework/Application/SlateApplication.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"

namespace
{
	using namespace UE::StandIn::Testing;

	// The two folder dialogs are told apart by these titles alone, so the tests on queueing and
	// order depend on them being different.
	const FString AddTitle = TEXT("选择要注册为另一个Oxtarra的文件夹");
	const FString RootTitle = TEXT("选择Oxtarra根目录");
	// Kept at namespace scope because the case table below stores a raw pointer into this string's
	// buffer, which has to outlive the table.
	const FString NoDialogService = TEXT("无法打开文件夹对话框, 请直接改 settings.json");

	// Past the 0.05 s delay of the deferred dialogs.
	void PumpPastDialogDelay()
	{
		// A frame is 1/60 s of the test clock, so 5 frames make about 0.083 s. Three would land on
		// 0.05 s exactly, with no margin.
		FTestFrames::Pump(5);
	}

	// Names come in registration order, and the tests compare whole arrays, so a library that is
	// registered twice, lost or moved in the list fails them too.
	TArray<FString> RegisteredNames()
	{
		TArray<FString> Names;
		for (const FZellvaneSettings::FZellvaneLocation& Library : FZellvaneManager::Get().GetLibraries())
		{
			Names.Add(Library.Name);
		}
		return Names;
	}
}

TEST_F(FZellvaneLibraryPanelTest, MenuOffersTheFourOperationsAndQueuesTheAddDialog)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	ASSERT_TRUE(Driver->Click(Driver->FindByTag("Zellvane.LibraryOpsButton")));
	for (const TCHAR* Label : {TEXT("新增Oxtarra…"), TEXT("更改Oxtarra目录…"), TEXT("在资源管理器中打开"), TEXT("删除Oxtarra…")})
	{
		EXPECT_TRUE(Driver->FindByText(Label).IsValid()) << TCHAR_TO_UTF8(Label);
	}
	ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("新增Oxtarra…"))));
	EXPECT_FALSE(FSlateApplication::Get().AnyMenusVisible()) << "the menu closed with the choice";
	// The pending flag is what marks an add dialog as queued. It is set by the click and has to be
	// down again once the dialog has opened, otherwise later clicks would find one still waiting.
	EXPECT_TRUE(Browser->bAddLibraryDialogPending);
	EXPECT_EQ(CountFolderDialogs(), 0) << "the dialog opens only after the delay";
	PumpPastDialogDelay();
	EXPECT_FALSE(Browser->bAddLibraryDialogPending);
	ASSERT_EQ(GetDesktopDialogRecords().Num(), 1);
	EXPECT_EQ(GetDesktopDialogRecords()[0].Title, AddTitle);
	EXPECT_EQ(GetDesktopDialogRecords()[0].DefaultPath, LibraryDir) << "it starts in the active library's root";
}

TEST_F(FZellvaneLibraryPanelTest, QueuedDialogsOpenOncePerKindInClickOrder)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	FLogCapture Log;
	// Three add requests arrive while the first is still pending and collapse into one dialog. The
	// change-root request is tracked separately, so it is not swallowed and comes second: four
	// calls, two records.
	Browser->OnAddLibraryClicked();
	Browser->OnAddLibraryClicked();
	Browser->DebugTriggerAddLibraryDialog();
	Browser->OnChangeLibraryRootClicked();
	PumpPastDialogDelay();
	const TArray<FDesktopDialogRecord>& Records = GetDesktopDialogRecords();
	ASSERT_EQ(Records.Num(), 2) << "one add dialog and one change-root dialog";
	EXPECT_EQ(Records[0].Title, AddTitle);
	EXPECT_EQ(Records[1].Title, RootTitle);
	// The trigger logs its call even though the dialog it asked for was already queued. No answer
	// was scripted, so both dialogs report that nothing was picked.
	EXPECT_TRUE(Log.Contains(TEXT("[library] DebugTriggerAddLibraryDialog() called")));
	EXPECT_TRUE(Log.Contains(TEXT("[library] add dialog: picked=0 folder=\"\"")));
	EXPECT_TRUE(Log.Contains(TEXT("[library] change-root dialog: picked=0 folder=\"\"")));

	// Once a dialog has opened, a new click queues the next one.
	Browser->DebugTriggerAddLibraryDialog();
	PumpPastDialogDelay();
	EXPECT_EQ(GetDesktopDialogRecords().Num(), 3);
}

TEST_F(FZellvaneLibraryPanelTest, NoDialogOpensForAPanelClosedWhileItWasQueued)
{
	// Built directly and held by this pointer, so that the Reset below gives up the panel while
	// both of its requests are still waiting for their delay.
	TSharedPtr<SZellvaneBrowser> Browser = SNew(SZellvaneBrowser).bNextLayout(true);
	Browser->OnAddLibraryClicked();
	Browser->OnChangeLibraryRootClicked();
	Browser.Reset();
	PumpPastDialogDelay();
	EXPECT_EQ(GetDesktopDialogRecords().Num(), 0);
	// A cancelled dialog would post a notification, so an empty list also shows that the queued
	// work did not run as far as handling an answer.
	EXPECT_EQ(NotificationTexts().Num(), 0);
}

namespace
{
	// One folder picked in the add dialog and the outcome expected of it. ExpectedName is checked
	// in three places: the active library, the panel's current option and the notification.
	// ExpectedNames is the complete list afterwards, in order.
	struct FAddCase
	{
		const char* What;
		// The folder the dialog returns, under the test's root folder.
		const TCHAR* Folder;
		// "Alpha" is registered beforehand as "Crew".
		bool bAlphaRegistered;
		const TCHAR* ExpectedName;
		TArray<FString> ExpectedNames;
	};
}

TEST_F(FZellvaneLibraryPanelTest, AddedFolderIsRegisteredUnderItsNameAndBecomesActive)
{
	// In the second case the last segment of "Other/Team" is "Team", which is taken, so the folder
	// becomes "Team 2". In the third the list starts as Test, Team, Crew, and picking "ALPHA"
	// gives Test, Team, ALPHA: the existing registration is renamed and no fourth one appears.
	const FAddCase Cases[] = {
		{"a new folder takes its last segment", TEXT("Extra"), false, TEXT("Extra"), {TEXT("Test"), TEXT("Team"), TEXT("Extra")}},
		{"a clash of names gets the first free number", TEXT("Other/Team"), false, TEXT("Team 2"), {TEXT("Test"), TEXT("Team"), TEXT("Team 2")}},
		{"a folder registered already, in other letters, takes the segment as its name", TEXT("ALPHA"), true, TEXT("ALPHA"),
			{TEXT("Test"), TEXT("Team"), TEXT("ALPHA")}},
	};
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	for (const FAddCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		// The cases share one panel, so the library added by the previous case is cut off here:
		// Test, Team, Extra becomes Test, Team. That library was also the active one, which is why
		// "Test" is made active again right after.
		FZellvaneSettings::Get().Libraries.SetNum(2);
		FZellvaneManager::Get().SetActiveLibrary(TEXT("Test"));
		if (Case.bAlphaRegistered)
		{
			FZellvaneManager::Get().AddLibrary(TEXT("Crew"), FPaths::Combine(RootDir, TEXT("Alpha")));
		}
		Driver->Frame();
		// Gives the reset something to clear; with an empty search the later check would pass
		// without any reset.
		Browser->FilterState.SearchText = TEXT("rock");
		const FString Folder = FPaths::Combine(RootDir, Case.Folder);
		AnswerFolderDialog(Folder);
		Browser->OnAddLibraryClicked();
		PumpPastDialogDelay();

		EXPECT_EQ(RegisteredNames(), Case.ExpectedNames);
		EXPECT_EQ(FZellvaneManager::Get().GetActiveLibraryName(), Case.ExpectedName);
		EXPECT_EQ(*Browser->CurrentLibraryOption, Case.ExpectedName);
		EXPECT_TRUE(Browser->FilterState.SearchText.IsEmpty()) << "the filters are reset";
		// Asked of the manager rather than taken from the picked folder, so the layout is looked
		// for in the root that really became active.
		const FString Root = FZellvaneManager::Get().GetLibraryRoot();
		EXPECT_TRUE(IFileManager::Get().DirectoryExists(*FPaths::Combine(Root, TEXT("Assets"))));
		EXPECT_TRUE(IFileManager::Get().DirectoryExists(*FPaths::Combine(Root, TEXT("Thumbnails"))));
		const FString Message = FString::Printf(TEXT("已新增并切换到Oxtarra「%s」（%s）"), Case.ExpectedName, *Folder);
		const TSharedPtr<SNotificationItem> Posted = FindNotification(Message);
		ASSERT_TRUE(Posted.IsValid()) << TCHAR_TO_UTF8(*FString::Join(NotificationTexts(), TEXT(" / ")));
		EXPECT_EQ(Posted->GetCompletionState(), SNotificationItem::CS_Success);
	}
}

TEST_F(FZellvaneLibraryPanelTest, CancelledAndUnavailableDialogsChangeNothing)
{
	struct FCase
	{
		const char* What;
		bool bPlatform;
		// Both click handlers share this signature, so one loop can run the add and the
		// change-root variants.
		FReply (SZellvaneBrowser::*Click)();
		const TCHAR* Expected;
	};
	const FCase Cases[] = {
		{"add cancelled", true, &SZellvaneBrowser::OnAddLibraryClicked, TEXT("没有选择文件夹（对话框被取消或没返回路径），Oxtarra没有新增。")},
		{"change-root cancelled", true, &SZellvaneBrowser::OnChangeLibraryRootClicked, TEXT("没有选择文件夹（对话框被取消或没返回路径）。")},
		{"add without dialogs", false, &SZellvaneBrowser::OnAddLibraryClicked, *NoDialogService},
		{"change-root without dialogs", false, &SZellvaneBrowser::OnChangeLibraryRootClicked, *NoDialogService},
	};
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		// Notifications outlive a case, and the last two cases expect the same text. Counting
		// before and after shows that this click posted one of its own, where a plain search could
		// find the note of the case before.
		const int32 Before = NotificationTexts().FilterByPredicate([&Case](const FString& Text) { return Text == Case.Expected; }).Num();
		SetDesktopPlatformAvailable(Case.bPlatform);
		// Answers the dialog as cancelled. Where dialogs are unavailable nothing takes this
		// answer, so the reset at the end of the loop keeps it from reaching a later case.
		PushDesktopDialogAnswer({false, {}});
		((*Browser).*Case.Click)();
		PumpPastDialogDelay();
		EXPECT_EQ(NotificationTexts().FilterByPredicate([&Case](const FString& Text) { return Text == Case.Expected; }).Num(), Before + 1);
		const TSharedPtr<SNotificationItem> Posted = FindNotification(Case.Expected);
		ASSERT_TRUE(Posted.IsValid()) << TCHAR_TO_UTF8(*FString::Join(NotificationTexts(), TEXT(" / ")));
		EXPECT_EQ(Posted->GetCompletionState(), SNotificationItem::CS_None);
		EXPECT_EQ(Posted->GetExpireDuration(), 9.0f);
		EXPECT_EQ(RegisteredNames(), (TArray<FString>{TEXT("Test"), TEXT("Team")}));
		EXPECT_EQ(FZellvaneManager::Get().GetLibraryRoot(), LibraryDir);
		ResetDesktopDialogs();
	}
}

TEST_F(FZellvaneLibraryPanelTest, NewRootGetsItsLayoutAndTheWallShowsWhatItHolds)
{
	const FString NewRoot = FPaths::Combine(RootDir, TEXT("Moved"));
	// Lands in Assets/Props/MovedCrate__0000000B under the new root, the suffix being the first
	// eight characters of the id. No registered library covers that folder yet, so the entry can
	// appear only through the root change.
	WriteLibraryEntry(NewRoot, TEXT("MovedCrate"), TEXT("0000000B000000000000000000000000"));
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	Browser->FilterState.SearchText = TEXT("keep");
	AnswerFolderDialog(NewRoot);
	Browser->OnChangeLibraryRootClicked();
	PumpPastDialogDelay();

	EXPECT_EQ(FZellvaneManager::Get().GetLibraryRoot(), NewRoot);
	EXPECT_EQ(RegisteredNames(), (TArray<FString>{TEXT("Test"), TEXT("Team")})) << "the active library moved, nothing was added";
	// Writing the entry already made the Assets folder, so Thumbnails is the one that shows the
	// layout being completed.
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*FPaths::Combine(NewRoot, TEXT("Thumbnails"))));
	EXPECT_TRUE(FindNotification(FString::Printf(TEXT("Oxtarra目录已改为：%s"), *NewRoot)).IsValid());
	EXPECT_EQ(Browser->FilterState.SearchText, TEXT("keep")) << "a root change resets no filter";
	// The search survived the root change and "keep" does not occur in "MovedCrate", so it is
	// emptied before the entries are read again.
	Browser->FilterState.SearchText.Empty();
	Browser->RefreshFromLibrary();
	ASSERT_EQ(Browser->AllEntries.Num(), 1);
	EXPECT_EQ(Browser->AllEntries[0]->DisplayName, TEXT("MovedCrate"));
}

// A chosen row closes the menu, as the editor's menus do; the open-folder row shows the root with its layout.
TEST_F(FZellvaneLibraryPanelTest, OpenFolderShowsTheRootWithItsLayoutAndClosesTheMenu)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	ASSERT_TRUE(Driver->Click(Driver->FindByTag("Zellvane.LibraryOpsButton")));
	ASSERT_TRUE(FSlateApplication::Get().AnyMenusVisible());
	ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("在资源管理器中打开"))));
	EXPECT_FALSE(FSlateApplication::Get().AnyMenusVisible()) << "the menu closed with the choice";
	// The hook records the folder that was to be shown. Comparing the whole array also catches a
	// second call.
	EXPECT_EQ(FPlatformProcessTestHooks::GetExploredFolders(), (TArray<FString>{LibraryDir}));
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*FPaths::Combine(LibraryDir, TEXT("Assets"))));
}

TEST_F(FZellvaneLibraryPanelTest, RemovalKeepsTheLastLibraryAndAsksFirst)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	// A history standing on "Props" lets the test tell a refused removal, which leaves the index
	// at 1, from a confirmed one, which drops the old category.
	Browser->CategoryHistory = {TEXT("__ALL__"), TEXT("Props")};
	Browser->CategoryHistoryIndex = 1;

	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	Browser->RemoveLibrary();
	ASSERT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 1);
	// Copied out of the list, because the later removals add further questions to it.
	const FRecordedMessageDialog Question = FMessageDialogTestHooks::GetQuestions()[0];
	EXPECT_EQ(Question.Type, EAppMsgType::YesNo);
	EXPECT_EQ(Question.Message.ToString(), FString::Printf(TEXT("确定要删除Oxtarra「Test」吗？\n\n目录：%s\n\n只会从Oxtarra列表里移除，不会删除磁盘上的文件。\n删除后会自动切换到其他Oxtarra。"),
		*LibraryDir));
	EXPECT_EQ(RegisteredNames(), (TArray<FString>{TEXT("Test"), TEXT("Team")})) << "No changes nothing";
	EXPECT_EQ(Browser->CategoryHistoryIndex, 1);

	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Browser->RemoveLibrary();
	EXPECT_EQ(RegisteredNames(), (TArray<FString>{TEXT("Team")}));
	EXPECT_EQ(FZellvaneManager::Get().GetActiveLibraryName(), TEXT("Team"));
	EXPECT_EQ(LibraryNames(Browser->LibraryOptions), (TArray<FString>{TEXT("Team")}));
	EXPECT_TRUE(FindNotification(TEXT("已删除Oxtarra「Test」，当前Oxtarra：Team")).IsValid());
	EXPECT_FALSE(Browser->CategoryHistory.Contains(TEXT("Props")));
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*LibraryDir)) << "nothing on disk is deleted";

	// No answer is pushed, since this is a plain notice with an OK button. It is the third dialog
	// after the No and the Yes, hence index 2.
	Browser->RemoveLibrary();
	ASSERT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 3);
	const FRecordedMessageDialog LastOnly = FMessageDialogTestHooks::GetQuestions()[2];
	EXPECT_EQ(LastOnly.Type, EAppMsgType::Ok);
	EXPECT_EQ(LastOnly.Message.ToString(), TEXT("至少要保留一个Oxtarra，最后一个不能删除。\n\n可以先用「新增Oxtarra…」注册一个新的，再删除这个。"));
	EXPECT_EQ(RegisteredNames(), (TArray<FString>{TEXT("Team")}));
}
