#include "LevelEditor.h"

#include "ToolMenus.h"

#define LOCTEXT_NAMESPACE "LevelEditorMenu"

namespace
{
	void RegisterMainMenu(UToolMenus& Menus)
	{
		UToolMenu* MainMenu = Menus.RegisterMenu("LevelEditor.MainMenu", NAME_None, EMultiBoxType::MenuBar, false);
		FToolMenuSection& Section = MainMenu->AddSection("MainMenu");
		Section.AddSubMenu("File", LOCTEXT("FileMenu", "File"), LOCTEXT("FileMenuTip", "Project and application commands"));
		Section.AddSubMenu("Tools", LOCTEXT("ToolsMenu", "Tools"), LOCTEXT("ToolsMenuTip", "Editor tools"));

		UToolMenu* File = Menus.RegisterMenu("LevelEditor.MainMenu.File", "LevelEditor.MainMenu", EMultiBoxType::Menu, false);
		File->AddSection("FileProject", LOCTEXT("ProjectHeading", "Project"))
			.AddMenuEntry("Exit", LOCTEXT("Exit", "Exit"), LOCTEXT("ExitTip", "Leave the editor"), TAttribute<FSlateIcon>(),
				FUIAction(FExecuteAction::CreateLambda([]() { RequestEngineExit(TEXT("File > Exit")); })));

		UToolMenu* Tools = Menus.RegisterMenu("LevelEditor.MainMenu.Tools", "LevelEditor.MainMenu", EMultiBoxType::Menu, false);
		Tools->AddSection("Tools", LOCTEXT("ToolsHeading", "Tools"));
	}

	void RegisterToolBars(UToolMenus& Menus)
	{
		for (const TCHAR* Name : {TEXT("LevelEditor.LevelEditorToolBar.AssetsToolBar"), TEXT("LevelEditor.LevelEditorToolBar.PlayToolBar"),
				 TEXT("LevelEditor.LevelEditorToolBar.User"), TEXT("LevelEditor.LevelEditorToolBar.SettingsToolbar")})
		{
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
