#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

#include <memory>

class FEvent;

namespace UE::StandIn::Private
{
	struct FProcState;
}

// A started child process. Copies share the process; CloseProc forgets it without ending it.
class FProcHandle
{
public:
	FProcHandle() = default;
	bool IsValid() const { return (bool)State; }
	void Reset() { State.reset(); }
	bool Close()
	{
		const bool bWasValid = IsValid();
		Reset();
		return bWasValid;
	}

private:
	friend struct FPlatformProcess;
	explicit FProcHandle(std::shared_ptr<UE::StandIn::Private::FProcState> InState) : State(std::move(InState)) {}
	std::shared_ptr<UE::StandIn::Private::FProcState> State;
};

namespace ELaunchVerb
{
	enum Type { Open, Edit };
}

// Processes, user folders and sleeping, over POSIX.
//
// Params is one command-line string, split into arguments the way a Windows command line splits
// (UE::StandIn::SplitCommandLine) and never given to a shell. An executable whose file name is
// UnrealEditor(.exe) or UnrealEditor-Cmd(.exe), wherever the path points, runs the host program
// OxtarraEditor or OxtarraEditor-Cmd instead, so that a child "editor" really runs this build.
struct FPlatformProcess
{
	static FProcHandle CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool bLaunchHidden,
		bool bLaunchReallyHidden, uint32* OutProcessID, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory,
		void* PipeWriteChild, void* PipeReadChild = nullptr);
	static bool IsProcRunning(FProcHandle& ProcessHandle);
	// True once the process has ended, with its exit code (128 + signal number when a signal ended it).
	static bool GetProcReturnCode(FProcHandle& ProcHandle, int32* ReturnCode);
	static void WaitForProc(FProcHandle& ProcessHandle);
	static void CloseProc(FProcHandle& ProcessHandle);
	// Kills the process (with KillTree, its process group: everything it started that did not leave it).
	static void TerminateProc(FProcHandle& ProcessHandle, bool KillTree = false);
	// True while a process of that id exists on this machine, whoever owns it.
	static bool IsApplicationRunning(uint32 ProcessId);
	// Runs to the end and collects the output. False when the process could not be started.
	static bool ExecProcess(const TCHAR* URL, const TCHAR* Params, int32* OutReturnCode, FString* OutStdOut, FString* OutStdErr,
		const TCHAR* OptionalWorkingDirectory = nullptr, bool bShouldEndWithParentProcess = false);

	// Pipe ends are opaque; the read end never blocks.
	static bool CreatePipe(void*& ReadPipe, void*& WritePipe, bool bWritePipeLocal = false);
	static void ClosePipe(void* ReadPipe, void* WritePipe);
	static FString ReadPipe(void* ReadPipe);
	static bool ReadPipeToArray(void* ReadPipe, TArray<uint8>& Output);
	// Writes the message as UTF-8 followed by a line end.
	static bool WritePipe(void* WritePipe, const FString& Message, FString* OutWritten = nullptr);
	static bool WritePipe(void* WritePipe, const uint8* Data, const int32 DataLength, int32* OutDataLength = nullptr);

	static void Sleep(float Seconds);
	static void SleepNoStats(float Seconds);
	static void SleepInfinite();
	static void YieldThread();

	static FEvent* GetSynchEventFromPool(bool bIsManualReset = false);
	static void ReturnSynchEventToPool(FEvent* Event);
	static FEvent* CreateSynchEvent(bool bIsManualReset = false);
	static bool SupportsMultithreading() { return true; }

	static uint32 GetCurrentProcessId();
	static uint32 GetCurrentCoreNumber();
	static const TCHAR* ExecutablePath();
	static const TCHAR* ExecutableName(bool bRemoveExtension = true);
	// The folder of the running executable, with a trailing '/'.
	static const TCHAR* BaseDir();
	static const TCHAR* ComputerName();
	static const TCHAR* UserName(bool bOnlyAlphaNumeric = true);

	// Read from the environment on every call, so tests can point them at temporary folders; each ends
	// with '/'. Settings: XDG_CONFIG_HOME, else $HOME/.config.
	static const TCHAR* UserSettingsDir();
	static const TCHAR* UserHomeDir();
	static const TCHAR* UserDir();
	static const TCHAR* UserTempDir();
	static const TCHAR* ApplicationSettingsDir();

	// No desktop here: these log what they would have opened.
	static void ExploreFolder(const TCHAR* FilePath);
	static bool LaunchFileInDefaultExternalApplication(const TCHAR* FileName, const TCHAR* Parms = nullptr,
		ELaunchVerb::Type Verb = ELaunchVerb::Open, bool bPromptToOpenOnFailure = true);
	static void LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* Error);
	static bool CanLaunchURL(const TCHAR* URL) { return false; }
};

using FGenericPlatformProcess = FPlatformProcess;
using FWindowsPlatformProcess = FPlatformProcess;
using FLinuxPlatformProcess = FPlatformProcess;

namespace UE::StandIn
{
	// Windows command-line rules: blanks separate arguments outside double quotes; quotes group and are
	// removed; 2n backslashes before a quote give n backslashes, 2n+1 give n and a literal quote; other
	// backslashes are literal; "" inside quotes is a literal quote.
	TArray<FString> SplitCommandLine(const FString& CommandLine);
	// The program CreateProc runs for URL: host programs for the engine's editor executables, else URL
	// with backslashes turned into slashes.
	FString ResolveExecutable(const FString& URL);
	// Where the host programs live: $OXTARRA_HOST_DIR, else beside the running executable when it is one of
	// them, else the build's own folder.
	FString GetHostProgramDir();
}
