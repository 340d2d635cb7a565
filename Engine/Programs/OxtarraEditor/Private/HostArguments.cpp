/*
 * Turns the argument list into the settings the host runs on, and rebuilds the command line as
 * text. Each argument is quoted again for that text, while the settings take their values from the
 * unquoted argument. Command lists are split separately, by a function that also serves lines
 * typed later.
 */
#include "HostArguments.h"

namespace
{
	// OutValue is left alone when the switch does not match; a bare "-abslog=" matches and gives
	// an empty value.
	bool TakeValue(const FString& Arg, const TCHAR* Switch, FString& OutValue)
	{
		if (!Arg.StartsWith(Switch))
		{
			return false;
		}
		OutValue = Arg.Mid(FCString::Strlen(Switch));
		return true;
	}

	bool HasBlank(const FString& Arg)
	{
		for (TCHAR C : Arg)
		{
			if (C == TEXT(' ') || C == TEXT('\t'))
			{
				return true;
			}
		}
		return false;
	}

	FString Trimmed(const FString& Text)
	{
		int32 Start = 0;
		int32 End = Text.Len();
		while (Start < End && FChar::IsWhitespace(Text[Start]))
		{
			++Start;
		}
		while (End > Start && FChar::IsWhitespace(Text[End - 1]))
		{
			--End;
		}
		return Text.Mid(Start, End - Start);
	}
}

namespace UE::StandIn::Host
{
	FString QuoteArgument(const FString& Arg)
	{
		// An argument that already starts with a quote is passed through, so it is not quoted
		// twice.
		if (!HasBlank(Arg) || Arg.StartsWith(TEXT("\"")))
		{
			return Arg;
		}
		int32 Equals = INDEX_NONE;
		if (Arg.StartsWith(TEXT("-")) && Arg.FindChar(TEXT('='), Equals))
		{
			return Arg.Left(Equals + 1) + TEXT("\"") + Arg.Mid(Equals + 1) + TEXT("\"");
		}
		return FString(TEXT("\"")) + Arg + TEXT("\"");
	}

	FHostArguments ParseArguments(const TArray<FString>& Args)
	{
		FHostArguments Result;
		bool bAfterCommandlet = false;
		for (const FString& Arg : Args)
		{
			const FString Quoted = QuoteArgument(Arg);
			Result.CommandLine += (Result.CommandLine.IsEmpty() ? TEXT("") : TEXT(" ")) + Quoted;
			// Tested before the switch is examined, so "-run=" itself stays out of the parameters
			// and only later arguments enter.
			if (bAfterCommandlet)
			{
				Result.CommandletParams += (Result.CommandletParams.IsEmpty() ? TEXT("") : TEXT(" ")) + Quoted;
			}
			FString Value;
			if (TakeValue(Arg, TEXT("-run="), Value))
			{
				Result.Commandlet = Value;
				bAfterCommandlet = true;
			}
			else if (TakeValue(Arg, TEXT("-ExecCmds="), Value))
			{
				Result.ExecCmds = Value;
			}
			else if (TakeValue(Arg, TEXT("-abslog="), Value))
			{
				Result.AbsLog = Value;
			}
			else if (Arg == TEXT("-unattended"))
			{
				Result.bUnattended = true;
			}
			else if (Arg == TEXT("-window") || Arg == TEXT("-windowed"))
			{
				Result.bWindow = true;
			}
			else if (Result.ProjectFile.IsEmpty() && !Arg.StartsWith(TEXT("-")) && Arg.EndsWith(TEXT(".uproject")))
			{
				Result.ProjectFile = Arg;
			}
		}
		return Result;
	}

	TArray<FString> SplitExecCmds(const FString& ExecCmds)
	{
		TArray<FString> Commands;
		FString Current;
		for (TCHAR C : ExecCmds)
		{
			// Separators split even inside quotes. Pieces left empty by trimming are dropped: "a;
			// ;b" gives "a" and "b".
			if (C == TEXT(';') || C == TEXT(','))
			{
				Current = Trimmed(Current);
				if (!Current.IsEmpty())
				{
					Commands.Add(Current);
				}
				Current.Reset();
			}
			else
			{
				Current.AppendChar(C);
			}
		}
		// The last command has no separator after it, so it is added here.
		Current = Trimmed(Current);
		if (!Current.IsEmpty())
		{
			Commands.Add(Current);
		}
		return Commands;
	}
}
