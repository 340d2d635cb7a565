/*
 * Shows a header above a body that can be folded away. The whole state is the flag bAreaCollapsed,
 * from which both IsExpanded and GetBodyVisibility derive their answers, so the two cannot
 * disagree.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateTypes.h"

DECLARE_DELEGATE_OneParam(FOnBooleanValueChanged, bool)

// A header that folds its body away. A click on the header toggles it and tells OnAreaExpansionChanged;
// SetExpanded from code changes it silently.
class SExpandableArea : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SExpandableArea)
		: _Style(nullptr), _BorderBackgroundColor(FLinearColor::White), _BorderImage(nullptr), _BodyBorderImage(nullptr), _InitiallyCollapsed(false),
		  _MinWidth(0.0f), _MaxHeight(0.0f), _AllowAnimatedTransition(true)
		{
		}
		SLATE_STYLE_ARGUMENT(FExpandableAreaStyle, Style)
		SLATE_ATTRIBUTE(FSlateColor, BorderBackgroundColor)
		SLATE_ARGUMENT(const FSlateBrush*, BorderImage)
		SLATE_ARGUMENT(const FSlateBrush*, BodyBorderImage)
		SLATE_ATTRIBUTE(FSlateColor, BodyBorderBackgroundColor)
		SLATE_NAMED_SLOT(FArguments, HeaderContent)
		SLATE_NAMED_SLOT(FArguments, BodyContent)
		SLATE_ATTRIBUTE(FText, AreaTitle)
		SLATE_ARGUMENT(bool, InitiallyCollapsed)
		SLATE_ARGUMENT(float, MinWidth)
		SLATE_ARGUMENT(float, MaxHeight)
		SLATE_ATTRIBUTE(FMargin, AreaTitlePadding)
		SLATE_ATTRIBUTE(FMargin, HeaderPadding)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_EVENT(FOnBooleanValueChanged, OnAreaExpansionChanged)
		SLATE_ATTRIBUTE(FSlateFontInfo, AreaTitleFont)
		SLATE_ARGUMENT(bool, AllowAnimatedTransition)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	// The flag stores the opposite sense, so it is negated here and in SetExpanded:
	// SetExpanded(true) stores false, and this then returns true.
	bool IsExpanded() const { return !bAreaCollapsed; }
	void SetExpanded(bool bExpanded) { bAreaCollapsed = !bExpanded; }
	void SetExpanded_Animated(bool bExpanded) { SetExpanded(bExpanded); }
	// Toggles as a click on the header does, telling the expansion handler.
	void ToggleExpansion();

private:
	FReply OnHeaderClicked();
	// Collapsed rather than Hidden, because a hidden widget still takes up room in the layout and
	// the area would not shrink.
	EVisibility GetBodyVisibility() const { return bAreaCollapsed ? EVisibility::Collapsed : EVisibility::Visible; }
	const FSlateBrush* GetChevronImage() const;

	// Points to a style held elsewhere, which must outlive this widget.
	const FExpandableAreaStyle* Style = nullptr;
	FOnBooleanValueChanged OnAreaExpansionChanged;
	bool bAreaCollapsed = false;
};
