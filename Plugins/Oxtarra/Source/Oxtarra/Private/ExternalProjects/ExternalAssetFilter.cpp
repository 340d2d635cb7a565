/*
 * Narrows a list of external assets by class, search text and folder, and builds the texts that go
 * with such a list. The type options and the filter fit together: an option's class name is what
 * the filter compares, and the empty one of the first option switches that test off. Nothing is
 * cached, so each call works from the items it is given.
 */
#include "ExternalAssetFilter.h"

#include "ZellvaneUtils.h"

#define LOCTEXT_NAMESPACE "OxtarraExternalProject"

namespace OxtarraExternalProjectUI
{
	// FolderPath must not end in a slash, since the character right after it has to be one.
	// "/Game/Props" has 11 characters: "/Game/Props/Chair" has a slash at index 11 and passes,
	// "/Game/PropsOld/Chair" has an "O" there and fails.
	bool IsPackageInFolder(const FString& PackageName, const FString& FolderPath)
	{
		const int32 Length = FolderPath.Len();
		return PackageName.Len() > Length && PackageName[Length] == TCHAR('/')
			&& FCString::Strnicmp(*PackageName, *FolderPath, Length) == 0;
	}

	void FilterExternalAssets(const TArray<FExternalAssetItemPtr>& Items, const FExternalAssetFilter& Filter, TArray<FExternalAssetItemPtr>& OutFiltered)
	{
		// Item search texts are lower case already: a lower-case needle needs no case folding per item.
		const FString Needle = Filter.SearchText.TrimStartAndEnd().ToLower();
		// Cleared before Items is read, so the two must not be the same array.
		OutFiltered.Reset();
		for (const FExternalAssetItemPtr& Item : Items)
		{
			if (!Item.IsValid()
				|| (!Filter.ClassName.IsEmpty() && !Item->ClassName.Equals(Filter.ClassName, ESearchCase::IgnoreCase))
				|| (!Needle.IsEmpty() && !Item->SearchText.Contains(Needle, ESearchCase::CaseSensitive))
				|| (!Filter.FolderPath.IsEmpty() && !IsPackageInFolder(Item->PackageName, Filter.FolderPath)))
			{
				continue;
			}
			OutFiltered.Add(Item);
		}
	}

	TArray<FExternalTypeOption> BuildExternalTypeOptions(const TArray<FExternalAssetItemPtr>& Items)
	{
		// FString keys ignore case: the first spelling of a class names it.
		TMap<FString, int32> Counts;
		for (const FExternalAssetItemPtr& Item : Items)
		{
			if (Item.IsValid())
			{
				++Counts.FindOrAdd(Item->ClassName);
			}
		}
		TArray<FString> ClassNames;
		Counts.GetKeys(ClassNames);
		// Sorted by class name, not by the label on show, so labels may look out of order.
		ClassNames.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		TArray<FExternalTypeOption> Options;
		Options.Add({LOCTEXT("ExtAllTypes", "全部类型").ToString(), FString()});
		for (const FString& ClassName : ClassNames)
		{
			Options.Add({FString::Printf(TEXT("%s (%d)"), *ZellvanePaths::GetTypeLabel(ClassName).ToString(), Counts[ClassName]), ClassName});
		}
		return Options;
	}

	FString JoinPackagePaths(const TArray<FString>& PackageNames)
	{
		return FString::Join(PackageNames, TEXT("\r\n"));
	}

	FString MakeExternalAssetTooltip(const FExternalAssetItem& Item)
	{
		// The note brings its own leading line break, so a texture's tooltip ends right after the
		// package path.
		const FString Note = Item.ClassName.Contains(TEXT("Texture"), ESearchCase::IgnoreCase)
			? FString()
			: FString(TEXT("\r\n")) + TEXT("（这一类在只读浏览下显示类型图标；导出到Oxtarra后就有缩略图 ✓）");
		return FString::Printf(TEXT("%s%s类型: %s%s大小: %s%s包路径: %s%s"), *Item.AssetName, TEXT("\r\n"), *ZellvanePaths::GetTypeLabel(Item.ClassName).ToString(),
			TEXT("\r\n"), *ZellvanePaths::FormatFileSize(Item.SizeBytes), TEXT("\r\n"), *Item.PackageName, *Note);
	}
}

#undef LOCTEXT_NAMESPACE
