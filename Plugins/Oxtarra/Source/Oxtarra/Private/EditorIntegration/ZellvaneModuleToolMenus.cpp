/*
 * Puts two entries that open the panel into the editor's menus, a button on a level-editor toolbar
 * and a line in the Tools menu, and removes them again. RegisterToolbarAndMenus can be called
 * repeatedly: each entry has its own flag, so a later call tries just what is still outstanding.
 * Removal depends on the same section and entry names, and on ToolbarMenuName, which holds the
 * toolbar that took the button.
 */
#include "Zellvane.h"

#include "ZellvaneLog.h"
#include "ZellvaneStyle.h"

#include "ToolMenus.h"

#define LOCTEXT_NAMESPACE "ZellvaneModule"

namespace
{
	const FName ToolbarSectionName(TEXT("ZellvaneToolbar"));
	const FName ToolbarEntryName(TEXT("Oxtarra.Open"));
	const FName ToolsMenuName(TEXT("LevelEditor.MainMenu.Tools"));
	const FName ToolsMenuSectionName(TEXT("ZellvaneMenu"));
	const FName ToolsMenuEntryName(TEXT("Zellvane.OpenFromToolsMenu"));

	// Level-editor toolbars in order of preference: the button goes into the first one that is registered.
	const TArray<FName>& GetToolbarNames()
	{
		static const TArray<FName> Names = {
			FName(TEXT("LevelEditor.LevelEditorToolBar.AssetsToolBar")),
			FName(TEXT("LevelEditor.LevelEditorToolBar.PlayToolBar")),
			FName(TEXT("LevelEditor.LevelEditorToolBar.User")),
			FName(TEXT("LevelEditor.LevelEditorToolBar.SettingsToolbar")),
		};
		return Names;
	}

	FSlateIcon GetModuleIcon()
	{
		return FSlateIcon(FZellvaneStyle::GetStyleSetName(), "Oxtarra.Icon");
	}

	FUIAction MakeOpenPanelAction()
	{
		return FUIAction(FExecuteAction::CreateStatic(&FZellvaneModule::OpenPanel));
	}
}

// Label matters only when the section is created; a section that already has this name keeps its
// own.
FToolMenuSection& FindOrAddMenuSection(UToolMenu* Menu, FName SectionName, const FText& Label)
{
	if (FToolMenuSection* Existing = Menu->FindSection(SectionName))
	{
		return *Existing;
	}
	return Menu->AddSection(SectionName, Label);
}

void FZellvaneModule::RegisterToolbarAndMenus()
{
	// Without UToolMenus no flag is set, so a later call can still register both entries.
	if (bToolbarAndMenusRegistered || UToolMenus::TryGet() == nullptr)
	{
		return;
	}
	if (!bToolbarButtonRegistered)
	{
		bToolbarButtonRegistered = RegisterToolbarButton();
	}
	if (!bToolsMenuEntryRegistered)
	{
		bToolsMenuEntryRegistered = RegisterToolsMenuEntry();
	}
	// If no toolbar is registered yet but the Tools entry succeeds, the flags are false and true,
	// this stays false, and the next call tries the button alone.
	bToolbarAndMenusRegistered = bToolbarButtonRegistered && bToolsMenuEntryRegistered;
}

bool FZellvaneModule::RegisterToolbarButton()
{
	UToolMenus* Menus = UToolMenus::TryGet();
	for (const FName& ToolbarName : GetToolbarNames())
	{
		// ExtendMenu also accepts a name that is not registered yet, so without this test the
		// first name would win even if that toolbar never appears.
		if (!Menus->IsMenuRegistered(ToolbarName))
		{
			continue;
		}
		UToolMenu* Toolbar = Menus->ExtendMenu(ToolbarName);
		if (Toolbar == nullptr)
		{
			continue;
		}
		FToolMenuSection& Section = FindOrAddMenuSection(Toolbar, ToolbarSectionName, LOCTEXT("ZellvaneSection", "Oxtarra"));
		Section.AddEntry(FToolMenuEntry::InitToolBarButton(ToolbarEntryName, MakeOpenPanelAction(), LOCTEXT("OpenZellvane", "Oxtarra"),
			LOCTEXT("OpenZellvaneTooltip", "打开Oxtarra面板（你保存的网格体、材质、蓝图……）"), GetModuleIcon(), EUserInterfaceActionType::Button));
		UE_LOG(LogOxtarra, Display, TEXT("TOOLBAR-OK: registered the Oxtarra button into %s"), *ToolbarName.ToString());
		ToolbarMenuName = ToolbarName;
		return true;
	}
	return false;
}

bool FZellvaneModule::RegisterToolsMenuEntry()
{
	// TryGet is used unchecked because RegisterToolbarAndMenus has tested it before calling here.
	UToolMenu* ToolsMenu = UToolMenus::TryGet()->ExtendMenu(ToolsMenuName);
	if (ToolsMenu == nullptr)
	{
		return false;
	}
	FToolMenuSection& Section = FindOrAddMenuSection(ToolsMenu, ToolsMenuSectionName, LOCTEXT("ZellvaneMenuSection", "Oxtarra"));
	Section.AddMenuEntry(ToolsMenuEntryName, LOCTEXT("OpenZellvaneFromMenu", "打开本地Oxtarra"), LOCTEXT("OpenZellvaneFromMenuTip", "搜索 / 预览 / 拖拽使用收藏的素材"),
		GetModuleIcon(), MakeOpenPanelAction(), EUserInterfaceActionType::Button);
	return true;
}

// The entries call back into this module, so an unload must not leave them behind; the flags keep their value,
// as they only ever go from false to true while the editor runs.
void FZellvaneModule::UnregisterToolMenuEntries()
{
	UToolMenus* Menus = UToolMenus::TryGet();
	if (Menus == nullptr)
	{
		return;
	}
	if (bToolbarButtonRegistered && !ToolbarMenuName.IsNone())
	{
		Menus->RemoveEntry(ToolbarMenuName, ToolbarSectionName, ToolbarEntryName);
	}
	if (bToolsMenuEntryRegistered)
	{
		Menus->RemoveEntry(ToolsMenuName, ToolsMenuSectionName, ToolsMenuEntryName);
	}
}

#undef LOCTEXT_NAMESPACE
