#pragma once

#include "CoreMinimal.h"
#include "Testing/DesktopPlatformTestHooks.h"

// The desktop dialogs as modal windows of the editor itself: the stand-in has no operating-system dialog service,
// so while the host shows its window (or a test asks for the windows headless) the editor asks in a window of
// its own: a path box, the list of the current folder, OK and Cancel.
namespace UE::StandIn::Editor
{
	struct FDesktopDialogRequest
	{
		UE::StandIn::Testing::EDesktopDialogKind Kind = UE::StandIn::Testing::EDesktopDialogKind::OpenDirectory;
		FString Title;
		FString DefaultPath;
		FString DefaultFile;
		FString FileTypes;
		uint32 Flags = 0;
	};

	// True when a dialog can be shown as a window now (a host window is open, or a test asked for windows, and
	// the run is attended).
	bool CanShowDesktopDialogWindow();
	// Blocks until the user accepts (true, with the chosen paths) or cancels the window (false).
	bool AskInDesktopDialogWindow(const FDesktopDialogRequest& Request, TArray<FString>& OutPaths);
}
