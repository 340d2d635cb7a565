#include "Browser/OtherEditorProcess.h"
#include "Bundles/BundleTestSupport.h"
#include "Maintenance/MaintenanceTestLibrary.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneEntryClaim.h"
#include "ZellvaneRecordLock.h"
#include "ZipTestSupport.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/TestClock.h"

#include <atomic>
#include <chrono>
#include <thread>

// Two editors write one entry's record at once. The other editor is this test program started a second time
// (OtherEditorWritesARecord below), held between its last look at the record and the rename of its own, as an editor
// that the system stops there for a moment is.
namespace
{
	FString HeldSignalOf(const FString& Result) { return Result + TEXT(".held"); }
	FString ReleaseSignalOf(const FString& Result) { return Result + TEXT(".release"); }

	const TCHAR* const OthersNote = TEXT("noted in the other editor");
	const TCHAR* const MyNote = TEXT("noted here");
	const TCHAR* const OthersUse = TEXT("2026-12-18T01:02:03.000Z");
	const TCHAR* const MyUse = TEXT("2026-12-18T04:05:06.000Z");

	// A user's notes edit, or a record write the editor makes by itself (the time of last use).
	void ChangeForWrite(FZellvaneEntry& Entry, bool bAutomatic, bool bMine)
	{
		if (bAutomatic)
		{
			Entry.LastUsedUtc = bMine ? MyUse : OthersUse;
		}
		else
		{
			Entry.Description = bMine ? MyNote : OthersNote;
		}
	}

	FZellvaneManager::ERecordWrite KindOf(bool bAutomatic)
	{
		return bAutomatic ? FZellvaneManager::ERecordWrite::Automatic : FZellvaneManager::ERecordWrite::UserEdit;
	}

	// The other process's side of a hand-over by files: until Done, or a generous cap has passed.
	bool WaitForTheOtherProcess(TFunctionRef<bool()> Done)
	{
		const auto Cap = std::chrono::steady_clock::now() + std::chrono::seconds((int64)FTestFrames::GenerousWaitSeconds);
		while (!Done())
		{
			if (std::chrono::steady_clock::now() > Cap)
			{
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return true;
	}
}

// The other editor: runs only when started by the test below, which names the library, the entry, the machine and
// the write ("note": the user's notes edit; "automatic": a record write the editor makes by itself).
class OtherEditorWritesARecord : public FMaintenanceTest
{
protected:
	void SetUp() override
	{
		FMaintenanceTest::SetUp();
		Library = OtherEditorProcess::TakeUpLibrary();
		if (Library.IsEmpty())
		{
			GTEST_SKIP() << "started by the record lock tests only";
		}
		WriteText(SettingsFile(), OtherEditorProcess::QuietSettingsOn(Library));
		FZellvaneManagerTestAccess::Restart(DefaultSettings());
	}

	FString Library;
};

TEST_F(OtherEditorWritesARecord, HeldBetweenItsLookAndItsRename)
{
	const FString Result = OtherEditorProcess::Variable(OtherEditorProcess::ResultVariable);
	const bool bAutomatic = OtherEditorProcess::Variable(OtherEditorProcess::OperationVariable) == TEXT("automatic");
	const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(OtherEditorProcess::Variable(OtherEditorProcess::EntryVariable));
	ASSERT_TRUE(Entry.IsValid());
	ChangeForWrite(*Entry, bAutomatic, false);
	bool bWritten = false;
	{
		// The rename of the record's temporary file over "entry.json" waits until the test lets it go.
		FFaultInjectingPlatformFile Held;
		Held.HoldNthOn(EFileFault::Move, 1, TEXT("entry.json.oxtarra@"));
		std::atomic<bool> bEnded{false};
		std::thread Signal([&Held, &Result, &bEnded]() {
			WaitForTheOtherProcess([&]() { return Held.IsHolding() || bEnded; });
			if (Held.IsHolding())
			{
				FFileHelper::SaveStringToFile(TEXT("held"), *HeldSignalOf(Result));
				WaitForTheOtherProcess([&Result]() { return FPaths::FileExists(ReleaseSignalOf(Result)); });
			}
			Held.ReleaseHeld();
		});
		bWritten = FZellvaneManager::Get().SaveEntryMetadata(*Entry, KindOf(bAutomatic));
		bEnded = true;
		Signal.join();
	}
	WriteText(Result, bWritten ? TEXT("written") : TEXT("not written"));
}

class RecordLock : public FMaintenanceTest
{
protected:
	static constexpr uint32 OtherPid = 4242;

	void TearDown() override
	{
		FPlatformProcessTestHooks::SetComputerName(FString());
		FMaintenanceTest::TearDown();
	}

	static FString LockOf(const FZellvaneEntry& Entry) { return FPaths::Combine(Entry.EntryFolder, FZellvaneRecordLock::FileName); }

	static FZellvaneEntry OnDisk(const FZellvaneEntry& Entry)
	{
		FZellvaneEntry Read;
		EXPECT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")), Read));
		return Read;
	}

	// A lock's text as a writer of that process writes it.
	static FString LockTextOf(const FString& Host)
	{
		FZellvaneProcessMark Mark;
		Mark.Host = Host;
		Mark.ProcessId = OtherPid;
		Mark.StartTime = 133000000000000000ull;
		return Mark.ToText() + TEXT("since=2026-12-18T03:00:00Z\nlock=0123456789ABCDEF0123456789ABCDEF\n");
	}

	static void SetBack(const FString& File, double Minutes)
	{
		ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*File, IFileManager::Get().GetTimeStamp(*File) - FTimespan::FromMinutes(Minutes))) << TCHAR_TO_UTF8(*File);
	}
};

// One editor writes a record (an automatic write, or the user's notes edit) and is held between its last look at the
// record and its rename; this editor writes the same record meanwhile. Its write once passed its own look and said ok,
// and the other's rename then went over it, built on the record from before (the soak: a note gone, nobody told). Now
// the held writer has the record's lock: this editor's automatic write gives way, and its edit, after a brief wait, is
// refused and said; once the other has renamed and this editor has read the entry again, its next save of the edit
// keeps both. Another editor of this machine and one of another machine alike. The other editor's note is refused
// sooner, by its claim of the entry in its mark.
TEST_F(RecordLock, AWriterHeldBetweenItsLookAndItsRenameKeepsTheOtherEditorsWriteOff)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	struct FCase
	{
		const TCHAR* Other;
		bool bMineAutomatic;
	};
	const FCase Cases[] = {{TEXT("automatic"), false}, {TEXT("note"), true}, {TEXT("note"), false}};
	int32 Run = 0;
	for (const TCHAR* Host : {TEXT(""), TEXT("张三")})
	{
		for (const FCase& Case : Cases)
		{
			++Run;
			const bool bOtherAutomatic = FString(Case.Other) == TEXT("automatic");
			SCOPED_TRACE(TCHAR_TO_UTF8(*FString::Printf(TEXT("%s: the other editor's %s, this editor's %s"), *Host ? TEXT("another machine") : TEXT("this machine"),
				Case.Other, Case.bMineAutomatic ? TEXT("automatic write") : TEXT("note"))));
			const FZellvaneEntryPtr Crate = AddEntry(FString::Printf(TEXT("Crate%d"), Run), Run, {{TEXT("Crate.uasset"), TEXT("mesh")}});
			ASSERT_TRUE(Crate.IsValid());
			const FString Result = FPaths::Combine(RootDir, FString::Printf(TEXT("other-write-%d.txt"), Run));
			FProcHandle Other = OtherEditorProcess::Start(LibraryDir, Case.Other, Result, Crate->Id, Host, TEXT("OtherEditorWritesARecord.*"));
			ASSERT_TRUE(Other.IsValid());
			ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return FPaths::FileExists(HeldSignalOf(Result)) || !FPlatformProcess::IsProcRunning(Other); },
				FTestFrames::GenerousWaitSeconds, 0.01));
			ASSERT_TRUE(FPaths::FileExists(HeldSignalOf(Result))) << "the other editor did not get to its rename";

			FLogCapture Log;
			ChangeForWrite(*Crate, Case.bMineAutomatic, true);
			EXPECT_FALSE(Manager.SaveEntryMetadata(*Crate, KindOf(Case.bMineAutomatic))) << "written while the other editor had the record in hand";
			// The other editor's note claims the entry, named in its mark, before its look: this editor's write meets that
			// first. An automatic write names nothing, and only the record's lock is in the way.
			const FString InHand = bOtherAutomatic
				? FString::Printf(TEXT("another writer has the record of \"%s\" in hand: another writer holds the lock of its record: process "), *Crate->DisplayName)
				: FString(TEXT("Another editor is saving into this entry's folder (process "));
			EXPECT_TRUE(Log.Contains(InHand)) << TCHAR_TO_UTF8(*FString::Join(Manager.GetLastWarnings(), TEXT("\n")));
			EXPECT_EQ(Crate->bHoldsRefusedEdit, !Case.bMineAutomatic);

			WriteText(ReleaseSignalOf(Result), TEXT("go"));
			EXPECT_TRUE(FTestFrames::PumpUntil([&Other]() { return !FPlatformProcess::IsProcRunning(Other); }, FTestFrames::GenerousWaitSeconds, 0.01));
			int32 Code = -1;
			EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Other, &Code) && Code == 0) << "ended with " << Code;
			FPlatformProcess::CloseProc(Other);
			EXPECT_EQ(ReadText(Result), TEXT("written"));
			EXPECT_FALSE(FPaths::FileExists(LockOf(*Crate))) << "the other editor let its lock go";
			const FZellvaneEntry Written = OnDisk(*Crate);
			EXPECT_EQ(bOtherAutomatic ? Written.LastUsedUtc : Written.Description, bOtherAutomatic ? OthersUse : OthersNote) << "the other editor's write";
			if (Case.bMineAutomatic)
			{
				continue;
			}
			// Read again, this editor's edit goes in with its next save, over the other's write.
			Manager.RefreshLibrary();
			const FZellvaneEntryPtr Again = Manager.FindEntryById(Crate->Id);
			ASSERT_TRUE(Again.IsValid());
			ChangeForWrite(*Again, false, true);
			EXPECT_TRUE(Manager.SaveEntryMetadata(*Again));
			const FZellvaneEntry Both = OnDisk(*Crate);
			EXPECT_EQ(Both.Description, MyNote);
			if (bOtherAutomatic)
			{
				EXPECT_EQ(Both.LastUsedUtc, OthersUse);
			}
			EXPECT_FALSE(FPaths::FileExists(LockOf(*Crate)));
		}
	}
}

// A lock whose holder has ended goes with the next write that meets it (of this machine: its process is gone; of
// another machine: nothing has written it for the stale limit; one that cannot be read: that old), with a line that
// says so; one that may still be held keeps the write off: the user's edit is refused after a brief wait, an
// automatic write gives way, and the lock stays.
TEST_F(RecordLock, ALockLeftBehindGoesWithTheNextWriteAndALiveOneKeepsItOff)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	struct FCase
	{
		const TCHAR* What;
		FString Text;
		double MinutesBack;
		bool bGoes;
	};
	const FCase Cases[] = {
		{TEXT("a process of this machine that ended"), LockTextOf(FPlatformProcess::ComputerName()), 0.0, true},
		{TEXT("another machine, written just now"), LockTextOf(TEXT("李四")), 0.0, false},
		{TEXT("another machine, nothing written for eleven minutes"), LockTextOf(TEXT("李四")), 11.0, true},
		{TEXT("text that names no holder, written just now"), TEXT("host="), 0.0, false},
		{TEXT("text that names no holder, eleven minutes old"), TEXT("host="), 11.0, true},
	};
	int32 Number = 0;
	for (const FCase& Case : Cases)
	{
		for (const bool bAutomatic : {false, true})
		{
			SCOPED_TRACE(TCHAR_TO_UTF8(*FString::Printf(TEXT("%s, %s"), Case.What, bAutomatic ? TEXT("automatic write") : TEXT("user's edit"))));
			++Number;
			const FZellvaneEntryPtr Crate = AddEntry(FString::Printf(TEXT("Crate%d"), Number), Number, {{TEXT("Crate.uasset"), TEXT("mesh")}});
			ASSERT_TRUE(Crate.IsValid());
			WriteText(LockOf(*Crate), Case.Text);
			if (Case.MinutesBack > 0.0)
			{
				SetBack(LockOf(*Crate), Case.MinutesBack);
			}
			FLogCapture Log;
			ChangeForWrite(*Crate, bAutomatic, true);
			EXPECT_EQ(Manager.SaveEntryMetadata(*Crate, KindOf(bAutomatic)), Case.bGoes);
			EXPECT_EQ(FPaths::FileExists(LockOf(*Crate)), !Case.bGoes);
			EXPECT_EQ(Log.Contains(TEXT("[lock] removing the lock of an entry's record ")), Case.bGoes);
			const FZellvaneEntry Written = OnDisk(*Crate);
			EXPECT_EQ(bAutomatic ? Written.LastUsedUtc : Written.Description, Case.bGoes ? (bAutomatic ? MyUse : MyNote) : TEXT(""));
		}
	}
}

// The start judges a lock by its text alone: one of a process that ended goes, another machine's fresh one stays;
// alike in an entry's folder and in one a bundle replaced and keeps aside for a day, which took along the lock of a
// writer that held it as the folder went (the soak). The pack never puts a lock into a bundle, and the lock makes no
// folder an entry or a stray.
TEST_F(RecordLock, TheStartRemovesOnlyALockLeftBehindAndThePackLeavesEveryLockOut)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Ended = AddEntry(TEXT("Crate"), 1, {{TEXT("Crate.uasset"), TEXT("mesh")}});
	// With a picture, which the pack asks for.
	FZellvaneEntry Packed = MakeEntry(TEXT("Chair"), 2, {{TEXT("Chair.uasset"), TEXT("chair")}});
	Packed.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Packed.Id);
	BundleTest::SaveBytes(BundleTest::MakeNoisePng(48), FPaths::Combine(LibraryDir, Packed.ThumbnailFile));
	WriteEntry(Packed, {{TEXT("Chair.uasset"), TEXT("chair")}});
	Manager.RefreshLibrary();
	const FZellvaneEntryPtr Live = Manager.FindEntryById(Packed.Id);
	ASSERT_TRUE(Ended.IsValid() && Live.IsValid());
	WriteText(LockOf(*Ended), LockTextOf(FPlatformProcess::ComputerName()));
	WriteText(LockOf(*Live), LockTextOf(TEXT("李四")));
	const FString Aside = FPaths::Combine(LibraryDir, TEXT("_import_zip_tmp"), TEXT("trash_0123456789ABCDEF0123456789ABCDEF"));
	const FString AsideOfLive = FPaths::Combine(LibraryDir, TEXT("_import_zip_tmp"), TEXT("trash_FEDCBA9876543210FEDCBA9876543210"));
	for (const FString& Folder : {Aside, AsideOfLive})
	{
		WriteText(FPaths::Combine(Folder, TEXT("entry.json")), ReadText(FPaths::Combine(Ended->EntryFolder, TEXT("entry.json"))));
		WriteText(FPaths::Combine(Folder, TEXT("Crate.uasset")), TEXT("mesh"));
	}
	WriteText(FPaths::Combine(Aside, FZellvaneRecordLock::FileName), LockTextOf(FPlatformProcess::ComputerName()));
	WriteText(FPaths::Combine(AsideOfLive, FZellvaneRecordLock::FileName), LockTextOf(TEXT("李四")));

	FLogCapture Log;
	FZellvaneManagerTestAccess::Restart(DefaultSettings());
	EXPECT_FALSE(FPaths::FileExists(LockOf(*Ended)));
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Aside, FZellvaneRecordLock::FileName)));
	EXPECT_EQ(ReadText(FPaths::Combine(AsideOfLive, FZellvaneRecordLock::FileName)), LockTextOf(TEXT("李四")));
	for (const FString& Folder : {Aside, AsideOfLive})
	{
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Folder, TEXT("entry.json")))) << "kept for the day-old sweep: " << TCHAR_TO_UTF8(*Folder);
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Folder, TEXT("Crate.uasset"))));
	}
	EXPECT_TRUE(Log.Contains(TEXT("[lock] removing the lock of an entry's record left by a process that is no longer running (process 4242 on ")));
	EXPECT_EQ(ReadText(LockOf(*Live)), LockTextOf(TEXT("李四")));
	EXPECT_EQ(Manager.GetEntries().Num(), 2);
	for (const FCapturedLogLine& Line : Log.Find(TEXT("[recover] left ")))
	{
		EXPECT_FALSE(Line.Message.Contains(FZellvaneRecordLock::FileName)) << "said to be left as it is: " << TCHAR_TO_UTF8(*Line.Message);
	}

	const FZellvaneEntryPtr Chair = Manager.FindEntryById(Live->Id);
	ASSERT_TRUE(Chair.IsValid());
	const FString Zip = FPaths::Combine(RootDir, TEXT("Chair.zip"));
	FString Error;
	ASSERT_TRUE(Manager.ExportEntryToZip(*Chair, Zip, Error)) << TCHAR_TO_UTF8(*Error);
	FString Listing;
	EXPECT_EQ(RunUnzipTest(Zip, Listing), 0) << TCHAR_TO_UTF8(*Listing);
	EXPECT_TRUE(Listing.Contains(TEXT("Chair.uasset"))) << TCHAR_TO_UTF8(*Listing);
	EXPECT_FALSE(Listing.Contains(FZellvaneRecordLock::FileName)) << TCHAR_TO_UTF8(*Listing);
	EXPECT_TRUE(FPaths::FileExists(LockOf(*Chair)));
}

// A batch's record locks are linked in from one file of this editor's at the library's root, made at the batch's
// first lock and gone with the batch. A lock another machine holds keeps the batch's write of that record off as any
// lock does; the file gone in the middle of the batch (another editor's start took it for left behind) is made again;
// a minute on it is written anew, so that another machine that meets a lock made from it sees it fresh. The start
// removes such a file that a process of this machine left when it ended.
TEST_F(RecordLock, ABatchLinksItsLocksInFromOneFileThatGoesWithTheBatch)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	TArray<FZellvaneEntryPtr> Batch;
	for (int32 Number = 1; Number <= 5; ++Number)
	{
		Batch.Add(AddEntry(FString::Printf(TEXT("Crate%d"), Number), Number, {{TEXT("Crate.uasset"), TEXT("mesh")}}));
		ASSERT_TRUE(Batch.Last().IsValid());
	}
	const auto OneFiles = [this]() {
		TArray<FString> Found;
		IFileManager::Get().FindFiles(Found, *FPaths::Combine(LibraryDir, FString(FZellvaneRecordLock::BatchSourceName) + TEXT("*")), true, false);
		return Found;
	};
	const auto Moved = [&Manager](FZellvaneEntry& Entry) { return Manager.MoveEntryToCategory(Entry, TEXT("Moved")); };
	WriteText(LockOf(*Batch[1]), LockTextOf(TEXT("李四")));
	FTestClock::Freeze();
	{
		const TUniquePtr<FZellvaneEntryClaim> Claim = Manager.ClaimEntriesForBatch(Batch, EZellvaneEntryWork::Move);
		ASSERT_TRUE(Claim.IsValid());
		EXPECT_TRUE(OneFiles().IsEmpty()) << "made before any lock was taken";

		EXPECT_TRUE(Moved(*Batch[0]));
		const TArray<FString> One = OneFiles();
		ASSERT_EQ(One.Num(), 1);
		const FString OnePath = FPaths::Combine(LibraryDir, One[0]);
		EXPECT_TRUE(ReadText(OnePath).StartsWith(FZellvaneProcessMark::Current().ToText())) << TCHAR_TO_UTF8(*ReadText(OnePath));
		EXPECT_FALSE(FPaths::FileExists(LockOf(*Batch[0])));
		EXPECT_EQ(OnDisk(*Batch[0]).Category, TEXT("Moved"));

		FLogCapture Log;
		EXPECT_FALSE(Moved(*Batch[1])) << "moved while another machine had its record in hand";
		EXPECT_TRUE(Log.Contains(TEXT("another writer holds the lock of its record: process 4242 on 李四"))) << TCHAR_TO_UTF8(*FString::Join(Manager.GetLastWarnings(), TEXT("\n")));
		EXPECT_EQ(ReadText(LockOf(*Batch[1])), LockTextOf(TEXT("李四")));
		EXPECT_NE(OnDisk(*Batch[1]).Category, TEXT("Moved"));

		ASSERT_TRUE(IFileManager::Get().Delete(*OnePath));
		EXPECT_TRUE(Moved(*Batch[2])) << "the lock made from a file of its own";
		EXPECT_EQ(OnDisk(*Batch[2]).Category, TEXT("Moved"));
		EXPECT_FALSE(FPaths::FileExists(LockOf(*Batch[2])));
		EXPECT_TRUE(Moved(*Batch[3]));
		ASSERT_EQ(OneFiles().Num(), 1) << "made again for the next lock";

		SetBack(OnePath, 20.0);
		FTestClock::Advance(61.0);
		EXPECT_TRUE(Moved(*Batch[4]));
		EXPECT_LT((FDateTime::UtcNow() - IFileManager::Get().GetTimeStamp(*OnePath)).GetTotalMinutes(), 5.0) << "written anew a minute on";
	}
	FTestClock::Unfreeze();
	EXPECT_TRUE(OneFiles().IsEmpty()) << "left after the batch";
	for (const FZellvaneEntryPtr& Entry : Batch)
	{
		EXPECT_FALSE(FPaths::FileExists(LockOf(*Entry)) && Entry != Batch[1]);
	}

	// One that a process of this machine left when it ended goes with the next start; another machine's fresh one stays.
	FZellvaneProcessMark Ended;
	Ended.Host = FPlatformProcess::ComputerName();
	Ended.ProcessId = OtherPid;
	Ended.StartTime = 133000000000000000ull;
	FZellvaneProcessMark Elsewhere = Ended;
	Elsewhere.Host = TEXT("李四");
	const FString LeftHere = FPaths::Combine(LibraryDir, FString::Printf(TEXT("%s.oxtarra@%s.tmp"), FZellvaneRecordLock::BatchSourceName, *Ended.ToName()));
	const FString LeftElsewhere = FPaths::Combine(LibraryDir, FString::Printf(TEXT("%s.oxtarra@%s.tmp"), FZellvaneRecordLock::BatchSourceName, *Elsewhere.ToName()));
	WriteText(LeftHere, Ended.ToText());
	WriteText(LeftElsewhere, Elsewhere.ToText());
	FZellvaneManagerTestAccess::Restart(DefaultSettings());
	EXPECT_FALSE(FPaths::FileExists(LeftHere));
	EXPECT_TRUE(FPaths::FileExists(LeftElsewhere));
}
