/*
 * Carries a dragged tile as an asset drag that also knows its library entry and its source tile.
 * New fills the operation before Construct builds the cursor picture, OnDragged records the
 * movement, and OnDrop tells the tile whether the drag ended in a drop or was called off. OnDrop
 * then removes the viewport's preview actors and clears the shared drag tracking, whether or not
 * the tile still exists.
 */
#include "ZellvaneTileDragDropOp.h"

#include "SZellvaneTile.h"
#include "ZellvaneStyle.h"
#include "ZellvaneThumbnails.h"
#include "ZellvaneTileDragState.h"

#include "Editor.h"
#include "LevelEditorViewport.h"
#include "Styling/AppStyle.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

TSharedRef<FZellvaneTileDragDropOp> FZellvaneTileDragDropOp::New(TArray<FAssetData> InAssetData, const FSlateBrush& InThumbnailBrush,
	bool bInUseTypeIcon, const FString& InClassName, const FText& InDisplayName, const FZellvaneEntryPtr& InEntry,
	const TWeakPtr<SZellvaneTile>& InSourceTile)
{
	TSharedRef<FZellvaneTileDragDropOp> Operation = MakeShared<FZellvaneTileDragDropOp>();
	Operation->Init(MoveTemp(InAssetData), TArray<FString>(), nullptr);
	// The brush is copied into the operation, so the drag picture does not depend on the caller's
	// brush object.
	Operation->ThumbnailBrush = InThumbnailBrush;
	Operation->bUseTypeIcon = bInUseTypeIcon;
	Operation->ClassName = InClassName;
	Operation->DisplayName = InDisplayName;
	Operation->Entry = InEntry;
	Operation->SourceTile = InSourceTile;
	// Construct comes last because it creates the cursor window from GetDefaultDecorator, which
	// reads the fields set above.
	Operation->Construct();
	return Operation;
}

FZellvaneTileDragDropOp::~FZellvaneTileDragDropOp() = default;

bool FZellvaneTileDragDropOp::IsOfTypeImpl(const FString& Type) const
{
	// The base ids are accepted too, so targets that ask for an asset drag take this one. They are
	// listed by hand without a call to the base class.
	return Type == GetTypeId() || Type == FAssetDragDropOp::GetTypeId() || Type == FDecoratedDragDropOp::GetTypeId();
}

void FZellvaneTileDragDropOp::OnDragged(const FDragDropEvent& DragDropEvent)
{
	FAssetDragDropOp::OnDragged(DragDropEvent);
	LastScreenPosition = DragDropEvent.GetScreenSpacePosition();
	++DragMoveCount;
}

void FZellvaneTileDragDropOp::OnDrop(bool bDropWasHandled, const FPointerEvent& MouseEvent)
{
	FAssetDragDropOp::OnDrop(bDropWasHandled, MouseEvent);
	if (const TSharedPtr<SZellvaneTile> Tile = SourceTile.Pin())
	{
		// A drop comes with the release of the dragging button; a drag the application called off (Escape, another
		// drag starting) ends with an event that releases none.
		if (MouseEvent.GetEffectingButton().IsValid())
		{
			// The choice rests on the mouse button alone; bDropWasHandled plays no part in it.
			Tile->HandleViewportDrop();
		}
		else
		{
			Tile->HandleCancelledDrop();
		}
	}
	// The client must be read before the tracking is cleared below. When the tracking holds none,
	// the current level viewport takes its place.
	FLevelEditorViewportClient* Client = ZellvaneTileDrag::GetLastDragViewportClient();
	Client = Client ? Client : GCurrentLevelEditingViewportClient;
	if (Client)
	{
		// This runs for cancelled drags as well, so their preview actors do not stay in the level.
		Client->DestroyDropPreviewActors();
	}
	// The drop handling clears these too, but it does not run when the tile went during the drag; a viewport
	// closed before the next drag must not be reached through them.
	ZellvaneTileDrag::ClearDragTracking();
	ZellvaneTileDrag::ClearSceneViewCache();
}

TSharedPtr<SWidget> FZellvaneTileDragDropOp::GetDefaultDecorator() const
{
	// The picture may point at the operation's own brush, so the widget must not be drawn after
	// the operation is gone.
	const FSlateBrush* Picture = bUseTypeIcon ? ZellvaneThumbnails::GetTypeIconBrush(ClassName) : &ThumbnailBrush;
	return SNew(SBorder)
		.BorderImage(FZellvaneStyle::GetBrush("Zellvane.TileSelected"))
		.Padding(FMargin(6.0f, 4.0f))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).VAlign(VAlign_Center)
			[
				SNew(SBox).WidthOverride(64.0f).HeightOverride(64.0f)
				[
					SNew(SImage).Image(Picture)
				]
			]
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(FMargin(0.0f, 3.0f, 0.0f, 0.0f))
			[
				SNew(STextBlock).Text(DisplayName).Font(FAppStyle::Get().GetFontStyle("BoldFont"))
			]
		];
}
