// The visited categories behind the breadcrumbs' back and forward buttons, and the breadcrumbs themselves.
#include "SZellvaneBrowser.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"

#include "Styling/AppStyle.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STreeView.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	constexpr int32 MaxCategoryHistory = 64;
	const TCHAR* const AllCategories = TEXT("__ALL__");

	FString NormalizeHistoryPath(const FString& CategoryPath)
	{
		return CategoryPath.IsEmpty() || CategoryPath.Equals(AllCategories, ESearchCase::IgnoreCase) ? FString(AllCategories) : CategoryPath;
	}
}

// Clicks and programmatic selections alike; the history records what the tree now shows.
void SZellvaneBrowser::OnCategorySelectionChanged(FZellvaneCategoryItemPtr Item, ESelectInfo::Type SelectInfo)
{
	(void)SelectInfo;
	if (!Item.IsValid())
	{
		return;
	}
	FilterState.SelectedCategory = Item->bIsAll ? FString(AllCategories) : Item->FullPath;
	UE_LOG(LogOxtarra, Display, TEXT("[diag] category clicked: \"%s\" (bIsAll=%d) -> SelectedCategory=\"%s\""), *Item->FullPath, Item->bIsAll ? 1 : 0,
		*FilterState.SelectedCategory);
	ApplyFilter();
	PushCategoryHistory(FilterState.SelectedCategory);
}

// Recording the current category again (in any letter case) adds nothing; a new one after a step back drops the
// categories that were ahead of it.
void SZellvaneBrowser::PushCategoryHistory(const FString& CategoryPath)
{
	const FString Path = NormalizeHistoryPath(CategoryPath);
	if (CategoryHistory.IsValidIndex(CategoryHistoryIndex) && CategoryHistory[CategoryHistoryIndex].Equals(Path, ESearchCase::IgnoreCase))
	{
		RebuildBreadcrumbs();
		return;
	}
	if (CategoryHistory.IsValidIndex(CategoryHistoryIndex))
	{
		CategoryHistory.SetNum(CategoryHistoryIndex + 1);
	}
	CategoryHistory.Add(Path);
	if (CategoryHistory.Num() > MaxCategoryHistory)
	{
		CategoryHistory.RemoveAt(0, CategoryHistory.Num() - MaxCategoryHistory);
	}
	CategoryHistoryIndex = CategoryHistory.Num() - 1;
	RebuildBreadcrumbs();
}

bool SZellvaneBrowser::SelectCategoryInTree(const FString& CategoryPath)
{
	if (!CategoryTree.IsValid())
	{
		return false;
	}
	const FZellvaneCategoryItemPtr Item = FindCategoryItem(CategoryRootItems, CategoryPath);
	if (!Item.IsValid())
	{
		return false;
	}
	CategoryTree->SetSelection(Item, ESelectInfo::Direct);
	return true;
}

// The tree follows the restored category; its selection handler then finds the history already there.
void SZellvaneBrowser::GoBackInCategoryHistory()
{
	if (CategoryHistoryIndex <= 0 || CategoryHistoryIndex - 1 >= CategoryHistory.Num())
	{
		return;
	}
	--CategoryHistoryIndex;
	const FString Path = CategoryHistory[CategoryHistoryIndex];
	FilterState.SelectedCategory = Path;
	if (SelectCategoryInTree(Path))
	{
		FilterState.SelectedCategory = Path;
	}
	ApplyFilter();
	RebuildBreadcrumbs();
}

// Forward leaves the tree's selection where it is.
void SZellvaneBrowser::GoForwardInCategoryHistory()
{
	if (CategoryHistoryIndex < 0 || CategoryHistoryIndex + 1 >= CategoryHistory.Num())
	{
		return;
	}
	++CategoryHistoryIndex;
	FilterState.SelectedCategory = CategoryHistory[CategoryHistoryIndex];
	ApplyFilter();
	RebuildBreadcrumbs();
}

#undef LOCTEXT_NAMESPACE
