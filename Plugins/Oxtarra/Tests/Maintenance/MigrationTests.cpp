#include "MaintenanceTestLibrary.h"
#include "ZellvaneCommands.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/IConsoleManager.h"
#include "Input/DragAndDrop.h"
#include "Testing/LogCapture.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/TestClock.h"
#include "Widgets/SCompoundWidget.h"

namespace
{
	// One record of the older layout: its file lives under "<entry>/Files/<RelativePath>".
	struct FOlderFile
	{
		FString PackageName;
		FString ClassName;
		FString RelativePath;
		FString Text;
	};

	// Starts a drag as soon as the mouse moves over it, the way a tile does once its drag is detected.
	class SDragStarter : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(SDragStarter) {}
		SLATE_END_ARGS()

		void Construct(const FArguments&) {}
		FVector2D ComputeDesiredSize(float) const override { return FVector2D(100, 100); }
		FReply OnMouseMove(const FGeometry&, const FPointerEvent&) override
		{
			return FReply::Handled().BeginDragDrop(MakeShared<FDragDropOperation>());
		}
	};
}

class Migrations : public FMaintenanceTest
{
protected:
	// An entry as older versions left it: folder without the id suffix, package files below "Files".
	FZellvaneEntryPtr AddOlderEntry(const FString& Name, int32 Number, const TArray<FOlderFile>& Files, bool bWriteFiles = true)
	{
		FZellvaneEntry Entry = MakeEntry(Name, Number);
		Entry.PrimaryPackage = TEXT("/Game/Props/") + Name;
		Entry.EntryFolder = FPaths::Combine(AssetsDir(), TEXT("Props"), Name);
		for (const FOlderFile& File : Files)
		{
			FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
			Record.PackageName = File.PackageName;
			Record.ClassName = File.ClassName;
			Record.RelativePath = File.RelativePath;
			Record.SizeBytes = File.Text.Len();
			if (bWriteFiles)
			{
				WriteText(FPaths::Combine(Entry.EntryFolder, TEXT("Files"), File.RelativePath), File.Text);
			}
		}
		WriteEntry(Entry);
		FZellvaneManager::Get().RefreshLibrary();
		return FZellvaneManager::Get().FindEntryById(Entry.Id);
	}

	static FString InEntry(const FZellvaneEntryPtr& Entry, const FString& Relative)
	{
		return FPaths::Combine(Entry->EntryFolder, Relative);
	}
};

TEST_F(Migrations, FolderMigrationDryThenLiveThenNothing)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = AddOlderEntry(TEXT("Chair"), 1, {});
	AddEntry(TEXT("Stable"), 2);
	const FString Current = Entry->EntryFolder;
	const FString Target = FPaths::Combine(AssetsDir(), TEXT("Props/Chair__00000001"));

	TArray<FString> Lines = {TEXT("kept")};
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(true, Lines), 1);
	EXPECT_EQ(Lines, TArray<FString>({TEXT("kept"), FString::Printf(TEXT("would rename: %s -> %s"), *Current, *Target)}));
	EXPECT_TRUE(FPaths::DirectoryExists(Current));

	Lines.Reset();
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(false, Lines), 1);
	EXPECT_EQ(Lines, TArray<FString>({FString::Printf(TEXT("renamed: %s -> %s"), *Current, *Target)}));
	EXPECT_FALSE(FPaths::DirectoryExists(Current));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Target, TEXT("entry.json"))));
	ASSERT_TRUE(Manager.FindEntryById(Entry->Id).IsValid());
	EXPECT_EQ(Manager.FindEntryById(Entry->Id)->EntryFolder, Target);

	Lines.Reset();
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(false, Lines), 0);
	EXPECT_EQ(Lines.Num(), 0);
}

TEST_F(Migrations, FolderMigrationSkipsOutsideAndTakenTargets)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Taken = AddOlderEntry(TEXT("Lamp"), 3, {});
	const FString TakenTarget = FPaths::Combine(AssetsDir(), TEXT("Props/Lamp__00000003"));
	IFileManager::Get().MakeDirectory(*TakenTarget, true);
	const FString Outside = FPaths::Combine(RootDir, TEXT("Elsewhere/Sofa"));
	FZellvaneEntryPtr Stray = AddEntry(TEXT("Sofa"), 4);
	Stray->EntryFolder = Outside;

	TArray<FString> Lines;
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(true, Lines), 1) << "a dry run counts the entry whose target is taken";
	Lines.Reset();
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(false, Lines), 0);
	EXPECT_TRUE(Lines.Contains(FString::Printf(TEXT("skipped (outside the library): %s"), *Outside)));
	EXPECT_TRUE(Lines.Contains(FString::Printf(TEXT("skipped (target already exists, NOT overwritten): %s"), *TakenTarget)));
	EXPECT_FALSE(Lines.ContainsByPredicate([](const FString& Line) { return Line.Contains(TEXT("FAILED")); }));
	EXPECT_TRUE(FPaths::DirectoryExists(Taken->EntryFolder));
}

TEST_F(Migrations, LayoutUpgradeDryThenLiveIntoTypeFolders)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = AddOlderEntry(TEXT("Chair"), 1, {
		{TEXT("/Game/Props/Chair"), TEXT("StaticMesh"), TEXT("Game/Props/Chair.uasset"), TEXT("mesh")},
		{TEXT("/Game/Props/Chair"), TEXT("StaticMesh"), TEXT("Game/Props/Chair.uexp"), TEXT("bulk")},
		{TEXT("/Game/A/T_A"), TEXT("Texture2D"), TEXT("Game/A/T_A.uasset"), TEXT("first texture")},
		{TEXT("/Game/B/T_A"), TEXT("Texture2D"), TEXT("Game/B/T_A.uasset"), TEXT("second texture")},
		{TEXT("/Game/C/LICENSE"), TEXT(""), TEXT("Game/C/LICENSE"), TEXT("one")},
		{TEXT("/Game/D/LICENSE"), TEXT(""), TEXT("Game/D/LICENSE"), TEXT("two")},
	});
	WriteText(InEntry(Entry, TEXT("Files/Game/Unlisted.txt")), TEXT("stray"));
	TArray<FString> Lines;
	EXPECT_EQ(Manager.UpgradeLibraryLayout(true, Lines), 1);
	EXPECT_EQ(Lines, TArray<FString>({FString::Printf(TEXT("would upgrade: Chair (6 file(s)) - %s"), *Entry->EntryFolder)}));
	EXPECT_TRUE(FPaths::FileExists(InEntry(Entry, TEXT("Files/Game/A/T_A.uasset"))));
	EXPECT_FALSE(FPaths::FileExists(InEntry(Entry, TEXT("Chair.uasset"))));
	EXPECT_TRUE(Entry->Files[0].FileNameInEntry.IsEmpty()) << "a dry run changes nothing";

	FLogCapture Log;
	Lines.Reset();
	EXPECT_EQ(Manager.UpgradeLibraryLayout(false, Lines), 1);
	EXPECT_EQ(Lines, TArray<FString>({FString::Printf(TEXT("upgraded: Chair (6 file(s) moved) - %s"), *Entry->EntryFolder)}));
	EXPECT_TRUE(Log.Contains(TEXT("Upgraded library entry layout: Chair (6 file(s))")));

	const TArray<TPair<FString, FString>> Expected = {
		{TEXT("Chair.uasset"), TEXT("mesh")},
		{TEXT("Chair.uexp"), TEXT("bulk")},
		{TEXT("Textures/T_A.uasset"), TEXT("first texture")},
		{TEXT("Textures/T_A_2.uasset"), TEXT("second texture")},
		{TEXT("Other/LICENSE"), TEXT("one")},
		{TEXT("Other/LICENSE_2"), TEXT("two")},
	};
	ASSERT_EQ(Entry->Files.Num(), Expected.Num());
	for (int32 Index = 0; Index < Expected.Num(); ++Index)
	{
		EXPECT_EQ(Entry->Files[Index].FileNameInEntry, Expected[Index].Key);
		EXPECT_EQ(ReadText(InEntry(Entry, Expected[Index].Key)), Expected[Index].Value) << TCHAR_TO_UTF8(*Expected[Index].Key);
	}
	EXPECT_FALSE(FPaths::DirectoryExists(InEntry(Entry, TEXT("Files")))) << "the unlisted file goes with the folder";

	FZellvaneEntry OnDisk;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(InEntry(Entry, TEXT("entry.json")), OnDisk));
	EXPECT_EQ(OnDisk.Files[3].FileNameInEntry, TEXT("Textures/T_A_2.uasset"));
	Lines.Reset();
	EXPECT_EQ(Manager.UpgradeLibraryLayout(false, Lines), 0) << "an upgraded entry is left alone";
}

TEST_F(Migrations, LayoutUpgradeAbandonsAnEntryWithAMissingFileBeforeMovingAny)
{
	const FZellvaneEntryPtr Entry = AddOlderEntry(TEXT("Chair"), 1, {
		{TEXT("/Game/Props/Chair"), TEXT("StaticMesh"), TEXT("Game/Props/Chair.uasset"), TEXT("mesh")},
		{TEXT("/Game/A/T_Gone"), TEXT("Texture2D"), TEXT("Game/A/T_Gone.uasset"), TEXT("gone")},
	});
	IFileManager::Get().Delete(*InEntry(Entry, TEXT("Files/Game/A/T_Gone.uasset")));
	TArray<FString> Lines;
	EXPECT_EQ(FZellvaneManager::Get().UpgradeLibraryLayout(false, Lines), 1) << "an abandoned entry still counts";
	EXPECT_EQ(Lines, TArray<FString>({FString::Printf(TEXT("Chair: file not found, skipped: %s"), *InEntry(Entry, TEXT("Files/Game/A/T_Gone.uasset")))}));
	EXPECT_TRUE(FPaths::FileExists(InEntry(Entry, TEXT("Files/Game/Props/Chair.uasset"))));
	EXPECT_TRUE(Entry->Files[0].FileNameInEntry.IsEmpty());
}

TEST_F(Migrations, LayoutUpgradeNeverReachesOutsideTheEntry)
{
	const FString Outside = FPaths::Combine(RootDir, TEXT("precious.uasset"));
	WriteText(Outside, TEXT("not the library's"));
	const TArray<FString> Escapes = {
		TEXT("../../../../../precious.uasset"),
		TEXT("Game/../../../../../../precious.uasset"),
		TEXT("..\\..\\..\\..\\..\\precious.uasset"),
		Outside,
	};
	int32 Number = 1;
	for (const FString& Escape : Escapes)
	{
		const FString Name = FString::Printf(TEXT("Escape%d"), Number);
		const FZellvaneEntryPtr Entry = AddOlderEntry(Name, Number++, {
			{TEXT("/Game/Props/") + Name, TEXT("StaticMesh"), TEXT("Game/Props/Mesh.uasset"), TEXT("mesh")},
			{TEXT("/Game/X/T"), TEXT("Texture2D"), Escape, TEXT("")},
		}, false);
		WriteText(InEntry(Entry, TEXT("Files/Game/Props/Mesh.uasset")), TEXT("mesh"));
		TArray<FString> Lines;
		FZellvaneManager::Get().UpgradeLibraryLayout(false, Lines);
		EXPECT_TRUE(Lines.Contains(FString::Printf(TEXT("%s: path leaves the entry folder, skipped: %s"), *Name, *Escape))) << TCHAR_TO_UTF8(*Escape);
		EXPECT_FALSE(FPaths::FileExists(InEntry(Entry, TEXT("Textures/precious.uasset")))) << TCHAR_TO_UTF8(*Escape);
		EXPECT_TRUE(FPaths::FileExists(InEntry(Entry, TEXT("Files/Game/Props/Mesh.uasset")))) << "nothing of the entry moved";
		ASSERT_TRUE(FPaths::FileExists(Outside)) << TCHAR_TO_UTF8(*Escape);
		EXPECT_EQ(ReadText(Outside), TEXT("not the library's"));
	}
}

TEST_F(Migrations, ConsoleCommandsReportDryRunsEitherWay)
{
	AddOlderEntry(TEXT("Chair"), 1, {{TEXT("/Game/Props/Chair"), TEXT("StaticMesh"), TEXT("Game/Props/Chair.uasset"), TEXT("mesh")}});
	FLogCapture Log;
	ZellvaneCommands::HandleMigrateEntryFolders({TEXT("-DRY")});
	ZellvaneCommands::HandleMigrateEntryFolders({TEXT("dry")});
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.MigrateEntryFolders: dry run - 1 entr(ies) need renaming")), 2);
	EXPECT_EQ(Log.Count(TEXT("  [migrate] would rename: ")), 2);
	ZellvaneCommands::HandleUpgradeLibrary({TEXT("Dry")});
	EXPECT_TRUE(Log.Contains(TEXT("Oxtarra.UpgradeLibrary: dry run - 1 entr(ies) need upgrading")));
	ZellvaneCommands::HandleUpgradeLibrary({});
	EXPECT_TRUE(Log.Contains(TEXT("Oxtarra.UpgradeLibrary: done - 1 entr(ies) upgraded")));
	EXPECT_TRUE(Log.Contains(TEXT("  upgraded: Chair (1 file(s) moved) - ")));
	ZellvaneCommands::HandleMigrateEntryFolders({});
	EXPECT_TRUE(Log.Contains(TEXT("Oxtarra.MigrateEntryFolders: done - 1 entr(ies) renamed")));

	const TPair<const TCHAR*, const TCHAR*> Commands[] = {
		{TEXT("Oxtarra.MigrateEntryFolders"), TEXT("Rename every library entry folder to the stable <name>__<id8> form and update entry.json. Add -dry to only report. Usage: Oxtarra.MigrateEntryFolders [-dry]")},
		{TEXT("Oxtarra.UpgradeLibrary"), TEXT("Reorganize existing library entries into the simple layout (primary asset at the top level + one folder per dependency type). Add -dry to only report. Usage: Oxtarra.UpgradeLibrary [-dry]")},
	};
	for (const auto& Command : Commands)
	{
		IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(Command.Key);
		ASSERT_NE(Object, nullptr) << TCHAR_TO_UTF8(Command.Key);
		EXPECT_EQ(FString(Object->GetHelp()), Command.Value);
	}
}

TEST_F(Migrations, QueueHoldsEachEntryOnce)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = AddEntry(TEXT("Chair"), 1);
	FLogCapture Log;
	Manager.QueueEntryMigration(Entry);
	Manager.QueueEntryMigration(Entry);
	Manager.QueueEntryMigration(FZellvaneEntryPtr());
	EXPECT_EQ(Log.Count(TEXT("queued background migration for \"Chair\" (1 pending)")), 2);
	EXPECT_FALSE(Manager.ProcessPendingMigrations()) << "one entry: copied, and the queue is empty";
	EXPECT_EQ(Log.Count(TEXT("background migration for \"Chair\" finished in ")), 1);
	EXPECT_FALSE(Manager.ProcessPendingMigrations());
}

TEST_F(Migrations, QueueWaitsForDragsAndRecentInput)
{
	FTestClock::FreezeAt(1000.0);
	FSlateTestDriver Driver;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.QueueEntryMigration(AddEntry(TEXT("First"), 1));
	Manager.QueueEntryMigration(AddEntry(TEXT("Second"), 2));
	FLogCapture Log;

	const TSharedRef<SDragStarter> Tile = SNew(SDragStarter);
	Driver.OpenWindow(Tile, FVector2D(200, 200));
	ASSERT_TRUE(Driver.MoveMouseTo(Tile));
	ASSERT_TRUE(FSlateApplication::Get().IsDragDropping());
	FTestClock::Advance(60.0);
	EXPECT_TRUE(Manager.ProcessPendingMigrations());
	EXPECT_FALSE(Log.Contains(TEXT("background migration for")));
	FSlateApplication::Get().CancelDragDrop();

	Driver.PressKey(EKeys::A);
	FTestClock::Advance(10.0);
	EXPECT_TRUE(Manager.ProcessPendingMigrations());
	EXPECT_FALSE(Log.Contains(TEXT("background migration for"))) << "10 s after a key press the user is still working";

	FTestClock::Advance(25.0);
	EXPECT_TRUE(Manager.ProcessPendingMigrations());
	EXPECT_TRUE(Log.Contains(TEXT("background migration for \"First\" finished in ")));
	EXPECT_FALSE(Log.Contains(TEXT("background migration for \"Second\"")));
	EXPECT_FALSE(Manager.ProcessPendingMigrations());
	EXPECT_TRUE(Log.Contains(TEXT("background migration for \"Second\" finished in ")));
}
