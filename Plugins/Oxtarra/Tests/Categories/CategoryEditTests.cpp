/*
 * Drives the category operations of the browser panel against real folders in a temporary library:
 * create, rename, delete and the sweep of empty folders. A test usually adds entries or folders,
 * calls Reload so the panel sees them, queues the answer to the coming prompt or question, and
 * then runs the operation. Results are read from three sides: entry.json files on disk, the
 * panel's own records, and the notifications posted since the last look. Injected file faults show
 * what happens to entries when a folder cannot be made, moved or deleted.
 */
#include "CategoryEditTestSupport.h"

#include "Testing/FaultInjectingPlatformFile.h"

namespace
{
	// One call of CreateCategory with the typed text, and the single notification it must post.
	struct FCreateCase
	{
		const char* What;
		const TCHAR* Typed;
		const TCHAR* ExpectedNote;
		// Relative to the categories root; null when nothing may be made.
		const TCHAR* ExpectedFolder;
	};
}

TEST_F(FCategoryEditTest, CreateMakesTheFoldersAndSelectsTheNewCategory)
{
	// The spaces around the path are trimmed, and the missing parent "Trees" is made along with
	// the child.
	Panel->CreateCategory(TEXT("  Trees/Pines "));
	EXPECT_TRUE(Exists(TEXT("Trees/Pines")));
	EXPECT_EQ(Selected(), TEXT("Trees/Pines"));
	EXPECT_TRUE(Panel->CategoryTree->GetSelectedItems().Num() == 1 && Panel->CategoryTree->GetSelectedItems()[0]->FullPath == TEXT("Trees/Pines"))
		<< "the tree shows the new category selected";
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("已新建分类\"Trees/Pines\" —— 从内容浏览器把素材拖到这个面板上即可放进来")});
}

TEST_F(FCategoryEditTest, CreateRefusesOrCleansAsTheRulesSay)
{
	MakeFolder(TEXT("Trees"));
	MakeFolder(TEXT("Walls/Walls"));
	// The cases share one library and run in order, so folders made by one are there for the next.
	// "Props/Props" is refused for its name because neither folder exists yet, while "Walls/Walls"
	// exists and so gets the other message: existence is tested first. A blank segment turns into
	// "Asset". A backslash does not separate levels; it becomes "_" inside the name.
	const FCreateCase Cases[] = {
		{"same as parent", TEXT("Props/Props"), TEXT("子分类不能与父级同名（“Props/Props”）"), nullptr},
		{"same as parent, deeper", TEXT("Props/Rocks/Rocks"), TEXT("子分类不能与父级同名（“Props/Rocks/Rocks”）"), nullptr},
		{"same name two levels apart", TEXT("Props/Rocks/Props"), TEXT("已新建分类\"Props/Rocks/Props\" —— 从内容浏览器把素材拖到这个面板上即可放进来"), TEXT("Props/Rocks/Props")},
		{"existing folder before the same-name test", TEXT("Walls/Walls"), TEXT("分类“Walls/Walls”已存在"), nullptr},
		{"blank segment", TEXT("A/ /B"), TEXT("已新建分类\"A/Asset/B\" —— 从内容浏览器把素材拖到这个面板上即可放进来"), TEXT("A/Asset/B")},
		{"backslash inside one segment", TEXT("C\\D"), TEXT("已新建分类\"C_D\" —— 从内容浏览器把素材拖到这个面板上即可放进来"), TEXT("C_D")},
		{"Uncategorized in other case", TEXT("Props/uncategorized"), TEXT("“未分类”是独立分类：不能作为父级或子级"), nullptr},
		{"the default category", TEXT("未分类/Rocks"), TEXT("“未分类”是独立分类：不能作为父级或子级"), nullptr},
		{"existing folder in other letter case", TEXT("trees"), TEXT("分类“trees”已存在"), nullptr},
	};
	for (const FCreateCase& Case : Cases)
	{
		// Put back before each case, so a refusal that moved the selection would be noticed, and
		// so the previous case's new category is not left selected.
		Panel->FilterState.SelectedCategory = TEXT("__ALL__");
		Panel->CreateCategory(Case.Typed);
		EXPECT_EQ(TakeNotes(), TArray<FString>{Case.ExpectedNote}) << Case.What;
		if (Case.ExpectedFolder != nullptr)
		{
			EXPECT_TRUE(Exists(Case.ExpectedFolder)) << Case.What;
		}
		else
		{
			EXPECT_EQ(Selected(), TEXT("__ALL__")) << Case.What;
		}
	}
	EXPECT_FALSE(Exists(TEXT("Props/Props")));
	EXPECT_FALSE(Exists(TEXT("Props/Rocks/Rocks")));
	// Tells something only on a file system that distinguishes letter case; elsewhere "trees"
	// would find the existing Trees.
	EXPECT_FALSE(Exists(TEXT("trees"))) << "no second folder beside Trees";
	EXPECT_FALSE(Exists(TEXT("Props/uncategorized")));
	EXPECT_FALSE(Exists(TEXT("未分类")));
	// A path of nothing but spaces and a separator counts as no input, unlike a blank segment
	// between two names.
	Panel->CreateCategory(TEXT("  /  "));
	EXPECT_TRUE(TakeNotes().IsEmpty()) << "nothing typed: silent";
}

TEST_F(FCategoryEditTest, CreateThatCannotMakeTheFolderWarnsAndKeepsTheSelection)
{
	Panel->FilterState.SelectedCategory = TEXT("__ALL__");
	{
		// The inner block ends the fault before the checks, so they look at the real disk.
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::CreateDirectory);
		Panel->CreateCategory(TEXT("Trees/Pines"));
	}
	EXPECT_FALSE(Exists(TEXT("Trees")));
	EXPECT_EQ(Selected(), TEXT("__ALL__"));
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("无法新建分类文件夹：Trees/Pines")});
}

TEST_F(FCategoryEditTest, RenameMovesTheCategoryBelowItsParent)
{
	AddEntries(TEXT("Trees/Pines"), 2);
	AddEntries(TEXT("Trees/Pines/Dwarf"), 1);
	// Entries are written straight to disk, so the panel knows them only after this. It also marks
	// earlier notifications as read.
	Reload();
	// Has to be set before the call, because the prompt is modal and is answered while
	// RenameCategory is still running.
	AnswerPromptWith(TEXT("Firs"));
	Panel->RenameCategory(TEXT("Trees/Pines"));
	EXPECT_EQ(PromptTitle, TEXT("重命名分类"));
	EXPECT_EQ(PromptBoxText, TEXT("Pines")) << "the parent is fixed in front of the box";
	EXPECT_EQ(EntryCategories(), TEXT("Item0=Trees/Firs Item1=Trees/Firs Item2=Trees/Firs/Dwarf"));
	// One path is listed per entry, so a category with two entries appears twice.
	EXPECT_EQ(EntryFolders(), TEXT("Trees/Firs Trees/Firs Trees/Firs/Dwarf"));
	EXPECT_FALSE(Exists(TEXT("Trees/Pines")));
	EXPECT_EQ(Selected(), TEXT("Trees/Firs"));
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("分类已重命名: Trees/Pines -> Trees/Firs")});

	// A name with "/" (taken by OK) moves the category further below the parent.
	AnswerPromptWith(TEXT("Conifers/Firs"));
	// The typed path is taken relative to the parent: "Conifers/Firs" below "Trees" gives
	// "Trees/Conifers/Firs", and the Dwarf child moves along.
	Panel->RenameCategory(TEXT("Trees/Firs"));
	EXPECT_EQ(EntryFolders(), TEXT("Trees/Conifers/Firs Trees/Conifers/Firs Trees/Conifers/Firs/Dwarf"));
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("分类已重命名: Trees/Firs -> Trees/Conifers/Firs")});
}

TEST_F(FCategoryEditTest, RenameRefusals)
{
	AddEntries(TEXT("Trees/Pines"), 1);
	MakeFolder(TEXT("Trees/Firs"));
	MakeFolder(TEXT("Trees/oaks"));
	Reload();
	// One rename attempt: the category, the text typed into the prompt and the refusal expected.
	struct FRenameCase
	{
		const char* What;
		const TCHAR* Old;
		const TCHAR* Typed;
		const TCHAR* ExpectedNote;
	};
	// Typed names are joined to the parent "Trees" before they are judged, so "Pines/Old" means
	// "Trees/Pines/Old", a place inside the category being moved. A change of letter case alone is
	// not accepted as a new name. An existing folder is found whatever its case: "Oaks" collides
	// with "oaks".
	const FRenameCase Cases[] = {
		{"other letter case only", TEXT("Trees/Pines"), TEXT("PINES"), TEXT("分类名称不能为空 —— 名称保持不变")},
		{"existing target", TEXT("Trees/Pines"), TEXT("Firs"), TEXT("分类“Trees/Firs”已存在 —— 未做任何修改")},
		{"existing target in other letter case", TEXT("Trees/Pines"), TEXT("Oaks"), TEXT("分类“Trees/Oaks”已存在 —— 未做任何修改")},
		{"into itself", TEXT("Trees/Pines"), TEXT("Pines/Old"), TEXT("Cannot move \"Trees/Pines\" into itself (\"Trees/Pines/Old\"). Pick a path outside it.")},
		{"uncategorized target", TEXT("Trees/Pines"), TEXT("Uncategorized"), TEXT("“未分类”是独立分类：不能作为父级或子级")},
		{"uncategorized source", TEXT("未分类"), TEXT("Other"), TEXT("“未分类”是独立分类，不能重命名")},
	};
	for (const FRenameCase& Case : Cases)
	{
		AnswerPromptWith(Case.Typed);
		Panel->RenameCategory(Case.Old);
		EXPECT_EQ(TakeNotes(), TArray<FString>{Case.ExpectedNote}) << Case.What;
		// The single entry must stay where it was after each refusal, which also gives the next
		// case the same start.
		EXPECT_EQ(EntryFolders(), TEXT("Trees/Pines")) << Case.What;
	}
}

TEST_F(FCategoryEditTest, RenameWhoseEntriesCannotMoveWarnsAndLeavesThemInPlace)
{
	AddEntries(TEXT("Trees/Pines"), 2);
	Reload();
	AnswerPromptWith(TEXT("Firs"));
	{
		FFaultInjectingPlatformFile Faults;
		// With no move succeeding, both entries must keep their category in the records as well as
		// on disk, and no empty target folder may remain.
		Faults.FailAll(EFileFault::Move);
		Panel->RenameCategory(TEXT("Trees/Pines"));
	}
	EXPECT_EQ(EntryCategories(), TEXT("Item0=Trees/Pines Item1=Trees/Pines"));
	EXPECT_EQ(EntryFolders(), TEXT("Trees/Pines Trees/Pines")) << "the old folder stays with the entries its records name";
	EXPECT_FALSE(Exists(TEXT("Trees/Firs")));
	const TArray<FString> Notes = TakeNotes();
	EXPECT_TRUE(Notes.Contains(TEXT("2 entr(y/ies) could not be moved to \"Trees/Firs\" and were kept in their original category.")));
	EXPECT_FALSE(Notes.Contains(TEXT("分类已重命名: Trees/Pines -> Trees/Firs")));
	EXPECT_NE(Selected(), TEXT("Trees/Firs"));

	AnswerPromptWith(TEXT("Firs"));
	{
		FFaultInjectingPlatformFile Faults;
		// Only the first move fails, so the two entries are split: one stays in Pines and the
		// other arrives in Firs. One stuck entry does not stop or undo the rest.
		Faults.FailNth(EFileFault::Move, 1);
		Panel->RenameCategory(TEXT("Trees/Pines"));
	}
	EXPECT_EQ(EntryFolders(), TEXT("Trees/Firs Trees/Pines"));
	EXPECT_TRUE(TakeNotes().Contains(TEXT("1 entr(y/ies) could not be moved to \"Trees/Firs\" and were kept in their original category.")));
}

TEST_F(FCategoryEditTest, DeleteMovesTheWholeSubtreeIntoTheDefaultCategory)
{
	AddEntries(TEXT("Props"), 3);
	AddEntries(TEXT("Props/Rocks"), 2);
	AddEntries(TEXT("Props/Trees/Oak"), 1);
	AddEntries(TEXT("Env"), 1);
	// An empty child folder, there to show that it disappears with the category although it has no
	// entry to move.
	MakeFolder(TEXT("Props/Empty"));
	Reload();
	// Queued before the call, because the question is asked and answered inside DeleteCategory.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Panel->DeleteCategory(TEXT("Props"));
	const TArray<FRecordedMessageDialog> Questions = FMessageDialogTestHooks::GetQuestions();
	ASSERT_EQ(Questions.Num(), 1);
	// 6 is the sum over the whole subtree, 3 + 2 + 1. The question speaks of 2 child trees
	// although Props has three child folders, one of which holds no entry.
	EXPECT_EQ(Questions[0].Message.ToString(),
		TEXT("删除分类“Props”及其 2 棵子分类树？\n\n其中 6 条素材将移到“未分类”。\n素材文件不会被删除，子分类结构会被移除。\n工程里的资产不受影响。"));
	// The subtree is flattened: an entry from Props/Trees/Oak lands directly in the default
	// category, not in a copy of its old path. Env is untouched.
	EXPECT_EQ(EntryFolders(), TEXT("Env 未分类 未分类 未分类 未分类 未分类 未分类"));
	EXPECT_FALSE(Exists(TEXT("Props")));
	EXPECT_TRUE(Log.Contains(TEXT("category deleted: Props -> 未分类 (6 entr(y/ies) moved)")));
	EXPECT_EQ(Selected(), TEXT("__ALL__"));
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("分类“Props”及子分类已删除 —— 6 条素材已移到“未分类”（素材文件保留；工程资产未动）")});
}

TEST_F(FCategoryEditTest, DeleteThatCannotMoveAnEntryKeepsItsFolder)
{
	AddEntries(TEXT("Props"), 2);
	Reload();
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	{
		FFaultInjectingPlatformFile Faults;
		Faults.FailNth(EFileFault::Move, 1);
		Panel->DeleteCategory(TEXT("Props"));
	}
	EXPECT_EQ(EntryFolders(), TEXT("Props 未分类"));
	EXPECT_TRUE(Log.Contains(TEXT("category delete: 1 of 2 entr(y/ies) FAILED to move - they are kept in place")));
	// The two files are the stuck entry's entry.json and its .uasset. Their presence is what keeps
	// the folder from being deleted.
	EXPECT_TRUE(Log.Contains(TEXT("category folder NOT deleted (it still has 2 file(s) not claimed by any entry): ")));
	// Both notifications are posted, the warning for the entry left behind and the report for the
	// one that moved.
	const TArray<FString> Notes = TakeNotes();
	EXPECT_TRUE(Notes.Contains(TEXT("1 entr(y/ies) could not be moved to \"未分类\" and were kept in their original category.")));
	EXPECT_TRUE(Notes.Contains(TEXT("分类“Props”及子分类已删除 —— 1 条素材已移到“未分类”（素材文件保留；工程资产未动）")));
}

TEST_F(FCategoryEditTest, DeleteKeepsTheParentAndRefusesTheDefaultAndANo)
{
	AddEntries(TEXT("A/B"), 1);
	Reload();
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	Panel->DeleteCategory(TEXT("A/B"));
	EXPECT_EQ(EntryFolders(), TEXT("A/B")) << "any answer but Yes changes nothing";
	EXPECT_TRUE(TakeNotes().IsEmpty());

	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Panel->DeleteCategory(TEXT("A/B"));
	EXPECT_FALSE(Exists(TEXT("A/B")));
	EXPECT_TRUE(Exists(TEXT("A"))) << "the parent stays (or is made again)";

	// No answer is queued because the refusal comes before any question; the count of 2 belongs to
	// the two calls above.
	Panel->DeleteCategory(TEXT("未分类"));
	EXPECT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 2) << "the default category asks nothing";
	// The successful delete above posted a notification too, so just the last one is compared.
	EXPECT_EQ(TakeNotes().Last(), TEXT("“未分类”是独立分类，不能删除"));
}

TEST_F(FCategoryEditTest, SweepRemovesEmptyFoldersButNothingHoldingAFileOrAnEntry)
{
	AddEntries(TEXT("Kept"), 1);
	MakeFolder(TEXT("E1/E2/E3"));
	MakeFolder(TEXT("Kept/Empty"));
	MakeFolder(TEXT("_Private"));
	WriteText(Folder(TEXT("Notes/readme.txt")), TEXT("x"));
	Reload();
	// E1 with its nested E2 and E3 counts once, and Kept/Empty makes two. _Private is left alone
	// although it is empty, and Notes is kept by a file that belongs to no entry.
	EXPECT_EQ(SZellvaneBrowser::SweepEmptyCategoryFolders(AssetsDir()), 2);
	EXPECT_FALSE(Exists(TEXT("E1")));
	EXPECT_FALSE(Exists(TEXT("Kept/Empty")));
	EXPECT_TRUE(Exists(TEXT("_Private")));
	EXPECT_TRUE(Exists(TEXT("Notes")));
	EXPECT_EQ(EntryFolders(), TEXT("Kept"));
	EXPECT_TRUE(Exists(TEXT(""))) << "the categories root stays";

	MakeFolder(TEXT("Stuck"));
	// Stays active to the end of the test, so the sweep below finds Stuck but cannot delete it.
	FFaultInjectingPlatformFile Faults;
	Faults.FailAll(EFileFault::DeleteDirectory);
	EXPECT_EQ(SZellvaneBrowser::SweepEmptyCategoryFolders(AssetsDir()), 0) << "a folder that cannot be deleted is not counted";
}

TEST_F(FCategoryEditTest, CleanAsksSweepsAndReports)
{
	MakeFolder(TEXT("E1/E2"));
	MakeFolder(TEXT("F1"));
	Reload();
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	Panel->CleanEmptyCategories();
	EXPECT_TRUE(Exists(TEXT("F1")));
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Panel->CleanEmptyCategories();
	const TArray<FRecordedMessageDialog> Questions = FMessageDialogTestHooks::GetQuestions();
	ASSERT_EQ(Questions.Num(), 2);
	// The second question is the one answered with Yes. E1 with its child and F1 make the 2
	// folders it names.
	EXPECT_EQ(Questions[1].Message.ToString(), TEXT("Delete 2 empty category folder(s)?\n\nThey contain no files at all (leftovers from rename / move / delete). "
													"Anything containing a file or an entry is kept."));
	EXPECT_FALSE(Exists(TEXT("E1")));
	EXPECT_FALSE(Exists(TEXT("F1")));
	EXPECT_TRUE(Log.Contains(TEXT("[diag] clean empty categories: removed 2 folder(s) (found 2)")));
	// Covers both calls since Reload, so it also shows that answering No posts nothing.
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("Removed 2 empty category folder(s)")});

	Panel->CleanEmptyCategories();
	EXPECT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 2) << "nothing found: no question";
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("没有需要清理的空分类")});
}

TEST_F(FCategoryEditTest, StandaloneRuleLooksAtEverySegment)
{
	// A segment counts when it equals "Uncategorized" in any letter case or the default category's
	// name. It has to match whole, so a longer name that merely begins with it is allowed.
	EXPECT_TRUE(SZellvaneBrowser::PathHasUncategorizedSegment(TEXT("Props/UNCATEGORIZED")));
	EXPECT_TRUE(SZellvaneBrowser::PathHasUncategorizedSegment(TEXT("未分类/Rocks")));
	EXPECT_FALSE(SZellvaneBrowser::PathHasUncategorizedSegment(TEXT("Props/Rocks")));
	EXPECT_FALSE(SZellvaneBrowser::PathHasUncategorizedSegment(TEXT("Props/未分类x")));
	// Changes the shared settings; SetUp restores the default category before each test.
	FZellvaneSettings::Get().DefaultCategory = TEXT("Misc/Unsorted");
	EXPECT_FALSE(SZellvaneBrowser::PathHasUncategorizedSegment(TEXT("Misc/Unsorted"))) << "a default with \"/\" never equals one segment";
	EXPECT_TRUE(SZellvaneBrowser::PathHasUncategorizedSegment(TEXT("Misc/Uncategorized")));
}

TEST_F(FCategoryEditTest, MenuWithoutACategoryOffersOnlyCreateAndClean)
{
	MakeFolder(TEXT("Empty"));
	Reload();
	// The menu is built for the selected category, so the selection has to be empty to get the
	// short form.
	Panel->CategoryTree->ClearSelection();
	const TSharedPtr<SWidget> Menu = Panel->OnCategoryContextMenuOpening();
	ASSERT_TRUE(Menu.IsValid());
	// The menu's texts can be searched only while it is shown in a window of the driver.
	const TSharedRef<SWindow> MenuWindow = Driver->OpenWindow(Menu.ToSharedRef(), FVector2D(300.0, 200.0), FText::FromString(TEXT("Menu")));
	TArray<FString> Texts = TextsInWindow(MenuWindow);
	// The title bar shows the window title.
	Texts.Remove(TEXT("Menu"));
	// The 1 in the last item is the number of empty folders found, here just "Empty".
	EXPECT_EQ(Texts, (TArray<FString>{TEXT("分类"), TEXT("新建分类…"), TEXT("清理空分类（1）")}));
}

TEST_F(FCategoryEditTest, NewCategoryButtonPrefixesTheSelectedLeaf)
{
	// Only the last segment of the selection goes in front of the typed name: "Trees/Pines" and
	// "Cones" give "Pines/Cones" directly below the categories root.
	Panel->FilterState.SelectedCategory = TEXT("Trees/Pines");
	AnswerPromptWith(TEXT("Cones"));
	EXPECT_TRUE(Panel->OnNewCategoryClicked().IsEventHandled());
	EXPECT_EQ(PromptTitle, TEXT("新建分类(用 / 分层, 例如 Trees/Pines)"));
	EXPECT_TRUE(Exists(TEXT("Pines/Cones")));
}
