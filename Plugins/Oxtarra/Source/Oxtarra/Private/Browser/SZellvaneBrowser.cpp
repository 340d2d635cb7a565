/*
 * Builds the library browser panel, connects it to the library, thumbnail cache and external
 * project list, and disconnects it again on destruction. Construct sets up tickers, zoom state and
 * subscriptions first, then creates the external view, lays out the widget tree around it, and
 * fills the result from the library last. The layout reads a few flags, such as the layout choice,
 * the collapsed details and whether the external view owns the main area, through bound
 * attributes, so changing a flag reshapes the panel without a rebuild. Category names go through
 * one normaliser so that different spellings of the default category meet in one name.
 */
#include "SZellvaneBrowser.h"

#include "ExternalProjectBrowser.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneZoomLevels.h"

#include "Brushes/SlateColorBrush.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"

// Set to the panel constructed last, and held weakly so that it does not keep a closed panel
// alive. Callbacks must pin it and accept getting nothing.
TWeakPtr<SZellvaneBrowser> ZellvaneActiveBrowser;
FZellvaneBrowserPhaseMarker ZellvaneBrowserPhaseMarker;
int32 ZellvaneSlowFrameCount = 0;
double ZellvaneWorstSlowFrameMs = 0.0;
double ZellvaneSlowFrameWindowStart = 0.0;
double ZellvaneLastSelectionCallbackTime = 0.0;
TSet<FString> CopiedTagFilter;

namespace
{
	// A missing file gives the minimum date rather than an error, so a file that appears later
	// shows up as a changed time.
	FDateTime GetFileTime(const FString& Path)
	{
		return IFileManager::Get().GetTimeStamp(*Path);
	}
}

void FZellvaneBrowserPhaseMarker::Set(const TCHAR* InLabel)
{
	Label = InLabel;
	Time = FPlatformTime::Seconds();
}

SZellvaneBrowser::SZellvaneBrowser() = default;

// Pending notes go out first, while the entry and the library subscriptions are still in place.
// The handles are then released one by one; those that may never have been set are checked before
// use.
SZellvaneBrowser::~SZellvaneBrowser()
{
	// Notes typed just before the panel closes are written now: no debounce tick reaches a closed panel.
	if (bNotesEdited && NotesEntry.IsValid() && !NotesTextsMatch(PendingNotes, NotesEntry->Description))
	{
		FlushPendingNotes(PendingNotes);
	}
	ReleaseEditHolds();
	FZellvaneManager::Get().OnLibraryChanged.Remove(LibraryChangedHandle);
	FZellvaneManager::Get().OnTagEdited.Remove(TagEditedHandle);
	if (LibraryWatchTicker.IsValid())
	{
		FTSTicker::RemoveTicker(LibraryWatchTicker);
		LibraryWatchTicker.Reset();
	}
	if (ThumbnailCacheChangedHandle.IsValid())
	{
		FZellvaneThumbnailCache::Get().GetThumbnailDecodedEvent().Remove(ThumbnailCacheChangedHandle);
		ThumbnailCacheChangedHandle.Reset();
	}
	if (ThumbWaitTicker.IsValid())
	{
		FTSTicker::RemoveTicker(ThumbWaitTicker);
		ThumbWaitTicker.Reset();
	}
	if (ThumbWaitWindow.IsValid())
	{
		// During engine shutdown Slate can be gone before this panel, and asking for the
		// application then would assert. The pointer is dropped in either case.
		if (FSlateApplication::IsInitialized())
		{
			FSlateApplication::Get().RequestDestroyWindow(ThumbWaitWindow.ToSharedRef());
		}
		ThumbWaitWindow.Reset();
	}
	// This switch sits on the shared manager, so it would stay on after the panel if it were not
	// cleared here.
	FZellvaneManager::Get().SetForceThumbnailProcessing(false);
	// The one unmanaged binding: it holds no reference to the panel, so it must go before the panel does.
	FExternalProjectSources::Get().OnChanged.Remove(ExternalProjectsChangedHandle);
}

void SZellvaneBrowser::Construct(const FArguments& InArgs)
{
	bNextLayout = InArgs._bNextLayout;
	ZellvaneActiveBrowser = StaticCastSharedRef<SZellvaneBrowser>(AsShared());
	RegisterTickers();
	ZoomOptions.Empty();
	for (const TCHAR* Label : ZellvaneZoom::Labels)
	{
		ZoomOptions.Add(MakeZoomOption(Label));
	}
	// Clamp before indexing: the level picks from both the tile sizes and the options, which were
	// filled in the order of the labels.
	ZoomLevel = ZellvaneZoom::ClampLevel(ZoomLevel);
	TileSize = ZellvaneZoom::TileSizes[ZoomLevel];
	CurrentZoomOption = ZoomOptions[ZoomLevel];
	SubscribeToLibrary();
	FilterState.SelectedCategory = TEXT("__ALL__");
	RebuildLibraryOptions();
	// The callback captures nothing and looks the panel up when it runs, so it may outlive this
	// panel. It reloads the library before redrawing from it.
	const FExternalProjectView External = BuildExternalProjectView([]()
	{
		if (TSharedPtr<SZellvaneBrowser> Live = ZellvaneActiveBrowser.Pin())
		{
			FZellvaneManager::Get().RefreshLibrary();
			Live->RefreshFromLibrary();
		}
	});
	ExternalViewWidget = External.Widget;
	ExternalAssetView = External.View;
	// The tree reads ExternalViewWidget while it is built, so the assignments above must come
	// first; otherwise the external area would keep a null widget.
	ChildSlot[BuildWidgetTree()];
	ExternalProjectsChangedHandle = FExternalProjectSources::Get().OnChanged.AddRaw(this, &SZellvaneBrowser::SelectFirstExternalProject);
	RebuildExternalProjectDrawer();
	SyncExternalFolderTree();
	// Projects can already be listed when a panel opens, because the sources are shared. The panel
	// then starts on the external view, with the drawer flags set to match the areas expanded
	// here.
	if (FExternalProjectSources::Get().Projects.Num() > 0)
	{
		if (MineDrawerArea.IsValid())
		{
			MineDrawerArea->SetExpanded(false);
		}
		if (ExternalDrawerArea.IsValid())
		{
			ExternalDrawerArea->SetExpanded(true);
		}
		bMineDrawerExpanded = false;
		bExternalDrawerExpanded = true;
		bExternalInMainArea = true;
		SyncExternalProjectView();
	}
	RefreshFromLibrary();
}

// The delegates hold the panel weakly, so these tickers drop out once it is gone and their handles
// need not be kept. An interval of 0 runs on every frame; the other two first fire after 3 and 20
// seconds.
void SZellvaneBrowser::RegisterTickers()
{
	FTSTicker& Ticker = FTSTicker::GetCoreTicker();
	Ticker.AddTicker(FTickerDelegate::CreateSP(this, &SZellvaneBrowser::TickStallMonitor), 0.0f);
	Ticker.AddTicker(FTickerDelegate::CreateSP(this, &SZellvaneBrowser::RunMigrationsOnce), 20.0f);
	Ticker.AddTicker(FTickerDelegate::CreateSP(this, &SZellvaneBrowser::WarmUpManagerOnce), 3.0f);
}

void SZellvaneBrowser::SubscribeToLibrary()
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	LibraryChangedHandle = Manager.OnLibraryChanged.AddSP(this, &SZellvaneBrowser::OnLibraryChanged);
	TagEditedHandle = Manager.OnTagEdited.AddSP(this, &SZellvaneBrowser::OnTagEdited);
	// Both times are taken before the 1.5-second watch starts, so its first tick has real values
	// to compare with.
	LastIndexFileTime = GetFileTime(Manager.GetLibraryIndexFilePath());
	LastThumbnailsDirTime = GetFileTime(FPaths::Combine(Manager.GetLibraryRoot(), TEXT("Thumbnails")));
	LibraryWatchTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &SZellvaneBrowser::TickLibraryWatch), 1.5f);
	ThumbnailCacheChangedHandle = FZellvaneThumbnailCache::Get().GetThumbnailDecodedEvent().AddSP(this, &SZellvaneBrowser::OnThumbnailCacheChanged);
}

// The next layout puts drawer, tiles and details side by side; the other one stacks details under
// the tiles, sharing the height 0.62 to 0.38. The arrangement is fixed when built, while sizes and
// visibility stay bound to the panel's state.
TSharedRef<SWidget> SZellvaneBrowser::BuildWidgetTree()
{
	const bool bNext = bNextLayout;
	// Evaluated again as the panel lives: expanded details in the stacked layout take their
	// fraction, and collapsed ones shrink to their content. In the next layout the content's width
	// override decides instead.
	const auto DetailsSizeRule = [this]()
	{
		return !bNextLayout && !bDetailsCollapsed ? SSplitter::FractionOfParent : SSplitter::SizeToContent;
	};
	return SNew(SVerticalBox)
		+ SVerticalBox::Slot().FillHeight(1.0f)
		[
			SNew(SSplitter).Orientation(Orient_Horizontal)
			+ SSplitter::Slot()
				.Value(bNext ? 0.11f : 0.18f)
				.MinSize(170.0f)
				.SizeRule(bNext ? SSplitter::SizeToContent : SSplitter::FractionOfParent)
			[
				SNew(SBox).WidthOverride(this, &SZellvaneBrowser::DrawerWidthOverrideLambda).Tag(TEXT("Zellvane.DrawerColumn"))
				[
					BuildLeftDrawer()
				]
			]
			+ SSplitter::Slot().Value(bNext ? 0.89f : 0.82f)
			[
				SNew(SVerticalBox).Tag(TEXT("Zellvane.MainColumn"))
				+ SVerticalBox::Slot().AutoHeight()[BuildToolbar()]
				+ SVerticalBox::Slot().AutoHeight()[BuildFilterChipStrip()]
				+ SVerticalBox::Slot().FillHeight(1.0f)
				[
					SNew(SBox).Visibility(this, &SZellvaneBrowser::GetTileAreaVisibility).Tag(TEXT("Zellvane.TileArea"))
					[
						SNew(SSplitter).Orientation(bNext ? Orient_Horizontal : Orient_Vertical)
						+ SSplitter::Slot().Value(bNext ? 0.8f : 0.62f)[BuildTileWall()]
						+ SSplitter::Slot().Value(bNext ? 0.2f : 0.38f).SizeRule(TAttribute<SSplitter::ESizeRule>::CreateLambda(DetailsSizeRule))
						[
							SAssignNew(DetailsArea, SBox).WidthOverride(this, &SZellvaneBrowser::DetailsWidthOverrideLambda).Tag(TEXT("Zellvane.DetailsColumn"))
							[
								BuildDetailsHeader()
							]
						]
					]
				]
				+ SVerticalBox::Slot().FillHeight(1.0f)
				[
					SNew(SBox).Visibility(this, &SZellvaneBrowser::GetExternalDrawerVisibility).Tag(TEXT("Zellvane.ExternalArea"))
					[
						ExternalViewWidget.IsValid() ? ExternalViewWidget.ToSharedRef() : SNullWidget::NullWidget
					]
				]
			]
		]
		+ SVerticalBox::Slot().AutoHeight()[BuildStatusBar()];
}

FString SZellvaneBrowser::GetDefaultCategoryName()
{
	const FString& Configured = FZellvaneSettings::Get().DefaultCategory;
	return Configured.IsEmpty() ? FString(TEXT("未分类")) : Configured;
}

// Backslashes become slashes and outer blanks go, so " Props\Chairs " gives "Props/Chairs". Empty
// or blank input, "uncategorized" in any case, and the default name in any case all return the
// default as configured. Other paths keep their case and any trailing slash.
FString SZellvaneBrowser::NormalizeCategoryPath(const FString& CategoryPath)
{
	const FString Path = CategoryPath.Replace(TEXT("\\"), TEXT("/")).TrimStartAndEnd();
	const FString Default = GetDefaultCategoryName();
	if (Path.IsEmpty() || Path.Equals(TEXT("Uncategorized"), ESearchCase::IgnoreCase) || Path.Equals(Default, ESearchCase::IgnoreCase))
	{
		return Default;
	}
	return Path;
}

// Widgets keep the raw brush pointer, so the brush has to be static to outlive them.
const FSlateBrush* SZellvaneBrowser::GetRecessedBrush()
{
	static const FSlateColorBrush Brush(FStyleColors::Recessed);
	return &Brush;
}

const FSlateBrush* SZellvaneBrowser::GetPanelBrush()
{
	static const FSlateColorBrush Brush(FStyleColors::Panel);
	return &Brush;
}

FSlateColor SZellvaneBrowser::GetPanelColor()
{
	static const FSlateColor Color = FStyleColors::Panel;
	return Color;
}

FSlateColor SZellvaneBrowser::GetRecessedColor()
{
	static const FSlateColor Color = FStyleColors::Recessed;
	return Color;
}

// Built on the first call and kept for the whole run, so the returned reference stays valid for
// widgets that store it.
const FComboBoxStyle& SZellvaneBrowser::GetComboButtonStyle()
{
	static const FComboBoxStyle Style = FilterComboStyleLambda();
	return Style;
}

const FComboButtonStyle& SZellvaneBrowser::GetFlatComboButtonStyle()
{
	static const FComboButtonStyle Style = []()
	{
		// Works on a copy, so the padding change does not reach other users of the shared app
		// style. A style set without this entry falls back to the engine default.
		FComboButtonStyle Flat = FAppStyle::Get().HasWidgetStyle<FComboButtonStyle>("ComboButton")
			? FAppStyle::Get().GetWidgetStyle<FComboButtonStyle>("ComboButton") : FComboButtonStyle::GetDefault();
		Flat.MenuBorderPadding = FMargin(6.0f);
		return Flat;
	}();
	return Style;
}

EVisibility SZellvaneBrowser::GetTileAreaVisibility() const
{
	// Collapsed, not hidden: a hidden area would still claim its share of the column's height.
	return bExternalInMainArea ? EVisibility::Collapsed : EVisibility::Visible;
}

EVisibility SZellvaneBrowser::GetDrawerSearchVisibility() const
{
	return bMineDrawerExpanded && bDrawerSearchVisible ? EVisibility::Visible : EVisibility::Collapsed;
}

// An unset size means no override, which leaves the width to the splitter's fraction. The fixed
// 180 stays above the slot's minimum of 170.
FOptionalSize SZellvaneBrowser::DrawerWidthOverrideLambda() const
{
	return bNextLayout ? FOptionalSize(180.0f) : FOptionalSize();
}

FOptionalSize SZellvaneBrowser::DetailsWidthOverrideLambda() const
{
	if (!bNextLayout)
	{
		return FOptionalSize();
	}
	// The slot sizes to its content in this layout, so this number is the column's actual width:
	// 290 open, 34 as a narrow strip when collapsed.
	return FOptionalSize(bDetailsCollapsed ? 34.0f : 290.0f);
}
