/*
 * Console commands that enter their name and handler kind in one shared map while they exist.
 */
#include "ZellvaneConsoleCommand.h"

namespace
{
	// Function-local: command objects of other files register during static initialisation, in any order.
	TMap<FString, bool>& Kinds()
	{
		static TMap<FString, bool> Map;
		return Map;
	}
}

FZellvaneConsoleCommand::FZellvaneConsoleCommand(const TCHAR* InName, const TCHAR* Help, const FConsoleCommandDelegate& Command)
	: FAutoConsoleCommand(InName, Help, Command)
	, Name(InName)
{
	Kinds().Add(Name, false);
}

FZellvaneConsoleCommand::FZellvaneConsoleCommand(const TCHAR* InName, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command)
	: FAutoConsoleCommand(InName, Help, Command)
	, Name(InName)
{
	Kinds().Add(Name, true);
}

FZellvaneConsoleCommand::~FZellvaneConsoleCommand()
{
	// The map is completed inside the first command's constructor, so at exit it is destroyed
	// after the static commands and is still there for this removal.
	Kinds().Remove(Name);
}

const TMap<FString, bool>& FZellvaneConsoleCommand::GetRegisteredKinds()
{
	return Kinds();
}
