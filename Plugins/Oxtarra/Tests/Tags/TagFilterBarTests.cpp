/*
 * Tests the row of chips for the tags being filtered by, and the details box that edits the
 * pending tag line. The panel is opened first, then a widget built by the test is put into its
 * TagFilterBar or DetailsTagsTextBox pointer, so that the panel's own methods fill and read it.
 * The filter is set directly on the panel, so RebuildTagFilterBar has to run before the chips are
 * read. Clicks go the other way: they change the filter, the chips and the filtered entries
 * together.
 */
#include "TagPanelTestSupport.h"

#include "Widgets/Input/SEditableTextBox.h"

TEST_F(FTagPanelTest, WithoutAContainerTheBarLeavesThePanelAlone)
{
	WriteLibrary({{TEXT("Boulder"), TEXT("Props"), {TEXT("Rock")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")}});
	OpenTagPanel(true);
	const int32 WidgetsBefore = Driver->GetAllWidgets().Num();
	const FString TagsBefore = TagPanelTexts();
	for (const TSet<FString>& Filter : {TSet<FString>(), TSet<FString>({TEXT("Rock")})})
	{
		Panel->FilterState.TagFilter = Filter;
		Panel->RebuildTagFilterBar();
		Driver->Frame();
		EXPECT_FALSE(Panel->TagFilterBar.IsValid());
		EXPECT_EQ(Driver->GetAllWidgets().Num(), WidgetsBefore);
		EXPECT_EQ(TagPanelTexts(), TagsBefore);
	}
}

TEST_F(FTagPanelTest, GivenAContainerTheBarShowsTheHintOrChipsInNameOrderWithAClearButton)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("wood")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Pebble"), TEXT("Props"), {TEXT("Bark")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
	});
	OpenTagPanel(true);
	const TSharedRef<SHorizontalBox> Bar = SNew(SHorizontalBox);
	Panel->TagFilterBar = Bar;
	Driver->OpenWindow(Bar, FVector2D(600.0, 40.0), FText::FromString(TEXT("Bar")));
	Panel->RebuildTagFilterBar();
	Driver->Frame();
	EXPECT_EQ(JoinedWidgetTexts(Bar), TEXT("没有标签筛选 —— 点左侧标签即可筛选")) << "the hint alone, no clear button";

	// The set is filled with wood first, so Bark in front shows that the chips are sorted and not
	// left in insertion order.
	Panel->FilterState.TagFilter = {TEXT("wood"), TEXT("Bark")};
	Panel->RebuildTagFilterBar();
	Driver->Frame();
	EXPECT_EQ(JoinedWidgetTexts(Bar), TEXT("Bark  × | wood  × | 清除"));
	// A chip's click takes out its own tag only. Bark stays, and of the two entries just Pebble
	// carries it, hence one filtered entry.
	EXPECT_TRUE(Driver->Click(FindTextUnder(Bar, TEXT("wood  ×"))));
	EXPECT_EQ(Panel->FilterState.TagFilter.Array(), TArray<FString>({TEXT("Bark")}));
	EXPECT_EQ(JoinedWidgetTexts(Bar), TEXT("Bark  × | 清除"));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 1) << "the wall follows";
	EXPECT_TRUE(Driver->Click(FindTextUnder(Bar, TEXT("清除"))));
	EXPECT_TRUE(Panel->FilterState.TagFilter.IsEmpty());
	EXPECT_EQ(JoinedWidgetTexts(Bar), TEXT("没有标签筛选 —— 点左侧标签即可筛选"));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 2);
}

// The combo's pick edits the pending line of the focused entry only; nothing is written.
TEST_F(FTagPanelTest, PickedTagJoinsThePendingLineNormalised)
{
	OpenTagPanel(true);
	const TSharedRef<SEditableTextBox> Box = SNew(SEditableTextBox);
	Panel->DetailsTagsTextBox = Box;
	// A pick splits the line at commas, trims the items, drops empty ones and joins the rest with
	// a comma and a space. The pick itself goes in untrimmed, so "a, b" plus "  moss " ends up
	// with three spaces after the last comma. Without a focused entry, or with an empty pick, the
	// line stays exactly as typed.
	const struct
	{
		const char* What;
		bool bFocused;
		const TCHAR* Line;
		const TCHAR* Pick;
		const TCHAR* Expected;
	} Cases[] = {
		{"stray spaces and an empty item", true, TEXT("a,,  b  "), TEXT("c"), TEXT("a, b, c")},
		{"a tag already there in other letter case", true, TEXT("Rock"), TEXT("rock"), TEXT("Rock")},
		{"an empty line", true, TEXT(""), TEXT("Tree"), TEXT("Tree")},
		{"no focused entry", false, TEXT("a ,b"), TEXT("c"), TEXT("a ,b")},
		{"a pick with spaces is kept as picked", true, TEXT(" a ,b"), TEXT("  moss "), TEXT("a, b,   moss ")},
		{"an empty pick", true, TEXT(" a ,b"), TEXT(""), TEXT(" a ,b")},
	};
	for (const auto& Case : Cases)
	{
		Panel->FocusedEntry = Case.bFocused ? MakeEntry(TEXT("Boulder"), TEXT("id-1")) : nullptr;
		Panel->PendingTags = Case.Line;
		// The box starts with the same text, so the cases that change nothing can be checked
		// against it too.
		Box->SetText(FText::FromString(Case.Line));
		Panel->OnDetailsTagPicked(MakeShared<FString>(Case.Pick), ESelectInfo::OnMouseClick);
		EXPECT_EQ(Panel->PendingTags, FString(Case.Expected)) << Case.What;
		EXPECT_EQ(Box->GetText().ToString(), FString(Case.Expected)) << Case.What << ": the box shows the line";
	}
	Panel->PendingTags = TEXT("kept");
	Panel->OnDetailsTagPicked(nullptr, ESelectInfo::Direct);
	EXPECT_EQ(Panel->PendingTags, TEXT("kept")) << "a null option";
}

// Enter and focus loss both store the line; what Enter's apply writes is tested with the apply itself.
TEST_F(FTagPanelTest, TagsBoxCommitsStoreTheLine)
{
	OpenTagPanel(true);
	const TSharedRef<SEditableTextBox> Box = SNew(SEditableTextBox).OnTextCommitted(Panel.Get(), &SZellvaneBrowser::OnDetailsTagsLineCommitted);
	Panel->DetailsTagsTextBox = Box;
	Driver->OpenWindow(Box, FVector2D(300.0, 40.0), FText::FromString(TEXT("Tags")));
	// The click gives the box keyboard focus, which the typed text and the Enter key need to reach
	// it.
	Driver->Click(Box);
	Driver->TypeText(TEXT("wood, stone"));
	Driver->PressKey(EKeys::Enter);
	EXPECT_EQ(Panel->PendingTags, TEXT("wood, stone"));
	Panel->OnDetailsTagsLineCommitted(FText::FromString(TEXT("bark")), ETextCommit::OnUserMovedFocus);
	EXPECT_EQ(Panel->PendingTags, TEXT("bark"));
	Panel->OnDetailsTagsLineCommitted(FText::GetEmpty(), ETextCommit::OnEnter);
	EXPECT_TRUE(Panel->PendingTags.IsEmpty()) << "an emptied box applies an empty list";
}
