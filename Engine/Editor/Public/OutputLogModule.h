#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "SOutputLog.h"

class SDockTab;
class FSpawnTabArgs;

// The "OutputLog" module: the log history (an output device added to GLog when the module starts, so load it
// early to see the start-up lines), the Output Log tab ("OutputLog", a nomad tab listed in the Window menu), the
// console line of the status bar with its console key (`), and the console history, kept in the project's
// Saved/Config/ConsoleHistory.ini.
class FOutputLogModule : public IModuleInterface
{
public:
	static const FName OutputLogTabName;
	// How many lines the console history keeps; older ones go.
	static constexpr int32 MaxConsoleHistoryEntries = 64;

	static FOutputLogModule& Get();
	static bool IsAvailable();

	void StartupModule() override;
	void ShutdownModule() override;

	TSharedPtr<FOutputLogHistory> GetHistory() const { return History; }

	// A console line for a status bar or a tab. The status bar's own line is the one the console key focuses.
	TSharedRef<SConsoleInputBox> MakeConsoleInputBox(const FOnConsoleCommandExecuted& OnExecuted = FOnConsoleCommandExecuted(), float MinDesiredWidth = 0.0f) const;
	TSharedRef<SWidget> MakeStatusBarConsole();
	TSharedPtr<SConsoleInputBox> GetStatusBarConsole() const { return StatusBarConsole.Pin(); }
	// Opens (or brings forward) the Output Log tab.
	void OpenOutputLogTab();

	// How a console line runs. The host sets its own (a line runs as its -ExecCmds would); without one the line goes
	// to GEngine->Exec, or to the console manager when there is no engine.
	void SetConsoleCommandExecutor(TFunction<void(const FString&)> InExecutor) { Executor = MoveTemp(InExecutor); }
	void ExecuteConsoleCommand(const FString& Line) const;

	// The console history, oldest first, read from the project's file on first use.
	const TArray<FString>& GetConsoleHistory();
	// Adds a line at the end (a line already there moves to the end) and writes the file.
	void AddConsoleHistoryEntry(const FString& Line);
	FString GetConsoleHistoryFile() const;

private:
	TSharedRef<SDockTab> SpawnOutputLogTab(const FSpawnTabArgs& Args);
	void LoadConsoleHistory();

	TSharedPtr<FOutputLogHistory> History;
	TWeakPtr<SConsoleInputBox> StatusBarConsole;
	TSharedPtr<FConsoleKeyInputProcessor> ConsoleKey;
	TFunction<void(const FString&)> Executor;
	TArray<FString> ConsoleHistory;
	FString LoadedHistoryFile;
	bool bHistoryLoaded = false;
};

namespace UE::StandIn::Editor::Private
{
	bool RegisterOutputLogModule();
	inline const bool GOutputLogModuleRegistered = RegisterOutputLogModule();
}
