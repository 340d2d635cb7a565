#include "OtherEditorProcess.h"
#include "PanelActionTestSupport.h"

#include "ZellvaneChangeNotes.h"
#include "ZellvaneWorkMarker.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "Testing/PlatformProcessHooks.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Views/STileView.h"

// Two editors open on one library: this test program is started a second time as the other editor
// (OtherEditorOnLibrary below), which opens the same library, changes it and ends as an editor does.
namespace
{
	const TCHAR* const WholeReloadLine = TEXT("[watch] 库在外部变了");
	const TCHAR* const ChairId = TEXT("AAAAAAAA000000000000000000000001");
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
}

// The other editor: runs only when started by the tests below, which name the library and what to do there.
class OtherEditorOnLibrary : public FZellvanePanelActionTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelActionTest::SetUp();
		Library = OtherEditorProcess::Variable(OtherEditorProcess::LibraryVariable);
		if (Library.IsEmpty())
		{
			GTEST_SKIP() << "started by the two-editor tests only";
		}
		// Another machine's editor, when asked.
		const FString Host = OtherEditorProcess::Variable(OtherEditorProcess::HostVariable);
		if (!Host.IsEmpty())
		{
			FPlatformProcessTestHooks::SetComputerName(Host);
		}
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Shared\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Shared\", ")
			TEXT("\"ShowSavePreview\": false, \"bShowDependencyPicker\": false, \"GenerateThumbnail\": false}"), *Library));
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

	FString Library;
};

TEST_F(OtherEditorOnLibrary, RunsTheOperationItIsGiven)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Operation = OtherEditorProcess::Variable(OtherEditorProcess::OperationVariable);
	const FString EntryId = OtherEditorProcess::Variable(OtherEditorProcess::EntryVariable);
	const FZellvaneEntryPtr Chair = Manager.FindEntryById(EntryId.IsEmpty() ? FString(ChairId) : EntryId);
	int32 WholeReloads = 0;
	if (Operation == TEXT("save"))
	{
		ASSERT_TRUE(SaveMaterialEntry(TEXT("MI_Wood_Dark")).IsValid());
	}
	else if (Operation == TEXT("edit"))
	{
		ASSERT_TRUE(Chair.IsValid());
		ASSERT_TRUE(Manager.ToggleFavorite(*Chair));
	}
	else if (Operation == TEXT("note"))
	{
		ASSERT_TRUE(Chair.IsValid());
		Chair->Description = OtherEditorsNote;
		ASSERT_TRUE(Manager.SaveEntryMetadata(*Chair));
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
	WriteText(OtherEditorProcess::Variable(OtherEditorProcess::ResultVariable), FString::FromInt(WholeReloads));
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
