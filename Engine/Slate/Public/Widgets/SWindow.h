/*
 * Models a desktop window as the root of a widget tree, holding its position, size, title and life
 * cycle. Construct takes the declared arguments, after which content goes in through SetContent
 * and further layers through AddOverlaySlot. The window type decides whether there is a title bar
 * and whether input is accepted. Parent windows own their children through ChildWindows, while the
 * link back is weak. Closing has separate steps: a request, the destruction itself and a
 * notification from the application.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/SOverlay.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateTypes.h"

// SWindow is declared ahead of its definition because the delegate signatures below already name
// it.
class SWindow;
class SButton;

// The first two delegates hold one handler each, while the multicast event can hold many
// listeners.
DECLARE_DELEGATE_OneParam(FOnWindowClosed, const TSharedRef<SWindow>&)
DECLARE_DELEGATE_OneParam(FRequestDestroyWindowOverride, const TSharedRef<SWindow>&)
DECLARE_MULTICAST_DELEGATE_OneParam(FOnWindowClosedEvent, const TSharedRef<SWindow>&)

enum class EWindowType : uint8
{
	Normal,
	Menu,
	ToolTip,
	Notification,
	CursorDecorator,
	GameWindow
};

enum class EAutoCenter : uint8
{
	None,
	PrimaryWorkArea,
	PreferredWorkArea
};

// The rule is separate from the window type, and a declaration that does not set it gets
// UserSized.
enum class ESizingRule : uint8
{
	FixedSize,
	Autosized,
	UserSized
};

enum class EWindowActivationPolicy : uint8
{
	Never,
	Always,
	FirstShown
};

// A top-level window on the stand-in's desktop. A normal window draws a title bar with its title and a
// close button above its client area; menus, tool tips and notifications are borderless and size themselves
// to their content.
class SWindow : public SCompoundWidget
{
public:
	// The defaults describe an ordinary window: visible title bar, close button, user sizing and
	// focus when first shown. The four size limits start unset, which is different from a limit of
	// 0.
	SLATE_BEGIN_ARGS(SWindow)
		: _Type(EWindowType::Normal), _Style(nullptr), _Title(), _bDragAnywhere(false), _AutoCenter(EAutoCenter::PreferredWorkArea),
		  _ScreenPosition(FVector2D(0.0, 0.0)), _ClientSize(FVector2D(0.0, 0.0)), _SupportsTransparency(false), _InitialOpacity(1.0f),
		  _IsInitiallyMaximized(false), _IsInitiallyMinimized(false), _SizingRule(ESizingRule::UserSized), _IsPopupWindow(false), _IsTopmostWindow(false),
		  _FocusWhenFirstShown(true), _ActivationPolicy(EWindowActivationPolicy::Always), _UseOSWindowBorder(false), _HasCloseButton(true),
		  _SupportsMaximize(true), _SupportsMinimize(true), _ShouldPreserveAspectRatio(false), _MinWidth(), _MinHeight(), _MaxWidth(), _MaxHeight(),
		  _CreateTitleBar(true), _SaneWindowPlacement(true), _LayoutBorder(FMargin(5.0f, 5.0f, 5.0f, 5.0f)), _UserResizeBorder(FMargin(5.0f, 5.0f, 5.0f, 5.0f))
		{
		}
		SLATE_ARGUMENT(EWindowType, Type)
		SLATE_STYLE_ARGUMENT(FWindowStyle, Style)
		SLATE_ATTRIBUTE(FText, Title)
		SLATE_ARGUMENT(bool, bDragAnywhere)
		SLATE_ARGUMENT(EAutoCenter, AutoCenter)
		SLATE_ARGUMENT(FVector2D, ScreenPosition)
		SLATE_ARGUMENT(FVector2D, ClientSize)
		SLATE_ARGUMENT(bool, SupportsTransparency)
		SLATE_ARGUMENT(float, InitialOpacity)
		SLATE_ARGUMENT(bool, IsInitiallyMaximized)
		SLATE_ARGUMENT(bool, IsInitiallyMinimized)
		SLATE_ARGUMENT(ESizingRule, SizingRule)
		SLATE_ARGUMENT(bool, IsPopupWindow)
		SLATE_ARGUMENT(bool, IsTopmostWindow)
		SLATE_ARGUMENT(bool, FocusWhenFirstShown)
		SLATE_ARGUMENT(EWindowActivationPolicy, ActivationPolicy)
		SLATE_ARGUMENT(bool, UseOSWindowBorder)
		SLATE_ARGUMENT(bool, HasCloseButton)
		SLATE_ARGUMENT(bool, SupportsMaximize)
		SLATE_ARGUMENT(bool, SupportsMinimize)
		SLATE_ARGUMENT(bool, ShouldPreserveAspectRatio)
		SLATE_ARGUMENT(TOptional<float>, MinWidth)
		SLATE_ARGUMENT(TOptional<float>, MinHeight)
		SLATE_ARGUMENT(TOptional<float>, MaxWidth)
		SLATE_ARGUMENT(TOptional<float>, MaxHeight)
		SLATE_ARGUMENT(bool, CreateTitleBar)
		SLATE_ARGUMENT(bool, SaneWindowPlacement)
		SLATE_ARGUMENT(FMargin, LayoutBorder)
		SLATE_ARGUMENT(FMargin, UserResizeBorder)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	static constexpr float TitleBarHeight = 32.0f;

	SWindow();
	~SWindow() override;
	void Construct(const FArguments& InArgs);

	void SetContent(TSharedRef<SWidget> InContent);
	TSharedRef<const SWidget> GetContent() const;
	// The non-const overload hands out a mutable widget, while a const window gives only const
	// access to its content.
	TSharedRef<SWidget> GetContent();
	// Constant, so callers need no fallback for a window without an overlay.
	bool HasOverlay() const { return true; }
	// The arguments belong to the overlay's slot type, so padding, alignment and order are set as
	// for SOverlay::AddSlot.
	SOverlay::FScopedWidgetSlotArguments AddOverlaySlot(int32 ZOrder = INDEX_NONE);
	// Identifies the layer by its widget, so callers must keep the reference they put into the
	// slot.
	void RemoveOverlaySlot(const TSharedRef<SWidget>& InContent);

	FText GetTitle() const { return Title.Get(); }
	void SetTitle(const TAttribute<FText>& InTitle) { Title = InTitle; }
	// Hides SWidget::GetType, which returns the widget's class name: called on an SWindow this
	// gives the window type, but through an SWidget reference it gives the name.
	EWindowType GetType() const { return Type; }
	bool IsRegularWindow() const { return Type == EWindowType::Normal; }
	// Both conditions must hold: a Menu window has no title bar even with bCreateTitleBar left at
	// true.
	bool HasTitleBar() const { return bCreateTitleBar && Type == EWindowType::Normal; }
	bool HasMaximizeBox() const { return bHasMaximizeButton; }
	bool HasMinimizeBox() const { return bHasMinimizeButton; }
	ESizingRule GetSizingRule() const { return SizingRule; }
	EAutoCenter GetAutoCenterRule() const { return AutoCenterRule; }

	// Position and size on the desktop, in pixels. The client area excludes the title bar.
	FVector2D GetPositionInScreen() const { return ScreenPosition; }
	// Whole-window size, as opposed to GetClientSizeInScreen, which leaves out the title bar; do
	// not use one for the other when sizing a window.
	FVector2D GetSizeInScreen() const;
	FVector2D GetClientSizeInScreen() const;
	FVector2D GetDesiredSizeDesktopPixels() const;
	// Screen geometry is relative to the desktop and window geometry to the window itself, so
	// points from one must not be tested against the other.
	FGeometry GetWindowGeometryInScreen() const;
	FGeometry GetWindowGeometryInWindow() const;
	FSlateRect GetRectInScreen() const;
	// Changes only the stored position; the client size stays as it is, unlike with ReshapeWindow.
	void MoveWindowTo(FVector2D NewPosition) { ScreenPosition = NewPosition; }
	void ReshapeWindow(FVector2D NewPosition, FVector2D NewSize);
	// Takes the client size, so the title bar is not part of the value passed in.
	void Resize(FVector2D NewClientSize);
	void SetSizingRule(ESizingRule InSizingRule) { SizingRule = InSizingRule; }

	void ShowWindow();
	void HideWindow();
	bool IsVisible() const { return bIsVisible; }
	// Minimized and maximized states are not tracked: both queries answer false whatever the
	// IsInitially arguments asked for.
	bool IsWindowMinimized() const { return false; }
	bool IsWindowMaximized() const { return false; }
	void BringToFront(bool bForce = false);
	void FlashWindow() {}
	bool IsActive() const;
	bool IsModalWindow() const { return bIsModalWindow; }
	// One-way through the public interface, which offers no call to clear the flag.
	void SetAsModalWindow() { bIsModalWindow = true; }
	bool IsTopmostWindow() const { return bIsTopmostWindow; }
	// Tool tips and cursor decorators are excluded, since they would otherwise sit between the
	// pointer and the window below. A Menu or Notification window returns true.
	bool AcceptsInput() const { return Type != EWindowType::ToolTip && Type != EWindowType::CursorDecorator; }

	// Null for a window without a parent and also once the parent has been destroyed.
	TSharedPtr<SWindow> GetParentWindow() const { return ParentWindowPtr.Pin(); }
	// Sets only the child's side of the link; the parent's ChildWindows array is not touched by
	// this call.
	void SetParentWindow(const TSharedPtr<SWindow>& InParent) { ParentWindowPtr = InParent; }
	const TArray<TSharedRef<SWindow>>& GetChildWindows() const { return ChildWindows; }
	void AddChildWindow(const TSharedRef<SWindow>& ChildWindow);
	void RemoveChildWindow(const TSharedRef<SWindow>& ChildWindow);

	void RequestDestroyWindow();
	void DestroyWindowImmediately();
	// Holds one handler: setting another replaces the first. Use GetOnWindowClosedEvent to add a
	// listener beside it.
	void SetOnWindowClosed(const FOnWindowClosed& InDelegate) { OnWindowClosed = InDelegate; }
	// Returned by reference so that listeners are added to the window's own event; a copy would
	// collect them without ever being fired by this window.
	FOnWindowClosedEvent& GetOnWindowClosedEvent() { return WindowClosedEvent; }
	void SetRequestDestroyWindowOverride(const FRequestDestroyWindowOverride& InDelegate) { RequestDestroyWindowOverride = InDelegate; }
	void SetWidgetToFocusOnActivate(TSharedPtr<SWidget> InWidget) { WidgetToFocusOnActivate = InWidget; }
	// Null when nothing was set or when the widget has gone in the meantime, so callers need a
	// fallback.
	TSharedPtr<SWidget> GetWidgetToFocusOnActivate() const { return WidgetToFocusOnActivate.Pin(); }
	// Always set: its OS handle is the host's SDL window while this window is the one the host shows, else null.
	TSharedPtr<class FGenericWindow> GetNativeWindow() const;
	bool IsDestroyRequested() const { return bDestroyRequested; }

	// The title bar's close button: clicking it asks the application to destroy the window.
	TSharedPtr<SButton> GetCloseButton() const { return CloseButton; }

	// Called by the application as it destroys the window.
	void NotifyWindowBeingDestroyed();

	// Lets the window itself hold the focus, even when none of its content can.
	bool SupportsKeyboardFocus() const override { return true; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	TSharedRef<SWidget> MakeTitleBar();
	FReply OnCloseButtonClicked();

	TAttribute<FText> Title;
	EWindowType Type = EWindowType::Normal;
	EAutoCenter AutoCenterRule = EAutoCenter::PreferredWorkArea;
	ESizingRule SizingRule = ESizingRule::UserSized;
	// Desktop coordinates in pixels, starting at the origin (0, 0).
	FVector2D ScreenPosition = FVector2D(0.0, 0.0);
	FVector2D ClientSize = FVector2D(0.0, 0.0);
	bool bCreateTitleBar = true;
	bool bHasCloseButton = true;
	bool bHasMaximizeButton = true;
	bool bHasMinimizeButton = true;
	// A new window starts hidden, so constructing one and showing it are separate steps.
	bool bIsVisible = false;
	bool bIsModalWindow = false;
	bool bIsTopmostWindow = false;
	// Kept apart from bClosedNotified, since asking for destruction and reporting the close are
	// different moments.
	bool bDestroyRequested = false;
	bool bClosedNotified = false;
	TSharedPtr<SOverlay> WindowOverlay;
	TSharedPtr<class SBox> ContentBox;
	TSharedPtr<SButton> CloseButton;
	TWeakPtr<SWindow> ParentWindowPtr;
	// These strong references keep child windows alive for as long as they are listed, which is
	// why ParentWindowPtr has to be weak.
	TArray<TSharedRef<SWindow>> ChildWindows;
	// Weak, so remembering a focus target does not keep a removed widget alive.
	TWeakPtr<SWidget> WidgetToFocusOnActivate;
	FOnWindowClosed OnWindowClosed;
	FOnWindowClosedEvent WindowClosedEvent;
	FRequestDestroyWindowOverride RequestDestroyWindowOverride;
	// Mutable so that the const GetNativeWindow can assign it.
	mutable TSharedPtr<class FGenericWindow> NativeWindow;
};
