#pragma once

#include "AssetRegistry/AssetData.h"
#include "CoreMinimal.h"

// What the Content Browser shows, worked out from the registry's assets without any widget: the folder tree
// with its asset counts and the assets of one folder that pass the search text.
namespace UE::StandIn::Editor::ContentBrowser
{
	struct FFolderNode
	{
		FString Path;
		FString Name;
		// Assets in this folder and every folder below it.
		int32 NumAssets = 0;
		TArray<TSharedPtr<FFolderNode>> Children;
	};

	// The registry's assets that the Content Browser lists: the primary asset of each package, the one named like
	// the package (a map's world, a Blueprint), and none of the objects beside it, such as a Blueprint's generated
	// class. The registry itself still answers for those.
	TArray<FAssetData> PrimaryAssetsOnly(TArray<FAssetData> Assets);
	// The tree of RootPath ("/Game") and every folder below it that holds an asset or is named in ExtraFolders
	// (folders the registry knows without assets); children sorted by name. Assets outside the root are left out.
	TSharedRef<FFolderNode> BuildFolderTree(const FString& RootPath, const TArray<FAssetData>& Assets, const TArray<FString>& ExtraFolders);
	TSharedPtr<FFolderNode> FindFolder(const TSharedPtr<FFolderNode>& Root, const FString& Path);
	// "/Game/Props/Small" -> "/Game", "/Game/Props", "/Game/Props/Small".
	TArray<FString> FolderChain(const FString& Path);
	// The assets directly in the folder whose names hold the search text (any case), sorted by name.
	TArray<FAssetData> FilterFolderAssets(const TArray<FAssetData>& Assets, const FString& Folder, const FString& SearchText);
	// The folders directly below the folder whose names hold the search text (any case), in the tree's order.
	TArray<TSharedPtr<FFolderNode>> FilterSubFolders(const TSharedPtr<FFolderNode>& Folder, const FString& SearchText);
}
