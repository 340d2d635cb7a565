#include "OtherEditorProcess.h"
#include "PanelActionTestSupport.h"
#include "RecordHeldElsewhere.h"

#include "ZellvaneChangeNotes.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneWorkMarker.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"
#include "Testing/PlatformProcessHooks.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Views/STileView.h"

#include <atomic>
#include <chrono>
#include <thread>

// Two editors open on one library: this test program is started a second time as the other editor
// (OtherEditorOnLibrary below), which opens the same library, changes it and ends as an editor does.
namespace
{
	const TCHAR* const WholeReloadLine = TEXT("[watch] 库在外部变了");
	const TCHAR* const OtherEditorsNote = TEXT("noted in the other editor");

	// Frames of the test clock until the condition holds, for at most that many seconds of it.
	bool PumpTestSecondsUntil(TFunctionRef<bool()> Done, double Seconds)
	{
		for (int32 Frame = 0; Frame <= (int32)(Seconds * 60.0); ++Frame)
		{
			if (Done())
			{
				return true;
			}
			FTestFrames::Pump(1);
		}
		return Done();
	}

	FZellvaneEntryPtr ShownEntryNamed(const SZellvaneBrowser& Panel, const FString& Name)
	{
		const FZellvaneEntryPtr* Found = Panel.AllEntries.FindByPredicate([&Name](const FZellvaneEntryPtr& Entry) { return Entry.IsValid() && Entry->DisplayName == Name; });
		return Found ? *Found : nullptr;
	}

	// SM_Crate and its material M_Crate in the project, scanned: the same packages of the same sizes whatever the colour.
	void MakeCrate(const FLinearColor& Color)
	{
		ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Props/M_Crate"), Color));
		ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Crate"), {TEXT("/Game/Props/M_Crate.M_Crate")}));
		FAssetRegistryModule::GetRegistry().ScanPathsSynchronous({TEXT("/Game/")}, true);
	}

	// Waits for the other process (or, there, for this one): until Done, or the generous cap has passed.
	bool WaitForOtherProcess(TFunctionRef<bool()> Done)
	{
		const auto Cap = std::chrono::steady_clock::now() + std::chrono::seconds((int64)FTestFrames::GenerousWaitSeconds);
		while (!Done())
		{
			if (std::chrono::steady_clock::now() > Cap)
			{
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}

	FZellvaneSaveOptions QuietSaveOptions()
	{
		FZellvaneSaveOptions Options;
		Options.bGenerateThumbnail = false;
		Options.bSkipSavePreview = true;
		Options.bSkipMissingDependencyPrompt = true;
		return Options;
	}
}

// The other editor: runs only when started by the tests below, which name the library and what to do there.
class OtherEditorOnLibrary : public FZellvanePanelActionTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelActionTest::SetUp();
		// Another machine's editor, when asked.
		Library = OtherEditorProcess::TakeUpLibrary();
		if (Library.IsEmpty())
		{
			GTEST_SKIP() << "started by the two-editor tests only";
		}
		WriteText(SettingsFile(), OtherEditorProcess::QuietSettingsOn(Library));
		FZellvaneManagerTestAccess::Restart(DefaultSettings());
	}

	// A material saved in a library of this editor's own, packed as a bundle.
	FString PackBundleElsewhere(const FString& Name)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		EXPECT_TRUE(Manager.SetActiveLibrary(Manager.AddLibrary(TEXT("Own"), FPaths::Combine(RootDir, TEXT("OwnLibrary")))));
		const FZellvaneEntryPtr Entry = SaveMaterialEntry(Name);
		const FString Zip = FPaths::Combine(RootDir, TEXT("Shares"), Name + TEXT(".zip"));
		FString Error;
		EXPECT_TRUE(Entry.IsValid() && Manager.ExportEntryToZip(*Entry, Zip, Error)) << TCHAR_TO_UTF8(*Error);
		EXPECT_TRUE(Manager.SetActiveLibrary(TEXT("Shared")));
		return Zip;
	}

	// A start on a library without an index: the panel open while this editor writes the index, and two looks of
	// its watch after that. How often the watch read the whole library again.
	int32 StartAndWatch()
	{
		FLogCapture Log;
		OpenPanel(true);
		FZellvaneManager& Manager = FZellvaneManager::Get();
		EXPECT_TRUE(PumpUntil([&Manager]() { return FPaths::FileExists(Manager.GetLibraryIndexFilePath()) && !Manager.IsLibraryIndexSaveRunning(); }));
		FTestFrames::Pump(200);
		return Log.Count(WholeReloadLine);
	}

	// SM_Crate saved again with its material changed (and, with bEverySizeKept, every size kept: the entry was saved
	// from the same crate), held at the first call of the kind on a path that holds PathPart, as a machine that falls
	// asleep there or an editor slow to move a file: "<Result>.held" says so, and "<Result>.wake" wakes it. What the
	// save reported, its warnings and what it said of a roll-back, one a line.
	FString UpdateTheCrateHeldAt(const FString& Result, const FString& EntryId, EFileFault Kind, const FString& PathPart, bool bEverySizeKept = true)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		MakeCrate(FLinearColor(0.1f, 0.2f, 0.9f, 1.0f));
		const FZellvaneEntryPtr Crate = Manager.FindEntryById(EntryId);
		if (!Crate.IsValid())
		{
			ADD_FAILURE() << "SM_Crate is not listed here";
			return FString();
		}
		for (const FZellvaneFileRecord& Record : bEverySizeKept ? Crate->Files : TArray<FZellvaneFileRecord>())
		{
			const FString InProject = FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Props"), FPaths::GetCleanFilename(Record.RelativePath));
			EXPECT_EQ(IFileManager::Get().FileSize(*InProject), Record.SizeBytes) << "the update keeps every size: " << TCHAR_TO_UTF8(*InProject);
		}
		FFaultInjectingPlatformFile Held;
		Held.HoldNthOn(Kind, 1, PathPart);
		std::atomic<bool> bSaveEnded{false};
		std::thread Sleeper([&Held, &Result, &bSaveEnded]() {
			WaitForOtherProcess([&]() { return Held.IsHolding() || bSaveEnded; });
			if (Held.IsHolding())
			{
				WriteText(Result + TEXT(".held"), TEXT("held"));
				WaitForOtherProcess([&Result]() { return FPaths::FileExists(Result + TEXT(".wake")); });
			}
			Held.ReleaseHeld();
		});
		FLogCapture Log;
		TArray<FZellvaneEntryPtr> Saved;
		const int32 Count = Manager.SaveAssetsToLibrary({ProjectAsset(TEXT("/Game/Props/SM_Crate"))}, QuietSaveOptions(), Saved);
		bSaveEnded = true;
		Sleeper.join();
		TArray<FString> Said = {FString::Printf(TEXT("saved %d"), Count)};
		Said.Append(Manager.GetLastWarnings());
		for (const FCapturedLogLine& Line : Log.Find(TEXT("rolled back")))
		{
			Said.Add(Line.Message);
		}
		return FString::Join(Said, TEXT("\n"));
	}

	FString Library;
};

TEST_F(OtherEditorOnLibrary, RunsTheOperationItIsGiven)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Operation = OtherEditorProcess::Variable(OtherEditorProcess::OperationVariable);
	const FString EntryId = OtherEditorProcess::Variable(OtherEditorProcess::EntryVariable);
	const FZellvaneEntryPtr Chair = Manager.FindEntryById(EntryId.IsEmpty() ? FString(ChairId) : EntryId);
	int32 WholeReloads = 0;
	FString Said;
	if (Operation == TEXT("update-held-before-its-record") || Operation == TEXT("save-held-before-its-record"))
	{
		// Just before its new record is renamed into place.
		const bool bEverySizeKept = Operation == TEXT("update-held-before-its-record");
		Said = UpdateTheCrateHeldAt(OtherEditorProcess::Variable(OtherEditorProcess::ResultVariable), EntryId, EFileFault::Move, TEXT("entry.json.oxtarra@"),
			bEverySizeKept);
	}
	else if (Operation == TEXT("update-held-after-its-backup"))
	{
		// At the copy of its first file from the project, once that file's backup is made.
		Said = UpdateTheCrateHeldAt(OtherEditorProcess::Variable(OtherEditorProcess::ResultVariable), EntryId, EFileFault::Copy, TEXT("Project/Content/Props/"));
	}
	else if (Operation == TEXT("save"))
	{
		ASSERT_TRUE(SaveMaterialEntry(TEXT("MI_Wood_Dark")).IsValid());
	}
	else if (Operation == TEXT("edit"))
	{
		ASSERT_TRUE(Chair.IsValid());
		Said = TEXT("listed notes: ") + Chair->Description;
		ASSERT_TRUE(Manager.ToggleFavorite(*Chair));
	}
	else if (Operation == TEXT("note"))
	{
		ASSERT_TRUE(Chair.IsValid());
		Chair->Description = OtherEditorsNote;
		ASSERT_TRUE(Manager.SaveEntryMetadata(*Chair));
	}
	else if (Operation == TEXT("rename-and-tag"))
	{
		ASSERT_TRUE(Chair.IsValid());
		Chair->Tags.Add(TEXT("theirs"));
		ASSERT_TRUE(Manager.SaveEntryMetadata(*Chair));
		ASSERT_TRUE(Manager.RenameEntry(*Chair, Chair->DisplayName + TEXT("_Theirs")));
	}
	else if (Operation == TEXT("bundle"))
	{
		const FString Zip = PackBundleElsewhere(TEXT("T_Glow"));
		FString Name;
		FString EngineVersion;
		FString Error;
		ASSERT_TRUE(Manager.ImportZipBundle(Zip, Name, EngineVersion, Error)) << TCHAR_TO_UTF8(*Error);
	}
	else if (Operation == TEXT("delete"))
	{
		ASSERT_TRUE(Chair.IsValid());
		ASSERT_TRUE(Manager.DeleteEntry(*Chair));
	}
	else if (Operation == TEXT("start"))
	{
		WholeReloads = StartAndWatch();
	}
	else
	{
		FAIL() << "no such operation: " << TCHAR_TO_UTF8(*Operation);
	}
	// As an editor goes on with its frames, and as it ends.
	ASSERT_TRUE(PumpUntil([]() { return !ZellvaneChangeNotes::HasPending(); }));
	Manager.FlushDeferredIndexSave();
	WriteText(OtherEditorProcess::Variable(OtherEditorProcess::ResultVariable), FString::FromInt(WholeReloads) + TEXT("\n") + Said);
}

// This editor, with the panel open on the library the other editor changes.
class FTwoEditorsOnOneLibraryTest : public FZellvanePanelLibraryTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelLibraryTest::SetUp();
		AddEntry(TEXT("Chair"), ChairId);
		FZellvaneManager& Manager = FZellvaneManager::Get();
		Manager.SaveLibraryIndex(Manager.GetLibraryRoot(), Manager.GetEntries());
		Manager.RefreshLibrary();
		FTestFrames::Pump(120);
		Manager.WaitForLibraryIndexSave();
	}

	// Starts the other editor on this library and waits until it has ended, pumping this one's frames meanwhile when
	// asked (else this editor's tickers wait for it); the number it reported.
	int32 RunOtherEditor(const FString& Operation, bool bPumpMeanwhile = true, const FString& Host = FString())
	{
		const FString Result = FPaths::Combine(RootDir, TEXT("other-editor-") + Operation + TEXT(".txt"));
		FProcHandle Other = OtherEditorProcess::Start(LibraryDir, Operation, Result, FString(), Host);
		EXPECT_TRUE(Other.IsValid());
		if (bPumpMeanwhile)
		{
			EXPECT_TRUE(FTestFrames::PumpUntil([&Other]() { return !FPlatformProcess::IsProcRunning(Other); })) << "the other editor did not end";
		}
		else
		{
			FPlatformProcess::WaitForProc(Other);
		}
		int32 Code = -1;
		EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Other, &Code) && Code == 0) << TCHAR_TO_UTF8(*Operation) << " ended with " << Code;
		FPlatformProcess::CloseProc(Other);
		const FString Reported = ReadText(Result);
		EXPECT_FALSE(Reported.IsEmpty()) << "the other editor did not get to the end of " << TCHAR_TO_UTF8(*Operation);
		return FCString::Atoi(*Reported);
	}
};

// The road "save in one editor, bring into the other": what the other editor saves, edits, imports as a bundle or
// deletes shows in this panel within two looks of its watch, which takes up those entries alone: no scan of the
// library, no whole reload.
TEST_F(FTwoEditorsOnOneLibraryTest, AnotherEditorsChangesShowWithinTheWatchTakingUpOnlyThoseEntries)
{
	struct FChange
	{
		const TCHAR* Operation;
		TFunction<bool(const SZellvaneBrowser&)> Shown;
		// The watch line's counts, where a change touches one known record.
		const TCHAR* Counts;
	};
	const TArray<FChange> Changes = {
		{TEXT("save"), [](const SZellvaneBrowser& Panel) { return ShownEntryNamed(Panel, TEXT("MI_Wood_Dark")).IsValid(); }, nullptr},
		{TEXT("edit"), [](const SZellvaneBrowser& Panel) {
			 const FZellvaneEntryPtr Chair = ShownEntryNamed(Panel, TEXT("Chair"));
			 return Chair.IsValid() && Chair->bFavorite;
		 }, TEXT(": 1 read again, 0 gone")},
		{TEXT("bundle"), [](const SZellvaneBrowser& Panel) { return ShownEntryNamed(Panel, TEXT("T_Glow")).IsValid(); }, nullptr},
		{TEXT("delete"), [](const SZellvaneBrowser& Panel) { return !ShownEntryNamed(Panel, TEXT("Chair")).IsValid(); }, TEXT(": 0 read again, 1 gone")},
	};
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	for (const FChange& Change : Changes)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Change.Operation));
		FLogCapture Log;
		RunOtherEditor(Change.Operation);
		EXPECT_TRUE(PumpTestSecondsUntil([&]() { return Change.Shown(*Browser); }, 3.0)) << "the panel did not show it";
		EXPECT_EQ(Log.Count(WholeReloadLine), 0);
		EXPECT_EQ(Log.Count(TEXT("Library refreshed:")), 0) << "no scan of the whole library";
		const TArray<FCapturedLogLine> Taken = Log.Find(TEXT("[watch] other editors changed"));
		ASSERT_GE(Taken.Num(), 1);
		if (Change.Counts)
		{
			EXPECT_EQ(Taken.Num(), 1);
			EXPECT_TRUE(Taken[0].Message.Contains(Change.Counts)) << TCHAR_TO_UTF8(*Taken[0].Message);
		}
	}
	EXPECT_EQ(Browser->AllEntries.Num(), 2) << "MI_Wood_Dark and T_Glow";
}

// Two editors start on a library without an index and both write it: neither takes its own write, nor the other's
// (noted before it), for a change from outside, and neither reads the library again. This editor's frames wait while
// the other runs, so that the other starts without an index and writes it while this one's panel is open on none.
TEST_F(FTwoEditorsOnOneLibraryTest, NeitherEditorTakesItsOwnOrTheOthersIndexWriteForAChange)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	ASSERT_TRUE(IFileManager::Get().Delete(*Manager.GetLibraryIndexFilePath()));
	Manager.RefreshLibrary();
	FLogCapture Log;
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	ASSERT_FALSE(FPaths::FileExists(Manager.GetLibraryIndexFilePath()));
	const int32 OtherWholeReloads = RunOtherEditor(TEXT("start"), false);
	ASSERT_TRUE(FPaths::FileExists(Manager.GetLibraryIndexFilePath())) << "the other editor wrote the index";
	// This editor's write starts on its frames, by the test clock, and runs on a worker, whose end is waited for.
	const TCHAR* const WriteStarted = TEXT("[perf]   index save started");
	const int32 StartedBefore = Log.Count(WriteStarted);
	EXPECT_TRUE(PumpTestSecondsUntil([&]() { return Log.Count(WriteStarted) > StartedBefore; }, 3.0)) << "this editor wrote it too";
	Manager.WaitForLibraryIndexSave();
	EXPECT_TRUE(Manager.IsLibraryIndexFileOwn()) << "the index on disk is this editor's write";
	FTestFrames::Pump(200);
	EXPECT_EQ(OtherWholeReloads, 0) << "the other editor, after writing the index it started without";
	EXPECT_EQ(Log.Count(WholeReloadLine), 0) << "this editor";
	EXPECT_EQ(Browser->AllEntries.Num(), 1);
}

// Notes typed here and not saved yet while the other editor saves its own notes of the same entry: the watch shows
// the other editor's record, the editor here keeps what was typed, and the typed notes are refused rather than
// written over the other editor's. After a refresh the user tries again and they are written.
TEST_F(FTwoEditorsOnOneLibraryTest, NotesTypedHereAreRefusedRatherThanWrittenOverTheOtherEditorsNotes)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	Browser->TileView->SetSelection(Manager.FindEntryById(ChairId), ESelectInfo::OnMouseClick);
	ASSERT_TRUE(Browser->NotesTextBox.IsValid());
	// Typed into the editor, which keeps the keyboard focus: nothing is written yet.
	FSlateApplication::Get().SetKeyboardFocus(Browser->NotesTextBox);
	Browser->NotesTextBox->SetText(FText::FromString(TEXT("typed here")));
	Browser->OnNotesTextChangedLambda(FText::FromString(TEXT("typed here")));

	RunOtherEditor(TEXT("note"));
	EXPECT_TRUE(PumpTestSecondsUntil([&]() { return Manager.FindEntryById(ChairId)->Description == OtherEditorsNote; }, 3.0)) << "the watch took it up";
	FTestFrames::Pump(2);
	EXPECT_EQ(Browser->NotesTextBox->GetText().ToString(), TEXT("typed here"));

	FLogCapture Log;
	Browser->OnSaveNotesClicked();
	EXPECT_EQ(StoredDescription(Manager.FindEntryById(ChairId)), OtherEditorsNote) << "the other editor's notes stay";
	EXPECT_EQ(Log.Count(TEXT("[save-refused] \"Chair\": your edit was NOT saved - the entry.json on disk differs from what we loaded")), 1);
	EXPECT_EQ(Browser->NotesTextBox->GetText().ToString(), TEXT("typed here")) << "nothing typed is lost";

	Browser->RefreshMenuLambda();
	FTestFrames::Pump(2);
	EXPECT_EQ(Browser->NotesTextBox->GetText().ToString(), TEXT("typed here"));
	Browser->OnSaveNotesClicked();
	EXPECT_EQ(StoredDescription(Manager.FindEntryById(ChairId)), TEXT("typed here")) << "tried again after the refresh";
}

// Notes refused here (another machine's writer had the record in hand, so the record on disk is still the one this
// editor read) are this editor's memory only: shown, to be saved again. The index this editor writes meanwhile hands
// them to nobody: the other editor starts on it, lists the notes on disk, and its next write of the entry (a favourite
// mark) keeps those. The soak found the other editor trusting the index (its stamps were the file's), showing the
// refused notes as stored and writing them in with its next save of the entry.
TEST_F(FTwoEditorsOnOneLibraryTest, NotesRefusedHereReachTheOtherEditorNeitherByTheIndexNorByItsNextWrite)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	const FZellvaneEntryPtr Chair = Manager.FindEntryById(ChairId);
	ASSERT_TRUE(Chair.IsValid());
	const FString Stored = StoredDescription(Chair);
	Browser->TileView->SetSelection(Chair, ESelectInfo::OnMouseClick);
	ASSERT_TRUE(Browser->NotesTextBox.IsValid());
	Browser->NotesTextBox->SetText(FText::FromString(TEXT("refused here")));
	Browser->OnNotesTextChangedLambda(FText::FromString(TEXT("refused here")));
	{
		const FRecordHeldElsewhere Held(*Chair);
		Browser->OnSaveNotesClicked();
	}
	ASSERT_EQ(StoredDescription(Chair), Stored) << "the save was refused";
	ASSERT_EQ(Chair->Description, TEXT("refused here")) << "and its notes kept in memory";
	// This editor's index, written as after its next save or scan.
	Manager.SaveLibraryIndex(Manager.GetLibraryRoot(), Manager.GetEntries());

	RunOtherEditor(TEXT("edit"));
	const FString Reported = ReadText(FPaths::Combine(RootDir, TEXT("other-editor-edit.txt")));
	EXPECT_TRUE(Reported.EndsWith(TEXT("\nlisted notes: ") + Stored)) << "the other editor listed: " << TCHAR_TO_UTF8(*Reported);
	FZellvaneEntry OnDisk;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Manager.GetEntryFolder(*Chair), TEXT("entry.json")), OnDisk));
	EXPECT_TRUE(OnDisk.bFavorite) << "the other editor's write";
	EXPECT_EQ(OnDisk.Description, Stored) << "the refused notes reached the record";
	FTestFrames::Pump(2);
	EXPECT_EQ(Browser->NotesTextBox->GetText().ToString(), TEXT("refused here")) << "still shown here";
}

// An editor on another machine edits and ends; its notes stay while they are young and go once its file has not
// been written for ten minutes (that machine's process cannot be looked up here: its file's age tells).
TEST_F(FTwoEditorsOnOneLibraryTest, AnotherMachinesNotesGoOnceTheyAreStale)
{
	const TSharedRef<SZellvaneBrowser> Browser = OpenPanel(true);
	RunOtherEditor(TEXT("edit"), true, TEXT("设计-PC"));
	EXPECT_TRUE(PumpTestSecondsUntil([&]() {
		const FZellvaneEntryPtr Chair = ShownEntryNamed(*Browser, TEXT("Chair"));
		return Chair.IsValid() && Chair->bFavorite;
	}, 3.0)) << "the panel did not show the edit";
	const FString Folder = ZellvaneChangeNotes::FolderOf(LibraryDir);
	TArray<FString> Theirs;
	IFileManager::Get().FindFiles(Theirs, *FPaths::Combine(Folder, TEXT("*.log")), true, false);
	Theirs.Remove(ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log")));
	ASSERT_EQ(Theirs.Num(), 1);
	const FString Notes = FPaths::Combine(Folder, Theirs[0]);
	EXPECT_FALSE(PumpTestSecondsUntil([&]() { return !FPaths::FileExists(Notes); }, 3.0)) << "young notes stay";
	ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*Notes, FDateTime::UtcNow() - FTimespan::FromMinutes(11.0)));
	EXPECT_TRUE(PumpTestSecondsUntil([&]() { return !FPaths::FileExists(Notes); }, 3.0)) << "stale notes go";
}

// Two machines on one library: this editor under this machine's name, the other started as above under another's.
class FTwoMachinesOnOneLibraryTest : public FZellvanePanelActionTest
{
protected:
	// Every file and folder of the library, as if nothing had written there for that long.
	void SetBackLibrary(double Minutes) const
	{
		TArray<FString> Paths = {LibraryDir};
		IFileManager::Get().IterateDirectoryRecursively(*LibraryDir, [&Paths](const TCHAR* Path, bool) {
			Paths.Add(Path);
			return true;
		});
		for (const FString& Path : Paths)
		{
			ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*Path, IFileManager::Get().GetTimeStamp(*Path) - FTimespan::FromMinutes(Minutes))) << TCHAR_TO_UTF8(*Path);
		}
	}

	static TMap<FString, TArray<uint8>> FilesIn(const FString& Folder)
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *Folder, TEXT("*"), true, false);
		TMap<FString, TArray<uint8>> Found;
		for (const FString& File : Files)
		{
			FFileHelper::LoadFileToArray(Found.Add(File.RightChop(Folder.Len() + 1)), *File);
		}
		return Found;
	}
};

// Another machine (李四) saves SM_Crate again with its material changed and every size kept, and falls asleep just
// before it renames its new record into place. This machine's start, once nothing of that save was written for the
// stale limit, settles it: the entry's files go back with the record they belong with (it once kept the new files
// under the old record, and removed the only copy of the old ones with the backup). The other machine, woken, saves
// nothing more and says that it stopped, never that it rolled back what had already been put back.
TEST_F(FTwoMachinesOnOneLibraryTest, AnUpdateAsleepBeforeItsRecordIsRenamedIsSettledWithTheFilesItsRecordNames)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	MakeCrate(FLinearColor(0.8f, 0.2f, 0.1f, 1.0f));
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Manager.SaveAssetsToLibrary({ProjectAsset(TEXT("/Game/Props/SM_Crate"))}, QuietSaveOptions(), Saved), 1);
	const FString Id = Saved[0]->Id;
	const FString Folder = Saved[0]->EntryFolder;
	const TMap<FString, TArray<uint8>> Before = FilesIn(Folder);
	ASSERT_EQ(Before.Num(), 3) << "its record, the mesh and the material";

	const FString Result = FPaths::Combine(RootDir, TEXT("other-machine.txt"));
	FProcHandle Other = OtherEditorProcess::Start(LibraryDir, TEXT("update-held-before-its-record"), Result, Id, TEXT("李四"));
	ASSERT_TRUE(Other.IsValid());
	const bool bHeld = WaitForOtherProcess([&]() { return FPaths::FileExists(Result + TEXT(".held")) || !FPlatformProcess::IsProcRunning(Other); })
		&& FPaths::FileExists(Result + TEXT(".held"));
	EXPECT_TRUE(bHeld) << "the other machine's update did not reach its record";
	if (bHeld)
	{
		// Well past the stale limit: this editor's clock stands still for the test, while the other's files take the time
		// of the file system.
		SetBackLibrary(30.0);
		FLogCapture Log;
		FZellvaneManagerTestAccess::Restart(DefaultSettings());
		EXPECT_TRUE(Log.Contains(TEXT("[recover] an interrupted update of \"SM_Crate\" was rolled back: ")));
		EXPECT_TRUE(Log.Contains(TEXT("[recover] removed the mark of an update of \"SM_Crate\" that was cut short before it wrote its record")));
		EXPECT_FALSE(Log.Contains(TEXT("[recover] removed the mark of a save")));
	}
	WriteText(Result + TEXT(".wake"), TEXT("wake"));
	EXPECT_TRUE(WaitForOtherProcess([&]() { return !FPlatformProcess::IsProcRunning(Other); })) << "the other machine did not end";
	FPlatformProcess::CloseProc(Other);

	const TMap<FString, TArray<uint8>> After = FilesIn(Folder);
	EXPECT_EQ(After.Num(), Before.Num());
	for (const TPair<FString, TArray<uint8>>& File : Before)
	{
		const TArray<uint8>* Now = After.Find(File.Key);
		EXPECT_TRUE(Now && *Now == File.Value) << "the entry holds what it held before: " << TCHAR_TO_UTF8(*File.Key);
	}
	EXPECT_FALSE(FPaths::DirectoryExists(FPaths::Combine(LibraryDir, TEXT("_save_backups"))));
	const FString Said = ReadText(Result);
	EXPECT_TRUE(Said.Contains(TEXT("saved 0"))) << TCHAR_TO_UTF8(*Said);
	EXPECT_TRUE(Said.Contains(TEXT("Saving stopped before its records were written: the mark of this editor's saves ("))) << TCHAR_TO_UTF8(*Said);
	EXPECT_FALSE(Said.Contains(TEXT("rolled back"))) << TCHAR_TO_UTF8(*Said);
	Manager.RefreshLibrary();
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Id);
	ASSERT_TRUE(Listed.IsValid());
	TArray<FString> Missing;
	EXPECT_EQ(Manager.VerifyEntryFiles(*Listed, Missing), 0);
}

// Another machine (李四) saves SM_Crate again (its material changed, every size kept) and falls asleep in it: right after
// it made its backup, in its copy, or just before it renames its new record into place. Once nothing of that save was
// written for the stale limit, this editor saves SM_Crate again, with new bytes of the same sizes, and says it saved:
// its save settles the asleep one first. The other machine, woken, writes nothing more and says that nothing was saved,
// and the next start keeps this editor's bytes (it once took them for the old version by their sizes, and put the old
// files back over them).
TEST_F(FTwoMachinesOnOneLibraryTest, AnUpdateAsleepIsSettledBeforeASaveHereOfTheSameSizesWhichKeepsItsBytes)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	MakeCrate(FLinearColor(0.8f, 0.2f, 0.1f, 1.0f));
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Manager.SaveAssetsToLibrary({ProjectAsset(TEXT("/Game/Props/SM_Crate"))}, QuietSaveOptions(), Saved), 1);
	const FString Id = Saved[0]->Id;
	const FString Folder = Saved[0]->EntryFolder;
	const TPair<const TCHAR*, FLinearColor> Sleeps[] = {
		{TEXT("update-held-after-its-backup"), FLinearColor(0.1f, 0.9f, 0.2f, 1.0f)},
		{TEXT("update-held-before-its-record"), FLinearColor(0.9f, 0.9f, 0.1f, 1.0f)},
	};
	for (const TPair<const TCHAR*, FLinearColor>& Sleep : Sleeps)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Sleep.Key));
		const FString Result = FPaths::Combine(RootDir, FString(Sleep.Key) + TEXT(".txt"));
		FProcHandle Other = OtherEditorProcess::Start(LibraryDir, Sleep.Key, Result, Id, TEXT("李四"));
		ASSERT_TRUE(Other.IsValid());
		const bool bHeld = WaitForOtherProcess([&]() { return FPaths::FileExists(Result + TEXT(".held")) || !FPlatformProcess::IsProcRunning(Other); })
			&& FPaths::FileExists(Result + TEXT(".held"));
		EXPECT_TRUE(bHeld) << "the other machine's update did not get there";
		TMap<FString, TArray<uint8>> Ours;
		if (bHeld)
		{
			TArray<FString> Backups;
			IFileManager::Get().FindFilesRecursive(Backups, *FPaths::Combine(LibraryDir, TEXT("_save_backups")), TEXT("*.uasset"), true, false);
			EXPECT_FALSE(Backups.IsEmpty()) << "asleep once its backup holds a file of the entry";
			SetBackLibrary(30.0);
			MakeCrate(Sleep.Value);
			FLogCapture Log;
			EXPECT_EQ(Manager.SaveAssetsToLibrary({ProjectAsset(TEXT("/Game/Props/SM_Crate"))}, QuietSaveOptions(), Saved), 1);
			EXPECT_TRUE(Log.Contains(TEXT("[recover] another machine stopped working on an update whose backup is ")));
			Ours = FilesIn(Folder);
		}
		WriteText(Result + TEXT(".wake"), TEXT("wake"));
		EXPECT_TRUE(WaitForOtherProcess([&]() { return !FPlatformProcess::IsProcRunning(Other); })) << "the other machine did not end";
		FPlatformProcess::CloseProc(Other);
		const FString Said = ReadText(Result);
		EXPECT_TRUE(Said.Contains(TEXT("saved 0"))) << TCHAR_TO_UTF8(*Said);
		EXPECT_TRUE(Said.Contains(TEXT("Saving stopped before "))) << TCHAR_TO_UTF8(*Said);
		EXPECT_FALSE(Said.Contains(TEXT("rolled back"))) << TCHAR_TO_UTF8(*Said);

		const auto ExpectOurs = [&Ours, &Folder](const char* When) {
			const TMap<FString, TArray<uint8>> Now = FilesIn(Folder);
			EXPECT_EQ(Now.Num(), Ours.Num()) << When;
			for (const TPair<FString, TArray<uint8>>& File : Ours)
			{
				const TArray<uint8>* Held = Now.Find(File.Key);
				EXPECT_TRUE(Held && *Held == File.Value) << When << ": the entry holds what this editor saved: " << TCHAR_TO_UTF8(*File.Key);
			}
		};
		ExpectOurs("once the other machine ended");
		FZellvaneManagerTestAccess::Restart(DefaultSettings());
		ExpectOurs("after the next start");
		TArray<FString> Backups;
		IFileManager::Get().FindFilesRecursive(Backups, *FPaths::Combine(LibraryDir, TEXT("_save_backups")), TEXT("*"), true, true);
		EXPECT_TRUE(Backups.IsEmpty()) << TCHAR_TO_UTF8(*FString::Join(Backups, TEXT(", ")));
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Id);
		ASSERT_TRUE(Listed.IsValid());
		TArray<FString> Missing;
		EXPECT_EQ(Manager.VerifyEntryFiles(*Listed, Missing), 0);
	}
}
