#pragma once

#include "CoreMinimal.h"
#include "Widgets/Views/STableViewBase.h"
#include "Widgets/Views/ITableRow.h"
#include "Framework/SlateDelegates.h"
#include "Framework/Views/ITypedTableView.h"
#include "Misc/Attribute.h"

DECLARE_LOG_CATEGORY_EXTERN(LogSlateViews, Log, All);

// A vertical list of rows, one per item of an items source the owner keeps (a pointer to its array of
// shared pointers). The view reads the source only when it refreshes (RequestListRefresh, RebuildList), keeps
// the row of an item that is still there, and drops the selection of items that left. OnSelectionChanged
// reports the first selected item (or null) and how the change came about.
template <typename ItemType>
class SListView : public STableViewBase, public ITypedTableView<ItemType>
{
public:
	using NullableItemType = ItemType;
	using FOnGenerateRow = typename TSlateDelegates<ItemType>::FOnGenerateRow;
	using FOnItemScrolledIntoView = typename TSlateDelegates<ItemType>::FOnItemScrolledIntoView;
	using FOnMouseButtonClick = typename TSlateDelegates<ItemType>::FOnMouseButtonClick;
	using FOnMouseButtonDoubleClick = typename TSlateDelegates<ItemType>::FOnMouseButtonDoubleClick;
	using FOnSelectionChanged = typename TSlateDelegates<ItemType>::FOnSelectionChanged;

	SLATE_BEGIN_ARGS(SListView<ItemType>)
		: _ListItemsSource(nullptr), _SelectionMode(ESelectionMode::Multi), _ClearSelectionOnClick(true), _WheelScrollMultiplier(1.0f)
	{
	}
		SLATE_EVENT(FOnGenerateRow, OnGenerateRow)
		SLATE_EVENT(FOnItemScrolledIntoView, OnItemScrolledIntoView)
		SLATE_ARGUMENT(const TArray<ItemType>*, ListItemsSource)
		SLATE_EVENT(FOnContextMenuOpening, OnContextMenuOpening)
		SLATE_EVENT(FOnMouseButtonClick, OnMouseButtonClick)
		SLATE_EVENT(FOnMouseButtonDoubleClick, OnMouseButtonDoubleClick)
		SLATE_EVENT(FOnSelectionChanged, OnSelectionChanged)
		SLATE_ATTRIBUTE(ESelectionMode::Type, SelectionMode)
		SLATE_ARGUMENT(bool, ClearSelectionOnClick)
		SLATE_ARGUMENT(float, WheelScrollMultiplier)
	SLATE_END_ARGS()

	SListView() : STableViewBase(ETableViewMode::List) {}

	void Construct(const FArguments& InArgs)
	{
		ItemsSource = InArgs._ListItemsSource;
		OnGenerateRow = InArgs._OnGenerateRow;
		OnItemScrolledIntoView = InArgs._OnItemScrolledIntoView;
		OnClick = InArgs._OnMouseButtonClick;
		OnDoubleClick = InArgs._OnMouseButtonDoubleClick;
		OnSelectionChanged = InArgs._OnSelectionChanged;
		SelectionMode = InArgs._SelectionMode;
		ConstructBase(InArgs._OnContextMenuOpening, InArgs._ClearSelectionOnClick, InArgs._WheelScrollMultiplier);
	}

	void SetItemsSource(const TArray<ItemType>* InItemsSource)
	{
		ItemsSource = InItemsSource;
		RequestListRefresh();
	}
	void ClearItemsSource() { SetItemsSource(nullptr); }
	bool HasValidItemsSource() const { return ItemsSource != nullptr; }
	const TArray<ItemType>& GetItems() const
	{
		static const TArray<ItemType> NoItems;
		return ItemsSource != nullptr ? *ItemsSource : NoItems;
	}
	void SetSelectionMode(const TAttribute<ESelectionMode::Type>& InSelectionMode) { SelectionMode = InSelectionMode; }

	// Drops every row; the rows are made again at the next tick.
	void RebuildList() override
	{
		for (const TPair<ItemType, TSharedRef<ITableRow>>& Pair : WidgetMap)
		{
			Pair.Value->ResetRow();
		}
		WidgetMap.Empty();
		RowItems.Empty();
		RequestListRefresh();
	}

	// Selection.
	TArray<ItemType> GetSelectedItems() const
	{
		TArray<ItemType> Items;
		for (const ItemType& Item : SelectedItems)
		{
			Items.Add(Item);
		}
		return Items;
	}
	int32 GetSelectedItems(TArray<ItemType>& SelectedItemArray) const
	{
		SelectedItemArray = GetSelectedItems();
		return SelectedItemArray.Num();
	}
	int32 GetNumItemsSelected() const { return SelectedItems.Num(); }
	bool IsItemSelected(const ItemType& InItem) const
	{
		return SelectionMode.Get() != ESelectionMode::None && SelectedItems.Contains(InItem);
	}
	void SetSelection(ItemType SoleSelectedItem, ESelectInfo::Type SelectInfo = ESelectInfo::Direct)
	{
		SelectedItems.Empty();
		SetItemSelection(SoleSelectedItem, true, SelectInfo);
	}
	void SetItemSelection(const ItemType& TheItem, bool bSelected, ESelectInfo::Type SelectInfo = ESelectInfo::Direct)
	{
		if (SelectionMode.Get() == ESelectionMode::None)
		{
			return;
		}
		Private_SetItemSelection(TheItem, bSelected, SelectInfo != ESelectInfo::Direct);
		Private_SignalSelectionChanged(SelectInfo);
	}
	void SetItemSelection(const TArray<ItemType>& InItems, bool bSelected, ESelectInfo::Type SelectInfo = ESelectInfo::Direct)
	{
		if (SelectionMode.Get() == ESelectionMode::None || InItems.Num() == 0)
		{
			return;
		}
		for (const ItemType& Item : InItems)
		{
			Private_SetItemSelection(Item, bSelected, SelectInfo != ESelectInfo::Direct);
		}
		Private_SignalSelectionChanged(SelectInfo);
	}
	// Tells the selection handler only when something was selected.
	void ClearSelection()
	{
		if (SelectedItems.Num() == 0)
		{
			return;
		}
		SelectedItems.Empty();
		Private_SignalSelectionChanged(ESelectInfo::Direct);
	}

	// Scrolls, at the next tick, just far enough that the item's row is wholly in view.
	void RequestScrollIntoView(ItemType ItemToView, const uint32 UserIndex = 0)
	{
		ItemToScrollIntoView = ItemToView;
		bScrollIntoViewPending = true;
	}
	void RequestNavigateToItem(ItemType Item, const uint32 UserIndex = 0) { RequestScrollIntoView(Item, UserIndex); }
	TSharedPtr<ITableRow> WidgetFromItem(const ItemType& InItem) const
	{
		const TSharedRef<ITableRow>* Row = WidgetMap.Find(InItem);
		return Row != nullptr ? TSharedPtr<ITableRow>(*Row) : nullptr;
	}

	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override
	{
		if (InKeyEvent.GetKey() == EKeys::A && InKeyEvent.IsControlDown() && SelectionMode.Get() == ESelectionMode::Multi)
		{
			for (const ItemType& Item : GetItems())
			{
				SelectedItems.Add(Item);
			}
			Private_SignalSelectionChanged(ESelectInfo::Direct);
			return FReply::Handled();
		}
		return FReply::Unhandled();
	}

	// What rows ask of their view.
	void Private_SetItemSelection(ItemType TheItem, bool bShouldBeSelected, bool bWasUserDirected = false) override
	{
		const ESelectionMode::Type Mode = SelectionMode.Get();
		if (Mode == ESelectionMode::None)
		{
			return;
		}
		if (bShouldBeSelected && Mode != ESelectionMode::Multi)
		{
			SelectedItems.Empty();
		}
		if (bShouldBeSelected)
		{
			SelectedItems.Add(TheItem);
		}
		else
		{
			SelectedItems.Remove(TheItem);
		}
		if (bWasUserDirected)
		{
			RangeSelectionStart = TheItem;
		}
	}
	void Private_ClearSelection() override { SelectedItems.Empty(); }
	void Private_SelectRangeFromCurrentTo(ItemType InRangeSelectionEnd) override
	{
		const TArray<ItemType>& Items = GetItems();
		const int32 End = Items.IndexOfByKey(InRangeSelectionEnd);
		const int32 Start = Items.IndexOfByKey(RangeSelectionStart);
		if (End == INDEX_NONE)
		{
			return;
		}
		if (Start == INDEX_NONE)
		{
			Private_SetItemSelection(InRangeSelectionEnd, true, true);
			return;
		}
		for (int32 Index = FMath::Min(Start, End); Index <= FMath::Max(Start, End); ++Index)
		{
			SelectedItems.Add(Items[Index]);
		}
	}
	void Private_SignalSelectionChanged(ESelectInfo::Type SelectInfo) override
	{
		if (SelectionMode.Get() == ESelectionMode::None)
		{
			return;
		}
		NullableItemType First = NullableItemType();
		for (const ItemType& Item : SelectedItems)
		{
			First = Item;
			break;
		}
		OnSelectionChanged.ExecuteIfBound(First, SelectInfo);
	}
	const ItemType* Private_ItemFromWidget(const ITableRow* TheWidget) const override { return RowItems.Find(TheWidget); }
	bool Private_IsItemSelected(const ItemType& TheItem) const override { return IsItemSelected(TheItem); }
	bool Private_IsItemExpanded(const ItemType& TheItem) const override { return false; }
	void Private_SetItemExpansion(ItemType TheItem, bool bShouldBeExpanded) override {}
	bool Private_DoesItemHaveChildren(int32 ItemIndexInList) const override { return false; }
	int32 Private_GetNumSelectedItems() const override { return SelectedItems.Num(); }
	int32 Private_GetNestingDepth(int32 ItemIndexInList) const override { return 0; }
	ESelectionMode::Type Private_GetSelectionMode() const override { return SelectionMode.Get(); }
	void Private_OnItemRightClicked(ItemType TheItem, const FPointerEvent& MouseEvent) override
	{
		// A right press on an unselected item makes it the selection; the menu opens on the release.
		if (SelectionMode.Get() != ESelectionMode::None && !SelectedItems.Contains(TheItem))
		{
			SelectedItems.Empty();
			Private_SetItemSelection(TheItem, true, true);
			Private_SignalSelectionChanged(ESelectInfo::OnMouseClick);
		}
	}
	bool Private_OnItemClicked(ItemType TheItem) override
	{
		OnClick.ExecuteIfBound(TheItem);
		return OnClick.IsBound();
	}
	bool Private_OnItemDoubleClicked(ItemType TheItem) override
	{
		if (!OnDoubleClick.IsBound())
		{
			return false;
		}
		OnDoubleClick.Execute(TheItem);
		return true;
	}
	ETableViewMode::Type GetTableViewMode() const override { return TableViewMode; }

protected:
	explicit SListView(ETableViewMode::Type InMode) : STableViewBase(InMode) {}

	virtual const TArray<ItemType>* GetItemsToShow() const { return ItemsSource; }

	void ReGenerateItems(const FGeometry& MyGeometry) override
	{
		const TArray<ItemType> Items = GetItemsToShow() != nullptr ? *GetItemsToShow() : TArray<ItemType>();
		TMap<ItemType, TSharedRef<ITableRow>> OldRows = MoveTemp(WidgetMap);
		WidgetMap.Empty();
		RowItems.Empty();
		TArray<TSharedRef<SWidget>> Rows;
		if (Items.Num() > 0 && !OnGenerateRow.IsBound())
		{
			UE_LOG(LogSlateViews, Error, TEXT("%s has %d items and no row generator; it shows none."), *ToString(), Items.Num());
		}
		for (int32 Index = 0; Index < Items.Num() && OnGenerateRow.IsBound(); ++Index)
		{
			const ItemType& Item = Items[Index];
			if (WidgetMap.Contains(Item))
			{
				UE_LOG(LogSlateViews, Warning, TEXT("%s: an item appears twice in the items source; only its first place gets a row."), *ToString());
				continue;
			}
			TSharedRef<ITableRow>* Kept = OldRows.Find(Item);
			TSharedRef<ITableRow> Row = Kept != nullptr ? *Kept : OnGenerateRow.Execute(Item, StaticCastSharedRef<STableViewBase>(AsShared()));
			if (Kept != nullptr)
			{
				OldRows.Remove(Item);
			}
			Row->SetIndexInList(Index);
			WidgetMap.Add(Item, Row);
			RowItems.Add(&Row.Get(), Item);
			Rows.Add(Row->AsWidget());
		}
		for (const TPair<ItemType, TSharedRef<ITableRow>>& Released : OldRows)
		{
			Released.Value->ResetRow();
		}
		SetRowWidgets(MoveTemp(Rows));
		PruneSelection();
	}

	void PruneSelection()
	{
		TArray<ItemType> Gone;
		for (const ItemType& Item : SelectedItems)
		{
			if (!WidgetMap.Contains(Item))
			{
				Gone.Add(Item);
			}
		}
		for (const ItemType& Item : Gone)
		{
			SelectedItems.Remove(Item);
		}
		if (Gone.Num() > 0)
		{
			Private_SignalSelectionChanged(ESelectInfo::Direct);
		}
	}

	void ScrollPendingItemIntoView(const FGeometry& MyGeometry) override
	{
		if (!bScrollIntoViewPending)
		{
			return;
		}
		bScrollIntoViewPending = false;
		TSharedPtr<ITableRow> Row = WidgetFromItem(ItemToScrollIntoView);
		if (!Row.IsValid())
		{
			return;
		}
		ScrollRowIntoView(Row->GetIndexInList(), MyGeometry);
		OnItemScrolledIntoView.ExecuteIfBound(ItemToScrollIntoView, Row);
	}

	void ClearSelectionFromEmptyAreaClick() override
	{
		if (SelectionMode.Get() != ESelectionMode::None && SelectedItems.Num() > 0)
		{
			SelectedItems.Empty();
			Private_SignalSelectionChanged(ESelectInfo::OnMouseClick);
		}
	}

	const TArray<ItemType>* ItemsSource = nullptr;
	FOnGenerateRow OnGenerateRow;
	FOnItemScrolledIntoView OnItemScrolledIntoView;
	FOnMouseButtonClick OnClick;
	FOnMouseButtonDoubleClick OnDoubleClick;
	FOnSelectionChanged OnSelectionChanged;
	TAttribute<ESelectionMode::Type> SelectionMode = ESelectionMode::Multi;
	TSet<ItemType> SelectedItems;
	NullableItemType RangeSelectionStart = NullableItemType();
	NullableItemType ItemToScrollIntoView = NullableItemType();
	bool bScrollIntoViewPending = false;
	TMap<ItemType, TSharedRef<ITableRow>> WidgetMap;
	TMap<const ITableRow*, ItemType> RowItems;
};
