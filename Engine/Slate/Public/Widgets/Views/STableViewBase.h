#pragma once

#include "CoreMinimal.h"
#include "Widgets/SPanel.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Framework/SlateDelegates.h"
#include "Framework/Views/ITypedTableView.h"

// What the item views share: a window of generated rows over the items, laid out as a list (one row under the
// other, each at its desired height) or as tiles (fixed item size, wrapping to the width), a scroll offset, the
// context menu and clicks on the empty area. Rows exist only for the items in view and one line either side of
// it: the typed view makes them as they scroll in and releases them as they leave, so the number of rows and
// what they cost do not depend on the number of items. Only rows that intersect the view are arranged, so the
// margin rows are neither painted nor hit. While the items overflow the view, a vertical scroll bar takes a
// column of its own at the right edge (rows are laid out in the width left of it, so presses on the bar never
// reach a row): its thumb is as long as the part of the list in view and sits at the scroll offset; dragging
// the thumb scrolls in proportion and a press on the track above or below it scrolls a page that way.
class STableViewBase : public SPanel
{
public:
	// The scroll offset counts items from the top: 2.5 means that the third item's row is half scrolled away
	// (for tiles, whole lines of tiles count their number of items).
	float GetScrollOffset() const { return (float)ScrollOffset; }
	void SetScrollOffset(const float InScrollOffset);
	void ScrollToTop() { SetScrollOffset(0.0f); }
	void ScrollToBottom();
	// Scrolling here is immediate (no inertia) and there is no right-button drag scrolling, so neither is ever
	// in progress between frames.
	bool IsScrolling() const { return false; }
	bool IsUserScrolling() const { return false; }
	// Items are read again at the view's next tick; only the rows in view are made (or kept) then.
	void RequestListRefresh();
	bool IsPendingRefresh() const { return bItemsNeedRefresh; }
	virtual void RebuildList() = 0;
	int32 GetNumGeneratedChildren() const { return RowChildren.Widgets.Num(); }
	ETableViewMode::Type GetTableMode() const { return TableViewMode; }
	// Hidden or Collapsed keeps the bar away even while the items overflow (rows then take the whole width).
	void SetScrollbarVisibility(const EVisibility InVisibility) { ScrollbarVisibility = InVisibility; }
	EVisibility GetScrollbarVisibility() const { return ScrollbarVisibility; }
	// X is the width of the bar's column.
	void SetScrollbarThickness(const FVector2D& InThickness) { ScrollBarThickness = InThickness; }
	// Whether the items overflowed the view at its last tick (the bar shows then, unless its visibility hides it).
	bool IsScrollbarNeeded() const { return bItemsOverflow; }

	FChildren* GetChildren() override { return &RowChildren; }
	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseLeave(const FPointerEvent& MouseEvent) override;
	void OnMouseCaptureLost() override;
	bool SupportsKeyboardFocus() const override { return true; }

protected:
	explicit STableViewBase(ETableViewMode::Type InTableViewMode);

	void ConstructBase(const FOnContextMenuOpening& InOnContextMenuOpening, bool bInClearSelectionOnClick, float InWheelScrollMultiplier,
		EVisibility InScrollbarVisibility = EVisibility::Visible, const FVector2D& InScrollBarThickness = FVector2D(9.0, 9.0));

	// What the typed view answers. The base decides which item indices get rows; the typed view keeps the rows
	// of items that stay, makes rows for the others and releases the rest.
	virtual int32 GetNumItemsBeingObserved() const = 0;
	// The items source was read again (a refresh): derived lists and the selection follow it.
	virtual void OnItemsRefreshed() = 0;
	virtual void BeginRowGeneration() = 0;
	// The row of the item at the index, kept or made; null for an item met before in this pass (an item that
	// stands twice in the source has one row, at its first place in view). Asked at most once per index per pass;
	// bOutMade tells a row made now from one kept.
	virtual TSharedPtr<SWidget> AcquireRow(int32 ItemIndex, bool& bOutMade) = 0;
	// The indices whose rows stay; every other row of the pass or of the previous window is released.
	virtual void EndRowGeneration(const TArray<int32>& KeptIndices) = 0;
	// The index of the item a scroll into view was asked for (the request is used up), or INDEX_NONE.
	virtual int32 TakeScrollIntoViewRequest() { return INDEX_NONE; }
	virtual void NotifyItemScrolledIntoView(int32 ItemIndex) {}
	virtual void ClearSelectionFromEmptyAreaClick() = 0;
	virtual float GetTileWidth() const { return 0.0f; }
	virtual float GetTileHeight() const { return 0.0f; }

	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	// Tiles per line in a view of this width: the width left for the rows beside the scroll bar, if it shows.
	int32 GetItemsPerLine(float ViewWidth) const;
	// Whole lines of items that fit in the view's height (at least 1): a page for Page Up and Page Down.
	int32 GetLinesPerPage() const;
	// The item indices that have rows, in item order.
	const TArray<int32>& GetGeneratedIndices() const { return RowIndices; }

	struct FRowChildren : public FChildren
	{
		explicit FRowChildren(SWidget* InOwner) : FChildren(InOwner) {}
		int32 Num() const override { return Widgets.Num(); }
		TSharedRef<SWidget> GetChildAt(int32 Index) override { return Widgets[Index]; }
		TSharedRef<const SWidget> GetChildAt(int32 Index) const override { return Widgets[Index]; }
		TArray<TSharedRef<SWidget>> Widgets;
	};

	FRowChildren RowChildren;
	ETableViewMode::Type TableViewMode;
	FOnContextMenuOpening OnContextMenuOpening;
	bool bClearSelectionOnClick = true;
	bool bItemsNeedRefresh = true;
	float WheelScrollMultiplier = 1.0f;
	EVisibility ScrollbarVisibility = EVisibility::Visible;
	// X is the width of the vertical bar's column.
	FVector2D ScrollBarThickness = FVector2D(9.0, 9.0);

private:
	// One generation pass: the rows asked for so far, by item index, with their heights.
	struct FPassRow
	{
		TSharedPtr<SWidget> Widget;
		double Height = 0.0;
	};

	void UpdateRowWindow(const FGeometry& MyGeometry);
	void UpdateTileWindow(int32 NumItems, const FVector2D& ViewSize, int32 IntoViewIndex);
	void UpdateListWindow(int32 NumItems, double ViewHeight, int32 IntoViewIndex);
	// The list laid out with the item at ScrollOffset at the top; the index below the last row that was needed,
	// and in OutBottom where that last row ends (relative to the view's top).
	int32 FillListFromTop(int32 NumItems, double ViewHeight, double& OutBottom);
	// The list laid out so that the item's bottom meets the view's bottom (or from the top when it all fits);
	// sets ScrollOffset.
	void FillListFromBottom(int32 LastIndex, int32 NumItems, double ViewHeight);
	// Whether the item's row, laid out from the offset, ends below the view (or is not reached before the view is full).
	bool EndsBelowView(int32 ItemIndex, int32 NumItems, double ViewHeight);
	const FPassRow& PassRow(int32 ItemIndex);
	void FinishPass(int32 FirstIndex, int32 EndIndex);
	double AverageRowHeight() const;
	double RowHeightAt(int32 ItemIndex) const;
	// The offset after moving by a number of pixels along the rows (heights of rows in view, else the average).
	double MoveOffsetByPixels(double Offset, double Pixels, int32 NumItems) const;
	double GetMaxScrollOffset(int32 NumItems, const FVector2D& ViewSize) const;
	// Moves the offset by a number of pixels along the rows and clamps it to the list's end; true if it moved.
	bool ScrollByPixels(double Pixels, const FVector2D& ViewSize);
	bool ShowsScrollbar() const { return bItemsOverflow && ScrollbarVisibility == EVisibility::Visible; }
	double GetScrollbarWidth() const { return ShowsScrollbar() ? FMath::Max(0.0, ScrollBarThickness.X) : 0.0; }
	// The scroll offset in the bar's unit: lines for tiles, items for lists.
	double GetScrollbarPosition(const FVector2D& ViewSize) const;
	// The thumb's top and length along a track of the view's height.
	void GetThumbExtent(const FVector2D& ViewSize, double& OutTop, double& OutLength) const;
	bool IsOnScrollbar(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) const;
	// Scrolls so that the thumb's top is at this place along the track.
	void ScrollThumbTo(const FVector2D& ViewSize, double ThumbTop);
	// Keyboard focus on a row about to be released moves to the view, so that keys keep reaching it.
	void KeepFocusOffReleasedRows(const TArray<int32>& KeptIndices);

	TMap<int32, FPassRow> Pass;
	// Item index and height of each generated row, parallel to RowChildren.Widgets.
	TArray<int32> RowIndices;
	TArray<double> RowHeights;
	double ScrollOffset = 0.0;
	// Where the list ends, in items, once its last rows have been in view; below that the items count.
	double KnownListEndOffset = -1.0;
	bool bScrollToBottomPending = false;
	// What the bar showed at the last tick: whether the items overflow, how many lines (tiles) or items (lists)
	// there are, and how many of them fit the view.
	bool bItemsOverflow = false;
	double ScrollbarTotal = 0.0;
	double ScrollbarInView = 0.0;
	bool bDraggingThumb = false;
	bool bThumbHovered = false;
	// Where along the thumb it was grabbed, so that it moves with the pointer without jumping.
	double ThumbGrabOffset = 0.0;
};
