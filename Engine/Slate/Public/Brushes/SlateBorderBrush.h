#pragma once

#include "Styling/SlateBrush.h"

// Only the edges of a box: the margins, as fractions of the image size, give the width of each edge.
struct FSlateBorderBrush : public FSlateBrush
{
	FSlateBorderBrush(const FName& InImageName, const FMargin& InMargin, const FSlateColor& InColorAndOpacity = FSlateColor(FLinearColor::White),
		ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor)
		: FSlateBrush(ESlateBrushDrawType::Border, InImageName, InMargin, ESlateBrushTileType::Both, InImageType, FVector2D(32.0, 32.0), InColorAndOpacity)
	{
	}
	FSlateBorderBrush(const FString& InImageName, const FMargin& InMargin, const FSlateColor& InColorAndOpacity = FSlateColor(FLinearColor::White))
		: FSlateBorderBrush(FName(InImageName), InMargin, InColorAndOpacity)
	{
	}
};
