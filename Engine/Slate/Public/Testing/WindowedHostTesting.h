#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Math/Vector2D.h"
#include "Templates/Function.h"
#include "InputCoreTypes.h"
#include "Testing/FramePump.h"

class SWidget;

// Test hooks of the windowed host: input pushed into SDL's own event queue (so it takes the same way as a
// person's clicks and keys) and the pixels the SDL window last presented.
namespace UE::StandIn::Slate::Testing
{
	// Queues a click (press and release) of the left, or the right, mouse button at a point of the SDL window.
	bool PushHostMouseClick(int32 X, int32 Y, bool bRightButton = false);
	// Queues a pointer move to a point of the SDL window, with the left button held when bLeftHeld (a drag).
	bool PushHostPointerMove(int32 X, int32 Y, bool bLeftHeld = false);
	// Queues a pointer move to the point and a press (bDown) or a release of the left, or the right, mouse button there.
	bool PushHostMouseButton(int32 X, int32 Y, bool bDown, bool bRightButton = false);
	// Queues a pointer move to a point of the SDL window and a turn of the wheel there (positive = away from the user).
	bool PushHostMouseWheel(int32 X, int32 Y, int32 Steps);
	// Holds the Ctrl key down (or lets it go) in SDL's keyboard state, which the host reads for every input event
	// it delivers: a click queued while it is held arrives as a Ctrl-click.
	bool SetHostControlKeyHeld(bool bHeld);
	// Holds the Shift key down (or lets it go) in SDL's keyboard state, as SetHostControlKeyHeld does for Ctrl.
	bool SetHostShiftKeyHeld(bool bHeld);
	// Queues a double-click of the left button: a click, then a second press that SDL counts as the second click.
	bool PushHostMouseDoubleClick(int32 X, int32 Y);
	// Queues typed text as SDL text input.
	bool PushHostText(const FString& Text);
	// Queues a press and release of a key (Enter, Escape, BackSpace, Tab, Delete, the arrows and `); false for others.
	bool PushHostKey(const FKey& Key);
	// Reads back what the SDL window shows now.
	bool ReadHostWindowPixels(TArray<FColor>& OutPixels, int32& OutWidth, int32& OutHeight);
	// Writes what the SDL window shows now as a PNG file.
	bool SaveHostWindowPng(const FString& Filename);
	// How many frames the SDL window has drawn since it opened: a frame that would draw what it shows is not drawn.
	int32 GetHostPaintedFrameCount();

	// Runs frames of the editor loop at 60 frames a second, as fast as they go.
	void RunHostFrames(int32 Count);
	// Runs frames at the host's own pace (each carries the real time since the last and is followed by a short
	// sleep, so timers and other threads move on) until the condition holds; false when it still does not hold
	// after the given seconds of real time.
	bool RunHostFramesUntil(TFunctionRef<bool()> Done, double TimeoutSeconds = FTestFrames::GenerousWaitSeconds);
	// A left click through SDL at the centre of the widget's last painted place, followed by two frames, so the
	// click arrives as a person's does. False for an invalid widget or without a host window.
	bool ClickWidgetThroughHost(const TSharedPtr<SWidget>& Widget);
	// The same with the right mouse button (which opens context menus).
	bool RightClickWidgetThroughHost(const TSharedPtr<SWidget>& Widget);
	// A double-click through SDL at the centre of the widget, followed by two frames.
	bool DoubleClickWidgetThroughHost(const TSharedPtr<SWidget>& Widget);
	// A left-button drag through SDL, as a hand makes it: a press at the centre of the widget, Steps moves with the
	// button held towards the point (a point of the window, in Slate desktop units), each followed by a frame, the
	// release there and two frames.
	bool DragWidgetThroughHost(const TSharedPtr<SWidget>& Widget, const FVector2D& To, int32 Steps = 8);
	// The centre of the widget's last painted place, in the desktop units that the drag's target takes.
	FVector2D WidgetCentre(const TSharedPtr<SWidget>& Widget);
	// Typed text through SDL, followed by two frames.
	bool TypeThroughHost(const FString& Text);
	// The pointer moved through SDL to the centre of the widget's last painted place, followed by two frames.
	bool MovePointerThroughHost(const TSharedPtr<SWidget>& Widget);
}
