#pragma once

#include "Styling/SlateBrush.h"

// Draws a PNG file scaled to the brush's area, multiplied by the tint.
struct FSlateImageBrush : public FSlateBrush
{
	FSlateImageBrush(const FName& InImageName, const FVector2D& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor::White),
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor)
		: FSlateBrush(ESlateBrushDrawType::Image, InImageName, FMargin(0.0f), InTiling, InImageType, InImageSize, InTint)
	{
	}
	FSlateImageBrush(const FString& InImageName, const FVector2D& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor::White),
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor)
		: FSlateImageBrush(FName(InImageName), InImageSize, InTint, InTiling, InImageType)
	{
	}
	FSlateImageBrush(const TCHAR* InImageName, const FVector2D& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor::White))
		: FSlateImageBrush(FName(InImageName), InImageSize, InTint)
	{
	}
};

// The engine draws vector icons from SVG files; the stand-in loads the PNG beside the SVG when there is one
// and otherwise draws nothing for it.
struct FSlateVectorImageBrush : public FSlateImageBrush
{
	FSlateVectorImageBrush(const FString& InImageName, const FVector2D& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor::White))
		: FSlateImageBrush(InImageName, InImageSize, InTint)
	{
		ImageType = ESlateBrushImageType::Vector;
	}
};
