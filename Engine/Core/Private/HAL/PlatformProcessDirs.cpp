/*
 * Supplies the process's paths, names, sleeps and events, and stands in for the desktop actions
 * that cannot run here. Functions returning a const TCHAR* build a temporary string and pass it
 * through InternString, whose copy stays valid, so callers neither free it nor lose it. Folder
 * paths normally end in a slash so that names can be appended directly. The test hooks share two
 * pieces of state with the process functions, the explored folders and the computer name, each
 * behind its own mutex.
 */
#include "HAL/PlatformProcess.h"
#include "HAL/Event.h"
#include "HAL/PlatformMisc.h"
#include "InternedStrings.h"
#include "Logging/LogMacros.h"
#include "Testing/PlatformProcessHooks.h"

#include <chrono>
#include <climits>
#include <mutex>
#include <pwd.h>
#include <sched.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace
{
	FString WithTrailingSlash(FString Dir)
	{
		// An empty path stays empty; adding a slash would turn it into the root folder.
		if (!Dir.IsEmpty() && !Dir.EndsWith(TEXT("/")))
		{
			Dir.AppendChar(TEXT('/'));
		}
		return Dir;
	}

	FString HomeDir()
	{
		FString Home = FPlatformMisc::GetEnvironmentVariable(TEXT("HOME"));
		if (Home.IsEmpty())
		{
			// Without HOME, the user database entry for the current uid is used.
			if (const passwd* Entry = getpwuid(getuid()))
			{
				Home = FString(UTF8_TO_TCHAR(Entry->pw_dir));
			}
		}
		return WithTrailingSlash(Home);
	}

	FString ReadExecutablePath()
	{
		char Buffer[PATH_MAX + 1] = {};
		// readlink does not write a terminating zero, so the string is cut to the returned length.
		const ssize_t Length = readlink("/proc/self/exe", Buffer, PATH_MAX);
		return Length > 0 ? FString(UTF8_TO_TCHAR(std::string(Buffer, (size_t)Length).c_str())) : FString();
	}
}

namespace UE::StandIn::Private
{
	const TCHAR* InternString(const FString& Value)
	{
		// Allocated once and not freed, so the returned pointers stay usable even while static
		// objects are destroyed at exit.
		static std::mutex* Mutex = new std::mutex();
		static std::set<std::u16string>* Strings = new std::set<std::u16string>();
		std::lock_guard<std::mutex> Lock(*Mutex);
		// A set keeps its nodes in place as it grows, so earlier pointers stay valid. Equal
		// strings share one entry and one pointer; each new distinct string adds memory that is
		// kept until the process ends.
		return Strings->emplace(*Value).first->c_str();
	}
}

using UE::StandIn::Private::InternString;

void FPlatformProcess::Sleep(float Seconds)
{
	SleepNoStats(Seconds);
}

void FPlatformProcess::SleepNoStats(float Seconds)
{
	// Real time on purpose: a frozen test clock must not turn polling loops into busy loops.
	if (Seconds > 0.0f)
	{
		std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
	}
	else
	{
		// A zero or negative time gives up the rest of the time slice instead of sleeping.
		std::this_thread::yield();
	}
}

void FPlatformProcess::SleepInfinite()
{
	while (true)
	{
		// pause returns after a signal handler has run, hence the loop.
		pause();
	}
}

void FPlatformProcess::YieldThread()
{
	std::this_thread::yield();
}

FEvent* FPlatformProcess::GetSynchEventFromPool(bool bIsManualReset)
{
	// There is no pool behind this: each call allocates an event, and ReturnSynchEventToPool
	// deletes it, so an event must not be used after it is returned.
	return new FEvent(bIsManualReset);
}

void FPlatformProcess::ReturnSynchEventToPool(FEvent* Event)
{
	delete Event;
}

FEvent* FPlatformProcess::CreateSynchEvent(bool bIsManualReset)
{
	return new FEvent(bIsManualReset);
}

uint32 FPlatformProcess::GetCurrentProcessId()
{
	return (uint32)getpid();
}

uint32 FPlatformProcess::GetCurrentCoreNumber()
{
	const int Cpu = sched_getcpu();
	// sched_getcpu returns -1 on failure, which is reported as core 0.
	return Cpu < 0 ? 0u : (uint32)Cpu;
}

const TCHAR* FPlatformProcess::ExecutablePath()
{
	// Resolved on the first call and kept for the life of the process.
	static const TCHAR* Path = InternString(ReadExecutablePath());
	return Path;
}

const TCHAR* FPlatformProcess::ExecutableName(bool bRemoveExtension)
{
	FString Name = ExecutablePath();
	int32 Slash = INDEX_NONE;
	if (Name.FindLastChar(TEXT('/'), Slash))
	{
		Name = Name.Mid(Slash + 1);
	}
	int32 Dot = INDEX_NONE;
	// Only the last extension goes, so "Tool.test.bin" becomes "Tool.test". Dot > 0 keeps a name
	// such as ".tool", which would otherwise end up empty.
	if (bRemoveExtension && Name.FindLastChar(TEXT('.'), Dot) && Dot > 0)
	{
		Name = Name.Left(Dot);
	}
	return InternString(Name);
}

const TCHAR* FPlatformProcess::BaseDir()
{
	FString Path = ExecutablePath();
	int32 Slash = INDEX_NONE;
	// Left(Slash + 1) keeps the slash: in "/opt/app/Tool" the last slash is at index 8, so the
	// first 9 characters, "/opt/app/", are returned.
	return InternString(Path.FindLastChar(TEXT('/'), Slash) ? Path.Left(Slash + 1) : FString(TEXT("./")));
}

namespace
{
	std::mutex GComputerNameMutex;

	FString& ComputerNameSetByTest()
	{
		static FString Name;
		return Name;
	}
}

const TCHAR* FPlatformProcess::ComputerName()
{
	{
		std::lock_guard<std::mutex> Lock(GComputerNameMutex);
		// The test name is checked on every call, before the cached one, so setting or clearing it
		// takes effect at once.
		if (!ComputerNameSetByTest().IsEmpty())
		{
			return InternString(ComputerNameSetByTest());
		}
	}
	// Read once, as the engine does: the name is asked before many file steps of a process, and does not change under it.
	static const TCHAR* const Name = []() {
		char Buffer[256] = {};
		// One byte less than the zeroed buffer is offered, so the name stays terminated even when
		// it is cut short.
		gethostname(Buffer, sizeof(Buffer) - 1);
		return InternString(FString(UTF8_TO_TCHAR(Buffer)));
	}();
	return Name;
}

const TCHAR* FPlatformProcess::UserName(bool bOnlyAlphaNumeric)
{
	FString Name = FPlatformMisc::GetEnvironmentVariable(TEXT("USER"));
	if (Name.IsEmpty())
	{
		if (const passwd* Entry = getpwuid(getuid()))
		{
			Name = FString(UTF8_TO_TCHAR(Entry->pw_name));
		}
	}
	if (bOnlyAlphaNumeric)
	{
		FString Clean;
		for (TCHAR C : Name)
		{
			// Drops the other characters instead of replacing them: "jo-do.1" becomes "jodo1".
			if (FChar::IsAlnum(C))
			{
				Clean.AppendChar(C);
			}
		}
		Name = Clean;
	}
	return InternString(Name);
}

const TCHAR* FPlatformProcess::UserSettingsDir()
{
	const FString Xdg = FPlatformMisc::GetEnvironmentVariable(TEXT("XDG_CONFIG_HOME"));
	// Follows the XDG convention: XDG_CONFIG_HOME when set, otherwise .config under the home
	// folder.
	return InternString(Xdg.IsEmpty() ? HomeDir() + TEXT(".config/") : WithTrailingSlash(Xdg));
}

const TCHAR* FPlatformProcess::UserHomeDir()
{
	return InternString(HomeDir());
}

const TCHAR* FPlatformProcess::UserDir()
{
	return InternString(HomeDir());
}

const TCHAR* FPlatformProcess::UserTempDir()
{
	const FString Tmp = FPlatformMisc::GetEnvironmentVariable(TEXT("TMPDIR"));
	return InternString(Tmp.IsEmpty() ? FString(TEXT("/tmp/")) : WithTrailingSlash(Tmp));
}

const TCHAR* FPlatformProcess::ApplicationSettingsDir()
{
	return InternString(FString(UserSettingsDir()) + TEXT("Epic/"));
}

namespace
{
	std::mutex GExploredFoldersMutex;

	TArray<FString>& ExploredFolders()
	{
		static TArray<FString> Folders;
		return Folders;
	}
}

void FPlatformProcess::ExploreFolder(const TCHAR* FilePath)
{
	const FString Path = FilePath ? FilePath : TEXT("");
	UE_LOG(LogStandIn, Log, TEXT("ExploreFolder: no file browser here; would have shown %s"), *Path);
	std::lock_guard<std::mutex> Lock(GExploredFoldersMutex);
	// Recorded so that a test can ask through GetExploredFolders what would have been shown.
	ExploredFolders().Add(Path);
}

TArray<FString> FPlatformProcessTestHooks::GetExploredFolders()
{
	std::lock_guard<std::mutex> Lock(GExploredFoldersMutex);
	// The copy is made while the lock is held, so the caller can go through it while other threads
	// add folders.
	return ExploredFolders();
}

void FPlatformProcessTestHooks::Reset()
{
	{
		// The inner scope frees this lock before SetComputerName takes the other, so the two are
		// not held together.
		std::lock_guard<std::mutex> Lock(GExploredFoldersMutex);
		ExploredFolders().Empty();
	}
	SetComputerName(FString());
}

void FPlatformProcessTestHooks::SetComputerName(const FString& Name)
{
	std::lock_guard<std::mutex> Lock(GComputerNameMutex);
	// An empty name removes the override, and ComputerName goes back to the host name.
	ComputerNameSetByTest() = Name;
}

bool FPlatformProcess::LaunchFileInDefaultExternalApplication(const TCHAR* FileName, const TCHAR* Parms, ELaunchVerb::Type Verb, bool bPromptToOpenOnFailure)
{
	UE_LOG(LogStandIn, Log, TEXT("LaunchFileInDefaultExternalApplication: no desktop here; did not open %s"), FileName ? FileName : TEXT(""));
	return false;
}

void FPlatformProcess::LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* Error)
{
	UE_LOG(LogStandIn, Log, TEXT("LaunchURL: no browser here; did not open %s"), URL ? URL : TEXT(""));
	if (Error)
	{
		*Error = TEXT("No browser is available to open the address.");
	}
}
