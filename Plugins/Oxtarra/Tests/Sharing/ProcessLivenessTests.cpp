#include "ZellvaneLibraryLock.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/PlatformProcess.h"
#include "Testing/PlatformProcessHooks.h"
#include "Misc/DateTime.h"
#include "Windows/WindowsHWrapper.h"

#include <gtest/gtest.h>

namespace
{
	// The creation time of a process as a file time, as a process mark records it; 0 when it cannot be read.
	uint64 ProcessCreationTime(uint32 ProcessId)
	{
		HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessId);
		FILETIME Created{}, Exited{}, Kernel{}, User{};
		const bool bRead = Process && GetProcessTimes(Process, &Created, &Exited, &Kernel, &User);
		CloseHandle(Process);
		return bRead ? ((uint64)Created.dwHighDateTime << 32) | Created.dwLowDateTime : 0;
	}

	// A work marker and a process mark of the same process of this host, started at Start (a file time).
	struct FMarksOfOneProcess
	{
		FZellvaneProcessMark Mark;
		ZellvaneWorkMarker::FMarker Marker;

		FMarksOfOneProcess(uint32 ProcessId, uint64 Start)
		{
			Mark.Host = FPlatformProcess::ComputerName();
			Mark.ProcessId = ProcessId;
			Mark.StartTime = Start;
			const FString Name = ZellvaneWorkMarker::MarkerName(Mark.Host, ProcessId, Start == 0 ? 0 : (int64)Start + FDateTime(1601, 1, 1).GetTicks());
			EXPECT_TRUE(ZellvaneWorkMarker::ParseMarkerName(Name, Marker)) << TCHAR_TO_UTF8(*Name);
		}
	};
}

// The library's lock, the marks of saves in flight and the markers of folders being written all ask one question:
// is the process that left this still at work on this host? They must answer it alike, and a start time read
// again after a step of the system's clock still names the same process.
TEST(ProcessLiveness, LocksAndWorkMarkersAgreeOnWhetherTheirProcessRuns)
{
	uint32 Pid = 0;
	FProcHandle Child = FPlatformProcess::CreateProc(TEXT("/bin/sleep"), TEXT("30"), false, true, true, &Pid, 0, nullptr, nullptr);
	ASSERT_TRUE(Child.IsValid());
	const uint64 Start = ProcessCreationTime(Pid);
	ASSERT_NE(Start, 0u);
	constexpr uint64 Second = 10000000ull;

	struct FCase
	{
		const char* What;
		uint64 Start;
		bool bRunning;
	};
	const FCase Cases[] = {
		{"its own start", Start, true},
		{"its start, as read after the clock was set 10 s ahead", Start + 10 * Second, true},
		{"its start, as read after the clock was set 10 s back", Start - 10 * Second, true},
		{"a start an hour earlier: the id was given to it later", Start - 3600 * Second, false},
		{"a start not known", 0, true},
	};
	for (const FCase& Case : Cases)
	{
		const FMarksOfOneProcess Marks(Pid, Case.Start);
		EXPECT_EQ(Marks.Mark.IsRunning(), Case.bRunning) << Case.What;
		EXPECT_EQ(ZellvaneWorkMarker::IsAbandoned(Marks.Marker, FString()), !Case.bRunning) << Case.What;
	}

	FPlatformProcess::TerminateProc(Child);
	FPlatformProcess::WaitForProc(Child);
	FPlatformProcess::CloseProc(Child);
	const FMarksOfOneProcess Ended(Pid, Start);
	EXPECT_FALSE(Ended.Mark.IsRunning());
	EXPECT_TRUE(ZellvaneWorkMarker::IsAbandoned(Ended.Marker, FString()));

	// Of another host this process table tells nothing: its editor may be at work.
	FMarksOfOneProcess Elsewhere(Pid, Start);
	Elsewhere.Mark.Host = TEXT("another-host.example");
	Elsewhere.Marker.Process.Host = TEXT("another-host.example");
	EXPECT_TRUE(Elsewhere.Mark.IsRunning());
	EXPECT_FALSE(ZellvaneWorkMarker::IsAbandoned(Elsewhere.Marker, FString()));

	// This process's own marks, however they were written.
	const FZellvaneProcessMark Own = FZellvaneProcessMark::Current();
	EXPECT_TRUE(Own.IsRunning());
	ZellvaneWorkMarker::FMarker OwnMarker;
	ASSERT_TRUE(ZellvaneWorkMarker::ParseMarkerName(ZellvaneWorkMarker::OwnMarkerName(), OwnMarker));
	EXPECT_FALSE(ZellvaneWorkMarker::IsAbandoned(OwnMarker, FString()));
	EXPECT_EQ(OwnMarker.Process.StartTime, Own.StartTime) << "both record the same start";
}

// Older versions folded a host to letters, digits, '-' and '.' in names, so "李四" and "张三" both read "__". A name
// written so is this machine's only where it reads exactly as this machine's name is written now; any other is
// another machine's, which this process table never judges.
TEST(ProcessLiveness, AHostAnOlderVersionFoldedIsNeverTakenForThisMachine)
{
	uint32 Ended = 0;
	FProcHandle Done = FPlatformProcess::CreateProc(TEXT("/bin/true"), TEXT(""), false, true, true, &Ended, 0, nullptr, nullptr);
	FPlatformProcess::WaitForProc(Done);
	FPlatformProcess::CloseProc(Done);
	struct FCase
	{
		const TCHAR* ThisMachine;
		const TCHAR* HostInName;
		bool bThisMachines;
	};
	const FCase Cases[] = {
		{TEXT("李四"), TEXT("__"), false},
		{TEXT("设计-PC"), TEXT("__-PC"), false},
		{TEXT("box_1"), TEXT("box_1"), false},
		{TEXT("DESKTOP-7.lan"), TEXT("DESKTOP-7.lan"), true},
	};
	for (const FCase& Case : Cases)
	{
		FPlatformProcessTestHooks::SetComputerName(Case.ThisMachine);
		ZellvaneWorkMarker::FMarker Marker;
		const FString Name = FString::Printf(TEXT("_oxtarra_unfinished@%s@%u@0"), Case.HostInName, Ended);
		ASSERT_TRUE(ZellvaneWorkMarker::ParseMarkerName(Name, Marker)) << TCHAR_TO_UTF8(*Name);
		EXPECT_EQ(Marker.Process.IsOfThisHost(), Case.bThisMachines) << TCHAR_TO_UTF8(*Name);
		// Its process has ended: only this machine's process table can say so.
		EXPECT_EQ(ZellvaneWorkMarker::IsAbandoned(Marker, FString()), Case.bThisMachines) << TCHAR_TO_UTF8(*Name);
		// This machine's own marks name it as it is.
		ZellvaneWorkMarker::FMarker Own;
		ASSERT_TRUE(ZellvaneWorkMarker::ParseMarkerName(ZellvaneWorkMarker::OwnMarkerName(), Own));
		EXPECT_TRUE(Own.Process.IsCurrentProcess()) << TCHAR_TO_UTF8(Case.ThisMachine);
		EXPECT_EQ(Own.Process.Host, Case.ThisMachine);
	}
	FPlatformProcessTestHooks::SetComputerName(FString());
}
