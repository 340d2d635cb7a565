#pragma once

#include "CoreMinimal.h"

class UEditorEngine;

// The host's start-up makes the editor engine before the plugin modules start (they load at PostEngineInit and
// find GEditor ready), and ends it after they shut down. Tests call the same pair.
namespace UE::StandIn::Editor
{
	// Sets GEngine and GEditor (and GIsEditor); a second call returns the running engine.
	UEditorEngine* StartEditorEngine();
	// Clears GEngine and GEditor; the engine object and its world become garbage.
	void StopEditorEngine();
}
