/*
 * Checks what the drawer's tag panel shows for a given library: the order of its lists, the
 * counts, the collapsed low-value tags, the sort switch and the buttons of the classic layout.
 * Most tests write a library, open the panel and compare its texts from top to bottom. The drawer
 * and the filter menu's tag section are fed from the same entries and the same global sort flag,
 * so several tests read both. The last test changes the library step by step and compares the
 * updated panel with one made from scratch.
 */
#include "TagPanelTestSupport.h"

#include "Widgets/Input/SCheckBox.h"

namespace
{
	// Ten entries: two spellings of one user tag, a user tag on every entry, automatic tags of four groups
	// with counts on either side of the low-value limits (2 to 8 listed for ten entries).
	TArray<FFixtureEntry> TenEntryLibrary()
	{
		TArray<FFixtureEntry> Entries;
		for (int32 Index = 0; Index < 10; ++Index)
		{
			TArray<FString> Tags = {TEXT("Everywhere"), TEXT("版本:5.3")};
			if (Index == 0)
			{
				Tags.Append({TEXT("Wood"), TEXT("Alpha")});
			}
			if (Index == 1)
			{
				Tags.Add(TEXT("wood"));
			}
			if (Index < 5)
			{
				Tags.Add(TEXT("类型:静态网格体"));
			}
			if (Index == 5 || Index == 6)
			{
				Tags.Add(TEXT("类型:材质"));
			}
			if (Index < 3)
			{
				Tags.Add(TEXT("路径:Props"));
			}
			if (Index >= 3 && Index <= 5)
			{
				Tags.Add(TEXT("UV:2"));
			}
			if (Index == 9)
			{
				Tags.Add(TEXT("面数:低"));
			}
			// The name stays null here and has to be filled in before the library is written.
			Entries.Add({nullptr, TEXT("Props"), Tags, TEXT("StaticMesh"), TEXT("Alpha"), TEXT("5.3.2")});
		}
		return Entries;
	}
}

class FTagPanelListTest : public FTagPanelTest
{
protected:
	void WriteTenEntryLibrary()
	{
		TArray<FFixtureEntry> Entries = TenEntryLibrary();
		for (int32 Index = 0; Index < Entries.Num(); ++Index)
		{
			// Entries are named E0 to E9 by index, and the last test looks them up by these names.
			Entries[Index].Name = StoredName(FString::Printf(TEXT("E%d"), Index));
		}
		WriteLibrary(Entries);
	}
};

TEST_F(FTagPanelListTest, EmptyLibraryShowsOnlyTheSortRowAndTheNewTagButton)
{
	OpenTagPanel(true);
	EXPECT_EQ(TagPanelTexts(), TEXT("按字母顺序排列过滤器 | ＋  新建标签"));
	EXPECT_TRUE(Panel->AllTagItems.IsEmpty());
}

TEST_F(FTagPanelListTest, UserTagsThenTheGroupsInTheirOrderWithLowValueTagsCollapsed)
{
	WriteTenEntryLibrary();
	OpenTagPanel(true);
	// The number in a header counts the tags of the list, the one after a row counts entries: 类型
	// has two tags, on 2 and 5 entries.
	EXPECT_EQ(TagPanelTexts(), TEXT("按字母顺序排列过滤器 | 我的标签  (3) | Alpha | (1) | Everywhere | (10) | Wood | (2) | ＋  新建标签 | "
								   "类型  (2) | 类型:材质 | (2) | 类型:静态网格体 | (5) | UV  (1) | UV:2 | (3) | 路径  (1) | 路径:Props | (3) | "
								   "2 个低价值标签（show）"))
		<< "Wood and wood are one row counting 2, a user tag on every entry stays, 版本:5.3 (10) and 面数:低 (1) collapse";

	// Setting the flag alone changes nothing on screen; the panel reads it when it is rebuilt.
	Panel->bShowAllTags = true;
	Panel->RebuildTagPanel();
	EXPECT_EQ(ListAfterHeader(TEXT("面数  (1)")), TEXT("面数:低"));
	EXPECT_EQ(ListAfterHeader(TEXT("版本  (1)")), TEXT("版本:5.3"));
	EXPECT_TRUE(TagPanelTexts().EndsWith(TEXT("UV  (1) | UV:2 | (3) | 版本  (1) | 版本:5.3 | (10) | 路径  (1) | 路径:Props | (3) | 2 个低价值标签（hide）")))
		<< TCHAR_TO_UTF8(*TagPanelTexts());
}

TEST_F(FTagPanelListTest, OneOrTwoEntriesCollapseEveryAutomaticTag)
{
	WriteLibrary({
		{TEXT("Boulder"), TEXT("Props"), {TEXT("Mine"), TEXT("类型:静态网格体"), TEXT("版本:5.3")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")},
		{TEXT("Pebble"), TEXT("Props"), {TEXT("Mine"), TEXT("类型:材质")}, TEXT("Material"), TEXT(""), TEXT("5.3.2")},
	});
	OpenTagPanel(true);
	// With two entries the upper limit is 2, so no count is left between the limits. The three
	// automatic tags, on one entry each, collapse, while the user tag Mine stays even though it is
	// on both.
	EXPECT_EQ(TagPanelTexts(), TEXT("按字母顺序排列过滤器 | 我的标签  (1) | Mine | (2) | ＋  新建标签 | 3 个低价值标签（show）"));
	Panel->bShowAllTags = true;
	Panel->RebuildTagPanel();
	EXPECT_EQ(ListAfterHeader(TEXT("类型  (2)")), TEXT("类型:材质, 类型:静态网格体"));
	EXPECT_EQ(ListAfterHeader(TEXT("版本  (1)")), TEXT("版本:5.3"));
	EXPECT_TRUE(TagPanelTexts().EndsWith(TEXT("3 个低价值标签（hide）")));
}

TEST_F(FTagPanelListTest, SortSwitchOrdersEveryListByCountAndBack)
{
	WriteTenEntryLibrary();
	// The filter menu is opened as well, so that its tag section can be checked against the drawer
	// after each switch.
	const TSharedRef<SWidget> Menu = OpenPanelWithMenu(true);
	(void)Menu;
	Panel->RefreshFromLibrary();
	Driver->Frame();
	EXPECT_EQ(ListAfterHeader(TEXT("我的标签  (3)")), TEXT("Alpha, Everywhere, Wood"));
	EXPECT_TRUE(SectionLines(Panel->TagFilterListBox).StartsWith(TEXT("Alpha Everywhere UV:2"))) << TCHAR_TO_UTF8(*SectionLines(Panel->TagFilterListBox));

	const TSharedPtr<SWidget> Switch = FindTypeUnder(Panel->TagPanelBox.ToSharedRef(), TEXT("SCheckBox"));
	ASSERT_TRUE(Switch.IsValid());
	// The search returns the first check box it meets, and tag rows can have check boxes too; the
	// tag makes sure this is the sort switch.
	ASSERT_EQ(Switch->GetTag(), FName(TEXT("Zellvane.TagPanel.Sort")));
	ASSERT_TRUE(Driver->Click(Switch));
	EXPECT_FALSE(GSortTagsAlphabetically);
	// By count: Everywhere 10, Wood 2, Alpha 1.
	EXPECT_EQ(ListAfterHeader(TEXT("我的标签  (3)")), TEXT("Everywhere, Wood, Alpha"));
	EXPECT_EQ(ListAfterHeader(TEXT("类型  (2)")), TEXT("类型:静态网格体, 类型:材质"));
	const FString ByCount = SectionLines(Panel->TagFilterListBox);
	// The two leading tags are both on ten entries, so either order is accepted between them.
	EXPECT_TRUE(ByCount.StartsWith(TEXT("Everywhere 版本:5.3 类型:静态网格体")) || ByCount.StartsWith(TEXT("版本:5.3 Everywhere 类型:静态网格体")))
		<< "the filter menu's section follows, the two tags on every entry first: " << TCHAR_TO_UTF8(*ByCount);

	// The switch is looked up again, so this click does not rely on the first one having left the
	// old widget in place.
	ASSERT_TRUE(Driver->Click(FindTypeUnder(Panel->TagPanelBox.ToSharedRef(), TEXT("SCheckBox"))));
	EXPECT_TRUE(GSortTagsAlphabetically);
	EXPECT_EQ(ListAfterHeader(TEXT("我的标签  (3)")), TEXT("Alpha, Everywhere, Wood"));
}

TEST_F(FTagPanelListTest, ClassicLayoutAddsResetCopyAndPasteAboveTheLists)
{
	WriteLibrary({{TEXT("Boulder"), TEXT("Props"), {TEXT("Mine")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")}});
	OpenTagPanel(false);
	EXPECT_TRUE(TagPanelTexts().StartsWith(TEXT("重设过滤器 | 按字母顺序排列过滤器 | 拷贝过滤器 | 粘贴过滤器 | 我的标签  (1)"))) << TCHAR_TO_UTF8(*TagPanelTexts());
	for (const TCHAR* Tag : {TEXT("Zellvane.TagPanel.Reset"), TEXT("Zellvane.TagPanel.Copy"), TEXT("Zellvane.TagPanel.Paste")})
	{
		EXPECT_TRUE(Driver->FindByTag(FName(Tag)).IsValid()) << TCHAR_TO_UTF8(Tag);
	}
	// The same library in the next layout must not show these buttons.
	OpenTagPanel(true);
	EXPECT_FALSE(TagPanelTexts().Contains(TEXT("重设过滤器")) || TagPanelTexts().Contains(TEXT("拷贝过滤器"))) << TCHAR_TO_UTF8(*TagPanelTexts());
}

TEST_F(FTagPanelListTest, OpeningTheFilterMenuRefillsItsTagSectionAndTheTagOptions)
{
	WriteLibrary({{TEXT("Boulder"), TEXT("Props"), {TEXT("Mine")}, TEXT("StaticMesh"), TEXT(""), TEXT("5.3.2")}});
	OpenPanelWithMenu(true);
	// Taken before the change, this shows that the tag found later was brought in by opening the
	// menu.
	EXPECT_FALSE(SectionLines(Panel->TagFilterListBox).Contains(TEXT("Fresh")));
	// Changed in place, as every change of an entry does it: its change count moves.
	FZellvaneManager::Get().GetEntries()[0]->Tags.Add(TEXT("Fresh"));
	FZellvaneManager::Get().GetEntries()[0]->MarkChanged();
	Panel->OnFilterMenuOpenChanged(true);
	EXPECT_EQ(SectionLines(Panel->TagFilterListBox), TEXT("Fresh Mine"));
	ASSERT_EQ(Panel->AllTagItems.Num(), 2);
	EXPECT_EQ(*Panel->AllTagItems[0], TEXT("Fresh"));
	EXPECT_EQ(ListAfterHeader(TEXT("我的标签  (2)")), TEXT("Fresh, Mine"));
}

namespace
{
	// The panel's texts top to bottom, each check box as [x] or [ ].
	void DescribeTagPanel(const TSharedRef<SWidget>& Widget, TArray<FString>& Out)
	{
		// The type is compared first because StaticCastSharedRef does no check of its own.
		if (Widget->GetType() == FName(TEXT("SCheckBox")))
		{
			Out.Add(StaticCastSharedRef<SCheckBox>(Widget)->IsChecked() ? TEXT("[x]") : TEXT("[ ]"));
		}
		const FString Own = FSlateTestDriver::GetWidgetText(Widget);
		if (!Own.IsEmpty() && Widget->GetType() == FName(TEXT("STextBlock")))
		{
			Out.Add(Own);
		}
		FChildren* Children = Widget->GetChildren();
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			DescribeTagPanel(Children->GetChildAt(Index), Out);
		}
	}

	// The drawer's tag panel and, after "||", the filter menu's tag section.
	FString DescribeTagPanel(const SZellvaneBrowser& Panel)
	{
		TArray<FString> Out;
		DescribeTagPanel(Panel.TagPanelBox.ToSharedRef(), Out);
		Out.Add(TEXT("|"));
		DescribeTagPanel(Panel.TagFilterListBox.ToSharedRef(), Out);
		return FString::Join(Out, TEXT(" | "));
	}
}

// The panel follows each change of the library's tags in place, and shows after it what a panel made anew from the
// same library shows: rows, order, counts, headers, the low-value toggle and the check boxes, in the drawer and in
// the filter menu's tag section (laid out again from the rows it kept).
TEST_F(FTagPanelListTest, PanelUpdatedInPlaceShowsWhatAPanelMadeAnewShows)
{
	WriteTenEntryLibrary();
	// Sorting by count makes the steps below move rows as well as change their numbers.
	GSortTagsAlphabetically = false;
	OpenTagPanel(true);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// Saving through the manager is what lets the panel notice the edit. A failed ASSERT leaves
	// only this lambda, as it returns from the function it stands in, and the steps after it still
	// run.
	const auto EditTags = [this, &Manager](const TCHAR* Name, TFunctionRef<void(TArray<FString>&)> Edit) {
		const FZellvaneEntryPtr Entry = EntryNamed(Name);
		ASSERT_TRUE(Entry.IsValid()) << TCHAR_TO_UTF8(Name);
		Edit(Entry->Tags);
		ASSERT_TRUE(Manager.SaveEntryMetadata(*Entry)) << TCHAR_TO_UTF8(Name);
	};
	const auto AddTag = [&EditTags](std::initializer_list<const TCHAR*> Names, const TCHAR* Tag) {
		for (const TCHAR* Name : Names)
		{
			EditTags(Name, [Tag](TArray<FString>& Tags) { Tags.Add(Tag); });
		}
	};
	struct FStep
	{
		const char* What;
		TFunction<void()> Change;
		// Made whole rather than updated in place.
		bool bMadeWhole;
	};
	const FStep Steps[] = {
		{"a user tag appears", [&] { AddTag({TEXT("E3")}, TEXT("Zinc")); }, false},
		{"a count rises past others: the order changes", [&] { AddTag({TEXT("E2"), TEXT("E4"), TEXT("E5"), TEXT("E6")}, TEXT("Zinc")); }, false},
		{"a user tag vanishes", [&] { EditTags(TEXT("E0"), [](TArray<FString>& Tags) { Tags.Remove(TEXT("Alpha")); }); }, false},
		{"an automatic tag becomes low value", [&] { AddTag({TEXT("E5"), TEXT("E6"), TEXT("E7"), TEXT("E8")}, TEXT("类型:静态网格体")); }, false},
		{"a low-value tag is listed again", [&] { EditTags(TEXT("E8"), [](TArray<FString>& Tags) { Tags.Remove(TEXT("类型:静态网格体")); }); }, false},
		{"a tag's first spelling changes", [&] {
			 // E0 comes to hold WOOD while E1 still has wood, so the count stays 2 and only the
			 // spelling shown changes.
			 EditTags(TEXT("E0"), [](TArray<FString>& Tags) { Tags.Remove(TEXT("Wood")); });
			 AddTag({TEXT("E0")}, TEXT("WOOD"));
		 }, false},
		{"an entry deleted", [&] { ASSERT_TRUE(Manager.DeleteEntry(*EntryNamed(TEXT("E9")))); }, false},
		{"a group appears", [&] { AddTag({TEXT("E1"), TEXT("E2")}, TEXT("材质数:单")); }, true},
		{"a tag filtered", [this] { Panel->FilterState.TagFilter.Add(TEXT("Zinc")); }, true},
		{"a group vanishes", [&] {
			 EditTags(TEXT("E1"), [](TArray<FString>& Tags) { Tags.Remove(TEXT("材质数:单")); });
			 EditTags(TEXT("E2"), [](TArray<FString>& Tags) { Tags.Remove(TEXT("材质数:单")); });
		 }, true},
	};
	for (const FStep& Step : Steps)
	{
		// Both widgets are held from before the change, so that their identity afterwards tells a
		// kept row from a new one.
		const TSharedRef<SWidget> FirstRow = Panel->TagPanelBox->GetChildren()->GetChildAt(0);
		const TSharedPtr<SWidget> MenuRow = FindTextUnder(Panel->TagFilterListBox.ToSharedRef(), TEXT("Everywhere"));
		Step.Change();
		Panel->RefreshFromLibraryIfChanged();
		// Called in addition to the refresh, because the step that only sets the filter changes no
		// entry of the library.
		Panel->RebuildTagPanel();
		Driver->Frame();
		const TSharedRef<SZellvaneBrowser> Anew = SNew(SZellvaneBrowser).bNextLayout(true);
		// The filter is copied before the new panel loads, since it is part of what the two panels
		// are compared on.
		Anew->FilterState.TagFilter = Panel->FilterState.TagFilter;
		Anew->RefreshFromLibrary();
		const FString Shown = DescribeTagPanel(*Panel);
		const FString Made = DescribeTagPanel(*Anew);
		EXPECT_EQ(Shown, Made) << Step.What << "\n in place: " << TCHAR_TO_UTF8(*Shown) << "\n made anew: " << TCHAR_TO_UTF8(*Made);
		EXPECT_EQ(Panel->TagPanelBox->GetChildren()->GetChildAt(0) != FirstRow, Step.bMadeWhole) << Step.What << ": " << TCHAR_TO_UTF8(*Shown);
		// This holds even in the steps that make the drawer's panel whole: the menu's section
		// keeps its rows and only lays them out again.
		EXPECT_EQ(FindTextUnder(Panel->TagFilterListBox.ToSharedRef(), TEXT("Everywhere")), MenuRow) << Step.What << ": the menu keeps the row of a tag that stays";
	}
	// After all steps Everywhere is on 9 entries, Zinc on 5 and WOOD with wood on 2.
	EXPECT_EQ(ListAfterHeader(TEXT("我的标签  (3)")), TEXT("Everywhere, Zinc, WOOD")) << "the by-count order, with the last spelling of Wood";
}
