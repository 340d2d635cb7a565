/*
 * Maps the path of an editor executable to the matching host program and returns other paths with
 * only their backslashes changed. The host folder is worked out on each call: the environment
 * variable wins, then a base directory holding an executable editor, then the folder compiled in,
 * if any.
 */
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformMisc.h"

#include <unistd.h>

namespace
{
	FString FileNameOf(const FString& Path)
	{
		int32 Slash = INDEX_NONE;
		return Path.FindLastChar(TEXT('/'), Slash) ? Path.Mid(Slash + 1) : Path;
	}

	bool IsExecutable(const FString& Path)
	{
		return access(UE::StandIn::FStringToUtf8(Path).c_str(), X_OK) == 0;
	}

	FString WithSlash(FString Dir)
	{
		// An empty folder stays empty, because a lone slash would mean the file system root.
		if (!Dir.IsEmpty() && !Dir.EndsWith(TEXT("/")))
		{
			Dir.AppendChar(TEXT('/'));
		}
		return Dir;
	}
}

namespace UE::StandIn
{
	FString GetHostProgramDir()
	{
		const FString FromEnvironment = FPlatformMisc::GetEnvironmentVariable(TEXT("OXTARRA_HOST_DIR"));
		if (!FromEnvironment.IsEmpty())
		{
			return WithSlash(FromEnvironment);
		}
		const FString Beside = FPlatformProcess::BaseDir();
		if (IsExecutable(Beside + TEXT("OxtarraEditor")))
		{
			return Beside;
		}
#ifdef OXTARRA_HOST_BUILD_DIR
		return WithSlash(UTF8_TO_TCHAR(OXTARRA_HOST_BUILD_DIR));
#else
		return Beside;
#endif
	}

	FString ResolveExecutable(const FString& URL)
	{
		// FileNameOf splits on "/" only, so C:\UE\UnrealEditor.exe would match neither name
		// without this.
		FString Path = URL.Replace(TEXT("\\"), TEXT("/"));
		const FString Name = FileNameOf(Path);
		if (Name == TEXT("UnrealEditor-Cmd.exe") || Name == TEXT("UnrealEditor-Cmd"))
		{
			return GetHostProgramDir() + TEXT("OxtarraEditor-Cmd");
		}
		if (Name == TEXT("UnrealEditor.exe") || Name == TEXT("UnrealEditor"))
		{
			return GetHostProgramDir() + TEXT("OxtarraEditor");
		}
		return Path;
	}
}
