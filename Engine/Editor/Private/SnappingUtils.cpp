/*
 * Moves a point to the nearest node of the editor's location grid while grid snapping is on.
 */
#include "SnappingUtils.h"

#include "Editor.h"

bool FSnappingUtils::IsSnapToGridEnabled()
{
	return GEditor && GEditor->IsGridSnappingEnabled();
}

bool FSnappingUtils::SnapPointToGrid(FVector& Point, const FVector& GridBase)
{
	if (!IsSnapToGridEnabled())
	{
		return false;
	}
	// The lower bound prevents a division by zero below.
	const double Grid = FMath::Max((double)GEditor->GetGridSize(), 1e-6);
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		// With base 3 and grid 10, 17 becomes 3 + round(1.4) * 10 = 13.
		Point[Axis] = GridBase[Axis] + FMath::RoundToDouble((Point[Axis] - GridBase[Axis]) / Grid) * Grid;
	}
	return true;
}
