/*
 * Wraps one child and lets the owner fix or bound its size. The setters only store values, either
 * in the slot or in the size attributes. Layout then works in two passes: ComputeDesiredSize
 * reports a size to the parent, and OnArrangeChildren places the child in the space the parent
 * allotted.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SPanel.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// One child with size overrides: a fixed width or height, and minimum and maximum desired sizes.
class SBox : public SPanel
{
public:
	SLATE_BEGIN_ARGS(SBox)
		: _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _Padding(FMargin(0.0f))
		{
		}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ATTRIBUTE(FOptionalSize, WidthOverride)
		SLATE_ATTRIBUTE(FOptionalSize, HeightOverride)
		SLATE_ATTRIBUTE(FOptionalSize, MinDesiredWidth)
		SLATE_ATTRIBUTE(FOptionalSize, MinDesiredHeight)
		SLATE_ATTRIBUTE(FOptionalSize, MaxDesiredWidth)
		SLATE_ATTRIBUTE(FOptionalSize, MaxDesiredHeight)
		SLATE_ATTRIBUTE(FOptionalSize, MinAspectRatio)
		SLATE_ATTRIBUTE(FOptionalSize, MaxAspectRatio)
	SLATE_END_ARGS()

	SBox();
	void Construct(const FArguments& InArgs);
	// The single slot is itself a children list, so it can be returned directly.
	FChildren* GetChildren() override { return &ChildSlot; }

	void SetContent(const TSharedRef<SWidget>& InContent) { ChildSlot.AttachWidget(InContent); }
	void SetHAlign(EHorizontalAlignment HAlign) { ChildSlot.SetHorizontalAlignment(HAlign); }
	void SetVAlign(EVerticalAlignment VAlign) { ChildSlot.SetVerticalAlignment(VAlign); }
	void SetPadding(const TAttribute<FMargin>& InPadding) { ChildSlot.SetPadding(InPadding); }
	// An unset FOptionalSize means no override, so passing one takes an earlier override away. The
	// other size setters accept unset values in the same way.
	void SetWidthOverride(const TAttribute<FOptionalSize>& InWidthOverride) { WidthOverride = InWidthOverride; }
	void SetHeightOverride(const TAttribute<FOptionalSize>& InHeightOverride) { HeightOverride = InHeightOverride; }
	void SetMinDesiredWidth(const TAttribute<FOptionalSize>& InValue) { MinDesiredWidth = InValue; }
	void SetMinDesiredHeight(const TAttribute<FOptionalSize>& InValue) { MinDesiredHeight = InValue; }
	void SetMaxDesiredWidth(const TAttribute<FOptionalSize>& InValue) { MaxDesiredWidth = InValue; }
	void SetMaxDesiredHeight(const TAttribute<FOptionalSize>& InValue) { MaxDesiredHeight = InValue; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

	// Declared here because the base is SPanel; SBorder inherits a slot of the same name from
	// SCompoundWidget.
	FSingleWidgetChildrenWithBasicLayoutSlot ChildSlot;
	// An optional inside an attribute: a bound function may return a size at one time and an unset
	// value at another.
	TAttribute<FOptionalSize> WidthOverride;
	TAttribute<FOptionalSize> HeightOverride;
	TAttribute<FOptionalSize> MinDesiredWidth;
	TAttribute<FOptionalSize> MinDesiredHeight;
	TAttribute<FOptionalSize> MaxDesiredWidth;
	TAttribute<FOptionalSize> MaxDesiredHeight;
};
