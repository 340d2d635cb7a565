/*
 * Adds one extender to the level viewport's context menu for selected actors and takes it out
 * again, the two methods being linked only by LevelViewportMenuExtenderHandle.
 */
#include "Zellvane.h"

#include "ZellvaneLog.h"

#include "Framework/MultiBox/MultiBoxExtender.h"
#include "LevelEditor.h"

// Only when the level editor is already up: it is not loaded on demand, and a later load does not retry.
void FZellvaneModule::RegisterLevelViewportMenu()
{
	FLevelEditorModule* LevelEditor = FModuleManager::GetModulePtr<FLevelEditorModule>(FName(TEXT("LevelEditor")));
	if (LevelEditor == nullptr)
	{
		return;
	}
	FLevelViewportMenuExtender_SelectedActors Extender = FLevelViewportMenuExtender_SelectedActors::CreateStatic(&OnExtendLevelViewportContextMenu);
	// The array below stores a copy of the delegate, and a copied delegate keeps its handle, so
	// this value still finds the extender at removal.
	LevelViewportMenuExtenderHandle = Extender.GetHandle();
	LevelEditor->GetAllLevelViewportContextMenuExtenders().Add(Extender);
	UE_LOG(LogOxtarra, Log, TEXT("Registered the level viewport context menu: Save to Zellvane"));
}

void FZellvaneModule::UnregisterLevelViewportMenu()
{
	if (!LevelViewportMenuExtenderHandle.IsValid())
	{
		return;
	}
	if (FLevelEditorModule* LevelEditor = FModuleManager::GetModulePtr<FLevelEditorModule>(FName(TEXT("LevelEditor"))))
	{
		const FDelegateHandle Handle = LevelViewportMenuExtenderHandle;
		LevelEditor->GetAllLevelViewportContextMenuExtenders().RemoveAll(
			[&Handle](const FLevelViewportMenuExtender_SelectedActors& Extender) { return Extender.GetHandle() == Handle; });
	}
	// Cleared even if the level editor module has already gone, so a second call stops at the
	// validity check.
	LevelViewportMenuExtenderHandle.Reset();
}
