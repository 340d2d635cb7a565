#pragma once

#include "CoreMinimal.h"

// A platform window behind an SWindow. The stand-in paints its windows itself: only the window that the windowed
// host shows has an operating-system window (its SDL window); every other window, and every window headless,
// answers a null handle, and callers that want a native handle go on without one.
class FGenericWindow
{
public:
	virtual ~FGenericWindow() = default;
	virtual void* GetOSWindowHandle() const = 0;
};
