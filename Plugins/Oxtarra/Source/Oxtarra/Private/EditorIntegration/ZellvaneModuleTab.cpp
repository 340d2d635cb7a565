#include "Zellvane.h"

#include "SZellvaneBrowser.h"
#include "SZellvaneBrowserNext.h"
#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"
#include "ZellvaneSubsystem.h"

#include "Framework/Docking/TabManager.h"
#include "Textures/SlateIcon.h"
#include "Widgets/Docking/SDockTab.h"
#include "WorkspaceMenuStructure.h"
#include "WorkspaceMenuStructureModule.h"

#define LOCTEXT_NAMESPACE "ZellvaneModule"

FName FZellvaneModule::GetNextTabId()
{
	static const FName TabId(TEXT("ZellvaneBrowserNext"));
	return TabId;
}

FName FZellvaneModule::GetClassicTabId()
{
	static const FName TabId(TEXT("ZellvaneBrowser"));
	return TabId;
}

void FZellvaneModule::RegisterBrowserTab()
{
	FGlobalTabmanager::Get()
		->RegisterNomadTabSpawner(GetNextTabId(), FOnSpawnTab::CreateRaw(this, &FZellvaneModule::SpawnBrowserTab))
		.SetDisplayName(LOCTEXT("ZellvaneNextTabTitle", "Oxtarra"))
		.SetTooltipText(LOCTEXT("ZellvaneNextTabTooltip", "新版Oxtarra（与经典版并存）"))
		.SetIcon(FSlateIcon(FZellvaneStyle::GetStyleSetName(), "Oxtarra.Icon"))
		.SetGroup(WorkspaceMenu::GetMenuStructure().GetToolsCategory());
}

TSharedRef<SDockTab> FZellvaneModule::SpawnBrowserTab(const FSpawnTabArgs& Args)
{
	(void)Args;
	// The panel opens on the library as the disk holds it now, with entry folders put there by hand or by another
	// tool (a bundle's readme says so). A manager made for this panel has just scanned it.
	if (FZellvaneManager* Manager = FZellvaneManager::GetIfCreated())
	{
		Manager->RefreshLibrary();
	}
	const TSharedRef<SZellvaneBrowserNext> Content = SNew(SZellvaneBrowserNext);
	// The panel goes with its tab: typed notes it still holds are written, or the user hears of them, before it goes
	// (the question comes while the panel is still shown).
	const TWeakPtr<SZellvaneBrowser> Panel = Content->Browser;
	return SNew(SDockTab).TabRole(ETabRole::NomadTab).OnCanCloseTab_Lambda([Panel]() {
		if (const TSharedPtr<SZellvaneBrowser> Closing = Panel.Pin())
		{
			Closing->SettleUnsavedNotesAsTheTabCloses();
		}
		return true;
	})[Content];
}

void FZellvaneModule::OpenPanel()
{
	const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(GetNextTabId()), false);
	if (!Tab.IsValid())
	{
		UE_LOG(LogOxtarra, Warning, TEXT("Could not open the Zellvane panel"));
	}
}

#undef LOCTEXT_NAMESPACE
