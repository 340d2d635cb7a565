#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"

// The colours inherited down the tree while painting: a tint that multiplies everything and the
// foreground colour that texts and icons use when they ask for it.
class FWidgetStyle
{
public:
	FWidgetStyle() = default;

	FWidgetStyle& BlendColorAndOpacityTint(const FLinearColor& InTint)
	{
		ColorAndOpacityTint *= InTint;
		return *this;
	}
	FWidgetStyle& SetColorAndOpacityTint(const FLinearColor& InTint)
	{
		ColorAndOpacityTint = InTint;
		return *this;
	}
	FWidgetStyle& SetForegroundColor(const FLinearColor& InForeground);
	FWidgetStyle& SetSubduedForegroundColor(const FLinearColor& InSubdued)
	{
		SubduedForegroundColor = InSubdued;
		return *this;
	}
	FWidgetStyle& BlendOpacity(float InOpacity)
	{
		ColorAndOpacityTint.A *= InOpacity;
		return *this;
	}

	const FLinearColor& GetColorAndOpacityTint() const { return ColorAndOpacityTint; }
	const FLinearColor& GetForegroundColor() const { return ForegroundColor; }
	const FLinearColor& GetSubduedForegroundColor() const { return SubduedForegroundColor; }

private:
	FLinearColor ColorAndOpacityTint = FLinearColor::White;
	FLinearColor ForegroundColor = FLinearColor(0.527f, 0.527f, 0.527f, 1.0f);
	// Subdued text is the foreground at a lower opacity, still readable (4.5:1) on the theme's panels.
	FLinearColor SubduedForegroundColor = FLinearColor(0.527f, 0.527f, 0.527f, 0.7f);
};

inline FWidgetStyle& FWidgetStyle::SetForegroundColor(const FLinearColor& InForeground)
{
	ForegroundColor = InForeground;
	SubduedForegroundColor = InForeground.CopyWithNewOpacity(InForeground.A * 0.7f);
	return *this;
}
