#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

// The process's command line as one string of switches and tokens (without the program name), as the
// engine keeps it. Before Set it reads as empty.
struct FCommandLine
{
	static const TCHAR* Get();
	static const TCHAR* GetOriginal();
	static const TCHAR* GetForLogging() { return Get(); }
	static const TCHAR* GetOriginalForLogging() { return GetOriginal(); }
	static bool IsInitialized();
	// Replaces the line; the first call also fixes the original.
	static bool Set(const TCHAR* NewCommandLine);
	// Adds text as it is (callers supply the leading blank).
	static void Append(const TCHAR* AppendString);
	// Joins argv into one line; arguments with blanks are quoted, for "-Key=Value" only the value.
	static FString BuildFromArgV(const TCHAR* Prefix, int32 ArgC, char** ArgV, const TCHAR* Suffix);
	// Splits a line into tokens and switches (the words after "-" or "/", without it).
	static void Parse(const TCHAR* CmdLine, TArray<FString>& Tokens, TArray<FString>& Switches);
};
