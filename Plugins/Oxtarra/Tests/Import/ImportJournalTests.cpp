#include "ImportTestProject.h"

#include "ZellvaneCopyRunner.h"
#include "ZellvaneImportJournal.h"
#include "ZellvaneUtils.h"
#include "ZellvaneWorkMarker.h"
#include "Zellvane.h"

#include "HAL/PlatformProcess.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"

#include <atomic>
#include <thread>
#include <unistd.h>

class FImportJournalTest : public FImportProject
{
protected:
	// The id of a process of this host that has ended.
	static uint32 EndedProcessId()
	{
		uint32 Ended = 0;
		FProcHandle Gone = FPlatformProcess::CreateProc(TEXT("/bin/true"), TEXT(""), true, true, true, &Ended, 0, nullptr, nullptr);
		EXPECT_TRUE(Gone.IsValid());
		FPlatformProcess::WaitForProc(Gone);
		FPlatformProcess::CloseProc(Gone);
		return Ended;
	}

	// A journal as an import of that process writes it ("<tag>.oxtarra@<host>@<pid>@<start>.journal"); bWhole false:
	// cut off before its last line.
	void WriteJournal(const FString& Tag, const FString& Host, uint32 ProcessId, const TArray<FString>& Temporaries, bool bWhole = true)
	{
		FString Text = TEXT("entry=Chair\n");
		for (const FString& File : Temporaries)
		{
			Text += TEXT("temporary=") + File + TEXT("\n");
		}
		WriteText(FPaths::Combine(FZellvaneImportJournal::GetFolder(), ZellvaneWorkMarker::MarkedName(Tag, TEXT(".journal"), Host, ProcessId, 0)),
			bWhole ? Text + TEXT("end\n") : Text);
	}

	// The name a copy of that process to Destination has on its way.
	static FString Temporary(const FString& Destination, uint32 ProcessId, const FString& Host = FPlatformProcess::ComputerName())
	{
		return ZellvaneWorkMarker::MarkedName(Destination, TEXT(".copytmp"), Host, ProcessId, 0);
	}

	static TArray<FString> Journals()
	{
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(FZellvaneImportJournal::GetFolder(), TEXT("*.journal")), true, false);
		return Names;
	}
};

// What the journal says is what the next start trusts: this process, and the temporary name of every file the
// import may write (destinations and backups alike), whatever the entry's name holds.
TEST_F(FImportJournalTest, NamesItsProcessAndEveryTemporaryAndGoesWhenTheImportEnds)
{
	EXPECT_FALSE(FZellvaneImportJournal::Begin(TEXT("Chair"), {}).IsValid()) << "an import that copies nothing writes no journal";
	EXPECT_TRUE(Journals().IsEmpty());

	TArray<FZellvaneCopyJob> Jobs;
	Jobs.AddDefaulted_GetRef().DestFile = ContentFile(TEXT("Props/Chair.uasset"));
	FZellvaneCopyJob& Overwrite = Jobs.AddDefaulted_GetRef();
	Overwrite.DestFile = ContentFile(TEXT("Props/Chair.ubulk"));
	Overwrite.BackupFile = FPaths::Combine(ProjectDir, TEXT("Saved/ZellvaneBackups/2025-01-01_00-00-00/Game/Props/Chair.ubulk"));
	TUniquePtr<FZellvaneImportJournal> Journal = FZellvaneImportJournal::Begin(TEXT("Chair\ntemporary=/elsewhere/x.copytmp"), Jobs);
	ASSERT_TRUE(Journal.IsValid());
	EXPECT_EQ(Journals().Num(), 1);

	FString Id;
	ZellvaneWorkMarker::FMarker Writer;
	ASSERT_TRUE(ZellvaneWorkMarker::ParseMarkedName(FPaths::GetCleanFilename(Journal->GetPath()), TEXT(".journal"), Id, Writer))
		<< "the name says whose it is, should the text be cut off";
	EXPECT_TRUE(ZellvaneWorkMarker::IsThisProcess(Writer));
	EXPECT_NE(Writer.Process.StartTime, 0u) << "a later process given the same id is told apart";
	const FString Text = ReadText(Journal->GetPath());
	TArray<FString> Lines;
	Text.ParseIntoArrayLines(Lines);
	const TArray<FString> Named = Lines.FilterByPredicate([](const FString& Line) { return Line.StartsWith(TEXT("temporary=")); });
	const TArray<FString> Expected = {TEXT("temporary=") + ZellvanePaths::CopyTemporaryPathFor(Jobs[0].DestFile),
		TEXT("temporary=") + ZellvanePaths::CopyTemporaryPathFor(Overwrite.DestFile), TEXT("temporary=") + ZellvanePaths::CopyTemporaryPathFor(Overwrite.BackupFile)};
	EXPECT_EQ(Named, Expected) << TCHAR_TO_UTF8(*Text);
	EXPECT_EQ(Lines.Last(), TEXT("end"));

	const FString Path = Journal->GetPath();
	Journal.Reset();
	EXPECT_FALSE(FPaths::FileExists(Path));
}

// After a kill: the start removes the temporaries a journal of a process that is gone names, then the journal;
// a journal cut off as it was written (before its import copied anything) goes alone. Nothing of a user's goes (a
// file of the same shape of name, files in the journals' folder), nothing of an import that may still run (another
// editor on this host or on another), and nothing a journal would have removed that names what its process could
// not have written.
TEST_F(FImportJournalTest, TheStartRemovesWhatADeadImportLeftAndNothingElse)
{
	// Started before the files are laid out, so that the restart below is the one start that meets them.
	(void)FZellvaneManager::Get();
	const uint32 Ended = EndedProcessId();
	const uint32 Running = (uint32)getppid();
	const FString Host = FPlatformProcess::ComputerName();
	const FString Outside = Temporary(FPaths::Combine(LibraryDir, TEXT("Chair.ubulk")), Ended);
	const TArray<FString> Gone = {Temporary(ContentFile(TEXT("Props/Chair.ubulk")), Ended),
		Temporary(FPaths::Combine(ProjectDir, TEXT("Saved/ZellvaneBackups/2025-01-01_00-00-00/Game/Props/Chair.ubulk")), Ended)};
	// A file named as an earlier version named a copy of that process, one of the same shape that no journal names,
	// those of a running import, of another host, of a journal cut off, of one that names something else.
	const TArray<FString> Kept = {ContentFile(TEXT("Props/Chair.ubulk")) + FString::Printf(TEXT(".oxtarra-%u.copytmp"), Ended),
		Temporary(ContentFile(TEXT("Props/Other.ubulk")), Ended), Temporary(ContentFile(TEXT("Props/Chair.uexp")), Running),
		Temporary(ContentFile(TEXT("Props/Table.ubulk")), Ended, TEXT("another-host")), Temporary(ContentFile(TEXT("Props/Lamp.ubulk")), Ended), Outside,
		ContentFile(TEXT("Props/Chair.uasset")), FPaths::Combine(FZellvaneImportJournal::GetFolder(), TEXT("notes.txt")),
		FPaths::Combine(FZellvaneImportJournal::GetFolder(), TEXT("mine.journal"))};
	for (const FString& File : Gone)
	{
		WriteText(File, TEXT("cut off"));
	}
	for (const FString& File : Kept)
	{
		WriteText(File, TEXT("not the start's to remove"));
	}
	WriteJournal(TEXT("dead"), Host, Ended, {Gone[0], Gone[1], Temporary(ContentFile(TEXT("Props/Chair.uasset")), Ended)});
	WriteJournal(TEXT("live"), Host, Running, {Kept[2]});
	WriteJournal(TEXT("other"), TEXT("another-host"), Ended, {Kept[3]});
	WriteJournal(TEXT("cutoff"), Host, Ended, {Kept[4]}, false);
	WriteJournal(TEXT("outside"), Host, Ended, {Kept[4], Outside});
	WriteJournal(TEXT("nottemp"), Host, Ended, {Kept[0], Kept[6]});

	FLogCapture Log;
	FZellvaneManagerTestAccess::Restart(DefaultSettings());

	for (const FString& File : Gone)
	{
		EXPECT_FALSE(FPaths::FileExists(File)) << TCHAR_TO_UTF8(*File);
	}
	EXPECT_EQ(Log.Count(TEXT("[recover] removed a temporary file of an interrupted import into this project")), Gone.Num()) << "each removal is logged";
	for (const FString& File : Kept)
	{
		EXPECT_EQ(ReadText(File), TEXT("not the start's to remove")) << TCHAR_TO_UTF8(*File);
	}
	TArray<FString> Left;
	for (const FString& Name : Journals())
	{
		FString Tag;
		ZellvaneWorkMarker::FMarker Writer;
		Left.Add(ZellvaneWorkMarker::ParseMarkedName(Name, TEXT(".journal"), Tag, Writer) ? Tag + TEXT(".journal") : Name);
	}
	Left.Sort();
	EXPECT_EQ(Left, (TArray<FString>{TEXT("live.journal"), TEXT("mine.journal"), TEXT("nottemp.journal"), TEXT("other.journal"), TEXT("outside.journal")}));
	EXPECT_EQ(Log.Count(TEXT("[recover] an import journal that cannot be read, or names files its process could not have written, is left as it is")), 2);
	EXPECT_EQ(Log.Count(TEXT("cut off before it copied anything")), 1);
}

// The journal is on disk before the first temporary is, names it, and goes once the import has finished.
TEST_F(FImportJournalTest, ABackgroundImportKeepsItsJournalOnTheDeviceWhileItCopies)
{
	AddChair();
	FFaultInjectingPlatformFile Faults;
	// The first copy, whole under its temporary name, held on its way into place.
	Faults.HoldNth(EFileFault::Move, 1);
	bool bDone = false;
	FZellvaneManager::Get().ImportEntryAsync(Entry, Options(EZellvaneImportConflictPolicy::Skip), [&bDone](bool, bool, int32) { bDone = true; });
	ASSERT_TRUE(FTestFrames::PumpUntil([&Faults]() { return Faults.IsHolding(); }));
	const FString Held = ZellvanePaths::CopyTemporaryPathFor(ContentFile(TEXT("Props/Chair.uasset")));
	EXPECT_TRUE(FPaths::FileExists(Held));
	const TArray<FString> During = Journals();
	ASSERT_EQ(During.Num(), 1);
	EXPECT_TRUE(ReadText(FPaths::Combine(FZellvaneImportJournal::GetFolder(), During[0])).Contains(TEXT("temporary=") + Held + TEXT("\n")));
	// On the storage device before anything it names was written, not only handed to the system.
	const TArray<FString> OnDevice = Faults.GetFullyFlushedFiles();
	ASSERT_FALSE(OnDevice.IsEmpty());
	EXPECT_EQ(OnDevice[0], FPaths::Combine(FZellvaneImportJournal::GetFolder(), During[0]));

	Faults.ReleaseHeld();
	ASSERT_TRUE(FTestFrames::PumpUntil([&bDone]() { return bDone; }));
	EXPECT_TRUE(Journals().IsEmpty());
	EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Chair.uexp"))), TEXT("library"));
}

// Every road of an import takes its journal to the storage device before any file takes its name in the project.
// A background import, which the user does not wait for, never does it on the game thread. A synchronous import
// copies on the thread that called it, which waits for the copies either way: handing the whole batch to a worker
// only added two hand-overs to its time. It offers the flush to a worker and copies meanwhile under temporary names;
// where no worker has taken the flush up by the time it is needed, the calling thread does it itself rather than
// wait for one (the caller waits for the device either way).
TEST_F(FImportJournalTest, EachImportTakesItsJournalToTheDeviceBeforeItPlacesAFileAndABackgroundOneNeverOnTheGameThread)
{
	struct FRoad
	{
		const char* Name;
		TFunction<void(const FZellvaneEntry&)> Run;
		// The thread the copy batch says it ran on.
		const TCHAR* CopiedOn;
	};
	const FRoad Roads[] = {
		{"the synchronous import", [](const FZellvaneEntry& Chair) {
			 TArray<FAssetData> Assets;
			 FZellvaneManager::Get().ImportEntry(Chair, Options(EZellvaneImportConflictPolicy::Skip), Assets);
		 }, TEXT("thread=game")},
		{"the background import", [](const FZellvaneEntry& Chair) {
			 bool bDone = false;
			 FZellvaneManager::Get().ImportEntryAsync(Chair, Options(EZellvaneImportConflictPolicy::Skip), [&bDone](bool, bool, int32) { bDone = true; });
			 EXPECT_TRUE(FTestFrames::PumpUntil([&bDone]() { return bDone; }));
		 }, TEXT("thread=worker")},
		{"the copy into the project by disk", [](const FZellvaneEntry& Chair) {
			 TArray<FAssetData> Assets;
			 FZellvaneManager::Get().CopyEntryIntoProjectFolderByDisk(Chair, Assets);
		 }, TEXT("thread=game")},
	};
	AddChair();
	for (const FRoad& Road : Roads)
	{
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(ProjectDir, TEXT("Content")), false, true);
		FFaultInjectingPlatformFile Faults;
		FLogCapture Log;
		Road.Run(Entry);
		const TArray<FCapturedLogLine> Batches = Log.Find(TEXT("[perf] copy-batch: "));
		ASSERT_EQ(Batches.Num(), 1) << Road.Name;
		EXPECT_TRUE(Batches[0].Message.Contains(Road.CopiedOn)) << Road.Name << ": " << TCHAR_TO_UTF8(*Batches[0].Message);
		EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Chair.uexp"))), TEXT("library")) << Road.Name;
		const TArray<FFaultInjectingPlatformFile::FFullFlush> Flushes = Faults.GetFullFlushes().FilterByPredicate(
			[](const FFaultInjectingPlatformFile::FFullFlush& Flush) { return Flush.Path.StartsWith(FZellvaneImportJournal::GetFolder() + TEXT("/")); });
		ASSERT_EQ(Flushes.Num(), 1) << Road.Name;
		if (FCString::Strcmp(Road.CopiedOn, TEXT("thread=worker")) == 0)
		{
			EXPECT_FALSE(Flushes[0].bOnGameThread) << Road.Name;
		}
		EXPECT_EQ(Flushes[0].MovesBefore, 0) << Road.Name << ": the journal reached the device only after a file took its name";
		EXPECT_TRUE(Journals().IsEmpty()) << Road.Name;
	}
}

// An import killed between the files of a package leaves its main file without the rest. The start takes such a
// package back to what the project had: the files the journal says the import placed where there were none, while
// they are still of the size it gave them, go. A whole package stays, and so does any file the project had before or
// that has changed since.
TEST_F(FImportJournalTest, TheStartTakesBackAPackageAKilledImportLeftHalfPlaced)
{
	struct FFile
	{
		const TCHAR* Name;
		bool bPlaced;
		const TCHAR* OnDisk; // null: not there
		bool bStays;
	};
	struct FPackage
	{
		const TCHAR* Name;
		FFile Files[2];
	};
	const FPackage Packages[] = {
		{TEXT("/Game/Props/Chair"), {{TEXT("Chair.uasset"), true, TEXT("library"), false}, {TEXT("Chair.uexp"), true, nullptr, false}}},
		{TEXT("/Game/Props/Table"), {{TEXT("Table.uasset"), true, TEXT("library"), true}, {TEXT("Table.uexp"), true, TEXT("library"), true}}},
		{TEXT("/Game/Props/Lamp"), {{TEXT("Lamp.uasset"), false, TEXT("the user's"), true}, {TEXT("Lamp.uexp"), true, nullptr, false}}},
		{TEXT("/Game/Props/Desk"), {{TEXT("Desk.uasset"), true, TEXT("changed since"), true}, {TEXT("Desk.uexp"), true, nullptr, false}}},
	};
	FString Text = TEXT("entry=Props\n");
	for (const FPackage& Package : Packages)
	{
		Text += FString(TEXT("package=")) + Package.Name + TEXT("\n");
		for (const FFile& File : Package.Files)
		{
			const FString Path = ContentFile(FString(TEXT("Props/")) + File.Name);
			Text += File.bPlaced ? FString::Printf(TEXT("placed=%d %s\n"), FString(TEXT("library")).Len(), *Path) : TEXT("had=") + Path + TEXT("\n");
			if (File.OnDisk)
			{
				WriteText(Path, File.OnDisk);
			}
		}
	}
	WriteText(FPaths::Combine(FZellvaneImportJournal::GetFolder(), ZellvaneWorkMarker::MarkedName(TEXT("0123456789ABCDEF0123456789ABCDEF"), TEXT(".journal"),
		FPlatformProcess::ComputerName(), EndedProcessId(), 0)), Text + TEXT("end\n"));

	FLogCapture Log;
	FZellvaneManagerTestAccess::Restart(DefaultSettings());
	for (const FPackage& Package : Packages)
	{
		for (const FFile& File : Package.Files)
		{
			const FString Path = ContentFile(FString(TEXT("Props/")) + File.Name);
			EXPECT_EQ(FPaths::FileExists(Path), File.OnDisk && File.bStays) << TCHAR_TO_UTF8(*Path);
		}
	}
	EXPECT_TRUE(Log.Contains(TEXT("as it left /Game/Props/Chair without Chair.uexp: ") + ContentFile(TEXT("Props/Chair.uasset"))));
	EXPECT_TRUE(Journals().IsEmpty());
}

// A journal is read as its writer writes it: lines that end in "\n" alone, and each path exactly as it stands, spelt as
// the import spells full paths. A line the writer could not have written (a path that the file system would take for
// a placed file, though spelt otherwise; a size spelt otherwise; a carriage return) names nothing: the start leaves the
// journal and every file it names, and says which line. The same journal as written takes the package back.
TEST_F(FImportJournalTest, TheStartActsOnlyOnALineAsItsWriterWritesIt)
{
	const FString Uexp = ContentFile(TEXT("Props/Table.uexp"));
	const FString Props = FPaths::GetPath(Uexp);
	struct FCase
	{
		const char* Name;
		FString PlacedLine;
		// Every line ends in "\r\n".
		bool bCarriageReturns;
		bool bTakenBack;
	};
	const FCase Cases[] = {
		{"as written", TEXT("placed=7 ") + Uexp, false, true},
		{"a backslash at its end", TEXT("placed=7 ") + Uexp + TEXT("\\"), false, false},
		{"a separator at its end", TEXT("placed=7 ") + Uexp + TEXT("/"), false, false},
		{"backslashes for separators", TEXT("placed=7 ") + Props.Replace(TEXT("/"), TEXT("\\")) + TEXT("\\Table.uexp"), false, false},
		{"a doubled separator", TEXT("placed=7 ") + Props + TEXT("//Table.uexp"), false, false},
		{"a \".\" step", TEXT("placed=7 ") + Props + TEXT("/./Table.uexp"), false, false},
		{"a size spelt otherwise", TEXT("placed=07 ") + Uexp, false, false},
		{"a carriage return at its end", TEXT("placed=7 ") + Uexp + TEXT("\r"), false, false},
		{"every line ended by a carriage return", TEXT("placed=7 ") + Uexp, true, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		WriteText(ContentFile(TEXT("Props/Table.uasset")), TEXT("the user's"));
		WriteText(Uexp, TEXT("library"));
		// Table.ubulk, which the import was to place, is not there: the package is half placed.
		const FString Lines[] = {TEXT("entry=Table"), TEXT("package=/Game/Props/Table"), TEXT("had=") + ContentFile(TEXT("Props/Table.uasset")), Case.PlacedLine,
			TEXT("placed=7 ") + ContentFile(TEXT("Props/Table.ubulk")), TEXT("end")};
		FString Text;
		for (const FString& Line : Lines)
		{
			Text += Line + (Case.bCarriageReturns ? TEXT("\r\n") : TEXT("\n"));
		}
		const FString Journal = FPaths::Combine(FZellvaneImportJournal::GetFolder(),
			ZellvaneWorkMarker::MarkedName(TEXT("0123456789ABCDEF0123456789ABCDEF"), TEXT(".journal"), FPlatformProcess::ComputerName(), EndedProcessId(), 0));
		WriteText(Journal, Text);

		FLogCapture Log;
		FZellvaneImportJournal::SettleAbandoned();
		EXPECT_NE(FPaths::FileExists(Uexp), Case.bTakenBack);
		EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Table.uasset"))), TEXT("the user's"));
		EXPECT_NE(FPaths::FileExists(Journal), Case.bTakenBack);
		if (!Case.bTakenBack)
		{
			EXPECT_TRUE(Log.Contains(TEXT("is left as it is, and so is every file it names")));
			EXPECT_TRUE(Log.Contains(TEXT("at the line \"") + (Case.bCarriageReturns ? FString(TEXT("entry=Table\\r")) : Case.PlacedLine.ReplaceCharWithEscapedChar())))
				<< "names the line";
		}
		IFileManager::Get().Delete(*Journal);
	}
}

// The journal of an import into an empty project says which files it is to place where there are none.
TEST_F(FImportJournalTest, SaysWhichFilesTheImportPlacesWhereThereWereNone)
{
	AddChair();
	WriteText(ContentFile(TEXT("Props/Chair.uexp")), TEXT("the user's"));
	TArray<FZellvaneCopyJob> Jobs;
	for (const FZellvaneFileRecord& Record : Entry.Files)
	{
		FZellvaneCopyJob& Job = Jobs.AddDefaulted_GetRef();
		Job.SourceFile = FPaths::Combine(Entry.EntryFolder, Record.RelativePath);
		Job.DestFile = ContentFile(Record.RelativePath.RightChop(5));
		Job.PackageName = Record.PackageName;
	}
	const TUniquePtr<FZellvaneImportJournal> Journal = FZellvaneImportJournal::Begin(TEXT("Chair"), Jobs);
	ASSERT_TRUE(Journal.IsValid());
	const FString Text = ReadText(Journal->GetPath());
	EXPECT_TRUE(Text.Contains(TEXT("package=/Game/Props/Chair\nplaced=7 ") + ContentFile(TEXT("Props/Chair.uasset")) + TEXT("\nhad=") + ContentFile(TEXT("Props/Chair.uexp")) + TEXT("\n")))
		<< TCHAR_TO_UTF8(*Text);
	EXPECT_TRUE(Text.EndsWith(TEXT("\nend\n")));
}

// The editor closes while a drag's import copies on the pool (held in the copy of its second package): the quit waits
// for the copies and ends the import, so the project holds every package of the entry and no journal is left. It once
// closed at once, with the packages moved so far in the project, the import's end never run, and its journal gone
// with it. What the drag was to do with the assets is not done at the quit.
TEST_F(FImportJournalTest, AQuitDuringADragsImportWaitsForItsCopiesAndEndsIt)
{
	AddChair();
	AddFile(TEXT("/Game/Props/Table"), TEXT("Game/Props/Table.uasset"));
	FLogCapture Log;
	bool bThen = false;
	{
		FFaultInjectingPlatformFile Faults;
		Faults.HoldNthOn(EFileFault::Copy, 1, TEXT("Table.uasset"));
		FZellvaneManager::Get().ImportEntryThen(Entry, Options(EZellvaneImportConflictPolicy::Skip), [&bThen](bool, const TArray<FAssetData>&) { bThen = true; });
		ASSERT_TRUE(FTestFrames::PumpUntil([&Faults]() { return Faults.IsHolding(); }, FTestFrames::GenerousWaitSeconds, 0.001));
		ASSERT_TRUE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset")))) << "the first package is in place";

		std::atomic<bool> bClosed{false};
		std::thread Releaser([&]() {
			while (!bClosed.load() && !Log.Contains(TEXT("Shutting down: waiting for the import of \"Chair\"")))
			{
				FPlatformProcess::Sleep(0.001f);
			}
			Faults.ReleaseHeld();
		});
		FZellvaneModule Module;
		Module.ShutdownModule();
		bClosed = true;
		Releaser.join();
		EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Table.uasset"))), TEXT("library")) << "the quit ended the import whole";
		EXPECT_TRUE(Journals().IsEmpty());
		EXPECT_TRUE(Log.Contains(TEXT("Shutting down: the import of \"Chair\" into the project was finished before the editor closed")));
	}
	for (const TCHAR* File : {TEXT("Props/Chair.uasset"), TEXT("Props/Chair.uexp")})
	{
		EXPECT_EQ(ReadText(ContentFile(File)), TEXT("library")) << TCHAR_TO_UTF8(File);
	}
	FTestFrames::Pump(3);
	EXPECT_FALSE(bThen) << "nothing is placed from a closing editor";
}
