#pragma once

#include "CoreMinimal.h"

enum EShowFlagInitMode
{
	ESFIM_Game,
	ESFIM_Editor,
	ESFIM_VREditing,
	ESFIM_All0,
};

// What a view draws. The stand-in's renderer honours Grid (the editor's ground grid) and StaticMeshes; the other
// flags are kept so callers can read and copy them.
struct FEngineShowFlags
{
	explicit FEngineShowFlags(EShowFlagInitMode InitMode = ESFIM_Editor)
	{
		const bool bOn = InitMode != ESFIM_All0;
		Grid = bOn && InitMode != ESFIM_Game;
		StaticMeshes = bOn;
		Lighting = bOn;
		Selection = bOn && InitMode != ESFIM_Game;
		Game = InitMode == ESFIM_Game;
		ScreenPercentage = bOn;
		PostProcessing = bOn;
		Tonemapper = bOn;
		EyeAdaptation = bOn;
	}

	// What the engine's thumbnail renderers ask for: none of the post-processing that would move colours away
	// from what the scene draws. The stand-in's renderer draws no post-processing either way.
	void DisableAdvancedFeatures()
	{
		PostProcessing = false;
		Tonemapper = false;
		EyeAdaptation = false;
	}

	void SetGrid(bool bValue) { Grid = bValue; }
	void SetStaticMeshes(bool bValue) { StaticMeshes = bValue; }
	void SetLighting(bool bValue) { Lighting = bValue; }
	void SetSelection(bool bValue) { Selection = bValue; }
	void SetScreenPercentage(bool bValue) { ScreenPercentage = bValue; }

	uint32 Grid : 1;
	uint32 StaticMeshes : 1;
	uint32 Lighting : 1;
	uint32 Selection : 1;
	uint32 Game : 1;
	uint32 ScreenPercentage : 1;
	uint32 PostProcessing : 1;
	uint32 Tonemapper : 1;
	uint32 EyeAdaptation : 1;
};
