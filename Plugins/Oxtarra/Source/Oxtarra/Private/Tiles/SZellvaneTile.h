#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetData.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"
#include "Layout/Children.h"
#include "Math/IntPoint.h"
#include "Stats/Stats.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "ZellvaneTypes.h"

class AActor;
class AStaticMeshActor;
class FLevelEditorViewportClient;
class FSceneView;
class FZellvaneTileDragDropOp;
class UObject;
class UWorld;
class FAssetThumbnail;
class FAssetThumbnailPool;
class FZellvaneManager;
class IToolTip;
class STextBlock;
class SWindow;
namespace ZellvaneTileDrag
{
	class FHeldViewportClient;
}
struct FSlateBrush;
struct FZellvaneCopyResult;

// The card of one library entry on the panel's tile wall: a square thumbnail area with its overlays (library or
// project thumbnail, type icon or status text, favourite star, in-project dot, missing-files mark), a strip in
// the asset type's colour, and the name with the class line under it. The tile view makes and drops tiles all
// the time, so whatever is costly to show is kept in module-wide caches rather than in the tile, the card paints
// its layers itself rather than through a widget each, and its tooltips are made when first asked for.
class OXTARRA_API SZellvaneTile : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SZellvaneTile) : _Manager(nullptr) {}
		SLATE_ARGUMENT(FZellvaneEntryPtr, Entry)
		SLATE_ARGUMENT(FZellvaneManager*, Manager)
		SLATE_EVENT(FSimpleDelegate, OnDoubleClicked)
		SLATE_EVENT(FSimpleDelegate, OnClicked)
		SLATE_EVENT(FSimpleDelegate, OnSelectAll)
		SLATE_ATTRIBUTE(float, ThumbnailSize)
		SLATE_ATTRIBUTE(bool, IsSelected)
		// How many entries the panel's commands would act on (at least 1).
		SLATE_ATTRIBUTE(int32, SelectedCount)
	SLATE_END_ARGS()

	SZellvaneTile();
	~SZellvaneTile() override;

	void Construct(const FArguments& InArgs);

	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent) override;
	FReply OnDragDetected(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	bool SupportsKeyboardFocus() const override { return true; }
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseLeave(const FPointerEvent& MouseEvent) override;
	// The card's tooltip, or the missing-files mark's while the pointer is on the mark.
	TSharedPtr<IToolTip> GetToolTip() override;
	FChildren* GetChildren() override;

	// Opening and deleting the entry.
	void OpenEntry();
	// The import's completion: opens the project copy that the import made. Holds the manager and the entry, never
	// the tile, which the refresh after the import may already have destroyed.
	static TFunction<void(bool, bool, int32)> OpenImportedCopyLambda(FZellvaneManager* InManager, const FZellvaneEntryPtr& InEntry,
		const FString& DisplayName);
	void ConfirmAndDeleteEntry();
	void ImportEntry();
	void CopyEntryPath();
	void RegenerateThumbnail();
	void ShowInExplorer();

	// The tooltip's body, built from the tile's state when the tooltip opens.
	TSharedRef<SWidget> BuildTooltipContent();
	TSharedRef<SWidget> BuildRegistryTooltip();
	FString BuildPlainTooltipText() const;
	static FText GetTagDisplayName(const FName& TagName);

	bool IsInProjectCached();
	FLinearColor GetTypeColor() const;
	static FLinearColor ComputeTypeColor(const FString& ClassName);
	static FText GetClassText(const FZellvaneEntryPtr& InEntry);

	// Bound attributes of the card.
	const FSlateBrush* GetThumbnailAreaBrush() const;
	FOptionalSize GetThumbnailSize() const;
	FOptionalSize GetTypeIconBoxSize() const;
	EVisibility GetNameAreaVisibility() const;
	const FSlateBrush* GetContentBrush() const;
	FSlateFontInfo GetNameFont() const;
	// The style name behind GetNameFont (the three names map to one application font today).
	FName GetNameFontName() const;
	FSlateFontInfo GetClassLineFont() const;
	FSlateColor GetClassLineColor() const;
	FSlateColor GetNameColor() const;
	FText GetNameText() const;
	EVisibility GetFavoriteVisibility() const;
	EVisibility GetInProjectDotVisibility() const;
	const FSlateBrush* GetInProjectDotBrush() const;
	EVisibility GetMissingFilesVisibility() const;

	// Twins of the getters above that the card does not bind; kept for other looks of the card.
	const FSlateBrush* GetTileBrush() const;
	const FSlateBrush* GetBorderBrush() const;
	FSlateColor GetRecessedColor() const;

	// Thumbnail layers.
	const FSlateBrush* GetFallbackThumbnailBrush() const;
	bool ShouldShowProjectThumbnail() const;
	bool IsThumbnailGenerationPending() const;
	FText GetStatusText() const;
	EVisibility GetProjectThumbnailVisibility() const;
	EVisibility GetTypeIconVisibility() const;
	EVisibility GetStatusVisibility() const;
	void MakeThumbnailWidget();
	static TSharedPtr<FAssetThumbnailPool> GetSharedThumbnailPool();
	static void TrimThumbnailMap();
	static void ParkThumbnailWidget(const FString& Key, const TSharedPtr<SWidget>& Widget);

	// Dragging the tile out of the panel: the two core-ticker bodies one drag registers (each true to run again
	// next frame), and the routines that find and import the entry's assets for the drag.
	static bool DragEndPollLambda(float DeltaTime, FZellvaneEntryPtr DraggedEntry, TWeakPtr<SZellvaneTile> WeakTile);
	static bool DragTrackingLambda(float DeltaTime, TWeakPtr<SZellvaneTile> WeakTile, TWeakPtr<FZellvaneTileDragDropOp> WeakOp);
	// OutCopy: what the copies of its imports came to, every file they copied and the failures of the last one.
	static TArray<FAssetData> ImportForDrag(FZellvaneManager* InManager, const FZellvaneEntryPtr& InEntry, FZellvaneCopyResult* OutCopy = nullptr);
	// The same imports, their copies on the pool (ImportEntryThen): Then gets the assets and the copies' count in a
	// later frame, on the game thread, which never waits for them.
	static void ImportForDragThen(FZellvaneManager* InManager, const FZellvaneEntryPtr& InEntry,
		TFunction<void(const TArray<FAssetData>&, const FZellvaneCopyResult&)> Then);
	static FAssetData CollectProjectAssetData(const FZellvaneEntryPtr& InEntry);
	static void LoadDragObjects(const TArray<FAssetData>& Assets, TArray<UObject*>& OutObjects);
	static bool IsDragAssetMissing(const FAssetData& Asset);

	// Dropping into a level viewport: runs once per drag and places what the viewport did not.
	void HandleViewportDrop();
	// A drag called off (Escape) ends as a drop that places nothing; what it already imported stays.
	void HandleCancelledDrop();
	// The Content Browser took the drop: the entry comes into the project when the drag has not brought it yet, and
	// its assets are handed to Then to be shown there (in a later frame when it has to be imported). Then gets
	// nothing when nothing could be brought.
	void BringEntryForContentBrowserDrop(TFunction<void(const TArray<FAssetData>&)> Then);
	static FLevelEditorViewportClient* FindViewportUnderCursor(const FVector2D& ScreenPosition);
	static bool ScreenToViewportPixel(FLevelEditorViewportClient* Client, const FVector2D& ScreenPosition, FIntPoint& OutPixel);
	static int32 CountLevelActors(UWorld* World);
	static bool CatchUpPlaceLambda(float DeltaTime, TWeakPtr<SZellvaneTile> WeakTile, TArray<FAssetData> Assets, FIntPoint Pixel);

	// The ghost that shows where the drag will land while the cursor is over a level viewport.
	void UpdateDragGhost(FLevelEditorViewportClient* Client, const FVector2D& ScreenPosition, const TSharedPtr<FZellvaneTileDragDropOp>& Operation);
	// A static mesh shows in a static mesh actor, an actor Blueprint as an actor of its class with its components.
	static AActor* SpawnDragGhost(UWorld* World, UObject* Object, FLevelEditorViewportClient* Client, const FIntPoint& Pixel);
	// The actor class an actor Blueprint spawns; null for anything else.
	static UClass* GhostBlueprintClassOf(UObject* Object);
	static bool TraceGhostLocation(FLevelEditorViewportClient* Client, const FIntPoint& Pixel, FVector& OutLocation);
	static bool DeprojectCursor(FLevelEditorViewportClient* Client, const FSceneView*& OutView);
	void DestroyDragGhost();
	static TStatId GetGhostTraceStatId();
	// "Oxtarra.TestGhostPerf": the cost of spawning and moving a ghost in the current level viewport.
	static void RunGhostPerfTest(const TArray<FString>& Args);

	// The module-wide thumbnail maps, for diagnostics and tests.
	static bool IsThumbnailShared(const FString& Key);
	static TSharedPtr<SWidget> FindParkedThumbnailWidget(const FString& Key);

	FZellvaneEntryPtr Entry;
	FZellvaneManager* Manager = nullptr;
	FSimpleDelegate OnDoubleClicked;
	FSimpleDelegate OnClicked;
	FSimpleDelegate OnSelectAll;
	TAttribute<float> ThumbnailSize;

	TSharedPtr<FAssetThumbnail> SharedThumbnail;
	TSharedPtr<SWidget> ThumbnailWidget;
	FString ThumbnailKey;
	FAssetData PendingThumbnailAsset;
	FString PendingThumbnailKey;

	bool bHasProjectCopy = false;
	TAttribute<bool> IsSelected;
	TAttribute<int32> SelectedCount;
	bool bInProject = false;
	// The manager's availability revision that bInProject belongs to; -1 until it was computed against one.
	int32 InProjectStamp = -1;
	bool bHasMissingFiles = false;
	// Whether bHasMissingFiles holds the answer for the entry's files (always, without an entry or a manager).
	bool bFilesChecked = true;
	bool bThumbnailFileMissing = false;
	double LastThumbnailCheckTime = 0.0;
	FAssetData ProjectAssetData;
	// The availability revision at which the project asset was last looked for (see LookForProjectThumbnailAgain).
	int32 ProjectThumbnailStamp = -1;

	// The drag in progress (one at a time) and its ghost.
	bool bDragLeftPanel = false;
	TWeakPtr<FZellvaneTileDragDropOp> ActiveDragOp;
	bool bDropHandled = false;
	// This drag's own import brought the entry into the project; a drag imports at most once.
	bool bDragImportedEntry = false;
	bool bDragCancelled = false;
	// This drag's import could not copy every file and its notification said so (once per drag).
	bool bDragImportFailed = false;
	// This drag's import is copying on the pool; what waits for its assets (the drag, the drop) runs when it ends.
	bool bDragImportRunning = false;
	TArray<TFunction<void(const TArray<FAssetData>&)>> AfterDragImport;
	int32 LevelActorCountAtDragStart = -1;
	TWeakObjectPtr<AActor> GhostActor;
	bool bGhostIsPlaceholder = false;
	FIntPoint LastGhostPixel = FIntPoint(-1, -1);

private:
	bool IsSelectedNow() const { return IsSelected.IsSet() && IsSelected.Get(); }
	bool ShowsTypeIcon() const;
	bool HasTypeIcon() const;
	void FindProjectAssetData();
	void ComputeHasProjectCopy();
	void SetUpProjectThumbnail();
	void RecheckThumbnailFile(double CurrentTime);
	void LookForProjectThumbnailAgain();
	void InstallToolTip();
	// The card's child widgets: the name, the project thumbnail when there is one, the status text once it shows.
	void BuildParts();
	void UpdateStatusText();
	void CheckFilesOnce();
	void TickFileCheck(double CurrentTime);
	bool ShowsMissingMark() const { return bFilesChecked && bHasMissingFiles; }
	void SetProjectThumbnailPart(const TSharedRef<SWidget>& Widget);
	float GetNameAreaHeight() const;
	struct FMarkPlace
	{
		FVector2D Offset;
		FVector2D Size;
	};
	FMarkPlace GetMissingMarkPlace(double Width) const;
	TArray<FAssetData> CollectDragStartAssets();
	bool IsCursorOutsidePanel(const FVector2D& CursorPosition, const TSharedRef<SWindow>& Window) const;
	void OnFirstPanelLeave(const TSharedPtr<FZellvaneTileDragDropOp>& Operation);
	// The drag's import, once per drag: Then gets the entry's primary asset once it is in the project (at once when
	// this drag has already brought it), or nothing.
	void ImportOncePerDragThen(TFunction<void(const TArray<FAssetData>&)> Then);
	void TakeIntoDrag(const TSharedPtr<FZellvaneTileDragDropOp>& Operation, const TArray<FAssetData>& Taken);
	void ReportDragImportCopy(const FZellvaneCopyResult& Copy);
	void MoveGhostTo(FLevelEditorViewportClient* Client, const FIntPoint& Pixel);
	void PlaceCaughtUpDrop(const TSharedPtr<FZellvaneTileDragDropOp>& Operation, FLevelEditorViewportClient* Client, const FIntPoint& Pixel);
	void PlaceCaughtUpAssets(TArray<FAssetData> Assets, const TSharedRef<ZellvaneTileDrag::FHeldViewportClient>& Client, const FIntPoint& Pixel);
	void DropAtPixel(const TArray<FAssetData>& Assets, const TSharedRef<ZellvaneTileDrag::FHeldViewportClient>& Client, const FIntPoint& Pixel);

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	TSlotlessChildren<SWidget> Parts;
	TSharedPtr<STextBlock> NameText;
	TSharedPtr<STextBlock> StatusText;
	FText ClassText;
	const FSlateBrush* TypeIconBrush = nullptr;
	TSharedPtr<IToolTip> MissingMarkToolTip;
	bool bCursorOverMissingMark = false;
};
