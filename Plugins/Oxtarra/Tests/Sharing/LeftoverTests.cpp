#include "Maintenance/MaintenanceTestLibrary.h"
#include "ZellvaneCommands.h"
#include "ZellvaneEntryJsonOverMark.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneWorkMarker.h"

#include "Async/Async.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"

#include <unistd.h>

// What a crash in the middle of a write leaves, as the next start finds it.
class Leftovers : public FMaintenanceTest
{
protected:
	void Restart() { FZellvaneManagerTestAccess::Restart(DefaultSettings()); }
	static bool Exists(const FString& Path) { return FPaths::FileExists(Path); }

	// The id of a process of this host that has ended.
	static uint32 EndedProcessId()
	{
		uint32 Pid = 0;
		FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/true"), TEXT(""), false, true, true, &Pid, 0, nullptr, nullptr);
		FPlatformProcess::WaitForProc(Handle);
		FPlatformProcess::CloseProc(Handle);
		return Pid;
	}

	// Marks a folder as work of a process of this host that has ended.
	static void MarkAsAbandoned(const FString& Folder)
	{
		WriteText(FPaths::Combine(Folder, ZellvaneWorkMarker::MarkerName(FPlatformProcess::ComputerName(), EndedProcessId(), 0)), TEXT("marker"));
	}

	static TArray<uint8> ReadBytes(const FString& Path)
	{
		TArray<uint8> Bytes;
		FFileHelper::LoadFileToArray(Bytes, *Path);
		return Bytes;
	}

	// The name a process of this host that has ended gave what it wrote for Target.
	static FString LeftByAnEndedProcess(const FString& Target, const TCHAR* Suffix = TEXT(".tmp"))
	{
		return ZellvaneWorkMarker::MarkedName(Target, Suffix, FPlatformProcess::ComputerName(), EndedProcessId(), 0);
	}
};

// A temporary name is the system's own only with its writer's mark; the names earlier versions gave are known as
// such, and nothing else is either.
TEST(LeftoverNames, OnlyNamesWithTheirWritersMarkAreTheSystemsOwn)
{
	const struct
	{
		const TCHAR* Name;
		bool bOwn;
		bool bEarlier;
	} Cases[] = {
		{TEXT("entry.json.oxtarra@host-a.example@4242@5260000000.tmp"), true, false},
		{TEXT("Crate.uasset.oxtarra@host-a@4242@0.dedupe_tmp"), true, false},
		{TEXT("Crate.uexp.oxtarra@host-a@4242@0.copytmp"), true, false},
		{TEXT("library_index_5.3.bin.oxtarra@host-a@1@0.tmp"), true, false},
		{TEXT(".oxtarra@host-a@4242@0.tmp"), false, false},
		{TEXT("a.oxtarra@@4242@0.tmp"), false, false},
		{TEXT("a.oxtarra@host-a@0@0.tmp"), false, false},
		{TEXT("a.oxtarra@host-a@-1@0.tmp"), false, false},
		{TEXT("a.oxtarra@host-a@4242.tmp"), false, false},
		{TEXT("a.oxtarra@host-a@4242@0.bak"), false, false},
		{TEXT("a.other@host-a@4242@0.tmp"), false, false},
		{TEXT("Crate.uasset.dedupe_tmp"), false, true},
		{TEXT("entry.json.tmp"), false, true},
		{TEXT("ENTRY.JSON.tmp"), false, true},
		{TEXT("thumbnail.png.tmp"), false, true},
		{TEXT("0123ABCD.png.tmp"), false, true},
		{TEXT("README-HowToUse.txt.tmp"), false, true},
		{TEXT("library_index_5.3.bin.tmp"), false, true},
		{TEXT("library_folders.bin.tmp"), false, true},
		{TEXT("__zellvane_write_probe_4242.tmp"), false, true},
		{TEXT("Crate.uexp.4242.copytmp"), false, true},
		{TEXT("Crate.uexp.oxtarra-4242.copytmp"), false, true},
		{TEXT("Crate.uexp.copytmp"), false, false},
		{TEXT("Crate.uexp.oxtarra-.copytmp"), false, false},
		{TEXT("Crate.uexp.other-4242.copytmp"), false, false},
		{TEXT("_library.lock.4242.tmp"), false, true},
		{TEXT("_library.lock"), false, false},
		{TEXT("notes.tmp"), false, false},
		{TEXT("Crate.uasset"), false, false},
		{TEXT("entry.json"), false, false},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ZellvaneRecovery::IsOwnTemporaryFileName(Case.Name), Case.bOwn) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(ZellvaneRecovery::IsEarlierVersionsTemporaryFileName(Case.Name), Case.bEarlier) << TCHAR_TO_UTF8(Case.Name);
	}
	// What the name is for and whose it is come back whole, whatever dots and marks the two hold, and hosts that differ
	// only in letters outside Latin stay apart; what stands for the host in a name is valid on every file system.
	const int64 Started = FDateTime(2026, 1, 2, 3, 4, 5).GetTicks();
	for (const TCHAR* Host : {TEXT("host.with.dots"), TEXT("x.oxtarra"), TEXT("BUILD_01"), TEXT("李四"), TEXT("张三"), TEXT("设计-PC"), TEXT("开发-PC"),
			 TEXT("a@b%c d:é")})
	{
		const FString Name = ZellvaneWorkMarker::MarkedName(TEXT("T_Brick.oxtarra@x.uasset"), TEXT(".copytmp"), Host, 77, Started);
		FString Base;
		ZellvaneWorkMarker::FMarker Marker;
		ASSERT_TRUE(ZellvaneWorkMarker::ParseMarkedName(Name, TEXT(".copytmp"), Base, Marker)) << TCHAR_TO_UTF8(*Name);
		EXPECT_EQ(Base, TEXT("T_Brick.oxtarra@x.uasset"));
		EXPECT_EQ(Marker.Process.Host, Host);
		EXPECT_FALSE(Marker.Process.bHostFolded);
		EXPECT_EQ(Marker.Process.ProcessId, 77u);
		EXPECT_EQ(Marker.Process.ToName(), Name.Mid(Base.Len() + 9, Name.Len() - Base.Len() - 9 - 8));
		const FString Encoded = FZellvaneProcessMark::EncodeHost(Host);
		for (const TCHAR Char : Encoded)
		{
			EXPECT_TRUE((FChar::IsAlnum(Char) && Char < 128) || Char == '-' || Char == '.' || Char == '%') << TCHAR_TO_UTF8(*Encoded);
		}
		EXPECT_FALSE(ZellvaneWorkMarker::ParseMarkedName(Name, TEXT(".tmp"), Base, Marker));
	}
	EXPECT_NE(ZellvaneWorkMarker::MarkerName(TEXT("李四"), 77, 0), ZellvaneWorkMarker::MarkerName(TEXT("张三"), 77, 0));
	EXPECT_NE(ZellvaneWorkMarker::MarkerName(TEXT("设计-PC"), 77, 0), ZellvaneWorkMarker::MarkerName(TEXT("开发-PC"), 77, 0));
	// Neither a half encoding nor one mixed with an older version's folding is a name of the system's.
	ZellvaneWorkMarker::FMarker Marker;
	for (const TCHAR* Name : {TEXT("_oxtarra_unfinished@%E6@77@0"), TEXT("_oxtarra_unfinished@%ZZ@77@0"), TEXT("_oxtarra_unfinished@%E6%9D%8E_@77@0"),
			 TEXT("_oxtarra_unfinished@a b@77@0"), TEXT("_oxtarra_unfinished@@77@0")})
	{
		EXPECT_FALSE(ZellvaneWorkMarker::ParseMarkerName(Name, Marker)) << TCHAR_TO_UTF8(Name);
	}
	EXPECT_TRUE(ZellvaneRecovery::IsEntryFolderName(TEXT("Crate__0123abcd")));
	EXPECT_FALSE(ZellvaneRecovery::IsEntryFolderName(TEXT("Crate__0123abc")));
	EXPECT_FALSE(ZellvaneRecovery::IsEntryFolderName(TEXT("__0123abcd")));
	EXPECT_FALSE(ZellvaneRecovery::IsEntryFolderName(TEXT("Props")));
}

// A deduplication killed part-way left its temporary links in entry folders; a save killed part-way left a
// temporary "entry.json", a replacing copy and its marked entry folder without a record; an index save and a write
// probe left their temporary files. Each carries the mark of its process, which has ended. The start removes each
// with a log line, puts a parked link back where its file is gone, and keeps the user's files.
TEST_F(Leftovers, TheStartRemovesWhatInterruptedWritesLeft)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("mesh")}, {TEXT("Crate.uexp"), TEXT("bulk")}});
	ASSERT_TRUE(Crate.IsValid());
	const FString Folder = Crate->EntryFolder;
	const TArray<FString> Temporary = {
		LeftByAnEndedProcess(FPaths::Combine(Folder, TEXT("Crate.uasset")), TEXT(".dedupe_tmp")),
		LeftByAnEndedProcess(FPaths::Combine(Folder, TEXT("entry.json"))),
		LeftByAnEndedProcess(FPaths::Combine(Folder, TEXT("Textures"), TEXT("T_Crate.uasset")), TEXT(".copytmp")),
		LeftByAnEndedProcess(FPaths::Combine(LibraryDir, TEXT("library_index_5.3.bin"))),
		LeftByAnEndedProcess(FPaths::Combine(LibraryDir, TEXT("__zellvane_write_probe_4242"))),
	};
	for (const FString& File : Temporary)
	{
		WriteText(File, TEXT("partial"));
	}
	// The file a parked link was to replace is gone: the link is all there is.
	IFileManager::Get().Delete(*FPaths::Combine(Folder, TEXT("Crate.uexp")));
	const FString Parked = LeftByAnEndedProcess(FPaths::Combine(Folder, TEXT("Crate.uexp")), TEXT(".dedupe_tmp"));
	WriteText(Parked, TEXT("bulk"));
	const FString UserFile = FPaths::Combine(Folder, TEXT("notes.tmp"));
	WriteText(UserFile, TEXT("mine"));
	const FString HalfMade = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Lamp__ABCDEF12"));
	WriteText(FPaths::Combine(HalfMade, TEXT("Lamp.uasset")), TEXT("copy"));
	MarkAsAbandoned(HalfMade);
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
	EXPECT_FALSE(Exists(Parked));
	EXPECT_TRUE(Exists(UserFile)) << "a name the system does not use is the user's";
	EXPECT_FALSE(FPaths::DirectoryExists(HalfMade));
	EXPECT_FALSE(FPaths::DirectoryExists(FPaths::Combine(LibraryDir, ZellvaneRecovery::RemovalFolderName)));
	EXPECT_TRUE(Exists(FPaths::Combine(Category, TEXT("readme.txt"))));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[recover] removed 5 leftover temporary file(s) of interrupted writes in %s"), *LibraryDir)));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] removed the unfinished entry folder of an interrupted save or import (its process is gone): ") + HalfMade));
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 2);
	TArray<FString> Missing;
	EXPECT_EQ(FZellvaneManager::Get().VerifyEntryFiles(*FZellvaneManager::Get().FindEntryById(Crate->Id), Missing), 0);

	// Nothing is left for the next start to do or say.
	Log.Clear();
	Restart();
	EXPECT_FALSE(Log.Contains(TEXT("[recover]")));
}

// The start removes an entry folder without a record only when it can prove it is its own work cut short: marked by
// a process of this host that is gone (or whose id another process has since). A folder of files without such a mark
// (a user's, an entry whose record is moved away a while, a half entry of an older version) is reported as not an
// entry, once, and left whole; so is work that another editor, here or on another host, may still be doing.
TEST_F(Leftovers, OnlyFoldersMarkedByAProcessThatIsGoneAreRemoved)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("mesh")}});
	ASSERT_TRUE(Crate.IsValid());
	const auto Folder = [this](const TCHAR* Name) { return FPaths::Combine(AssetsDir(), TEXT("Props"), Name); };
	const auto Fill = [](const FString& In, const FString& Marker) {
		WriteText(FPaths::Combine(In, TEXT("Lamp.uasset")), TEXT("lamp"));
		WriteText(FPaths::Combine(In, TEXT("entry.json.tmp")), TEXT("partial"));
		if (!Marker.IsEmpty())
		{
			WriteText(FPaths::Combine(In, Marker), TEXT("marker"));
		}
	};
	const FString Host = FPlatformProcess::ComputerName();
	const uint32 Self = FPlatformProcess::GetCurrentProcessId();
	const FString Unmarked = Folder(TEXT("Holiday__20240101"));
	Fill(Unmarked, FString());
	const FString Live = Folder(TEXT("Lamp__0000000A"));
	Fill(Live, ZellvaneWorkMarker::OwnMarkerName());
	const FString OtherHost = Folder(TEXT("Lamp__0000000B"));
	Fill(OtherHost, ZellvaneWorkMarker::MarkerName(TEXT("another-host.example"), EndedProcessId(), 0));
	const FString Reused = Folder(TEXT("Lamp__0000000C"));
	Fill(Reused, ZellvaneWorkMarker::MarkerName(Host, Self, 1));
	const FString Ended = Folder(TEXT("Lamp__0000000D"));
	Fill(Ended, ZellvaneWorkMarker::MarkerName(Host, EndedProcessId(), 0));
	// A save that wrote its record and was cut off before taking its mark away: only the mark goes.
	const FString Finished = ZellvaneWorkMarker::MarkerName(Host, EndedProcessId(), 0);
	WriteText(FPaths::Combine(Crate->EntryFolder, Finished), TEXT("marker"));

	FLogCapture Log;
	Restart();
	for (const FString& Kept : {Unmarked, Live, OtherHost})
	{
		EXPECT_EQ(ReadText(FPaths::Combine(Kept, TEXT("Lamp.uasset"))), TEXT("lamp")) << TCHAR_TO_UTF8(*Kept);
	}
	EXPECT_TRUE(Exists(FPaths::Combine(Live, TEXT("entry.json.tmp")))) << "a write under way keeps its temporary file";
	EXPECT_FALSE(FPaths::DirectoryExists(Reused)) << "the process that runs under the marked id started at another time";
	EXPECT_FALSE(FPaths::DirectoryExists(Ended));
	EXPECT_FALSE(Exists(FPaths::Combine(Crate->EntryFolder, Finished)));
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
	const FString NotAnEntry = FString::Printf(TEXT("not an entry: %s holds files but no entry.json"), *Unmarked);
	EXPECT_EQ(Log.Count(NotAnEntry), 1);
	EXPECT_FALSE(Log.Contains(TEXT("not an entry: ") + Live));
	EXPECT_FALSE(Log.Contains(TEXT("not an entry: ") + OtherHost));

	// Said once, however often the folders are walked; listed by the integrity check and the health summary.
	Log.Clear();
	WriteText(FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("touch.txt")), TEXT("x"));
	FZellvaneManager::Get().RefreshLibrary();
	EXPECT_FALSE(Log.Contains(NotAnEntry));
	EXPECT_EQ(FZellvaneManager::Get().FindFoldersThatAreNotEntries(), TArray<FString>{Unmarked});
	ZellvaneCommands::HandleVerifyLibrary();
	EXPECT_TRUE(Log.Contains(TEXT("  not an entry  ") + Unmarked));
	TArray<FString> Duplicates;
	int64 Reclaimable = 0;
	EXPECT_TRUE(FZellvaneManager::Get().BuildHealthSummary(Duplicates, Reclaimable).ToString().Contains(TEXT("not an entry")));
	EXPECT_TRUE(FZellvaneManager::Get().BuildHealthSummary(Duplicates, Reclaimable).ToString().Contains(Unmarked));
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

// An update of an entry cut short: while the entry's record is still the one its backup kept, the update did not
// happen and the replaced files go back; once the record is the new one the update stands, whatever the file times
// say, and its backup is only removed, however far its removal had got. A backup whose process may still run, and
// one without a mark (an older version's), stay.
TEST_F(Leftovers, AnInterruptedUpdateIsDecidedByItsRecord)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("old mesh")}});
	const FZellvaneEntryPtr Chair = AddEntry(TEXT("Chair"), 2, {{TEXT("Chair.uasset"), TEXT("chair"), }, {TEXT("Chair.uexp"), TEXT("new bulk, longer")}});
	const FZellvaneEntryPtr Lamp = AddEntry(TEXT("Lamp"), 3, {{TEXT("Lamp.uasset"), TEXT("lamp")}});
	ASSERT_TRUE(Crate.IsValid() && Chair.IsValid() && Lamp.IsValid());
	const FString Backups = FPaths::Combine(LibraryDir, TEXT("_save_backups"));
	const auto BackUp = [&Backups](const FZellvaneEntry& Entry, const FString& Name) {
		const FString Backup = FPaths::Combine(Backups, Name);
		IFileManager::Get().Copy(*FPaths::Combine(Backup, TEXT("entry.json")), *FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
		return Backup;
	};
	// Crate: cut off after it replaced its file, before its record.
	const FString CrateBackup = BackUp(*Crate, TEXT("00000001_AAAAAAAA"));
	MarkAsAbandoned(CrateBackup);
	WriteText(FPaths::Combine(CrateBackup, TEXT("Crate.uasset")), TEXT("old mesh"));
	WriteText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uasset")), TEXT("new mesh, longer"));
	// Chair: its new record was written; cut off while its backup was being removed, the old bulk file (backed up
	// after the record, by the file times) still there.
	const FString ChairBackup = BackUp(*Chair, TEXT("00000002_BBBBBBBB"));
	Chair->Description = TEXT("updated");
	ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Chair));
	MarkAsAbandoned(ChairBackup);
	WriteText(FPaths::Combine(ChairBackup, TEXT("Chair.uexp")), TEXT("old bulk"));
	// Lamp: another editor is updating it now.
	const FString LampBackup = BackUp(*Lamp, TEXT("00000003_CCCCCCCC"));
	WriteText(FPaths::Combine(LampBackup, ZellvaneWorkMarker::OwnMarkerName()), TEXT("marker"));
	const FString OlderVersion = FPaths::Combine(Backups, TEXT("00000002_DDDDDDDD"));
	WriteText(FPaths::Combine(OlderVersion, TEXT("Chair.uexp")), TEXT("old bulk"));

	FLogCapture Log;
	Restart();
	EXPECT_EQ(ReadText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uasset"))), TEXT("old mesh"));
	EXPECT_EQ(ReadText(FPaths::Combine(Chair->EntryFolder, TEXT("Chair.uexp"))), TEXT("new bulk, longer"));
	EXPECT_FALSE(FPaths::DirectoryExists(CrateBackup));
	EXPECT_FALSE(FPaths::DirectoryExists(ChairBackup));
	EXPECT_TRUE(FPaths::DirectoryExists(LampBackup));
	EXPECT_TRUE(Exists(FPaths::Combine(OlderVersion, TEXT("Chair.uexp"))));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] an interrupted update of \"Crate\" was rolled back: 1 replaced file(s) put back from ")));
	EXPECT_EQ(Log.Count(TEXT("was rolled back")), 1);
	for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
	{
		TArray<FString> Missing;
		EXPECT_EQ(FZellvaneManager::Get().VerifyEntryFiles(*Entry, Missing), 0) << TCHAR_TO_UTF8(*Entry->DisplayName);
	}
}

// An update cut short, then the user's edits of the entry's record: each edit settles the update first, as any work
// of the user's claiming the entry does, and the update's mark, not the record's bytes, tells whether it stood. Crate:
// cut off while it copied, then a tag of it renamed; its replaced file goes back and the file it added goes, and the
// renamed tag stays. Lamp: cut off once the mark held the new record, before the record itself was written; rolled
// back the same. Chair: its new record was written, then edited; it stands.
TEST_F(Leftovers, AnInterruptedUpdateIsDecidedByItsMarkWhateverEditsTheRecordSaw)
{
	FLogCapture Log;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("old mesh")}, {TEXT("Crate.uexp"), TEXT("old bulk")}});
	const FZellvaneEntryPtr Lamp = AddEntry(TEXT("Lamp"), 2, {{TEXT("Lamp.uasset"), TEXT("lamp")}});
	const FZellvaneEntryPtr Chair = AddEntry(TEXT("Chair"), 3, {{TEXT("Chair.uasset"), TEXT("chair")}});
	ASSERT_TRUE(Crate.IsValid() && Lamp.IsValid() && Chair.IsValid());
	const FString Backups = FPaths::Combine(LibraryDir, TEXT("_save_backups"));
	// What an update leaves in its backup before it replaces anything: the record, the mark, its process's marker.
	const auto BackUp = [&Backups](const FZellvaneEntry& Entry, const FString& Name, const FString& Added) {
		const FString Backup = FPaths::Combine(Backups, Name);
		IFileManager::Get().Copy(*FPaths::Combine(Backup, TEXT("entry.json")), *FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
		EXPECT_TRUE(ZellvaneRecovery::MarkUpdateUnfinished(Backup, Added.IsEmpty() ? TArray<FString>() : TArray<FString>{Added}));
		MarkAsAbandoned(Backup);
		return Backup;
	};
	// The update's new record, as it goes into the mark and then into "entry.json".
	const auto NewRecord = [](const FZellvaneEntry& Entry, const FString& File, const FString& Text) {
		FZellvaneEntry Next = Entry;
		Next.Files.FindByPredicate([&File](const FZellvaneFileRecord& Record) { return Record.FileNameInEntry == File; })->SizeBytes = Text.Len();
		Next.ContentSignature = TEXT("0badf00d");
		return Next;
	};
	const auto WriteNewFile = [](const FZellvaneEntry& Entry, const FString& File, const FString& Text) {
		WriteText(FPaths::Combine(Entry.EntryFolder, File), Text);
	};

	const FString CrateBackup = BackUp(*Crate, TEXT("00000001_AAAAAAAA"), TEXT("Textures/T_New.uasset"));
	WriteText(FPaths::Combine(CrateBackup, TEXT("Crate.uasset")), TEXT("old mesh"));
	WriteNewFile(*Crate, TEXT("Crate.uasset"), TEXT("new mesh, longer"));
	WriteNewFile(*Crate, TEXT("Textures/T_New.uasset"), TEXT("new texture"));
	Crate->Tags = {TEXT("box")};
	ASSERT_TRUE(Manager.SaveEntryMetadata(*Crate));

	const FString LampBackup = BackUp(*Lamp, TEXT("00000002_BBBBBBBB"), FString());
	WriteText(FPaths::Combine(LampBackup, TEXT("Lamp.uasset")), TEXT("lamp"));
	WriteNewFile(*Lamp, TEXT("Lamp.uasset"), TEXT("new lamp, longer"));
	FString Error;
	FDateTime Time;
	int64 Size = 0;
	FZellvaneEntry LampNext = NewRecord(*Lamp, TEXT("Lamp.uasset"), TEXT("new lamp, longer"));
	LampNext.EntryFolder = FPaths::Combine(RootDir, TEXT("LampNext"));
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(LampNext, Error, Time, Size));
	IFileManager::Get().Copy(*FPaths::Combine(LampBackup, ZellvaneRecovery::UnfinishedUpdateMark), *FPaths::Combine(LampNext.EntryFolder, TEXT("entry.json")));
	Lamp->bFavorite = true;
	ASSERT_TRUE(Manager.SaveEntryMetadata(*Lamp));

	const FString ChairBackup = BackUp(*Chair, TEXT("00000003_CCCCCCCC"), FString());
	WriteText(FPaths::Combine(ChairBackup, TEXT("Chair.uasset")), TEXT("chair"));
	WriteNewFile(*Chair, TEXT("Chair.uasset"), TEXT("new chair, longer"));
	FZellvaneEntry ChairNext = NewRecord(*Chair, TEXT("Chair.uasset"), TEXT("new chair, longer"));
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(ChairNext, Error, Time, Size));
	IFileManager::Get().Copy(*FPaths::Combine(ChairBackup, ZellvaneRecovery::UnfinishedUpdateMark), *FPaths::Combine(Chair->EntryFolder, TEXT("entry.json")));
	Manager.RefreshLibrary();
	const FZellvaneEntryPtr Written = Manager.FindEntryById(Chair->Id);
	ASSERT_TRUE(Written.IsValid());
	Written->Description = TEXT("notes after the update");
	ASSERT_TRUE(Manager.SaveEntryMetadata(*Written));

	Restart();
	EXPECT_EQ(ReadText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uasset"))), TEXT("old mesh"));
	EXPECT_FALSE(Exists(FPaths::Combine(Crate->EntryFolder, TEXT("Textures/T_New.uasset"))));
	EXPECT_FALSE(FPaths::DirectoryExists(FPaths::Combine(Crate->EntryFolder, TEXT("Textures"))));
	EXPECT_EQ(Manager.FindEntryById(Crate->Id)->Tags, TArray<FString>{TEXT("box")});
	EXPECT_EQ(ReadText(FPaths::Combine(Lamp->EntryFolder, TEXT("Lamp.uasset"))), TEXT("lamp"));
	EXPECT_TRUE(Manager.FindEntryById(Lamp->Id)->bFavorite);
	EXPECT_EQ(ReadText(FPaths::Combine(Chair->EntryFolder, TEXT("Chair.uasset"))), TEXT("new chair, longer"));
	EXPECT_EQ(Manager.FindEntryById(Chair->Id)->Description, TEXT("notes after the update"));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] an interrupted update of \"Crate\" was rolled back: 1 replaced file(s) put back from ")));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] removed 1 file(s) that the interrupted update of \"Crate\" had added")));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] an interrupted update of \"Lamp\" was rolled back: 1 replaced file(s) put back from ")));
	EXPECT_EQ(Log.Count(TEXT("was rolled back")), 2);
	EXPECT_FALSE(Log.Contains(TEXT("names other files than before")));
	EXPECT_FALSE(FPaths::DirectoryExists(Backups));
	for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
	{
		TArray<FString> Missing;
		EXPECT_EQ(Manager.VerifyEntryFiles(*Entry, Missing), 0) << TCHAR_TO_UTF8(*Entry->DisplayName);
		for (const FZellvaneFileRecord& Record : Entry->Files)
		{
			EXPECT_EQ(IFileManager::Get().FileSize(*FPaths::Combine(Entry->EntryFolder, Record.FileNameInEntry)), Record.SizeBytes) << TCHAR_TO_UTF8(*Record.FileNameInEntry);
		}
	}
}

// An update cut short keeps its new files only under its new record, the one its mark holds: an update whose files
// kept their sizes names them as its old record does, so the start tells the two records apart by their bytes. One cut
// short before it renamed its record into place is rolled back, with the same sizes or not; one after stands. One cut
// short while it made its backup had replaced nothing. Each leaves no mark of its save behind, and says what it had done.
TEST_F(Leftovers, AnInterruptedUpdateKeepsItsNewFilesOnlyUnderItsNewRecord)
{
	enum class EStop
	{
		WhileItMadeItsBackup,
		BeforeTheRename,
		AfterTheRename
	};
	const struct
	{
		const TCHAR* Name;
		const TCHAR* NewBulk;
		EStop Stop;
	} Cases[] = {
		{TEXT("Crate"), TEXT("new bulk"), EStop::BeforeTheRename},
		{TEXT("Lamp"), TEXT("new bulk, longer"), EStop::BeforeTheRename},
		{TEXT("Chair"), TEXT("new bulk"), EStop::AfterTheRename},
		{TEXT("Barrel"), TEXT("new bulk, longer"), EStop::AfterTheRename},
		{TEXT("Stool"), TEXT("new bulk"), EStop::WhileItMadeItsBackup},
	};
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Saver = ZellvaneWorkMarker::MarkerName(FPlatformProcess::ComputerName(), EndedProcessId(), 0);
	TArray<FZellvaneEntry> Entries;
	TArray<TArray<uint8>> RecordsBefore;
	TArray<TArray<uint8>> RecordsNext;
	int32 Number = 0;
	for (const auto& Case : Cases)
	{
		FZellvaneEntry Entry = MakeEntry(Case.Name, ++Number, {{TEXT("Mesh.uasset"), TEXT("mesh")}, {TEXT("Mesh.uexp"), TEXT("old bulk")}});
		Entry.UpdatedUtc = TEXT("2026-01-01T00:00:00Z");
		WriteEntry(Entry, {{TEXT("Mesh.uasset"), TEXT("mesh")}, {TEXT("Mesh.uexp"), TEXT("old bulk")}});
		Entry.ContentSignature = Manager.ComputeEntrySignature(Entry);
		WriteEntry(Entry);
		const FString Record = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"));
		RecordsBefore.Add(ReadBytes(Record));
		// What the save leaves, in its order: the backup marked, the entry folder marked, the record and the mark kept in
		// the backup, the replaced file backed up and copied over, the new record in the mark and then in place.
		const FString Backup = FPaths::Combine(LibraryDir, TEXT("_save_backups"), ZellvanePaths::ShortId(Entry.Id) + TEXT("_AAAAAAAA"));
		WriteText(FPaths::Combine(Backup, Saver), TEXT("marker"));
		WriteText(FPaths::Combine(Entry.EntryFolder, Saver), TEXT("marker"));
		FZellvaneEntry Next = Entry;
		Next.UpdatedUtc = TEXT("2026-02-02T00:00:00Z");
		Next.Files[1].SizeBytes = FCString::Strlen(Case.NewBulk);
		if (Case.Stop != EStop::WhileItMadeItsBackup)
		{
			IFileManager::Get().Copy(*FPaths::Combine(Backup, TEXT("entry.json")), *Record);
			ASSERT_TRUE(ZellvaneRecovery::MarkUpdateUnfinished(Backup, {}));
			IFileManager::Get().Copy(*FPaths::Combine(Backup, TEXT("Mesh.uexp")), *FPaths::Combine(Entry.EntryFolder, TEXT("Mesh.uexp")));
			WriteText(FPaths::Combine(Entry.EntryFolder, TEXT("Mesh.uexp")), Case.NewBulk);
			Next.ContentSignature = Manager.ComputeEntrySignature(Next);
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			ASSERT_TRUE(ZellvaneEntryJsonWrite::WriteUpdateRecord(Next, Backup, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
			if (Case.Stop == EStop::BeforeTheRename)
			{
				// Its new record lies under its temporary name (a start removes such a file of an ended process).
				ASSERT_TRUE(IFileManager::Get().Move(*LeftByAnEndedProcess(Record), *Record));
				ASSERT_TRUE(FFileHelper::SaveArrayToFile(RecordsBefore.Last(), *Record));
			}
		}
		RecordsNext.Add(ReadBytes(FPaths::Combine(Backup, ZellvaneRecovery::UnfinishedUpdateMark)));
		Entries.Add(Entry);
	}

	FLogCapture Log;
	Restart();
	for (int32 Index = 0; Index < UE_ARRAY_COUNT(Cases); ++Index)
	{
		const auto& Case = Cases[Index];
		const FZellvaneEntry& Entry = Entries[Index];
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Name));
		const bool bStood = Case.Stop == EStop::AfterTheRename;
		EXPECT_EQ(ReadText(FPaths::Combine(Entry.EntryFolder, TEXT("Mesh.uexp"))), bStood ? Case.NewBulk : TEXT("old bulk"));
		EXPECT_EQ(ReadBytes(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"))), bStood ? RecordsNext[Index] : RecordsBefore[Index]);
		EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Entry.EntryFolder, Saver)));
		const FString Said = Case.Stop == EStop::AfterTheRename ? TEXT("that had written its record; the update stands")
			: Case.Stop == EStop::BeforeTheRename			   ? TEXT("that was cut short before it wrote its record; the entry is back as it was")
															   : TEXT("that was cut short while it made its backup, before it replaced any file");
		EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[recover] removed the mark of an update of \"%s\" %s: %s"), Case.Name, *Said,
			*FPaths::Combine(Entry.EntryFolder, Saver))));
		EXPECT_EQ(Log.Contains(FString::Printf(TEXT("[recover] an interrupted update of \"%s\" was rolled back: 1 replaced file(s) put back from "), Case.Name)),
			Case.Stop == EStop::BeforeTheRename);
		TArray<FString> Missing;
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Entry.Id);
		ASSERT_TRUE(Listed.IsValid());
		EXPECT_EQ(Manager.VerifyEntryFiles(*Listed, Missing), 0);
	}
	EXPECT_FALSE(Log.Contains(TEXT("removed the mark of a save")));
	EXPECT_FALSE(FPaths::DirectoryExists(FPaths::Combine(LibraryDir, TEXT("_save_backups"))));
}

// An update cut short before its record, over files whose record misstates their sizes (a bundle imported as it was, a
// file touched by hand): every whole copy in its backup goes back, whatever size the record gives it, since the backup
// may hold the only copy of the user's file. Crate: the kept mesh was touched by hand, and its record gives the size
// it had before. Lamp: the update was cut short while it copied the lamp into its backup; the copy, under its temporary
// name with the update's mark, never kept anything, and the lamp was never replaced. Chair: the backup holds a file
// that is no copy of that update (another process's temporary); what can go back does, and the backup stays, named.
TEST_F(Leftovers, AnInterruptedUpdatePutsBackEveryWholeCopyWhateverSizeTheRecordGives)
{
	const FString Host = FPlatformProcess::ComputerName();
	const uint32 Saver = EndedProcessId();
	const uint32 Other = EndedProcessId();
	ASSERT_NE(Saver, Other);
	const struct
	{
		const TCHAR* Name;
		// The file the entry holds before the update, under a record made of KeptAsRecorded.
		const TCHAR* KeptAsRecorded;
		const TCHAR* Kept;
		// What the update left in the entry, and in its backup beside the kept copy ("" for none).
		const TCHAR* Replacement;
		bool bKeptCopyWhole;
		bool bOtherFileInBackup;
	} Cases[] = {
		{TEXT("Crate"), TEXT("mesh"), TEXT("mesh touched by hand, longer"), TEXT("new mesh"), true, false},
		{TEXT("Lamp"), TEXT("lamp"), TEXT("lamp"), TEXT("lamp"), false, false},
		{TEXT("Chair"), TEXT("chair"), TEXT("chair touched by hand"), TEXT("new chair"), true, true},
	};
	TArray<FString> Backups;
	TArray<FString> EntryFolders;
	int32 Number = 0;
	for (const auto& Case : Cases)
	{
		const FString File = FString(Case.Name) + TEXT(".uasset");
		const FZellvaneEntryPtr Entry = AddEntry(Case.Name, ++Number, {{File, Case.KeptAsRecorded}});
		ASSERT_TRUE(Entry.IsValid());
		WriteText(FPaths::Combine(Entry->EntryFolder, File), Case.Kept);
		// What the save leaves, in its order: the backup marked, the record and the mark kept in it, the kept file copied
		// into it (under a temporary name until whole), then the entry's file replaced.
		const FString Backup = FPaths::Combine(LibraryDir, TEXT("_save_backups"), ZellvanePaths::ShortId(Entry->Id) + TEXT("_AAAAAAAA"));
		WriteText(FPaths::Combine(Backup, ZellvaneWorkMarker::MarkerName(Host, Saver, 0)), TEXT("marker"));
		IFileManager::Get().Copy(*FPaths::Combine(Backup, TEXT("entry.json")), *FPaths::Combine(Entry->EntryFolder, TEXT("entry.json")));
		ASSERT_TRUE(ZellvaneRecovery::MarkUpdateUnfinished(Backup, {}));
		if (Case.bKeptCopyWhole)
		{
			WriteText(FPaths::Combine(Backup, File), Case.Kept);
		}
		else
		{
			WriteText(FPaths::Combine(Backup, ZellvaneWorkMarker::MarkedName(File, TEXT(".copytmp"), Host, Saver, 0)), TEXT("la"));
		}
		if (Case.bOtherFileInBackup)
		{
			WriteText(FPaths::Combine(Backup, ZellvaneWorkMarker::MarkedName(File, TEXT(".copytmp"), Host, Other, 0)), TEXT("someone else's"));
		}
		WriteText(FPaths::Combine(Entry->EntryFolder, File), Case.Replacement);
		Backups.Add(Backup);
		EntryFolders.Add(Entry->EntryFolder);
	}

	FLogCapture Log;
	Restart();
	for (int32 Index = 0; Index < UE_ARRAY_COUNT(Cases); ++Index)
	{
		const auto& Case = Cases[Index];
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Name));
		EXPECT_EQ(ReadText(FPaths::Combine(EntryFolders[Index], FString(Case.Name) + TEXT(".uasset"))), Case.Kept) << "the user's file is back";
		EXPECT_EQ(FPaths::DirectoryExists(Backups[Index]), Case.bOtherFileInBackup);
		EXPECT_EQ(Log.Contains(FString::Printf(TEXT("[recover] an interrupted update of \"%s\" was rolled back: 1 replaced file(s) put back from "), Case.Name)),
			Case.bKeptCopyWhole && !Case.bOtherFileInBackup);
		EXPECT_EQ(Log.Contains(FString::Printf(TEXT("[recover] the backup of an interrupted update of \"%s\" is kept: not every file in it could be put back into the ")
												 TEXT("entry (see above), and it may hold the only copy of one: %s"),
					  Case.Name, *Backups[Index])),
			Case.bOtherFileInBackup);
	}
	EXPECT_TRUE(Log.Contains(TEXT("[recover] an interrupted update of \"Lamp\" had not written its record, and nothing of it was left in the entry to put back")));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[recover] %s in the backup of an interrupted update is no copy that update made; it is not put into the entry"),
		*FPaths::Combine(Backups[2], ZellvaneWorkMarker::MarkedName(TEXT("Chair.uasset"), TEXT(".copytmp"), Host, Other, 0)))));
}

// A delete cut short after its folder left the library, and a bundle import cut short while it unpacked: the start
// finishes the one and removes the other once its process is gone. An unpack folder of an import still under way,
// or of an older version (unmarked), stays.
TEST_F(Leftovers, InterruptedRemovalsAndUnpackedImportsAreFinished)
{
	const FString Removal = FPaths::Combine(LibraryDir, ZellvaneRecovery::RemovalFolderName);
	const FString Removed = LeftByAnEndedProcess(FPaths::Combine(Removal, TEXT("0123456789ABCDEF0123456789ABCDEF")), TEXT(""));
	WriteText(FPaths::Combine(Removed, TEXT("Crate.uasset")), TEXT("half deleted"));
	const FString Removing = FPaths::Combine(Removal,
		ZellvaneWorkMarker::MarkedName(TEXT("44444444444444444444444444444444"), FString(), FPlatformProcess::ComputerName(), (uint32)getppid(), 0));
	WriteText(FPaths::Combine(Removing, TEXT("Crate.uasset")), TEXT("being deleted by an editor that runs"));
	const FString Imports = FPaths::Combine(LibraryDir, TEXT("_import_zip_tmp"));
	const FString Abandoned = FPaths::Combine(Imports, TEXT("11111111111111111111111111111111"));
	WriteText(FPaths::Combine(Abandoned, TEXT("Crate"), TEXT("Crate.uasset")), TEXT("unpacked"));
	MarkAsAbandoned(Abandoned);
	// Cut off as it was made, before it took its own name.
	const FString JustMade = LeftByAnEndedProcess(FPaths::Combine(Imports, TEXT("55555555555555555555555555555555")), TEXT(""));
	IFileManager::Get().MakeDirectory(*JustMade, true);
	const FString Running = FPaths::Combine(Imports, TEXT("22222222222222222222222222222222"));
	WriteText(FPaths::Combine(Running, TEXT("Crate.uasset")), TEXT("unpacking"));
	WriteText(FPaths::Combine(Running, ZellvaneWorkMarker::OwnMarkerName()), TEXT("marker"));
	const FString Older = FPaths::Combine(Imports, TEXT("33333333333333333333333333333333"));
	WriteText(FPaths::Combine(Older, TEXT("Crate.uasset")), TEXT("unpacked by an older version"));

	FLogCapture Log;
	Restart();
	EXPECT_FALSE(FPaths::DirectoryExists(Removed));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] finished an interrupted removal: ") + Removed));
	EXPECT_TRUE(Exists(FPaths::Combine(Removing, TEXT("Crate.uasset"))));
	EXPECT_FALSE(FPaths::DirectoryExists(Abandoned));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] removed the unpacked files of an interrupted bundle import: ") + Abandoned));
	EXPECT_FALSE(FPaths::DirectoryExists(JustMade));
	EXPECT_TRUE(Exists(FPaths::Combine(Running, TEXT("Crate.uasset"))));
	EXPECT_TRUE(Exists(FPaths::Combine(Older, TEXT("Crate.uasset"))));
}

// A bundle import makes its unpack folder marked from the moment it exists: held at its first write (the marker), the
// import has made no folder that a start would have to take for a user's. Killed there, it leaves a folder whose
// name says whose it is, which the start removes (above); an unmarked one it would never remove.
TEST_F(Leftovers, AnUnpackFolderIsMarkedFromTheMomentItExists)
{
	const FString Zip = FPaths::Combine(RootDir, TEXT("Crate.zip"));
	WriteText(Zip, TEXT("not a zip at all: the prepare fails after it made its folder"));
	const FString Imports = FPaths::Combine(LibraryDir, TEXT("_import_zip_tmp"));
	TArray<FString> Unmarked;
	{
		FFaultInjectingPlatformFile Faults;
		Faults.HoldNth(EFileFault::OpenWrite, 1);
		TFuture<bool> Prepared = Async(EAsyncExecution::ThreadPool, [&Zip, this]() {
			FZellvaneManager::FZellvanePreparedBundle Bundle;
			FString Error;
			return FZellvaneManager::PrepareZipBundle(Zip, LibraryDir, Bundle, Error);
		});
		ASSERT_TRUE(FTestFrames::PumpUntil([&Faults]() { return Faults.IsHolding(); }, FTestFrames::GenerousWaitSeconds, 0.001));
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(Imports, TEXT("*")), false, true);
		EXPECT_EQ(Names.Num(), 1) << "held at the marker's write, the prepare has made its folder";
		for (const FString& Name : Names)
		{
			FString Guid;
			ZellvaneWorkMarker::FMarker Marker;
			if (!ZellvaneWorkMarker::ParseMarkedName(Name, FString(), Guid, Marker) && ZellvaneWorkMarker::FindMarkers(FPaths::Combine(Imports, Name)).IsEmpty())
			{
				Unmarked.Add(Name);
			}
		}
		Faults.ReleaseHeld();
		EXPECT_FALSE(Prepared.Get());
	}
	EXPECT_TRUE(Unmarked.IsEmpty()) << "unmarked: " << TCHAR_TO_UTF8(*FString::Join(Unmarked, TEXT(", ")));
	TArray<FString> After;
	IFileManager::Get().FindFiles(After, *FPaths::Combine(Imports, TEXT("*")), false, true);
	EXPECT_TRUE(After.IsEmpty()) << "a failed prepare removes its folder";
}

// What a user, a sync tool or an earlier version put in and around a library: files named as the system's temporary
// files once were, a folder named as the removal folder's once were, files that carry a mark but lie where the system
// writes no such file, and files of work that may still be under way. The start removes none, renames none, and
// says once what it left because nothing shows whose it is.
TEST_F(Leftovers, TheStartTouchesNoFileItCannotShowItWrote)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("mesh")}});
	ASSERT_TRUE(Crate.IsValid());
	const FString Photos = FPaths::Combine(AssetsDir(), TEXT("Mine"), TEXT("Photos__20240101"));
	const FString Mine = FPaths::Combine(Crate->EntryFolder, TEXT("entry.json"));
	const TArray<FString> Unmarked = {
		FPaths::Combine(LibraryDir, TEXT("cover.png.tmp")),
		FPaths::Combine(LibraryDir, TEXT("entry.json.tmp")),
		FPaths::Combine(LibraryDir, TEXT("library_notes.tmp")),
		FPaths::Combine(LibraryDir, TEXT("Thumbnails"), TEXT("mine.png.tmp")),
		FPaths::Combine(Photos, TEXT("draft.png.tmp")),
		FPaths::Combine(Photos, TEXT("report.docx.oxtarra-12.copytmp")),
		FPaths::Combine(Photos, TEXT("a.dedupe_tmp")),
		FPaths::Combine(Crate->EntryFolder, TEXT("entry.json.tmp")),
		FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uasset.dedupe_tmp")),
		FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uasset.4242.copytmp")),
	};
	const FString OldRemoval = FPaths::Combine(LibraryDir, ZellvaneRecovery::RemovalFolderName, TEXT("0123456789abcdef0123456789abcdef"));
	TArray<FString> Planted = Unmarked;
	Planted.Append({
		FPaths::Combine(Photos, TEXT("photo.jpg")),
		FPaths::Combine(OldRemoval, TEXT("photo.jpg")),
		// Marked by a process that has ended, but not where the system writes such a file.
		LeftByAnEndedProcess(FPaths::Combine(Photos, TEXT("x.jpg")), TEXT(".copytmp")),
		LeftByAnEndedProcess(FPaths::Combine(LibraryDir, TEXT("cover.png"))),
		LeftByAnEndedProcess(FPaths::Combine(Crate->EntryFolder, TEXT("Textures"), TEXT("entry.json"))),
		LeftByAnEndedProcess(FPaths::Combine(AssetsDir(), TEXT("_kept"), TEXT("Lamp__0000000A"), TEXT("Lamp.uasset")), TEXT(".copytmp")),
		// Where the system writes them, by a process that may still be at work.
		ZellvaneWorkMarker::TemporaryPathFor(Mine),
		ZellvaneWorkMarker::MarkedName(FPaths::Combine(LibraryDir, TEXT("library_index_5.3.bin")), TEXT(".tmp"), TEXT("another-host.example"), EndedProcessId(), 0),
	});
	WriteText(FPaths::Combine(AssetsDir(), TEXT("_kept"), TEXT("Lamp__0000000A"), TEXT("entry.json")), TEXT("{}"));
	for (const FString& File : Planted)
	{
		WriteText(File, TEXT("the user's ") + File);
	}

	FLogCapture Log;
	Restart();
	for (const FString& File : Planted)
	{
		EXPECT_EQ(ReadText(File), TEXT("the user's ") + File) << TCHAR_TO_UTF8(*File);
	}
	EXPECT_FALSE(Exists(FPaths::Combine(Photos, TEXT("a")))) << "nothing was renamed";
	EXPECT_FALSE(Log.Contains(TEXT("[recover] removed")));
	EXPECT_TRUE(Log.Contains(TEXT("not an entry: ") + Photos));
	const TArray<FCapturedLogLine> Left = Log.Find(TEXT("[recover] left "));
	ASSERT_EQ(Left.Num(), 2) << "one line for the removal folder, one for the files";
	const FString Said = Left[0].Message + Left[1].Message;
	for (const FString& Path : Unmarked)
	{
		EXPECT_TRUE(Said.Contains(Path)) << TCHAR_TO_UTF8(*Path);
	}
	EXPECT_TRUE(Said.Contains(OldRemoval));

	Log.Clear();
	Restart();
	EXPECT_FALSE(Log.Contains(TEXT("[recover] left "))) << "said once";
	for (const FString& File : Planted)
	{
		EXPECT_TRUE(Exists(File)) << TCHAR_TO_UTF8(*File);
	}
}

// An entry is deleted by moving its folder out of "Assets" in one rename and deleting it there: nothing of it stays
// listed or below "Assets" at any point.
TEST_F(Leftovers, ADeletedEntryLeavesTheLibraryInOneStep)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("mesh")}, {TEXT("Crate.uexp"), TEXT("bulk")}});
	ASSERT_TRUE(Crate.IsValid());
	const FString Folder = Crate->EntryFolder;
	FFaultInjectingPlatformFile Faults;
	// The deletion of the moved folder fails part-way: the entry is still gone from the library, and the start
	// finishes what is left.
	Faults.FailNth(EFileFault::Delete, 1, true);
	EXPECT_TRUE(FZellvaneManager::Get().DeleteEntry(*Crate));
	Faults.ClearFaults();
	EXPECT_FALSE(FPaths::DirectoryExists(Folder));
	FZellvaneManager::Get().RefreshLibrary();
	EXPECT_FALSE(FZellvaneManager::Get().FindEntryById(Crate->Id).IsValid());
	const FString Removal = FPaths::Combine(LibraryDir, ZellvaneRecovery::RemovalFolderName);
	EXPECT_TRUE(FPaths::DirectoryExists(Removal));
	Restart();
	EXPECT_FALSE(FPaths::DirectoryExists(Removal));
	EXPECT_FALSE(FZellvaneManager::Get().FindEntryById(Crate->Id).IsValid());
}

// An entry folder that cannot leave the library in one rename is not deleted at all: a file named as the removal
// folder lies in the root, or the folder the entry lies in may not be changed. A delete in place, cut short, would
// leave half an entry listed again.
TEST_F(Leftovers, ADeleteThatCannotMoveTheFolderAsideDeletesNothing)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	const FString Removal = FPaths::Combine(LibraryDir, ZellvaneRecovery::RemovalFolderName);
	for (const bool bRemovalIsAFile : {true, false})
	{
		FZellvaneEntry Made = MakeEntry(bRemovalIsAFile ? TEXT("Crate") : TEXT("Chair"), bRemovalIsAFile ? 1 : 2,
			{{TEXT("Mesh.uasset"), TEXT("mesh")}, {TEXT("Mesh.uexp"), TEXT("bulk")}});
		Made.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Made.Id);
		WriteText(FPaths::Combine(LibraryDir, Made.ThumbnailFile), TEXT("picture"));
		WriteEntry(Made, {{TEXT("Mesh.uasset"), TEXT("mesh")}, {TEXT("Mesh.uexp"), TEXT("bulk")}});
		FZellvaneManager::Get().RefreshLibrary();
		const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(Made.Id);
		ASSERT_TRUE(Entry.IsValid());
		const FString Category = FPaths::GetPath(Entry->EntryFolder);
		if (bRemovalIsAFile)
		{
			WriteText(Removal, TEXT("the user's own file"));
		}
		else
		{
			ASSERT_TRUE(PlatformFile.SetReadOnly(*Category, true));
		}

		FLogCapture Log;
		EXPECT_FALSE(FZellvaneManager::Get().DeleteEntry(*Entry)) << (bRemovalIsAFile ? "removal folder is a file" : "read-only category");
		PlatformFile.SetReadOnly(*Category, false);
		EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(Made.Id).IsValid());
		EXPECT_EQ(ReadText(FPaths::Combine(Entry->EntryFolder, TEXT("Mesh.uasset"))), TEXT("mesh"));
		EXPECT_EQ(ReadText(FPaths::Combine(Entry->EntryFolder, TEXT("Mesh.uexp"))), TEXT("bulk"));
		EXPECT_EQ(ReadText(FPaths::Combine(LibraryDir, Made.ThumbnailFile)), TEXT("picture"));
		EXPECT_TRUE(Log.Contains(TEXT("Could not delete the entry folder, so the entry was kept: ") + Entry->EntryFolder));
		EXPECT_TRUE(FZellvaneManager::Get().GetLastWarnings().ContainsByPredicate([](const FString& Warning) {
			return Warning.Contains(TEXT("could not be moved out of the library in one step"));
		}));
		Restart();
		TArray<FString> Missing;
		ASSERT_TRUE(FZellvaneManager::Get().FindEntryById(Made.Id).IsValid());
		EXPECT_EQ(FZellvaneManager::Get().VerifyEntryFiles(*FZellvaneManager::Get().FindEntryById(Made.Id), Missing), 0);
		if (bRemovalIsAFile)
		{
			EXPECT_TRUE(Log.Contains(TEXT("a file named \"_removing\" lies in the library root")));
			EXPECT_EQ(ReadText(Removal), TEXT("the user's own file"));
			IFileManager::Get().Delete(*Removal);
		}
	}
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

// Another editor that starts while this one converts leaves the conversion alone: a marker or a backup being copied
// that names a process still running is that process's. One whose process has ended is rolled back.
TEST_F(Leftovers, AConversionUnderWayInAnotherEditorIsLeftToIt)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("old mesh")}});
	const FZellvaneEntryPtr Chair = AddEntry(TEXT("Chair"), 2, {{TEXT("Chair.uasset"), TEXT("old chair")}});
	ASSERT_TRUE(Crate.IsValid() && Chair.IsValid());
	const FString Backups = FPaths::Combine(LibraryDir, TEXT("_backup_before_selfcontained"));
	FZellvaneProcessMark Ended;
	Ended.Host = FPlatformProcess::ComputerName();
	Ended.ProcessId = EndedProcessId();
	const auto Convert = [&Backups](const FZellvaneEntry& Entry, const FString& Name, const FZellvaneProcessMark& Converter) {
		const FString Folder = FPaths::Combine(Backups, Name);
		const FString File = Entry.DisplayName + TEXT(".uasset");
		IFileManager::Get().Copy(*FPaths::Combine(Folder, TEXT("entry.json")), *FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
		IFileManager::Get().Copy(*FPaths::Combine(Folder, File), *FPaths::Combine(Entry.EntryFolder, File));
		WriteText(FPaths::Combine(Folder, ZellvaneRecovery::UnfinishedConversionMarker), TEXT("the entry's files are being replaced\n") + Converter.ToText());
		WriteText(FPaths::Combine(Entry.EntryFolder, File), TEXT("rewritten"));
		return Folder;
	};
	const FString Running = Convert(*Crate, TEXT("Crate__00000001_2026-01-01T00-00-00-000Z"), FZellvaneProcessMark::Current());
	const FString Cut = Convert(*Chair, TEXT("Chair__00000002_2026-01-01T00-00-00-000Z"), Ended);
	const FString Copying = FPaths::Combine(Backups, FString(TEXT("Lamp__00000003_2026-01-01T00-00-00-000Z")) + ZellvaneRecovery::UnfinishedBackupSuffix);
	WriteText(FPaths::Combine(Copying, TEXT("Lamp.uasset")), TEXT("lamp"));
	ASSERT_TRUE(ZellvaneWorkMarker::MarkFolder(Copying));
	const FString Abandoned = FPaths::Combine(Backups, FString(TEXT("Desk__00000004_2026-01-01T00-00-00-000Z")) + ZellvaneRecovery::UnfinishedBackupSuffix);
	MarkAsAbandoned(Abandoned);

	Restart();
	EXPECT_EQ(ReadText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uasset"))), TEXT("rewritten")) << "not rolled back under the converter's feet";
	EXPECT_TRUE(Exists(FPaths::Combine(Running, ZellvaneRecovery::UnfinishedConversionMarker)));
	EXPECT_TRUE(FPaths::DirectoryExists(Copying));
	EXPECT_EQ(ReadText(FPaths::Combine(Chair->EntryFolder, TEXT("Chair.uasset"))), TEXT("old chair"));
	EXPECT_FALSE(Exists(FPaths::Combine(Cut, ZellvaneRecovery::UnfinishedConversionMarker)));
	EXPECT_FALSE(FPaths::DirectoryExists(Abandoned));
}

// A bundle import sets the folders it replaces aside under a mark that names them and the unpacked bundle. At the
// start, a mark whose process has ended and whose unpacked bundle is still there is a swap cut short: its folders go
// back to their places. One whose bundle is gone went through: its folders stay aside for the day-old sweep. A folder
// aside without a mark (a swap that finished, whose entry the user has deleted since) stays too, and so does the
// mark of an import still under way.
TEST_F(Leftovers, OnlyTheFoldersOfASwapCutShortGoBack)
{
	const FString Aside = FPaths::Combine(LibraryDir, TEXT("_import_zip_tmp"));
	const auto SetAside = [this, &Aside](const FString& Name, int32 Number) {
		FZellvaneEntry Entry = MakeEntry(Name, Number, {{Name + TEXT(".uasset"), TEXT("mesh")}});
		const FString Place = Entry.EntryFolder;
		Entry.EntryFolder = FPaths::Combine(Aside, TEXT("trash_") + MakeId(Number));
		WriteEntry(Entry, {{Name + TEXT(".uasset"), TEXT("mesh")}});
		return TPair<FString, FString>(Place, Entry.EntryFolder);
	};
	const auto Mark = [&Aside](uint32 Pid, const FString& Incoming, const TPair<FString, FString>& Folder) {
		const FString Text = FString::Printf(TEXT("{\"incoming\": \"%s\", \"aside\": [{\"place\": \"%s\", \"trash\": \"%s\"}]}"), *Incoming, *Folder.Key,
			*FPaths::GetCleanFilename(Folder.Value));
		const FString Path = FPaths::Combine(Aside, ZellvaneWorkMarker::MarkedName(TEXT("swap_") + MakeId(Pid % 1000 + 50), TEXT(".json"), FPlatformProcess::ComputerName(), Pid, 0));
		WriteText(Path, Text);
		return Path;
	};
	const FString Unpacked = FPaths::Combine(Aside, TEXT("0123456789ABCDEF0123456789ABCDEF"));
	WriteText(FPaths::Combine(Unpacked, TEXT("Crate__00000001"), TEXT("entry.json")), TEXT("{}"));
	const TPair<FString, FString> Crate = SetAside(TEXT("Crate"), 1);
	const FString CutShort = Mark(EndedProcessId(), FPaths::Combine(Unpacked, TEXT("Crate__00000001")), Crate);
	const FZellvaneEntryPtr Chair = AddEntry(TEXT("Chair"), 3, {{TEXT("Chair.uasset"), TEXT("new chair")}});
	ASSERT_TRUE(Chair.IsValid());
	const TPair<FString, FString> OldChair = SetAside(TEXT("Chair"), 3);
	const FString WentThrough = Mark(EndedProcessId(), FPaths::Combine(Aside, TEXT("FEDCBA9876543210FEDCBA9876543210")), OldChair);
	const TPair<FString, FString> Deleted = SetAside(TEXT("Lamp"), 4);
	const TPair<FString, FString> Running = SetAside(TEXT("Table"), 5);
	const FString UnderWay = Mark((uint32)getpid(), Unpacked, Running);

	FLogCapture Log;
	Restart();
	const FZellvaneEntryPtr Back = FZellvaneManager::Get().FindEntryById(MakeEntry(TEXT("Crate"), 1).Id);
	ASSERT_TRUE(Back.IsValid());
	EXPECT_EQ(Back->EntryFolder, Crate.Key);
	EXPECT_EQ(ReadText(FPaths::Combine(Back->EntryFolder, TEXT("Crate.uasset"))), TEXT("mesh"));
	EXPECT_FALSE(FPaths::DirectoryExists(Crate.Value));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[recover] put back the entry folder that an interrupted bundle import had set aside: %s -> %s"), *Crate.Value, *Crate.Key)));
	EXPECT_FALSE(Exists(CutShort));
	EXPECT_EQ(ReadText(FPaths::Combine(Chair->EntryFolder, TEXT("Chair.uasset"))), TEXT("new chair"));
	EXPECT_TRUE(FPaths::DirectoryExists(OldChair.Value));
	EXPECT_FALSE(Exists(WentThrough));
	EXPECT_TRUE(FPaths::DirectoryExists(Deleted.Value));
	EXPECT_FALSE(FPaths::DirectoryExists(Deleted.Key));
	EXPECT_TRUE(FPaths::DirectoryExists(Running.Value));
	EXPECT_TRUE(Exists(UnderWay));
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 2);
}

// A folder of the user's own files registered as a library: starting on it, scanning, refreshing and switching
// libraries back and forth change none of its files, whatever their names look like.
TEST_F(Leftovers, AFolderOfTheUsersOwnFilesIsLeftAsItIs)
{
	const FString Documents = FPaths::Combine(RootDir, TEXT("Documents"));
	const TArray<FString> Files = {
		TEXT("Thesis__Final001/thesis.docx"),
		TEXT("Holiday__20240101/beach.jpg"),
		TEXT("notes.txt"),
		TEXT("Assets/Holiday__20240101/beach.jpg"),
		TEXT("Assets/Thesis__Final001/thesis.docx"),
		TEXT("Assets/Thesis__Final001/figures/plot.png"),
		TEXT("Assets/Photos/2024/IMG_0001.jpg"),
		TEXT("Thumbnails/cover.png"),
		TEXT("_import_zip_tmp/ABCDEF0123456789ABCDEF0123456789/draft.txt"),
		TEXT("_save_backups/12345678_ABCDEF01/old.txt"),
		TEXT("_removing/readme.txt"),
	};
	for (const FString& File : Files)
	{
		WriteText(FPaths::Combine(Documents, File), TEXT("the user's ") + File);
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	ASSERT_FALSE(Manager.AddLibrary(TEXT("Documents"), Documents).IsEmpty());
	ASSERT_TRUE(Manager.SetActiveLibrary(TEXT("Documents")));
	Restart();
	FZellvaneManager::Get().RefreshLibrary();
	ZellvaneCommands::HandleVerifyLibrary();
	ASSERT_TRUE(FZellvaneManager::Get().SetActiveLibrary(TEXT("Test")));
	ASSERT_TRUE(FZellvaneManager::Get().SetActiveLibrary(TEXT("Documents")));
	FZellvaneManager::Get().RefreshLibrary();
	Restart();
	for (const FString& File : Files)
	{
		EXPECT_EQ(ReadText(FPaths::Combine(Documents, File)), TEXT("the user's ") + File) << TCHAR_TO_UTF8(*File);
	}
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 0);
}
