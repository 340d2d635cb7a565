/*
 * Gives a category drag the type id by which drop targets recognise it and the label that shows
 * its path at the cursor.
 */
#include "ZellvaneCategoryDragDropOp.h"

#include "ZellvaneStyle.h"

#include "Styling/AppStyle.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Text/STextBlock.h"

const FString& FZellvaneCategoryDragDropOp::GetTypeId()
{
	static const FString TypeId(TEXT("FZellvaneCategoryDragDropOp"));
	return TypeId;
}

FZellvaneCategoryDragDropOp::~FZellvaneCategoryDragDropOp() = default;

TSharedPtr<SWidget> FZellvaneCategoryDragDropOp::GetDefaultDecorator() const
{
	return SNew(SBorder)
		.BorderImage(FZellvaneStyle::GetBrush("Zellvane.TileSelected"))
		.Padding(FMargin(6.0f, 3.0f))
		[
			SNew(STextBlock).Text(FText::FromString(CategoryPath)).Font(FAppStyle::GetFontStyle("BoldFont"))
		];
}

bool FZellvaneCategoryDragDropOp::IsOfTypeImpl(const FString& Type) const
{
	// Falling back to the base keeps the operation recognisable as a decorated drag too, so code
	// that asks only for the base type still finds it.
	return Type.Equals(GetTypeId(), ESearchCase::IgnoreCase) || FDecoratedDragDropOp::IsOfTypeImpl(Type);
}
