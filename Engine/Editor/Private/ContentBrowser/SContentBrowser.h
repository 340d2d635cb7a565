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

// The Content Browser tab's content: the folder tree of the project's content (with the number of assets in
// and below each folder) beside a tile view of the selected folder's assets, under a search box that filters
// the tiles by name. It follows the asset registry: assets added, removed or renamed show at the next tick.
class SContentBrowser : public SCompoundWidget
{
public:
	using FAssetItem = TSharedPtr<FAssetData>;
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
	TArray<FAssetData> GetSelectedAssets() const;
	TArray<FString> GetSelectedFolders() const;
	void SetSearchText(const FString& Text);
	// The registry's assets read again now; its events ask for this at the next tick.
	void RefreshFromRegistry();
	// The tiles' items in their order (the current folder's assets that pass the search).
	const TArray<FAssetItem>& GetShownAssets() const { return ShownAssets; }
	const UE::StandIn::Editor::ContentBrowser::FFolderNode* GetFolderTree() const { return FolderRoot.Get(); }
	FContentBrowserThumbnails& GetThumbnails() { return Thumbnails; }

	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;

private:
	TSharedRef<SWidget> MakeToolbar();
	TSharedRef<SWidget> MakeFolderTree();
	TSharedRef<SWidget> MakeAssetView();
	TSharedRef<ITableRow> MakeFolderRow(FFolderItem Item, const TSharedRef<STableViewBase>& Owner);
	TSharedRef<ITableRow> MakeAssetTile(FAssetItem Item, const TSharedRef<STableViewBase>& Owner);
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

	void OnRegistryChanged(const FAssetData& Asset);
	void OnRegistryRenamed(const FAssetData& Asset, const FString& OldObjectPath);
	void RebuildShownAssets();
	void ShowFolderInTree(const FString& Path);
	FAssetItem ItemFor(const FAssetData& Asset);

	FString RootPath;
	FString CurrentFolder;
	FString SearchText;
	TArray<FAssetData> AllAssets;
	TSharedPtr<UE::StandIn::Editor::ContentBrowser::FFolderNode> FolderRoot;
	TArray<FFolderItem> RootFolders;
	TSet<FString> ExpandedFolders;
	// One item per object path, kept across refreshes so that the views keep their rows and selection.
	TMap<FString, FAssetItem> Items;
	TArray<FAssetItem> ShownAssets;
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
