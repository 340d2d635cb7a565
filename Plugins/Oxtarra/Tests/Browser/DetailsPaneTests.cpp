/*
 * Exercises the details pane of the browser: its empty state, summary head, foldable sections, tag
 * chips and source status, plus the tag filter and select-all actions around it. Most tests write
 * entries to disk through the fixture, open the panel in one of two layouts, select a tile and run
 * a frame so that the widgets exist and have geometry. They then click widgets or call the panel's
 * handlers directly, and check both the visible texts and the panel's fields. A rebuild replaces
 * widgets, so they are looked up again after it.
 */
#include "DetailsTestSupport.h"

#include "Styling/AppStyle.h"
#include "Testing/LogCapture.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SWrapBox.h"
#include "ZellvaneThumbnailCache.h"

namespace
{
	const TCHAR* const DetailsEmptyTitle = TEXT("选择素材查看详情");

	// Lists the texts in slot order, with the add button counted like a chip, so one array
	// comparison checks content, order and the button's place at the end. An invalid box gives an
	// empty array, which fails such a comparison without a crash.
	TArray<FString> DetailsChipTexts(const TSharedPtr<SWrapBox>& Box)
	{
		TArray<FString> Texts;
		FChildren* Children = Box.IsValid() ? Box->GetChildren() : nullptr;
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			TSharedRef<SWidget> Child = Children->GetChildAt(Index);
			// A chip or the add button is a button around one text; the empty note is the text itself.
			if (Child->GetType() == FName(TEXT("SButton")))
			{
				Child = Child->GetChildren()->GetChildAt(0);
			}
			Texts.Add(FSlateTestDriver::GetWidgetText(Child));
		}
		return Texts;
	}
}

TEST_F(FZellvaneDetailsTest, WithoutAFocusedEntryBothLayoutsShowTheEmptyStateAndKeepThePendingNotes)
{
	for (const bool bNext : {true, false})
	{
		OpenPanel(bNext);
		// Set by hand because no entry is there to supply it: a rebuild that reloaded or cleared
		// the notes would lose this text.
		Panel->PendingNotes = TEXT("typed before");
		Panel->RebuildDetails();
		Driver->Frame(1);
		const TArray<FString> Texts = PaneTexts();
		// The exact count shows that nothing else is visible in the pane, and it has to be an
		// assertion because the next lines index both texts.
		ASSERT_EQ(Texts.Num(), 2) << "layout " << bNext;
		EXPECT_EQ(Texts[0], DetailsEmptyTitle);
		EXPECT_TRUE(Texts[1].StartsWith(TEXT("在缩略图墙里选一个素材")));
		EXPECT_EQ(Panel->PendingNotes, TEXT("typed before"));
		EXPECT_EQ(Panel->EntryThumbnailBrushLambda(), FAppStyle::GetBrush("GenericFile"));
	}
}

TEST_F(FZellvaneDetailsTest, SeveralSelectedTilesShowOnlyTheFocusedEntry)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry&) {});
	const FZellvaneEntryPtr Tree = AddEntryWith(TEXT("Tree"), TreeId, [](FZellvaneEntry&) {});
	OpenPanel(true);
	Select(Rock);
	// SetItemSelection adds Tree to the selection, whereas the SetSelection call inside Select
	// would replace Rock.
	Panel->TileView->SetItemSelection(Tree, true, ESelectInfo::OnMouseClick);
	Driver->Frame(1);
	EXPECT_EQ(Panel->TileView->GetNumItemsSelected(), 2);
	// The test doesn't assume which of the two tiles ends up focused. It reads the focused name
	// and requires the other one to be absent: with Rock focused, Tree must not appear anywhere in
	// the pane.
	const FString Shown = Panel->FocusedEntry->DisplayName;
	const FString Other = Shown == TEXT("Rock") ? TEXT("Tree") : TEXT("Rock");
	EXPECT_TRUE(PaneShows(Shown));
	EXPECT_FALSE(PaneShows(Other)) << "one entry only";
}

TEST_F(FZellvaneDetailsTest, TheSummaryHeadShowsThumbnailNameClassAndShortEngineVersion)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry)
	{
		Entry.PrimaryClass = TEXT("StaticMesh");
		// The head shows only major and minor: this long string must come out as "5.3", without
		// the patch number and everything after it.
		Entry.EngineVersion = TEXT("5.3.2-29314046+++UE5+Release-5.3");
	});
	OpenPanel(true);
	Select(Rock);
	Driver->Frame(1);
	const TSharedPtr<SWidget> Summary = FindInPane("Zellvane.DetailsSummary");
	ASSERT_TRUE(Summary.IsValid());
	const TSharedPtr<SImage> Image = StaticCastSharedPtr<SImage>(FindInPane("Zellvane.DetailsThumbnail"));
	ASSERT_TRUE(Image.IsValid());
	// Cached geometry is filled in by a layout pass, so this size is meaningful only after the
	// frame run above.
	EXPECT_EQ(Image->GetCachedGeometry().GetLocalSize(), FVector2D(64.0, 64.0));
	EXPECT_EQ(Panel->EntryThumbnailBrushLambda(), FZellvaneThumbnailCache::Get().GetBrushForEntry(*Rock, FZellvaneManager::Get().GetLibraryRoot()))
		<< "the cache's brush for the entry: type icon or placeholder until a picture is decoded";
	EXPECT_EQ(FSlateTestDriver::GetWidgetText(FindInPane("Zellvane.DetailsName").ToSharedRef()), TEXT("Rock"));
	EXPECT_EQ(FSlateTestDriver::GetWidgetText(FindInPane("Zellvane.DetailsClass").ToSharedRef()), ZellvanePaths::GetClassDisplayName(TEXT("StaticMesh")).ToString());
	const TSharedPtr<SWidget> Version = FindInPane("Zellvane.DetailsEngineVersion");
	EXPECT_EQ(FSlateTestDriver::GetWidgetText(Version.ToSharedRef()), TEXT("5.3"));
	EXPECT_FALSE(FindInPane("Zellvane.DetailsNameRow").IsValid()) << "no name row in the docked layout";
	EXPECT_FALSE(PaneShows(TEXT("应用")));
	EXPECT_FALSE(PaneShows(TEXT("Update library / 更新库"))) << "the project copy is not modified";
}

TEST_F(FZellvaneDetailsTest, SectionHeadersFlipTheirGlyphAndRebuildThePane)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.Tags = {TEXT("stone")}; });
	OpenPanel(true);
	Select(Rock);
	EXPECT_EQ(FindAllInPane("Zellvane.SectionHeader").Num(), 3) << "tags, notes, asset info";
	// Holding a reference keeps the old pane alive, so a new pane cannot be allocated at the same
	// address and pass for the old one in the comparison below.
	const TSharedPtr<SWidget> Before = Pane();

	// Headers are found in layout order, so index 0 is the tags section and the last one is asset
	// info.
	ASSERT_TRUE(Driver->Click(FindAllInPane("Zellvane.SectionHeader")[0]));
	Driver->Frame(1);
	EXPECT_FALSE(Panel->bTagsSectionExpanded);
	EXPECT_NE(Pane(), Before) << "a fresh pane";
	EXPECT_FALSE(FindInPane("Zellvane.DetailsTagsBox").IsValid()) << "no chips while folded";
	EXPECT_FALSE(PaneShows(TEXT("stone  ×")));
	const TArray<FString> Texts = PaneTexts();
	const int32 TagsTitle = Texts.IndexOfByKey(TEXT("标签"));
	// The glyph is read from the text just before the title, so the title must be found and must
	// not be the first text. A missing title gives -1 and stops here too.
	ASSERT_GT(TagsTitle, 0);
	EXPECT_EQ(Texts[TagsTitle - 1], TEXT("▶"));

	// The first click replaced the pane, so the headers have to be collected again; the earlier
	// ones belong to the old tree.
	const TArray<TSharedRef<SWidget>> Headers = FindAllInPane("Zellvane.SectionHeader");
	ASSERT_TRUE(Driver->Click(Headers.Last()));
	Driver->Frame(2);
	EXPECT_FALSE(Panel->bAssetInfoSectionExpanded);
	EXPECT_FALSE(FindInPane("Zellvane.DetailsInfoScroll").IsValid()) << "collapsed";
	// The search above skips collapsed widgets. Passing false includes them, which shows that
	// folding this section keeps the scroll area in the tree and merely takes its height away.
	const TSharedPtr<SWidget> Scroll = FindInPane("Zellvane.DetailsInfoScroll", false);
	ASSERT_TRUE(Scroll.IsValid());
	EXPECT_EQ(Scroll->GetCachedGeometry().GetLocalSize().Y, 0.0) << "takes no height";
	const TArray<FString> After = PaneTexts();
	EXPECT_EQ(After.Last(), TEXT("Asset info")) << "the header stays, last in the pane";
	EXPECT_EQ(After[After.Num() - 2], TEXT("▶"));
}

TEST_F(FZellvaneDetailsTest, CollapsingTheColumnLeavesOnlyTheExpandButtonAndExpandingRebuildsTheBody)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry&) {});
	OpenPanel(true);
	Select(Rock);
	ASSERT_TRUE(Driver->Click(Driver->FindByTag("Zellvane.DetailsToggle")));
	Driver->Frame(1);
	EXPECT_TRUE(Panel->bDetailsCollapsed);
	EXPECT_TRUE(Driver->FindByText(TEXT("◀")).IsValid());
	EXPECT_FALSE(Driver->FindByText(TEXT("详情")).IsValid());
	// Taken while the column is collapsed; expanding must put a different box in its place.
	const TSharedPtr<SWidget> OldBox = Panel->DetailsBox;
	ASSERT_TRUE(Driver->Click(Driver->FindByTag("Zellvane.DetailsToggle")));
	Driver->Frame(1);
	EXPECT_FALSE(Panel->bDetailsCollapsed);
	EXPECT_NE(Panel->DetailsBox, OldBox) << "a new box and body";
	EXPECT_TRUE(PaneShows(TEXT("Rock")));
	EXPECT_TRUE(Driver->FindByText(TEXT("详情")).IsValid());
}

TEST_F(FZellvaneDetailsTest, ChipsAreSortedIgnoringCaseAndHideAutomaticTags)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry)
	{
		// The tags with a prefix before the colon are the automatic ones and get no chip. The
		// other three tell the sort orders apart: ignoring case gives A, b, C, while a
		// case-sensitive sort would give A, C, b.
		Entry.Tags = {TEXT("C"), TEXT("类型:静态网格体"), TEXT("b"), TEXT("来源:Demo"), TEXT("A"), TEXT("版本:5.3x")};
	});
	const FZellvaneEntryPtr Tree = AddEntryWith(TEXT("Tree"), TreeId, [](FZellvaneEntry& Entry) { Entry.Tags = {TEXT("体积:大"), TEXT("分类:Props")}; });
	OpenPanel(true);
	Select(Rock);
	EXPECT_EQ(DetailsChipTexts(Panel->DetailsTagsBox), TArray<FString>({TEXT("A  ×"), TEXT("b  ×"), TEXT("C  ×"), TEXT("＋ 添加标签")}));
	// Tree has automatic tags only, so it must look untagged even though its tag list isn't empty.
	Select(Tree);
	EXPECT_EQ(DetailsChipTexts(Panel->DetailsTagsBox), TArray<FString>({TEXT("（暂无标签）"), TEXT("＋ 添加标签")}));

	Panel->FocusedEntry.Reset();
	Panel->NotesEntry.Reset();
	// Given a null entry, the section must leave no slots, where Tree had two: the note and the
	// add button.
	Panel->BuildDetailsTagsSection(nullptr);
	EXPECT_EQ(Panel->DetailsTagsBox->NumSlots(), 0) << "no entry: not even the add button";
}

TEST_F(FZellvaneDetailsTest, ARemovedChipTakesEveryCaseOfItsTagAndStaysRemovedAfterEnterAndAfterACategoryPick)
{
	// Two spellings of one tag are stored side by side, and each gets its own chip. Sorted
	// ignoring case the chips are stone, Wood, wood, so the click on index 1 below hits "Wood",
	// and "wood" has to go with it.
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.Tags = {TEXT("Wood"), TEXT("stone"), TEXT("wood")}; });
	OpenPanel(false);
	Select(Rock);
	EXPECT_EQ(DetailsChipTexts(Panel->DetailsTagsBox), TArray<FString>({TEXT("stone  ×"), TEXT("Wood  ×"), TEXT("wood  ×"), TEXT("＋ 添加标签")}));
	FChildren* Chips = Panel->DetailsTagsBox->GetChildren();
	ASSERT_TRUE(Driver->Click(Chips->GetChildAt(1)));
	Driver->Frame(2);
	EXPECT_EQ(Rock->Tags, TArray<FString>({TEXT("stone")}));
	EXPECT_EQ(StoredTags(Rock), TArray<FString>({TEXT("stone")}));
	// The tag text box edits this pending text. If it still listed the removed tags, a later apply
	// could write them back, which is what the two handler calls at the end check.
	EXPECT_EQ(Panel->PendingTags, TEXT("stone")) << "the pending tag text follows the stored tags";
	EXPECT_EQ(DetailsChipTexts(Panel->DetailsTagsBox), TArray<FString>({TEXT("stone  ×"), TEXT("＋ 添加标签")}));
	EXPECT_EQ(Panel->DetailsTagsTextBox->GetText().ToString(), TEXT("stone"));

	Panel->OnDetailsNameCommitted(FText::FromString(TEXT("Rock")), ETextCommit::OnEnter);
	EXPECT_EQ(StoredTags(Rock), TArray<FString>({TEXT("stone")})) << "Enter in the name box";
	Panel->OnDetailsCategoryPicked(MakeShared<FString>(TEXT("Props")), ESelectInfo::OnMouseClick);
	EXPECT_EQ(StoredTags(Rock), TArray<FString>({TEXT("stone")})) << "a category pick applies at once";
	EXPECT_EQ(Rock->Category, TEXT("Props"));
}

// Pending texts belong to the focused entry: a chip removed from the notes entry while another entry is focused
// leaves them alone.
TEST_F(FZellvaneDetailsTest, ARemovalFromAnEntryWhosePendingTextsAreNotShownLeavesThemAlone)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.Tags = {TEXT("wood")}; });
	const FZellvaneEntryPtr Tree = AddEntryWith(TEXT("Tree"), TreeId, [](FZellvaneEntry& Entry) { Entry.Tags = {TEXT("wood"), TEXT("leaf")}; });
	OpenPanel(true);
	Select(Tree);
	// Selecting Tree focuses it; pointing the notes entry at Rock by hand separates the two. The
	// removal acts on the notes entry, so Rock loses its tag while Tree keeps both, although Tree
	// has the same tag.
	Panel->NotesEntry = Rock;
	// The upper-case spelling must still match the stored "wood".
	Panel->RemoveEntryTagLambda(TEXT("WOOD"));
	EXPECT_TRUE(Rock->Tags.IsEmpty());
	EXPECT_EQ(Tree->Tags.Num(), 2);
	EXPECT_EQ(Panel->PendingTags, TEXT("wood, leaf"));
}

TEST_F(FZellvaneDetailsTest, SourceStatusTextsFollowWhatIsStillOnDisk)
{
	OpenPanel(true);
	const FString Alive = FPaths::Combine(RootDir, TEXT("Alive"));
	WriteText(FPaths::Combine(Alive, TEXT("Demo.uproject")), TEXT("{}"));
	const FString Renamed = FPaths::Combine(RootDir, TEXT("Renamed"));
	WriteText(FPaths::Combine(Renamed, TEXT("Other.uproject")), TEXT("{}"));
	// Five rows cover four answers. An empty folder counts as never recorded, a folder holding
	// Name.uproject as still there, an existing folder without that file as a lost project, and a
	// missing folder as moved or deleted. The empty name gets the third answer even in Alive,
	// where Demo.uproject exists, because the file must match the recorded name.
	struct FCase
	{
		FString Folder;
		FString Name;
		const TCHAR* Expected;
	} const Cases[] = {
		{FString(), TEXT("Demo"), TEXT("no path recorded (older entry)")},
		{Alive, TEXT("Demo"), TEXT("source project is still on disk")},
		{Renamed, TEXT("Demo"), TEXT("folder exists but the .uproject is gone")},
		{Alive, FString(), TEXT("folder exists but the .uproject is gone")},
		{FPaths::Combine(RootDir, TEXT("Gone")), TEXT("Demo"), TEXT("moved or deleted")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Panel->GetSourceStatusText(Case.Folder, Case.Name).ToString(), Case.Expected) << TCHAR_TO_UTF8(*Case.Folder) << " " << TCHAR_TO_UTF8(*Case.Name);
	}
}

TEST_F(FZellvaneDetailsTest, TagFiltersCopyAndPasteAcrossPanelsAndAnEmptyCopyClearsTheFilter)
{
	// The copied filter lives outside both panels, which is how one can paste what the other
	// copied. It is emptied at the start and the end so that no copy leaks into or out of this
	// test.
	CopiedTagFilter.Empty();
	OpenPanel(true);
	const TSharedRef<SZellvaneBrowser> Other = SNew(SZellvaneBrowser).bNextLayout(true);
	Panel->FilterState.TagFilter = {TEXT("wood"), TEXT("stone")};
	Panel->CopyTagFiltersLambda();
	Other->PasteTagFiltersLambda();
	EXPECT_EQ(Other->FilterState.TagFilter.Num(), 2);
	EXPECT_TRUE(Other->FilterState.TagFilter.Contains(TEXT("wood")));

	// Other still holds the two pasted tags here, so ending with none shows that a paste replaces
	// the filter instead of merging into it.
	Panel->FilterState.TagFilter.Empty();
	Panel->CopyTagFiltersLambda();
	Other->PasteTagFiltersLambda();
	EXPECT_EQ(Other->FilterState.TagFilter.Num(), 0) << "copying no filter clears on paste";

	Other->FilterState.TagFilter = {TEXT("leaf")};
	Other->ClearTagFiltersLambda();
	EXPECT_EQ(Other->FilterState.TagFilter.Num(), 0);
	// The starting value isn't assumed; the toggle only has to change it.
	const bool bBefore = Other->bShowAllTags;
	Other->ToggleShowAllTagsLambda();
	EXPECT_NE(Other->bShowAllTags, bBefore);
	CopiedTagFilter.Empty();
}

TEST_F(FZellvaneDetailsTest, ANewTagFromTheTagPanelWithNothingFocusedOpensThePromptAndAddsNothing)
{
	OpenPanel(true);
	int32 Prompts = 0;
	FString Title;
	// The prompt is modal, so its answers must be set up before the call that opens it. The
	// handler types a name and confirms, since cancelling would add nothing in any case and prove
	// little.
	Driver->SetModalWindowHandler([this, &Prompts, &Title](const TSharedRef<SWindow>& Window)
	{
		++Prompts;
		Title = Window->GetTitle().ToString();
		Driver->Click(Driver->FindByType(TEXT("SEditableText")));
		Driver->TypeText(TEXT("moss"));
		Driver->Click(Driver->FindByText(TEXT("确定")));
	});
	Panel->NewTagFromTagPanelLambda();
	// The handler captures locals by reference, so it is detached before they go out of scope.
	Driver->SetModalWindowHandler(nullptr);
	EXPECT_EQ(Prompts, 1);
	EXPECT_EQ(Title, TEXT("新建标签（会加到当前选中的素材上）"));
	EXPECT_TRUE(Panel->PendingTags.IsEmpty());
}

TEST_F(FZellvaneDetailsTest, TagRowsSortByUseCountWithUnknownTagsAtZero)
{
	// FString keys in a TMap ignore case, so "WOOD" finds the count 3 stored for "wood". Two equal
	// counts must give false, because a sort predicate has to be strict. An unknown tag counts as
	// 0, so stone with 1 comes before it.
	const TMap<FString, int32> Counts = {{TEXT("wood"), 3}, {TEXT("stone"), 1}};
	EXPECT_TRUE(SZellvaneBrowser::TagRowsByCountLambda(Counts, TEXT("wood"), TEXT("stone")));
	EXPECT_FALSE(SZellvaneBrowser::TagRowsByCountLambda(Counts, TEXT("stone"), TEXT("wood")));
	EXPECT_TRUE(SZellvaneBrowser::TagRowsByCountLambda(Counts, TEXT("stone"), TEXT("unknown")));
	EXPECT_FALSE(SZellvaneBrowser::TagRowsByCountLambda(Counts, TEXT("wood"), TEXT("WOOD"))) << "equal counts";
}

// Select-all over many entries builds the pane once, after the selection is complete, with what one build per
// addition ended with: the first entry focused, its texts pending.
TEST_F(FZellvaneDetailsTest, SelectAllBuildsTheDetailsOnceForTheFirstEntry)
{
	for (int32 Index = 0; Index < 20; ++Index)
	{
		WriteEntry(FString::Printf(TEXT("Entry%02d"), Index), FString::Printf(TEXT("CCCCCCCC0000000000000000000000%02d"), Index), TEXT("notes"));
	}
	FZellvaneManager::Get().RefreshLibrary();
	OpenPanel(true);
	const FZellvaneEntryPtr Last = Panel->FilteredEntries.Last();
	// Starting from the last entry means the focus has to move for the checks on the first entry
	// to pass.
	Select(Last);
	// Capturing starts after the selection above, so any details build that selection logged isn't
	// counted.
	FLogCapture Log;
	Panel->SelectAllEntries();
	Driver->Frame(1);
	EXPECT_EQ(Panel->TileView->GetNumItemsSelected(), 20);
	EXPECT_EQ(Log.Count(TEXT("[perf] select:")), 0) << "no per-entry details build";
	EXPECT_EQ(Panel->FocusedEntry, Panel->FilteredEntries[0]);
	EXPECT_EQ(Panel->NotesEntry, Panel->FilteredEntries[0]);
	EXPECT_EQ(Panel->PendingName, Panel->FilteredEntries[0]->DisplayName);
	EXPECT_TRUE(PaneShows(Panel->FilteredEntries[0]->DisplayName));
	EXPECT_EQ(Log.Count(TEXT("[diag] SelectAllEntries: 20 entries selected")), 1);
}

TEST_F(FZellvaneDetailsTest, ChipsWrapAtTheWidthOfTheColumn)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry)
	{
		for (int32 Index = 0; Index < 12; ++Index)
		{
			Entry.Tags.Add(FString::Printf(TEXT("material-%02d"), Index));
		}
	});
	OpenPanel(true);
	Select(Rock);
	Driver->Frame(2);
	FChildren* Chips = Panel->DetailsTagsBox->GetChildren();
	// Twelve tags plus the add button make 13 children, so index 12 below is the button.
	ASSERT_EQ(Chips->Num(), 13);
	const FGeometry& First = Chips->GetChildAt(0)->GetCachedGeometry();
	const FGeometry& Last = Chips->GetChildAt(12)->GetCachedGeometry();
	EXPECT_GT(Last.GetAbsolutePosition().Y, First.GetAbsolutePosition().Y + 10.0) << "later chips go to lower lines";
	// Position plus width gives the right edge of the box at a layout scale of 1. The half unit
	// added in the loop allows for rounding.
	const double Right = Panel->DetailsTagsBox->GetCachedGeometry().GetAbsolutePosition().X + Panel->DetailsTagsBox->GetCachedGeometry().GetLocalSize().X;
	for (int32 Index = 0; Index < Chips->Num(); ++Index)
	{
		const FGeometry& Chip = Chips->GetChildAt(Index)->GetCachedGeometry();
		EXPECT_LE(Chip.GetAbsolutePosition().X + Chip.GetLocalSize().X, Right + 0.5) << "chip " << Index << " inside the box";
	}
}
