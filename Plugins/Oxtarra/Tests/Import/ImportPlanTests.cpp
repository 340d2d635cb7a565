/*
 * Checks what an import intends to do with a library entry: which records become copy jobs, which
 * packages are kept, where backups go and which notes are left. The tests fill Entry through the
 * fixture, place competing files or plugins in the project, then compare the plan's Jobs,
 * KeptCount and BackupFolder. Several rely on jobs coming in the order the records were added. One
 * test also runs the real import to confirm the plan on disk.
 */
#include "ImportTestProject.h"

#include "Testing/TestClock.h"

namespace
{
	FString BackupRoot(const FString& ProjectDir) { return FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("ZellvaneBackups")); }
}

TEST_F(FImportProject, EmptyEntryStillGetsItsBackupFolder)
{
	FTestClock::FreezeAt(1767225600.0); // 2026-01-01 00:00:00 UTC
	// SetUp adds no file records, so there is nothing to copy or keep, yet the folder must still
	// be named. The clock stands still because that name is built from the current second.
	const FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip));
	FTestClock::Unfreeze();
	EXPECT_TRUE(Plan.Jobs.IsEmpty());
	EXPECT_EQ(Plan.KeptCount, 0);
	EXPECT_EQ(FPaths::ConvertRelativePathToFull(Plan.BackupFolder), FPaths::Combine(BackupRoot(ProjectDir), TEXT("2026-01-01_00-00-00")));
}

TEST_F(FImportProject, PlansOfOneSecondNeverShareABackupFolder)
{
	FTestClock::FreezeAt(1767225600.0);
	// The plain dated name is now taken on disk, so the first plan moves on to _2. The second gets
	// _3 although no import ran in between: planning alone claims the name, or two plans of one
	// second would mix their backups.
	IFileManager::Get().MakeDirectory(*FPaths::Combine(BackupRoot(ProjectDir), TEXT("2026-01-01_00-00-00")), true);
	const FString First = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::OverwriteWithBackup)).BackupFolder;
	const FString Second = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::OverwriteWithBackup)).BackupFolder;
	FTestClock::Unfreeze();
	EXPECT_TRUE(First.EndsWith(TEXT("2026-01-01_00-00-00_2"))) << TCHAR_TO_UTF8(*First);
	EXPECT_TRUE(Second.EndsWith(TEXT("2026-01-01_00-00-00_3"))) << TCHAR_TO_UTF8(*Second);
}

TEST_F(FImportProject, SkipKeepsAnExistingPackageWholeAndPlansAMissingOneWhole)
{
	AddChair();
	// This record says "game" in lower case and must still map to Props/Table.uasset under
	// Content, so the first segment is matched ignoring case.
	AddFile(TEXT("/Game/Props/Table"), TEXT("game/Props/Table.uasset"));
	AddFile(TEXT("/Game/Props/Table"), TEXT("Game/Props/Table.ubulk"));
	WriteText(ContentFile(TEXT("Props/Chair.uasset")), TEXT("project"));
	WriteText(ContentFile(TEXT("Props/Chair.uexp")), TEXT("project"));
	// Table has only a companion in the project. Without its main file the package counts as
	// missing, so both its files are planned, while Chair, whose main file is there, is kept.
	WriteText(ContentFile(TEXT("Props/Table.ubulk")), TEXT("project"));
	const FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip));
	// Counts packages, not files: Chair's two files make one.
	EXPECT_EQ(Plan.KeptCount, 1);
	ASSERT_EQ(Plan.Jobs.Num(), 2);
	EXPECT_EQ(Plan.Jobs[0].DestFile, FPaths::Combine(FZellvaneManagerTestAccess::ContentDir(), TEXT("Props/Table.uasset")));
	EXPECT_TRUE(Plan.Jobs[0].bIsPackageFile);
	EXPECT_FALSE(Plan.Jobs[1].bIsPackageFile);
	for (const FZellvaneCopyJob& Job : Plan.Jobs)
	{
		// Holds for Table.ubulk too, which does exist in the project: Skip plans no backups.
		EXPECT_TRUE(Job.BackupFile.IsEmpty());
		EXPECT_EQ(Job.PackageName, TEXT("/Game/Props/Table"));
	}
}

// Under Skip a package whose main file is there is kept whole, whatever it lacks: a user's package saved as one file
// is whole. Only our own copy cut short (its files there each the library's, byte for byte) gets what it lacks.
TEST_F(FImportProject, SkipCompletesOnlyAPackageWhoseFilesThereAreTheLibrarysOwn)
{
	struct FCase
	{
		const TCHAR* Label;
		// Text of the project's main file. AddFile writes "library" by default, so that value
		// matches the library's file byte for byte and "project" differs.
		const TCHAR* MainInProject;
		int32 Jobs;
		int32 Kept;
	};
	const FCase Cases[] = {
		{TEXT("the library's main file without its sidecar"), TEXT("library"), 1, 0},
		{TEXT("the user's main file without its sidecar"), TEXT("project"), 0, 1},
	};
	AddChair();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Label));
		// The first case's import leaves a Chair.uexp behind; unless the folder is emptied, the
		// second case would no longer lack its sidecar.
		IFileManager::Get().DeleteDirectory(*ContentFile(TEXT("Props")), false, true);
		WriteText(ContentFile(TEXT("Props/Chair.uasset")), Case.MainInProject);
		const FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip));
		ASSERT_EQ(Plan.Jobs.Num(), Case.Jobs);
		EXPECT_EQ(Plan.KeptCount, Case.Kept);
		if (Case.Jobs > 0)
		{
			EXPECT_EQ(Plan.Jobs[0].DestFile, FPaths::Combine(FZellvaneManagerTestAccess::ContentDir(), TEXT("Props/Chair.uexp")));
			EXPECT_TRUE(Plan.Jobs[0].BackupFile.IsEmpty());
		}

		TArray<FAssetData> Assets;
		FZellvaneManager::Get().ImportEntry(Entry, Options(EZellvaneImportConflictPolicy::Skip), Assets);
		EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Chair.uasset"))), Case.MainInProject) << "the main file there is never replaced";
		EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Chair.uexp"))), Case.Kept > 0 ? TEXT("") : TEXT("library")) << "a kept package gets no companion";
		EXPECT_EQ(Notes().Contains(TEXT("1 asset(s) were skipped because they already exist (safe default). To overwrite, set ImportConflictPolicy to OverwriteWithBackup in settings.json")),
			Case.Kept > 0);
	}
}

TEST_F(FImportProject, OverwriteBacksUpOnlyFilesThatExist)
{
	AddChair();
	WriteText(ContentFile(TEXT("Props/Chair.uasset")), TEXT("project"));
	const FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::OverwriteWithBackup));
	ASSERT_EQ(Plan.Jobs.Num(), 2);
	// The backup keeps the record's whole relative path, so Content/Props/Chair.uasset is saved as
	// Game/Props/Chair.uasset inside the backup folder.
	EXPECT_EQ(Plan.Jobs[0].BackupFile, FPaths::Combine(Plan.BackupFolder, TEXT("Game/Props/Chair.uasset")));
	EXPECT_TRUE(Plan.Jobs[1].BackupFile.IsEmpty());
	EXPECT_EQ(Plan.KeptCount, 0);
}

TEST_F(FImportProject, OverwriteNeverPlansANewMainFileBesideAnOldCompanion)
{
	// The uexp is recorded but absent from the library, while the project holds both files.
	// Copying the uasset alone would pair a new main file with the old uexp, so the whole package
	// drops out.
	AddChair(false);
	WriteText(ContentFile(TEXT("Props/Chair.uasset")), TEXT("project"));
	WriteText(ContentFile(TEXT("Props/Chair.uexp")), TEXT("project"));
	const FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::OverwriteWithBackup));
	EXPECT_TRUE(Plan.Jobs.IsEmpty());
	ASSERT_EQ(Notes().Num(), 2);
	EXPECT_TRUE(Notes()[0].StartsWith(TEXT("Library file missing, skipped: ")));
}

TEST_F(FImportProject, MissingLibraryFileIsNotedAndTheRestPlanned)
{
	AddChair(false);
	// The library lacks the same uexp as in the overwrite test, but the project has no Chair, so
	// no old companion can be mismatched and the uasset is still planned.
	const FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip));
	ASSERT_EQ(Plan.Jobs.Num(), 1);
	ASSERT_EQ(Notes().Num(), 1);
	EXPECT_EQ(Notes()[0], TEXT("Library file missing, skipped: ") + FPaths::Combine(Entry.EntryFolder, TEXT("Game\\Props\\Chair.uexp")));
}

TEST_F(FImportProject, UnsafeRecordsGetNoJob)
{
	AddChair();
	const TArray<FString> Unsafe = {TEXT("Game/../../Other/File.uasset"), TEXT("/etc/Chair.uexp"), TEXT("\\Chair.ubulk"), TEXT("C:/Chair.uptnl"), TEXT("Game/Props/..")};
	for (const FString& Path : Unsafe)
	{
		// Each path is tried twice: as the source name inside the entry with a harmless
		// destination, then as the destination itself. Five paths give ten records beside Chair's
		// two, and only Chair's may become jobs; the others drop out without a note.
		FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
		Record.PackageName = TEXT("/Game/Props/Chair");
		Record.RelativePath = TEXT("Game/Props/Chair.extra");
		Record.FileNameInEntry = Path;
		FZellvaneFileRecord& Other = Entry.Files.AddDefaulted_GetRef();
		Other.PackageName = TEXT("/Game/Props/Chair");
		Other.RelativePath = Path;
	}
	const FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip));
	ASSERT_EQ(Plan.Jobs.Num(), 2);
	EXPECT_TRUE(Notes().IsEmpty());
}

TEST_F(FImportProject, EngineScriptAndPluginPackages)
{
	MakePlugin(true);
	// The plan passes over /Engine and /Script packages without a note, whereas the disk copy
	// notes a refused /Engine record.
	AddFile(TEXT("/Engine/Basic/Cube"), TEXT("Engine/Basic/Cube.uasset"));
	AddFile(TEXT("/Script/Engine"), TEXT("Script/Engine.uasset"));
	AddFile(TEXT("/MyPlugin/Rocks/Rock"), TEXT("MyPlugin/Rocks/Rock.uasset"));
	const FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip));
	EXPECT_TRUE(Notes().IsEmpty());
	ASSERT_EQ(Plan.Jobs.Num(), 1);
	EXPECT_EQ(Plan.Jobs[0].DestFile, FPaths::Combine(ProjectDir, TEXT("Plugins/MyPlugin/Content/Rocks/Rock.uasset")));
}

// A plugin whose content lies outside the project (an engine plugin) is another mount point: its packages are
// refused with a note, and the project's own packages are still planned.
TEST_F(FImportProject, APluginMountedFromOutsideTheProjectIsRefused)
{
	const FString Outside = FPaths::Combine(RootDir, TEXT("EnginePlugins/Rocks"));
	WriteText(FPaths::Combine(Outside, TEXT("Rocks.uplugin")), TEXT("{\"FileVersion\": 3, \"CanContainContent\": true, \"EnabledByDefault\": true}"));
	WriteText(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), TEXT("{\"FileVersion\": 3, \"Plugins\": [{\"Name\": \"Rocks\", \"Enabled\": true}]}"));
	FString Error;
	ASSERT_TRUE(IPluginManager::Get().DiscoverPlugins(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), {FPaths::Combine(RootDir, TEXT("EnginePlugins"))}, Error))
		<< TCHAR_TO_UTF8(*Error);
	// Rocks has to resolve first: if it were not mounted, the package would be skipped for want of
	// a plugin instead of refused.
	ASSERT_FALSE(ZellvaneSubsystem::ResolvePluginContentRoot(TEXT("/Rocks")).IsEmpty());
	AddFile(TEXT("/Rocks/Boulder"), TEXT("Rocks/Boulder.uasset"));
	AddChair();
	const FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip));
	EXPECT_EQ(Plan.Jobs.Num(), 2);
	for (const FZellvaneCopyJob& Job : Plan.Jobs)
	{
		EXPECT_TRUE(ZellvaneSubsystem::IsInProjectFolder(Job.DestFile)) << TCHAR_TO_UTF8(*Job.DestFile);
	}
	ASSERT_EQ(Notes().Num(), 1);
	EXPECT_TRUE(Notes()[0].StartsWith(TEXT("Refused /Rocks/Boulder: an import writes only into this project's own content, and /Rocks is mounted from outside it")));
}

TEST_F(FImportProject, DisabledPluginSkipsItsPackageButNotTheGameOnes)
{
	// The plugin is on disk but switched off, so /MyPlugin offers no content folder to copy into.
	MakePlugin(false);
	AddFile(TEXT("/MyPlugin/Rocks/Rock"), TEXT("MyPlugin/Rocks/Rock.uasset"));
	AddChair();
	const FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip));
	EXPECT_EQ(Plan.Jobs.Num(), 2);
	ASSERT_EQ(Notes().Num(), 1);
	EXPECT_EQ(Notes()[0], TEXT("Skipped /MyPlugin/Rocks/Rock: this project has no plugin providing content for /MyPlugin - enable that plugin first"));
}

TEST_F(FImportProject, PrimaryOnlyPlansThePrimaryPackageUnlessThereIsNone)
{
	AddFile(TEXT("/Game/Props/Table"), TEXT("Game/Props/Table.uasset"));
	AddChair();
	EXPECT_EQ(FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip, true)).Jobs.Num(), 2);
	// Package names compare ignoring case, so this still picks Chair's two files.
	Entry.PrimaryPackage = TEXT("/game/props/chair");
	EXPECT_EQ(FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip, true)).Jobs.Num(), 2);
	Entry.PrimaryPackage.Reset();
	// With no primary package named, the restriction falls away: Table's one file joins Chair's
	// two.
	EXPECT_EQ(FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip, true)).Jobs.Num(), 3);
}
