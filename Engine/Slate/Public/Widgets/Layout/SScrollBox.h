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
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	class SScrollPanel;
	TSharedPtr<SScrollPanel> ScrollPanel;
	EOrientation Orientation = Orient_Vertical;
	float ScrollOffset = 0.0f;
	EConsumeMouseWheel ConsumeMouseWheel = EConsumeMouseWheel::WhenScrollingPossible;
	// Hidden or collapsed, the bar is never painted; the wheel scrolls the box all the same.
	EVisibility ScrollBarVisibility = EVisibility::Visible;
	FOnUserScrolled OnUserScrolled;
};
