/*
 * Shows the assets of another project as a filterable tile view, from which packages can be
 * exported, copied as paths or given thumbnails. The full item list stays untouched; search text,
 * type and folder are combined in ApplyFilters, which refills the filtered list that the tiles
 * display. Buttons and menu entries pass the project path, and for an export or copy the selected
 * packages, on to functions outside the widget. Titles, counts and tile pictures are bound to
 * getters, so they follow the state without the widgets being rebuilt.
 */
#include "SExternalProjectAssetBrowser.h"

#include "ExternalAssetFilter.h"
#include "ZellvaneLog.h"
#include "ZellvaneThumbnailCache.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneUtils.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "HAL/PlatformApplicationMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STileView.h"

#define LOCTEXT_NAMESPACE "OxtarraExternalProject"

namespace
{
	FSlateFontInfo NormalFont()
	{
		return FAppStyle::Get().GetFontStyle("NormalFont");
	}

	// Label is an attribute, so a caller can pass fixed text or bind a getter whose text changes,
	// as the select-all button does with its count.
	TSharedRef<SWidget> MakeBottomButton(const TAttribute<FText>& Label, const FText& Tip, FOnClicked OnClicked, FName Tag)
	{
		return SNew(SButton).Text(Label).ToolTipText(Tip).OnClicked(OnClicked).Tag(Tag);
	}

	// The key diagnosis concerns how the view and the index spell project paths; once per editor run says it.
	bool GKeyDiagnosisLogged = false;
}

void SExternalProjectAssetBrowser::Construct(const FArguments& InArgs)
{
	ProjectName = InArgs._ProjectName;
	ProjectPath = InArgs._ProjectPath;
	Items = InArgs._Items;
	OnRunComplete = InArgs._OnRunComplete;
	OnRefresh = InArgs._OnRefresh;
	// Has to run after Items is set and before the child widgets are built, because the header's
	// combo box takes its first selection from TypeOptions. The combo box and tile view do not
	// exist yet, so this call only fills the arrays.
	RebuildTypeFilterOptions();
	// The first display takes the whole list without a filter pass.
	FilteredItems = Items;
	ChildSlot
	[
		SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(8.0f, 6.0f, 8.0f, 2.0f))[BuildHeaderRow()]
		+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(8.0f, 0.0f, 8.0f, 2.0f))
		[
			SNew(SButton)
				.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
				.ToolTipText(LOCTEXT("ExtBakeTip", "起一个完整编辑器进程，把这个工程的网格/材质渲成真缩略图；只写它 Saved 下的缓存，不动它的资产"))
				.OnClicked(this, &SExternalProjectAssetBrowser::OnBakeThumbnailsClicked)
				.Tag(TEXT("Oxtarra.ExtBakeButton"))
				[
					SNew(STextBlock).Text(LOCTEXT("ExtBakeBtn", "补齐缩略图（另起编辑器全量炸；只写缓存、不动工程）")).Font(NormalFont())
				]
		]
		+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(8.0f, 0.0f, 8.0f, 4.0f))
		[
			SNew(STextBlock)
				.Text(LOCTEXT("ExtReadOnlyHint", "只读取了这个工程, 没有改动它。往下：选中若干资产 -> 「导出到Oxtarra」即可存进当前Oxtarra ✓"))
				.Font(NormalFont())
				.ColorAndOpacity(FStyleColors::ForegroundHeader)
		]
		+ SVerticalBox::Slot().FillHeight(1.0f).Padding(FMargin(8.0f, 0.0f, 8.0f, 6.0f))
		[
			SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("ToolPanel.GroupBorder")).Padding(2.0f)
			[
				SAssignNew(TileView, STileView<FExternalAssetItemPtr>)
					.ListItemsSource(&FilteredItems)
					.SelectionMode(ESelectionMode::Multi)
					.ItemHeight(112.0f)
					.ItemWidth(96.0f)
					.OnGenerateTile(this, &SExternalProjectAssetBrowser::OnGenerateAssetTile)
					.OnContextMenuOpening(this, &SExternalProjectAssetBrowser::OnTileContextMenu)
					.Tag(TEXT("Oxtarra.ExtAssetTiles"))
			]
		]
		+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(8.0f, 0.0f, 8.0f, 8.0f))[BuildBottomRow()]
	];
}

// The combo box keeps a pointer to the TypeOptions member, so that array is refilled in place and
// must live as long as the combo box.
TSharedRef<SWidget> SExternalProjectAssetBrowser::BuildHeaderRow()
{
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
		[
			SNew(STextBlock).Text(this, &SExternalProjectAssetBrowser::GetTitleText).Font(FAppStyle::Get().GetFontStyle("BoldFont")).Tag(TEXT("Oxtarra.ExtTitle"))
		]
		+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center).Padding(FMargin(8.0f, 0.0f))
		[
			SNew(STextBlock).Text(this, &SExternalProjectAssetBrowser::GetProjectPathText).Font(NormalFont()).ColorAndOpacity(FStyleColors::ForegroundHeader)
				.Tag(TEXT("Oxtarra.ExtProjectPath"))
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0.0f, 0.0f, 6.0f, 0.0f))
		[
			SNew(SBox).WidthOverride(260.0f)
			[
				SNew(SSearchBox).OnTextChanged(this, &SExternalProjectAssetBrowser::OnSearchTextChanged).Tag(TEXT("Oxtarra.ExtSearchBox"))
			]
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
		[
			SNew(SBox).WidthOverride(180.0f)
			[
				SAssignNew(TypeCombo, SComboBox<TSharedPtr<FString>>)
					.ComboBoxStyle(&MakeComboStyle())
					.OptionsSource(&TypeOptions)
					.InitiallySelectedItem(TypeOptions.Num() > 0 ? TypeOptions[0] : TSharedPtr<FString>())
					.OnGenerateWidget(this, &SExternalProjectAssetBrowser::OnGenerateTypeOption)
					.OnSelectionChanged(this, &SExternalProjectAssetBrowser::OnTypeFilterChanged)
					.Tag(TEXT("Oxtarra.ExtTypeCombo"))
					[
						SNew(SHorizontalBox)
						+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(0.0f, 0.0f, 4.0f, 0.0f))
						[
							SNew(SBox).WidthOverride(14.0f).HeightOverride(14.0f)[SNew(SImage).Image(FAppStyle::Get().GetBrush("Icons.Filter"))]
						]
						+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)
						[
							SNew(STextBlock).Text(this, &SExternalProjectAssetBrowser::GetSelectedTypeText).Font(NormalFont())
						]
					]
			]
		];
}

// The select-all button sits in a box whose visibility is bound, so it comes and goes with the
// folder filter while the other buttons stay.
TSharedRef<SWidget> SExternalProjectAssetBrowser::BuildBottomRow()
{
	const FMargin ButtonPadding(0.0f, 0.0f, 6.0f, 0.0f);
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().AutoWidth().Padding(ButtonPadding)
		[
			SNew(SBox).Visibility(this, &SExternalProjectAssetBrowser::GetSelectAllVisibility)
			[
				MakeBottomButton(TAttribute<FText>(this, &SExternalProjectAssetBrowser::GetSelectAllInFolderText),
					LOCTEXT("ExtSelectAllInFolderTip", "把当前这个文件夹（含子文件夹）里显示出来的资产全部选中；再点「导出到Oxtarra」"),
					FOnClicked::CreateSP(this, &SExternalProjectAssetBrowser::OnSelectAllInFolderClicked), TEXT("Oxtarra.ExtSelectAllInFolder"))
			]
		]
		+ SHorizontalBox::Slot().AutoWidth().Padding(ButtonPadding)
		[
			MakeBottomButton(LOCTEXT("ExtExportToLibrary", "导出到Oxtarra"),
				LOCTEXT("ExtExportToLibraryTip", "把选中的资产（连同它们依赖的资产）复制进当前Oxtarra"),
				FOnClicked::CreateSP(this, &SExternalProjectAssetBrowser::OnExportToLibraryClicked), TEXT("Oxtarra.ExtExport"))
		]
		+ SHorizontalBox::Slot().AutoWidth().Padding(ButtonPadding)
		[
			MakeBottomButton(LOCTEXT("ExtOpenProjectFolder", "在资源管理器里打开该工程"), FText::GetEmpty(),
				FOnClicked::CreateSP(this, &SExternalProjectAssetBrowser::OnOpenProjectFolderClicked), TEXT("Oxtarra.ExtOpenFolder"))
		]
		+ SHorizontalBox::Slot().AutoWidth().Padding(ButtonPadding)
		[
			MakeBottomButton(LOCTEXT("ExtRefresh", "刷新"), LOCTEXT("ExtRefreshTip", "重新在后台读一遍这个工程的资产清单"),
				FOnClicked::CreateSP(this, &SExternalProjectAssetBrowser::OnRefreshClicked), TEXT("Oxtarra.ExtRefresh"))
		]
		+ SHorizontalBox::Slot().FillWidth(1.0f).HAlign(HAlign_Right).VAlign(VAlign_Center).Padding(FMargin(6.0f, 0.0f))
		[
			SNew(STextBlock).Text(this, &SExternalProjectAssetBrowser::GetSummaryText).Font(NormalFont()).ColorAndOpacity(FStyleColors::ForegroundHeader)
				.Tag(TEXT("Oxtarra.ExtSummary"))
		];
}

// Switches the existing widget to another project or a fresh listing. Search text and folder
// filter are kept, while the type filter goes back to its first option.
void SExternalProjectAssetBrowser::SetProject(const TArray<FExternalAssetItemPtr>& InItems, const FString& InName, const FString& InPath)
{
	ProjectName = InName;
	ProjectPath = InPath;
	Items = InItems;
	RebuildTypeFilterOptions();
	// Called explicitly so the tiles match the new items even if resetting the combo box triggers
	// no selection callback.
	ApplyFilters();
}

void SExternalProjectAssetBrowser::SetFolderFilter(const FString& FolderPath)
{
	// The same folder in other letter case counts as unchanged, which spares a filter pass, a list
	// refresh and a log line.
	if (FolderPath.Equals(FolderFilter, ESearchCase::IgnoreCase))
	{
		return;
	}
	FolderFilter = FolderPath;
	ApplyFilters();
	UE_LOG(LogOxtarra, Display, TEXT("[extproj] folder filter: \"%s\" -> 显示 %d / %d"), FolderFilter.IsEmpty() ? TEXT("(全部)") : *FolderFilter,
		FilteredItems.Num(), Items.Num());
}

// Gives each package once, in the order it is first met in the selection: tiles from /Game/A,
// /Game/A and /Game/B give two paths. The result is empty without a selection or before the tile
// view exists.
TArray<FString> SExternalProjectAssetBrowser::GetSelectedPackagePaths() const
{
	TArray<FString> Paths;
	if (!TileView.IsValid())
	{
		return Paths;
	}
	// The set only answers whether a package was seen, ignoring case; the array keeps the order.
	TSet<FString> Taken;
	for (const FExternalAssetItemPtr& Item : TileView->GetSelectedItems())
	{
		if (Item.IsValid() && !Taken.Contains(Item->PackageName))
		{
			Taken.Add(Item->PackageName);
			Paths.Add(Item->PackageName);
		}
	}
	return Paths;
}

// Serves both the bottom button and the tile menu. An empty selection is not caught here: the
// empty list is passed on.
FReply SExternalProjectAssetBrowser::OnExportToLibraryClicked()
{
	OxtarraExternalProjectUI::StartExternalProjectExport(ProjectName, ProjectPath, GetSelectedPackagePaths(), OnRunComplete);
	return FReply::Handled();
}

// Runs after every change to the items or to one of the filters. It always passes the full Items
// list, not the previous result, so loosening a filter brings tiles back.
void SExternalProjectAssetBrowser::ApplyFilters()
{
	OxtarraExternalProjectUI::FExternalAssetFilter Filter;
	// The lookup compares shared pointers, not label text, so SelectedType must be one of the
	// pointers now in TypeOptions. Otherwise the index is -1 and the class name stays empty.
	const int32 Option = TypeOptions.IndexOfByKey(SelectedType);
	Filter.ClassName = TypeOptionClasses.IsValidIndex(Option) ? TypeOptionClasses[Option] : FString();
	Filter.SearchText = SearchText;
	Filter.FolderPath = FolderFilter;
	OxtarraExternalProjectUI::FilterExternalAssets(Items, Filter, FilteredItems);
	if (TileView.IsValid())
	{
		// The tile view reads FilteredItems through a pointer and does not notice that its content
		// changed, so it has to be told.
		TileView->RequestListRefresh();
	}
}

// Fills two parallel arrays: the label at an index in TypeOptions belongs to the class name at the
// same index in TypeOptionClasses. ApplyFilters depends on that, so both must be changed together.
void SExternalProjectAssetBrowser::RebuildTypeFilterOptions()
{
	TypeOptions.Reset();
	TypeOptionClasses.Reset();
	for (const OxtarraExternalProjectUI::FExternalTypeOption& Option : OxtarraExternalProjectUI::BuildExternalTypeOptions(Items))
	{
		TypeOptions.Add(MakeShared<FString>(Option.Label));
		TypeOptionClasses.Add(Option.ClassName);
	}
	// Needs at least one option, even for an empty item list. The old pointer is no longer in the
	// array after the reset, so the selection has to be replaced here.
	SelectedType = TypeOptions[0];
	if (TypeCombo.IsValid())
	{
		// The combo box must take in the new options before one of them is selected. SelectedType
		// is already set, so a selection callback fired from here sees the same value.
		TypeCombo->RefreshOptions();
		TypeCombo->SetSelectedItem(SelectedType);
	}
}

void SExternalProjectAssetBrowser::OnSearchTextChanged(const FText& NewText)
{
	SearchText = NewText.ToString();
	ApplyFilters();
}

void SExternalProjectAssetBrowser::OnTypeFilterChanged(TSharedPtr<FString> NewSelection, ESelectInfo::Type SelectInfo)
{
	(void)SelectInfo;
	// The selection can be null; no option matches it then, and ApplyFilters works with an empty
	// class name.
	SelectedType = NewSelection;
	ApplyFilters();
}

TSharedRef<SWidget> SExternalProjectAssetBrowser::OnGenerateTypeOption(TSharedPtr<FString> Option) const
{
	return SNew(STextBlock).Text(Option.IsValid() ? FText::FromString(*Option) : FText::GetEmpty()).Font(NormalFont());
}

// Name, type label and tooltip are fixed when the tile is made. Only the picture is bound to
// GetItemBrush, so a thumbnail that becomes available later appears in the existing tile.
TSharedRef<ITableRow> SExternalProjectAssetBrowser::OnGenerateAssetTile(FExternalAssetItemPtr Item, const TSharedRef<STableViewBase>& OwnerTable)
{
	const FString Name = Item.IsValid() ? Item->AssetName : FString();
	const FText TypeLabel = Item.IsValid() ? ZellvanePaths::GetTypeLabel(Item->ClassName) : FText::GetEmpty();
	return SNew(STableRow<FExternalAssetItemPtr>, OwnerTable)
		.Padding(3.0f)
		.ToolTipText(FText::FromString(Item.IsValid() ? OxtarraExternalProjectUI::MakeExternalAssetTooltip(*Item) : FString()))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(FMargin(0.0f, 2.0f, 0.0f, 4.0f))
			[
				SNew(SBox).WidthOverride(64.0f).HeightOverride(64.0f)
				[
					SNew(SImage).Image(this, &SExternalProjectAssetBrowser::GetItemBrush, Item)
				]
			]
			+ SVerticalBox::Slot().AutoHeight()
			[
				SNew(STextBlock).Text(FText::FromString(Name)).Font(NormalFont()).ColorAndOpacity(FStyleColors::Foreground)
					.OverflowPolicy(ETextOverflowPolicy::Ellipsis)
			]
			+ SVerticalBox::Slot().AutoHeight()
			[
				SNew(STextBlock).Text(TypeLabel).Font(NormalFont()).ColorAndOpacity(FStyleColors::ForegroundHeader).OverflowPolicy(ETextOverflowPolicy::Ellipsis)
			]
		];
}

// Tries the mapped PNG first, then the icon of the asset's class, then the default icon, so a tile
// always asks for some picture. It is evaluated repeatedly while tiles are on screen and should
// stay cheap.
const FSlateBrush* SExternalProjectAssetBrowser::GetItemBrush(FExternalAssetItemPtr Item) const
{
	if (!Item.IsValid())
	{
		return FAppStyle::Get().GetBrush("ClassIcon.Default");
	}
	FExternalProjectThumbnailIndex& Index = FExternalProjectThumbnailIndex::Get();
	// The index is keyed by project path, so ProjectPath must be spelled as it was when the
	// mappings were stored. Another form of the same path finds nothing, and the tiles fall back
	// to icons.
	const TMap<FString, FString>* Packages = Index.Mappings.Find(ProjectPath);
	const FString* PngPath = Packages ? Packages->Find(Item->PackageName) : nullptr;
	if (PngPath && !PngPath->IsEmpty())
	{
		FZellvaneThumbnailCache& Cache = FZellvaneThumbnailCache::Get();
		if (const FSlateBrush* Brush = Cache.GetBrushForAbsoluteFile(*PngPath))
		{
			Index.TrackLoadedThumbnail(*PngPath);
			return Brush;
		}
		// A picture still loading is tracked as well, though the tile shows the type icon until
		// the brush is there. A path that is neither loaded nor pending is not tracked.
		if (Cache.IsPending(*PngPath))
		{
			Index.TrackLoadedThumbnail(*PngPath);
		}
	}
	const FSlateBrush* TypeIcon = ZellvaneThumbnails::GetTypeIconBrush(Item->ClassName);
	return TypeIcon ? TypeIcon : FAppStyle::Get().GetBrush("ClassIcon.Default");
}

TSharedPtr<SWidget> SExternalProjectAssetBrowser::OnTileContextMenu()
{
	// Returning null opens no menu, so the entries below start out with at least one selected
	// tile.
	if (!TileView.IsValid() || TileView->GetNumItemsSelected() == 0)
	{
		return nullptr;
	}
	// The menu can outlive the view (a project closed while it is open): its actions hold the view weakly.
	const TWeakPtr<SExternalProjectAssetBrowser> Weak = SharedThis(this);
	FMenuBuilder Menu(true, nullptr);
	Menu.BeginSection("OxtarraExtProjTile", LOCTEXT("ExtTileSection", "外部工程资产（只读）"));
	Menu.AddMenuEntry(LOCTEXT("ExtTileExport", "导出到Oxtarra"), LOCTEXT("ExtTileExportTip", "把选中的资产（连同它们依赖的资产）复制进当前Oxtarra"),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "Icons.PlusCircle"),
		FUIAction(FExecuteAction::CreateLambda([Weak]() { if (const TSharedPtr<SExternalProjectAssetBrowser> View = Weak.Pin()) { View->OnExportToLibraryClicked(); } })));
	Menu.AddMenuEntry(LOCTEXT("ExtTileOpenProject", "在资源管理器里打开该工程"), LOCTEXT("ExtTileOpenProjectTip", "打开这个工程所在的目录"),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "Icons.FolderOpen"),
		FUIAction(FExecuteAction::CreateLambda([Weak]() { if (const TSharedPtr<SExternalProjectAssetBrowser> View = Weak.Pin()) { View->OnOpenProjectFolderClicked(); } })));
	// CreateSP also holds the widget weakly, so this entry does nothing once the view is gone,
	// like the two lambdas above.
	Menu.AddMenuEntry(LOCTEXT("ExtTileCopyPaths", "复制包路径"), LOCTEXT("ExtTileCopyPathsTip", "把选中的资产包路径复制到剪贴板（一行一个）"),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "Icons.Clipboard"),
		FUIAction(FExecuteAction::CreateSP(this, &SExternalProjectAssetBrowser::CopySelectedPackagePaths)));
	Menu.EndSection();
	return Menu.MakeWidget();
}

void SExternalProjectAssetBrowser::CopySelectedPackagePaths()
{
	const TArray<FString> Paths = GetSelectedPackagePaths();
	FPlatformApplicationMisc::ClipboardCopy(*OxtarraExternalProjectUI::JoinPackagePaths(Paths));
	// The number counts packages, not tiles: three selected assets from one package are reported
	// as 1.
	ZellvaneNotify::Info(FText::Format(LOCTEXT("ExtTileCopiedFmt", "已复制 {0} 个包路径"), FText::AsNumber(Paths.Num())), 4.0f);
}

// Selects what the tile view currently lists, so search text and type filter narrow it as well as
// the folder.
FReply SExternalProjectAssetBrowser::OnSelectAllInFolderClicked()
{
	if (TileView.IsValid())
	{
		// Clearing first makes the selection end up as exactly the filtered list, with nothing
		// left over from an earlier choice that an export would then include.
		TileView->ClearSelection();
		for (const FExternalAssetItemPtr& Item : FilteredItems)
		{
			TileView->SetItemSelection(Item, true, ESelectInfo::Direct);
		}
	}
	return FReply::Handled();
}

FReply SExternalProjectAssetBrowser::OnOpenProjectFolderClicked()
{
	// The project path names a file, and its folder is what gets opened: "D:/A/Game.uproject"
	// opens "D:/A".
	FPlatformProcess::ExploreFolder(*FPaths::ConvertRelativePathToFull(FPaths::GetPath(ProjectPath)));
	return FReply::Handled();
}

FReply SExternalProjectAssetBrowser::OnRefreshClicked()
{
	// The callback is optional; without one the click is handled and nothing else happens.
	if (OnRefresh)
	{
		OnRefresh();
	}
	return FReply::Handled();
}

// Works from the project path alone, so selection and filters have no influence on which assets
// are rendered.
FReply SExternalProjectAssetBrowser::OnBakeThumbnailsClicked()
{
	OxtarraExternalProjectUI::LaunchFullThumbRender(ProjectPath);
	return FReply::Handled();
}

FText SExternalProjectAssetBrowser::GetTitleText() const
{
	return FText::FromString(FString::Printf(TEXT("%s  ·  外部工程资产(只读)"), *ProjectName));
}

// Combines four numbers: all items, items shown, tiles selected and thumbnails mapped. The last
// covers the whole project, not just the filtered tiles.
FText SExternalProjectAssetBrowser::GetSummaryText() const
{
	const int32 Selected = TileView.IsValid() ? TileView->GetNumItemsSelected() : 0;
	const FExternalProjectThumbnailIndex& Index = FExternalProjectThumbnailIndex::Get();
	const int32 Thumbs = Index.CountMappings(ProjectPath);
	if (Thumbs == 0)
	{
		// The text getter runs again and again while the widget is visible, so the flag keeps the
		// warning from filling the log. The flag is shared by all browser widgets, not kept per
		// project.
		if (!GKeyDiagnosisLogged)
		{
			GKeyDiagnosisLogged = true;
			FString FirstKey;
			// Takes just one key as a sample to compare with ProjectPath; it stays empty when the
			// index holds no project.
			for (const TPair<FString, TMap<FString, FString>>& Pair : Index.Mappings)
			{
				FirstKey = Pair.Key;
				break;
			}
			UE_LOG(LogOxtarra, Warning, TEXT("[extthumb] 键诊断: 面板手里的键 = '%s'；索引里有 %d 个工程键，第一个 = '%s'"), *ProjectPath, Index.Mappings.Num(),
				*FirstKey);
		}
		// With 120 items, 30 shown and no thumbnails, the text adds that only type icons are
		// displayed. If the filters leave no tiles, the ordinary text below is used with a
		// thumbnail count of 0.
		if (FilteredItems.Num() > 0)
		{
			return FText::Format(LOCTEXT("ExtSummaryNoThumbFmt", "共 {0} 个  ·  显示 {1} 个  ·  选中 {2} 个  ·  有缩略图 0 个（这一类只显示类型图标 ✓）"),
				FText::AsNumber(Items.Num()), FText::AsNumber(FilteredItems.Num()), FText::AsNumber(Selected));
		}
	}
	return FText::Format(LOCTEXT("ExtSummaryFmt", "共 {0} 个  ·  显示 {1} 个  ·  选中 {2} 个  ·  有缩略图 {3} 个"), FText::AsNumber(Items.Num()),
		FText::AsNumber(FilteredItems.Num()), FText::AsNumber(Selected), FText::AsNumber(Thumbs));
}

FText SExternalProjectAssetBrowser::GetSelectAllInFolderText() const
{
	// Counts the same list that OnSelectAllInFolderClicked selects, so the number on the button is
	// the number of tiles it will pick.
	return FText::Format(LOCTEXT("ExtSelectAllInFolderFmt", "全选本文件夹 ({0})"), FText::AsNumber(FilteredItems.Num()));
}

const FComboBoxStyle& SExternalProjectAssetBrowser::MakeComboStyle()
{
	// The combo box is given the address of this style, so the style must outlive every widget
	// using it; a static local does. It is built on the first call, and later changes to the app
	// style do not reach it.
	static const FComboBoxStyle Style = []()
	{
		// Works on a copy, so the changes below leave the app's shared combo box style as it is.
		FComboBoxStyle Copy = FAppStyle::Get().GetWidgetStyle<FComboBoxStyle>("ComboBox");
		Copy.ComboButtonStyle.ButtonStyle = FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton");
		Copy.ComboButtonStyle.ContentPadding = FMargin(4.0f, 2.0f, 4.0f, 2.0f);
		Copy.ContentPadding = FMargin(2.0f, 1.0f, 2.0f, 1.0f);
		return Copy;
	}();
	return Style;
}

FText SExternalProjectAssetBrowser::GetProjectPathText() const
{
	return FText::FromString(ProjectPath);
}

FText SExternalProjectAssetBrowser::GetSelectedTypeText() const
{
	return SelectedType.IsValid() ? FText::FromString(*SelectedType) : FText::GetEmpty();
}

EVisibility SExternalProjectAssetBrowser::GetSelectAllVisibility() const
{
	// Depends on the folder filter alone; search text and type do not bring the button up.
	// Collapsed, unlike Hidden, also gives up the button's space in the row.
	return FolderFilter.IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible;
}

#undef LOCTEXT_NAMESPACE
