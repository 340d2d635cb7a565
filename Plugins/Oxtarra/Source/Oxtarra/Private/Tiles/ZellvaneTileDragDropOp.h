#pragma once

#include "CoreMinimal.h"
#include "DragAndDrop/AssetDragDropOp.h"
#include "ZellvaneTypes.h"

// Library tiles dragged out of the panel. It is an asset drag, so viewports and asset views that take project
// assets take these too; it carries the project assets of the dragged entries. Hooks that must treat a tile drag
// differently from a Content Browser drag tell them apart by this type's id.
class FZellvaneTileDragDropOp : public FAssetDragDropOp
{
public:
	DRAG_DROP_OPERATOR_TYPE(FZellvaneTileDragDropOp, FAssetDragDropOp)

	static TSharedRef<FZellvaneTileDragDropOp> New(TArray<FAssetData> InAssetData);

	// The dragged library entry; a drop on a category moves exactly this one, not every entry sharing its assets.
	FZellvaneEntryPtr Entry;
};
