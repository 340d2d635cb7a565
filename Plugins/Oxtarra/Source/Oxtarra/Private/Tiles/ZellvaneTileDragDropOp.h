#pragma once

#include "CoreMinimal.h"
#include "DragAndDrop/AssetDragDropOp.h"
#include "Styling/SlateBrush.h"
#include "ZellvaneTypes.h"

class SZellvaneTile;

// Library tiles dragged out of the panel. It is an asset drag, so viewports and asset views that take project
// assets take these too; it carries the project assets of the dragged entries (none while the entry is not in the
// project yet). Hooks that must treat a tile drag differently from a Content Browser drag tell them apart by this
// type's id.
class FZellvaneTileDragDropOp : public FAssetDragDropOp
{
public:
	static FString GetTypeId() { return TEXT("FZellvaneTileDragDropOp"); }

	static TSharedRef<FZellvaneTileDragDropOp> New(TArray<FAssetData> InAssetData, const FSlateBrush& InThumbnailBrush = FSlateBrush(),
		bool bInUseTypeIcon = false, const FString& InClassName = FString(), const FText& InDisplayName = FText(),
		const FZellvaneEntryPtr& InEntry = nullptr, const TWeakPtr<SZellvaneTile>& InSourceTile = nullptr);

	~FZellvaneTileDragDropOp() override;
	// The tile finishes the drop itself (it may place what the viewport did not), or ends a cancelled drag placing
	// nothing; the viewport's previews go in every outcome, also when the tile is gone.
	void OnDrop(bool bDropWasHandled, const FPointerEvent& MouseEvent) override;
	void OnDragged(const FDragDropEvent& DragDropEvent) override;
	TSharedPtr<SWidget> GetDefaultDecorator() const override;
	bool IsOfTypeImpl(const FString& Type) const override;

	// Copied so that the decorator keeps its picture when the tile's brush changes or the tile goes.
	FSlateBrush ThumbnailBrush;
	bool bUseTypeIcon = false;
	FString ClassName;
	FText DisplayName;
	// The dragged library entry; a drop on a category moves exactly this one, not every entry sharing its assets.
	FZellvaneEntryPtr Entry;
	TWeakPtr<SZellvaneTile> SourceTile;
	FVector2D LastScreenPosition = FVector2D(-1.0, -1.0);
	int32 DragMoveCount = 0;
	// The Content Browser's asset view took the drop and shows the assets: nothing goes into the level for it.
	bool bDroppedOnContentBrowser = false;
};
