#pragma once

#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"

// One console command of the module, registered when the module's library loads. The engine console does not
// tell a command's kind afterwards, so each registration also records whether its handler takes the words.
class OXTARRA_API FZellvaneConsoleCommand : public FAutoConsoleCommand
{
public:
	FZellvaneConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command);
	FZellvaneConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command);
	~FZellvaneConsoleCommand() override;

	// Name to "takes arguments", for every command of the module registered now.
	static const TMap<FString, bool>& GetRegisteredKinds();

private:
	FString Name;
};
