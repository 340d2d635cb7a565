/*
 * Answers questions about the running application: its name, version, identity, focus and whether
 * it may render or prompt. The strings and the focus callback live in one mutex-guarded state
 * object, while the unattended override is a separate atomic. Version data comes from
 * FEngineVersion and switches from FCommandLine, both read afresh on each call.
 */
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/EngineVersion.h"
#include "Misc/Parse.h"
#include "Testing/AppOverrides.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace
{
	struct FAppState
	{
		std::mutex Mutex;
		FString ProjectName;
		FString BuildVersion;
		FString BranchName;
		TFunction<bool()> FocusQuery;
	};

	FAppState& State()
	{
		// Left allocated so that code running during process exit can still use it.
		static FAppState* S = new FAppState();
		return *S;
	}

	// 0 = no override, 1 = attended, 2 = unattended.
	std::atomic<int32> UnattendedOverride{0};
}

const TCHAR* FApp::GetProjectName()
{
	FAppState& S = State();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	// The pointer refers to the shared string, so it holds until the next SetProjectName; copy the
	// text to keep it longer.
	return *S.ProjectName;
}

void FApp::SetProjectName(const TCHAR* InProjectName)
{
	FAppState& S = State();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	// A null name is stored as empty.
	S.ProjectName = InProjectName ? InProjectName : TEXT("");
}

bool FApp::HasProjectName()
{
	const FString Name = GetProjectName();
	// The literal name "None" counts as no project.
	return !Name.IsEmpty() && Name != TEXT("None");
}

const TCHAR* FApp::GetBuildVersion()
{
	FAppState& S = State();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	const FEngineVersion& Version = FEngineVersion::Current();
	// Rebuilt on each call, as the current version can be overridden. The form is branch, "-CL-",
	// changelist.
	S.BuildVersion = FString::Printf(TEXT("%s-CL-%u"), *Version.GetBranch(), Version.GetChangelist());
	return *S.BuildVersion;
}

const TCHAR* FApp::GetBranchName()
{
	FAppState& S = State();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	S.BranchName = FEngineVersion::Current().GetBranch();
	return *S.BranchName;
}

int32 FApp::GetEngineIsPromotedBuild()
{
	return FEngineVersion::Current().IsPromotedBuild() ? 1 : 0;
}

bool FApp::IsUnattended()
{
	// Read once so that both tests see the same value. An override beats the command line and
	// automation testing.
	const int32 Override = UnattendedOverride.load();
	if (Override != 0)
	{
		return Override == 2;
	}
	return FParse::Param(FCommandLine::Get(), TEXT("unattended")) || GIsAutomationTesting;
}

bool FApp::CanEverRender()
{
	const TCHAR* CommandLine = FCommandLine::Get();
	// Tested first, so "nullrhi" wins even over "AllowCommandletRendering".
	if (FParse::Param(CommandLine, TEXT("nullrhi")))
	{
		return false;
	}
	return !IsRunningCommandlet() || FParse::Param(CommandLine, TEXT("AllowCommandletRendering"));
}

bool FApp::HasFocus()
{
	FAppState& S = State();
	TFunction<bool()> Query;
	{
		// Copy the callback under the lock but call it after release; the mutex is not recursive,
		// so a callback that uses FApp's state would otherwise deadlock.
		std::lock_guard<std::mutex> Lock(S.Mutex);
		Query = S.FocusQuery;
	}
	// Without a callback the application counts as focused.
	return Query ? Query() : true;
}

const FGuid& FApp::GetInstanceId()
{
	static const FGuid InstanceId = FGuid::NewGuid();
	return InstanceId;
}

FGuid FApp::GetSessionId()
{
	static const FGuid SessionId = FGuid::NewGuid();
	return SessionId;
}

FString FApp::GetSessionOwner()
{
	const char* User = std::getenv("USER");
	return FString(User ? User : "");
}

void UE::StandIn::SetApplicationFocusQuery(TFunction<bool()> Query)
{
	FAppState& S = State();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	S.FocusQuery = MoveTemp(Query);
}

void FAppOverrides::SetUnattended(bool bUnattended)
{
	UnattendedOverride.store(bUnattended ? 2 : 1);
}

void FAppOverrides::ClearUnattended()
{
	UnattendedOverride.store(0);
}

const TCHAR* LexToString(EBuildConfiguration Configuration)
{
	switch (Configuration)
	{
	case EBuildConfiguration::Debug: return TEXT("Debug");
	case EBuildConfiguration::DebugGame: return TEXT("DebugGame");
	case EBuildConfiguration::Development: return TEXT("Development");
	case EBuildConfiguration::Shipping: return TEXT("Shipping");
	case EBuildConfiguration::Test: return TEXT("Test");
	default: return TEXT("Unknown");
	}
}
