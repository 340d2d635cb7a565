#include "SaveFlow/SaveFlowTestProject.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneWorkMarker.h"

// An update that does not finish must leave the library's entry as it was: every file with its bytes, its
// "entry.json", its notes and tags, its picture. A new entry of the same save leaves no trace when cancelled,
// and survives when only another entry's write failed.
class SaveRollback : public FSaveFlowProject
{
protected:
	struct FEntryState
	{
		TMap<FString, TArray<uint8>> Files;
		TArray<uint8> Thumbnail;
	};

	static FEntryState Capture(const FZellvaneEntry& Entry, const FString& ThumbnailFile)
	{
		FEntryState State;
		for (const FString& Relative : FilesBelow(Entry.EntryFolder))
		{
			State.Files.Add(Relative, ReadBytes(FPaths::Combine(Entry.EntryFolder, Relative)));
		}
		State.Thumbnail = ReadBytes(ThumbnailFile);
		return State;
	}

	static void ExpectSameState(const FEntryState& Before, const FEntryState& After)
	{
		TArray<FString> BeforeNames;
		Before.Files.GetKeys(BeforeNames);
		TArray<FString> AfterNames;
		After.Files.GetKeys(AfterNames);
		EXPECT_EQ(AfterNames, BeforeNames) << "no file added, none lost";
		for (const TPair<FString, TArray<uint8>>& File : Before.Files)
		{
			const TArray<uint8>* Now = After.Files.Find(File.Key);
			EXPECT_TRUE(Now && *Now == File.Value) << "changed: " << TCHAR_TO_UTF8(*File.Key);
		}
		EXPECT_TRUE(After.Thumbnail == Before.Thumbnail) << "the entry's picture";
	}

	// Saves the first asset as an entry with notes and tags of the user's, then changes the asset in the project
	// (another colour, one more material) so that an update would replace a file and add two.
	FZellvaneEntryPtr MakeExistingEntry(const FString& Name)
	{
		TArray<FZellvaneEntryPtr> Saved;
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/") + Name)}, Saved), 1);
		if (Saved.IsEmpty())
		{
			return nullptr;
		}
		Saved[0]->Description = TEXT("my notes");
		Saved[0]->Tags = {TEXT("mine")};
		EXPECT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Saved[0]));
		const FString Extra = TEXT("/Game/Props/M_Extra_") + Name;
		EXPECT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(Extra, FLinearColor(0.1f, 0.1f, 0.9f, 1.0f)));
		EXPECT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Props/M_") + Name, FLinearColor(0.2f, 0.9f, 0.2f, 1.0f)));
		EXPECT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/") + Name, {ObjectPath(TEXT("/Game/Props/M_") + Name), ObjectPath(Extra)}));
		Scan();
		return Saved[0];
	}

	static void ExpectListedAsBefore(const FZellvaneEntryPtr& Existing)
	{
		const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(Existing->Id);
		ASSERT_TRUE(Listed.IsValid());
		EXPECT_EQ(Listed->Description, TEXT("my notes"));
		EXPECT_EQ(Listed->Tags, TArray<FString>{TEXT("mine")});
		EXPECT_EQ(Listed->Files.Num(), 2);
		EXPECT_EQ(Listed->EntryFolder, Existing->EntryFolder);
		FZellvaneEntry OnDisk;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Existing->EntryFolder, TEXT("entry.json")), OnDisk));
		EXPECT_EQ(OnDisk.Description, TEXT("my notes"));
		EXPECT_EQ(OnDisk.Files.Num(), 2);
	}

	// Files of that name anywhere in the library.
	int32 CopiesOf(const FString& FileName) const
	{
		TArray<FString> Found;
		IFileManager::Get().FindFilesRecursive(Found, *LibraryDir, *FileName, true, false);
		return Found.Num();
	}

	FString SaveBackups() const { return FPaths::Combine(LibraryDir, TEXT("_save_backups")); }

	// Folders of entries below the library's "Assets" folder, found by their "entry.json".
	TArray<FString> EntryFoldersOnDisk() const
	{
		TArray<FString> Found;
		IFileManager::Get().FindFilesRecursive(Found, *LibraryDir, TEXT("entry.json"), true, false);
		for (FString& Path : Found)
		{
			Path = FPaths::GetPath(Path);
		}
		return Found;
	}
};

TEST_F(SaveRollback, CancelledAsyncSaveLeavesNoNewEntryAndTheUpdatedEntryWhole)
{
	MakeMeshes(TEXT("SM_C"), 2);
	const FZellvaneEntryPtr Existing = MakeExistingEntry(TEXT("SM_C00"));
	ASSERT_TRUE(Existing.IsValid());
	const FEntryState Before = Capture(*Existing, ThumbnailPath(Existing->Id));
	ASSERT_EQ(Before.Files.Num(), 3) << "two files and entry.json";

	FSlateTestDriver Driver;
	Driver.OpenWindow(SNew(SBox), FVector2D(800.0, 600.0));
	// The new entry's files are all copied; the cancel comes while the update backs up its first replaced
	// file, so that package still arrives whole and is then taken back.
	FHeldCopies Held(TEXT("_save_backups"));
	FLogCapture Log;
	int32 Created = -1;
	bool bCancelled = false;
	bool bDone = false;
	FZellvaneManager::Get().SaveAssetsToLibraryAsync({Asset(TEXT("/Game/Props/SM_C01")), Asset(TEXT("/Game/Props/SM_C00"))}, QuietOptions(),
		[&](int32 Count, bool bWasCancelled) {
			Created = Count;
			bCancelled = bWasCancelled;
			bDone = true;
		});
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return Held.bWaiting.load(); }, FTestFrames::GenerousWaitSeconds, 0.001));
	EXPECT_EQ(CopiesOf(TEXT("SM_C01.uasset")), 1) << "the new entry's primary arrived before the cancel";
	EXPECT_EQ(Held.GetCount(EFileFault::Copy), 2) << "both files of the new entry were copied before the held backup";
	Driver.Frame(2);
	const bool bClicked = Driver.Click(Driver.FindByText(TEXT("取消")));
	Held.bRelease = true;
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return bDone; }, FTestFrames::GenerousWaitSeconds, 0.02));
	ASSERT_TRUE(bClicked);
	EXPECT_TRUE(bCancelled);
	EXPECT_EQ(Created, 0);
	EXPECT_TRUE(Log.Contains(TEXT("Saving to the library was cancelled; 2 entry(ies) were rolled back")));
	EXPECT_TRUE(Log.Contains(TEXT("Update of \"SM_C00\" rolled back: 1 replaced file(s) restored, 0 added file(s) removed")));

	ExpectSameState(Before, Capture(*Existing, ThumbnailPath(Existing->Id)));
	ExpectListedAsBefore(Existing);
	EXPECT_EQ(EntryFoldersOnDisk(), TArray<FString>{Existing->EntryFolder});
	EXPECT_EQ(CopiesOf(TEXT("SM_C01.uasset")), 0) << "the new entry's folder is gone";
	EXPECT_EQ(FilesBelow(FPaths::Combine(LibraryDir, TEXT("Thumbnails"))).Num(), 1) << "only the updated entry's picture";
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
	EXPECT_TRUE(FilesBelow(SaveBackups()).IsEmpty()) << "no backup is left behind";
}

TEST_F(SaveRollback, FailedEntryJsonWriteRollsBackOnlyThatEntryAndMakesTheSavePartial)
{
	const TArray<FAssetData> Assets = MakeMeshes(TEXT("SM_F"), 3);
	const FZellvaneEntryPtr Existing = MakeExistingEntry(TEXT("SM_F00"));
	ASSERT_TRUE(Existing.IsValid());
	// A folder where the writer puts its temporary file: this entry's "entry.json" cannot be written.
	IFileManager::Get().MakeDirectory(*ZellvaneWorkMarker::TemporaryPathFor(FPaths::Combine(Existing->EntryFolder, TEXT("entry.json"))), true);
	const FEntryState Before = Capture(*Existing, ThumbnailPath(Existing->Id));

	TArray<FZellvaneEntryPtr> Saved;
	const int32 Created = Save({Asset(TEXT("/Game/Props/SM_F00")), Asset(TEXT("/Game/Props/SM_F01")), Asset(TEXT("/Game/Props/SM_F02"))}, Saved);
	EXPECT_EQ(Created, 2);
	ASSERT_EQ(Saved.Num(), 2);
	for (const FZellvaneEntryPtr& Entry : Saved)
	{
		EXPECT_NE(Entry->Id, Existing->Id);
		EXPECT_TRUE(IsListed(Entry->Id)) << "the other entries of the save stay";
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json"))));
	}
	ExpectSameState(Before, Capture(*Existing, ThumbnailPath(Existing->Id)));
	ExpectListedAsBefore(Existing);
	EXPECT_TRUE(FilesBelow(SaveBackups()).IsEmpty());

	FSlateTestDriver Driver;
	FZellvaneManagerTestAccess::ShowSaveResult(3, Created, false, false);
	const TArray<TSharedRef<SNotificationItem>> Notes = Driver.GetNotifications();
	ASSERT_EQ(Notes.Num(), 1);
	TArray<FString> Lines;
	Notes[0]->GetText().ToString().ParseIntoArray(Lines, TEXT("\n"), false);
	ASSERT_GE(Lines.Num(), 2);
	EXPECT_EQ(Lines[0], TEXT("选中 3，实际保存 2。原因："));
	EXPECT_TRUE(Lines.ContainsByPredicate([](const FString& Line) {
		return Line.StartsWith(TEXT("Failed to write entry.json for \"SM_F00\" (cannot write "), ESearchCase::CaseSensitive)
			&& Line.EndsWith(TEXT("); the entry was not created"), ESearchCase::CaseSensitive);
	})) << "the write failure is one of the reasons, on a line of its own";
}

TEST_F(SaveRollback, SaveInWhichNothingArrivedKeepsTheUpdatedEntryAndCreatesNothing)
{
	MakeMeshes(TEXT("SM_N"), 2);
	const FZellvaneEntryPtr Existing = MakeExistingEntry(TEXT("SM_N00"));
	ASSERT_TRUE(Existing.IsValid());
	const FEntryState Before = Capture(*Existing, ThumbnailPath(Existing->Id));
	TArray<FZellvaneEntryPtr> Saved;
	{
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::Copy);
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_N00")), Asset(TEXT("/Game/Props/SM_N01"))}, Saved), 0);
	}
	EXPECT_TRUE(Saved.IsEmpty());
	EXPECT_TRUE(HasWarning(TEXT("Nothing could be copied for \"SM_N00\"; the entry was not created")));
	EXPECT_TRUE(HasWarning(TEXT("Nothing could be copied for \"SM_N01\"; the entry was not created")));
	ExpectSameState(Before, Capture(*Existing, ThumbnailPath(Existing->Id)));
	ExpectListedAsBefore(Existing);
	EXPECT_EQ(EntryFoldersOnDisk(), TArray<FString>{Existing->EntryFolder}) << "the update's folder is kept, the new one is gone";
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
}

TEST_F(SaveRollback, RolledBackUpdateIsNotConvertedLaterByTheSaveTimeUpgrade)
{
	MakeMeshes(TEXT("SM_U"), 1);
	const FZellvaneEntryPtr Existing = MakeExistingEntry(TEXT("SM_U00"));
	ASSERT_TRUE(Existing.IsValid());
	FZellvaneSettings::Get().SelfContainedOnSave = true;
	// The write fails once, as a short-lived failure would; the upgrade that the save scheduled runs after it.
	const FString Blocker = ZellvaneWorkMarker::TemporaryPathFor(FPaths::Combine(Existing->EntryFolder, TEXT("entry.json")));
	IFileManager::Get().MakeDirectory(*Blocker, true);
	const FEntryState Before = Capture(*Existing, ThumbnailPath(Existing->Id));

	TArray<FZellvaneEntryPtr> Saved;
	EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_U00"))}, Saved), 0);
	IFileManager::Get().DeleteDirectory(*Blocker, false, true);
	FTestFrames::Pump(30);

	ExpectSameState(Before, Capture(*Existing, ThumbnailPath(Existing->Id)));
	ExpectListedAsBefore(Existing);
	EXPECT_EQ(FZellvaneManager::Get().FindEntryById(Existing->Id)->PrimaryPackage, TEXT("/Game/Props/SM_U00"));
	EXPECT_FALSE(FPaths::DirectoryExists(FPaths::Combine(ProjectDir, TEXT("Content"), TEXT("Oxtarra")))) << "nothing was converted into the project";

	// The same save once the write works is converted as usual.
	ASSERT_EQ(Save({Asset(TEXT("/Game/Props/SM_U00"))}, Saved), 1);
	FTestFrames::Pump(30);
	const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(Existing->Id);
	ASSERT_TRUE(Listed.IsValid());
	EXPECT_TRUE(Listed->PrimaryPackage.StartsWith(TEXT("/Game/Oxtarra/SM_U00__"))) << TCHAR_TO_UTF8(*Listed->PrimaryPackage);
	EXPECT_EQ(Listed->Files.Num(), 3);
}

// Fails every move or copy out of the save's backups, as a file held open by another program would.
class FStuckSaveBackups : public FFaultInjectingPlatformFile
{
public:
	bool MoveFile(const TCHAR* To, const TCHAR* From) override { return !IsBackup(From) && FFaultInjectingPlatformFile::MoveFile(To, From); }
	bool ReplaceFile(const TCHAR* To, const TCHAR* From) override { return !IsBackup(From) && FFaultInjectingPlatformFile::ReplaceFile(To, From); }
	bool CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags = EPlatformFileRead::None,
		EPlatformFileWrite WriteFlags = EPlatformFileWrite::None) override
	{
		return !IsBackup(From) && FFaultInjectingPlatformFile::CopyFile(To, From, ReadFlags, WriteFlags);
	}

private:
	// A backup's copy on its way in (under its temporary name) is not one of them.
	static bool IsBackup(const TCHAR* Path) { return FString(Path).Contains(TEXT("/_save_backups/")) && !FString(Path).EndsWith(TEXT(".copytmp")); }
};

TEST_F(SaveRollback, ReplacedFileThatCannotBePutBackKeepsItsBackup)
{
	MakeMeshes(TEXT("SM_K"), 1);
	const FZellvaneEntryPtr Existing = MakeExistingEntry(TEXT("SM_K00"));
	ASSERT_TRUE(Existing.IsValid());
	IFileManager::Get().MakeDirectory(*ZellvaneWorkMarker::TemporaryPathFor(FPaths::Combine(Existing->EntryFolder, TEXT("entry.json"))), true);
	const FEntryState Before = Capture(*Existing, ThumbnailPath(Existing->Id));

	FLogCapture Log;
	TArray<FZellvaneEntryPtr> Saved;
	{
		FStuckSaveBackups Stuck;
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_K00"))}, Saved), 0);
	}
	EXPECT_TRUE(Log.Contains(TEXT("Update of \"SM_K00\" rolled back: 0 replaced file(s) restored")));
	// The replaced files' earlier bytes exist nowhere else: their backup stays, and the user is told where. Beside
	// them it keeps the entry's record, the update's mark and its process's marker, by which the next start puts them
	// back.
	const TArray<FString> Kept = FilesBelow(SaveBackups());
	EXPECT_TRUE(Kept.ContainsByPredicate([](const FString& File) { return FPaths::GetCleanFilename(File) == ZellvaneRecovery::UnfinishedUpdateMark; }));
	const TArray<FString> Backups = Kept.FilterByPredicate([](const FString& File) {
		const FString Name = FPaths::GetCleanFilename(File);
		return Name != TEXT("entry.json") && Name != ZellvaneRecovery::UnfinishedUpdateMark && !ZellvaneWorkMarker::IsMarkerName(Name);
	});
	ASSERT_EQ(Backups.Num(), 2) << TCHAR_TO_UTF8(*Listing(SaveBackups()));
	for (const FString& Backup : Backups)
	{
		const FString Name = FPaths::GetCleanFilename(Backup);
		const TPair<FString, TArray<uint8>>* Original = nullptr;
		for (const TPair<FString, TArray<uint8>>& File : Before.Files)
		{
			Original = FPaths::GetCleanFilename(File.Key) == Name ? &File : Original;
		}
		ASSERT_TRUE(Original != nullptr) << TCHAR_TO_UTF8(*Backup);
		EXPECT_TRUE(ReadBytes(FPaths::Combine(SaveBackups(), Backup)) == Original->Value) << TCHAR_TO_UTF8(*Backup);
	}
	EXPECT_TRUE(HasWarning(TEXT("2 replaced file(s) of \"SM_K00\" could not be put back; their earlier versions stay in ")));
}

// The user deletes the entry that a running save updates. Whether the save is then cancelled or its
// "entry.json" cannot be written, nothing of the entry may come back: no folder of files without an
// "entry.json", no listed entry, no backup.
TEST_F(SaveRollback, UpdateOfAnEntryDeletedDuringTheCopyLeavesNothingWhenItDoesNotFinish)
{
	MakeMeshes(TEXT("SM_D"), 2);
	for (const bool bCancelled : {true, false})
	{
		const FString Name = bCancelled ? TEXT("SM_D00") : TEXT("SM_D01");
		SCOPED_TRACE(TCHAR_TO_UTF8(*Name));
		const FZellvaneEntryPtr Existing = MakeExistingEntry(Name);
		ASSERT_TRUE(Existing.IsValid());
		FZellvaneManager::FSavePlan Plan;
		ASSERT_TRUE(FZellvaneManagerTestAccess::BuildSavePlan({Asset(TEXT("/Game/Props/") + Name)}, QuietOptions(), Plan));
		ASSERT_EQ(Plan.Items.Num(), 1);
		ASSERT_TRUE(Plan.Items[0].IsUpdate());
		const FZellvaneCopyResult Copied = FZellvaneCopyRunner::RunSync(Plan.Jobs);
		ASSERT_GT(Copied.BackedUpCount, 0);
		ASSERT_TRUE(FZellvaneManager::Get().DeleteEntry(*Existing));

		FLogCapture Log;
		TArray<FZellvaneEntryPtr> Saved;
		EXPECT_EQ(FZellvaneManagerTestAccess::FinalizeSavePlan(Plan, QuietOptions(), Copied, bCancelled, Saved), 0);
		EXPECT_TRUE(Saved.IsEmpty());
		EXPECT_TRUE(Log.Contains(TEXT("\"") + Name + TEXT("\" was deleted while it was being updated")));
		EXPECT_EQ(bCancelled, !HasWarning(TEXT("[delete-race] the entry folder does not exist: ")));
		EXPECT_FALSE(IsListed(Existing->Id));
		EXPECT_FALSE(FPaths::DirectoryExists(Existing->EntryFolder)) << TCHAR_TO_UTF8(*Listing(Existing->EntryFolder));
		EXPECT_FALSE(FPaths::FileExists(ThumbnailPath(Existing->Id)));
		EXPECT_TRUE(FilesBelow(SaveBackups()).IsEmpty()) << TCHAR_TO_UTF8(*Listing(SaveBackups()));
		EXPECT_TRUE(EntryFoldersOnDisk().IsEmpty());
	}
}

// A file whose copy fails (a full disk) leaves no entry that lacks it: a new entry is not created, an update does not
// happen, and the save says which file it could not copy.
TEST_F(SaveRollback, FileThatCouldNotBeCopiedFailsItsEntryAndIsNamed)
{
	MakeMeshes(TEXT("SM_L"), 2);
	TArray<FZellvaneEntryPtr> Saved;
	{
		// The disk has room for the mesh, the save's own marks (a few hundred bytes) and a part of its material.
		FFaultInjectingPlatformFile Faults;
		const int64 Mesh = IFileManager::Get().FileSize(*ContentFile(TEXT("/Game/Props/SM_L00")));
		Faults.SetFreeSpace(Mesh + IFileManager::Get().FileSize(*ContentFile(TEXT("/Game/Props/M_SM_L00"))) * 3 / 4);
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_L00"))}, Saved), 0);
	}
	EXPECT_TRUE(HasWarning(TEXT("\"SM_L00\" was not saved: 1 of its file(s) could not be copied (M_SM_L00.uasset); the entry was not created")));
	EXPECT_TRUE(EntryFoldersOnDisk().IsEmpty());
	EXPECT_EQ(CopiesOf(TEXT("*.uasset*")), 0) << "nothing of it is left in the library";
	{
		FFaultInjectingPlatformFile Faults;
		// One job a file, one entry after the other: the fourth copy is the second mesh's material.
		Faults.FailNth(EFileFault::Copy, 4);
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_L00")), Asset(TEXT("/Game/Props/SM_L01"))}, Saved), 1);
	}
	ASSERT_EQ(Saved.Num(), 1);
	EXPECT_EQ(Saved[0]->DisplayName, TEXT("SM_L00"));
	EXPECT_TRUE(HasWarning(TEXT("\"SM_L01\" was not saved: 1 of its file(s) could not be copied (M_SM_L01.uasset); the entry was not created")));
	EXPECT_EQ(EntryFoldersOnDisk(), TArray<FString>{Saved[0]->EntryFolder}) << "no folder of the entry that lost a file";
	EXPECT_EQ(CopiesOf(TEXT("SM_L01.uasset")), 0);

	const FZellvaneEntryPtr Existing = MakeExistingEntry(TEXT("SM_L00"));
	ASSERT_TRUE(Existing.IsValid());
	const FEntryState Before = Capture(*Existing, ThumbnailPath(Existing->Id));
	{
		FFaultInjectingPlatformFile Faults;
		// Backup and copy of the mesh, backup and copy of its material, then the added material.
		Faults.FailNth(EFileFault::Copy, 5);
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_L00"))}, Saved), 0);
	}
	EXPECT_TRUE(HasWarning(TEXT("\"SM_L00\" was not saved: 1 of its file(s) could not be copied (M_Extra_SM_L00.uasset); the library keeps the entry as it was")));
	ExpectSameState(Before, Capture(*Existing, ThumbnailPath(Existing->Id)));
	ExpectListedAsBefore(Existing);
}
