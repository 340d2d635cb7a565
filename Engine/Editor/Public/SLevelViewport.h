#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

class FAssetDragDropOp;
class FLevelEditorViewportClient;
class FSceneViewport;
class SViewport;
class UObject;

// A level editor viewport: an SViewport around its scene viewport, with the level viewport client that draws the
// editor world. An asset drag over it shows drop previews under the cursor; the drop places the assets.
class SLevelViewport : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SLevelViewport) : _ViewportSize(FVector2D(640.0, 360.0)) {}
		SLATE_ARGUMENT(FVector2D, ViewportSize)
	SLATE_END_ARGS()

	SLevelViewport();
	~SLevelViewport() override;
	void Construct(const FArguments& InArgs);

	FLevelEditorViewportClient& GetLevelViewportClient() const { return *LevelViewportClient; }
	TSharedPtr<FLevelEditorViewportClient> GetLevelViewportClientPtr() const { return LevelViewportClient; }
	TSharedPtr<FSceneViewport> GetSceneViewport() const { return SceneViewport; }
	TSharedPtr<SViewport> GetViewportWidget() const { return ViewportWidget; }

	void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnDragEnter(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override;
	void OnDragLeave(const FDragDropEvent& DragDropEvent) override;
	FReply OnDragOver(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override;
	FReply OnDrop(const FGeometry& MyGeometry, const FDragDropEvent& DragDropEvent) override;

	// Opens the actor context menu at the cursor: the viewport's own "ActorOptions" section, extended by the
	// level editor's selected-actor menu extenders with the current selection.
	void SummonActorContextMenu();

private:
	// The dragged assets as loaded objects; false for a drag that is not an asset drag with assets.
	bool GetDraggedObjects(const FDragDropEvent& DragDropEvent, TArray<UObject*>& OutObjects) const;

	TSharedPtr<FLevelEditorViewportClient> LevelViewportClient;
	TSharedPtr<FSceneViewport> SceneViewport;
	TSharedPtr<SViewport> ViewportWidget;
};
