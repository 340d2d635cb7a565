#pragma once

#include "CoreMinimal.h"
#include "ExternalProjectSource.h"

// The external asset view's choices as plain data: what its filters keep, its type options, its copied text.
namespace OxtarraExternalProjectUI
{
	struct FExternalAssetFilter
	{
		// Empty: every class.
		FString ClassName;
		// Blanks at both ends do not count; empty filters nothing.
		FString SearchText;
		// A folder and everything below it; empty: every folder.
		FString FolderPath;
	};

	// True when the package lies in the folder or below it. Letter case does not count, as in the folder tree,
	// which merges folders that differ only in case: a folder shows exactly as many items as it counts.
	OXTARRA_API bool IsPackageInFolder(const FString& PackageName, const FString& FolderPath);

	// The items that pass, in their order; one pass over them, as it runs on every keystroke.
	OXTARRA_API void FilterExternalAssets(const TArray<FExternalAssetItemPtr>& Items, const FExternalAssetFilter& Filter,
		TArray<FExternalAssetItemPtr>& OutFiltered);

	struct FExternalTypeOption
	{
		FString Label;
		// Empty for the option of every type.
		FString ClassName;
	};
	// The option of every type, then "label (count)" per class, sorted by class name; letter case does not count.
	OXTARRA_API TArray<FExternalTypeOption> BuildExternalTypeOptions(const TArray<FExternalAssetItemPtr>& Items);

	// Line per path, CR LF between them and none after the last.
	OXTARRA_API FString JoinPackagePaths(const TArray<FString>& PackageNames);

	// The item's tooltip: name, type, size and package, with a note on type icons except for textures.
	OXTARRA_API FString MakeExternalAssetTooltip(const FExternalAssetItem& Item);
}
