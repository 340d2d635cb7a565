#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "Fonts/SlateFontInfo.h"

// Measures text as it will be drawn, in Slate units at scale 1.
class FSlateFontMeasure
{
public:
	FVector2D Measure(const FString& Text, const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;
	FVector2D Measure(const FText& Text, const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const { return Measure(Text.ToString(), InFontInfo, FontScale); }
	FVector2D Measure(const FString& Text, int32 StartIndex, int32 EndIndex, const FSlateFontInfo& InFontInfo, bool IncludeKerningWithPrecedingChar = true, float FontScale = 1.0f) const
	{
		return Measure(Text.Mid(StartIndex, EndIndex - StartIndex), InFontInfo, FontScale);
	}
	uint16 GetMaxCharacterHeight(const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;
	// How many leading characters of the text fit in the width.
	int32 FindLastWholeCharacterIndexBeforeOffset(const FString& Text, const FSlateFontInfo& InFontInfo, int32 HorizontalOffset, float FontScale = 1.0f) const;

	static TSharedRef<FSlateFontMeasure> Create() { return MakeShared<FSlateFontMeasure>(); }
};

// The renderer as far as the plugin reaches it: the font measure service.
class FSlateRenderer
{
public:
	FSlateRenderer() : FontMeasure(FSlateFontMeasure::Create()) {}
	virtual ~FSlateRenderer() = default;
	TSharedRef<FSlateFontMeasure> GetFontMeasureService() const { return FontMeasure; }

private:
	TSharedRef<FSlateFontMeasure> FontMeasure;
};
