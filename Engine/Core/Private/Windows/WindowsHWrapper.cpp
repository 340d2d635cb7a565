/*
 * Implements a small set of Win32 file, process and error calls on top of POSIX calls and the
 * Linux /proc files. CreateFileW and OpenProcess allocate a handle record and enter it in one
 * mutex-guarded set. The query calls look a handle up there before they read through it, and
 * CloseHandle takes it out and frees it. Outcomes travel as on Windows: a failure value is
 * returned and the reason is left in a per-thread error code. Access modes and flags outside the
 * narrow supported subset are refused with ERROR_NOT_SUPPORTED.
 */
#include "Windows/WindowsHWrapper.h"

#include "HAL/PhysicalPlatformFile.h"
#include "HAL/PlatformFileManager.h"
#include "Logging/LogMacros.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace
{
	// One value per thread, so a failure on one thread can't overwrite the code another thread is
	// about to read.
	thread_local DWORD GLastError = ERROR_SUCCESS;

	// 100-nanosecond intervals from 1601-01-01 (the Windows file time origin) to 1970-01-01.
	constexpr uint64 FileTimeAtUnixEpoch = 116444736000000000ull;

	// A file handle holds its descriptor; a process handle holds no descriptor (-1) and the process id.
	struct FPosixHandle
	{
		int Fd;
		DWORD ProcessId = 0;
	};

	// Handles given out and not yet closed, so that a stale or made-up handle fails instead of crashing.
	std::mutex GHandlesMutex;
	// Callers hold GHandlesMutex while they use the returned set; the function itself takes no
	// lock.
	std::unordered_set<FPosixHandle*>& LiveHandles()
	{
		// Allocated once and never deleted, so handles can still be closed from static destructors
		// at exit.
		static std::unordered_set<FPosixHandle*>* Handles = new std::unordered_set<FPosixHandle*>();
		return *Handles;
	}

	// Compares only the pointer value and never reads through it, so a null or made-up handle
	// simply gives false.
	bool IsLive(FPosixHandle* Handle)
	{
		std::lock_guard<std::mutex> Lock(GHandlesMutex);
		return LiveHandles().count(Handle) != 0;
	}

	// Errors without a case of their own, such as EMFILE, end as ERROR_GEN_FAILURE.
	DWORD ErrnoToWindows(int Error)
	{
		switch (Error)
		{
		case ENOENT: return ERROR_FILE_NOT_FOUND;
		case ENOTDIR: return ERROR_PATH_NOT_FOUND;
		case EACCES:
		case EPERM:
		case EROFS: return ERROR_ACCESS_DENIED;
		case EEXIST: return ERROR_ALREADY_EXISTS;
		case EXDEV: return ERROR_NOT_SAME_DEVICE;
		case EINVAL: return ERROR_INVALID_PARAMETER;
		default: return ERROR_GEN_FAILURE;
		}
	}

	FILETIME ToFileTime(const struct timespec& Time)
	{
		// One second is 10000000 intervals and one interval is 100 ns: 1 s and 500 ns after 1970
		// adds 10000005. The sum is signed before the cast, so a time before 1970 wraps and still
		// subtracts correctly from the epoch offset.
		const uint64 Intervals = FileTimeAtUnixEpoch + (uint64)((int64)Time.tv_sec * 10000000 + Time.tv_nsec / 100);
		return FILETIME{(DWORD)(Intervals & 0xffffffffu), (DWORD)(Intervals >> 32)};
	}

	// Takes ownership of the record; CloseHandle is what deletes it. The lock covers just the
	// insertion.
	HANDLE AddLiveHandle(FPosixHandle* Handle)
	{
		{
			std::lock_guard<std::mutex> Lock(GHandlesMutex);
			LiveHandles().insert(Handle);
		}
		SetLastError(ERROR_SUCCESS);
		return Handle;
	}

	// What /proc tells of a process: its state letter and its start in clock ticks after the boot.
	struct FProcessStat
	{
		char State = '?';
		uint64 StartTicks = 0;
	};

	// Returns true only once the start time has been read, so a short line or a process that has
	// gone gives false. Out may already hold the state by then.
	bool ReadProcessStat(DWORD ProcessId, FProcessStat& Out)
	{
		std::ifstream In("/proc/" + std::to_string(ProcessId) + "/stat");
		std::string Line;
		if (!std::getline(In, Line))
		{
			return false;
		}
		// The command name in parentheses may hold blanks and parentheses of its own: the fields follow the last one.
		const std::string::size_type Close = Line.rfind(')');
		if (Close == std::string::npos)
		{
			return false;
		}
		// For "42 (a) b) S 1 ..." the text after the last parenthesis is " S 1 ...", so the first
		// field extracted is the state, S.
		std::istringstream Fields(Line.substr(Close + 1));
		std::string Field;
		// The state is the third field of the line, the start time the twenty-second.
		for (int32 Number = 3; Number <= 22 && Fields >> Field; ++Number)
		{
			if (Number == 3)
			{
				Out.State = Field.empty() ? '?' : Field[0];
			}
			else if (Number == 22)
			{
				Out.StartTicks = std::strtoull(Field.c_str(), nullptr, 10);
				return true;
			}
		}
		return false;
	}

	// Seconds since 1970 at which the machine booted.
	bool ReadBootTime(uint64& OutSeconds)
	{
		std::ifstream In("/proc/stat");
		std::string Key;
		while (In >> Key)
		{
			if (Key == "btime")
			{
				return static_cast<bool>(In >> OutSeconds);
			}
			// Skips the rest of the line, so that the next extraction yields the first word of the
			// following line and not a number.
			In.ignore(1 << 20, '\n');
		}
		return false;
	}

	// Gives nullptr for unknown handles and for file handles, which are told apart by their
	// descriptor of 0 or more.
	FPosixHandle* LiveProcessHandle(HANDLE Handle)
	{
		FPosixHandle* Process = static_cast<FPosixHandle*>(Handle);
		return IsLive(Process) && Process->Fd < 0 ? Process : nullptr;
	}

	HANDLE Refuse(DWORD Error, const TCHAR* Why, LPCWSTR Path)
	{
		// Logged before the error is set, so nothing done while logging can replace the code the
		// caller will read.
		UE_LOG(LogStandIn, Warning, TEXT("CreateFileW: %s: %s"), Why, Path ? Path : TEXT("(null)"));
		SetLastError(Error);
		return INVALID_HANDLE_VALUE;
	}
}

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
	DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
	(void)dwShareMode;
	(void)lpSecurityAttributes;
	(void)hTemplateFile;
	if (!lpFileName)
	{
		SetLastError(ERROR_INVALID_PARAMETER);
		return INVALID_HANDLE_VALUE;
	}
	// An access mask of 0 passes too, which lets a caller open a file just to query it.
	if (dwCreationDisposition != OPEN_EXISTING || (dwDesiredAccess & ~GENERIC_READ) != 0)
	{
		return Refuse(ERROR_NOT_SUPPORTED, TEXT("only existing files opened for reading are supported here"), lpFileName);
	}
	// O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
	const int Fd = ::open(FPhysicalPlatformFile::ToNativePath(lpFileName).c_str(), O_RDONLY | O_CLOEXEC);
	if (Fd < 0)
	{
		SetLastError(ErrnoToWindows(errno));
		return INVALID_HANDLE_VALUE;
	}
	struct stat Info;
	if (::fstat(Fd, &Info) != 0 || (S_ISDIR(Info.st_mode) && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)))
	{
		// Folders open only with backup semantics, as on Windows.
		::close(Fd);
		SetLastError(ERROR_ACCESS_DENIED);
		return INVALID_HANDLE_VALUE;
	}
	// ProcessId stays 0 for a file; the descriptor now belongs to the record and is closed with
	// it.
	return AddLiveHandle(new FPosixHandle{Fd});
}

BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation)
{
	FPosixHandle* Handle = static_cast<FPosixHandle*>(hFile);
	struct stat Info;
	// The order matters: the handle is checked before its descriptor is read. A process handle
	// passes IsLive, but fstat fails on -1, so it is reported as an invalid handle.
	if (!lpFileInformation || !IsLive(Handle) || ::fstat(Handle->Fd, &Info) != 0)
	{
		SetLastError(lpFileInformation ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	BY_HANDLE_FILE_INFORMATION& Out = *lpFileInformation;
	const bool bDirectory = S_ISDIR(Info.st_mode);
	// Read-only means that nobody has a write bit: mode 0444 counts, 0644 does not. The rights of
	// the current user are not considered.
	const bool bReadOnly = (Info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
	Out.dwFileAttributes = (bDirectory ? FILE_ATTRIBUTE_DIRECTORY : 0) | (bReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
	// FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is used when no other attribute was
	// set.
	if (Out.dwFileAttributes == 0)
	{
		Out.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
	}
	Out.ftCreationTime = ToFileTime(Info.st_ctim);
	Out.ftLastAccessTime = ToFileTime(Info.st_atim);
	Out.ftLastWriteTime = ToFileTime(Info.st_mtim);
	Out.dwVolumeSerialNumber = (DWORD)Info.st_dev;
	// Folders report size 0. A file of 5 GiB (0x140000000) is split into high 1 and low
	// 0x40000000.
	const uint64 Size = bDirectory ? 0 : (uint64)Info.st_size;
	Out.nFileSizeHigh = (DWORD)(Size >> 32);
	Out.nFileSizeLow = (DWORD)(Size & 0xffffffffu);
	Out.nNumberOfLinks = (DWORD)Info.st_nlink;
	const uint64 Index = (uint64)Info.st_ino;
	Out.nFileIndexHigh = (DWORD)(Index >> 32);
	Out.nFileIndexLow = (DWORD)(Index & 0xffffffffu);
	SetLastError(ERROR_SUCCESS);
	return TRUE;
}

// Returns the path length without the terminator on success, the needed buffer size with the
// terminator when the buffer is too small, and 0 on other failures. A null buffer with size 0 is
// therefore a way to ask for the size.
DWORD GetFinalPathNameByHandleW(HANDLE hFile, LPWSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags)
{
	FPosixHandle* Handle = static_cast<FPosixHandle*>(hFile);
	if (dwFlags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS))
	{
		UE_LOG(LogStandIn, Warning, TEXT("GetFinalPathNameByHandleW: only the normalized DOS form is supported here (flags %u)"), dwFlags);
		SetLastError(ERROR_NOT_SUPPORTED);
		return 0;
	}
	if (!IsLive(Handle) || (!lpszFilePath && cchFilePath > 0))
	{
		SetLastError(IsLive(Handle) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
		return 0;
	}
	// The kernel keeps the path it resolved when the descriptor was opened.
	std::string Target(PATH_MAX, '\0');
	const std::string Proc = "/proc/self/fd/" + std::to_string(Handle->Fd);
	const ssize_t Length = ::readlink(Proc.c_str(), Target.data(), Target.size());
	// readlink cuts a long path silently, so a result that fills the whole buffer may be
	// incomplete and is rejected.
	if (Length <= 0 || (size_t)Length >= Target.size())
	{
		SetLastError(Length < 0 ? ErrnoToWindows(errno) : ERROR_GEN_FAILURE);
		return 0;
	}
	// readlink writes no terminator; the returned length alone marks where the path ends.
	Target.resize((size_t)Length);
	const FString Path = UE::StandIn::Utf8ToFString(Target);
	// Equality fails too, because the terminator needs a place: a path of 10 characters with a
	// buffer of 10 returns 11, and with a buffer of 11 it is copied and returns 10.
	if ((DWORD)Path.Len() >= cchFilePath)
	{
		SetLastError(ERROR_NOT_ENOUGH_MEMORY);
		return (DWORD)Path.Len() + 1;
	}
	std::memcpy(lpszFilePath, *Path, (size_t)Path.Len() * sizeof(TCHAR));
	lpszFilePath[Path.Len()] = 0;
	SetLastError(ERROR_SUCCESS);
	return (DWORD)Path.Len();
}

BOOL CloseHandle(HANDLE hObject)
{
	FPosixHandle* Handle = static_cast<FPosixHandle*>(hObject);
	{
		std::lock_guard<std::mutex> Lock(GHandlesMutex);
		// Erasing under the lock lets just one of several concurrent closes succeed; the others
		// find nothing and never touch the record.
		if (LiveHandles().erase(Handle) == 0)
		{
			SetLastError(ERROR_INVALID_HANDLE);
			return FALSE;
		}
	}
	// Process handles carry -1 and have no descriptor to close.
	if (Handle->Fd >= 0)
	{
		::close(Handle->Fd);
	}
	delete Handle;
	return TRUE;
}

// Failure is nullptr here, unlike the INVALID_HANDLE_VALUE of CreateFileW. The handle stores just
// the process id and does not keep the process alive.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId)
{
	(void)bInheritHandle;
	if ((dwDesiredAccess & ~PROCESS_QUERY_LIMITED_INFORMATION) != 0)
	{
		UE_LOG(LogStandIn, Warning, TEXT("OpenProcess: only PROCESS_QUERY_LIMITED_INFORMATION is supported here (asked 0x%x)"), dwDesiredAccess);
		SetLastError(ERROR_NOT_SUPPORTED);
		return nullptr;
	}
	FProcessStat Stat;
	if (dwProcessId == 0 || !ReadProcessStat(dwProcessId, Stat))
	{
		SetLastError(ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	return AddLiveHandle(new FPosixHandle{-1, dwProcessId});
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
	FPosixHandle* Process = LiveProcessHandle(hProcess);
	if (!Process || !lpExitCode)
	{
		SetLastError(Process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
		return FALSE;
	}
	FProcessStat Stat;
	// State is read afresh on each call. A zombie (Z) or dead (X) process still has a /proc entry
	// but counts as ended, as does one whose entry can't be read; an ended process is reported
	// with code 0.
	const bool bRunning = ReadProcessStat(Process->ProcessId, Stat) && Stat.State != 'Z' && Stat.State != 'X';
	*lpExitCode = bRunning ? STILL_ACTIVE : 0;
	SetLastError(ERROR_SUCCESS);
	return TRUE;
}

BOOL GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime, LPFILETIME lpKernelTime, LPFILETIME lpUserTime)
{
	FPosixHandle* Process = LiveProcessHandle(hProcess);
	FProcessStat Stat;
	uint64 BootSeconds = 0;
	// Process is tested first, since the later ReadProcessStat call reads through it. Every output
	// pointer is required.
	if (!Process || !lpCreationTime || !lpExitTime || !lpKernelTime || !lpUserTime || !ReadProcessStat(Process->ProcessId, Stat) || !ReadBootTime(BootSeconds))
	{
		SetLastError(Process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
		return FALSE;
	}
	const long Ticks = ::sysconf(_SC_CLK_TCK);
	const uint64 TicksPerSecond = Ticks > 0 ? (uint64)Ticks : 100;
	// At 100 ticks per second a tick is 100000 intervals, so 250 ticks add 25000000, or 2.5
	// seconds after boot.
	const uint64 Intervals = FileTimeAtUnixEpoch + BootSeconds * 10000000ull + Stat.StartTicks * (10000000ull / TicksPerSecond);
	*lpCreationTime = FILETIME{(DWORD)(Intervals & 0xffffffffu), (DWORD)(Intervals >> 32)};
	*lpExitTime = *lpKernelTime = *lpUserTime = FILETIME{0, 0};
	SetLastError(ERROR_SUCCESS);
	return TRUE;
}

// lpFileName is the new name and lpExistingFileName the file it will refer to.
BOOL CreateHardLinkW(LPCWSTR lpFileName, LPCWSTR lpExistingFileName, LPSECURITY_ATTRIBUTES lpSecurityAttributes)
{
	(void)lpSecurityAttributes;
	if (!lpFileName || !lpExistingFileName)
	{
		SetLastError(ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	// The link is tried first and the disk examined only after a failure, so the checks below
	// choose an error code and do not guard the attempt.
	if (PlatformFile.CreateHardLink(lpFileName, lpExistingFileName))
	{
		SetLastError(ERROR_SUCCESS);
		return TRUE;
	}
	// The layer says only yes or no: give the most telling Windows code for what is on disk.
	if (!PlatformFile.FileExists(lpExistingFileName))
	{
		SetLastError(ERROR_FILE_NOT_FOUND);
	}
	else if (PlatformFile.FileExists(lpFileName) || PlatformFile.DirectoryExists(lpFileName))
	{
		SetLastError(ERROR_ALREADY_EXISTS);
	}
	else
	{
		SetLastError(ERROR_ACCESS_DENIED);
	}
	return FALSE;
}

DWORD GetLastError()
{
	return GLastError;
}

// Successful calls here mostly reset the code to ERROR_SUCCESS, but CloseHandle leaves it as it
// was, so test the return value before reading it.
void SetLastError(DWORD dwErrCode)
{
	GLastError = dwErrCode;
}
