#pragma once

#include "CoreMinimal.h"
#include "StandIn/SlateWindowedHost.h"

namespace UE::StandIn::Host
{
	// The main window's placement at start: the size (-ResX=, -ResY=) and place (-WinX=, -WinY=) the command line
	// asks for, else the one kept with the editor's layout when it last closed, else maximized on the usable area of
	// the display it starts on. Without a display it is the frame's usual 1280 x 800 client area, centred.
	UE::StandIn::Slate::FHostWindowPlacement ChooseMainWindowPlacement();
	// Keeps the window's placement with the editor's layout, for the next start; false (logged) when it cannot.
	bool SaveMainWindowPlacement();
}
