/*
 * Builds the Content Browser's widget and keeps its folder tree, tile view and status line in step
 * with the asset registry. Registry events just set a flag; Tick then runs RefreshFromRegistry,
 * which reads assets and folders again, corrects the folder shown and ends in RebuildShownItems. A
 * folder click, a search or a call to SetCurrentFolder changes CurrentFolder or SearchText and
 * goes to RebuildShownItems without reading the registry. The views hold pointers to RootFolders
 * and ShownItems, so those arrays are refilled in place and a refresh is requested afterwards.
 * Items are looked up by path and reused, which lets the tile view keep its selection.
 */
#include "SContentBrowser.h"

#include "ContentBrowserLog.h"
#include "ContentBrowserMenus.h"
#include "ContentBrowserModule.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "DragAndDrop/AssetDragDropOp.h"
#include "Framework/Application/SlateApplication.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STileView.h"
#include "Widgets/Views/STreeView.h"

#define LOCTEXT_NAMESPACE "ContentBrowser"

namespace ContentBrowserData = UE::StandIn::Editor::ContentBrowser;

namespace
{
	// Sizes have to fit together: the row's padding of 3 on each side leaves 90 by 122 of a 96 by
	// 128 tile. Down the tile go the picture (72), a gap of 4 and the two-line name (30 at a line
	// height of 15), 106 in all, which leaves 16 for the class line.
	const float AssetTileWidth = 96.0f;
	const float AssetTileHeight = 128.0f;
	// Equal to the default RenderedSize of FContentBrowserThumbnails, which this widget's
	// Thumbnails member uses; change both together, or rendered pictures are scaled to the tile.
	const float AssetTileThumbnailSize = 72.0f;
	// The engine's default folder colour, a muted tan that tells folders from asset thumbnails at a glance.
	const FLinearColor DefaultFolderColor(0.72f, 0.58f, 0.36f, 1.0f);

	// The place in the layout that takes drops for the assets' folder, around the tile view.
	class SAssetViewDropArea : public SCompoundWidget
	{
	public:
		// The reply of the bound handler becomes the reply of the drop, so the handler decides
		// whether the event goes on to the parent widgets.
		DECLARE_DELEGATE_RetVal_OneParam(FReply, FOnAreaDrop, const FDragDropEvent&);

		SLATE_BEGIN_ARGS(SAssetViewDropArea) {}
			SLATE_DEFAULT_SLOT(FArguments, Content)
			SLATE_EVENT(FOnAreaDrop, OnDrop)
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs)
		{
			OnDropHandler = InArgs._OnDrop;
			ChildSlot[InArgs._Content.Widget];
		}

		// Answers while the drag is still moving, before anything is dropped. Handled is returned
		// for asset drags; a missing operation or another type is left for the widgets around this
		// one.
		FReply OnDragOver(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override
		{
			const TSharedPtr<FDragDropOperation> Operation = DragDropEvent.GetOperation();
			return Operation.IsValid() && Operation->IsOfType<FAssetDragDropOp>() ? FReply::Handled() : FReply::Unhandled();
		}

		// Does not test the type as OnDragOver does: whatever is dropped here goes to the handler,
		// which looks at the operation itself.
		FReply OnDrop(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override
		{
			return OnDropHandler.IsBound() ? OnDropHandler.Execute(DragDropEvent) : FReply::Unhandled();
		}

	private:
		FOnAreaDrop OnDropHandler;
	};

	// Takes the class's short name out of its path: "/Script/Engine.StaticMesh" gives
	// "StaticMesh".
	FString AssetClassDisplayName(const FAssetData& Asset)
	{
		return Asset.AssetClassPath.GetAssetName().ToString();
	}
}

// The order matters: RootPath is set before the toolbar builds its hint from it, and the tree and
// tile view exist before the first RefreshFromRegistry fills them.
void SContentBrowser::Construct(const FArguments& InArgs)
{
	RootPath = InArgs._RootPath;
	CurrentFolder = RootPath;
	IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
	// AddSP holds this widget weakly, so the registry does not keep a closed browser alive. The
	// handles are kept for the destructor.
	AddedHandle = Registry.OnAssetAdded().AddSP(this, &SContentBrowser::OnRegistryChanged);
	RemovedHandle = Registry.OnAssetRemoved().AddSP(this, &SContentBrowser::OnRegistryChanged);
	RenamedHandle = Registry.OnAssetRenamed().AddSP(this, &SContentBrowser::OnRegistryRenamed);
	// Opens the root from the start: the refresh at the end of Construct expands the nodes whose
	// paths are in this set.
	ExpandedFolders.Add(RootPath);

	ChildSlot
	[
		SNew(SBorder).BorderImage(FAppStyle::GetBrush("Brushes.Panel")).Padding(FMargin(4.0f))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))[MakeToolbar()]
			+ SVerticalBox::Slot().FillHeight(1.0f)
			[
				SNew(SSplitter).Orientation(Orient_Horizontal)
				+ SSplitter::Slot().Value(0.22f)[MakeFolderTree()]
				+ SSplitter::Slot().Value(0.78f)[MakeAssetView()]
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(2.0f, 4.0f, 0.0f, 0.0f))
			[
				SNew(STextBlock).Text(this, &SContentBrowser::GetStatusText).Font(FAppStyle::GetFontStyle("SmallFont")).Tag(TEXT("ContentBrowser.Status"))
			]
		]
	];
	// Called directly instead of through bRefreshPending, so the browser has its content as soon
	// as it is constructed and a caller can sync it at once, before its first tick.
	RefreshFromRegistry();
}

SContentBrowser::~SContentBrowser()
{
	// At editor shutdown the registry module may already be unloaded; GetRegistry would then try
	// to load it again just to remove three handlers.
	if (FModuleManager::Get().IsModuleLoaded(FName(TEXT("AssetRegistry"))))
	{
		IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
		Registry.OnAssetAdded().Remove(AddedHandle);
		Registry.OnAssetRemoved().Remove(RemovedHandle);
		Registry.OnAssetRenamed().Remove(RenamedHandle);
	}
}

TSharedRef<SWidget> SContentBrowser::MakeToolbar()
{
	// The path text is a lambda, read again as Slate updates the widget, so code that changes
	// CurrentFolder need not notify it. The hint is built once: RightChop(1) drops the leading
	// slash, so "/Game" gives "Search Game".
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(2.0f, 0.0f, 10.0f, 0.0f))
		[
			SNew(STextBlock).Text_Lambda([this]() { return FText::FromString(CurrentFolder); }).Tag(TEXT("ContentBrowser.Path"))
		]
		+ SHorizontalBox::Slot().FillWidth(1.0f)
		[
			SAssignNew(SearchBox, SSearchBox).HintText(FText::Format(LOCTEXT("SearchAssetsHint", "Search {0}"), FText::FromString(RootPath.RightChop(1))))
				.OnTextChanged(this, &SContentBrowser::OnSearchTextChanged).Tag(TEXT("ContentBrowser.Search"))
		];
}

TSharedRef<SWidget> SContentBrowser::MakeFolderTree()
{
	// TreeItemsSource keeps the address of RootFolders, not a copy. The array has to stay this
	// member and be assigned in place, as RefreshFromRegistry does.
	return SNew(SBorder).BorderImage(FAppStyle::GetBrush("Brushes.Recessed")).Padding(FMargin(2.0f))
	[
		SAssignNew(FolderTree, STreeView<FFolderItem>)
		.TreeItemsSource(&RootFolders)
		.SelectionMode(ESelectionMode::Single)
		.OnGenerateRow(this, &SContentBrowser::MakeFolderRow)
		.OnGetChildren(this, &SContentBrowser::GetFolderChildren)
		.OnSelectionChanged(this, &SContentBrowser::OnFolderSelectionChanged)
		.OnExpansionChanged(this, &SContentBrowser::OnFolderExpansionChanged)
		.OnContextMenuOpening(this, &SContentBrowser::OnFolderContextMenuOpening)
		.Tag(TEXT("ContentBrowser.FolderTree"))
	];
}

TSharedRef<SWidget> SContentBrowser::MakeAssetView()
{
	// The lambda reads CurrentFolder when the drop happens, so a drop beside the tiles goes into
	// the folder shown at that moment. Folder rows and folder tiles capture their own path
	// instead.
	return SNew(SAssetViewDropArea).OnDrop_Lambda([this](const FDragDropEvent& Event) { return OnDropInFolder(Event, CurrentFolder); })
	[
		SAssignNew(AssetView, STileView<FAssetItem>)
		.ListItemsSource(&ShownItems)
		.ItemWidth(AssetTileWidth)
		.ItemHeight(AssetTileHeight)
		.SelectionMode(ESelectionMode::Multi)
		.OnGenerateTile(this, &SContentBrowser::MakeAssetTile)
		.OnMouseButtonDoubleClick(this, &SContentBrowser::OnAssetDoubleClicked)
		.OnContextMenuOpening(this, &SContentBrowser::OnAssetContextMenuOpening)
		.Tag(TEXT("ContentBrowser.AssetView"))
	];
}

TSharedRef<ITableRow> SContentBrowser::MakeFolderRow(FFolderItem Item, const TSharedRef<STableViewBase>& Owner)
{
	// The path is copied for the drop lambda, since a refresh replaces the tree's nodes while a
	// row already made may still take a drop.
	const FString Folder = Item->Path;
	return SNew(STableRow<FFolderItem>, Owner)
		.Padding(FMargin(2.0f, 1.0f))
		.OnDrop_Lambda([this, Folder](const FDragDropEvent& Event) { return OnDropInFolder(Event, Folder); })
		[
			SNew(SHorizontalBox).Tag(FName(*(TEXT("ContentBrowser.Folder:") + Folder)))
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0.0f, 0.0f, 4.0f, 0.0f))
			[
				SNew(SImage).Image(FAppStyle::GetBrush("Icons.Folder")).ColorAndOpacity(DefaultFolderColor)
			]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[SNew(STextBlock).Text(FText::FromString(Item->Name))]
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(4.0f, 0.0f, 0.0f, 0.0f))
			[
				SNew(STextBlock).Text(FText::Format(LOCTEXT("FolderCountFmt", "({0})"), FText::AsNumber(Item->NumAssets)))
				.ColorAndOpacity(FStyleColors::Foreground).Font(FAppStyle::GetFontStyle("SmallFont"))
			]
		];
}

TSharedRef<SWidget> SContentBrowser::MakeTileName(const FText& Name)
{
	// A long name wraps inside the tile onto a second line and ends in "…" when even two lines cannot hold it; the
	// full name is in the tool tip.
	const FSlateFontInfo Font = FAppStyle::GetFontStyle("ContentBrowser.AssetTileViewNameFont");
	// The measure rounds the line height down; a pixel more keeps the second line whole.
	const float LineHeight = FSlateApplication::IsInitialized() ? (float)FSlateApplication::Get().GetRenderer()->GetFontMeasureService()->GetMaxCharacterHeight(Font) + 1.0f : 15.0f;
	// The height is fixed at two lines even for a short name, so the class line below starts at
	// the same height on each asset tile. With a measured height of 14, LineHeight is 15 and the
	// box is 30 high.
	return SNew(SBox).HeightOverride(2.0f * LineHeight)
		[
			SNew(STextBlock).Text(Name).Font(Font).AutoWrapText(true).OverflowPolicy(ETextOverflowPolicy::MultilineEllipsis).ToolTipText(Name)
		];
}

TSharedRef<ITableRow> SContentBrowser::MakeAssetTile(FAssetItem Item, const TSharedRef<STableViewBase>& Owner)
{
	// Folders and assets share one list, so the view asks here for both kinds of tile; the item's
	// FolderPath decides which is built.
	if (Item->IsFolder())
	{
		return MakeFolderTile(Item->FolderPath, Owner);
	}
	// The tile keeps its own copy of the record. Its picture is asked for through a lambda instead
	// of once, because GetBrush may give the type icon first and the rendered picture later.
	const FAssetData Asset = Item->Asset;
	return SNew(STableRow<FAssetItem>, Owner)
		.Padding(FMargin(3.0f))
		.OnDragDetected(this, &SContentBrowser::OnAssetDragDetected)
		[
			SNew(SVerticalBox).Tag(FName(*(TEXT("ContentBrowser.Asset:") + Asset.GetObjectPathString())))
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center)
			[
				SNew(SBox).WidthOverride(AssetTileThumbnailSize).HeightOverride(AssetTileThumbnailSize)
				[
					SNew(SImage).Image_Lambda([this, Asset]() { return Thumbnails.GetBrush(Asset); })
				]
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(0.0f, 4.0f, 0.0f, 0.0f))
			[
				MakeTileName(FText::FromName(Asset.AssetName))
			]
			+ SVerticalBox::Slot().AutoHeight()
			[
				SNew(STextBlock).Text(FText::FromString(AssetClassDisplayName(Asset))).Font(FAppStyle::GetFontStyle("ContentBrowser.ClassFont"))
				.ColorAndOpacity(FStyleColors::Foreground)
			]
		];
}

TSharedRef<ITableRow> SContentBrowser::MakeFolderTile(const FString& Folder, const TSharedRef<STableViewBase>& Owner)
{
	// Drops on a folder tile go into that folder, as on its row in the tree.
	return SNew(STableRow<FAssetItem>, Owner)
		.Padding(FMargin(3.0f))
		.OnDrop_Lambda([this, Folder](const FDragDropEvent& Event) { return OnDropInFolder(Event, Folder); })
		[
			SNew(SVerticalBox).Tag(FName(*(TEXT("ContentBrowser.FolderTile:") + Folder)))
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center)
			[
				SNew(SBox).WidthOverride(AssetTileThumbnailSize).HeightOverride(AssetTileThumbnailSize)
				[
					SNew(SImage).Image(FAppStyle::GetBrush("ContentBrowser.ListViewFolderIcon")).ColorAndOpacity(DefaultFolderColor)
				]
			]
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(0.0f, 4.0f, 0.0f, 0.0f))
			[
				MakeTileName(FText::FromString(FPaths::GetCleanFilename(Folder)))
			]
		];
}

void SContentBrowser::GetFolderChildren(FFolderItem Item, TArray<FFolderItem>& OutChildren)
{
	// The tree asks for children as nodes are expanded; the nodes are shared pointers, so the copy
	// refers to the same folders that FindFolder returns.
	OutChildren = Item->Children;
}

void SContentBrowser::OnFolderSelectionChanged(FFolderItem Item, ESelectInfo::Type SelectInfo)
{
	// Three cases are not a choice of the user: ShowFolderInTree moving the selection, a null item
	// when the selection is cleared, and the folder already shown. Without the first test, code
	// that shows a folder would rebuild the tiles from inside its own selection call.
	if (bChangingFolderFromCode || !Item.IsValid() || Item->Path == CurrentFolder)
	{
		return;
	}
	CurrentFolder = Item->Path;
	RebuildShownItems();
}

void SContentBrowser::OnFolderExpansionChanged(FFolderItem Item, bool bExpanded)
{
	if (!Item.IsValid())
	{
		return;
	}
	// Paths are remembered instead of nodes because a refresh builds the tree anew.
	// ShowFolderInTree may bring calls here too while it expands nodes; adding a path twice leaves
	// the set unchanged.
	if (bExpanded)
	{
		ExpandedFolders.Add(Item->Path);
	}
	else
	{
		ExpandedFolders.Remove(Item->Path);
	}
}

void SContentBrowser::OnSearchTextChanged(const FText& Text)
{
	SearchText = Text.ToString();
	RebuildShownItems();
}

void SContentBrowser::OnAssetDoubleClicked(FAssetItem Item)
{
	if (!Item.IsValid())
	{
		return;
	}
	if (Item->IsFolder())
	{
		// The folder opens in place of the one shown, the tree following it.
		SetCurrentFolder(Item->FolderPath);
		return;
	}
	// Opens just the tile that was double-clicked, even when more are selected.
	ContentBrowserData::OpenAssetEditors({Item->Asset});
}

TSharedPtr<SWidget> SContentBrowser::OnAssetContextMenuOpening()
{
	const TArray<FAssetData> Selected = GetSelectedAssets();
	// Assets win in a mixed selection: with two assets and one folder selected, the asset menu
	// opens for the two assets. The folder menu needs a selection of folder tiles alone, and with
	// nothing selected the null result opens no menu.
	if (!Selected.IsEmpty())
	{
		return ContentBrowserData::MakeAssetContextMenu(Selected);
	}
	const TArray<FString> Folders = GetSelectedFolderTiles();
	return Folders.IsEmpty() ? nullptr : ContentBrowserData::MakeFolderContextMenu(Folders);
}

TSharedPtr<SWidget> SContentBrowser::OnFolderContextMenuOpening()
{
	const TArray<FString> Folders = GetSelectedFolders();
	return Folders.IsEmpty() ? nullptr : ContentBrowserData::MakeFolderContextMenu(Folders);
}

FReply SContentBrowser::OnAssetDragDetected(const FGeometry& Geometry, const FPointerEvent& MouseEvent)
{
	// Drags the whole selection, not just the tile under the mouse. Folder tiles in it are left
	// out, because GetSelectedAssets skips them.
	const TArray<FAssetData> Selected = GetSelectedAssets();
	if (Selected.IsEmpty())
	{
		return FReply::Unhandled();
	}
	return FReply::Handled().BeginDragDrop(FAssetDragDropOp::New(Selected));
}

// Folder is taken by value: the asset view passes CurrentFolder, which a handler may change while
// it runs, for instance by syncing the browser to a new asset.
FReply SContentBrowser::OnDropInFolder(const FDragDropEvent& Event, FString Folder)
{
	const TSharedPtr<FDragDropOperation> Operation = Event.GetOperation();
	if (!Operation.IsValid())
	{
		return FReply::Unhandled();
	}
	// Stays empty for a drag that carries no assets, such as one of another type. The extenders
	// are still asked, since the payload also holds the operation itself.
	TArray<FName> ObjectPaths;
	if (const TSharedPtr<FAssetDragDropOp> AssetDrag = Event.GetOperationAs<FAssetDragDropOp>())
	{
		for (const FAssetData& Asset : AssetDrag->GetAssets())
		{
			ObjectPaths.Add(FName(*Asset.GetObjectPathString()));
		}
	}
	const FAssetViewDragAndDropExtender::FPayload Payload(Operation, {FName(*Folder)}, ObjectPaths);
	if (FContentBrowserModule* Module = FModuleManager::GetModulePtr<FContentBrowserModule>(FName(TEXT("ContentBrowser"))))
	{
		// Extenders are asked in the order they stand in the module's array, and the first that
		// returns true ends the drop; those after it do not hear of it.
		for (const FAssetViewDragAndDropExtender& Extender : Module->GetAssetViewDragAndDropExtenders())
		{
			if (Extender.OnDropDelegate.IsBound() && Extender.OnDropDelegate.Execute(Payload))
			{
				return FReply::Handled();
			}
		}
	}
	// Reached when no extender took the drop. The log line tells the user why nothing moved, and
	// the reply is still Unhandled.
	if (ObjectPaths.Num() > 0)
	{
		UE_LOG(LogContentBrowser, Log, TEXT("Moving or copying assets by dragging them onto a folder is not available in this editor; %d asset(s) dropped on %s stay where they are"),
			ObjectPaths.Num(), *Folder);
	}
	return FReply::Unhandled();
}

FText SContentBrowser::GetStatusText() const
{
	// The text is bound as an attribute and read again and again, so it needs no update call.
	// Folder tiles count as items: two folders and ten assets with three tiles selected give "12
	// items (3 selected)".
	const int32 Selected = AssetView.IsValid() ? AssetView->GetNumItemsSelected() : 0;
	if (Selected > 0)
	{
		return FText::Format(LOCTEXT("StatusSelectedFmt", "{0} items ({1} selected)"), FText::AsNumber(ShownItems.Num()), FText::AsNumber(Selected));
	}
	return FText::Format(LOCTEXT("StatusFmt", "{0} items"), FText::AsNumber(ShownItems.Num()));
}

void SContentBrowser::OnRegistryChanged(const FAssetData& Asset)
{
	// The thumbnail is dropped at once, while the costlier rebuild of tree and tiles waits for the
	// next tick.
	Thumbnails.Forget(Asset);
	bRefreshPending = true;
}

// The old path needs no handling for the tile items: the next refresh finds it missing from the
// registered assets and drops its item, and the new path gets an item when it is shown.
void SContentBrowser::OnRegistryRenamed(const FAssetData& Asset, const FString& OldObjectPath)
{
	Thumbnails.Forget(Asset);
	bRefreshPending = true;
}

void SContentBrowser::Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime)
{
	// Registry events come in bursts (a scan, an import of many files): one refresh per frame takes them all.
	if (bRefreshPending)
	{
		RefreshFromRegistry();
	}
}

void SContentBrowser::RefreshFromRegistry()
{
	// Cleared before the registry is read, so an event raised during the refresh sets it again and
	// the next tick catches up. A direct call, as from SyncToAssets, also settles a refresh that
	// was waiting.
	bRefreshPending = false;
	IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
	TArray<FAssetData> Registered;
	Registry.GetAssetsByPath(FName(*RootPath), Registered, true);
	AllAssets = ContentBrowserData::PrimaryAssetsOnly(MoveTemp(Registered));
	TArray<FString> Folders;
	// Asked for separately because the asset list alone says nothing of folders without assets.
	Registry.GetSubPaths(RootPath, Folders, true);
	FolderRoot = ContentBrowserData::BuildFolderTree(RootPath, AllAssets, Folders);
	// Assigned in place, since the tree view reads this array through the pointer it was given.
	RootFolders = {FolderRoot};
	// The folder shown may have gone with its last asset; its nearest folder that is left shows instead.
	while (!ContentBrowserData::FindFolder(FolderRoot, CurrentFolder).IsValid() && CurrentFolder.Len() > RootPath.Len())
	{
		// With "/Game/A/B" shown and both A and B gone, this gives "/Game/A" and then "/Game". The
		// length test ends the walk at the root's length even if nothing was found.
		CurrentFolder = FPaths::GetPath(CurrentFolder);
	}
	if (!ContentBrowserData::FindFolder(FolderRoot, CurrentFolder).IsValid())
	{
		// Catches a folder outside the root: with root "/Game", "/Engine/X" is cut to "/Engine"
		// and then to an empty path, which is in no tree.
		CurrentFolder = RootPath;
	}
	// A set of the paths still registered, so that each kept item is tested by one lookup instead
	// of a scan of AllAssets.
	TSet<FString> Live;
	for (const FAssetData& Asset : AllAssets)
	{
		Live.Add(Asset.GetObjectPathString());
	}
	for (auto It = Items.CreateIterator(); It; ++It)
	{
		// Items of assets in other folders stay, since they are live too; they keep their identity
		// when their folder is shown again.
		if (!Live.Contains(It.Key()))
		{
			It.RemoveCurrent();
		}
	}
	for (auto It = FolderItems.CreateIterator(); It; ++It)
	{
		if (!ContentBrowserData::FindFolder(FolderRoot, It.Key()).IsValid())
		{
			It.RemoveCurrent();
		}
	}
	// Both calls use CurrentFolder, so they come after it was corrected above.
	ShowFolderInTree(CurrentFolder);
	RebuildShownItems();
}

void SContentBrowser::RebuildShownItems()
{
	// Emptied and refilled in place: the tile view holds this array's address and reads it again
	// after RequestListRefresh.
	ShownItems.Reset();
	// Subfolders first, as the engine's asset view shows them, so a folder that holds only folders is not empty.
	for (const FFolderItem& Folder : ContentBrowserData::FilterSubFolders(ContentBrowserData::FindFolder(FolderRoot, CurrentFolder), SearchText))
	{
		ShownItems.Add(ItemForFolder(Folder->Path));
	}
	for (const FAssetData& Asset : ContentBrowserData::FilterFolderAssets(AllAssets, CurrentFolder, SearchText))
	{
		ShownItems.Add(ItemFor(Asset));
	}
	if (AssetView.IsValid())
	{
		AssetView->RequestListRefresh();
	}
}

// Returns the same shared pointer for the same object path on each call. The tile view knows its
// selection by pointer, so a new item per refresh would lose it.
SContentBrowser::FAssetItem SContentBrowser::ItemFor(const FAssetData& Asset)
{
	const FString Key = Asset.GetObjectPathString();
	if (FAssetItem* Found = Items.Find(Key))
	{
		// The record may have changed (tags, class) while the item stays the same for the view.
		(*Found)->Asset = Asset;
		return *Found;
	}
	FAssetItem Item = MakeShared<FAssetViewItem>();
	Item->Asset = Asset;
	return Items.Add(Key, Item);
}

// Folder items carry nothing but their path, so unlike in ItemFor there is nothing to update on
// one that was found.
SContentBrowser::FAssetItem SContentBrowser::ItemForFolder(const FString& Path)
{
	if (FAssetItem* Found = FolderItems.Find(Path))
	{
		return *Found;
	}
	FAssetItem Item = MakeShared<FAssetViewItem>();
	Item->FolderPath = Path;
	return FolderItems.Add(Path, Item);
}

void SContentBrowser::ShowFolderInTree(const FString& Path)
{
	if (!FolderTree.IsValid() || !FolderRoot.IsValid())
	{
		return;
	}
	// The chain starts at the parent, so the folders above Path are opened while Path itself stays
	// as the user left it. For "/Game/A/B" it is built from "/Game/A".
	for (const FString& Ancestor : ContentBrowserData::FolderChain(FPaths::GetPath(Path)))
	{
		ExpandedFolders.Add(Ancestor);
	}
	// A TFunction because the lambda has to call itself. It captures its own variable by
	// reference, which holds as long as it is run inside this method and not stored.
	TFunction<void(const FFolderItem&)> Expand = [this, &Expand](const FFolderItem& Node)
	{
		if (ExpandedFolders.Contains(Node->Path))
		{
			FolderTree->SetItemExpansion(Node, true);
		}
		for (const FFolderItem& Child : Node->Children)
		{
			Expand(Child);
		}
	};
	// The tree's selection follows the folder shown here; its handler must not take it for the user's choice.
	bChangingFolderFromCode = true;
	// Walks the whole tree, not just the way to Path: after a refresh the nodes are new, and the
	// folders remembered as open must be expanded again.
	Expand(FolderRoot);
	if (const FFolderItem Folder = ContentBrowserData::FindFolder(FolderRoot, Path))
	{
		// When Path is not in the tree, this is skipped and the tree keeps the selection it had.
		FolderTree->SetSelection(Folder);
		FolderTree->RequestScrollIntoView(Folder);
	}
	// Has to be reached on each way out once the flag is set; a return added above it would make
	// the tree ignore the user's clicks from then on.
	bChangingFolderFromCode = false;
	FolderTree->RequestTreeRefresh();
}

void SContentBrowser::SetCurrentFolder(const FString& Path)
{
	// Path is taken as given. One that is not in the tree stays until the next
	// RefreshFromRegistry, which moves up to the nearest folder that exists.
	CurrentFolder = Path;
	ShowFolderInTree(Path);
	RebuildShownItems();
}

void SContentBrowser::SetSearchText(const FString& Text)
{
	if (SearchBox.IsValid())
	{
		SearchBox->SetText(FText::FromString(Text));
	}
	// Set here as well as through the box, so the filter holds for the rebuild below whether or
	// not the box exists or reports the change.
	SearchText = Text;
	RebuildShownItems();
}

void SContentBrowser::SyncToAssets(const TArray<FAssetData>& Assets)
{
	if (Assets.IsEmpty())
	{
		return;
	}
	// Assets that arrived since the last tick (an import that syncs at once) must be in the view already.
	RefreshFromRegistry();
	// The order counts: the search goes first, as a filter left over could hide the assets, then
	// the folder is shown, and just then does ShownItems hold the items to select.
	SetSearchText(FString());
	SetCurrentFolder(Assets[0].PackagePath.ToString());
	AssetView->ClearSelection();
	TArray<FAssetItem> ToSelect;
	for (const FAssetData& Asset : Assets)
	{
		// Having an item is not enough, because Items also keeps those of folders shown earlier.
		// For assets in "/Game/A" and "/Game/B", folder A is shown and those of B are left out.
		if (FAssetItem* Item = Items.Find(Asset.GetObjectPathString()); Item && ShownItems.Contains(*Item))
		{
			ToSelect.Add(*Item);
		}
	}
	if (ToSelect.IsEmpty())
	{
		UE_LOG(LogContentBrowser, Log, TEXT("Content Browser: %s is not in the asset registry under %s; only its folder is shown"), *Assets[0].GetObjectPathString(), *RootPath);
		return;
	}
	AssetView->SetItemSelection(ToSelect, true);
	// ToSelect follows the order of the caller's list, so the view scrolls to the first given
	// asset that is shown.
	AssetView->RequestScrollIntoView(ToSelect[0]);
}

TArray<FAssetData> SContentBrowser::GetSelectedAssets() const
{
	TArray<FAssetData> Selected;
	if (!AssetView.IsValid())
	{
		return Selected;
	}
	// In the order the tiles show, whatever order they were clicked in.
	for (const FAssetItem& Item : ShownItems)
	{
		if (!Item->IsFolder() && AssetView->IsItemSelected(Item))
		{
			Selected.Add(Item->Asset);
		}
	}
	return Selected;
}

// The counterpart of GetSelectedAssets for the other kind of tile: it also walks ShownItems, so
// the paths come in the order shown, and it skips assets.
TArray<FString> SContentBrowser::GetSelectedFolderTiles() const
{
	TArray<FString> Folders;
	if (!AssetView.IsValid())
	{
		return Folders;
	}
	for (const FAssetItem& Item : ShownItems)
	{
		if (Item->IsFolder() && AssetView->IsItemSelected(Item))
		{
			Folders.Add(Item->FolderPath);
		}
	}
	return Folders;
}

TArray<FString> SContentBrowser::GetSelectedFolders() const
{
	TArray<FString> Folders;
	if (FolderTree.IsValid())
	{
		// Reads the tree's selection, which ShowFolderInTree keeps on the folder shown. The tree
		// selects one node at most, so the array has zero or one entry.
		for (const FFolderItem& Item : FolderTree->GetSelectedItems())
		{
			Folders.Add(Item->Path);
		}
	}
	return Folders;
}

#undef LOCTEXT_NAMESPACE
