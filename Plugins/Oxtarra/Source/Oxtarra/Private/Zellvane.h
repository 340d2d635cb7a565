#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"
#include "AssetRegistry/AssetData.h"
#include "ContentBrowserDelegates.h"

class AActor;
class FExtender;
class FMenuBuilder;
class FSpawnTabArgs;
class FUICommandList;
class SDockTab;
class UToolMenu;
struct FToolMenuSection;

// The editor module "Oxtarra". In a commandlet process start-up registers nothing, so that the
// external-project commandlet runs without any editor user interface. The module supports reloading: shut-down
// withdraws everything the editor could still call back into.
class FZellvaneModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void PreUnloadCallback() override {}
	void PostLoadCallback() override {}
	void ShutdownModule() override;
	bool SupportsDynamicReloading() override { return true; }
	bool SupportsAutomaticShutdown() override { return true; }
	bool IsGameModule() const override { return false; }

	void OnModulesChanged(FName ModuleName, EModuleChangeReason Reason);

	// Opens the panel's tab, or brings it up when it is open already. Called by the toolbar button, the Tools
	// menu and the console.
	static void OpenPanel();
	static FName GetNextTabId();
	static FName GetClassicTabId();

	void RegisterBrowserTab();
	TSharedRef<SDockTab> SpawnBrowserTab(const FSpawnTabArgs& Args);
	void RegisterToolbarAndMenus();
	void RegisterContentBrowserMenu();
	bool IsContentBrowserMenuRegistered() const { return bContentBrowserMenuRegistered; }

	// The Content Browser's asset menu: two entries after the asset actions, each acting on a copy of the
	// selection taken when the menu was built.
	TSharedRef<FExtender> OnExtendAssetContextMenu(const TArray<FAssetData>& SelectedAssets);
	static void AddAssetContextMenuEntries(FMenuBuilder& MenuBuilder, TArray<FAssetData> Assets);
	// Tiles dropped on the asset view show their assets where they already are; nothing is moved or copied.
	static bool OnContentBrowserDrop(const FAssetViewDragAndDropExtender::FPayload& Payload);
	// The entry a tile drop brought, shown in the Content Browser and told where it is.
	static void ShowDroppedInContentBrowser(const TArray<FAssetData>& Assets);
	// The asset menu's diagnostics line appears once per editor run; a test starts a new run with this.
	static void ResetAssetMenuDiagnostics();

	bool IsToolbarButtonRegistered() const { return bToolbarButtonRegistered; }
	bool IsToolsMenuEntryRegistered() const { return bToolsMenuEntryRegistered; }
	bool AreToolbarAndMenusRegistered() const { return bToolbarAndMenusRegistered; }

private:
	bool RegisterToolbarButton();
	bool RegisterToolsMenuEntry();
	void UnregisterToolMenuEntries();
	void UnregisterContentBrowserMenu();
	void RegisterLevelViewportMenu();
	void UnregisterLevelViewportMenu();

	FDelegateHandle ModulesChangedHandle;
	FDelegateHandle AssetViewMenuExtenderHandle;
	FDelegateHandle AssetViewDropExtenderHandle;
	FDelegateHandle LevelViewportMenuExtenderHandle;
	bool bToolbarAndMenusRegistered = false;
	bool bToolbarButtonRegistered = false;
	bool bToolsMenuEntryRegistered = false;
	bool bContentBrowserMenuRegistered = false;
	// Where the button went, so that an unload takes it out of that toolbar again.
	FName ToolbarMenuName;
};

// The menu section of that name, made with the label at the default place when the menu has none yet.
FToolMenuSection& FindOrAddMenuSection(UToolMenu* Menu, FName SectionName, const FText& Label);

// The level-viewport actor menu's extender over the selected actors.
TSharedRef<FExtender> OnExtendLevelViewportContextMenu(const TSharedRef<FUICommandList> CommandList, const TArray<AActor*> SelectedActors);
