#include "Maintenance/MaintenanceTestLibrary.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneRecovery.h"

#include "Testing/LogCapture.h"

// What a crash in the middle of a write leaves, as the next start finds it.
class Leftovers : public FMaintenanceTest
{
protected:
	void Restart() { FZellvaneManagerTestAccess::Restart(DefaultSettings()); }
	static bool Exists(const FString& Path) { return FPaths::FileExists(Path); }
};

TEST(LeftoverNames, OnlyTheSystemsOwnTemporaryNamesCount)
{
	const TArray<TPair<const TCHAR*, bool>> Cases = {
		{TEXT("Crate.uasset.dedupe_tmp"), true},
		{TEXT("entry.json.tmp"), true},
		{TEXT("ENTRY.JSON.tmp"), true},
		{TEXT("thumbnail.png.tmp"), true},
		{TEXT("0123ABCD.png.tmp"), true},
		{TEXT("README-HowToUse.txt.tmp"), true},
		{TEXT("library_index_5.3.bin.tmp"), true},
		{TEXT("library_folders.bin.tmp"), true},
		{TEXT("__zellvane_write_probe_4242.tmp"), true},
		{TEXT("Crate.uexp.4242.copytmp"), true},
		{TEXT("Crate.uexp.oxtarra-4242.copytmp"), true},
		{TEXT("Crate.uexp.copytmp"), false},
		{TEXT("Crate.uexp.oxtarra-.copytmp"), false},
		{TEXT("Crate.uexp.other-4242.copytmp"), false},
		{TEXT("_library.lock.4242.tmp"), true},
		{TEXT("_library.lock"), false},
		{TEXT("notes.tmp"), false},
		{TEXT("Crate.uasset"), false},
		{TEXT("entry.json"), false},
	};
	for (const TPair<const TCHAR*, bool>& Case : Cases)
	{
		EXPECT_EQ(ZellvaneRecovery::IsOwnTemporaryFileName(Case.Key), Case.Value) << TCHAR_TO_UTF8(Case.Key);
	}
	EXPECT_TRUE(ZellvaneRecovery::IsEntryFolderName(TEXT("Crate__0123abcd")));
	EXPECT_FALSE(ZellvaneRecovery::IsEntryFolderName(TEXT("Crate__0123abc")));
	EXPECT_FALSE(ZellvaneRecovery::IsEntryFolderName(TEXT("__0123abcd")));
	EXPECT_FALSE(ZellvaneRecovery::IsEntryFolderName(TEXT("Props")));
}

// A deduplication killed part-way left its temporary links in entry folders; a save killed part-way left an
// "entry.json.tmp", a replacing copy and a folder without a record; an index save left its temporary file. The
// start removes each with a log line, puts a parked link back where its file is gone, and keeps the user's files.
TEST_F(Leftovers, TheStartRemovesWhatInterruptedWritesLeft)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("mesh")}, {TEXT("Crate.uexp"), TEXT("bulk")}});
	ASSERT_TRUE(Crate.IsValid());
	const FString Folder = Crate->EntryFolder;
	const TArray<FString> Temporary = {
		FPaths::Combine(Folder, TEXT("Crate.uasset.dedupe_tmp")),
		FPaths::Combine(Folder, TEXT("entry.json.tmp")),
		FPaths::Combine(Folder, TEXT("Crate.uexp.4242.copytmp")),
		FPaths::Combine(LibraryDir, TEXT("library_index_5.3.bin.tmp")),
	};
	for (const FString& File : Temporary)
	{
		WriteText(File, TEXT("partial"));
	}
	// The file a parked link was to replace is gone: the link is all there is.
	IFileManager::Get().Delete(*FPaths::Combine(Folder, TEXT("Crate.uexp")));
	WriteText(FPaths::Combine(Folder, TEXT("Crate.uexp.dedupe_tmp")), TEXT("bulk"));
	const FString UserFile = FPaths::Combine(Folder, TEXT("notes.tmp"));
	WriteText(UserFile, TEXT("mine"));
	const FString HalfMade = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Lamp__ABCDEF12"));
	WriteText(FPaths::Combine(HalfMade, TEXT("Lamp.uasset")), TEXT("copy"));
	// Named like an entry folder, but a category holding an entry: it stays.
	const FString Category = FPaths::Combine(AssetsDir(), TEXT("Kit__12345678"));
	FZellvaneEntry Inside = MakeEntry(TEXT("Chair"), 2, {{TEXT("Chair.uasset"), TEXT("chair")}});
	Inside.EntryFolder = FPaths::Combine(Category, TEXT("Chair__00000002"));
	WriteEntry(Inside, {{TEXT("Chair.uasset"), TEXT("chair")}});
	WriteText(FPaths::Combine(Category, TEXT("readme.txt")), TEXT("kit"));

	FLogCapture Log;
	Restart();
	for (const FString& File : Temporary)
	{
		EXPECT_FALSE(Exists(File)) << TCHAR_TO_UTF8(*File);
	}
	EXPECT_EQ(ReadText(FPaths::Combine(Folder, TEXT("Crate.uexp"))), TEXT("bulk")) << "the parked link went back in place";
	EXPECT_FALSE(Exists(FPaths::Combine(Folder, TEXT("Crate.uexp.dedupe_tmp"))));
	EXPECT_TRUE(Exists(UserFile)) << "a name the system does not use is the user's";
	EXPECT_FALSE(FPaths::DirectoryExists(HalfMade));
	EXPECT_TRUE(Exists(FPaths::Combine(Category, TEXT("readme.txt"))));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[recover] removed 4 leftover temporary file(s) of interrupted writes in %s"), *LibraryDir)));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] removed a leftover entry folder without entry.json (a save or import was interrupted): ") + HalfMade));
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 2);
	TArray<FString> Missing;
	EXPECT_EQ(FZellvaneManager::Get().VerifyEntryFiles(*FZellvaneManager::Get().FindEntryById(Crate->Id), Missing), 0);

	// Nothing is left for the next start to do or say.
	Log.Clear();
	Restart();
	EXPECT_FALSE(Log.Contains(TEXT("[recover]")));
}

// Later scans of the same session leave such files alone: they may belong to a write under way.
TEST_F(Leftovers, OnlyTheStartClearsUp)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("mesh")}});
	ASSERT_TRUE(Crate.IsValid());
	const FString InFlight = FPaths::Combine(Crate->EntryFolder, TEXT("entry.json.tmp"));
	WriteText(InFlight, TEXT("partial"));
	FZellvaneManager::Get().RefreshLibrary();
	EXPECT_TRUE(Exists(InFlight));
}

// An update of an entry cut short after it replaced a file: the start puts the replaced file back from the
// update's backup, since the entry's record still describes it; a backup whose update finished just goes.
TEST_F(Leftovers, AnInterruptedUpdateIsRolledBackFromItsBackup)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("old mesh")}});
	const FZellvaneEntryPtr Chair = AddEntry(TEXT("Chair"), 2, {{TEXT("Chair.uasset"), TEXT("chair")}});
	ASSERT_TRUE(Crate.IsValid() && Chair.IsValid());
	const FString Backups = FPaths::Combine(LibraryDir, TEXT("_save_backups"));
	WriteText(FPaths::Combine(Backups, TEXT("00000001_AAAAAAAA"), TEXT("Crate.uasset")), TEXT("old mesh"));
	WriteText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uasset")), TEXT("new mesh, longer"));
	// The other update wrote its record after its backup.
	WriteText(FPaths::Combine(Backups, TEXT("00000002_BBBBBBBB"), TEXT("Chair.uasset")), TEXT("older chair"));
	Chair->Description = TEXT("updated");
	ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Chair));

	FLogCapture Log;
	Restart();
	EXPECT_EQ(ReadText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uasset"))), TEXT("old mesh"));
	EXPECT_EQ(ReadText(FPaths::Combine(Chair->EntryFolder, TEXT("Chair.uasset"))), TEXT("chair"));
	EXPECT_FALSE(FPaths::DirectoryExists(Backups));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] an interrupted update of \"Crate\" was rolled back: 1 replaced file(s) put back from ")));
	EXPECT_EQ(Log.Count(TEXT("was rolled back")), 1);
}

// A self-contained conversion cut short after it replaced an entry's files but before its record: the start puts
// the files back from the marked backup and removes what the conversion added. A conversion that had written its
// record stands; either way the marker goes and the backup stays. A backup left half copied goes.
TEST_F(Leftovers, AnInterruptedConversionIsRolledBackUntilItsRecordIsWritten)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("old mesh")}});
	const FZellvaneEntryPtr Chair = AddEntry(TEXT("Chair"), 2, {{TEXT("Chair.uasset"), TEXT("old chair")}});
	ASSERT_TRUE(Crate.IsValid() && Chair.IsValid());
	const FString Backups = FPaths::Combine(LibraryDir, TEXT("_backup_before_selfcontained"));
	const auto BackUp = [&Backups](const FZellvaneEntry& Entry, const FString& Name, const FString& File, const FString& Bytes) {
		const FString Folder = FPaths::Combine(Backups, Name);
		IFileManager::Get().Copy(*FPaths::Combine(Folder, TEXT("entry.json")), *FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
		WriteText(FPaths::Combine(Folder, File), Bytes);
		WriteText(FPaths::Combine(Folder, ZellvaneRecovery::UnfinishedConversionMarker), TEXT("marker"));
		return Folder;
	};
	const FString CrateBackup = BackUp(*Crate, TEXT("Crate__00000001_2026-01-01T00-00-00-000Z"), TEXT("Crate.uasset"), TEXT("old mesh"));
	WriteText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uasset")), TEXT("rewritten mesh, longer"));
	const FString Added = FPaths::Combine(Crate->EntryFolder, TEXT("Files"), TEXT("Game"), TEXT("Oxtarra"), TEXT("Crate.uasset"));
	WriteText(Added, TEXT("added"));
	// The other conversion got as far as its record.
	const FString ChairBackup = BackUp(*Chair, TEXT("Chair__00000002_2026-01-01T00-00-00-000Z"), TEXT("Chair.uasset"), TEXT("old chair"));
	WriteText(FPaths::Combine(Chair->EntryFolder, TEXT("Chair.uasset")), TEXT("rewritten chair"));
	Chair->Files[0].SizeBytes = 15;
	ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Chair));

	// A third was cut off while its backup was being copied, before it touched the entry.
	const FString Unfinished = FPaths::Combine(Backups, FString(TEXT("Lamp__00000003_2026-01-01T00-00-00-000Z")) + ZellvaneRecovery::UnfinishedBackupSuffix);
	WriteText(FPaths::Combine(Unfinished, TEXT("Lamp.uasset")), TEXT("lamp"));

	FLogCapture Log;
	Restart();
	EXPECT_FALSE(FPaths::DirectoryExists(Unfinished));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] removed the unfinished backup of an interrupted self-contained conversion: ") + Unfinished));
	EXPECT_EQ(ReadText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uasset"))), TEXT("old mesh"));
	EXPECT_FALSE(Exists(Added));
	EXPECT_EQ(ReadText(FPaths::Combine(Chair->EntryFolder, TEXT("Chair.uasset"))), TEXT("rewritten chair"));
	for (const FString& Backup : {CrateBackup, ChairBackup})
	{
		EXPECT_FALSE(Exists(FPaths::Combine(Backup, ZellvaneRecovery::UnfinishedConversionMarker)));
		EXPECT_TRUE(Exists(FPaths::Combine(Backup, TEXT("entry.json"))));
	}
	EXPECT_TRUE(Log.Contains(TEXT("[recover] an interrupted self-contained conversion of \"Crate\" was rolled back: 1 file(s) put back from ")));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] the self-contained conversion of \"Chair\" had written its record before it was cut short; it stands")));
	TArray<FString> Missing;
	EXPECT_EQ(FZellvaneManager::Get().VerifyEntryFiles(*FZellvaneManager::Get().FindEntryById(Crate->Id), Missing), 0);
}

// A bundle import cut off after it set the entry it replaces aside and before the bundle took its place: the start
// puts the entry back and lists it. A set-aside entry that is listed (the import went through) or whose files are
// not whole (half deleted) stays where it is.
TEST_F(Leftovers, AnEntrySetAsideByAnInterruptedImportGoesBack)
{
	const FString Aside = FPaths::Combine(LibraryDir, TEXT("_import_zip_tmp"));
	const auto SetAside = [this, &Aside](const FString& Name, int32 Number, const FString& Bytes, bool bWhole) {
		FZellvaneEntry Entry = MakeEntry(Name, Number, {{Name + TEXT(".uasset"), TEXT("mesh")}});
		Entry.EntryFolder = FPaths::Combine(Aside, TEXT("trash_") + MakeId(Number));
		WriteEntry(Entry, {{Name + TEXT(".uasset"), bWhole ? FString(TEXT("mesh")) : Bytes}});
		return Entry;
	};
	const FZellvaneEntry Crate = SetAside(TEXT("Crate"), 1, TEXT("mesh"), true);
	const FZellvaneEntry Half = SetAside(TEXT("Half"), 2, TEXT("m"), false);
	const FZellvaneEntryPtr Chair = AddEntry(TEXT("Chair"), 3, {{TEXT("Chair.uasset"), TEXT("new chair")}});
	ASSERT_TRUE(Chair.IsValid());
	const FZellvaneEntry Replaced = SetAside(TEXT("Chair"), 3, TEXT("mesh"), true);

	FLogCapture Log;
	Restart();
	const FZellvaneEntryPtr Back = FZellvaneManager::Get().FindEntryById(Crate.Id);
	ASSERT_TRUE(Back.IsValid());
	EXPECT_EQ(Back->EntryFolder, FZellvaneManager::Get().MakeEntryFolderPath(TEXT("Props"), TEXT("Crate"), Crate.Id));
	EXPECT_EQ(ReadText(FPaths::Combine(Back->EntryFolder, TEXT("Crate.uasset"))), TEXT("mesh"));
	EXPECT_FALSE(FPaths::DirectoryExists(Crate.EntryFolder));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] put back the entry \"Crate\" that an interrupted bundle import had set aside: ")));
	EXPECT_FALSE(FZellvaneManager::Get().FindEntryById(Half.Id).IsValid());
	EXPECT_TRUE(FPaths::DirectoryExists(Half.EntryFolder));
	EXPECT_TRUE(FPaths::DirectoryExists(Replaced.EntryFolder));
	EXPECT_EQ(ReadText(FPaths::Combine(Chair->EntryFolder, TEXT("Chair.uasset"))), TEXT("new chair"));
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 2);
}
