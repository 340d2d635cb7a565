#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

// A sink for log text: console commands print to one, the log goes through the global redirector.
class FOutputDevice
{
public:
	virtual ~FOutputDevice() = default;
	virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) = 0;
	virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category, double Time)
	{
		(void)Time;
		Serialize(V, Verbosity, Category);
	}
	virtual void Flush() {}
	virtual void TearDown() {}
	virtual bool CanBeUsedOnAnyThread() const { return false; }
	virtual bool IsMemoryOnly() const { return false; }

	void Log(const TCHAR* S) { Serialize(S, ELogVerbosity::Log, FName()); }
	void Log(const FString& S) { Serialize(*S, ELogVerbosity::Log, FName()); }
	void Log(const class FText& S);
	void Log(ELogVerbosity::Type Verbosity, const TCHAR* S) { Serialize(S, Verbosity, FName()); }
	void Log(ELogVerbosity::Type Verbosity, const FString& S) { Serialize(*S, Verbosity, FName()); }
	void Log(const FName& Category, ELogVerbosity::Type Verbosity, const FString& S) { Serialize(*S, Verbosity, Category); }
	template <typename... Types>
	void Logf(const TCHAR* Fmt, Types... Args)
	{
		Serialize(*FString::Printf(Fmt, Args...), ELogVerbosity::Log, FName());
	}
	template <typename... Types>
	void Logf(ELogVerbosity::Type Verbosity, const TCHAR* Fmt, Types... Args)
	{
		Serialize(*FString::Printf(Fmt, Args...), Verbosity, FName());
	}

	bool bSuppressEventTag = false;
	bool bAutoEmitLineTerminator = true;
};

// Collects what is written to it, for console commands whose output a caller wants to read.
class FStringOutputDevice : public FOutputDevice, public FString
{
public:
	void Serialize(const TCHAR* V, ELogVerbosity::Type, const FName&) override
	{
		Append(V);
		if (bAutoEmitLineTerminator)
		{
			Append(TEXT("\n"));
		}
	}
};

// The engine's global log: fans every line out to the registered devices.
class FOutputDeviceRedirector : public FOutputDevice
{
public:
	static FOutputDeviceRedirector* Get();
	void AddOutputDevice(FOutputDevice* Device);
	void RemoveOutputDevice(FOutputDevice* Device);
	bool IsRedirectingTo(FOutputDevice* Device) const;
	void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override;
	void Flush() override;
	bool CanBeUsedOnAnyThread() const override { return true; }
};

// Formats one log line the way the engine's log file shows it:
// "[2026.12.14-14.13.26:123][  0]LogOxtarra: Warning: text".
FString FormatLogLine(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category);
