/*
 * Turns mouse and keyboard input into calls on widgets and manages tool tips and menus. A mouse
 * event is hit-tested by LocateWindowUnderMouse into a path from window to deepest widget, then
 * goes to the capturing widget or bubbles up that path until one handles it. Keys start at the
 * focused widget and climb its parents, with preprocessors ahead of key presses and characters.
 * The returned FReply goes to ProcessReply, which changes capture, drag and focus. Menus is a
 * stack: a submenu sits after its parent, and dismissing an entry closes all after it.
 */
#include "Framework/Application/SlateApplication.h"
#include "Widgets/SWindow.h"
#include "Widgets/SNullWidget.h"
#include "HAL/PlatformTime.h"

#include <algorithm>

namespace
{
	// Ties a menu to the window that shows it and the content inside. The handle owns both, while
	// the Menus list and any caller holding the handle keep the handle itself alive.
	class FStandInMenuHandle : public IMenu, public TSharedFromThis<FStandInMenuHandle>
	{
	public:
		FStandInMenuHandle(const TSharedRef<SWindow>& InWindow, const TSharedRef<SWidget>& InContent, const TSharedPtr<IMenu>& InParent)
			: Window(InWindow), Content(InContent), ParentMenu(InParent)
		{
		}
		void Dismiss() override
		{
			if (FSlateApplication::IsInitialized())
			{
				// Dismissal goes through the application so that submenus close too and the stack
				// stays in step.
				FSlateApplication::Get().DismissMenu(AsShared());
			}
		}
		FOnMenuDismissed& GetOnMenuDismissed() override { return OnMenuDismissed; }
		TSharedPtr<SWidget> GetContent() const override { return Content; }
		TSharedPtr<SWindow> GetOwnedWindow() const override { return Window; }
		TSharedPtr<IMenu> GetParentMenu() const { return ParentMenu.Pin(); }

	private:
		TSharedPtr<SWindow> Window;
		TSharedPtr<SWidget> Content;
		// Weak, so a submenu's handle does not keep a closed parent alive.
		TWeakPtr<IMenu> ParentMenu;
		FOnMenuDismissed OnMenuDismissed;
	};

	// Descends from a window to the deepest hit-testable widget under the point.
	void BuildHitPath(const TSharedRef<SWidget>& Widget, const FGeometry& Geometry, const FVector2D& Point, FWidgetPath& OutPath)
	{
		OutPath.Widgets.Add(FArrangedWidget(Widget, Geometry));
		// Caching the geometry here means that handlers asking the widget for it see the layout
		// this hit test used.
		Widget->SetCachedGeometry(Geometry);
		if (!Widget->GetVisibility().AreChildrenHitTestVisible())
		{
			return;
		}
		FArrangedChildren Arranged(EVisibility::Visible);
		Widget->ArrangeChildren(Geometry, Arranged);
		// Children are tried from last to first, because later ones lie on top of earlier ones
		// where they overlap.
		for (int32 Index = Arranged.Num() - 1; Index >= 0; --Index)
		{
			const FArrangedWidget& Child = Arranged[Index];
			const EVisibility ChildVisibility = Child.Widget->GetVisibility();
			// A child that cannot be hit itself is still entered when its own children can be, as
			// with a transparent layout panel.
			if (Child.Geometry.IsUnderLocation(Point) && (ChildVisibility.IsHitTestVisible() || ChildVisibility.AreChildrenHitTestVisible()))
			{
				BuildHitPath(Child.Widget, Child.Geometry, Point, OutPath);
				// The first child that matches settles the branch; siblings beneath it are not
				// tried, even if nothing inside it handles the event.
				return;
			}
		}
	}

	// A disabled ancestor disables the whole branch, so the check runs from the window down to the
	// given index.
	bool IsPathEnabled(const FWidgetPath& Path, int32 UpToIndex)
	{
		for (int32 Index = 0; Index <= UpToIndex; ++Index)
		{
			if (!Path.Widgets[Index].Widget->IsEnabled())
			{
				return false;
			}
		}
		return true;
	}
}

// Returns the path in the topmost window under the point, or an empty path when no window accepts
// it. Hit testing does a fresh prepass and arrangement and so does not depend on the last tick's
// layout.
FWidgetPath FSlateApplication::LocateWindowUnderMouse(FVector2D ScreenspaceMouseCoordinate, const TArray<TSharedRef<SWindow>>& InWindows, bool bIgnoreEnabledStatus)
{
	FWidgetPath Path;
	// A modal window blocks every window below it.
	int32 Lowest = 0;
	for (int32 Index = InWindows.Num() - 1; Index >= 0; --Index)
	{
		if (InWindows[Index]->IsModalWindow())
		{
			// With windows main, modal dialog, menu, Lowest becomes 1: the menu and the dialog are
			// tested and the main window is not. A menu opened over a dialog therefore still
			// works.
			Lowest = Index;
			break;
		}
	}
	for (int32 Index = InWindows.Num() - 1; Index >= Lowest; --Index)
	{
		const TSharedRef<SWindow>& Window = InWindows[Index];
		if (!Window->IsVisible() || !Window->AcceptsInput() || !Window->GetRectInScreen().ContainsPoint(ScreenspaceMouseCoordinate))
		{
			continue;
		}
		Window->SlatePrepass(ApplicationScale);
		Path.TopLevelWindow = Window;
		BuildHitPath(Window, FGeometry::MakeRoot(Window->GetSizeInScreen() / ApplicationScale, ApplicationScale, Window->GetPositionInScreen()),
			ScreenspaceMouseCoordinate, Path);
		return Path;
	}
	return Path;
}

// Applies the requests in a reply in a fixed order: capture, release, drag detection, drag start,
// drag end, focus. The order counts when a reply carries several; a drag start, for example,
// releases the capture and drops the detection request set just before it.
bool FSlateApplication::ProcessReply(const FReply& Reply, const TSharedPtr<SWidget>& Handler, const FPointerEvent* MouseEvent)
{
	if (Reply.GetMouseCaptor().IsValid())
	{
		MouseCaptor = Reply.GetMouseCaptor();
	}
	if (Reply.ShouldReleaseMouse())
	{
		ReleaseAllPointerCapture();
	}
	// Detection needs the press position as its origin, so a request in a reply to a key or focus
	// event, where MouseEvent is null, is ignored.
	if (Reply.GetDetectDragRequest().IsValid() && MouseEvent != nullptr)
	{
		DragDetectWidget = Reply.GetDetectDragRequest();
		DragDetectButton = Reply.GetDetectDragRequestButton();
		DragDetectStart = MouseEvent->GetScreenSpacePosition();
	}
	if (Reply.GetDragDropContent().IsValid())
	{
		// A drag started without a mouse event gets one made from the last known cursor position,
		// buttons and modifiers.
		const FPointerEvent AtCursor(CursorPosition, CursorPosition, PressedMouseButtons, FKey(), 0.0f, ModifierKeys);
		StartDragDrop(Reply.GetDragDropContent().ToSharedRef(), MouseEvent != nullptr ? *MouseEvent : AtCursor);
	}
	if (Reply.ShouldEndDragDrop())
	{
		CancelDragDrop();
	}
	if (Reply.ShouldSetUserFocus())
	{
		SetKeyboardFocus(Reply.GetUserFocusRecipient(), Reply.GetFocusCause());
	}
	return Reply.IsEventHandled();
}

// Leaves the result in the two out parameters. OutHandler is written only when a widget handled
// the event, so the caller should pass it in empty.
void FSlateApplication::RouteMouseToPath(const FWidgetPath& Path, const FPointerEvent& Event, TFunction<FReply(SWidget&, const FGeometry&)> Handler,
	FReply& OutReply, TSharedPtr<SWidget>& OutHandler)
{
	OutReply = FReply::Unhandled();
	// Bubbles from the deepest widget up to the window until a handler replies Handled; widgets that are
	// disabled (or inside a disabled parent) and self-hit-test-invisible widgets are skipped.
	for (int32 Index = Path.Widgets.Num() - 1; Index >= 0; --Index)
	{
		const FArrangedWidget& Entry = Path.Widgets[Index];
		if (!Entry.Widget->GetVisibility().IsHitTestVisible() || !IsPathEnabled(Path, Index))
		{
			continue;
		}
		OutReply = Handler(Entry.Widget.Get(), Entry.Geometry);
		if (OutReply.IsEventHandled())
		{
			OutHandler = Entry.Widget;
			return;
		}
	}
}

// Widgets that left the path get OnMouseLeave before new ones get OnMouseEnter. Widgets in both
// paths get neither, so moving between two children does not make their parent flicker.
void FSlateApplication::UpdateHover(const FWidgetPath& Path, const FPointerEvent& Event)
{
	TArray<TWeakPtr<SWidget>> NewHovered;
	for (const FArrangedWidget& Entry : Path.Widgets)
	{
		NewHovered.Add(Entry.Widget);
	}
	for (const TWeakPtr<SWidget>& Old : HoveredWidgets)
	{
		TSharedPtr<SWidget> Widget = Old.Pin();
		if (Widget.IsValid() && !Path.ContainsWidget(Widget.Get()))
		{
			Widget->OnMouseLeave(Event);
		}
	}
	for (const FArrangedWidget& Entry : Path.Widgets)
	{
		const bool bWasHovered = HoveredWidgets.ContainsByPredicate([&Entry](const TWeakPtr<SWidget>& W) { return W.Pin().Get() == &Entry.Widget.Get(); });
		if (!bWasHovered)
		{
			Entry.Widget->OnMouseEnter(Entry.Geometry, Event);
		}
	}
	// The list is replaced after the handlers have run, so during OnMouseEnter and OnMouseLeave
	// IsWidgetDirectlyHovered still answers for the previous position.
	HoveredWidgets = NewHovered;
	UpdateToolTip(Path);
}

// The deepest widget with a tool tip wins, so a button's tip takes precedence over that of the
// panel around it.
void FSlateApplication::UpdateToolTip(const FWidgetPath& Path)
{
	TSharedPtr<SWidget> WithToolTip;
	for (int32 Index = Path.Widgets.Num() - 1; Index >= 0 && !WithToolTip.IsValid(); --Index)
	{
		if (Path.Widgets[Index].Widget->GetToolTip().IsValid())
		{
			WithToolTip = Path.Widgets[Index].Widget;
		}
	}
	// The pointer is still on the widget whose tip is open, so the tip stays.
	if (WithToolTip == ToolTipOwner.Pin() && ActiveToolTip.IsValid())
	{
		return;
	}
	if (ActiveToolTip.IsValid())
	{
		CloseToolTip();
	}
	// The delay restarts only when the candidate changes; moving about inside the same widget does
	// not put the tip off. Tick compares the stored time with ToolTipDelay.
	if (WithToolTip != ToolTipCandidate.Pin())
	{
		ToolTipCandidate = WithToolTip;
		ToolTipCandidateSince = FPlatformTime::Seconds();
	}
}

// Replaces any open tip. The anchor is a rectangle of no size at the spawn point, so with the
// pointer at (100,100) Tick passes (112,116) and the tip opens exactly there if it fits on the
// desktop.
void FSlateApplication::SpawnToolTip(const TSharedRef<IToolTip>& InToolTip, const FVector2D& InSpawnLocation)
{
	CloseToolTip();
	ActiveToolTip = InToolTip;
	ToolTipWindow = SNew(SWindow).Type(EWindowType::ToolTip).SizingRule(ESizingRule::Autosized).AutoCenter(EAutoCenter::None).CreateTitleBar(false)
		[
			InToolTip->AsWidget()
		];
	// The window sizes itself to its content, so the prepass must run before its size is used for
	// placement.
	ToolTipWindow->SlatePrepass(ApplicationScale);
	ToolTipWindow->MoveWindowTo(CalculatePopupWindowPosition(FSlateRect(InSpawnLocation, InSpawnLocation), ToolTipWindow->GetSizeInScreen()));
	ToolTipWindow->ShowWindow();
}

void FSlateApplication::CloseToolTip()
{
	if (ActiveToolTip.IsValid())
	{
		TSharedPtr<IToolTip> Closing = ActiveToolTip;
		// Cleared before the callbacks, so a handler that closes the tip again does not get a
		// second OnClosed.
		ActiveToolTip.Reset();
		Closing->OnClosed();
		if (TSharedPtr<SWidget> Owner = ToolTipOwner.Pin())
		{
			Owner->OnToolTipClosing();
		}
	}
	// The window was never put into Windows, so dropping this reference is all the removal it
	// needs.
	ToolTipWindow.Reset();
	ToolTipOwner.Reset();
}

void FSlateApplication::DismissMenusNotUnder(const FWidgetPath& Path)
{
	// A click outside every menu closes them all; a click in a menu closes the menus opened after it.
	for (int32 Index = Menus.Num() - 1; Index >= 0; --Index)
	{
		// With menus File, Recent and More open, a click in File dismisses Recent, which takes
		// More with it; a click in More closes nothing.
		if (Menus[Index]->GetOwnedWindow() == Path.GetWindowPtr())
		{
			if (Index + 1 < Menus.Num())
			{
				DismissMenu(Menus[Index + 1]);
			}
			return;
		}
	}
	DismissAllMenus();
}

// Closes tool tips and unrelated menus first, then gives the press to the captor if there is one,
// and otherwise bubbles it along the path and moves keyboard focus.
bool FSlateApplication::ProcessMouseButtonDownEvent(const TSharedPtr<void>& PlatformWindow, const FPointerEvent& InMouseEvent)
{
	NoteUserInteraction();
	CursorPosition = InMouseEvent.GetScreenSpacePosition();
	PressedMouseButtons.Add(InMouseEvent.GetEffectingButton());
	CloseToolTip();
	ToolTipCandidate.Reset();
	FWidgetPath Path = LocateWindowUnderMouse(CursorPosition, Windows);
	if (Menus.Num() > 0)
	{
		DismissMenusNotUnder(Path);
		// Dismissal destroys windows, so the first path may point into one that is gone. The fresh
		// path also lets the click that closed a menu reach the widget beneath it.
		Path = LocateWindowUnderMouse(CursorPosition, Windows);
	}
	if (TSharedPtr<SWidget> Captor = MouseCaptor.Pin())
	{
		FReply Reply = Captor->OnMouseButtonDown(Captor->GetCachedGeometry(), InMouseEvent);
		// A captor takes the press wherever the pointer is, and focus is left alone apart from
		// what its reply asks for.
		return ProcessReply(Reply, Captor, &InMouseEvent);
	}
	FPointerEvent Event = InMouseEvent;
	Event.SetEventPath(Path);
	FReply Reply = FReply::Unhandled();
	TSharedPtr<SWidget> Handler;
	RouteMouseToPath(Path, Event, [&Event](SWidget& Widget, const FGeometry& Geometry) { return Widget.OnMouseButtonDown(Geometry, Event); }, Reply, Handler);
	// A handler that chose a focus target itself takes precedence over this default.
	if (!Reply.ShouldSetUserFocus() && Path.IsValid())
	{
		// A click moves keyboard focus to the deepest focusable widget under it, or to its window.
		TSharedPtr<SWidget> NewFocus = Path.GetWindowPtr();
		for (int32 Index = Path.Widgets.Num() - 1; Index >= 0; --Index)
		{
			if (Path.Widgets[Index].Widget->SupportsKeyboardFocus() && IsPathEnabled(Path, Index))
			{
				NewFocus = Path.Widgets[Index].Widget;
				break;
			}
		}
		// When no focusable widget was hit, NewFocus is the window. If focus already lies inside
		// that window it stays, so clicking an empty area does not take the keyboard from a text
		// box there.
		if (!HasFocusedDescendants(NewFocus.ToSharedRef()) || NewFocus != Path.GetWindowPtr())
		{
			SetKeyboardFocus(NewFocus, EFocusCause::Mouse);
		}
	}
	return ProcessReply(Reply, Handler, &InMouseEvent);
}

bool FSlateApplication::ProcessMouseButtonDoubleClickEvent(const TSharedPtr<void>& PlatformWindow, const FPointerEvent& InMouseEvent)
{
	NoteUserInteraction();
	CursorPosition = InMouseEvent.GetScreenSpacePosition();
	// The button counts as pressed here as well, or DetectDragOnMove would abandon a drag that
	// starts with the second click.
	PressedMouseButtons.Add(InMouseEvent.GetEffectingButton());
	FWidgetPath Path = LocateWindowUnderMouse(CursorPosition, Windows);
	FPointerEvent Event = InMouseEvent;
	Event.SetEventPath(Path);
	FReply Reply = FReply::Unhandled();
	TSharedPtr<SWidget> Handler;
	RouteMouseToPath(Path, Event, [&Event](SWidget& Widget, const FGeometry& Geometry) { return Widget.OnMouseButtonDoubleClick(Geometry, Event); }, Reply, Handler);
	return ProcessReply(Reply, Handler, &InMouseEvent);
}

bool FSlateApplication::ProcessMouseButtonUpEvent(const FPointerEvent& InMouseEvent)
{
	NoteUserInteraction();
	CursorPosition = InMouseEvent.GetScreenSpacePosition();
	PressedMouseButtons.Remove(InMouseEvent.GetEffectingButton());
	// Releasing the button that was being watched ends the wait for a drag; another button's
	// release does not.
	if (InMouseEvent.GetEffectingButton() == DragDetectButton)
	{
		DragDetectWidget.Reset();
	}
	if (DragDropContent.IsValid())
	{
		// While a drag is active the release is the drop, so no widget receives OnMouseButtonUp
		// for it.
		return RouteDrop(InMouseEvent);
	}
	if (TSharedPtr<SWidget> Captor = MouseCaptor.Pin())
	{
		FReply Reply = Captor->OnMouseButtonUp(Captor->GetCachedGeometry(), InMouseEvent);
		return ProcessReply(Reply, Captor, &InMouseEvent);
	}
	FWidgetPath Path = LocateWindowUnderMouse(CursorPosition, Windows);
	FPointerEvent Event = InMouseEvent;
	Event.SetEventPath(Path);
	FReply Reply = FReply::Unhandled();
	TSharedPtr<SWidget> Handler;
	RouteMouseToPath(Path, Event, [&Event](SWidget& Widget, const FGeometry& Geometry) { return Widget.OnMouseButtonUp(Geometry, Event); }, Reply, Handler);
	return ProcessReply(Reply, Handler, &InMouseEvent);
}

// Tries in turn an active drag, a pending drag detection, the captor and the widgets under the
// pointer. Normal hover is updated for all but the first, since drag hover replaces it.
bool FSlateApplication::ProcessMouseMoveEvent(const FPointerEvent& InMouseEvent, bool bIsSynthetic)
{
	// Synthetic moves do not come from the user and must not reset the idle time.
	if (!bIsSynthetic)
	{
		NoteUserInteraction();
	}
	CursorPosition = InMouseEvent.GetScreenSpacePosition();
	FWidgetPath Path = LocateWindowUnderMouse(CursorPosition, Windows);
	if (DragDropContent.IsValid())
	{
		return RouteDragMove(Path, InMouseEvent);
	}
	UpdateHover(Path, InMouseEvent);
	if (DetectDragOnMove(InMouseEvent))
	{
		// The detector may have handled the event without starting a drag. If it did start one,
		// this same move is passed on, so the target gets OnDragOver at once. The path is located
		// again because the handler may have changed the windows.
		if (DragDropContent.IsValid())
		{
			RouteDragMove(LocateWindowUnderMouse(CursorPosition, Windows), InMouseEvent);
		}
		return true;
	}
	if (TSharedPtr<SWidget> Captor = MouseCaptor.Pin())
	{
		FReply Reply = Captor->OnMouseMove(Captor->GetCachedGeometry(), InMouseEvent);
		return ProcessReply(Reply, Captor, &InMouseEvent);
	}
	FPointerEvent Event = InMouseEvent;
	Event.SetEventPath(Path);
	FReply Reply = FReply::Unhandled();
	TSharedPtr<SWidget> Handler;
	RouteMouseToPath(Path, Event, [&Event](SWidget& Widget, const FGeometry& Geometry) { return Widget.OnMouseMove(Geometry, Event); }, Reply, Handler);
	return ProcessReply(Reply, Handler, &InMouseEvent);
}

// The wheel goes to whatever lies under the pointer, even while another widget has captured the
// mouse.
bool FSlateApplication::ProcessMouseWheelOrGestureEvent(const FPointerEvent& InWheelEvent, const FPointerEvent* InGestureEvent)
{
	NoteUserInteraction();
	CloseToolTip();
	FWidgetPath Path = LocateWindowUnderMouse(InWheelEvent.GetScreenSpacePosition(), Windows);
	FPointerEvent Event = InWheelEvent;
	Event.SetEventPath(Path);
	FReply Reply = FReply::Unhandled();
	TSharedPtr<SWidget> Handler;
	RouteMouseToPath(Path, Event, [&Event](SWidget& Widget, const FGeometry& Geometry) { return Widget.OnMouseWheel(Geometry, Event); }, Reply, Handler);
	return ProcessReply(Reply, Handler, &InWheelEvent);
}

// Returns false when no widget handled the key, which lets ProcessKeyDownEvent go on to its
// fallbacks. With nothing focused it returns false straight away.
bool FSlateApplication::RouteKeyAlongFocusPath(TFunction<FReply(SWidget&, const FGeometry&)> Handler)
{
	// Keys go to the focused widget and bubble up through its parents.
	TSharedPtr<SWidget> Current = FocusedWidget.Pin();
	while (Current.IsValid())
	{
		FReply Reply = Handler(*Current, Current->GetCachedGeometry());
		if (Reply.IsEventHandled())
		{
			// No mouse event is passed, so a key reply can move focus or start a drag but cannot
			// request drag detection.
			return ProcessReply(Reply, Current, nullptr);
		}
		Current = Current->GetParentWidget();
	}
	return false;
}

// The order decides who gets Escape: preprocessors, then a running drag, then the focused widget
// and its parents, then the newest menu, then the dialog. The first taker ends the search, so one
// press does one thing.
bool FSlateApplication::ProcessKeyDownEvent(const FKeyEvent& InKeyEvent)
{
	NoteUserInteraction();
	ModifierKeys = InKeyEvent.GetModifierKeys();
	CloseToolTip();
	// A processor may register or unregister processors while handling the key, so a copy is
	// walked.
	for (const TSharedPtr<IInputProcessor>& Processor : TArray<TSharedPtr<IInputProcessor>>(InputPreProcessors))
	{
		if (Processor->HandleKeyDownEvent(*this, InKeyEvent))
		{
			return true;
		}
	}
	if (InKeyEvent.GetKey() == EKeys::Escape && DragDropContent.IsValid())
	{
		CancelDragDrop();
		return true;
	}
	if (RouteKeyAlongFocusPath([&InKeyEvent](SWidget& Widget, const FGeometry& Geometry) { return Widget.OnKeyDown(Geometry, InKeyEvent); }))
	{
		return true;
	}
	if (InKeyEvent.GetKey() == EKeys::Escape && Menus.Num() > 0)
	{
		// Closes the newest menu alone, so each further Escape steps back one level.
		DismissMenu(Menus.Last());
		return true;
	}
	return ProcessDialogKey(InKeyEvent);
}

// Earlier entries see input first. With three registered, index 1 puts the new one second,
// INDEX_NONE or 3 puts it last, and -5 is raised to 0 and puts it first. Null or an already
// registered processor is refused with false.
bool FSlateApplication::RegisterInputPreProcessor(TSharedPtr<IInputProcessor> InputProcessor, const int32 Index)
{
	if (!InputProcessor.IsValid() || InputPreProcessors.Contains(InputProcessor))
	{
		return false;
	}
	if (Index == INDEX_NONE || Index >= InputPreProcessors.Num())
	{
		InputPreProcessors.Add(InputProcessor);
	}
	else
	{
		InputPreProcessors.Insert(InputProcessor, FMath::Max(0, Index));
	}
	return true;
}

void FSlateApplication::UnregisterInputPreProcessor(TSharedPtr<IInputProcessor> InputProcessor)
{
	InputPreProcessors.Remove(InputProcessor);
}

// An open modal window receives dialog keys whatever its buttons and wherever focus is; otherwise
// the window holding the focus is judged by its type and title bar boxes.
TSharedPtr<SWindow> FSlateApplication::FindDialogWindowForKeys() const
{
	if (TSharedPtr<SWindow> Modal = GetActiveModalWindow())
	{
		return Modal;
	}
	TSharedPtr<SWidget> Focused = FocusedWidget.Pin();
	if (!Focused.IsValid())
	{
		return nullptr;
	}
	const TSharedPtr<SWindow> Window = BuildPathFromWidget(Focused.ToSharedRef()).GetWindowPtr();
	// A window that cannot be maximized or minimized is a dialog; the editor's own frame and ordinary windows are not.
	const bool bDialog = Window.IsValid() && Window->GetType() == EWindowType::Normal && !Window->HasMaximizeBox() && !Window->HasMinimizeBox();
	return bDialog ? Window : nullptr;
}

bool FSlateApplication::ProcessDialogKey(const FKeyEvent& InKeyEvent)
{
	const TSharedPtr<SWindow> Dialog = FindDialogWindowForKeys();
	if (!Dialog.IsValid())
	{
		return false;
	}
	// Escape that no widget took closes the dialog as its title bar's close button does: the dialog's own cancel answer.
	if (InKeyEvent.GetKey() == EKeys::Escape)
	{
		Dialog->RequestDestroyWindow();
		return true;
	}
	// Enter that no widget took goes to the dialog's default widget, the one it focuses when it opens.
	const TSharedPtr<SWidget> Default = Dialog->GetWidgetToFocusOnActivate();
	// The focused widget has already been offered the key on the focus path, so a default widget
	// that has focus must not receive it a second time. A disabled default gets nothing.
	if (InKeyEvent.GetKey() == EKeys::Enter && Default.IsValid() && Default != FocusedWidget.Pin() && Default->IsEnabled())
	{
		return ProcessReply(Default->OnKeyDown(Default->GetCachedGeometry(), InKeyEvent), Default, nullptr);
	}
	return false;
}

bool FSlateApplication::ProcessKeyUpEvent(const FKeyEvent& InKeyEvent)
{
	// Stored so that events built without a platform event, as in CancelDragDrop, carry the
	// modifiers as they are after this release.
	ModifierKeys = InKeyEvent.GetModifierKeys();
	return RouteKeyAlongFocusPath([&InKeyEvent](SWidget& Widget, const FGeometry& Geometry) { return Widget.OnKeyUp(Geometry, InKeyEvent); });
}

// Typed characters arrive separately from key presses, so preprocessors get their own chance to
// take them before the focus path does.
bool FSlateApplication::ProcessKeyCharEvent(const FCharacterEvent& InCharacterEvent)
{
	NoteUserInteraction();
	for (const TSharedPtr<IInputProcessor>& Processor : TArray<TSharedPtr<IInputProcessor>>(InputPreProcessors))
	{
		if (Processor->HandleKeyCharEvent(*this, InCharacterEvent))
		{
			return true;
		}
	}
	return RouteKeyAlongFocusPath([&InCharacterEvent](SWidget& Widget, const FGeometry& Geometry) { return Widget.OnKeyChar(Geometry, InCharacterEvent); });
}

TSharedPtr<IMenu> FSlateApplication::PushMenu(const TSharedRef<SWidget>& InParentWidget, const FWidgetPath& InOwnerPath, const TSharedRef<SWidget>& InContent,
	const FVector2D& SummonLocation, const FPopupTransitionEffect& TransitionEffect, const bool bFocusImmediately, const FVector2D& SummonLocationSize,
	TOptional<int32> Method, const bool bIsCollapsedByParent)
{
	// A menu pushed from inside another menu stacks on it; otherwise it replaces the open menus.
	TSharedPtr<IMenu> ParentMenu;
	// A caller without a ready path may pass an empty one; it is then derived from the parent
	// widget.
	FWidgetPath OwnerPath = InOwnerPath.IsValid() ? InOwnerPath : BuildPathFromWidget(InParentWidget);
	ParentMenu = FindMenuInWidgetPath(OwnerPath);
	if (!ParentMenu.IsValid())
	{
		DismissAllMenus();
	}
	return PushMenu(ParentMenu, InContent, SummonLocation, TransitionEffect, bFocusImmediately, SummonLocationSize, bIsCollapsedByParent);
}

// Opens the menu on top of the given parent. Without a parent it leaves open menus as they are;
// replacing them is the job of the overload above.
TSharedPtr<IMenu> FSlateApplication::PushMenu(const TSharedPtr<IMenu>& InParentMenu, const TSharedRef<SWidget>& InContent, const FVector2D& SummonLocation,
	const FPopupTransitionEffect& TransitionEffect, const bool bFocusImmediately, const FVector2D& SummonLocationSize, const bool bIsCollapsedByParent)
{
	if (InParentMenu.IsValid())
	{
		const int32 ParentIndex = Menus.IndexOfByPredicate([&InParentMenu](const TSharedRef<IMenu>& Menu) { return &Menu.Get() == InParentMenu.Get(); });
		if (ParentIndex != INDEX_NONE && ParentIndex + 1 < Menus.Num())
		{
			// A parent shows one submenu at a time. With Main, Sub and Deep open, pushing another
			// from Main closes Deep and Sub first, and the stack becomes Main and the new menu.
			DismissMenu(Menus[ParentIndex + 1]);
		}
	}
	TSharedRef<SWindow> MenuWindow = SNew(SWindow).Type(EWindowType::Menu).SizingRule(ESizingRule::Autosized).AutoCenter(EAutoCenter::None).CreateTitleBar(false)
		[
			InContent
		];
	// The size must be known before the placement below can keep the menu on the desktop.
	MenuWindow->SlatePrepass(ApplicationScale);
	const bool bSubMenu = TransitionEffect.SlideDirection == FPopupTransitionEffect::SubMenu;
	const FSlateRect Anchor(SummonLocation, SummonLocation + (bSubMenu ? FVector2D(0.0, 0.0) : FVector2D(0.0, 0.0)));
	// A submenu opens to the right of its anchor, other menus below it.
	MenuWindow->MoveWindowTo(CalculatePopupWindowPosition(Anchor, MenuWindow->GetSizeInScreen(), true, FVector2D(0.0, 0.0), bSubMenu ? Orient_Horizontal : Orient_Vertical));
	TSharedRef<FStandInMenuHandle> Menu = MakeShared<FStandInMenuHandle>(MenuWindow, InContent, InParentMenu);
	Menus.Add(Menu);
	// Being last in the list puts the menu above the other windows and makes it the first one
	// hit-tested.
	Windows.Add(MenuWindow);
	MenuWindow->ShowWindow();
	if (bFocusImmediately)
	{
		SetKeyboardFocus(InContent, EFocusCause::SetDirectly);
	}
	// Lays the menu out now, so its widgets have valid cached geometry before the next tick. This
	// ticks the widgets of all visible windows as well.
	LayoutWindows();
	return Menu;
}

TSharedPtr<IMenu> FSlateApplication::FindMenuInWidgetPath(const FWidgetPath& InWidgetPath) const
{
	for (const TSharedRef<IMenu>& Menu : Menus)
	{
		// The check for a valid window keeps an empty path from matching a menu that has no
		// window.
		if (InWidgetPath.GetWindowPtr().IsValid() && Menu->GetOwnedWindow() == InWidgetPath.GetWindowPtr())
		{
			return Menu;
		}
	}
	return nullptr;
}

void FSlateApplication::DismissMenu(const TSharedPtr<IMenu>& InFromMenu)
{
	// Closes the menu and every menu opened from it, newest first.
	const int32 Index = Menus.IndexOfByPredicate([&InFromMenu](const TSharedRef<IMenu>& Menu) { return &Menu.Get() == InFromMenu.Get(); });
	// A null menu, or one already closed, is not in the stack and is ignored, so dismissing twice
	// does nothing.
	if (Index == INDEX_NONE)
	{
		return;
	}
	while (Menus.Num() > Index)
	{
		// The menu leaves the stack before its window goes and before listeners are called, so a
		// nested dismissal from either does not meet it again. The local reference keeps it alive
		// for the broadcast.
		TSharedRef<IMenu> Closing = Menus.Pop();
		if (TSharedPtr<SWindow> Window = Closing->GetOwnedWindow())
		{
			DestroyWindowImmediately(Window.ToSharedRef());
		}
		Closing->GetOnMenuDismissed().Broadcast(Closing);
	}
}

void FSlateApplication::DismissAllMenus()
{
	if (Menus.Num() > 0)
	{
		// The first entry is the bottom of the stack, so dismissing it closes the rest too, newest
		// first.
		DismissMenu(Menus[0]);
	}
}

// Finds the menu through the window that contains the widget; a widget outside every open menu
// changes nothing.
void FSlateApplication::DismissMenuByWidget(const TSharedRef<SWidget>& InWidgetInMenu)
{
	FWidgetPath Path = BuildPathFromWidget(InWidgetInMenu);
	TSharedPtr<IMenu> Menu = FindMenuInWidgetPath(Path);
	if (Menu.IsValid())
	{
		DismissMenu(Menu);
	}
}
