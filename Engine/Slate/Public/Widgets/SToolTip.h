/*
 * Implements the tool tip interface as a widget, so one object is both what the application opens
 * and what is shown. Content can be a text attribute or a widget, each kept in its own member, and
 * it can be replaced after construction through SetText or SetContentWidget. The opening and
 * closing hooks do nothing here and exist for subclasses.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/IToolTip.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateBrush.h"

// A tool tip of a text or of any content. Subclasses fill their content lazily in OnOpening, which the
// application calls each time it opens the tool tip.
class SToolTip : public SCompoundWidget, public IToolTip
{
public:
	SLATE_BEGIN_ARGS(SToolTip) : _Text(), _Content(), _BorderImage(nullptr), _IsInteractive(false) {}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
		SLATE_ATTRIBUTE(FMargin, TextMargin)
		SLATE_ATTRIBUTE(const FSlateBrush*, BorderImage)
		SLATE_ATTRIBUTE(bool, IsInteractive)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	// AsShared needs the object to be owned by a shared pointer already, so this must not be
	// called from a constructor.
	TSharedRef<SWidget> AsWidget() override { return AsShared(); }
	TSharedRef<SWidget> GetContentWidget() override;
	void SetContentWidget(const TSharedRef<SWidget>& InContentWidget) override;
	bool IsEmpty() const override;
	bool IsInteractive() const override { return bIsInteractive.Get(); }
	void OnOpening() override {}
	void OnClosed() override {}
	void ResetContentWidget() override;
	// Reads the attribute at each call, so a bound text can differ from one call to the next.
	FText GetTextTooltip() const { return TextContent.Get(); }
	void SetText(const TAttribute<FText>& InText);

private:
	TAttribute<FText> TextContent;
	// Null until a content widget has been stored, so test it before use.
	TSharedPtr<SWidget> WidgetContent;
	TAttribute<FSlateFontInfo> Font;
	TAttribute<FMargin> TextMargin;
	TAttribute<const FSlateBrush*> BorderImage;
	TAttribute<bool> bIsInteractive;
	TSharedPtr<class SBorder> ToolTipBorder;
};
