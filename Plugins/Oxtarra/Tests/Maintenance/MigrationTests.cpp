#include "ChangeNoteAppends.h"
#include "MaintenanceTestLibrary.h"
#include "ZellvaneCommands.h"
#include "ZellvaneDedupe.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneWorkMarkWatch.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/Event.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Input/DragAndDrop.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/TestClock.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/SCompoundWidget.h"
#include "Windows/WindowsHWrapper.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Misc/FileHelper.h"

#include <atomic>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include <thread>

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

	FString LockFile() const { return FZellvaneLibraryLock::LockFilePath(LibraryDir); }

	// The lock file as another editor leaves it.
	void WriteLock(const FString& Host, uint32 ProcessId, uint64 Started)
	{
		WriteText(LockFile(), FString::Printf(TEXT("host=%s\npid=%u\nstarted=%llu\noperation=Oxtarra.UpgradeLibrary\nsince=2026-01-02T03:04:05Z\n"), *Host, ProcessId,
			(unsigned long long)Started));
	}

	static FString Joined(const TArray<FString>& Lines) { return FString::Join(Lines, TEXT("\n")); }

	// Whether an editor of another machine would leave the entry alone for this editor's work, by its mark.
	bool IsHeldOffOnAnotherMachine(const FString& Folder, const FString& Id) const
	{
		FPlatformProcessTestHooks::SetComputerName(TEXT("otherbox"));
		FString Message;
		const bool bHeldOff = FZellvaneLibraryLock::IsEntrySavedByAnother(LibraryDir, Folder, Id, Message);
		FPlatformProcessTestHooks::SetComputerName(FString());
		return bHeldOff;
	}
};

namespace
{
	// A process of this host that runs until it is ended: another editor, as far as the lock can tell.
	struct FOtherEditor
	{
		FOtherEditor() { Handle = FPlatformProcess::CreateProc(TEXT("/bin/sleep"), TEXT("60"), true, true, true, &ProcessId, 0, nullptr, nullptr); }
		~FOtherEditor() { End(); }
		void End()
		{
			if (Handle.IsValid())
			{
				FPlatformProcess::TerminateProc(Handle);
				FPlatformProcess::WaitForProc(Handle);
				FPlatformProcess::CloseProc(Handle);
			}
		}
		// Its creation time, as the lock records it.
		uint64 ReadStartTime() const
		{
			HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessId);
			FILETIME Created{}, Exited{}, Kernel{}, User{};
			const bool bRead = Process && GetProcessTimes(Process, &Created, &Exited, &Kernel, &User);
			CloseHandle(Process);
			return bRead ? ((uint64)Created.dwHighDateTime << 32) | Created.dwLowDateTime : 0;
		}

		FProcHandle Handle;
		uint32 ProcessId = 0;
	};
}

// While another editor moves entry folders, this one neither moves them too nor saves or edits entries; once that
// editor has ended without letting go, its lock is broken and the work goes ahead.
TEST_F(Migrations, AnotherEditorsLibraryLockHoldsOffMovesSavesAndEdits)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Chair = AddOlderEntry(TEXT("Chair"), 1, {});
	const FZellvaneEntryPtr Lamp = AddEntry(TEXT("Lamp"), 2);
	const FString ChairFolder = Chair->EntryFolder;
	FOtherEditor Other;
	ASSERT_TRUE(Other.Handle.IsValid());
	WriteLock(FPlatformProcess::ComputerName(), Other.ProcessId, Other.ReadStartTime());

	TArray<FString> Lines;
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(false, Lines), 0);
	EXPECT_TRUE(Joined(Lines).Contains(FString::Printf(TEXT("not started: Another editor is reorganising this library (process %u on %s, Oxtarra.UpgradeLibrary, since 2026-01-02T03:04:05Z)"),
		Other.ProcessId, FPlatformProcess::ComputerName()))) << TCHAR_TO_UTF8(*Joined(Lines));
	EXPECT_TRUE(FPaths::DirectoryExists(ChairFolder)) << "nothing moved";
	Lines.Reset();
	EXPECT_EQ(Manager.UpgradeLibraryLayout(false, Lines), 0);
	EXPECT_FALSE(ZellvaneDedupe::DedupeLibrary({}).bRan);

	Lamp->Tags = {TEXT("edited")};
	EXPECT_FALSE(Manager.SaveEntryMetadata(*Lamp));
	EXPECT_TRUE(Joined(Manager.GetLastWarnings()).Contains(TEXT("Another editor is reorganising this library")));
	EXPECT_FALSE(Manager.MoveEntryToCategory(*Lamp, TEXT("Moved")));
	EXPECT_FALSE(Manager.DeleteEntry(*Lamp));
	EXPECT_TRUE(FPaths::DirectoryExists(Lamp->EntryFolder));
	TArray<FZellvaneEntryPtr> Saved;
	EXPECT_EQ(Manager.SaveAssetsToLibrary({}, FZellvaneSaveOptions(), Saved), 0);
	EXPECT_TRUE(Joined(Manager.GetLastWarnings()).Contains(TEXT("Another editor is reorganising this library")));
	EXPECT_TRUE(FPaths::FileExists(LockFile())) << "a running editor's lock stays";

	Other.End();
	FLogCapture Log;
	Lines.Reset();
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(false, Lines), 1) << TCHAR_TO_UTF8(*Joined(Lines));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[lock] breaking the library lock of a process that is no longer running (process %u on %s"), Other.ProcessId,
		FPlatformProcess::ComputerName())));
	EXPECT_FALSE(FPaths::FileExists(LockFile())) << "the migration let go of its own lock";
	EXPECT_TRUE(Manager.SaveEntryMetadata(*Manager.FindEntryById(Lamp->Id)));
}

// A save that another editor has in flight holds the migration off; the mark of one whose process ended does not.
TEST_F(Migrations, SaveInFlightInAnotherEditorHoldsTheMigrationOff)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Chair = AddOlderEntry(TEXT("Chair"), 1, {});
	const FString ChairFolder = Chair->EntryFolder;
	FOtherEditor Other;
	ASSERT_TRUE(Other.Handle.IsValid());
	const FString Mark = FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("other"));
	WriteText(Mark, FString::Printf(TEXT("host=%s\npid=%u\nstarted=%llu\nsince=2026-01-02T03:04:05Z\n"), FPlatformProcess::ComputerName(), Other.ProcessId,
		(unsigned long long)Other.ReadStartTime()));

	TArray<FString> Lines;
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(false, Lines), 0);
	EXPECT_TRUE(Joined(Lines).Contains(TEXT("not started: Another editor is saving into this library"))) << TCHAR_TO_UTF8(*Joined(Lines));
	EXPECT_TRUE(FPaths::DirectoryExists(ChairFolder));
	EXPECT_FALSE(FPaths::FileExists(LockFile())) << "the lock it took went again";

	// This editor's own save marks its work while it runs, and not after.
	FString Message;
	ASSERT_TRUE(FZellvaneLibraryLock::BeginWork(LibraryDir, Message));
	TArray<FString> Marks;
	IFileManager::Get().FindFiles(Marks, *FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("*")), true, false);
	EXPECT_EQ(Marks.Num(), 2);
	FZellvaneLibraryLock::EndWork(LibraryDir);
	Marks.Reset();
	IFileManager::Get().FindFiles(Marks, *FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("*")), true, false);
	EXPECT_EQ(Marks.Num(), 1);

	Other.End();
	FLogCapture Log;
	Lines.Reset();
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(false, Lines), 1) << TCHAR_TO_UTF8(*Joined(Lines));
	EXPECT_TRUE(Log.Contains(TEXT("[lock] removed the mark of a save whose process is no longer running")));
	EXPECT_FALSE(FPaths::FileExists(Mark));
}

TEST_F(Migrations, LibraryLockTellsOtherHostsReusedIdsAndDamagedFilesApart)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Lamp = AddEntry(TEXT("Lamp"), 2);
	FString Message;
	// Nothing here can ask whether a process of another host runs: a lock its machine has just written stands.
	WriteLock(TEXT("another-host"), FPlatformProcess::GetCurrentProcessId(), 1);
	EXPECT_TRUE(FZellvaneLibraryLock::IsHeldByAnother(LibraryDir, Message));
	EXPECT_TRUE(Message.Contains(TEXT("another-host"))) << TCHAR_TO_UTF8(*Message);
	EXPECT_FALSE(Manager.SaveEntryMetadata(*Lamp));

	// The id is this process's, but the lock was made by an earlier process that had it.
	WriteLock(FPlatformProcess::ComputerName(), FPlatformProcess::GetCurrentProcessId(), 1);
	FLogCapture Log;
	EXPECT_FALSE(FZellvaneLibraryLock::IsHeldByAnother(LibraryDir, Message));
	EXPECT_TRUE(FPaths::FileExists(LockFile())) << "the question breaks nothing";
	FZellvaneLibraryLock::SettleLeftovers(LibraryDir);
	EXPECT_TRUE(Log.Contains(TEXT("[lock] breaking the library lock")));
	EXPECT_FALSE(FPaths::FileExists(LockFile()));

	WriteText(LockFile(), TEXT("not a lock"));
	FString Error;
	EXPECT_FALSE(FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("test"), Error).IsValid());
	EXPECT_TRUE(Error.Contains(TEXT("cannot be read"))) << TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(FPaths::FileExists(LockFile())) << "a file the lock cannot read is left to the user";
	IFileManager::Get().Delete(*LockFile());

	// The holder may take it again (an operation that calls another); the file goes with the last holder.
	TUniquePtr<FZellvaneLibraryLock> Outer = FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("outer"), Error);
	ASSERT_TRUE(Outer.IsValid()) << TCHAR_TO_UTF8(*Error);
	{
		const TUniquePtr<FZellvaneLibraryLock> Inner = FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("inner"), Error);
		EXPECT_TRUE(Inner.IsValid());
		EXPECT_TRUE(Manager.SaveEntryMetadata(*Lamp)) << "the holder's own edits go ahead";
	}
	EXPECT_TRUE(FPaths::FileExists(LockFile()));
	Outer.Reset();
	EXPECT_FALSE(FPaths::FileExists(LockFile()));
}

// An editor on another machine left the library's lock, or the mark of a save in flight. Nothing here can ask whether
// that editor still runs; what tells is whether it still rewrites its file, by the clock of the file system that holds
// the file. A refusal (a notification and the log) says whose the file is, for what and since when, and how to clear it.
TEST_F(Migrations, LockAndSaveMarkOfAnotherMachineClearOnceNothingRefreshesThem)
{
	FSlateTestDriver Driver;
	const FString Mark = FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("otherbox-4242"));
	const auto ClearIt = [](const FString& File) {
		return TEXT(" If that editor is no longer working on this library (for example its machine crashed), delete ") + File
			+ TEXT(" to clear it. It also clears by itself once its machine has not refreshed it for 10 minutes.");
	};
	struct FCase
	{
		const char* What;
		bool bLock;
		double MinutesSinceWritten;
		bool bCleared;
	};
	const FCase Cases[] = {
		{"a lock written a minute ago", true, 1.0, false},
		{"a lock written nine minutes ago", true, 9.0, false},
		{"a lock stamped an hour after the file system's present", true, -60.0, false},
		{"a lock not written for eleven minutes", true, 11.0, true},
		{"a save's mark written a minute ago", false, 1.0, false},
		{"a save's mark not written for an hour", false, 60.0, true},
	};
	for (const FCase& Case : Cases)
	{
		const FString File = Case.bLock ? LockFile() : Mark;
		if (Case.bLock)
		{
			WriteLock(TEXT("otherbox"), 4242, 1);
		}
		else
		{
			WriteText(Mark, TEXT("host=otherbox\npid=4242\nstarted=1\nsince=2026-01-02T03:04:05Z\n"));
		}
		IFileManager::Get().SetTimeStamp(*File, IFileManager::Get().GetTimeStamp(*File) - FTimespan::FromMinutes(Case.MinutesSinceWritten));
		FLogCapture Log;
		TUniquePtr<FZellvaneLibraryLock> Lock = FZellvaneLibraryLock::AcquireOrTell(LibraryDir, TEXT("Oxtarra.DedupeLibrary"));
		EXPECT_EQ(Lock.IsValid(), Case.bCleared) << Case.What;
		if (Case.bCleared)
		{
			const FString Cleared = Case.bLock ? TEXT("[lock] breaking the library lock of another machine that has not refreshed it for 11 minutes ")
													 TEXT("(process 4242 on otherbox, Oxtarra.UpgradeLibrary, since 2026-01-02T03:04:05Z): ")
											   : TEXT("[lock] removed the mark of a save of another machine that has not refreshed it for 60 minutes ")
													 TEXT("(process 4242 on otherbox, since 2026-01-02T03:04:05Z): ");
			EXPECT_TRUE(Log.Contains(Cleared + File)) << Case.What;
			Lock.Reset();
			EXPECT_FALSE(FPaths::FileExists(File)) << Case.What;
			continue;
		}
		EXPECT_TRUE(FPaths::FileExists(File)) << Case.What;
		const FString Refusal = FString(Case.bLock ? TEXT("Another editor is reorganising this library (process 4242 on otherbox, Oxtarra.UpgradeLibrary, ")
													 TEXT("since 2026-01-02T03:04:05Z). Saving and editing entries waits until it has finished: try again in a moment.")
											   : TEXT("Another editor is saving into this library (process 4242 on otherbox, since 2026-01-02T03:04:05Z): ")
													 TEXT("try again when it has finished."))
			+ ClearIt(File);
		EXPECT_TRUE(Log.Contains(TEXT("[lock] Oxtarra.DedupeLibrary was not started: ") + Refusal)) << Case.What << "\n" << TCHAR_TO_UTF8(*Refusal);
		const TArray<TSharedRef<SNotificationItem>> Shown = Driver.GetNotifications();
		EXPECT_TRUE(!Shown.IsEmpty() && Shown.Last()->GetText().ToString().Equals(TEXT("Oxtarra.DedupeLibrary was not started: ") + Refusal, ESearchCase::CaseSensitive))
			<< Case.What;
		IFileManager::Get().Delete(*File);
	}
	TArray<FString> Probes;
	IFileManager::Get().FindFiles(Probes, *FPaths::Combine(LibraryDir, TEXT("*.tmp")), true, false);
	IFileManager::Get().FindFiles(Probes, *FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("*.tmp")), true, false);
	EXPECT_EQ(Probes.Num(), 0) << "the looks at the files' ages leave nothing behind";
}

namespace
{
	const TCHAR* const OtherMachineLibraryVariable = TEXT("OXTARRA_TEST_OTHER_MACHINE_LIBRARY");
}

// The editor on another machine of the test below: it starts on the library it is given (a start settles what it
// finds) and tries to take the library's lock; what it was told goes to a file beside the library.
TEST(LibraryOnTwoMachines, OtherMachineStartsAndTriesToTakeTheLock)
{
	const FString Root = FPlatformMisc::GetEnvironmentVariable(OtherMachineLibraryVariable);
	if (Root.IsEmpty())
	{
		GTEST_SKIP() << "runs only as the other machine of Migrations.HolderKeepsItsLockAndMarkFreshThroughALongStep";
	}
	FPlatformProcessTestHooks::SetComputerName(TEXT("otherbox"));
	FZellvaneLibraryLock::SettleLeftovers(Root);
	FString Error;
	const bool bTaken = FZellvaneLibraryLock::Acquire(Root, TEXT("Oxtarra.DedupeLibrary"), Error).IsValid();
	ASSERT_TRUE(FFileHelper::SaveStringToFile(bTaken ? FString(TEXT("taken")) : Error, *(Root + TEXT(".other-machine.txt"))));
}

// An operation holds the lock, and a save its mark, through one step that keeps the game thread for an hour (a copy
// of huge files, say). The holder keeps both fresh on a thread of its own, by the engine's clock, so that an editor
// that starts on another machine meanwhile respects them rather than taking them for left behind.
TEST_F(Migrations, HolderKeepsItsLockAndMarkFreshThroughALongStep)
{
	FTestClock::Freeze();
	// The mark first: this editor's own lock would hold its own save back.
	FString Message;
	ASSERT_TRUE(FZellvaneLibraryLock::BeginWork(LibraryDir, Message)) << TCHAR_TO_UTF8(*Message);
	FString Error;
	TUniquePtr<FZellvaneLibraryLock> Lock = FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error);
	ASSERT_TRUE(Lock.IsValid()) << TCHAR_TO_UTF8(*Error);
	TArray<FString> Marks;
	IFileManager::Get().FindFiles(Marks, *FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("*")), true, false);
	ASSERT_EQ(Marks.Num(), 1);
	const TArray<FString> Files = {LockFile(), FPaths::Combine(LibraryDir, TEXT("_library.busy"), Marks[0])};
	const auto AllFresh = [&Files]() {
		for (const FString& File : Files)
		{
			double Seconds = 0.0;
			if (!FZellvaneMarkRefresher::SecondsSinceWritten(File, Seconds) || Seconds > FZellvaneMarkRefresher::RefreshSeconds)
			{
				return false;
			}
		}
		return true;
	};
	// The files as an hour of that step leaves them when nothing refreshes them.
	for (const FString& File : Files)
	{
		IFileManager::Get().SetTimeStamp(*File, IFileManager::Get().GetTimeStamp(*File) - FTimespan::FromHours(1.0));
	}
	ASSERT_FALSE(AllFresh());
	FTestClock::Advance(FZellvaneMarkRefresher::RefreshSeconds);
	EXPECT_TRUE(FTestFrames::PumpUntil(AllFresh, 30.0)) << "the holder rewrote its files";

	FPlatformMisc::SetEnvironmentVar(OtherMachineLibraryVariable, *LibraryDir);
	FProcHandle Other = FPlatformProcess::CreateProc(FPlatformProcess::ExecutablePath(), TEXT("--gtest_filter=LibraryOnTwoMachines.*"), false, true, true, nullptr,
		0, nullptr, nullptr);
	FPlatformMisc::SetEnvironmentVar(OtherMachineLibraryVariable, TEXT(""));
	ASSERT_TRUE(Other.IsValid());
	FPlatformProcess::WaitForProc(Other);
	int32 Code = -1;
	EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Other, &Code) && Code == 0) << Code;
	FPlatformProcess::CloseProc(Other);
	FString Seen;
	FFileHelper::LoadFileToString(Seen, *(LibraryDir + TEXT(".other-machine.txt")));
	EXPECT_TRUE(Seen.StartsWith(FString::Printf(TEXT("Another editor is reorganising this library (process %u on %s, Oxtarra.DedupeLibrary, since "),
		FPlatformProcess::GetCurrentProcessId(), FPlatformProcess::ComputerName())))
		<< TCHAR_TO_UTF8(*Seen);
	for (const FString& File : Files)
	{
		EXPECT_TRUE(FPaths::FileExists(File)) << TCHAR_TO_UTF8(*File);
	}
	FZellvaneLibraryLock::EndWork(LibraryDir);
	Lock.Reset();
	EXPECT_FALSE(FPaths::FileExists(LockFile()) || FPaths::FileExists(Files[1])) << "both go with their holder";
	FTestClock::Unfreeze();
}

namespace
{
	// Another machine at a chosen point of this editor's work: BreakAt says which move it comes before (a path the
	// move leaves), Break what it does there; then the move is made.
	class FOtherMachineAtMove : public FFaultInjectingPlatformFile
	{
	public:
		FOtherMachineAtMove(const FString& InBreakAt, TFunction<void()> InBreak) : BreakAt(InBreakAt), Break(MoveTemp(InBreak)) {}

		bool MoveFile(const TCHAR* To, const TCHAR* From) override
		{
			if (!bDone && FString(From).Contains(BreakAt))
			{
				bDone = true;
				Break();
			}
			return FFaultInjectingPlatformFile::MoveFile(To, From);
		}

		const FString BreakAt;
		const TFunction<void()> Break;
		bool bDone = false;
	};

	// The folders of the library whose record has the id.
	int32 FoldersWithRecordOf(const FString& Assets, const FString& Id)
	{
		TArray<FString> Records;
		IFileManager::Get().FindFilesRecursive(Records, *Assets, TEXT("entry.json"), true, false);
		int32 Count = 0;
		for (const FString& Record : Records)
		{
			FZellvaneEntry Read;
			Count += FZellvaneManager::ReadEntryJson(Record, Read) && Read.Id == Id ? 1 : 0;
		}
		return Count;
	}
}

// This machine slept for eleven minutes in the middle of a folder migration; another machine found the lock not
// refreshed for that long, broke it and took the library itself. On waking the migration stops before its next move
// (it once went on and renamed folders under the other machine's work), leaves the other machine's lock in place, and
// every entry keeps one folder with its record.
TEST_F(Migrations, AMigrationWhoseLockAnotherMachineBrokeStopsBeforeItsNextMove)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Chair = AddOlderEntry(TEXT("Chair"), 1, {});
	const FZellvaneEntryPtr Lamp = AddOlderEntry(TEXT("Lamp"), 2, {});
	const TArray<FString> Ids = {Chair->Id, Lamp->Id};
	const FString Theirs = TEXT("host=张三\npid=4242\nstarted=1\noperation=Oxtarra.DedupeLibrary\nsince=2026-01-02T03:04:05Z\n");
	// After the first entry's move, as the next one is about to go.
	FOtherMachineAtMove OtherMachine(TEXT("/Assets/Props/"), [this, &Theirs]() {
		IFileManager::Get().SetTimeStamp(*LockFile(), IFileManager::Get().GetTimeStamp(*LockFile()) - FTimespan::FromMinutes(11.0));
		const FString Aside = LockFile() + TEXT(".broken-by-zhangsan");
		IFileManager::Get().Move(*Aside, *LockFile());
		IFileManager::Get().Delete(*Aside);
		WriteText(LockFile(), Theirs);
	});
	FLogCapture Log;
	TArray<FString> Lines;
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(false, Lines), 1) << TCHAR_TO_UTF8(*Joined(Lines));
	ASSERT_TRUE(OtherMachine.bDone);
	EXPECT_TRUE(Lines.Contains(TEXT("stopped: the library's lock is no longer this editor's; nothing more was moved"))) << TCHAR_TO_UTF8(*Joined(Lines));
	EXPECT_TRUE(Log.Contains(TEXT("[lock] Oxtarra.MigrateEntryFolders stopped before moving ")));
	EXPECT_TRUE(Log.Contains(TEXT("the library's lock (") + LockFile()
		+ TEXT(") is no longer this editor's: another editor took it for left behind and broke it (this machine may have been asleep, or this editor held ")
		  TEXT("up, for more than 10 minutes). What it did until then stays as it is; run it again when the library is free.")));
	int32 StillOld = 0;
	for (const FZellvaneEntryPtr& Entry : {Chair, Lamp})
	{
		StillOld += FPaths::DirectoryExists(FPaths::Combine(AssetsDir(), TEXT("Props"), Entry->DisplayName)) ? 1 : 0;
	}
	EXPECT_EQ(StillOld, 1) << "one entry moved before the lock was lost, the other stayed";
	for (const FString& Id : Ids)
	{
		EXPECT_EQ(FoldersWithRecordOf(AssetsDir(), Id), 1) << TCHAR_TO_UTF8(*Id);
	}
	FString Left;
	EXPECT_TRUE(FFileHelper::LoadFileToString(Left, *LockFile()) && Left == Theirs) << "the other machine's lock stays";
}

// Breaking a lock left behind first moves it aside. Should the file moved be another lock, taken as the old one was
// let go, it is not put back (it once was): its holder may have let it go meanwhile, and a lock put back then would
// stand with nobody to remove it. The lock is not taken this time; the next look finds it free.
TEST_F(Migrations, BreakingALockLeftBehindNeverPutsBackOneThatTookItsPlace)
{
	WriteLock(TEXT("张三"), 4242, 1);
	IFileManager::Get().SetTimeStamp(*LockFile(), IFileManager::Get().GetTimeStamp(*LockFile()) - FTimespan::FromMinutes(11.0));
	FOtherMachineAtMove Newer(FZellvaneLibraryLock::LockFilePath(LibraryDir), [this]() {
		// 李四 takes the lock as 张三's is broken, and lets it go again while it is aside.
		WriteLock(TEXT("李四"), 77, 1);
	});
	FLogCapture Log;
	FString Error;
	EXPECT_FALSE(FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error).IsValid());
	ASSERT_TRUE(Newer.bDone);
	EXPECT_TRUE(Error.StartsWith(TEXT("Another editor is reorganising this library (process 77 on 李四, Oxtarra.UpgradeLibrary, since 2026-01-02T03:04:05Z)")))
		<< TCHAR_TO_UTF8(*Error);
	EXPECT_TRUE(Log.Contains(TEXT("[lock] another lock took the place of the one left behind as it was broken, and went with it (host=李四 pid=77")));
	EXPECT_FALSE(FPaths::FileExists(LockFile())) << "nothing put back";
	TUniquePtr<FZellvaneLibraryLock> Lock = FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error);
	EXPECT_TRUE(Lock.IsValid()) << TCHAR_TO_UTF8(*Error);
}

// What a holder counts on: its file as it wrote it, and kept fresh. Removed or rewritten by another process, the file is
// lost to it for good and never written again; where the refresher cannot write it for five minutes, the holder no longer
// counts on it either, though it still holds its text.
TEST_F(Migrations, AHeldFileBrokenByAnotherOrNotKeptFreshNoLongerCounts)
{
	using EHeld = FZellvaneMarkRefresher::EHeldState;
	FTestClock::Freeze();
	const FString Removed = FPaths::Combine(LibraryDir, TEXT("removed.mark"));
	const FString Replaced = FPaths::Combine(LibraryDir, TEXT("replaced.mark"));
	const FString Unwritable = FPaths::Combine(LibraryDir, TEXT("unwritable.mark"));
	for (const FString& File : {Removed, Replaced, Unwritable})
	{
		WriteText(File, TEXT("host=李四\npid=7\nstarted=1\n"));
		FZellvaneMarkRefresher::Hold(File);
		EXPECT_EQ(FZellvaneMarkRefresher::Check(File), EHeld::Kept) << TCHAR_TO_UTF8(*File);
	}
	EXPECT_EQ(FZellvaneMarkRefresher::Check(FPaths::Combine(LibraryDir, TEXT("other.mark"))), EHeld::NotHeld);
	IFileManager::Get().Delete(*Removed);
	WriteText(Replaced, TEXT("host=张三\npid=8\nstarted=1\n"));
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Unwritable, true);

	FLogCapture Log;
	FTestClock::Advance(FZellvaneMarkRefresher::RefreshSeconds);
	EXPECT_TRUE(FTestFrames::PumpUntil([&Log, &Removed]() { return Log.Contains(TEXT("[lock] ") + Removed + TEXT(" is no longer this editor's")); },
		FTestFrames::GenerousWaitSeconds, 0.01));
	EXPECT_TRUE(FTestFrames::PumpUntil([&Log, &Unwritable]() { return Log.Contains(TEXT("[lock] could not keep ") + Unwritable + TEXT(" fresh")); },
		FTestFrames::GenerousWaitSeconds, 0.01));
	EXPECT_FALSE(FPaths::FileExists(Removed)) << "not made again";
	FString Text;
	EXPECT_TRUE(FFileHelper::LoadFileToString(Text, *Replaced) && Text.Contains(TEXT("张三"))) << "not written over";
	EXPECT_EQ(FZellvaneMarkRefresher::Check(Removed), EHeld::TakenAway);
	EXPECT_EQ(FZellvaneMarkRefresher::Check(Replaced), EHeld::TakenAway);
	EXPECT_EQ(FZellvaneMarkRefresher::Check(Unwritable), EHeld::Kept) << "one refresh missed";
	FTestClock::Advance(FZellvaneMarkRefresher::UnsafeAfterSeconds);
	EXPECT_EQ(FZellvaneMarkRefresher::Check(Unwritable), EHeld::NotKeptFresh);
	WriteText(Removed, TEXT("host=李四\npid=7\nstarted=1\n"));
	EXPECT_EQ(FZellvaneMarkRefresher::Check(Removed), EHeld::TakenAway) << "once lost, lost for good";
	for (const FString& File : {Removed, Replaced, Unwritable})
	{
		FZellvaneMarkRefresher::Release(File);
	}
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Unwritable, false);
	FTestClock::Unfreeze();
}

// A write of a held file that stops part way (the disk fills during it, a network share drops it) leaves bytes that
// are neither the earlier text nor the new one. That once made the holder take its own file for broken by another
// editor: every save counted its mark as taken away, and the mark was left behind at the end. Whatever the file
// holds after such a write is its holder's until a whole write settles it: the next refresh writes the earlier text
// whole again, and a holder that lets go first removes the file as it is.
TEST_F(Migrations, AHeldFileWhoseWriteStopsPartWayStaysItsHoldersOwn)
{
	using EHeld = FZellvaneMarkRefresher::EHeldState;
	const FString Old = TEXT("host=李四\npid=7\nstarted=1\n");
	const FString New = Old + TEXT("entries=Crate,Lamp\n");
	const int32 OldBytes = FTCHARToUTF8(*Old).Length();
	struct FCase
	{
		const char* Name;
		// Fails the next write once its first bytes went in.
		TFunction<void(FFaultInjectingPlatformFile&)> Fail;
	};
	const FCase Cases[] = {
		{"the disk fills", [OldBytes](FFaultInjectingPlatformFile& Disk) { Disk.SetFreeSpace(OldBytes + 4); }},
		{"the network share drops the write",
			[OldBytes](FFaultInjectingPlatformFile& Disk) { Disk.CutNthWrite(1, OldBytes + 4, FFaultInjectingPlatformFile::EWriteCut::DeviceError); }},
	};
	FTestClock::Freeze();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString File = FPaths::Combine(LibraryDir, TEXT("cut.mark"));
		WriteText(File, Old);
		FZellvaneMarkRefresher::Hold(File, Old);
		FLogCapture Log;
		const auto FailedRewrite = [&]() {
			FFaultInjectingPlatformFile Disk;
			Case.Fail(Disk);
			EXPECT_FALSE(FZellvaneMarkRefresher::Rewrite(File, New));
			const FString Left = ReadText(File);
			EXPECT_TRUE(Left != Old && Left != New && Left.StartsWith(Old)) << "neither text: " << TCHAR_TO_UTF8(*Left);
		};
		FailedRewrite();
		EXPECT_EQ(FZellvaneMarkRefresher::Check(File), EHeld::Kept) << "its own write, not another editor's";
		EXPECT_TRUE(Log.Contains(TEXT("[lock] a write of ") + File + TEXT(" failed part way")));

		FTestClock::Advance(FZellvaneMarkRefresher::RefreshSeconds);
		EXPECT_TRUE(FTestFrames::PumpUntil([&]() { return ReadText(File) == Old; }, FTestFrames::GenerousWaitSeconds, 0.01))
			<< "the next refresh writes the whole text again";
		EXPECT_EQ(FZellvaneMarkRefresher::Check(File), EHeld::Kept);
		EXPECT_FALSE(Log.Contains(TEXT("is no longer this editor's")));

		// Cut short again, the holder lets go before any refresh: the file goes as it is.
		FailedRewrite();
		EXPECT_TRUE(FZellvaneMarkRefresher::ReleaseAndRemove(File));
		EXPECT_FALSE(FPaths::FileExists(File));
	}

	// Settled, the file is again this holder's only while it holds the holder's text.
	const FString File = FPaths::Combine(LibraryDir, TEXT("settled.mark"));
	WriteText(File, Old);
	FZellvaneMarkRefresher::Hold(File, Old);
	{
		FFaultInjectingPlatformFile Disk;
		Disk.CutNthWrite(1, OldBytes + 2);
		EXPECT_FALSE(FZellvaneMarkRefresher::Rewrite(File, New));
	}
	EXPECT_TRUE(FZellvaneMarkRefresher::Rewrite(File, New)) << "tried again, the new text goes in whole over the part";
	EXPECT_EQ(ReadText(File), New);
	WriteText(File, TEXT("host=张三\npid=8\nstarted=1\n"));
	EXPECT_EQ(FZellvaneMarkRefresher::Check(File), EHeld::TakenAway);
	FZellvaneMarkRefresher::Release(File);
	FTestClock::Unfreeze();
}

namespace
{
	// Counts the opens for reading of two files that come from the refresher's thread: a rewrite reads its file
	// before and after it writes.
	class FRefresherReads : public FFaultInjectingPlatformFile
	{
	public:
		FRefresherReads(const FString& InFirst, const FString& InSecond) : First(InFirst), Second(InSecond) {}

		IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite) override
		{
			IFileHandle* Handle = FFaultInjectingPlatformFile::OpenRead(Filename, bAllowWrite);
			if (!IsInGameThread())
			{
				if (FPaths::IsSamePath(Filename, First))
				{
					++FirstReads;
				}
				else if (FPaths::IsSamePath(Filename, Second))
				{
					++SecondReads;
				}
			}
			return Handle;
		}

		const FString First;
		const FString Second;
		std::atomic<int32> FirstReads{0};
		std::atomic<int32> SecondReads{0};
	};
}

// The refresher's rewrite of a file on a stalled network folder holds up its own thread only: a holder lets go of the
// file (a save at its end) without waiting for it, and looks at another file it holds meanwhile.
TEST_F(Migrations, ARewriteStalledOnTheFolderNeverHoldsTheHolderUp)
{
	FTestClock::Freeze();
	const FString Stalled = FPaths::Combine(LibraryDir, TEXT("stalled.mark"));
	const FString Other = FPaths::Combine(LibraryDir, TEXT("other.mark"));
	FRefresherReads Folder(Stalled, Other);
	for (const FString& File : {Stalled, Other})
	{
		WriteText(File, TEXT("host=李四\npid=7\nstarted=1\n"));
		FZellvaneMarkRefresher::Hold(File);
	}
	Folder.HoldNthOn(EFileFault::OpenWrite, 1, TEXT("stalled.mark"));
	FTestClock::Advance(FZellvaneMarkRefresher::RefreshSeconds);
	ASSERT_TRUE(FTestFrames::PumpUntil([&Folder]() { return Folder.IsHolding(); }, FTestFrames::GenerousWaitSeconds, 0.001));
	std::atomic<bool> bReleased{false};
	std::thread Holder([&]() {
		FZellvaneMarkRefresher::Release(Stalled);
		bReleased = true;
	});
	EXPECT_TRUE(FTestFrames::PumpUntil([&bReleased]() { return bReleased.load(); }, FTestFrames::GenerousWaitSeconds, 0.001)) << "let go while the rewrite stalls";
	EXPECT_EQ(FZellvaneMarkRefresher::Check(Other), FZellvaneMarkRefresher::EHeldState::Kept);
	Folder.ReleaseHeld();
	Holder.join();
	// The refresher's thread is not the pool's: its pass (both files read back) ends before the faults go away.
	EXPECT_TRUE(FTestFrames::PumpUntil([&Folder]() { return Folder.FirstReads.load() >= 2 && Folder.SecondReads.load() >= 2; },
		FTestFrames::GenerousWaitSeconds, 0.001));
	FZellvaneMarkRefresher::Release(Other);
	FTestClock::Unfreeze();
}

namespace
{
	// Another editor at the first look at File of this one: Act runs just before that file is opened for reading.
	class FOtherAtFirstRead : public FFaultInjectingPlatformFile
	{
	public:
		FOtherAtFirstRead(const FString& InFile, TFunction<void(IPlatformFile& Lower)> InAct) : File(InFile), Act(MoveTemp(InAct)) {}

		IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite) override
		{
			if (!bDone && FPaths::IsSamePath(Filename, File))
			{
				bDone = true;
				Act(*GetLowerLevel());
			}
			return FFaultInjectingPlatformFile::OpenRead(Filename, bAllowWrite);
		}

		const FString File;
		const TFunction<void(IPlatformFile& Lower)> Act;
		bool bDone = false;
	};
}

// A holder counts on its lock, or its save's mark, only while it can show that the file holds what it wrote. One that
// cannot be read back when it is made is still held and refreshed (it once was neither, and every check then said
// "fine"); one that cannot be read at a check, or that another editor broke before its first look, stops the work.
TEST_F(Migrations, AHolderThatCannotShowItsLockOrMarkIsItsOwnStops)
{
	FTestClock::Freeze();
	struct FHolder
	{
		const char* What;
		TFunction<void()> Begin;
		TFunction<bool()> IsOwn;
		TFunction<void()> End;
		FString File;
	};
	TUniquePtr<FZellvaneLibraryLock> Lock;
	const TArray<FHolder> Holders = {
		{"the library's lock", [&]() { FString Error; Lock = FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error); },
			[&]() { return Lock.IsValid() && FZellvaneLibraryLock::StillHeldBefore(LibraryDir, TEXT("the next move")); }, [&]() { Lock.Reset(); }, LockFile()},
		{"the save's mark", [&]() { FString Message; EXPECT_TRUE(FZellvaneLibraryLock::BeginWork(LibraryDir, Message)) << TCHAR_TO_UTF8(*Message); },
			[&]() { FString Why; return FZellvaneLibraryLock::CheckWorkMark(LibraryDir, Why) == FZellvaneMarkRefresher::EHeldState::Kept; },
			[&]() { FZellvaneLibraryLock::EndWork(LibraryDir); }, FPaths::Combine(LibraryDir, TEXT("_library.busy"), FZellvaneProcessMark::Current().ToName())},
	};
	for (const FHolder& Holder : Holders)
	{
		// Its read-back fails once: the check reads it and goes on, and the refresher keeps it fresh.
		{
			FFaultInjectingPlatformFile Folder;
			Folder.FailNth(EFileFault::OpenRead, 1);
			Holder.Begin();
		}
		ASSERT_TRUE(FPaths::FileExists(Holder.File)) << Holder.What;
		EXPECT_TRUE(Holder.IsOwn()) << Holder.What;
		IFileManager::Get().SetTimeStamp(*Holder.File, IFileManager::Get().GetTimeStamp(*Holder.File) - FTimespan::FromHours(1.0));
		FTestClock::Advance(FZellvaneMarkRefresher::RefreshSeconds);
		EXPECT_TRUE(FTestFrames::PumpUntil([&Holder]() {
			double Seconds = 0.0;
			return FZellvaneMarkRefresher::SecondsSinceWritten(Holder.File, Seconds) && Seconds < FZellvaneMarkRefresher::RefreshSeconds;
		})) << Holder.What << ": refreshed";

		// It cannot be read at the check: nothing shows that it is still this editor's.
		{
			FFaultInjectingPlatformFile Folder;
			Folder.FailAll(EFileFault::OpenRead);
			EXPECT_FALSE(Holder.IsOwn()) << Holder.What;
		}
		Holder.End();
		EXPECT_FALSE(FPaths::FileExists(Holder.File)) << Holder.What;

		// Another editor broke it between its making and its first look.
		{
			FOtherAtFirstRead Other(Holder.File, [&Holder](IPlatformFile& Lower) { Lower.DeleteFile(*Holder.File); });
			Holder.Begin();
			ASSERT_TRUE(Other.bDone) << Holder.What;
		}
		EXPECT_FALSE(Holder.IsOwn()) << Holder.What;
		Holder.End();
		EXPECT_FALSE(FPaths::FileExists(Holder.File)) << Holder.What << ": not made again";
	}
	FTestClock::Unfreeze();
}

// A second save of this editor names itself in the mark by a rewrite of it. A rewrite that fails is tried again (a
// failed one was once ignored: the mark went on naming the first save's entries only, and another editor could
// change the second's); one that keeps failing does not let the second save start.
TEST_F(Migrations, ASaveMarkThatCannotBeRewrittenKeepsTheNextSaveFromStarting)
{
	FTestClock::Freeze();
	const FString Chair = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Chair__00000001"));
	const FString Lamp = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Lamp__00000002"));
	const auto LampHeldOffElsewhere = [this, &Lamp]() { return IsHeldOffOnAnotherMachine(Lamp, TEXT("00000002")); };
	for (const bool bFailsAgain : {false, true})
	{
		FString Message;
		ASSERT_TRUE(FZellvaneLibraryLock::BeginWork(LibraryDir, Message)) << TCHAR_TO_UTF8(*Message);
		FZellvaneLibraryLock::NoteWorkItems(LibraryDir, FZellvaneLibraryLock::FWorkNames{1, {TEXT("00000001")}, {Chair}, FString()});
		ASSERT_FALSE(LampHeldOffElsewhere()) << "the mark names the chair only";
		bool bNotMarked = false;
		bool bStarted = false;
		{
			FFaultInjectingPlatformFile Folder;
			Folder.FailNth(EFileFault::Write, 1, bFailsAgain);
			bStarted = FZellvaneLibraryLock::BeginWork(LibraryDir, Message, &bNotMarked);
		}
		EXPECT_EQ(bStarted, !bFailsAgain) << TCHAR_TO_UTF8(*Message);
		EXPECT_EQ(bNotMarked, bFailsAgain);
		// While the second save is in flight, its entries are another editor's to leave alone too.
		EXPECT_EQ(LampHeldOffElsewhere(), bStarted);
		if (bStarted)
		{
			FZellvaneLibraryLock::EndWork(LibraryDir);
		}
		else
		{
			EXPECT_TRUE(Message.StartsWith(TEXT("Saving was not started: the mark of this editor's saves"))) << TCHAR_TO_UTF8(*Message);
		}
		FZellvaneLibraryLock::ForgetWorkItems(LibraryDir, 1);
		FZellvaneLibraryLock::EndWork(LibraryDir);
		EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(LibraryDir, TEXT("_library.busy"), FZellvaneProcessMark::Current().ToName())));
	}
	FTestClock::Unfreeze();
}

// A second save of this editor starts while the first writes into the chair: until the second has named its entries,
// the mark still names the chair, and a save of the chair on another machine is refused (the mark once said only "a
// save in flight" then, which other editors' saves do not count, and two saves of one entry went ahead at once).
// Moves and deletes elsewhere hold off every entry meanwhile; once the second names the lamp, the mark counts both.
TEST_F(Migrations, ASecondSaveStartingNeverHidesTheEntriesTheFirstWritesInto)
{
	const FString Chair = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Chair__00000001"));
	const FString Lamp = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Lamp__00000002"));
	const FString Stool = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Stool__00000003"));
	const auto SavedElsewhere = [this](const FString& Folder, const TCHAR* Id, bool bUnnamedCounts) {
		FPlatformProcessTestHooks::SetComputerName(TEXT("otherbox"));
		FString Message;
		const bool bHeldOff = FZellvaneLibraryLock::IsEntrySavedByAnother(LibraryDir, Folder, Id, Message, bUnnamedCounts);
		FPlatformProcessTestHooks::SetComputerName(FString());
		return bHeldOff;
	};
	FString Message;
	ASSERT_TRUE(FZellvaneLibraryLock::BeginWork(LibraryDir, Message)) << TCHAR_TO_UTF8(*Message);
	ASSERT_TRUE(FZellvaneLibraryLock::NoteWorkItems(LibraryDir, FZellvaneLibraryLock::FWorkNames{1, {TEXT("00000001")}, {Chair}, FString()}));
	ASSERT_TRUE(FZellvaneLibraryLock::BeginWork(LibraryDir, Message)) << TCHAR_TO_UTF8(*Message);
	EXPECT_TRUE(SavedElsewhere(Chair, TEXT("00000001"), false)) << "a save of the chair, while the second save plans";
	EXPECT_FALSE(SavedElsewhere(Lamp, TEXT("00000002"), false)) << "a save of the lamp looks again once its own mark names it";
	EXPECT_TRUE(SavedElsewhere(Stool, TEXT("00000003"), true)) << "a move or delete of any entry";
	ASSERT_TRUE(FZellvaneLibraryLock::NoteWorkItems(LibraryDir, FZellvaneLibraryLock::FWorkNames{2, {TEXT("00000002")}, {Lamp}, FString()}));
	EXPECT_TRUE(SavedElsewhere(Chair, TEXT("00000001"), false));
	EXPECT_TRUE(SavedElsewhere(Lamp, TEXT("00000002"), false));
	EXPECT_FALSE(SavedElsewhere(Stool, TEXT("00000003"), true)) << "once every save has named its entries";
	for (const int32 Ticket : {2, 1})
	{
		FZellvaneLibraryLock::ForgetWorkItems(LibraryDir, Ticket);
		FZellvaneLibraryLock::EndWork(LibraryDir);
	}
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(LibraryDir, TEXT("_library.busy"), FZellvaneProcessMark::Current().ToName())));
}

// A lock let go while the refresher is about to rewrite it is removed once that rewrite is over; the rewrite never
// opens a released lock (its opening made it again, empty, where another editor then found a lock it could not read).
TEST_F(Migrations, ALockLetGoDuringItsRefreshIsNeverMadeAgain)
{
	class FStallAtOpenWrite : public FFaultInjectingPlatformFile
	{
	public:
		explicit FStallAtOpenWrite(const FString& InFile) : File(InFile) {}

		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			if (!bUsed && FPaths::IsSamePath(Filename, File))
			{
				bUsed = true;
				bAtOpen = true;
				Go->Wait();
				bMadeAgain = !GetLowerLevel()->FileExists(*File);
				IFileHandle* Handle = FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
				bOpened = true;
				return Handle;
			}
			return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
		}

		// The removal that follows the rewrite is the refresher's last call through this layer: once it has returned,
		// the layer may go.
		bool DeleteFile(const TCHAR* Filename) override
		{
			const bool bDeleted = FFaultInjectingPlatformFile::DeleteFile(Filename);
			if (FPaths::IsSamePath(Filename, File))
			{
				bRemoved = true;
			}
			return bDeleted;
		}

		const FString File;
		FEventRef Go;
		std::atomic<bool> bUsed{false};
		std::atomic<bool> bAtOpen{false};
		std::atomic<bool> bMadeAgain{false};
		std::atomic<bool> bOpened{false};
		std::atomic<bool> bRemoved{false};
	};
	FTestClock::Freeze();
	FString Error;
	TUniquePtr<FZellvaneLibraryLock> Lock = FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error);
	ASSERT_TRUE(Lock.IsValid()) << TCHAR_TO_UTF8(*Error);
	{
		FStallAtOpenWrite Folder(LockFile());
		FTestClock::Advance(FZellvaneMarkRefresher::RefreshSeconds);
		ASSERT_TRUE(FTestFrames::PumpUntil([&Folder]() { return Folder.bAtOpen.load(); }));
		Lock.Reset();
		Folder.Go->Trigger();
		EXPECT_TRUE(FTestFrames::PumpUntil([&Folder]() { return Folder.bOpened && Folder.bRemoved; })) << "it goes once the rewrite is over";
		EXPECT_FALSE(FPaths::FileExists(LockFile()));
		EXPECT_FALSE(Folder.bMadeAgain) << "the rewrite opened a released lock";
	}
	FTestClock::Unfreeze();
}

// An unreadable lock file (empty, cut off, not a lock at all) holds the library while it is young, and ages out by its
// file time as an unreadable mark of a save does; it once stood until a user deleted it.
TEST_F(Migrations, AnUnreadableLockAgesOutByItsFileTime)
{
	const TCHAR* const Damaged[] = {TEXT(""), TEXT("host=李四\npi"), TEXT("\x01\x02 not a lock")};
	for (const TCHAR* Text : Damaged)
	{
		WriteText(LockFile(), Text);
		FString Error;
		EXPECT_FALSE(FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error).IsValid()) << TCHAR_TO_UTF8(Text);
		EXPECT_TRUE(Error.Contains(TEXT("cannot be read"))) << TCHAR_TO_UTF8(*Error);
		IFileManager::Get().SetTimeStamp(*LockFile(), IFileManager::Get().GetTimeStamp(*LockFile()) - FTimespan::FromMinutes(11.0));
		FLogCapture Log;
		TUniquePtr<FZellvaneLibraryLock> Lock = FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error);
		EXPECT_TRUE(Lock.IsValid()) << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(Log.Contains(TEXT("[lock] removing a library lock that cannot be read and has not been written for 11 minutes: ") + LockFile()));
		Lock.Reset();
		EXPECT_FALSE(FPaths::FileExists(LockFile()));
	}
}

namespace
{
	// Sets when Path itself (a folder, or a link rather than what it leads to) was last written, Minutes ago.
	void MakeOlderItself(const FString& Path, double Minutes)
	{
		const struct timespec Times[2] = {{0, UTIME_OMIT}, {time(nullptr) - (time_t)(Minutes * 60.0), 0}};
		::utimensat(AT_FDCWD, TCHAR_TO_UTF8(*Path), Times, AT_SYMLINK_NOFOLLOW);
	}
}

// A folder, or a link that leads nowhere, that stands where the library's lock belongs is an unreadable lock: while
// young it refuses a reorganisation with advice, and it ages out by its own time (it once refused every reorganisation
// for good, saying only that the lock file could not be made). A folder that holds anything is never removed: the
// user is told to move it.
TEST_F(Migrations, AFolderOrADanglingLinkInTheLocksPlaceIsAnUnreadableLock)
{
	struct FCase
	{
		const char* What;
		TFunction<void()> Make;
		bool bAgesOut;
	};
	const FString Kept = FPaths::Combine(LockFile(), TEXT("notes.txt"));
	const FCase Cases[] = {
		{"an empty folder", [this]() { IFileManager::Get().MakeDirectory(*LockFile(), true); }, true},
		{"a link that leads nowhere", [this]() { std::filesystem::create_symlink("nowhere", TCHAR_TO_UTF8(*LockFile())); }, true},
		{"a folder that holds a file", [&Kept]() { WriteText(Kept, TEXT("the user's")); }, false},
	};
	for (const FCase& Case : Cases)
	{
		Case.Make();
		FString Error;
		EXPECT_FALSE(FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error).IsValid()) << Case.What;
		EXPECT_TRUE(Error.StartsWith(TEXT("The library's lock file cannot be read"))) << Case.What << ": " << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(Error.EndsWith(Case.bAgesOut ? TEXT(" It also clears by itself once it has not been written for 10 minutes.")
												 : TEXT("No editor removes it: move it out of the library and try again.")))
			<< Case.What << ": " << TCHAR_TO_UTF8(*Error);

		MakeOlderItself(LockFile(), 11.0);
		FLogCapture Log;
		TUniquePtr<FZellvaneLibraryLock> Lock = FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error);
		EXPECT_EQ(Lock.IsValid(), Case.bAgesOut) << Case.What << ": " << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(Log.Contains(TEXT("[lock] removing a library lock that cannot be read and has not been written for 11 minutes: ") + LockFile()), Case.bAgesOut)
			<< Case.What;
		Lock.Reset();
		if (Case.bAgesOut)
		{
			std::error_code Ignored;
			EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(TCHAR_TO_UTF8(*LockFile()), Ignored))) << Case.What;
		}
		else
		{
			FString Text;
			EXPECT_TRUE(FFileHelper::LoadFileToString(Text, *Kept) && Text == TEXT("the user's")) << Case.What;
			IFileManager::Get().DeleteDirectory(*LockFile(), false, true);
		}
	}
}

// Whether another editor holds the library is a question that only reads: a lock left behind (its process of this
// machine ended, or another machine stopped refreshing it, or it cannot be read and is old) counts as free there and
// stays for a taking of the lock or a start to break, with their log lines. The look once broke it inside the query.
TEST_F(Migrations, AskingWhetherTheLibraryIsLockedBreaksNothing)
{
	FOtherEditor Ended;
	const uint64 EndedStart = Ended.ReadStartTime();
	Ended.End();
	struct FCase
	{
		const char* What;
		TFunction<void()> Leave;
	};
	const FCase Cases[] = {
		{"a lock of this machine whose process ended", [&]() { WriteLock(FPlatformProcess::ComputerName(), Ended.ProcessId, EndedStart); }},
		{"another machine's lock not refreshed for 11 minutes",
			[this]() {
				WriteLock(TEXT("otherbox"), 4242, 1);
				IFileManager::Get().SetTimeStamp(*LockFile(), IFileManager::Get().GetTimeStamp(*LockFile()) - FTimespan::FromMinutes(11.0));
			}},
		{"an unreadable lock not written for 11 minutes",
			[this]() {
				WriteText(LockFile(), TEXT("host=李四\npi"));
				IFileManager::Get().SetTimeStamp(*LockFile(), IFileManager::Get().GetTimeStamp(*LockFile()) - FTimespan::FromMinutes(11.0));
			}},
	};
	for (const FCase& Case : Cases)
	{
		Case.Leave();
		FString Message;
		EXPECT_FALSE(FZellvaneLibraryLock::IsHeldByAnother(LibraryDir, Message)) << Case.What << ": " << TCHAR_TO_UTF8(*Message);
		EXPECT_TRUE(FPaths::FileExists(LockFile())) << Case.What << ": left as it is";
		FLogCapture Log;
		FZellvaneLibraryLock::SettleLeftovers(LibraryDir);
		EXPECT_FALSE(FPaths::FileExists(LockFile())) << Case.What << ": a start breaks it";
		EXPECT_TRUE(Log.Contains(TEXT("[lock] breaking the library lock")) || Log.Contains(TEXT("[lock] removing a library lock"))) << Case.What;
	}
}

// Another editor took the lock away as soon as this one made it (it broke it, or put its own in its place): Acquire
// says so at once, and leaves the other editor's lock alone. It once handed the lock back, and the operation found it
// lost only at its first step, after hashing the whole library.
TEST_F(Migrations, AcquireNeverHandsBackALockItKnowsAnotherEditorTook)
{
	const FString Theirs = TEXT("host=张三\npid=4242\nstarted=1\noperation=Oxtarra.DedupeLibrary\nsince=2026-01-02T03:04:05Z\n");
	for (const bool bReplaced : {false, true})
	{
		FString Error;
		TUniquePtr<FZellvaneLibraryLock> Lock;
		{
			FOtherAtFirstRead Other(LockFile(), [this, bReplaced, &Theirs](IPlatformFile& Lower) {
				Lower.DeleteFile(*LockFile());
				if (bReplaced)
				{
					WriteText(LockFile(), Theirs);
				}
			});
			Lock = FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error);
			ASSERT_TRUE(Other.bDone);
		}
		EXPECT_FALSE(Lock.IsValid()) << bReplaced;
		EXPECT_TRUE(Error.StartsWith(TEXT("the library's lock (") + LockFile() + TEXT(") is no longer this editor's: another editor took it"))) << TCHAR_TO_UTF8(*Error);
		FString Left;
		EXPECT_EQ(FFileHelper::LoadFileToString(Left, *LockFile()) && Left == Theirs, bReplaced) << "the other editor's lock stays; none is made again";
		IFileManager::Get().Delete(*LockFile());
	}
}

// The watch a save takes before each file and CheckWorkMark follow one rule and say one thing: a mark that cannot be
// read back, or that is no longer held while the save is in flight, is lost, in CheckWorkMark's words. The watch once
// took a mark no longer held for its own and called one it could not read "not kept fresh".
TEST_F(Migrations, TheSavesWatchAndCheckWorkMarkTellALostMarkAlike)
{
	FTestClock::Freeze();
	const FString Mark = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(FZellvaneLibraryLock::LibraryKey(LibraryDir)), FZellvaneProcessMark::Current().ToName());
	struct FCase
	{
		const char* What;
		TFunction<void()> Lose;
		FZellvaneMarkRefresher::EHeldState State;
	};
	TUniquePtr<FFaultInjectingPlatformFile> Unreadable;
	const FCase Cases[] = {
		{"a mark that cannot be read",
			[&]() {
				// Written since the watch last read it, so that it reads it again.
				IFileManager::Get().SetTimeStamp(*Mark, IFileManager::Get().GetTimeStamp(*Mark) - FTimespan::FromMinutes(1.0));
				Unreadable = MakeUnique<FFaultInjectingPlatformFile>();
				Unreadable->FailAll(EFileFault::OpenRead);
			},
			FZellvaneMarkRefresher::EHeldState::Unreadable},
		{"a mark no longer held", [&]() { FZellvaneMarkRefresher::ReleaseAndRemove(Mark); }, FZellvaneMarkRefresher::EHeldState::Unreadable},
	};
	for (const FCase& Case : Cases)
	{
		FString Message;
		ASSERT_TRUE(FZellvaneLibraryLock::BeginWork(LibraryDir, Message)) << TCHAR_TO_UTF8(*Message);
		const TSharedRef<FZellvaneWorkMarkWatch, ESPMode::ThreadSafe> Watch = FZellvaneLibraryLock::WatchWorkMark(LibraryDir);
		EXPECT_TRUE(Watch->StillOwn()) << Case.What;
		Case.Lose();
		EXPECT_FALSE(Watch->StillOwn()) << Case.What;
		FString Checked;
		EXPECT_EQ(FZellvaneLibraryLock::CheckWorkMark(LibraryDir, Checked), Case.State) << Case.What;
		EXPECT_EQ(Watch->GetWhy(), Checked) << Case.What;
		EXPECT_FALSE(Watch->StillOwn()) << Case.What << ": once lost, lost for good";
		Unreadable.Reset();
		FZellvaneLibraryLock::EndWork(LibraryDir);
		IFileManager::Get().Delete(*Mark);
	}
	FTestClock::Unfreeze();
}

// A work that names no entry in its mark at first (a bundle import while it unpacks) and then the entry it changes:
// when that rewrite cannot be written, NoteWorkItems says so (it once said nothing), for the file still says that the
// work protects no entry. Once the mark can be written again, it names the entry.
TEST_F(Migrations, AMarkThatCouldNotNameItsEntrySaysSo)
{
	FTestClock::Freeze();
	const FString Lamp = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Lamp__00000002"));
	const auto LampHeldOffElsewhere = [this, &Lamp]() { return IsHeldOffOnAnotherMachine(Lamp, TEXT("00000002")); };
	FString Message;
	ASSERT_TRUE(FZellvaneLibraryLock::BeginWork(LibraryDir, Message)) << TCHAR_TO_UTF8(*Message);
	EXPECT_TRUE(LampHeldOffElsewhere()) << "a mark that names nothing yet counts for every entry";
	EXPECT_TRUE(FZellvaneLibraryLock::NoteWorkItems(LibraryDir, FZellvaneLibraryLock::FWorkNames{1, {}, {}, FString()}));
	EXPECT_FALSE(LampHeldOffElsewhere()) << "narrowed to no entry";
	{
		FFaultInjectingPlatformFile Folder;
		Folder.FailAll(EFileFault::Write);
		EXPECT_FALSE(FZellvaneLibraryLock::NoteWorkItems(LibraryDir, FZellvaneLibraryLock::FWorkNames{1, {TEXT("00000002")}, {Lamp}, FString()}));
	}
	EXPECT_FALSE(LampHeldOffElsewhere()) << "the file still says what it said";
	EXPECT_TRUE(FZellvaneLibraryLock::NoteWorkItems(LibraryDir, FZellvaneLibraryLock::FWorkNames{1, {TEXT("00000002")}, {Lamp}, FString()}));
	EXPECT_TRUE(LampHeldOffElsewhere());
	FZellvaneLibraryLock::ForgetWorkItems(LibraryDir, 1);
	FZellvaneLibraryLock::EndWork(LibraryDir);
	FTestClock::Unfreeze();
}

// A refusal always says since when: a lock or mark that does not record it (an older version's) says so in words.
TEST_F(Migrations, ARefusalNeverHasAnEmptySince)
{
	const FString Mark = FPaths::Combine(LibraryDir, TEXT("_library.busy"), TEXT("otherbox-4242"));
	for (const FString& File : {LockFile(), Mark})
	{
		WriteText(File, TEXT("host=otherbox\npid=4242\nstarted=1\n"));
		FString Error;
		EXPECT_FALSE(FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("Oxtarra.DedupeLibrary"), Error).IsValid());
		EXPECT_TRUE(Error.Contains(TEXT("since a time it does not record"))) << TCHAR_TO_UTF8(*Error);
		IFileManager::Get().Delete(*File);
	}
}

// The console command says how a folder migration ended: "not started" when the library was not to be had, "stopped"
// when its lock was lost part way (it once said "done" then), and what it renamed until then.
TEST_F(Migrations, TheFolderMigrationCommandSaysWhenItDidNotRunToItsEnd)
{
	AddOlderEntry(TEXT("Chair"), 1, {});
	AddOlderEntry(TEXT("Lamp"), 2, {});
	WriteLock(TEXT("张三"), 4242, 1);
	FLogCapture Log;
	ZellvaneCommands::HandleMigrateEntryFolders({});
	EXPECT_TRUE(Log.Contains(TEXT("Oxtarra.MigrateEntryFolders: not started - 0 entr(ies) renamed")));
	IFileManager::Get().Delete(*LockFile());

	FOtherMachineAtMove OtherMachine(TEXT("/Assets/Props/"), [this]() {
		IFileManager::Get().Delete(*LockFile());
		WriteLock(TEXT("张三"), 4242, 1);
	});
	Log.Clear();
	ZellvaneCommands::HandleMigrateEntryFolders({});
	ASSERT_TRUE(OtherMachine.bDone);
	EXPECT_TRUE(Log.Contains(TEXT("Oxtarra.MigrateEntryFolders: stopped - 1 entr(ies) renamed")));
	EXPECT_FALSE(Log.Contains(TEXT("Oxtarra.MigrateEntryFolders: done")));
}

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

// Each layout operation notes the records it writes for the other editors on the library in one append, not one per
// entry (each append is a look at the notes folder and an open, write and close of the notes file).
TEST_F(Migrations, EachLayoutOperationNotesItsRecordsInOneAppend)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	for (int32 Number = 1; Number <= 3; ++Number)
	{
		const FString Name = FString::Printf(TEXT("Prop%d"), Number);
		ASSERT_TRUE(AddOlderEntry(Name, Number, {{TEXT("/Game/Props/") + Name, TEXT("StaticMesh"), TEXT("Game/Props/") + Name + TEXT(".uasset"), TEXT("mesh")}}).IsValid());
	}
	const struct
	{
		const TCHAR* Name;
		TFunction<int32(TArray<FString>&)> Run;
	} Operations[] = {
		{TEXT("folder migration"), [&Manager](TArray<FString>& Lines) { return Manager.MigrateEntryFoldersToStableNames(false, Lines); }},
		{TEXT("layout upgrade"), [&Manager](TArray<FString>& Lines) { return Manager.UpgradeLibraryLayout(false, Lines); }},
	};
	const FString Notes = FChangeNoteAppends::OwnNotes(LibraryDir);
	for (const auto& Operation : Operations)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Operation.Name));
		const int32 NotedBefore = FChangeNoteAppends::CountRecordNotes(Notes);
		FChangeNoteAppends Appends(LibraryDir);
		TArray<FString> Lines;
		EXPECT_EQ(Operation.Run(Lines), 3) << TCHAR_TO_UTF8(*Joined(Lines));
		EXPECT_EQ(Appends.GetAppends(), 1);
		EXPECT_EQ(FChangeNoteAppends::CountRecordNotes(Notes), NotedBefore + 3) << "every record written is noted";
	}
}
