#pragma once

#include "CoreMinimal.h"
#include "Widgets/SPanel.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Framework/SlateDelegates.h"
#include "Framework/Views/ITypedTableView.h"

// What the item views share: the rows they generated, laid out as a list (one row under the other, each at
// its desired height) or as tiles (fixed item size, wrapping to the width), a vertical scroll offset, the
// context menu and clicks on the empty area. Every item has its row (no virtualisation); only rows that
// intersect the view are arranged, so the rest are neither painted nor hit.
class STableViewBase : public SPanel
{
public:
	// The scroll offset counts items from the top: 2.5 means that the third item's row is half scrolled away
	// (for tiles, whole lines of tiles count their number of items).
	float GetScrollOffset() const;
	void SetScrollOffset(const float InScrollOffset);
	void ScrollToTop() { SetScrollOffset(0.0f); }
	void ScrollToBottom();
	// Scrolling here is immediate (no inertia) and there is no right-button drag scrolling, so neither is ever
	// in progress between frames.
	bool IsScrolling() const { return false; }
	bool IsUserScrolling() const { return false; }
	// Items are read again, and rows made for new items, at the view's next tick.
	void RequestListRefresh();
	bool IsPendingRefresh() const { return bItemsNeedRefresh; }
	virtual void RebuildList() = 0;
	int32 GetNumGeneratedChildren() const { return RowChildren.Widgets.Num(); }
	ETableViewMode::Type GetTableMode() const { return TableViewMode; }

	FChildren* GetChildren() override { return &RowChildren; }
	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	bool SupportsKeyboardFocus() const override { return true; }

protected:
	explicit STableViewBase(ETableViewMode::Type InTableViewMode);

	void ConstructBase(const FOnContextMenuOpening& InOnContextMenuOpening, bool bInClearSelectionOnClick, float InWheelScrollMultiplier);
	// Reads the items again and makes the rows (in item order) into RowChildren; the typed view does it.
	virtual void ReGenerateItems(const FGeometry& MyGeometry) = 0;
	virtual void ScrollPendingItemIntoView(const FGeometry& MyGeometry) {}
	virtual void ClearSelectionFromEmptyAreaClick() = 0;
	virtual float GetTileWidth() const { return 0.0f; }
	virtual float GetTileHeight() const { return 0.0f; }

	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

	// Where the row of an item index starts and ends, in pixels from the top of the content.
	void GetRowExtent(int32 ItemIndex, float ViewWidth, double& OutTop, double& OutBottom) const;
	double GetContentHeight(float ViewWidth) const;
	int32 GetItemsPerLine(float ViewWidth) const;
	void ScrollRowIntoView(int32 ItemIndex, const FGeometry& MyGeometry);
	void ClampScroll(const FGeometry& MyGeometry);
	void SetRowWidgets(TArray<TSharedRef<SWidget>>&& InRows);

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
	// Kept in pixels so that a refresh that changes row heights does not move what the user sees.
	double ScrollPixels = 0.0;
	TOptional<double> PendingScrollOffsetInItems;
};
