/*
 * Carries each log message from its category to stderr and to the registered output devices.
 * FMsg::LogString hands the message to GLog, whose Serialize formats a line for stderr and passes
 * the raw text, verbosity and category on to the devices. Categories add themselves to a registry
 * when constructed, so FindLogCategory can find them by name. FLogCapture is a device that
 * registers itself for its own lifetime and keeps what it receives. The category list, the device
 * list and each capture have separate locks.
 */
#include "Logging/LogMacros.h"
#include "CoreGlobals.h"
#include "Delegates/Delegate.h"
#include "Misc/OutputDeviceError.h"
#include "Internationalization/Text.h"
#include "Testing/LogCapture.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

DEFINE_LOG_CATEGORY(LogTemp)
DEFINE_LOG_CATEGORY(LogInit)
DEFINE_LOG_CATEGORY(LogCore)
DEFINE_LOG_CATEGORY(LogConsoleResponse)
DEFINE_LOG_CATEGORY(LogStandIn)

bool GIsEditor = true;
bool GIsRunningUnattendedScript = false;
bool GIsAutomationTesting = false;
bool PRIVATE_GIsRunningCommandlet = false;
bool PRIVATE_GAllowCommandletRendering = false;
std::atomic<uint64> GFrameCounterAtomic{0};

void FOutputDeviceError::Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category)
{
	// The caller's verbosity is ignored: whatever is written through GError is logged as an error.
	GLog->Serialize(V, ELogVerbosity::Error, Category);
}

namespace
{
	FOutputDeviceError GErrorDevice;
}

FOutputDeviceError* GError = &GErrorDevice;

namespace UE::Delegates::Private
{
	FObjectAliveFn GIsObjectAlive = nullptr;
}

namespace
{
	struct FCategoryRegistry
	{
		std::mutex Mutex;
		std::vector<FLogCategoryBase*> Categories;
	};

	FCategoryRegistry& GetCategories()
	{
		// Made on first use because categories are global objects that may be constructed before
		// this file's own globals. It is not destroyed, so it also outlasts them at exit.
		static FCategoryRegistry* Registry = new FCategoryRegistry();
		return *Registry;
	}

	struct FRedirectorState
	{
		// Recursive because Serialize holds it while calling the devices, and a device that logs
		// or changes the device list comes back here on the same thread.
		std::recursive_mutex Mutex;
		std::vector<FOutputDevice*> Devices;
		bool bEchoToStderr = true;
	};

	FRedirectorState& GetRedirectorState()
	{
		static FRedirectorState* State = new FRedirectorState();
		return *State;
	}
}

const TCHAR* ToString(ELogVerbosity::Type Verbosity)
{
	// The mask strips flag bits stored beside the level, so a value with flags still finds its
	// name.
	switch (Verbosity & ELogVerbosity::VerbosityMask)
	{
	case ELogVerbosity::NoLogging: return TEXT("NoLogging");
	case ELogVerbosity::Fatal: return TEXT("Fatal");
	case ELogVerbosity::Error: return TEXT("Error");
	case ELogVerbosity::Warning: return TEXT("Warning");
	case ELogVerbosity::Display: return TEXT("Display");
	case ELogVerbosity::Log: return TEXT("Log");
	case ELogVerbosity::Verbose: return TEXT("Verbose");
	case ELogVerbosity::VeryVerbose: return TEXT("VeryVerbose");
	default: return TEXT("UknownVerbosity");
	}
}

ELogVerbosity::Type ParseLogVerbosityFromString(const FString& Text)
{
	for (uint8 V = ELogVerbosity::NoLogging; V <= ELogVerbosity::VeryVerbose; ++V)
	{
		// Uses ToString as the table, so the two directions cannot drift apart when a level is
		// renamed.
		if (Text == ToString((ELogVerbosity::Type)V))
		{
			return (ELogVerbosity::Type)V;
		}
	}
	// "All" is not a name that ToString returns, so the loop cannot find it.
	if (Text == TEXT("All"))
	{
		return ELogVerbosity::All;
	}
	// Unknown text falls back to Log without reporting an error.
	return ELogVerbosity::Log;
}

FLogCategoryBase::FLogCategoryBase(const TCHAR* InName, ELogVerbosity::Type InDefault, ELogVerbosity::Type InCompileTime)
	: Name(InName), Verbosity(InDefault), DefaultVerbosity(InDefault), CompileTimeVerbosity(InCompileTime)
{
	FCategoryRegistry& Registry = GetCategories();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	// Stored as a plain pointer, so a category has to stay alive for as long as FindLogCategory
	// may return it.
	Registry.Categories.push_back(this);
}

void FLogCategoryBase::SetVerbosity(ELogVerbosity::Type V)
{
	const ELogVerbosity::Type Clean = (ELogVerbosity::Type)(V & ELogVerbosity::VerbosityMask);
	// A category cannot be made more verbose than its compile-time limit: asking for VeryVerbose
	// when the limit is Log stores Log.
	Verbosity.store(Clean > CompileTimeVerbosity ? CompileTimeVerbosity : Clean);
}

FLogCategoryBase* FindLogCategory(const FName& Name)
{
	FCategoryRegistry& Registry = GetCategories();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	for (FLogCategoryBase* Category : Registry.Categories)
	{
		if (Category->GetCategoryName() == Name)
		{
			return Category;
		}
	}
	return nullptr;
}

void FMsg::LogString(const FName& Category, ELogVerbosity::Type Verbosity, const FString& Message)
{
	// A fatal message is written like any other first, so that it reaches every device before the
	// process ends.
	GLog->Serialize(*Message, Verbosity, Category);
	if ((Verbosity & ELogVerbosity::VerbosityMask) == ELogVerbosity::Fatal)
	{
		// abort does not flush stdio buffers or run destructors, so what the devices still hold
		// must be written out now.
		GLog->Flush();
		std::fflush(stderr);
		std::abort();
	}
}

void FOutputDevice::Log(const FText& S) { Serialize(*S.ToString(), ELogVerbosity::Log, FName()); }

FOutputDeviceRedirector* FOutputDeviceRedirector::Get()
{
	static FOutputDeviceRedirector* Instance = new FOutputDeviceRedirector();
	return Instance;
}

void FOutputDeviceRedirector::AddOutputDevice(FOutputDevice* Device)
{
	FRedirectorState& State = GetRedirectorState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	// Null and devices already listed are ignored, so adding a device twice does not double its
	// lines, and one removal is enough.
	if (Device && std::find(State.Devices.begin(), State.Devices.end(), Device) == State.Devices.end())
	{
		State.Devices.push_back(Device);
	}
}

void FOutputDeviceRedirector::RemoveOutputDevice(FOutputDevice* Device)
{
	FRedirectorState& State = GetRedirectorState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	// Waits for a Serialize running on another thread to finish. Once this returns, that thread no
	// longer uses the device, and its owner may destroy it.
	State.Devices.erase(std::remove(State.Devices.begin(), State.Devices.end(), Device), State.Devices.end());
}

bool FOutputDeviceRedirector::IsRedirectingTo(FOutputDevice* Device) const
{
	FRedirectorState& State = GetRedirectorState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	return std::find(State.Devices.begin(), State.Devices.end(), Device) != State.Devices.end();
}

void FOutputDeviceRedirector::Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category)
{
	FRedirectorState& State = GetRedirectorState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	if (State.bEchoToStderr)
	{
		const std::string Line = UE::StandIn::FStringToUtf8(FormatLogLine(V, Verbosity, Category));
		std::fprintf(stderr, "%s\n", Line.c_str());
	}
	// Loops over a copy, because a device may add or remove devices from inside its Serialize,
	// which would invalidate iterators into the live list.
	for (FOutputDevice* Device : std::vector<FOutputDevice*>(State.Devices))
	{
		Device->Serialize(V, Verbosity, Category);
	}
}

void FOutputDeviceRedirector::Flush()
{
	FRedirectorState& State = GetRedirectorState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	for (FOutputDevice* Device : State.Devices)
	{
		Device->Flush();
	}
	std::fflush(stderr);
}

FString FormatLogLine(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category)
{
	const auto Now = std::chrono::system_clock::now();
	const std::time_t Seconds = std::chrono::system_clock::to_time_t(Now);
	// The milliseconds within the current second: the remainder of the total since the epoch
	// divided by 1000.
	const int32 Millis = (int32)(std::chrono::duration_cast<std::chrono::milliseconds>(Now.time_since_epoch()).count() % 1000);
	std::tm Utc{};
	gmtime_r(&Seconds, &Utc);
	// tm_year counts from 1900 and tm_mon from 0, hence the additions. The last field is the frame
	// number modulo 1000, padded to three places: frame 12345 shows as 345 and frame 7 as two
	// spaces and a 7.
	FString Line = FString::Printf(TEXT("[%04d.%02d.%02d-%02d.%02d.%02d:%03d][%3llu]"), Utc.tm_year + 1900, Utc.tm_mon + 1, Utc.tm_mday,
		Utc.tm_hour, Utc.tm_min, Utc.tm_sec, Millis, (unsigned long long)(GFrameCounter % 1000));
	if (!Category.IsNone())
	{
		Line += Category.ToString();
		Line += TEXT(": ");
	}
	const ELogVerbosity::Type Clean = (ELogVerbosity::Type)(Verbosity & ELogVerbosity::VerbosityMask);
	// Plain Log lines leave the level out, so a warning reads "LogInit: Warning: text" but a Log
	// message just "LogInit: text".
	if (Clean != ELogVerbosity::Log && Clean != ELogVerbosity::NoLogging)
	{
		Line += ToString(Clean);
		Line += TEXT(": ");
	}
	Line += Message;
	return Line;
}

// From here on any thread that logs can call this object's Serialize, until the destructor takes
// it off the list.
FLogCapture::FLogCapture() { GLog->AddOutputDevice(this); }
FLogCapture::~FLogCapture() { GLog->RemoveOutputDevice(this); }

void FLogCapture::Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category)
{
	// The redirector's lock is already held here and this one is taken inside it. The readers
	// below take only this one, so the order cannot reverse.
	std::lock_guard<std::mutex> Lock(Mutex);
	// Flag bits are stripped so that a test can compare the stored level directly.
	Lines.Add(FCapturedLogLine{Category, (ELogVerbosity::Type)(Verbosity & ELogVerbosity::VerbosityMask), FString(V)});
}

TArray<FCapturedLogLine> FLogCapture::GetLines() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Lines;
}

TArray<FCapturedLogLine> FLogCapture::Find(const FString& Text) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	// Returns copies of the lines whose message contains the text, matching case; category and
	// level are not searched.
	return Lines.FilterByPredicate([&Text](const FCapturedLogLine& L) { return L.Message.Contains(Text, ESearchCase::CaseSensitive); });
}

void FLogCapture::Clear()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Lines.Reset();
}
