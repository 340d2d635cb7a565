// The external-project drawer and view as the panel hosts them. No external project can be opened yet, so the
// view is empty and the drawer functions have nothing to show; the main area's visibility rule holds already.
#include "SZellvaneBrowser.h"

#include "ExternalProjectBrowser.h"
#include "ZellvaneLog.h"

#include "Widgets/SNullWidget.h"

SZellvaneBrowser::FExternalProjectView SZellvaneBrowser::BuildExternalProjectView(TFunction<void()> OnRunComplete)
{
	(void)OnRunComplete;
	FExternalProjectView View;
	View.Widget = SNullWidget::NullWidget;
	return View;
}

void SZellvaneBrowser::RebuildExternalProjectDrawer() {}
void SZellvaneBrowser::RebuildExternalProjectRows() {}
void SZellvaneBrowser::SyncExternalFolderTree() {}
void SZellvaneBrowser::SelectFirstExternalProject() {}
void SZellvaneBrowser::SyncExternalProjectView() {}
void SZellvaneBrowser::CloseExternalProject(const FString& ProjectPath) { (void)ProjectPath; }

bool SZellvaneBrowser::SelectExternalFolderByPath(const FString& FolderPath)
{
	UE_LOG(LogOxtarra, Display, TEXT("[extproj] no external project view is open; folder not selected: %s"), *FolderPath);
	return false;
}

EVisibility SZellvaneBrowser::GetExternalDrawerVisibility() const
{
	return bExternalInMainArea && FExternalProjectSources::Get().Projects.Num() > 0 ? EVisibility::Visible : EVisibility::Collapsed;
}
