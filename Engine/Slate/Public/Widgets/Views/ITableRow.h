#pragma once

#include "CoreMinimal.h"

class SWidget;

// A row (or tile) of an item view, as the view sees it.
class ITableRow
{
public:
	virtual ~ITableRow() = default;

	virtual TSharedRef<SWidget> AsWidget() = 0;
	virtual void InitializeRow() {}
	virtual void ResetRow() {}
	virtual void SetIndexInList(int32 InIndexInList) = 0;
	virtual int32 GetIndexInList() = 0;
	virtual bool IsItemExpanded() const = 0;
	virtual void ToggleExpansion() = 0;
	virtual bool IsItemSelected() const = 0;
	virtual int32 GetIndentLevel() const = 0;
	virtual int32 DoesItemHaveChildren() const = 0;
	virtual TSharedPtr<SWidget> GetContent() = 0;
};
