/*
 * Checks the console objects of the module against two literal tables, one of commands and one of
 * integer variables. The in-process tests look the rows up in IConsoleManager, while a later test
 * starts a commandlet process, parses the JSON lines it prints and compares them with the same
 * tables. The other tests run console lines through the fixture or call the quoted-argument joiner
 * directly. Console objects belong to the whole process, so a test that changes a variable must
 * put it back, or the test of defaults would depend on run order. A new or removed command changes
 * its row and the literal counts.
 */
#include "ConsoleTestSupport.h"

#include "SZellvaneBrowser.h"
#include "ZellvaneCommands.h"
#include "ZellvaneConsoleCommand.h"

#include "Dom/JsonObject.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformProcess.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Testing/FramePump.h"
#include "Testing/SlateTestDriver.h"

namespace
{
	// One expected command. Name is the lookup key; the other two fields are compared with what
	// the registration reports, so a changed registration needs the same change here.
	struct FCommandRow
	{
		const TCHAR* Name;
		// True for a command registered with an argument-taking handler, even when that handler
		// reads nothing: Oxtarra.CountEntries is true here and is also in the list of commands
		// that ignore words after them.
		bool bTakesArguments;
		// Compared as a whole string, both in this process and after a trip through the
		// commandlet's JSON output, so an edit of the registered wording shows up in two tests.
		const TCHAR* Help;
	};

	// The whole console table: every command's name, kind and help text as the user reads them.
	const FCommandRow CommandTable[] = {
		{TEXT("Oxtarra.AddLibrary"), true, TEXT("Register a folder as an zellvane without the folder dialog. Usage: Oxtarra.AddLibrary <path>")},
		{TEXT("Oxtarra.AutoTagLibrary"), true, TEXT("Add the automatic tags (type / source project / path / size / version) to every existing library entry.")},
		{TEXT("Oxtarra.BakeThumbnails"), true, TEXT("Render REAL thumbnails for meshes/materials IN THE EDITOR and cache them into their packages (then run Oxtarra.ResaveFolder to save). Usage: Oxtarra.BakeThumbnails /Game/Folder [max count]")},
		{TEXT("Oxtarra.BenchExportZip"), true, TEXT("Perf harness: export the largest library entry to a .zip. Usage: Oxtarra.BenchExportZip <out.zip>")},
		{TEXT("Oxtarra.BenchSaveFolder"), true, TEXT("Perf harness: save up to N assets under a folder to the library (async, one entry per asset). Usage: Oxtarra.BenchSaveFolder <package folder> [maxAssets]")},
		{TEXT("Oxtarra.BenchZipDir"), true, TEXT("Perf harness: pack a folder into a .zip (store) and log timings. Usage: Oxtarra.BenchZipDir <folder> <out.zip>")},
		{TEXT("Oxtarra.CapturePanel"), true, TEXT("Render the real Zellvane panel widget into a PNG (usage: <out.png> [width] [height])")},
		{TEXT("Oxtarra.CaptureTile"), true, TEXT("Render one Zellvane tile widget into a PNG so its pixels can be measured (usage: <name fragment> <out.png> [thumbnail size])")},
		{TEXT("Oxtarra.CaptureTileView"), true, TEXT("Render a whole Zellvane tile view (rows + tiles) into a PNG - used to verify row/list backgrounds (usage: <out.png> [thumbnail size] [count])")},
		{TEXT("Oxtarra.ClearAutoTags"), true, TEXT("Remove every automatic tag (poly count / size / collision / type / source / path...) from the library. Your own tags are kept.")},
		{TEXT("Oxtarra.CountEntries"), true, TEXT("Print how many entries are in the library right now (verification helper).")},
		{TEXT("Oxtarra.DebugAddLibraryDialog"), true, TEXT("Debug: open the Zellvane panel (if needed) and trigger the 'add library' folder dialog.")},
		{TEXT("Oxtarra.DedupeLibrary"), true, TEXT("IE235: replace duplicate files inside the active library with hard links (identical bytes share one copy on disk). Add \"dry\" to only report.")},
		{TEXT("Oxtarra.DeleteTag"), true, TEXT("Delete a tag from every library entry. Usage: Oxtarra.DeleteTag <tag>")},
		{TEXT("Oxtarra.DumpAssetTags"), true, TEXT("Print all engine-registered tags of an asset (to extend our automatic tags).")},
		{TEXT("Oxtarra.DumpDependencies"), true, TEXT("Print the dependencies the AssetRegistry reports for an asset (diagnose missing dependencies).")},
		{TEXT("Oxtarra.DumpDeps"), true, TEXT("Print how a save would be grouped by asset class (dependency picker preview).")},
		{TEXT("Oxtarra.DumpListWidgets"), true, TEXT("Diagnostic: print every list-like widget in the panel together with the source location that created it.")},
		{TEXT("Oxtarra.Export"), true, TEXT("Export an asset (with ALL its dependencies) into the zellvane (a folder outside the project). Usage: Oxtarra.Export /Game/Path/AssetName")},
		{TEXT("Oxtarra.ExportDiagnostics"), false, TEXT("Write an Zellvane diagnostics report (environment, library health, settings, warnings, log tail) into <Project>/Saved/ZellvaneDiagnostics/")},
		{TEXT("Oxtarra.ExportZip"), true, TEXT("Pack a library entry into a .zip you can share (the receiver just unzips it into their library folder). Usage: Oxtarra.ExportZip <part of the library asset name> [output.zip]")},
		{TEXT("Oxtarra.ExtProjBakeThumbs"), true, TEXT("Start a FULL editor process on another project to bake real thumbnails for its meshes/materials. Usage: Oxtarra.ExtProjBakeThumbs <uproject> [asset path] [max]")},
		{TEXT("Oxtarra.ExtProjDumpNow"), true, TEXT("Self-check: run the real 'browse external project' dump session for a .uproject (skips only the file dialog). Usage: Oxtarra.ExtProjDumpNow <uproject path>")},
		{TEXT("Oxtarra.ExtProjEmbeddedThumbs"), true, TEXT("IE214: read embedded thumbnails straight out of an external project's .uasset files (read-only bytes)")},
		{TEXT("Oxtarra.ExtProjEngineThumbs"), true, TEXT("IE229: render thumbnails with the ENGINE-NATIVE renderer (same as Content Browser) in a full editor. Usage: Oxtarra.ExtProjEngineThumbs <inTsv> <outTsv> <thumbsDir> [max]")},
		{TEXT("Oxtarra.ExtProjLoadDump"), true, TEXT("Load an external-project TSV dump into the 'External Project' source (fills the left drawer's folder tree). Also renders a panel PNG when an output path is given. Usage: Oxtarra.ExtProjLoadDump <tsv> [out.png]")},
		{TEXT("Oxtarra.ExtProjRenderAll"), true, TEXT("IE220: render every missing thumbnail of another project in its own full editor (writes PNGs only; never touches that project)")},
		{TEXT("Oxtarra.ExtProjThumbProbe"), true, TEXT("Self-check: count how many external-project thumbnails are decodable right now. Usage: Oxtarra.ExtProjThumbProbe <uproject path>")},
		{TEXT("Oxtarra.ExtProjThumbsNow"), true, TEXT("Self-check: run the real background thumbnail-render pass for a .uproject. Usage: Oxtarra.ExtProjThumbsNow <uproject path>")},
		{TEXT("Oxtarra.ExtProjThumbsPng"), true, TEXT("Render REAL thumbnails for another project meshes/materials IN A FULL EDITOR and write only PNGs (never touches that project packages). Usage: Oxtarra.ExtProjThumbsPng <inTsv> <outTsv> <thumbsDir> [max]")},
		{TEXT("Oxtarra.FillMissingThumbnails"), true, TEXT("Give every library entry that has NO thumbnail one (typically the heavy assets you chose not to render when saving them in a batch). It loads each asset in turn, so it is slow; cancel is honoured between entries and entries that already have a thumbnail are left alone. Optional argument: max number of entries to process. Usage: Oxtarra.FillMissingThumbnails [max count]")},
		{TEXT("Oxtarra.Import"), true, TEXT("Import a library entry into this project and create a reference-correct copy under <Project>/Content/Oxtarra/<asset name>/. Usage: Oxtarra.Import <part of the library asset name>")},
		{TEXT("Oxtarra.ImportAsync"), true, TEXT("Import a library entry through the ASYNC path (same as the panel's Import button; this is the path that auto-upgrades an entry to self-contained on first import). Usage: Oxtarra.ImportAsync <part of the library asset name>")},
		{TEXT("Oxtarra.ImportBundle"), true, TEXT("Import a shared bundle (.zip exported from this plugin) into the library. Usage: Oxtarra.ImportBundle <path to .zip>")},
		{TEXT("Oxtarra.ImportBundleAsync"), true, TEXT("Import a shared bundle (.zip) in the background (same pipeline as the panel). Usage: Oxtarra.ImportBundleAsync <path to .zip>")},
		{TEXT("Oxtarra.LibraryHealth"), true, TEXT("Report the library's size, biggest entries and duplicate entries (usage: [-clean] to remove confirmed duplicates)")},
		{TEXT("Oxtarra.ListLibraries"), true, TEXT("List all registered asset libraries and the active one.")},
		{TEXT("Oxtarra.MakeSelfContained"), true, TEXT("Upgrade one library entry to a SELF-CONTAINED one: rewrite package references into /Game/Oxtarra/<name>/ and write the result back into the library (slow, backs the entry up first). Usage: Oxtarra.MakeSelfContained <part of the library asset name>")},
		{TEXT("Oxtarra.MigrateEntryFolders"), true, TEXT("Rename every library entry folder to the stable <name>__<id8> form and update entry.json. Add -dry to only report. Usage: Oxtarra.MigrateEntryFolders [-dry]")},
		{TEXT("Oxtarra.Open"), false, TEXT("Open the Zellvane panel")},
		{TEXT("Oxtarra.OpenPanel"), true, TEXT("Open the Zellvane panel (optionally selecting the first entry whose name contains the given fragment). Usage: Oxtarra.OpenPanel [name fragment]")},
		{TEXT("Oxtarra.RebuildAutoTags"), true, TEXT("Remove all automatic tags and regenerate them; manual tags are kept.")},
		{TEXT("Oxtarra.RefreshMeshStats"), false, TEXT("Collect mesh statistics (triangles / LODs / Nanite / ray tracing) for existing library entries")},
		{TEXT("Oxtarra.RegenerateThumbnails"), true, TEXT("Re-render the stored thumbnails of every library entry (entries whose source asset is not in the current project are skipped)")},
		{TEXT("Oxtarra.RemoveOriginalImports"), true, TEXT("Delete the copies imported at their original paths and keep only <Project>/Content/Oxtarra/<name>/. Usage: Oxtarra.RemoveOriginalImports [-dry] [part of the asset name]")},
		{TEXT("Oxtarra.RenameTag"), true, TEXT("Rename (or merge) a tag across the whole library. Usage: Oxtarra.RenameTag <old> <new>")},
		{TEXT("Oxtarra.RepairLibraryThumbs"), true, TEXT("IE225/IE252: fill MISSING thumbnails from the source project. Add force to overwrite existing thumbnails too.")},
		{TEXT("Oxtarra.RepairThumbnails"), true, TEXT("Repair missing thumbnails: adopt entry-local thumbnail.png, otherwise render from the in-project copy.")},
		{TEXT("Oxtarra.ReportDuplicates"), false, TEXT("Read-only: find assets under Content/Oxtarra that exist in more than one place with identical bytes")},
		{TEXT("Oxtarra.ResaveAsset"), true, TEXT("Resave a single asset package. Usage: Oxtarra.ResaveAsset /Game/Path/AssetName")},
		{TEXT("Oxtarra.ResaveFolder"), true, TEXT("Resave every asset under a folder (recursively). Fixes the 'waiting for static mesh to be ready' freeze caused by old-format assets. Usage: Oxtarra.ResaveFolder /Game/Folder")},
		{TEXT("Oxtarra.RunTestScript"), true, TEXT("Execute a text file of console commands (one per line) after a 10s warm-up. Usage: Oxtarra.RunTestScript <file>")},
		{TEXT("Oxtarra.SaveWithExclusion"), true, TEXT("Save an asset to the library while excluding specific dependency packages (verification helper).")},
		{TEXT("Oxtarra.Screenshot"), true, TEXT("Save a screenshot of the editor window (with UI by default). Usage: Oxtarra.Screenshot <png path> [0|1]")},
		{TEXT("Oxtarra.SelfTest"), false, TEXT("Zellvane self test: run both phases in one session (the strict registry check is skipped; prefer .Prepare + .Finish in two sessions)")},
		{TEXT("Oxtarra.SetPromptMissingDependencies"), true, TEXT("Enable/disable the missing-dependency confirmation dialog (persisted). Usage: Oxtarra.SetPromptMissingDependencies <0|1>")},
		{TEXT("Oxtarra.StressFill"), true, TEXT("Create N synthetic library entries in a temp folder and time scan+parse (perf benchmark).")},
		{TEXT("Oxtarra.TestDoubleSave"), true, TEXT("Save the same asset twice synchronously and print the entry count (verification helper).")},
		{TEXT("Oxtarra.TestFacetCounts"), true, TEXT("Automated verification of facet counts (numbers linked to filters). usage: <out_prefix> [width] [height]")},
		{TEXT("Oxtarra.TestGhostPerf"), true, TEXT("IE209: measure our own drag ghost (spawn + moves) and report whether the engine preview path is empty")},
		{TEXT("Oxtarra.TestPackZipBatch"), true, TEXT("Automation: Content-Browser-style batch zip (temporary save -> per-entry .zip -> cleanup). Usage: Oxtarra.TestPackZipBatch <outDir> <package> [more...]")},
		{TEXT("Oxtarra.TestPackZipEntries"), true, TEXT("Automation: panel-batch-style zip of existing entries. Usage: Oxtarra.TestPackZipEntries <outDir> <name fragment|ALL> [more...]")},
		{TEXT("Oxtarra.TestSearch"), true, TEXT("Print the fuzzy-search result for a query (verifies the panel search). Usage: Oxtarra.TestSearch <query>")},
		{TEXT("Oxtarra.UpgradeAllEntries"), true, TEXT("Upgrade EVERY library entry that is not self-contained yet: rewrite package references into /Game/Oxtarra/<name>/ and store the result back into the library. Slow (one blocking engine copy per entry, up to a minute each), per-entry backup, cancel is honoured between entries. No arguments.")},
		{TEXT("Oxtarra.UpgradeLibrary"), true, TEXT("Reorganize existing library entries into the simple layout (primary asset at the top level + one folder per dependency type). Add -dry to only report. Usage: Oxtarra.UpgradeLibrary [-dry]")},
		{TEXT("Oxtarra.VerifyLibrary"), false, TEXT("Check every library entry: are all files listed in entry.json actually present? (read-only)")},
		{TEXT("Oxtarra.VerifyMeshStats"), true, TEXT("Diagnostic: compare tag-derived mesh stats of library entries against the exact values read from the loaded asset")},
		{TEXT("Zellvane.SelfTest.Async"), false, TEXT("Zellvane self test phase 3: exercise the background copy runner (async worker + progress + completion callback)")},
		{TEXT("Zellvane.SelfTest.AsyncSave"), false, TEXT("Zellvane self test phase 4: async save to library (background copy + completion callback + vault verification)")},
		{TEXT("Zellvane.SelfTest.Export"), false, TEXT("Zellvane self test phase 6: export to a self-contained folder (kept structure + manifest + restore check)")},
		{TEXT("Zellvane.SelfTest.Finish"), false, TEXT("Zellvane self test phase 2 (fresh session): load the entry, import it back, verify, check the safe default and the backup policy, clean up")},
		{TEXT("Zellvane.SelfTest.Library"), false, TEXT("Zellvane self test phase 5: multiple libraries (personal/shared), atomic writes, read-only detection and concurrency guards")},
		{TEXT("Zellvane.SelfTest.Prepare"), false, TEXT("Zellvane self test phase 1: create a test asset, save it into the library, verify the vault, delete the project copy")},
	};

	// Every command of the table is registered now; a command whose handler is still to come would be listed here.
	const TArray<const TCHAR*> PendingCommands;

	// One expected integer variable that exists as soon as the module is loaded. A variable
	// created later does not belong here, because both tests that read this table need its rows to
	// be present without any user action.
	struct FVariableRow
	{
		const TCHAR* Name;
		// Compared with the variable's current value, not with a stored default, so an earlier
		// test that left it changed would cause a failure.
		int32 Default;
		const TCHAR* Help;
	};

	// Has five rows, matching the literal count in the commandlet test; one more module variable
	// made at load changes both.
	const FVariableRow LoadTimeVariables[] = {
		{TEXT("Oxtarra.CopyWorkers"), 0, TEXT("Parallel file-copy worker threads for batch copies (0 = auto: 4-6 by CPU cores, 1 = serial)")},
		{TEXT("Oxtarra.BenchSkipMissingDepPrompt"), 1, TEXT("1 = BenchSaveFolder behaves like automation and skips the missing-dependency prompt; 0 = respect settings.json PromptMissingDependencies")},
		{TEXT("Oxtarra.FinalizeByteCheck"), 0, TEXT("1 = after a save-finalize, re-serialize every entry and compare with the written bytes (verification)")},
		{TEXT("Oxtarra.FinalizeWriteWorkers"), 0, TEXT("Parallel entry.json writers used by save finalize (0 = auto 4-6 by CPU cores, 1 = serial)")},
		{TEXT("Oxtarra.UseDiskCopy"), 1, TEXT("1 = copy the entry's files straight into the project at their recorded package paths (fast, default); 0 = use the engine AdvancedCopyPackages path, which also builds a reference-fixed copy under /Game/Oxtarra/<name>/ (slow)")},
	};

	// Goes from the registry to the names, the opposite way from the row lookups, which is what
	// lets a test find a registered command that has no row.
	TArray<FString> ModuleConsoleCommands()
	{
		TArray<FString> Names;
		// The prefixes do not overlap: Oxtarra.SelfTest falls under the first and
		// Zellvane.SelfTest.Async under the second. No name is added twice, so the size of the
		// array can be compared with the number of rows.
		for (const TCHAR* Prefix : {TEXT("Oxtarra."), TEXT("Zellvane.SelfTest.")})
		{
			// Names is captured by reference, which holds because the manager runs the visitor
			// before this call returns.
			IConsoleManager::Get().ForEachConsoleObjectThatStartsWith(FConsoleObjectVisitor::CreateLambda([&Names](const TCHAR* Name, IConsoleObject* Object)
			{
				// The walk also visits variables such as Oxtarra.CopyWorkers. AsCommand gives null
				// for those, which keeps them out of the count.
				if (Object->AsCommand())
				{
					Names.Add(Name);
				}
			}), Prefix);
		}
		return Names;
	}
}

// Checks the match from both sides: a row must be registered with its kind and help or be pending,
// and a registered name must have a row. One side alone would miss either a lost command or an
// extra one.
TEST(ConsoleTable, RegisteredAndPendingAreExactlyTheTableWithTheTablesKindsAndHelp)
{
	TSet<FString> Pending;
	for (const TCHAR* Name : PendingCommands)
	{
		Pending.Add(Name);
	}
	// Serves the reverse lookups after the loop. Being a set it drops repeats, so a row that
	// carries another row's name in place of its own leaves 72 names and fails the count.
	TSet<FString> Table;
	// The console object supplies the help text, but the kind comes from this map, which the
	// module's own command objects fill.
	const TMap<FString, bool>& Kinds = FZellvaneConsoleCommand::GetRegisteredKinds();
	for (const FCommandRow& Row : CommandTable)
	{
		Table.Add(Row.Name);
		// Finds commands and variables alike, so a variable that took a command's name gets past
		// the null check and is stopped by AsCommand.
		IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(Row.Name);
		// A pending name must be absent from the console, so registering its handler fails here
		// until the name leaves the pending list. While that list is empty the branch is not
		// taken.
		if (Pending.Contains(Row.Name))
		{
			EXPECT_EQ(Object, nullptr) << "registered but still listed as pending: " << TCHAR_TO_UTF8(Row.Name);
			continue;
		}
		// An assertion, because the following lines dereference the pointer. It ends the whole
		// test, so rows after the first missing command go unchecked.
		ASSERT_NE(Object, nullptr) << "neither registered nor pending: " << TCHAR_TO_UTF8(Row.Name);
		ASSERT_NE(Object->AsCommand(), nullptr) << TCHAR_TO_UTF8(Row.Name);
		EXPECT_EQ(FString(Object->GetHelp()), FString(Row.Help)) << TCHAR_TO_UTF8(Row.Name);
		// TMap's operator[] halts on a missing key, so membership has to be settled before the
		// kind is read.
		ASSERT_TRUE(Kinds.Contains(Row.Name)) << "registered outside the module's command objects: " << TCHAR_TO_UTF8(Row.Name);
		EXPECT_EQ(Kinds[Row.Name], Row.bTakesArguments) << "kind of " << TCHAR_TO_UTF8(Row.Name);
	}
	EXPECT_EQ(Table.Num(), 73);
	EXPECT_EQ(PendingCommands.Num(), 0) << "the table is complete";
	// Equals the table's size only while nothing is pending; a pending row would lower this number
	// and leave the table at 73.
	EXPECT_EQ(ModuleConsoleCommands().Num(), 73);
	// Catches a pending name whose row was removed: the loop over the rows starts from the table
	// and would pass over it.
	for (const FString& Name : Pending)
	{
		EXPECT_TRUE(Table.Contains(Name)) << "pending but not in the table: " << TCHAR_TO_UTF8(*Name);
	}
	for (const FString& Name : ModuleConsoleCommands())
	{
		EXPECT_TRUE(Table.Contains(Name)) << "registered but not in the table: " << TCHAR_TO_UTF8(*Name);
	}
}

TEST(ConsoleTable, LoadTimeVariablesHaveTheirDefaultsAndHelpAndDragDiagWaitsForADrag)
{
	for (const FVariableRow& Row : LoadTimeVariables)
	{
		// The result is null for an unknown name and also for a command of that name, so one null
		// check covers both.
		IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Row.Name);
		ASSERT_NE(Variable, nullptr) << TCHAR_TO_UTF8(Row.Name);
		// GetInt also converts float and string variables, so without this check a variable
		// registered as 0.0 would pass for an integer 0.
		EXPECT_TRUE(Variable->IsVariableInt()) << TCHAR_TO_UTF8(Row.Name);
		EXPECT_EQ(Variable->GetInt(), Row.Default) << TCHAR_TO_UTF8(Row.Name);
		EXPECT_EQ(FString(Variable->GetHelp()), FString(Row.Help)) << TCHAR_TO_UTF8(Row.Name);
	}
	// The lookup is process-wide, so a tile drag made earlier in the same process would create the
	// variable and fail this line.
	EXPECT_EQ(IConsoleManager::Get().FindConsoleObject(TEXT("Oxtarra.DragDiag")), nullptr) << "created by the first tile drag only";
}

// Writes through the console and reads the C++ global straight after, with no refresh between,
// which shows that the variable drives the global directly.
TEST_F(FConsoleCommandTest, UseDiskCopyAtTheConsoleSwitchesTheCopyThatImportsRead)
{
	// Requires the default first, so that the 0 read below must come from the console line and not
	// from an earlier change.
	ASSERT_EQ(GOxtarraUseDiskCopy, 1);
	Exec(TEXT("Oxtarra.UseDiskCopy 0"));
	EXPECT_EQ(GOxtarraUseDiskCopy, 0) << "imports read the global at every use";
	// Puts the default back for the rest of the process, since the test of load-time variables
	// compares the live value with 1.
	Exec(TEXT("Oxtarra.UseDiskCopy 1"));
	EXPECT_EQ(GOxtarraUseDiskCopy, 1);
}

// Samples one command and one variable, including the kind in brackets and the start of the help;
// comparing the complete set is left to the table tests.
TEST_F(FConsoleCommandTest, DumpConsoleCommandsShowsTheModulesCommandsAndVariables)
{
	FStringOutputDevice Output;
	// Calls the engine directly because the fixture's Exec passes no output device, and the
	// listing is read from that device.
	ASSERT_TRUE(GEngine->Exec(nullptr, TEXT("DumpConsoleCommands"), Output));
	const FString Text = Output;
	// Contains ignores case by default, so the flag is what makes the spelling of the name and
	// help count.
	EXPECT_TRUE(Text.Contains(TEXT("Oxtarra.OpenPanel (command): Open the Zellvane panel (optionally selecting"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Text.Contains(TEXT("Oxtarra.UseDiskCopy (variable): 1 = copy the entry's files"), ESearchCase::CaseSensitive));
}

// The input is a list of words already split at spaces, with the quote marks still in them.
// Joining puts one space back between the words of a quoted run and drops the marks.
TEST(ConsoleArguments, QuotedWordsJoinIntoOneArgument)
{
	struct FCase
	{
		TArray<FString> Words;
		TArray<FString> Expected;
	};
	// In the third case the mark before /p/A opens a run, B and C.uproject follow after one space
	// each, and the mark at the end closes it, giving /p/A B C.uproject; /Game and 5 stay
	// separate. A run with no closing mark takes the remaining words. A lone mark opens a run with
	// empty text, so the space before x survives as a leading blank. No words give no arguments.
	const FCase Cases[] = {
		{{TEXT("a"), TEXT("b")}, {TEXT("a"), TEXT("b")}},
		{{TEXT("\"/p/My"), TEXT("Project/X.uproject\"")}, {TEXT("/p/My Project/X.uproject")}},
		{{TEXT("\"/p/A"), TEXT("B"), TEXT("C.uproject\""), TEXT("/Game"), TEXT("5")}, {TEXT("/p/A B C.uproject"), TEXT("/Game"), TEXT("5")}},
		{{TEXT("\"whole\""), TEXT("x")}, {TEXT("whole"), TEXT("x")}},
		{{TEXT("\"unclosed"), TEXT("to"), TEXT("end")}, {TEXT("unclosed to end")}},
		{{TEXT("\""), TEXT("x\"")}, {TEXT(" x")}},
		{{}, {}},
	};
	for (const FCase& Case : Cases)
	{
		// The bars in the message show where the input words were divided, which spaces would
		// hide.
		EXPECT_EQ(ZellvaneCommands::JoinQuotedArguments(Case.Words), Case.Expected) << TCHAR_TO_UTF8(*FString::Join(Case.Words, TEXT("|")));
	}
}

namespace
{
	// "name" -> "kind: help" for every object a commandlet process prints, one JSON object a line.
	bool ReadListedObjects(const FString& StdOut, TMap<FString, FString>& OutObjects)
	{
		TArray<FString> Lines;
		// Blank lines are dropped by this call, so they do not count as broken JSON.
		StdOut.ParseIntoArrayLines(Lines);
		for (const FString& Line : Lines)
		{
			TSharedPtr<FJsonObject> Object;
			// One stray line, such as a log message on standard output, stops the read. Objects
			// gathered before it stay in OutObjects, and the false result lets the caller end its
			// test.
			if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Line), Object) || !Object.IsValid())
			{
				ADD_FAILURE() << "not a JSON line: " << TCHAR_TO_UTF8(*Line);
				return false;
			}
			// Kind and help share one value so that a single comparison checks both: a variable
			// with help X is stored as "variable: X". A name printed twice keeps its last value
			// and counts once.
			OutObjects.Add(Object->GetStringField(TEXT("name")), Object->GetStringField(TEXT("kind")) + TEXT(": ") + Object->GetStringField(TEXT("help")));
		}
		return true;
	}
}

// A commandlet process on a project registers what the editor does: the whole table with its help texts and the
// five variables made at load; the drag variable waits for a drag there too.
TEST_F(FConsoleCommandTest, ACommandletProcessListsTheWholeTableAndTheLoadTimeVariables)
{
	const FString Host = FPaths::Combine(FPaths::EngineDir(), TEXT("Binaries/Win64/UnrealEditor-Cmd.exe"));
	// Starts at a value other than success, so a run that leaves it unset fails the check of the
	// exit code.
	int32 Code = -1;
	FString StdOut, StdErr;
	// Waits for the process to end. The project path is quoted so that a path with spaces arrives
	// as one argument.
	ASSERT_TRUE(FPlatformProcess::ExecProcess(*Host, *FString::Printf(TEXT("\"%s\" -run=ListConsoleObjects -unattended"), *FPaths::GetProjectFilePath()),
		&Code, &StdOut, &StdErr));
	ASSERT_EQ(Code, 0) << TCHAR_TO_UTF8(*StdErr);
	TMap<FString, FString> Listed;
	ASSERT_TRUE(ReadListedObjects(StdOut, Listed));
	int32 Commands = 0, Variables = 0;
	for (const TPair<FString, FString>& Pair : Listed)
	{
		// The same two prefixes as in ModuleConsoleCommands; console objects from elsewhere in the
		// process must not enter the counts.
		const bool bModule = Pair.Key.StartsWith(TEXT("Oxtarra.")) || Pair.Key.StartsWith(TEXT("Zellvane.SelfTest."));
		// && binds tighter than the conditional operator, so this adds 1 when both conditions hold
		// and 0 otherwise.
		Commands += bModule && Pair.Value.StartsWith(TEXT("command: ")) ? 1 : 0;
		Variables += bModule && Pair.Value.StartsWith(TEXT("variable: ")) ? 1 : 0;
	}
	EXPECT_EQ(Commands, 73);
	// A sixth module variable, such as the drag one made too early, would fail here although the
	// loop over the variable rows would still pass.
	EXPECT_EQ(Variables, 5);
	for (const FCommandRow& Row : CommandTable)
	{
		// FindRef gives an empty string for a missing name, so an absent command shows up as a
		// mismatch under its own name and the loop goes on.
		EXPECT_EQ(Listed.FindRef(Row.Name), FString(TEXT("command: ")) + Row.Help) << TCHAR_TO_UTF8(Row.Name);
	}
	for (const FVariableRow& Row : LoadTimeVariables)
	{
		EXPECT_EQ(Listed.FindRef(Row.Name), FString(TEXT("variable: ")) + Row.Help) << TCHAR_TO_UTF8(Row.Name);
	}
}

namespace
{
	// Durations differ from run to run; everything else a command logs must not. A number with a decimal point
	// stands for a duration.
	TArray<FString> WithoutDurations(const TArray<FString>& Lines)
	{
		// Gets one output line for each input line, in the same order. The caller depends on this
		// when it uses the size of one result as an index into a later one.
		TArray<FString> Out;
		for (const FString& Line : Lines)
		{
			FString Kept;
			// Walks the line in runs: digits and points are taken as a unit, other characters one
			// at a time. In "3 files in 0.42 s" the 3 is kept and 0.42 is replaced, giving "3
			// files in # s".
			for (int32 Index = 0; Index < Line.Len();)
			{
				int32 End = Index;
				// A point joins a run only after a digit, so a full stop after a word is copied as
				// text. A count right before a full stop, as in "found 3.", takes the point in and
				// becomes # too.
				while (End < Line.Len() && (FChar::IsDigit(Line[End]) || (Line[End] == TEXT('.') && End > Index)))
				{
					++End;
				}
				const FString Run = Line.Mid(Index, End - Index);
				Kept += Run.IsEmpty() ? FString::Chr(Line[Index]) : (Run.Contains(TEXT(".")) ? FString(TEXT("#")) : Run);
				// An empty run leaves End equal to Index, so the step of one is what moves the
				// loop past a character that is not a digit; without it the loop would not end.
				Index = Run.IsEmpty() ? Index + 1 : End;
			}
			Out.Add(Kept);
		}
		return Out;
	}
}

// Commands registered with arguments whose handlers read none: words after them change nothing.
TEST_F(FConsoleCommandTest, CommandsThatReadNoArgumentsIgnoreWordsAfterThem)
{
	// Declared before the panel and the window so that it is destroyed after them.
	FSlateTestDriver Driver;
	// The panel is open before the first command runs, so both passes of the dialog command start
	// with the same panel state.
	const TSharedRef<SZellvaneBrowser> Panel = SNew(SZellvaneBrowser).bNextLayout(true);
	const TSharedRef<SWindow> Window = Driver.OpenWindow(Panel, FVector2D(800.0, 500.0), FText::FromString(TEXT("Zellvane")));
	FZellvaneEntry Rock = MakeEntry(TEXT("Rock"), 1);
	Rock.PrimaryClass = TEXT("StaticMesh");
	Rock.SourceProjectName = TEXT("Cliffs");
	Rock.EngineVersion = TEXT("5.3.2");
	// One plain tag and one of the prefix:value form that agrees with PrimaryClass, so the tag
	// commands work on an entry that holds both forms.
	Rock.Tags = {TEXT("Mine"), TEXT("类型:StaticMesh")};
	FZellvaneEntry Lamp = MakeEntry(TEXT("Lamp"), 2);
	Lamp.PrimaryClass = TEXT("Blueprint");
	// The table marks these seven as taking arguments, which is why words after them reach a
	// handler at all. A name added here needs the Oxtarra. prefix, because the filter below cuts
	// off its length.
	for (const TCHAR* Command : {TEXT("Oxtarra.CountEntries"), TEXT("Oxtarra.ListLibraries"), TEXT("Oxtarra.AutoTagLibrary"), TEXT("Oxtarra.ClearAutoTags"),
			 TEXT("Oxtarra.RebuildAutoTags"), TEXT("Oxtarra.DebugAddLibraryDialog"), TEXT("Oxtarra.RepairThumbnails")})
	{
		// Index 0 holds the messages of the bare command and index 1 those of the same command
		// with extra words.
		TArray<FString> Runs[2];
		for (int32 Pass = 0; Pass < 2; ++Pass)
		{
			// Each run starts from the same library: the tag commands change it.
			WriteEntry(Rock);
			WriteEntry(Lamp);
			// Reloads the entries from disk, so that changes the previous pass made in memory are
			// gone as well.
			FZellvaneManager::Get().RefreshLibrary();
			// Gives reactions to the refresh three frames to log their lines before the capture is
			// cleared; otherwise they could land in one pass and not in the other.
			FTestFrames::Pump(3, 0.05);
			Log->Clear();
			// The extra words cover a plain word, a quoted pair, a number and -dry, which the help
			// of other commands in the table names as an option.
			Exec(Pass == 0 ? FString(Command) : FString(Command) + TEXT(" some \"quoted words\" 42 -dry"));
			Runs[Pass] = WithoutDurations(Messages());
			// Later lines of the command itself (the dialog command waits for the panel); the panel's and the
			// index's own reactions to a changed library come at their own pace and are left out.
			const int32 Said = Runs[Pass].Num();
			// The first snapshot holds what was logged during Exec itself; these frames give
			// deferred work a chance to log too.
			FTestFrames::Pump(3, 0.05);
			const TArray<FString> Later = WithoutDurations(Messages());
			// Messages returns the whole capture again, so the lines before Said are already in
			// Runs and only the newer ones are looked at.
			for (int32 Index = Said; Index < Later.Num(); ++Index)
			{
				// Chops the eight characters of "Oxtarra." so that Oxtarra.CountEntries is
				// searched for as CountEntries. A late line that does not name its command is
				// dropped.
				if (Later[Index].Contains(FString(Command).RightChop(8)))
				{
					Runs[Pass].Add(Later[Index]);
				}
			}
		}
		// Two silent runs would compare equal and prove nothing, so the bare command must have
		// logged something.
		EXPECT_FALSE(Runs[0].IsEmpty()) << TCHAR_TO_UTF8(Command);
		// Compares text and order of the lines; on a mismatch the message prints both runs in
		// full, divided by a row of dashes.
		EXPECT_EQ(Runs[0], Runs[1]) << TCHAR_TO_UTF8(Command) << "\n" << TCHAR_TO_UTF8(*FString::Join(Runs[0], TEXT("\n"))) << "\n---\n"
									<< TCHAR_TO_UTF8(*FString::Join(Runs[1], TEXT("\n")));
	}
}
