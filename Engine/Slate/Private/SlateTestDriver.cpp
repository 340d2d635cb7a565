/*
 * Drives a Slate application from tests by finding widgets, feeding it synthetic mouse and
 * keyboard events, and painting the outcome. Mouse actions aimed at a widget first pass through
 * PointerAt, which yields the widget's centre if a hit test there reaches it. After sending input,
 * the methods run Frame so that the application has ticked before the caller looks at the result.
 * A drag spans several calls: BeginDrag or PressAt stores DragButton, DragOver and DragTo move
 * with it held, and Drop releases and clears it.
 */
#include "Testing/SlateTestDriver.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Widgets/SWindow.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Input/SEditableText.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "StandIn/SlatePainting.h"
#include "Testing/TestClock.h"

DEFINE_LOG_CATEGORY_STATIC(LogSlateTestDriver, Log, All);

namespace
{
	// Adds a parent before its children, depth first, so searches that take the first match prefer
	// the outer widget. Visibility is not checked here, so hidden widgets are collected too.
	void CollectWidgets(const TSharedRef<SWidget>& Widget, TArray<TSharedRef<SWidget>>& Out)
	{
		if (Widget == SNullWidget::NullWidget)
		{
			return;
		}
		Out.Add(Widget);
		FChildren* Children = Widget->GetAllChildren();
		for (int32 Index = 0; Index < Children->Num(); ++Index)
		{
			CollectWidgets(Children->GetChildAt(Index), Out);
		}
	}

	// Visibility has to hold up the whole parent chain: a visible button inside a collapsed panel
	// is not shown.
	bool IsShown(const TSharedRef<SWidget>& Widget)
	{
		for (TSharedPtr<SWidget> Current = Widget; Current.IsValid(); Current = Current->GetParentWidget())
		{
			if (!Current->GetVisibility().IsVisible())
			{
				return false;
			}
		}
		return true;
	}

	// The position doubles as the last position, so the event carries no movement delta. An
	// invalid Button leaves the pressed set empty, which suits plain moves and wheel events.
	FPointerEvent MakeMouseEvent(const FVector2D& Position, FKey Button, float WheelDelta = 0.0f)
	{
		TSet<FKey> Pressed;
		if (Button.IsValid())
		{
			Pressed.Add(Button);
		}
		return FPointerEvent(Position, Position, Pressed, Button, WheelDelta, FSlateApplication::Get().GetModifierKeys());
	}
}

FSlateTestDriver::FSlateTestDriver()
{
	if (!FSlateApplication::IsInitialized())
	{
		FSlateApplication::Create();
		// Remembered so that the destructor shuts down just an application this driver created,
		// not one that was already running.
		bCreatedApplication = true;
	}
}

FSlateTestDriver::~FSlateTestDriver()
{
	if (bCreatedApplication)
	{
		FSlateApplication::Shutdown();
	}
}

TSharedRef<SWindow> FSlateTestDriver::OpenWindow(const TSharedRef<SWidget>& Content, const FVector2D& ClientSize, const FText& Title)
{
	TSharedRef<SWindow> Window = SNew(SWindow).Title(Title).ClientSize(ClientSize).AutoCenter(EAutoCenter::None)[Content];
	FSlateApplication::Get().AddWindow(Window);
	Frame();
	return Window;
}

void FSlateTestDriver::Frame(int32 Count, double FrameSeconds)
{
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (FTestClock::IsFrozen())
		{
			// A frozen clock has to be moved by hand, and before the tick so that the tick sees
			// the new time. Three frames of 0.1 seconds advance it by 0.3; a running clock ignores
			// FrameSeconds.
			FTestClock::Advance(FrameSeconds);
		}
		FSlateApplication::Get().Tick();
	}
}

TArray<TSharedRef<SWidget>> FSlateTestDriver::GetAllWidgets() const
{
	TArray<TSharedRef<SWidget>> Result;
	for (const TSharedRef<SWindow>& Window : FSlateApplication::Get().GetTopLevelWindows())
	{
		CollectWidgets(Window, Result);
	}
	// Added last, so a first-match search prefers ordinary windows to the tooltip.
	if (TSharedPtr<SWindow> ToolTip = FSlateApplication::Get().GetToolTipWindow())
	{
		CollectWidgets(ToolTip.ToSharedRef(), Result);
	}
	return Result;
}

TSharedPtr<SWidget> FSlateTestDriver::FindByTag(FName Tag) const
{
	for (const TSharedRef<SWidget>& Widget : GetAllWidgets())
	{
		TSharedPtr<FTagMetaData> Meta = Widget->GetMetaData<FTagMetaData>();
		// A tag can sit in metadata or on the widget itself; either one counts.
		if ((Meta.IsValid() && Meta->Tag == Tag) || Widget->GetTag() == Tag)
		{
			return Widget;
		}
	}
	return nullptr;
}

TArray<TSharedRef<SWidget>> FSlateTestDriver::FindAllByType(FName TypeName) const
{
	TArray<TSharedRef<SWidget>> Result;
	for (const TSharedRef<SWidget>& Widget : GetAllWidgets())
	{
		if (Widget->GetType() == TypeName)
		{
			Result.Add(Widget);
		}
	}
	return Result;
}

TSharedPtr<SWidget> FSlateTestDriver::FindByType(FName TypeName, int32 Occurrence) const
{
	TArray<TSharedRef<SWidget>> All = FindAllByType(TypeName);
	// Occurrence counts from zero in collection order; a negative or too large index gives null.
	return All.IsValidIndex(Occurrence) ? TSharedPtr<SWidget>(All[Occurrence]) : nullptr;
}

FString FSlateTestDriver::GetWidgetText(const TSharedRef<SWidget>& Widget)
{
	// The exact type name is what justifies the static cast below. A widget reporting another type
	// name, even a derived one, gets the empty result.
	if (Widget->GetType() == FName(TEXT("STextBlock")))
	{
		return StaticCastSharedRef<STextBlock>(Widget)->GetText().ToString();
	}
	if (Widget->GetType() == FName(TEXT("SEditableText")))
	{
		return StaticCastSharedRef<SEditableText>(Widget)->GetText().ToString();
	}
	return FString();
}

TSharedPtr<SWidget> FSlateTestDriver::FindByText(const FString& Text) const
{
	for (const TSharedRef<SWidget>& Widget : GetAllWidgets())
	{
		if (GetWidgetText(Widget).Equals(Text, ESearchCase::CaseSensitive))
		{
			// This is the text widget itself, not the button or row around it.
			return Widget;
		}
	}
	return nullptr;
}

bool FSlateTestDriver::PointerAt(const TSharedPtr<SWidget>& Widget, FVector2D& OutPosition)
{
	if (!Widget.IsValid())
	{
		UE_LOG(LogSlateTestDriver, Warning, TEXT("No widget to point at."));
		return false;
	}
	// Cached geometry is only as fresh as the last layout, so changes made since then are laid out
	// before it is read.
	FSlateApplication::Get().LayoutWindows();
	const FGeometry& Geometry = Widget->GetCachedGeometry();
	if (!IsShown(Widget.ToSharedRef()) || Geometry.GetLocalSize().X <= 0.0 || Geometry.GetLocalSize().Y <= 0.0)
	{
		UE_LOG(LogSlateTestDriver, Warning, TEXT("%s is not on screen."), *Widget->ToString());
		return false;
	}
	// The centre in screen space: a widget at (100, 40) measuring 80 x 20 gives (140, 50).
	OutPosition = Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * 0.5;
	FWidgetPath Path = FSlateApplication::Get().LocateWidgetUnderMouse(OutPosition);
	// Being anywhere on the path is enough, so a button whose label lies under the point still
	// passes. It fails when the hit goes to something outside the widget.
	if (!Path.ContainsWidget(Widget.Get()))
	{
		UE_LOG(LogSlateTestDriver, Warning, TEXT("%s is covered by another widget."), *Widget->ToString());
		return false;
	}
	return true;
}

// True means that the events were sent, not that a widget handled them.
bool FSlateTestDriver::ClickAt(const FVector2D& Position, FKey Button)
{
	FSlateApplication& App = FSlateApplication::Get();
	// The move comes first so that the widget under the cursor is hovered before the press, as
	// with a real mouse.
	App.ProcessMouseMoveEvent(MakeMouseEvent(Position, FKey()));
	App.ProcessMouseButtonDownEvent(nullptr, MakeMouseEvent(Position, Button));
	App.ProcessMouseButtonUpEvent(MakeMouseEvent(Position, Button));
	Frame();
	return true;
}

bool FSlateTestDriver::Click(const TSharedPtr<SWidget>& Widget, FKey Button)
{
	FVector2D Position;
	return PointerAt(Widget, Position) && ClickAt(Position, Button);
}

bool FSlateTestDriver::DoubleClick(const TSharedPtr<SWidget>& Widget)
{
	FVector2D Position;
	if (!PointerAt(Widget, Position))
	{
		return false;
	}
	FSlateApplication& App = FSlateApplication::Get();
	ClickAt(Position, EKeys::LeftMouseButton);
	// Follows a complete click, and stands in for the second press; the release below ends it. The
	// position is not recomputed, so if the first click moves the widget, the second still lands
	// on the old spot.
	App.ProcessMouseButtonDoubleClickEvent(nullptr, MakeMouseEvent(Position, EKeys::LeftMouseButton));
	App.ProcessMouseButtonUpEvent(MakeMouseEvent(Position, EKeys::LeftMouseButton));
	Frame();
	return true;
}

bool FSlateTestDriver::MoveMouseTo(const TSharedPtr<SWidget>& Widget)
{
	FVector2D Position;
	if (!PointerAt(Widget, Position))
	{
		return false;
	}
	FSlateApplication::Get().ProcessMouseMoveEvent(MakeMouseEvent(Position, FKey()));
	Frame();
	return true;
}

bool FSlateTestDriver::HoverForToolTip(const TSharedPtr<SWidget>& Widget)
{
	if (!MoveMouseTo(Widget))
	{
		return false;
	}
	// The tool tip delay is measured on the application's clock; with a frozen clock frames move it.
	Frame(30);
	// Reports whether any tooltip is open, without checking that it belongs to Widget.
	return FSlateApplication::Get().GetOpenToolTip().IsValid();
}

bool FSlateTestDriver::Scroll(const TSharedPtr<SWidget>& Widget, float WheelDelta)
{
	FVector2D Position;
	if (!PointerAt(Widget, Position))
	{
		return false;
	}
	// False can mean that nobody handled the wheel, or, from the return above, that the widget
	// could not be reached.
	const bool bHandled = FSlateApplication::Get().ProcessMouseWheelOrGestureEvent(MakeMouseEvent(Position, FKey(), WheelDelta), nullptr);
	Frame();
	return bHandled;
}

void FSlateTestDriver::TypeText(const FString& Text)
{
	// Sends character events without key presses, so they go to whichever widget has keyboard
	// focus, and keys handled on key down need PressKey instead. One frame follows the whole
	// string, not each character.
	for (const TCHAR Character : Text)
	{
		FSlateApplication::Get().ProcessKeyCharEvent(FCharacterEvent(Character, FSlateApplication::Get().GetModifierKeys()));
	}
	Frame();
}

bool FSlateTestDriver::PressKey(FKey Key, const FModifierKeysState& Modifiers)
{
	FSlateApplication& App = FSlateApplication::Get();
	// The result reflects the key down alone; what happens to the key up is not reported.
	const bool bHandled = App.ProcessKeyDownEvent(FKeyEvent(Key, Modifiers));
	App.ProcessKeyUpEvent(FKeyEvent(Key, Modifiers));
	Frame();
	return bHandled;
}

void FSlateTestDriver::Focus(const TSharedPtr<SWidget>& Widget)
{
	FSlateApplication::Get().SetKeyboardFocus(Widget, EFocusCause::SetDirectly);
	Frame();
}

TArray<TSharedRef<SWindow>> FSlateTestDriver::GetWindows() const
{
	return FSlateApplication::Get().GetTopLevelWindows();
}

TSharedPtr<SWindow> FSlateTestDriver::FindWindowByTitle(const FString& Title) const
{
	for (const TSharedRef<SWindow>& Window : GetWindows())
	{
		// The title must match exactly, including case; the first such window is returned.
		if (Window->GetTitle().ToString().Equals(Title, ESearchCase::CaseSensitive))
		{
			return Window;
		}
	}
	return nullptr;
}

bool FSlateTestDriver::CloseWindowByTitleBar(const TSharedRef<SWindow>& Window)
{
	if (!Window->GetCloseButton().IsValid())
	{
		UE_LOG(LogSlateTestDriver, Warning, TEXT("Window '%s' has no close button."), *Window->GetTitle().ToString());
		return false;
	}
	// Goes through a real click, so PointerAt's checks apply and a covered button gives false.
	// True does not prove that the window closed.
	return Click(Window->GetCloseButton());
}

void FSlateTestDriver::SetModalWindowHandler(TFunction<void(const TSharedRef<SWindow>&)> Handler)
{
	// An empty Handler becomes an unbound delegate, which removes the current one; wrapping it in
	// the lambda would leave a bound delegate calling an empty function. The lambda holds its own
	// copy, so the handler outlives this call.
	FSlateApplication::Get().SetModalWindowHandler(Handler ? FModalWindowHandler::CreateLambda([Handler](const TSharedRef<SWindow>& Window) { Handler(Window); })
														   : FModalWindowHandler());
}

TArray<TSharedRef<SNotificationItem>> FSlateTestDriver::GetNotifications() const
{
	return FSlateNotificationManager::Get().GetNotifications();
}

bool FSlateTestDriver::PaintWindowToPng(const TSharedRef<SWindow>& Window, const FString& PngPath)
{
	FString Error;
	if (!UE::StandIn::Slate::PaintWindowToPng(Window, PngPath, Error))
	{
		UE_LOG(LogSlateTestDriver, Warning, TEXT("%s"), *Error);
		return false;
	}
	return true;
}

bool FSlateTestDriver::PaintDesktopToPng(const FString& PngPath)
{
	FString Error;
	if (!UE::StandIn::Slate::PaintDesktopToPng(FSlateApplication::Get().GetDesktopRect(), PngPath, Error))
	{
		UE_LOG(LogSlateTestDriver, Warning, TEXT("%s"), *Error);
		return false;
	}
	return true;
}

namespace
{
	// Unlike MakeMouseEvent, this carries a real delta and takes the held buttons from the
	// application. The move has no button of its own, yet must show one held to count as dragging.
	FPointerEvent MakeHeldMoveEvent(const FVector2D& Position, const FVector2D& Last)
	{
		FSlateApplication& App = FSlateApplication::Get();
		return FPointerEvent(Position, Last, App.GetPressedMouseButtons(), FKey(), 0.0f, App.GetModifierKeys());
	}
}

bool FSlateTestDriver::BeginDrag(const TSharedPtr<SWidget>& Source, FKey Button)
{
	FVector2D Position;
	if (!PointerAt(Source, Position))
	{
		return false;
	}
	FSlateApplication& App = FSlateApplication::Get();
	// Kept so that Drop releases the same button that went down.
	DragButton = Button;
	App.ProcessMouseMoveEvent(MakeMouseEvent(Position, FKey()));
	App.ProcessMouseButtonDownEvent(nullptr, MakeMouseEvent(Position, Button));
	// Goes one pixel past the trigger distance, which is scaled to screen pixels: a distance of 5
	// at scale 2 moves 11 pixels to the right.
	const FVector2D Beyond = Position + FVector2D(App.GetDragTriggerDistance() * App.GetApplicationScale() + 1.0, 0.0);
	App.ProcessMouseMoveEvent(MakeHeldMoveEvent(Beyond, Position));
	Frame();
	if (!App.IsDragDropping())
	{
		UE_LOG(LogSlateTestDriver, Warning, TEXT("No drag started from %s."), *Source->ToString());
		return false;
	}
	return true;
}

// Presses at a raw position, with no PointerAt check and no move past the drag threshold. The
// button stays down until Drop; DragTo can move it in between.
bool FSlateTestDriver::PressAt(const FVector2D& ScreenPosition, FKey Button)
{
	FSlateApplication& App = FSlateApplication::Get();
	DragButton = Button;
	App.ProcessMouseMoveEvent(MakeMouseEvent(ScreenPosition, FKey()));
	const bool bHandled = App.ProcessMouseButtonDownEvent(nullptr, MakeMouseEvent(ScreenPosition, Button));
	Frame();
	return bHandled;
}

bool FSlateTestDriver::DragOver(const TSharedPtr<SWidget>& Target, int32 Steps)
{
	FVector2D Position;
	return PointerAt(Target, Position) && DragTo(Position, Steps);
}

bool FSlateTestDriver::DragTo(const FVector2D& ScreenPosition, int32 Steps)
{
	FSlateApplication& App = FSlateApplication::Get();
	const FVector2D From = App.GetCursorPos();
	FVector2D Last = From;
	// Zero or negative steps become a single jump to the target.
	const int32 Count = FMath::Max(Steps, 1);
	for (int32 Step = 1; Step <= Count; ++Step)
	{
		// Each point is computed from the fixed start, so rounding does not build up. From 0 to
		// 100 in four steps gives 25, 50, 75 and 100. The cast avoids integer division, which
		// would give 0 for every step but the last.
		const FVector2D Next = From + (ScreenPosition - From) * ((double)Step / Count);
		App.ProcessMouseMoveEvent(MakeHeldMoveEvent(Next, Last));
		Last = Next;
	}
	Frame();
	return true;
}

bool FSlateTestDriver::Drop()
{
	FSlateApplication& App = FSlateApplication::Get();
	const FKey Button = DragButton.IsValid() ? DragButton : EKeys::LeftMouseButton;
	// Releases wherever the last move left the cursor, which decides the drop target.
	const bool bHandled = App.ProcessMouseButtonUpEvent(MakeMouseEvent(App.GetCursorPos(), Button));
	DragButton = FKey();
	Frame();
	return bHandled;
}

bool FSlateTestDriver::DragAndDrop(const TSharedPtr<SWidget>& Source, const TSharedPtr<SWidget>& Target, FKey Button)
{
	if (!BeginDrag(Source, Button))
	{
		return false;
	}
	if (!DragOver(Target))
	{
		// DragOver fails only before its first move, so this releases the button near the source
		// and keeps the drag from leaking into later input.
		Drop();
		return false;
	}
	return Drop();
}
