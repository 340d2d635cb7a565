#pragma once

#include "CoreMinimal.h"

// What the host understood of its own command line.
struct FHostArguments
{
	FString ProjectFile;
	FString ExecCmds;
	FString AbsLog;
	FString Commandlet;
	// The switches after "-run=<Name>", as one command line, for the commandlet's Main.
	FString CommandletParams;
	// The whole command line, rebuilt from the arguments, for FCommandLine.
	FString CommandLine;
	bool bUnattended = false;
	bool bWindow = false;
};

namespace UE::StandIn::Host
{
	FHostArguments ParseArguments(const TArray<FString>& Args);
	// Puts back the quotes the shell removed, as the engine does on Linux: an argument with blanks becomes
	// -Key="value with blanks" when it is a switch with a value, else "argument with blanks".
	FString QuoteArgument(const FString& Arg);
	// -ExecCmds holds commands separated by ';' (or ',' as the engine separates them).
	TArray<FString> SplitExecCmds(const FString& ExecCmds);
}
