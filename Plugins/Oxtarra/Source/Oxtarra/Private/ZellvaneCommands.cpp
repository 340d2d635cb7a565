#include "ZellvaneCommands.h"

#include "Zellvane.h"
#include "ZellvaneDedupe.h"

TAutoConsoleVariable<int32> CVarOxtarraCopyWorkers(
	TEXT("Oxtarra.CopyWorkers"), 0,
	TEXT("Parallel file-copy worker threads for batch copies (0 = auto: 4-6 by CPU cores, 1 = serial)"));

TAutoConsoleVariable<int32> CVarOxtarraBenchSkipMissingDepPrompt(
	TEXT("Oxtarra.BenchSkipMissingDepPrompt"), 1,
	TEXT("1 = BenchSaveFolder behaves like automation and skips the missing-dependency prompt; 0 = respect settings.json PromptMissingDependencies"));

TAutoConsoleVariable<int32> CVarOxtarraFinalizeByteCheck(
	TEXT("Oxtarra.FinalizeByteCheck"), 0,
	TEXT("1 = after a save-finalize, re-serialize every entry and compare with the written bytes (verification)"));

TAutoConsoleVariable<int32> CVarOxtarraFinalizeWriteWorkers(
	TEXT("Oxtarra.FinalizeWriteWorkers"), 0,
	TEXT("Parallel entry.json writers used by save finalize (0 = auto 4-6 by CPU cores, 1 = serial)"));

int32 GOxtarraUseDiskCopy = 1;

static FAutoConsoleVariableRef CVarOxtarraUseDiskCopy(
	TEXT("Oxtarra.UseDiskCopy"), GOxtarraUseDiskCopy,
	TEXT("1 = copy the entry's files straight into the project at their recorded package paths (fast, default); 0 = use the engine AdvancedCopyPackages path, which also builds a reference-fixed copy under /Game/Oxtarra/<name>/ (slow)"));

static FAutoConsoleCommand GOxtarraOpenCommand(
	TEXT("Oxtarra.Open"),
	TEXT("Open the Zellvane panel"),
	FConsoleCommandDelegate::CreateStatic(&FZellvaneModule::OpenPanel));

// Library maintenance.
static FAutoConsoleCommand GOxtarraLibraryHealthCommand(
	TEXT("Oxtarra.LibraryHealth"),
	TEXT("Report the library's size, biggest entries and duplicate entries (usage: [-clean] to remove confirmed duplicates)"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleLibraryHealth));

static FAutoConsoleCommand GOxtarraMigrateEntryFoldersCommand(
	TEXT("Oxtarra.MigrateEntryFolders"),
	TEXT("Rename every library entry folder to the stable <name>__<id8> form and update entry.json. Add -dry to only report. Usage: Oxtarra.MigrateEntryFolders [-dry]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleMigrateEntryFolders));

static FAutoConsoleCommand GOxtarraUpgradeLibraryCommand(
	TEXT("Oxtarra.UpgradeLibrary"),
	TEXT("Reorganize existing library entries into the simple layout (primary asset at the top level + one folder per dependency type). Add -dry to only report. Usage: Oxtarra.UpgradeLibrary [-dry]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleUpgradeLibrary));

static FAutoConsoleCommand GOxtarraDedupeLibraryCommand(
	TEXT("Oxtarra.DedupeLibrary"),
	TEXT("IE235: replace duplicate files inside the active library with hard links (identical bytes share one copy on disk). Add \"dry\" to only report."),
	FConsoleCommandWithArgsDelegate::CreateLambda([](const TArray<FString>& Args) { ZellvaneDedupe::DedupeLibrary(Args); }));

static FAutoConsoleCommand GOxtarraRefreshMeshStatsCommand(
	TEXT("Oxtarra.RefreshMeshStats"),
	TEXT("Collect mesh statistics (triangles / LODs / Nanite / ray tracing) for existing library entries"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneCommands::HandleRefreshMeshStats));
