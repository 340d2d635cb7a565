#pragma once

#include "CoreMinimal.h"
#include "ZellvaneProcessMark.h"

// The marks of saves in flight in a library ("_library.busy", one file per editor process), as the library's lock
// reads them: the lock stands back while another running editor has work in flight. This editor's own marks are
// written through FZellvaneLibraryLock (BeginWork, NoteWorkItems, EndWork). Game thread.
namespace ZellvaneWorkMarks
{
	// A mark of another running process's work in flight, as read; one that cannot be read yet has no text, and a
	// message of its own instead.
	struct FOthersWork
	{
		FZellvaneProcessMark Worker;
		FString Text;
		FString Path;
		FString Unread;
	};

	// Another running process's work in flight, described for the user (and each such mark in OutRunning); marks of
	// processes that ended, and of other machines that stopped refreshing them, go.
	FString FindOthersWorkInFlight(const FString& Root, TArray<FOthersWork>* OutRunning = nullptr);
}
