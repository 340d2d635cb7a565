#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

class ITableRow;

// The indentation of a tree row by its depth and the arrow that opens and closes the row's item (shown only
// when the item has children).
class SExpanderArrow : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SExpanderArrow) : _IndentAmount(10.0f), _BaseIndentLevel(0) {}
		SLATE_ATTRIBUTE(float, IndentAmount)
		SLATE_ATTRIBUTE(int32, BaseIndentLevel)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedPtr<ITableRow>& TableRow);

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

private:
	FMargin GetExpanderPadding() const;
	EVisibility GetExpanderVisibility() const;
	FText GetArrowText() const;

	TWeakPtr<ITableRow> OwnerRowPtr;
	TAttribute<float> IndentAmount;
	TAttribute<int32> BaseIndentLevel;
};
