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
// A commandlet may render only when started with "-AllowCommandletRendering" (the host sets the flag from it).
extern bool PRIVATE_GAllowCommandletRendering;
inline bool IsAllowCommandletRendering() { return PRIVATE_GAllowCommandletRendering; }
// The stand-in is an editor: it never runs as a dedicated server.
inline bool IsRunningDedicatedServer() { return false; }

// The game thread is the process's main thread unless the host or a test declares another one
// (UE::StandIn::SetGameThread in Async/TaskGraphInterfaces.h).
extern uint32 GGameThreadId;
bool IsInGameThread();

// Set by FPlatformMisc::RequestExit or RequestEngineExit; the host's frame loop ends when it sees it.
bool IsEngineExitRequested();
void RequestEngineExit(const TCHAR* ReasonString);
