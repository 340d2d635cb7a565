/*
 * Connects a Slate widget to an ISlateViewport that it holds only weakly: painting, mouse and
 * focus events go to the interface, and its replies go back to Slate. Each handler pins the
 * interface anew, so the interface may be destroyed while the widget lives; input then comes back
 * unhandled and notifications are dropped. Construct supplies the interface, the size and the
 * child content that the other methods rely on.
 */
#include "Widgets/SViewport.h"

void SViewport::Construct(const FArguments& InArgs)
{
	ViewportInterface = InArgs._ViewportInterface;
	ViewportSize = InArgs._ViewportSize;
	ChildSlot[InArgs._Content.Widget];
}

FVector2D SViewport::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	// The attribute alone decides the size; neither the child content nor the layout scale changes
	// it.
	return ViewportSize.Get();
}

int32 SViewport::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// The pinned pointer keeps the interface alive until the draw call returns.
	if (TSharedPtr<ISlateViewport> Viewport = ViewportInterface.Pin())
	{
		Viewport->OnDrawViewport(AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
	}
	// Children start one layer above the viewport so that they cover its picture: with LayerId 5
	// the viewport draws at 5 and the content from 6. The step is taken even when no interface is
	// left.
	return SCompoundWidget::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId + 1, InWidgetStyle, bParentEnabled);
}

FReply SViewport::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	TSharedPtr<ISlateViewport> Viewport = ViewportInterface.Pin();
	// Unhandled lets the event bubble on to the parent widgets.
	return Viewport.IsValid() ? Viewport->OnMouseButtonDown(MyGeometry, MouseEvent) : FReply::Unhandled();
}

FReply SViewport::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	TSharedPtr<ISlateViewport> Viewport = ViewportInterface.Pin();
	return Viewport.IsValid() ? Viewport->OnMouseButtonUp(MyGeometry, MouseEvent) : FReply::Unhandled();
}

FReply SViewport::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	TSharedPtr<ISlateViewport> Viewport = ViewportInterface.Pin();
	return Viewport.IsValid() ? Viewport->OnMouseMove(MyGeometry, MouseEvent) : FReply::Unhandled();
}

FReply SViewport::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	TSharedPtr<ISlateViewport> Viewport = ViewportInterface.Pin();
	return Viewport.IsValid() ? Viewport->OnMouseWheel(MyGeometry, MouseEvent) : FReply::Unhandled();
}

void SViewport::OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	// The base class gets the event first, and also when the interface is gone.
	SCompoundWidget::OnMouseEnter(MyGeometry, MouseEvent);
	if (TSharedPtr<ISlateViewport> Viewport = ViewportInterface.Pin())
	{
		Viewport->OnMouseEnter(MyGeometry, MouseEvent);
	}
}

void SViewport::OnMouseLeave(const FPointerEvent& MouseEvent)
{
	SCompoundWidget::OnMouseLeave(MouseEvent);
	if (TSharedPtr<ISlateViewport> Viewport = ViewportInterface.Pin())
	{
		Viewport->OnMouseLeave(MouseEvent);
	}
}

FReply SViewport::OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent)
{
	TSharedPtr<ISlateViewport> Viewport = ViewportInterface.Pin();
	// The interface receives only the focus event; the geometry stops here.
	return Viewport.IsValid() ? Viewport->OnFocusReceived(InFocusEvent) : FReply::Unhandled();
}

void SViewport::OnFocusLost(const FFocusEvent& InFocusEvent)
{
	if (TSharedPtr<ISlateViewport> Viewport = ViewportInterface.Pin())
	{
		Viewport->OnFocusLost(InFocusEvent);
	}
}

void SViewport::OnMouseCaptureLost()
{
	if (TSharedPtr<ISlateViewport> Viewport = ViewportInterface.Pin())
	{
		Viewport->OnMouseCaptureLost();
	}
}
