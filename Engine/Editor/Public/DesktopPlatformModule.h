#pragma once

#include "CoreMinimal.h"
#include "IDesktopPlatform.h"
#include "Modules/ModuleInterface.h"

class FDesktopPlatformModule : public IModuleInterface
{
public:
	// The platform's dialogs; never null in the stand-in.
	static IDesktopPlatform* Get();
	static IDesktopPlatform* TryGet() { return Get(); }
};
