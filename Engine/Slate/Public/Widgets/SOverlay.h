/*
 * Layers widgets over one another in a shared area. Slots come either from Slot() inside a
 * declaration, which reach Construct through its arguments, or from AddSlot on a live overlay.
 * Children holds the slots, and removal, counting and GetChildren all work on that one list.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SPanel.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// Slots stacked on top of each other, each filling the whole area (less its padding, by its alignment).
class SOverlay : public SPanel
{
public:
	class FOverlaySlot : public FBasicLayoutSlot
	{
	public:
		int32 ZOrder = 0;
		int32 GetZOrder() const { return ZOrder; }
		struct FSlotArguments : public TBasicLayoutSlotArguments<FOverlaySlot, FSlotArguments>
		{
			using TBasicLayoutSlotArguments<FOverlaySlot, FSlotArguments>::TBasicLayoutSlotArguments;
			// Writes into the slot under construction and returns the same arguments object, so
			// further slot settings can be chained after it.
			FSlotArguments& ZOrder(int32 InZOrder) { Slot->ZOrder = InZOrder; return *this; }
		};
	};
	using FScopedWidgetSlotArguments = TScopedWidgetSlotArguments<FOverlaySlot::FSlotArguments, FOverlaySlot>;

	SLATE_BEGIN_ARGS(SOverlay) {}
		SLATE_SLOT_ARGUMENT(FOverlaySlot, Slots)
	SLATE_END_ARGS()

	SOverlay();
	void Construct(const FArguments& InArgs);

	// The returned arguments own the new slot through the unique pointer; it belongs to no overlay
	// until those arguments are passed on.
	static FOverlaySlot::FSlotArguments Slot() { return FOverlaySlot::FSlotArguments(std::make_unique<FOverlaySlot>()); }
	// The default INDEX_NONE is -1, which keeps "no order given" distinct from an explicit order
	// of 0.
	FScopedWidgetSlotArguments AddSlot(int32 ZOrder = INDEX_NONE);
	// Returns false when the widget is in none of the slots, because Remove then yields
	// INDEX_NONE.
	bool RemoveSlot(const TSharedRef<SWidget>& Widget) { return Children.Remove(Widget) != INDEX_NONE; }
	void ClearChildren() { Children.Empty(); }
	int32 GetNumWidgets() const { return Children.Num(); }
	FChildren* GetChildren() override { return &Children; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

	TPanelChildren<FOverlaySlot> Children;
};
