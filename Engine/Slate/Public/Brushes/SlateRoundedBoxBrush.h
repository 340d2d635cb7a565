/*
 * Builds a brush whose fill colour is the base brush's tint, while the corner radii and the
 * outline are kept in OutlineSettings. With the defaults the corners are square and the outline is
 * transparent with zero width.
 */
#pragma once

#include "Styling/SlateBrush.h"

// A filled box with rounded corners and an optional outline.
struct FSlateRoundedBoxBrush : public FSlateBrush
{
	FSlateRoundedBoxBrush(const FSlateColor& InFillColor, float InRadius = 0.0f, const FSlateColor& InOutlineColor = FLinearColor::Transparent,
		float InOutlineWidth = 0.0f, const FVector2D& InImageSize = FVector2D(0.0, 0.0))
		: FSlateBrush(ESlateBrushDrawType::RoundedBox, NAME_None, FMargin(0.0f), ESlateBrushTileType::NoTile, ESlateBrushImageType::FullColor, InImageSize, InFillColor)
	{
		// Set in the body because the base constructor takes no outline settings.
		OutlineSettings = FSlateBrushOutlineSettings(InRadius, InOutlineColor, InOutlineWidth);
	}
	// An FVector4 gives each corner its own radius, where the float overload uses one for all.
	FSlateRoundedBoxBrush(const FSlateColor& InFillColor, const FVector4& InRadii, const FSlateColor& InOutlineColor = FLinearColor::Transparent,
		float InOutlineWidth = 0.0f, const FVector2D& InImageSize = FVector2D(0.0, 0.0))
		: FSlateBrush(ESlateBrushDrawType::RoundedBox, NAME_None, FMargin(0.0f), ESlateBrushTileType::NoTile, ESlateBrushImageType::FullColor, InImageSize, InFillColor)
	{
		OutlineSettings = FSlateBrushOutlineSettings(InRadii, InOutlineColor, InOutlineWidth);
	}
	// Wraps both colours in FSlateColor and delegates to the first constructor.
	FSlateRoundedBoxBrush(const FLinearColor& InFillColor, float InRadius = 0.0f, const FLinearColor& InOutlineColor = FLinearColor::Transparent,
		float InOutlineWidth = 0.0f, const FVector2D& InImageSize = FVector2D(0.0, 0.0))
		: FSlateRoundedBoxBrush(FSlateColor(InFillColor), InRadius, FSlateColor(InOutlineColor), InOutlineWidth, InImageSize)
	{
	}
};
