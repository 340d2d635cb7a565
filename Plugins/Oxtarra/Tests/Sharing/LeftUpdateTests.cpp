#include "SaveFlow/SaveFlowTestProject.h"
#include "ZellvaneEntryClaim.h"
#include "ZellvaneProcessMark.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneWorkMarker.h"

#include "Misc/FileHelper.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/StandInTestAssetFactory.h"

// Another machine (李四) updates SM_Crate with its material in another colour, every size kept, and falls asleep right
// after its backup is made: the backup holds the entry's record and files, the entry holds that machine's material.
// Past the stale limit its update counts as abandoned. Work here that takes the entry up settles that update first, so
// that nothing builds on it; an edit of the entry's record does not, and the start settles the update under it.
class UpdateLeftByAnotherMachine : public FSaveFlowProject
{
protected:
	static constexpr const TCHAR* Material = TEXT("/Game/Props/M_SM_Crate");

	void TearDown() override
	{
		FPlatformProcessTestHooks::SetComputerName(FString());
		FSaveFlowProject::TearDown();
	}

	static FZellvaneProcessMark Li()
	{
		FZellvaneProcessMark Mark;
		Mark.Host = TEXT("李四");
		Mark.ProcessId = 4242;
		Mark.StartTime = 133000000000000000ull;
		return Mark;
	}

	FString BusyMark() const { return FPaths::Combine(LibraryDir, TEXT("_library.busy"), Li().ToName()); }

	// SM_Crate saved here with its material in Color; its entry.
	FZellvaneEntryPtr SaveCrate(const FLinearColor& Color)
	{
		EXPECT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(Material, Color));
		if (!Asset(TEXT("/Game/Props/SM_Crate")).IsValid())
		{
			EXPECT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Crate"), {ObjectPath(Material)}));
		}
		Scan();
		TArray<FZellvaneEntryPtr> Saved;
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Saved), 1);
		return Saved.IsEmpty() ? nullptr : Saved[0];
	}

	// Where the entry keeps its material (Package).
	static FString MaterialIn(const FZellvaneEntry& Entry, const FString& Package = Material)
	{
		const FZellvaneFileRecord* Record = Entry.Files.FindByPredicate([&Package](const FZellvaneFileRecord& File) { return File.PackageName == Package; });
		return Record ? FPaths::Combine(Entry.EntryFolder, Record->FileNameInEntry) : FString();
	}

	// 李四's update, asleep after its backup (see above). bAboutToWriteRecord: its mark holds its new record already and
	// its record's temporary file lies beside the entry's, to be renamed into place. Then every file of the library was
	// last written eleven minutes ago. The backup.
	FString UpdateAsleepAfterItsBackup(const FZellvaneEntry& Entry, const FLinearColor& Color, bool bAboutToWriteRecord, const FString& Package = Material)
	{
		const FZellvaneProcessMark Worker = Li();
		const FString Backup = FPaths::Combine(LibraryDir, TEXT("_save_backups"), ZellvanePaths::ShortId(Entry.Id) + TEXT("_AAAAAAAA"));
		const FString Record = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json"));
		EXPECT_EQ(IFileManager::Get().Copy(*FPaths::Combine(Backup, TEXT("entry.json")), *Record), COPY_OK);
		EXPECT_TRUE(ZellvaneRecovery::MarkUpdateUnfinished(Backup, {}));
		WriteText(FPaths::Combine(Backup, ZellvaneWorkMarker::MarkerName(Worker)), TEXT("marker"));
		WriteText(FPaths::Combine(Entry.EntryFolder, ZellvaneWorkMarker::MarkerName(Worker)), TEXT("marker"));
		WriteText(BusyMark(), Worker.ToText() + TEXT("since=2026-01-02T03:04:05Z\n"));
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			EXPECT_EQ(IFileManager::Get().Copy(*FPaths::Combine(Backup, File.FileNameInEntry), *FPaths::Combine(Entry.EntryFolder, File.FileNameInEntry)), COPY_OK);
		}
		// That machine's material: made in this project, in its colour, of the same size.
		EXPECT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(Package, Color));
		const TArray<uint8> Theirs = ReadBytes(ContentFile(Package));
		EXPECT_EQ(Theirs.Num(), IFileManager::Get().FileSize(*MaterialIn(Entry, Package))) << "the update keeps every size";
		EXPECT_NE(Theirs, ReadBytes(MaterialIn(Entry, Package)));
		EXPECT_TRUE(FFileHelper::SaveArrayToFile(Theirs, *MaterialIn(Entry, Package)));
		if (bAboutToWriteRecord)
		{
			FZellvaneEntry Next = Entry;
			Next.UpdatedUtc = TEXT("2026-01-02T03:04:05Z");
			Next.EntryFolder = FPaths::Combine(RootDir, TEXT("their-record"));
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Next, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
			const FString Written = FPaths::Combine(Next.EntryFolder, TEXT("entry.json"));
			EXPECT_EQ(IFileManager::Get().Copy(*FPaths::Combine(Backup, ZellvaneRecovery::UnfinishedUpdateMark), *Written), COPY_OK);
			EXPECT_EQ(IFileManager::Get().Copy(*RecordTemporary(Entry), *Written), COPY_OK);
		}
		TArray<FString> Paths;
		IFileManager::Get().FindFilesRecursive(Paths, *LibraryDir, TEXT("*"), true, true);
		for (const FString& Path : Paths)
		{
			IFileManager::Get().SetTimeStamp(*Path, IFileManager::Get().GetTimeStamp(*Path) - FTimespan::FromMinutes(11.0));
		}
		// As an editor here that lists the library again.
		FZellvaneManager::Get().RefreshLibrary();
		return Backup;
	}

	static FString RecordTemporary(const FZellvaneEntry& Entry)
	{
		return ZellvaneWorkMarker::MarkedName(FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")), TEXT(".tmp"), Li());
	}

	static void ExpectWhole(const FString& Id)
	{
		const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(Id);
		ASSERT_TRUE(Listed.IsValid());
		TArray<FString> Missing;
		EXPECT_EQ(FZellvaneManager::Get().VerifyEntryFiles(*Listed, Missing), 0) << TCHAR_TO_UTF8(*FString::Join(Missing, TEXT(", ")));
	}
};

// This machine saves SM_Crate again (new bytes of the same sizes) and says it saved: its save settles the asleep update
// before it copies anything, and the next start leaves the save's bytes in the entry. (The start once took the new
// record for the old one by its sizes and put the old material back over the save.) The marks and the temporary file
// of that machine go with it, so that, woken, it writes nothing more.
TEST_F(UpdateLeftByAnotherMachine, ASaveHereOfTheSameSizesSettlesItFirstAndKeepsItsBytes)
{
	const FZellvaneEntryPtr Saved = SaveCrate(FLinearColor(0.8f, 0.2f, 0.1f, 1.0f));
	ASSERT_TRUE(Saved.IsValid());
	const FString Id = Saved->Id;
	const FLinearColor Colors[][2] = {{FLinearColor(0.1f, 0.2f, 0.9f, 1.0f), FLinearColor(0.1f, 0.9f, 0.2f, 1.0f)},
		{FLinearColor(0.9f, 0.9f, 0.1f, 1.0f), FLinearColor(0.5f, 0.1f, 0.5f, 1.0f)}};
	for (const bool bAboutToWriteRecord : {false, true})
	{
		SCOPED_TRACE(bAboutToWriteRecord ? "its mark holds its new record" : "its mark names no record yet");
		const FZellvaneEntry Entry = *FZellvaneManager::Get().FindEntryById(Id);
		const FString Backup = UpdateAsleepAfterItsBackup(Entry, Colors[bAboutToWriteRecord][0], bAboutToWriteRecord);

		FLogCapture Log;
		const FZellvaneEntryPtr Again = SaveCrate(Colors[bAboutToWriteRecord][1]);
		ASSERT_TRUE(Again.IsValid());
		const TArray<uint8> Ours = ReadBytes(ContentFile(Material));
		EXPECT_EQ(ReadBytes(MaterialIn(*Again)), Ours);
		EXPECT_TRUE(Log.Contains(TEXT("[recover] another machine stopped working on an update whose backup is ") + Backup + TEXT(" (process 4242 on 李四)")));
		EXPECT_FALSE(FPaths::DirectoryExists(Backup)) << "settled before the save copied";
		EXPECT_FALSE(FPaths::FileExists(BusyMark()));
		EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Entry.EntryFolder, ZellvaneWorkMarker::MarkerName(Li()))));
		EXPECT_FALSE(FPaths::FileExists(RecordTemporary(Entry)));

		FZellvaneManagerTestAccess::Restart(DefaultSettings());
		EXPECT_EQ(ReadBytes(MaterialIn(*FZellvaneManager::Get().FindEntryById(Id))), Ours) << "the save's bytes stay";
		EXPECT_EQ(Listing(FPaths::Combine(LibraryDir, TEXT("_save_backups"))), FString());
		ExpectWhole(Id);
	}
}

// An edit of the entry's record (its tags) after the asleep update claims the entry as any work of the user's does:
// it settles the update first (rolled back: the record still names the version the backup holds), then writes the
// edit over the entry as it was. After a start both are there: the old files and the edit.
TEST_F(UpdateLeftByAnotherMachine, AnEditOfItsRecordAfterItSettlesItFirstAndKeepsTheEdit)
{
	const FZellvaneEntryPtr Saved = SaveCrate(FLinearColor(0.8f, 0.2f, 0.1f, 1.0f));
	ASSERT_TRUE(Saved.IsValid());
	const FString Id = Saved->Id;
	const TArray<uint8> Before = ReadBytes(MaterialIn(*Saved));
	const FString Backup = UpdateAsleepAfterItsBackup(*Saved, FLinearColor(0.1f, 0.2f, 0.9f, 1.0f), false);

	FLogCapture Log;
	const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(Id);
	ASSERT_TRUE(Listed.IsValid());
	Listed->Tags.Add(TEXT("after"));
	ASSERT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Listed));
	EXPECT_FALSE(FPaths::DirectoryExists(Backup)) << "the edit settled it before it wrote the record";
	EXPECT_TRUE(Log.Contains(TEXT("[recover] an interrupted update of \"SM_Crate\" was rolled back: 1 replaced file(s) put back from ") + Backup));

	FZellvaneManagerTestAccess::Restart(DefaultSettings());
	const FZellvaneEntryPtr After = FZellvaneManager::Get().FindEntryById(Id);
	ASSERT_TRUE(After.IsValid());
	EXPECT_EQ(ReadBytes(MaterialIn(*After)), Before);
	EXPECT_TRUE(After->Tags.Contains(TEXT("after")));
	ExpectWhole(Id);
}

// A move of the entry settles the asleep update before it moves the folder. Where the update cannot be settled (its
// backup holds a file that is no copy the update made, so the backup stays), the move is refused saying so, and the
// entry stays where it is.
TEST_F(UpdateLeftByAnotherMachine, AMoveSettlesItFirstOrIsRefusedSayingWhy)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Saved = SaveCrate(FLinearColor(0.8f, 0.2f, 0.1f, 1.0f));
	ASSERT_TRUE(Saved.IsValid());
	const FString Id = Saved->Id;
	const FString Folder = Saved->EntryFolder;
	const TArray<uint8> Before = ReadBytes(MaterialIn(*Saved));
	const FString Backup = UpdateAsleepAfterItsBackup(*Saved, FLinearColor(0.1f, 0.2f, 0.9f, 1.0f), false);
	const FString Stray = FPaths::Combine(Backup, TEXT("M_SM_Crate.uasset.dedupe_tmp"));
	WriteText(Stray, TEXT("not a copy of the update's"));
	IFileManager::Get().SetTimeStamp(*Stray, IFileManager::Get().GetTimeStamp(*Stray) - FTimespan::FromMinutes(11.0));

	FLogCapture Log;
	EXPECT_FALSE(Manager.MoveEntryToCategory(*Manager.FindEntryById(Id), TEXT("Moved")));
	EXPECT_TRUE(HasWarning(TEXT("\"SM_Crate\" was not moved: an update of it that another editor left cut short could not be settled first: not every ")
						   TEXT("file in its backup could be put back into the entry; the backup, which may hold the only copy of one, is kept: ")
			+ Backup));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Folder, TEXT("entry.json"))));
	EXPECT_TRUE(FPaths::FileExists(Stray));

	IFileManager::Get().Delete(*Stray);
	ASSERT_TRUE(Manager.MoveEntryToCategory(*Manager.FindEntryById(Id), TEXT("Moved")));
	const FZellvaneEntryPtr Moved = Manager.FindEntryById(Id);
	ASSERT_TRUE(Moved.IsValid());
	EXPECT_NE(Moved->EntryFolder, Folder);
	EXPECT_EQ(ReadBytes(MaterialIn(*Moved)), Before);
	EXPECT_FALSE(FPaths::DirectoryExists(Backup));
	ExpectWhole(Id);
}

// A move of several entries claims them in one go: the one whose asleep update cannot be settled is left out of that
// claim, and its own move is refused saying why; the other's update is settled, and it moves.
TEST_F(UpdateLeftByAnotherMachine, AMoveOfSeveralLeavesOutTheOneWhoseUpdateCannotBeSettled)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = SaveCrate(FLinearColor(0.8f, 0.2f, 0.1f, 1.0f));
	MakeMeshWithMaterial(TEXT("SM_Lamp"));
	Scan();
	TArray<FZellvaneEntryPtr> Saved;
	ASSERT_EQ(Save({Asset(TEXT("/Game/Props/SM_Lamp"))}, Saved), 1);
	ASSERT_TRUE(Crate.IsValid());
	const FString LampMaterial = TEXT("/Game/Props/M_SM_Lamp");
	const FString CrateId = Crate->Id;
	const FString LampId = Saved[0]->Id;
	const FString CrateFolder = Crate->EntryFolder;
	const TArray<uint8> LampBefore = ReadBytes(MaterialIn(*Saved[0], LampMaterial));
	const FString CrateBackup = UpdateAsleepAfterItsBackup(*Crate, FLinearColor(0.1f, 0.2f, 0.9f, 1.0f), false);
	const FString LampBackup = UpdateAsleepAfterItsBackup(*Manager.FindEntryById(LampId), FLinearColor(0.1f, 0.2f, 0.9f, 1.0f), false, LampMaterial);
	const FString Stray = FPaths::Combine(CrateBackup, TEXT("M_SM_Crate.uasset.dedupe_tmp"));
	WriteText(Stray, TEXT("not a copy of the update's"));
	IFileManager::Get().SetTimeStamp(*Stray, IFileManager::Get().GetTimeStamp(*Stray) - FTimespan::FromMinutes(11.0));

	{
		const TArray<FZellvaneEntryPtr> Both = {Manager.FindEntryById(CrateId), Manager.FindEntryById(LampId)};
		const TUniquePtr<FZellvaneEntryClaim> Claim = Manager.ClaimEntriesForBatch(Both, EZellvaneEntryWork::Move);
		ASSERT_TRUE(Claim.IsValid());
		EXPECT_FALSE(Manager.MoveEntryToCategory(*Both[0], TEXT("Moved")));
		EXPECT_TRUE(Manager.MoveEntryToCategory(*Both[1], TEXT("Moved")));
	}
	EXPECT_TRUE(HasWarning(TEXT("\"SM_Crate\" was not moved: an update of it that another editor left cut short could not be settled first: ")));
	EXPECT_EQ(Manager.FindEntryById(CrateId)->EntryFolder, CrateFolder);
	EXPECT_TRUE(FPaths::FileExists(Stray));
	const FZellvaneEntryPtr Lamp = Manager.FindEntryById(LampId);
	ASSERT_TRUE(Lamp.IsValid());
	EXPECT_TRUE(Lamp->EntryFolder.Contains(TEXT("/Moved/"))) << TCHAR_TO_UTF8(*Lamp->EntryFolder);
	EXPECT_EQ(ReadBytes(MaterialIn(*Lamp, LampMaterial)), LampBefore);
	EXPECT_FALSE(FPaths::DirectoryExists(LampBackup));
	ExpectWhole(LampId);
}
