/*
 * Drives the add-tag handler of the tag panel directly and picks from the Slate menu it opens. The
 * fixture writes a two-entry library and opens the panel; a test then sets which entry is shown
 * through FocusedEntry and NotesEntry, and calls the handler. With tags left to offer a menu
 * opens, otherwise the name prompt comes straight away, so its answer is set beforehand. Results
 * are read from the entry's tags, the pending text and the record on disk.
 */
#include "TagPanelTestSupport.h"

// The add-tag button of the details pane: the tags the shown entry lacks (never a derived automatic tag), then a
// new tag; a choice adds the tag to the entry and writes it at once.
class FAddTagTest : public FTagPanelTest
{
protected:
	void SetUp() override
	{
		FTagPanelTest::SetUp();
		WriteLibrary({
			{TEXT("Boulder"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
			{TEXT("Pebble"), TEXT("Props"), {TEXT("stone"), TEXT("类型:静态网格体"), TEXT("体积:大"), TEXT("体积")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		});
		OpenTagPanel(true);
		Boulder = EntryNamed(TEXT("Boulder"));
		ASSERT_TRUE(Boulder.IsValid());
	}

	bool Choose(const TCHAR* Label)
	{
		// Only the menu opened last is searched; with none open this returns false, so callers
		// assert it.
		const TArray<TSharedRef<IMenu>>& Menus = FSlateApplication::Get().GetOpenMenus();
		return Menus.Num() > 0 && Driver->Click(FindTextUnder(Menus.Last()->GetContent().ToSharedRef(), Label));
	}

	FZellvaneEntryPtr Boulder;
};

TEST_F(FAddTagTest, MenuOffersTheMissingUserTagsAndANewTagAndAChoiceIsWritten)
{
	// With nothing focused, the handler falls back to NotesEntry, so the choice still lands on
	// Boulder.
	Panel->NotesEntry = Boulder;
	Panel->FocusedEntry = nullptr;
	EXPECT_TRUE(Panel->NewTagDialogLambda().IsEventHandled());
	ASSERT_TRUE(FSlateApplication::Get().AnyMenusVisible());
	EXPECT_EQ(LastMenuTexts(), TEXT("stone | 体积 | ＋  新建标签")) << "体积:大 and 类型:静态网格体 are never offered, the user tag 体积 is";
	ASSERT_TRUE(Choose(TEXT("stone")));
	EXPECT_EQ(TagsOf(Boulder), TEXT("wood|stone"));
	EXPECT_EQ(Panel->PendingTags, TEXT("wood, stone"));
	EXPECT_EQ(TagsOnDisk(Boulder), TEXT("wood|stone"));
}

TEST_F(FAddTagTest, WithoutCandidatesThePromptOpensAtOnceAndItsNameIsTrimmed)
{
	// Together these cover wood, stone and 体积, the library's user tags. " Stone " counts as stone
	// despite its case and spaces, yet is written back unchanged.
	Boulder->Tags = {TEXT("wood"), TEXT(" Stone "), TEXT("体积")};
	Panel->FocusedEntry = Boulder;
	AnswerNamePrompts(TEXT(" moss "));
	Panel->NewTagDialogLambda();
	EXPECT_EQ(PromptTitles, TArray<FString>({TEXT("新建标签（会加到当前选中的素材上）")}));
	EXPECT_FALSE(FSlateApplication::Get().AnyMenusVisible());
	EXPECT_EQ(TagsOnDisk(Boulder), TEXT("wood| Stone |体积|moss"));
}

TEST_F(FAddTagTest, NewTagEntryOfTheMenuPromptsAndATagAlreadyThereStillWritesTheEntry)
{
	Boulder->Tags = {TEXT("wood"), TEXT("moss")};
	// An old time shows a write even though the tags stay the same.
	Boulder->UpdatedUtc = TEXT("2000-01-01T00:00:00Z");
	Panel->FocusedEntry = Boulder;
	// Must be rebuilt from the entry's tags, even when no tag is added.
	Panel->PendingTags = TEXT("stale");
	AnswerNamePrompts(TEXT("Moss"));
	Panel->NewTagDialogLambda();
	ASSERT_TRUE(Choose(TEXT("＋  新建标签")));
	EXPECT_EQ(PromptTitles.Num(), 1);
	EXPECT_EQ(TagsOf(Boulder), TEXT("wood|moss")) << "no second moss";
	EXPECT_EQ(Panel->PendingTags, TEXT("wood, moss"));
	EXPECT_NE(Boulder->UpdatedUtc, TEXT("2000-01-01T00:00:00Z")) << "the entry was written all the same";
	EXPECT_EQ(TagsOnDisk(Boulder), TEXT("wood|moss"));

	AnswerNamePrompts(nullptr);
	Panel->NewTagDialogLambda();
	ASSERT_TRUE(Choose(TEXT("＋  新建标签")));
	EXPECT_EQ(TagsOf(Boulder), TEXT("wood|moss")) << "a cancelled prompt adds nothing";
}

TEST_F(FAddTagTest, WithNoEntryShownEveryOfferedTagIsListedAndAChoiceDoesNothing)
{
	Panel->FocusedEntry = nullptr;
	Panel->NotesEntry = nullptr;
	Panel->PendingTags = TEXT("kept");
	Panel->NewTagDialogLambda();
	// No entry's tags are subtracted here, so wood is listed too, while the derived tags stay out.
	EXPECT_EQ(LastMenuTexts(), TEXT("stone | wood | 体积 | ＋  新建标签"));
	ASSERT_TRUE(Choose(TEXT("stone")));
	EXPECT_EQ(Panel->PendingTags, TEXT("kept"));
	EXPECT_EQ(TagsOnDisk(Boulder), TEXT("wood"));
	EXPECT_EQ(TagsOnDisk(EntryNamed(TEXT("Pebble"))), TEXT("stone|类型:静态网格体|体积:大|体积"));
}
