#pragma once

#include "CoreMinimal.h"
#include "Layout/Geometry.h"
#include "Rendering/RenderingCommon.h"
#include "UnrealClient.h"

class SViewport;

// A viewport shown by an SViewport widget: its size is the widget's size in pixels, its mouse position the
// pointer over the widget, and its client's picture is painted into the widget.
class FSceneViewport : public FViewport, public ISlateViewport
{
public:
	FSceneViewport(FViewportClient* InViewportClient, TSharedPtr<SViewport> InViewportWidget);
	~FSceneViewport() override;

	void SetViewportWidget(const TSharedPtr<SViewport>& InViewportWidget) { ViewportWidget = InViewportWidget; }
	TSharedPtr<SViewport> GetViewportWidget() const { return ViewportWidget.Pin(); }
	// The widget's geometry of its last layout or paint (zero size before the first).
	const FGeometry& GetCachedGeometry() const;

	// The pixel under an absolute (window) position, and whether it lies inside the viewport.
	bool ScreenToPixel(const FVector2D& ScreenPosition, FIntPoint& OutPixel) const;
	// Notes the pointer at an absolute position (the mouse position the viewport reports).
	void UpdateMousePosition(const FVector2D& ScreenPosition);
	// Sets the size from a geometry, as a layout of the widget would.
	void UpdateViewportSize(const FGeometry& Geometry);

	// The widget's size in pixels as last laid out (the size set for a viewport without a widget).
	FIntPoint GetSizeXY() const override;
	FIntPoint GetSize() const override { return GetSizeXY(); }
	void OnDrawViewport(const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseLeave(const FPointerEvent& MouseEvent) override;
	FReply OnFocusReceived(const FFocusEvent& InFocusEvent) override;
	void OnMouseCaptureLost() override;

private:
	void PresentPicture();

	TWeakPtr<SViewport> ViewportWidget;
	mutable FGeometry CachedGeometry;
	// The brush resource the picture is registered under, and the frame it holds.
	FName PictureName;
	uint64 PresentedFrame = 0;
	bool bNavigating = false;
	FVector2D LastNavigationPosition = FVector2D(0, 0);
	FVector2D PressPosition = FVector2D(0, 0);
	bool bDraggedSincePress = false;
};
