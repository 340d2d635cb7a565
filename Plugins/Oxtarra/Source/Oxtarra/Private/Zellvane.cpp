#include "Zellvane.h"

#include "ZellvaneCopyRunner.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"

#include "Framework/Application/SlateApplication.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/EngineVersion.h"

DEFINE_LOG_CATEGORY(LogOxtarra);
DEFINE_LOG_CATEGORY(LogOxtarraExternalProject);
DEFINE_LOG_CATEGORY(LogOxtarraMigration);

IMPLEMENT_MODULE(FZellvaneModule, Oxtarra)

void FZellvaneModule::StartupModule()
{
	if (IsRunningCommandlet())
	{
		UE_LOG(LogOxtarra, Display, TEXT("Oxtarra: commandlet mode - skipping editor UI registration"));
		return;
	}

	const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Oxtarra"));
	const FString PluginVersion = Plugin.IsValid() ? Plugin->GetDescriptor().VersionName : FString(TEXT("?"));
	const float Scale = FSlateApplication::IsInitialized() ? FSlateApplication::Get().GetApplicationScale() : 0.0f;
	UE_LOG(LogOxtarra, Display, TEXT("[env] plugin=%s engine=%s dpiScale=%.2f"), *PluginVersion,
		*FEngineVersion::Current().ToString(EVersionComponent::Branch), Scale);

	FZellvaneSettings::MigrateLegacyUserDirIfNeeded();

	ModulesChangedHandle = FModuleManager::Get().OnModulesChanged().AddRaw(this, &FZellvaneModule::OnModulesChanged);
	UE_LOG(LogOxtarra, Log, TEXT("Oxtarra plugin loaded"));
}

void FZellvaneModule::ShutdownModule()
{
	FZellvaneCopyRunner::CancelAllAndWait();
	if (ModulesChangedHandle.IsValid())
	{
		FModuleManager::Get().OnModulesChanged().Remove(ModulesChangedHandle);
		ModulesChangedHandle.Reset();
	}
}

void FZellvaneModule::OnModulesChanged(FName ModuleName, EModuleChangeReason Reason)
{
	(void)ModuleName;
	(void)Reason;
}
