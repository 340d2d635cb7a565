/*
 * Reserves room without drawing: the size attribute is stored by Construct or SetSize and reported
 * as the desired size.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// Empty space of a given size.
class SSpacer : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SSpacer) : _Size(FVector2D(0.0, 0.0)) {}
		SLATE_ATTRIBUTE(FVector2D, Size)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { SpacerSize = InArgs._Size; }
	FVector2D GetSize() const { return SpacerSize.Get(); }
	void SetSize(const TAttribute<FVector2D>& InSize) { SpacerSize = InSize; }

protected:
	FVector2D ComputeDesiredSize(float) const override { return SpacerSize.Get(); }
	// With nothing drawn, the incoming layer id is returned unchanged, so the spacer uses up no
	// layer.
	int32 OnPaint(const FPaintArgs&, const FGeometry&, const FSlateRect&, FSlateWindowElementList&, int32 LayerId, const FWidgetStyle&, bool) const override { return LayerId; }

private:
	TAttribute<FVector2D> SpacerSize;
};
