#pragma once

#include "CoreMinimal.h"
#include "Commandlets/StandInCommandlets.h"
#include "Engine/StandInEngineClasses.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"

// A commandlet: the host's "-run=<Name>" makes one and calls Main with the rest of the command line.
class UCommandlet : public UObject
{
	DECLARE_STANDIN_CLASS(UCommandlet, UObject)

public:
	FString HelpDescription;
	FString HelpUsage;
	bool IsClient = true;
	bool IsServer = true;
	bool IsEditor = true;
	bool LogToConsole = true;
	bool ShowErrorCount = true;

	virtual int32 Main(const FString& Params) { return 0; }

	// Splits "a b -switch -key=value" into tokens (words), switches (without the dash) and key=value params.
	static void ParseCommandLine(const TCHAR* CmdLine, TArray<FString>& Tokens, TArray<FString>& Switches);
	static void ParseCommandLine(const TCHAR* CmdLine, TArray<FString>& Tokens, TArray<FString>& Switches, TMap<FString, FString>& Params);
};

namespace UE::StandIn
{
	// Registers a commandlet class under its name for the host's -run switch: Main runs on a new object of it.
	template <typename TCommandlet>
	struct TCommandletRegistrar
	{
		explicit TCommandletRegistrar(const TCHAR* Name)
		{
			RegisterCommandlet(FString(Name), [](const FString& Params) -> int32
			{
				TCommandlet* Commandlet = NewObject<TCommandlet>(GetTransientPackage());
				return Commandlet ? Commandlet->Main(Params) : 1;
			});
		}
	};
}

// In the commandlet's .cpp: IMPLEMENT_STANDIN_COMMANDLET(UMyCommandlet, "Module.MyCommandlet").
#define IMPLEMENT_STANDIN_COMMANDLET(TCommandlet, Name) \
	static const ::UE::StandIn::TCommandletRegistrar<TCommandlet> STANDIN_REFLECTION_CONCAT(GStandInCommandlet, __LINE__)(TEXT(Name));
