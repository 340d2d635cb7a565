#pragma once

#include "CoreTypes.h"
#include "Misc/OutputDevice.h"

#include <atomic>

#define GLog (FOutputDeviceRedirector::Get())
extern bool GIsEditor;
extern bool GIsRunningUnattendedScript;
extern bool GIsAutomationTesting;
extern bool PRIVATE_GIsRunningCommandlet;
extern std::atomic<uint64> GFrameCounterAtomic;
#define GFrameCounter (GFrameCounterAtomic.load())

inline bool IsRunningCommandlet() { return PRIVATE_GIsRunningCommandlet; }
