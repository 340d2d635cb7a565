#pragma once

#include "CoreMinimal.h"
#include "Framework/MultiBox/MultiBoxExtender.h"
#include "Modules/ModuleInterface.h"

class AActor;
class FUICommandList;
class SLevelViewport;

DECLARE_DELEGATE_RetVal_TwoParams(TSharedRef<FExtender>, FLevelViewportMenuExtender_SelectedActors, const TSharedRef<FUICommandList>, const TArray<AActor*>);

// The "LevelEditor" module: the level editor tab ("LevelEditor", one perspective viewport over the editor world)
// and the extension lists of the level editor's menus. The context menu over selected actors is built through the
// test hook.
class FLevelEditorModule : public IModuleInterface
{
public:
	static const FName LevelEditorTabName;

	// Registers the level editor's main menu and toolbars with the tool menus, and the level editor tab's
	// spawner with the global tab manager.
	void StartupModule() override;
	void ShutdownModule() override;

	// The viewport of the open level editor tab, or null.
	TSharedPtr<SLevelViewport> GetFirstActiveLevelViewport() const { return ActiveLevelViewport.Pin(); }

	TArray<FLevelViewportMenuExtender_SelectedActors>& GetAllLevelViewportContextMenuExtenders() { return LevelViewportContextMenuExtenders; }

private:
	// The main menu and toolbars of the level editor frame (LevelEditorMenus.cpp).
	void RegisterMenus();
	TArray<FLevelViewportMenuExtender_SelectedActors> LevelViewportContextMenuExtenders;
	TWeakPtr<SLevelViewport> ActiveLevelViewport;
};

namespace UE::StandIn::Editor::Private
{
	bool RegisterLevelEditorModule();
	inline const bool GLevelEditorModuleRegistered = RegisterLevelEditorModule();
}
