/*
 * Defines the interface through which a row reaches its view without knowing the concrete view
 * class. Most calls name the row's item, while the queries about children and nesting take a
 * position in the list instead. Changing the selection and signalling the change are separate
 * calls.
 */
#pragma once

#include "CoreMinimal.h"
#include "Input/Events.h"
#include "Types/SlateEnums.h"

class ITableRow;
class SWidget;

namespace ETableViewMode
{
	enum Type : uint8
	{
		List,
		Tile,
		Tree
	};
}

// What a row asks of the view that owns it: its selection, expansion and nesting, and the clicks it reports.
template <typename ItemType>
class ITypedTableView
{
public:
	virtual ~ITypedTableView() = default;

	// Default arguments follow the static type of the caller's pointer, so an override should
	// repeat the same default.
	virtual void Private_SetItemSelection(ItemType TheItem, bool bShouldBeSelected, bool bWasUserDirected = false) = 0;
	virtual void Private_ClearSelection() = 0;
	virtual void Private_SelectRangeFromCurrentTo(ItemType InRangeSelectionEnd) = 0;
	virtual void Private_SignalSelectionChanged(ESelectInfo::Type SelectInfo) = 0;
	virtual const ItemType* Private_ItemFromWidget(const ITableRow* TheWidget) const = 0;
	virtual bool Private_IsItemSelected(const ItemType& TheItem) const = 0;
	// Has a body, unlike the other queries, so a view without highlighting need not override it.
	virtual bool Private_IsItemHighlighted(const ItemType& TheItem) const { return false; }
	virtual bool Private_IsItemExpanded(const ItemType& TheItem) const = 0;
	virtual void Private_SetItemExpansion(ItemType TheItem, bool bShouldBeExpanded) = 0;
	virtual bool Private_DoesItemHaveChildren(int32 ItemIndexInList) const = 0;
	virtual int32 Private_GetNumSelectedItems() const = 0;
	virtual int32 Private_GetNestingDepth(int32 ItemIndexInList) const = 0;
	virtual ESelectionMode::Type Private_GetSelectionMode() const = 0;
	virtual void Private_OnItemRightClicked(ItemType TheItem, const FPointerEvent& MouseEvent) = 0;
	virtual bool Private_OnItemClicked(ItemType TheItem) = 0;
	virtual bool Private_OnItemDoubleClicked(ItemType TheItem) = 0;
	virtual ETableViewMode::Type GetTableViewMode() const = 0;
};
