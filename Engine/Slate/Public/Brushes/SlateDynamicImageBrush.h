#pragma once

#include "Brushes/SlateImageBrush.h"

// An image brush whose picture is created at run time (a thumbnail); the stand-in reads it from its file.
struct FSlateDynamicImageBrush : public FSlateBrush
{
	FSlateDynamicImageBrush(const FName& InTextureName, const FVector2D& InImageSize, const FLinearColor& InTint = FLinearColor::White)
		: FSlateBrush(ESlateBrushDrawType::Image, InTextureName, FMargin(0.0f), ESlateBrushTileType::NoTile, ESlateBrushImageType::FullColor, InImageSize, InTint)
	{
	}
};
