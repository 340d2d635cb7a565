#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "Widgets/SWidget.h"
#include "Widgets/SWindow.h"
#include "Layout/WidgetPath.h"
#include "Framework/Application/IMenu.h"
#include "Fonts/FontMeasure.h"
#include "Framework/Application/IInputProcessor.h"

class FSlateNotificationManager;

DECLARE_MULTICAST_DELEGATE_OneParam(FSlateTickEvent, float)
DECLARE_DELEGATE_OneParam(FModalWindowHandler, const TSharedRef<SWindow>&)

// The one Slate application: its windows (top-level, modal, menus, tool tips) on a virtual desktop, keyboard
// focus, mouse capture, input routing and the frame tick. Commandlets run without it (IsInitialized is false).
class FSlateApplication
{
public:
	static FSlateApplication& Get();
	static bool IsInitialized();
	static TSharedRef<FSlateApplication> Create();
	static void Shutdown(bool bShutdownPlatform = true);

	~FSlateApplication();

	// Windows.
	TSharedRef<SWindow> AddWindow(TSharedRef<SWindow> InSlateWindow, const bool bShowImmediately = true);
	TSharedRef<SWindow> AddWindowAsNativeChild(TSharedRef<SWindow> InSlateWindow, TSharedRef<SWindow> InParentWindow, const bool bShowImmediately = true);
	// Shows the window modally and returns when it has been closed. With nothing to answer it (no host
	// window and no test handler) the window is closed at once and a warning is logged.
	void AddModalWindow(TSharedRef<SWindow> InSlateWindow, const TSharedPtr<const SWidget> InParentWidget, bool bSlowTaskWindow = false);
	void RequestDestroyWindow(TSharedRef<SWindow> WindowToDestroy);
	void DestroyWindowImmediately(TSharedRef<SWindow> WindowToDestroy);
	TArray<TSharedRef<SWindow>> GetInteractiveTopLevelWindows();
	const TArray<TSharedRef<SWindow>>& GetTopLevelWindows() const { return Windows; }
	TSharedPtr<SWindow> GetActiveTopLevelWindow() const;
	TSharedPtr<SWindow> GetActiveModalWindow() const;
	TSharedPtr<SWindow> FindWidgetWindow(TSharedRef<const SWidget> InWidget) const;
	TSharedPtr<SWindow> FindWidgetWindow(TSharedRef<const SWidget> InWidget, FWidgetPath& OutWidgetPath) const;
	bool FindPathToWidget(TSharedRef<const SWidget> InWidget, FWidgetPath& OutWidgetPath, EVisibility VisibilityFilter = EVisibility::Visible);
	FSlateRect GetPreferredWorkArea() const;
	FVector2D CalculatePopupWindowPosition(const FSlateRect& InAnchor, const FVector2D& InSize, bool bAutoAdjustForDPIScale = true,
		const FVector2D& InProposedPlacement = FVector2D(0.0, 0.0), const EOrientation Orientation = Orient_Vertical) const;

	// Focus and capture.
	bool SetKeyboardFocus(const TSharedPtr<SWidget>& OptionalWidgetToFocus, EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly);
	bool SetUserFocus(uint32 InUserIndex, const TSharedPtr<SWidget>& WidgetToFocus, EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly);
	void SetAllUserFocus(const TSharedPtr<SWidget>& WidgetToFocus, EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly);
	void ClearKeyboardFocus(EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly);
	void ClearUserFocus(uint32 InUserIndex, EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly) { ClearKeyboardFocus(ReasonFocusIsChanging); }
	void ClearAllUserFocus(EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly) { ClearKeyboardFocus(ReasonFocusIsChanging); }
	TSharedPtr<SWidget> GetKeyboardFocusedWidget() const { return FocusedWidget.Pin(); }
	TSharedPtr<SWidget> GetUserFocusedWidget(uint32 UserIndex) const { return FocusedWidget.Pin(); }
	bool HasFocusedDescendants(const TSharedRef<const SWidget>& Widget) const;
	TSharedPtr<SWidget> GetMouseCaptor() const { return MouseCaptor.Pin(); }
	bool HasAnyMouseCaptor() const { return MouseCaptor.IsValid(); }
	void ReleaseAllPointerCapture();
	void ReleaseMouseCapture() { ReleaseAllPointerCapture(); }
	bool IsWidgetDirectlyHovered(const SWidget& Widget) const;

	// Menus and tool tips.
	TSharedPtr<IMenu> PushMenu(const TSharedRef<SWidget>& InParentWidget, const FWidgetPath& InOwnerPath, const TSharedRef<SWidget>& InContent,
		const FVector2D& SummonLocation, const FPopupTransitionEffect& TransitionEffect, const bool bFocusImmediately = true,
		const FVector2D& SummonLocationSize = FVector2D(0.0, 0.0), TOptional<int32> Method = TOptional<int32>(), const bool bIsCollapsedByParent = true);
	TSharedPtr<IMenu> PushMenu(const TSharedPtr<IMenu>& InParentMenu, const TSharedRef<SWidget>& InContent, const FVector2D& SummonLocation,
		const FPopupTransitionEffect& TransitionEffect, const bool bFocusImmediately = true, const FVector2D& SummonLocationSize = FVector2D(0.0, 0.0),
		const bool bIsCollapsedByParent = true);
	void DismissAllMenus();
	void DismissMenu(const TSharedPtr<IMenu>& InFromMenu);
	void DismissMenuByWidget(const TSharedRef<SWidget>& InWidgetInMenu);
	bool AnyMenusVisible() const { return Menus.Num() > 0; }
	TSharedPtr<IMenu> FindMenuInWidgetPath(const FWidgetPath& InWidgetPath) const;
	const TArray<TSharedRef<IMenu>>& GetOpenMenus() const { return Menus; }
	void CloseToolTip();
	void SpawnToolTip(const TSharedRef<IToolTip>& InToolTip, const FVector2D& InSpawnLocation);
	TSharedPtr<IToolTip> GetOpenToolTip() const { return ActiveToolTip; }
	TSharedPtr<SWindow> GetToolTipWindow() const { return ToolTipWindow; }

	// Input, as the platform (or the test driver) delivers it. Each returns whether a widget handled it.
	bool ProcessMouseButtonDownEvent(const TSharedPtr<void>& PlatformWindow, const FPointerEvent& InMouseEvent);
	bool ProcessMouseButtonUpEvent(const FPointerEvent& InMouseEvent);
	bool ProcessMouseButtonDoubleClickEvent(const TSharedPtr<void>& PlatformWindow, const FPointerEvent& InMouseEvent);
	bool ProcessMouseMoveEvent(const FPointerEvent& InMouseEvent, bool bIsSynthetic = false);
	bool ProcessMouseWheelOrGestureEvent(const FPointerEvent& InWheelEvent, const FPointerEvent* InGestureEvent = nullptr);
	bool ProcessKeyDownEvent(const FKeyEvent& InKeyEvent);
	bool ProcessKeyUpEvent(const FKeyEvent& InKeyEvent);
	bool ProcessKeyCharEvent(const FCharacterEvent& InCharacterEvent);
	// Processors see key events first, in registration order (or at the given index); false when already registered.
	bool RegisterInputPreProcessor(TSharedPtr<IInputProcessor> InputProcessor, const int32 Index = INDEX_NONE);
	void UnregisterInputPreProcessor(TSharedPtr<IInputProcessor> InputProcessor);
	FVector2D GetCursorPos() const { return CursorPosition; }
	void SetCursorPos(const FVector2D& MouseCoordinate) { CursorPosition = MouseCoordinate; }
	FModifierKeysState GetModifierKeys() const { return ModifierKeys; }
	void SetModifierKeys(const FModifierKeysState& InState) { ModifierKeys = InState; }
	TSet<FKey> GetPressedMouseButtons() const { return PressedMouseButtons; }
	FWidgetPath LocateWindowUnderMouse(FVector2D ScreenspaceMouseCoordinate, const TArray<TSharedRef<SWindow>>& Windows, bool bIgnoreEnabledStatus = false);
	FWidgetPath LocateWidgetUnderMouse(FVector2D ScreenspaceMouseCoordinate) { return LocateWindowUnderMouse(ScreenspaceMouseCoordinate, Windows); }

	// Time, drag and drop, scale.
	void Tick(float DeltaTime = -1.0f);
	double GetCurrentTime() const { return CurrentTime; }
	float GetDeltaTime() const { return DeltaTime; }
	double GetLastUserInteractionTime() const { return LastUserInteractionTime; }
	bool IsDragDropping() const { return DragDropContent.IsValid(); }
	TSharedPtr<FDragDropOperation> GetDragDroppingContent() const { return DragDropContent; }
	// Ends the drag without a drop: widgets it entered get OnDragLeave and the operation OnDrop(false).
	void CancelDragDrop();
	// How far (Slate units) the pointer must move while a DetectDrag button is held before OnDragDetected.
	float GetDragTriggerDistance() const { return DragTriggerDistance; }
	void SetDragTriggerDistance(float ScreenPixels) { DragTriggerDistance = ScreenPixels; }
	float GetApplicationScale() const { return ApplicationScale; }
	void SetApplicationScale(float InScale) { ApplicationScale = InScale; }
	FSlateTickEvent& OnPreTick() { return PreTickEvent; }
	FSlateTickEvent& OnPostTick() { return PostTickEvent; }
	TSharedPtr<FSlateRenderer> GetRenderer() const { return Renderer; }
	bool IsActive() const { return true; }
	bool IsRenderingOffScreen() const { return true; }
	bool IsNormalExecution() const { return true; }
	void SetAllowTooltips(bool bCanShow) { bAllowToolTips = bCanShow; }
	bool GetAllowTooltips() const { return bAllowToolTips; }

	// Lays out every visible window (desired sizes, arrangement, widget ticks) without drawing.
	void LayoutWindows();
	// Where the stand-in's desktop is (the area the host shows); menus and centred windows are placed in it.
	void SetDesktopRect(const FSlateRect& InRect) { DesktopRect = InRect; }
	FSlateRect GetDesktopRect() const { return DesktopRect; }
	void SetModalWindowHandler(const FModalWindowHandler& InHandler) { ModalWindowHandler = InHandler; }
	const FModalWindowHandler& GetModalWindowHandler() const { return ModalWindowHandler; }
	// Set by the windowed host: runs one frame (events, tick, present) while a modal window waits.
	void SetModalFramePump(TFunction<bool()> InPump) { ModalFramePump = InPump; }
	// Delivers the platform's pending input to the widgets; headless there is none, and it does nothing.
	void PumpMessages();
	// Set by the windowed host: drains its window's pending events.
	void SetMessagePump(TFunction<void()> InPump) { MessagePump = InPump; }
	// Whether a window added now is shown to anyone. The host turns it off when it runs without a window: a
	// dialog is then shown nowhere and must not be waited on. Tests drive windows, so it is on by default.
	bool CanDisplayWindows() const { return bCanDisplayWindows; }
	void SetCanDisplayWindows(bool bInCanDisplayWindows) { bCanDisplayWindows = bInCanDisplayWindows; }
	static void SetTestingInitialized(bool bInInitialized);

private:
	friend struct FSlateApplicationTestAccess;

	FSlateApplication();

	void RouteMouseToPath(const FWidgetPath& Path, const FPointerEvent& Event, TFunction<FReply(SWidget&, const FGeometry&)> Handler, FReply& OutReply, TSharedPtr<SWidget>& OutHandler);
	bool ProcessReply(const FReply& Reply, const TSharedPtr<SWidget>& Handler, const FPointerEvent* MouseEvent);
	void UpdateHover(const FWidgetPath& Path, const FPointerEvent& Event);
	void UpdateToolTip(const FWidgetPath& Path);
	void DismissMenusNotUnder(const FWidgetPath& Path);
	void PlaceWindow(const TSharedRef<SWindow>& Window);
	void DestroyPendingWindows();
	void NoteUserInteraction();
	FWidgetPath BuildPathFromWidget(const TSharedRef<SWidget>& Widget) const;
	bool RouteKeyAlongFocusPath(TFunction<FReply(SWidget&, const FGeometry&)> Handler);
	// The modal window, or the dialog window that holds keyboard focus: the window that Escape and Enter speak to.
	TSharedPtr<SWindow> FindDialogWindowForKeys() const;
	// Escape and Enter that no widget handled: Escape closes the dialog, Enter presses its default widget.
	bool ProcessDialogKey(const FKeyEvent& InKeyEvent);
	bool DetectDragOnMove(const FPointerEvent& InMouseEvent);
	void StartDragDrop(const TSharedRef<FDragDropOperation>& Operation, const FPointerEvent& InMouseEvent);
	bool RouteDragMove(const FWidgetPath& Path, const FPointerEvent& InMouseEvent);
	bool RouteDrop(const FPointerEvent& InMouseEvent);
	void UpdateDragHover(const FWidgetPath& Path, const FDragDropEvent& DragDropEvent);
	void LeaveDragHover(const FDragDropEvent& DragDropEvent);

	TArray<TSharedRef<SWindow>> Windows;
	TArray<TSharedRef<SWindow>> WindowDestroyQueue;
	TArray<TSharedRef<IMenu>> Menus;
	TWeakPtr<SWidget> FocusedWidget;
	TWeakPtr<SWidget> MouseCaptor;
	TArray<TWeakPtr<SWidget>> HoveredWidgets;
	TSharedPtr<IToolTip> ActiveToolTip;
	TSharedPtr<SWindow> ToolTipWindow;
	TWeakPtr<SWidget> ToolTipOwner;
	TWeakPtr<SWidget> ToolTipCandidate;
	double ToolTipCandidateSince = 0.0;
	TSharedPtr<FDragDropOperation> DragDropContent;
	// The widget that asked for drag detection with its button and where the button went down.
	TWeakPtr<SWidget> DragDetectWidget;
	FKey DragDetectButton;
	FVector2D DragDetectStart = FVector2D(0.0, 0.0);
	float DragTriggerDistance = 5.0f;
	// Widgets that got OnDragEnter and not yet OnDragLeave, outermost first.
	TArray<TWeakPtr<SWidget>> DragHoveredWidgets;
	TSharedPtr<FSlateRenderer> Renderer;
	FVector2D CursorPosition = FVector2D(0.0, 0.0);
	FModifierKeysState ModifierKeys;
	TSet<FKey> PressedMouseButtons;
	FSlateRect DesktopRect = FSlateRect(0.0f, 0.0f, 1280.0f, 800.0f);
	double CurrentTime = 0.0;
	double LastTickTime = 0.0;
	float DeltaTime = 0.0f;
	double LastUserInteractionTime = 0.0;
	float ApplicationScale = 1.0f;
	bool bAllowToolTips = true;
	bool bCanDisplayWindows = true;
	int32 ModalDepth = 0;
	bool bShuttingDown = false;
	FSlateTickEvent PreTickEvent;
	FSlateTickEvent PostTickEvent;
	FModalWindowHandler ModalWindowHandler;
	TArray<TSharedPtr<IInputProcessor>> InputPreProcessors;
	TFunction<bool()> ModalFramePump;
	TFunction<void()> MessagePump;
};
