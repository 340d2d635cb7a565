#pragma once

#include "CoreMinimal.h"

// Test-only: scripted answers of the desktop dialogs, taken in order by the next dialogs of any kind, and a record
// of every dialog asked for.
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
		// False when no answer was scripted: the dialog could not be shown.
		bool bAnswered = false;
	};

	void PushDesktopDialogAnswer(const FDesktopDialogAnswer& Answer);
	const TArray<FDesktopDialogRecord>& GetDesktopDialogRecords();
	// Also makes the desktop platform available again.
	void ResetDesktopDialogs();
	// False makes FDesktopPlatformModule::Get answer null, as on a platform without dialogs.
	void SetDesktopPlatformAvailable(bool bAvailable);
}
