/*
 * Keeps an ordered list of arranged widgets, with the target last, and a shared pointer to their
 * window. Validity depends on the list alone, not on the window pointer.
 */
#pragma once

#include "CoreMinimal.h"
#include "Layout/ArrangedWidget.h"

class SWindow;

// The widgets from a window down to one widget, each with its geometry.
class FWidgetPath
{
public:
	FWidgetPath() = default;

	bool IsValid() const { return Widgets.Num() > 0; }
	TSharedRef<SWindow> GetWindow() const;
	TSharedPtr<SWindow> GetWindowPtr() const { return TopLevelWindow; }
	// The list must not be empty, so check IsValid first; this also holds for GetLastWidget.
	const FArrangedWidget& GetLastWidgetGeometry() const { return Widgets.Last(); }
	TSharedRef<SWidget> GetLastWidget() const { return Widgets.Last().Widget; }
	bool ContainsWidget(const SWidget* WidgetToFind) const
	{
		return Widgets.ContainsByPredicate([WidgetToFind](const FArrangedWidget& Entry) { return &Entry.Widget.Get() == WidgetToFind; });
	}
	FString ToString() const;

	TArray<FArrangedWidget> Widgets;
	TSharedPtr<SWindow> TopLevelWindow;
};

using FWeakWidgetPath = FWidgetPath;
