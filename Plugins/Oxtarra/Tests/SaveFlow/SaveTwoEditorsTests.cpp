#include "SaveFlow/SaveFlowTestProject.h"
#include "Browser/OtherEditorProcess.h"

#include "Misc/FileHelper.h"

#include <atomic>
#include <thread>

// Two editors save SM_Crate into one library. The other editor is this test program started a second time
// (OtherEditorSavesOnLibrary below), held at the rename that puts its material into the entry, as an editor slow to
// move a file into place is.
namespace
{
	// Files beside the other editor's result: it says it is held at its rename, and waits there until let go.
	FString HeldSignalOf(const FString& Result) { return Result + TEXT(".held"); }
	FString ReleaseSignalOf(const FString& Result) { return Result + TEXT(".release"); }
	// The other editor's package files, copied there, so that this editor can tell whose files the entry holds.
	FString SourcesOf(const FString& Result) { return Result + TEXT(".sources"); }
	// What the other editor's save warned of, a line each.
	FString WarningsOf(const FString& Result) { return Result + TEXT(".warnings"); }

	// Holds the first rename onto an entry's file named Name until the release file exists; says so by a file.
	class FRenameHeldForOtherEditor : public FFaultInjectingPlatformFile
	{
	public:
		FRenameHeldForOtherEditor(const FString& InName, const FString& InResult) : Name(InName), Result(InResult) {}

		bool MoveFile(const TCHAR* To, const TCHAR* From) override
		{
			HoldAt(To);
			return FFaultInjectingPlatformFile::MoveFile(To, From);
		}
		bool ReplaceFile(const TCHAR* To, const TCHAR* From) override
		{
			HoldAt(To);
			return FFaultInjectingPlatformFile::ReplaceFile(To, From);
		}

	private:
		void HoldAt(const FString& To)
		{
			if (!To.Contains(TEXT("/Assets/")) || FPaths::GetCleanFilename(To) != Name || bHeld.exchange(true))
			{
				return;
			}
			FFileHelper::SaveStringToFile(To, *HeldSignalOf(Result));
			// A bound, so that a test that never lets go fails instead of hanging.
			for (int32 Poll = 0; Poll < 300000 && !FPaths::FileExists(ReleaseSignalOf(Result)); ++Poll)
			{
				FPlatformProcess::Sleep(0.001f);
			}
		}

		const FString Name;
		const FString Result;
		std::atomic<bool> bHeld{false};
	};
}

// The other editor: runs only when started by the test below, which names the library, the machine and the result.
class OtherEditorSavesOnLibrary : public FSaveFlowProject
{
protected:
	void SetUp() override
	{
		FSaveFlowProject::SetUp();
		Library = OtherEditorProcess::TakeUpLibrary();
		if (Library.IsEmpty())
		{
			GTEST_SKIP() << "started by the two-editor save test only";
		}
		WriteText(SettingsFile(), OtherEditorProcess::QuietSettingsOn(Library));
		FZellvaneManagerTestAccess::Restart(DefaultSettings());
	}

	FString Library;
};

TEST_F(OtherEditorSavesOnLibrary, SavesSMCrateHeldAtTheRenameOfItsMaterial)
{
	const FString Result = OtherEditorProcess::Variable(OtherEditorProcess::ResultVariable);
	MakeMeshWithMaterial(TEXT("SM_Crate"));
	ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Props/M_SM_Crate"), FLinearColor(0.1f, 0.7f, 0.2f, 1.0f)));
	Scan();
	for (const TCHAR* Package : {TEXT("/Game/Props/SM_Crate"), TEXT("/Game/Props/M_SM_Crate")})
	{
		const FString Source = ContentFile(Package);
		ASSERT_EQ(IFileManager::Get().Copy(*FPaths::Combine(SourcesOf(Result), FPaths::GetCleanFilename(Source)), *Source), COPY_OK);
	}
	int32 Created = -1;
	{
		FRenameHeldForOtherEditor Held(TEXT("M_SM_Crate.uasset"), Result);
		bool bDone = false;
		FZellvaneManager::Get().SaveAssetsToLibraryAsync({Asset(TEXT("/Game/Props/SM_Crate"))}, QuietOptions(), [&](int32 Count, bool) {
			Created = Count;
			bDone = true;
		});
		ASSERT_TRUE(FTestFrames::PumpUntil([&bDone]() { return bDone; }, FTestFrames::GenerousWaitSeconds, 0.01));
	}
	WriteText(WarningsOf(Result), FString::Join(FZellvaneManager::Get().GetLastWarnings(), TEXT("\n")));
	WriteText(Result, FString::FromInt(Created));
}

class SaveTwoEditors : public FSaveFlowProject
{
};

// Another editor (another process, of this machine and of another machine) saves SM_Crate and is held at the rename
// that puts its material into the entry. A save of SM_Crate here is refused, naming that editor's save, and so is a
// pack of the entry (this editor once saved it to the end meanwhile: the entry ended with this editor's mesh, the
// other's material and the other's record, and was reported complete). Let go, the other editor's save ends as its
// own: its record, its files.
TEST_F(SaveTwoEditors, ASaveOrPackOfAnEntryAnotherEditorIsSavingWaitsForThatSave)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	MakeMeshWithMaterial(TEXT("SM_Crate"));
	Scan();
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Saved), 1);
	const FString Id = Saved[0]->Id;
	const FString Folder = Saved[0]->EntryFolder;
	int32 Run = 0;
	for (const TCHAR* Host : {TEXT(""), TEXT("张三")})
	{
		SCOPED_TRACE(*Host ? "another machine" : "this machine");
		const FString Result = FPaths::Combine(RootDir, FString::Printf(TEXT("other-save-%d.txt"), ++Run));
		FProcHandle Other = OtherEditorProcess::Start(LibraryDir, TEXT("save"), Result, Id, Host, TEXT("OtherEditorSavesOnLibrary.*"));
		ASSERT_TRUE(Other.IsValid());
		ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return FPaths::FileExists(HeldSignalOf(Result)) || !FPlatformProcess::IsProcRunning(Other); },
			FTestFrames::GenerousWaitSeconds, 0.01));
		ASSERT_TRUE(FPaths::FileExists(HeldSignalOf(Result))) << "the other editor did not get to its rename";

		const FString Saving = TEXT("Another editor is saving into this entry's folder (process ");
		const FString Where = FString::Printf(TEXT(" on %s, saving "), *Host ? Host : FPlatformProcess::ComputerName());
		TArray<FZellvaneEntryPtr> Mine;
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Mine), 0);
		const FString Warnings = FString::Join(Manager.GetLastWarnings(), TEXT("\n"));
		EXPECT_TRUE(Warnings.Contains(TEXT("\"SM_Crate\" was not saved: ") + Saving) && Warnings.Contains(Where)) << TCHAR_TO_UTF8(*Warnings);
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Id);
		ASSERT_TRUE(Listed.IsValid());
		const FString Zip = FPaths::Combine(RootDir, TEXT("SM_Crate.zip"));
		FString Error;
		EXPECT_FALSE(Manager.ExportEntryToZip(*Listed, Zip, Error));
		// Its update's backup says so first.
		EXPECT_TRUE(Error.StartsWith(TEXT("\"SM_Crate\" was not packed: it is being changed "))) << TCHAR_TO_UTF8(*Error);
		EXPECT_FALSE(FPaths::FileExists(Zip));

		WriteText(ReleaseSignalOf(Result), TEXT("go"));
		EXPECT_TRUE(FTestFrames::PumpUntil([&Other]() { return !FPlatformProcess::IsProcRunning(Other); }, FTestFrames::GenerousWaitSeconds, 0.01));
		int32 Code = -1;
		EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Other, &Code) && Code == 0) << "ended with " << Code;
		FPlatformProcess::CloseProc(Other);
		EXPECT_EQ(ReadText(Result), TEXT("1")) << "the other editor's save";
		Manager.RefreshLibrary();
		const FZellvaneEntryPtr Updated = Manager.FindEntryById(Id);
		ASSERT_TRUE(Updated.IsValid());
		ASSERT_EQ(Updated->Files.Num(), 2);
		for (const FZellvaneFileRecord& File : Updated->Files)
		{
			EXPECT_EQ(ReadBytes(FPaths::Combine(Folder, File.FileNameInEntry)), ReadBytes(FPaths::Combine(SourcesOf(Result), FPaths::GetCleanFilename(File.FileNameInEntry))))
				<< TCHAR_TO_UTF8(*File.FileNameInEntry);
		}
	}
}

namespace
{
	// Runs Action once, just before the rename that takes the folder From to its new place.
	class FBeforeFolderRename : public FFaultInjectingPlatformFile
	{
	public:
		FBeforeFolderRename(const FString& InFrom, TFunction<void()> InAction) : From(InFrom), Action(MoveTemp(InAction)) {}

		bool MoveFile(const TCHAR* To, const TCHAR* InFrom) override
		{
			if (Action && FPaths::IsSamePath(InFrom, From))
			{
				const TFunction<void()> Once = MoveTemp(Action);
				Action = nullptr;
				Once();
			}
			return FFaultInjectingPlatformFile::MoveFile(To, InFrom);
		}

	private:
		const FString From;
		TFunction<void()> Action;
	};
}

// This editor moves SM_Crate to another category (or renames or deletes it) and is held just before the rename of its
// folder, its look for saves of the entry taken; another editor (of this machine, and of another machine) starts a save
// of SM_Crate then. That save once went ahead, and its files and record made the old folder again once the move had
// renamed it: one entry in two folders (a deleted entry half there again). It is refused, naming this editor, and writes
// nothing; the move ends, and the entry lives in one folder, the new one (a deleted entry in none).
TEST_F(SaveTwoEditors, ASaveOfAnEntryAnotherEditorIsMovingIsRefusedNamingThatEditor)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	MakeMeshWithMaterial(TEXT("SM_Crate"));
	Scan();
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Saved), 1);
	FString Id = Saved[0]->Id;
	int32 Run = 0;
	// A move to another category, a rename and a delete: each takes the entry's folder to a new place (a delete, out of
	// the library). The delete comes last: the entry is saved again for the second host.
	enum class EChange { Move, Rename, Delete };
	for (const EChange Change : {EChange::Move, EChange::Rename, EChange::Delete})
	for (const TCHAR* Host : {TEXT(""), TEXT("张三")})
	{
		SCOPED_TRACE(*Host ? "another machine" : "this machine");
		SCOPED_TRACE(Change == EChange::Move ? "move" : Change == EChange::Rename ? "rename" : "delete");
		const bool bRename = Change == EChange::Rename;
		if (Change == EChange::Delete && !Manager.FindEntryById(Id).IsValid())
		{
			ASSERT_TRUE(ZellvaneSubsystem::FindEntryFoldersOfId(LibraryDir, Id).IsEmpty());
			TArray<FZellvaneEntryPtr> Again;
			ASSERT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Again), 1);
			Id = Again[0]->Id;
		}
		const FZellvaneEntryPtr Crate = Manager.FindEntryById(Id);
		ASSERT_TRUE(Crate.IsValid());
		const FString Old = Crate->EntryFolder;
		const FString Category = FString::Printf(TEXT("Moved%d"), ++Run);
		const FString NewName = FString::Printf(TEXT("SM_Crate_%d"), Run);
		const FString New = bRename ? Manager.MakeEntryFolderPath(Crate->Category, NewName, Id) : Manager.MakeEntryFolderPath(Category, Crate->DisplayName, Id);
		const FString Result = FPaths::Combine(RootDir, FString::Printf(TEXT("other-save-during-move-%d.txt"), Run));
		bool bMoved = false;
		{
			FBeforeFolderRename Held(Old, [&]() {
				FProcHandle Other = OtherEditorProcess::Start(LibraryDir, TEXT("save"), Result, Id, Host, TEXT("OtherEditorSavesOnLibrary.*"));
				ASSERT_TRUE(Other.IsValid());
				// Refused, it ends; let through, it is held at the rename of its material until the move has ended.
				for (int32 Poll = 0; Poll < 300000 && !FPaths::FileExists(HeldSignalOf(Result)) && FPlatformProcess::IsProcRunning(Other); ++Poll)
				{
					FPlatformProcess::Sleep(0.001f);
				}
				FPlatformProcess::CloseProc(Other);
			});
			bMoved = bRename ? Manager.RenameEntry(*Crate, NewName)
				: Change == EChange::Move ? Manager.MoveEntryToCategory(*Crate, Category) : Manager.DeleteEntry(*Crate);
		}
		EXPECT_TRUE(bMoved);
		WriteText(ReleaseSignalOf(Result), TEXT("go"));
		ASSERT_TRUE(FTestFrames::PumpUntil([&Result]() { return FPaths::FileExists(Result); }, FTestFrames::GenerousWaitSeconds, 0.01))
			<< "the other editor did not end";
		EXPECT_EQ(ReadText(Result), TEXT("0")) << "the other editor's save";
		const FString Warnings = ReadText(WarningsOf(Result));
		const FString Moving = FString::Printf(TEXT("\" was not saved: Another editor is saving into this entry's folder (process %u on %s, saving "),
			FPlatformProcess::GetCurrentProcessId(), FPlatformProcess::ComputerName());
		EXPECT_TRUE(Warnings.Contains(Moving)) << TCHAR_TO_UTF8(*Warnings);
		EXPECT_FALSE(FPaths::DirectoryExists(Old));
		const TArray<FString> Folders = ZellvaneSubsystem::FindEntryFoldersOfId(LibraryDir, Id);
		if (Change == EChange::Delete)
		{
			EXPECT_TRUE(Folders.IsEmpty()) << TCHAR_TO_UTF8(*FString::Join(Folders, TEXT(", ")));
			continue;
		}
		ASSERT_EQ(Folders.Num(), 1);
		EXPECT_TRUE(FPaths::IsSamePath(Folders[0], New));
	}
}

namespace
{
	const TCHAR* const OtherEditorsNote = TEXT("noted in the other editor");
}

// The other editor writes a note into the entry's record (EntryVariable) and is held between its last look at the
// record and the rename of its own, until let go: as the user's edit ("note"), or as a record it writes by itself
// ("automatic"). A suite of its own: the save tests start theirs by its name.
class OtherEditorNotesOnLibrary : public OtherEditorSavesOnLibrary
{
};

TEST_F(OtherEditorNotesOnLibrary, EditsNotesHeldBeforeItsRename)
{
	const FString Result = OtherEditorProcess::Variable(OtherEditorProcess::ResultVariable);
	const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(OtherEditorProcess::Variable(OtherEditorProcess::EntryVariable));
	ASSERT_TRUE(Entry.IsValid());
	Entry->Description = OtherEditorsNote;
	bool bWritten = false;
	{
		FFaultInjectingPlatformFile Held;
		Held.HoldNthOn(EFileFault::Move, 1, TEXT("entry.json.oxtarra@"));
		std::atomic<bool> bEnded{false};
		std::thread Signal([&Held, &Result, &bEnded]() {
			for (int32 Poll = 0; Poll < 300000 && !Held.IsHolding() && !bEnded; ++Poll)
			{
				FPlatformProcess::Sleep(0.001f);
			}
			if (Held.IsHolding())
			{
				FFileHelper::SaveStringToFile(TEXT("held"), *HeldSignalOf(Result));
				// A bound, so that a test that never lets go fails instead of hanging.
				for (int32 Poll = 0; Poll < 300000 && !FPaths::FileExists(ReleaseSignalOf(Result)); ++Poll)
				{
					FPlatformProcess::Sleep(0.001f);
				}
			}
			Held.ReleaseHeld();
		});
		const bool bAutomatic = OtherEditorProcess::Variable(OtherEditorProcess::OperationVariable) == TEXT("automatic");
		bWritten = FZellvaneManager::Get().SaveEntryMetadata(*Entry, bAutomatic ? FZellvaneManager::ERecordWrite::Automatic : FZellvaneManager::ERecordWrite::UserEdit);
		bEnded = true;
		Signal.join();
	}
	WriteText(Result, bWritten ? TEXT("written") : TEXT("not written"));
}

// This editor saves SM_Crate again (its material changed) while another editor (of this machine, and of another
// machine) writes a note into the entry's record and is held between its last look at the record and its rename. The
// save once wrote its record and said it saved; the note's rename then put the record from before the save back over
// it: the entry held the new files under the old record. The held writer has the record's lock: the save of the entry
// fails naming it and is rolled back, and the note goes in over the record it was made on. Where the note is the user's
// edit, it claimed the entry in its mark before its look: the save is refused at its own look, before it copies.
TEST_F(SaveTwoEditors, ASaveWhoseRecordAnotherEditorHasInHandFailsAndIsRolledBack)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	MakeMeshWithMaterial(TEXT("SM_Crate"));
	Scan();
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Saved), 1);
	const FString Id = Saved[0]->Id;
	const FString Folder = Saved[0]->EntryFolder;
	int32 Run = 0;
	const struct
	{
		const TCHAR* Host;
		const TCHAR* Write;
	} Cases[] = {{TEXT(""), TEXT("automatic")}, {TEXT("张三"), TEXT("automatic")}, {TEXT(""), TEXT("note")}, {TEXT("张三"), TEXT("note")}};
	for (const auto& Case : Cases)
	{
		const TCHAR* Host = Case.Host;
		const bool bNote = FString(Case.Write) == TEXT("note");
		SCOPED_TRACE(*Host ? "another machine" : "this machine");
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Write));
		++Run;
		Manager.RefreshLibrary();
		const FZellvaneEntryPtr Crate = Manager.FindEntryById(Id);
		ASSERT_TRUE(Crate.IsValid());
		TMap<FString, TArray<uint8>> Before;
		for (const FZellvaneFileRecord& File : Crate->Files)
		{
			Before.Add(File.FileNameInEntry, ReadBytes(FPaths::Combine(Folder, File.FileNameInEntry)));
		}
		ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Props/M_SM_Crate"), FLinearColor(0.1f * Run, 0.6f, 0.3f, 1.0f)));
		Scan();
		const FString Result = FPaths::Combine(RootDir, FString::Printf(TEXT("other-note-%d.txt"), Run));
		FProcHandle Other = OtherEditorProcess::Start(LibraryDir, Case.Write, Result, Id, Host, TEXT("OtherEditorNotesOnLibrary.*"));
		ASSERT_TRUE(Other.IsValid());
		ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return FPaths::FileExists(HeldSignalOf(Result)) || !FPlatformProcess::IsProcRunning(Other); },
			FTestFrames::GenerousWaitSeconds, 0.01));
		ASSERT_TRUE(FPaths::FileExists(HeldSignalOf(Result))) << "the other editor did not get to its rename";

		TArray<FZellvaneEntryPtr> Mine;
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Mine), 0) << "saved while another editor had the entry's record in hand";
		const FString Warnings = FString::Join(Manager.GetLastWarnings(), TEXT("\n"));
		EXPECT_TRUE(Warnings.Contains(bNote ? TEXT("\"SM_Crate\" was not saved: Another editor is saving into this entry's folder (process ")
											: TEXT("Failed to write entry.json for \"SM_Crate\" (another writer holds the lock of its record: process ")))
			<< TCHAR_TO_UTF8(*Warnings);

		WriteText(ReleaseSignalOf(Result), TEXT("go"));
		EXPECT_TRUE(FTestFrames::PumpUntil([&Other]() { return !FPlatformProcess::IsProcRunning(Other); }, FTestFrames::GenerousWaitSeconds, 0.01));
		int32 Code = -1;
		EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Other, &Code) && Code == 0) << "ended with " << Code;
		FPlatformProcess::CloseProc(Other);
		EXPECT_EQ(ReadText(Result), TEXT("written"));
		FZellvaneEntry OnDisk;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Folder, TEXT("entry.json")), OnDisk));
		EXPECT_EQ(OnDisk.Description, OtherEditorsNote);
		// The entry holds the files its record names: those from before the save.
		for (const FZellvaneFileRecord& File : OnDisk.Files)
		{
			const TArray<uint8>* Was = Before.Find(File.FileNameInEntry);
			EXPECT_TRUE(Was && ReadBytes(FPaths::Combine(Folder, File.FileNameInEntry)) == *Was) << TCHAR_TO_UTF8(*File.FileNameInEntry);
		}
		EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Folder, TEXT("entry.json.lock"))));
	}
}
