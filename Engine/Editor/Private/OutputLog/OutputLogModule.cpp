/*
 * Runs the output log: the history that collects log lines, the tab that shows it, the console
 * line of the status bar and the saved list of typed commands. StartupModule creates the history
 * that the tab needs, and ShutdownModule takes back what was registered with the log, the tab
 * manager and Slate. The command list is read from the project's file on first use and written
 * back whole with every new entry.
 */
#include "OutputLogModule.h"

#include "Editor.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "HAL/FileManager.h"
#include "HAL/IConsoleManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Styling/AppStyle.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "WorkspaceMenuStructure.h"
#include "WorkspaceMenuStructureModule.h"

#define LOCTEXT_NAMESPACE "OutputLogModule"

DEFINE_LOG_CATEGORY_STATIC(LogOutputLog, Log, All)

namespace
{
	const FName OutputLogModuleName(TEXT("OutputLog"));
	const TCHAR* const ConsoleHistorySection = TEXT("[ConsoleHistory]");
	const TCHAR* const ConsoleHistoryKey = TEXT("History=");
}

const FName FOutputLogModule::OutputLogTabName(TEXT("OutputLog"));

FOutputLogModule& FOutputLogModule::Get()
{
	// This loads the module if it is not loaded yet; IsAvailable only asks.
	return FModuleManager::LoadModuleChecked<FOutputLogModule>(OutputLogModuleName);
}

bool FOutputLogModule::IsAvailable()
{
	return FModuleManager::Get().IsModuleLoaded(OutputLogModuleName);
}

void FOutputLogModule::StartupModule()
{
	// The history exists in a commandlet too, where it simply receives no lines, so
	// SpawnOutputLogTab can rely on it.
	History = MakeShared<FOutputLogHistory>();
	// A commandlet has no window to show the log in; its lines go to stdout and the log file only.
	if (!IsRunningCommandlet())
	{
		GLog->AddOutputDevice(History.Get());
	}
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(OutputLogTabName, FOnSpawnTab::CreateRaw(this, &FOutputLogModule::SpawnOutputLogTab))
		.SetDisplayName(LOCTEXT("OutputLogTab", "Output Log"))
		.SetTooltipText(LOCTEXT("OutputLogTooltipText", "Open the Output Log tab."))
		.SetGroup(WorkspaceMenu::GetMenuStructure().GetDeveloperToolsMiscCategory());
}

void FOutputLogModule::ShutdownModule()
{
	if (ConsoleKey.IsValid() && FSlateApplication::IsInitialized())
	{
		// The key processor's lambda captures this module, so it has to be unregistered before the
		// module goes. Slate may already have shut down by then.
		FSlateApplication::Get().UnregisterInputPreProcessor(ConsoleKey);
	}
	ConsoleKey.Reset();
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(OutputLogTabName);
	if (History.IsValid())
	{
		// The log holds a raw pointer, so the device is removed before the history is released.
		GLog->RemoveOutputDevice(History.Get());
		History.Reset();
	}
	Executor = nullptr;
}

TSharedRef<SDockTab> FOutputLogModule::SpawnOutputLogTab(const FSpawnTabArgs& Args)
{
	return SNew(SDockTab).TabRole(ETabRole::NomadTab).Label(LOCTEXT("OutputLogTab", "Output Log"))
		[
			SNew(SOutputLog, History.ToSharedRef())
		];
}

void FOutputLogModule::OpenOutputLogTab()
{
	FGlobalTabmanager::Get()->TryInvokeTab(FTabId(OutputLogTabName));
}

TSharedRef<SConsoleInputBox> FOutputLogModule::MakeConsoleInputBox(const FOnConsoleCommandExecuted& OnExecuted, float MinDesiredWidth) const
{
	return SNew(SConsoleInputBox).OnConsoleCommandExecuted(OnExecuted).MinDesiredWidth(MinDesiredWidth);
}

TSharedRef<SWidget> FOutputLogModule::MakeStatusBarConsole()
{
	const TSharedRef<SConsoleInputBox> Console = MakeConsoleInputBox(FOnConsoleCommandExecuted(), 360.0f);
	// The key processor is registered once and looks up this weak pointer at each use, so when the
	// status bar is built again the key reaches the newest input box.
	StatusBarConsole = Console;
	if (!ConsoleKey.IsValid() && FSlateApplication::IsInitialized())
	{
		ConsoleKey = MakeShared<FConsoleKeyInputProcessor>([this]() { return StatusBarConsole.Pin(); });
		FSlateApplication::Get().RegisterInputPreProcessor(ConsoleKey);
	}
	// As the editor's status bar: a button that opens the Output Log, then the "Cmd" line.
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 12.0f, 0.0f)
		[
			SNew(SButton).Text(LOCTEXT("OutputLogButton", "Output Log")).ToolTipText(LOCTEXT("OutputLogButtonTip", "Open the Output Log"))
			.OnClicked_Lambda([this]() { OpenOutputLogTab(); return FReply::Handled(); })
			.AddMetaData<FTagMetaData>(FName(TEXT("StatusBar.OutputLog")))
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 6.0f, 0.0f)
		[
			SNew(STextBlock).Text(LOCTEXT("CmdLabel", "Cmd")).ToolTipText(LOCTEXT("CmdLabelTip", "Console commands (` to focus)"))
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
		[
			SNew(SBox).WidthOverride(360.0f).AddMetaData<FTagMetaData>(FName(TEXT("StatusBar.ConsoleInput")))[Console]
		];
}

void FOutputLogModule::ExecuteConsoleCommand(const FString& Line) const
{
	// A set executor replaces the whole default path, including the echo of the command to the
	// log.
	if (Executor)
	{
		Executor(Line);
		return;
	}
	UE_LOG(LogOutputLog, Display, TEXT("Cmd: %s"), *Line);
	// Without an engine the line goes straight to the console manager.
	const bool bDone = GEngine ? GEngine->Exec(nullptr, *Line, *GLog) : IConsoleManager::Get().ProcessUserConsoleInput(*Line, *GLog, nullptr);
	if (!bDone)
	{
		UE_LOG(LogOutputLog, Warning, TEXT("Command not recognized: %s"), *Line);
	}
}

FString FOutputLogModule::GetConsoleHistoryFile() const
{
	// With no project the path is empty, and the history then lives in memory only.
	return FPaths::IsProjectFilePathSet() ? FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Config"), TEXT("ConsoleHistory.ini")) : FString();
}

const TArray<FString>& FOutputLogModule::GetConsoleHistory()
{
	// The project may change between calls (an editor started again in one process): the history follows its file.
	if (!bHistoryLoaded || LoadedHistoryFile != GetConsoleHistoryFile())
	{
		LoadConsoleHistory();
	}
	return ConsoleHistory;
}

void FOutputLogModule::LoadConsoleHistory()
{
	// Set before reading, so a missing or unreadable file gives an empty history and is not tried
	// again on every call.
	bHistoryLoaded = true;
	LoadedHistoryFile = GetConsoleHistoryFile();
	ConsoleHistory.Reset();
	TArray<FString> Lines;
	if (LoadedHistoryFile.IsEmpty() || !FFileHelper::LoadFileToStringArray(Lines, *LoadedHistoryFile))
	{
		return;
	}
	for (const FString& Line : Lines)
	{
		// The section heading, other lines and a key with nothing after it are skipped.
		// "History=stat fps" yields "stat fps".
		if (Line.StartsWith(ConsoleHistoryKey, ESearchCase::CaseSensitive) && Line.Len() > FCString::Strlen(ConsoleHistoryKey))
		{
			ConsoleHistory.Add(Line.RightChop(FCString::Strlen(ConsoleHistoryKey)));
		}
	}
	if (ConsoleHistory.Num() > MaxConsoleHistoryEntries)
	{
		// Entries are stored oldest first, so the surplus is cut from the front.
		ConsoleHistory.RemoveAt(0, ConsoleHistory.Num() - MaxConsoleHistoryEntries);
	}
}

void FOutputLogModule::AddConsoleHistoryEntry(const FString& Line)
{
	// Loads the saved entries first; without this the rewrite below could replace the file with
	// the new entry alone.
	GetConsoleHistory();
	// Each entry takes one line of the file, so a line break inside it would cut it short on the
	// next load.
	const FString Entry = Line.Replace(TEXT("\n"), TEXT(" ")).Replace(TEXT("\r"), TEXT(" "));
	// A repeated command moves to the end instead of appearing twice: [a, b] plus a gives [b, a].
	// Entries that differ in case are kept apart.
	ConsoleHistory.RemoveAll([&Entry](const FString& Old) { return Old.Equals(Entry, ESearchCase::CaseSensitive); });
	ConsoleHistory.Add(Entry);
	if (ConsoleHistory.Num() > MaxConsoleHistoryEntries)
	{
		ConsoleHistory.RemoveAt(0, ConsoleHistory.Num() - MaxConsoleHistoryEntries);
	}
	if (LoadedHistoryFile.IsEmpty())
	{
		return;
	}
	FString Text = FString(ConsoleHistorySection) + TEXT("\n");
	for (const FString& Kept : ConsoleHistory)
	{
		Text += ConsoleHistoryKey + Kept + TEXT("\n");
	}
	// Written beside and renamed into place, so a crash mid-write leaves the old history rather than half a file.
	const FString Temporary = LoadedHistoryFile + TEXT(".tmp");
	// The folder may not exist yet, and the temporary file is written into it. If writing or
	// renaming fails, the entry still stays in memory.
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(LoadedHistoryFile), true);
	if (!FFileHelper::SaveStringToFile(Text, *Temporary, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM)
		|| !IFileManager::Get().Move(*LoadedHistoryFile, *Temporary, true, true))
	{
		UE_LOG(LogOutputLog, Warning, TEXT("Could not write the console history %s"), *LoadedHistoryFile);
	}
}

namespace UE::StandIn::Editor::Private
{
	// Only the factory is registered here; the module object is created when the module manager
	// calls it.
	bool RegisterOutputLogModule()
	{
		// At static initialisation: the file's own names may not be constructed yet.
		FModuleManager::Get().RegisterStaticallyLinkedModule(FName(TEXT("OutputLog")), []() -> IModuleInterface* { return new FOutputLogModule(); });
		return true;
	}
}

#undef LOCTEXT_NAMESPACE
