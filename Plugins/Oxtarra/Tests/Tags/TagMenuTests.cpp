/*
 * Drives the right-click menu of a tag row from the click to the saved entry.json: filter toggle,
 * rename, merge, delete and adding to the details line. A test writes a small library, opens the
 * panel, queues the answers for prompts or message boxes, and only then opens the menu and
 * chooses, because those answers are taken while the choice is being handled. Results are read in
 * several places that must agree: the tags on disk, the panel's filter and chips, the pending line
 * and the notifications. The console commands are held to the same effect on the filter.
 */
#include "TagPanelTestSupport.h"

#include "HAL/IConsoleManager.h"
#include "Testing/FramePump.h"

class FTagMenuTest : public FTagPanelTest
{
protected:
	// Clicks the entry in the menu opened last, so after a sub-menu has opened the label is looked
	// for there and not in its parent. With no menu open it returns false before Last() is
	// reached, which must not be called on an empty array.
	bool ChooseInMenu(const TCHAR* Label)
	{
		const TArray<TSharedRef<IMenu>>& Menus = FSlateApplication::Get().GetOpenMenus();
		return Menus.Num() > 0 && Driver->Click(FindTextUnder(Menus.Last()->GetContent().ToSharedRef(), Label));
	}
};

TEST_F(FTagMenuTest, RightClickOpensTheMenuAndItsFilterEntryTogglesWithoutRebuildingThePanel)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Pebble"), TEXT("Props"), {TEXT("Wood"), TEXT("stone")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Bark"), TEXT("Props"), {TEXT("WOOD")}, TEXT("Material"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Moss"), TEXT("Props"), {}, TEXT("Material"), TEXT(""), TEXT("5.3.2")},
	});
	OpenTagPanel(true);
	ASSERT_TRUE(OpenTagMenu(TEXT("wood")));
	// The three spellings wood, Wood and WOOD count as one tag on 3 entries. Only the two ends of
	// the menu's text are pinned here.
	EXPECT_TRUE(LastMenuTexts().StartsWith(TEXT("标签: wood  (3 个素材) | 用这个标签筛选 | 加到选中的素材 | 重命名标签… | 合并到…"))) << TCHAR_TO_UTF8(*LastMenuTexts());
	EXPECT_TRUE(LastMenuTexts().EndsWith(TEXT("从Oxtarra删除这个标签"))) << TCHAR_TO_UTF8(*LastMenuTexts());

	// Holding a reference to the old row keeps it alive, so a rebuilt row could not turn up at the
	// same address and pass for it in the comparison below.
	const TSharedRef<SWidget> FirstRow = Panel->TagPanelBox->GetChildren()->GetChildAt(0);
	ASSERT_TRUE(ChooseInMenu(TEXT("用这个标签筛选")));
	EXPECT_FALSE(FSlateApplication::Get().AnyMenusVisible()) << "the menu closes after a choice";
	EXPECT_TRUE(Panel->FilterState.TagFilter.Contains(TEXT("wood")));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 3);
	EXPECT_EQ(Panel->TagPanelBox->GetChildren()->GetChildAt(0), FirstRow) << "the panel was not rebuilt";

	ASSERT_TRUE(OpenTagMenu(TEXT("wood")));
	// With the tag in the filter, the same menu position offers removal instead, so the label to
	// look for differs from the first time.
	ASSERT_TRUE(ChooseInMenu(TEXT("从筛选中移除")));
	EXPECT_TRUE(Panel->FilterState.TagFilter.IsEmpty());
	// Moss has no tags and comes back only once the filter is empty.
	EXPECT_EQ(Panel->FilteredEntries.Num(), 4);
}

TEST_F(FTagMenuTest, RenameMergesOntoAnExistingTagAndTheFilterFollowsIt)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Pebble"), TEXT("Props"), {TEXT("wood"), TEXT("timber")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Bark"), TEXT("Props"), {TEXT("stone")}, TEXT("Material"), TEXT(""), TEXT("5.3.2")},
	});
	OpenTagPanel(true);
	Panel->FilterState.TagFilter.Add(TEXT("wood"));

	// Old and new name are compared without regard to case, so Wood for wood counts as no change.
	// The prompt title checked below proves that the prompt was really answered, and that the
	// silence does not come from a menu entry that did nothing.
	AnswerNamePrompts(TEXT("Wood"));
	ASSERT_TRUE(OpenTagMenu(TEXT("wood")));
	ASSERT_TRUE(ChooseInMenu(TEXT("重命名标签…")));
	EXPECT_EQ(PromptTitles, TArray<FString>({TEXT("重命名标签\"wood\"（输入已有名字=合并）")}));
	EXPECT_TRUE(NotificationTexts().IsEmpty()) << "a change of letter case alone does nothing";
	EXPECT_EQ(TagsOf(EntryNamed(TEXT("Boulder"))), TEXT("wood"));
	EXPECT_EQ(Panel->FilterState.TagFilter.Array(), TArray<FString>({TEXT("wood")}));

	// The typed name is trimmed before use. As timber already exists on Pebble, the rename becomes
	// a merge: Pebble's wood and timber end as a single timber, and both entries count as changed.
	AnswerNamePrompts(TEXT("  timber "));
	ASSERT_TRUE(OpenTagMenu(TEXT("wood")));
	ASSERT_TRUE(ChooseInMenu(TEXT("重命名标签…")));
	EXPECT_EQ(TagsOnDisk(EntryNamed(TEXT("Boulder"))), TEXT("timber"));
	EXPECT_EQ(TagsOnDisk(EntryNamed(TEXT("Pebble"))), TEXT("timber")) << "one timber, no wood";
	EXPECT_EQ(NotificationTexts(), TArray<FString>({TEXT("已在 2 个素材上把\"wood\"改名为\"timber\"")}));
	EXPECT_EQ(Panel->FilterState.TagFilter.Array(), TArray<FString>({TEXT("timber")})) << "the filter follows the rename";
	EXPECT_EQ(ChipTexts(), TEXT("标签 timber  × | 清除全部"));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 2);
	EXPECT_FALSE(TagRowName(TEXT("wood")).IsValid());
	EXPECT_TRUE(TagRowName(TEXT("timber")).IsValid()) << "the panel refreshed from the library";
}

TEST_F(FTagMenuTest, MergeSubMenuListsTheOtherTagsSortedAndMergesWithoutAsking)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Pebble"), TEXT("Props"), {TEXT("stone"), TEXT("Bark")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
	});
	OpenTagPanel(true);
	Panel->FilterState.TagFilter.Add(TEXT("wood"));
	ASSERT_TRUE(OpenTagMenu(TEXT("wood")));
	ASSERT_TRUE(ChooseInMenu(TEXT("合并到…")));
	// The sub-menu opens beside its parent, which stays open, hence two menus. It leaves out wood
	// itself, and Bark comes first although stone was written first.
	EXPECT_EQ(FSlateApplication::Get().GetOpenMenus().Num(), 2);
	EXPECT_EQ(LastMenuTexts(), TEXT("Bark | stone"));
	ASSERT_TRUE(ChooseInMenu(TEXT("stone")));
	EXPECT_TRUE(FMessageDialogTestHooks::GetQuestions().IsEmpty());
	EXPECT_EQ(TagsOnDisk(EntryNamed(TEXT("Boulder"))), TEXT("stone"));
	EXPECT_EQ(NotificationTexts(), TArray<FString>({TEXT("已把\"wood\"合并进\"stone\"（1 个素材）")}));
	EXPECT_EQ(Panel->FilterState.TagFilter.Array(), TArray<FString>({TEXT("stone")})) << "the filter follows the merge";
	EXPECT_EQ(ChipTexts(), TEXT("标签 stone  × | 清除全部"));
	// Boulder now carries stone as Pebble did, so the filter that held only Boulder's tag shows
	// both.
	EXPECT_EQ(Panel->FilteredEntries.Num(), 2);
}

TEST_F(FTagMenuTest, MergeSubMenuIsEmptyInAOneTagLibrary)
{
	WriteLibrary({{TEXT("Boulder"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")}});
	OpenTagPanel(true);
	ASSERT_TRUE(OpenTagMenu(TEXT("wood")));
	ASSERT_TRUE(ChooseInMenu(TEXT("合并到…")));
	// The sub-menu still opens when there is no other tag to merge into; it just has no rows.
	ASSERT_EQ(FSlateApplication::Get().GetOpenMenus().Num(), 2);
	EXPECT_EQ(LastMenuTexts(), TEXT(""));
}

TEST_F(FTagMenuTest, DeleteAsksWithTheCountAtOpeningAndDropsTheTagFromTheFilter)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Pebble"), TEXT("Props"), {TEXT("Wood"), TEXT("stone")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Bark"), TEXT("Props"), {TEXT("stone")}, TEXT("Material"), TEXT(""), TEXT("5.3.2")},
	});
	OpenTagPanel(true);
	Panel->FilterState.TagFilter.Add(TEXT("wood"));

	// The answer is queued before the choice, since the question is asked and answered inside the
	// click.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	ASSERT_TRUE(OpenTagMenu(TEXT("wood")));
	ASSERT_TRUE(ChooseInMenu(TEXT("从Oxtarra删除这个标签")));
	EXPECT_EQ(TagsOnDisk(EntryNamed(TEXT("Boulder"))), TEXT("wood")) << "No changes nothing";
	EXPECT_TRUE(Panel->FilterState.TagFilter.Contains(TEXT("wood")));

	ASSERT_TRUE(OpenTagMenu(TEXT("wood")));
	// Bark gains the tag in memory between opening the menu and choosing. The question therefore
	// still says 2 (Boulder and Pebble), while the deletion looks at the entries again and reports
	// 3.
	EntryNamed(TEXT("Bark"))->Tags.Add(TEXT("WOOD"));
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	ASSERT_TRUE(ChooseInMenu(TEXT("从Oxtarra删除这个标签")));
	const TArray<FRecordedMessageDialog> Questions = FMessageDialogTestHooks::GetQuestions();
	// The hooks record the question answered No as well, so the one answered Yes is at index 1.
	ASSERT_EQ(Questions.Num(), 2);
	EXPECT_EQ(Questions[1].Type, EAppMsgType::YesNo);
	EXPECT_EQ(Questions[1].Message.ToString(), TEXT("从 2 个素材上删除标签\"wood\"？\n\n此操作不可撤销。")) << "the count taken when the menu opened";
	EXPECT_EQ(NotificationTexts(), TArray<FString>({TEXT("已从 3 个素材上删除\"wood\"")})) << "the entries actually changed";
	EXPECT_EQ(TagsOnDisk(EntryNamed(TEXT("Pebble"))), TEXT("stone"));
	EXPECT_EQ(TagsOnDisk(EntryNamed(TEXT("Bark"))), TEXT("stone"));
	EXPECT_TRUE(Panel->FilterState.TagFilter.IsEmpty());
	EXPECT_EQ(ChipTexts(), TEXT(""));
	// With the tag gone from the filter as well, all three entries show; a filter still holding
	// wood would match none of them.
	EXPECT_EQ(Panel->FilteredEntries.Num(), 3);
}

// The console's tag edits reach the open panel's filter as the menu's do: it follows a rename and a merge (in any
// letter case) and drops a deleted tag; a tag it does not hold stays out of it.
TEST_F(FTagMenuTest, TagEditsByConsoleCommandMoveTheOpenPanelsFilter)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Pebble"), TEXT("Props"), {TEXT("wood"), TEXT("moss")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Bark"), TEXT("Props"), {TEXT("stone")}, TEXT("Material"), TEXT(""), TEXT("5.3.2")},
	});
	OpenTagPanel(true);
	Panel->FilterState.TagFilter.Add(TEXT("wood"));
	// Setting the filter directly updates neither the chips nor the entries, so both are brought
	// in line before the first command.
	Panel->RebuildTagFilterBar();
	Panel->ApplyFilter();
	const auto Console = [this](const TCHAR* Line) {
		EXPECT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(Line, *GLog, nullptr)) << TCHAR_TO_UTF8(Line);
		// The refresh the change announcement queued runs on the next tick.
		FTestFrames::Pump(1);
		Driver->Frame();
	};

	// The command names the tag as WOOD while the filter holds wood: the filter is matched
	// ignoring case and takes the new name as it was typed.
	Console(TEXT("Oxtarra.RenameTag WOOD timber"));
	EXPECT_EQ(Panel->FilterState.TagFilter.Array(), TArray<FString>({TEXT("timber")})) << "the filter follows the rename";
	EXPECT_EQ(ChipTexts(), TEXT("标签 timber  × | 清除全部"));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 2);

	// Pebble goes from timber and moss to timber and stone. The filter holds only timber, so stone
	// must not slip into it.
	Console(TEXT("Oxtarra.RenameTag moss stone"));
	EXPECT_EQ(Panel->FilterState.TagFilter.Array(), TArray<FString>({TEXT("timber")})) << "a tag outside the filter leaves it alone";

	// Renaming onto an existing tag merges: Boulder and Pebble join Bark under stone, and the
	// filtered count goes from 2 to 3.
	Console(TEXT("Oxtarra.RenameTag timber stone"));
	EXPECT_EQ(Panel->FilterState.TagFilter.Array(), TArray<FString>({TEXT("stone")})) << "the filter follows the merge";
	EXPECT_EQ(Panel->FilteredEntries.Num(), 3);

	Console(TEXT("Oxtarra.DeleteTag stone"));
	EXPECT_TRUE(Panel->FilterState.TagFilter.IsEmpty());
	EXPECT_EQ(ChipTexts(), TEXT(""));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 3);
}

TEST_F(FTagMenuTest, EntriesChangedOnDiskAreNotCountedAndAWarningSaysSo)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Pebble"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
	});
	OpenTagPanel(true);
	// Only blank lines are appended, so the file still parses to the same tags, yet the manager
	// sees a changed file and refuses to save over it. Pebble thus keeps wood on disk while
	// Boulder is renamed.
	TouchEntryJsonOnDisk(EntryNamed(TEXT("Pebble")));
	AnswerNamePrompts(TEXT("timber"));
	ASSERT_TRUE(OpenTagMenu(TEXT("wood")));
	ASSERT_TRUE(ChooseInMenu(TEXT("重命名标签…")));
	EXPECT_EQ(TagsOnDisk(EntryNamed(TEXT("Boulder"))), TEXT("timber"));
	EXPECT_EQ(TagsOnDisk(EntryNamed(TEXT("Pebble"))), TEXT("wood"));
	const TArray<FString> Texts = NotificationTexts();
	EXPECT_TRUE(Texts.Contains(TEXT("已在 1 个素材上把\"wood\"改名为\"timber\""))) << TCHAR_TO_UTF8(*FString::Join(Texts, TEXT(" / ")));
	bool bWarned = false;
	// The items themselves are walked, not just their texts, because the warning's display time is
	// checked too.
	for (const TSharedRef<SNotificationItem>& Item : Driver->GetNotifications())
	{
		if (Item->GetText().ToString() == TEXT("有 1 个素材没能保存（entry.json 在磁盘上已被改动），请刷新后重试"))
		{
			bWarned = true;
			EXPECT_FLOAT_EQ(Item->GetExpireDuration(), 9.0f);
		}
	}
	EXPECT_TRUE(bWarned) << TCHAR_TO_UTF8(*FString::Join(Texts, TEXT(" / ")));
}

TEST_F(FTagMenuTest, DetailsEntryAddsTheTagToThePendingLineOfTheFocusedEntryOnly)
{
	WriteLibrary({{TEXT("Boulder"), TEXT("Props"), {TEXT("wood"), TEXT("stone")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")}});
	OpenTagPanel(true);
	Panel->FocusedEntry = nullptr;
	Panel->PendingTags = TEXT("before");
	ASSERT_TRUE(OpenTagMenu(TEXT("stone")));
	ASSERT_TRUE(ChooseInMenu(TEXT("加到选中的素材")));
	EXPECT_EQ(Panel->PendingTags, TEXT("before")) << "no entry shown: nothing happens";

	// The entry has both tags on disk while the pending line is cut down to wood, so adding stone
	// shows that the menu works on the line and not on the saved tags.
	Panel->FocusedEntry = EntryNamed(TEXT("Boulder"));
	Panel->PendingTags = TEXT("wood");
	ASSERT_TRUE(OpenTagMenu(TEXT("stone")));
	ASSERT_TRUE(ChooseInMenu(TEXT("加到选中的素材")));
	EXPECT_EQ(Panel->PendingTags, TEXT("wood, stone"));
	EXPECT_EQ(TagsOnDisk(EntryNamed(TEXT("Boulder"))), TEXT("wood|stone")) << "nothing is written before the details are applied";
}

TEST_F(FTagMenuTest, EditsOfTheFocusedEntrysTagsFollowInItsPendingTagText)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("wood"), TEXT("moss")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Pebble"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
	});
	OpenTagPanel(true);
	// Clicking the tile focuses the entry and fills the pending line from its tags.
	Panel->TileClickedLambda(EntryNamed(TEXT("Boulder")));
	ASSERT_EQ(Panel->PendingTags, TEXT("wood, moss"));

	AnswerNamePrompts(TEXT("timber"));
	ASSERT_TRUE(OpenTagMenu(TEXT("wood")));
	ASSERT_TRUE(ChooseInMenu(TEXT("重命名标签…")));
	// The renamed tag moves to the end: wood, moss becomes moss, timber.
	EXPECT_EQ(Panel->PendingTags, TEXT("moss, timber"));

	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	ASSERT_TRUE(OpenTagMenu(TEXT("moss")));
	ASSERT_TRUE(ChooseInMenu(TEXT("从Oxtarra删除这个标签")));
	EXPECT_EQ(Panel->PendingTags, TEXT("timber"));

	// Applying writes the pending line over the entry's tags. Had the line kept its old text, this
	// would store wood and moss again.
	Panel->OnApplyDetailsClicked();
	EXPECT_EQ(TagsOnDisk(EntryNamed(TEXT("Boulder"))), TEXT("timber")) << "the apply brings back no renamed or deleted tag";
}
