// Entries dropped on a category row move into that category: Content Browser assets by their packages, library
// tiles by the entry ids they carry. Both move to the row's canonical name, so an "Uncategorized" row means the
// default category for either kind of drop.
#include "SZellvaneBrowser.h"

#include "ZellvaneLog.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "Widgets/Input/SEditableTextBox.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	// The row's path, or empty for the all-categories row, which is no place to move to.
	FString DropTargetPath(const FZellvaneCategoryItemPtr& Target)
	{
		return Target.IsValid() && !Target->bIsAll ? Target->FullPath : FString();
	}

	// An empty category and the default one's spellings are the same place.
	bool IsAlreadyInDropCategory(const FZellvaneEntry& Entry, const FString& Category)
	{
		return Entry.Category.Equals(Category, ESearchCase::IgnoreCase)
			|| SZellvaneBrowser::NormalizeCategoryPath(Entry.Category).Equals(SZellvaneBrowser::NormalizeCategoryPath(Category), ESearchCase::IgnoreCase);
	}

	TSet<FString> ToDropKeySet(const TArray<FString>& Values)
	{
		TSet<FString> Set;
		for (const FString& Value : Values)
		{
			Set.Add(Value);
		}
		return Set;
	}

	// The package names stand in for the ids only when the drag carries none: another entry saved from the same
	// primary package must not move with the dragged one.
	bool IsDraggedEntry(const FZellvaneEntry& Entry, const TSet<FString>& Ids, const TSet<FString>& Packages)
	{
		if (Ids.Num() > 0)
		{
			return Ids.Contains(Entry.Id);
		}
		return !Entry.PrimaryPackage.IsEmpty() && Packages.Contains(Entry.PrimaryPackage);
	}
}

void SZellvaneBrowser::OnAssetsDroppedOnCategory(const TArray<FString>& PackageNames, FZellvaneCategoryItemPtr Target)
{
	const FString Path = DropTargetPath(Target);
	if (Path.IsEmpty() || PackageNames.IsEmpty())
	{
		return;
	}
	const FString Category = CanonicalCategoryName(Path);
	const TSet<FString> Packages = ToDropKeySet(PackageNames);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	int32 Moved = 0;
	{
		const TArray<FZellvaneEntryPtr> ToMove = AllEntries.FilterByPredicate([&Packages, &Category](const FZellvaneEntryPtr& Entry) {
			return Entry.IsValid() && Packages.Contains(Entry->PrimaryPackage) && !IsAlreadyInDropCategory(*Entry, Category);
		});
		const ZellvaneChangeNotes::FBatch Notes;
		// Claimed together: one write of this editor's mark for all of them.
		const TUniquePtr<FZellvaneEntryClaim> Claim = Manager.ClaimEntriesForBatch(ToMove, EZellvaneEntryWork::Move);
		for (const FZellvaneEntryPtr& Entry : ToMove)
		{
			Moved += Manager.MoveEntryToCategory(*Entry, Category) ? 1 : 0;
		}
	}
	if (Moved == 0)
	{
		ZellvaneNotify::Info(FText::Format(LOCTEXT("NoEntryMatchedDropFmt", "没有匹配到被拖入资产的库条目 —— 请先把它们存进Oxtarra（内容浏览器右键 -> 保存到Oxtarra）：{0}"),
								 FText::FromString(Path)),
			9.0f);
		return;
	}
	RefreshFromLibrary();
	ZellvaneNotify::Info(FText::Format(LOCTEXT("EntriesMovedToCategoryFmt", "已把 {0} 个条目移到\"{1}\""), FText::AsNumber(Moved), FText::FromString(Path)), 5.0f);
}

void SZellvaneBrowser::OnTilesDroppedOnCategory(const TArray<FString>& EntryIds, const TArray<FString>& PackageNames, FZellvaneCategoryItemPtr Target)
{
	const FString Path = DropTargetPath(Target);
	if (Path.IsEmpty())
	{
		return;
	}
	const FString Category = CanonicalCategoryName(Path);
	const TSet<FString> Ids = ToDropKeySet(EntryIds);
	const TSet<FString> Packages = ToDropKeySet(PackageNames);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	TSet<FString> MovedIds;
	int32 Already = 0;
	{
		TArray<FZellvaneEntryPtr> ToMove;
		for (const FZellvaneEntryPtr& Entry : AllEntries)
		{
			if (Entry.IsValid() && IsDraggedEntry(*Entry, Ids, Packages))
			{
				if (IsAlreadyInDropCategory(*Entry, Category))
				{
					++Already;
				}
				else
				{
					ToMove.Add(Entry);
				}
			}
		}
		const ZellvaneChangeNotes::FBatch Notes;
		// Claimed together: one write of this editor's mark for all of them.
		const TUniquePtr<FZellvaneEntryClaim> Claim = Manager.ClaimEntriesForBatch(ToMove, EZellvaneEntryWork::Move);
		for (const FZellvaneEntryPtr& Entry : ToMove)
		{
			if (Manager.MoveEntryToCategory(*Entry, Category))
			{
				MovedIds.Add(Entry->Id);
			}
		}
	}
	UE_LOG(LogOxtarra, Display, TEXT("[drag] library tile(s) dropped on category \"%s\": ids=%d packages=%d -> moved=%d already=%d"), *Category, EntryIds.Num(),
		PackageNames.Num(), MovedIds.Num(), Already);
	if (MovedIds.IsEmpty())
	{
		const FText Text = Already == 0 ? LOCTEXT("TileDropNoMatch", "无法把拖入的瓦片匹配到库条目 —— 请改用瓦片右键菜单")
										: FText::Format(LOCTEXT("TilesAlreadyInCategoryFmt", "已在“{0}”中"), FText::FromString(Path));
		ZellvaneNotify::Info(Text, Already == 0 ? 9.0f : 5.0f);
		return;
	}
	// The details pane shows the new category, so that applying its edits later does not move the entry back.
	if (FocusedEntry.IsValid() && MovedIds.Contains(FocusedEntry->Id))
	{
		PendingCategory = NormalizeCategoryPath(Category);
		if (DetailsCategoryTextBox.IsValid())
		{
			DetailsCategoryTextBox->SetText(FText::FromString(PendingCategory));
		}
	}
	RefreshFromLibrary();
	ZellvaneNotify::Success(FText::Format(LOCTEXT("TilesMovedToCategoryFmt", "已把 {0} 个条目移到\"{1}\""), FText::AsNumber(MovedIds.Num()), FText::FromString(Path)),
		5.0f);
}

#undef LOCTEXT_NAMESPACE
