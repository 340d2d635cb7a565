#pragma once

#include "CoreMinimal.h"
#include "Types/SlateEnums.h"

class SWidget;
class ITableRow;
class STableViewBase;

DECLARE_DELEGATE_RetVal(TSharedPtr<SWidget>, FOnContextMenuOpening)

// The callbacks of the item views, per item type.
template <typename ArgumentType>
class TSlateDelegates
{
public:
	DECLARE_DELEGATE_RetVal_TwoParams(TSharedRef<ITableRow>, FOnGenerateRow, ArgumentType, const TSharedRef<STableViewBase>&)
	DECLARE_DELEGATE_TwoParams(FOnItemScrolledIntoView, ArgumentType, const TSharedPtr<ITableRow>&)
	DECLARE_DELEGATE_OneParam(FOnMouseButtonClick, ArgumentType)
	DECLARE_DELEGATE_OneParam(FOnMouseButtonDoubleClick, ArgumentType)
	DECLARE_DELEGATE_TwoParams(FOnSelectionChanged, ArgumentType, ESelectInfo::Type)
	DECLARE_DELEGATE_TwoParams(FOnExpansionChanged, ArgumentType, bool)
	DECLARE_DELEGATE_TwoParams(FOnGetChildren, ArgumentType, TArray<ArgumentType>&)
	// A row the view no longer needs (its item left the view or the list); the view drops it after the call.
	DECLARE_DELEGATE_OneParam(FOnRowReleased, const TSharedRef<ITableRow>&)
};
