/*
 * Runs drag and drop from the first press to the drop. A widget's reply asks for drag detection,
 * DetectDragOnMove waits for enough movement, and the detector's reply may then carry an operation
 * into StartDragDrop. From there DragDropContent marks the drag as active: moves go through
 * RouteDragMove, a button release through RouteDrop, and CancelDragDrop ends the drag without a
 * target. Drag hover replaces normal hover for that time and is kept in DragHoveredWidgets. State
 * is generally cleared before handlers run, since they may start or end a drag themselves.
 */
#include "Framework/Application/SlateApplication.h"
#include "Input/DragAndDrop.h"

namespace
{
	// One disabled ancestor rules the widget out, whereas only the widget's own visibility is
	// asked, so a container that is not hit-testable itself can still hold a drop target.
	bool IsHitTestable(const FWidgetPath& Path, int32 UpToIndex)
	{
		for (int32 Index = 0; Index <= UpToIndex; ++Index)
		{
			if (!Path.Widgets[Index].Widget->IsEnabled())
			{
				return false;
			}
		}
		return Path.Widgets[UpToIndex].Widget->GetVisibility().IsHitTestVisible();
	}

	// Drag events bubble like pointer events: deepest widget first, until one replies Handled.
	FReply BubbleDragEvent(const FWidgetPath& Path, TFunctionRef<FReply(SWidget&, const FGeometry&)> Handler, TSharedPtr<SWidget>& OutHandler)
	{
		for (int32 Index = Path.Widgets.Num() - 1; Index >= 0; --Index)
		{
			if (!IsHitTestable(Path, Index))
			{
				continue;
			}
			const FArrangedWidget& Entry = Path.Widgets[Index];
			FReply Reply = Handler(Entry.Widget.Get(), Entry.Geometry);
			if (Reply.IsEventHandled())
			{
				// The caller passes this widget to ProcessReply with the reply; it stays null when
				// nobody handled the event.
				OutHandler = Entry.Widget;
				return Reply;
			}
		}
		return FReply::Unhandled();
	}
}

// Returns true when a drag was detected and the detector's reply was handled, which tells the move
// handler to stop there.
bool FSlateApplication::DetectDragOnMove(const FPointerEvent& InMouseEvent)
{
	TSharedPtr<SWidget> Detector = DragDetectWidget.Pin();
	if (!Detector.IsValid())
	{
		return false;
	}
	// The button went up without the request being cleared, so the pending detection is abandoned.
	if (!PressedMouseButtons.Contains(DragDetectButton))
	{
		DragDetectWidget.Reset();
		return false;
	}
	// The threshold grows with the application scale. With a trigger distance of 5 and a scale of
	// 2 the pointer must travel more than 10 pixels from the press; exactly 10 is not enough.
	if (FVector2D::Distance(InMouseEvent.GetScreenSpacePosition(), DragDetectStart) <= DragTriggerDistance * ApplicationScale)
	{
		return false;
	}
	// Cleared before the callback, so one request produces one OnDragDetected even if the handler
	// starts a nested loop.
	DragDetectWidget.Reset();
	// The detector hears which button is dragging even when the platform's move event names none.
	const FPointerEvent DetectEvent(InMouseEvent.GetScreenSpacePosition(), InMouseEvent.GetLastScreenSpacePosition(), PressedMouseButtons,
		DragDetectButton, 0.0f, InMouseEvent.GetModifierKeys());
	FReply Reply = Detector->OnDragDetected(Detector->GetCachedGeometry(), DetectEvent);
	return ProcessReply(Reply, Detector, &DetectEvent);
}

void FSlateApplication::StartDragDrop(const TSharedRef<FDragDropOperation>& Operation, const FPointerEvent& InMouseEvent)
{
	// Starting the operation that is already running changes nothing; a different one first
	// cancels the current drag.
	if (DragDropContent == Operation)
	{
		return;
	}
	CancelDragDrop();
	DragDropContent = Operation;
	DragDetectWidget.Reset();
	// The drag must reach every widget under the pointer, so nothing may keep the mouse; hover turns into
	// drag hover until the drop.
	ReleaseAllPointerCapture();
	CloseToolTip();
	ToolTipCandidate.Reset();
	// OnMouseLeave handlers may alter the hover state, so the loop uses a copy.
	for (const TWeakPtr<SWidget>& Old : TArray<TWeakPtr<SWidget>>(HoveredWidgets))
	{
		if (TSharedPtr<SWidget> Widget = Old.Pin())
		{
			Widget->OnMouseLeave(InMouseEvent);
		}
	}
	HoveredWidgets.Empty();
	FWidgetPath Path = LocateWindowUnderMouse(CursorPosition, Windows);
	FPointerEvent Event = InMouseEvent;
	Event.SetEventPath(Path);
	// Widgets already under the pointer get OnDragEnter at once, without waiting for the next
	// move.
	UpdateDragHover(Path, FDragDropEvent(Event, Operation));
}

// Compares the old and new paths. Going from window, panel, left button to window, panel, right
// button sends OnDragLeave to the left button and OnDragEnter to the right one; window and panel
// hear nothing. Leaves run deepest first and enters window first.
void FSlateApplication::UpdateDragHover(const FWidgetPath& Path, const FDragDropEvent& DragDropEvent)
{
	TArray<TWeakPtr<SWidget>> Previous = DragHoveredWidgets;
	// The new list is in place before any handler runs, so a drag cancelled from a handler sends
	// its leaves to the current widgets.
	DragHoveredWidgets.Empty();
	for (const FArrangedWidget& Entry : Path.Widgets)
	{
		DragHoveredWidgets.Add(Entry.Widget);
	}
	for (int32 Index = Previous.Num() - 1; Index >= 0; --Index)
	{
		TSharedPtr<SWidget> Widget = Previous[Index].Pin();
		if (Widget.IsValid() && !Path.ContainsWidget(Widget.Get()))
		{
			Widget->OnDragLeave(DragDropEvent);
		}
	}
	for (const FArrangedWidget& Entry : Path.Widgets)
	{
		const bool bWasInside = Previous.ContainsByPredicate([&Entry](const TWeakPtr<SWidget>& W) { return W.Pin().Get() == &Entry.Widget.Get(); });
		if (!bWasInside)
		{
			Entry.Widget->OnDragEnter(Entry.Geometry, DragDropEvent);
		}
	}
}

void FSlateApplication::LeaveDragHover(const FDragDropEvent& DragDropEvent)
{
	TArray<TWeakPtr<SWidget>> Previous = MoveTemp(DragHoveredWidgets);
	DragHoveredWidgets.Empty();
	for (int32 Index = Previous.Num() - 1; Index >= 0; --Index)
	{
		if (TSharedPtr<SWidget> Widget = Previous[Index].Pin())
		{
			Widget->OnDragLeave(DragDropEvent);
		}
	}
}

// Needs an active drag, as the operation is used without a check. The operation hears of the move
// first, then hover changes, then OnDragOver bubbles.
bool FSlateApplication::RouteDragMove(const FWidgetPath& Path, const FPointerEvent& InMouseEvent)
{
	// Handlers may end the drag; the event keeps the operation it started with.
	TSharedPtr<FDragDropOperation> Operation = DragDropContent;
	FPointerEvent Event = InMouseEvent;
	Event.SetEventPath(Path);
	const FDragDropEvent DragEvent(Event, Operation);
	Operation->OnDragged(DragEvent);
	UpdateDragHover(Path, DragEvent);
	TSharedPtr<SWidget> Handler;
	FReply Reply = BubbleDragEvent(Path, [&DragEvent](SWidget& Widget, const FGeometry& Geometry) { return Widget.OnDragOver(Geometry, DragEvent); }, Handler);
	return ProcessReply(Reply, Handler, &InMouseEvent);
}

// Needs an active drag. The target's OnDrop runs first, then the hovered widgets get OnDragLeave,
// and then the operation learns whether anyone took the drop.
bool FSlateApplication::RouteDrop(const FPointerEvent& InMouseEvent)
{
	TSharedPtr<FDragDropOperation> Operation = DragDropContent;
	// The drag is over before anyone hears of the drop, so handlers see IsDragDropping() false.
	DragDropContent.Reset();
	DragDetectWidget.Reset();
	// The decorator has done its work once the button is up: a dialog the drop opens must not show it behind.
	Operation->SetDecoratorVisibility(false);
	FWidgetPath Path = LocateWindowUnderMouse(CursorPosition, Windows);
	FPointerEvent Event = InMouseEvent;
	Event.SetEventPath(Path);
	const FDragDropEvent DragEvent(Event, Operation);
	TSharedPtr<SWidget> Handler;
	FReply Reply = BubbleDragEvent(Path, [&DragEvent](SWidget& Widget, const FGeometry& Geometry) { return Widget.OnDrop(Geometry, DragEvent); }, Handler);
	LeaveDragHover(DragEvent);
	Operation->OnDrop(Reply.IsEventHandled(), InMouseEvent);
	// The reply is applied last, so a focus change or new drag it requests comes after the old
	// drag has fully finished.
	ProcessReply(Reply, Handler, &InMouseEvent);
	return Reply.IsEventHandled();
}

void FSlateApplication::CancelDragDrop()
{
	if (!DragDropContent.IsValid())
	{
		return;
	}
	TSharedPtr<FDragDropOperation> Operation = DragDropContent;
	// Cleared first, so a handler that cancels again returns at the check above.
	DragDropContent.Reset();
	const FPointerEvent Event(CursorPosition, CursorPosition, PressedMouseButtons, FKey(), 0.0f, ModifierKeys);
	LeaveDragHover(FDragDropEvent(Event, Operation));
	// The operation is told false, the same answer as for a drop that no widget handled.
	Operation->OnDrop(false, Event);
}
