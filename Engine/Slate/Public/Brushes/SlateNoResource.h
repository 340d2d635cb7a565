/*
 * Pairs NoDrawType with no image, leaving the size, zero by default, as the only thing callers
 * choose.
 */
#pragma once

#include "Styling/SlateBrush.h"

// A brush that draws nothing.
struct FSlateNoResource : public FSlateBrush
{
	FSlateNoResource(const FVector2D& InImageSize = FVector2D(0.0, 0.0))
		: FSlateBrush(ESlateBrushDrawType::NoDrawType, NAME_None, FMargin(0.0f), ESlateBrushTileType::NoTile, ESlateBrushImageType::NoImage, InImageSize, FLinearColor::White)
	{
	}
};
