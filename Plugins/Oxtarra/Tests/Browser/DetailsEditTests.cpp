/*
 * Checks how the details pane edits the focused entry: name, tags, notes and category. Edits
 * gather in the panel's pending fields and reach the entry on Enter or through the apply action,
 * while a picked category moves the entry at once. OpenPanel takes true for the docked layout and
 * false for the classic one, which differ in the category widget they offer. Tests add entries,
 * open the panel and select one first, because selecting fills the pending fields from the entry.
 * Results are read from the entry, its stored file or the pane's texts.
 */
#include "DetailsTestSupport.h"

#include "Testing/SlateApplicationTestHooks.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "ZellvaneCategoryItem.h"

namespace
{
	// Path and display name are separate arguments because the option list does not take the same
	// one for each node; see the cases in the category options test.
	FZellvaneCategoryItemPtr MakeOptionTreeNode(const FString& Path, const FString& Name, TArray<FZellvaneCategoryItemPtr> Children = {})
	{
		FZellvaneCategoryItemPtr Item = MakeShared<FZellvaneCategoryItem>();
		Item->FullPath = Path;
		Item->DisplayName = Name;
		Item->Children = MoveTemp(Children);
		return Item;
	}
}

TEST_F(FZellvaneDetailsTest, TheClassicLayoutShowsTheNameRowAndGivesTheCategoryBoxTheWidth)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.Tags = {TEXT("stone")}; });
	OpenPanel(false, FVector2D(1400.0, 800.0));
	Select(Rock);
	// Sizes are read from cached geometry, which is filled in only when the window has been laid
	// out, so frames have to pass first.
	Driver->Frame(2);
	const TArray<FString> Texts = PaneTexts();
	EXPECT_TRUE(Texts.Contains(TEXT("名称")));
	EXPECT_TRUE(Texts.Contains(TEXT("应用")));
	EXPECT_FALSE(Texts.Contains(TEXT("Update library / 更新库"))) << "shown only while the project copy is modified";
	EXPECT_TRUE(Texts.Contains(TEXT("标签")));
	EXPECT_FALSE(FindInPane("Zellvane.DetailsSummary").IsValid());
	EXPECT_FALSE(FindInPane("Zellvane.SectionHeader").IsValid());
	EXPECT_FALSE(Driver->FindByTag("Zellvane.SaveNotes").IsValid());
	EXPECT_TRUE(FindInPane("Zellvane.DetailsTagsBox").IsValid()) << "tags always shown";
	EXPECT_TRUE(FindInPane("Zellvane.NotesEditor").IsValid()) << "notes always shown";
	EXPECT_TRUE(FindInPane("Zellvane.DetailsTagsTextBox").IsValid());
	EXPECT_TRUE(FindInPane("Zellvane.DetailsTagCombo").IsValid());

	const double BoxWidth = FindInPane("Zellvane.DetailsCategoryBox")->GetCachedGeometry().GetLocalSize().X;
	const double ComboWidth = FindInPane("Zellvane.DetailsCategoryCombo")->GetCachedGeometry().GetLocalSize().X;
	EXPECT_GT(BoxWidth, 100.0);
	EXPECT_EQ(ComboWidth, 0.0) << "the combo gets no width in the classic layout";

	// The edit side takes in 8 more units than its column before the share is worked out. Its part
	// of both widths must be 0.52, give or take 0.01.
	const double Edit = FindInPane("Zellvane.DetailsEditColumn")->GetCachedGeometry().GetLocalSize().X + 8.0;
	const double Info = FindInPane("Zellvane.DetailsInfoColumn")->GetCachedGeometry().GetLocalSize().X;
	EXPECT_NEAR(Edit / (Edit + Info), 0.52, 0.01);
}

TEST_F(FZellvaneDetailsTest, TheDockedLayoutEditsTheCategoryOnlyThroughTheComboShowingTheStoredPath)
{
	// The category is stored with a backslash; the pane and the pending field must both show it
	// with a forward slash.
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.Category = TEXT("Nature\\Rocks"); });
	OpenPanel(true);
	Select(Rock);
	Driver->Frame(1);
	EXPECT_FALSE(FindInPane("Zellvane.DetailsCategoryBox").IsValid());
	const TSharedPtr<SWidget> Combo = FindInPane("Zellvane.DetailsCategoryCombo");
	ASSERT_TRUE(Combo.IsValid());
	EXPECT_GT(Combo->GetCachedGeometry().GetLocalSize().X, 100.0);
	EXPECT_TRUE(PaneShows(TEXT("Nature/Rocks"))) << "the stored category, normalised";
	EXPECT_EQ(Panel->PendingCategory, TEXT("Nature/Rocks"));
}

TEST_F(FZellvaneDetailsTest, EnterInTheNameBoxAppliesEveryPendingEditWhileLeavingTheBoxOnlyKeepsTheName)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.Tags = {TEXT("stone")}; });
	OpenPanel(false);
	Select(Rock);
	// Sets the pending fields directly, as if the boxes had been typed in, so that one Enter has
	// several edits to apply.
	Panel->PendingTags = TEXT(" granite , , grey ");
	Panel->PendingNotes = TEXT("  heavy ");
	// Losing the focus stores the name as pending and leaves the entry alone.
	Panel->OnDetailsNameCommitted(FText::FromString(TEXT("Boulder")), ETextCommit::OnUserMovedFocus);
	EXPECT_EQ(Panel->PendingName, TEXT("Boulder"));
	EXPECT_EQ(Rock->DisplayName, TEXT("Rock")) << "nothing applied";

	// Enter applies everything: the tags are split at commas, trimmed and freed of blanks, so two
	// remain, while the notes keep their spaces. The category was not edited and stays Props.
	Panel->OnDetailsNameCommitted(FText::FromString(TEXT("Boulder")), ETextCommit::OnEnter);
	EXPECT_EQ(Rock->DisplayName, TEXT("Boulder"));
	EXPECT_EQ(StoredTags(Rock), TArray<FString>({TEXT("granite"), TEXT("grey")}));
	EXPECT_EQ(StoredDescription(Rock), TEXT("  heavy ")) << "notes as typed";
	EXPECT_EQ(Rock->Category, TEXT("Props"));
}

TEST_F(FZellvaneDetailsTest, ApplyClearsTagsWithAnEmptyFieldAndIgnoresACaseOnlyRename)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.Tags = {TEXT("stone"), TEXT("grey")}; });
	OpenPanel(true);
	Select(Rock);
	// An empty field means no tags, not an unchanged list. The name differs from Rock only in
	// case, so it is not applied though the tags are.
	Panel->PendingTags = FString();
	Panel->PendingName = TEXT("ROCK");
	Panel->OnApplyDetailsClicked();
	EXPECT_TRUE(StoredTags(Rock).IsEmpty());
	EXPECT_EQ(Rock->DisplayName, TEXT("Rock"));
	EXPECT_TRUE(PaneShows(TEXT("（暂无标签）"))) << "the pane is rebuilt";
}

TEST_F(FZellvaneDetailsTest, ApplyWithoutAFocusedEntryOnlyAsksForOne)
{
	OpenPanel(true);
	Panel->OnApplyDetailsClicked();
	// Counts only this text, since other notifications may be up as well; the request must come
	// exactly once.
	int32 Asked = 0;
	for (const TSharedRef<SNotificationItem>& Note : Driver->GetNotifications())
	{
		Asked += Note->GetText().ToString() == TEXT("请先在素材墙里选一个素材") ? 1 : 0;
	}
	EXPECT_EQ(Asked, 1);
}

TEST_F(FZellvaneDetailsTest, ANestedCategoryStaysOnEnterAndOnPickingItAndMovesOnlyToAPickedOne)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.Category = TEXT("Nature/Rocks"); });
	OpenPanel(true);
	Select(Rock);
	// Enter applies the pending category too, so a nested path must come through whole and not as
	// its last part.
	Panel->OnDetailsNameCommitted(FText::FromString(TEXT("Rock")), ETextCommit::OnEnter);
	EXPECT_EQ(Rock->Category, TEXT("Nature/Rocks")) << "Enter in the name box";
	Panel->OnDetailsCategoryPicked(MakeShared<FString>(TEXT("nature/rocks")), ESelectInfo::OnMouseClick);
	EXPECT_EQ(Rock->Category, TEXT("Nature/Rocks")) << "its own category, in another case";
	// Slate passes Direct when code sets the selection. If that counted as a pick, a refresh of
	// the combo could move the entry.
	Panel->OnDetailsCategoryPicked(MakeShared<FString>(TEXT("A/B")), ESelectInfo::Direct);
	EXPECT_EQ(Rock->Category, TEXT("Nature/Rocks")) << "the panel's own selection is not a pick";
	Panel->OnDetailsCategoryPicked(MakeShared<FString>(TEXT("A/B")), ESelectInfo::OnMouseClick);
	EXPECT_EQ(Rock->Category, TEXT("A/B"));
	// The move takes the folder along on disk: entry.json lies in the entry's new folder, whose
	// path contains the category.
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(FZellvaneManager::Get().GetEntryFolder(*Rock), TEXT("entry.json"))));
	EXPECT_TRUE(FZellvaneManager::Get().GetEntryFolder(*Rock).Contains(TEXT("/A/B/")));
	EXPECT_TRUE(PaneShows(TEXT("A/B")));
}

TEST_F(FZellvaneDetailsTest, TheClassicCategoryBoxAppliesANormalisedPathOnEnter)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry& Entry) { Entry.Category = TEXT("Nature/Rocks"); });
	OpenPanel(false);
	Select(Rock);
	EXPECT_EQ(StaticCastSharedPtr<SEditableTextBox>(FindInPane("Zellvane.DetailsCategoryBox"))->GetText().ToString(), TEXT("Nature/Rocks"));
	// The text holds one backslash and outer blanks. It is normalised when the focus leaves the
	// box, but the entry moves only on Enter.
	Panel->OnDetailsCategoryCommitted(FText::FromString(TEXT(" Stones\\Small ")), ETextCommit::OnUserMovedFocus);
	EXPECT_EQ(Panel->PendingCategory, TEXT("Stones/Small"));
	EXPECT_EQ(Rock->Category, TEXT("Nature/Rocks"));
	Panel->OnDetailsCategoryCommitted(FText::FromString(TEXT(" Stones\\Small ")), ETextCommit::OnEnter);
	EXPECT_EQ(Rock->Category, TEXT("Stones/Small"));
}

TEST_F(FZellvaneDetailsTest, CategoryOptionsFollowTheTreeWithoutTheAllNodeOrRepeats)
{
	OpenPanel(true);
	// The node marked as the all node is skipped together with its child, so Hidden must not turn
	// up among the options.
	FZellvaneCategoryItemPtr All = MakeOptionTreeNode(TEXT("全部"), TEXT("全部"), {MakeOptionTreeNode(TEXT("Hidden"), TEXT("Hidden"))});
	All->bIsAll = true;
	// The roots cover a nested path, a node listed by its display name, a second A, a null item
	// and a node without a display name.
	Panel->CategoryRootItems = {All, MakeOptionTreeNode(TEXT("A"), TEXT("A"), {MakeOptionTreeNode(TEXT("A/B"), TEXT("B"))}), MakeOptionTreeNode(TEXT("Uncategorized"), TEXT("未分类")),
		MakeOptionTreeNode(TEXT("A"), TEXT("A")), nullptr, MakeOptionTreeNode(TEXT("C"), FString())};
	// A parent comes before its children. Uncategorized appears under its display name, C falls
	// back on its path, and the null item and the second A are dropped.
	EXPECT_EQ(Panel->CollectCategoryPaths(), TArray<FString>({TEXT("A"), TEXT("A/B"), TEXT("未分类"), TEXT("C")}));
	Panel->RebuildCategoryOptions();
	ASSERT_EQ(Panel->CategoryOptions.Num(), 4);
	EXPECT_EQ(*Panel->CategoryOptions[1], TEXT("A/B"));

	// A row shows the last part of the path and keeps the whole path as its tool tip. A/ has
	// nothing after its slash, so the full text is shown.
	struct FCase
	{
		const TCHAR* Option;
		const TCHAR* Shown;
	} const Cases[] = {{TEXT("A/B"), TEXT("B")}, {TEXT("A"), TEXT("A")}, {TEXT("A/"), TEXT("A/")}};
	for (const FCase& Case : Cases)
	{
		const TSharedRef<STextBlock> Row = StaticCastSharedRef<STextBlock>(Panel->MakeCategoryOptionWidget(MakeShared<FString>(Case.Option)));
		EXPECT_EQ(Row->GetText().ToString(), Case.Shown);
		EXPECT_EQ(ToolTipOf(Row), Case.Option);
	}
	// A null option gives an empty row for both combos.
	EXPECT_TRUE(StaticCastSharedRef<STextBlock>(Panel->MakeCategoryOptionWidget(nullptr))->GetText().IsEmpty());
	EXPECT_TRUE(StaticCastSharedRef<STextBlock>(Panel->MakeTagOptionWidget(nullptr))->GetText().IsEmpty());
	EXPECT_EQ(StaticCastSharedRef<STextBlock>(Panel->MakeTagOptionWidget(MakeShared<FString>(TEXT("wood"))))->GetText().ToString(), TEXT("wood"));
}

TEST_F(FZellvaneDetailsTest, OpeningTheCategoryComboListsTheCurrentTreeAndAPickMovesTheEntry)
{
	const FZellvaneEntryPtr Rock = AddEntryWith(TEXT("Rock"), RockId, [](FZellvaneEntry&) {});
	AddEntryWith(TEXT("Tree"), TreeId, [](FZellvaneEntry& Entry) { Entry.Category = TEXT("Nature/Trees"); });
	OpenPanel(true);
	// Rebuilds the tree from the library, so that Nature/Trees, which comes from the second entry,
	// is in it before the combo opens.
	Panel->RefreshFromLibrary();
	Select(Rock);
	const TSharedPtr<SWidget> Combo = FindInPane("Zellvane.DetailsCategoryCombo");
	ASSERT_TRUE(Driver->Click(Combo));
	Driver->Frame(1);
	EXPECT_TRUE(Panel->CollectCategoryPaths().Contains(TEXT("Nature/Trees")));
	// Opening the combo refills the options, so their number must match the paths collected from
	// the tree now.
	EXPECT_EQ(Panel->CategoryOptions.Num(), Panel->CollectCategoryPaths().Num());
	// The option row, not the drawer's tree row of the same name: its tool tip is the whole path.
	TSharedPtr<SWidget> Trees;
	for (const TSharedRef<SWidget>& Widget : Driver->GetAllWidgets())
	{
		// Text and tool tip must both match, and the first such widget is kept.
		if (!Trees.IsValid() && FSlateTestDriver::GetWidgetText(Widget) == TEXT("Trees") && ToolTipOf(Widget) == TEXT("Nature/Trees"))
		{
			Trees = Widget;
		}
	}
	ASSERT_TRUE(Trees.IsValid()) << "the list shows the leaf of Nature/Trees";
	ASSERT_TRUE(Driver->Click(Trees));
	Driver->Frame(1);
	// The click on the row arrives as a user's pick, so the entry moves without Enter or the apply
	// action.
	EXPECT_EQ(Rock->Category, TEXT("Nature/Trees"));
}
