/*
 * Registers the level editor's main menu, its submenus and its tool bars with the tool menus,
 * under the names by which they are later generated. The File, Window and Tools menus are set up
 * once, while the tab entries of the Window menu come from a delegate that reads the registered
 * tab spawners when the menu is built.
 */
#include "LevelEditor.h"

#include "ToolMenus.h"
#include "Framework/Docking/TabManager.h"

#define LOCTEXT_NAMESPACE "LevelEditorMenu"

namespace
{
	// One entry per registered nomad tab, the tabs of a workspace group together; each opens its tab or brings it
	// forward.
	void FillWindowMenu(FToolMenuSection& Section)
	{
		TArray<TSharedRef<FTabSpawnerEntry>> Spawners = FGlobalTabmanager::Get()->GetNomadTabSpawners();
		// Hidden spawners, such as the level editor's own tab, are dropped before the groups are
		// collected.
		Spawners.RemoveAll([](const TSharedRef<FTabSpawnerEntry>& Entry) { return Entry->GetMenuType() == ETabSpawnerMenuType::Hidden; });
		TArray<TSharedPtr<FWorkspaceItem>> Groups;
		for (const TSharedRef<FTabSpawnerEntry>& Entry : Spawners)
		{
			// Groups keep the order in which they first appear. Spawners 1, 2 and 3 in groups A, B
			// and A give the groups A, B and the menu order 1, 3, 2.
			Groups.AddUnique(Entry->GetGroup());
		}
		for (const TSharedPtr<FWorkspaceItem>& Group : Groups)
		{
			for (const TSharedRef<FTabSpawnerEntry>& Entry : Spawners)
			{
				if (Entry->GetGroup() != Group)
				{
					continue;
				}
				const FName TabType = Entry->GetTabType();
				const bool bEnabled = Entry->GetMenuType() == ETabSpawnerMenuType::Enabled;
				// The lambdas capture copies because they run long after the loop's variables are
				// gone. An entry's enabled state is therefore the one read when the section was
				// filled. A spawner without a display name shows its tab type instead.
				Section.AddMenuEntry(TabType, Entry->GetDisplayName().IsEmpty() ? FText::FromName(TabType) : Entry->GetDisplayName(), Entry->GetTooltipText(),
					Entry->GetIcon(), FUIAction(FExecuteAction::CreateLambda([TabType]() { FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabType)); }),
						FCanExecuteAction::CreateLambda([bEnabled]() { return bEnabled; })));
			}
		}
	}

	void RegisterMainMenu(UToolMenus& Menus)
	{
		UToolMenu* MainMenu = Menus.RegisterMenu("LevelEditor.MainMenu", NAME_None, EMultiBoxType::MenuBar, false);
		FToolMenuSection& Section = MainMenu->AddSection("MainMenu");
		// The name of a submenu entry is joined to its parent's name to find the menu it opens, so
		// "File" here must match the last part of "LevelEditor.MainMenu.File" below.
		Section.AddSubMenu("File", LOCTEXT("FileMenu", "File"), LOCTEXT("FileMenuTip", "Project and application commands"));
		Section.AddSubMenu("Window", LOCTEXT("WindowMenu", "Window"), LOCTEXT("WindowMenuTip", "Open tabs and panels"));
		Section.AddSubMenu("Tools", LOCTEXT("ToolsMenu", "Tools"), LOCTEXT("ToolsMenuTip", "Editor tools"));

		UToolMenu* File = Menus.RegisterMenu("LevelEditor.MainMenu.File", "LevelEditor.MainMenu", EMultiBoxType::Menu, false);
		File->AddSection("FileProject", LOCTEXT("ProjectHeading", "Project"))
			.AddMenuEntry("Exit", LOCTEXT("Exit", "Exit"), LOCTEXT("ExitTip", "Leave the editor"), TAttribute<FSlateIcon>(),
				FUIAction(FExecuteAction::CreateLambda([]() { RequestEngineExit(TEXT("File > Exit")); })));

		UToolMenu* Window = Menus.RegisterMenu("LevelEditor.MainMenu.Window", "LevelEditor.MainMenu", EMultiBoxType::Menu, false);
		// A dynamic entry lets tabs registered after this call still appear in the menu.
		Window->AddSection("WindowTabs", LOCTEXT("TabsHeading", "Tabs")).AddDynamicEntry("TabSpawners", FNewToolMenuSectionDelegate::CreateStatic(&FillWindowMenu));

		UToolMenu* Tools = Menus.RegisterMenu("LevelEditor.MainMenu.Tools", "LevelEditor.MainMenu", EMultiBoxType::Menu, false);
		Tools->AddSection("Tools", LOCTEXT("ToolsHeading", "Tools"));
	}

	void RegisterToolBars(UToolMenus& Menus)
	{
		for (const TCHAR* Name : {TEXT("LevelEditor.LevelEditorToolBar.AssetsToolBar"), TEXT("LevelEditor.LevelEditorToolBar.PlayToolBar"),
				 TEXT("LevelEditor.LevelEditorToolBar.User"), TEXT("LevelEditor.LevelEditorToolBar.SettingsToolbar")})
		{
			// The bars start without entries. The last argument turns off the warning about a menu
			// that is already registered.
			Menus.RegisterMenu(FName(Name), NAME_None, EMultiBoxType::SlimHorizontalToolBar, false);
		}
	}
}

void FLevelEditorModule::RegisterMenus()
{
	// The level editor's menus live in the tool menus, which therefore start first.
	if (UToolMenus* Menus = UToolMenus::Get())
	{
		RegisterMainMenu(*Menus);
		RegisterToolBars(*Menus);
	}
}

#undef LOCTEXT_NAMESPACE
