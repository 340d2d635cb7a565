#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "InputCoreTypes.h"
#include "Input/Events.h"

class SWidget;
class SWindow;
class SNotificationItem;

// Drives the Slate application in tests: finds widgets by type, tag (FTagMetaData or the Tag argument) or
// text, delivers real input events at their on-screen position (click, double-click, right-click, typing,
// keys, wheel), answers modal windows, closes windows by their title bar, reads notifications and paints
// to PNG. Every action is followed by one application frame, as a real click would be.
class FSlateTestDriver
{
public:
	// Creates the Slate application when there is none; the destructor shuts down the one it created.
	FSlateTestDriver();
	~FSlateTestDriver();
	FSlateTestDriver(const FSlateTestDriver&) = delete;
	FSlateTestDriver& operator=(const FSlateTestDriver&) = delete;

	// Opens an ordinary window holding the content, with the client size, at the desktop's top-left.
	TSharedRef<SWindow> OpenWindow(const TSharedRef<SWidget>& Content, const FVector2D& ClientSize, const FText& Title = FText::FromString(TEXT("Test")));
	// Runs application frames; with a frozen clock each frame moves it by FrameSeconds.
	void Frame(int32 Count = 1, double FrameSeconds = 1.0 / 60.0);

	// Widgets of every open window (menus and tool tip included), depth first in window order.
	TArray<TSharedRef<SWidget>> GetAllWidgets() const;
	TSharedPtr<SWidget> FindByTag(FName Tag) const;
	TSharedPtr<SWidget> FindByType(FName TypeName, int32 Occurrence = 0) const;
	TArray<TSharedRef<SWidget>> FindAllByType(FName TypeName) const;
	// The first widget whose own text (text block, editable text, button label) equals the text.
	TSharedPtr<SWidget> FindByText(const FString& Text) const;
	template <typename WidgetType>
	TSharedPtr<WidgetType> FindByTag(FName Tag) const { return StaticCastSharedPtr<WidgetType>(FindByTag(Tag)); }
	template <typename WidgetType>
	TSharedPtr<WidgetType> FindByType(FName TypeName, int32 Occurrence = 0) const { return StaticCastSharedPtr<WidgetType>(FindByType(TypeName, Occurrence)); }
	static FString GetWidgetText(const TSharedRef<SWidget>& Widget);

	// Pointer input at the centre of the widget (or an offset from its top-left, in Slate units). Each
	// returns false, with a log line, when the widget is not on screen or another widget is on top of it.
	bool Click(const TSharedPtr<SWidget>& Widget, FKey Button = EKeys::LeftMouseButton);
	bool RightClick(const TSharedPtr<SWidget>& Widget) { return Click(Widget, EKeys::RightMouseButton); }
	bool DoubleClick(const TSharedPtr<SWidget>& Widget);
	bool MoveMouseTo(const TSharedPtr<SWidget>& Widget);
	bool Scroll(const TSharedPtr<SWidget>& Widget, float WheelDelta);
	bool ClickAt(const FVector2D& ScreenPosition, FKey Button = EKeys::LeftMouseButton);
	// Hovers the widget long enough for its tool tip to open.
	bool HoverForToolTip(const TSharedPtr<SWidget>& Widget);

	// Drag and drop through the application. BeginDrag presses the button on the source and moves just past
	// the drag threshold (true when a drag started); DragOver and DragTo move with the button held, one move
	// event per step; Drop releases the button where the pointer is and returns whether a widget handled the
	// drop. DragAndDrop does all of it.
	bool BeginDrag(const TSharedPtr<SWidget>& Source, FKey Button = EKeys::LeftMouseButton);
	bool DragOver(const TSharedPtr<SWidget>& Target, int32 Steps = 4);
	bool DragTo(const FVector2D& ScreenPosition, int32 Steps = 4);
	bool Drop();
	bool DragAndDrop(const TSharedPtr<SWidget>& Source, const TSharedPtr<SWidget>& Target, FKey Button = EKeys::LeftMouseButton);
	// Moves the pointer to the place and presses the button there without releasing it, for drags that widgets
	// handle themselves (a scroll bar's thumb): DragTo moves on with the button held, Drop releases it.
	bool PressAt(const FVector2D& ScreenPosition, FKey Button = EKeys::LeftMouseButton);

	// Keyboard input to the focused widget.
	void TypeText(const FString& Text);
	bool PressKey(FKey Key, const FModifierKeysState& Modifiers = FModifierKeysState());
	void Focus(const TSharedPtr<SWidget>& Widget);

	// Windows.
	TArray<TSharedRef<SWindow>> GetWindows() const;
	TSharedPtr<SWindow> FindWindowByTitle(const FString& Title) const;
	// Clicks the close button of the window's title bar.
	bool CloseWindowByTitleBar(const TSharedRef<SWindow>& Window);
	// Answers each modal window as it opens (the handler clicks its buttons through this driver).
	void SetModalWindowHandler(TFunction<void(const TSharedRef<SWindow>&)> Handler);

	// Notifications shown now, oldest first.
	TArray<TSharedRef<SNotificationItem>> GetNotifications() const;

	// Paints a window, or the whole desktop, to a PNG file.
	bool PaintWindowToPng(const TSharedRef<SWindow>& Window, const FString& PngPath);
	bool PaintDesktopToPng(const FString& PngPath);

private:
	bool PointerAt(const TSharedPtr<SWidget>& Widget, FVector2D& OutPosition);
	bool bCreatedApplication = false;
	FKey DragButton;
};
