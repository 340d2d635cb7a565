/*
 * Starts child processes, follows them to their end and moves bytes through pipes. CreateProc
 * returns a handle whose shared FProcState holds the pid and, after Poll has seen the end, the
 * return code; ExecProcess does the whole run in one call and collects both output streams. Both
 * go through Spawn, which maps pipe ends onto the child's standard streams. A child must be reaped
 * with waitpid once: Poll does so for live handles, and pids whose handles were dropped early go
 * to GOrphans, which the next CreateProc sweeps.
 */
#include "HAL/PlatformProcess.h"
#include "Logging/LogMacros.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace UE::StandIn::Private
{
	// The state behind a process handle. Poll is the one place that sets bExited and ReturnCode,
	// and it does so under Mutex, so threads sharing a handle do not both reap the child.
	// ReturnCode means something only after Poll has returned true.
	struct FProcState
	{
		pid_t Pid = -1;
		std::mutex Mutex;
		bool bExited = false;
		int32 ReturnCode = -1;

		~FProcState();
		// True once the process has ended; blocks until then when asked.
		bool Poll(bool bBlock);
	};
}

namespace
{
	using UE::StandIn::Private::FProcState;

	// Children whose handles were dropped while they ran: reaped later so they do not stay zombies.
	std::mutex GOrphanMutex;
	std::vector<pid_t> GOrphans;

	void ReapOrphans()
	{
		std::lock_guard<std::mutex> Lock(GOrphanMutex);
		// With WNOHANG, waitpid returns 0 while the child still runs, so that pid stays listed. A
		// pid means it was reaped just now and -1 that there is nothing to wait for; both are
		// dropped.
		std::erase_if(GOrphans, [](pid_t Pid) { return waitpid(Pid, nullptr, WNOHANG) != 0; });
	}

	struct FSpawnRequest
	{
		FString Executable;
		TArray<FString> Args;
		FString WorkingDirectory;
		// A descriptor of -1 leaves that stream as the child inherits it.
		int StdinFd = -1;
		int StdoutFd = -1;
		int StderrFd = -1;
		bool bNewSession = false;
	};

	// posix_spawn, never a shell: the arguments arrive exactly as split.
	pid_t Spawn(const FSpawnRequest& Request, FString& OutError)
	{
		std::vector<std::string> Storage;
		Storage.push_back(UE::StandIn::FStringToUtf8(Request.Executable));
		for (const FString& Arg : Request.Args)
		{
			Storage.push_back(UE::StandIn::FStringToUtf8(Arg));
		}
		// Argv points into the strings of Storage, so it is built only after the last push_back;
		// growing Storage later would move the strings and leave the pointers dangling.
		std::vector<char*> Argv;
		for (std::string& S : Storage)
		{
			Argv.push_back(S.data());
		}
		// The argument array must end with a null pointer.
		Argv.push_back(nullptr);

		posix_spawn_file_actions_t Actions;
		posix_spawn_file_actions_init(&Actions);
		const int Targets[3] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
		const int Sources[3] = {Request.StdinFd, Request.StdoutFd, Request.StderrFd};
		for (int Index = 0; Index < 3; ++Index)
		{
			if (Sources[Index] >= 0)
			{
				// The pipes are opened close-on-exec, but the dup2 copies do not carry that flag.
				// The child therefore keeps just its standard streams and not the other pipe ends,
				// which would hold a pipe open and hide its end of file.
				posix_spawn_file_actions_adddup2(&Actions, Sources[Index], Targets[Index]);
			}
		}
		const std::string WorkDir = UE::StandIn::FStringToUtf8(Request.WorkingDirectory);
		if (!WorkDir.empty())
		{
			posix_spawn_file_actions_addchdir_np(&Actions, WorkDir.c_str());
		}
		posix_spawnattr_t Attr;
		posix_spawnattr_init(&Attr);
		sigset_t NoSignals;
		// The child would otherwise inherit the calling thread's blocked signals.
		sigemptyset(&NoSignals);
		posix_spawnattr_setsigmask(&Attr, &NoSignals);
		// Its own process group (or session, when detached), so that TerminateProc can end the whole tree.
		posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGMASK | (Request.bNewSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP));
		// Group 0 means a new group whose id equals the child's pid. TerminateProc relies on this
		// when it signals the negated pid; a new session gives the child the same group id.
		posix_spawnattr_setpgroup(&Attr, 0);

		pid_t Pid = -1;
		// A bare name such as "git" is looked up in PATH, while a name with a slash is used as a
		// path.
		const bool bSearchPath = !Storage[0].empty() && Storage[0].find('/') == std::string::npos;
		const int Error = bSearchPath ? posix_spawnp(&Pid, Storage[0].c_str(), &Actions, &Attr, Argv.data(), environ)
									  : posix_spawn(&Pid, Storage[0].c_str(), &Actions, &Attr, Argv.data(), environ);
		posix_spawn_file_actions_destroy(&Actions);
		posix_spawnattr_destroy(&Attr);
		if (Error != 0)
		{
			// posix_spawn returns its error code directly and need not set errno.
			OutError = FString(UTF8_TO_TCHAR(std::strerror(Error)));
			return -1;
		}
		return Pid;
	}

	// Turns an opaque pipe pointer back into its descriptor; null becomes -1, which Spawn takes as
	// "not redirected".
	int FdOf(void* Pipe)
	{
		return Pipe ? (int)((intptr_t)Pipe - 1) : -1;
	}

	void* PipeOf(int Fd)
	{
		// Shifted by one so that descriptor 0 does not become a null pointer: descriptor 0 is
		// stored as 1, descriptor 5 as 6.
		return (void*)(intptr_t)(Fd + 1);
	}
}

namespace UE::StandIn::Private
{
	FProcState::~FProcState()
	{
		// A result of 0 means the child is still running, so its pid is handed to GOrphans. If it
		// has already ended, this very waitpid reaps it and nothing is left to do.
		if (!bExited && Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0)
		{
			std::lock_guard<std::mutex> Lock(GOrphanMutex);
			GOrphans.push_back(Pid);
		}
	}

	bool FProcState::Poll(bool bBlock)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		// After the child is reaped the system may reuse its pid, so waitpid must not be called
		// for it again; later calls answer from the stored result.
		if (bExited)
		{
			return true;
		}
		int Status = 0;
		pid_t Result;
		do
		{
			// A signal can interrupt a blocking wait, which does not mean the child has ended, so
			// the wait is repeated.
			Result = waitpid(Pid, &Status, bBlock ? 0 : WNOHANG);
		} while (Result < 0 && errno == EINTR);
		if (Result == Pid)
		{
			bExited = true;
			// A normal exit gives its own code, and death by signal gives 128 plus the signal
			// number, as shells do: SIGKILL, number 9, gives 137.
			ReturnCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : (WIFSIGNALED(Status) ? 128 + WTERMSIG(Status) : -1);
		}
		else if (Result < 0)
		{
			// Someone else reaped it; the code is lost but the process is gone.
			bExited = true;
			ReturnCode = -1;
		}
		return bExited;
	}
}

FProcHandle FPlatformProcess::CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool bLaunchHidden,
	bool bLaunchReallyHidden, uint32* OutProcessID, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory,
	void* PipeWriteChild, void* PipeReadChild)
{
	// Each launch is used as the moment to sweep children left over from dropped handles.
	ReapOrphans();
	if (OutProcessID)
	{
		*OutProcessID = 0;
	}
	FSpawnRequest Request;
	Request.Executable = UE::StandIn::ResolveExecutable(URL ? URL : TEXT(""));
	Request.Args = UE::StandIn::SplitCommandLine(Parms ? Parms : TEXT(""));
	Request.WorkingDirectory = OptionalWorkingDirectory ? OptionalWorkingDirectory : TEXT("");
	// The names are from the child's side: it reads its input from PipeReadChild and writes both
	// output and errors to PipeWriteChild.
	Request.StdinFd = FdOf(PipeReadChild);
	Request.StdoutFd = FdOf(PipeWriteChild);
	Request.StderrFd = FdOf(PipeWriteChild);
	Request.bNewSession = bLaunchDetached;
	FString Error;
	const pid_t Pid = Spawn(Request, Error);
	if (Pid <= 0)
	{
		UE_LOG(LogStandIn, Warning, TEXT("CreateProc failed to start %s (%s): %s"), URL ? URL : TEXT(""), *Request.Executable, *Error);
		return FProcHandle();
	}
	UE_LOG(LogStandIn, Log, TEXT("CreateProc: started %s (pid %d) %s"), *Request.Executable, (int32)Pid, Parms ? Parms : TEXT(""));
	auto State = std::make_shared<FProcState>();
	State->Pid = Pid;
	if (OutProcessID)
	{
		*OutProcessID = (uint32)Pid;
	}
	return FProcHandle(std::move(State));
}

bool FPlatformProcess::IsProcRunning(FProcHandle& ProcessHandle)
{
	return ProcessHandle.State && !ProcessHandle.State->Poll(false);
}

bool FPlatformProcess::GetProcReturnCode(FProcHandle& ProcHandle, int32* ReturnCode)
{
	// Poll both checks for the end and fills ReturnCode, so the code is read only after it returns
	// true. An empty handle gives false and leaves the output untouched.
	if (!ProcHandle.State || !ProcHandle.State->Poll(false))
	{
		return false;
	}
	if (ReturnCode)
	{
		*ReturnCode = ProcHandle.State->ReturnCode;
	}
	return true;
}

void FPlatformProcess::WaitForProc(FProcHandle& ProcessHandle)
{
	if (ProcessHandle.State)
	{
		ProcessHandle.State->Poll(true);
	}
}

void FPlatformProcess::CloseProc(FProcHandle& ProcessHandle)
{
	// Drops this handle's reference without stopping the process. When the last reference goes,
	// ~FProcState reaps the child or queues it.
	ProcessHandle.Reset();
}

void FPlatformProcess::TerminateProc(FProcHandle& ProcessHandle, bool KillTree)
{
	// The poll skips a child that has already been reaped, whose pid could by now belong to
	// another process.
	if (ProcessHandle.State && !ProcessHandle.State->Poll(false))
	{
		const pid_t Pid = ProcessHandle.State->Pid;
		// A negative pid signals the whole process group that Spawn set up. The kill is not waited
		// for here; a later Poll or the destructor collects the child.
		kill(KillTree ? -Pid : Pid, SIGKILL);
	}
}

bool FPlatformProcess::IsApplicationRunning(uint32 ProcessId)
{
	// A process of another user cannot be signalled, yet it runs.
	return ProcessId != 0 && (kill((pid_t)ProcessId, 0) == 0 || errno == EPERM);
}

bool FPlatformProcess::CreatePipe(void*& ReadPipe, void*& WritePipe, bool bWritePipeLocal)
{
	int Fds[2] = {-1, -1};
	if (pipe2(Fds, O_CLOEXEC) != 0)
	{
		UE_LOG(LogStandIn, Warning, TEXT("CreatePipe failed: %s"), UTF8_TO_TCHAR(std::strerror(errno)));
		ReadPipe = WritePipe = nullptr;
		return false;
	}
	// The end this process reads from must never block; the child's end stays blocking as it expects.
	fcntl(bWritePipeLocal ? Fds[1] : Fds[0], F_SETFL, O_NONBLOCK);
	ReadPipe = PipeOf(Fds[0]);
	WritePipe = PipeOf(Fds[1]);
	return true;
}

void FPlatformProcess::ClosePipe(void* ReadPipe, void* WritePipe)
{
	for (void* Pipe : {ReadPipe, WritePipe})
	{
		if (Pipe)
		{
			close(FdOf(Pipe));
		}
	}
}

bool FPlatformProcess::ReadPipeToArray(void* ReadPipe, TArray<uint8>& Output)
{
	Output.Reset();
	if (!ReadPipe)
	{
		return false;
	}
	uint8 Buffer[4096];
	while (true)
	{
		// On a non-blocking pipe, read returns -1 when nothing is waiting, which ends the loop
		// like end of file does. A false result therefore means only that no bytes came this time,
		// not that the writer has closed.
		const ssize_t Count = read(FdOf(ReadPipe), Buffer, sizeof(Buffer));
		if (Count <= 0)
		{
			break;
		}
		Output.Append(Buffer, (int32)Count);
	}
	return Output.Num() > 0;
}

FString FPlatformProcess::ReadPipe(void* ReadPipe)
{
	TArray<uint8> Bytes;
	ReadPipeToArray(ReadPipe, Bytes);
	return UE::StandIn::Utf8ToFString(std::string_view((const char*)Bytes.GetData(), (size_t)Bytes.Num()));
}

bool FPlatformProcess::WritePipe(void* WritePipe, const FString& Message, FString* OutWritten)
{
	std::string Bytes = UE::StandIn::FStringToUtf8(Message);
	// The text form adds a line end, so a complete write reports the message plus "\n" in
	// OutWritten.
	Bytes.push_back('\n');
	int32 Written = 0;
	const bool bAll = FPlatformProcess::WritePipe(WritePipe, (const uint8*)Bytes.data(), (int32)Bytes.size(), &Written);
	if (OutWritten)
	{
		*OutWritten = UE::StandIn::Utf8ToFString(std::string_view(Bytes.data(), (size_t)Written));
	}
	return bAll;
}

bool FPlatformProcess::WritePipe(void* WritePipe, const uint8* Data, const int32 DataLength, int32* OutDataLength)
{
	int32 Written = 0;
	while (WritePipe && Data && Written < DataLength)
	{
		// One write may take only part of the data, so the loop goes on from Written. If a
		// non-blocking pipe fills up, it stops early, returns false and OutDataLength tells how
		// much got through.
		const ssize_t Count = write(FdOf(WritePipe), Data + Written, (size_t)(DataLength - Written));
		if (Count <= 0)
		{
			break;
		}
		Written += (int32)Count;
	}
	if (OutDataLength)
	{
		*OutDataLength = Written;
	}
	return Written == DataLength && DataLength > 0;
}

namespace
{
	// Drains both pipes together: a child that fills one while this side waits on the other would hang.
	void DrainPipes(int OutFd, int ErrFd, std::string& Out, std::string& Err)
	{
		pollfd Fds[2] = {{OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}};
		std::string* Targets[2] = {&Out, &Err};
		int Open = 2;
		while (Open > 0)
		{
			if (poll(Fds, 2, -1) < 0)
			{
				if (errno == EINTR)
				{
					continue;
				}
				break;
			}
			for (int Index = 0; Index < 2; ++Index)
			{
				if (Fds[Index].fd < 0 || !(Fds[Index].revents & (POLLIN | POLLHUP | POLLERR)))
				{
					continue;
				}
				char Buffer[4096];
				const ssize_t Count = read(Fds[Index].fd, Buffer, sizeof(Buffer));
				if (Count > 0)
				{
					Targets[Index]->append(Buffer, (size_t)Count);
				}
				else if (Count == 0 || errno != EINTR)
				{
					// poll ignores negative descriptors, so a finished pipe is parked this way
					// while the other is still read. Open counts the pipes left and ends the loop
					// at 0.
					Fds[Index].fd = -1;
					--Open;
				}
			}
		}
	}
}

bool FPlatformProcess::ExecProcess(const TCHAR* URL, const TCHAR* Params, int32* OutReturnCode, FString* OutStdOut, FString* OutStdErr,
	const TCHAR* OptionalWorkingDirectory, bool bShouldEndWithParentProcess)
{
	int OutPipe[2], ErrPipe[2];
	if (pipe2(OutPipe, O_CLOEXEC) != 0 || pipe2(ErrPipe, O_CLOEXEC) != 0)
	{
		UE_LOG(LogStandIn, Warning, TEXT("ExecProcess: no pipes: %s"), UTF8_TO_TCHAR(std::strerror(errno)));
		return false;
	}
	// The child reads from /dev/null, so it sees end of input at once instead of taking this
	// process's stdin.
	const int NullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
	FSpawnRequest Request;
	Request.Executable = UE::StandIn::ResolveExecutable(URL ? URL : TEXT(""));
	Request.Args = UE::StandIn::SplitCommandLine(Params ? Params : TEXT(""));
	Request.WorkingDirectory = OptionalWorkingDirectory ? OptionalWorkingDirectory : TEXT("");
	Request.StdinFd = NullFd;
	Request.StdoutFd = OutPipe[1];
	Request.StderrFd = ErrPipe[1];
	FString Error;
	const pid_t Pid = Spawn(Request, Error);
	// The parent's copies of the write ends must be closed before draining; while one stays open,
	// the read ends would not reach end of file and DrainPipes would not return.
	for (int Fd : {OutPipe[1], ErrPipe[1], NullFd})
	{
		close(Fd);
	}
	std::string Out, Err;
	if (Pid > 0)
	{
		DrainPipes(OutPipe[0], ErrPipe[0], Out, Err);
	}
	close(OutPipe[0]);
	close(ErrPipe[0]);
	if (Pid <= 0)
	{
		UE_LOG(LogStandIn, Warning, TEXT("ExecProcess failed to start %s: %s"), *Request.Executable, *Error);
		return false;
	}
	FProcState State;
	State.Pid = Pid;
	// Waited for only after the output is drained, since a child blocked on a full pipe could not
	// exit. Once this returns, bExited is set and the destructor has nothing to reap.
	State.Poll(true);
	if (OutReturnCode)
	{
		*OutReturnCode = State.ReturnCode;
	}
	if (OutStdOut)
	{
		*OutStdOut = UE::StandIn::Utf8ToFString(Out);
	}
	if (OutStdErr)
	{
		*OutStdErr = UE::StandIn::Utf8ToFString(Err);
	}
	return true;
}
