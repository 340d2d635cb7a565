#pragma once

#include "CoreTypes.h"

// The few Windows file and process services the plugin calls for hard links, file identity, where a path really
// leads and whether a process still runs, over POSIX: a file handle is an open file descriptor, the file index is the
// inode and the volume serial number the device; a process handle names a process id, read from /proc.
// Paths may use "\" or "/". CreateHardLinkW goes through the topmost file layer (IPlatformFile's
// stand-in call CreateHardLink), so a test's fault-injecting layer can fail it. Anything these functions
// do not support fails with a Windows error code and a log line.

using HANDLE = void*;
using DWORD = uint32;
using BOOL = int32;
using LPCWSTR = const TCHAR*;
using LPWSTR = TCHAR*;
using LPVOID = void*;
using LPSECURITY_ATTRIBUTES = void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
#define FILE_NAME_NORMALIZED 0x0u
#define VOLUME_NAME_DOS 0x0u

#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_NOT_SAME_DEVICE 17u
#define ERROR_GEN_FAILURE 31u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_ALREADY_EXISTS 183u

#define PROCESS_QUERY_LIMITED_INFORMATION 0x00001000u
#define STILL_ACTIVE 259u

struct FILETIME
{
	DWORD dwLowDateTime;
	DWORD dwHighDateTime;
};

struct BY_HANDLE_FILE_INFORMATION
{
	DWORD dwFileAttributes;
	FILETIME ftCreationTime;
	FILETIME ftLastAccessTime;
	FILETIME ftLastWriteTime;
	DWORD dwVolumeSerialNumber;
	DWORD nFileSizeHigh;
	DWORD nFileSizeLow;
	DWORD nNumberOfLinks;
	DWORD nFileIndexHigh;
	DWORD nFileIndexLow;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;
using LPFILETIME = FILETIME*;
using LPDWORD = DWORD*;

// Opens existing files (and, with FILE_FLAG_BACKUP_SEMANTICS, folders) for reading or for no access at
// all, which is what asking for a file's identity needs. Other dispositions and write access fail with
// ERROR_NOT_SUPPORTED.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
	DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
// The path of the open file or folder with every link on the way followed. Windows writes it with the "\\?\"
// prefix of long paths; here it is the plain absolute path. Only FILE_NAME_NORMALIZED | VOLUME_NAME_DOS (0) is
// supported. Returns the length without the terminator, or, when the buffer is too small, the size it needs with
// the terminator; 0 on failure.
DWORD GetFinalPathNameByHandleW(HANDLE hFile, LPWSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags);
// Closes file and process handles alike.
BOOL CloseHandle(HANDLE hObject);
// lpFileName becomes a second name of lpExistingFileName; it must not exist yet.
BOOL CreateHardLinkW(LPCWSTR lpFileName, LPCWSTR lpExistingFileName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// A handle to a running or ended process that has not been reaped yet; ERROR_INVALID_PARAMETER when no process
// has the id. Only PROCESS_QUERY_LIMITED_INFORMATION is supported.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// STILL_ACTIVE while the process runs; an ended process that is not reaped yet gives 0 (its real code is its
// parent's to collect).
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// The creation time of the process (as a file time, to the resolution of the kernel's clock ticks); the exit,
// kernel and user times are 0. The same process always gives the same creation time, so it tells a process
// from a later one that got the same id.
BOOL GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime, LPFILETIME lpKernelTime, LPFILETIME lpUserTime);
// Per thread, as on Windows.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
