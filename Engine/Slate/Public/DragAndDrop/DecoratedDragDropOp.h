#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Input/DragAndDrop.h"
#include "Layout/Visibility.h"
#include "Styling/SlateColor.h"

struct FSlateBrush;

// A drag whose decorator shows an icon and a hover text that drop targets change while the pointer is over
// them (SetToolTip) and put back when it leaves (ResetToDefaultToolTip).
class FDecoratedDragDropOp : public FDragDropOperation
{
public:
	DRAG_DROP_OPERATOR_TYPE(FDecoratedDragDropOp, FDragDropOperation)

	FText CurrentHoverText;
	const FSlateBrush* CurrentIconBrush = nullptr;
	FLinearColor CurrentIconColorAndOpacity = FLinearColor::White;
	FText DefaultHoverText;
	const FSlateBrush* DefaultHoverIcon = nullptr;
	FLinearColor DefaultHoverIconColorAndOpacity = FLinearColor::White;

	virtual void Construct() override;
	virtual TSharedPtr<SWidget> GetDefaultDecorator() const override;

	FText GetHoverText() const { return CurrentHoverText; }
	const FSlateBrush* GetIcon() const { return CurrentIconBrush; }
	FSlateColor GetIconColorAndOpacity() const;
	virtual EVisibility GetIconVisibility() const;

	void SetToolTip(const FText& Text, const FSlateBrush* Icon);
	void ResetToDefaultToolTip();
	// Makes what is shown now the default that ResetToDefaultToolTip returns to.
	virtual void SetupDefaults();
};
