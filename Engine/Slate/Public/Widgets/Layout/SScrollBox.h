#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

DECLARE_DELEGATE_OneParam(FOnUserScrolled, float)

// Slots in a column (or row) that scrolls when it is longer than the box; the wheel scrolls it.
class SScrollBox : public SCompoundWidget
{
public:
	class FSlot : public FBasicLayoutSlot
	{
	public:
		TAttribute<float> MaxSize = 0.0f;
		struct FSlotArguments : public TBasicLayoutSlotArguments<FSlot, FSlotArguments>
		{
			using TBasicLayoutSlotArguments<FSlot, FSlotArguments>::TBasicLayoutSlotArguments;
			FSlotArguments& MaxSize(const TAttribute<float>& InMaxSize) { Slot->MaxSize = InMaxSize; return *this; }
			FSlotArguments& AutoSize() { return *this; }
			FSlotArguments& FillSize(float) { return *this; }
		};
	};
	using FScopedWidgetSlotArguments = TScopedWidgetSlotArguments<FSlot::FSlotArguments, FSlot>;

	SLATE_BEGIN_ARGS(SScrollBox)
		: _Orientation(Orient_Vertical), _ScrollBarVisibility(EVisibility::Visible), _ScrollBarAlwaysVisible(false), _ScrollBarThickness(FVector2D(9.0, 9.0)),
		  _ConsumeMouseWheel(EConsumeMouseWheel::WhenScrollingPossible), _AllowOverscroll(false)
		{
		}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
		SLATE_ARGUMENT(EOrientation, Orientation)
		SLATE_ARGUMENT(EVisibility, ScrollBarVisibility)
		SLATE_ARGUMENT(bool, ScrollBarAlwaysVisible)
		SLATE_ARGUMENT(FVector2D, ScrollBarThickness)
		SLATE_ARGUMENT(EConsumeMouseWheel, ConsumeMouseWheel)
		SLATE_ARGUMENT(bool, AllowOverscroll)
		SLATE_EVENT(FOnUserScrolled, OnUserScrolled)
	SLATE_END_ARGS()

	SScrollBox();
	void Construct(const FArguments& InArgs);

	static FSlot::FSlotArguments Slot() { return FSlot::FSlotArguments(std::make_unique<FSlot>()); }
	FScopedWidgetSlotArguments AddSlot();
	void RemoveSlot(const TSharedRef<SWidget>& WidgetToRemove);
	void ClearChildren();
	int32 NumSlots() const;

	float GetScrollOffset() const { return ScrollOffset; }
	float GetScrollOffsetOfEnd() const;
	float GetViewFraction() const;
	void SetScrollOffset(float NewScrollOffset);
	void ScrollToStart() { SetScrollOffset(0.0f); }
	void ScrollToEnd() { SetScrollOffset(GetScrollOffsetOfEnd()); }
	void ScrollDescendantIntoView(const TSharedPtr<SWidget>& WidgetToScrollIntoView, bool InAnimateScroll = true);

	FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	// The bar shows while the content is longer than a view of that size, unless it is hidden or collapsed.
	bool ShowsScrollBarIn(const FVector2D& ViewSize) const;
	// The room the bar takes across the box when it shows: a column (or a row) of its own beside the content.
	double GetScrollBarRoom() const;

	class SScrollPanel;
	TSharedPtr<SScrollPanel> ScrollPanel;
	EOrientation Orientation = Orient_Vertical;
	float ScrollOffset = 0.0f;
	EConsumeMouseWheel ConsumeMouseWheel = EConsumeMouseWheel::WhenScrollingPossible;
	// Hidden or collapsed, the bar is never painted and takes no room; the wheel scrolls the box all the same.
	EVisibility ScrollBarVisibility = EVisibility::Visible;
	FVector2D ScrollBarThickness = FVector2D(9.0, 9.0);
	// Whether the bar showed at the last arrangement: the box asks for its room from then on, as the engine's box
	// asks for its bar's size while the bar is visible.
	mutable bool bScrollBarShown = false;
	FOnUserScrolled OnUserScrolled;
};
