#pragma once

#include "CoreTypes.h"
#include "CoreGlobals.h"
#include "Containers/UnrealString.h"
#include "Misc/Guid.h"
#include "Templates/Function.h"

enum class EBuildConfiguration : uint8
{
	Unknown,
	Debug,
	DebugGame,
	Development,
	Shipping,
	Test,
};

// The configuration's name as the engine spells it ("Development").
const TCHAR* LexToString(EBuildConfiguration Configuration);

// Facts about the running application, as the engine's FApp.
class FApp
{
public:
	// Empty until the host sets the project (FPaths::SetProjectFilePath or SetProjectName).
	static const TCHAR* GetProjectName();
	static void SetProjectName(const TCHAR* InProjectName);
	static bool HasProjectName();
	// The executable's name as the engine reports it: "UnrealEditor".
	static FString GetName() { return FString(TEXT("UnrealEditor")); }
	// "++UE5+Release-5.3-CL-29314046", from the current engine version.
	static const TCHAR* GetBuildVersion();
	static const TCHAR* GetBranchName();
	static int32 GetEngineIsPromotedBuild();
	static const TCHAR* GetBuildDate() { return TEXT(__DATE__); }
	static EBuildConfiguration GetBuildConfiguration() { return EBuildConfiguration::Development; }
	static const TCHAR* GetBuildTargetType() { return TEXT("Editor"); }

	// True with -unattended on the command line, while automation tests run, or as a test sets it
	// (Testing/AppOverrides.h).
	static bool IsUnattended();
	static bool IsGame() { return false; }
	static bool IsInstalled() { return false; }
	static bool IsEngineInstalled() { return false; }
	static bool IsBenchmarking() { return bBenchmarking; }
	static void SetBenchmarking(bool bVal) { bBenchmarking = bVal; }
	static bool UseFixedSeed() { return false; }
	// False in commandlets (unless -AllowCommandletRendering) and with -nullrhi.
	static bool CanEverRender();
	static bool CanEverRenderAudio() { return false; }
	static bool ShouldUseThreadingForPerformance() { return true; }
	// Whether one of the application's windows has the keyboard focus; true when no windowing layer says
	// otherwise.
	static bool HasFocus();
	static bool IsMultiThreadedDebuggerAttached() { return false; }

	static const FGuid& GetInstanceId();
	static FGuid GetSessionId();
	static FString GetSessionName() { return FString(); }
	static FString GetSessionOwner();

	static double GetCurrentTime() { return CurrentTime; }
	static void SetCurrentTime(double Seconds) { CurrentTime = Seconds; }
	static double GetLastTime() { return LastTime; }
	static void UpdateLastTime() { LastTime = CurrentTime; }
	static double GetDeltaTime() { return DeltaTime; }
	static void SetDeltaTime(double Seconds) { DeltaTime = Seconds; }
	static double GetIdleTime() { return IdleTime; }
	static void SetIdleTime(double Seconds) { IdleTime = Seconds; }
	static double GetFixedDeltaTime() { return FixedDeltaTime; }
	static void SetFixedDeltaTime(double Seconds) { FixedDeltaTime = Seconds; }
	static bool UseFixedTimeStep() { return bUseFixedTimeStep; }
	static void SetUseFixedTimeStep(bool bVal) { bUseFixedTimeStep = bVal; }

private:
	static inline bool bBenchmarking = false;
	static inline bool bUseFixedTimeStep = false;
	static inline double CurrentTime = 0.0;
	static inline double LastTime = 0.0;
	static inline double DeltaTime = 1.0 / 30.0;
	static inline double IdleTime = 0.0;
	static inline double FixedDeltaTime = 1.0 / 30.0;
};

namespace UE::StandIn
{
	// The windowing layer tells FApp::HasFocus whether the application is in front; empty to forget.
	void SetApplicationFocusQuery(TFunction<bool()> Query);
}
