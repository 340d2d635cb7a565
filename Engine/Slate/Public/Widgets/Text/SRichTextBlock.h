#pragma once

#include "CoreMinimal.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/SCompoundWidget.h"
#include "Styling/ISlateStyle.h"

// Rich text as plain runs: markup tags are shown as their inner text in the block's own style.
class SRichTextBlock : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SRichTextBlock) : _TextStyle(nullptr), _AutoWrapText(false), _WrapTextAt(0.0f), _Justification(ETextJustify::Left), _DecoratorStyleSet(nullptr) {}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_STYLE_ARGUMENT(FTextBlockStyle, TextStyle)
		SLATE_ATTRIBUTE(bool, AutoWrapText)
		SLATE_ATTRIBUTE(float, WrapTextAt)
		SLATE_ATTRIBUTE(ETextJustify::Type, Justification)
		SLATE_ATTRIBUTE(FMargin, Margin)
		SLATE_ATTRIBUTE(FText, HighlightText)
		SLATE_ARGUMENT(const ISlateStyle*, DecoratorStyleSet)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	FText GetText() const { return BoundText.Get(); }
	void SetText(const TAttribute<FText>& InText) { BoundText = InText; }
	// The text with its markup tags removed, as it is drawn.
	static FString StripMarkup(const FString& RichText);

private:
	FText GetPlainText() const;
	TAttribute<FText> BoundText;
};
