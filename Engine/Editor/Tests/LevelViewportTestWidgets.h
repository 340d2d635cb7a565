#pragma once

#include "CoreMinimal.h"
#include "DragAndDrop/AssetDragDropOp.h"
#include "Widgets/Colors/SColorBlock.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Layout/SBorder.h"

// What a Content Browser tile does for these tests: a left press arms drag detection, and the drag carries the
// given assets as an FAssetDragDropOp.
class STestAssetDragSource : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(STestAssetDragSource) {}
		SLATE_ARGUMENT(TArray<FAssetData>, Assets)
		SLATE_ARGUMENT(FString, Label)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs)
	{
		Assets = InArgs._Assets;
		ChildSlot
		[
			SNew(SBorder).Padding(8.0f)
			[
				SNew(STextBlock).Text(FText::FromString(InArgs._Label))
			]
		];
	}
	FReply OnMouseButtonDown(const FGeometry&, const FPointerEvent& Event) override
	{
		if (Event.GetEffectingButton() != EKeys::LeftMouseButton)
		{
			return FReply::Unhandled();
		}
		return FReply::Handled().DetectDrag(SharedThis(this), EKeys::LeftMouseButton);
	}
	FReply OnDragDetected(const FGeometry&, const FPointerEvent&) override
	{
		return FReply::Handled().BeginDragDrop(FAssetDragDropOp::New(Assets));
	}

private:
	TArray<FAssetData> Assets;
};
