#pragma once

#include "CoreMinimal.h"
#include "Layout/ArrangedWidget.h"
#include "Layout/Visibility.h"

// The children a widget placed, filtered by the visibilities the caller asked for.
class FArrangedChildren
{
public:
	explicit FArrangedChildren(EVisibility InVisibilityFilter = EVisibility::Visible, bool bInAllow3DWidgets = false) : VisibilityFilter(InVisibilityFilter) {}

	// A child is kept when its visibility is one the filter accepts: visible widgets for painting and hit
	// testing, every widget but collapsed ones for EVisibility::All.
	bool Accepts(EVisibility InVisibility) const
	{
		if (VisibilityFilter == EVisibility::All)
		{
			return true;
		}
		return InVisibility.IsVisible();
	}
	void AddWidget(EVisibility VisibilityOverride, const FArrangedWidget& InWidgetGeometry)
	{
		if (Accepts(VisibilityOverride))
		{
			Array.Add(InWidgetGeometry);
		}
	}
	void AddWidget(const FArrangedWidget& InWidgetGeometry);

	int32 Num() const { return Array.Num(); }
	FArrangedWidget& operator[](int32 Index) { return Array[Index]; }
	const FArrangedWidget& operator[](int32 Index) const { return Array[Index]; }
	const TArray<FArrangedWidget>& GetInternalArray() const { return Array; }
	EVisibility GetFilter() const { return VisibilityFilter; }
	FArrangedWidget* begin() { return Array.begin(); }
	FArrangedWidget* end() { return Array.end(); }
	const FArrangedWidget* begin() const { return Array.begin(); }
	const FArrangedWidget* end() const { return Array.end(); }

private:
	TArray<FArrangedWidget> Array;
	EVisibility VisibilityFilter;
};
