#pragma once

#include "CoreMinimal.h"

// A platform window behind an SWindow. The stand-in paints its windows itself and has none of these, so
// SWindow::GetNativeWindow is always null here; callers that want a native handle find none and go on without.
class FGenericWindow
{
public:
	virtual ~FGenericWindow() = default;
	virtual void* GetOSWindowHandle() const = 0;
};
