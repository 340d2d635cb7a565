#pragma once

#include "CoreMinimal.h"
#include "HostArguments.h"
#include "HostLogFile.h"

#include <chrono>

// The editor as this repository plays it: opens the project, starts the modules linked into the program,
// then either runs a commandlet or the game-thread frame loop until asked to quit, and shuts the modules
// down in reverse order.
class FHostEditor
{
public:
	int32 Run(const TArray<FString>& Args);

private:
	bool OpenProject(FString& OutError);
	bool DiscoverPlugins(FString& OutError);
	bool OpenLogFile();
	void LogStartup() const;
	void StartModules();
	// One start-up line with the number of assets the registry finds in the project's content.
	void LogAssetRegistry() const;
	int32 RunCommandlet();
	int32 RunEditorLoop();
	// Waits until the next frame is due: a 60th of a second after the last began, longer while the editor is idle.
	void WaitForNextFrame(std::chrono::steady_clock::time_point FrameStart) const;
	void OpenMainWindow();
	// What quitting does to the window before the modules shut down: menus closed, focus cleared, layout saved.
	void CloseMainWindowContent();
	// Without -unattended and without a terminal on stdin: an editor run by a script, which must not wait for a
	// person (it then runs unattended when it has no window either).
	bool HasNoOneToAsk() const;
	// From here on the run is unattended, as if -unattended had been given.
	void RunUnattended();
	void ReadCommandsFromTerminal();
	// Runs one console line; QUIT_EDITOR, EXIT and QUIT end the loop.
	void ExecuteCommand(const FString& Command);
	// Blocks until the thread pool has neither queued nor running tasks (bounded; logs when it gives up).
	void WaitForThreadPool() const;
	// The packages of the project's content, which closes with the editor.
	void RetireProjectPackages();
	void Shutdown();

	FHostArguments Arguments;
	FString ProjectName;
	FHostLogFile LogFile;
	bool bLogFileOpen = false;
};
