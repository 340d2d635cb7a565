#pragma once

#include "CoreMinimal.h"
#include "Widgets/Views/SListView.h"

// A list of the root items and, under each expanded item, its children (asked of OnGetChildren when the
// tree refreshes), each row indented by its depth; rows exist only for the part of that list in view. Expansion belongs to the view: it survives refreshes for
// items that are still in the tree (also under a collapsed parent) and is forgotten for those that are not.
template <typename ItemType>
class STreeView : public SListView<ItemType>
{
public:
	using FOnGenerateRow = typename SListView<ItemType>::FOnGenerateRow;
	using FOnMouseButtonClick = typename SListView<ItemType>::FOnMouseButtonClick;
	using FOnMouseButtonDoubleClick = typename SListView<ItemType>::FOnMouseButtonDoubleClick;
	using FOnSelectionChanged = typename SListView<ItemType>::FOnSelectionChanged;
	using FOnItemScrolledIntoView = typename SListView<ItemType>::FOnItemScrolledIntoView;
	using FOnRowReleased = typename SListView<ItemType>::FOnRowReleased;
	using FOnGetChildren = typename TSlateDelegates<ItemType>::FOnGetChildren;
	using FOnExpansionChanged = typename TSlateDelegates<ItemType>::FOnExpansionChanged;

	SLATE_BEGIN_ARGS(STreeView<ItemType>)
		: _TreeItemsSource(nullptr), _SelectionMode(ESelectionMode::Multi), _ClearSelectionOnClick(true), _WheelScrollMultiplier(1.0f), _ScrollbarVisibility(EVisibility::Visible),
		  _ScrollBarThickness(FVector2D(9.0, 9.0))
	{
	}
		SLATE_EVENT(FOnGenerateRow, OnGenerateRow)
		SLATE_EVENT(FOnRowReleased, OnRowReleased)
		SLATE_EVENT(FOnItemScrolledIntoView, OnItemScrolledIntoView)
		SLATE_EVENT(FOnGetChildren, OnGetChildren)
		SLATE_EVENT(FOnExpansionChanged, OnExpansionChanged)
		SLATE_ARGUMENT(const TArray<ItemType>*, TreeItemsSource)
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

	STreeView() : SListView<ItemType>(ETableViewMode::Tree) {}

	void Construct(const FArguments& InArgs)
	{
		TreeItemsSource = InArgs._TreeItemsSource;
		OnGetChildren = InArgs._OnGetChildren;
		OnExpansionChanged = InArgs._OnExpansionChanged;
		this->ItemsSource = &LinearizedItems;
		this->OnGenerateRow = InArgs._OnGenerateRow;
		this->OnRowReleased = InArgs._OnRowReleased;
		this->OnItemScrolledIntoView = InArgs._OnItemScrolledIntoView;
		this->OnClick = InArgs._OnMouseButtonClick;
		this->OnDoubleClick = InArgs._OnMouseButtonDoubleClick;
		this->OnSelectionChanged = InArgs._OnSelectionChanged;
		this->SelectionMode = InArgs._SelectionMode;
		this->ConstructBase(InArgs._OnContextMenuOpening, InArgs._ClearSelectionOnClick, InArgs._WheelScrollMultiplier, InArgs._ScrollbarVisibility,
			InArgs._ScrollBarThickness);
	}

	void SetTreeItemsSource(const TArray<ItemType>* InItemsSource)
	{
		TreeItemsSource = InItemsSource;
		RequestTreeRefresh();
	}
	void RequestTreeRefresh() { this->RequestListRefresh(); }

	// Expanding an item that is not in the tree at the next refresh is forgotten then.
	void SetItemExpansion(ItemType InItem, bool bInShouldExpandItem)
	{
		const bool bWasExpanded = ExpandedItems.Contains(InItem);
		if (bWasExpanded == bInShouldExpandItem)
		{
			return;
		}
		if (bInShouldExpandItem)
		{
			ExpandedItems.Add(InItem);
		}
		else
		{
			ExpandedItems.Remove(InItem);
		}
		OnExpansionChanged.ExecuteIfBound(InItem, bInShouldExpandItem);
		RequestTreeRefresh();
	}
	bool IsItemExpanded(const ItemType& InItem) const { return ExpandedItems.Contains(InItem); }
	void ClearExpandedItems()
	{
		ExpandedItems.Empty();
		RequestTreeRefresh();
	}
	void GetExpandedItems(TSet<ItemType>& ExpandedItemSet) const { ExpandedItemSet = ExpandedItems; }
	const TArray<ItemType>& GetRootItems() const
	{
		static const TArray<ItemType> NoItems;
		return TreeItemsSource != nullptr ? *TreeItemsSource : NoItems;
	}

	bool Private_IsItemExpanded(const ItemType& TheItem) const override { return IsItemExpanded(TheItem); }
	void Private_SetItemExpansion(ItemType TheItem, bool bShouldBeExpanded) override { SetItemExpansion(TheItem, bShouldBeExpanded); }
	bool Private_DoesItemHaveChildren(int32 ItemIndexInList) const override { return HasChildren.IsValidIndex(ItemIndexInList) && HasChildren[ItemIndexInList]; }
	int32 Private_GetNestingDepth(int32 ItemIndexInList) const override { return Depths.IsValidIndex(ItemIndexInList) ? Depths[ItemIndexInList] : 0; }
	bool Private_OnItemDoubleClicked(ItemType TheItem) override
	{
		if (SListView<ItemType>::Private_OnItemDoubleClicked(TheItem))
		{
			return true;
		}
		// Without a handler a double-click opens or closes the item, as in the engine's tree.
		SetItemExpansion(TheItem, !IsItemExpanded(TheItem));
		return true;
	}

protected:
	void OnItemsRefreshed() override
	{
		LinearizedItems.Empty();
		Depths.Empty();
		HasChildren.Empty();
		TSet<ItemType> Reachable;
		for (const ItemType& Root : GetRootItems())
		{
			Linearize(Root, 0, true, Reachable);
		}
		// Expansion of items that left the tree is forgotten (the view must not keep them alive); items under
		// a collapsed parent are still in the tree and keep theirs.
		TArray<ItemType> Forget;
		for (const ItemType& Item : ExpandedItems)
		{
			if (!Reachable.Contains(Item))
			{
				Forget.Add(Item);
			}
		}
		for (const ItemType& Item : Forget)
		{
			ExpandedItems.Remove(Item);
		}
		SListView<ItemType>::OnItemsRefreshed();
	}

	void Linearize(const ItemType& Item, int32 Depth, bool bShown, TSet<ItemType>& Reachable)
	{
		if (Reachable.Contains(Item))
		{
			UE_LOG(LogSlateViews, Warning, TEXT("%s: an item is its own ancestor or appears twice; it is shown once."), *this->ToString());
			return;
		}
		Reachable.Add(Item);
		TArray<ItemType> Children;
		OnGetChildren.ExecuteIfBound(Item, Children);
		if (bShown)
		{
			LinearizedItems.Add(Item);
			Depths.Add(Depth);
			HasChildren.Add(Children.Num() > 0);
		}
		const bool bChildrenShown = bShown && ExpandedItems.Contains(Item);
		for (const ItemType& Child : Children)
		{
			Linearize(Child, Depth + 1, bChildrenShown, Reachable);
		}
	}

	const TArray<ItemType>* TreeItemsSource = nullptr;
	FOnGetChildren OnGetChildren;
	FOnExpansionChanged OnExpansionChanged;
	TSet<ItemType> ExpandedItems;
	TArray<ItemType> LinearizedItems;
	TArray<int32> Depths;
	TArray<bool> HasChildren;
};
