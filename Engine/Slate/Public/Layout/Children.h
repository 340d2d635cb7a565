/*
 * Holds the children of widgets in several layouts behind one interface, FChildren, so that a tree
 * walk needs only Num and GetChildAt. TPanelChildren owns a slot object per child,
 * TSlotlessChildren keeps bare widget references, FSingleWidgetChildrenWithBasicLayoutSlot is
 * itself the one slot, and FNoChildren is empty. The containers pass their owner to slots or
 * children as these are added, and detach children before dropping them. Padding and alignment
 * live in FBasicLayoutSlot, filled directly or through TBasicLayoutSlotArguments.
 */
#pragma once

#include "CoreMinimal.h"
#include "SlotBase.h"
#include "Layout/Margin.h"
#include "Misc/Attribute.h"
#include "Types/SlateEnums.h"

#include <memory>
#include <vector>

class SWidget;

// The children of a widget, as the generic tree walks (layout, hit tests, the test driver) see them.
class FChildren
{
public:
	explicit FChildren(SWidget* InOwner) : Owner(InOwner) {}
	virtual ~FChildren() = default;
	virtual int32 Num() const = 0;
	virtual TSharedRef<SWidget> GetChildAt(int32 Index) = 0;
	virtual TSharedRef<const SWidget> GetChildAt(int32 Index) const = 0;
	// Dereferences without a check, so it may be called only on children built with a non-null
	// owner; FNoChildren can be built without one.
	SWidget& GetOwner() const { return *Owner; }

protected:
	// A plain back pointer that does not keep the owner alive. The owner must outlive this object.
	SWidget* Owner;
};

// Lets a widget without children still answer with an FChildren. Num is 0, so a loop over the
// children never reaches GetChildAt.
class FNoChildren : public FChildren
{
public:
	explicit FNoChildren(SWidget* InOwner = nullptr) : FChildren(InOwner) {}
	int32 Num() const override { return 0; }
	TSharedRef<SWidget> GetChildAt(int32 Index) override;
	TSharedRef<const SWidget> GetChildAt(int32 Index) const override;
};

// A slot with padding and alignment, the layout most single-child widgets and panel slots share.
class FBasicLayoutSlot : public FSlotBase
{
public:
	FBasicLayoutSlot& Padding(const TAttribute<FMargin>& InPadding)
	{
		SlotPadding = InPadding;
		return *this;
	}
	FBasicLayoutSlot& HAlign(EHorizontalAlignment InAlign)
	{
		HAlignment = InAlign;
		return *this;
	}
	FBasicLayoutSlot& VAlign(EVerticalAlignment InAlign)
	{
		VAlignment = InAlign;
		return *this;
	}
	void SetPadding(const TAttribute<FMargin>& InPadding) { SlotPadding = InPadding; }
	// Evaluates the attribute on each call, so a bound padding can change between two calls.
	FMargin GetPadding() const { return SlotPadding.Get(); }
	void SetHorizontalAlignment(EHorizontalAlignment InAlign) { HAlignment = InAlign; }
	void SetVerticalAlignment(EVerticalAlignment InAlign) { VAlignment = InAlign; }
	EHorizontalAlignment GetHorizontalAlignment() const { return HAlignment; }
	EVerticalAlignment GetVerticalAlignment() const { return VAlignment; }

	// An attribute rather than a plain margin, so that the padding can be a fixed value or be
	// bound to a function. The alignments below are plain values and fill by default.
	TAttribute<FMargin> SlotPadding;
	EHorizontalAlignment HAlignment = HAlign_Fill;
	EVerticalAlignment VAlignment = VAlign_Fill;
};

// Slot arguments with padding and alignment setters.
template <typename SlotType, typename ArgsType>
struct TBasicLayoutSlotArguments : public TSlotArgumentsBase<SlotType, ArgsType>
{
	using TSlotArgumentsBase<SlotType, ArgsType>::TSlotArgumentsBase;
	using TSlotArgumentsBase<SlotType, ArgsType>::Me;

	// Writes straight into the slot being built and returns the derived arguments type, so calls
	// specific to that type can follow in the chain. The slot must still be held here, that is,
	// not yet taken by StealSlot.
	ArgsType& Padding(const TAttribute<FMargin>& InPadding)
	{
		this->Slot->SlotPadding = InPadding;
		return Me();
	}
	ArgsType& Padding(float Uniform) { return Padding(TAttribute<FMargin>(FMargin(Uniform))); }
	ArgsType& Padding(float Horizontal, float Vertical) { return Padding(TAttribute<FMargin>(FMargin(Horizontal, Vertical))); }
	ArgsType& Padding(float Left, float Top, float Right, float Bottom) { return Padding(TAttribute<FMargin>(FMargin(Left, Top, Right, Bottom))); }
	ArgsType& HAlign(EHorizontalAlignment InAlign)
	{
		this->Slot->HAlignment = InAlign;
		return Me();
	}
	ArgsType& VAlign(EVerticalAlignment InAlign)
	{
		this->Slot->VAlignment = InAlign;
		return Me();
	}
};

// The slots of a panel, in order.
template <typename SlotType>
class TPanelChildren : public FChildren
{
public:
	// Indices are not checked by the accessors, RemoveAt or Move; callers can test them with
	// IsValidIndex first.
	explicit TPanelChildren(SWidget* InOwner) : FChildren(InOwner) {}

	int32 Num() const override { return (int32)Slots.size(); }
	TSharedRef<SWidget> GetChildAt(int32 Index) override { return Slots[(size_t)Index]->GetWidget(); }
	TSharedRef<const SWidget> GetChildAt(int32 Index) const override { return Slots[(size_t)Index]->GetWidget(); }

	SlotType& operator[](int32 Index) { return *Slots[(size_t)Index]; }
	const SlotType& operator[](int32 Index) const { return *Slots[(size_t)Index]; }

	// Takes ownership of the slot, which must not be null, and returns its index: the first slot
	// added gets 0.
	int32 AddSlot(std::unique_ptr<SlotType> InSlot)
	{
		InSlot->SetOwnerWidget(Owner);
		Slots.push_back(std::move(InSlot));
		return Num() - 1;
	}
	void InsertSlot(std::unique_ptr<SlotType> InSlot, int32 Index)
	{
		InSlot->SetOwnerWidget(Owner);
		// An index outside the range appends: with 3 slots, -1 and 7 both become 3, while 3 itself
		// is already the end.
		Index = Index < 0 || Index > Num() ? Num() : Index;
		Slots.insert(Slots.begin() + Index, std::move(InSlot));
	}
	template <typename ArgsType>
	void AddSlots(std::vector<ArgsType>& SlotArguments)
	{
		for (ArgsType& Arguments : SlotArguments)
		{
			// The slot moves out of its arguments, which are then of no further use, hence the
			// clear after the loop.
			AddSlot(Arguments.StealSlot());
		}
		SlotArguments.clear();
	}
	void RemoveAt(int32 Index)
	{
		// Detach comes first because erase destroys the slot, and with it the access to its
		// widget.
		Slots[(size_t)Index]->DetachWidget();
		Slots.erase(Slots.begin() + Index);
	}
	// Removes only the first slot that holds this widget and returns the index it had, or
	// INDEX_NONE if there is none.
	int32 Remove(const TSharedRef<SWidget>& Widget)
	{
		for (int32 Index = 0; Index < Num(); ++Index)
		{
			if (Slots[(size_t)Index]->GetWidget() == Widget)
			{
				RemoveAt(Index);
				return Index;
			}
		}
		return INDEX_NONE;
	}
	void Empty()
	{
		for (auto& Slot : Slots)
		{
			Slot->DetachWidget();
		}
		Slots.clear();
	}
	// The destination counts positions after the slot has been taken out. With A, B, C, moving 0
	// to 2 leaves B, C and then inserts at 2, giving B, C, A. The widget stays attached
	// throughout, and the highest valid destination is Num() - 1.
	void Move(int32 IndexToMove, int32 IndexToDestination)
	{
		std::unique_ptr<SlotType> Moving = std::move(Slots[(size_t)IndexToMove]);
		Slots.erase(Slots.begin() + IndexToMove);
		Slots.insert(Slots.begin() + IndexToDestination, std::move(Moving));
	}
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }

private:
	// Each slot has its own allocation, so a reference from operator[] survives growth and
	// reordering of the vector and ends only when that slot is removed.
	std::vector<std::unique_ptr<SlotType>> Slots;
};

namespace UE::Slate::Private
{
	// Makes the owner the child's parent when the owner is already shared (else the owner's prepass links it).
	void LinkChildToOwner(SWidget& Child, SWidget* Owner);
}

// Children without slots: the owner places them itself in its OnArrangeChildren. A child added after the owner
// was constructed gets the owner as its parent at once; children added during construction are linked with it.
template <typename ChildType>
class TSlotlessChildren : public FChildren
{
public:
	explicit TSlotlessChildren(SWidget* InOwner, bool bInChangesInvalidatesPrepass = true) : FChildren(InOwner) {}
	// Children may be shared and live on after this container, so they are detached here rather
	// than left pointing at the owner.
	~TSlotlessChildren() override { Empty(); }

	int32 Num() const override { return Children.Num(); }
	TSharedRef<SWidget> GetChildAt(int32 Index) override { return Children[Index]; }
	TSharedRef<const SWidget> GetChildAt(int32 Index) const override { return Children[Index]; }
	const TSharedRef<ChildType>& operator[](int32 Index) const { return Children[Index]; }

	int32 Add(const TSharedRef<ChildType>& Child)
	{
		Link(Child);
		return Children.Add(Child);
	}
	void Insert(const TSharedRef<ChildType>& Child, int32 Index)
	{
		Link(Child);
		// As in TPanelChildren, an index below 0 or above Num() appends.
		Children.Insert(Child, Index < 0 || Index > Num() ? Num() : Index);
	}
	void RemoveAt(int32 Index)
	{
		// Must precede the removal, since the array may hold the last reference to the child. The
		// owner is passed along to say which parent is being detached.
		Children[Index]->ConditionallyDetatchParentWidget(Owner);
		Children.RemoveAt(Index);
	}
	int32 Remove(const TSharedRef<ChildType>& Child)
	{
		const int32 Index = Children.IndexOfByKey(Child);
		if (Index != INDEX_NONE)
		{
			RemoveAt(Index);
		}
		// The index the child had before removal, or INDEX_NONE when it was not found.
		return Index;
	}
	void Empty()
	{
		for (const TSharedRef<ChildType>& Child : Children)
		{
			Child->ConditionallyDetatchParentWidget(Owner);
		}
		Children.Empty();
	}

private:
	void Link(const TSharedRef<ChildType>& Child) const { UE::Slate::Private::LinkChildToOwner(*Child, Owner); }

	TArray<TSharedRef<ChildType>> Children;
};

// One child kept in a single slot with padding and alignment (SCompoundWidget's ChildSlot, SBox, SBorder).
class FSingleWidgetChildrenWithBasicLayoutSlot : public FChildren, public FBasicLayoutSlot
{
public:
	// Both bases need the owner: FChildren for the tree walk and the slot for attaching its
	// widget.
	explicit FSingleWidgetChildrenWithBasicLayoutSlot(SWidget* InOwner) : FChildren(InOwner) { SetOwnerWidget(InOwner); }

	// The count is 1 even before a widget has been attached, and GetChildAt ignores its index and
	// answers with the slot's widget.
	int32 Num() const override { return 1; }
	TSharedRef<SWidget> GetChildAt(int32 Index) override { return GetWidget(); }
	TSharedRef<const SWidget> GetChildAt(int32 Index) const override { return GetWidget(); }

	// Ends a declaration chain such as Padding(4)[Widget] by putting the widget into this slot.
	FSingleWidgetChildrenWithBasicLayoutSlot& operator[](const TSharedRef<SWidget>& InWidget)
	{
		AttachWidget(InWidget);
		return *this;
	}
	// Hides the FBasicLayoutSlot setter, which returns the base type. Returning this type keeps
	// operator[] available after padding and alignment calls.
	FSingleWidgetChildrenWithBasicLayoutSlot& Padding(const TAttribute<FMargin>& InPadding)
	{
		SlotPadding = InPadding;
		return *this;
	}
	FSingleWidgetChildrenWithBasicLayoutSlot& Padding(float Uniform) { return Padding(TAttribute<FMargin>(FMargin(Uniform))); }
	FSingleWidgetChildrenWithBasicLayoutSlot& Padding(float Horizontal, float Vertical) { return Padding(TAttribute<FMargin>(FMargin(Horizontal, Vertical))); }
	FSingleWidgetChildrenWithBasicLayoutSlot& Padding(float L, float T, float R, float B) { return Padding(TAttribute<FMargin>(FMargin(L, T, R, B))); }
	FSingleWidgetChildrenWithBasicLayoutSlot& HAlign(EHorizontalAlignment InAlign)
	{
		HAlignment = InAlign;
		return *this;
	}
	FSingleWidgetChildrenWithBasicLayoutSlot& VAlign(EVerticalAlignment InAlign)
	{
		VAlignment = InAlign;
		return *this;
	}
};

using FCompoundWidgetOneChildSlot = FSingleWidgetChildrenWithBasicLayoutSlot;
using FOneSimpleMemberChild = FSingleWidgetChildrenWithBasicLayoutSlot;
