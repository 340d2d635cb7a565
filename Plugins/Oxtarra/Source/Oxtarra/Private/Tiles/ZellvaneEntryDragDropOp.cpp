/*
 * Draws the label that follows the cursor while a single library entry is dragged, with the
 * entry's display name in a bordered box.
 */
#include "ZellvaneEntryDragDropOp.h"

#include "ZellvaneStyle.h"

#include "Styling/AppStyle.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "ZellvaneTile"

FZellvaneEntryDragDropOp::~FZellvaneEntryDragDropOp() = default;

TSharedPtr<SWidget> FZellvaneEntryDragDropOp::GetDefaultDecorator() const
{
	// Entry is a public field that whoever starts the drag fills in; an unset one gets a generic
	// label.
	const FText Name = Entry.IsValid() ? FText::FromString(Entry->DisplayName) : LOCTEXT("UnknownEntry", "素材");
	return SNew(SBorder)
		.BorderImage(FZellvaneStyle::GetBrush("Zellvane.TileSelected"))
		.Padding(FMargin(6.0f, 3.0f))
		[
			SNew(STextBlock).Text(Name).Font(FAppStyle::Get().GetFontStyle("BoldFont"))
		];
}

#undef LOCTEXT_NAMESPACE
