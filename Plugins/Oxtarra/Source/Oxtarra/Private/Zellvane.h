#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"

// The editor module "Oxtarra". In a commandlet process start-up registers nothing, so that the
// external-project commandlet runs without any editor user interface.
class FZellvaneModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;
	bool SupportsDynamicReloading() override { return true; }
	bool SupportsAutomaticShutdown() override { return true; }
	bool IsGameModule() const override { return false; }

	void OnModulesChanged(FName ModuleName, EModuleChangeReason Reason);

private:
	FDelegateHandle ModulesChangedHandle;
	FDelegateHandle AssetViewMenuExtenderHandle;
	bool bToolbarAndMenusRegistered = false;
	bool bToolbarButtonRegistered = false;
	bool bToolsMenuEntryRegistered = false;
	bool bContentBrowserMenuRegistered = false;
};
