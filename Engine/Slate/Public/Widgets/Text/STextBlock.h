#pragma once

#include "CoreMinimal.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateTypes.h"

// A read-only text. Its text attribute is read at every layout and paint; GetText reads it on demand.
class STextBlock : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(STextBlock)
		: _TextStyle(nullptr), _WrapTextAt(0.0f), _AutoWrapText(false), _Margin(FMargin()), _LineHeightPercentage(1.0f), _Justification(ETextJustify::Left),
		  _MinDesiredWidth(0.0f), _SimpleTextMode(false), _OverflowPolicy(ETextOverflowPolicy::Clip)
		{
		}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_STYLE_ARGUMENT(FTextBlockStyle, TextStyle)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
		SLATE_ATTRIBUTE(FVector2D, ShadowOffset)
		SLATE_ATTRIBUTE(FLinearColor, ShadowColorAndOpacity)
		SLATE_ATTRIBUTE(FSlateColor, HighlightColor)
		SLATE_ATTRIBUTE(FText, HighlightText)
		SLATE_ATTRIBUTE(float, WrapTextAt)
		SLATE_ATTRIBUTE(bool, AutoWrapText)
		SLATE_ATTRIBUTE(FMargin, Margin)
		SLATE_ATTRIBUTE(float, LineHeightPercentage)
		SLATE_ATTRIBUTE(ETextJustify::Type, Justification)
		SLATE_ATTRIBUTE(float, MinDesiredWidth)
		SLATE_ARGUMENT(bool, SimpleTextMode)
		SLATE_ARGUMENT(ETextOverflowPolicy, OverflowPolicy)
	SLATE_END_ARGS()

	STextBlock();
	void Construct(const FArguments& InArgs);

	const FText& GetText() const { return BoundText.Get(); }
	void SetText(const TAttribute<FText>& InText) { BoundText = InText; }
	void SetText(const FText& InText) { BoundText = InText; }
	void SetFont(const TAttribute<FSlateFontInfo>& InFont) { Font = InFont; }
	void SetColorAndOpacity(const TAttribute<FSlateColor>& InColorAndOpacity) { ColorAndOpacity = InColorAndOpacity; }
	void SetTextStyle(const FTextBlockStyle* InTextStyle);
	void SetAutoWrapText(const TAttribute<bool>& InAutoWrapText) { AutoWrapText = InAutoWrapText; }
	void SetWrapTextAt(const TAttribute<float>& InWrapTextAt) { WrapTextAt = InWrapTextAt; }
	void SetJustification(const TAttribute<ETextJustify::Type>& InJustification) { Justification = InJustification; }
	void SetMargin(const TAttribute<FMargin>& InMargin) { Margin = InMargin; }
	void SetHighlightText(const TAttribute<FText>& InText) { HighlightText = InText; }
	void SetMinDesiredWidth(const TAttribute<float>& InMinDesiredWidth) { MinDesiredWidth = InMinDesiredWidth; }
	void SetShadowOffset(const TAttribute<FVector2D>& InOffset) { ShadowOffset = InOffset; }
	void SetShadowColorAndOpacity(const TAttribute<FLinearColor>& InColor) { ShadowColorAndOpacity = InColor; }
	void SetOverflowPolicy(TOptional<ETextOverflowPolicy> InOverflowPolicy) { OverflowPolicy = InOverflowPolicy.Get(ETextOverflowPolicy::Clip); }
	FSlateFontInfo GetFont() const;
	FSlateColor GetColorAndOpacity() const;

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;
	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;

private:
	// The width text wraps at: the explicit wrap width, or with auto wrap the width of the last layout.
	float GetEffectiveWrapWidth() const;
	// The text as painted in the given width: with the ellipsis policy each line of unwrapped text that is wider
	// than the width is cut and ends in "…"; otherwise the text itself.
	// MultilineEllipsis: the wrapped text cut to the lines that fit the height, its last one ending in "…".
	FString GetShownWrappedText(const FString& Text, const FSlateFontInfo& TextFont, float WrapWidth, double AvailableHeight) const;
	FString GetShownText(const FString& Text, const FSlateFontInfo& TextFont, float WrapWidth, double AvailableWidth) const;

	TAttribute<FText> BoundText;
	FTextBlockStyle TextStyle;
	TAttribute<FSlateFontInfo> Font;
	TAttribute<FSlateColor> ColorAndOpacity;
	TAttribute<FVector2D> ShadowOffset;
	TAttribute<FLinearColor> ShadowColorAndOpacity;
	TAttribute<FText> HighlightText;
	TAttribute<float> WrapTextAt;
	TAttribute<bool> AutoWrapText;
	TAttribute<FMargin> Margin;
	TAttribute<ETextJustify::Type> Justification;
	TAttribute<float> MinDesiredWidth;
	ETextOverflowPolicy OverflowPolicy = ETextOverflowPolicy::Clip;
	mutable float CachedAutoWrapWidth = 0.0f;
};
