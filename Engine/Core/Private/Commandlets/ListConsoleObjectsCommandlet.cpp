/*
 * Writes the registered console variables and commands whose names start with a given prefix, one
 * JSON object per line. The listing goes through a caller-supplied line writer, so the
 * command-line entry point only adds the output to stdout. A static registrar ties that entry
 * point to the commandlet's name.
 */
#include "Commandlets/ListConsoleObjectsCommandlet.h"

#include "Commandlets/StandInCommandlets.h"
#include "HAL/IConsoleManager.h"

#include <cstdio>

namespace
{
	// A JSON string literal of the text: quotes, backslashes and control characters escaped.
	FString JsonString(const FString& Text)
	{
		FString Out = TEXT("\"");
		for (const TCHAR Ch : Text)
		{
			switch (Ch)
			{
			case TEXT('"'): Out += TEXT("\\\""); break;
			case TEXT('\\'): Out += TEXT("\\\\"); break;
			case TEXT('\n'): Out += TEXT("\\n"); break;
			case TEXT('\r'): Out += TEXT("\\r"); break;
			case TEXT('\t'): Out += TEXT("\\t"); break;
			default:
				if ((uint32)Ch < 0x20)
				{
					Out += FString::Printf(TEXT("\\u%04x"), (uint32)Ch);
				}
				else
				{
					Out.AppendChar(Ch);
				}
			}
		}
		return Out + TEXT("\"");
	}

	int32 RunFromCommandLine(const FString& Params)
	{
		return UE::StandIn::RunListConsoleObjects(Params, [](const FString& Line)
		{
			std::fputs(UE::StandIn::FStringToUtf8(Line).c_str(), stdout);
			std::fputc('\n', stdout);
			// Flushing after each line lets a reader on a pipe see it at once, and keeps finished
			// lines if the process ends abruptly.
			std::fflush(stdout);
		});
	}

	FStandInCommandletRegistrar GListConsoleObjectsRegistrar(TEXT("ListConsoleObjects"), &RunFromCommandLine);
}

// WriteLine receives each line without a line break. The result is 0 even when nothing matches.
int32 UE::StandIn::RunListConsoleObjects(const FString& Params, const TFunction<void(const FString& Line)>& WriteLine)
{
	// The first word that is not a switch is the prefix; the host's own switches may follow it.
	FString Prefix;
	TArray<FString> Words;
	Params.ParseIntoArrayWS(Words);
	for (const FString& Word : Words)
	{
		if (!Word.StartsWith(TEXT("-")))
		{
			Prefix = Word.TrimQuotes();
			break;
		}
	}
	// Pairs the name with its finished JSON so that sorting goes by name and not by the JSON text.
	TArray<TPair<FString, FString>> Lines;
	IConsoleManager::Get().ForEachConsoleObjectThatStartsWith(FConsoleObjectVisitor::CreateLambda([&Lines](const TCHAR* Name, IConsoleObject* Object)
	{
		if (!Object)
		{
			return;
		}
		const TCHAR* Kind = Object->AsCommand() ? TEXT("command") : TEXT("variable");
		Lines.Emplace(FString(Name), FString::Printf(TEXT("{\"name\": %s, \"kind\": \"%s\", \"help\": %s}"), *JsonString(Name), Kind,
			*JsonString(Object->GetHelp() ? Object->GetHelp() : TEXT(""))));
	}), *Prefix);
	Lines.Sort([](const TPair<FString, FString>& A, const TPair<FString, FString>& B) { return A.Key < B.Key; });
	for (const TPair<FString, FString>& Line : Lines)
	{
		WriteLine(Line.Value);
	}
	return 0;
}
