/*
 * Builds the command lines for child editor processes and starts the hidden commandlets. Paths
 * pass through QuoteSwitch, the Make...Arguments functions assemble the switches of one mode, and
 * LaunchExternalProjectCommandlet wraps these with the project and the common switches. The small
 * helpers for time limits and callbacks serve the code that polls the children.
 */
#include "ExternalProjectRuns.h"

#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"

namespace
{
	// Inside double quotes the splitter takes a backslash literally unless backslashes run up to a quote: such a run
	// is doubled, and a quote of the value becomes an escaped quote, so the value comes back exactly.
	FString EscapeForQuotes(const FString& Value)
	{
		FString Escaped;
		int32 Backslashes = 0;
		for (const TCHAR C : Value)
		{
			if (C == TEXT('\\'))
			{
				++Backslashes;
				continue;
			}
			// Backslashes are held back until the next character shows what they precede. One
			// backslash before a quote gives 1 * 2 + 1 = 3 and then the quote; one before a letter
			// stays single.
			const int32 Repeat = C == TEXT('"') ? Backslashes * 2 + 1 : Backslashes;
			Escaped += FString::ChrN(Repeat, TEXT('\\'));
			Backslashes = 0;
			Escaped.AppendChar(C);
		}
		return Escaped + FString::ChrN(Backslashes * 2, TEXT('\\'));
	}
}

namespace OxtarraExternalProjectUI
{
	FString QuoteSwitch(const TCHAR* Switch, const FString& Value)
	{
		return FString::Printf(TEXT("%s\"%s\""), Switch, *EscapeForQuotes(Value));
	}

	// A dump is the run without an -OxtarraMode switch; export and thumbs name theirs.
	FString MakeDumpArguments(const FString& DumpPath)
	{
		return QuoteSwitch(TEXT("-OxtarraOut="), DumpPath);
	}

	FString MakeExportArguments(const FString& PickPath, const FString& ResultPath)
	{
		return FString::Printf(TEXT("-OxtarraMode=export %s %s"), *QuoteSwitch(TEXT("-OxtarraPick="), PickPath),
			*QuoteSwitch(TEXT("-OxtarraResult="), ResultPath));
	}

	FString MakeThumbsArguments(const FString& DumpPath, const FString& MapPath, const FString& ThumbnailDir)
	{
		return FString::Printf(TEXT("-OxtarraMode=thumbs %s %s %s"), *QuoteSwitch(TEXT("-OxtarraIn="), DumpPath),
			*QuoteSwitch(TEXT("-OxtarraOut="), MapPath), *QuoteSwitch(TEXT("-OxtarraThumbs="), ThumbnailDir));
	}

	FString MakeCommandletParameters(const FString& ProjectPath, const FString& ModeArguments, bool bAllowRendering)
	{
		const FString Project = QuoteSwitch(TEXT(""), FPaths::ConvertRelativePathToFull(ProjectPath));
		// The optional switch brings its own leading blank. Commandlets do not render unless it is
		// given.
		return FString::Printf(TEXT("%s -run=%s %s -unattended -nosplash -nopause -nop4%s"), *Project, TEXT("Oxtarra.OxtarraExternalProject"),
			*ModeArguments, bAllowRendering ? TEXT(" -AllowCommandletRendering") : TEXT(""));
	}

	FString GetEditorCmdExecutable()
	{
		return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::EngineDir(), TEXT("Binaries/Win64"), TEXT("UnrealEditor-Cmd.exe")));
	}

	FString GetEditorExecutable()
	{
		return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::EngineDir(), TEXT("Binaries"), TEXT("Win64"), TEXT("UnrealEditor.exe")));
	}

	FProcHandle LaunchExternalProjectCommandlet(const FString& ProjectPath, const FString& ModeArguments, bool bAllowRendering)
	{
		const FString Parameters = MakeCommandletParameters(ProjectPath, ModeArguments, bAllowRendering);
		// Detached and fully hidden, with no output pipe, so the child can report back only
		// through the files named in its arguments.
		return FPlatformProcess::CreateProc(*GetEditorCmdExecutable(), *Parameters, true, true, true, nullptr, 0, nullptr, nullptr);
	}

	bool IsOverTime(double StartSeconds, double LimitSeconds)
	{
		// With a start at 100 s and a limit of 300 s, 400 s is still within time and 400.5 s is
		// over.
		return FPlatformTime::Seconds() - StartSeconds > LimitSeconds + 1e-6;
	}

	void InvokeRunCallback(const FRunCallback& Callback)
	{
		// Calling an empty TFunction is an error, and runs may carry an empty callback.
		if (Callback)
		{
			Callback();
		}
	}
}
