/*
 * Arranges slots in lines and starts a new line when the wrap size is reached. Slot arguments can
 * also force a new line or let a slot fill space. The wrap size is the PreferredSize attribute,
 * and bUseAllottedSize selects the allotted size instead. The desired size is asked for before any
 * space is allotted, while Tick receives the geometry that was actually given.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SPanel.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// Slots laid out in rows that wrap at the preferred width.
class SWrapBox : public SPanel
{
public:
	class FSlot : public FBasicLayoutSlot
	{
	public:
		// Unset by default, which is not the same as a threshold of 0.
		TOptional<float> SlotFillLineWhenSizeLessThan;
		bool bSlotFillEmptySpace = false;
		bool bForceNewLine = false;
		struct FSlotArguments : public TBasicLayoutSlotArguments<FSlot, FSlotArguments>
		{
			using TBasicLayoutSlotArguments<FSlot, FSlotArguments>::TBasicLayoutSlotArguments;
			FSlotArguments& FillLineWhenSizeLessThan(TOptional<float> InValue) { Slot->SlotFillLineWhenSizeLessThan = InValue; return *this; }
			FSlotArguments& FillEmptySpace(bool bInValue) { Slot->bSlotFillEmptySpace = bInValue; return *this; }
			FSlotArguments& ForceNewLine(bool bInValue) { Slot->bForceNewLine = bInValue; return *this; }
		};
	};
	using FScopedWidgetSlotArguments = TScopedWidgetSlotArguments<FSlot::FSlotArguments, FSlot>;

	SLATE_BEGIN_ARGS(SWrapBox)
		: _PreferredSize(100.0f), _HAlign(HAlign_Left), _InnerSlotPadding(FVector2D(0.0, 0.0)), _UseAllottedSize(false), _Orientation(Orient_Horizontal)
		{
			// A plain bool needs a start value, while the PreferredWidth attribute stays unset
			// until a caller passes it.
			_UseAllottedWidth = false;
		}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
		SLATE_ATTRIBUTE(float, PreferredSize)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(FVector2D, InnerSlotPadding)
		SLATE_ARGUMENT(bool, UseAllottedSize)
		SLATE_ARGUMENT(EOrientation, Orientation)
		// The engine's older name for the preferred size.
		SLATE_ATTRIBUTE(float, PreferredWidth)
		SLATE_ARGUMENT(bool, UseAllottedWidth)
	SLATE_END_ARGS()

	SWrapBox();
	void Construct(const FArguments& InArgs);

	// Makes a slot that belongs to no panel yet; the arguments own it until a panel takes it over.
	static FSlot::FSlotArguments Slot() { return FSlot::FSlotArguments(std::make_unique<FSlot>()); }
	// INDEX_NONE puts the slot at the end. The insertion happens when the returned object is
	// destroyed, not during this call.
	FScopedWidgetSlotArguments AddSlot() { return FScopedWidgetSlotArguments(std::make_unique<FSlot>(), Slots, INDEX_NONE); }
	// Looks the slot up by the widget it holds, so the caller needs no index.
	int32 RemoveSlot(const TSharedRef<SWidget>& SlotWidget) { return Slots.Remove(SlotWidget); }
	void ClearChildren() { Slots.Empty(); }
	int32 NumSlots() const { return Slots.Num(); }
	void SetInnerSlotPadding(FVector2D InInnerSlotPadding) { InnerSlotPadding = InInnerSlotPadding; }
	// Replaces PreferredSize, so a bound attribute makes the wrap size follow its function.
	void SetWrapSize(const TAttribute<float>& InWrapSize) { PreferredSize = InWrapSize; }
	void SetUseAllottedSize(bool bInUseAllottedSize) { bUseAllottedSize = bInUseAllottedSize; }
	FChildren* GetChildren() override { return &Slots; }
	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

	TPanelChildren<FSlot> Slots;
	TAttribute<float> PreferredSize;
	FVector2D InnerSlotPadding = FVector2D(0.0, 0.0);
	EHorizontalAlignment HAlignment = HAlign_Left;
	bool bUseAllottedSize = false;
	EOrientation Orientation = Orient_Horizontal;
};
