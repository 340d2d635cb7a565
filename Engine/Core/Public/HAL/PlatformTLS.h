#pragma once

#include "CoreTypes.h"

struct FPlatformTLS
{
	// The kernel's id of the calling thread (the process id on the main thread).
	static uint32 GetCurrentThreadId();
};
