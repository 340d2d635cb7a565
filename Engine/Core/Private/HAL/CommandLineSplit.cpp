/*
 * Splits a command line into arguments at blanks, honouring double quotes and backslash escapes.
 */
#include "HAL/PlatformProcess.h"

namespace
{
	bool IsBlank(TCHAR C)
	{
		return C == TEXT(' ') || C == TEXT('\t') || C == TEXT('\n') || C == TEXT('\r');
	}
}

namespace UE::StandIn
{
	TArray<FString> SplitCommandLine(const FString& CommandLine)
	{
		TArray<FString> Args;
		const int32 Len = CommandLine.Len();
		int32 Pos = 0;
		while (true)
		{
			while (Pos < Len && IsBlank(CommandLine[Pos]))
			{
				++Pos;
			}
			if (Pos >= Len)
			{
				return Args;
			}
			FString Arg;
			bool bInQuotes = false;
			while (Pos < Len && (bInQuotes || !IsBlank(CommandLine[Pos])))
			{
				const TCHAR C = CommandLine[Pos];
				if (C == TEXT('\\'))
				{
					int32 Slashes = 0;
					while (Pos < Len && CommandLine[Pos] == TEXT('\\'))
					{
						++Slashes;
						++Pos;
					}
					// Backslashes are special only before a quote: two and a quote give one
					// backslash and leave the quote to toggle quoting, three give one backslash
					// and a literal quote.
					const bool bBeforeQuote = Pos < Len && CommandLine[Pos] == TEXT('"');
					for (int32 Index = 0; Index < (bBeforeQuote ? Slashes / 2 : Slashes); ++Index)
					{
						Arg.AppendChar(TEXT('\\'));
					}
					if (bBeforeQuote && (Slashes % 2) == 1)
					{
						Arg.AppendChar(TEXT('"'));
						++Pos;
					}
					continue;
				}
				if (C == TEXT('"'))
				{
					// Inside quotes, a doubled quote is a literal one and quoting continues.
					if (bInQuotes && Pos + 1 < Len && CommandLine[Pos + 1] == TEXT('"'))
					{
						Arg.AppendChar(TEXT('"'));
						Pos += 2;
						continue;
					}
					bInQuotes = !bInQuotes;
					++Pos;
					continue;
				}
				Arg.AppendChar(C);
				++Pos;
			}
			// Added even if empty, so "" yields an empty argument.
			Args.Add(Arg);
		}
	}
}
