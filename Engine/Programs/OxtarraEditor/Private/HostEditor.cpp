#include "HostEditor.h"
#include "HostLevelEditorTab.h"
#include "HostWindowPlacement.h"
#include "Commandlets/StandInCommandlets.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/FrameLoop.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Async/Async.h"
#include "Async/StandInThreadPool.h"
#include "Framework/Application/SlateApplication.h"
#include "StandIn/SlateWindowedHost.h"
#include "Widgets/SWindow.h"

#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "HAL/IConsoleManager.h"
#include "Editor.h"
#include "FileHelpers.h"
#include "Framework/Docking/TabManager.h"
#include "Misc/FileHelper.h"
#include "StandIn/EditorEngineLifetime.h"
#include "StandIn/LevelEditorFrame.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Misc/EngineVersion.h"
#include "OutputLogModule.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogHostEditor, Log, All)

namespace
{
	volatile std::sig_atomic_t GSignalled = 0;

	void OnSignal(int)
	{
		GSignalled = 1;
	}

	FString AbsoluteFromLaunchDir(const FString& Path)
	{
		std::error_code Error;
		return UE::StandIn::Utf8ToFString(std::filesystem::absolute(UE::StandIn::FStringToUtf8(Path.Replace(TEXT("\\"), TEXT("/"))), Error).lexically_normal().string());
	}

	// The map the project opens in the editor: EditorStartupMap of its Config/DefaultEngine.ini, empty when none.
	FString ReadEditorStartupMap()
	{
		TArray<FString> Lines;
		FFileHelper::LoadFileToStringArray(Lines, *FPaths::Combine(FPaths::ProjectConfigDir(), TEXT("DefaultEngine.ini")));
		bool bInSection = false;
		for (const FString& Raw : Lines)
		{
			const FString Line = Raw.TrimStartAndEnd();
			if (Line.StartsWith(TEXT("[")))
			{
				bInSection = Line == TEXT("[/Script/EngineSettings.GameMapsSettings]");
			}
			else if (bInSection && Line.StartsWith(TEXT("EditorStartupMap="), ESearchCase::CaseSensitive))
			{
				return Line.RightChop(17).TrimStartAndEnd();
			}
		}
		return FString();
	}

	bool IsQuitCommand(const FString& Command)
	{
		return Command == TEXT("QUIT_EDITOR") || Command == TEXT("EXIT") || Command == TEXT("QUIT");
	}

	// A module is started unless it only belongs in a program of another kind.
	bool ShouldStart(const FModuleDescriptor& Module, bool bCommandlet)
	{
		switch (Module.Type)
		{
		case EHostType::EditorNoCommandlet:
		case EHostType::RuntimeNoCommandlet:
		case EHostType::ClientOnlyNoCommandlet:
			return !bCommandlet;
		case EHostType::Program:
		case EHostType::ServerOnly:
		case EHostType::ClientOnly:
		case EHostType::CookedOnly:
			return false;
		default:
			return true;
		}
	}
}

int32 FHostEditor::Run(const TArray<FString>& Args)
{
	Arguments = UE::StandIn::Host::ParseArguments(Args);
	UE::StandIn::SetGameThread();
	std::signal(SIGINT, OnSignal);
	std::signal(SIGTERM, OnSignal);
	FCommandLine::Set(*Arguments.CommandLine);
	GIsRunningUnattendedScript = Arguments.bUnattended;
	PRIVATE_GIsRunningCommandlet = !Arguments.Commandlet.IsEmpty();
	PRIVATE_GAllowCommandletRendering = FParse::Param(FCommandLine::Get(), TEXT("AllowCommandletRendering"));
	FString Error;
	if (!OpenProject(Error))
	{
		UE_LOG(LogInit, Error, TEXT("%s"), *Error);
		return 1;
	}
	if (!PRIVATE_GIsRunningCommandlet)
	{
		// The Output Log shows the whole session, its first lines too.
		FModuleManager::Get().LoadModule(FName(TEXT("OutputLog")));
		FOutputLogModule::Get().SetConsoleCommandExecutor([this](const FString& Line) {
			for (const FString& Command : UE::StandIn::Host::SplitExecCmds(Line))
			{
				ExecuteCommand(Command);
			}
		});
	}
	OpenLogFile();
	LogStartup();
	if (!Arguments.bWindow && Arguments.Commandlet.IsEmpty() && HasNoOneToAsk())
	{
		RunUnattended();
	}
	if (!DiscoverPlugins(Error))
	{
		UE_LOG(LogInit, Error, TEXT("%s"), *Error);
		Shutdown();
		return 1;
	}
	// The editor engine exists before the modules start, so a PostEngineInit plugin finds GEditor ready.
	UE::StandIn::Editor::StartEditorEngine();
	if (!PRIVATE_GIsRunningCommandlet)
	{
		// The editor has a user interface (painted headless unless -window shows it); commandlets have none.
		// Headless, a window it opens is shown to no one until -window puts the frame on a screen.
		FSlateApplication::Create()->SetCanDisplayWindows(false);
	}
	StartModules();
	LogAssetRegistry();
	const int32 ExitCode = PRIVATE_GIsRunningCommandlet ? RunCommandlet() : RunEditorLoop();
	Shutdown();
	return ExitCode;
}

bool FHostEditor::OpenProject(FString& OutError)
{
	if (Arguments.ProjectFile.IsEmpty())
	{
		if (PRIVATE_GIsRunningCommandlet)
		{
			return true;
		}
		OutError = TEXT("No project given: OxtarraEditor <Project>.uproject [-ExecCmds=\"cmd1; cmd2\"] [-unattended] [-abslog=<file>] [-run=<Commandlet>]");
		return false;
	}
	const FString ProjectFile = AbsoluteFromLaunchDir(Arguments.ProjectFile);
	if (!std::filesystem::is_regular_file(UE::StandIn::FStringToUtf8(ProjectFile)))
	{
		OutError = FString::Printf(TEXT("Project file not found: %s"), *ProjectFile);
		return false;
	}
	FPaths::SetProjectFilePath(ProjectFile);
	ProjectName = FPaths::GetBaseFilename(ProjectFile);
	return true;
}

bool FHostEditor::DiscoverPlugins(FString& OutError)
{
	FString Reason;
	const FString ProjectFile = FPaths::IsProjectFilePathSet() ? FPaths::GetProjectFilePath() : FString();
	if (!IPluginManager::Get().DiscoverPlugins(ProjectFile, {FString(TEXT(OXTARRA_REPOSITORY_PLUGINS_DIR))}, Reason))
	{
		OutError = FString::Printf(TEXT("Could not read the project %s: %s"), *ProjectFile, *Reason);
		return false;
	}
	return true;
}

bool FHostEditor::OpenLogFile()
{
	FString FileName = Arguments.AbsLog;
	if (FileName.IsEmpty() && !ProjectName.IsEmpty())
	{
		FileName = FPaths::ProjectLogDir() + ProjectName + TEXT(".log");
	}
	if (FileName.IsEmpty())
	{
		return false;
	}
	FileName = AbsoluteFromLaunchDir(FileName);
	FString Error;
	if (!LogFile.Open(FileName, Error))
	{
		UE_LOG(LogInit, Warning, TEXT("Cannot write the log file %s: %s"), *FileName, *Error);
		return false;
	}
	GLog->AddOutputDevice(&LogFile);
	bLogFileOpen = true;
	UE_LOG(LogInit, Log, TEXT("Log file: %s"), *FileName);
	return true;
}

void FHostEditor::LogStartup() const
{
	const FString Version = FEngineVersion::Current().ToString();
	UE_LOG(LogInit, Display, TEXT("Engine Version: %s (Oxtarra stand-in, %s)"), *Version, FPlatformProcess::ExecutableName());
	UE_LOG(LogInit, Log, TEXT("Command Line: %s"), *Arguments.CommandLine);
	if (!ProjectName.IsEmpty())
	{
		UE_LOG(LogInit, Display, TEXT("Running engine for game: %s (%s)"), *ProjectName, *FPaths::GetProjectFilePath());
	}
}

void FHostEditor::StartModules()
{
	// Plugin modules by loading phase, as their descriptors order them, with the modules linked into the
	// program before the PostEngineInit phase.
	std::vector<FModuleDescriptor> PluginModules;
	for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetEnabledPlugins())
	{
		for (const FModuleDescriptor& Module : Plugin->GetDescriptor().Modules)
		{
			if (ShouldStart(Module, PRIVATE_GIsRunningCommandlet))
			{
				PluginModules.push_back(Module);
			}
		}
	}
	std::stable_sort(PluginModules.begin(), PluginModules.end(), [](const FModuleDescriptor& A, const FModuleDescriptor& B) { return A.LoadingPhase < B.LoadingPhase; });
	FModuleManager& Manager = FModuleManager::Get();
	const auto StartPluginModules = [&Manager, &PluginModules](bool bAfterEngineInit)
	{
		for (const FModuleDescriptor& Module : PluginModules)
		{
			if ((Module.LoadingPhase >= ELoadingPhase::PostEngineInit) != bAfterEngineInit)
			{
				continue;
			}
			if (!Manager.ModuleExists(*Module.Name.ToString()))
			{
				UE_LOG(LogInit, Warning, TEXT("Plugin module %s is not linked into this program; it does not start"), *Module.Name.ToString());
				continue;
			}
			Manager.LoadModule(Module.Name);
		}
	};
	// The editor's own modules (the level editor, the tool menus, ...) are up by the time the engine has
	// initialised: a module of the PostEngineInit phase finds them loaded, as it does in the editor.
	StartPluginModules(false);
	for (const FName& Name : Manager.GetStaticallyLinkedModuleNames())
	{
		Manager.LoadModule(Name);
	}
	StartPluginModules(true);
}

void FHostEditor::LogAssetRegistry() const
{
	if (ProjectName.IsEmpty())
	{
		return;
	}
	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(FName(TEXT("AssetRegistry"))).Get();
	Registry.SearchAllAssets(true);
	TArray<FAssetData> Assets;
	Registry.GetAssetsByPath(FName(TEXT("/Game")), Assets, true);
	UE_LOG(LogInit, Display, TEXT("Asset registry: %d assets in /Game"), Assets.Num());
}

int32 FHostEditor::RunCommandlet()
{
	UE::StandIn::FCommandletMain Main;
	if (!UE::StandIn::FindCommandlet(Arguments.Commandlet, Main))
	{
		FString Known;
		for (const FString& Name : UE::StandIn::GetCommandletNames())
		{
			Known += (Known.IsEmpty() ? TEXT("") : TEXT(", ")) + Name;
		}
		UE_LOG(LogInit, Error, TEXT("Unknown commandlet '%s'. Commandlets in this program: %s"), *Arguments.Commandlet,
			Known.IsEmpty() ? TEXT("none") : *Known);
		return 1;
	}
	UE_LOG(LogInit, Display, TEXT("Executing commandlet %s"), *Arguments.Commandlet);
	const int32 ExitCode = Main(Arguments.CommandletParams);
	UE_LOG(LogInit, Display, TEXT("Commandlet %s returned %d"), *Arguments.Commandlet, ExitCode);
	return ExitCode;
}

int32 FHostEditor::RunEditorLoop()
{
	TArray<FString> Pending = UE::StandIn::Host::SplitExecCmds(Arguments.ExecCmds);
	// At a terminal the person can always type, also after -ExecCmds: otherwise an attended run with
	// commands could only be left by a signal. Only in the terminal's foreground: a child started in a
	// process group of its own would be stopped by the terminal as soon as it read.
	if (!Arguments.bUnattended && isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp())
	{
		ReadCommandsFromTerminal();
	}
	else if (!isatty(STDIN_FILENO))
	{
		// Commands piped in would otherwise vanish without a word.
		UE_LOG(LogInit, Display, TEXT("stdin is not a terminal: no commands are read from it (give them with -ExecCmds=\"Cmd1; Cmd2\")"));
	}
	if (Arguments.bWindow)
	{
		OpenMainWindow();
	}
	double Last = FPlatformTime::Seconds();
	double IdleSeconds = 0.0;
	while (!IsEngineExitRequested() && !GSignalled)
	{
		if (UE::StandIn::Slate::IsHostWindowCloseRequested())
		{
			// Questions the modules ask as they shut down are still shown and answered (a modal's frames would
			// otherwise end at once on the close request, with the question's default answer).
			UE::StandIn::Slate::TakeHostWindowCloseRequest();
			RequestEngineExit(TEXT("main window closed"));
			break;
		}
		const auto FrameStart = std::chrono::steady_clock::now();
		const double Now = FPlatformTime::Seconds();
		const double DeltaSeconds = std::clamp(Now - Last, 0.0, 0.25);
		Last = Now;
		UE::StandIn::RunFrame((float)DeltaSeconds, (float)std::min(IdleSeconds, DeltaSeconds));
		// Commands run after the first frame, once everything started has ticked; an unattended run ends
		// after the frame that follows its last command (or its start-up, when it has none), so work a
		// command queued gets one frame.
		if (GFrameCounter == 1)
		{
			for (const FString& Command : Pending)
			{
				ExecuteCommand(Command);
			}
		}
		else if (GFrameCounter == 2 && Arguments.bUnattended)
		{
			RequestEngineExit(TEXT("-unattended run finished its -ExecCmds"));
		}
		// The wait for the next frame is idle time: the frame after it did not take that long.
		const double WaitStart = FPlatformTime::Seconds();
		WaitForNextFrame(FrameStart);
		IdleSeconds = FPlatformTime::Seconds() - WaitStart;
	}
	if (GSignalled)
	{
		UE_LOG(LogInit, Display, TEXT("Stopped by a signal"));
	}
	if (Arguments.bWindow)
	{
		CloseMainWindowContent();
	}
	return 0;
}

void FHostEditor::WaitForNextFrame(std::chrono::steady_clock::time_point FrameStart) const
{
	constexpr double FrameSeconds = 1.0 / 60.0;
	// A window that has shown the same picture and had no input for a while is an idle editor: frames come at a
	// few a second, as the editor throttles itself when idle, and input ends the wait at once.
	constexpr double IdleAfterSeconds = 1.0;
	constexpr double IdleFrameSeconds = 1.0 / 8.0;
	const double SinceActivity = FPlatformTime::Seconds() - UE::StandIn::Slate::GetHostWindowLastActivityTime();
	if (!UE::StandIn::Slate::IsHostWindowOpen() || SinceActivity < IdleAfterSeconds)
	{
		std::this_thread::sleep_until(FrameStart + std::chrono::duration<double>(FrameSeconds));
		return;
	}
	const auto Until = FrameStart + std::chrono::duration<double>(IdleFrameSeconds);
	UE::StandIn::Slate::WaitForHostWindowEvents(std::chrono::duration<double>(Until - std::chrono::steady_clock::now()).count());
}

void FHostEditor::CloseMainWindowContent()
{
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	// As the editor quits: open menus close, typed text is committed by the loss of focus, and the layout of the
	// tabs is kept for the next start.
	FSlateApplication& App = FSlateApplication::Get();
	App.DismissAllMenus();
	App.ClearKeyboardFocus(EFocusCause::SetDirectly);
	FGlobalTabmanager::Get()->SaveAllVisualState();
	UE::StandIn::Host::SaveMainWindowPlacement();
}

void FHostEditor::OpenMainWindow()
{
	TSharedPtr<SVerticalBox> TabArea;
	// Placed before the frame is made: the frame's first layout is already at the window's size.
	const UE::StandIn::Slate::FHostWindowPlacement Placement = UE::StandIn::Host::ChooseMainWindowPlacement();
	const TSharedRef<SWindow> MainWindow = UE::StandIn::Editor::MakeLevelEditorFrame(FText::FromString(FString::Printf(TEXT("%s - Oxtarra Editor"), *ProjectName)),
		FVector2D(Placement.Size.X, Placement.Size.Y - SWindow::TitleBarHeight), TabArea);
	FSlateApplication::Get().AddWindow(MainWindow);
	const FString StartupMap = ReadEditorStartupMap();
	if (!StartupMap.IsEmpty())
	{
		FEditorFileUtils::LoadMap(StartupMap);
	}
	UE::StandIn::Host::OpenLevelEditorTab();
	FString Error;
	if (!UE::StandIn::Slate::OpenHostWindow(MainWindow, Error, &Placement))
	{
		UE_LOG(LogInit, Warning, TEXT("-window: %s; running headless"), *Error);
		if (HasNoOneToAsk())
		{
			RunUnattended();
		}
		return;
	}
	FSlateApplication::Get().SetCanDisplayWindows(true);
}

bool FHostEditor::HasNoOneToAsk() const
{
	// A script's editor: no terminal on stdin (a file, a pipe, /dev/null), so nobody can answer a question or
	// type QUIT_EDITOR.
	return !Arguments.bUnattended && !isatty(STDIN_FILENO);
}

void FHostEditor::RunUnattended()
{
	Arguments.bUnattended = true;
	Arguments.CommandLine += TEXT(" -unattended");
	FCommandLine::Set(*Arguments.CommandLine);
	GIsRunningUnattendedScript = true;
	UE_LOG(LogInit, Display, TEXT("No window and no terminal: running unattended, as with -unattended"));
}

void FHostEditor::ReadCommandsFromTerminal()
{
	UE_LOG(LogInit, Display, TEXT("Headless: type console commands here (QUIT_EDITOR to leave)"));
	// Detached: a blocked read must not hold up the exit; each line runs on the game thread's next frame.
	std::thread([this]
	{
		std::string Line;
		while (std::getline(std::cin, Line))
		{
			const TArray<FString> Commands = UE::StandIn::Host::SplitExecCmds(UE::StandIn::Utf8ToFString(Line));
			for (const FString& Command : Commands)
			{
				AsyncTask(ENamedThreads::GameThread, [this, Command] { ExecuteCommand(Command); });
			}
		}
	}).detach();
}

void FHostEditor::ExecuteCommand(const FString& Command)
{
	UE_LOG(LogInit, Display, TEXT("Executing console command: %s"), *Command);
	if (IsQuitCommand(Command))
	{
		RequestEngineExit(*Command);
		return;
	}
	if (GEngine && !GEngine->Exec(nullptr, *Command, *GLog))
	{
		UE_LOG(LogInit, Warning, TEXT("Command not recognized: %s"), *Command);
	}
	if (GEngine)
	{
		return;
	}
	if (!IConsoleManager::Get().ProcessUserConsoleInput(*Command, *GLog, nullptr))
	{
		UE_LOG(LogInit, Warning, TEXT("Command not recognized: %s"), *Command);
	}
}

void FHostEditor::WaitForThreadPool() const
{
	// Work the modules left on the pool finishes while everything it may touch still exists; a task running
	// into static destruction would read globals (console variables, log categories) that are already gone.
	constexpr double DrainSeconds = 120.0;
	if (!UE::StandIn::WaitForThreadPoolToDrain(DrainSeconds))
	{
		UE_LOG(LogInit, Warning, TEXT("The thread pool is still busy after %.0f s (%d task(s) running); exiting anyway"), DrainSeconds,
			UE::StandIn::GetThreadPoolStats().RunningTasks);
	}
}

void FHostEditor::RetireProjectPackages()
{
	// The project closes with the editor. Objects outlive it here (nothing is collected), so its packages give up
	// their names: an editor started next in this process, on this project or another, reads them from its files.
	for (UObject* Object : UE::StandIn::GetObjectsOfClass(UPackage::StaticClass()))
	{
		if (Object->GetName().StartsWith(TEXT("/Game/")))
		{
			UE::StandIn::RetirePackage(static_cast<UPackage*>(Object));
		}
	}
}

void FHostEditor::Shutdown()
{
	UE_LOG(LogInit, Display, TEXT("Shutting down modules"));
	FModuleManager::Get().UnloadModulesAtShutdown();
	WaitForThreadPool();
	if (UE::StandIn::Slate::IsHostWindowOpen())
	{
		UE::StandIn::Slate::CloseHostWindow();
	}
	if (FSlateApplication::IsInitialized())
	{
		FSlateApplication::Shutdown();
	}
	UE::StandIn::Editor::StopEditorEngine();
	RetireProjectPackages();
	UE_LOG(LogInit, Display, TEXT("Exiting."));
	if (bLogFileOpen)
	{
		GLog->Flush();
		GLog->RemoveOutputDevice(&LogFile);
		LogFile.TearDown();
	}
}
