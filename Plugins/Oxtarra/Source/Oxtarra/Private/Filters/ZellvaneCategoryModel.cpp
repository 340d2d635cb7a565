/*
 * Maps category text to the names and keys that categories are shown and compared by, and finds
 * tree items by path. GetEntryCategoryKey goes through GetCategoryDisplayName, which takes its
 * default from GetDefaultCategoryName, so the three agree on one spelling of the default.
 * GetCategoryLeafName and CanonicalCategoryName use the fixed literal instead and do not follow
 * the settings.
 */
#include "ZellvaneCategoryModel.h"

#include "ZellvaneSettings.h"

#include "Internationalization/Text.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	const TCHAR* const UncategorizedWord = TEXT("Uncategorized");
	const TCHAR* const DefaultCategoryLiteral = TEXT("未分类");

	bool IsUncategorizedWord(const FString& Text)
	{
		return Text.Equals(UncategorizedWord, ESearchCase::IgnoreCase);
	}
}

FString ZellvaneCategoryModel::GetDefaultCategoryName()
{
	const FString& Configured = FZellvaneSettings::Get().DefaultCategory;
	return Configured.IsEmpty() ? FString(DefaultCategoryLiteral) : Configured;
}

FString ZellvaneCategoryModel::GetConfiguredDefaultCategory()
{
	return FZellvaneSettings::Get().DefaultCategory;
}

FString ZellvaneCategoryModel::GetCategoryDisplayName(const FString& Name)
{
	const FString Default = GetDefaultCategoryName();
	if (Name.IsEmpty() || IsUncategorizedWord(Name) || Name.Equals(Default, ESearchCase::IgnoreCase))
	{
		return Default;
	}
	return Name;
}

FString ZellvaneCategoryModel::GetEntryCategoryKey(const FString& EntryCategory)
{
	// When the configured default is empty too, the empty text still goes through and comes back
	// as the literal, so a key is never empty.
	return GetCategoryDisplayName(EntryCategory.IsEmpty() ? FZellvaneSettings::Get().DefaultCategory : EntryCategory);
}

bool ZellvaneCategoryModel::IsUncategorizedCategory(const FString& Name)
{
	return !Name.IsEmpty() && (IsUncategorizedWord(Name) || Name.Equals(GetDefaultCategoryName(), ESearchCase::IgnoreCase));
}

FString ZellvaneCategoryModel::GetCategoryLeafName(const FString& Path)
{
	const FString Slashed = Path.Replace(TEXT("\\"), TEXT("/"));
	int32 LastSlash = INDEX_NONE;
	Slashed.FindLastChar(TEXT('/'), LastSlash);
	// A slash counts only with text after it: Props/Rocks has its last slash at 5 and 6 < 11,
	// giving Rocks, while for Props/ 6 < 6 fails.
	const bool bHasLeaf = LastSlash != INDEX_NONE && LastSlash + 1 < Slashed.Len();
	const FString Leaf = (bHasLeaf ? Slashed.RightChop(LastSlash + 1) : Slashed).TrimStartAndEnd();
	return Leaf.IsEmpty() || IsUncategorizedWord(Leaf) ? FString(DefaultCategoryLiteral) : Leaf;
}

FString ZellvaneCategoryModel::CanonicalCategoryName(const FString& Name)
{
	const FString Trimmed = Name.TrimStartAndEnd();
	return IsUncategorizedWord(Trimmed) ? FString(DefaultCategoryLiteral) : Trimmed;
}

FString ZellvaneCategoryModel::LastCategorySegments(const FString& Path, int32 Count)
{
	TArray<FString> Segments;
	Path.ParseIntoArray(Segments, TEXT("/"), true);
	// A negative Count becomes 0, which gives an empty text for a path with segments. Empty
	// segments were dropped in parsing, so A//B/C with a Count of 2 gives B/C.
	const int32 Keep = FMath::Max(Count, 0);
	if (Keep >= Segments.Num())
	{
		return Path;
	}
	TArray<FString> Last;
	for (int32 Index = Segments.Num() - Keep; Index < Segments.Num(); ++Index)
	{
		Last.Add(Segments[Index]);
	}
	return FString::Join(Last, TEXT("/"));
}

FString ZellvaneCategoryModel::GetCategoriesRootDir(const FString& LibraryRoot)
{
	return LibraryRoot.IsEmpty() ? FString() : FPaths::Combine(LibraryRoot, TEXT("Assets"));
}

FString ZellvaneCategoryModel::GetCategoryItemDisplayName(const FString& FullPath)
{
	int32 LastSlash = INDEX_NONE;
	const FString Leaf = FullPath.FindLastChar(TEXT('/'), LastSlash) ? FullPath.RightChop(LastSlash + 1) : FullPath;
	return IsUncategorizedWord(Leaf) ? LOCTEXT("UncategorizedCategory", "未分类").ToString() : Leaf;
}

bool ZellvaneCategoryModel::IsSameOrBelowCategory(const FString& Path, const FString& Category)
{
	if (!Path.StartsWith(Category, ESearchCase::IgnoreCase))
	{
		return false;
	}
	// The length is compared first so that the index stays inside Path. For the category Props,
	// Props/Rocks has a slash at 5 and belongs to it; PropsOld has an O there.
	return Path.Len() == Category.Len() || Path[Category.Len()] == TEXT('/');
}

FZellvaneCategoryItemPtr ZellvaneCategoryModel::FindCategoryItem(const TArray<FZellvaneCategoryItemPtr>& Items, const FString& Path)
{
	const bool bAll = Path.Equals(TEXT("__ALL__"), ESearchCase::IgnoreCase);
	for (const FZellvaneCategoryItemPtr& Item : Items)
	{
		if (!Item.IsValid())
		{
			continue;
		}
		// The all-categories item is known by its flag, so its own FullPath does not matter here.
		if (bAll ? Item->bIsAll : Item->FullPath.Equals(Path, ESearchCase::IgnoreCase))
		{
			return Item;
		}
		if (FZellvaneCategoryItemPtr Found = FindCategoryItem(Item->Children, Path))
		{
			return Found;
		}
	}
	return nullptr;
}

#undef LOCTEXT_NAMESPACE
