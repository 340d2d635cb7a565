/*
 * Runs single and batch imports under a fixed engine version and checks the notifications, the
 * Content Browser selection and the log. A single import posts its start message at once and
 * copies on a later tick. A batch first drops entries from a newer engine; if one is left it goes
 * the single way, otherwise a ticker starts one import per frame and posts a closing count. With
 * nothing selected, the batch call imports the focused entry instead.
 */
#include "PanelActionTestSupport.h"

#include "Widgets/Layout/SBox.h"
#include "Widgets/Views/STileView.h"

namespace
{
	// Both versions are shown cut to three numbers: the entry's "5.4.0-31234+++UE5+Release-5.4"
	// becomes 5.4.0, and the override below gives 5.3.2.
	const TCHAR* const NewerEngineText =
		TEXT("「Chair」是 5.4.0 版本保存的素材；当前工程是 5.3.2。素材版本比当前工程**新**，只能查看，不能导入到内容浏览器或视口（低版本素材可以导入到高版本工程）。");
	const TCHAR* const VersionMismatchText = TEXT("部分素材的版本比当前工程**新**（不能导入），已跳过；低版本素材可以正常导入。");
}

// Fixes the engine version for all import tests, so which entries count as newer does not depend
// on the engine they run in.
class FPanelImportTest : public FZellvanePanelActionTest
{
protected:
	// The prefix fits only a batch's line for each entry, such as "正在导入到工程 1/2: Alpha". The
	// batch's opening line and the single import's message start differently and are not counted.
	int32 ProgressCount() const
	{
		return SeenTexts().FilterByPredicate([](const FString& Text) { return Text.StartsWith(TEXT("正在导入到工程 ")); }).Num();
	}

	// As a member it is built before SetUp and destroyed after TearDown, so the override spans the
	// whole test.
	FScopedEngineVersionOverride Engine{FEngineVersion(5, 3, 2, 29314046, TEXT("++UE5+Release-5.3"))};
};

TEST_F(FPanelImportTest, WithoutAFocusedEntryAsksForOneAndImportsNothing)
{
	OpenPanel(true);
	Panel->FocusedEntry.Reset();
	EXPECT_TRUE(Panel->OnImportToProject().IsEventHandled());
	// An import would copy on a later tick, so frames pass before the empty sync list is checked.
	Pump(3);
	EXPECT_EQ(SeenTexts(), TArray<FString>{TEXT("请先在素材墙里选一个素材")});
	EXPECT_TRUE(UE::StandIn::Testing::GetContentBrowserSyncs().IsEmpty());
}

// Only a newer major.minor refuses; the message names both versions as the user knows them.
TEST_F(FPanelImportTest, AnEntryOfANewerEngineIsRefusedOlderAndUnknownOnesImport)
{
	struct FCase
	{
		const TCHAR* Version;
		bool bRefused;
	};
	// Against 5.3, 5.4 is refused and 5.2 is allowed. An empty version is unknown and allowed too.
	const FCase Cases[] = {{TEXT("5.4.0-31234+++UE5+Release-5.4"), true}, {TEXT("5.2.1"), false}, {TEXT(""), false}};
	OpenPanel(true);
	const FZellvaneEntryPtr Entry = SaveMaterialEntry(TEXT("Chair"));
	ASSERT_TRUE(Entry.IsValid());
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Version));
		// Messages and recorded syncs are cleared for each case, since the checks below compare
		// whole lists and counts.
		Seen.Reset();
		UE::StandIn::Testing::ResetContentBrowser();
		SetEngineVersion(Entry, Case.Version);
		Panel->FocusedEntry = Listed(Entry);
		Panel->OnImportToProject();
		// Collected before the frames run, so the start message is recorded ahead of the result.
		CollectNotifications();
		Pump(2);
		if (Case.bRefused)
		{
			EXPECT_EQ(SeenTexts(), TArray<FString>{NewerEngineText});
			EXPECT_TRUE(UE::StandIn::Testing::GetContentBrowserSyncs().IsEmpty());
		}
		else
		{
			EXPECT_EQ(SeenTexts(), (TArray<FString>{TEXT("正在导入 Chair …"), TEXT("已导入 Chair 到 Content/Oxtarra/")})) << Joined(SeenTexts());
			EXPECT_EQ(UE::StandIn::Testing::GetContentBrowserSyncs().Num(), 1);
		}
	}
}

// The notification shows before the copy, which runs on the next tick; then the Content Browser selects the
// copied assets and the details show the entry's new state.
TEST_F(FPanelImportTest, TheSingleImportCopiesOnTheNextTickSyncsAndRebuildsTheDetails)
{
	OpenPanel(true);
	const FZellvaneEntryPtr Entry = SaveMaterialEntry(TEXT("Chair"));
	ASSERT_TRUE(Entry.IsValid());
	Panel->FocusedEntry = Listed(Entry);
	ASSERT_TRUE(Panel->DetailsBox.IsValid());
	// Holding a reference keeps the old widget alive, so a new one cannot get the same address and
	// the comparison at the end means something.
	const TSharedRef<SWidget> DetailsBefore = Panel->DetailsBox->GetChildren()->GetChildAt(0);

	Panel->OnImportToProject();
	CollectNotifications();
	EXPECT_EQ(SeenTexts(), TArray<FString>{TEXT("正在导入 Chair …")});
	FLogCapture Log;
	EXPECT_TRUE(UE::StandIn::Testing::GetContentBrowserSyncs().IsEmpty());
	EXPECT_EQ(Log.Count(TEXT("[diskcopy] placed")), 0) << "nothing is copied inside the click";

	Pump(1);
	EXPECT_EQ(Log.Count(TEXT("[diskcopy] placed")), 1);
	const FSeenNotification* Imported = FindSeen(TEXT("已导入 Chair 到 Content/Oxtarra/"));
	ASSERT_NE(Imported, nullptr) << Joined(SeenTexts());
	EXPECT_EQ(Imported->State, SNotificationItem::CS_Success);
	const auto& Syncs = UE::StandIn::Testing::GetContentBrowserSyncs();
	ASSERT_EQ(Syncs.Num(), 1);
	EXPECT_TRUE(Syncs[0].bFocusContentBrowser);
	ASSERT_EQ(Syncs[0].Assets.Num(), 1);
	EXPECT_EQ(Syncs[0].Assets[0].PackageName, FName(TEXT("/Game/Props/Chair")));
	EXPECT_NE(&Panel->DetailsBox->GetChildren()->GetChildAt(0).Get(), &DetailsBefore.Get()) << "the details were built anew";
}

TEST_F(FPanelImportTest, AnImportThatYieldsNoAssetIsReportedAsFailed)
{
	OpenPanel(true);
	// AddEntry writes only entry.json, so this entry has no files to import.
	const FZellvaneEntryPtr Empty = AddEntry(TEXT("Hollow"), TEXT("hollow01"));
	ASSERT_TRUE(Empty.IsValid());
	Panel->FocusedEntry = Listed(Empty);
	Panel->OnImportToProject();
	Pump(2);
	const FSeenNotification* Failed = FindSeen(TEXT("导入 Hollow 失败。详见 Output Log (LogOxtarra)。"));
	ASSERT_NE(Failed, nullptr) << Joined(SeenTexts());
	// The failure is shown with the neutral state; the text carries the bad news.
	EXPECT_EQ(Failed->State, SNotificationItem::CS_None);
	EXPECT_TRUE(UE::StandIn::Testing::GetContentBrowserSyncs().IsEmpty());
}

// An entry whose main asset is the engine's: the import is refused, and the notification says so rather than
// reporting the engine's own asset of that name as imported.
TEST_F(FPanelImportTest, AnEntryWhoseMainAssetIsNotTheProjectsIsReportedAsRefused)
{
	const FString EngineCube = FPaths::Combine(EngineDir, TEXT("Content/BasicShapes/Cube.uasset"));
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Engine/BasicShapes/Cube"), {}, EngineCube));
	// The registry now knows the engine's cube, so an import that merely looked the asset up would
	// find it and could report success.
	Registry().ScanPathsSynchronous({TEXT("/Engine/BasicShapes")}, true);
	OpenPanel(true);
	const FZellvaneEntryPtr Entry = Listed(SaveMaterialEntry(TEXT("Innocent")));
	ASSERT_TRUE(Entry.IsValid());
	FZellvaneFileRecord& Cube = Entry->Files.AddDefaulted_GetRef();
	// One assignment sets both names, which makes the added record the entry's main asset. The
	// change is in memory only; entry.json is not rewritten.
	Cube.PackageName = Entry->PrimaryPackage = TEXT("/Engine/BasicShapes/Cube");
	Cube.RelativePath = Cube.FileNameInEntry = TEXT("Cube.uasset");
	Panel->FocusedEntry = Entry;
	Panel->OnImportToProject();
	Pump(2);
	const FSeenNotification* Refused =
		FindSeen(TEXT("拒绝导入 Innocent：它的主资产不属于本工程的内容（例如引擎自带的内容），导入只会写入本工程。详见 Output Log (LogOxtarra)。"));
	ASSERT_NE(Refused, nullptr) << Joined(SeenTexts());
	EXPECT_EQ(CountSeen(TEXT("已导入 Innocent 到 Content/Oxtarra/")), 0);
	EXPECT_TRUE(UE::StandIn::Testing::GetContentBrowserSyncs().IsEmpty());
}

// One import starts per frame; the closing count is of imports that succeeded, posted once all have reported.
TEST_F(FPanelImportTest, ABatchSkipsNewerEntriesStartsOnePerFrameAndCountsWhatWasImported)
{
	OpenPanel(true);
	const FZellvaneEntryPtr First = SaveMaterialEntry(TEXT("Alpha"));
	const FZellvaneEntryPtr Newer = SaveMaterialEntry(TEXT("Beta"));
	const FZellvaneEntryPtr Last = SaveMaterialEntry(TEXT("Gamma"));
	ASSERT_TRUE(First.IsValid() && Newer.IsValid() && Last.IsValid());
	SetEngineVersion(Newer, TEXT("5.4.1"));
	SelectEntries({First, Newer, Last});
	FLogCapture Log;

	EXPECT_TRUE(Panel->OnBatchImportToProject().IsEventHandled());
	CollectNotifications();
	// The skip message comes first, and the count is of the two entries left after it.
	EXPECT_EQ(SeenTexts(), (TArray<FString>{VersionMismatchText, TEXT("正在把 2 个条目导入到工程…")}));
	// Nothing has started inside the click; the next frames start one import each.
	EXPECT_EQ(ProgressCount(), 0);
	Pump(1);
	EXPECT_EQ(ProgressCount(), 1);
	Pump(1);
	EXPECT_EQ(ProgressCount(), 2);
	const FString Done = TEXT("已把 2 个条目中的 2 个导入到工程");
	ASSERT_TRUE(PumpUntil([this, &Done]() { return FindSeen(Done) != nullptr; })) << Joined(SeenTexts());
	const TArray<FString> Texts = SeenTexts();
	// The lines must be neighbours, numbered among the kept entries only. If both were absent the
	// check would still fail, as -1 + 1 is 0 and not -1.
	EXPECT_EQ(Texts.IndexOfByKey(TEXT("正在导入到工程 1/2: Alpha")) + 1, Texts.IndexOfByKey(TEXT("正在导入到工程 2/2: Gamma"))) << Joined(Texts);
	EXPECT_EQ(CountSeen(VersionMismatchText), 1);
	EXPECT_EQ(FindSeen(Done)->State, SNotificationItem::CS_Success);
	// Each import logs its own finish with imported=1, so two entries give two lines rather than
	// one with imported=2.
	EXPECT_EQ(Log.Count(TEXT("batch import to project finished (imported=1 cancelled=0)")), 2);
	EXPECT_EQ(Log.Count(TEXT("Beta")), 0) << "the newer entry was never started";
}

// The job belongs to its ticker, not to the panel; an import that fails lowers the count and the success state.
TEST_F(FPanelImportTest, ABatchGoesOnAfterThePanelClosedAndCountsAFailedImport)
{
	// A panel that no window holds dies the moment it is let go.
	Panel = SNew(SZellvaneBrowser).bNextLayout(true);
	const FZellvaneEntryPtr Good = SaveMaterialEntry(TEXT("Alpha"));
	const FZellvaneEntryPtr Broken = SaveMaterialEntry(TEXT("Beta"));
	ASSERT_TRUE(Good.IsValid() && Broken.IsValid());
	// Neither the library nor the project holds its file any more: its import has nothing to copy.
	for (const FZellvaneFileRecord& Record : Listed(Broken)->Files)
	{
		IFileManager::Get().Delete(*ZellvanePaths::ResolveRecordFileInEntry(FZellvaneManager::Get().GetEntryFolder(*Listed(Broken)), Record));
	}
	IFileManager::Get().Delete(*FPaths::Combine(ProjectDir, TEXT("Content"), TEXT("Props"), TEXT("Beta.uasset")));
	// The registry has to notice that the project file is gone, or it could still offer the
	// deleted asset.
	Scan();
	SelectEntries({Good, Broken});

	Panel->OnBatchImportToProject();
	// Let go before any frame has run, so both imports start without a panel.
	Panel.Reset();
	EXPECT_FALSE(ZellvaneActiveBrowser.IsValid()) << "the panel is gone";
	const FString Done = TEXT("已把 2 个条目中的 1 个导入到工程");
	ASSERT_TRUE(PumpUntil([this, &Done]() { return FindSeen(Done) != nullptr; })) << Joined(SeenTexts());
	EXPECT_EQ(FindSeen(Done)->State, SNotificationItem::CS_None) << "a failure drops the success state";
	// The entry that fails still gets its progress line; only the closing count leaves it out.
	EXPECT_EQ(ProgressCount(), 2);
}

// When the version check leaves no entry, the batch ends with its message and does not fall back
// to the focused entry.
TEST_F(FPanelImportTest, ABatchOfOnlyNewerEntriesPostsTheMismatchAlone)
{
	OpenPanel(true);
	const FZellvaneEntryPtr A = AddEntry(TEXT("A"), TEXT("aaaa0001"));
	const FZellvaneEntryPtr B = AddEntry(TEXT("B"), TEXT("bbbb0001"));
	SetEngineVersion(A, TEXT("5.4"));
	// 6.0 has a lower minor number than 5.3, so it counts as newer only if the major number is
	// compared first.
	SetEngineVersion(B, TEXT("6.0"));
	SelectEntries({A, B});
	Panel->OnBatchImportToProject();
	Pump(3);
	EXPECT_EQ(SeenTexts(), TArray<FString>{VersionMismatchText});
}

// The entry left after the version check is imported, whichever tile was focused.
TEST_F(FPanelImportTest, ABatchLeftWithOneEntryImportsThatEntryNotTheFocusedOne)
{
	OpenPanel(true);
	const FZellvaneEntryPtr Newer = SaveMaterialEntry(TEXT("Alpha"));
	const FZellvaneEntryPtr Older = SaveMaterialEntry(TEXT("Beta"));
	SetEngineVersion(Newer, TEXT("5.4.0"));
	SetEngineVersion(Older, TEXT("5.1.0"));
	SelectEntries({Newer, Older});
	// The focused entry is the one the check drops, so an import that went by focus would be
	// refused or pick the wrong asset.
	Panel->FocusedEntry = Listed(Newer);
	Panel->OnBatchImportToProject();
	Pump(2);
	EXPECT_EQ(SeenTexts(), (TArray<FString>{VersionMismatchText, TEXT("正在导入 Beta …"), TEXT("已导入 Beta 到 Content/Oxtarra/")})) << Joined(SeenTexts());
}

// An empty selection is not an error: the batch call then gives the same two messages as a single
// import, with no batch lines.
TEST_F(FPanelImportTest, ABatchWithNothingSelectedImportsTheFocusedEntryTheSingleWay)
{
	OpenPanel(true);
	const FZellvaneEntryPtr Entry = SaveMaterialEntry(TEXT("Chair"));
	Panel->RefreshFromLibrary();
	Panel->TileView->ClearSelection();
	// Focus is set last, so neither the refresh nor the cleared selection can leave another entry
	// focused.
	Panel->FocusedEntry = Listed(Entry);
	Panel->OnBatchImportToProject();
	Pump(2);
	EXPECT_EQ(SeenTexts(), (TArray<FString>{TEXT("正在导入 Chair …"), TEXT("已导入 Chair 到 Content/Oxtarra/")})) << Joined(SeenTexts());
}
