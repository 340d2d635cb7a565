#pragma once

#include "CoreMinimal.h"
#include "ZellvaneCategoryItem.h"

// What the panel means by a category path: "/"-separated, compared ignoring letter case, with one default
// (uncategorized) category whose synonyms are the empty text and "Uncategorized". Stateless; the settings are
// read at every call so that a changed default category takes effect at once.
namespace ZellvaneCategoryModel
{
	// The settings' default category, or "未分类" when that is empty.
	OXTARRA_API FString GetDefaultCategoryName();
	// The settings' default category as configured, possibly empty: what an entry without a category falls to.
	OXTARRA_API FString GetConfiguredDefaultCategory();
	// The default category name for an empty name, "Uncategorized" or the default name in any letter case;
	// otherwise the name unchanged. Only a whole name is mapped: Props/Uncategorized stays as it is.
	OXTARRA_API FString GetCategoryDisplayName(const FString& Name);
	// The key an entry is counted, shown and filtered under.
	OXTARRA_API FString GetEntryCategoryKey(const FString& EntryCategory);
	// True for "Uncategorized" and the default category name; false for an empty name.
	OXTARRA_API bool IsUncategorizedCategory(const FString& Name);
	// The last segment ("\" counts as "/"), trimmed; "未分类" for an empty leaf or "Uncategorized". A path ending
	// in a separator has no leaf and comes back whole.
	OXTARRA_API FString GetCategoryLeafName(const FString& Path);
	// The trimmed name, with "Uncategorized" as "未分类"; slashes and inner blanks stay.
	OXTARRA_API FString CanonicalCategoryName(const FString& Name);
	// The last Count segments joined by "/"; the path unchanged when it has no more segments than that.
	OXTARRA_API FString LastCategorySegments(const FString& Path, int32 Count);
	// The categories root: "Assets" in the library root; empty when there is no library root.
	OXTARRA_API FString GetCategoriesRootDir(const FString& LibraryRoot);
	// The text of a tree row: the last segment, with "Uncategorized" shown as the localised "未分类".
	OXTARRA_API FString GetCategoryItemDisplayName(const FString& FullPath);
	// True when the path is the category itself or lies below it, ignoring letter case (A holds A/B, not AB).
	OXTARRA_API bool IsSameOrBelowCategory(const FString& Path, const FString& Category);
	// Depth-first, an item before its children; "__ALL__" finds the all-categories item. Null when absent.
	OXTARRA_API FZellvaneCategoryItemPtr FindCategoryItem(const TArray<FZellvaneCategoryItemPtr>& Items, const FString& Path);
}
