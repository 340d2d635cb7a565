#pragma once

#include "Misc/OutputDevice.h"

// The device that reports errors of engine operations (a package save, ...). Here every line goes to the log at
// Error, whatever verbosity its writer asked for; nothing stops the process or asserts.
class FOutputDeviceError : public FOutputDevice
{
public:
	void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override;
	bool CanBeUsedOnAnyThread() const override { return true; }
	virtual void HandleError() {}
};

// Kept out of CoreGlobals.h: sources that include the system's GLib headers know another GError.
extern FOutputDeviceError* GError;
