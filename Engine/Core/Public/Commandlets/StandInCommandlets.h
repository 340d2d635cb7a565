#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Templates/Function.h"

// The registry behind the host's "-run=<Name>": commandlets are linked into the host and register here at
// static initialisation, since there is no reflection to find their classes by name.
//
// Names compare without regard to case. A name may carry a module prefix ("Oxtarra.OxtarraExternalProject")
// and a "Commandlet" suffix ("PkgInfoCommandlet"); a lookup first tries the whole name, then the bare name
// (after the last '.', without the suffix) on both sides, and succeeds only when exactly one commandlet
// matches that way. So "-run=Oxtarra.OxtarraExternalProject", "-run=OxtarraExternalProject" and
// "-run=OxtarraExternalProjectCommandlet" all find a commandlet registered as "Oxtarra.OxtarraExternalProject".
namespace UE::StandIn
{
	// Takes the command line after the commandlet's own switch; returns the process exit code.
	using FCommandletMain = TFunction<int32(const FString& Params)>;

	// A second registration under the same whole name replaces the first (and says so in the log).
	void RegisterCommandlet(const FString& Name, FCommandletMain Main);
	bool FindCommandlet(const FString& Name, FCommandletMain& OutMain);
	// Registered names as given, sorted, for the host's "unknown commandlet" message.
	TArray<FString> GetCommandletNames();
}

struct FStandInCommandletRegistrar
{
	FStandInCommandletRegistrar(const TCHAR* Name, UE::StandIn::FCommandletMain Main)
	{
		UE::StandIn::RegisterCommandlet(FString(Name), std::move(Main));
	}
};
