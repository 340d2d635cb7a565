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

	// Another running process's work in flight, described for the user (and each such mark in OutRunning). Marks of
	// processes that ended, and of other machines that stopped refreshing them, do not count; this look removes
	// nothing.
	FString FindOthersWorkInFlight(const FString& Root, TArray<FOthersWork>* OutRunning = nullptr);

	// Removes, each with a log line, the marks that processes which ended, or other machines that stopped refreshing
	// them, left; marks that cannot be read and have not been written for the stale limit; and the probes of the file
	// system's clock that a look at the marks writes beside them, where their writer is no longer at work.
	void SettleLeftWork(const FString& Root);
}
