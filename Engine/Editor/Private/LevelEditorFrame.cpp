/*
 * Builds the level editor's main window: the tool menus generate its menu bar and tool bar, the
 * output log module supplies the status bar, and the window host assembles them.
 */
#include "StandIn/LevelEditorFrame.h"

#include "OutputLogModule.h"
#include "StandIn/SlateWindowedHost.h"
#include "ToolMenus.h"
#include "Widgets/SWindow.h"

namespace UE::StandIn::Editor
{
	TSharedRef<SWindow> MakeLevelEditorFrame(const FText& Title, const FVector2D& ClientSize, TSharedPtr<SVerticalBox>& OutTabArea)
	{
		UToolMenus* Menus = UToolMenus::Get();
		TSharedPtr<SWidget> MenuBar;
		TSharedPtr<SWidget> ToolBar;
		// Without tool menus both bars stay null and are passed on that way.
		if (Menus != nullptr)
		{
			MenuBar = Menus->GenerateWidget("LevelEditor.MainMenu");
			ToolBar = Menus->GenerateWidget("LevelEditor.LevelEditorToolBar.AssetsToolBar");
		}
		// The status bar holds the console line, as the editor's does.
		const TSharedPtr<SWidget> StatusBar = FOutputLogModule::Get().MakeStatusBarConsole();
		return UE::StandIn::Slate::MakeMainFrameWindow(Title, ClientSize, OutTabArea, MenuBar, ToolBar, StatusBar);
	}
}
