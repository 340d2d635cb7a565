/*
 * Draws one item of a view and turns mouse input into calls on that view. Selection and expansion
 * live in the view, and so does the item, which GetOwner and GetItem look up at each call. A press
 * goes through SelectOnPress, which changes the selection at once or sets bSelectOnRelease; the
 * release then completes the change and reports the click, while a detected drag cancels it. Once
 * the view is gone or no longer maps the row to an item, the mouse button handlers return
 * unhandled.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Views/ITableRow.h"
#include "Widgets/Views/STableViewBase.h"
#include "Widgets/Views/SExpanderArrow.h"
#include "Framework/Views/ITypedTableView.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateTypes.h"

DECLARE_DELEGATE_RetVal_TwoParams(FReply, FOnTableRowDragDetected, const FGeometry&, const FPointerEvent&)
DECLARE_DELEGATE_OneParam(FOnTableRowDragEnter, const FDragDropEvent&)
DECLARE_DELEGATE_OneParam(FOnTableRowDragLeave, const FDragDropEvent&)
DECLARE_DELEGATE_RetVal_OneParam(FReply, FOnTableRowDrop, const FDragDropEvent&)

// One row (or tile) of an item view. It draws the selection and hover brushes of its style behind its
// content, selects its item on a click (Control toggles and Shift extends in multi-selection; a press on an
// item that is already selected waits for the release, so that a drag can take the whole selection), reports
// double-clicks, and detects a left-button drag, which it hands to OnDragDetected. In a tree it puts the
// indentation and expander arrow before its content.
template <typename ItemType>
class STableRow : public ITableRow, public SBorder
{
public:
	SLATE_BEGIN_ARGS(STableRow<ItemType>) : _Style(nullptr), _Padding(FMargin(0.0f)), _ShowSelection(true) {}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(const FTableRowStyle*, Style)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ARGUMENT(bool, ShowSelection)
		SLATE_EVENT(FOnTableRowDragDetected, OnDragDetected)
		SLATE_EVENT(FOnTableRowDragEnter, OnDragEnter)
		SLATE_EVENT(FOnTableRowDragLeave, OnDragLeave)
		SLATE_EVENT(FOnTableRowDrop, OnDrop)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedRef<STableViewBase>& InOwnerTableView)
	{
		// The order matters: ConstructInternal runs SBorder::Construct with zero padding and no
		// content, so running it after ConstructChildren would wipe what that set.
		ConstructInternal(InArgs, InOwnerTableView);
		ConstructChildren(InOwnerTableView->GetTableMode(), InArgs._Padding, InArgs._Content.Widget);
	}

	void ConstructInternal(const FArguments& InArgs, const TSharedRef<STableViewBase>& InOwnerTableView)
	{
		Style = InArgs._Style != nullptr ? InArgs._Style : &FAppStyle::GetWidgetStyle<FTableRowStyle>("TableView.Row");
		bShowSelection = InArgs._ShowSelection;
		OnDragDetectedHandler = InArgs._OnDragDetected;
		OnDragEnterHandler = InArgs._OnDragEnter;
		OnDragLeaveHandler = InArgs._OnDragLeave;
		OnDropHandler = InArgs._OnDrop;
		OwnerTablePtr = InOwnerTableView;
		// The brush is an attribute bound to GetBorder, so a selection change needs no notice to
		// the row. The lambda can hold a bare this because the attribute belongs to this same
		// widget.
		SBorder::Construct(SBorder::FArguments().Padding(FMargin(0.0f)).BorderImage(MakeAttributeLambda([this]() { return GetBorder(); })));
	}

	void ConstructChildren(ETableViewMode::Type InOwnerTableMode, const TAttribute<FMargin>& InPadding, const TSharedRef<SWidget>& InContent)
	{
		Content = InContent;
		if (InOwnerTableMode == ETableViewMode::Tree)
		{
			// ITableRow and SWidget are unrelated types, so the cast goes down to STableRow and
			// then up to ITableRow. The arrow keeps a weak pointer, so the row does not own itself
			// through its child.
			SetContent(SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth()[SNew(SExpanderArrow, StaticCastSharedRef<ITableRow>(StaticCastSharedRef<STableRow<ItemType>>(SWidget::AsShared())))]
				+ SHorizontalBox::Slot().FillWidth(1.0f).Padding(InPadding)[InContent]);
		}
		else
		{
			SetPadding(InPadding);
			SetContent(InContent);
		}
	}

	// ITableRow.
	TSharedRef<SWidget> AsWidget() override { return SWidget::AsShared(); }
	void SetIndexInList(int32 InIndexInList) override { IndexInList = InIndexInList; }
	int32 GetIndexInList() override { return IndexInList; }
	bool IsItemExpanded() const override
	{
		const ItemType* Item = GetItem();
		ITypedTableView<ItemType>* Owner = GetOwner();
		return Item != nullptr && Owner != nullptr && Owner->Private_IsItemExpanded(*Item);
	}
	void ToggleExpansion() override
	{
		const ItemType* Item = GetItem();
		ITypedTableView<ItemType>* Owner = GetOwner();
		// An item without children is left alone. The item is found by row pointer but its
		// children by IndexInList, so the index must match the current list.
		if (Item != nullptr && Owner != nullptr && Owner->Private_DoesItemHaveChildren(IndexInList))
		{
			Owner->Private_SetItemExpansion(*Item, !Owner->Private_IsItemExpanded(*Item));
		}
	}
	bool IsItemSelected() const override
	{
		const ItemType* Item = GetItem();
		ITypedTableView<ItemType>* Owner = GetOwner();
		return Item != nullptr && Owner != nullptr && Owner->Private_IsItemSelected(*Item);
	}
	int32 GetIndentLevel() const override
	{
		ITypedTableView<ItemType>* Owner = GetOwner();
		return Owner != nullptr ? Owner->Private_GetNestingDepth(IndexInList) : 0;
	}
	int32 DoesItemHaveChildren() const override
	{
		ITypedTableView<ItemType>* Owner = GetOwner();
		return Owner != nullptr && Owner->Private_DoesItemHaveChildren(IndexInList) ? 1 : 0;
	}
	TSharedPtr<SWidget> GetContent() override { return Content.Pin(); }

	// Input.
	bool SupportsKeyboardFocus() const override { return true; }
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
	{
		ITypedTableView<ItemType>* Owner = GetOwner();
		const ItemType* Item = GetItem();
		if (Owner == nullptr || Item == nullptr)
		{
			return FReply::Unhandled();
		}
		if (MouseEvent.GetEffectingButton() == EKeys::RightMouseButton)
		{
			Owner->Private_OnItemRightClicked(*Item, MouseEvent);
			return FReply::Handled();
		}
		if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
		{
			return FReply::Unhandled();
		}
		// Drops a mark left by an earlier press whose release never reached this row.
		bSelectOnRelease = false;
		SelectOnPress(*Owner, *Item, MouseEvent);
		return FReply::Handled().DetectDrag(SWidget::AsShared(), EKeys::LeftMouseButton);
	}
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
	{
		ITypedTableView<ItemType>* Owner = GetOwner();
		const ItemType* Item = GetItem();
		if (Owner == nullptr || Item == nullptr || MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
		{
			return FReply::Unhandled();
		}
		if (bSelectOnRelease)
		{
			bSelectOnRelease = false;
			// Reduces a multiple selection to this item: with items 2, 3 and 4 selected, a plain
			// press on 3 changes nothing and its release leaves just 3.
			Owner->Private_ClearSelection();
			Owner->Private_SetItemSelection(*Item, true, true);
			Owner->Private_SignalSelectionChanged(ESelectInfo::OnMouseClick);
		}
		// Comes after the selection change, so the click handler sees the new selection. The
		// release counts as handled whatever this returns.
		Owner->Private_OnItemClicked(*Item);
		return FReply::Handled();
	}
	FReply OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent) override
	{
		ITypedTableView<ItemType>* Owner = GetOwner();
		const ItemType* Item = GetItem();
		if (Owner == nullptr || Item == nullptr || InMouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
		{
			return FReply::Unhandled();
		}
		return Owner->Private_OnItemDoubleClicked(*Item) ? FReply::Handled() : FReply::Unhandled();
	}
	FReply OnDragDetected(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
	{
		// The drag may carry the whole selection, so a later release must not reduce it to this
		// item.
		bSelectOnRelease = false;
		return OnDragDetectedHandler.IsBound() ? OnDragDetectedHandler.Execute(MyGeometry, MouseEvent) : FReply::Unhandled();
	}
	void OnDragEnter(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override { OnDragEnterHandler.ExecuteIfBound(DragDropEvent); }
	void OnDragLeave(const FDragDropEvent& DragDropEvent) override { OnDragLeaveHandler.ExecuteIfBound(DragDropEvent); }
	FReply OnDrop(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override
	{
		return OnDropHandler.IsBound() ? OnDropHandler.Execute(DragDropEvent) : FReply::Unhandled();
	}

protected:
	const ItemType* GetItem() const
	{
		ITypedTableView<ItemType>* Owner = GetOwner();
		// In SListView this points into the RowItems map, which is refilled at each generation
		// pass, so look it up again rather than store it.
		return Owner != nullptr ? Owner->Private_ItemFromWidget(this) : nullptr;
	}
	ITypedTableView<ItemType>* GetOwner() const
	{
		TSharedPtr<STableViewBase> Owner = OwnerTablePtr.Pin();
		// A cross-cast between two bases of the view, null if the view holds another item type.
		// The plain pointer does not keep the view alive, so use it only within the current call.
		return Owner.IsValid() ? dynamic_cast<ITypedTableView<ItemType>*>(Owner.Get()) : nullptr;
	}
	const FSlateBrush* GetBorder() const
	{
		if (bShowSelection && IsItemSelected())
		{
			return IsHovered() ? &Style->ActiveHoveredBrush : &Style->ActiveBrush;
		}
		return IsHovered() ? &Style->EvenRowBackgroundHoveredBrush : &Style->EvenRowBackgroundBrush;
	}
	void SelectOnPress(ITypedTableView<ItemType>& Owner, const ItemType& Item, const FPointerEvent& MouseEvent)
	{
		const ESelectionMode::Type Mode = Owner.Private_GetSelectionMode();
		if (Mode == ESelectionMode::None)
		{
			return;
		}
		const bool bSelected = Owner.Private_IsItemSelected(Item);
		if (Mode == ESelectionMode::Multi && MouseEvent.IsControlDown())
		{
			// Being user directed, this also makes the item the start of later Shift ranges, even
			// when it is being deselected.
			Owner.Private_SetItemSelection(Item, !bSelected, true);
		}
		else if (Mode == ESelectionMode::Multi && MouseEvent.IsShiftDown())
		{
			// Adds to the selection without clearing it: with the range start at index 2, a Shift
			// press on 5 adds 2 to 5.
			Owner.Private_SelectRangeFromCurrentTo(Item);
		}
		else if (Mode == ESelectionMode::SingleToggle && bSelected)
		{
			Owner.Private_ClearSelection();
		}
		else if (bSelected)
		{
			// With this item alone selected there is nothing to reduce, so neither the press nor
			// the release signals a change.
			bSelectOnRelease = Owner.Private_GetNumSelectedItems() > 1;
			return;
		}
		else
		{
			// Needed in Multi mode, where SListView's Private_SetItemSelection adds the item
			// without emptying the set.
			Owner.Private_ClearSelection();
			Owner.Private_SetItemSelection(Item, true, true);
		}
		Owner.Private_SignalSelectionChanged(ESelectInfo::OnMouseClick);
	}

	TWeakPtr<STableViewBase> OwnerTablePtr;
	// Weak because the child slot owns the content; GetContent returns null once it is gone.
	TWeakPtr<SWidget> Content;
	// Not owned. GetBorder hands out pointers to its brushes, so the style must outlive the row.
	const FTableRowStyle* Style = nullptr;
	// Set by the view in each generation pass, since a kept row may move to another index;
	// INDEX_NONE until then.
	int32 IndexInList = INDEX_NONE;
	bool bShowSelection = true;
	bool bSelectOnRelease = false;
	FOnTableRowDragDetected OnDragDetectedHandler;
	FOnTableRowDragEnter OnDragEnterHandler;
	FOnTableRowDragLeave OnDragLeaveHandler;
	FOnTableRowDrop OnDropHandler;
};
