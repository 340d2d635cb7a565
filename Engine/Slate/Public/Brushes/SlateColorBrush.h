/*
 * Builds an image brush without an image name, so the colour, passed as the tint, is all it
 * carries.
 */
#pragma once

#include "Styling/SlateBrush.h"

// Fills its area with one colour.
struct FSlateColorBrush : public FSlateBrush
{
	FSlateColorBrush(const FLinearColor& InColor)
		: FSlateBrush(ESlateBrushDrawType::Image, NAME_None, FMargin(0.0f), ESlateBrushTileType::NoTile, ESlateBrushImageType::FullColor, FVector2D(16.0, 16.0), InColor)
	{
	}
	// Converts to a linear colour first, then shares the constructor above.
	FSlateColorBrush(const FColor& InColor) : FSlateColorBrush(FLinearColor(InColor)) {}
	FSlateColorBrush(const FSlateColor& InColor)
		: FSlateBrush(ESlateBrushDrawType::Image, NAME_None, FMargin(0.0f), ESlateBrushTileType::NoTile, ESlateBrushImageType::FullColor, FVector2D(16.0, 16.0), InColor)
	{
	}
};
