#pragma once

#include "CoreMinimal.h"
#include "Framework/Docking/TabManager.h"
#include "Framework/MultiBox/MultiBoxExtender.h"
#include "Modules/ModuleInterface.h"

class AActor;
class FUICommandList;
class SDockTab;
class SLevelViewport;

DECLARE_DELEGATE_RetVal_TwoParams(TSharedRef<FExtender>, FLevelViewportMenuExtender_SelectedActors, const TSharedRef<FUICommandList>, const TArray<AActor*>);

// The "LevelEditor" module: the level editor tab ("LevelEditor") and the extension lists of the level editor's menus.
// The tab lays out its own tabs: the perspective viewport over the editor world ("LevelEditorViewport") in the
// middle, the stack beside it where nomad tabs open, the Content Browser ("ContentBrowserTab1") below; the user's
// arrangement is kept in the project's layout file.
class FLevelEditorModule : public IModuleInterface
{
public:
	static const FName LevelEditorTabName;
	static const FName LevelEditorViewportTabName;
	static const FName ContentBrowserTabName;
	static const FName DefaultLayoutName;

	// The level editor's layout as it first opens.
	static TSharedRef<FTabManager::FLayout> MakeDefaultLayout();

	// Registers the level editor's main menu and toolbars with the tool menus, and the level editor tab's
	// spawner with the global tab manager.
	void StartupModule() override;
	void ShutdownModule() override;

	// The viewport of the open level editor tab, or null.
	TSharedPtr<SLevelViewport> GetFirstActiveLevelViewport() const { return ActiveLevelViewport.Pin(); }

	TArray<FLevelViewportMenuExtender_SelectedActors>& GetAllLevelViewportContextMenuExtenders() { return LevelViewportContextMenuExtenders; }
	// The tab manager of the open level editor tab's layout, or null.
	TSharedPtr<FTabManager> GetLevelEditorTabManager() const { return LevelEditorTabManager; }

private:
	// The main menu and toolbars of the level editor frame (LevelEditorMenus.cpp).
	void RegisterMenus();
	TSharedRef<SDockTab> SpawnLevelEditor(const FSpawnTabArgs& Args);
	TSharedPtr<FTabManager> LevelEditorTabManager;
	TArray<FLevelViewportMenuExtender_SelectedActors> LevelViewportContextMenuExtenders;
	TWeakPtr<SLevelViewport> ActiveLevelViewport;
};

namespace UE::StandIn::Editor::Private
{
	bool RegisterLevelEditorModule();
	inline const bool GLevelEditorModuleRegistered = RegisterLevelEditorModule();
}
