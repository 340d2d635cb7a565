/*
 * Shows one Slate window on the desktop through SDL and passes SDL's events on to the Slate
 * application. The window, its renderer and the last picture live in one shared FHostState, which
 * OpenHostWindow fills and CloseHostWindow resets. Opening also hooks PumpHostWindow into the
 * frame loop: it drains SDL's queue through DeliverEvent, then Present records the desktop and
 * paints it if it changed. Closing is only a flag that the running loop checks, so the window is
 * not torn down in the middle of an event. The Testing functions push synthetic events into the
 * same SDL queue, so these act at the next pump.
 */
#include "StandIn/SlateWindowedHost.h"
#include "CairoPainter.h"
#include "Framework/Docking/TabManager.h"
#include "Framework/Application/SlateApplication.h"
#include "Widgets/SWindow.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/SNullWidget.h"
#include "Types/ISlateMetaData.h"
#include "Styling/AppStyle.h"
#include "HAL/PlatformTime.h"
#include "Misc/FrameLoop.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <thread>

DEFINE_LOG_CATEGORY_STATIC(LogSlateWindowed, Log, All);

namespace UE::StandIn::Slate
{
	namespace
	{
		struct FHostState
		{
			SDL_Window* Window = nullptr;
			SDL_Renderer* Renderer = nullptr;
			SDL_Texture* Texture = nullptr;
			int32 TextureWidth = 0;
			int32 TextureHeight = 0;
			// Weak, so the host does not keep the Slate window alive; whoever needs it pins it
			// first and copes with null.
			TWeakPtr<SWindow> MainWindow;
			// INDEX_NONE means no hook is installed, which lets CloseHostWindow run on a host that
			// was only partly opened.
			int32 FrameHookId = INDEX_NONE;
			bool bCloseRequested = false;
			// Kept from the window manager's events: what a maximized window returns to, and whether it is.
			FHostWindowPlacement Placement;
			// What the window shows, and what this frame would draw: a frame that draws the same is not drawn.
			FPaintRecording Shown;
			FPaintRecording Frame;
			// The window system lost or resized the window's picture: the next frame is drawn whatever it holds.
			bool bRepaint = true;
			// When the window last had input or showed a new picture (platform seconds).
			double LastActivityTime = 0.0;
			// Counts pictures really presented, not frames run; a skipped frame leaves it alone.
			int32 PaintedFrames = 0;
		};

		// The state is built on first use and lasts for the process. CloseHostWindow assigns a
		// fresh value to it, so references to it stay valid while their contents change.
		FHostState& Host()
		{
			static FHostState State;
			return State;
		}

		// Turns an SDL key code into an engine key. A code with no match, such as a digit, gives
		// an invalid FKey, which DeliverEvent drops; digits still arrive as characters through
		// SDL_TEXTINPUT.
		FKey KeyFromSdl(SDL_Keycode Code)
		{
			switch (Code)
			{
			case SDLK_RETURN: case SDLK_KP_ENTER: return EKeys::Enter;
			case SDLK_ESCAPE: return EKeys::Escape;
			case SDLK_BACKSPACE: return EKeys::BackSpace;
			case SDLK_TAB: return EKeys::Tab;
			case SDLK_BACKQUOTE: return EKeys::Tilde;
			case SDLK_DELETE: return EKeys::Delete;
			case SDLK_LEFT: return EKeys::Left;
			case SDLK_RIGHT: return EKeys::Right;
			case SDLK_UP: return EKeys::Up;
			case SDLK_DOWN: return EKeys::Down;
			case SDLK_HOME: return EKeys::Home;
			case SDLK_END: return EKeys::End;
			case SDLK_PAGEUP: return EKeys::PageUp;
			case SDLK_PAGEDOWN: return EKeys::PageDown;
			case SDLK_SPACE: return EKeys::SpaceBar;
			case SDLK_LSHIFT: return EKeys::LeftShift;
			case SDLK_RSHIFT: return EKeys::RightShift;
			case SDLK_LCTRL: return EKeys::LeftControl;
			case SDLK_RCTRL: return EKeys::RightControl;
			case SDLK_LALT: return EKeys::LeftAlt;
			case SDLK_RALT: return EKeys::RightAlt;
			default: break;
			}
			// SDL's letter codes are consecutive, so the distance from SDLK_a picks the capital:
			// SDLK_c gives 'A' + 2, the key named "C". The result must be spelled like the names
			// in EKeys to compare equal.
			if (Code >= SDLK_a && Code <= SDLK_z)
			{
				const TCHAR Name[2] = {(TCHAR)('A' + (Code - SDLK_a)), 0};
				return FKey(Name);
			}
			// The function keys are consecutive as well: SDLK_F5 is SDLK_F1 + 4, and the added 1
			// makes it "F5".
			if (Code >= SDLK_F1 && Code <= SDLK_F12)
			{
				return FKey(*FString::Printf(TEXT("F%d"), (int32)(Code - SDLK_F1 + 1)));
			}
			return FKey();
		}

		// The flags go in by position, left before right for Shift, Control, Alt and the GUI key,
		// with Caps Lock last. Swapping two would compile and silently mix up the modifiers.
		FModifierKeysState ModifiersFromSdl(Uint16 Mod)
		{
			return FModifierKeysState((Mod & KMOD_LSHIFT) != 0, (Mod & KMOD_RSHIFT) != 0, (Mod & KMOD_LCTRL) != 0, (Mod & KMOD_RCTRL) != 0,
				(Mod & KMOD_LALT) != 0, (Mod & KMOD_RALT) != 0, (Mod & KMOD_LGUI) != 0, (Mod & KMOD_RGUI) != 0, (Mod & KMOD_CAPS) != 0);
		}

		// Buttons other than right and middle, the side buttons among them, come out as the left
		// button.
		FKey ButtonFromSdl(Uint8 Button)
		{
			return Button == SDL_BUTTON_RIGHT ? EKeys::RightMouseButton : Button == SDL_BUTTON_MIDDLE ? EKeys::MiddleMouseButton : EKeys::LeftMouseButton;
		}

		// Builds the Slate event for a place given in window pixels. Slate works in desktop
		// coordinates, so the desktop's corner is added: with a corner at (100, 50), pixel (20,
		// 30) becomes (120, 80). The application's current cursor position serves as the previous
		// one, so build the event just before handing it over. Moves and wheel turns pass an
		// invalid Button, which adds nothing to the pressed set.
		FPointerEvent MouseEvent(int32 X, int32 Y, FKey Button, float Wheel = 0.0f)
		{
			FSlateApplication& App = FSlateApplication::Get();
			const FVector2D Position = App.GetDesktopRect().GetTopLeft() + FVector2D(X, Y);
			TSet<FKey> Pressed = App.GetPressedMouseButtons();
			if (Button.IsValid())
			{
				Pressed.Add(Button);
			}
			return FPointerEvent(Position, App.GetCursorPos(), Pressed, Button, Wheel, ModifiersFromSdl((Uint16)SDL_GetModState()));
		}

		// Routes one SDL event to the matching Slate call or host flag. The activity time is
		// refreshed before the switch, so even an event that the switch ignores counts as
		// activity.
		void DeliverEvent(const SDL_Event& Event)
		{
			FSlateApplication& App = FSlateApplication::Get();
			Host().LastActivityTime = FPlatformTime::Seconds();
			switch (Event.type)
			{
			case SDL_QUIT:
				Host().bCloseRequested = true;
				break;
			case SDL_WINDOWEVENT:
				if (Event.window.event == SDL_WINDOWEVENT_CLOSE)
				{
					Host().bCloseRequested = true;
				}
				else if (Event.window.event == SDL_WINDOWEVENT_MAXIMIZED || Event.window.event == SDL_WINDOWEVENT_RESTORED)
				{
					Host().Placement.bMaximized = Event.window.event == SDL_WINDOWEVENT_MAXIMIZED;
				}
				else if (Event.window.event == SDL_WINDOWEVENT_MOVED && !Host().Placement.bMaximized)
				{
					// Moves of a maximized window are not noted, so Placement keeps the place the
					// window returns to when restored.
					Host().Placement.Position = FVector2D(Event.window.data1, Event.window.data2);
				}
				// A separate test, not part of the chain above, because a size change must both
				// force a repaint and go through the resize handling below.
				if (Event.window.event == SDL_WINDOWEVENT_EXPOSED || Event.window.event == SDL_WINDOWEVENT_SHOWN
					|| Event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
				{
					Host().bRepaint = true;
				}
				if (Event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
				{
					// Placement.bMaximized changes only once the MAXIMIZED event is delivered,
					// while SDL's flag may already be set. Testing both keeps the maximized size
					// from overwriting the one to restore.
					if (!Host().Placement.bMaximized && (SDL_GetWindowFlags(Host().Window) & SDL_WINDOW_MAXIMIZED) == 0)
					{
						Host().Placement.Size = FVector2D(Event.window.data1, Event.window.data2);
					}
					if (TSharedPtr<SWindow> Main = Host().MainWindow.Pin())
					{
						// SDL's size covers the whole frame, but Resize gets the part below
						// Slate's own title bar. A frame 720 high with a title bar of height T
						// thus gives a content height of 720 - T, while the desktop rectangle
						// keeps the full 720.
						const FVector2D Frame(Event.window.data1, Event.window.data2);
						Main->Resize(Main->HasTitleBar() ? FVector2D(Frame.X, Frame.Y - SWindow::TitleBarHeight) : Frame);
						App.SetDesktopRect(FSlateRect(Main->GetPositionInScreen(), Main->GetPositionInScreen() + Frame));
					}
				}
				break;
			case SDL_MOUSEMOTION:
				App.ProcessMouseMoveEvent(MouseEvent(Event.motion.x, Event.motion.y, FKey()));
				break;
			case SDL_MOUSEBUTTONDOWN:
				// SDL counts presses in quick succession, so the third press of a triple click is
				// also sent as a double click.
				if (Event.button.clicks >= 2)
				{
					App.ProcessMouseButtonDoubleClickEvent(nullptr, MouseEvent(Event.button.x, Event.button.y, ButtonFromSdl(Event.button.button)));
				}
				else
				{
					App.ProcessMouseButtonDownEvent(nullptr, MouseEvent(Event.button.x, Event.button.y, ButtonFromSdl(Event.button.button)));
				}
				break;
			case SDL_MOUSEBUTTONUP:
				App.ProcessMouseButtonUpEvent(MouseEvent(Event.button.x, Event.button.y, ButtonFromSdl(Event.button.button)));
				break;
			case SDL_MOUSEWHEEL:
				// The event carries the pointer's place in the window, as SDL saw it when the wheel turned.
				App.ProcessMouseWheelOrGestureEvent(MouseEvent(Event.wheel.mouseX, Event.wheel.mouseY, FKey(), (float)Event.wheel.y), nullptr);
				break;
			case SDL_KEYDOWN:
			case SDL_KEYUP:
			{
				const FKey Key = KeyFromSdl(Event.key.keysym.sym);
				if (Key.IsValid())
				{
					const FKeyEvent KeyEvent(Key, ModifiersFromSdl(Event.key.keysym.mod), 0, Event.key.repeat != 0);
					Event.type == SDL_KEYDOWN ? App.ProcessKeyDownEvent(KeyEvent) : App.ProcessKeyUpEvent(KeyEvent);
				}
				break;
			}
			case SDL_TEXTINPUT:
			{
				const FString Text = UTF8_TO_TCHAR(Event.text.text);
				// One SDL event can carry several characters, for instance from an input method,
				// and Slate takes them one at a time.
				for (const TCHAR Character : Text)
				{
					App.ProcessKeyCharEvent(FCharacterEvent(Character, ModifiersFromSdl((Uint16)SDL_GetModState())));
				}
				break;
			}
			default:
				break;
			}
		}

		// Draws the desktop in steps that depend on their order: record what the widgets would
		// draw, leave if that is already on screen, fit the texture to the size, replay the
		// recording into it and show it. Without a main window or with an empty area it returns
		// before touching SDL.
		void Present()
		{
			FHostState& State = Host();
			TSharedPtr<SWindow> Main = State.MainWindow.Pin();
			if (!Main.IsValid())
			{
				return;
			}
			const FSlateRect Area = FSlateApplication::Get().GetDesktopRect();
			const int32 Width = (int32)Area.GetSize().X, Height = (int32)Area.GetSize().Y;
			if (Width <= 0 || Height <= 0)
			{
				return;
			}
			// An idle editor draws nothing: only a frame whose picture differs from the one shown is painted (its
			// layout and widget ticks still run, so whatever changes is drawn in the frame it changes in).
			RecordDesktop(Area, State.Frame);
			// Without a texture this is false whatever the sizes say, so the first frame after
			// opening creates one, and a failed creation is tried again at the next frame.
			const bool bSameSize = State.Texture && State.TextureWidth == Width && State.TextureHeight == Height;
			if (bSameSize && !State.bRepaint && State.Frame == State.Shown)
			{
				return;
			}
			if (!bSameSize)
			{
				if (State.Texture)
				{
					SDL_DestroyTexture(State.Texture);
				}
				// Streaming access is what allows SDL_LockTexture below; the pixel format has four
				// bytes per pixel.
				State.Texture = SDL_CreateTexture(State.Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, Width, Height);
				State.TextureWidth = Width;
				State.TextureHeight = Height;
			}
			// The desktop is painted straight into the texture's memory (no picture in between, no conversion), and
			// is complete there once the painter goes.
			void* TexturePixels = nullptr;
			int TexturePitch = 0;
			if (!State.Texture || SDL_LockTexture(State.Texture, nullptr, &TexturePixels, &TexturePitch) != 0)
			{
				// Nothing was shown, so Shown, bRepaint and the frame count stay as they are, and
				// a pending repaint is still pending next time.
				UE_LOG(LogSlateWindowed, Warning, TEXT("Could not lock the window's texture: %s"), UTF8_TO_TCHAR(SDL_GetError()));
				return;
			}
			{
				// SDL may pad the rows, so the painter gets the pitch instead of assuming Width *
				// 4. The inner scope ends the painter before SDL_UnlockTexture, after which the
				// pointer must no longer be written through.
				FCairoPainter Painter(static_cast<uint8*>(TexturePixels), Width, Height, TexturePitch, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
				State.Frame.ReplayInto(Painter);
			}
			SDL_UnlockTexture(State.Texture);
			SDL_RenderClear(State.Renderer);
			SDL_RenderCopy(State.Renderer, State.Texture, nullptr, nullptr);
			SDL_RenderPresent(State.Renderer);
			// The recording just drawn becomes the one to compare with, and the old one becomes
			// the buffer for the next RecordDesktop. Swapping avoids copying a whole recording. It
			// must come after ReplayInto, which still reads Frame.
			Swap(State.Shown, State.Frame);
			State.bRepaint = false;
			State.LastActivityTime = FPlatformTime::Seconds();
			++State.PaintedFrames;
		}
	}

	// Finds the area of the display at Point that taskbars and the like leave free. It needs no
	// window, so a caller can use it to choose a placement before opening one. OutWorkArea is
	// written only on success, OutError only on failure.
	bool GetHostDisplayWorkArea(const FVector2D& Point, FSlateRect& OutWorkArea, FString& OutError)
	{
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		{
			OutError = FString::Printf(TEXT("SDL could not open a display: %s"), UTF8_TO_TCHAR(SDL_GetError()));
			return false;
		}
		const SDL_Point At{(int)Point.X, (int)Point.Y};
		// SDL answers with a negative index when it fails; that becomes display 0.
		const int Display = FMath::Max(SDL_GetPointDisplayIndex(&At), 0);
		SDL_Rect Usable;
		// The order matters: Usable has no initial value, so its width and height are read only
		// after SDL reports that it filled them in.
		const bool bFound = SDL_GetDisplayUsableBounds(Display, &Usable) == 0 && Usable.w > 0 && Usable.h > 0;
		// The subsystem stays up, as after a window (see CloseHostWindow); DisconnectHostDisplay lets go of it.
		if (!bFound)
		{
			OutError = FString::Printf(TEXT("SDL knows no usable area of display %d: %s"), Display, UTF8_TO_TCHAR(SDL_GetError()));
			return false;
		}
		// SDL gives a corner and a size, FSlateRect takes edges: x 1920, y 0, w 1920, h 1040
		// becomes left 1920, top 0, right 3840, bottom 1040.
		OutWorkArea = FSlateRect((float)Usable.x, (float)Usable.y, (float)(Usable.x + Usable.w), (float)(Usable.y + Usable.h));
		return true;
	}

	// Gives the placement to remember for a later OpenHostWindow. For a maximized window Size is
	// still the last size noted before, so it can be restored. Without a window it returns false
	// and leaves OutPlacement alone.
	bool GetHostWindowPlacement(FHostWindowPlacement& OutPlacement)
	{
		const FHostState& State = Host();
		if (!State.Window)
		{
			return false;
		}
		OutPlacement = State.Placement;
		if (OutPlacement.bMaximized)
		{
			// A maximized window is remembered on the display where it stands.
			int X = 0, Y = 0;
			SDL_GetWindowPosition(State.Window, &X, &Y);
			OutPlacement.Position = FVector2D(X, Y);
		}
		return true;
	}

	// Creates the SDL window and renderer for MainWindow, then connects them to Slate and the
	// frame loop. It needs a running Slate application and no host window already open. Placement
	// may be null, which centers the window; of its fields only the position and the maximized
	// flag are used, since the size comes from MainWindow.
	bool OpenHostWindow(const TSharedRef<SWindow>& MainWindow, FString& OutError, const FHostWindowPlacement* Placement)
	{
		FHostState& State = Host();
		if (State.Window)
		{
			OutError = TEXT("the host window is already open");
			return false;
		}
		if (!FSlateApplication::IsInitialized())
		{
			OutError = TEXT("there is no Slate application");
			return false;
		}
		// The window's pixels come from the CPU painter; without this hint SDL backs the window surface with
		// an OpenGL renderer, which loads the GL driver and its worker threads for nothing.
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		{
			OutError = FString::Printf(TEXT("SDL could not open a display: %s"), UTF8_TO_TCHAR(SDL_GetError()));
			return false;
		}
		FSlateApplication& App = FSlateApplication::Get();
		// The Slate window sits at the origin of the desktop rectangle set below, whatever place
		// SDL gives the real window, so window pixels and Slate coordinates agree.
		MainWindow->MoveWindowTo(FVector2D(0.0, 0.0));
		const FVector2D Size = MainWindow->GetSizeInScreen();
		const int X = Placement ? (int)Placement->Position.X : (int)SDL_WINDOWPOS_CENTERED;
		const int Y = Placement ? (int)Placement->Position.Y : (int)SDL_WINDOWPOS_CENTERED;
		// A maximized window is made at the size of the display's usable area as well: without a window manager
		// (a virtual X server) nothing else would size it.
		const Uint32 Maximized = Placement && Placement->bMaximized ? SDL_WINDOW_MAXIMIZED : 0;
		State.Window = SDL_CreateWindow(TCHAR_TO_UTF8(*MainWindow->GetTitle().ToString()), X, Y, (int)Size.X, (int)Size.Y,
			SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | Maximized);
		if (State.Window)
		{
			State.Renderer = SDL_CreateRenderer(State.Window, -1, SDL_RENDERER_SOFTWARE);
		}
		if (!State.Window || !State.Renderer)
		{
			OutError = FString::Printf(TEXT("SDL could not create the window: %s"), UTF8_TO_TCHAR(SDL_GetError()));
			// The error text is taken first, because SDL calls made while closing could replace
			// it. CloseHostWindow then frees whichever of the window and renderer was made and
			// resets the state, so opening can be tried again.
			CloseHostWindow();
			return false;
		}
		SDL_StartTextInput();
		State.MainWindow = MainWindow;
		int ShownX = 0, ShownY = 0;
		// Asked back from SDL, because SDL_WINDOWPOS_CENTERED is a marker and not a coordinate,
		// and the window manager may have moved the window.
		SDL_GetWindowPosition(State.Window, &ShownX, &ShownY);
		State.Placement.Position = FVector2D(ShownX, ShownY);
		State.Placement.Size = Size;
		State.Placement.bMaximized = Maximized != 0;
		// The close button of the frame's title bar ends the editor, as the system's close button does: the frame
		// is not destroyed under the running loop.
		MainWindow->SetRequestDestroyWindowOverride(FRequestDestroyWindowOverride::CreateLambda([](const TSharedRef<SWindow>&) {
			UE_LOG(LogSlateWindowed, Log, TEXT("The main window's close button was pressed."));
			Host().bCloseRequested = true;
		}));
		State.bCloseRequested = false;
		State.LastActivityTime = FPlatformTime::Seconds();
		App.SetDesktopRect(FSlateRect(FVector2D(0.0, 0.0), Size));
		// A window the application already lists is not added a second time.
		if (!App.GetTopLevelWindows().Contains(MainWindow))
		{
			App.AddWindow(MainWindow);
		}
		// Modal dialogs keep the window alive: their wait loop runs frames of this window.
		App.SetModalFramePump([]() {
			PumpHostWindow();
			// Called here because the frame loop does not turn while a dialog waits. The sleep
			// after it keeps the wait from using a whole core, at up to about 62 rounds a second
			// (1000 / 16).
			FSlateApplication::Get().Tick();
			std::this_thread::sleep_for(std::chrono::milliseconds(16));
			return !IsHostWindowCloseRequested();
		});
		// This pump delivers events without painting, unlike the modal one above.
		App.SetMessagePump([]() { PumpHostEvents(); });
		// From here on the frame loop drives the window by itself, which is why RunWindowed calls
		// just RunFrame. The id is kept so that closing can remove the hook.
		State.FrameHookId = UE::StandIn::AddFrameHook([](float) { PumpHostWindow(); });
		InstallMessageDialogWindow();
		UE_LOG(LogSlateWindowed, Log, TEXT("Host window open (%dx%d)."), (int32)Size.X, (int32)Size.Y);
		return true;
	}

	// Returns the SDL_Window pointer itself, not the window system's native handle, so it may be
	// used only where SDL's type is expected. Any window but the hosted one gets null.
	void* GetHostOSWindowHandle(const SWindow& Window)
	{
		const FHostState& State = Host();
		const TSharedPtr<SWindow> Shown = State.MainWindow.Pin();
		return State.Window != nullptr && Shown.Get() == &Window ? static_cast<void*>(State.Window) : nullptr;
	}

	bool IsHostWindowOpen()
	{
		return Host().Window != nullptr;
	}

	bool IsHostWindowCloseRequested()
	{
		return Host().bCloseRequested;
	}

	// Lets a caller turn down a close: if the flag is cleared before the loop tests it again, the
	// loop goes on.
	void TakeHostWindowCloseRequest()
	{
		Host().bCloseRequested = false;
	}

	double GetHostWindowLastActivityTime()
	{
		return Host().Window ? Host().LastActivityTime : 0.0;
	}

	// Sleeps until an event arrives or the time is up, so an idle editor can rest without reacting
	// late. The time is rounded up to whole milliseconds: 0.0004 seconds becomes 1 ms, where
	// rounding down would give 0 and not wait at all.
	void WaitForHostWindowEvents(double Seconds)
	{
		if (!Host().Window || Seconds <= 0.0)
		{
			return;
		}
		// The event stays queued for the next frame to deliver; the wait ends as soon as there is one.
		SDL_WaitEventTimeout(nullptr, (int)std::ceil(Seconds * 1000.0));
	}

	// Delivers everything queued, without painting. SDL expects this on the thread that set up its
	// video subsystem. A handler that opens a modal dialog can lead back here through the modal
	// pump; the event is a local variable, so the nested call does not overwrite it.
	void PumpHostEvents()
	{
		if (!Host().Window || !FSlateApplication::IsInitialized())
		{
			return;
		}
		SDL_Event Event;
		while (SDL_PollEvent(&Event))
		{
			DeliverEvent(Event);
		}
	}

	// One turn of the window. Events go first so that the effect of an input is in the picture
	// drawn right after it.
	void PumpHostWindow()
	{
		if (!Host().Window || !FSlateApplication::IsInitialized())
		{
			return;
		}
		PumpHostEvents();
		Present();
	}

	// Undoes OpenHostWindow. Each part is tested before it is released, so this also serves a
	// half-finished opening and a host with no window at all. The callbacks go before the SDL
	// objects, so none is left that would pump a destroyed window.
	void CloseHostWindow()
	{
		FHostState& State = Host();
		RemoveMessageDialogWindow();
		if (const TSharedPtr<SWindow> Main = State.MainWindow.Pin())
		{
			Main->SetRequestDestroyWindowOverride(FRequestDestroyWindowOverride());
		}
		if (State.FrameHookId != INDEX_NONE)
		{
			UE::StandIn::RemoveFrameHook(State.FrameHookId);
			State.FrameHookId = INDEX_NONE;
		}
		// Slate may have been shut down before the window is closed, and then it has no pumps left
		// to clear.
		if (FSlateApplication::IsInitialized())
		{
			FSlateApplication::Get().SetModalFramePump(nullptr);
			FSlateApplication::Get().SetMessagePump(nullptr);
		}
		// The texture goes before the renderer and the renderer before the window. SDL frees a
		// renderer's textures along with it, so destroying the texture afterwards would use a dead
		// pointer.
		if (State.Texture)
		{
			SDL_DestroyTexture(State.Texture);
		}
		if (State.Renderer)
		{
			SDL_DestroyRenderer(State.Renderer);
		}
		if (State.Window)
		{
			SDL_StopTextInput();
			SDL_DestroyWindow(State.Window);
			// The video subsystem stays up: quitting it unloads the X libraries SDL opened, and a later
			// window in the same process would pay for loading them again.
		}
		// Clears the close request, the placement and the frame count too, so read what you need
		// of them before closing.
		State = FHostState();
	}

	// Each successful SDL_InitSubSystem adds a reference, including those made by
	// GetHostDisplayWorkArea. One area query and two openings leave three, so the loop runs three
	// times. The limit of 1000 ends the loop even if the subsystem never reports itself as down.
	void DisconnectHostDisplay()
	{
		CloseHostWindow();
		// Each window opened took a reference on the video subsystem; the connection closes with the last.
		for (int32 Reference = 0; Reference < 1000 && SDL_WasInit(SDL_INIT_VIDEO) != 0; ++Reference)
		{
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}
	}

	// Opens the window and runs frames until a close is requested. Returns 1 if the window could
	// not be opened and 0 after a normal close.
	int32 RunWindowed(const TSharedRef<SWindow>& MainWindow)
	{
		FString Error;
		if (!OpenHostWindow(MainWindow, Error))
		{
			UE_LOG(LogSlateWindowed, Error, TEXT("Cannot show the editor window: %s"), *Error);
			return 1;
		}
		double Last = FPlatformTime::Seconds();
		while (!IsHostWindowCloseRequested())
		{
			// The time passed to RunFrame runs from the start of one round to the start of the
			// next, sleep included: 4 ms of work plus 16 ms of sleep gives about 0.020. The first
			// frame gets nearly zero.
			const double Now = FPlatformTime::Seconds();
			UE::StandIn::RunFrame((float)(Now - Last));
			Last = Now;
			std::this_thread::sleep_for(std::chrono::milliseconds(16));
		}
		CloseHostWindow();
		return 0;
	}

	// Builds the editor's main window as a column of menu bar, tool bar, tab area and status bar,
	// and makes it the root for tabs. It does not show the window; that is left to OpenHostWindow.
	// OutTabArea receives the empty box that tabs go into.
	TSharedRef<SWindow> MakeMainFrameWindow(const FText& Title, const FVector2D& ClientSize, TSharedPtr<SVerticalBox>& OutTabArea,
		const TSharedPtr<SWidget>& MenuBar, const TSharedPtr<SWidget>& ToolBar, const TSharedPtr<SWidget>& StatusBar)
	{
		// A missing bar becomes the null widget, with no border or padding around it, so its
		// automatic-height slot takes up no room.
		const auto Strip = [](const TSharedPtr<SWidget>& Content, const TCHAR* Tag, const ANSICHAR* BrushName) -> TSharedRef<SWidget>
		{
			if (!Content.IsValid())
			{
				return SNullWidget::NullWidget;
			}
			return SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush(BrushName)).Padding(FMargin(4.0f, 2.0f)).AddMetaData<FTagMetaData>(FName(Tag))
				[
					Content.ToSharedRef()
				];
		};
		// Only the tab area fills the leftover height. The status strip, unlike the two bars at
		// the top, keeps its border when no widget is given and then holds an empty text.
		TSharedRef<SWindow> Frame = SNew(SWindow)
			.Title(Title)
			.ClientSize(ClientSize)
			.AutoCenter(EAutoCenter::None)
			[
				// The window's own title bar shows the title: the frame does not repeat it.
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight()[Strip(MenuBar, TEXT("MainFrame.MenuBar"), "Brushes.Header")]
				+ SVerticalBox::Slot().AutoHeight()[Strip(ToolBar, TEXT("MainFrame.ToolBar"), "Brushes.Panel")]
				+ SVerticalBox::Slot().FillHeight(1.0f)
				[
					SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("Brushes.Panel")).Padding(2.0f).AddMetaData<FTagMetaData>(FName(TEXT("MainFrame.TabArea")))
					[
						SAssignNew(OutTabArea, SVerticalBox)
					]
				]
				+ SVerticalBox::Slot().AutoHeight()
				[
					SNew(SBorder).BorderImage(FAppStyle::Get().GetBrush("Brushes.Header")).Padding(FMargin(10.0f, 3.0f)).AddMetaData<FTagMetaData>(FName(TEXT("MainFrame.Status")))
					[
						StatusBar.IsValid() ? StatusBar.ToSharedRef() : StaticCastSharedRef<SWidget>(SNew(STextBlock).Text(FText::GetEmpty()))
					]
				]
			];
		// Nomad tabs open in the frame's tab area while the frame is open.
		FGlobalTabmanager::Get()->SetRootWindow(Frame);
		// Must follow the widget tree above, because SAssignNew sets OutTabArea while the tree is
		// being built.
		FGlobalTabmanager::Get()->SetMainTabArea(OutTabArea, Frame);
		return Frame;
	}
}

namespace UE::StandIn::Slate
{
	// Reads back what the renderer holds, row by row from the top left. If reading fails after the
	// size was found, the width and height are already written but OutPixels is not.
	bool ReadHostWindowPixels(TArray<FColor>& OutPixels, int32& OutWidth, int32& OutHeight)
	{
		FHostState& State = Host();
		if (!State.Renderer || SDL_GetRendererOutputSize(State.Renderer, &OutWidth, &OutHeight) != 0)
		{
			return false;
		}
		TArray<uint32> Packed;
		Packed.SetNumZeroed(OutWidth * OutHeight);
		if (SDL_RenderReadPixels(State.Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, Packed.GetData(), OutWidth * 4) != 0)
		{
			return false;
		}
		OutPixels.SetNumZeroed(Packed.Num());
		for (int32 Index = 0; Index < Packed.Num(); ++Index)
		{
			// SDL packs the pixel as 0xAARRGGBB, the order FColor reads: 0xFFFF8000 gives alpha
			// 255, red 255, green 128, blue 0.
			OutPixels[Index] = FColor(Packed[Index]);
		}
		return true;
	}
}

namespace UE::StandIn::Slate
{
	namespace
	{
		// A click or a wheel turn lands where the pointer is: the pointer moves there first. False without a window.
		bool PushPointerMove(int32 X, int32 Y, bool bLeftHeld)
		{
			if (!Host().Window)
			{
				return false;
			}
			SDL_Event Event = {};
			Event.type = SDL_MOUSEMOTION;
			Event.motion.windowID = SDL_GetWindowID(Host().Window);
			Event.motion.state = bLeftHeld ? SDL_BUTTON_LMASK : 0;
			Event.motion.x = X;
			Event.motion.y = Y;
			SDL_PushEvent(&Event);
			return true;
		}

		// One press or release of a button where the pointer is; false when SDL's queue refuses it.
		bool PushButtonEvent(int32 X, int32 Y, bool bDown, Uint8 Button, Uint8 Clicks)
		{
			// Does not check for a window itself, so call PushPointerMove first and go on only if
			// it succeeds. Clicks decides the route in DeliverEvent: 1 is a plain press, 2 a
			// double click.
			SDL_Event Event = {};
			Event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
			Event.button.windowID = SDL_GetWindowID(Host().Window);
			Event.button.button = Button;
			Event.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
			Event.button.clicks = Clicks;
			Event.button.x = X;
			Event.button.y = Y;
			return SDL_PushEvent(&Event) == 1;
		}
	}
}

namespace UE::StandIn::Slate::Testing
{
	bool PushHostPointerMove(int32 X, int32 Y, bool bLeftHeld)
	{
		return PushPointerMove(X, Y, bLeftHeld);
	}

	bool PushHostMouseButton(int32 X, int32 Y, bool bDown, bool bRightButton)
	{
		// The move reports the left button as held only when a left release follows, as at the end
		// of a drag. Without a window the first call fails and no button event is queued.
		return PushPointerMove(X, Y, !bDown && !bRightButton) && PushButtonEvent(X, Y, bDown, bRightButton ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT, 1);
	}

	bool PushHostMouseClick(int32 X, int32 Y, bool bRightButton)
	{
		const Uint8 Button = bRightButton ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
		return PushPointerMove(X, Y, false) && PushButtonEvent(X, Y, true, Button, 1) && PushButtonEvent(X, Y, false, Button, 1);
	}

	bool PushHostMouseWheel(int32 X, int32 Y, int32 Steps)
	{
		if (!PushPointerMove(X, Y, false))
		{
			return false;
		}
		SDL_Event Event = {};
		Event.type = SDL_MOUSEWHEEL;
		Event.wheel.windowID = SDL_GetWindowID(Host().Window);
		Event.wheel.y = Steps;
		Event.wheel.preciseY = (float)Steps;
		Event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
		// DeliverEvent takes the wheel's place from these two fields and not from the earlier
		// move, so they have to be filled in as well.
		Event.wheel.mouseX = X;
		Event.wheel.mouseY = Y;
		return SDL_PushEvent(&Event) == 1;
	}

	bool SetHostControlKeyHeld(bool bHeld)
	{
		if (!Host().Window)
		{
			return false;
		}
		// Replaces the whole modifier state, so Shift is cleared too. To hold both, call this
		// first and SetHostShiftKeyHeld afterwards.
		SDL_SetModState(bHeld ? KMOD_LCTRL : KMOD_NONE);
		return true;
	}

	bool SetHostShiftKeyHeld(bool bHeld)
	{
		if (!Host().Window)
		{
			return false;
		}
		// Changes just the Shift bits and keeps the rest: left Control with right Shift becomes
		// left Control with left Shift when bHeld is true. No key event is sent; MouseEvent and
		// the text handling read this state when they run.
		SDL_SetModState((SDL_Keymod)((SDL_GetModState() & ~KMOD_SHIFT) | (bHeld ? KMOD_LSHIFT : KMOD_NONE)));
		return true;
	}

	// Queues the full sequence a user makes: press and release with count 1, then press and
	// release with count 2. Slate therefore sees an ordinary click before the double click.
	bool PushHostMouseDoubleClick(int32 X, int32 Y)
	{
		return PushHostMouseClick(X, Y, false) && PushButtonEvent(X, Y, true, SDL_BUTTON_LEFT, 2) && PushButtonEvent(X, Y, false, SDL_BUTTON_LEFT, 2);
	}

	bool PushHostText(const FString& Text)
	{
		if (!Host().Window)
		{
			return false;
		}
		SDL_Event Event = {};
		Event.type = SDL_TEXTINPUT;
		Event.text.windowID = SDL_GetWindowID(Host().Window);
		// The event has a small fixed buffer, and SDL_strlcpy cuts what does not fit, so send long
		// text in several calls.
		SDL_strlcpy(Event.text.text, TCHAR_TO_UTF8(*Text), sizeof(Event.text.text));
		return SDL_PushEvent(&Event) == 1;
	}

	// Queues a press and a release of one key. Keys outside the table give false and queue
	// nothing. The modifier field stays zero, so the key arrives with no modifiers, and no text
	// event comes with it.
	bool PushHostKey(const FKey& Key)
	{
		struct FKeyCode
		{
			FKey Key;
			SDL_Keycode Code;
		};
		const FKeyCode Codes[] = {{EKeys::Enter, SDLK_RETURN}, {EKeys::Escape, SDLK_ESCAPE}, {EKeys::BackSpace, SDLK_BACKSPACE}, {EKeys::Tab, SDLK_TAB},
			{EKeys::Delete, SDLK_DELETE}, {EKeys::Left, SDLK_LEFT}, {EKeys::Right, SDLK_RIGHT}, {EKeys::Up, SDLK_UP}, {EKeys::Down, SDLK_DOWN},
			{EKeys::Tilde, SDLK_BACKQUOTE}};
		const FKeyCode* Found = nullptr;
		for (const FKeyCode& Code : Codes)
		{
			Found = Code.Key == Key ? &Code : Found;
		}
		if (!Host().Window || !Found)
		{
			return false;
		}
		for (const Uint32 Type : {(Uint32)SDL_KEYDOWN, (Uint32)SDL_KEYUP})
		{
			SDL_Event Event = {};
			Event.type = Type;
			Event.key.windowID = SDL_GetWindowID(Host().Window);
			Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
			Event.key.keysym.sym = Found->Code;
			Event.key.keysym.scancode = SDL_GetScancodeFromKey(Found->Code);
			SDL_PushEvent(&Event);
		}
		return true;
	}

	bool ReadHostWindowPixels(TArray<FColor>& OutPixels, int32& OutWidth, int32& OutHeight)
	{
		// The full qualification is needed: the bare name would find this function first and call
		// itself forever.
		return UE::StandIn::Slate::ReadHostWindowPixels(OutPixels, OutWidth, OutHeight);
	}

	// Counts from the opening of the current window, because closing resets the state. Comparing
	// two readings shows whether a frame was painted or skipped.
	int32 GetHostPaintedFrameCount()
	{
		return Host().PaintedFrames;
	}
}
