/*
 * Defines the plugin's console variables and commands as file-level objects, so they are
 * constructed before StartupModule runs, also in a commandlet, where StartupModule returns early.
 * A command pairs the typed name and its help with a delegate that calls a free or static member
 * function; the work is done there, not here. The delegate type decides whether the handler gets
 * the words typed after the name, so a handler that gains arguments needs the other delegate type.
 * The variables are read by code elsewhere. Names are typed by people and written into scripts, so
 * a renamed one breaks those scripts.
 */
#include "ZellvaneCommands.h"

#include "ExternalProjectRuns.h"
#include "SZellvaneTile.h"
#include "Zellvane.h"
#include "ZellvaneConsoleCommand.h"
#include "ZellvaneDedupe.h"
#include "ZellvaneDiagnostics.h"
#include "ZellvaneFacetTest.h"
#include "ZellvaneSelfTest.h"
#include "ZellvaneTileCapture.h"

// Not declared static, so other source files can declare it extern and read it, as with the next
// three. Zero asks for the automatic count, not for no workers; set 1 to rule out parallel copying
// when tracing a problem that depends on order.
TAutoConsoleVariable<int32> CVarOxtarraCopyWorkers(
	TEXT("Oxtarra.CopyWorkers"), 0,
	TEXT("Parallel file-copy worker threads for batch copies (0 = auto: 4-6 by CPU cores, 1 = serial)"));

// The default keeps a benchmark from stopping at a dialog nobody answers. The stored
// PromptMissingDependencies setting is a separate value, changed with
// Oxtarra.SetPromptMissingDependencies below.
TAutoConsoleVariable<int32> CVarOxtarraBenchSkipMissingDepPrompt(
	TEXT("Oxtarra.BenchSkipMissingDepPrompt"), 1,
	TEXT("1 = BenchSaveFolder behaves like automation and skips the missing-dependency prompt; 0 = respect settings.json PromptMissingDependencies"));

// When this is on, the second serialising adds to the cost of a save, so keep it at 0 while taking
// timings.
TAutoConsoleVariable<int32> CVarOxtarraFinalizeByteCheck(
	TEXT("Oxtarra.FinalizeByteCheck"), 0,
	TEXT("1 = after a save-finalize, re-serialize every entry and compare with the written bytes (verification)"));

// Separate from Oxtarra.CopyWorkers: that one covers the asset files of a batch, this one the
// entry.json files written at the end. For a fully serial save set both to 1, since changing one
// leaves the other at its automatic count.
TAutoConsoleVariable<int32> CVarOxtarraFinalizeWriteWorkers(
	TEXT("Oxtarra.FinalizeWriteWorkers"), 0,
	TEXT("Parallel entry.json writers used by save finalize (0 = auto 4-6 by CPU cores, 1 = serial)"));

// A plain int with external linkage, so readers use it directly without a console lookup. The
// variable below holds a reference to it, so a value typed in the console arrives here.
int32 GOxtarraUseDiskCopy = 1;

// The choice decides where an import lands. With 1 the files go to their recorded package paths;
// with 0 a reference-fixed copy is built as well, so the project can hold the asset in two places.
static FAutoConsoleVariableRef CVarOxtarraUseDiskCopy(
	TEXT("Oxtarra.UseDiskCopy"), GOxtarraUseDiskCopy,
	TEXT("1 = copy the entry's files straight into the project at their recorded package paths (fast, default); 0 = use the engine AdvancedCopyPackages path, which also builds a reference-fixed copy under /Game/Oxtarra/<name>/ (slow)"));

static FZellvaneConsoleCommand GOxtarraOpenCommand(
	TEXT("Oxtarra.Open"),
	TEXT("Open the Zellvane panel"),
	FConsoleCommandDelegate::CreateStatic(&FZellvaneModule::OpenPanel));

// Library maintenance.
static FZellvaneConsoleCommand GOxtarraAddLibraryCommand(
	TEXT("Oxtarra.AddLibrary"),
	TEXT("Register a folder as an zellvane without the folder dialog. Usage: Oxtarra.AddLibrary <path>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleAddLibrary));

static FZellvaneConsoleCommand GOxtarraListLibrariesCommand(
	TEXT("Oxtarra.ListLibraries"),
	TEXT("List all registered asset libraries and the active one."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleListLibraries));

// Useful around a save: 40 entries before and 41 after mean that the library gained one entry,
// while an unchanged count points to an update of an existing one.
static FZellvaneConsoleCommand GOxtarraCountEntriesCommand(
	TEXT("Oxtarra.CountEntries"),
	TEXT("Print how many entries are in the library right now (verification helper)."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleCountEntries));

// This delegate type carries no arguments, so the check cannot be narrowed to one entry from the
// console.
static FZellvaneConsoleCommand GOxtarraVerifyLibraryCommand(
	TEXT("Oxtarra.VerifyLibrary"),
	TEXT("Check every library entry: are all files listed in entry.json actually present? (read-only)"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneCommands::HandleVerifyLibrary));

// Reporting is the default and removal needs -clean, so a bare run shows the duplicates first. It
// deals with duplicate entries; Oxtarra.DedupeLibrary below deals with duplicate files.
static FZellvaneConsoleCommand GOxtarraLibraryHealthCommand(
	TEXT("Oxtarra.LibraryHealth"),
	TEXT("Report the library's size, biggest entries and duplicate entries (usage: [-clean] to remove confirmed duplicates)"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleLibraryHealth));

// Looks at the copies inside the project, not at the library folder, which Oxtarra.LibraryHealth
// and Oxtarra.DedupeLibrary work on.
static FZellvaneConsoleCommand GOxtarraReportDuplicatesCommand(
	TEXT("Oxtarra.ReportDuplicates"),
	TEXT("Read-only: find assets under Content/Oxtarra that exist in more than one place with identical bytes"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneCommands::HandleReportDuplicates));

// The id part keeps entries of the same name apart: two entries called Rock get different folders.
static FZellvaneConsoleCommand GOxtarraMigrateEntryFoldersCommand(
	TEXT("Oxtarra.MigrateEntryFolders"),
	TEXT("Rename every library entry folder to the stable <name>__<id8> form and update entry.json. Add -dry to only report. Usage: Oxtarra.MigrateEntryFolders [-dry]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleMigrateEntryFolders));

// Changes how an entry's files are laid out. Rewriting package references is the work of
// Oxtarra.UpgradeAllEntries, despite the similar name.
static FZellvaneConsoleCommand GOxtarraUpgradeLibraryCommand(
	TEXT("Oxtarra.UpgradeLibrary"),
	TEXT("Reorganize existing library entries into the simple layout (primary asset at the top level + one folder per dependency type). Add -dry to only report. Usage: Oxtarra.UpgradeLibrary [-dry]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleUpgradeLibrary));

// The report-only word is dry without a dash here, unlike the -dry of the two commands above; the
// lambda passes the words on unchanged. Hard links share one set of bytes, so a later in-place
// write through one path shows at every linked path: code that changes a library file must replace
// it, not edit it. Hard links also need both paths on the same volume.
static FZellvaneConsoleCommand GOxtarraDedupeLibraryCommand(
	TEXT("Oxtarra.DedupeLibrary"),
	TEXT("IE235: replace duplicate files inside the active library with hard links (identical bytes share one copy on disk). Add \"dry\" to only report."),
	FConsoleCommandWithArgsDelegate::CreateLambda([](const TArray<FString>& Args) { ZellvaneDedupe::DedupeLibrary(Args); }));

// Serves entries that are in the library already. After a change to how the figures are collected,
// run this and then Oxtarra.VerifyMeshStats, which compares them with the loaded asset.
static FZellvaneConsoleCommand GOxtarraRefreshMeshStatsCommand(
	TEXT("Oxtarra.RefreshMeshStats"),
	TEXT("Collect mesh statistics (triangles / LODs / Nanite / ray tracing) for existing library entries"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneCommands::HandleRefreshMeshStats));

// Described as adding tags, not as removing old ones. When the rules for automatic tags have
// changed, use Oxtarra.RebuildAutoTags so that outdated ones go too.
static FZellvaneConsoleCommand GOxtarraAutoTagLibraryCommand(
	TEXT("Oxtarra.AutoTagLibrary"),
	TEXT("Add the automatic tags (type / source project / path / size / version) to every existing library entry."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleAutoTagLibrary));

// Relies on automatic tags being told apart from the user's own. Code that creates tags must keep
// that difference, or this command would remove the wrong ones.
static FZellvaneConsoleCommand GOxtarraClearAutoTagsCommand(
	TEXT("Oxtarra.ClearAutoTags"),
	TEXT("Remove every automatic tag (poly count / size / collision / type / source / path...) from the library. Your own tags are kept."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleClearAutoTags));

// Clearing has to come before generating; the other order would remove the tags just made.
static FZellvaneConsoleCommand GOxtarraRebuildAutoTagsCommand(
	TEXT("Oxtarra.RebuildAutoTags"),
	TEXT("Remove all automatic tags and regenerate them; manual tags are kept."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleRebuildAutoTags));

// Acts on the whole library, and its usage offers no dry run, unlike the folder commands above.
static FZellvaneConsoleCommand GOxtarraDeleteTagCommand(
	TEXT("Oxtarra.DeleteTag"),
	TEXT("Delete a tag from every library entry. Usage: Oxtarra.DeleteTag <tag>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleDeleteTag));

// The old tag comes first. A merge cannot be undone by renaming back: once rock has been renamed
// to an existing stone, entries that had either tag are found under stone, and nothing tells them
// apart any more.
static FZellvaneConsoleCommand GOxtarraRenameTagCommand(
	TEXT("Oxtarra.RenameTag"),
	TEXT("Rename (or merge) a tag across the whole library. Usage: Oxtarra.RenameTag <old> <new>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleRenameTag));

// Unlike a value typed into a console variable, this choice outlives the session. While
// Oxtarra.BenchSkipMissingDepPrompt is 1, BenchSaveFolder skips the prompt whatever is stored
// here.
static FZellvaneConsoleCommand GOxtarraSetPromptMissingDependenciesCommand(
	TEXT("Oxtarra.SetPromptMissingDependencies"),
	TEXT("Enable/disable the missing-dependency confirmation dialog (persisted). Usage: Oxtarra.SetPromptMissingDependencies <0|1>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleSetPromptMissingDependencies));

// Goes through a handler because FZellvaneModule::OpenPanel has no parameter for the name
// fragment.
static FZellvaneConsoleCommand GOxtarraOpenPanelCommand(
	TEXT("Oxtarra.OpenPanel"),
	TEXT("Open the Zellvane panel (optionally selecting the first entry whose name contains the given fragment). Usage: Oxtarra.OpenPanel [name fragment]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleOpenPanel));

// Inspection and debugging.
static FZellvaneConsoleCommand GOxtarraDumpAssetTagsCommand(
	TEXT("Oxtarra.DumpAssetTags"),
	TEXT("Print all engine-registered tags of an asset (to extend our automatic tags)."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleDumpAssetTags));

// Shows the registry's view, not that of the loaded object. A dependency absent from this list is
// also absent for code that asks the registry, which separates a registry gap from a fault in the
// save.
static FZellvaneConsoleCommand GOxtarraDumpDependenciesCommand(
	TEXT("Oxtarra.DumpDependencies"),
	TEXT("Print the dependencies the AssetRegistry reports for an asset (diagnose missing dependencies)."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleDumpDependencies));

// Goes one step beyond the raw list above: it shows the grouping by class, so compare the two when
// a dependency is reported but does not turn up in the picker.
static FZellvaneConsoleCommand GOxtarraDumpDepsCommand(
	TEXT("Oxtarra.DumpDeps"),
	TEXT("Print how a save would be grouped by asset class (dependency picker preview)."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleDumpDeps));

static FZellvaneConsoleCommand GOxtarraDumpListWidgetsCommand(
	TEXT("Oxtarra.DumpListWidgets"),
	TEXT("Diagnostic: print every list-like widget in the panel together with the source location that created it."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleDumpListWidgets));

// Ends in a folder dialog that waits for a person, so keep it out of unattended scripts;
// Oxtarra.AddLibrary takes the path as an argument.
static FZellvaneConsoleCommand GOxtarraDebugAddLibraryDialogCommand(
	TEXT("Oxtarra.DebugAddLibraryDialog"),
	TEXT("Debug: open the Zellvane panel (if needed) and trigger the 'add library' folder dialog."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleDebugAddLibraryDialog));

// Other projects.
static FZellvaneConsoleCommand GOxtarraExtProjThumbsPngCommand(
	TEXT("Oxtarra.ExtProjThumbsPng"),
	TEXT("Render REAL thumbnails for another project meshes/materials IN A FULL EDITOR and write only PNGs (never touches that project packages). Usage: Oxtarra.ExtProjThumbsPng <inTsv> <outTsv> <thumbsDir> [max]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleExtProjThumbsPng));

// Takes the same arguments in the same order as the command above, so one input list can go
// through both renderers. Give each run its own thumbnail folder to keep both sets for comparison.
static FZellvaneConsoleCommand GOxtarraExtProjEngineThumbsCommand(
	TEXT("Oxtarra.ExtProjEngineThumbs"),
	TEXT("IE229: render thumbnails with the ENGINE-NATIVE renderer (same as Content Browser) in a full editor. Usage: Oxtarra.ExtProjEngineThumbs <inTsv> <outTsv> <thumbsDir> [max]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleExtProjEngineThumbs));

static FZellvaneConsoleCommand GOxtarraExtProjDumpNowCommand(
	TEXT("Oxtarra.ExtProjDumpNow"),
	TEXT("Self-check: run the real 'browse external project' dump session for a .uproject (skips only the file dialog). Usage: Oxtarra.ExtProjDumpNow <uproject path>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleExtProjDumpNow));

// Starts from a TSV already on disk, so the drawer can be tested without running a dump of the
// other project first.
static FZellvaneConsoleCommand GOxtarraExtProjLoadDumpCommand(
	TEXT("Oxtarra.ExtProjLoadDump"),
	TEXT("Load an external-project TSV dump into the 'External Project' source (fills the left drawer's folder tree). Also renders a panel PNG when an output path is given. Usage: Oxtarra.ExtProjLoadDump <tsv> [out.png]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleExtProjLoadDump));

static FZellvaneConsoleCommand GOxtarraExtProjThumbsNowCommand(
	TEXT("Oxtarra.ExtProjThumbsNow"),
	TEXT("Self-check: run the real background thumbnail-render pass for a .uproject. Usage: Oxtarra.ExtProjThumbsNow <uproject path>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleExtProjThumbsNow));

// Counts what can be decoded, not what was requested. Run it before and after
// Oxtarra.ExtProjThumbsNow: 120 before and 150 after mean that 30 more pictures became usable.
static FZellvaneConsoleCommand GOxtarraExtProjThumbProbeCommand(
	TEXT("Oxtarra.ExtProjThumbProbe"),
	TEXT("Self-check: count how many external-project thumbnails are decodable right now. Usage: Oxtarra.ExtProjThumbProbe <uproject path>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleExtProjThumbProbe));

static FZellvaneConsoleCommand GOxtarraExtProjRenderAllCommand(
	TEXT("Oxtarra.ExtProjRenderAll"),
	TEXT("IE220: render every missing thumbnail of another project in its own full editor (writes PNGs only; never touches that project)"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&OxtarraExternalProjectUI::HandleExtProjRenderAll));

// Unlike Oxtarra.ExtProjThumbsPng and Oxtarra.ExtProjRenderAll, this one does not state that it
// leaves the other project's packages alone. Choose one of those when that project must stay
// unchanged.
static FZellvaneConsoleCommand GOxtarraExtProjBakeThumbsCommand(
	TEXT("Oxtarra.ExtProjBakeThumbs"),
	TEXT("Start a FULL editor process on another project to bake real thumbnails for its meshes/materials. Usage: Oxtarra.ExtProjBakeThumbs <uproject> [asset path] [max]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleExtProjBakeThumbs));

// The pictures come from the file bytes, so nothing has to be rendered. An asset saved without an
// embedded thumbnail has nothing to give here and needs one of the render commands.
static FZellvaneConsoleCommand GOxtarraExtProjEmbeddedThumbsCommand(
	TEXT("Oxtarra.ExtProjEmbeddedThumbs"),
	TEXT("IE214: read embedded thumbnails straight out of an external project's .uasset files (read-only bytes)"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&OxtarraExternalProjectUI::HandleExtProjEmbeddedThumbs));

// The pictures come from the project an entry was saved from, so that project must still be there.
// Oxtarra.RepairThumbnails looks in the entry itself and in the current project instead.
static FZellvaneConsoleCommand GOxtarraRepairLibraryThumbsCommand(
	TEXT("Oxtarra.RepairLibraryThumbs"),
	TEXT("IE225/IE252: fill MISSING thumbnails from the source project. Add force to overwrite existing thumbnails too."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&OxtarraExternalProjectUI::HandleRepairLibraryThumbs));

// Thumbnails.
static FZellvaneConsoleCommand GOxtarraFillMissingThumbnailsCommand(
	TEXT("Oxtarra.FillMissingThumbnails"),
	TEXT("Give every library entry that has NO thumbnail one (typically the heavy assets you chose not to render when saving them in a batch). It loads each asset in turn, so it is slow; cancel is honoured between entries and entries that already have a thumbnail are left alone. Optional argument: max number of entries to process. Usage: Oxtarra.FillMissingThumbnails [max count]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleFillMissingThumbnails));

// Also redoes entries that already have a picture, which Oxtarra.FillMissingThumbnails leaves
// alone. Use it after a change to how thumbnails are rendered.
static FZellvaneConsoleCommand GOxtarraRegenerateThumbnailsCommand(
	TEXT("Oxtarra.RegenerateThumbnails"),
	TEXT("Re-render the stored thumbnails of every library entry (entries whose source asset is not in the current project are skipped)"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleRegenerateThumbnails));

// The order matters: a picture already stored with the entry is adopted first, and rendering is
// the fallback, which needs a copy of the asset in the project.
static FZellvaneConsoleCommand GOxtarraRepairThumbnailsCommand(
	TEXT("Oxtarra.RepairThumbnails"),
	TEXT("Repair missing thumbnails: adopt entry-local thumbnail.png, otherwise render from the in-project copy."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleRepairThumbnails));

// The pictures sit in loaded packages until those are saved, so closing the editor in between
// loses them. For example, Oxtarra.BakeThumbnails /Game/Props 50 renders at most 50, then
// Oxtarra.ResaveFolder /Game/Props writes them, along with the other assets of that folder.
static FZellvaneConsoleCommand GOxtarraBakeThumbnailsCommand(
	TEXT("Oxtarra.BakeThumbnails"),
	TEXT("Render REAL thumbnails for meshes/materials IN THE EDITOR and cache them into their packages (then run Oxtarra.ResaveFolder to save). Usage: Oxtarra.BakeThumbnails /Game/Folder [max count]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleBakeThumbnails));

// Import, export and bundles.
static FZellvaneConsoleCommand GOxtarraExportCommand(
	TEXT("Oxtarra.Export"),
	TEXT("Export an asset (with ALL its dependencies) into the zellvane (a folder outside the project). Usage: Oxtarra.Export /Game/Path/AssetName"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleExport));

// The entry is found by part of its name, so Rock fits both RockA and BigRock; type enough of the
// name to fit one entry. Oxtarra.ImportBundle reads such a zip back into a library.
static FZellvaneConsoleCommand GOxtarraExportZipCommand(
	TEXT("Oxtarra.ExportZip"),
	TEXT("Pack a library entry into a .zip you can share (the receiver just unzips it into their library folder). Usage: Oxtarra.ExportZip <part of the library asset name> [output.zip]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleExportZip));

// The panel's button takes the async path below, so a good result here does not prove that the
// button works.
static FZellvaneConsoleCommand GOxtarraImportCommand(
	TEXT("Oxtarra.Import"),
	TEXT("Import a library entry into this project and create a reference-correct copy under <Project>/Content/Oxtarra/<asset name>/. Usage: Oxtarra.Import <part of the library asset name>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleImport));

// The first import can change the library entry as well as the project, because it upgrades the
// entry on the way. Test it against a library that may be changed.
static FZellvaneConsoleCommand GOxtarraImportAsyncCommand(
	TEXT("Oxtarra.ImportAsync"),
	TEXT("Import a library entry through the ASYNC path (same as the panel's Import button; this is the path that auto-upgrades an entry to self-contained on first import). Usage: Oxtarra.ImportAsync <part of the library asset name>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleImportAsync));

// Fills the library, not the project. Oxtarra.Import is still needed afterwards to bring the entry
// into Content.
static FZellvaneConsoleCommand GOxtarraImportBundleCommand(
	TEXT("Oxtarra.ImportBundle"),
	TEXT("Import a shared bundle (.zip exported from this plugin) into the library. Usage: Oxtarra.ImportBundle <path to .zip>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleImportBundle));

static FZellvaneConsoleCommand GOxtarraImportBundleAsyncCommand(
	TEXT("Oxtarra.ImportBundleAsync"),
	TEXT("Import a shared bundle (.zip) in the background (same pipeline as the panel). Usage: Oxtarra.ImportBundleAsync <path to .zip>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleImportBundleAsync));

// Copying the files alone would leave their references pointing at the original package paths,
// which another project need not have; that is why the packages are rewritten. The result replaces
// library data, hence the backup before it.
static FZellvaneConsoleCommand GOxtarraMakeSelfContainedCommand(
	TEXT("Oxtarra.MakeSelfContained"),
	TEXT("Upgrade one library entry to a SELF-CONTAINED one: rewrite package references into /Game/Oxtarra/<name>/ and write the result back into the library (slow, backs the entry up first). Usage: Oxtarra.MakeSelfContained <part of the library asset name>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleMakeSelfContained));

// Estimate the time before starting: at up to a minute an entry, 90 entries can take an hour and a
// half. A cancel is honoured between entries, so it can take up to a minute to act.
static FZellvaneConsoleCommand GOxtarraUpgradeAllEntriesCommand(
	TEXT("Oxtarra.UpgradeAllEntries"),
	TEXT("Upgrade EVERY library entry that is not self-contained yet: rewrite package references into /Game/Oxtarra/<name>/ and store the result back into the library. Slow (one blocking engine copy per entry, up to a minute each), per-entry backup, cancel is honoured between entries. No arguments."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleUpgradeAllEntries));

// Both arguments are optional, so the bare command deletes without a preview. Project assets that
// still refer to an original path would lose their target; check with -dry first.
static FZellvaneConsoleCommand GOxtarraRemoveOriginalImportsCommand(
	TEXT("Oxtarra.RemoveOriginalImports"),
	TEXT("Delete the copies imported at their original paths and keep only <Project>/Content/Oxtarra/<name>/. Usage: Oxtarra.RemoveOriginalImports [-dry] [part of the asset name]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleRemoveOriginalImports));

static FZellvaneConsoleCommand GOxtarraSaveWithExclusionCommand(
	TEXT("Oxtarra.SaveWithExclusion"),
	TEXT("Save an asset to the library while excluding specific dependency packages (verification helper)."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleSaveWithExclusion));

// Diagnostics.
static FZellvaneConsoleCommand GOxtarraExportDiagnosticsCommand(
	TEXT("Oxtarra.ExportDiagnostics"),
	TEXT("Write an Zellvane diagnostics report (environment, library health, settings, warnings, log tail) into <Project>/Saved/ZellvaneDiagnostics/"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneDiagnostics::ExportDiagnosticsAndNotify));

// Self-test.
static FZellvaneConsoleCommand GZellvaneSelfTestSelfTestCommand(
	TEXT("Oxtarra.SelfTest"),
	TEXT("Zellvane self test: run both phases in one session (the strict registry check is skipped; prefer .Prepare + .Finish in two sessions)"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneSelfTest::HandleSelfTest));

// Must run before the Finish phase, which loads the entry saved here. With the project copy
// deleted, a later import has to bring the asset back from the library. The phases are named
// Zellvane.SelfTest, but the combined run is Oxtarra.SelfTest.
static FZellvaneConsoleCommand GZellvaneSelfTestPrepareCommand(
	TEXT("Zellvane.SelfTest.Prepare"),
	TEXT("Zellvane self test phase 1: create a test asset, save it into the library, verify the vault, delete the project copy"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneSelfTest::HandlePrepare));

// The fresh session matters: the asset registry of the first one has already seen the test asset,
// so finding it there would not prove that the import worked.
static FZellvaneConsoleCommand GZellvaneSelfTestFinishCommand(
	TEXT("Zellvane.SelfTest.Finish"),
	TEXT("Zellvane self test phase 2 (fresh session): load the entry, import it back, verify, check the safe default and the backup policy, clean up"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneSelfTest::HandleFinish));

static FZellvaneConsoleCommand GZellvaneSelfTestAsyncCommand(
	TEXT("Zellvane.SelfTest.Async"),
	TEXT("Zellvane self test phase 3: exercise the background copy runner (async worker + progress + completion callback)"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneSelfTest::HandleAsync));

// Builds on the runner that the Async phase exercises. If that phase passes and this one fails,
// look at the save steps around the copy before the worker.
static FZellvaneConsoleCommand GZellvaneSelfTestAsyncSaveCommand(
	TEXT("Zellvane.SelfTest.AsyncSave"),
	TEXT("Zellvane self test phase 4: async save to library (background copy + completion callback + vault verification)"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneSelfTest::HandleAsyncSave));

static FZellvaneConsoleCommand GZellvaneSelfTestLibraryCommand(
	TEXT("Zellvane.SelfTest.Library"),
	TEXT("Zellvane self test phase 5: multiple libraries (personal/shared), atomic writes, read-only detection and concurrency guards"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneSelfTest::HandleLibrary));

static FZellvaneConsoleCommand GZellvaneSelfTestExportCommand(
	TEXT("Zellvane.SelfTest.Export"),
	TEXT("Zellvane self test phase 6: export to a self-contained folder (kept structure + manifest + restore check)"),
	FConsoleCommandDelegate::CreateStatic(&ZellvaneSelfTest::HandleExport));

// Package resave.
static FZellvaneConsoleCommand GOxtarraResaveAssetCommand(
	TEXT("Oxtarra.ResaveAsset"),
	TEXT("Resave a single asset package. Usage: Oxtarra.ResaveAsset /Game/Path/AssetName"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleResaveAsset));

// Recursive, and its usage has no limit on the count, so start with a narrow folder. It is also
// the saving step after Oxtarra.BakeThumbnails.
static FZellvaneConsoleCommand GOxtarraResaveFolderCommand(
	TEXT("Oxtarra.ResaveFolder"),
	TEXT("Resave every asset under a folder (recursively). Fixes the 'waiting for static mesh to be ready' freeze caused by old-format assets. Usage: Oxtarra.ResaveFolder /Game/Folder"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleResaveFolder));

// Test tools.
static FZellvaneConsoleCommand GOxtarraRunTestScriptCommand(
	TEXT("Oxtarra.RunTestScript"),
	TEXT("Execute a text file of console commands (one per line) after a 10s warm-up. Usage: Oxtarra.RunTestScript <file>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleRunTestScript));

// CreateStatic cannot bind a method that needs an object, so RunGhostPerfTest has to stay a static
// member of the tile widget.
static FZellvaneConsoleCommand GOxtarraTestGhostPerfCommand(
	TEXT("Oxtarra.TestGhostPerf"),
	TEXT("IE209: measure our own drag ghost (spawn + moves) and report whether the engine preview path is empty"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&SZellvaneTile::RunGhostPerfTest));

// The count tells whether the second save updated the entry or made another. Starting from 10 with
// a new asset, 11 means one shared entry and 12 means a duplicate.
static FZellvaneConsoleCommand GOxtarraTestDoubleSaveCommand(
	TEXT("Oxtarra.TestDoubleSave"),
	TEXT("Save the same asset twice synchronously and print the entry count (verification helper)."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleTestDoubleSave));

// The packages named here are not library entries yet, so they pass through a temporary save
// before zipping. The cleanup after it belongs to what is being tested.
static FZellvaneConsoleCommand GOxtarraTestPackZipBatchCommand(
	TEXT("Oxtarra.TestPackZipBatch"),
	TEXT("Automation: Content-Browser-style batch zip (temporary save -> per-entry .zip -> cleanup). Usage: Oxtarra.TestPackZipBatch <outDir> <package> [more...]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleTestPackZipBatch));

// Works on entries that exist already, so there is no temporary save. The output folder comes
// first because the list of names after it has no fixed length.
static FZellvaneConsoleCommand GOxtarraTestPackZipEntriesCommand(
	TEXT("Oxtarra.TestPackZipEntries"),
	TEXT("Automation: panel-batch-style zip of existing entries. Usage: Oxtarra.TestPackZipEntries <outDir> <name fragment|ALL> [more...]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleTestPackZipEntries));

static FZellvaneConsoleCommand GOxtarraTestSearchCommand(
	TEXT("Oxtarra.TestSearch"),
	TEXT("Print the fuzzy-search result for a query (verifies the panel search). Usage: Oxtarra.TestSearch <query>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleTestSearch));

// Pictures the editor window, so what is open and how it is laid out affect the result. The
// capture commands below render a single widget instead.
static FZellvaneConsoleCommand GOxtarraScreenshotCommand(
	TEXT("Oxtarra.Screenshot"),
	TEXT("Save a screenshot of the editor window (with UI by default). Usage: Oxtarra.Screenshot <png path> [0|1]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleScreenshot));

static FZellvaneConsoleCommand GOxtarraCaptureTileCommand(
	TEXT("Oxtarra.CaptureTile"),
	TEXT("Render one Zellvane tile widget into a PNG so its pixels can be measured (usage: <name fragment> <out.png> [thumbnail size])"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneTileCapture::HandleCaptureTile));

// Rows and the list paint backgrounds of their own behind the tiles, which the single-tile picture
// above cannot show.
static FZellvaneConsoleCommand GOxtarraCaptureTileViewCommand(
	TEXT("Oxtarra.CaptureTileView"),
	TEXT("Render a whole Zellvane tile view (rows + tiles) into a PNG - used to verify row/list backgrounds (usage: <out.png> [thumbnail size] [count])"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneTileCapture::HandleCaptureTileView));

static FZellvaneConsoleCommand GOxtarraCapturePanelCommand(
	TEXT("Oxtarra.CapturePanel"),
	TEXT("Render the real Zellvane panel widget into a PNG (usage: <out.png> [width] [height])"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneTileCapture::HandleCapturePanel));

// The first argument is a prefix for output names, not a complete .png path as in the captures
// above.
static FZellvaneConsoleCommand GOxtarraTestFacetCountsCommand(
	TEXT("Oxtarra.TestFacetCounts"),
	TEXT("Automated verification of facet counts (numbers linked to filters). usage: <out_prefix> [width] [height]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneTileCapture::HandleTestFacetCounts));

// The made-up entries go to a temp folder, not to the active library. Compare timings taken with
// the same N, since the work grows with the number of entries.
static FZellvaneConsoleCommand GOxtarraStressFillCommand(
	TEXT("Oxtarra.StressFill"),
	TEXT("Create N synthetic library entries in a temp folder and time scan+parse (perf benchmark)."),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleStressFill));

// The exact figures need the assets loaded, so expect a long run on a big library; collecting from
// tags avoids that load.
static FZellvaneConsoleCommand GOxtarraVerifyMeshStatsCommand(
	TEXT("Oxtarra.VerifyMeshStats"),
	TEXT("Diagnostic: compare tag-derived mesh stats of library entries against the exact values read from the loaded asset"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleVerifyMeshStats));

// Benchmarks.
static FZellvaneConsoleCommand GOxtarraBenchExportZipCommand(
	TEXT("Oxtarra.BenchExportZip"),
	TEXT("Perf harness: export the largest library entry to a .zip. Usage: Oxtarra.BenchExportZip <out.zip>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleBenchExportZip));

// The saves are asynchronous, so the command returning does not mean that they are done. Quitting
// matters too: ShutdownModule waits for running work in an unattended run, but cancels it when a
// person closes the editor.
static FZellvaneConsoleCommand GOxtarraBenchSaveFolderCommand(
	TEXT("Oxtarra.BenchSaveFolder"),
	TEXT("Perf harness: save up to N assets under a folder to the library (async, one entry per asset). Usage: Oxtarra.BenchSaveFolder <package folder> [maxAssets]"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleBenchSaveFolder));

// Store means no compression, so the zip is about as big as the folder and the timing mostly
// reflects reading and writing files. No library entry is involved, which helps to separate the
// cost of zipping from the rest of Oxtarra.BenchExportZip.
static FZellvaneConsoleCommand GOxtarraBenchZipDirCommand(
	TEXT("Oxtarra.BenchZipDir"),
	TEXT("Perf harness: pack a folder into a .zip (store) and log timings. Usage: Oxtarra.BenchZipDir <folder> <out.zip>"),
	FConsoleCommandWithArgsDelegate::CreateStatic(&ZellvaneCommands::HandleBenchZipDir));
