#include "ZellvaneProcessMark.h"

#include "ZellvaneLibraryLock.h"

#include "HAL/PlatformProcess.h"
#include "Windows/WindowsHWrapper.h"

namespace
{
	// In file time units (100 ns).
	constexpr uint64 SameStartTolerance = 30ull * 10000000ull;

	uint64 LockFileTimeValue(const FILETIME& Time)
	{
		return ((uint64)Time.dwHighDateTime << 32) | Time.dwLowDateTime;
	}

	// 0 when the process cannot be asked.
	uint64 LockProcessStartTime(uint32 ProcessId)
	{
		HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessId);
		if (!Process)
		{
			return 0;
		}
		FILETIME Created{}, Exited{}, Kernel{}, User{};
		const bool bRead = GetProcessTimes(Process, &Created, &Exited, &Kernel, &User) != FALSE;
		CloseHandle(Process);
		return bRead ? LockFileTimeValue(Created) : 0;
	}
}

FZellvaneProcessMark FZellvaneProcessMark::Current()
{
	static const uint64 OwnStart = LockProcessStartTime(FPlatformProcess::GetCurrentProcessId());
	FZellvaneProcessMark Mark;
	Mark.Host = FPlatformProcess::ComputerName();
	Mark.ProcessId = FPlatformProcess::GetCurrentProcessId();
	Mark.StartTime = OwnStart;
	return Mark;
}

bool FZellvaneProcessMark::IsCurrentProcess() const
{
	const FZellvaneProcessMark Own = Current();
	return ProcessId == Own.ProcessId && Host.Equals(Own.Host, ESearchCase::IgnoreCase) && (StartTime == 0 || Own.StartTime == 0 || StartTime == Own.StartTime);
}

bool FZellvaneProcessMark::IsOfThisHost() const
{
	return Host.Equals(FPlatformProcess::ComputerName(), ESearchCase::IgnoreCase);
}

bool FZellvaneProcessMark::IsRunning() const
{
	if (!IsOfThisHost() || IsCurrentProcess())
	{
		return true;
	}
	HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessId);
	if (!Process)
	{
		// A process that may not be asked still exists.
		return GetLastError() == ERROR_ACCESS_DENIED;
	}
	DWORD Code = 0;
	bool bRunning = GetExitCodeProcess(Process, &Code) == FALSE || Code == STILL_ACTIVE;
	FILETIME Created{}, Exited{}, Kernel{}, User{};
	if (bRunning && StartTime != 0 && GetProcessTimes(Process, &Created, &Exited, &Kernel, &User))
	{
		// The id was given to a later process. Start times read twice for one process agree, but where the system
		// derives them from its clock, a step of that clock between the mark and the look moves them: only a start
		// this far apart is taken for another process. A wrong "another" would take work under way for abandoned,
		// a wrong "the same" only keeps a leftover a while longer.
		const uint64 Running = LockFileTimeValue(Created);
		const uint64 Apart = Running > StartTime ? Running - StartTime : StartTime - Running;
		bRunning = Apart <= SameStartTolerance;
	}
	CloseHandle(Process);
	return bRunning;
}

bool FZellvaneProcessMark::IsLeftBehind(const FString& MarkFile, double* OutQuietSeconds) const
{
	if (IsOfThisHost())
	{
		return !IsRunning();
	}
	double QuietSeconds = 0.0;
	if (!FZellvaneMarkRefresher::SecondsSinceWritten(MarkFile, QuietSeconds))
	{
		return false;
	}
	if (OutQuietSeconds)
	{
		*OutQuietSeconds = QuietSeconds;
	}
	return QuietSeconds > FZellvaneMarkRefresher::AbandonedAfterSeconds;
}

FString FZellvaneProcessMark::Describe() const
{
	return FString::Printf(TEXT("process %u on %s"), ProcessId, *Host);
}

FString FZellvaneProcessMark::ToText() const
{
	return FString::Printf(TEXT("host=%s\npid=%u\nstarted=%llu\n"), *Host, ProcessId, (unsigned long long)StartTime);
}

FString FZellvaneProcessMark::ReadField(const FString& Text, const FString& Key)
{
	TArray<FString> Lines;
	Text.ParseIntoArrayLines(Lines);
	const FString Prefix = Key + TEXT("=");
	for (const FString& Line : Lines)
	{
		if (Line.StartsWith(Prefix, ESearchCase::CaseSensitive))
		{
			return Line.RightChop(Prefix.Len()).TrimStartAndEnd();
		}
	}
	return FString();
}

bool FZellvaneProcessMark::FromText(const FString& Text, FZellvaneProcessMark& Out)
{
	Out = FZellvaneProcessMark();
	Out.Host = ReadField(Text, TEXT("host"));
	const FString Pid = ReadField(Text, TEXT("pid"));
	const FString Started = ReadField(Text, TEXT("started"));
	if (Out.Host.IsEmpty() || Pid.IsEmpty() || !Pid.IsNumeric() || Pid.Contains(TEXT("-")) || Pid.Contains(TEXT(".")))
	{
		return false;
	}
	Out.ProcessId = (uint32)FCString::Strtoui64(*Pid, nullptr, 10);
	Out.StartTime = Started.IsNumeric() ? FCString::Strtoui64(*Started, nullptr, 10) : 0;
	return Out.ProcessId != 0;
}
