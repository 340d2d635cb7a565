#pragma once

#include "Styling/SlateBrush.h"

// A box: the image (or the plain tint colour without one) stretched with its margins kept.
struct FSlateBoxBrush : public FSlateBrush
{
	FSlateBoxBrush(const FName& InImageName, const FMargin& InMargin, const FSlateColor& InColorAndOpacity = FSlateColor(FLinearColor::White),
		ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor)
		: FSlateBrush(ESlateBrushDrawType::Box, InImageName, InMargin, ESlateBrushTileType::NoTile, InImageType, FVector2D(32.0, 32.0), InColorAndOpacity)
	{
	}
	FSlateBoxBrush(const FString& InImageName, const FMargin& InMargin, const FSlateColor& InColorAndOpacity = FSlateColor(FLinearColor::White))
		: FSlateBoxBrush(FName(InImageName), InMargin, InColorAndOpacity)
	{
	}
};
