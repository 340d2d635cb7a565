// Which external project is current, what the main area shows, and what the external asset view is told. The
// current project stays the user's choice while it is open: a refresh, a new dump or another project opening
// never switches the view back to the oldest project.
#include "SZellvaneBrowser.h"

#include "ExternalProjectBrowser.h"
#include "ExternalProjectEntry.h"
#include "SExternalProjectAssetBrowser.h"
#include "ZellvaneLog.h"

#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Views/STreeView.h"

namespace
{
	using OxtarraExternalProjectUI::FExtProjFolderItemPtr;

	// Keeps four things in step: the path of the current external project, the folder roots and
	// tree of its drawer area, the picked folder, and the asset view. The open projects live in
	// the shared FExternalProjectSources; the panel holds only a path into them and looks the
	// project up again each time. Opening and closing run the same chain: settle the path, rebuild
	// the drawer, which supplies a new tree, then SyncExternalFolderTree, which drops the old
	// folder pick, then SyncExternalProjectView, which hands items and filter to the view.
	// Changing that order would pair one project's tree or filter with another's assets.
	FExtProjFolderItemPtr FindFolderByPath(const TArray<FExtProjFolderItemPtr>& Folders, const FString& FolderPath)
	{
		for (const FExtProjFolderItemPtr& Folder : Folders)
		{
			if (!Folder.IsValid())
			{
				continue;
			}
			if (Folder->Path.Equals(FolderPath, ESearchCase::IgnoreCase))
			{
				return Folder;
			}
			// Depth first: a whole subtree is searched before the next sibling, and the first
			// match ends the search at every level. Without a match the result is null.
			if (FExtProjFolderItemPtr Found = FindFolderByPath(Folder->Children, FolderPath))
			{
				return Found;
			}
		}
		return nullptr;
	}

	// Opens two levels only, so deeper folders start folded.
	void ExpandRootsAndTheirChildren(STreeView<FExtProjFolderItemPtr>& Tree, const TArray<FExtProjFolderItemPtr>& Roots)
	{
		Tree.RequestTreeRefresh();
		for (const FExtProjFolderItemPtr& Root : Roots)
		{
			if (!Root.IsValid())
			{
				continue;
			}
			Tree.SetItemExpansion(Root, true);
			for (const FExtProjFolderItemPtr& Child : Root->Children)
			{
				Tree.SetItemExpansion(Child, true);
			}
		}
	}

	FExternalProjectSourcePtr FirstOpenProject()
	{
		for (const FExternalProjectSourcePtr& Source : FExternalProjectSources::Get().Projects)
		{
			if (Source.IsValid())
			{
				return Source;
			}
		}
		return nullptr;
	}
}

// Returns one widget under two members, Widget for the layout and View for the calls that feed it.
// It starts on the first open project, or empty when none is open; SyncExternalProjectView
// replaces that content later.
SZellvaneBrowser::FExternalProjectView SZellvaneBrowser::BuildExternalProjectView(TFunction<void()> OnRunComplete)
{
	const FExternalProjectSourcePtr First = FirstOpenProject();
	const TSharedRef<SExternalProjectAssetBrowser> Browser = SNew(SExternalProjectAssetBrowser)
		.ProjectName(First.IsValid() ? First->Name : FString())
		.ProjectPath(First.IsValid() ? First->ProjectPath : FString())
		.Items(First.IsValid() ? First->Items : TArray<FExternalAssetItemPtr>())
		.OnRunComplete(OnRunComplete)
		.Tag(TEXT("Oxtarra.ExternalAssetView"));
	// Reads the project the view shows at the moment of the click, not the one it was made with.
	const TWeakPtr<SExternalProjectAssetBrowser> WeakBrowser = Browser;
	// The callback is stored on the browser itself, so a strong reference in it would keep the
	// widget alive forever. With an empty ProjectPath there is nothing to dump and the click does
	// nothing.
	Browser->OnRefresh = [WeakBrowser, OnRunComplete]()
	{
		const TSharedPtr<SExternalProjectAssetBrowser> Shown = WeakBrowser.Pin();
		if (Shown.IsValid() && !Shown->ProjectPath.IsEmpty())
		{
			OxtarraExternalProjectUI::RequestExternalProjectDump(Shown->ProjectPath, OnRunComplete, false);
		}
	};
	Browser->SetFolderFilter(FString());
	FExternalProjectView View;
	View.Widget = Browser;
	View.View = Browser;
	return View;
}

// The fallback to the first open project is only returned, not stored;
// RebuildExternalProjectDrawer is what writes it to CurrentExternalProjectPath. Null means that no
// project is open.
TSharedPtr<FExternalProjectSource> SZellvaneBrowser::GetCurrentExternalProject() const
{
	const FExternalProjectSourcePtr Current = FExternalProjectSources::Get().FindByProjectPath(CurrentExternalProjectPath);
	return Current.IsValid() ? Current : FirstOpenProject();
}

void SZellvaneBrowser::SyncExternalFolderTree()
{
	const FExternalProjectSourcePtr Current = GetCurrentExternalProject();
	// The array is copied but its elements are shared pointers, so expanding these items acts on
	// the same folder objects that the drawer entry took from the source.
	CurrentFolderRoots = Current.IsValid() ? Current->FolderRoots : TArray<FExtProjFolderItemPtr>();
	// A folder picked in the former roots must not go on filtering the new ones.
	SelectedExternalFolder.Reset();
	if (CurrentFolderTree.IsValid())
	{
		ExpandRootsAndTheirChildren(*CurrentFolderTree, CurrentFolderRoots);
	}
}

void SZellvaneBrowser::SelectFirstExternalProject()
{
	// Read before the rebuild below, which refills ExternalProjectEntries and would make this
	// false.
	const bool bFirstOpening = ExternalProjectEntries.IsEmpty();
	if (!FExternalProjectSources::Get().FindByProjectPath(CurrentExternalProjectPath).IsValid())
	{
		const FExternalProjectSourcePtr First = FirstOpenProject();
		CurrentExternalProjectPath = First.IsValid() ? First->ProjectPath : FString();
	}
	RebuildExternalProjectDrawer();
	SyncExternalFolderTree();
	const bool bAnyOpen = FirstOpenProject().IsValid();
	// Only the first project to open brings the external view up by itself; later changes keep the main area.
	if ((bAnyOpen && bFirstOpening) || (!bAnyOpen && bExternalInMainArea))
	{
		// With A already in the drawer and B opening, bFirstOpening is false and bAnyOpen is true,
		// so this is skipped and the main area stays as it is.
		ShowExternalInMainArea(bAnyOpen);
	}
	SyncExternalProjectView();
	Invalidate(EInvalidateWidgetReason::Layout);
}

// Pushes items first, then the filter from SelectedExternalFolder. After a change of project, call
// SyncExternalFolderTree before this, or the old project's folder path is applied to the new
// items.
void SZellvaneBrowser::SyncExternalProjectView()
{
	if (!ExternalAssetView.IsValid())
	{
		return;
	}
	const FExternalProjectSourcePtr Current = GetCurrentExternalProject();
	ExternalAssetView->SetProject(Current.IsValid() ? Current->Items : TArray<FExternalAssetItemPtr>(), Current.IsValid() ? Current->Name : FString(),
		Current.IsValid() ? Current->ProjectPath : FString());
	ExternalAssetView->SetFolderFilter(SelectedExternalFolder.IsValid() ? SelectedExternalFolder->Path : FString());
}

// An empty path closes every open project. With A and B open and B current, closing A leaves B and
// the main area alone; closing B empties the current path, the rebuild falls back to A, and the
// external view is shown for A.
void SZellvaneBrowser::CloseExternalProject(const FString& ProjectPath)
{
	FExternalProjectSources& Sources = FExternalProjectSources::Get();
	// Decided before anything is removed, since the current path may be emptied below.
	const bool bClosingCurrent = ProjectPath.IsEmpty() || ProjectPath.Equals(CurrentExternalProjectPath, ESearchCase::IgnoreCase);
	TArray<FString> Closing;
	for (const FExternalProjectSourcePtr& Source : Sources.Projects)
	{
		if (Source.IsValid() && (ProjectPath.IsEmpty() || Source->ProjectPath.Equals(ProjectPath, ESearchCase::IgnoreCase)))
		{
			Closing.Add(Source->ProjectPath);
		}
	}
	// The paths were gathered first so that nothing is removed from Projects while it is being
	// iterated.
	for (const FString& Path : Closing)
	{
		Sources.Remove(Path);
	}
	if (!Sources.FindByProjectPath(CurrentExternalProjectPath).IsValid())
	{
		CurrentExternalProjectPath.Empty();
	}
	RebuildExternalProjectDrawer();
	SyncExternalFolderTree();
	SyncExternalProjectView();
	const bool bAnyOpen = FirstOpenProject().IsValid();
	// Closing another project leaves the current one, and what the main area shows, as they were.
	if (!bAnyOpen || bClosingCurrent)
	{
		ShowExternalInMainArea(bAnyOpen);
	}
	Invalidate(EInvalidateWidgetReason::Layout);
}

// The external view and the user's own drawer exclude each other, so all three flags change
// together here.
void SZellvaneBrowser::ShowExternalInMainArea(bool bShow)
{
	bExternalInMainArea = bShow;
	bExternalDrawerExpanded = bShow;
	bMineDrawerExpanded = !bShow;
	if (MineDrawerArea.IsValid())
	{
		MineDrawerArea->SetExpanded(!bShow);
	}
}

// Returns false and changes nothing when there is no tree, the path is empty or no folder matches.
// CurrentFolderTree and CurrentFolderRoots must belong to the same project.
bool SZellvaneBrowser::SelectExternalFolderByPath(const FString& FolderPath)
{
	if (!CurrentFolderTree.IsValid() || FolderPath.IsEmpty())
	{
		return false;
	}
	const FExtProjFolderItemPtr Folder = FindFolderByPath(CurrentFolderRoots, FolderPath);
	if (!Folder.IsValid())
	{
		return false;
	}
	CurrentFolderTree->SetItemExpansion(Folder, true);
	if (CurrentFolderTree->Private_GetSelectionMode() != ESelectionMode::None)
	{
		CurrentFolderTree->Private_ClearSelection();
		CurrentFolderTree->Private_SetItemSelection(Folder, true, false);
		// Clearing and setting the selection are silent; this signal makes the tree call
		// OnExternalFolderSelected, which stores the folder and filters the asset view.
		CurrentFolderTree->Private_SignalSelectionChanged(ESelectInfo::Direct);
	}
	CurrentFolderTree->RequestScrollIntoView(Folder);
	return true;
}

EVisibility SZellvaneBrowser::GetExternalDrawerVisibility() const
{
	return bExternalInMainArea && FExternalProjectSources::Get().Projects.Num() > 0 ? EVisibility::Visible : EVisibility::Collapsed;
}
