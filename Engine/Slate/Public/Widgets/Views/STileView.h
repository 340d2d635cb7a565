/*
 * Supplies the tile flavour of the list view: it keeps a tile size as two attributes and leaves
 * items, rows, selection and scrolling to the base classes. Construct moves the declared arguments
 * into inherited fields and passes the rest to ConstructBase. From then on the base pulls the size
 * through the two protected overrides, so nothing here pushes a layout.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Views/SListView.h"

// Items as tiles of one size (ItemWidth x ItemHeight, read on every layout), filling each line from the left
// and wrapping to the view's width.
template <typename ItemType>
class STileView : public SListView<ItemType>
{
public:
	using FOnGenerateRow = typename SListView<ItemType>::FOnGenerateRow;
	using FOnMouseButtonClick = typename SListView<ItemType>::FOnMouseButtonClick;
	using FOnMouseButtonDoubleClick = typename SListView<ItemType>::FOnMouseButtonDoubleClick;
	using FOnSelectionChanged = typename SListView<ItemType>::FOnSelectionChanged;
	using FOnItemScrolledIntoView = typename SListView<ItemType>::FOnItemScrolledIntoView;
	using FOnRowReleased = typename SListView<ItemType>::FOnRowReleased;

	SLATE_BEGIN_ARGS(STileView<ItemType>)
		: _ListItemsSource(nullptr), _ItemWidth(128.0f), _ItemHeight(128.0f), _SelectionMode(ESelectionMode::Multi), _ClearSelectionOnClick(true),
		  _WheelScrollMultiplier(1.0f), _ScrollbarVisibility(EVisibility::Visible),
		  _ScrollBarThickness(FVector2D(9.0, 9.0))
	{
	}
		SLATE_EVENT(FOnGenerateRow, OnGenerateTile)
		SLATE_EVENT(FOnRowReleased, OnRowReleased)
		SLATE_EVENT(FOnItemScrolledIntoView, OnItemScrolledIntoView)
		SLATE_ARGUMENT(const TArray<ItemType>*, ListItemsSource)
		SLATE_ATTRIBUTE(float, ItemWidth)
		SLATE_ATTRIBUTE(float, ItemHeight)
		SLATE_EVENT(FOnContextMenuOpening, OnContextMenuOpening)
		SLATE_EVENT(FOnMouseButtonClick, OnMouseButtonClick)
		SLATE_EVENT(FOnMouseButtonDoubleClick, OnMouseButtonDoubleClick)
		SLATE_EVENT(FOnSelectionChanged, OnSelectionChanged)
		SLATE_ATTRIBUTE(ESelectionMode::Type, SelectionMode)
		SLATE_ARGUMENT(bool, ClearSelectionOnClick)
		SLATE_ARGUMENT(float, WheelScrollMultiplier)
		SLATE_ARGUMENT(EVisibility, ScrollbarVisibility)
		SLATE_ARGUMENT(FVector2D, ScrollBarThickness)
	SLATE_END_ARGS()

	STileView() : SListView<ItemType>(ETableViewMode::Tile) {}

	void Construct(const FArguments& InArgs)
	{
		// The this-> is required: the base class depends on ItemType, so its members are not found
		// by plain name. The argument is a pointer to the caller's array, which therefore has to
		// outlive its use by the view.
		this->ItemsSource = InArgs._ListItemsSource;
		this->OnGenerateRow = InArgs._OnGenerateTile;
		this->OnRowReleased = InArgs._OnRowReleased;
		this->OnItemScrolledIntoView = InArgs._OnItemScrolledIntoView;
		this->OnClick = InArgs._OnMouseButtonClick;
		this->OnDoubleClick = InArgs._OnMouseButtonDoubleClick;
		this->OnSelectionChanged = InArgs._OnSelectionChanged;
		this->SelectionMode = InArgs._SelectionMode;
		ItemWidth = InArgs._ItemWidth;
		ItemHeight = InArgs._ItemHeight;
		this->ConstructBase(InArgs._OnContextMenuOpening, InArgs._ClearSelectionOnClick, InArgs._WheelScrollMultiplier, InArgs._ScrollbarVisibility,
			InArgs._ScrollBarThickness);
	}

	// Only the attribute is replaced and no refresh is requested; the new size counts from the
	// next time the base asks for it.
	void SetItemWidth(TAttribute<float> Width) { ItemWidth = Width; }
	void SetItemHeight(TAttribute<float> Height) { ItemHeight = Height; }
	// How many tiles a line holds at the view's last width.
	int32 GetNumItemsPerLine() const { return this->GetItemsPerLine(this->GetCachedGeometry().GetLocalSize().X); }

protected:
	// Get evaluates a bound attribute at the call, so two calls can give different widths.
	float GetTileWidth() const override { return ItemWidth.Get(); }
	float GetTileHeight() const override { return ItemHeight.Get(); }

	// Same values as the argument defaults, so the size is not zero before Construct has run
	// either.
	TAttribute<float> ItemWidth = 128.0f;
	TAttribute<float> ItemHeight = 128.0f;
};
