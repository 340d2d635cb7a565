#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn::Host
{
	// Opens the level editor tab (its layout of the viewport over the editor world and the stacks around it) in the
	// main window's tab area.
	// False, logged, when the level editor module has not registered its tab.
	bool OpenLevelEditorTab();
}
