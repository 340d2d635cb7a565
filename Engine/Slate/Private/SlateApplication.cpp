/*
 * Owns the one Slate application object and the state its methods share: windows, keyboard focus,
 * pointer capture, hover, menus and the tool tip. Create builds the object and hooks Tick into the
 * frame loop; a tick lays out and ticks the visible windows, destroys queued ones and may open a
 * tool tip. Windows runs back to front, so the last entry is topmost and searches for the active
 * window start at the end. Focus, capture and hover are weak pointers, so a destroyed widget drops
 * out by itself. Shutdown removes the hook first, then takes down menus, windows and tabs.
 */
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Widgets/SWindow.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/Layout/SBorder.h"
#include "HAL/PlatformTime.h"
#include "Misc/FrameLoop.h"
#include "Styling/CoreStyle.h"
#include "SlateApplicationPrivate.h"
#include "Testing/SlateApplicationTestHooks.h"

#include <algorithm>

DEFINE_LOG_CATEGORY_STATIC(LogSlate, Log, All);

namespace
{
	// The pointer is a function-local static, so it is constructed on first use and does not
	// depend on the order in which other globals are initialised.
	TSharedPtr<FSlateApplication>& Instance()
	{
		static TSharedPtr<FSlateApplication> App;
		return App;
	}
	// INDEX_NONE means no hook is registered; Shutdown tests for it so that a hook is removed
	// once.
	int32 GFrameHookId = INDEX_NONE;
	// Tool tips open after the pointer rests this long, as the engine's default delay.
	constexpr double ToolTipDelay = 0.15;

	// Lays a widget and its visible children out in the geometry, caching it and ticking each widget.
	void LayOutAndTick(const TSharedRef<SWidget>& Widget, const FGeometry& Geometry, double CurrentTime, float DeltaTime)
	{
		Widget->SetCachedGeometry(Geometry);
		if (Widget->GetCanTick())
		{
			// The widget ticks before its children are arranged, so children it adds, moves or
			// hides in Tick are laid out correctly in this same pass.
			Widget->Tick(Geometry, CurrentTime, DeltaTime);
		}
		FArrangedChildren Arranged(EVisibility::Visible);
		Widget->ArrangeChildren(Geometry, Arranged);
		for (const FArrangedWidget& Child : Arranged)
		{
			LayOutAndTick(Child.Widget, Child.Geometry, CurrentTime, DeltaTime);
		}
	}

	// Turns a window's screen rectangle into root geometry. The size is divided by the scale
	// because widgets lay out in unscaled units: a window 1600 pixels wide at scale 2 gives its
	// content 800 units. The position stays in screen pixels.
	FGeometry WindowGeometry(const TSharedRef<SWindow>& Window, float Scale)
	{
		return FGeometry::MakeRoot(Window->GetSizeInScreen() / Scale, Scale, Window->GetPositionInScreen());
	}
}

FSlateApplication::FSlateApplication() : Renderer(MakeShared<FSlateRenderer>()) {}

FSlateApplication::~FSlateApplication() = default;

// Needs a live instance; code that may run before Create or after Shutdown has to ask
// IsInitialized first.
FSlateApplication& FSlateApplication::Get()
{
	check(Instance().IsValid());
	return *Instance();
}

bool FSlateApplication::IsInitialized()
{
	return Instance().IsValid();
}

// Calling this again returns the existing instance and does not register a second frame hook.
TSharedRef<FSlateApplication> FSlateApplication::Create()
{
	if (!Instance().IsValid())
	{
		Instance() = TSharedPtr<FSlateApplication>(new FSlateApplication());
		// Both times start at the present, so a first delta measured from LastTickTime covers the
		// time since creation and not the whole age of the clock.
		Instance()->CurrentTime = Instance()->LastTickTime = FPlatformTime::Seconds();
		FCoreStyle::Get();
		GFrameHookId = UE::StandIn::AddFrameHook([](float DeltaSeconds) {
			// The hook looks the application up on each call instead of capturing it, so the frame
			// loop neither keeps it alive nor calls a dead one.
			if (FSlateApplication::IsInitialized())
			{
				FSlateApplication::Get().Tick(DeltaSeconds);
			}
		});
	}
	return Instance().ToSharedRef();
}

void FSlateApplication::Shutdown(bool bShutdownPlatform)
{
	if (!Instance().IsValid())
	{
		return;
	}
	if (GFrameHookId != INDEX_NONE)
	{
		UE::StandIn::RemoveFrameHook(GFrameHookId);
		GFrameHookId = INDEX_NONE;
	}
	UE::StandIn::Slate::ResetNotifications();
	// This second reference keeps the object alive through the teardown below; after Instance() is
	// reset, the object can be destroyed when App leaves scope.
	TSharedPtr<FSlateApplication> App = Instance();
	// Shutting down tells no one: owners of menus and windows may already be gone.
	App->bShuttingDown = true;
	// These are dropped directly rather than through ClearKeyboardFocus or CancelDragDrop, which
	// would call into widgets and the drag operation.
	App->FocusedWidget.Reset();
	App->MouseCaptor.Reset();
	App->HoveredWidgets.Empty();
	App->DragHoveredWidgets.Empty();
	App->DragDetectWidget.Reset();
	App->DragDropContent.Reset();
	for (const TSharedRef<IMenu>& Menu : App->Menus)
	{
		// The dismissal delegates are emptied before DismissAllMenus, which would otherwise
		// broadcast to them.
		Menu->GetOnMenuDismissed().Clear();
	}
	App->DismissAllMenus();
	App->CloseToolTip();
	// A copy is walked because DestroyWindowImmediately removes entries from Windows, including
	// child windows that come later in this list.
	TArray<TSharedRef<SWindow>> Remaining = App->Windows;
	for (const TSharedRef<SWindow>& Window : Remaining)
	{
		App->DestroyWindowImmediately(Window);
	}
	// Open tabs hold their content (a panel and what it subscribed to); they go with the windows now rather
	// than when the process ends, after the systems their content talks to are gone.
	FGlobalTabmanager::Get()->ReleaseLiveTabs();
	Instance().Reset();
}

void FSlateApplication::SetTestingInitialized(bool bInInitialized)
{
	if (bInInitialized)
	{
		Create();
	}
	else
	{
		Shutdown();
	}
}

// Centres an ordinary window that allows it. On a desktop from (0,0) to (1920,1080) an 800 by 600
// window lands at (560,240). One 2000 wide would start at -40, so the final ComponentMax moves it
// to 0 and its top left corner stays reachable.
void FSlateApplication::PlaceWindow(const TSharedRef<SWindow>& Window)
{
	// The prepass comes first because the size read below can depend on the window's content.
	Window->SlatePrepass(ApplicationScale);
	if (Window->GetAutoCenterRule() == EAutoCenter::None || Window->GetType() != EWindowType::Normal)
	{
		return;
	}
	// Centred on the desktop area (the host's main window when there is one).
	const FVector2D Size = Window->GetSizeInScreen();
	const FVector2D Center = (DesktopRect.GetTopLeft() + DesktopRect.GetBottomRight()) * 0.5;
	Window->MoveWindowTo((Center - Size * 0.5).RoundToVector().ComponentMax(DesktopRect.GetTopLeft()));
}

TSharedRef<SWindow> FSlateApplication::AddWindow(TSharedRef<SWindow> InSlateWindow, const bool bShowImmediately)
{
	// Adding a window again moves it to the end of the list, which raises it to the top, but
	// leaves its position alone so that a window the user moved does not jump back to the centre.
	const bool bAlreadyAdded = Windows.Contains(InSlateWindow);
	Windows.Remove(InSlateWindow);
	Windows.Add(InSlateWindow);
	if (!bAlreadyAdded)
	{
		PlaceWindow(InSlateWindow);
	}
	if (bShowImmediately)
	{
		InSlateWindow->ShowWindow();
		// Menus and tool tips take no focus here, so showing one does not pull the keyboard away
		// from the widget in use.
		if (InSlateWindow->GetType() == EWindowType::Normal)
		{
			TSharedPtr<SWidget> FocusTarget = InSlateWindow->GetWidgetToFocusOnActivate();
			SetKeyboardFocus(FocusTarget.IsValid() ? FocusTarget : TSharedPtr<SWidget>(InSlateWindow), EFocusCause::WindowActivate);
		}
	}
	return InSlateWindow;
}

TSharedRef<SWindow> FSlateApplication::AddWindowAsNativeChild(TSharedRef<SWindow> InSlateWindow, TSharedRef<SWindow> InParentWindow, const bool bShowImmediately)
{
	// The link to the parent matters at the end too: DestroyWindowImmediately takes the children
	// down with their parent.
	InParentWindow->AddChildWindow(InSlateWindow);
	return AddWindow(InSlateWindow, bShowImmediately);
}

// Blocks until the window has left Windows, running the handler or the frame pump in a nested
// loop. Callers can therefore read the dialog's result straight after the call, but must expect
// other widgets and windows to have changed meanwhile.
void FSlateApplication::AddModalWindow(TSharedRef<SWindow> InSlateWindow, const TSharedPtr<const SWidget> InParentWidget, bool bSlowTaskWindow)
{
	InSlateWindow->SetAsModalWindow();
	// A modal takes the user's attention: the menu that opened it (and every other open menu) closes first, so it
	// is neither drawn behind the dialog nor left waiting for a click after it.
	DismissAllMenus();
	AddWindow(InSlateWindow, true);
	// A modal window opened from a press handler (a menu entry, a button) would otherwise leave the pointer captured
	// by that widget, and no click would reach the new window until the next release.
	ReleaseAllPointerCapture();
	++ModalDepth;
	int32 Rounds = 0;
	while (Windows.Contains(InSlateWindow))
	{
		// A bound handler gets at most 1000 rounds, numbered 0 to 999. If the window is still open
		// at round 1000, the frame pump takes over when there is one; otherwise the last branch
		// logs a warning and closes the window, so the loop cannot hang on a handler that never
		// answers.
		if (ModalWindowHandler.IsBound() && Rounds < 1000)
		{
			ModalWindowHandler.Execute(InSlateWindow);
			// The handler may only queue the window for destruction; this tick empties that queue,
			// which lets the loop condition see the result.
			Tick();
		}
		else if (ModalFramePump && Rounds < 100000000)
		{
			// A pump that returns false can run no more frames, so the window is closed to end the
			// wait.
			if (!ModalFramePump())
			{
				DestroyWindowImmediately(InSlateWindow);
			}
		}
		else
		{
			UE_LOG(LogSlate, Warning, TEXT("Modal window '%s' has no one to answer it; closing it."), *InSlateWindow->GetTitle().ToString());
			DestroyWindowImmediately(InSlateWindow);
		}
		++Rounds;
	}
	--ModalDepth;
}

// Queues the window for the next DestroyPendingWindows, so a widget can close its own window from
// an event handler without losing it in the middle of the call. Repeated requests leave one entry.
void FSlateApplication::RequestDestroyWindow(TSharedRef<SWindow> WindowToDestroy)
{
	WindowDestroyQueue.AddUnique(WindowToDestroy);
}

void FSlateApplication::DestroyWindowImmediately(TSharedRef<SWindow> WindowToDestroy)
{
	// Children go first, from a copy, since each child's destruction removes it from the parent's
	// list.
	for (const TSharedRef<SWindow>& Child : TArray<TSharedRef<SWindow>>(WindowToDestroy->GetChildWindows()))
	{
		DestroyWindowImmediately(Child);
	}
	// This has to be read before the window leaves the list; afterwards another window would be
	// the active one.
	const bool bWasActive = GetActiveTopLevelWindow() == TSharedPtr<SWindow>(WindowToDestroy);
	TSharedPtr<SWidget> Focused = FocusedWidget.Pin();
	if (Focused.IsValid())
	{
		FWidgetPath FocusPath = BuildPathFromWidget(Focused.ToSharedRef());
		// Focus is cleared when it lies in this window, and also when the focused widget no longer
		// leads up to a known window. It happens while the window is still listed, because
		// BuildPathFromWidget finds windows through that list.
		if (FocusPath.GetWindowPtr() == TSharedPtr<SWindow>(WindowToDestroy) || !FocusPath.IsValid())
		{
			ClearKeyboardFocus(EFocusCause::WindowActivate);
		}
	}
	Windows.Remove(WindowToDestroy);
	WindowDestroyQueue.Remove(WindowToDestroy);
	if (TSharedPtr<SWindow> Parent = WindowToDestroy->GetParentWindow())
	{
		Parent->RemoveChildWindow(WindowToDestroy);
	}
	if (!bShuttingDown)
	{
		WindowToDestroy->NotifyWindowBeingDestroyed();
	}
	// If the active window closed and left nothing focused, the window now at the end of the list
	// receives the keyboard. Focus held in some other window is left there.
	if (bWasActive && Windows.Num() > 0 && !FocusedWidget.IsValid())
	{
		SetKeyboardFocus(Windows.Last(), EFocusCause::WindowActivate);
	}
}

void FSlateApplication::DestroyPendingWindows()
{
	// Destroying a window takes it out of the queue and may queue further ones, so the front entry
	// is fetched anew each time and no iterator is kept.
	while (WindowDestroyQueue.Num() > 0)
	{
		TSharedRef<SWindow> Window = WindowDestroyQueue[0];
		DestroyWindowImmediately(Window);
	}
}

// Lists ordinary windows back to front; hidden ones are included, unlike in
// GetActiveTopLevelWindow.
TArray<TSharedRef<SWindow>> FSlateApplication::GetInteractiveTopLevelWindows()
{
	TArray<TSharedRef<SWindow>> Result;
	for (const TSharedRef<SWindow>& Window : Windows)
	{
		if (Window->GetType() == EWindowType::Normal)
		{
			Result.Add(Window);
		}
	}
	return Result;
}

TSharedPtr<SWindow> FSlateApplication::GetActiveTopLevelWindow() const
{
	for (int32 Index = Windows.Num() - 1; Index >= 0; --Index)
	{
		if (Windows[Index]->GetType() == EWindowType::Normal && Windows[Index]->IsVisible())
		{
			return Windows[Index];
		}
	}
	return nullptr;
}

// With nested modals the one latest in the list wins, which is the dialog on top.
TSharedPtr<SWindow> FSlateApplication::GetActiveModalWindow() const
{
	for (int32 Index = Windows.Num() - 1; Index >= 0; --Index)
	{
		if (Windows[Index]->IsModalWindow())
		{
			return Windows[Index];
		}
	}
	return nullptr;
}

FWidgetPath FSlateApplication::BuildPathFromWidget(const TSharedRef<SWidget>& Widget) const
{
	// Walks the parent links up to a window; the geometry of each step is the one of the last layout.
	FWidgetPath Path;
	TArray<TSharedRef<SWidget>> Chain;
	TSharedPtr<SWidget> Current = Widget;
	while (Current.IsValid())
	{
		// Inserting at the front puts the root at index 0 and the widget itself last, the order in
		// which paths are read elsewhere.
		Chain.Insert(Current.ToSharedRef(), 0);
		Current = Current->GetParentWidget();
	}
	for (const TSharedRef<SWindow>& Window : Windows)
	{
		if (&Chain[0].Get() == &Window.Get())
		{
			Path.TopLevelWindow = Window;
		}
	}
	// The tool tip's window is kept outside Windows, so it needs a check of its own.
	if (!Path.TopLevelWindow.IsValid() && ToolTipWindow.IsValid() && &Chain[0].Get() == ToolTipWindow.Get())
	{
		Path.TopLevelWindow = ToolTipWindow;
	}
	if (!Path.TopLevelWindow.IsValid())
	{
		// A widget whose topmost parent is not a known window, for instance one already detached,
		// yields an empty path; callers test for that with IsValid or GetWindowPtr.
		return Path;
	}
	for (const TSharedRef<SWidget>& Step : Chain)
	{
		Path.Widgets.Add(FArrangedWidget(Step, Step->GetCachedGeometry()));
	}
	return Path;
}

TSharedPtr<SWindow> FSlateApplication::FindWidgetWindow(TSharedRef<const SWidget> InWidget) const
{
	FWidgetPath Path;
	return FindWidgetWindow(InWidget, Path);
}

TSharedPtr<SWindow> FSlateApplication::FindWidgetWindow(TSharedRef<const SWidget> InWidget, FWidgetPath& OutWidgetPath) const
{
	// Paths hold mutable widgets, hence the cast; nothing is changed on the widget here.
	OutWidgetPath = BuildPathFromWidget(ConstCastSharedRef<SWidget>(InWidget));
	return OutWidgetPath.GetWindowPtr();
}

bool FSlateApplication::FindPathToWidget(TSharedRef<const SWidget> InWidget, FWidgetPath& OutWidgetPath, EVisibility VisibilityFilter)
{
	return FindWidgetWindow(InWidget, OutWidgetPath).IsValid();
}

FSlateRect FSlateApplication::GetPreferredWorkArea() const
{
	return DesktopRect;
}

// Take a desktop of 1920 by 1080, a popup of 200 by 300 and an anchor with left 1800, top 1000 and
// bottom 1020. Vertically it would open at (1800,1020); the right edge moves X to 1720 and the
// bottom edge flips it above the anchor, to Y 700. A horizontal popup is not flipped but pushed
// up, to Y 780 here. Neither coordinate is pushed past the desktop's top left corner.
FVector2D FSlateApplication::CalculatePopupWindowPosition(const FSlateRect& InAnchor, const FVector2D& InSize, bool, const FVector2D&, const EOrientation Orientation) const
{
	// Below (or right of) the anchor, moved back inside the desktop when it would stick out.
	FVector2D Position = Orientation == Orient_Vertical ? FVector2D(InAnchor.Left, InAnchor.Bottom) : FVector2D(InAnchor.Right, InAnchor.Top);
	if (Position.X + InSize.X > DesktopRect.Right)
	{
		Position.X = std::max((double)DesktopRect.Left, DesktopRect.Right - InSize.X);
	}
	if (Position.Y + InSize.Y > DesktopRect.Bottom)
	{
		Position.Y = Orientation == Orient_Vertical ? std::max((double)DesktopRect.Top, InAnchor.Top - InSize.Y) : std::max((double)DesktopRect.Top, DesktopRect.Bottom - InSize.Y);
	}
	return Position;
}

bool FSlateApplication::SetKeyboardFocus(const TSharedPtr<SWidget>& OptionalWidgetToFocus, EFocusCause ReasonFocusIsChanging)
{
	TSharedPtr<SWidget> Old = FocusedWidget.Pin();
	// Focusing the widget that already has focus sends no events, which also stops a focus handler
	// that asks for itself from recursing.
	if (Old == OptionalWidgetToFocus)
	{
		return true;
	}
	// The new focus is stored before anyone is told, so handlers that ask see the new state.
	FocusedWidget = OptionalWidgetToFocus;
	if (Old.IsValid())
	{
		Old->OnFocusLost(FFocusEvent(ReasonFocusIsChanging));
	}
	// OnFocusLost may itself move the focus. In that case the nested call has informed the right
	// widget and this one must not receive a stale notice.
	if (OptionalWidgetToFocus.IsValid() && FocusedWidget.Pin() == OptionalWidgetToFocus)
	{
		FReply Reply = OptionalWidgetToFocus->OnFocusReceived(OptionalWidgetToFocus->GetCachedGeometry(), FFocusEvent(ReasonFocusIsChanging));
		ProcessReply(Reply, OptionalWidgetToFocus, nullptr);
	}
	return true;
}

bool FSlateApplication::SetUserFocus(uint32 InUserIndex, const TSharedPtr<SWidget>& WidgetToFocus, EFocusCause ReasonFocusIsChanging)
{
	return SetKeyboardFocus(WidgetToFocus, ReasonFocusIsChanging);
}

void FSlateApplication::SetAllUserFocus(const TSharedPtr<SWidget>& WidgetToFocus, EFocusCause ReasonFocusIsChanging)
{
	SetKeyboardFocus(WidgetToFocus, ReasonFocusIsChanging);
}

void FSlateApplication::ClearKeyboardFocus(EFocusCause ReasonFocusIsChanging)
{
	SetKeyboardFocus(nullptr, ReasonFocusIsChanging);
}

bool FSlateApplication::HasFocusedDescendants(const TSharedRef<const SWidget>& Widget) const
{
	TSharedPtr<SWidget> Current = FocusedWidget.Pin();
	while (Current.IsValid())
	{
		// The walk steps to the parent before comparing, so a widget that is itself focused does
		// not count as its own descendant.
		Current = Current->GetParentWidget();
		if (Current.Get() == &Widget.Get())
		{
			return true;
		}
	}
	return false;
}

void FSlateApplication::ReleaseAllPointerCapture()
{
	TSharedPtr<SWidget> Captor = MouseCaptor.Pin();
	// Capture is cleared before the widget hears of it, so a handler that releases again finds no
	// captor and does not loop.
	MouseCaptor.Reset();
	if (Captor.IsValid())
	{
		Captor->OnMouseCaptureLost();
	}
}

bool FSlateApplication::IsWidgetDirectlyHovered(const SWidget& Widget) const
{
	// HoveredWidgets follows path order with the window first, so its last entry is the deepest
	// widget under the pointer.
	return HoveredWidgets.Num() > 0 && HoveredWidgets.Last().Pin().Get() == &Widget;
}

void FSlateApplication::NoteUserInteraction()
{
	LastUserInteractionTime = FPlatformTime::Seconds();
}

void FSlateApplication::LayoutWindows()
{
	// Widgets tick during layout and may open or close windows, so the loop runs over a copy whose
	// references also keep the windows alive.
	TArray<TSharedRef<SWindow>> Snapshot = Windows;
	if (ToolTipWindow.IsValid())
	{
		Snapshot.Add(ToolTipWindow.ToSharedRef());
	}
	for (const TSharedRef<SWindow>& Window : Snapshot)
	{
		if (!Window->IsVisible())
		{
			continue;
		}
		Window->SlatePrepass(ApplicationScale);
		LayOutAndTick(Window, WindowGeometry(Window, ApplicationScale), CurrentTime, DeltaTime);
	}
}

void FSlateApplication::PumpMessages()
{
	if (MessagePump)
	{
		MessagePump();
	}
}

void FSlateApplication::Tick(float InDeltaTime)
{
	const double Now = FPlatformTime::Seconds();
	// A negative argument asks for the time measured since the last tick; zero or more is taken as
	// given.
	DeltaTime = InDeltaTime >= 0.0f ? InDeltaTime : (float)(Now - LastTickTime);
	LastTickTime = Now;
	CurrentTime = Now;
	PreTickEvent.Broadcast(DeltaTime);
	UE::StandIn::Slate::TickNotifications();
	LayoutWindows();
	// Queued windows go after layout, so no widget is destroyed while its own Tick is running in
	// this pass.
	DestroyPendingWindows();
	// The tool tip opens once the pointer has rested on its widget; the widget is asked each time.
	TSharedPtr<SWidget> Candidate = ToolTipCandidate.Pin();
	if (bAllowToolTips && !DragDropContent.IsValid() && Candidate.IsValid() && !ActiveToolTip.IsValid() && Now - ToolTipCandidateSince >= ToolTipDelay)
	{
		TSharedPtr<IToolTip> Tip = Candidate->GetToolTip();
		if (Tip.IsValid() && !Tip->IsEmpty())
		{
			Tip->OnOpening();
			SpawnToolTip(Tip.ToSharedRef(), CursorPosition + FVector2D(12.0, 16.0));
			// The owner is set after SpawnToolTip, because that call starts with CloseToolTip,
			// which clears it.
			ToolTipOwner = Candidate;
		}
		// The candidate is dropped even if its tip was empty, so it is not asked again every
		// frame; a later mouse move can nominate it anew.
		ToolTipCandidate.Reset();
	}
	PostTickEvent.Broadcast(DeltaTime);
}

struct FSlateApplicationTestAccess
{
	// Overwrites the time that NoteUserInteraction records, so the value must be on the
	// FPlatformTime::Seconds clock. A test can pretend the user has been idle without waiting.
	static void SetLastUserInteractionTime(double Seconds) { FSlateApplication::Get().LastUserInteractionTime = Seconds; }
};

namespace UE::StandIn::Slate::Testing
{
	void SetLastUserInteractionTime(double Seconds)
	{
		FSlateApplicationTestAccess::SetLastUserInteractionTime(Seconds);
	}
}
