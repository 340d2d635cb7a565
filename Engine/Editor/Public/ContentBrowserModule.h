#pragma once

#include "ContentBrowserDelegates.h"
#include "CoreMinimal.h"
#include "IContentBrowserSingleton.h"
#include "Modules/ModuleInterface.h"

// The "ContentBrowser" module: the extension lists that plugins append to, the browser's operations, and the
// Content Browser tab ("ContentBrowserTab1", a nomad tab of the global tab manager, registered at start-up).
class FContentBrowserModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;

	IContentBrowserSingleton& Get() const;

	TArray<FContentBrowserMenuExtender_SelectedAssets>& GetAllAssetViewContextMenuExtenders() { return AssetViewContextMenuExtenders; }
	TArray<FContentBrowserMenuExtender_SelectedPaths>& GetAllPathViewContextMenuExtenders() { return PathViewContextMenuExtenders; }
	TArray<FAssetViewDragAndDropExtender>& GetAssetViewDragAndDropExtenders() { return AssetViewDragAndDropExtenders; }

private:
	TArray<FContentBrowserMenuExtender_SelectedAssets> AssetViewContextMenuExtenders;
	TArray<FContentBrowserMenuExtender_SelectedPaths> PathViewContextMenuExtenders;
	TArray<FAssetViewDragAndDropExtender> AssetViewDragAndDropExtenders;
};

namespace UE::StandIn::Editor::Private
{
	bool RegisterContentBrowserModule();
	inline const bool GContentBrowserModuleRegistered = RegisterContentBrowserModule();
}
