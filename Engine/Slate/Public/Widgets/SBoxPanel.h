/*
 * Provides the row and column panels and the scoped arguments that fill them. SBoxPanel holds the
 * slots and does the layout for both directions, while SHorizontalBox and SVerticalBox fix the
 * orientation and give slot arguments matching names. AddSlot returns a temporary that owns a new
 * slot, the chained calls configure it, and its destructor moves it into the panel. Slot instead
 * makes a loose slot for the declarative syntax.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SPanel.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// How much of the panel's main axis a slot gets: its desired size (auto) or a share of what is left (fill).
enum ESizeRule : uint8
{
	SizeRule_Auto,
	SizeRule_Stretch,
	SizeRule_StretchContent
};

// Arguments that add their slot to a panel when they go out of scope: `Box->AddSlot().AutoHeight()[ ... ];`.
template <typename SlotArgsType, typename SlotType>
struct TScopedWidgetSlotArguments : public SlotArgsType
{
	// Takes the concrete slot type separately, because a box creates its own FSlot while its
	// children list is typed on SBoxPanel::FSlot.
	template <typename ConcreteSlotType>
	TScopedWidgetSlotArguments(std::unique_ptr<ConcreteSlotType> InSlot, TPanelChildren<SlotType>& InChildren, int32 InIndex)
		: SlotArgsType(std::move(InSlot)), Children(InChildren), Index(InIndex)
	{
	}
	// Declaring the destructor suppresses the implicit move constructor, so it is requested here.
	// A move has to leave the source without a slot, or both objects would insert one.
	TScopedWidgetSlotArguments(TScopedWidgetSlotArguments&&) = default;
	~TScopedWidgetSlotArguments()
	{
		// The slot is gone if these arguments were moved from, and then there is nothing to
		// insert.
		if (this->Slot)
		{
			// Index is applied only now, so it refers to the list as it stands at this moment, not
			// as it was when AddSlot was called.
			Children.InsertSlot(this->StealSlot(), Index);
		}
	}

private:
	// A reference, so the panel must outlive these arguments.
	TPanelChildren<SlotType>& Children;
	int32 Index;
};

// A row or column of slots.
class SBoxPanel : public SPanel
{
public:
	class FSlot : public FBasicLayoutSlot
	{
	public:
		ESizeRule SizeRule = SizeRule_Auto;
		// The weight of a stretched slot; switching to the auto rule leaves it stored.
		TAttribute<float> SizeValue = 1.0f;
		// The default of 0 means no upper limit, not a slot of zero size.
		TAttribute<float> MaxSize = 0.0f;
		TAttribute<float> MinSize = 0.0f;

		// The width and height setters write the same fields, because a slot does not know its
		// panel's orientation. Calling SetAutoWidth on a slot in a column therefore sets the rule
		// for its height.
		void SetAutoWidth() { SizeRule = SizeRule_Auto; }
		void SetAutoHeight() { SizeRule = SizeRule_Auto; }
		// Sets rule and weight together: SetFillWidth(2.0f) gives SizeRule_Stretch with a
		// SizeValue of 2, and a later SetAutoWidth changes the rule but keeps the 2.
		void SetFillWidth(const TAttribute<float>& InValue) { SizeRule = SizeRule_Stretch; SizeValue = InValue; }
		void SetFillHeight(const TAttribute<float>& InValue) { SizeRule = SizeRule_Stretch; SizeValue = InValue; }
		void SetMaxWidth(const TAttribute<float>& InValue) { MaxSize = InValue; }
		void SetMaxHeight(const TAttribute<float>& InValue) { MaxSize = InValue; }
		ESizeRule GetSizeRule() const { return SizeRule; }
		float GetSizeValue() const { return SizeValue.Get(); }
		float GetMaxSize() const { return MaxSize.Get(); }
		float GetMinSize() const { return MinSize.Get(); }
	};

	FChildren* GetChildren() override { return &Children; }
	int32 NumSlots() const { return Children.Num(); }
	// Use this before the GetSlot of the derived boxes, which pass their index straight on.
	bool IsValidSlotIndex(int32 Index) const { return Children.IsValidIndex(Index); }
	int32 RemoveSlot(const TSharedRef<SWidget>& SlotWidget) { return Children.Remove(SlotWidget); }
	void ClearChildren() { Children.Empty(); }
	EOrientation GetOrientation() const { return Orientation; }

protected:
	// Protected, so a panel is created through a derived class that chooses the orientation.
	explicit SBoxPanel(EOrientation InOrientation);

	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

	TPanelChildren<FSlot> Children;
	EOrientation Orientation;
};

// The row form of the panel, where the main axis is the width.
class SHorizontalBox : public SBoxPanel
{
public:
	class FSlot : public SBoxPanel::FSlot
	{
	public:
		struct FSlotArguments : public TBasicLayoutSlotArguments<FSlot, FSlotArguments>
		{
			using TBasicLayoutSlotArguments<FSlot, FSlotArguments>::TBasicLayoutSlotArguments;
			// The last sizing call wins: FillWidth(1.0f).AutoWidth() ends as an auto slot.
			FSlotArguments& AutoWidth() { Slot->SizeRule = SizeRule_Auto; return *this; }
			FSlotArguments& FillWidth(const TAttribute<float>& InValue) { Slot->SizeRule = SizeRule_Stretch; Slot->SizeValue = InValue; return *this; }
			FSlotArguments& FillContentWidth(const TAttribute<float>& InValue) { return FillWidth(InValue); }
			FSlotArguments& MaxWidth(const TAttribute<float>& InValue) { Slot->MaxSize = InValue; return *this; }
			FSlotArguments& MinWidth(const TAttribute<float>& InValue) { Slot->MinSize = InValue; return *this; }
			// Changes the rule alone. After FillWidth(3.0f) the weight stays 3, and without such a
			// call it is the default 1.
			FSlotArguments& SizeParam(ESizeRule InRule) { Slot->SizeRule = InRule; return *this; }
		};
	};
	using FScopedWidgetSlotArguments = TScopedWidgetSlotArguments<FSlot::FSlotArguments, SBoxPanel::FSlot>;

	SLATE_BEGIN_ARGS(SHorizontalBox) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
	SLATE_END_ARGS()

	SHorizontalBox() : SBoxPanel(Orient_Horizontal) {}
	static FSlot::FSlotArguments Slot() { return FSlot::FSlotArguments(std::make_unique<FSlot>()); }
	FScopedWidgetSlotArguments AddSlot() { return InsertSlot(INDEX_NONE); }
	// The index takes effect when the returned object is destroyed, so finish one insertion before
	// starting another that depends on its position.
	FScopedWidgetSlotArguments InsertSlot(int32 Index) { return FScopedWidgetSlotArguments(std::make_unique<FSlot>(), Children, Index); }
	// Returns the base slot type, so later changes go through setters such as SetAutoWidth, not
	// the chained arguments.
	SBoxPanel::FSlot& GetSlot(int32 SlotIndex) { return Children[SlotIndex]; }
	void Construct(const FArguments& InArgs);
};

// The column form of the panel, where the main axis is the height; its arguments write the same
// slot fields as those of the row.
class SVerticalBox : public SBoxPanel
{
public:
	class FSlot : public SBoxPanel::FSlot
	{
	public:
		struct FSlotArguments : public TBasicLayoutSlotArguments<FSlot, FSlotArguments>
		{
			using TBasicLayoutSlotArguments<FSlot, FSlotArguments>::TBasicLayoutSlotArguments;
			FSlotArguments& AutoHeight() { Slot->SizeRule = SizeRule_Auto; return *this; }
			FSlotArguments& FillHeight(const TAttribute<float>& InValue) { Slot->SizeRule = SizeRule_Stretch; Slot->SizeValue = InValue; return *this; }
			FSlotArguments& FillContentHeight(const TAttribute<float>& InValue) { return FillHeight(InValue); }
			FSlotArguments& MaxHeight(const TAttribute<float>& InValue) { Slot->MaxSize = InValue; return *this; }
			// Stored in MinSize, the field that MinWidth uses in a row.
			FSlotArguments& MinHeight(const TAttribute<float>& InValue) { Slot->MinSize = InValue; return *this; }
			FSlotArguments& SizeParam(ESizeRule InRule) { Slot->SizeRule = InRule; return *this; }
		};
	};
	using FScopedWidgetSlotArguments = TScopedWidgetSlotArguments<FSlot::FSlotArguments, SBoxPanel::FSlot>;

	SLATE_BEGIN_ARGS(SVerticalBox) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
	SLATE_END_ARGS()

	SVerticalBox() : SBoxPanel(Orient_Vertical) {}
	static FSlot::FSlotArguments Slot() { return FSlot::FSlotArguments(std::make_unique<FSlot>()); }
	// Appends, since INDEX_NONE stands for the end of the list.
	FScopedWidgetSlotArguments AddSlot() { return InsertSlot(INDEX_NONE); }
	FScopedWidgetSlotArguments InsertSlot(int32 Index) { return FScopedWidgetSlotArguments(std::make_unique<FSlot>(), Children, Index); }
	SBoxPanel::FSlot& GetSlot(int32 SlotIndex) { return Children[SlotIndex]; }
	void Construct(const FArguments& InArgs);
};
