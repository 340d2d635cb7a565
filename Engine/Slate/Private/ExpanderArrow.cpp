/*
 * Draws the indentation and the expand arrow of a tree row, and toggles the row when the arrow is
 * pressed. The row is held weakly and asked anew for its level, children and expansion, so the
 * arrow keeps no copy of that state; once the row is gone the arrow is hidden and ignores presses.
 */
#include "Widgets/Views/SExpanderArrow.h"
#include "Widgets/Views/ITableRow.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	constexpr float ArrowWidth = 14.0f;
}

void SExpanderArrow::Construct(const FArguments& InArgs, const TSharedPtr<ITableRow>& TableRow)
{
	OwnerRowPtr = TableRow;
	IndentAmount = InArgs._IndentAmount;
	BaseIndentLevel = InArgs._BaseIndentLevel;
	ChildSlot.SetPadding(MakeAttributeLambda([this]() { return GetExpanderPadding(); }));
	ChildSlot
		[
			SNew(SBox)
			.WidthOverride(ArrowWidth)
			[
				SNew(STextBlock)
				.Text(MakeAttributeLambda([this]() { return GetArrowText(); }))
				.Visibility(MakeAttributeLambda([this]() { return GetExpanderVisibility(); }))
			]
		];
}

FReply SExpanderArrow::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	TSharedPtr<ITableRow> Row = OwnerRowPtr.Pin();
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !Row.IsValid() || !Row->DoesItemHaveChildren())
	{
		return FReply::Unhandled();
	}
	// Only the arrow itself toggles; the indentation before it belongs to the row.
	const FVector2D Local = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition());
	// With a left padding of 24, a press at X 20 is left to the row and one at X 30 toggles it.
	if (Local.X < GetExpanderPadding().Left)
	{
		return FReply::Unhandled();
	}
	Row->ToggleExpansion();
	return FReply::Handled();
}

FMargin SExpanderArrow::GetExpanderPadding() const
{
	TSharedPtr<ITableRow> Row = OwnerRowPtr.Pin();
	// Level 3 with a base level of 1 and an indent of 10 gives a left padding of 20. A row above
	// the base level would come out negative, so it is clamped to no indent.
	const int32 Level = (Row.IsValid() ? Row->GetIndentLevel() : 0) - BaseIndentLevel.Get();
	return FMargin(FMath::Max(0, Level) * IndentAmount.Get(), 0.0f, 2.0f, 0.0f);
}

EVisibility SExpanderArrow::GetExpanderVisibility() const
{
	TSharedPtr<ITableRow> Row = OwnerRowPtr.Pin();
	// Hidden, not collapsed: rows without children keep the arrow's room so that siblings line up.
	return Row.IsValid() && Row->DoesItemHaveChildren() ? EVisibility::Visible : EVisibility::Hidden;
}

FText SExpanderArrow::GetArrowText() const
{
	TSharedPtr<ITableRow> Row = OwnerRowPtr.Pin();
	return FText::FromString(Row.IsValid() && Row->IsItemExpanded() ? TEXT("▼") : TEXT("▶"));
}
