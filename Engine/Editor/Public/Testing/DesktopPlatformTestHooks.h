#pragma once

#include "CoreMinimal.h"

// Test-only: scripted answers of the desktop dialogs, taken in order by the next dialogs of any kind, and a record
// of every dialog asked for. Scripted answers come first; without one, a dialog asks in a modal window while the
// host shows its window (or while a test forces the windows), and otherwise counts as cancelled.
namespace UE::StandIn::Testing
{
	enum class EDesktopDialogKind : uint8
	{
		OpenFile,
		SaveFile,
		OpenDirectory,
	};

	struct FDesktopDialogAnswer
	{
		// False answers as a cancel.
		bool bAccepted = true;
		// Files for the file dialogs; the first is the folder of a folder dialog.
		TArray<FString> Paths;
	};

	struct FDesktopDialogRecord
	{
		EDesktopDialogKind Kind = EDesktopDialogKind::OpenFile;
		FString Title;
		FString DefaultPath;
		FString DefaultFile;
		FString FileTypes;
		uint32 Flags = 0;
		// False when the dialog could be neither answered from the script nor shown as a window.
		bool bAnswered = false;
		// The parent window handle the caller passed (null without a parent).
		const void* ParentWindowHandle = nullptr;
	};

	void PushDesktopDialogAnswer(const FDesktopDialogAnswer& Answer);
	const TArray<FDesktopDialogRecord>& GetDesktopDialogRecords();
	// Also makes the desktop platform available again.
	void ResetDesktopDialogs();
	// False makes FDesktopPlatformModule::Get answer null, as on a platform without dialogs.
	void SetDesktopPlatformAvailable(bool bAvailable);
	// True shows unscripted dialogs as modal windows without the host's window (a test driver answers them).
	void ForceDesktopDialogWindows(bool bForce);
	bool AreDesktopDialogWindowsForced();
}
