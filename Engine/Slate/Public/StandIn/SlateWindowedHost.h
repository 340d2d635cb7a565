#pragma once

#include "CoreMinimal.h"
#include "Layout/SlateRect.h"
#include "Math/Vector2D.h"

class SWindow;
class SVerticalBox;
class SWidget;

// The host's windowed mode (-window): the main Slate window shown in a real SDL2 window, its frames
// presented and the mouse and keyboard fed back to the Slate application.
namespace UE::StandIn::Slate
{
	// Where the host's window stands on the screen: its position and outer size (title bar included), in screen
	// pixels, and whether it is maximized. The size of a maximized window is the one it takes when restored.
	struct FHostWindowPlacement
	{
		FVector2D Position = FVector2D(0.0, 0.0);
		FVector2D Size = FVector2D(0.0, 0.0);
		bool bMaximized = false;
	};

	// The usable area (the screen less the desktop's panels and docks) of the display that holds the point, or of
	// the first display when none does, in screen pixels. False, with the reason, when no display can be opened.
	bool GetHostDisplayWorkArea(const FVector2D& Point, FSlateRect& OutWorkArea, FString& OutError);

	// Opens the SDL2 window for the main window and adds a frame hook that, every frame, delivers the SDL
	// events to the Slate application and presents the painted desktop (the main window with its menus,
	// dialogs and tool tips). The Slate application must exist. The window takes the main window's size, centred
	// on the screen, or the given placement (whose size the main window should already have). False, with the
	// reason, when no display can be opened.
	bool OpenHostWindow(const TSharedRef<SWindow>& MainWindow, FString& OutError, const FHostWindowPlacement* Placement = nullptr);
	// The host window's placement now; false without a window.
	bool GetHostWindowPlacement(FHostWindowPlacement& OutPlacement);
	bool IsHostWindowOpen();
	// True once the user closed the SDL window; the host then ends its loop.
	bool IsHostWindowCloseRequested();
	// The host has seen the close request and quits: the request is taken, so that a question asked while it quits
	// (a module's, as it shuts down) is shown and waits for its answer as any other does. Closing the window again
	// while one shows closes that question.
	void TakeHostWindowCloseRequest();
	// When the host window last changed: input delivered to it or a new picture shown in it (platform seconds; 0
	// without a window). A loop whose window has long been still can slow down, as the editor does when idle.
	double GetHostWindowLastActivityTime();
	// Waits until the host window has input to deliver or the seconds have passed; returns at once without a window.
	void WaitForHostWindowEvents(double Seconds);
	// Delivers pending SDL events to the Slate application (FSlateApplication::PumpMessages calls it).
	void PumpHostEvents();
	// Delivers pending SDL events and presents one frame (the frame hook calls it; tests may too).
	void PumpHostWindow();
	void CloseHostWindow();
	// Closes the host window and the connection to the display, for a display that is about to go away (a test's
	// X server): a later window connects to whatever display is current then.
	void DisconnectHostDisplay();
	// What the SDL window presents now (rows from the top, opaque); false without a window.
	bool ReadHostWindowPixels(TArray<FColor>& OutPixels, int32& OutWidth, int32& OutHeight);
	// The SDL window while the host shows this Slate window in it; null for any other window and headless.
	void* GetHostOSWindowHandle(const SWindow& Window);

	// The host's whole windowed run: opens the window, runs UE::StandIn::RunFrame about 60 times a second
	// until the window is closed, then closes it. Returns the process exit code (1 when no display).
	int32 RunWindowed(const TSharedRef<SWindow>& MainWindow);

	// While the host window is open, FMessageDialog asks in a modal window (headless runs answer as unattended).
	void InstallMessageDialogWindow();
	void RemoveMessageDialogWindow();

	// A plain editor frame: a title, a tool strip, a tab area (tagged "MainFrame.TabArea") that takes the
	// remaining space, and a status bar (tagged "MainFrame.Status") holding the given content, if any. The menu bar
	// and the toolbar, when given, sit between the title and the tab area (tagged "MainFrame.MenuBar" and
	// "MainFrame.ToolBar"). The returned window is not added to the application yet.
	TSharedRef<SWindow> MakeMainFrameWindow(const FText& Title, const FVector2D& ClientSize, TSharedPtr<SVerticalBox>& OutTabArea,
		const TSharedPtr<SWidget>& MenuBar = nullptr, const TSharedPtr<SWidget>& ToolBar = nullptr, const TSharedPtr<SWidget>& StatusBar = nullptr);
}
