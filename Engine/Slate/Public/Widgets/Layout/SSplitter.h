/*
 * Lays out slots along one axis, with handles between them that the user can drag. Each slot in
 * Children carries a sizing rule, a value and a minimum, and ComputeSlotSizes turns an allotted
 * length into sizes for the visible slots. FindHandleUnder maps a pointer position to a handle.
 * DraggedHandleIndex carries the drag from one mouse event to the next.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SPanel.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/CoreStyle.h"
#include "Styling/SlateTypes.h"

DECLARE_DELEGATE_OneParam(FOnSlotResized, float)

// Slots side by side (or stacked) with handles between them; each slot takes a fraction of the space
// (its value) or its content's size.
class SSplitter : public SPanel
{
public:
	// Nested, so it is a different type from the global ESizeRule in SBoxPanel.h, which this
	// header includes. Inside SSplitter the plain name means this one.
	enum ESizeRule : uint8
	{
		SizeToContent,
		FractionOfParent
	};

	// Built on FSlotBase, not on FBasicLayoutSlot as the box panel slots are, so it offers no
	// alignment or padding arguments.
	class FSlot : public FSlotBase
	{
	public:
		// Every slot starts at 1, so slots that give no value weigh the same.
		TAttribute<float> SizeValue = 1.0f;
		TAttribute<float> MinSizeValue = 0.0f;
		TAttribute<ESizeRule> SizingRule = FractionOfParent;
		FOnSlotResized OnSlotResizedHandler;
		bool bResizable = true;

		float GetSizeValue() const { return SizeValue.Get(); }
		void SetSizeValue(const TAttribute<float>& InValue) { SizeValue = InValue; }
		float GetMinSize() const { return MinSizeValue.Get(); }
		void SetMinSize(float InMinSize) { MinSizeValue = InMinSize; }
		ESizeRule GetSizingRule() const { return SizingRule.Get(); }
		void SetSizingRule(const TAttribute<ESizeRule>& InRule) { SizingRule = InRule; }

		// Each call writes straight into the slot being built and returns the arguments, so calls
		// can be chained: Value(0.3f).MinSize(50.0f) leaves SizeValue at 0.3 and MinSizeValue at
		// 50.
		struct FSlotArguments : public TSlotArgumentsBase<FSlot, FSlotArguments>
		{
			using TSlotArgumentsBase<FSlot, FSlotArguments>::TSlotArgumentsBase;
			FSlotArguments& Value(const TAttribute<float>& InValue) { Slot->SizeValue = InValue; return *this; }
			FSlotArguments& MinSize(float InMinSize) { Slot->MinSizeValue = InMinSize; return *this; }
			FSlotArguments& SizeRule(const TAttribute<ESizeRule>& InRule) { Slot->SizingRule = InRule; return *this; }
			FSlotArguments& Resizable(bool bInResizable) { Slot->bResizable = bInResizable; return *this; }
			FSlotArguments& OnSlotResized(const FOnSlotResized& InHandler) { Slot->OnSlotResizedHandler = InHandler; return *this; }
		};
	};
	using FScopedWidgetSlotArguments = TScopedWidgetSlotArguments<FSlot::FSlotArguments, FSlot>;

	// The default style is looked up whenever arguments are built, so the core style must exist
	// before any splitter is declared.
	SLATE_BEGIN_ARGS(SSplitter) : _Style(&FCoreStyle::Get().GetWidgetStyle<FSplitterStyle>("Splitter")), _Orientation(Orient_Horizontal), _PhysicalSplitterHandleSize(5.0f), _HitDetectionSplitterHandleSize(5.0f), _MinimumSlotHeight(20.0f) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
		SLATE_STYLE_ARGUMENT(FSplitterStyle, Style)
		SLATE_ARGUMENT(EOrientation, Orientation)
		SLATE_ARGUMENT(float, PhysicalSplitterHandleSize)
		SLATE_ARGUMENT(float, HitDetectionSplitterHandleSize)
		SLATE_ARGUMENT(float, MinimumSlotHeight)
		SLATE_EVENT(FSimpleDelegate, OnSplitterFinishedResizing)
	SLATE_END_ARGS()

	SSplitter();
	void Construct(const FArguments& InArgs);

	static FSlot::FSlotArguments Slot() { return FSlot::FSlotArguments(std::make_unique<FSlot>()); }
	// The slot joins Children only when the returned object is destroyed, normally at the end of
	// the statement. Until then NumSlots does not count it, and keeping the result in a named
	// variable delays the insertion.
	FScopedWidgetSlotArguments AddSlot(int32 AtIndex = INDEX_NONE) { return FScopedWidgetSlotArguments(std::make_unique<FSlot>(), Children, AtIndex); }
	// The index is passed on as it is, so check it against NumSlots first. The reference is good
	// only while the slot stays in the splitter.
	FSlot& SlotAt(int32 SlotIndex) { return Children[SlotIndex]; }
	// Later slots move down by one: after removing index 1 of three, the former slot 2 is slot 1,
	// so stored indices must be renewed.
	void RemoveAt(int32 IndexOfChildToRemove) { Children.RemoveAt(IndexOfChildToRemove); }
	void ClearChildren() { Children.Empty(); }
	int32 NumSlots() const { return Children.Num(); }
	void SetOrientation(EOrientation NewOrientation) { Orientation = NewOrientation; }
	EOrientation GetOrientation() const { return Orientation; }
	FChildren* GetChildren() override { return &Children; }

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	// The handle being dragged, else the one under the pointer: drawn highlighted. INDEX_NONE when there is none.
	int32 GetHighlightedHandleIndex() const;

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	// Sizes of the visible slots along the main axis, for an allotted length.
	TArray<float> ComputeSlotSizes(float AllottedLength, TArray<int32>& OutVisibleIndices) const;
	// Expects a position in the widget's own space, so screen coordinates must be converted
	// through MyGeometry first.
	int32 FindHandleUnder(const FGeometry& MyGeometry, const FVector2D& LocalPosition) const;

	TPanelChildren<FSlot> Children;
	const FSplitterStyle* Style = nullptr;
	EOrientation Orientation = Orient_Horizontal;
	// Kept apart from the hit detection size, so the zone that can be grabbed may be wider than
	// the visible handle.
	float PhysicalSplitterHandleSize = 5.0f;
	float HitDetectionSplitterHandleSize = 5.0f;
	// INDEX_NONE while no handle is being dragged.
	int32 DraggedHandleIndex = INDEX_NONE;
	FSimpleDelegate OnSplitterFinishedResizing;
};
