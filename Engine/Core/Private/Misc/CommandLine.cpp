/*
 * Holds the process command line and builds or splits such lines. The current text can be replaced
 * or extended, while the original is fixed by the first Set; one mutex guards both. Get and
 * GetOriginal return pointers into that storage, so a pointer from Get does not outlive the next
 * change.
 */
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

#include <mutex>

namespace
{
	struct FCommandLineState
	{
		std::mutex Mutex;
		bool bInitialized = false;
		FString Current;
		FString Original;
	};

	// Never destroyed: static objects of other files may read the line while the process exits.
	FCommandLineState& CommandLineState()
	{
		static FCommandLineState* S = new FCommandLineState();
		return *S;
	}

	// Quotes an argument with spaces so it survives later tokenising. A switch keeps its key
	// outside the quotes: -map=My Level becomes -map="My Level", while My Level is quoted whole.
	FString QuoteArgument(const FString& Arg)
	{
		if (!Arg.Contains(TEXT(" ")) || Arg.StartsWith(TEXT("\"")))
		{
			return Arg;
		}
		FString Key, Value;
		if (Arg.StartsWith(TEXT("-")) && Arg.Split(TEXT("="), &Key, &Value) && !Key.Contains(TEXT(" ")))
		{
			return Key + TEXT("=\"") + Value + TEXT("\"");
		}
		return TEXT("\"") + Arg + TEXT("\"");
	}
}

const TCHAR* FCommandLine::Get()
{
	FCommandLineState& S = CommandLineState();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	return *S.Current;
}

const TCHAR* FCommandLine::GetOriginal()
{
	FCommandLineState& S = CommandLineState();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	return *S.Original;
}

bool FCommandLine::IsInitialized()
{
	FCommandLineState& S = CommandLineState();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	return S.bInitialized;
}

bool FCommandLine::Set(const TCHAR* NewCommandLine)
{
	FCommandLineState& S = CommandLineState();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	S.Current = NewCommandLine ? NewCommandLine : TEXT("");
	// Even an empty first line counts and fixes the original.
	if (!S.bInitialized)
	{
		S.Original = S.Current;
		S.bInitialized = true;
	}
	return true;
}

void FCommandLine::Append(const TCHAR* AppendString)
{
	FCommandLineState& S = CommandLineState();
	std::lock_guard<std::mutex> Lock(S.Mutex);
	// No separator is added, so the caller supplies the leading space.
	S.Current += AppendString;
}

FString FCommandLine::BuildFromArgV(const TCHAR* Prefix, int32 ArgC, char** ArgV, const TCHAR* Suffix)
{
	FString Result = Prefix ? Prefix : TEXT("");
	// ArgV[0] is the program itself, which the engine's command line leaves out.
	for (int32 I = 1; I < ArgC; ++I)
	{
		if (!Result.IsEmpty())
		{
			Result += TEXT(" ");
		}
		Result += QuoteArgument(UE::StandIn::Utf8ToFString(ArgV[I]));
	}
	if (Suffix && *Suffix)
	{
		Result += Result.IsEmpty() ? TEXT("") : TEXT(" ");
		Result += Suffix;
	}
	return Result;
}

void FCommandLine::Parse(const TCHAR* CmdLine, TArray<FString>& Tokens, TArray<FString>& Switches)
{
	FString Token;
	while (FParse::Token(CmdLine, Token, false))
	{
		if (Token.StartsWith(TEXT("-")) || Token.StartsWith(TEXT("/")))
		{
			// Drops one leading character, so "--x" is stored as "-x". Results are added to
			// whatever the arrays already hold.
			Switches.Add(Token.RightChop(1));
		}
		else
		{
			Tokens.Add(Token);
		}
	}
}
