/*
 * Drives the panel's import command with scripted file dialog answers and checks how a queue of
 * bundles is worked off. A test prepares zips, presses import, then pumps frames until the busy
 * flag falls or, once the panel is gone, until the entry turns up in the library. The
 * notifications gathered in order along the way are the main evidence, backed by the log, the
 * panel's counters and lookups by entry id.
 */
#include "PanelActionTestSupport.h"

#include "IDesktopPlatform.h"

namespace
{
	// Logged when the panel collects its entries, so counting it tells whether an import refreshed
	// the panel. The match is on the exact text, inner spaces included.
	const TCHAR* const BundleRefreshStageLine = TEXT("[perf]   collect entries");
}

// Bundles written by the library's own export, then taken out of the library so that the queue brings them back.
class FPanelBundleQueueTest : public FZellvanePanelActionTest
{
protected:
	// Saves a material, packs its entry and deletes the entry again, so that finding it later can
	// only be the work of an import. The id is kept under the name for IsInLibrary.
	FString ExportBundle(const FString& Name)
	{
		const FZellvaneEntryPtr Entry = SaveMaterialEntry(Name);
		EXPECT_TRUE(Entry.IsValid());
		const FString ZipPath = FPaths::Combine(RootDir, TEXT("Shares"), Name + TEXT(".zip"));
		FString Error;
		EXPECT_TRUE(FZellvaneManager::Get().ExportEntryToZip(*Entry, ZipPath, Error)) << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(FZellvaneManager::Get().DeleteEntry(*Entry));
		BundleIds.Add(Name, Entry->Id);
		return ZipPath;
	}

	// Plain text under a .zip name: the file exists and can be picked, but cannot be unpacked. No
	// id is recorded for it.
	FString DamagedBundle(const FString& Name)
	{
		const FString ZipPath = FPaths::Combine(RootDir, TEXT("Shares"), Name + TEXT(".zip"));
		WriteText(ZipPath, TEXT("this is no zip archive"));
		return ZipPath;
	}

	// Searches by the id noted at export, so an import that gave the entry a new id would not
	// count. A name that ExportBundle never saw gives false.
	bool IsInLibrary(const FString& Name) const
	{
		const FString* Id = BundleIds.Find(Name);
		return Id && FZellvaneManager::Get().FindEntryById(*Id).IsValid();
	}

	// The answer is queued before the press because the handler asks for it during the call.
	// Collecting straight after catches the notifications posted before the first frame.
	void PressImport(const TArray<FString>& Picked)
	{
		UE::StandIn::Testing::PushDesktopDialogAnswer({true, Picked});
		EXPECT_TRUE(Panel->OnImportBundles().IsEventHandled());
		CollectNotifications();
	}

	// False means that time ran out. It reads the panel, so it cannot be used once the panel has
	// been released, and it also holds when no import ever began.
	bool WaitUntilIdle()
	{
		return PumpUntil([this]() { return !Panel->bBundleImportBusy; });
	}

	// Result lines go on with details such as the engine version, hence the match on the beginning
	// only. INDEX_NONE if nothing seen starts that way.
	int32 IndexOfPrefix(const FString& Prefix) const
	{
		return SeenTexts().IndexOfByPredicate([&Prefix](const FString& Text) { return Text.StartsWith(Prefix); });
	}

	TMap<FString, FString> BundleIds;
};

TEST_F(FPanelBundleQueueTest, OneBundlePostsItsProgressAndResultAndNoSummary)
{
	OpenPanel(true);
	const FString Zip = ExportBundle(TEXT("Alpha"));
	ASSERT_FALSE(IsInLibrary(TEXT("Alpha")));
	PressImport({Zip});
	EXPECT_TRUE(Panel->bBundleImportBusy);
	ASSERT_TRUE(WaitUntilIdle());

	const TArray<UE::StandIn::Testing::FDesktopDialogRecord>& Dialogs = UE::StandIn::Testing::GetDesktopDialogRecords();
	ASSERT_EQ(Dialogs.Num(), 1);
	EXPECT_EQ(Dialogs[0].Title, TEXT("导入分享包(选择本插件导出的 .zip)"));
	EXPECT_EQ(Dialogs[0].FileTypes, TEXT("Oxtarra分享包 (*.zip)|*.zip"));
	EXPECT_EQ(Dialogs[0].Flags, (uint32)EFileDialogFlags::Multiple);
	EXPECT_EQ(FPaths::ConvertRelativePathToFull(Dialogs[0].DefaultPath), FPaths::ConvertRelativePathToFull(ProjectDir));

	// Exactly two, progress and result: a summary would be a third.
	ASSERT_EQ(Seen.Num(), 2) << Joined(SeenTexts());
	EXPECT_EQ(Seen[0].Text, TEXT("正在导入 Alpha.zip…"));
	EXPECT_TRUE(Seen[1].Text.StartsWith(TEXT("已导入「Alpha」（引擎版本 "))) << TCHAR_TO_UTF8(*Seen[1].Text);
	EXPECT_EQ(Seen[1].State, SNotificationItem::CS_Success);
	EXPECT_TRUE(IsInLibrary(TEXT("Alpha")));
}

// A bundle imported over the entry it was packed from: the result says that the entry was replaced, and the
// notes, tag and favourite mark given to the entry after packing are still on it.
TEST_F(FPanelBundleQueueTest, ABundleOverItsOwnEntrySaysSoAndKeepsTheNotesGivenSincePacking)
{
	OpenPanel(true);
	const FZellvaneEntryPtr Entry = SaveMaterialEntry(TEXT("T_Wood"));
	ASSERT_TRUE(Entry.IsValid());
	const FString Zip = FPaths::Combine(RootDir, TEXT("Shares"), TEXT("T_Wood.zip"));
	FString Error;
	ASSERT_TRUE(FZellvaneManager::Get().ExportEntryToZip(*Entry, Zip, Error)) << TCHAR_TO_UTF8(*Error);
	// Changed only after the export, so the zip holds none of this and the import has to carry it
	// over from the entry in the library.
	Entry->Description = TEXT("use for the floor");
	Entry->Tags.Add(TEXT("Floor"));
	ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Entry));
	ASSERT_TRUE(FZellvaneManager::Get().ToggleFavorite(*Entry));
	PressImport({Zip});
	ASSERT_TRUE(WaitUntilIdle());

	ASSERT_EQ(Seen.Num(), 2) << Joined(SeenTexts());
	EXPECT_EQ(Seen[1].Text, FString::Printf(TEXT("已导入「T_Wood」（引擎版本 %s），替换了库里原有的条目；包里没有的备注、标签和收藏沿用原条目"), *Entry->EngineVersion))
		<< TCHAR_TO_UTF8(*Seen[1].Text);
	EXPECT_EQ(Seen[1].State, SNotificationItem::CS_Success);
	const FZellvaneEntryPtr Imported = FZellvaneManager::Get().FindEntryById(Entry->Id);
	ASSERT_TRUE(Imported.IsValid());
	EXPECT_NE(Imported, Entry) << "the bundle's record took the entry's place";
	EXPECT_EQ(Imported->Description, TEXT("use for the floor"));
	EXPECT_TRUE(Imported->Tags.Contains(TEXT("Floor")));
	EXPECT_TRUE(Imported->bFavorite);
}

// One bundle at a time: each progress line follows the result of the bundle before it; a damaged one fails on
// its own and the queue goes on.
TEST_F(FPanelBundleQueueTest, ThreeBundlesWithADamagedOneGoOneByOneAndEndWithASummary)
{
	OpenPanel(true);
	const FString First = ExportBundle(TEXT("Alpha"));
	const FString Damaged = DamagedBundle(TEXT("Broken"));
	const FString Last = ExportBundle(TEXT("Gamma"));
	// Capture starts after the exports, so the counts below cover the import alone.
	FLogCapture Log;
	PressImport({First, Damaged, Last});
	ASSERT_TRUE(WaitUntilIdle());

	const TArray<FString> Texts = SeenTexts();
	// One opening line, a progress and a result line for each of the three bundles, and one
	// summary: 1 + 3 * 2 + 1 = 8.
	ASSERT_EQ(Texts.Num(), 8) << Joined(Texts);
	EXPECT_EQ(Texts[0], TEXT("正在导入 3 个包…"));
	EXPECT_EQ(Texts[1], TEXT("正在导入 1/3：Alpha.zip…"));
	EXPECT_TRUE(Texts[2].StartsWith(TEXT("已导入「Alpha」"))) << Joined(Texts);
	EXPECT_EQ(Texts[3], TEXT("正在导入 2/3：Broken.zip…"));
	EXPECT_TRUE(Texts[4].StartsWith(TEXT("导入「Broken.zip」失败："))) << Joined(Texts);
	EXPECT_EQ(Seen[4].State, SNotificationItem::CS_Fail);
	EXPECT_EQ(Texts[5], TEXT("正在导入 3/3：Gamma.zip…"));
	EXPECT_TRUE(Texts[6].StartsWith(TEXT("已导入「Gamma」"))) << Joined(Texts);
	EXPECT_EQ(Texts[7], TEXT("导入完成：成功 2 / 3（失败 1）"));
	// One failure among three does not turn the summary into a failed one.
	EXPECT_EQ(Seen[7].State, SNotificationItem::CS_Success);
	EXPECT_EQ(Log.Count(TEXT("async import failed for ") + Damaged + TEXT(": ")), 1);
	EXPECT_TRUE(IsInLibrary(TEXT("Alpha")) && IsInLibrary(TEXT("Gamma")));
	EXPECT_GE(Log.Count(BundleRefreshStageLine), 1);
	EXPECT_EQ(Panel->BundleImportSucceeded, 2);
	EXPECT_EQ(Panel->BundleImportFailed, 1);
}

TEST_F(FPanelBundleQueueTest, AQueueThatOnlyFailsSummarisesWithoutRefreshingThePanel)
{
	OpenPanel(true);
	const FString A = DamagedBundle(TEXT("A"));
	const FString B = DamagedBundle(TEXT("B"));
	// Lets the refresh from opening the panel finish before the log is captured, or it would be
	// counted below.
	FTestFrames::Pump(3);
	FLogCapture Log;
	PressImport({A, B});
	ASSERT_TRUE(WaitUntilIdle());
	// A refresh put off to a later frame would still show up in the log.
	Pump(3);
	EXPECT_EQ(SeenTexts().Last(), TEXT("导入完成：成功 0 / 2（失败 2）")) << Joined(SeenTexts());
	EXPECT_EQ(Log.Count(BundleRefreshStageLine), 0);
}

TEST_F(FPanelBundleQueueTest, ASecondPressWhileBusyIsRefusedAndLeavesTheQueueAlone)
{
	OpenPanel(true);
	const FString First = ExportBundle(TEXT("Alpha"));
	const FString Other = ExportBundle(TEXT("Beta"));
	PressImport({First});
	ASSERT_TRUE(Panel->bBundleImportBusy);
	// No frame is pumped between the two presses, so the first import is still running here.
	PressImport({Other});
	EXPECT_EQ(SeenTexts().Last(), TEXT("上一批导入还没结束，请稍等…"));
	EXPECT_EQ(Panel->BundleImportPaths, TArray<FString>{First});
	ASSERT_TRUE(WaitUntilIdle());
	EXPECT_TRUE(IsInLibrary(TEXT("Alpha")));
	EXPECT_FALSE(IsInLibrary(TEXT("Beta"))) << "the refused pick was dropped";
}

// The bundle being prepared is still committed and the library read again; nothing after it is imported.
TEST_F(FPanelBundleQueueTest, ClosingThePanelCommitsTheBundleInFlightAndImportsNoMore)
{
	// A panel that no window holds dies the moment it is let go, before any commit can run.
	Panel = SNew(SZellvaneBrowser).bNextLayout(true);
	const FString First = ExportBundle(TEXT("Alpha"));
	const FString Second = ExportBundle(TEXT("Beta"));
	PressImport({First, Second});
	// Released right after the press, while Alpha is still being prepared and Beta is waiting.
	Panel.Reset();
	ASSERT_TRUE(PumpUntil([this]() { return IsInLibrary(TEXT("Alpha")); })) << Joined(SeenTexts());
	// Time for Beta to start, if anything still drove the queue.
	Pump(10);
	EXPECT_FALSE(IsInLibrary(TEXT("Beta")));
	EXPECT_EQ(IndexOfPrefix(TEXT("正在导入 2/2")), INDEX_NONE) << Joined(SeenTexts());
	EXPECT_NE(IndexOfPrefix(TEXT("已导入「Alpha」")), INDEX_NONE);
}

TEST_F(FPanelBundleQueueTest, NoDialogServiceOrACancelledPickChangesNothing)
{
	OpenPanel(true);
	UE::StandIn::Testing::SetDesktopPlatformAvailable(false);
	Panel->OnImportBundles();
	CollectNotifications();
	EXPECT_EQ(SeenTexts(), TArray<FString>{TEXT("打不开文件对话框。")});
	UE::StandIn::Testing::SetDesktopPlatformAvailable(true);
	// A cancelled dialog: answered with false and no files.
	UE::StandIn::Testing::PushDesktopDialogAnswer({false, {}});
	Panel->OnImportBundles();
	Pump(2);
	// Still just the message from the missing dialog service; cancelling adds none.
	EXPECT_EQ(Seen.Num(), 1);
	EXPECT_FALSE(Panel->bBundleImportBusy);
}
