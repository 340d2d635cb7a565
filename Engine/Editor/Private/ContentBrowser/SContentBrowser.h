#pragma once

#include "AssetRegistry/AssetData.h"
#include "ContentBrowserFolders.h"
#include "ContentBrowserThumbnails.h"
#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class ITableRow;
class SSearchBox;
class STableViewBase;
class FDragDropEvent;
template <typename ItemType> class STileView;
template <typename ItemType> class STreeView;

// One tile of the asset view: a folder directly below the folder shown, or an asset in it.
struct FAssetViewItem
{
	// The folder's path for a folder tile; empty for an asset.
	FString FolderPath;
	FAssetData Asset;

	bool IsFolder() const { return !FolderPath.IsEmpty(); }
};

// The Content Browser tab's content: the folder tree of the project's content (with the number of assets in
// and below each folder) beside a tile view of the selected folder's subfolders and assets, under a search box
// that filters the tiles by name. It follows the asset registry: assets added, removed or renamed show at the
// next tick.
class SContentBrowser : public SCompoundWidget
{
public:
	using FAssetItem = TSharedPtr<FAssetViewItem>;
	using FFolderItem = TSharedPtr<UE::StandIn::Editor::ContentBrowser::FFolderNode>;

	SLATE_BEGIN_ARGS(SContentBrowser) : _RootPath(TEXT("/Game")) {}
		SLATE_ARGUMENT(FString, RootPath)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	~SContentBrowser() override;

	// Shows the folder of the first asset, selects the assets of that folder among them and scrolls them into
	// view; the search text is cleared so that they show.
	void SyncToAssets(const TArray<FAssetData>& Assets);
	void SetCurrentFolder(const FString& Path);
	const FString& GetCurrentFolder() const { return CurrentFolder; }
	// The assets selected in the tile view, in the order they show.
	TArray<FAssetData> GetSelectedAssets() const;
	// The folder selected in the tree.
	TArray<FString> GetSelectedFolders() const;
	// The folder tiles selected in the tile view.
	TArray<FString> GetSelectedFolderTiles() const;
	void SetSearchText(const FString& Text);
	// The registry's assets read again now; its events ask for this at the next tick.
	void RefreshFromRegistry();
	// The tiles' items in their order: the current folder's subfolders, then its assets, that pass the search.
	const TArray<FAssetItem>& GetShownItems() const { return ShownItems; }
	const UE::StandIn::Editor::ContentBrowser::FFolderNode* GetFolderTree() const { return FolderRoot.Get(); }
	FContentBrowserThumbnails& GetThumbnails() { return Thumbnails; }

	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;

private:
	TSharedRef<SWidget> MakeToolbar();
	TSharedRef<SWidget> MakeFolderTree();
	TSharedRef<SWidget> MakeAssetView();
	TSharedRef<ITableRow> MakeFolderRow(FFolderItem Item, const TSharedRef<STableViewBase>& Owner);
	TSharedRef<ITableRow> MakeAssetTile(FAssetItem Item, const TSharedRef<STableViewBase>& Owner);
	TSharedRef<ITableRow> MakeFolderTile(const FString& Folder, const TSharedRef<STableViewBase>& Owner);
	void GetFolderChildren(FFolderItem Item, TArray<FFolderItem>& OutChildren);

	void OnFolderSelectionChanged(FFolderItem Item, ESelectInfo::Type SelectInfo);
	void OnFolderExpansionChanged(FFolderItem Item, bool bExpanded);
	void OnSearchTextChanged(const FText& Text);
	void OnAssetDoubleClicked(FAssetItem Item);
	TSharedPtr<SWidget> OnAssetContextMenuOpening();
	TSharedPtr<SWidget> OnFolderContextMenuOpening();
	FReply OnAssetDragDetected(const FGeometry& Geometry, const FPointerEvent& MouseEvent);
	// A drop on the asset view (into the current folder) or on a folder row: offered to the registered drop
	// extenders first.
	FReply OnDropInFolder(const FDragDropEvent& Event, FString Folder);
	FText GetStatusText() const;
	TSharedRef<SWidget> MakeTileName(const FText& Name);

	void OnRegistryChanged(const FAssetData& Asset);
	void OnRegistryRenamed(const FAssetData& Asset, const FString& OldObjectPath);
	void RebuildShownItems();
	void ShowFolderInTree(const FString& Path);
	FAssetItem ItemFor(const FAssetData& Asset);
	FAssetItem ItemForFolder(const FString& Path);

	FString RootPath;
	FString CurrentFolder;
	FString SearchText;
	TArray<FAssetData> AllAssets;
	TSharedPtr<UE::StandIn::Editor::ContentBrowser::FFolderNode> FolderRoot;
	TArray<FFolderItem> RootFolders;
	TSet<FString> ExpandedFolders;
	// One item per object path and one per folder path, kept across refreshes so that the view keeps its rows
	// and selection.
	TMap<FString, FAssetItem> Items;
	TMap<FString, FAssetItem> FolderItems;
	TArray<FAssetItem> ShownItems;
	TSharedPtr<STreeView<FFolderItem>> FolderTree;
	TSharedPtr<STileView<FAssetItem>> AssetView;
	TSharedPtr<SSearchBox> SearchBox;
	FContentBrowserThumbnails Thumbnails;
	FDelegateHandle AddedHandle;
	FDelegateHandle RemovedHandle;
	FDelegateHandle RenamedHandle;
	bool bRefreshPending = false;
	bool bChangingFolderFromCode = false;
};
