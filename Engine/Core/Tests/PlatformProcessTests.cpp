/*
 * Runs real child processes to check how they are started, polled, ended and read, then covers
 * executable lookup, user folders, memory figures, the clipboard and the test hooks. A child's
 * handle goes through a fixed order: create, check, wait, read the exit code, close. Windows-style
 * process calls are checked against a child made with fork, so that running, ended and reaped can
 * be told apart step by step. Several tests change environment variables or hooks shared by the
 * whole process, so each hook is reset after use.
 */
#include "HAL/PlatformApplicationMisc.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Testing/LogCapture.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/TestPlatform.h"
#include "Windows/WindowsHWrapper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
	struct FSplitCase
	{
		const TCHAR* CommandLine;
		std::vector<std::u16string> Expected;
	};

	// Copies into standard strings because their comparison is exact, while == on FString ignores
	// case and would let a wrongly cased argument pass.
	std::vector<std::u16string> ToStd(const TArray<FString>& Args)
	{
		std::vector<std::u16string> Result;
		for (const FString& Arg : Args)
		{
			Result.emplace_back(*Arg);
		}
		return Result;
	}

	// Echoes each argument it gets between brackets, one per line.
	const TCHAR* EchoArgs = TEXT("-c \"printf '[%s]\\n' \\\"$@\\\"\" sh ");
}

// Spaces and tabs part the arguments unless they are inside double quotes. The quotes themselves
// are removed, even when they open in the middle of an argument, as in -OxtarraOut="/tmp/a
// b/dump.tsv".
TEST(CommandLineSplit, FollowsWindowsQuotingRules)
{
	const FSplitCase Cases[] = {
		{TEXT(""), {}},
		{TEXT("  a   b\tc "), {u"a", u"b", u"c"}},
		{TEXT("\"/p/My Project/X.uproject\" -run=Oxtarra.Dump"), {u"/p/My Project/X.uproject", u"-run=Oxtarra.Dump"}},
		{TEXT("-OxtarraOut=\"/tmp/a b/dump.tsv\" -unattended"), {u"-OxtarraOut=/tmp/a b/dump.tsv", u"-unattended"}},
		{TEXT("-ExecCmds=\"Oxtarra.Bake /Game/A 5\""), {u"-ExecCmds=Oxtarra.Bake /Game/A 5"}},
		{TEXT("a\\\\b \"c\\\\\" d"), {u"a\\\\b", u"c\\", u"d"}},
		{TEXT("say\\\"hi\\\" x"), {u"say\"hi\"", u"x"}},
		{TEXT("\"in \"\"quotes\"\"\""), {u"in \"quotes\""}},
		{TEXT("\"\" x"), {u"", u"x"}},
		{TEXT("C:\\dir\\file.txt"), {u"C:\\dir\\file.txt"}},
	};
	for (const FSplitCase& Case : Cases)
	{
		EXPECT_EQ(ToStd(UE::StandIn::SplitCommandLine(Case.CommandLine)), Case.Expected) << FString(Case.CommandLine).Len();
	}
}

TEST(PlatformProcess, ChildExitCodeIsRead)
{
	uint32 Pid = 0;
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/sh"), TEXT("-c \"exit 3\""), false, true, true, &Pid, 0, nullptr, nullptr);
	ASSERT_TRUE(Handle.IsValid());
	EXPECT_GT(Pid, 0u);
	// The wait has to come first, because no exit code is given for a child that still runs.
	FPlatformProcess::WaitForProc(Handle);
	EXPECT_FALSE(FPlatformProcess::IsProcRunning(Handle));
	// Starts at a value the child does not return, so an untouched variable cannot pass for a
	// result.
	int32 Code = -1;
	ASSERT_TRUE(FPlatformProcess::GetProcReturnCode(Handle, &Code));
	EXPECT_EQ(Code, 3);
	// Closing also clears the caller's handle, which is why it reads as invalid afterwards.
	FPlatformProcess::CloseProc(Handle);
	EXPECT_FALSE(Handle.IsValid());
}

TEST(PlatformProcess, RunningChildCanBePolledAndTerminated)
{
	// Thirty seconds is far longer than the checks take, so the child is still running when it is
	// polled; it is killed rather than waited out.
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/sleep"), TEXT("30"), true, true, true, nullptr, 0, nullptr, nullptr);
	ASSERT_TRUE(Handle.IsValid());
	EXPECT_TRUE(FPlatformProcess::IsProcRunning(Handle));
	int32 Code = 0;
	EXPECT_FALSE(FPlatformProcess::GetProcReturnCode(Handle, &Code)) << "no code while it runs";
	FPlatformProcess::TerminateProc(Handle, true);
	FPlatformProcess::WaitForProc(Handle);
	ASSERT_TRUE(FPlatformProcess::GetProcReturnCode(Handle, &Code));
	// A child ended by a signal has no exit code of its own, so the shell convention of 128 plus
	// the signal number is used: SIGKILL is 9, giving 137.
	EXPECT_EQ(Code, 128 + 9);
}

namespace
{
	// The creation time of a process as a file time, or 0 when it cannot be read.
	uint64 CreationTimeOf(uint32 ProcessId)
	{
		HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessId);
		if (!Process)
		{
			return 0;
		}
		FILETIME Created{}, Exited{}, Kernel{}, User{};
		const BOOL bRead = GetProcessTimes(Process, &Created, &Exited, &Kernel, &User);
		CloseHandle(Process);
		// The time comes as two 32-bit halves. The high one is widened before the shift, as
		// shifting a 32-bit value by 32 is undefined; a high half of 1 and a low half of 2 give
		// 4294967298.
		return bRead ? ((uint64)Created.dwHighDateTime << 32) | Created.dwLowDateTime : 0;
	}

	DWORD ExitCodeOf(uint32 ProcessId)
	{
		HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessId);
		// A marker that no check expects, so it stands out when the code could not be read.
		DWORD Code = 12345;
		// EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
		// function that has to return one.
		EXPECT_TRUE(Process && GetExitCodeProcess(Process, &Code));
		CloseHandle(Process);
		return Code;
	}
}

// What tells whether a process that left its id somewhere still runs, and is still the same process.
TEST(PlatformProcess, ProcessHandlesTellRunningEndedAndGoneProcessesApart)
{
	// The system can give an id to a later process, so the id is paired with the creation time to
	// recognize the same process.
	const uint64 Own = CreationTimeOf(FPlatformProcess::GetCurrentProcessId());
	EXPECT_GT(Own, 0u);
	EXPECT_EQ(CreationTimeOf(FPlatformProcess::GetCurrentProcessId()), Own) << "the same process gives the same time every time";
	EXPECT_EQ(ExitCodeOf(FPlatformProcess::GetCurrentProcessId()), STILL_ACTIVE);

	const pid_t Child = fork();
	if (Child == 0)
	{
		// The child is a copy of the whole test program. _exit ends it without running exit
		// handlers or flushing copied output buffers, and returning would run the remaining tests
		// twice.
		_exit(0);
	}
	ASSERT_GT(Child, 0);
	// Ended but not reaped yet (its end waited for and left in place): it can still be asked, and is no longer active.
	siginfo_t Ended{};
	// Blocks until the child has ended, so the checks that follow do not race with it.
	ASSERT_EQ(waitid(P_PID, (id_t)Child, &Ended, WEXITED | WNOWAIT), 0);
	EXPECT_NE(ExitCodeOf((uint32)Child), STILL_ACTIVE);
	// Equal times are allowed, because both processes can start within one step of the clock.
	EXPECT_GE(CreationTimeOf((uint32)Child), Own) << "a later process was made later";
	int Status = 0;
	// Reaping is what removes the process entry; from here on its id can no longer be opened.
	ASSERT_EQ(waitpid(Child, &Status, 0), Child);
	EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)Child), nullptr) << "a reaped process is gone";
	EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

	FLogCapture Log;
	// The process exists, so this refusal is about the requested rights, and its error code
	// differs from the one for a missing process.
	EXPECT_EQ(OpenProcess(0x1F0FFFu, FALSE, FPlatformProcess::GetCurrentProcessId()), nullptr) << "only the query right is offered";
	EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
	DWORD Code = 0;
	EXPECT_FALSE(GetExitCodeProcess(INVALID_HANDLE_VALUE, &Code));
	EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(PlatformProcess, ApplicationsRunWhileTheirProcessExists)
{
	EXPECT_TRUE(FPlatformProcess::IsApplicationRunning(FPlatformProcess::GetCurrentProcessId()));
	uint32 Pid = 0;
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/sleep"), TEXT("30"), false, true, true, &Pid, 0, nullptr, nullptr);
	ASSERT_TRUE(Handle.IsValid());
	EXPECT_TRUE(FPlatformProcess::IsApplicationRunning(Pid));
	FPlatformProcess::TerminateProc(Handle);
	// A killed child keeps its id until it is reaped, so the wait has to come before the id is
	// checked again.
	FPlatformProcess::WaitForProc(Handle);
	FPlatformProcess::CloseProc(Handle);
	EXPECT_FALSE(FPlatformProcess::IsApplicationRunning(Pid)) << "ended and reaped";
	EXPECT_FALSE(FPlatformProcess::IsApplicationRunning(0));
}

TEST(PlatformProcess, ArgumentsWorkingFolderAndPipesReachTheChild)
{
	// mkdtemp writes the final name over the X characters, so this must be a writable array.
	char Template[] = "/tmp/oxtarra-proc-XXXXXX";
	ASSERT_NE(mkdtemp(Template), nullptr);
	void* ReadPipe = nullptr;
	void* WritePipe = nullptr;
	ASSERT_TRUE(FPlatformProcess::CreatePipe(ReadPipe, WritePipe));
	// The word sh at the end of EchoArgs fills $0, so what is added here arrives as $@. Only
	// double quotes group text: 'q' keeps its single quotes, and $HOME; and && stay plain
	// arguments.
	const FString Params = FString(EchoArgs) + TEXT("\"a b\" -Out=\"/x y/z\" 'q' $HOME; && pwd");
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/sh"), *Params, false, true, true, nullptr, 0, UTF8_TO_TCHAR(Template), WritePipe);
	ASSERT_TRUE(Handle.IsValid());
	// The output is short enough to wait in the pipe until it is read; a child that writes more
	// than a pipe holds would block while nobody reads.
	FPlatformProcess::WaitForProc(Handle);
	const FString Output = FPlatformProcess::ReadPipe(ReadPipe);
	FPlatformProcess::ClosePipe(ReadPipe, WritePipe);
	EXPECT_EQ(Output, FString(TEXT("[a b]\n[-Out=/x y/z]\n['q']\n[$HOME;]\n[&&]\n[pwd]\n"))) << "no shell ever sees the parameters";

	int32 Code = -1;
	FString StdOut, StdErr;
	// Runs the child to its end and collects both streams separately; pwd proves that the working
	// folder was applied.
	ASSERT_TRUE(FPlatformProcess::ExecProcess(TEXT("/bin/sh"), TEXT("-c \"pwd; echo oops >&2; exit 4\""), &Code, &StdOut, &StdErr, UTF8_TO_TCHAR(Template)));
	EXPECT_EQ(Code, 4);
	EXPECT_EQ(StdOut, FString(Template) + TEXT("\n"));
	EXPECT_EQ(StdErr, FString(TEXT("oops\n")));
	std::filesystem::remove_all(Template);
}

TEST(PlatformProcess, MissingExecutableGivesAnInvalidHandleAndALogLine)
{
	FLogCapture Log;
	// A failed start shows in the handle, so callers have to check it before they use it.
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/nonexistent/tool"), TEXT(""), true, true, true, nullptr, 0, nullptr, nullptr);
	EXPECT_FALSE(Handle.IsValid());
	EXPECT_TRUE(Log.Contains(TEXT("CreateProc failed to start /nonexistent/tool")));
	int32 Code = 0;
	EXPECT_FALSE(FPlatformProcess::ExecProcess(TEXT("/nonexistent/tool"), TEXT(""), &Code, nullptr, nullptr));
}

TEST(PlatformProcess, EngineEditorExecutablesResolveToTheHostPrograms)
{
	setenv("OXTARRA_HOST_DIR", "/opt/host", 1);
	struct FCase
	{
		const TCHAR* URL;
		const TCHAR* Expected;
	};
	// The editor is recognized by the last part of the path, ignoring case and with or without
	// ".exe". The whole name has to match, so UnrealEditorX stays as it is. Other paths only get
	// forward slashes.
	const FCase Cases[] = {
		{TEXT("/e/Engine/Binaries/Win64/UnrealEditor-Cmd.exe"), TEXT("/opt/host/OxtarraEditor-Cmd")},
		{TEXT("C:\\UE_5.3\\Engine\\Binaries\\Win64\\UnrealEditor.exe"), TEXT("/opt/host/OxtarraEditor")},
		{TEXT("../Binaries/Win64/unrealeditor-cmd"), TEXT("/opt/host/OxtarraEditor-Cmd")},
		{TEXT("/usr/bin/UnrealEditorX"), TEXT("/usr/bin/UnrealEditorX")},
		{TEXT("tools\\zip"), TEXT("tools/zip")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(UE::StandIn::ResolveExecutable(Case.URL), FString(Case.Expected));
	}
	unsetenv("OXTARRA_HOST_DIR");
}

TEST(PlatformProcess, UserFoldersFollowTheEnvironment)
{
	setenv("HOME", "/home/someone", 1);
	setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
	EXPECT_EQ(FString(FPlatformProcess::UserHomeDir()), FString(TEXT("/home/someone/")));
	EXPECT_EQ(FString(FPlatformProcess::UserDir()), FString(TEXT("/home/someone/")));
	EXPECT_EQ(FString(FPlatformProcess::UserSettingsDir()), FString(TEXT("/tmp/cfg/")));
	// This raw pointer is kept across the next change on purpose: earlier text must not be
	// overwritten when the folder is asked for again.
	const TCHAR* Before = FPlatformProcess::UserSettingsDir();
	unsetenv("XDG_CONFIG_HOME");
	// Without the variable the folder falls back to .config under HOME, the usual XDG default.
	EXPECT_EQ(FString(FPlatformProcess::UserSettingsDir()), FString(TEXT("/home/someone/.config/")));
	EXPECT_EQ(FString(Before), FString(TEXT("/tmp/cfg/"))) << "returned text stays valid after the environment changes";
	EXPECT_EQ(FPlatformProcess::GetCurrentProcessId(), (uint32)getpid());
	EXPECT_TRUE(FString(FPlatformProcess::ExecutablePath()).EndsWith(TEXT("/CoreTests")));
	EXPECT_TRUE(FString(FPlatformProcess::BaseDir()).EndsWith(TEXT("/")));
}

TEST(PlatformMemory, StatsComeFromTheSystemUnlessATestSetsThem)
{
	const FPlatformMemoryStats Real = FPlatformMemory::GetStats();
	EXPECT_GT(Real.TotalPhysical, 0u);
	EXPECT_GT(Real.AvailablePhysical, 0u);
	EXPECT_LE(Real.AvailablePhysical, Real.TotalPhysical);
	EXPECT_GT(Real.UsedPhysical, 0u);
	// Half leaves slack, as the peak and the current figure need not agree exactly.
	EXPECT_GE(Real.PeakUsedPhysical, Real.UsedPhysical / 2);

	FPlatformMemoryStats Fixed;
	// One byte less than 3000 * 1048576, so a figure rounded on its way through the override would
	// not match.
	Fixed.AvailablePhysical = 3145727999ull;
	Fixed.UsedPhysical = 1;
	FTestPlatform::SetMemoryStats(Fixed);
	EXPECT_EQ(FPlatformMemory::GetStats().AvailablePhysical, 3145727999ull);
	FTestPlatform::ResetMemoryStats();
	// No real process uses one byte, so any other figure shows that the override is gone.
	EXPECT_NE(FPlatformMemory::GetStats().UsedPhysical, 1u);
}

TEST(PlatformApplicationMisc, ClipboardKeepsTheLastCopy)
{
	FPlatformApplicationMisc::ClipboardCopy(TEXT("/Game/Props/SM_Chair"));
	FString Pasted;
	FPlatformApplicationMisc::ClipboardPaste(Pasted);
	EXPECT_EQ(Pasted, FString(TEXT("/Game/Props/SM_Chair")));
}

TEST(PlatformProcess, ExploreFolderRecordsEachFolderForTests)
{
	// The list of folders is shared by the process, so it is emptied before counting.
	FPlatformProcessTestHooks::Reset();
	FPlatformProcess::ExploreFolder(TEXT("/tmp/Library"));
	FPlatformProcess::ExploreFolder(nullptr);
	const TArray<FString> Folders = FPlatformProcessTestHooks::GetExploredFolders();
	ASSERT_EQ(Folders.Num(), 2);
	EXPECT_EQ(Folders[0], FString(TEXT("/tmp/Library")));
	EXPECT_TRUE(Folders[1].IsEmpty()) << "a null path is recorded as an empty one";
	FPlatformProcessTestHooks::Reset();
	EXPECT_EQ(FPlatformProcessTestHooks::GetExploredFolders().Num(), 0);
}

TEST(PlatformProcess, ComputerNameSetByATestStandsUntilReset)
{
	// Held as a copy, so it can be compared after the overrides below.
	const FString Own = FPlatformProcess::ComputerName();
	EXPECT_FALSE(Own.IsEmpty());
	FPlatformProcessTestHooks::SetComputerName(TEXT("otherbox"));
	EXPECT_EQ(FString(FPlatformProcess::ComputerName()), FString(TEXT("otherbox")));
	// An empty name ends the override just as Reset does; both ways back are checked.
	FPlatformProcessTestHooks::SetComputerName(FString());
	EXPECT_EQ(FString(FPlatformProcess::ComputerName()), Own);
	FPlatformProcessTestHooks::SetComputerName(TEXT("otherbox"));
	FPlatformProcessTestHooks::Reset();
	EXPECT_EQ(FString(FPlatformProcess::ComputerName()), Own);
}
