#pragma once

#include "CoreMinimal.h"
#include "Widgets/Views/STableViewBase.h"
#include "Widgets/Views/ITableRow.h"
#include "Framework/SlateDelegates.h"
#include "Framework/Views/ITypedTableView.h"
#include "Misc/Attribute.h"
#include "Algo/BinarySearch.h"

DECLARE_LOG_CATEGORY_EXTERN(LogSlateViews, Log, All);

// A vertical list of rows over an items source the owner keeps (a pointer to its array of shared pointers).
// Only the items in view (and a line either side) have rows: they are made as they scroll in, kept while their
// item stays in view, and released (OnRowReleased, then dropped) as they leave. The view reads the source when
// it refreshes (RequestListRefresh, RebuildList) and as it scrolls; selection, keyboard navigation and scrolling
// an item into view work over every item, with or without a row. OnSelectionChanged reports the first selected
// item (or null) and how the change came about.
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
	using FOnRowReleased = typename TSlateDelegates<ItemType>::FOnRowReleased;

	SLATE_BEGIN_ARGS(SListView<ItemType>)
		: _ListItemsSource(nullptr), _SelectionMode(ESelectionMode::Multi), _ClearSelectionOnClick(true), _WheelScrollMultiplier(1.0f), _ScrollbarVisibility(EVisibility::Visible),
		  _ScrollBarThickness(FVector2D(9.0, 9.0))
	{
	}
		SLATE_EVENT(FOnGenerateRow, OnGenerateRow)
		SLATE_EVENT(FOnRowReleased, OnRowReleased)
		SLATE_EVENT(FOnItemScrolledIntoView, OnItemScrolledIntoView)
		SLATE_ARGUMENT(const TArray<ItemType>*, ListItemsSource)
		SLATE_EVENT(FOnContextMenuOpening, OnContextMenuOpening)
		SLATE_EVENT(FOnMouseButtonClick, OnMouseButtonClick)
		SLATE_EVENT(FOnMouseButtonDoubleClick, OnMouseButtonDoubleClick)
		SLATE_EVENT(FOnSelectionChanged, OnSelectionChanged)
		SLATE_ATTRIBUTE(ESelectionMode::Type, SelectionMode)
		SLATE_ARGUMENT(bool, ClearSelectionOnClick)
		SLATE_ARGUMENT(float, WheelScrollMultiplier)
		SLATE_ARGUMENT(EVisibility, ScrollbarVisibility)
		SLATE_ARGUMENT(FVector2D, ScrollBarThickness)
	SLATE_END_ARGS()

	SListView() : STableViewBase(ETableViewMode::List) {}

	void Construct(const FArguments& InArgs)
	{
		ItemsSource = InArgs._ListItemsSource;
		OnGenerateRow = InArgs._OnGenerateRow;
		OnRowReleased = InArgs._OnRowReleased;
		OnItemScrolledIntoView = InArgs._OnItemScrolledIntoView;
		OnClick = InArgs._OnMouseButtonClick;
		OnDoubleClick = InArgs._OnMouseButtonDoubleClick;
		OnSelectionChanged = InArgs._OnSelectionChanged;
		SelectionMode = InArgs._SelectionMode;
		ConstructBase(InArgs._OnContextMenuOpening, InArgs._ClearSelectionOnClick, InArgs._WheelScrollMultiplier, InArgs._ScrollbarVisibility,
			InArgs._ScrollBarThickness);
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

	// Drops every row; the rows in view are made again at the next tick.
	void RebuildList() override
	{
		for (const TPair<ItemType, TSharedRef<ITableRow>>& Pair : WidgetMap)
		{
			ReleaseRow(Pair.Value);
		}
		WidgetMap.Empty();
		RowItems.Empty();
		RequestListRefresh();
	}

	// Selection.
	TArray<ItemType> GetSelectedItems() const
	{
		TArray<ItemType> Items;
		Items.Reserve(SelectedItems.Num());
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

	// Scrolls, at the next tick, just far enough that the item's row is wholly in view; the item need not have
	// a row yet.
	void RequestScrollIntoView(ItemType ItemToView, const uint32 UserIndex = 0)
	{
		ItemToScrollIntoView = ItemToView;
		bScrollIntoViewPending = true;
	}
	void RequestNavigateToItem(ItemType Item, const uint32 UserIndex = 0) { RequestScrollIntoView(Item, UserIndex); }
	// The item's row while it has one (it is in view or next to it), else null.
	TSharedPtr<ITableRow> WidgetFromItem(const ItemType& InItem) const
	{
		const TSharedRef<ITableRow>* Row = WidgetMap.Find(InItem);
		return Row != nullptr ? TSharedPtr<ITableRow>(*Row) : nullptr;
	}

	// Control+A selects every item; the arrows, Page Up/Down, Home and End move the selection over the whole
	// list and scroll it into view (Shift extends it from where the range started, Control moves without
	// selecting).
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override
	{
		if (InKeyEvent.GetKey() == EKeys::A && InKeyEvent.IsControlDown() && SelectionMode.Get() == ESelectionMode::Multi)
		{
			for (const ItemType& Item : GetItemsToNavigate())
			{
				SelectedItems.Add(Item);
			}
			Private_SignalSelectionChanged(ESelectInfo::Direct);
			return FReply::Handled();
		}
		const int32 Target = GetNavigationTarget(InKeyEvent);
		if (Target == INDEX_NONE)
		{
			return FReply::Unhandled();
		}
		NavigateTo(GetItemsToNavigate()[Target], InKeyEvent);
		return FReply::Handled();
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
			SelectorItem = TheItem;
		}
	}
	void Private_ClearSelection() override { SelectedItems.Empty(); }
	void Private_SelectRangeFromCurrentTo(ItemType InRangeSelectionEnd) override
	{
		const TArray<ItemType>& Items = GetItemsToNavigate();
		const int32 End = Items.IndexOfByKey(InRangeSelectionEnd);
		const int32 Start = Items.IndexOfByKey(RangeSelectionStart);
		if (End == INDEX_NONE)
		{
			return;
		}
		SelectorItem = InRangeSelectionEnd;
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
	const TArray<ItemType>& GetItemsToNavigate() const
	{
		static const TArray<ItemType> NoItems;
		return GetItemsToShow() != nullptr ? *GetItemsToShow() : NoItems;
	}

	int32 GetNumItemsBeingObserved() const override { return GetItemsToNavigate().Num(); }

	void OnItemsRefreshed() override
	{
		const TArray<ItemType>& Items = GetItemsToNavigate();
		if (Items.Num() > 0 && !OnGenerateRow.IsBound())
		{
			UE_LOG(LogSlateViews, Error, TEXT("%s has %d items and no row generator; it shows none."), *ToString(), Items.Num());
		}
		bWarnedRepeatedItem = false;
		PruneSelection(Items);
	}

	void BeginRowGeneration() override { PassRows.Reset(); }

	TSharedPtr<SWidget> AcquireRow(int32 ItemIndex, bool& bOutMade) override
	{
		bOutMade = false;
		const TArray<ItemType>& Items = GetItemsToNavigate();
		if (!OnGenerateRow.IsBound() || !Items.IsValidIndex(ItemIndex))
		{
			return nullptr;
		}
		const ItemType& Item = Items[ItemIndex];
		if (PassRows.Contains(Item))
		{
			if (!bWarnedRepeatedItem)
			{
				bWarnedRepeatedItem = true;
				UE_LOG(LogSlateViews, Warning, TEXT("%s: an item appears twice in the items source; only its first place in view gets a row."), *ToString());
			}
			return nullptr;
		}
		const TSharedRef<ITableRow>* Kept = WidgetMap.Find(Item);
		const TSharedRef<ITableRow> Row = Kept != nullptr ? *Kept : OnGenerateRow.Execute(Item, StaticCastSharedRef<STableViewBase>(AsShared()));
		bOutMade = Kept == nullptr;
		Row->SetIndexInList(ItemIndex);
		PassRows.Add(Item, TPair<int32, TSharedRef<ITableRow>>(ItemIndex, Row));
		// A row made now may ask for its item while it is measured.
		RowItems.Add(&Row.Get(), Item);
		return Row->AsWidget();
	}

	void EndRowGeneration(const TArray<int32>& KeptIndices) override
	{
		TMap<ItemType, TSharedRef<ITableRow>> Kept;
		Kept.Reserve(KeptIndices.Num());
		TSet<const ITableRow*> KeptRows;
		for (const TPair<ItemType, TPair<int32, TSharedRef<ITableRow>>>& Pair : PassRows)
		{
			if (Algo::BinarySearch(KeptIndices, Pair.Value.Key) != INDEX_NONE)
			{
				Kept.Add(Pair.Key, Pair.Value.Value);
				KeptRows.Add(&Pair.Value.Value.Get());
			}
		}
		for (const TPair<ItemType, TSharedRef<ITableRow>>& Pair : WidgetMap)
		{
			if (!KeptRows.Contains(&Pair.Value.Get()))
			{
				KeptRows.Add(&Pair.Value.Get());
				ReleaseRow(Pair.Value);
			}
		}
		for (const TPair<ItemType, TPair<int32, TSharedRef<ITableRow>>>& Pair : PassRows)
		{
			if (!KeptRows.Contains(&Pair.Value.Value.Get()))
			{
				ReleaseRow(Pair.Value.Value);
			}
		}
		WidgetMap = MoveTemp(Kept);
		RowItems.Reset();
		for (const TPair<ItemType, TSharedRef<ITableRow>>& Pair : WidgetMap)
		{
			RowItems.Add(&Pair.Value.Get(), Pair.Key);
		}
		PassRows.Reset();
	}

	void ReleaseRow(const TSharedRef<ITableRow>& Row)
	{
		Row->ResetRow();
		OnRowReleased.ExecuteIfBound(Row);
	}

	// Selected items that left the list are dropped, keeping the order of the rest.
	void PruneSelection(const TArray<ItemType>& Items)
	{
		if (SelectedItems.Num() == 0)
		{
			return;
		}
		TSet<ItemType> Present;
		Present.Reserve(SelectedItems.Num());
		for (const ItemType& Item : Items)
		{
			if (SelectedItems.Contains(Item))
			{
				Present.Add(Item);
			}
		}
		if (Present.Num() == SelectedItems.Num())
		{
			return;
		}
		TArray<ItemType> Gone;
		for (const ItemType& Item : SelectedItems)
		{
			if (!Present.Contains(Item))
			{
				Gone.Add(Item);
			}
		}
		for (const ItemType& Item : Gone)
		{
			SelectedItems.Remove(Item);
		}
		Private_SignalSelectionChanged(ESelectInfo::Direct);
	}

	int32 TakeScrollIntoViewRequest() override
	{
		if (!bScrollIntoViewPending)
		{
			return INDEX_NONE;
		}
		bScrollIntoViewPending = false;
		return GetItemsToNavigate().IndexOfByKey(ItemToScrollIntoView);
	}

	void NotifyItemScrolledIntoView(int32 ItemIndex) override
	{
		const TArray<ItemType>& Items = GetItemsToNavigate();
		if (Items.IsValidIndex(ItemIndex))
		{
			OnItemScrolledIntoView.ExecuteIfBound(Items[ItemIndex], WidgetFromItem(Items[ItemIndex]));
		}
	}

	// The index a navigation key leads to from the selector (the item last chosen by the user), or INDEX_NONE
	// for keys that do not navigate.
	int32 GetNavigationTarget(const FKeyEvent& InKeyEvent) const
	{
		const TArray<ItemType>& Items = GetItemsToNavigate();
		if (Items.Num() == 0 || SelectionMode.Get() == ESelectionMode::None)
		{
			return INDEX_NONE;
		}
		const FKey Key = InKeyEvent.GetKey();
		if (Key == EKeys::Home || Key == EKeys::End)
		{
			return Key == EKeys::Home ? 0 : Items.Num() - 1;
		}
		const int32 PerLine = GetItemsPerLine(GetCachedGeometry().GetLocalSize().X);
		int32 Step = 0;
		if (Key == EKeys::Up || Key == EKeys::Down)
		{
			Step = Key == EKeys::Up ? -PerLine : PerLine;
		}
		else if (TableViewMode == ETableViewMode::Tile && (Key == EKeys::Left || Key == EKeys::Right))
		{
			Step = Key == EKeys::Left ? -1 : 1;
		}
		else if (Key == EKeys::PageUp || Key == EKeys::PageDown)
		{
			Step = (Key == EKeys::PageUp ? -1 : 1) * GetLinesPerPage() * PerLine;
		}
		else
		{
			return INDEX_NONE;
		}
		const int32 Current = Items.IndexOfByKey(SelectorItem);
		if (Current == INDEX_NONE)
		{
			return 0;
		}
		// A step off either end stops at the end, except that a line step past the last line stays put.
		const int32 Target = Current + Step;
		if (Target >= Items.Num() && FMath::Abs(Step) == PerLine && PerLine > 1 && Current / PerLine == (Items.Num() - 1) / PerLine)
		{
			return Current;
		}
		return FMath::Clamp(Target, 0, Items.Num() - 1);
	}

	void NavigateTo(const ItemType& Target, const FKeyEvent& InKeyEvent)
	{
		RequestScrollIntoView(Target);
		if (InKeyEvent.IsControlDown())
		{
			SelectorItem = Target;
			return;
		}
		if (InKeyEvent.IsShiftDown() && SelectionMode.Get() == ESelectionMode::Multi)
		{
			SelectedItems.Empty();
			Private_SelectRangeFromCurrentTo(Target);
		}
		else
		{
			SelectedItems.Empty();
			Private_SetItemSelection(Target, true, true);
		}
		Private_SignalSelectionChanged(ESelectInfo::OnNavigation);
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
	FOnRowReleased OnRowReleased;
	FOnItemScrolledIntoView OnItemScrolledIntoView;
	FOnMouseButtonClick OnClick;
	FOnMouseButtonDoubleClick OnDoubleClick;
	FOnSelectionChanged OnSelectionChanged;
	TAttribute<ESelectionMode::Type> SelectionMode = ESelectionMode::Multi;
	TSet<ItemType> SelectedItems;
	NullableItemType RangeSelectionStart = NullableItemType();
	// Where keyboard navigation starts: the item the user last selected or moved to.
	NullableItemType SelectorItem = NullableItemType();
	NullableItemType ItemToScrollIntoView = NullableItemType();
	bool bScrollIntoViewPending = false;
	bool bWarnedRepeatedItem = false;
	// The rows that exist (items in view and next to it), by item, and the way back from a row to its item.
	TMap<ItemType, TSharedRef<ITableRow>> WidgetMap;
	TMap<const ITableRow*, ItemType> RowItems;
	// The rows taken in the generation pass under way, by item: the item's index and its row.
	TMap<ItemType, TPair<int32, TSharedRef<ITableRow>>> PassRows;
};
