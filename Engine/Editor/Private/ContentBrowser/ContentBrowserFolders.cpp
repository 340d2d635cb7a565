/*
 * Turns a flat list of assets and folder paths into a sorted folder tree, and picks the assets or
 * subfolders to show for one folder. BuildFolderTree counts assets per folder, adds each folder's
 * chain of nodes and sorts at the end; FindFolder and FilterSubFolders then read that tree.
 * Nothing is kept between calls. Tree paths are compared with case, while sorting and search text
 * ignore it.
 */
#include "ContentBrowserFolders.h"

namespace UE::StandIn::Editor::ContentBrowser
{
	namespace
	{
		// The added slash keeps siblings apart: "/Game2/Props" starts with "/Game" but is not
		// under it.
		bool IsUnder(const FString& Path, const FString& Root)
		{
			return Path.Equals(Root, ESearchCase::CaseSensitive) || Path.StartsWith(Root + TEXT("/"), ESearchCase::CaseSensitive);
		}

		// The returned reference stays valid when Children grows, because the array holds pointers
		// and the nodes live on the heap.
		FFolderNode& FindOrAddChild(FFolderNode& Parent, const FString& Name)
		{
			for (const TSharedPtr<FFolderNode>& Child : Parent.Children)
			{
				if (Child->Name.Equals(Name, ESearchCase::CaseSensitive))
				{
					return *Child;
				}
			}
			TSharedPtr<FFolderNode> Child = MakeShared<FFolderNode>();
			Child->Name = Name;
			Child->Path = Parent.Path + TEXT("/") + Name;
			Parent.Children.Add(Child);
			return *Child;
		}

		// Walks from the root down to the folder, adding what is missing; each folder on the way counts the asset.
		void AddFolder(FFolderNode& Root, const FString& Path, int32 AssetCount)
		{
			Root.NumAssets += AssetCount;
			// With root "/Game", the path "/Game/Props/Small" leaves "/Props/Small", which splits
			// into "Props" and "Small"; the empty piece before the first slash is culled. For the
			// root itself no names remain.
			FString Rest = Path.RightChop(Root.Path.Len());
			TArray<FString> Names;
			Rest.ParseIntoArray(Names, TEXT("/"), true);
			FFolderNode* Node = &Root;
			for (const FString& Name : Names)
			{
				Node = &FindOrAddChild(*Node, Name);
				Node->NumAssets += AssetCount;
			}
		}

		void SortChildren(FFolderNode& Node)
		{
			Node.Children.Sort([](const TSharedPtr<FFolderNode>& A, const TSharedPtr<FFolderNode>& B) { return A->Name.Compare(B->Name, ESearchCase::IgnoreCase) < 0; });
			for (const TSharedPtr<FFolderNode>& Child : Node.Children)
			{
				SortChildren(*Child);
			}
		}
	}

	// Takes the array by value, so filtering leaves the caller's list as it was.
	TArray<FAssetData> PrimaryAssetsOnly(TArray<FAssetData> Assets)
	{
		Assets.RemoveAll([](const FAssetData& Asset) { return !Asset.IsUAsset(); });
		return Assets;
	}

	TSharedRef<FFolderNode> BuildFolderTree(const FString& RootPath, const TArray<FAssetData>& Assets, const TArray<FString>& ExtraFolders)
	{
		TSharedRef<FFolderNode> Root = MakeShared<FFolderNode>();
		Root->Path = RootPath;
		Root->Name = RootPath.RightChop(1);
		// Counted per folder first: a folder of ten thousand assets walks its chain once, not ten thousand times.
		TMap<FString, int32> PerFolder;
		for (const FAssetData& Asset : Assets)
		{
			const FString Folder = Asset.PackagePath.ToString();
			if (IsUnder(Folder, RootPath))
			{
				PerFolder.FindOrAdd(Folder) += 1;
			}
		}
		for (const FString& Folder : ExtraFolders)
		{
			if (IsUnder(Folder, RootPath))
			{
				// Adds a folder without assets with a count of 0, and leaves the count alone if
				// assets were already found there.
				PerFolder.FindOrAdd(Folder);
			}
		}
		// With 2 assets in "/Game/Props" and 3 in "/Game/Props/Small", Small ends at 3 and both
		// Props and the root at 5, in whatever order the folders come.
		for (const TPair<FString, int32>& Pair : PerFolder)
		{
			AddFolder(*Root, Pair.Key, Pair.Value);
		}
		SortChildren(*Root);
		return Root;
	}

	TSharedPtr<FFolderNode> FindFolder(const TSharedPtr<FFolderNode>& Root, const FString& Path)
	{
		// This test also prunes the search: a branch that cannot hold the path returns at once, so
		// only the path's own chain is followed down.
		if (!Root.IsValid() || !IsUnder(Path, Root->Path))
		{
			return nullptr;
		}
		if (Root->Path.Equals(Path, ESearchCase::CaseSensitive))
		{
			return Root;
		}
		for (const TSharedPtr<FFolderNode>& Child : Root->Children)
		{
			if (TSharedPtr<FFolderNode> Found = FindFolder(Child, Path))
			{
				return Found;
			}
		}
		return nullptr;
	}

	// An empty path or a lone "/" gives an empty chain.
	TArray<FString> FolderChain(const FString& Path)
	{
		TArray<FString> Names;
		Path.ParseIntoArray(Names, TEXT("/"), true);
		TArray<FString> Chain;
		FString Current;
		for (const FString& Name : Names)
		{
			Current += TEXT("/") + Name;
			Chain.Add(Current);
		}
		return Chain;
	}

	TArray<FAssetData> FilterFolderAssets(const TArray<FAssetData>& Assets, const FString& Folder, const FString& SearchText)
	{
		// Names compare without case here, unlike the tree's paths. Only assets directly in the
		// folder match, not those in folders below it.
		const FName FolderName(*Folder);
		// Search text made only of spaces counts as empty and filters nothing out.
		const FString Needle = SearchText.TrimStartAndEnd();
		TArray<FAssetData> Shown;
		for (const FAssetData& Asset : Assets)
		{
			if (Asset.PackagePath == FolderName && (Needle.IsEmpty() || Asset.AssetName.ToString().Contains(Needle, ESearchCase::IgnoreCase)))
			{
				Shown.Add(Asset);
			}
		}
		Shown.Sort([](const FAssetData& A, const FAssetData& B) { return A.AssetName.ToString().Compare(B.AssetName.ToString(), ESearchCase::IgnoreCase) < 0; });
		return Shown;
	}

	TArray<TSharedPtr<FFolderNode>> FilterSubFolders(const TSharedPtr<FFolderNode>& Folder, const FString& SearchText)
	{
		TArray<TSharedPtr<FFolderNode>> Shown;
		if (!Folder.IsValid())
		{
			return Shown;
		}
		const FString Needle = SearchText.TrimStartAndEnd();
		for (const TSharedPtr<FFolderNode>& Child : Folder->Children)
		{
			if (Needle.IsEmpty() || Child->Name.Contains(Needle, ESearchCase::IgnoreCase))
			{
				Shown.Add(Child);
			}
		}
		return Shown;
	}
}
