#include "Zellvane.h"

#include "SZellvaneBrowser.h"

#include "ZellvaneCopyRunner.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneTileDragState.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/App.h"
#include "Misc/EngineVersion.h"

DEFINE_LOG_CATEGORY(LogOxtarra);
DEFINE_LOG_CATEGORY(LogOxtarraExternalProject);
DEFINE_LOG_CATEGORY(LogOxtarraMigration);

IMPLEMENT_MODULE(FZellvaneModule, Oxtarra)

namespace
{
	void LogEnvironment()
	{
		const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Oxtarra"));
		const FString PluginVersion = Plugin.IsValid() ? Plugin->GetDescriptor().VersionName : FString(TEXT("?"));
		const float Scale = FSlateApplication::IsInitialized() ? FSlateApplication::Get().GetApplicationScale() : 0.0f;
		UE_LOG(LogOxtarra, Display, TEXT("[env] plugin=%s engine=%s dpiScale=%.2f"), *PluginVersion,
			*FEngineVersion::Current().ToString(EVersionComponent::Branch), Scale);
	}
}

void FZellvaneModule::StartupModule()
{
	if (IsRunningCommandlet())
	{
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra: commandlet mode - skipping editor UI registration"));
		return;
	}
	LogEnvironment();
	FZellvaneSettings::MigrateLegacyUserDirIfNeeded();
	FZellvaneStyle::Initialize();
	RegisterBrowserTab();
	RegisterToolbarAndMenus();
	RegisterContentBrowserMenu();
	RegisterLevelViewportMenu();
	ModulesChangedHandle = FModuleManager::Get().OnModulesChanged().AddRaw(this, &FZellvaneModule::OnModulesChanged);
	UE_LOG(LogOxtarra, Log, TEXT("Oxtarra plugin loaded"));
}

void FZellvaneModule::ShutdownModule()
{
	// Notes the user typed are written, or the user hears why not, before anything else goes.
	if (const TSharedPtr<SZellvaneBrowser> Panel = ZellvaneActiveBrowser.Pin())
	{
		Panel->SettleUnsavedNotesAtQuit();
	}
	// A person closing the editor chose to stop what still runs. An unattended run (commands on the command line)
	// ends right after its commands, and nobody will start it again to redo a save: its saves and thumbnail writes
	// end before it exits.
	if (FApp::IsUnattended())
	{
		FZellvaneCopyRunner::FinishAllAndWait();
		if (FZellvaneManager* Manager = FZellvaneManager::GetIfCreated())
		{
			Manager->FinishThumbnailWorkNow();
		}
	}
	else
	{
		FZellvaneCopyRunner::CancelAllAndWait();
	}
	// A drag's import copies on the pool and ends in a later frame, which does not come once the editor closes: the
	// quit waits for its copies and ends it, or the project would keep the packages it moved so far.
	if (FZellvaneManager* Manager = FZellvaneManager::GetIfCreated())
	{
		Manager->FinishImportsCopyingOnPool();
	}
	// A run that ends within a second of a scan (an -unattended -ExecCmds run, a child editor) or whose game
	// thread never got back to the ticker would otherwise leave the library without its index, and the next
	// start would read every entry.json again.
	if (FZellvaneManager* Manager = FZellvaneManager::GetIfCreated())
	{
		Manager->FlushDeferredIndexSave();
	}
	if (ModulesChangedHandle.IsValid())
	{
		FModuleManager::Get().OnModulesChanged().Remove(ModulesChangedHandle);
		ModulesChangedHandle.Reset();
	}
	// What start-up registered, withdrawn in reverse order: the editor must not call back into an unloaded module.
	UnregisterLevelViewportMenu();
	UnregisterContentBrowserMenu();
	UnregisterToolMenuEntries();
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(GetClassicTabId());
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(GetNextTabId());
	FZellvaneStyle::Shutdown();
	ZellvaneTileDrag::UnregisterDragDiagVariable();
}

void FZellvaneModule::OnModulesChanged(FName ModuleName, EModuleChangeReason Reason)
{
	if (Reason != EModuleChangeReason::ModuleLoaded)
	{
		return;
	}
	if (ModuleName == FName(TEXT("ContentBrowser")))
	{
		RegisterContentBrowserMenu();
	}
	if (!bToolbarButtonRegistered || !bToolsMenuEntryRegistered)
	{
		RegisterToolbarAndMenus();
	}
}
