/*
 * Supplies the empty child list and the empty arrange step for widgets that hold no children,
 * which leaves desired size and painting for the subclass to implement.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"

// A widget without children (text, image, throbber).
class SLeafWidget : public SWidget
{
public:
	FChildren* GetChildren() override { return &NoChildrenInstance; }

protected:
	SLeafWidget() = default;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override {}

private:
	FNoChildren NoChildrenInstance{this};
};
