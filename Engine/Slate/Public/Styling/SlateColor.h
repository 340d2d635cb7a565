/*
 * Holds a colour together with a rule that says whether to use it. A style record stores an
 * FSlateColor, and the choice is made only when GetColor is given the FWidgetStyle of the painting
 * widget, so one record can look different in different parent widgets.
 */
#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Styling/WidgetStyle.h"

enum class ESlateColorStylingMode : uint8
{
	UseColor_Specified,
	UseColor_ColorTable,
	UseColor_Foreground,
	UseColor_Foreground_Subdued,
	UseColor_UseStyle
};

// A colour that is either given or taken from the painting widget's foreground.
struct FSlateColor
{
	// A default-made colour is not white: its rule makes GetColor return the widget's foreground,
	// and the stored white is ignored.
	FSlateColor() : ColorUseRule(ESlateColorStylingMode::UseColor_UseStyle) {}
	FSlateColor(const FLinearColor& InColor) : SpecifiedColor(InColor), ColorUseRule(ESlateColorStylingMode::UseColor_Specified) {}
	FSlateColor(const FColor& InColor) : FSlateColor(FLinearColor(InColor)) {}

	static FSlateColor UseForeground() { return FSlateColor(ESlateColorStylingMode::UseColor_Foreground); }
	static FSlateColor UseSubduedForeground() { return FSlateColor(ESlateColorStylingMode::UseColor_Foreground_Subdued); }
	static FSlateColor UseStyle() { return FSlateColor(ESlateColorStylingMode::UseColor_UseStyle); }

	// Returns a reference into either this object or InWidgetStyle, so both must outlive its use.
	const FLinearColor& GetColor(const FWidgetStyle& InWidgetStyle) const
	{
		switch (ColorUseRule)
		{
		case ESlateColorStylingMode::UseColor_Foreground:
		case ESlateColorStylingMode::UseColor_UseStyle:
			return InWidgetStyle.GetForegroundColor();
		case ESlateColorStylingMode::UseColor_Foreground_Subdued:
			return InWidgetStyle.GetSubduedForegroundColor();
		// Specified and colour-table colours both end here, matching IsColorSpecified.
		default:
			return SpecifiedColor;
		}
	}
	const FLinearColor& GetSpecifiedColor() const { return SpecifiedColor; }
	bool IsColorSpecified() const { return ColorUseRule == ESlateColorStylingMode::UseColor_Specified || ColorUseRule == ESlateColorStylingMode::UseColor_ColorTable; }
	ESlateColorStylingMode GetColorUseRule() const { return ColorUseRule; }
	FSlateColor CopyWithNewOpacity(float Opacity) const
	{
		FSlateColor Copy = *this;
		// The rule is copied unchanged, so GetColor shows the new opacity only when
		// IsColorSpecified is true.
		Copy.SpecifiedColor.A = Opacity;
		return Copy;
	}

	bool operator==(const FSlateColor& Other) const { return ColorUseRule == Other.ColorUseRule && SpecifiedColor == Other.SpecifiedColor; }
	bool operator!=(const FSlateColor& Other) const { return !(*this == Other); }

protected:
	explicit FSlateColor(ESlateColorStylingMode InRule) : ColorUseRule(InRule) {}
	FLinearColor SpecifiedColor = FLinearColor::White;
	ESlateColorStylingMode ColorUseRule;
};
