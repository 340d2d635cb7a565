#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

class SVerticalBox;
class SWindow;

namespace UE::StandIn::Editor
{
	// The host's editor frame: the main frame window with the level editor's main menu bar
	// ("LevelEditor.MainMenu") and assets toolbar ("LevelEditor.LevelEditorToolBar.AssetsToolBar") drawn from
	// the tool menus, so entries that modules add show up in it, and the status bar with the Output Log button and
	// the console line (the "OutputLog" module is loaded for it). Not added to the application yet.
	TSharedRef<SWindow> MakeLevelEditorFrame(const FText& Title, const FVector2D& ClientSize, TSharedPtr<SVerticalBox>& OutTabArea);
}
