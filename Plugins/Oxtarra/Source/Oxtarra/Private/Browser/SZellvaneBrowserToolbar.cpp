// The toolbar over the tile wall (breadcrumbs, search, the filter, view and more menus), the zoom levels and the
// status line under the panel. The three menus are built once with the toolbar; their live parts (the filter
// caption, the zoom marker, the status counts) are bound attributes.
#include "SZellvaneBrowser.h"

#include "ZellvaneMenuChoice.h"
#include "ZellvaneModalWait.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"
#include "ZellvaneZoomLevels.h"

#include "HAL/PlatformApplicationMisc.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/App.h"
#include "Misc/MessageDialog.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STileView.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	const FButtonStyle* ToolbarSimpleButtonStyle()
	{
		return &FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton");
	}

	// Takes an attribute, so a caption can be fixed text or bound to a getter. The bound ones
	// follow the panel's state without the menus being rebuilt.
	TSharedRef<SWidget> MakeCaption(const TAttribute<FText>& Text)
	{
		return SNew(STextBlock).Text(Text).Font(FAppStyle::Get().GetFontStyle("NormalFont"));
	}

	// A flat, left-aligned menu button; the view menu's rows and the more menu's rows differ only in padding.
	TSharedRef<SWidget> MakeFlatMenuButton(const TAttribute<FText>& Label, const FMargin& ContentPadding, FOnClicked OnClicked)
	{
		return SNew(SButton)
			.ButtonStyle(ToolbarSimpleButtonStyle())
			.HAlign(HAlign_Left)
			.ContentPadding(ContentPadding)
			.OnClicked(OnClicked)
			[
				MakeCaption(Label)
			];
	}

	// The plug-in's version and build, as the about box names them.
	FString MakeVersionLine()
	{
		const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Oxtarra"));
		const FString VersionName = Plugin.IsValid() ? Plugin->GetDescriptor().VersionName : FString();
		// A plug-in that was not found and one with an empty version name both read "(unknown)".
		return FString::Printf(TEXT("版本 %s  ·  构建于 %s"), VersionName.IsEmpty() ? TEXT("(unknown)") : *VersionName, FApp::GetBuildDate());
	}
}

// Creates the widgets that other methods later reach through members: the breadcrumb box, which
// starts empty, the search box and the three combo buttons. Only the search slot fills the
// remaining width; the others take what their content needs. The menu contents are built here as
// well, so whatever they loop over must be ready before this call.
TSharedRef<SWidget> SZellvaneBrowser::BuildToolbar()
{
	// The combo buttons take the style by address, so the getter has to return a reference to an
	// object that outlasts them.
	const FComboButtonStyle* FlatStyle = &GetFlatComboButtonStyle();
	return SNew(SBorder)
		.BorderImage(FZellvaneStyle::GetBrush("Zellvane.TileNormal"))
		.Padding(FMargin(6.0f, 5.0f))
		.Tag(TEXT("Zellvane.Toolbar"))
		[
			SNew(SBox).HeightOverride(31.0f)
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(0.0f, 0.0f, 6.0f, 0.0f))
				[
					SAssignNew(BreadcrumbBox, SHorizontalBox)
				]
				+ SHorizontalBox::Slot().FillWidth(1.0f).Padding(FMargin(2.0f, 0.0f, 6.0f, 0.0f))
				[
					SAssignNew(SearchBox, SSearchBox)
						.HintText(LOCTEXT("SearchHint", "搜索 名称 / 标签 / 类型 / 路径…（前缀筛选: 类型:  源:  路径:  体积:  面数:  碰撞:  贴图:）"))
						.OnTextChanged(this, &SZellvaneBrowser::OnSearchTextChanged)
				]
				+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(2.0f, 0.0f))
				[
					SAssignNew(FilterComboButton, SComboButton)
						.ComboButtonStyle(FlatStyle)
						.ButtonStyle(ToolbarSimpleButtonStyle())
						.HasDownArrow(true)
						.ToolTipText(LOCTEXT("FilterMenuTip", "版本 / 来源 / 类型 / 标签 / 收藏 —— 所有筛选都在这里"))
						.OnMenuOpenChanged(this, &SZellvaneBrowser::OnFilterMenuOpenChanged)
						.ButtonContent()
						[
							SNew(SHorizontalBox)
							+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[SNew(SImage).Image(FAppStyle::Get().GetBrush("Icons.Filter"))]
							+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(4.0f, 0.0f, 0.0f, 0.0f))
							[
								MakeCaption(TAttribute<FText>(this, &SZellvaneBrowser::GetFilterButtonText))
							]
						]
						.MenuContent()[BuildFilterMenu()]
				]
				+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(2.0f, 0.0f))
				[
					SAssignNew(ViewComboButton, SComboButton)
						.ComboButtonStyle(FlatStyle)
						.ButtonStyle(ToolbarSimpleButtonStyle())
						.HasDownArrow(true)
						.ToolTipText(LOCTEXT("ViewMenuTip", "缩略图大小 / 体检 / 刷新"))
						.ButtonContent()[MakeCaption(TAttribute<FText>(this, &SZellvaneBrowser::GetViewButtonText))]
						.MenuContent()[BuildViewMenu()]
				]
				+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(2.0f, 0.0f, 0.0f, 0.0f))
				[
					SAssignNew(MoreComboButton, SComboButton)
						.ComboButtonStyle(FlatStyle)
						.ButtonStyle(ToolbarSimpleButtonStyle())
						.HasDownArrow(false)
						.ToolTipText(LOCTEXT("MoreMenuTip", "更多"))
						.ButtonContent()[MakeCaption(FText::FromString(TEXT("···")))]
						.MenuContent()[BuildMoreMenu()]
				]
			]
		];
}

// Zoom rows call their handler directly and leave the menu open, so several sizes can be tried in
// a row. The health check and refresh rows go through CloseMenusThen, which closes the menus
// before the handler runs.
TSharedRef<SWidget> SZellvaneBrowser::BuildViewMenu()
{
	const FMargin RowPadding(10.0f, 4.0f);
	TSharedRef<SVerticalBox> List = SNew(SVerticalBox);
	List->AddSlot().AutoHeight().Padding(FMargin(8.0f, 2.0f))
	[
		SNew(STextBlock)
			.Text(LOCTEXT("ViewSecThumbSize", "缩略图大小"))
			.Font(FAppStyle::Get().GetFontStyle("BoldFont"))
			.ColorAndOpacity(FStyleColors::ForegroundHeader)
	];
	// One row is made per option present now; options added to ZoomOptions later get no row until
	// the toolbar is built again.
	for (int32 Level = 0; Level < ZoomOptions.Num(); ++Level)
	{
		List->AddSlot().AutoHeight()
		[
			MakeFlatMenuButton(TAttribute<FText>(this, &SZellvaneBrowser::ZoomMenuEntryLambda, Level), RowPadding,
				FOnClicked::CreateSP(this, &SZellvaneBrowser::ZoomRowClickedLambda, Level))
		];
	}
	List->AddSlot().AutoHeight().Padding(FMargin(6.0f, 6.0f, 6.0f, 2.0f))
	[
		MakeFlatMenuButton(LOCTEXT("ViewHealth", "体检…"), RowPadding,
			ZellvaneMenuChoice::CloseMenusThen(FOnClicked::CreateSP(this, &SZellvaneBrowser::OnHealthCleanDuplicates)))
	];
	List->AddSlot().AutoHeight().Padding(FMargin(6.0f, 0.0f, 6.0f, 4.0f))
	[
		MakeFlatMenuButton(LOCTEXT("ViewRefresh", "刷新Oxtarra"), RowPadding,
			ZellvaneMenuChoice::CloseMenusThen(FOnClicked::CreateSP(this, &SZellvaneBrowser::RefreshMenuLambda)))
	];
	return SNew(SBox).MinDesiredWidth(200.0f).Padding(4.0f).Tag(TEXT("Zellvane.ViewMenu"))[List];
}

TSharedRef<SWidget> SZellvaneBrowser::BuildMoreMenu()
{
	return SNew(SBox).MinDesiredWidth(240.0f).Padding(4.0f).Tag(TEXT("Zellvane.MoreMenu"))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()[MakeMenuRow(LOCTEXT("MoreCopyPath", "复制Oxtarra路径"), MakePanelAction(&SZellvaneBrowser::CopyLibraryPathLambda))]
			+ SVerticalBox::Slot().AutoHeight()[MakeMenuRow(LOCTEXT("MoreAbout", "关于 Oxtarra…"), MakePanelAction(&SZellvaneBrowser::ShowAboutLambda))]
		];
}

TSharedRef<SWidget> SZellvaneBrowser::MakeMenuRow(const FText& Label, TFunction<FReply()> OnClicked)
{
	// An empty function is accepted: the row then just reports the click as handled.
	return MakeFlatMenuButton(Label, FMargin(10.0f, 5.0f),
		ZellvaneMenuChoice::CloseMenusThen(FOnClicked::CreateLambda([OnClicked]() { return OnClicked ? OnClicked() : FReply::Handled(); })));
}

// Turns a member function into a plain callable for MakeMenuRow. The callable holds the panel
// weakly and reports the click as handled when the panel is gone. AsShared requires the panel to
// be owned by a shared pointer already, so this cannot be called from its constructor.
TFunction<FReply()> SZellvaneBrowser::MakePanelAction(FReply (SZellvaneBrowser::*Handler)())
{
	const TWeakPtr<SZellvaneBrowser> WeakPanel = StaticCastSharedRef<SZellvaneBrowser>(AsShared());
	return [WeakPanel, Handler]()
	{
		const TSharedPtr<SZellvaneBrowser> Panel = WeakPanel.Pin();
		return Panel.IsValid() ? (Panel.Get()->*Handler)() : FReply::Handled();
	};
}

// The text is bound to GetStatusBarText, so the counts follow the entry lists and the selection
// without any code pushing updates here.
TSharedRef<SWidget> SZellvaneBrowser::BuildStatusBar()
{
	return SNew(SBorder)
		.BorderImage(FZellvaneStyle::GetBrush("Zellvane.TileNormal"))
		.Padding(FMargin(8.0f, 3.0f))
		.Tag(TEXT("Zellvane.StatusBar"))
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)
			[
				SNew(STextBlock)
					.Text(this, &SZellvaneBrowser::GetStatusBarText)
					.Font(FAppStyle::Get().GetFontStyle("NormalFont"))
					.ColorAndOpacity(FStyleColors::Foreground)
					.Tag(TEXT("Zellvane.StatusText"))
			]
		];
}

FText SZellvaneBrowser::GetViewButtonText() const
{
	return LOCTEXT("ViewButton", "视图");
}

FText SZellvaneBrowser::GetStatusBarText() const
{
	// The pattern skips {2}, so the selected count is {3}. GetSelectedEntries falls back to the
	// focused entry, so the line can report one selected entry while the view itself has none.
	return FormatStatusBarText(LOCTEXT("StatusBarFmt", "共 {0} 个素材  |  显示 {1}  |  已选中 {3} 个"), AllEntries.Num(), FilteredEntries.Num(),
		GetSelectedEntries().Num());
}

// The argument order fixes the placeholder numbers, so it must not change without the patterns.
// With 120 entries in total and 45 shown, {2} is 75; if more were shown than the total, it would
// be 0 rather than negative.
FText SZellvaneBrowser::FormatStatusBarText(const FText& Pattern, int32 Total, int32 Shown, int32 Selected)
{
	// {2} is kept for translations that name the hidden entries; the shipped text leaves it out.
	return FText::Format(Pattern, Total, Shown, FMath::Max(0, Total - Shown), Selected);
}

// Accepts any level, including the out-of-range ones the mouse wheel produces, because it is
// clamped before it is used as an index. GetTileSize, GetTileWidth and GetTileHeight all read
// TileSize, so setting it here changes both the picture and the wall item: a TileSize of 128 would
// give an item 136 wide and 181 high.
void SZellvaneBrowser::SetTileSizeIndex(int32 Level)
{
	ZoomLevel = ZellvaneZoom::ClampLevel(Level);
	TileSize = ZellvaneZoom::TileSizes[ZoomLevel];
	// The labels are a separate list from TileSizes; where a level has no label, the size still
	// changes and the current option stays as it was.
	if (ZoomOptions.IsValidIndex(ZoomLevel))
	{
		CurrentZoomOption = ZoomOptions[ZoomLevel];
	}
	// Also at either end and for the current level: the wall lays its items out again from TileSize.
	if (TileView.IsValid())
	{
		TileView->RequestListRefresh();
	}
}

TSharedPtr<FString> SZellvaneBrowser::MakeZoomOption(const FString& Label)
{
	return MakeShared<FString>(Label);
}

// Evaluated through the row's binding, so the dot moves to the new level by itself after a zoom,
// whether by click or by wheel. A level without a label shows its number instead.
FText SZellvaneBrowser::ZoomMenuEntryLambda(int32 Level) const
{
	const FString Label = ZoomOptions.IsValidIndex(Level) && ZoomOptions[Level].IsValid() ? *ZoomOptions[Level] : FString::Printf(TEXT("%d"), Level);
	const TCHAR* Marker = ZoomLevel == Level ? TEXT("●") : TEXT("  ");
	return FText::AsCultureInvariant(FString::Printf(TEXT("%s %s"), Marker, *Label));
}

FReply SZellvaneBrowser::ZoomRowClickedLambda(int32 Level)
{
	SetTileSizeIndex(Level);
	return FReply::Handled();
}

// The refresh the user asks for reads every changed record as it is: the edits of this pane not written yet are
// made on it from now on (their texts stay), so that a refused edit can be tried again.
// Edits refused for a changed record are measured against the record as it is now, and may be sent again.
FReply SZellvaneBrowser::RefreshMenuLambda()
{
	// The order matters. The refused ids and the holds go first, so that the library is reread
	// without them; the panel then takes over the new records, and only after that does
	// SyncEditHolds match the holds to the edits still pending.
	RefusedNotesIds.Reset();
	ReleaseEditHolds();
	FZellvaneManager::Get().RefreshLibrary();
	RefreshFromLibrary();
	SyncEditHolds();
	return FReply::Handled();
}

FReply SZellvaneBrowser::CopyLibraryPathLambda()
{
	const FString Root = FZellvaneManager::Get().GetLibraryRoot();
	FPlatformApplicationMisc::ClipboardCopy(*Root);
	ZellvaneNotify::Post(LOCTEXT("MoreCopyPathDone", "Oxtarra路径已复制"), 5.0f, SNotificationItem::CS_Success);
	return FReply::Handled();
}

FReply SZellvaneBrowser::ShowAboutLambda()
{
	const FString About = FString::Printf(TEXT("Oxtarra Oxtarra\n\n%s"), *MakeVersionLine());
	ZellvaneModalWait::Ask(EAppMsgType::Ok, FText::FromString(About));
	return FReply::Handled();
}

// Zooms one level per wheel event while Ctrl is held. Without Ctrl the event is returned
// unhandled, so it can travel on to parent widgets.
FReply SZellvaneBrowser::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	(void)MyGeometry;
	if (!MouseEvent.IsControlDown())
	{
		return FReply::Unhandled();
	}
	// Stepping past either end is harmless: at level 0 a downward step asks for -1, which
	// SetTileSizeIndex clamps. A delta of exactly zero counts as a downward step.
	SetTileSizeIndex(MouseEvent.GetWheelDelta() > 0.0f ? ZoomLevel + 1 : ZoomLevel - 1);
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
