#pragma once

#include "CoreMinimal.h"

// The editor's snapping of locations while grid snapping is on (UEditorEngine::IsGridSnappingEnabled).
class FSnappingUtils
{
public:
	// Rounds each axis of Point to the nearest multiple of the editor's grid size from GridBase; true when it
	// snapped (grid snapping on).
	static bool SnapPointToGrid(FVector& Point, const FVector& GridBase);
	static bool IsSnapToGridEnabled();
};
