// The drawer's areas of open external projects: one expandable area per project with its folder tree, made afresh
// on every change of the open projects. Expanding an area makes its project current and shows the external view.
#include "SZellvaneBrowser.h"

#include "ExternalProjectBrowser.h"
#include "ExternalProjectEntry.h"
#include "IExternalProjectAssetView.h"
#include "ZellvaneLog.h"

#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STreeView.h"

// Builds the drawer from the list of open projects and turns clicks in it into the panel's current
// project and folder. Each project gets an entry that owns its path, folder roots, tree and
// expandable area, while the splitter holds the widgets. A rebuild drops all of these, makes them
// again folded, and then reopens the current project's area if the external view was up or the
// drawer was empty. Expansion, by user or by code, ends in OnExternalDrawerExpanded, which folds
// the other areas and syncs the tree and the asset view; a folder pick goes through
// OnExternalFolderSelected to the view's filter.
#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

using OxtarraExternalProjectUI::FExternalProjectEntry;
using OxtarraExternalProjectUI::FExternalProjectEntryPtr;
using OxtarraExternalProjectUI::FExtProjFolderItemPtr;

// Works out the current project anew after the rows are made and points CurrentFolderRoots and
// CurrentFolderTree at its entry. Without a splitter it does nothing, so the members keep their
// former values.
void SZellvaneBrowser::RebuildExternalProjectDrawer()
{
	if (!ExternalDrawerSplitter.IsValid())
	{
		return;
	}
	// An area reopens by itself only where the external view was up, or when the drawer had no area before.
	const bool bReopenCurrent = bExternalInMainArea || ExternalProjectEntries.IsEmpty();
	const TArray<FExternalProjectSourcePtr>& Projects = FExternalProjectSources::Get().Projects;
	UE_LOG(LogOxtarra, Display, TEXT("[extproj] 重建工程抽屉: %d 个工程%s"), Projects.Num(),
		Projects.Num() == 0 ? TEXT("（建空态那一行）") : TEXT("（不建空态那行 ✓）"));
	// Empties ExternalProjectEntries before refilling it, which is why bReopenCurrent is taken
	// earlier.
	RebuildExternalProjectRows();
	// Only the drawer flag is cleared here; the current path and the folder roots are left to the
	// callers, which reset them around this call.
	if (Projects.Num() == 0)
	{
		bExternalDrawerExpanded = false;
		Invalidate(EInvalidateWidgetReason::Layout);
		return;
	}
	const FExternalProjectSourcePtr Current = GetCurrentExternalProject();
	// Stores the fallback that GetCurrentExternalProject may have returned, so the first open
	// project becomes the kept choice once the former one is gone.
	CurrentExternalProjectPath = Current.IsValid() ? Current->ProjectPath : FString();
	for (const FExternalProjectEntryPtr& Entry : ExternalProjectEntries)
	{
		if (!Entry->ProjectPath.Equals(CurrentExternalProjectPath, ESearchCase::IgnoreCase))
		{
			continue;
		}
		CurrentFolderRoots = Entry->FolderRoots;
		CurrentFolderTree = Entry->TreeView;
		if (Entry->Area.IsValid() && bReopenCurrent)
		{
			// New areas start folded, so the open state has to be restored. SetExpanded runs the
			// area's change handler before it returns, so OnExternalDrawerExpanded has already
			// shown the external view and synced it by the next line.
			Entry->Area->SetExpanded(true);
			Entry->bExpanded = true;
		}
		break;
	}
	Invalidate(EInvalidateWidgetReason::Layout);
}

// Makes entries, areas and splitter slots in the order of the open projects, skipping null
// sources. It does not choose a current tree: CurrentFolderTree stays null until
// RebuildExternalProjectDrawer sets it.
void SZellvaneBrowser::RebuildExternalProjectRows()
{
	if (!ExternalDrawerSplitter.IsValid())
	{
		return;
	}
	// The widgets leave the splitter before the entries are dropped, because each tree reads its
	// entry's FolderRoots through a plain pointer.
	ExternalDrawerSplitter->ClearChildren();
	ExternalProjectEntries.Reset();
	ExternalProjectAreas.Reset();
	CurrentFolderTree.Reset();
	for (const FExternalProjectSourcePtr& Source : FExternalProjectSources::Get().Projects)
	{
		if (!Source.IsValid())
		{
			continue;
		}
		const FExternalProjectEntryPtr Entry = MakeShared<FExternalProjectEntry>();
		Entry->ProjectPath = Source->ProjectPath;
		Entry->Source = Source;
		Entry->FolderRoots = Source->FolderRoots;
		ExternalProjectEntries.Add(Entry);
		// Held weakly so that the slot's size rule does not keep a dropped entry, and with it its
		// tree and area, alive.
		const TWeakPtr<FExternalProjectEntry> WeakEntry = Entry;
		ExternalDrawerSplitter->AddSlot()
			.Value(1.0f)
			.SizeRule(TAttribute<SSplitter::ESizeRule>::CreateLambda([WeakEntry]()
			{
				const TSharedPtr<FExternalProjectEntry> Pinned = WeakEntry.Pin();
				return Pinned.IsValid() && Pinned->bExpanded ? SSplitter::FractionOfParent : SSplitter::SizeToContent;
			}))
			[
				BuildExternalProjectFolderTree(Source, Entry)
			];
		// Must follow the slot above: BuildExternalProjectFolderTree is what fills Entry->Area.
		ExternalProjectAreas.Add(Entry->Area);
	}
}

// Fills TreeView and Area of the given entry as well as returning the area, so the entry must
// outlive the tree that points at its FolderRoots. The area is built folded; opening it is left to
// the rebuild or the user.
TSharedRef<SWidget> SZellvaneBrowser::BuildExternalProjectFolderTree(TSharedPtr<FExternalProjectSource> Source, FExternalProjectEntryPtr Entry)
{
	if (!Entry.IsValid())
	{
		return SNullWidget::NullWidget;
	}
	SAssignNew(Entry->TreeView, STreeView<FExtProjFolderItemPtr>)
		.TreeItemsSource(&Entry->FolderRoots)
		.SelectionMode(ESelectionMode::Single)
		.OnGenerateRow(this, &SZellvaneBrowser::OnGenerateExternalFolderRow)
		.OnGetChildren(this, &SZellvaneBrowser::OnGetExternalFolderChildrenForTree)
		.OnSelectionChanged(this, &SZellvaneBrowser::OnExternalFolderSelected)
		.Tag(TEXT("Zellvane.ExternalFolderTree"));
	// The path is taken now: the entry may be gone by the time the user folds the area.
	const FString ProjectPath = Entry->ProjectPath;
	return SAssignNew(Entry->Area, SExpandableArea)
		.InitiallyCollapsed(true)
		.BorderImage(GetPanelBrush())
		.BodyBorderImage(GetRecessedBrush())
		.OnAreaExpansionChanged_Lambda([this, ProjectPath](bool bExpanded) { OnExternalDrawerExpanded(ProjectPath, bExpanded); })
		.Tag(TEXT("Zellvane.ExternalProjectArea"))
		.HeaderContent()[BuildExternalProjectAreaHeader(Source)]
		.BodyContent()[Entry->TreeView.ToSharedRef()];
}

// The title and the count ignore the mouse, so a click on them reaches the area's header and
// toggles it; only the close button takes clicks for itself. The texts are fixed when the header
// is built, so a new asset count shows after the next rebuild.
TSharedRef<SWidget> SZellvaneBrowser::BuildExternalProjectAreaHeader(TSharedPtr<FExternalProjectSource> Source)
{
	const FString ProjectPath = Source.IsValid() ? Source->ProjectPath : FString();
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)
		[
			SNew(STextBlock)
				.Text(Source.IsValid() ? OxtarraExternalProjectUI::FormatProjectNameAndVersion(*Source) : FText::GetEmpty())
				.TextStyle(&FAppStyle::Get().GetWidgetStyle<FTextBlockStyle>("ButtonText"))
				.Font(FAppStyle::Get().GetFontStyle("NormalFontBold"))
				.Visibility(EVisibility::HitTestInvisible)
				.Tag(TEXT("Zellvane.ExternalProjectTitle"))
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(FMargin(4.0f, 0.0f))
		[
			SNew(STextBlock)
				.Text(FText::AsNumber(Source.IsValid() ? Source->Items.Num() : 0))
				.Font(FAppStyle::Get().GetFontStyle("SmallFont"))
				.ToolTipText(LOCTEXT("ExtProjDrawerCountTip", "这个工程里的资产总数"))
				.Visibility(EVisibility::HitTestInvisible)
				.Tag(TEXT("Zellvane.ExternalProjectCount"))
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
		[
			SNew(SButton)
				.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
				.ToolTipText(LOCTEXT("ExtProjDrawerCloseTip", "关掉这个工程（别的不动）"))
				.OnClicked(this, &SZellvaneBrowser::CloseExternalProjectLambda, ProjectPath)
				.Tag(TEXT("Zellvane.ExternalProjectClose"))
				[
					SNew(SBox).WidthOverride(14.0f).HeightOverride(14.0f)
					[
						SNew(SImage).Image(FAppStyle::Get().GetBrush("Icons.X")).ColorAndOpacity(FSlateColor::UseForeground())
					]
				]
		];
}

// Label and count are read once, when the row is made. A null item gives an empty label and "(0)".
TSharedRef<ITableRow> SZellvaneBrowser::OnGenerateExternalFolderRow(FExtProjFolderItemPtr Item, const TSharedRef<STableViewBase>& OwnerTable)
{
	const FSlateFontInfo Font = FAppStyle::Get().GetFontStyle("NormalFont");
	return SNew(STableRow<FExtProjFolderItemPtr>, OwnerTable)
		.Padding(2.0f)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth()
			[
				SNew(STextBlock).Text(FText::FromString(Item.IsValid() ? Item->Label : FString())).Font(Font).ColorAndOpacity(FSlateColor::UseForeground())
			]
			+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(4.0f, 0.0f, 0.0f, 0.0f))
			[
				SNew(STextBlock).Text(FText::FromString(FString::Printf(TEXT("(%d)"), Item.IsValid() ? Item->Count : 0))).Font(Font)
					.ColorAndOpacity(FStyleColors::ForegroundHeader)
			]
		];
}

void SZellvaneBrowser::OnGetExternalFolderChildrenForTree(FExtProjFolderItemPtr Item, TArray<FExtProjFolderItemPtr>& OutChildren)
{
	if (Item.IsValid())
	{
		OutChildren = Item->Children;
	}
}

// Runs for user picks and for SelectExternalFolderByPath alike. A cleared selection arrives as a
// null item and sends an empty path as the filter.
void SZellvaneBrowser::OnExternalFolderSelected(FExtProjFolderItemPtr Item, ESelectInfo::Type SelectInfo)
{
	(void)SelectInfo;
	SelectedExternalFolder = Item;
	UE_LOG(LogOxtarra, Display, TEXT("[extproj] folder selected: %s (%d asset(s) in it)"), Item.IsValid() ? *Item->Path : TEXT("(none)"),
		Item.IsValid() ? Item->Count : 0);
	if (ExternalAssetView.IsValid())
	{
		ExternalAssetView->SetFolderFilter(Item.IsValid() ? Item->Path : FString());
	}
}

// Unfolding an area makes its project current, folds the others and refreshes tree and view.
// Folding the current one puts the user's own drawer back, yet its path stays current.
void SZellvaneBrowser::OnExternalDrawerExpanded(FString ProjectPath, bool bExpanded)
{
	for (const FExternalProjectEntryPtr& Entry : ExternalProjectEntries)
	{
		const bool bThis = Entry->ProjectPath.Equals(ProjectPath, ESearchCase::IgnoreCase);
		if (bThis)
		{
			Entry->bExpanded = bExpanded;
			// The tree that selecting a folder by path works in must be the one of the project it searches.
			if (bExpanded)
			{
				CurrentFolderTree = Entry->TreeView;
			}
		}
		else if (bExpanded)
		{
			// Only one project area is open at a time; the others fold away with their splitter share.
			Entry->bExpanded = false;
			if (Entry->Area.IsValid())
			{
				// Folding an open area calls this method again for that project with bExpanded
				// false. If it was the current one, the nested call switches the external view
				// off.
				Entry->Area->SetExpanded(false);
			}
		}
	}
	// Has to come after the loop: going from A to B, folding A hides the external view while A is
	// still the current path, and the calls here show it again for B.
	if (bExpanded)
	{
		CurrentExternalProjectPath = ProjectPath;
		ShowExternalInMainArea(true);
		// Clears the folder pick of the former project, so the view sync after it starts without a
		// folder filter.
		SyncExternalFolderTree();
		SyncExternalProjectView();
		UE_LOG(LogOxtarra, Display, TEXT("[extproj] 展开工程抽屉 -> 当前来源 = %s"), *ProjectPath);
	}
	else if (ProjectPath.Equals(CurrentExternalProjectPath, ESearchCase::IgnoreCase))
	{
		// Reached only for the current project; folding any other area leaves the main area alone.
		ShowExternalInMainArea(false);
	}
	Invalidate(EInvalidateWidgetReason::Layout);
}

// An unset OnClicked is allowed: calling an empty TFunction would assert, so the click is then
// just reported as handled. The function is copied into the delegate and need not outlive this
// call.
TSharedRef<SWidget> SZellvaneBrowser::MakeDrawerIconButton(FName BrushName, const FText& ToolTip, TFunction<FReply()> OnClicked)
{
	return SNew(SButton)
		.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
		.ContentPadding(FMargin(2.0f))
		.ToolTipText(ToolTip)
		.OnClicked(FOnClicked::CreateLambda([OnClicked]() { return OnClicked ? OnClicked() : FReply::Handled(); }))
		[
			SNew(SBox).WidthOverride(14.0f).HeightOverride(14.0f)
			[
				SNew(SImage).Image(FAppStyle::Get().GetBrush(BrushName)).ColorAndOpacity(FSlateColor::UseForeground())
			]
		];
}

#undef LOCTEXT_NAMESPACE
