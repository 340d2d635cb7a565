#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

// The clipboard lives inside this process: there is no desktop session to share it with, and tests must
// read back what the plugin copied.
struct FPlatformApplicationMisc
{
	static void ClipboardCopy(const TCHAR* Str);
	static void ClipboardPaste(FString& Dest);
};

using FGenericPlatformApplicationMisc = FPlatformApplicationMisc;
using FWindowsPlatformApplicationMisc = FPlatformApplicationMisc;
