/*
 * Runs the browser panel's batch actions (delete, zip export, move, tag) on a selection and checks
 * the notifications, the library and the files on disk. Deletes and exports are jobs that go on
 * after the call returns, so their tests tick until a summary with a known prefix shows; moves and
 * tagging finish inside the call and are read at once. Dialog answers must be queued, and the tag
 * prompt's handler set, before the action that asks. Notifications pile up over a test, so a later
 * step reads the last one or the last with its prefix.
 */
#include "EntryCommandTestSupport.h"
#include "FileWritesCount.h"

#include "ZellvaneLibraryLock.h"

#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"

using namespace UE::StandIn::Testing;

class FZellvaneBatchJobTest : public FZellvaneEntryCommandTest
{
protected:
	// Ticks until the job's summary came or the tick limit ran out; returns the ticks taken.
	int32 TickUntilSeen(const FString& Prefix, int32 Limit = 20)
	{
		// Counting starts at 1 and the tick comes before the look, so a summary that was already
		// there still gives 1. A result of -1 means that no text matched within the limit.
		for (int32 Ticks = 1; Ticks <= Limit; ++Ticks)
		{
			Tick();
			if (SeenTexts().ContainsByPredicate([&Prefix](const FString& Text) { return Text.StartsWith(Prefix); }))
			{
				return Ticks;
			}
		}
		return -1;
	}

	// The last notification that starts with the prefix (the manager posts its own failures beside the job's).
	FString LastSeen(const FString& Prefix)
	{
		const TArray<FString> Texts = SeenTexts();
		for (int32 Index = Texts.Num() - 1; Index >= 0; --Index)
		{
			if (Texts[Index].StartsWith(Prefix))
			{
				return Texts[Index];
			}
		}
		// With no match the empty string makes the caller's comparison fail with a readable
		// message.
		return FString();
	}

	FString ExportFolder() const { return FPaths::Combine(RootDir, TEXT("Exported")); }

	// Answers the tag prompt that the batch tagging opens.
	void AnswerTagPrompt(const FString& Text)
	{
		// A modal window holds up the call that opens it, so the handler has to be in place
		// beforehand. It runs after this method has returned, which is why the text is captured by
		// value.
		Driver->SetModalWindowHandler([this, Text](const TSharedRef<SWindow>& Prompt)
		{
			// Other windows can hold text boxes too. Only one whose window is the prompt is
			// clicked, which gives it the focus that the typing below needs.
			for (const TSharedRef<SWidget>& Box : Driver->FindAllByType(TEXT("SEditableText")))
			{
				if (FSlateApplication::Get().FindWidgetWindow(Box) == Prompt)
				{
					Driver->Click(Box);
					break;
				}
			}
			Driver->TypeText(Text);
			Driver->Click(Driver->FindByText(TEXT("确定")));
		});
	}

	// Reads entry.json back from the entry's folder, so a tag that was changed in memory but not
	// saved does not show up here.
	static TArray<FString> StoredTags(const FZellvaneEntryPtr& Entry)
	{
		FZellvaneEntry Stored;
		FZellvaneManager::ReadEntryJson(FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Entry), TEXT("entry.json")), Stored);
		return Stored.Tags;
	}
};

TEST_F(FZellvaneBatchJobTest, DeleteJobTakesOneEntryPerTickAndAnnouncesEach)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B"), TEXT("C")});
	Select(Entries);
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Panel->ConfirmBatchDeleteLambda();
	ASSERT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 1);
	EXPECT_EQ(FMessageDialogTestHooks::GetQuestions()[0].Message.ToString(),
		TEXT("要从Oxtarra删除选中的 3 个条目吗？\n\n只会删除库里的副本，工程里已有的资产不受影响。"));
	// The call itself posts just the start line. The first entry is taken in the first tick.
	EXPECT_EQ(SeenTexts(), TArray<FString>({TEXT("正在从Oxtarra删除 3 个条目...")}));

	// With three entries, ticks 1 to 3 each announce and delete one, and tick 4 posts the summary.
	EXPECT_EQ(TickUntilSeen(TEXT("已从Oxtarra删除")), 4) << "n entries take n + 1 ticks";
	EXPECT_EQ(SeenTexts(), TArray<FString>({TEXT("正在从Oxtarra删除 3 个条目..."), TEXT("正在删除 1/3：A"), TEXT("正在删除 2/3：B"), TEXT("正在删除 3/3：C"),
							   TEXT("已从Oxtarra删除 3 个中的 3 个")}));
	// Indexes 0 to 3 are the start line and the three progress lines; index 4 is the summary,
	// which stays for 5 seconds.
	for (int32 Index = 0; Index < 4; ++Index)
	{
		EXPECT_EQ(Seen[Index].Seconds, 0.0f) << "start and progress fade at once";
		EXPECT_EQ(Seen[Index].State, SNotificationItem::CS_None);
	}
	EXPECT_EQ(Seen[4].Seconds, 5.0f);
	EXPECT_EQ(Seen[4].State, SNotificationItem::CS_Success);
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty());
}

TEST_F(FZellvaneBatchJobTest, DeleteJobAfterThePanelClosedAnnouncesButDeletesNothing)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B")});
	Select(Entries);
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Panel->ConfirmBatchDeleteLambda();
	Tick();
	ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1) << "the first entry went in the first tick";
	// The window goes and the test drops its own references, so the panel is closed while the job
	// still has B to do.
	FSlateApplication::Get().DestroyWindowImmediately(Window.ToSharedRef());
	Window.Reset();
	Panel.Reset();
	// Two ticks remain: one announces B, one posts the summary. B is announced but kept, hence 1
	// of 2 and the entry e1 still in the library.
	EXPECT_EQ(TickUntilSeen(TEXT("已从Oxtarra删除")), 2);
	EXPECT_TRUE(SeenTexts().Contains(TEXT("正在删除 2/2：B")));
	EXPECT_EQ(SeenTexts().Last(), TEXT("已从Oxtarra删除 2 个中的 1 个"));
	EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(TEXT("e1")).IsValid());
}

TEST_F(FZellvaneBatchJobTest, DeclinedQuestionOrCancelledFolderStartsNothing)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B")});
	Select(Entries);
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	Panel->ConfirmBatchDeleteLambda();
	// The false result is a folder dialog closed without a choice. The click still counts as
	// handled.
	PushDesktopDialogAnswer({false, {}});
	EXPECT_TRUE(Panel->OnBatchExportZip().IsEventHandled());
	// A job of two entries would need three ticks to reach its summary, so three silent ticks show
	// that neither action started one.
	for (int32 Frame = 0; Frame < 3; ++Frame)
	{
		Tick();
	}
	EXPECT_TRUE(SeenTexts().IsEmpty());
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 2);

	// Without a desktop platform there is no dialog to open, and the error is posted within the
	// call. It is the first notification of the test, so index 0 is the right one to look at.
	SetDesktopPlatformAvailable(false);
	Panel->OnBatchExportZip();
	EXPECT_EQ(SeenTexts(), TArray<FString>({TEXT("打不开文件夹对话框。")}));
	EXPECT_EQ(Seen[0].Seconds, 9.0f);
}

TEST_F(FZellvaneBatchJobTest, ExportJobGivesNamesakesTheirOwnFiles)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("X"), TEXT("X")});
	Select(Entries);
	PushDesktopDialogAnswer({true, {ExportFolder()}});
	Panel->OnBatchExportZip();
	ASSERT_EQ(GetDesktopDialogRecords().Num(), 1);
	// The dialog opens at the folder that holds the project file.
	EXPECT_EQ(GetDesktopDialogRecords()[0].DefaultPath, FPaths::GetPath(FPaths::GetProjectFilePath()));
	EXPECT_EQ(TickUntilSeen(TEXT("已导出")), 3);
	EXPECT_EQ(SeenTexts(), TArray<FString>({TEXT("正在导出 2 个条目为 .zip..."), TEXT("正在导出 1/2: X"), TEXT("正在导出 2/2: X"), TEXT("已导出 2/2 个条目(失败 0 个)")}));
	EXPECT_EQ(Seen[3].State, SNotificationItem::CS_Success);
	// Both entries are called X. The second gets the suffix _2, so it does not overwrite the first
	// archive.
	for (const TCHAR* Name : {TEXT("X.zip"), TEXT("X_2.zip")})
	{
		FString UnzipText;
		// An exit code of 0 means the archive passed the unzip check; the tool's output is printed
		// when it did not.
		EXPECT_EQ(UnzipTest(FPaths::Combine(ExportFolder(), Name), UnzipText), 0) << TCHAR_TO_UTF8(Name) << " " << TCHAR_TO_UTF8(*UnzipText);
	}
}

TEST_F(FZellvaneBatchJobTest, ExportSummaryShowsTheFirstOfTwoFailuresAndLogsBoth)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B"), TEXT("C")});
	// Removes the folders of A and C from disk while their entries stay in the manager, so just B
	// can be exported.
	for (const int32 Index : {0, 2})
	{
		IFileManager::Get().DeleteDirectory(*FZellvaneManager::Get().GetEntryFolder(*Entries[Index]), false, true);
	}
	Select(Entries);
	PushDesktopDialogAnswer({true, {ExportFolder()}});
	// The capture has to start before the job, because the failures are logged while it ticks.
	FLogCapture Log;
	Panel->OnBatchExportZip();
	// A failed entry uses up its tick like a good one: three entries and the summary make four.
	ASSERT_EQ(TickUntilSeen(TEXT("已导出")), 4);
	const FString Summary = SeenTexts().Last();
	EXPECT_TRUE(Summary.StartsWith(TEXT("已导出 1/3 个条目，失败 2 个：A: entry folder not found: "))) << TCHAR_TO_UTF8(*Summary);
	EXPECT_FALSE(Summary.Contains(TEXT("C: "))) << "only the first failure";
	// A summary with failures stays for 9 seconds and is not marked as a success, unlike that of a
	// complete export.
	EXPECT_EQ(Seen.Last().Seconds, 9.0f);
	EXPECT_EQ(Seen.Last().State, SNotificationItem::CS_None);
	EXPECT_EQ(Log.Count(TEXT("batch export failed for \"A\": ")), 1);
	EXPECT_EQ(Log.Count(TEXT("batch export failed for \"C\": ")), 1);
}

TEST_F(FZellvaneBatchJobTest, MoveCountsOnlyMovesThatHappened)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B")});
	Select(Entries);
	// The entries already lie in Props, so this move has nothing to do and counts 0 of 2.
	Panel->PendingCategory = TEXT("Props");
	Panel->OnBatchMoveToCategory(TEXT("Props"));
	EXPECT_EQ(SeenTexts().Last(), TEXT("已把 2 个选中素材中的 0 个移动到 Props")) << "already there";

	// Looks the entries up by id before each selection, so that the panel works on the objects the
	// manager holds now.
	const auto SelectBoth = [this]() { Select({FZellvaneManager::Get().FindEntryById(TEXT("e0")), FZellvaneManager::Get().FindEntryById(TEXT("e1"))}); };
	SelectBoth();
	{
		// Refuses both moving and copying, so a folder can't reach the new category by either way.
		// The faults end with this block, and the same move succeeds further down.
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::Move);
		Faults.FailAll(EFileFault::Copy);
		Panel->OnBatchMoveToCategory(TEXT("Nature/Rocks"));
	}
	EXPECT_EQ(LastSeen(TEXT("已把")), TEXT("已把 2 个选中素材中的 0 个移动到 Nature/Rocks")) << "refused moves are not counted: " << TCHAR_TO_UTF8(*FString::Join(SeenTexts(), TEXT(" | ")));
	EXPECT_EQ(Panel->PendingCategory, TEXT("Props")) << "the details field follows only a move that happened";
	SelectBoth();
	Panel->OnBatchMoveToCategory(TEXT("Nature/Rocks"));
	EXPECT_EQ(SeenTexts().Last(), TEXT("已把 2 个选中素材中的 2 个移动到 Nature/Rocks"));
	EXPECT_EQ(Seen.Last().State, SNotificationItem::CS_Success);
	EXPECT_EQ(Panel->PendingCategory, TEXT("Nature/Rocks"));
	EXPECT_EQ(FZellvaneManager::Get().FindEntryById(TEXT("e0"))->Category, TEXT("Nature/Rocks"));
}

// A move, tagging or delete of many selected entries claims them all in one naming of this editor's mark, whatever
// their number (each entry once cost a write, a rewrite and a removal of it: round trips on a network share): two
// writes, the names and then the time they were named at. The mark goes once they are done. An
// entry another editor's save names is left out of the claim: its own move is refused naming that editor, and the
// others go.
TEST_F(FZellvaneBatchJobTest, AMoveOrDeleteOfManyEntriesNamesThemInThisEditorsMarkOnce)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B"), TEXT("C"), TEXT("D")});
	const FString Key = FZellvaneLibraryLock::LibraryKey(LibraryDir);
	// The mark is a file named after this process in the library's folder of work marks.
	const FString Mark = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(Key), FZellvaneProcessMark::Current().ToName());
	const FString Other = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(Key), TEXT("otherbox-4242"));
	// Cuts the library key and the slash after it from the folder path, which leaves the path
	// relative to the library, as a mark lists it.
	const FString Relative = FZellvaneManager::Get().GetEntryFolder(*Entries[1]).RightChop(Key.Len() + 1);
	// Poses as a second editor, process 4242 on otherbox, that is saving into the folder of e1.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(
		FString::Printf(TEXT("host=otherbox\npid=4242\nstarted=1\nsince=2026-01-02T03:04:05Z\nsaving=e1 %s\nitems=1\n"), *Relative), *Other));
	Select(Entries);
	Panel->OnBatchMoveToCategory(TEXT("Nature/Rocks"));
	// B is held by the other mark and stays in Props; A, C and D move, which gives 3 of 4.
	EXPECT_EQ(LastSeen(TEXT("已把")), TEXT("已把 4 个选中素材中的 3 个移动到 Nature/Rocks"));
	EXPECT_EQ(FZellvaneManager::Get().FindEntryById(TEXT("e1"))->Category, TEXT("Props"));
	EXPECT_TRUE(FZellvaneManager::Get().GetLastWarnings().ContainsByPredicate([](const FString& Warning) {
		return Warning.StartsWith(TEXT("Another editor is saving into this entry's folder (process 4242 on otherbox, saving "));
	})) << TCHAR_TO_UTF8(*FString::Join(FZellvaneManager::Get().GetLastWarnings(), TEXT("\n")));
	EXPECT_FALSE(FPaths::FileExists(Mark));
	// With the other mark gone, B is free for the steps below.
	IFileManager::Get().Delete(*Other);

	Select(FZellvaneManager::Get().GetEntries());
	{
		// Counts the writes to this editor's mark while the block lasts.
		FWritesOfOneFile Layer(Mark);
		Panel->OnBatchMoveToCategory(TEXT("Props"));
		EXPECT_EQ(Layer.Writes, 2) << "moves";
	}
	// B was still in Props, so again just three of the four entries really move.
	EXPECT_EQ(LastSeen(TEXT("已把")), TEXT("已把 4 个选中素材中的 3 个移动到 Props"));
	EXPECT_FALSE(FPaths::FileExists(Mark));

	Select(FZellvaneManager::Get().GetEntries());
	AnswerTagPrompt(TEXT("Forest"));
	{
		FWritesOfOneFile Layer(Mark);
		Panel->OnBatchAddTags();
		EXPECT_EQ(Layer.Writes, 2) << "tags added";
	}
	EXPECT_EQ(LastSeen(TEXT("已给")), TEXT("已给 4 个选中素材中的 4 个加上标签"));
	EXPECT_FALSE(FPaths::FileExists(Mark));

	Select(FZellvaneManager::Get().GetEntries());
	{
		// The counter has to live through the ticks as well, since the claim covers the whole job
		// and not just the call that starts it. Four entries take five ticks.
		FWritesOfOneFile Layer(Mark);
		FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
		Panel->ConfirmBatchDeleteLambda();
		EXPECT_EQ(TickUntilSeen(TEXT("已从Oxtarra删除")), 5);
		EXPECT_EQ(Layer.Writes, 2) << "deletes";
	}
	EXPECT_EQ(SeenTexts().Last(), TEXT("已从Oxtarra删除 4 个中的 4 个"));
	EXPECT_FALSE(FPaths::FileExists(Mark));
}

TEST_F(FZellvaneBatchJobTest, AddTagsOnceEachAndOnlyCountsSavedEntries)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A"), TEXT("B")});
	Entries[1]->Tags = {TEXT("A")};
	ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Entries[1]));
	Select(Entries);
	// The blank part is dropped and A repeats a in another case, so one tag is left. The first
	// entry gets it; the second already holds it as A and is not counted, hence 1 of 2.
	AnswerTagPrompt(TEXT("a, ,A"));
	Panel->OnBatchAddTags();
	EXPECT_EQ(Entries[0]->Tags, TArray<FString>({TEXT("a")}));
	EXPECT_EQ(StoredTags(Entries[0]), TArray<FString>({TEXT("a")}));
	EXPECT_EQ(Entries[1]->Tags, TArray<FString>({TEXT("A")})) << "an entry holding the tag in other case is left alone";
	EXPECT_EQ(SeenTexts().Last(), TEXT("已给 2 个选中素材中的 1 个加上标签"));

	const TArray<FZellvaneEntryPtr> Current = {FZellvaneManager::Get().FindEntryById(TEXT("e0")), FZellvaneManager::Get().FindEntryById(TEXT("e1"))};
	Select(Current);
	AnswerTagPrompt(TEXT("Forest"));
	{
		// Refuses opening for writing as well as moving, so a save fails whether it writes in
		// place or renames a finished file.
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::OpenWrite);
		Faults.FailAll(EFileFault::Move);
		Panel->OnBatchAddTags();
	}
	EXPECT_EQ(LastSeen(TEXT("已给")), TEXT("已给 2 个选中素材中的 0 个加上标签")) << "refused saves are not counted";
	EXPECT_EQ(Current[0]->Tags, TArray<FString>({TEXT("a")})) << "the refused tag is taken off again";
	EXPECT_EQ(Current[1]->Tags, TArray<FString>({TEXT("A")}));
	// The file must agree with the memory checked above: the refused tag is in neither.
	EXPECT_EQ(StoredTags(Current[0]), TArray<FString>({TEXT("a")}));
}

TEST_F(FZellvaneBatchJobTest, AddTagsCancelledOrEmptyPostsNothing)
{
	const TArray<FZellvaneEntryPtr> Entries = OpenPanelWith({TEXT("A")});
	Select(Entries);
	// The prompt is confirmed, but commas and blanks give no tag, so the batch ends without a
	// summary.
	AnswerTagPrompt(TEXT(" , ,"));
	Panel->OnBatchAddTags();
	EXPECT_TRUE(SeenTexts().IsEmpty());
	EXPECT_TRUE(Entries[0]->Tags.IsEmpty());
}
