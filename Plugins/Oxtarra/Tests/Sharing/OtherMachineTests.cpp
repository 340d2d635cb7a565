#include "Maintenance/MaintenanceTestLibrary.h"
#include "ZellvaneBundleSwap.h"
#include "ZellvaneCommands.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "Testing/LogCapture.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/FramePump.h"
#include "Testing/TestClock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Two editors on one library from two machines, played by this test process under two computer names. What the
// other machine left is written here under its name; its age is set through the files' times.
class OtherMachine : public FMaintenanceTest
{
protected:
	static constexpr uint32 OtherPid = 4242;

	void TearDown() override
	{
		if (FTestClock::IsFrozen())
		{
			FTestClock::Unfreeze();
		}
		FPlatformProcessTestHooks::SetComputerName(FString());
		FMaintenanceTest::TearDown();
	}

	void StartAs(const TCHAR* Machine)
	{
		FPlatformProcessTestHooks::SetComputerName(Machine);
		FZellvaneManagerTestAccess::Restart(DefaultSettings());
	}

	static FZellvaneProcessMark Of(const TCHAR* Machine)
	{
		FZellvaneProcessMark Mark;
		Mark.Host = Machine;
		Mark.ProcessId = OtherPid;
		Mark.StartTime = 133000000000000000ull;
		return Mark;
	}

	FString BusyMark(const FZellvaneProcessMark& Mark) const { return FPaths::Combine(LibraryDir, TEXT("_library.busy"), Mark.ToName()); }

	static void SetBack(const FString& File, double Minutes)
	{
		ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*File, IFileManager::Get().GetTimeStamp(*File) - FTimespan::FromMinutes(Minutes))) << TCHAR_TO_UTF8(*File);
	}

	// Every file and folder at and below Folder, as if nothing had written there for that long.
	static void SetBackAll(const FString& Folder, double Minutes)
	{
		TArray<FString> Paths = {Folder};
		IFileManager::Get().IterateDirectoryRecursively(*Folder, [&Paths](const TCHAR* Path, bool) {
			Paths.Add(Path);
			return true;
		});
		for (const FString& Path : Paths)
		{
			SetBack(Path, Minutes);
		}
	}

	// The entry's record, its replaced file and the update's mark kept in a backup marked by Worker, and the entry's
	// new file written over the old one: an update cut off half way.
	FString UpdateHalfWay(const FZellvaneEntry& Entry, const FZellvaneProcessMark& Worker, const FString& File, const FString& NewText)
	{
		const FString Backup = FPaths::Combine(LibraryDir, TEXT("_save_backups"), Entry.Id.Left(8) + TEXT("_AAAAAAAA"));
		IFileManager::Get().Copy(*FPaths::Combine(Backup, TEXT("entry.json")), *FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
		EXPECT_TRUE(ZellvaneRecovery::MarkUpdateUnfinished(Backup, {}));
		WriteText(FPaths::Combine(Backup, ZellvaneWorkMarker::MarkerName(Worker)), TEXT("marker"));
		IFileManager::Get().Copy(*FPaths::Combine(Backup, File), *FPaths::Combine(Entry.EntryFolder, File));
		WriteText(FPaths::Combine(Entry.EntryFolder, File), NewText);
		return Backup;
	}
};

// Computers named "李四" and "张三" (or "设计-PC" and "开发-PC") are two machines: an editor that starts on the one
// leaves alone what a save on the other is writing, whose process it cannot ask about, even where that process's id
// is free here.
TEST_F(OtherMachine, MachinesWhoseNamesDifferOnlyInNonLatinLettersKeepTheirWorkApart)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("mesh")}, {TEXT("Crate.uexp"), TEXT("old bulk")}});
	ASSERT_TRUE(Crate.IsValid());
	for (const TPair<const TCHAR*, const TCHAR*>& Machines : {TPair<const TCHAR*, const TCHAR*>(TEXT("李四"), TEXT("张三")), {TEXT("设计-PC"), TEXT("开发-PC")}})
	{
		// A process id no process of this machine has: were the marks taken for this machine's, they would go.
		const FZellvaneProcessMark Saving = Of(Machines.Key);
		const FString NewEntry = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Lamp__0000000A"));
		WriteText(FPaths::Combine(NewEntry, TEXT("Lamp.uasset")), TEXT("lamp"));
		WriteText(FPaths::Combine(NewEntry, ZellvaneWorkMarker::MarkerName(Saving)), TEXT("marker"));
		const FString Record = ZellvaneWorkMarker::MarkedName(FPaths::Combine(Crate->EntryFolder, TEXT("entry.json")), TEXT(".tmp"), Saving);
		WriteText(Record, TEXT("{\"half\": "));
		const FString Backup = UpdateHalfWay(*Crate, Saving, TEXT("Crate.uexp"), TEXT("new bulk, longer"));

		FLogCapture Log;
		StartAs(Machines.Value);
		EXPECT_EQ(ReadText(FPaths::Combine(NewEntry, TEXT("Lamp.uasset"))), TEXT("lamp")) << TCHAR_TO_UTF8(Machines.Key);
		EXPECT_TRUE(FPaths::FileExists(Record)) << TCHAR_TO_UTF8(Machines.Key);
		EXPECT_TRUE(FPaths::DirectoryExists(Backup)) << TCHAR_TO_UTF8(Machines.Key);
		EXPECT_EQ(ReadText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uexp"))), TEXT("new bulk, longer")) << "the update is left to its machine";
		EXPECT_FALSE(Log.Contains(TEXT("[recover] removed")));
		EXPECT_FALSE(Log.Contains(TEXT("was rolled back")));

		// Back to where it was, for the next pair.
		IFileManager::Get().Move(*FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uexp")), *FPaths::Combine(Backup, TEXT("Crate.uexp")));
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(LibraryDir, TEXT("_save_backups")), false, true);
		IFileManager::Get().DeleteDirectory(*NewEntry, false, true);
		IFileManager::Get().Delete(*Record);
	}
}

// Another machine's update, new entry, unpacked bundle and temporary file are left alone while anything of its
// process in the library is fresh; meanwhile the check and the pack say that the entry is being changed there. Once
// nothing of it has been written for the stale limit, the next start settles all of it as this machine settles its
// own work cut short, with a Warning naming the machine.
TEST_F(OtherMachine, AnotherMachinesWorkIsLeftWhileFreshAndSettledOnceStale)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("mesh")}, {TEXT("Crate.uexp"), TEXT("old bulk")}});
	const FZellvaneEntryPtr Chair = AddEntry(TEXT("Chair"), 2, {{TEXT("Chair.uasset"), TEXT("chair")}});
	ASSERT_TRUE(Crate.IsValid() && Chair.IsValid());
	const FZellvaneProcessMark Li = Of(TEXT("李四"));
	WriteText(BusyMark(Li), Li.ToText() + TEXT("since=2026-01-02T03:04:05Z\n"));
	const FString Backup = UpdateHalfWay(*Crate, Li, TEXT("Crate.uexp"), TEXT("new bulk, longer"));
	const FString NewEntry = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Lamp__0000000A"));
	WriteText(FPaths::Combine(NewEntry, TEXT("Lamp.uasset")), TEXT("lamp"));
	WriteText(FPaths::Combine(NewEntry, ZellvaneWorkMarker::MarkerName(Li)), TEXT("marker"));
	const FString Unpacked = FPaths::Combine(LibraryDir, TEXT("_import_zip_tmp"), TEXT("11111111111111111111111111111111"));
	WriteText(FPaths::Combine(Unpacked, TEXT("Crate"), TEXT("Crate.uasset")), TEXT("unpacked"));
	WriteText(FPaths::Combine(Unpacked, ZellvaneWorkMarker::MarkerName(Li)), TEXT("marker"));
	const FString Temporary = ZellvaneWorkMarker::MarkedName(FPaths::Combine(Chair->EntryFolder, TEXT("entry.json")), TEXT(".tmp"), Li);
	WriteText(Temporary, TEXT("{\"half\": "));
	const TArray<FString> Marked = {FPaths::Combine(Backup, ZellvaneWorkMarker::MarkerName(Li)), FPaths::Combine(NewEntry, ZellvaneWorkMarker::MarkerName(Li)),
		FPaths::Combine(Unpacked, ZellvaneWorkMarker::MarkerName(Li)), Temporary};
	const auto Untouched = [&]() {
		EXPECT_TRUE(FPaths::DirectoryExists(Backup));
		EXPECT_EQ(ReadText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uexp"))), TEXT("new bulk, longer"));
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(NewEntry, TEXT("Lamp.uasset"))));
		EXPECT_TRUE(FPaths::DirectoryExists(Unpacked));
		EXPECT_TRUE(FPaths::FileExists(Temporary));
	};

	// Fresh, and then with only its save's mark fresh: that machine is at work.
	for (const bool bMarksOld : {false, true})
	{
		if (bMarksOld)
		{
			for (const FString& File : Marked)
			{
				SetBack(File, 11.0);
			}
		}
		FLogCapture Log;
		StartAs(TEXT("张三"));
		Untouched();
		EXPECT_TRUE(Log.Contains(TEXT("[recover] the backup of an update still under way on another machine (process 4242 on 李四) is left to it: ") + Backup));
		Log.Clear();
		ZellvaneCommands::HandleVerifyLibrary();
		EXPECT_TRUE(Log.Contains(TEXT("  BEING CHANGED  \"Crate\": it is being changed on another machine, 李四 (process 4242): an update of it is under way there")))
			<< bMarksOld;
		EXPECT_FALSE(Log.Contains(TEXT("ALL COMPLETE")));
		FString Error;
		const FString Zip = FPaths::Combine(RootDir, TEXT("Crate.zip"));
		EXPECT_FALSE(Manager.ExportEntryToZip(*Manager.FindEntryById(Crate->Id), Zip, Error));
		EXPECT_EQ(Error, TEXT("\"Crate\" was not packed: it is being changed on another machine, 李四 (process 4242): an update of it is under way there. ")
						 TEXT("Pack it once that has ended."));
		EXPECT_FALSE(FPaths::FileExists(Zip));
		EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Crate->EntryFolder, TEXT("thumbnail.png")))) << "nothing is written into the entry";
	}

	// Nothing of its process written for eleven minutes but a file inside each of its folders (a big copy over a slow
	// share): that machine is at work.
	SetBackAll(LibraryDir, 11.0);
	for (const FString& Writing :
		{FPaths::Combine(Backup, TEXT("Crate.uexp")), FPaths::Combine(NewEntry, TEXT("Lamp.uasset")), FPaths::Combine(Unpacked, TEXT("Crate"), TEXT("Crate.uasset")), Temporary})
	{
		WriteText(Writing, ReadText(Writing));
	}
	StartAs(TEXT("张三"));
	Untouched();

	// Nothing of it written for eleven minutes: any machine settles it.
	SetBackAll(LibraryDir, 11.0);
	FLogCapture Log;
	StartAs(TEXT("张三"));
	EXPECT_FALSE(FPaths::DirectoryExists(Backup));
	EXPECT_EQ(ReadText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uexp"))), TEXT("old bulk"));
	EXPECT_FALSE(FPaths::DirectoryExists(NewEntry));
	EXPECT_FALSE(FPaths::DirectoryExists(Unpacked));
	EXPECT_FALSE(FPaths::FileExists(Temporary));
	EXPECT_FALSE(FPaths::FileExists(BusyMark(Li)));
	EXPECT_TRUE(Log.Contains(TEXT("[recover] an interrupted update of \"Crate\" was rolled back: 1 replaced file(s) put back from ")));
	for (const FString& What : {TEXT("an update whose backup is ") + Backup, TEXT("the new entry folder ") + NewEntry, TEXT("a bundle import unpacked into ") + Unpacked,
			 TEXT("the temporary file ") + Temporary})
	{
		EXPECT_TRUE(Log.Contains(TEXT("[recover] another machine stopped working on ") + What + TEXT(" (process 4242 on 李四): nothing of it was written for 11 minutes")))
			<< TCHAR_TO_UTF8(*What);
	}
	Log.Clear();
	ZellvaneCommands::HandleVerifyLibrary();
	EXPECT_TRUE(Log.Contains(TEXT("ALL COMPLETE")));
	EXPECT_TRUE(ZellvaneRecovery::FindUpdatesElsewhere(LibraryDir).IsEmpty());
}

// A save's mark that cannot be read (being written, or held open by its writer) and whose name says nothing of whose
// it is holds a reorganisation off while its file is young; once it has not been written for the stale limit, it goes.
TEST_F(OtherMachine, AMarkThatCannotBeReadHoldsOffWhileItIsYoung)
{
	StartAs(TEXT("张三"));
	const FZellvaneProcessMark Li = Of(TEXT("李四"));
	for (const FString& Mark : {BusyMark(Li), FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("a name of no one"))})
	{
		WriteText(Mark, TEXT("host=李"));
		FString Error;
		EXPECT_FALSE(FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error).IsValid()) << TCHAR_TO_UTF8(*Mark);
		EXPECT_TRUE(Error.StartsWith(TEXT("Another editor is saving into this library"))) << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(FPaths::FileExists(Mark));

		SetBack(Mark, 11.0);
		FLogCapture Log;
		EXPECT_TRUE(FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error).IsValid()) << TCHAR_TO_UTF8(*Error);
		EXPECT_FALSE(FPaths::FileExists(Mark));
		EXPECT_TRUE(Log.Contains(TEXT("[lock] removed"))) << TCHAR_TO_UTF8(*Mark);
	}
}

// A machine whose clock runs ahead stamps its files in the file system's future. Such a file counts as written when
// this editor first saw it, and is judged by the stale limit from then: its work is settled ten minutes later, not
// only once the file system's clock has caught up with it.
TEST_F(OtherMachine, AFileStampedInTheFutureAgesFromWhenItWasFirstSeen)
{
	const FZellvaneEntryPtr Crate = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("mesh")}, {TEXT("Crate.uexp"), TEXT("old bulk")}});
	ASSERT_TRUE(Crate.IsValid());
	const FZellvaneProcessMark Li = Of(TEXT("李四"));
	WriteText(BusyMark(Li), Li.ToText());
	const FString Backup = UpdateHalfWay(*Crate, Li, TEXT("Crate.uexp"), TEXT("new bulk, longer"));
	for (const FString& File : {BusyMark(Li), FPaths::Combine(Backup, ZellvaneWorkMarker::MarkerName(Li))})
	{
		SetBack(File, -24 * 60.0);
	}
	FTestClock::Freeze();
	StartAs(TEXT("张三"));
	EXPECT_TRUE(FPaths::DirectoryExists(Backup));
	FString Error;
	EXPECT_FALSE(FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error).IsValid());

	FTestClock::Advance(9 * 60.0);
	StartAs(TEXT("张三"));
	EXPECT_TRUE(FPaths::DirectoryExists(Backup));

	FTestClock::Advance(2 * 60.0);
	FLogCapture Log;
	StartAs(TEXT("张三"));
	EXPECT_FALSE(FPaths::DirectoryExists(Backup));
	EXPECT_EQ(ReadText(FPaths::Combine(Crate->EntryFolder, TEXT("Crate.uexp"))), TEXT("old bulk"));
	EXPECT_TRUE(Log.Contains(TEXT("[lock] removed the mark of a save of another machine that has not refreshed it for 11 minutes (process 4242 on 李四")));
}

// What lies in "_library.busy" besides live marks: the mark of a machine that stopped refreshing it, and the probes of
// the file system's clock that a look at a mark writes beside it, left there by a kill. A look (whether an entry is
// being saved elsewhere) removes none of them; a start removes each whose writer is no longer at work, and nothing else.
TEST_F(OtherMachine, LeftoversAmongTheMarksGoOnlyAtAStartAndOnlyOnceTheirWriterIsGone)
{
	uint32 Ended = 0;
	FProcHandle Done = FPlatformProcess::CreateProc(TEXT("/bin/true"), TEXT(""), false, true, true, &Ended, 0, nullptr, nullptr);
	FPlatformProcess::WaitForProc(Done);
	FPlatformProcess::CloseProc(Done);
	StartAs(TEXT("张三"));
	const FZellvaneProcessMark Li = Of(TEXT("李四"));
	const FString Busy = FPaths::Combine(LibraryDir, TEXT("_library.busy"));
	const FString Probe = FPaths::Combine(Busy, TEXT("__zellvane_write_probe_clock"));
	struct FLeftover
	{
		const char* What;
		FString File;
		bool bGoes;
	};
	const FLeftover Leftovers[] = {
		{"a mark another machine stopped refreshing", BusyMark(Li), true},
		{"a probe of an ended process of this machine", ZellvaneWorkMarker::MarkedName(Probe, TEXT(".tmp"), TEXT("张三"), Ended, 0), true},
		{"a probe of that other machine", ZellvaneWorkMarker::MarkedName(Probe, TEXT(".tmp"), Li), true},
		{"a probe of a machine at work", ZellvaneWorkMarker::MarkedName(Probe, TEXT(".tmp"), Of(TEXT("王五"))), false},
	};
	WriteText(BusyMark(Li), Li.ToText() + TEXT("since=2026-01-02T03:04:05Z\n"));
	for (const FLeftover& Leftover : Leftovers)
	{
		if (Leftover.File != BusyMark(Li))
		{
			WriteText(Leftover.File, FString());
		}
		if (Leftover.bGoes)
		{
			SetBack(Leftover.File, 11.0);
		}
	}

	FString Message;
	EXPECT_FALSE(FZellvaneLibraryLock::IsEntrySavedByAnother(LibraryDir, FPaths::Combine(AssetsDir(), TEXT("Props")), TEXT("0000000A"), Message)) << TCHAR_TO_UTF8(*Message);
	for (const FLeftover& Leftover : Leftovers)
	{
		EXPECT_TRUE(FPaths::FileExists(Leftover.File)) << Leftover.What << ": a look removes nothing";
	}
	FLogCapture Log;
	StartAs(TEXT("张三"));
	for (const FLeftover& Leftover : Leftovers)
	{
		EXPECT_EQ(FPaths::FileExists(Leftover.File), !Leftover.bGoes) << Leftover.What;
	}
	EXPECT_TRUE(Log.Contains(TEXT("[lock] removed a probe of the file system's clock that an editor no longer at work left")));
}

// A pipe (or another file that is not a regular one) among the marks is never opened: reading it would wait for a
// writer for ever, and the start and every reorganisation with it.
TEST_F(OtherMachine, APipeAmongTheMarksHoldsNothingUp)
{
	const FString Busy = FPaths::Combine(LibraryDir, TEXT("_library.busy"));
	const FString Pipe = FPaths::Combine(Busy, TEXT("a pipe"));
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*Busy, true));
	ASSERT_EQ(::mkfifo(TCHAR_TO_UTF8(*Pipe), 0600), 0);
	// Another machine's new entry, whose age the marks' folder takes part in.
	const FZellvaneProcessMark Li = Of(TEXT("李四"));
	ZellvaneWorkMarker::FMarker Marker;
	Marker.Process = Li;
	Marker.File = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Lamp__0000000A"), ZellvaneWorkMarker::MarkerName(Li));
	WriteText(Marker.File, TEXT("marker"));

	FEventRef Finished;
	TUniquePtr<FZellvaneLibraryLock> Lock;
	bool bAbandoned = true;
	std::thread Looks([&]() {
		FString Error;
		Lock = FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error);
		bAbandoned = ZellvaneWorkMarker::IsAbandoned(Marker, LibraryDir);
		Finished->Trigger();
	});
	const bool bFinished = Finished->Wait((uint32)(FTestFrames::GenerousWaitSeconds * 1000.0));
	if (!bFinished)
	{
		// Lets a reader stuck on the pipe go, so that the test ends.
		const int Writer = ::open(TCHAR_TO_UTF8(*Pipe), O_WRONLY | O_NONBLOCK);
		::close(Writer);
	}
	Looks.join();
	EXPECT_TRUE(bFinished);
	EXPECT_TRUE(Lock.IsValid());
	EXPECT_FALSE(bAbandoned);
	Lock.Reset();
	::unlink(TCHAR_TO_UTF8(*Pipe));
}

// Another machine's bundle import over an annotated entry, cut short in its swap: the entry's folder set aside under
// "_import_zip_tmp", the swap's mark beside it, no mark of its process in "_library.busy" (an older version's import,
// or one whose mark a start has since removed). While the swap is fresh every start leaves it, and the entry's folder,
// alone. Once nothing of it was written for the stale limit any start settles it by its own mark, as that machine
// would have: the entry goes back to its place with its notes, unless the bundle had taken that place, and then the
// swap stands and the replaced folder stays aside for the day.
TEST_F(OtherMachine, AnotherMachinesBundleSwapCutShortIsSettledOnceStale)
{
	struct FCase
	{
		const TCHAR* Name;
		bool bUnpackedThere;
		bool bBundleInPlace;
	};
	const FCase Cases[] = {
		{TEXT("Crate"), true, false},
		{TEXT("Barrel"), false, false},
		{TEXT("Lamp"), false, true},
	};
	const FZellvaneProcessMark Li = Of(TEXT("李四"));
	const FString Staging = FPaths::Combine(LibraryDir, TEXT("_import_zip_tmp"));
	TArray<FString> Places;
	TArray<FString> Trashes;
	TArray<FString> Marks;
	int32 Number = 0;
	for (const FCase& Case : Cases)
	{
		FZellvaneEntry Entry = MakeEntry(Case.Name, ++Number, {{FString(Case.Name) + TEXT(".uasset"), TEXT("mesh")}});
		Entry.Description = TEXT("oiled oak, keep dry");
		WriteEntry(Entry, {{FString(Case.Name) + TEXT(".uasset"), TEXT("mesh")}});
		const FString Guid = FString::Printf(TEXT("%032d"), Number);
		const FString Trash = FPaths::Combine(Staging, TEXT("trash_") + Guid);
		ASSERT_TRUE(IFileManager::Get().Move(*Trash, *Entry.EntryFolder));
		const FString Unpacked = FPaths::Combine(Staging, Guid, FPaths::GetCleanFilename(Entry.EntryFolder));
		FZellvaneEntry Bundle = Entry;
		Bundle.Description = TEXT("from the bundle");
		Bundle.EntryFolder = Case.bBundleInPlace ? Entry.EntryFolder : Unpacked;
		if (Case.bUnpackedThere || Case.bBundleInPlace)
		{
			WriteEntry(Bundle, {{FString(Case.Name) + TEXT(".uasset"), TEXT("new mesh")}});
		}
		if (Case.bUnpackedThere)
		{
			WriteText(FPaths::Combine(Staging, Guid, ZellvaneWorkMarker::MarkerName(Li)), TEXT("marker"));
		}
		const FString Mark = FPaths::Combine(Staging, ZellvaneWorkMarker::MarkedName(TEXT("swap_") + Guid, TEXT(".json"), Li));
		WriteText(Mark, FString::Printf(TEXT("{\"incoming\": \"%s\", \"target\": \"%s\", \"aside\": [{\"place\": \"%s\", \"trash\": \"trash_%s\"}]}"), *Unpacked,
							  *Entry.EntryFolder, *Entry.EntryFolder, *Guid));
		Places.Add(Entry.EntryFolder);
		Trashes.Add(Trash);
		Marks.Add(Mark);
	}

	StartAs(TEXT("张三"));
	for (int32 Index = 0; Index < UE_ARRAY_COUNT(Cases); ++Index)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Cases[Index].Name));
		EXPECT_TRUE(FPaths::FileExists(Marks[Index]));
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Trashes[Index], TEXT("entry.json"))));
	}
	EXPECT_TRUE(FPaths::DirectoryExists(FPaths::Combine(Staging, FString::Printf(TEXT("%032d"), 1)))) << "a fresh unpack is left to its machine";

	SetBackAll(LibraryDir, 11.0);
	FLogCapture Log;
	StartAs(TEXT("张三"));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	for (int32 Index = 0; Index < UE_ARRAY_COUNT(Cases); ++Index)
	{
		const FCase& Case = Cases[Index];
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Name));
		EXPECT_FALSE(FPaths::FileExists(Marks[Index]));
		EXPECT_TRUE(Log.Contains(TEXT("[recover] another machine stopped working on the swap of a bundle import marked by ") + Marks[Index] + TEXT(" (process 4242 on 李四)")));
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(MakeId(Index + 1));
		ASSERT_TRUE(Listed.IsValid());
		EXPECT_EQ(Listed->EntryFolder, Places[Index]);
		EXPECT_EQ(Listed->Description, Case.bBundleInPlace ? TEXT("from the bundle") : TEXT("oiled oak, keep dry"));
		EXPECT_EQ(FPaths::DirectoryExists(Trashes[Index]), Case.bBundleInPlace) << "a replaced folder stays aside for the day";
	}
	EXPECT_FALSE(FPaths::DirectoryExists(FPaths::Combine(Staging, FString::Printf(TEXT("%032d"), 1))));
}
