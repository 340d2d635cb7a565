#pragma once

#include "CoreMinimal.h"
#include "HAL/IConsoleManager.h"
#include "ZellvaneTypes.h"

class UPackage;
struct FAssetData;
struct FRegenerateThumbnailsState;
struct FTestScriptState;

// The module's console variables. Readers read the current value at every use, so a change made at the
// console applies from the next use on.
extern TAutoConsoleVariable<int32> CVarOxtarraCopyWorkers;
extern TAutoConsoleVariable<int32> CVarOxtarraBenchSkipMissingDepPrompt;
extern TAutoConsoleVariable<int32> CVarOxtarraFinalizeByteCheck;
extern TAutoConsoleVariable<int32> CVarOxtarraFinalizeWriteWorkers;
// 1 = an import copies the entry's files straight into the project; 0 = the engine copy with reference fix-up.
extern int32 GOxtarraUseDiskCopy;

// The module's console handlers. Each logs to LogOxtarra; a missing required word logs one "usage: " Warning.
namespace ZellvaneCommands
{
	// The console's words as arguments: the words from one that begins with a double quote to one that ends
	// with it make one argument, quotes removed, joined by single blanks ("/p/My Project/X.uproject" stays
	// whole). An unclosed quote runs to the last word.
	OXTARRA_API TArray<FString> JoinQuotedArguments(const TArray<FString>& Words);
	// The words a command that changes the library or the project knows. Such a command refuses every word it
	// does not know, so that a misspelt switch ("-dryrun" for "dry") never runs it for real.
	struct FZellvaneKnownWords
	{
		// Switches, compared ignoring case.
		TArray<FString> Switches;
		// A first word that begins with this, ignoring case, is known too (empty: no such word).
		FString FirstWordPrefix;
		// Other words (a name, a tag, a path) the command takes, at most.
		int32 MaxValues = 0;
		// Whether such a word may begin with "-"; otherwise it is taken for a misspelt switch.
		bool bValuesMayBeginWithDash = false;
	};
	// True when every argument is known. Otherwise logs the Warning "<command>: unknown word "<word>" - nothing
	// was changed" and the usage line as a Warning, and gives false: the caller then stops before any change.
	OXTARRA_API bool CheckKnownWords(const FString& Command, const TArray<FString>& Args, const FZellvaneKnownWords& Known, const FString& Usage);
	// The assets the registry lists for a long package name given at the console, on disk or in memory.
	OXTARRA_API TArray<FAssetData> FindPackageAssets(const FString& PackageName);

	// Library maintenance.
	OXTARRA_API void HandleAddLibrary(const TArray<FString>& Args);
	OXTARRA_API void HandleListLibraries(const TArray<FString>& Args);
	OXTARRA_API void HandleCountEntries(const TArray<FString>& Args);
	// The count of HandleCountEntries with the caller's label in its line.
	OXTARRA_API void LogEntryCount(const FString& Label);
	OXTARRA_API void HandleVerifyLibrary();
	// "-clean" among the words also deletes the duplicate entries it lists.
	OXTARRA_API void HandleLibraryHealth(const TArray<FString>& Args);
	OXTARRA_API void HandleReportDuplicates();
	// "-dry" or "dry" among the words only reports.
	OXTARRA_API void HandleMigrateEntryFolders(const TArray<FString>& Args);
	OXTARRA_API void HandleUpgradeLibrary(const TArray<FString>& Args);
	OXTARRA_API void HandleRefreshMeshStats();
	OXTARRA_API void HandleAutoTagLibrary(const TArray<FString>& Args);
	OXTARRA_API void HandleClearAutoTags(const TArray<FString>& Args);
	OXTARRA_API void HandleRebuildAutoTags(const TArray<FString>& Args);
	OXTARRA_API void HandleDeleteTag(const TArray<FString>& Args);
	OXTARRA_API void HandleRenameTag(const TArray<FString>& Args);
	OXTARRA_API void HandleSetPromptMissingDependencies(const TArray<FString>& Args);
	OXTARRA_API void HandleOpenPanel(const TArray<FString>& Args);

	// Inspection and debugging.
	OXTARRA_API void HandleDumpAssetTags(const TArray<FString>& Args);
	OXTARRA_API void HandleDumpDependencies(const TArray<FString>& Args);
	OXTARRA_API void HandleDumpDeps(const TArray<FString>& Args);
	OXTARRA_API void HandleDumpListWidgets(const TArray<FString>& Args);
	// One walk over the widgets of every interactive top-level window, its lines marked with the label.
	OXTARRA_API void DumpListWidgetsPass(const FString& Label);
	OXTARRA_API void HandleDebugAddLibraryDialog(const TArray<FString>& Args);

	// Other projects.
	// Without words they read -OxtarraIn=, -OxtarraOut= and -OxtarraThumbs= from the process command line: the
	// full render passes its paths there, where blanks and commas survive.
	OXTARRA_API void HandleExtProjThumbsPng(const TArray<FString>& Args);
	OXTARRA_API void HandleExtProjEngineThumbs(const TArray<FString>& Args);
	// Runs of the external-project machinery on a project named by its ".uproject" path.
	OXTARRA_API void HandleExtProjDumpNow(const TArray<FString>& Words);
	OXTARRA_API void HandleExtProjThumbsNow(const TArray<FString>& Words);
	OXTARRA_API void HandleExtProjThumbProbe(const TArray<FString>& Words);
	// The asset path defaults to "/Game" and the maximum to 400.
	OXTARRA_API void HandleExtProjBakeThumbs(const TArray<FString>& Words);
	// Loads the dump (and any from the fourth word on) into the open projects; a second word captures the panel
	// 75 s later, a third selects that folder once a panel is live.
	OXTARRA_API void HandleExtProjLoadDump(const TArray<FString>& Words);
	// Ticker callback: once the shared deadline has passed, runs "Oxtarra.CapturePanel <path> 1600 1000".
	OXTARRA_API bool CapturePanelAfterLoadDump(float DeltaTime, FString OutputPath, TSharedRef<double> Deadline);

	// Import, export and bundles. Commands naming an entry take the first entry in the manager's order whose
	// name holds the fragment, ignoring case.
	OXTARRA_API void HandleExport(const TArray<FString>& Args);
	OXTARRA_API void HandleExportZip(const TArray<FString>& Args);
	OXTARRA_API void HandleImport(const TArray<FString>& Args);
	OXTARRA_API void HandleImportAsync(const TArray<FString>& Args);
	OXTARRA_API void HandleImportBundle(const TArray<FString>& Args);
	// Unpacks on a pool worker and commits on the game thread; returns at once.
	OXTARRA_API void HandleImportBundleAsync(const TArray<FString>& Args);
	OXTARRA_API void HandleMakeSelfContained(const TArray<FString>& Args);
	OXTARRA_API void HandleUpgradeAllEntries(const TArray<FString>& Args);
	// A project file goes only when it and each of its companion files equal the entry's copies, byte for byte.
	OXTARRA_API void HandleRemoveOriginalImports(const TArray<FString>& Args);
	OXTARRA_API void HandleSaveWithExclusion(const TArray<FString>& Args);

	// Thumbnails in bulk. A maximum count word gives its leading integer, at least 1; without one there is no limit.
	OXTARRA_API int32 ParseMaxCountArgument(const TArray<FString>& Args, int32 Index);
	// Runs behind a modal progress dialog; a cancel is honoured between entries.
	OXTARRA_API void HandleFillMissingThumbnails(const TArray<FString>& Args);
	// Collects at once, then redoes one entry per ticker call in the background.
	OXTARRA_API void HandleRegenerateThumbnails(const TArray<FString>& Args);
	OXTARRA_API bool TickRegenerateThumbnails(float DeltaTime, TSharedRef<FRegenerateThumbnailsState> State,
		TSharedRef<TArray<FZellvaneEntryPtr>> WorkList, FString LibraryRoot);
	OXTARRA_API void HandleRepairThumbnails(const TArray<FString>& Args);
	OXTARRA_API void HandleBakeThumbnails(const TArray<FString>& Args);

	// Package resave. The success notification follows only a save that reported success.
	OXTARRA_API void ResavePackagesWithSlowTask(const TArray<UPackage*>& Packages, const FText& Label);
	OXTARRA_API void HandleResaveAsset(const TArray<FString>& Args);
	// A cancel stops the loading; the packages loaded before it are still saved.
	OXTARRA_API void HandleResaveFolder(const TArray<FString>& Args);

	// Test tools. A script's lines run one per 10-second ticker call; "WAIT <seconds>" pauses the run.
	OXTARRA_API void HandleRunTestScript(const TArray<FString>& Args);
	OXTARRA_API bool TickTestScript(float DeltaTime, TSharedRef<FTestScriptState, ESPMode::ThreadSafe> State);
	OXTARRA_API void HandleTestDoubleSave(const TArray<FString>& Args);
	// Packs entries it saves for the run and deletes the ones the save created.
	OXTARRA_API void HandleTestPackZipBatch(const TArray<FString>& Args);
	OXTARRA_API void HandleTestPackZipEntries(const TArray<FString>& Args);
	OXTARRA_API void HandleTestSearch(const TArray<FString>& Args);
	// The screenshot is written by the engine at the end of the next frame.
	OXTARRA_API void HandleScreenshot(const TArray<FString>& Args);
	// Writes synthetic entry.json files below the engine's intermediate folder, never into a library.
	OXTARRA_API void HandleStressFill(const TArray<FString>& Args);
	// The entry count of a stress run: 1000 without argument, else the number held to 10..20000.
	OXTARRA_API int32 StressFillCount(const TArray<FString>& Args);
	OXTARRA_API void HandleVerifyMeshStats(const TArray<FString>& Args);

	// Benchmarks: each logs one "[perf]" line with its wall time.
	OXTARRA_API void HandleBenchExportZip(const TArray<FString>& Args);
	OXTARRA_API void HandleBenchZipDir(const TArray<FString>& Args);
	OXTARRA_API void HandleBenchSaveFolder(const TArray<FString>& Args);
	OXTARRA_API void OnBenchSaveDone(int32 Created, bool bCancelled, double StartSeconds);
}
