/*
 * Loads the level editor module, then asks the global tab manager for its tab.
 */
#include "HostLevelEditorTab.h"

#include "Framework/Docking/TabManager.h"
#include "LevelEditor.h"
#include "Modules/ModuleManager.h"
#include "Widgets/Docking/SDockTab.h"

DEFINE_LOG_CATEGORY_STATIC(LogHostLevelEditor, Log, All)

namespace UE::StandIn::Host
{
	bool OpenLevelEditorTab()
	{
		// The load comes first because a tab can be invoked only once it is registered.
		FModuleManager::Get().LoadModule(FName(TEXT("LevelEditor")));
		if (!FGlobalTabmanager::Get()->TryInvokeTab(FTabId(FLevelEditorModule::LevelEditorTabName)).IsValid())
		{
			UE_LOG(LogHostLevelEditor, Warning, TEXT("The level editor tab could not be opened"));
			return false;
		}
		return true;
	}
}
