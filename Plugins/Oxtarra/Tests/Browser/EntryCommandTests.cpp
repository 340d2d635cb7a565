/*
 * Drives the panel's commands on library entries, from deleting and packing to cleaning
 * duplicates, and checks what the user would see and what changes on disk. Tests put real entries
 * in the library, open a panel over them, script the dialog answers, call the command, then
 * compare the recorded dialogs, notifications and files. An answer has to be pushed before the
 * command that asks for it. Commands named On... act without an argument, several of them on the
 * focused entry, while the ...Lambda ones are handed an entry, which a selection in the tile view
 * can override. Recorded questions, dialogs and notifications accumulate within a test, so later
 * checks index past the earlier ones.
 */
#include "EntryCommandTestSupport.h"

#include "HAL/PlatformApplicationMisc.h"
#include "Testing/LogCapture.h"
#include "Testing/PlatformProcessHooks.h"

using namespace UE::StandIn::Testing;

namespace
{
	// Delete and show in explorer both post this text when no entry is focused.
	const TCHAR* const NothingSelected = TEXT("请先在素材墙里选一个素材");

	// Packing writes here when there is no desktop dialog service to ask for a target.
	FString SharesFolder()
	{
		return FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneShares"));
	}
}

TEST_F(FZellvaneEntryCommandTest, DeleteAsksThenEmptiesTheFieldsButKeepsTheCategory)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("Oak")});
	Panel->TileClickedLambda(Entries[0]);
	// Shows that the click loaded the entry into the edit fields, so the emptied fields checked
	// after the deletion did belong to it.
	ASSERT_EQ(Panel->PendingCategory, TEXT("Props"));

	// Declining comes first because it must leave the entry in place for the accepted round.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	EXPECT_TRUE(Panel->OnDeleteFromLibrary().IsEventHandled());
	EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(TEXT("e0")).IsValid()) << "No deletes nothing";
	EXPECT_TRUE(SeenTexts().IsEmpty());

	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Panel->OnDeleteFromLibrary();
	// Both rounds are recorded: index 0 is the declined question, index 1 the accepted one.
	const TArray<FRecordedMessageDialog> Questions = FMessageDialogTestHooks::GetQuestions();
	ASSERT_EQ(Questions.Num(), 2);
	EXPECT_EQ(Questions[1].Type, EAppMsgType::YesNo);
	EXPECT_EQ(Questions[1].Message.ToString(), TEXT("把 \"Oak\" 从Oxtarra删除？\n\n只删库里的副本 —— 已经在工程里的资产不受影响。"));
	EXPECT_FALSE(FZellvaneManager::Get().FindEntryById(TEXT("e0")).IsValid());
	EXPECT_FALSE(Panel->FocusedEntry.IsValid());
	EXPECT_FALSE(Panel->NotesEntry.IsValid());
	EXPECT_TRUE(Panel->PendingName.IsEmpty() && Panel->PendingTags.IsEmpty() && Panel->PendingNotes.IsEmpty());
	EXPECT_EQ(Panel->PendingCategory, TEXT("Props")) << "the category field stays";
	// SeenTexts also fills Seen, and the assert ends the test on a wrong count, so Seen[0] below
	// exists.
	ASSERT_EQ(SeenTexts(), TArray<FString>({TEXT("已从Oxtarra删除 Oak")}));
	EXPECT_EQ(Seen[0].Seconds, 5.0f);
	EXPECT_EQ(Seen[0].State, SNotificationItem::CS_None);
}

// Delete, show in explorer: without a focused entry, the same 9-second hint and no question.
TEST_F(FZellvaneEntryCommandTest, FocusedEntryCommandsWithoutAnEntry)
{
	// The library holds an entry, but OpenPanelWith neither selects nor focuses it, which is the
	// state under test.
	OpenPanelWith({TEXT("Oak")});
	Panel->OnDeleteFromLibrary();
	Panel->OnShowInExplorer();
	Panel->OnToggleFavorite();
	Panel->OnUpdateEntryFromProject();
	EXPECT_TRUE(FMessageDialogTestHooks::GetQuestions().IsEmpty());
	EXPECT_TRUE(FPlatformProcessTestHooks::GetExploredFolders().IsEmpty());
	// Notifications are told apart by item and not by text, so two equal hints count as two. Four
	// commands ran, and only the first two posted.
	ASSERT_EQ(SeenTexts(), TArray<FString>({NothingSelected, NothingSelected})) << "favourite and update stay silent";
	EXPECT_EQ(Seen[0].Seconds, 9.0f);
	EXPECT_EQ(Seen[1].Seconds, 9.0f);
}

TEST_F(FZellvaneEntryCommandTest, PackOneEntryThroughTheSaveDialog)
{
	// The colon tells the two uses of the name apart: the proposed file becomes "a_b.zip", while
	// the notification still says "a:b".
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("a:b")});
	Select({Entries[0]});
	const FString Target = FPaths::Combine(RootDir, TEXT("Out"), TEXT("Picked.zip"));
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Target), true);
	// An accepted dialog with one chosen path; {false, {}} stands for a cancelled one in the tests
	// below.
	PushDesktopDialogAnswer({true, {Target}});
	Panel->PackZipLambda(Entries[0]);

	const TArray<FDesktopDialogRecord>& Records = GetDesktopDialogRecords();
	ASSERT_EQ(Records.Num(), 1);
	EXPECT_EQ(Records[0].Kind, EDesktopDialogKind::SaveFile);
	EXPECT_EQ(Records[0].Title, TEXT("保存可分享的 .zip"));
	EXPECT_EQ(Records[0].FileTypes, TEXT("Zip 文件 (*.zip)|*.zip"));
	EXPECT_EQ(Records[0].DefaultFile, TEXT("a_b.zip")) << "the default name is sanitised";
	EXPECT_EQ(Records[0].DefaultPath, FPaths::ProjectSavedDir());
	EXPECT_EQ(Records[0].Flags, 0u);
	EXPECT_EQ(Records[0].ParentWindowHandle, nullptr) << "headless windows have no handle";

	FString UnzipText;
	// "unzip -t" checks every member against its checksum, and exit code 0 means that it found no
	// errors.
	EXPECT_EQ(UnzipTest(Target, UnzipText), 0) << TCHAR_TO_UTF8(*UnzipText);
	// The count is what the bundle holds (entry.json, readme and thumbnail besides the one file record).
	TArray<FString> UnzipLines;
	UnzipText.ParseIntoArrayLines(UnzipLines);
	// unzip prints one "testing: " line for each member, which gives a count that does not depend
	// on the number the panel reports.
	const int32 Members = UnzipLines.FilterByPredicate([](const FString& Line) { return Line.Contains(TEXT("testing: ")); }).Num();
	// The entry has a single file record, so the archive must hold at least two members.
	EXPECT_GT(Members, Entries[0]->Files.Num()) << TCHAR_TO_UTF8(*UnzipText);
	ASSERT_EQ(SeenTexts(), TArray<FString>({FString::Printf(TEXT("已打包 a:b 到 %s (%d 个文件)"), *Target, Members)}));
	EXPECT_EQ(Seen[0].Seconds, 5.0f);
	EXPECT_EQ(Seen[0].State, SNotificationItem::CS_Success);
}

TEST_F(FZellvaneEntryCommandTest, PackDefaultNamesStayInsideTheirFolder)
{
	struct FCase
	{
		const TCHAR* Name;
		const TCHAR* DefaultFile;
	};
	// Separators become underscores, so "a/b\c" proposes "a_b_c.zip" and cannot point into another
	// folder. "  ..  " leaves no usable name and falls back to "ZellvaneEntry.zip".
	const FCase Cases[] = {{TEXT("Rock"), TEXT("Rock.zip")}, {TEXT("a/b\\c"), TEXT("a_b_c.zip")}, {TEXT("  ..  "), TEXT("ZellvaneEntry.zip")}};
	TArray<FString> Names;
	for (const FCase& Case : Cases)
	{
		Names.Add(Case.Name);
	}
	// Entries come back in the order of the names, so one index serves both Entries and Cases.
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith(Names);
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		ASSERT_TRUE(Entries[Index].IsValid());
		Select({Entries[Index]});
		// The dialog is recorded even when it is cancelled, so the proposed name can be read
		// without writing an archive.
		PushDesktopDialogAnswer({false, {}});
		Panel->PackZipLambda(Entries[Index]);
		// Records pile up over the loop: after the case at index 1 there are two, and the newest
		// sits at that index.
		ASSERT_EQ(GetDesktopDialogRecords().Num(), Index + 1);
		EXPECT_EQ(GetDesktopDialogRecords()[Index].DefaultFile, Cases[Index].DefaultFile) << TCHAR_TO_UTF8(Cases[Index].Name);
	}
	EXPECT_TRUE(SeenTexts().IsEmpty()) << "a cancelled dialog posts nothing";
	EXPECT_FALSE(FPaths::DirectoryExists(SharesFolder())) << "and writes nothing";
}

TEST_F(FZellvaneEntryCommandTest, PackWithoutDialogServiceWritesIntoTheSharesFolder)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("a:b")});
	Select({Entries[0]});
	// With no dialog to ask, the pack picks the folder and the sanitised file name itself.
	SetDesktopPlatformAvailable(false);
	Panel->PackZipLambda(Entries[0]);
	const FString Expected = FPaths::Combine(SharesFolder(), TEXT("a_b.zip"));
	ASSERT_TRUE(FPaths::FileExists(Expected));
	FString UnzipText;
	EXPECT_EQ(UnzipTest(Expected, UnzipText), 0) << TCHAR_TO_UTF8(*UnzipText);

	// The first archive is still there, so the same entry packed again must go to "a_b_2.zip" and
	// not replace it.
	Panel->PackZipLambda(Entries[0]);
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(SharesFolder(), TEXT("a_b_2.zip")))) << "a taken name gets a suffix";
	EXPECT_EQ(SeenTexts().Num(), 2);
}

TEST_F(FZellvaneEntryCommandTest, PackFailureIsAnError)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("Oak")});
	Select({Entries[0]});
	// Removes the folder with its contents while the entry object stays in memory, so the command
	// starts from a valid entry and fails for want of its files.
	IFileManager::Get().DeleteDirectory(*FZellvaneManager::Get().GetEntryFolder(*Entries[0]), false, true);
	PushDesktopDialogAnswer({true, {FPaths::Combine(RootDir, TEXT("Oak.zip"))}});
	Panel->PackZipLambda(Entries[0]);
	ASSERT_EQ(SeenTexts().Num(), 1);
	// Only the start is compared; the reason after the colon is left open.
	EXPECT_TRUE(Seen[0].Text.StartsWith(TEXT("打包 Oak 失败: "))) << TCHAR_TO_UTF8(*Seen[0].Text);
	EXPECT_EQ(Seen[0].Seconds, 12.0f);
	EXPECT_EQ(Seen[0].State, SNotificationItem::CS_Fail);
}

TEST_F(FZellvaneEntryCommandTest, PackWithSeveralSelectedAsksForAFolder)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B"), TEXT("C")});
	// All three are selected, so although one entry is passed in, the command asks for a folder
	// and not for a file name.
	Select(Entries);
	PushDesktopDialogAnswer({false, {}});
	Panel->PackZipLambda(Entries[0]);
	const TArray<FDesktopDialogRecord>& Records = GetDesktopDialogRecords();
	ASSERT_EQ(Records.Num(), 1);
	EXPECT_EQ(Records[0].Kind, EDesktopDialogKind::OpenDirectory);
	EXPECT_EQ(Records[0].Title, TEXT("为导出的 .zip 选择一个文件夹"));
	EXPECT_TRUE(SeenTexts().IsEmpty());
}

// The object path wins, and the package path is used only when the object path is empty. With both
// empty the command still copies an empty string and still posts its notification.
TEST_F(FZellvaneEntryCommandTest, CopyPathTakesTheObjectPathElseThePackage)
{
	OpenPanelWith({});
	struct FCase
	{
		const TCHAR* ObjectPath;
		const TCHAR* Package;
		const TCHAR* Expected;
	};
	const FCase Cases[] = {{TEXT("/Game/A/SM_A.SM_A"), TEXT("/Game/A/SM_A"), TEXT("/Game/A/SM_A.SM_A")}, {TEXT(""), TEXT("/Game/B/SM_B"), TEXT("/Game/B/SM_B")},
		{TEXT(""), TEXT(""), TEXT("")}};
	for (const FCase& Case : Cases)
	{
		const FZellvaneEntryPtr Entry = MakeEntry(TEXT("X"), TEXT("x"));
		Entry->PrimaryObjectPath = Case.ObjectPath;
		Entry->PrimaryPackage = Case.Package;
		// A known text is put there first, so that in the last case an empty clipboard proves a
		// copy took place.
		FPlatformApplicationMisc::ClipboardCopy(TEXT("before"));
		Panel->CopyEntryPathLambda(Entry);
		FString Clipboard;
		FPlatformApplicationMisc::ClipboardPaste(Clipboard);
		EXPECT_EQ(Clipboard, Case.Expected);
		// Notifications accumulate over the cases, so the last one belongs to this case.
		EXPECT_EQ(SeenTexts().Last(), FString(TEXT("已复制：")) + Case.Expected);
		EXPECT_EQ(Seen.Last().Seconds, 5.0f);
	}
}

TEST_F(FZellvaneEntryCommandTest, ShowInExplorerOpensTheEntryFolder)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("Oak")});
	Panel->TileClickedLambda(Entries[0]);
	// Clears folders recorded earlier, so the exact list below can hold only what this command
	// opened.
	FPlatformProcessTestHooks::Reset();
	FLogCapture Log;
	Panel->OnShowInExplorer();
	const FString Folder = FZellvaneManager::Get().GetEntryFolder(*Entries[0]);
	EXPECT_EQ(FPlatformProcessTestHooks::GetExploredFolders(), TArray<FString>({Folder}));
	EXPECT_TRUE(Log.Contains(TEXT("ExploreFolder: no file browser here; would have shown ") + Folder));
	EXPECT_TRUE(SeenTexts().IsEmpty());
}

TEST_F(FZellvaneEntryCommandTest, RefreshThumbnailsQueuesTheSelectionElseTheEntry)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B"), TEXT("C")});
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// The checks below use differences from this count, so refreshes queued before this point do
	// not matter.
	const int32 Before = Manager.GetThumbnailRefreshCount();
	Select({Entries[0], Entries[1]});
	// The entry passed in is outside the selection. Two more refreshes mean the selection alone
	// was used; one would mean the argument, three would mean both.
	Panel->RefreshThumbnailsLambda(Entries[2]);
	EXPECT_EQ(Manager.GetThumbnailRefreshCount(), Before + 2) << "the selection, not the captured entry";
	EXPECT_EQ(SeenTexts(), TArray<FString>({TEXT("正在刷新 2 个缩略图（后台逐条处理，面板会自动更新）")}));
	EXPECT_EQ(Seen[0].Seconds, 5.0f);

	// With nothing selected the argument counts, which adds one refresh to the two before it,
	// hence Before + 3.
	Select({});
	Panel->RefreshThumbnailsLambda(Entries[2]);
	EXPECT_EQ(Manager.GetThumbnailRefreshCount(), Before + 3);
	EXPECT_EQ(SeenTexts().Last(), TEXT("正在刷新 1 个缩略图（后台逐条处理，面板会自动更新）"));
	Panel->RefreshThumbnailsLambda(nullptr);
	EXPECT_EQ(Seen.Num(), 2) << "nothing to refresh posts nothing";
}

TEST_F(FZellvaneEntryCommandTest, ToggleFavoriteFlipsTheFocusedEntrySilently)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("Oak")});
	Panel->TileClickedLambda(Entries[0]);
	ASSERT_FALSE(Entries[0]->bFavorite);
	Panel->OnToggleFavorite();
	// Read back through the manager by id, so the check sees the library's state and not just the
	// object the test holds.
	EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(TEXT("e0"))->bFavorite);
	Panel->OnToggleFavorite();
	EXPECT_FALSE(FZellvaneManager::Get().FindEntryById(TEXT("e0"))->bFavorite);
	EXPECT_TRUE(SeenTexts().IsEmpty());
}

TEST_F(FZellvaneEntryCommandTest, MakeSelfContainedLogsItsOutcome)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("Oak")});
	FLogCapture Log;
	Panel->MakeSelfContainedLambda(Entries[0]);
	const TArray<FCapturedLogLine> Lines = Log.Find(TEXT("tile menu 'make self-contained': \"Oak\" -> "));
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Display);
	// Either outcome passes: the test fixes that one result line is logged at Display level, not
	// that the operation succeeds.
	EXPECT_TRUE(Lines[0].Message.Contains(TEXT(" -> ok in ")) || Lines[0].Message.Contains(TEXT(" -> FAILED in "))) << TCHAR_TO_UTF8(*Lines[0].Message);
	// A null entry must log nothing. The text counted next leaves out the entry name, so a line
	// without a name would be noticed as well.
	Panel->MakeSelfContainedLambda(nullptr);
	EXPECT_EQ(Log.Count(TEXT("tile menu 'make self-contained'")), 1);
}

TEST_F(FZellvaneEntryCommandTest, UpdateFromProjectWithoutTheAssetSaysSo)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("Oak")});
	Panel->TileClickedLambda(Entries[0]);
	// The entry points at /Game/Props/e0.e0, which this project does not have. The command still
	// reports the click as handled and explains itself in a notification.
	EXPECT_TRUE(Panel->OnUpdateEntryFromProject().IsEventHandled());
	EXPECT_EQ(SeenTexts(), TArray<FString>({TEXT("这个条目对应的原资产不在本工程里，无法用工程里的副本更新它。")}));
	EXPECT_EQ(Seen[0].Seconds, 9.0f);
}

TEST_F(FZellvaneEntryCommandTest, HealthWithoutDuplicatesOnlyShowsTheReport)
{
	OpenPanelWith({TEXT("Oak")});
	Panel->OnHealthCleanDuplicates();
	const TArray<FRecordedMessageDialog> Questions = FMessageDialogTestHooks::GetQuestions();
	ASSERT_EQ(Questions.Num(), 1);
	// With nothing to remove, the box only informs, so no answer has to be scripted.
	EXPECT_EQ(Questions[0].Type, EAppMsgType::Ok);
	TArray<FString> Names;
	int64 Bytes = 0;
	// The expected text comes from the same summary the manager builds; Names and Bytes are only
	// needed to make the call.
	EXPECT_EQ(Questions[0].Message.ToString(), FZellvaneManager::Get().BuildHealthSummary(Names, Bytes).ToString());
	EXPECT_TRUE(SeenTexts().IsEmpty());
}

TEST_F(FZellvaneEntryCommandTest, HealthCleanAsksWithRoundedMegabytesAndReportsTheCount)
{
	WritePackableEntry(TEXT("SM_Chair"), TEXT("orig"));
	// Saved from the project copy of "SM_Chair": a duplicate of 1.6 MiB, which rounds to 2.
	WritePackableEntry(TEXT("SM_Chair_Copy"), TEXT("dup"), TEXT("Props"), TEXT("/Game/Oxtarra/SM_Chair/SM_Chair"), 1677722);
	// WritePackableEntry does not rescan, so the refresh has to follow both writes for the
	// duplicate to be found.
	FZellvaneManager::Get().RefreshLibrary();
	OpenPanel(true);
	TArray<FString> Names;
	int64 Bytes = 0;
	const FString Report = FZellvaneManager::Get().BuildHealthSummary(Names, Bytes).ToString();
	ASSERT_EQ(Names.Num(), 1);
	// The two bounds keep the rounding check meaningful: 1677722 / 1048576 is about 1.6, which
	// rounds to 2 but would be cut to 1. Below 1.5 MiB the message would not say 2, and from 2 MiB
	// on cutting would give 2 as well.
	ASSERT_GT(Bytes, 1572864) << "more than 1.5 MiB";
	ASSERT_LT(Bytes, 2097152);

	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	Panel->OnHealthCleanDuplicates();
	EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(TEXT("dup")).IsValid()) << "No removes nothing";
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Panel->OnHealthCleanDuplicates();
	const TArray<FRecordedMessageDialog> Questions = FMessageDialogTestHooks::GetQuestions();
	// Index 0 is the declined question. Its text is compared with Report, which was built while
	// the duplicate still existed.
	ASSERT_EQ(Questions.Num(), 2);
	EXPECT_EQ(Questions[0].Type, EAppMsgType::YesNo);
	EXPECT_EQ(Questions[0].Message.ToString(),
		Report + TEXT("\n\n这些重复条目大约浪费 2 MB。\n现在删除吗？（只删除已确认重复的，其余一律不动。）"));
	EXPECT_FALSE(FZellvaneManager::Get().FindEntryById(TEXT("dup")).IsValid());
	EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(TEXT("orig")).IsValid());
	ASSERT_EQ(SeenTexts(), TArray<FString>({TEXT("已清理 1 个重复条目")}));
	EXPECT_EQ(Seen[0].State, SNotificationItem::CS_Success);
	EXPECT_EQ(Seen[0].Seconds, 5.0f);
}

TEST_F(FZellvaneEntryCommandTest, DialogParentIsThePanelsWindowHandle)
{
	OpenPanelWith({});
	// The native window is confirmed first, so the null below means a missing OS handle and not a
	// missing window.
	ASSERT_TRUE(Window->GetNativeWindow().IsValid());
	EXPECT_EQ(Panel->GetDialogParentWindowHandle(), nullptr) << "headless: a native window without an OS handle";
	EXPECT_EQ(SZellvaneBrowser::FindDialogParentWindow(), nullptr);
}
