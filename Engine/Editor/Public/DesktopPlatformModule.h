#pragma once

#include "CoreMinimal.h"
#include "IDesktopPlatform.h"
#include "Modules/ModuleInterface.h"

class FDesktopPlatformModule : public IModuleInterface
{
public:
	// The platform's dialogs; null where the platform offers none (callers must check).
	static IDesktopPlatform* Get();
	static IDesktopPlatform* TryGet() { return Get(); }
};
