// Category editing from the tree's context menu: create, rename (a move typed relative to the parent), delete and
// the removal of empty category folders. A category is both a folder below the categories root and the Category
// field of the entries filed under it; entries change only through the manager, folders through the file manager.
#include "SZellvaneBrowser.h"
#include "SZellvaneNameDialog.h"
#include "ZellvaneCategoryFolders.h"
#include "ZellvaneCategoryModel.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneLog.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneSettings.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/MessageDialog.h"
#include "Misc/Paths.h"
#include "Styling/AppStyle.h"
#include "Widgets/Views/STreeView.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	void Notify(const FText& Text) { ZellvaneNotify::Post(Text, 5.0f, SNotificationItem::CS_None); }

	// Both paths are cleaned before the comparison, so differences that cleaning removes do not
	// matter; entries in the category itself count as inside.
	bool IsInsideCategory(const FZellvaneEntry& Entry, const FString& Category)
	{
		return ZellvaneCategoryModel::IsSameOrBelowCategory(ZellvaneCategoryFolders::CleanStoredCategory(Entry), ZellvaneCategoryFolders::CleanCategoryPath(Category));
	}

	// The part of the path before its last "/"; empty for a top-level path.
	FString ParentOf(const FString& Path)
	{
		// "Props/Trees/Pines" gives "Props/Trees"; "Props" has no slash and gives an empty string.
		int32 Slash = INDEX_NONE;
		return Path.FindLastChar('/', Slash) ? Path.Left(Slash) : FString();
	}

	// Split at "/" only, empty pieces dropped, each piece cleaned for a folder name (a blank piece becomes "Asset";
	// a backslash stays inside its piece and is cleaned to "_").
	TArray<FString> CleanTypedSegments(const FString& Path)
	{
		TArray<FString> Pieces;
		Path.ParseIntoArray(Pieces, TEXT("/"), true);
		for (FString& Piece : Pieces)
		{
			Piece = ZellvanePaths::SanitizePathSegment(Piece);
		}
		return Pieces;
	}

	// Counts files at every depth and leaves folders out. The visitor returns true to keep the
	// walk going; stopping early would give DeleteCategory too low a count, and it deletes a
	// folder on a count of zero.
	int32 CountFilesBelow(const FString& Folder)
	{
		int32 Files = 0;
		FPlatformFileManager::Get().GetPlatformFile().IterateDirectoryRecursively(*Folder, [&Files](const TCHAR*, bool bIsDirectory) {
			Files += bIsDirectory ? 0 : 1;
			return true;
		});
		return Files;
	}

	// The number of distinct first-level child names below the category among the entries' stored categories.
	int32 CountChildCategoriesWithEntries(const TArray<FZellvaneEntryPtr>& Entries, const FString& Category)
	{
		// The added "/" keeps "Props2/Oak" from passing as a child of "Props". Entries filed
		// directly in the category do not match either.
		const FString Prefix = ZellvaneCategoryFolders::CleanCategoryPath(Category) + TEXT("/");
		TSet<FString> Children;
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			const FString Stored = Entry.IsValid() ? ZellvaneCategoryFolders::CleanStoredCategory(*Entry) : FString();
			if (Stored.StartsWith(Prefix, ESearchCase::IgnoreCase))
			{
				FString Child = Stored.Mid(Prefix.Len());
				int32 Slash = INDEX_NONE;
				if (Child.FindChar('/', Slash))
				{
					Child.LeftInline(Slash);
				}
				// For "Props", the stored paths "Props/Trees/Pines", "Props/Trees/Oaks" and
				// "Props/Rocks" add "Trees" twice and "Rocks" once, which makes 2. Children
				// without entries are not counted.
				Children.Add(Child);
			}
		}
		return Children.Num();
	}

	bool AskYesNo(const FText& Question) { return ZellvaneModalWait::Ask(EAppMsgType::YesNo, Question) == EAppReturnType::Yes; }
}

// Builds the menu for the selection at the moment of opening: the path is bound into the commands,
// so they act on that category even if the selection changes later. With no category or the
// all-entries row selected, only creating and cleaning are offered.
TSharedPtr<SWidget> SZellvaneBrowser::OnCategoryContextMenuOpening()
{
	FString Path;
	if (CategoryTree.IsValid())
	{
		const TArray<FZellvaneCategoryItemPtr> Selected = CategoryTree->GetSelectedItems();
		if (Selected.Num() > 0 && Selected[0].IsValid() && !Selected[0]->bIsAll)
		{
			Path = Selected[0]->FullPath;
		}
	}
	const FSlateIcon MenuIcon(FAppStyle::GetAppStyleSetName(), "Icons.Menu");
	FMenuBuilder Menu(true, nullptr);
	Menu.BeginSection("ZellvaneCategories", LOCTEXT("CategoryActions", "分类"));
	Menu.AddMenuEntry(LOCTEXT("NewSubCategory", "新建分类…"), LOCTEXT("NewSubCategoryTip", "新建一个分类。用 / 可以建子级，例如: 树木/松树"), MenuIcon,
		FUIAction(FExecuteAction::CreateSP(this, &SZellvaneBrowser::PromptNewCategory, Path.IsEmpty() ? FString() : Path + TEXT("/"))));
	if (!Path.IsEmpty())
	{
		Menu.AddMenuEntry(LOCTEXT("RenameCategory", "重命名 / 移动…"), LOCTEXT("RenameCategoryTip", "重命名这个分类, 或改成新路径来移动它(例如 Props/Trees)"),
			MenuIcon, FUIAction(FExecuteAction::CreateSP(this, &SZellvaneBrowser::RenameCategory, Path)));
		Menu.AddMenuEntry(LOCTEXT("DeleteCategory", "删除分类"),
			LOCTEXT("DeleteCategoryTip", "删除这个分类。里面的素材（含子分类）会移到「未分类」—— 文件在库目录里真的挪过去，库索引同步更新"),
			FSlateIcon(FZellvaneStyle::GetStyleSetName(), "Oxtarra.Delete"), FUIAction(FExecuteAction::CreateSP(this, &SZellvaneBrowser::DeleteCategory, Path)));
	}
	TArray<FString> Empty;
	// The scan runs at each opening, so the number shown is current; at 0 the command is disabled.
	// CleanEmptyCategories scans again for itself when it is run.
	const FString Root = GetCategoriesRootDir();
	if (!Root.IsEmpty())
	{
		ZellvanePaths::FindEmptyFoldersRecursive(Root, Empty);
	}
	const int32 Count = Empty.Num();
	Menu.AddMenuEntry(FText::Format(LOCTEXT("CleanEmptyCategoriesFmt", "清理空分类（{0}）"), FText::AsNumber(Count)),
		LOCTEXT("CleanEmptyCategoriesTip", "删除完全不含文件的分类文件夹（改名/移动/删除后的残留）。任何含文件或素材的分类都会保留"),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "Icons.Refresh"),
		FUIAction(FExecuteAction::CreateSP(this, &SZellvaneBrowser::CleanEmptyCategories), FCanExecuteAction::CreateLambda([Count]() { return Count > 0; })));
	Menu.EndSection();
	return Menu.MakeWidget();
}

FReply SZellvaneBrowser::OnNewCategoryClicked()
{
	const FString& Selected = FilterState.SelectedCategory;
	const bool bHasSelection = !Selected.IsEmpty() && Selected != TEXT("__ALL__");
	PromptNewCategory(bHasSelection ? GetCategoryLeafName(Selected) + TEXT("/") : FString());
	return FReply::Handled();
}

void SZellvaneBrowser::PromptNewCategory(FString Prefix)
{
	FString Answer;
	if (SZellvaneNameDialog::OpenModal(LOCTEXT("NewCategoryTitle", "新建分类(用 / 分层, 例如 Trees/Pines)"), Prefix, Answer, FText::GetEmpty(), Prefix, false))
	{
		CreateCategory(Answer);
	}
}

bool SZellvaneBrowser::PathHasUncategorizedSegment(const FString& Path)
{
	TArray<FString> Segments;
	Path.ParseIntoArray(Segments, TEXT("/"), true);
	// Looks at each segment and not just the first, so the reserved category is found as a parent,
	// as a child or standing alone.
	return Segments.ContainsByPredicate([](const FString& Segment) { return IsUncategorizedCategory(Segment); });
}

FString SZellvaneBrowser::GetCategoryFolder(const FString& CategoryPath) const
{
	const FString Root = GetCategoriesRootDir();
	// Without a categories root the result is empty, not a path relative to the working folder.
	return Root.IsEmpty() ? FString() : ZellvaneCategoryFolders::ResolveCategoryFolder(Root, CategoryPath);
}

// Turns typed text into a category by making its folder; no entry is touched. The tests run on the
// cleaned segments, since those name the folder, and they come before anything is made, so a
// refusal leaves disk and selection as they were.
void SZellvaneBrowser::CreateCategory(const FString& Path)
{
	const TArray<FString> Segments = CleanTypedSegments(Path.TrimStartAndEnd());
	if (Segments.Num() == 0 || GetCategoriesRootDir().IsEmpty())
	{
		return;
	}
	if (Segments.ContainsByPredicate([](const FString& Segment) { return IsUncategorizedCategory(Segment); }))
	{
		Notify(LOCTEXT("UncategorizedIsStandalone", "“未分类”是独立分类：不能作为父级或子级"));
		return;
	}
	const FString Clean = FString::Join(Segments, TEXT("/"));
	const FString Folder = GetCategoryFolder(Clean);
	if (FPaths::DirectoryExists(Folder))
	{
		Notify(FText::Format(LOCTEXT("CategoryExistsFmt", "分类“{0}”已存在"), FText::FromString(Clean)));
		return;
	}
	// Compares the last segment with its parent, ignoring case: "Props/Trees/trees" is refused,
	// "Trees/Props/Trees" passes.
	if (Segments.Num() >= 2 && Segments.Last().Equals(Segments[Segments.Num() - 2], ESearchCase::IgnoreCase))
	{
		Notify(FText::Format(LOCTEXT("CategorySameAsParentFmt", "子分类不能与父级同名（“{0}”）"), FText::FromString(Clean)));
		return;
	}
	// The selection and the message follow the disk: a folder that could not be made is no new category.
	if (!IFileManager::Get().MakeDirectory(*Folder, true) || !FPaths::DirectoryExists(Folder))
	{
		UE_LOG(LogOxtarra, Warning, TEXT("category create: could not make the folder %s"), *Folder);
		ZellvaneNotify::Warning(FText::Format(LOCTEXT("CategoryCreateFailedFmt", "无法新建分类文件夹：{0}"), FText::FromString(Clean)), 9.0f);
		return;
	}
	FilterState.SelectedCategory = Clean;
	RefreshFromLibrary();
	// The tree shows the new category selected; the selection keeps the path as typed.
	SelectCategoryInTree(Clean);
	FilterState.SelectedCategory = Clean;
	Notify(FText::Format(LOCTEXT("CategoryCreatedFmt", "已新建分类\"{0}\" —— 从内容浏览器把素材拖到这个面板上即可放进来"), FText::FromString(Clean)));
}

// Renames or moves in one step, since both just replace the old path by the typed one. The tests
// before ApplyCategoryMove refuse a new path without touching disk or entries; the move itself is
// left to that method.
void SZellvaneBrowser::RenameCategory(const FString& OldPath)
{
	if (OldPath.IsEmpty())
	{
		return;
	}
	if (PathHasUncategorizedSegment(OldPath))
	{
		Notify(LOCTEXT("UncategorizedNoRename", "“未分类”是独立分类，不能重命名"));
		return;
	}
	const FString Parent = ParentOf(OldPath);
	const FString Prefix = Parent.IsEmpty() ? FString() : Parent + TEXT("/");
	FString Answer;
	if (!SZellvaneNameDialog::OpenModal(LOCTEXT("RenameCategoryTitle", "重命名分类"), GetCategoryLeafName(OldPath), Answer, FText::GetEmpty(), Prefix, true))
	{
		return;
	}
	Answer.TrimStartAndEndInline();
	if (Answer.Equals(OldPath, ESearchCase::IgnoreCase))
	{
		Notify(LOCTEXT("RenameCategoryEmpty", "分类名称不能为空 —— 名称保持不变"));
		return;
	}
	const TArray<FString> Segments = CleanTypedSegments(Answer);
	if (Segments.Num() == 0)
	{
		Notify(LOCTEXT("RenameCategoryEmpty2", "分类名称不能为空 —— 名称保持不变"));
		return;
	}
	const FString NewPath = FString::Join(Segments, TEXT("/"));
	if (PathHasUncategorizedSegment(NewPath))
	{
		Notify(LOCTEXT("UncategorizedNoParent", "“未分类”是独立分类：不能作为父级或子级"));
		return;
	}
	// Compared after cleaning, because different text can clean to the same path: "Props//trees"
	// for "Props/Trees" ends here. Without this test the next one would find the category's own
	// folder and report the name as taken.
	if (NewPath.Equals(OldPath, ESearchCase::IgnoreCase))
	{
		return;
	}
	// A rename never merges: a folder of that path in any letter case is taken.
	if (FPaths::DirectoryExists(GetCategoryFolder(NewPath)))
	{
		Notify(FText::Format(LOCTEXT("RenameCategoryExistsFmt", "分类“{0}”已存在 —— 未做任何修改"), FText::FromString(NewPath)));
		return;
	}
	const FCategoryMoveOutcome Outcome = ApplyCategoryMove(OldPath, NewPath);
	// Success is announced only for a complete move; other outcomes get no message here.
	if (Outcome.FailedEntries == 0 && Outcome.Result == ECategoryMoveResult::Moved)
	{
		Notify(FText::Format(LOCTEXT("CategoryRenamedFmt", "分类已重命名: {0} -> {1}"), FText::FromString(OldPath), FText::FromString(NewPath)));
	}
}

// Moves the entries in the category and below it to the default category, then removes the folder
// tree if no file is left in it. The order matters: the folder can go only after the moves have
// taken the entries' files out.
void SZellvaneBrowser::DeleteCategory(const FString& Path)
{
	if (Path.IsEmpty())
	{
		return;
	}
	if (PathHasUncategorizedSegment(Path))
	{
		Notify(LOCTEXT("UncategorizedNoDelete", "“未分类”是独立分类，不能删除"));
		return;
	}
	// Gathered before the question, so the number the user agrees to is that of the entries the
	// loop below tries to move.
	TArray<FZellvaneEntryPtr> Inside = AllEntries.FilterByPredicate([&Path](const FZellvaneEntryPtr& Entry) {
		return Entry.IsValid() && IsInsideCategory(*Entry, Path);
	});
	const FString Target = FZellvaneSettings::Get().DefaultCategory;
	const FString TargetLeaf = GetCategoryLeafName(Target);
	const FText Question = FText::Format(LOCTEXT("DeleteCategoryConfirmFmt",
		"删除分类“{0}”及其 {3} 棵子分类树？\n\n其中 {1} 条素材将移到“{2}”。\n素材文件不会被删除，子分类结构会被移除。\n工程里的资产不受影响。"),
		FText::FromString(Path), FText::AsNumber(Inside.Num()), FText::FromString(TargetLeaf), FText::AsNumber(CountChildCategoriesWithEntries(AllEntries, Path)));
	if (!AskYesNo(Question))
	{
		return;
	}
	// Taken after the question, so an open dialog does not hold it, and kept to the end of the
	// method. A null lock ends the method before anything has been changed.
	const TUniquePtr<FZellvaneLibraryLock> Lock =
		FZellvaneLibraryLock::AcquireOrTell(FZellvaneManager::Get().GetLibraryRoot(), TEXT("Category delete"), GetCategoryFolder(Path));
	if (!Lock)
	{
		return;
	}
	int32 Moved = 0;
	{
		// The records the moves write reach the other editors' notes together.
		const ZellvaneChangeNotes::FBatch Notes;
		for (const FZellvaneEntryPtr& Entry : Inside)
		{
			// Checked before each move, not once for the loop, because moving many entries takes
			// time. Once the check fails the loop ends, and the entries not reached count as not
			// moved: 3 of 5 done leaves 2 for the warning below.
			if (!FZellvaneLibraryLock::StillHeldBefore(FZellvaneManager::Get().GetLibraryRoot(), FString::Printf(TEXT("moving \"%s\""), *Entry->DisplayName)))
			{
				break;
			}
			Moved += FZellvaneManager::Get().MoveEntryToCategory(*Entry, Target) ? 1 : 0;
		}
	}
	if (Moved < Inside.Num())
	{
		UE_LOG(LogOxtarra, Warning, TEXT("category delete: %d of %d entr(y/ies) FAILED to move - they are kept in place"), Inside.Num() - Moved, Inside.Num());
		ZellvaneNotify::Post(FText::FromString(FString::Printf(TEXT("%d entr(y/ies) could not be moved to \"%s\" and were kept in their original category."),
			Inside.Num() - Moved, *TargetLeaf)), 9.0f, SNotificationItem::CS_None);
	}
	const FString Folder = GetCategoryFolder(Path);
	// Guards the recursive delete: a path that resolves to the root itself, or outside it, must
	// not reach it.
	if (!ZellvaneCategoryFolders::IsStrictlyBelow(Folder, GetCategoriesRootDir()))
	{
		UE_LOG(LogOxtarra, Warning, TEXT("category delete: %s does not lie below the categories root; nothing deleted"), *Folder);
	}
	else if (FPaths::DirectoryExists(Folder))
	{
		// Counted after the moves: files of entries that failed to move and files that no entry
		// claims keep the folder. The delete takes the whole tree, so it runs only at a count of
		// 0, when just folders are left.
		const int32 Files = CountFilesBelow(Folder);
		if (Files == 0 && IFileManager::Get().DeleteDirectory(*Folder, false, true))
		{
			UE_LOG(LogOxtarra, Display, TEXT("category deleted: %s -> %s (%d entr(y/ies) moved)"), *Path, *Target, Moved);
		}
		else if (Files > 0)
		{
			UE_LOG(LogOxtarra, Warning, TEXT("category folder NOT deleted (it still has %d file(s) not claimed by any entry): %s"), Files, *Folder);
		}
	}
	// Deleting "Props/Trees" makes sure "Props" still has its folder, so the parent stays a
	// category on disk.
	const FString Parent = ParentOf(Path);
	if (!Parent.IsEmpty())
	{
		IFileManager::Get().MakeDirectory(*GetCategoryFolder(Parent), true);
	}
	// The selected path may have just been removed, so the selection goes back to the all-entries
	// row before the refresh.
	FilterState.SelectedCategory = TEXT("__ALL__");
	RefreshFromLibrary();
	SelectCategoryInTree(FilterState.SelectedCategory);
	Notify(FText::Format(LOCTEXT("CategoryDeletedFmt", "分类“{0}”及子分类已删除 —— {1} 条素材已移到“{2}”（素材文件保留；工程资产未动）"), FText::FromString(Path),
		FText::AsNumber(Moved), FText::FromString(TargetLeaf)));
}

// Scans once to tell the user a number and asks before deleting. The sweep does its own scans, so
// the number removed can differ from the number found; the log line gives both.
void SZellvaneBrowser::CleanEmptyCategories()
{
	const FString Root = GetCategoriesRootDir();
	TArray<FString> Found;
	if (!Root.IsEmpty())
	{
		ZellvanePaths::FindEmptyFoldersRecursive(Root, Found);
	}
	if (Found.Num() == 0)
	{
		Notify(LOCTEXT("NoEmptyCategories", "没有需要清理的空分类"));
		return;
	}
	if (!AskYesNo(FText::FromString(FString::Printf(TEXT("Delete %d empty category folder(s)?\n\nThey contain no files at all (leftovers from rename / move / delete). "
															 "Anything containing a file or an entry is kept."),
			Found.Num()))))
	{
		return;
	}
	const int32 Removed = SweepEmptyCategoryFolders(Root);
	ZellvaneNotify::Post(FText::FromString(FString::Printf(TEXT("Removed %d empty category folder(s)"), Removed)), 5.0f, SNotificationItem::CS_Success);
	UE_LOG(LogOxtarra, Display, TEXT("[diag] clean empty categories: removed %d folder(s) (found %d)"), Removed, Found.Num());
	RefreshFromLibrary();
}

int32 SZellvaneBrowser::SweepEmptyCategoryFolders(const FString& Root)
{
	int32 Total = 0;
	// Removing folders can leave their parent empty, which a new scan may find, so scanning is
	// repeated, at most 8 times. Passes that remove 3, 1 and 0 folders return 4.
	for (int32 Pass = 0; Pass < 8; ++Pass)
	{
		TArray<FString> Found;
		ZellvanePaths::FindEmptyFoldersRecursive(Root, Found);
		int32 Removed = 0;
		for (const FString& Folder : Found)
		{
			// A folder may have gained a file since the scan.
			if (ZellvaneCategoryFolders::IsStrictlyBelow(Folder, Root) && ZellvanePaths::IsDirectoryEmpty(Folder)
				&& IFileManager::Get().DeleteDirectory(*Folder, false, true))
			{
				++Removed;
			}
		}
		Total += Removed;
		// A pass without a removal means that nothing is left to remove or that the rest cannot be
		// deleted, so another scan would gain nothing.
		if (Removed == 0)
		{
			break;
		}
	}
	return Total;
}

#undef LOCTEXT_NAMESPACE
