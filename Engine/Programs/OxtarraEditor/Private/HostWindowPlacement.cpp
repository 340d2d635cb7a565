/*
 * Decides where the main window appears at start and stores its place on closing. The choice runs
 * from the command line through the saved layout to a maximized window, and sizes are fitted to
 * the work area of one display. Saving and loading go through the same layout name and config
 * file, so what one run stores the next one finds.
 */
#include "HostWindowPlacement.h"

#include "Framework/Docking/LayoutService.h"
#include "Framework/Docking/TabManager.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "Widgets/SWindow.h"

DEFINE_LOG_CATEGORY_STATIC(LogHostWindowPlacement, Log, All)

namespace UE::StandIn::Host
{
	namespace
	{
		using UE::StandIn::Slate::FHostWindowPlacement;

		// The main frame's layout holds one area, the frame's window; the level editor keeps its own layout beside it.
		const FName MainFrameLayoutName(TEXT("MainFrame_Layout_v1.0"));
		// The title bar is added because the size covers the whole window, which leaves 800 for
		// the client area.
		const FVector2D FallbackSize(1280.0, 800.0 + SWindow::TitleBarHeight);
		// Smaller than this a saved window is not used: the frame's menus and tabs would not fit.
		const FVector2D MinimumSize(640.0, 400.0);

		TSharedRef<FTabManager::FLayout> MakeMainFrameLayout(const TSharedRef<FTabManager::FArea>& Area)
		{
			return FTabManager::NewLayout(MainFrameLayoutName)->AddArea(Area);
		}

		FHostWindowPlacement Maximized(const FSlateRect& WorkArea)
		{
			FHostWindowPlacement Placement;
			Placement.Position = WorkArea.GetTopLeft();
			Placement.Size = WorkArea.GetSize();
			Placement.bMaximized = true;
			return Placement;
		}

		// A window as big as asked but no bigger than the display, moved back onto it where it would stick out.
		FHostWindowPlacement Windowed(const FVector2D& Position, const FVector2D& Size, const FSlateRect& WorkArea)
		{
			FHostWindowPlacement Placement;
			// The size is cut first because the position's upper limit depends on it. On a work
			// area of 1920 x 1040 at 0,0, a window of 2000 x 900 at 1500,100 becomes 1920 x 900 at
			// 0,100.
			Placement.Size = FVector2D(FMath::Min(Size.X, (double)WorkArea.GetSize().X), FMath::Min(Size.Y, (double)WorkArea.GetSize().Y));
			Placement.Position = FVector2D(FMath::Clamp(Position.X, (double)WorkArea.Left, (double)WorkArea.Right - Placement.Size.X),
				FMath::Clamp(Position.Y, (double)WorkArea.Top, (double)WorkArea.Bottom - Placement.Size.Y));
			return Placement;
		}

		bool FromCommandLine(const FSlateRect& WorkArea, FHostWindowPlacement& OutPlacement)
		{
			int32 Width = 0, Height = 0;
			// Without both sizes, each above zero, the command line is ignored as a whole, WinX
			// and WinY included.
			if (!FParse::Value(FCommandLine::Get(), TEXT("ResX="), Width) || !FParse::Value(FCommandLine::Get(), TEXT("ResY="), Height) || Width <= 0 || Height <= 0)
			{
				return false;
			}
			const FVector2D Size(FMath::Max((double)Width, MinimumSize.X), FMath::Max((double)Height, MinimumSize.Y));
			int32 X = 0, Y = 0;
			const bool bPlaced = FParse::Value(FCommandLine::Get(), TEXT("WinX="), X) && FParse::Value(FCommandLine::Get(), TEXT("WinY="), Y);
			// One coordinate alone does not count, and the window is centred: 1280 wide on a 1920
			// wide area starts 320 from its left edge.
			const FVector2D Position = bPlaced ? FVector2D(X, Y) : WorkArea.GetTopLeft() + (WorkArea.GetSize() - Size) * 0.5;
			OutPlacement = Windowed(Position, Size, WorkArea);
			return true;
		}

		// The area of the kept layout that holds the window's place, or null when there is none.
		TSharedPtr<FTabManager::FArea> LoadSavedArea()
		{
			const TSharedRef<FTabManager::FLayout> Default = MakeMainFrameLayout(FTabManager::NewPrimaryArea());
			const TSharedRef<FTabManager::FLayout> Loaded = FLayoutSaveRestore::LoadFromConfig(FLayoutSaveRestore::GetAdditionalLayoutConfigIni(), Default);
			const TSharedPtr<FTabManager::FArea> Area = Loaded->GetPrimaryArea().Pin();
			// Getting the very object passed as the default means nothing was loaded, so its area
			// must not pass for a saved one.
			return Loaded != Default && Area.IsValid() && Area->WindowPlacement == FTabManager::FArea::Placement_Specified ? Area : nullptr;
		}
	}

	FHostWindowPlacement ChooseMainWindowPlacement()
	{
		const TSharedPtr<FTabManager::FArea> Saved = LoadSavedArea();
		// The saved position selects the display; with nothing saved, the origin does.
		const FVector2D SavedPosition = Saved.IsValid() ? Saved->UnscaledWindowPosition : FVector2D(0.0, 0.0);
		FSlateRect WorkArea;
		FString Error;
		FHostWindowPlacement Placement;
		if (!UE::StandIn::Slate::GetHostDisplayWorkArea(SavedPosition, WorkArea, Error))
		{
			UE_LOG(LogHostWindowPlacement, Log, TEXT("No display to size the window for (%s)"), *Error);
			Placement.Size = FallbackSize;
			return Placement;
		}
		if (FromCommandLine(WorkArea, Placement))
		{
			return Placement;
		}
		// A window saved as maximized skips this branch and is maximized again on the display its
		// saved position selected.
		if (Saved.IsValid() && !Saved->bIsMaximized && Saved->UnscaledWindowSize.X >= MinimumSize.X && Saved->UnscaledWindowSize.Y >= MinimumSize.Y)
		{
			return Windowed(SavedPosition, Saved->UnscaledWindowSize, WorkArea);
		}
		return Maximized(WorkArea);
	}

	bool SaveMainWindowPlacement()
	{
		FHostWindowPlacement Placement;
		if (!UE::StandIn::Slate::GetHostWindowPlacement(Placement))
		{
			return false;
		}
		const TSharedRef<FTabManager::FArea> Area = FTabManager::NewPrimaryArea();
		const TSharedRef<FTabManager::FLayout> Layout = MakeMainFrameLayout(Area);
		Area->SetWindow(Placement.Position, Placement.bMaximized);
		Area->UnscaledWindowSize = Placement.Size;
		return FLayoutSaveRestore::SaveToConfig(FLayoutSaveRestore::GetAdditionalLayoutConfigIni(), Layout);
	}
}
