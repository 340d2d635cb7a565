#pragma once

#include "CoreMinimal.h"

class SWidget;

// One place for a child widget inside a parent. The slot keeps the child and tells it who its parent is.
class FSlotBase
{
public:
	FSlotBase();
	explicit FSlotBase(const TSharedRef<SWidget>& InWidget);
	virtual ~FSlotBase();
	FSlotBase(const FSlotBase&) = delete;
	FSlotBase& operator=(const FSlotBase&) = delete;

	void AttachWidget(const TSharedRef<SWidget>& InWidget);
	TSharedPtr<SWidget> DetachWidget();
	const TSharedRef<SWidget>& GetWidget() const { return Widget; }

	// The widget that owns this slot; children attached later get it as their parent.
	void SetOwnerWidget(SWidget* InOwner);
	SWidget* GetOwnerWidget() const { return OwnerWidget; }

private:
	void LinkParent();

	SWidget* OwnerWidget = nullptr;
	TSharedRef<SWidget> Widget;
};

// Base of the declarative arguments of a slot: `+ SVerticalBox::Slot().AutoHeight()[ ... ]` builds the slot
// up front and the panel adopts it when it is constructed.
template <typename SlotType, typename ArgsType>
struct TSlotArgumentsBase
{
	TSlotArgumentsBase() : Slot(std::make_unique<SlotType>()) {}
	explicit TSlotArgumentsBase(std::unique_ptr<SlotType> InSlot) : Slot(std::move(InSlot)) {}
	TSlotArgumentsBase(TSlotArgumentsBase&&) = default;
	TSlotArgumentsBase& operator=(TSlotArgumentsBase&&) = default;

	ArgsType& operator[](const TSharedRef<SWidget>& InChildWidget)
	{
		Slot->AttachWidget(InChildWidget);
		return Me();
	}
	ArgsType& Expose(SlotType*& OutVarToInit)
	{
		OutVarToInit = Slot.get();
		return Me();
	}
	SlotType* GetSlot() const { return Slot.get(); }
	std::unique_ptr<SlotType> StealSlot() { return std::move(Slot); }

protected:
	ArgsType& Me() { return static_cast<ArgsType&>(*this); }
	std::unique_ptr<SlotType> Slot;
};
