#pragma once

#include "CoreMinimal.h"
#include "Math/IntPoint.h"
#include "Input/Reply.h"
#include "Input/Events.h"
#include "Layout/Geometry.h"

class FSlateWindowElementList;
class FWidgetStyle;

// What an SViewport shows and where its input goes: a scene viewport of the engine, or anything else that
// renders into a rectangle of pixels.
class ISlateViewport
{
public:
	virtual ~ISlateViewport() = default;

	virtual FIntPoint GetSize() const = 0;
	// Draws the viewport's picture into the widget's area. The stand-in has no render-target textures: the
	// viewport paints its CPU-rendered pixels itself.
	virtual void OnDrawViewport(const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) {}

	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) {}
	virtual void OnMouseLeave(const FPointerEvent& MouseEvent) {}
	virtual FReply OnFocusReceived(const FFocusEvent& InFocusEvent) { return FReply::Unhandled(); }
	virtual void OnFocusLost(const FFocusEvent& InFocusEvent) {}
	virtual void OnMouseCaptureLost() {}
};
