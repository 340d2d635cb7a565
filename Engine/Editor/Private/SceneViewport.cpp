/*
 * Connects a Slate viewport widget to a viewport client: it paints the rendered pixels as a brush
 * image and turns mouse input into camera moves and clicks. Each paint takes over the size, draws,
 * then presents, in that order, because presenting compares the pixel count with the current size.
 * A press starts navigation, movement past a small distance makes it a drag, and a release without
 * such movement goes to the client as a click. The widget is held weakly, and the last known
 * geometry serves once it is gone.
 */
#include "Slate/SceneViewport.h"

#include "Brushes/SlateDynamicImageBrush.h"
#include "EditorViewportClient.h"
#include "SceneView.h"
#include "Rendering/DrawElements.h"
#include "StandIn/SlatePainting.h"
#include "Widgets/SViewport.h"

namespace
{
	// Degrees the camera turns per pixel of mouse travel, and dolly steps per wheel notch.
	constexpr float OrbitDegreesPerPixel = 0.25f;
	// A press that moves less than this before its release is a click, not a turn of the camera.
	constexpr double ClickSlopPixels = 3.0;
	constexpr float DollyPerWheelNotch = 1.0f;
}

FSceneViewport::FSceneViewport(FViewportClient* InViewportClient, TSharedPtr<SViewport> InViewportWidget)
	: FViewport(InViewportClient), ViewportWidget(InViewportWidget)
{
	// The address in the name keeps the images of viewports that exist at the same time apart.
	PictureName = FName(*FString::Printf(TEXT("StandIn.SceneViewport.%p"), (const void*)this));
}

FSceneViewport::~FSceneViewport()
{
	// A non-zero frame means that an image was registered under this name and has to be removed.
	if (PresentedFrame != 0)
	{
		UE::StandIn::Slate::UnregisterBrushImage(PictureName);
	}
}

const FGeometry& FSceneViewport::GetCachedGeometry() const
{
	if (TSharedPtr<SViewport> Widget = ViewportWidget.Pin())
	{
		CachedGeometry = Widget->GetCachedGeometry();
	}
	return CachedGeometry;
}

FIntPoint FSceneViewport::GetSizeXY() const
{
	// Without a widget the size is the one last set; with one it follows the widget's geometry,
	// which may be ahead of SizeXY until the next paint.
	if (!ViewportWidget.IsValid())
	{
		return SizeXY;
	}
	const FVector2D Size = GetCachedGeometry().GetAbsoluteSize();
	return FIntPoint(FMath::Max(FMath::RoundToInt32((float)Size.X), 0), FMath::Max(FMath::RoundToInt32((float)Size.Y), 0));
}

bool FSceneViewport::ScreenToPixel(const FVector2D& ScreenPosition, FIntPoint& OutPixel) const
{
	const FGeometry& Geometry = GetCachedGeometry();
	const FVector2D Pixel = (ScreenPosition - Geometry.GetAbsolutePosition());
	// Floor keeps a point just outside from counting as inside: -0.5 becomes -1, where a plain
	// cast would give 0. OutPixel is filled in even when the result is false.
	OutPixel = FIntPoint(FMath::FloorToInt32((float)Pixel.X), FMath::FloorToInt32((float)Pixel.Y));
	return OutPixel.X >= 0 && OutPixel.Y >= 0 && OutPixel.X < GetSizeXY().X && OutPixel.Y < GetSizeXY().Y;
}

void FSceneViewport::UpdateMousePosition(const FVector2D& ScreenPosition)
{
	FIntPoint Pixel;
	// The result is ignored on purpose: with the mouse captured, the position may lie outside the
	// widget, so it can be negative or beyond the size.
	ScreenToPixel(ScreenPosition, Pixel);
	MousePosition = Pixel;
}

void FSceneViewport::UpdateViewportSize(const FGeometry& Geometry)
{
	CachedGeometry = Geometry;
	const FVector2D Size = Geometry.GetAbsoluteSize();
	SetSizeXY(FIntPoint(FMath::Max(FMath::RoundToInt32((float)Size.X), 0), FMath::Max(FMath::RoundToInt32((float)Size.Y), 0)));
}

void FSceneViewport::PresentPicture()
{
	// Nothing is registered without a new frame, or when the pixels do not fit the size; 800 by
	// 600 needs exactly 480000. The picture registered before then stays in use.
	if (GetRenderedFrameCount() == PresentedFrame || Pixels.Num() != SizeXY.X * SizeXY.Y || Pixels.Num() == 0)
	{
		return;
	}
	UE::StandIn::Slate::RegisterBrushImage(PictureName, SizeXY.X, SizeXY.Y, Pixels);
	PresentedFrame = GetRenderedFrameCount();
}

void FSceneViewport::OnDrawViewport(const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled)
{
	UpdateViewportSize(AllottedGeometry);
	Draw();
	PresentPicture();
	// Until a first frame has been presented, there is no image under this name to paint.
	if (PresentedFrame == 0)
	{
		return;
	}
	const FSlateDynamicImageBrush Picture(PictureName, FVector2D(SizeXY.X, SizeXY.Y));
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), &Picture);
}

FReply FSceneViewport::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	UpdateMousePosition(MouseEvent.GetScreenSpacePosition());
	TSharedPtr<SViewport> Widget = ViewportWidget.Pin();
	if (!Widget.IsValid())
	{
		return FReply::Unhandled();
	}
	bNavigating = true;
	LastNavigationPosition = MouseEvent.GetScreenSpacePosition();
	// Both positions start out equal; LastNavigationPosition then moves along with the drag, while
	// PressPosition stays for the click test.
	PressPosition = LastNavigationPosition;
	bDraggedSincePress = false;
	// Capturing the mouse keeps move and release events coming here when the pointer leaves the
	// widget.
	return FReply::Handled().CaptureMouse(Widget.ToSharedRef()).SetUserFocus(Widget.ToSharedRef(), EFocusCause::Mouse);
}

FReply FSceneViewport::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	UpdateMousePosition(MouseEvent.GetScreenSpacePosition());
	// A release without a press here, or after the capture was lost, is not a click.
	if (!bNavigating)
	{
		return FReply::Unhandled();
	}
	bNavigating = false;
	// A press and release in place is a click: the client picks what is under it.
	FEditorViewportClient* EditorClient = dynamic_cast<FEditorViewportClient*>(ViewportClient);
	if (EditorClient && !bDraggedSincePress)
	{
		// The family has to outlive the use of View: the context destroys its views when it goes
		// out of scope.
		FSceneViewFamilyContext Family(FSceneViewFamily::ConstructionValues(this, EditorClient->GetScene(), EditorClient->EngineShowFlags));
		if (FSceneView* View = EditorClient->CalcSceneView(&Family))
		{
			// The position may be negative, and -1 cast to uint32 would become 4294967295, hence
			// the clamp to 0.
			EditorClient->ProcessClick(*View, nullptr, MouseEvent.GetEffectingButton(), IE_Released, (uint32)FMath::Max(MousePosition.X, 0), (uint32)FMath::Max(MousePosition.Y, 0));
		}
	}
	return FReply::Handled().ReleaseMouseCapture();
}

FReply FSceneViewport::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	UpdateMousePosition(MouseEvent.GetScreenSpacePosition());
	if (ViewportClient)
	{
		ViewportClient->MouseMove(this, MousePosition.X, MousePosition.Y);
	}
	FEditorViewportClient* EditorClient = dynamic_cast<FEditorViewportClient*>(ViewportClient);
	if (!bNavigating || !EditorClient)
	{
		return FReply::Unhandled();
	}
	const FVector2D Delta = MouseEvent.GetScreenSpacePosition() - LastNavigationPosition;
	// Measured from the press, not from the last event, and never unset before the next press, so
	// moving away and back still counts as a drag. Two pixels right and two down make about 2.83,
	// still a click; three and one make about 3.16, a drag.
	bDraggedSincePress |= (MouseEvent.GetScreenSpacePosition() - PressPosition).Size() > ClickSlopPixels;
	if (!bDraggedSincePress)
	{
		// LastNavigationPosition is not advanced here, so the first turn also includes the travel
		// made up to this point.
		return FReply::Handled();
	}
	LastNavigationPosition = MouseEvent.GetScreenSpacePosition();
	// Moving 40 pixels right turns the camera by 10 degrees. Screen Y grows downwards, so the sign
	// is flipped: 10 pixels up give 2.5.
	EditorClient->OrbitCamera((float)Delta.X * OrbitDegreesPerPixel, -(float)Delta.Y * OrbitDegreesPerPixel);
	return FReply::Handled();
}

FReply FSceneViewport::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	FEditorViewportClient* EditorClient = dynamic_cast<FEditorViewportClient*>(ViewportClient);
	// The cast also gives null when there is no client at all; the wheel event is then left to
	// other widgets.
	if (!EditorClient)
	{
		return FReply::Unhandled();
	}
	EditorClient->DollyCamera(MouseEvent.GetWheelDelta() * DollyPerWheelNotch);
	return FReply::Handled();
}

void FSceneViewport::OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	UpdateMousePosition(MouseEvent.GetScreenSpacePosition());
	if (ViewportClient)
	{
		ViewportClient->MouseEnter(this, MousePosition.X, MousePosition.Y);
	}
}

void FSceneViewport::OnMouseLeave(const FPointerEvent& MouseEvent)
{
	if (ViewportClient)
	{
		ViewportClient->MouseLeave(this);
	}
}

FReply FSceneViewport::OnFocusReceived(const FFocusEvent& InFocusEvent)
{
	if (ViewportClient)
	{
		ViewportClient->ReceivedFocus(this);
	}
	return FReply::Handled();
}

void FSceneViewport::OnMouseCaptureLost()
{
	// The release may never arrive after this, so navigation ends here, and later moves do not
	// turn the camera.
	bNavigating = false;
}
