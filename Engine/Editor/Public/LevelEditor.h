#pragma once

#include "CoreMinimal.h"
#include "Framework/MultiBox/MultiBoxExtender.h"
#include "Modules/ModuleInterface.h"

class AActor;
class FUICommandList;

DECLARE_DELEGATE_RetVal_TwoParams(TSharedRef<FExtender>, FLevelViewportMenuExtender_SelectedActors, const TSharedRef<FUICommandList>, const TArray<AActor*>);

// The "LevelEditor" module: the extension lists of the level editor's menus. The stand-in has no viewport; the
// context menu over selected actors is built through the test hook.
class FLevelEditorModule : public IModuleInterface
{
public:
	// Registers the level editor's main menu and toolbars with the tool menus.
	void StartupModule() override;
	void ShutdownModule() override { LevelViewportContextMenuExtenders.Reset(); }

	TArray<FLevelViewportMenuExtender_SelectedActors>& GetAllLevelViewportContextMenuExtenders() { return LevelViewportContextMenuExtenders; }

private:
	TArray<FLevelViewportMenuExtender_SelectedActors> LevelViewportContextMenuExtenders;
};

namespace UE::StandIn::Editor::Private
{
	bool RegisterLevelEditorModule();
	inline const bool GLevelEditorModuleRegistered = RegisterLevelEditorModule();
}
