/*
 * Pairs a widget with its geometry, and completes the FGeometry::MakeChild overload that returns
 * such a pair.
 */
#pragma once

#include "CoreMinimal.h"
#include "Layout/Geometry.h"

class SWidget;

// A widget together with the geometry its parent gave it.
struct FArrangedWidget
{
	FArrangedWidget(TSharedRef<SWidget> InWidget, const FGeometry& InGeometry) : Geometry(InGeometry), Widget(InWidget) {}

	SWidget* GetWidgetPtr() const { return &Widget.Get(); }
	const FGeometry& GetGeometry() const { return Geometry; }
	const TSharedRef<SWidget>& GetWidget() const { return Widget; }

	FGeometry Geometry;
	TSharedRef<SWidget> Widget;
};

// Defined here because returning FArrangedWidget by value needs its full type. The geometry comes
// from the MakeChild overload without a widget.
inline FArrangedWidget FGeometry::MakeChild(const TSharedRef<SWidget>& ChildWidget, const FVector2D& ChildOffset, const FVector2D& LocalSize, float ChildScale) const
{
	return FArrangedWidget(ChildWidget, MakeChild(ChildOffset, LocalSize, ChildScale));
}
