/*
 * Connects a widget in the tree to an ISlateViewport that lives outside it. The widget overrides
 * the pointer, focus and capture handlers as well as sizing and painting, and ViewportInterface is
 * the link they share. That link is weak, so the widget can outlive the viewport object, and code
 * that uses it has to pin it first.
 */
#pragma once

#include "CoreMinimal.h"
#include "Rendering/RenderingCommon.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// Shows an ISlateViewport's picture and hands it the pointer and focus input; content (overlays) is painted on
// top. Drag and drop is left to the widgets around it.
class SViewport : public SCompoundWidget
{
public:
	// The viewport size falls back to 320 by 240 when the declaration sets none.
	SLATE_BEGIN_ARGS(SViewport) : _ViewportSize(FVector2D(320.0, 240.0)) {}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(TSharedPtr<ISlateViewport>, ViewportInterface)
		SLATE_ATTRIBUTE(FVector2D, ViewportSize)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	// Does not keep the viewport alive: if the caller's reference is the last one, the stored
	// pointer expires as soon as that reference goes.
	void SetViewportInterface(TSharedRef<ISlateViewport> InViewportInterface) { ViewportInterface = InViewportInterface; }
	// The result may already have expired, so pin it and test for null before each use.
	TWeakPtr<ISlateViewport> GetViewportInterface() const { return ViewportInterface; }

	// Overrides the base answer of false, without which the viewport would not count as a target
	// for keyboard focus.
	bool SupportsKeyboardFocus() const override { return true; }
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	// The base version sets the flag that IsHovered reads, so this override and OnMouseLeave are
	// responsible for keeping it correct.
	void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseLeave(const FPointerEvent& MouseEvent) override;
	FReply OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent) override;
	void OnFocusLost(const FFocusEvent& InFocusEvent) override;
	void OnMouseCaptureLost() override;

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	TWeakPtr<ISlateViewport> ViewportInterface;
	TAttribute<FVector2D> ViewportSize;
};
