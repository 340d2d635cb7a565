#pragma once

#include "CoreMinimal.h"

namespace EFileDialogFlags
{
	enum Type
	{
		None = 0x00,
		Multiple = 0x01,
	};
}

// The operating system's file and folder dialogs. The stand-in has no operating-system dialog service: while the
// host shows its window the editor asks in a modal window of its own (a path box, the current folder's list, OK
// and Cancel); a headless run answers only what a test scripted (see Testing/DesktopPlatformTestHooks.h) and
// otherwise reports that no dialog could be shown, which callers treat as a cancel.
class IDesktopPlatform
{
public:
	virtual ~IDesktopPlatform() = default;

	// FileTypes as the engine takes them: "Zip files (*.zip)|*.zip|All files (*.*)|*.*". False when cancelled.
	virtual bool OpenFileDialog(const void* ParentWindowHandle, const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
		const FString& FileTypes, uint32 Flags, TArray<FString>& OutFilenames) = 0;
	virtual bool SaveFileDialog(const void* ParentWindowHandle, const FString& DialogTitle, const FString& DefaultPath, const FString& DefaultFile,
		const FString& FileTypes, uint32 Flags, TArray<FString>& OutFilenames) = 0;
	virtual bool OpenDirectoryDialog(const void* ParentWindowHandle, const FString& DialogTitle, const FString& DefaultPath, FString& OutFolderName) = 0;
};
