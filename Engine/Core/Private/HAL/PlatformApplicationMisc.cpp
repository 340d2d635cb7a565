/*
 * Keeps the clipboard as text within the process, with copy and paste sharing it under one mutex.
 */
#include "HAL/PlatformApplicationMisc.h"

#include <mutex>

namespace
{
	std::mutex GClipboardMutex;
	FString& Clipboard()
	{
		static FString* Text = new FString();
		return *Text;
	}
}

void FPlatformApplicationMisc::ClipboardCopy(const TCHAR* Str)
{
	std::lock_guard<std::mutex> Lock(GClipboardMutex);
	// Null empties the clipboard.
	Clipboard() = Str ? Str : TEXT("");
}

void FPlatformApplicationMisc::ClipboardPaste(FString& Dest)
{
	std::lock_guard<std::mutex> Lock(GClipboardMutex);
	Dest = Clipboard();
}
