#include "SaveFlow/SaveFlowTestProject.h"
#include "ZellvaneChangeNotes.h"
#include "ZellvaneDedupe.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneWorkMarker.h"

#include "Engine/StaticMesh.h"
#include "Misc/FileHelper.h"
#include "Testing/PlatformProcessHooks.h"
#include "Testing/StaticMeshCompilingTestHooks.h"
#include "UObject/UObjectGlobals.h"

// A save copies in the background while the editor goes on. What the user does meanwhile to the entry it updates is
// kept in the record the save writes, and nothing of this editor moves or removes a folder the save writes into; a
// save does not start while this editor reorganises the library.
class SaveInFlight : public FSaveFlowProject
{
protected:
	// SM_Crate saved with the user's tags, then changed in the project, so that saving it again updates the entry and
	// replaces its files.
	FZellvaneEntryPtr MakeTaggedEntry()
	{
		MakeMeshWithMaterial(TEXT("SM_Crate"));
		MakeMeshWithMaterial(TEXT("SM_Lamp"));
		Scan();
		TArray<FZellvaneEntryPtr> Saved;
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate")), Asset(TEXT("/Game/Props/SM_Lamp"))}, Saved), 2);
		if (Saved.Num() != 2)
		{
			return nullptr;
		}
		Lamp = Saved[1];
		const FZellvaneEntryPtr Crate = Saved[0];
		Crate->Tags = {TEXT("crate"), TEXT("old")};
		EXPECT_TRUE(FZellvaneManager::Get().SaveEntryMetadata(*Crate));
		EXPECT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Props/M_SM_Crate"), FLinearColor(0.1f, 0.3f, 0.9f, 1.0f)));
		Scan();
		return Crate;
	}

	// Starts the update of SM_Crate in the background and holds its copy at its first file (the backup of the first file
	// it replaces); whatever else copies meanwhile goes on.
	void StartHeldUpdate() { StartHeldSave({Asset(TEXT("/Game/Props/SM_Crate"))}); }

	void StartHeldSave(const TArray<FAssetData>& Selection)
	{
		Held = MakeUnique<FFaultInjectingPlatformFile>();
		Held->HoldNth(EFileFault::Copy, 1);
		FZellvaneManager::Get().SaveAssetsToLibraryAsync(Selection, QuietOptions(), [this](int32 Count, bool) {
			Created = Count;
			bDone = true;
		});
		ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return Held->IsHolding(); }, FTestFrames::GenerousWaitSeconds, 0.001));
	}

	// The save held as this machine (李四) falls asleep for longer than the stale limit: everything in the library was
	// last written eleven minutes ago. Another machine (张三) starts on the library meanwhile and settles what the save
	// has under way as left behind, as its start does; then this machine wakes and the save goes on.
	void SleepWhileAnotherMachineSettles()
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *LibraryDir, TEXT("*"), true, false);
		TArray<FString> MarkersBesideRecord;
		TArray<FString> FoldersWithoutRecord;
		for (const FString& File : Files)
		{
			IFileManager::Get().SetTimeStamp(*File, IFileManager::Get().GetTimeStamp(*File) - FTimespan::FromMinutes(11.0));
			const FString Folder = FPaths::GetPath(File);
			if (ZellvaneWorkMarker::IsMarkerName(FPaths::GetCleanFilename(File)) && Folder.StartsWith(FPaths::Combine(LibraryDir, TEXT("Assets"))))
			{
				if (FPaths::FileExists(FPaths::Combine(Folder, TEXT("entry.json"))))
				{
					MarkersBesideRecord.Add(File);
				}
				else
				{
					FoldersWithoutRecord.Add(Folder);
				}
			}
		}
		FPlatformProcessTestHooks::SetComputerName(TEXT("张三"));
		TArray<FString> NotEntries;
		ZellvaneRecovery::SettleEntryFoldersWithoutRecord(LibraryDir, FoldersWithoutRecord, NotEntries);
		ZellvaneRecovery::RemoveAbandonedMarkers(LibraryDir, MarkersBesideRecord);
		FZellvaneLibraryLock::SettleLeftovers(LibraryDir);
		ZellvaneRecovery::RollBackInterruptedUpdates(LibraryDir, FZellvaneManager::Get().GetEntries());
		FPlatformProcessTestHooks::SetComputerName(TEXT("李四"));
	}

	void WakeAndFinish()
	{
		Held->ReleaseHeld();
		ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return bDone; }, FTestFrames::GenerousWaitSeconds, 0.02));
		Held.Reset();
	}

	void FinishHeldUpdate()
	{
		Held->ReleaseHeld();
		ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return bDone; }, FTestFrames::GenerousWaitSeconds, 0.02));
		Held.Reset();
		EXPECT_EQ(Created, 1);
	}

	static FString Joined(const TArray<FString>& Lines) { return FString::Join(Lines, TEXT("\n")); }

	FZellvaneEntryPtr Lamp;
	TUniquePtr<FFaultInjectingPlatformFile> Held;
	int32 Created = -1;
	bool bDone = false;
};

// The console's "1 entr(ies) updated" holds: a tag renamed or deleted, the favourite and another editor's notes, all
// made while the update copies, are in the record it writes (which once wrote its planned record over them).
TEST_F(SaveInFlight, EditsMadeWhileAnUpdateCopiesAreKeptInItsRecord)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Id = Crate->Id;
	StartHeldUpdate();

	EXPECT_EQ(Manager.RenameTag(TEXT("crate"), TEXT("box")), 1);
	EXPECT_EQ(Manager.DeleteTag(TEXT("old")), 1);
	EXPECT_TRUE(Manager.ToggleFavorite(*Crate));
	// Another editor writes its notes and a tag of its own into the record.
	const FString Record = FPaths::Combine(Crate->EntryFolder, TEXT("entry.json"));
	FZellvaneEntry Theirs;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, Theirs));
	Theirs.Description = TEXT("their notes");
	Theirs.Tags.Add(TEXT("theirs"));
	FString Error;
	FDateTime Time;
	int64 Size = 0;
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Theirs, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);

	FLogCapture Log;
	FinishHeldUpdate();
	EXPECT_TRUE(Log.Contains(TEXT("\"SM_Crate\" was edited while it was being saved; the saved record keeps those edits")));
	FZellvaneEntry OnDisk;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, OnDisk));
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Id);
	ASSERT_TRUE(Listed.IsValid());
	for (const FZellvaneEntry* Entry : {&OnDisk, Listed.Get()})
	{
		EXPECT_EQ(Entry->Tags, (TArray<FString>{TEXT("box"), TEXT("theirs")}));
		EXPECT_TRUE(Entry->bFavorite);
		EXPECT_EQ(Entry->Description, TEXT("their notes"));
	}
	const FZellvaneFileRecord* Material = Listed->Files.FindByPredicate([](const FZellvaneFileRecord& File) { return File.PackageName == TEXT("/Game/Props/M_SM_Crate"); });
	ASSERT_NE(Material, nullptr);
	EXPECT_EQ(ReadBytes(FPaths::Combine(Listed->EntryFolder, Material->FileNameInEntry)), ReadBytes(ContentFile(TEXT("/Game/Props/M_SM_Crate"))))
		<< "the update itself went through";
}

// Deleting, renaming, moving or converting the entry, or importing a bundle over it, would move or rewrite the folder
// the save writes into: each is refused with a message while it copies, and works once it is done. Another entry is
// renamed meanwhile.
TEST_F(SaveInFlight, AnEntryBeingSavedIsNeitherDeletedRenamedMovedNorConverted)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Folder = Crate->EntryFolder;
	const FString Bundle = FPaths::Combine(RootDir, TEXT("SM_Crate.zip"));
	FString Error;
	ASSERT_TRUE(Manager.ExportEntryToZip(*Crate, Bundle, Error)) << TCHAR_TO_UTF8(*Error);
	StartHeldUpdate();

	const FString Busy = TEXT("This editor is still saving \"SM_Crate\" into the library (") + Folder + TEXT("): try again when that save has finished.");
	const TArray<TPair<const TCHAR*, TFunction<bool()>>> Edits = {
		{TEXT("delete"), [&]() { return Manager.DeleteEntry(*Crate); }},
		{TEXT("rename"), [&]() { return Manager.RenameEntry(*Crate, TEXT("SM_Box")); }},
		{TEXT("move"), [&]() { return Manager.MoveEntryToCategory(*Crate, TEXT("Moved")); }},
	};
	for (const TPair<const TCHAR*, TFunction<bool()>>& Edit : Edits)
	{
		FLogCapture Log;
		EXPECT_FALSE(Edit.Value()) << TCHAR_TO_UTF8(Edit.Key);
		EXPECT_TRUE(Log.Contains(TEXT("[lock] ") + Busy)) << TCHAR_TO_UTF8(Edit.Key);
		EXPECT_TRUE(HasWarning(Busy)) << TCHAR_TO_UTF8(Edit.Key);
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Folder, TEXT("entry.json")))) << TCHAR_TO_UTF8(Edit.Key);
		EXPECT_TRUE(IsListed(Crate->Id)) << TCHAR_TO_UTF8(Edit.Key);
	}
	EXPECT_FALSE(Manager.MakeEntrySelfContained(*Crate, Error, true));
	EXPECT_EQ(Error, Busy);
	FString Name;
	FString Version;
	EXPECT_FALSE(Manager.ImportZipBundle(Bundle, Name, Version, Error));
	EXPECT_EQ(Error, Busy);
	EXPECT_EQ(Crate->DisplayName, TEXT("SM_Crate"));
	EXPECT_EQ(Crate->Category, TEXT("未分类"));
	EXPECT_TRUE(Manager.RenameEntry(*Lamp, TEXT("SM_Lantern"))) << "an entry no save writes into";

	FinishHeldUpdate();
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Crate->Id);
	ASSERT_TRUE(Listed.IsValid());
	EXPECT_TRUE(Manager.RenameEntry(*Listed, TEXT("SM_Box")));
	TArray<FString> Missing;
	EXPECT_EQ(Manager.VerifyEntryFiles(*Listed, Missing), 0);
}

// A reorganisation of this editor does not run over its own save: each is refused with a message while the save
// copies (the folder migration once renamed the folder under it, and the save then wrote into the old name), and
// works once it is done. A save does not start while this editor holds the library for a reorganisation.
TEST_F(SaveInFlight, ReorganisationsAndSavesOfOneEditorStandBackForEachOther)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	// The folder still has a name older versions gave it.
	const FString Legacy = FPaths::Combine(FPaths::GetPath(Crate->EntryFolder), TEXT("SM_Crate_legacy"));
	const FString Stable = Crate->EntryFolder;
	ASSERT_TRUE(IFileManager::Get().Move(*Legacy, *Stable));
	Manager.RefreshLibrary();
	StartHeldUpdate();

	const FString Busy = TEXT("This editor is still saving \"SM_Crate\" into the library (") + Legacy + TEXT("): try again when that save has finished.");
	TArray<FString> Lines;
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(false, Lines), 0);
	EXPECT_EQ(Joined(Lines), TEXT("not started: ") + Busy);
	Lines.Reset();
	EXPECT_EQ(Manager.UpgradeLibraryLayout(false, Lines), 0);
	EXPECT_EQ(Joined(Lines), TEXT("not started: ") + Busy);
	FLogCapture Log;
	EXPECT_FALSE(ZellvaneDedupe::DedupeLibrary({}).bRan);
	EXPECT_EQ(Manager.RemoveDuplicateEntries(), 0);
	EXPECT_TRUE(Log.Contains(TEXT("[lock] Oxtarra.DedupeLibrary was not started: ") + Busy));
	EXPECT_TRUE(Log.Contains(TEXT("[lock] Duplicate clean-up was not started: ") + Busy));
	EXPECT_TRUE(FPaths::DirectoryExists(Legacy));
	EXPECT_FALSE(FPaths::DirectoryExists(Stable));

	FinishHeldUpdate();
	EXPECT_TRUE(Log.Contains(TEXT("Asset stored: SM_Crate (")) && Log.Contains(Legacy));
	Lines.Reset();
	EXPECT_EQ(Manager.MigrateEntryFoldersToStableNames(false, Lines), 1) << TCHAR_TO_UTF8(*Joined(Lines));
	EXPECT_FALSE(FPaths::DirectoryExists(Legacy));
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Crate->Id);
	ASSERT_TRUE(Listed.IsValid());
	EXPECT_EQ(Listed->EntryFolder, Stable);
	TArray<FString> Missing;
	EXPECT_EQ(Manager.VerifyEntryFiles(*Listed, Missing), 0) << TCHAR_TO_UTF8(*Joined(Missing));

	FString Error;
	const TUniquePtr<FZellvaneLibraryLock> Reorganising = FZellvaneLibraryLock::Acquire(LibraryDir, TEXT("a reorganisation"), Error);
	ASSERT_TRUE(Reorganising.IsValid()) << TCHAR_TO_UTF8(*Error);
	TArray<FZellvaneEntryPtr> Saved;
	EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Saved), 0);
	EXPECT_TRUE(HasWarning(TEXT("This editor is reorganising this library. Saving waits until it has finished: try again in a moment.")));
	EXPECT_TRUE(FilesBelow(FPaths::Combine(LibraryDir, TEXT("_save_backups"))).IsEmpty()) << "nothing was marked";
}

namespace
{
	FString BusyFolderOf(const FString& Library) { return FPaths::Combine(Library, TEXT("_library.busy")); }

	// The mark of another editor's save in flight (process 4242 on otherbox, since 2026-01-02T03:04:05Z), and the lines
	// it begins with.
	FString OtherEditorsMark(const FString& Library) { return FPaths::Combine(BusyFolderOf(Library), TEXT("otherbox-4242")); }
	const TCHAR* const OtherEditorsMarkHead = TEXT("host=otherbox\npid=4242\nstarted=1\nsince=2026-01-02T03:04:05Z\n");

	// The marks of saves in flight in the library, by path.
	TArray<FString> BusyMarks(const FString& Library)
	{
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(BusyFolderOf(Library), TEXT("*")), true, false);
		TArray<FString> Paths;
		for (const FString& Name : Names)
		{
			Paths.Add(FPaths::Combine(BusyFolderOf(Library), Name));
		}
		return Paths;
	}

	int32 FoldersWithRecordOf(const FString& Library, const FString& Id)
	{
		TArray<FString> Records;
		IFileManager::Get().FindFilesRecursive(Records, *FPaths::Combine(Library, TEXT("Assets")), TEXT("entry.json"), true, false);
		int32 Count = 0;
		for (const FString& Record : Records)
		{
			FZellvaneEntry Read;
			Count += FZellvaneManager::ReadEntryJson(Record, Read) && Read.Id == Id ? 1 : 0;
		}
		return Count;
	}
}

// A save's mark in the library names the entries it writes into. While another editor's save says it writes into
// SM_Crate, SM_Crate is neither deleted, renamed, moved nor replaced by a bundle here (they once went ahead and moved
// the folder that save wrote into), with a message naming that editor, what it saves and since when, while SM_Lamp
// changes as usual. A mark that does not name its entries (an older editor's, or a save still planning) holds every
// such change off.
TEST_F(SaveInFlight, AnotherEditorsSaveHoldsOffChangesOfTheEntriesItNames)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Bundle = FPaths::Combine(RootDir, TEXT("SM_Crate.zip"));
	FString Error;
	ASSERT_TRUE(Manager.ExportEntryToZip(*Crate, Bundle, Error)) << TCHAR_TO_UTF8(*Error);
	StartHeldUpdate();
	const TArray<FString> Own = BusyMarks(LibraryDir);
	ASSERT_EQ(Own.Num(), 1);
	FString OwnText;
	ASSERT_TRUE(FFileHelper::LoadFileToString(OwnText, *Own[0]));
	const FString Relative = Crate->EntryFolder.RightChop(LibraryDir.Len() + 1);
	const FString Saving = FString::Printf(TEXT("saving=%s %s\n"), *Crate->Id, *Relative);
	EXPECT_TRUE(OwnText.Contains(Saving + TEXT("items=1\n"))) << TCHAR_TO_UTF8(*OwnText);
	FinishHeldUpdate();
	EXPECT_TRUE(BusyMarks(LibraryDir).IsEmpty());

	const FString Mark = OtherEditorsMark(LibraryDir);
	const FString Head = OtherEditorsMarkHead;
	const FString Clear = TEXT(" If that editor is no longer working on this library (for example its machine crashed), delete ") + Mark
		+ TEXT(" to clear it. It also clears by itself once its machine has not refreshed it for 10 minutes.");
	struct FCase
	{
		const char* What;
		FString Text;
		FString Refusal;
		bool bLampChanges;
	};
	const FCase Cases[] = {
		{"a mark naming SM_Crate's folder", Head + Saving + TEXT("items=1\n"),
			TEXT("Another editor is saving into this entry's folder (process 4242 on otherbox, saving ") + Relative
				+ TEXT(", since 2026-01-02T03:04:05Z). The entry is left as it is until that save has finished: try again in a moment.") + Clear,
			true},
		{"a mark that names no entries", Head,
			TEXT("Another editor is saving into this library (process 4242 on otherbox, a save whose mark does not say into which entries, since ")
				TEXT("2026-01-02T03:04:05Z). Entries are not deleted, renamed or moved until it has finished: try again in a moment.") + Clear,
			false},
	};
	int32 Renamed = 0;
	for (const FCase& Case : Cases)
	{
		WriteText(Mark, Case.Text);
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Crate->Id);
		ASSERT_TRUE(Listed.IsValid());
		const FString Folder = Listed->EntryFolder;
		const TArray<TPair<const TCHAR*, TFunction<bool()>>> Edits = {
			{TEXT("delete"), [&]() { return Manager.DeleteEntry(*Listed); }},
			{TEXT("rename"), [&]() { return Manager.RenameEntry(*Listed, TEXT("SM_Box")); }},
			{TEXT("move"), [&]() { return Manager.MoveEntryToCategory(*Listed, TEXT("Moved")); }},
			{TEXT("bundle"), [&]() {
				 FString Name;
				 FString Version;
				 const bool bImported = Manager.ImportZipBundle(Bundle, Name, Version, Error);
				 EXPECT_EQ(Error, Case.Refusal) << Case.What;
				 return bImported;
			 }},
		};
		for (const TPair<const TCHAR*, TFunction<bool()>>& Edit : Edits)
		{
			FLogCapture Log;
			EXPECT_FALSE(Edit.Value()) << Case.What << ": " << TCHAR_TO_UTF8(Edit.Key);
			EXPECT_TRUE(Log.Contains(Case.Refusal)) << Case.What << ": " << TCHAR_TO_UTF8(Edit.Key);
			EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Folder, TEXT("entry.json")))) << Case.What << ": " << TCHAR_TO_UTF8(Edit.Key);
		}
		EXPECT_EQ(Listed->DisplayName, TEXT("SM_Crate")) << Case.What;
		const FString NewName = FString::Printf(TEXT("SM_Lantern%d"), ++Renamed);
		EXPECT_EQ(Manager.RenameEntry(*Lamp, NewName), Case.bLampChanges) << Case.What;
	}
	IFileManager::Get().Delete(*Mark);
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Crate->Id);
	ASSERT_TRUE(Listed.IsValid());
	EXPECT_TRUE(Manager.RenameEntry(*Listed, TEXT("SM_Box"))) << "once that save has finished";
}

// Another machine's update of SM_Crate names it while this editor's move of it is still writing its own mark (a busy
// disk, a slow share): that save's time is later than the move's, and it looked before the move's names were in the
// file, saw nothing and went on. The move, looking once its mark is written, sees that save's later time; it must not
// pass over it on that time alone. It once did: it moved the folder that save was writing into, was then refused its
// record, could not move the folder back (the save had made the old folder again with its record) and said it had
// failed, while one entry lived in two folders, neither of them whole. Now it stands back: nothing of the entry moves,
// and its message names that editor.
TEST_F(SaveInFlight, AMoveWhoseMarkWasStillOnItsWayWhenAnotherMachineNamedTheEntryStandsBack)
{
	class FOtherNamesMeanwhile : public FFaultInjectingPlatformFile
	{
	public:
		FOtherNamesMeanwhile(const FString& InOwn, const FString& InOther, const FString& InText, const FString& InFolder)
			: Own(InOwn), Other(InOther), Text(InText), Folder(InFolder)
		{
		}

		// The move's time is taken, its mark not yet written: the other editor names the entry with its time now.
		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			if (!bNamed && FPaths::IsSamePath(Filename, Own))
			{
				bNamed = true;
				FOxtarraTestEnvironment::WriteText(Other, FString::Printf(TEXT("%sclaimed=%s\n%s"), OtherEditorsMarkHead, *FDateTime::UtcNow().ToIso8601(), *Text));
			}
			return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
		}

		// The other editor's save goes on: moved away under it, its folder is made again by its record's write.
		bool MoveFile(const TCHAR* To, const TCHAR* From) override
		{
			const bool bMoved = FFaultInjectingPlatformFile::MoveFile(To, From);
			if (bMoved && FPaths::IsSamePath(From, Folder))
			{
				bFolderMoved = true;
				FOxtarraTestEnvironment::WriteText(FPaths::Combine(Folder, TEXT("entry.json")), Record);
			}
			return bMoved;
		}

		const FString Own;
		const FString Other;
		const FString Text;
		const FString Folder;
		FString Record;
		bool bNamed = false;
		bool bFolderMoved = false;
	};
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Folder = Crate->EntryFolder;
	const FString Relative = Folder.RightChop(LibraryDir.Len() + 1);
	const FString Own = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(FZellvaneLibraryLock::LibraryKey(LibraryDir)), FZellvaneProcessMark::Current().ToName());
	// Named so that it sorts before this editor's mark: were the two times equal (both taken within one millisecond),
	// the names would put the other editor's claim first, as a time one millisecond earlier would.
	const FString Other = FPaths::Combine(BusyFolderOf(LibraryDir), TEXT("!otherbox-4242"));
	const FString ListingBefore = Listing(Folder);
	bool bMoved = true;
	FLogCapture Log;
	{
		FOtherNamesMeanwhile Layer(Own, Other, FString::Printf(TEXT("saving=%s %s\nitems=1\n"), *Crate->Id, *Relative), Folder);
		Layer.Record = ReadText(FPaths::Combine(Folder, TEXT("entry.json")));
		bMoved = Manager.MoveEntryToCategory(*Crate, TEXT("Moved"));
		EXPECT_TRUE(Layer.bNamed);
		EXPECT_FALSE(Layer.bFolderMoved) << "the folder that save writes into is never moved";
	}
	EXPECT_FALSE(bMoved);
	EXPECT_TRUE(Log.Contains(TEXT("Another editor is saving into this entry's folder (process 4242 on otherbox, saving ") + Relative))
		<< "the refusal names the other editor";
	EXPECT_EQ(Listing(Folder), ListingBefore) << "the entry is where it was, whole";
	EXPECT_EQ(FoldersWithRecordOf(LibraryDir, Crate->Id), 1);
	EXPECT_FALSE(FPaths::DirectoryExists(FPaths::Combine(LibraryDir, TEXT("Assets"), TEXT("Moved")))) << "no trace of the move";
	EXPECT_EQ(BusyMarks(LibraryDir), TArray<FString>{Other}) << "this editor's mark is gone";
	IFileManager::Get().Delete(*Other);
}

// This machine slept for eleven minutes while its update of SM_Crate copied; another machine (张三) found the save's
// mark not refreshed for that long and removed it, as it may. On waking the save stops before the next file it would
// write (it once wrote its record, into a folder the other machine was by then free to move) and puts the entry back
// as it was: nothing of it is lost, the library keeps one folder for it, and the user is told why.
TEST_F(SaveInFlight, ASaveWhoseMarkAnotherMachineBrokeStopsBeforeItsNextFile)
{
	FPlatformProcessTestHooks::SetComputerName(TEXT("李四"));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Id = Crate->Id;
	const FString Record = FPaths::Combine(Crate->EntryFolder, TEXT("entry.json"));
	const TArray<uint8> RecordBefore = ReadBytes(Record);
	TMap<FString, TArray<uint8>> FilesBefore;
	for (const FZellvaneFileRecord& File : Crate->Files)
	{
		FilesBefore.Add(File.FileNameInEntry, ReadBytes(FPaths::Combine(Crate->EntryFolder, File.FileNameInEntry)));
	}
	StartHeldUpdate();
	const TArray<FString> Marks = BusyMarks(LibraryDir);
	ASSERT_EQ(Marks.Num(), 1);
	IFileManager::Get().SetTimeStamp(*Marks[0], IFileManager::Get().GetTimeStamp(*Marks[0]) - FTimespan::FromMinutes(11.0));
	FPlatformProcessTestHooks::SetComputerName(TEXT("张三"));
	FLogCapture Log;
	FZellvaneLibraryLock::SettleLeftovers(LibraryDir);
	EXPECT_FALSE(FPaths::FileExists(Marks[0])) << "the other machine removed the mark";
	FPlatformProcessTestHooks::SetComputerName(TEXT("李四"));

	WakeAndFinish();
	EXPECT_EQ(Created, 0);
	const FString Stopped = TEXT("Saving stopped before it wrote the rest of its files: the mark of this editor's saves (") + Marks[0]
		+ TEXT(") is no longer this editor's: another editor took it for left behind and broke it");
	EXPECT_TRUE(Log.Contains(TEXT("[lock] ") + Stopped));
	EXPECT_TRUE(HasWarning(Stopped + TEXT(" (this machine may have been asleep, or this editor held up, for more than 10 minutes). The library keeps its entries as they were.")));
	EXPECT_EQ(ReadBytes(Record), RecordBefore);
	for (const TPair<FString, TArray<uint8>>& File : FilesBefore)
	{
		EXPECT_EQ(ReadBytes(FPaths::Combine(Crate->EntryFolder, File.Key)), File.Value) << TCHAR_TO_UTF8(*File.Key);
	}
	EXPECT_EQ(FoldersWithRecordOf(LibraryDir, Id), 1);
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Id);
	ASSERT_TRUE(Listed.IsValid());
	EXPECT_EQ(Listed->Tags, (TArray<FString>{TEXT("crate"), TEXT("old")}));
	EXPECT_TRUE(BusyMarks(LibraryDir).IsEmpty());
	FPlatformProcessTestHooks::SetComputerName(FString());
}

// This machine (李四) slept past the stale limit while its update of SM_Crate was in the backup of the first file it
// replaces, and another machine's start settled the update: it put the entry back and removed the backup and the
// marks. The save, woken, writes nothing more into the entry (it once copied the rest of its files over those put
// back, under the old record), removes the backup its held copy made again, and says that it stopped.
TEST_F(SaveInFlight, AWokenUpdateWritesNothingMoreIntoAnEntryAnotherMachineSettled)
{
	FPlatformProcessTestHooks::SetComputerName(TEXT("李四"));
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Folder = Crate->EntryFolder;
	TMap<FString, TArray<uint8>> Before;
	for (const FString& File : FilesBelow(Folder))
	{
		Before.Add(File, ReadBytes(FPaths::Combine(Folder, File)));
	}
	StartHeldUpdate();
	SleepWhileAnotherMachineSettles();
	const FString Backups = FPaths::Combine(LibraryDir, TEXT("_save_backups"));
	ASSERT_TRUE(FilesBelow(Backups).IsEmpty()) << "the other machine settled the update";

	WakeAndFinish();
	EXPECT_EQ(Created, 0);
	TArray<FString> Names;
	Before.GetKeys(Names);
	Names.Sort();
	EXPECT_EQ(Listing(Folder), FString::Join(Names, TEXT(", ")));
	for (const TPair<FString, TArray<uint8>>& File : Before)
	{
		EXPECT_EQ(ReadBytes(FPaths::Combine(Folder, File.Key)), File.Value) << TCHAR_TO_UTF8(*File.Key);
	}
	EXPECT_EQ(Listing(Backups), TEXT("")) << "the backup the held copy made again is gone";
	EXPECT_TRUE(BusyMarks(LibraryDir).IsEmpty());
	EXPECT_TRUE(HasWarning(TEXT("Saving stopped before it wrote the rest of its files: the mark of this editor's saves (")));
	const FZellvaneEntryPtr Listed = FZellvaneManager::Get().FindEntryById(Crate->Id);
	ASSERT_TRUE(Listed.IsValid());
	EXPECT_EQ(Listed->Tags, (TArray<FString>{TEXT("crate"), TEXT("old")}));
	FPlatformProcessTestHooks::SetComputerName(FString());
}

// The same sleep during a new entry's save, held in the copy of its first file: the other machine removed the new
// folder, and the save, woken, makes it no more (it once made it again for its files below it, which left a folder of
// files without a record that nothing lists or reports).
TEST_F(SaveInFlight, AWokenNewEntrySaveLeavesNoFolderWithoutARecord)
{
	FPlatformProcessTestHooks::SetComputerName(TEXT("李四"));
	MakeMeshWithMaterial(TEXT("SM_Lamp"));
	Scan();
	StartHeldSave({Asset(TEXT("/Game/Props/SM_Lamp"))});
	const FString Assets = FPaths::Combine(LibraryDir, TEXT("Assets"));
	ASSERT_FALSE(FilesBelow(Assets).IsEmpty()) << "the new folder is marked";
	SleepWhileAnotherMachineSettles();
	ASSERT_EQ(Listing(Assets), TEXT("")) << "the other machine removed the new folder";

	WakeAndFinish();
	EXPECT_EQ(Created, 0);
	EXPECT_EQ(Listing(Assets), TEXT(""));
	EXPECT_EQ(Listing(FPaths::Combine(LibraryDir, TEXT("Thumbnails"))), TEXT(""));
	EXPECT_TRUE(HasWarning(TEXT("Saving stopped before it wrote the rest of its files: the mark of this editor's saves (")));
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty());
	FPlatformProcessTestHooks::SetComputerName(FString());
}

// This editor's favourite and another editor's notes, made on SM_Crate while the save that updates it waits for the
// picture of the entry after it (a mesh still being built), are in the record it writes: edits join a record right
// before it is written (they once joined it before the pictures, and an edit made during them was written over).
TEST_F(SaveInFlight, EditsMadeWhileTheSaveMakesItsPicturesAreKeptInTheRecord)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	MakeMeshWithMaterial(TEXT("SM_Slow"));
	Scan();
	UStaticMesh* const Slow = LoadObject<UStaticMesh>(nullptr, *ObjectPath(TEXT("/Game/Props/SM_Slow")));
	ASSERT_NE(Slow, nullptr);
	UE::StandIn::Testing::StartCompiling(Slow, 0.0f);
	const FString Record = FPaths::Combine(Crate->EntryFolder, TEXT("entry.json"));
	bool bEdited = false;
	FZellvaneManagerTestAccess::SetMeshBuildPollSleep([&](float) {
		if (!bEdited)
		{
			bEdited = true;
			EXPECT_TRUE(Manager.ToggleFavorite(*Crate));
			FZellvaneEntry Theirs;
			ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, Theirs));
			Theirs.Description = TEXT("their notes");
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Theirs, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		}
		UE::StandIn::Testing::FinishCompiling(Slow);
	});
	FZellvaneSaveOptions Options = QuietOptions();
	Options.bGenerateThumbnail = true;
	TArray<FZellvaneEntryPtr> Saved;
	const int32 Count = Save({Asset(TEXT("/Game/Props/SM_Crate")), Asset(TEXT("/Game/Props/SM_Slow"))}, Saved, Options);
	FZellvaneManagerTestAccess::SetMeshBuildPollSleep(nullptr);
	EXPECT_EQ(Count, 2);
	ASSERT_TRUE(bEdited) << "the save waited for the mesh's build";
	FZellvaneEntry OnDisk;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, OnDisk));
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Crate->Id);
	ASSERT_TRUE(Listed.IsValid());
	for (const FZellvaneEntry* Entry : {&OnDisk, Listed.Get()})
	{
		EXPECT_EQ(Entry->Description, TEXT("their notes"));
		EXPECT_TRUE(Entry->bFavorite);
		EXPECT_EQ(Entry->Tags, (TArray<FString>{TEXT("crate"), TEXT("old")}));
	}
}

// A pack of SM_Crate right after its update began once zipped the old mesh with the new material, and a second save
// of it went ahead beside the first, file by file. While the first copies, both are refused, naming that save, and
// neither writes anything; the first ends with its own files and record, and the pack then works.
TEST_F(SaveInFlight, APackOrASecondSaveOfAnEntryThisEditorIsSavingIsRefusedNamingThatSave)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Folder = Crate->EntryFolder;
	StartHeldUpdate();
	const FString Saving = FString::Printf(TEXT("This editor is still saving \"SM_Crate\" into the library (%s): try again when that save has finished."), *Folder);
	const FString Zip = FPaths::Combine(RootDir, TEXT("SM_Crate.zip"));
	FString Error;
	EXPECT_FALSE(Manager.ExportEntryToZip(*Crate, Zip, Error));
	EXPECT_EQ(Error, TEXT("\"SM_Crate\" was not packed: ") + Saving);
	EXPECT_FALSE(FPaths::FileExists(Zip));
	const FString Backups = FPaths::Combine(LibraryDir, TEXT("_save_backups"));
	const FString BackupsBefore = Listing(Backups);

	TArray<FZellvaneEntryPtr> Second;
	EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Second), 0);
	EXPECT_TRUE(HasWarning(TEXT("\"SM_Crate\" was not saved: ") + Saving));
	EXPECT_EQ(Listing(Backups), BackupsBefore) << "the second save marked nothing";

	FinishHeldUpdate();
	EXPECT_EQ(Listing(Backups), TEXT(""));
	EXPECT_TRUE(BusyMarks(LibraryDir).IsEmpty());
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Crate->Id);
	ASSERT_TRUE(Listed.IsValid());
	for (const FZellvaneFileRecord& File : Listed->Files)
	{
		EXPECT_EQ(ReadBytes(FPaths::Combine(Folder, File.FileNameInEntry)), ReadBytes(ContentFile(File.PackageName))) << TCHAR_TO_UTF8(*File.FileNameInEntry);
	}
	EXPECT_TRUE(Manager.ExportEntryToZip(*Listed, Zip, Error)) << TCHAR_TO_UTF8(*Error);
}

// Another editor's save whose mark names SM_Crate: a save of SM_Crate here is refused with a message naming that
// editor and its save, and leaves the entry's files and record as they are; SM_Lamp, saved with it, is saved. One
// whose mark names its entries only after this save planned (the two began together) is met by the look this save
// takes once its own mark names its entries, before it copies anything. A save still planning, whose mark names no
// entries yet, holds nothing off.
TEST_F(SaveInFlight, ASaveOfAnEntryAnotherEditorIsSavingIsRefusedNamingThatEditor)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Record = FPaths::Combine(Crate->EntryFolder, TEXT("entry.json"));
	const FString Mark = OtherEditorsMark(LibraryDir);
	const FString Head = OtherEditorsMarkHead;
	const FString Relative = Crate->EntryFolder.RightChop(LibraryDir.Len() + 1);
	const FString Named = Head + FString::Printf(TEXT("saving=%s %s\nitems=1\n"), *Crate->Id, *Relative);
	const FString Refusal = TEXT("\"SM_Crate\" was not saved: Another editor is saving into this entry's folder (process 4242 on otherbox, saving ") + Relative
		+ TEXT(", since 2026-01-02T03:04:05Z). The entry is left as it is until that save has finished: try again in a moment.");
	struct FCase
	{
		const char* What;
		FString Text;
		// Written instead while the save's preview is shown, after its plan looked.
		FString TextOnceAsked;
		int32 Created;
		FString Warning;
	};
	const FCase Cases[] = {
		{"a mark naming SM_Crate", Named, FString(), 1, Refusal},
		// That editor's next save is still planning: its mark names what it knows so far, uncounted.
		{"a mark naming SM_Crate among saves not all named yet", Head + FString::Printf(TEXT("saving=%s %s\n"), *Crate->Id, *Relative), FString(), 1, Refusal},
		{"a mark naming SM_Crate once this save planned", Head, Named, 0, TEXT("Saving stopped before it copied its files: ") + Refusal},
		// Both named SM_Crate before either looked, and each sees the other: the one that named it first goes on (that
		// editor then stops when it looks), and the later one is refused naming it. Both were once refused.
		{"a mark that named SM_Crate after this save did", Head,
			Head + FString::Printf(TEXT("claimed=2999-01-01T00:00:00.000Z\nsaving=%s %s\nitems=1\n"), *Crate->Id, *Relative), 2, FString()},
		{"a mark that named SM_Crate before this save did", Head,
			Head + FString::Printf(TEXT("claimed=2001-01-01T00:00:00.000Z\nsaving=%s %s\nitems=1\n"), *Crate->Id, *Relative), 0,
			TEXT("Saving stopped before it copied its files: ") + Refusal},
		{"a mark naming no entries yet", Head, FString(), 2, FString()},
	};
	for (const FCase& Case : Cases)
	{
		WriteText(Mark, Case.Text);
		const TArray<uint8> RecordBefore = ReadBytes(Record);
		FZellvaneSaveOptions Options = QuietOptions();
		Options.bSkipSavePreview = Case.TextOnceAsked.IsEmpty();
		FMessageDialogTestHooks::Reset();
		FMessageDialogTestHooks::SetPresenter([&](EAppMsgType::Type, const FText&, const FText&) {
			WriteText(Mark, Case.TextOnceAsked);
			return EAppReturnType::Yes;
		});
		TArray<FZellvaneEntryPtr> Saved;
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate")), Asset(TEXT("/Game/Props/SM_Lamp"))}, Saved, Options), Case.Created) << Case.What;
		FMessageDialogTestHooks::SetPresenter(nullptr);
		if (Case.Warning.IsEmpty())
		{
			continue;
		}
		EXPECT_TRUE(HasWarning(Case.Warning)) << Case.What << ": " << TCHAR_TO_UTF8(*FString::Join(Manager.GetLastWarnings(), TEXT("\n")));
		EXPECT_EQ(ReadBytes(Record), RecordBefore) << Case.What;
		EXPECT_EQ(Listing(FPaths::Combine(LibraryDir, TEXT("_save_backups"))), TEXT("")) << Case.What;
		EXPECT_FALSE(ZellvaneWorkMarker::FindMarkers(Crate->EntryFolder).ContainsByPredicate(
			[](const ZellvaneWorkMarker::FMarker& Marker) { return ZellvaneWorkMarker::IsThisProcess(Marker); }))
			<< Case.What;
	}
	IFileManager::Get().Delete(*Mark);
}

// The other way round: this editor's save of SM_Crate took its time and is still writing the names into its mark when
// another machine names SM_Crate, looks, sees nothing and goes on. The save then sees that claim's later time; it
// must not take it to be the one that stops, and stops itself before it copies anything.
TEST_F(SaveInFlight, ASaveWhoseNamesWereStillOnTheirWayWhenAnotherMachineNamedTheEntryStops)
{
	class FOtherNamesMeanwhile : public FFaultInjectingPlatformFile
	{
	public:
		FOtherNamesMeanwhile(const FString& InOwn, const FString& InOther, const FString& InText) : Own(InOwn), Other(InOther), Text(InText) {}

		// The save names its entries by a rewrite in place (the mark's first writing makes it anew, unnamed).
		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			if (bAppend && !bNamed && FPaths::IsSamePath(Filename, Own))
			{
				bNamed = true;
				FOxtarraTestEnvironment::WriteText(Other, FString::Printf(TEXT("%sclaimed=%s\n%s"), OtherEditorsMarkHead, *FDateTime::UtcNow().ToIso8601(), *Text));
			}
			return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
		}

		const FString Own;
		const FString Other;
		const FString Text;
		bool bNamed = false;
	};
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Record = FPaths::Combine(Crate->EntryFolder, TEXT("entry.json"));
	const FString Relative = Crate->EntryFolder.RightChop(LibraryDir.Len() + 1);
	const FString Own = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(FZellvaneLibraryLock::LibraryKey(LibraryDir)), FZellvaneProcessMark::Current().ToName());
	// Sorts before this editor's mark: were the two times equal, the names would put the other editor's claim first.
	const FString Other = FPaths::Combine(BusyFolderOf(LibraryDir), TEXT("!otherbox-4242"));
	const TArray<uint8> RecordBefore = ReadBytes(Record);
	const FString FolderBefore = Listing(Crate->EntryFolder);
	int32 Saved = -1;
	{
		FOtherNamesMeanwhile Layer(Own, Other, FString::Printf(TEXT("saving=%s %s\nitems=1\n"), *Crate->Id, *Relative));
		TArray<FZellvaneEntryPtr> Entries;
		Saved = Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Entries);
		EXPECT_TRUE(Layer.bNamed);
	}
	EXPECT_EQ(Saved, 0);
	EXPECT_TRUE(HasWarning(TEXT("Saving stopped before it copied its files: \"SM_Crate\" was not saved: Another editor is saving into this entry's folder ")
		TEXT("(process 4242 on otherbox, saving ") + Relative))
		<< TCHAR_TO_UTF8(*FString::Join(FZellvaneManager::Get().GetLastWarnings(), TEXT("\n")));
	EXPECT_EQ(ReadBytes(Record), RecordBefore);
	EXPECT_EQ(Listing(Crate->EntryFolder), FolderBefore);
	EXPECT_EQ(Listing(FPaths::Combine(LibraryDir, TEXT("_save_backups"))), TEXT(""));
	EXPECT_EQ(BusyMarks(LibraryDir), TArray<FString>{Other}) << "this editor's mark is gone";
	IFileManager::Get().Delete(*Other);
}

// Another machine moved SM_Crate while this save planned its update: that move claimed the entry first, looked, went
// on and had ended (its mark gone) by the time this save named the entry and looked, so the look finds no other work.
// The save stops before it copies anything: it once copied its files and wrote its record into the folder the entry
// had left, which put the entry in two folders. The marker it had put in the entry's folder, which went with it, is
// taken out where the other editor's note says the entry now is.
TEST_F(SaveInFlight, ASaveWhoseEntryAnotherMachineMovedBeforeItLookedStopsAndMakesNoFolderAgain)
{
	class FMovedBeforeTheLook : public FFaultInjectingPlatformFile
	{
	public:
		FMovedBeforeTheLook(const FString& InOwn, const FString& InFolder, const FString& InMovedTo, const FString& InNotes, const FString& InNote)
			: Own(InOwn), Folder(InFolder), MovedTo(InMovedTo), Notes(InNotes), Note(InNote)
		{
		}

		// The save names its entries by a rewrite in place of its mark: the move has ended just before.
		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			if (bAppend && !bMoved && FPaths::IsSamePath(Filename, Own))
			{
				bMoved = true;
				IFileManager::Get().MakeDirectory(*FPaths::GetPath(MovedTo), true);
				bMoved = IFileManager::Get().Move(*MovedTo, *Folder);
				FOxtarraTestEnvironment::WriteText(Notes, Note);
			}
			return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
		}

		const FString Own;
		const FString Folder;
		const FString MovedTo;
		const FString Notes;
		const FString Note;
		bool bMoved = false;
	};
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Folder = Crate->EntryFolder;
	const FString MovedTo = FPaths::Combine(LibraryDir, TEXT("Assets"), TEXT("Moved"), FPaths::GetCleanFilename(Folder));
	const FString Own = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(FZellvaneLibraryLock::LibraryKey(LibraryDir)), FZellvaneProcessMark::Current().ToName());
	const FString Notes = FPaths::Combine(ZellvaneChangeNotes::FolderOf(LibraryDir), TEXT("changes.oxtarra@otherbox@4242@1.log"));
	const FString Note = FString::Printf(TEXT("e\t%s\t%s\n"), *Crate->Id, *FPaths::Combine(MovedTo.RightChop(LibraryDir.Len() + 1), TEXT("entry.json")));
	const TArray<uint8> RecordBefore = ReadBytes(FPaths::Combine(Folder, TEXT("entry.json")));
	const FString ListingBefore = Listing(Folder);
	int32 Saved = -1;
	{
		FMovedBeforeTheLook Layer(Own, Folder, MovedTo, Notes, Note);
		TArray<FZellvaneEntryPtr> Entries;
		Saved = Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Entries);
		ASSERT_TRUE(Layer.bMoved);
	}
	EXPECT_EQ(Saved, 0);
	EXPECT_TRUE(HasWarning(TEXT("Saving stopped before it copied its files: \"SM_Crate\" was not saved: the entry is no longer at ") + Folder
		+ TEXT(": another editor moved, renamed or deleted it meanwhile.")))
		<< TCHAR_TO_UTF8(*FString::Join(FZellvaneManager::Get().GetLastWarnings(), TEXT("\n")));
	EXPECT_FALSE(FPaths::DirectoryExists(Folder)) << "the folder the entry left is not made again";
	EXPECT_EQ(FoldersWithRecordOf(LibraryDir, Crate->Id), 1);
	EXPECT_EQ(ReadBytes(FPaths::Combine(MovedTo, TEXT("entry.json"))), RecordBefore);
	EXPECT_EQ(Listing(MovedTo), ListingBefore) << "the moved entry is whole, and holds no marker of this save";
	EXPECT_EQ(Listing(FPaths::Combine(LibraryDir, TEXT("_save_backups"))), TEXT(""));
	EXPECT_TRUE(BusyMarks(LibraryDir).IsEmpty());
}

// Another editor's claim of SM_Crate is between its two writes when this save looks: its mark names SM_Crate with no
// time yet. The save looks again a little later rather than take it for the earlier at once (both were once refused,
// though one of them could have gone on): once that time comes and is later than this save's, the save goes on; a
// claim whose time never comes counts as the earlier, and the save stops naming it.
TEST_F(SaveInFlight, AClaimBetweenItsTwoWritesIsLookedAtAgainForItsTime)
{
	class FTimeComesOnASecondLook : public FFaultInjectingPlatformFile
	{
	public:
		FTimeComesOnASecondLook(const FString& InOther, const FString& InTimed) : Other(InOther), Timed(InTimed) {}

		IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite) override
		{
			if (FPaths::IsSamePath(Filename, Other) && ++Reads == 2 && !Timed.IsEmpty())
			{
				FOxtarraTestEnvironment::WriteText(Other, Timed);
			}
			return FFaultInjectingPlatformFile::OpenRead(Filename, bAllowWrite);
		}

		const FString Other;
		const FString Timed;
		int32 Reads = 0;
	};
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Relative = Crate->EntryFolder.RightChop(LibraryDir.Len() + 1);
	const FString Other = OtherEditorsMark(LibraryDir);
	const FString Names = FString::Printf(TEXT("saving=%s %s\nitems=1\n"), *Crate->Id, *Relative);
	const FString Pending = FString(OtherEditorsMarkHead) + TEXT("claimed=\n") + Names;
	struct FCase
	{
		const char* What;
		FString Timed;
		int32 Created;
	};
	const FCase Cases[] = {
		{"its time comes, later than this save's", FString(OtherEditorsMarkHead) + TEXT("claimed=2999-01-01T00:00:00.000Z\n") + Names, 1},
		{"its time never comes", FString(), 0},
	};
	for (const FCase& Case : Cases)
	{
		IFileManager::Get().Delete(*Other);
		int32 Saved = -1;
		int32 Reads = 0;
		{
			FTimeComesOnASecondLook Layer(Other, Case.Timed);
			// That claim comes once this save has planned (its plan refuses an entry a mark names, whatever its time).
			FZellvaneSaveOptions Options = QuietOptions();
			Options.bSkipSavePreview = false;
			FMessageDialogTestHooks::Reset();
			FMessageDialogTestHooks::SetPresenter([&Other, &Pending](EAppMsgType::Type, const FText&, const FText&) {
				WriteText(Other, Pending);
				return EAppReturnType::Yes;
			});
			TArray<FZellvaneEntryPtr> Entries;
			Saved = Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Entries, Options);
			FMessageDialogTestHooks::SetPresenter(nullptr);
			Reads = Layer.Reads;
		}
		EXPECT_EQ(Saved, Case.Created) << Case.What << ": " << TCHAR_TO_UTF8(*FString::Join(FZellvaneManager::Get().GetLastWarnings(), TEXT("\n")));
		EXPECT_GE(Reads, 2) << Case.What << ": the other mark was looked at again";
		if (Case.Created == 0)
		{
			EXPECT_TRUE(HasWarning(TEXT("Saving stopped before it copied its files: \"SM_Crate\" was not saved: Another editor is saving into this entry's folder ")
				TEXT("(process 4242 on otherbox, saving ") + Relative))
				<< Case.What;
		}
	}
	IFileManager::Get().Delete(*Other);
}

// The mark of this editor's saves cannot be written again to name the entries a save writes into (a full disk, a
// share that drops the write): other editors would not know to leave SM_Crate alone, and their saves, which count
// only the entries a mark names, would go on beside this one. The save stops before it copies anything and says why;
// the entry, its record and the library's backups stay as they were, and no mark is left behind. It once went on
// unseen and said it saved. Both ways of saving: the one the editor waits for and the one that copies in the
// background.
TEST_F(SaveInFlight, ASaveWhoseMarkCannotNameItsEntriesStopsBeforeItCopies)
{
	class FMarkNotRewritten : public FFaultInjectingPlatformFile
	{
	public:
		explicit FMarkNotRewritten(const FString& InMark) : Mark(InMark) {}

		// A rewrite in place opens the file to append to it; the mark's first writing makes it anew and goes through.
		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			if (bAppend && FPaths::IsSamePath(Filename, Mark))
			{
				++Refused;
				return nullptr;
			}
			return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
		}

		const FString Mark;
		int32 Refused = 0;
	};
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Record = FPaths::Combine(Crate->EntryFolder, TEXT("entry.json"));
	const FString Mark = FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(FZellvaneLibraryLock::LibraryKey(LibraryDir)), FZellvaneProcessMark::Current().ToName());
	const FString Stop = TEXT("Saving stopped before it copied its files: the mark of this editor's work in the library (") + Mark
		+ TEXT(") could not be written again to name the entries it writes into, so other editors would not know to leave them alone. Try again in a moment.");
	const TArray<uint8> RecordBefore = ReadBytes(Record);
	const FString FolderBefore = Listing(Crate->EntryFolder);
	for (const bool bInBackground : {false, true})
	{
		const char* What = bInBackground ? "in the background" : "waited for";
		int32 Saved = -1;
		{
			FMarkNotRewritten Layer(Mark);
			if (bInBackground)
			{
				FZellvaneManager::Get().SaveAssetsToLibraryAsync({Asset(TEXT("/Game/Props/SM_Crate"))}, QuietOptions(), [&Saved](int32 Count, bool) { Saved = Count; });
				EXPECT_TRUE(FTestFrames::PumpUntil([&Saved]() { return Saved >= 0; }, FTestFrames::GenerousWaitSeconds, 0.001)) << What;
			}
			else
			{
				TArray<FZellvaneEntryPtr> Entries;
				Saved = Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Entries);
			}
			EXPECT_GT(Layer.Refused, 0) << What;
		}
		EXPECT_EQ(Saved, 0) << What;
		EXPECT_TRUE(HasWarning(Stop)) << What << ": " << TCHAR_TO_UTF8(*FString::Join(FZellvaneManager::Get().GetLastWarnings(), TEXT("\n")));
		EXPECT_EQ(ReadBytes(Record), RecordBefore) << What;
		EXPECT_EQ(Listing(Crate->EntryFolder), FolderBefore) << What;
		EXPECT_EQ(Listing(FPaths::Combine(LibraryDir, TEXT("_save_backups"))), TEXT("")) << What;
		EXPECT_FALSE(FPaths::FileExists(Mark)) << What;
	}
	TArray<FZellvaneEntryPtr> Entries;
	EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Entries), 1) << "once the mark can be written";
}

namespace
{
	// Runs Action once, right after the first rename onto an "entry.json" below Below: the record a save writes is in
	// place, and the save has not looked at its mark since.
	class FAfterRecordRename : public FFaultInjectingPlatformFile
	{
	public:
		FAfterRecordRename(const FString& InBelow, TFunction<void()> InAction) : Below(InBelow), Action(MoveTemp(InAction)) {}

		bool MoveFile(const TCHAR* To, const TCHAR* From) override { return After(FFaultInjectingPlatformFile::MoveFile(To, From), To); }
		bool ReplaceFile(const TCHAR* To, const TCHAR* From) override { return After(FFaultInjectingPlatformFile::ReplaceFile(To, From), To); }

	private:
		bool After(bool bMoved, const TCHAR* To)
		{
			const FString Target(To);
			if (bMoved && Action && Target.StartsWith(Below) && FPaths::GetCleanFilename(Target) == TEXT("entry.json"))
			{
				const TFunction<void()> Run = MoveTemp(Action);
				Action = nullptr;
				Run();
			}
			return bMoved;
		}

		FString Below;
		TFunction<void()> Action;
	};
}

namespace
{
	// Another editor breaks the marks of this editor's saves as the first picture is written while one is under way:
	// the save has looked at its mark for the last time before its records.
	class FMarkBrokenAtSavedPicture : public FFaultInjectingPlatformFile
	{
	public:
		explicit FMarkBrokenAtSavedPicture(const FString& InLibrary) : Library(InLibrary) {}

		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			IFileHandle* Handle = FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
			if (Handle && !bBroken && FString(Filename).Contains(TEXT(".png")))
			{
				const TArray<FString> Marks = BusyMarks(Library);
				bBroken = !Marks.IsEmpty();
				for (const FString& Mark : Marks)
				{
					IFileManager::Get().Delete(*Mark);
				}
			}
			return Handle;
		}

		const FString Library;
		std::atomic<bool> bBroken{false};
	};
}

// A save held after its pictures (this machine asleep there) while another editor broke its mark stops before its
// records and says "Nothing was saved": it never said beforehand that it stored the asset (it once logged "Asset
// stored" as it listed the entry, before its last look at its mark and its record). A save that writes its record says it once the record is in place.
TEST_F(SaveInFlight, AStoppedSaveNeverSaysItStoredTheAsset)
{
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	{
		FMarkBrokenAtSavedPicture Layer(LibraryDir);
		FLogCapture Log;
		TArray<FZellvaneEntryPtr> Saved;
		EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Saved), 0);
		EXPECT_TRUE(Layer.bBroken.load());
		EXPECT_TRUE(Log.Contains(TEXT("Saving stopped before its records were written")));
		EXPECT_TRUE(Log.Contains(TEXT("Nothing was saved to the library: ")));
		EXPECT_FALSE(Log.Contains(TEXT("Asset stored")));
	}
	FLogCapture Log;
	TArray<FZellvaneEntryPtr> Saved;
	EXPECT_EQ(Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Saved), 1);
	const TArray<FCapturedLogLine> Lines = Log.GetLines();
	const int32 Stored = Lines.IndexOfByPredicate([](const FCapturedLogLine& Line) { return Line.Message.StartsWith(TEXT("Asset stored: SM_Crate (")); });
	const int32 Written = Lines.IndexOfByPredicate([](const FCapturedLogLine& Line) { return Line.Message.StartsWith(TEXT("[perf] save-finalize entry.json: 1 write(s)")); });
	ASSERT_GE(Stored, 0);
	EXPECT_FALSE(Log.Contains(TEXT("Nothing was saved")));
	EXPECT_LT(Stored, Written) << "said as its record went in, before the finalize's summary";
}

// The save's mark is found lost right after the record of its update of SM_Crate is in place (another editor took it
// meanwhile). The stop puts back the record the update wrote over, byte for byte (it once deleted the entry's only
// record when the update kept no backup, and the entry was gone with its tags): for an update whose replaced files
// that editor put back as they were, and for one that replaces no file (the entry's package files were gone, and
// saving the asset again mends it). A note that editor wrote into the record after putting the files back stays.
TEST_F(SaveInFlight, AStopRightAfterAnUpdatesRecordPutsBackTheRecordItWroteOverUnlessChangedSince)
{
	struct FCase
	{
		const char* What;
		bool bFilesGone;
		bool bTheirNote;
	};
	const FCase Cases[] = {
		{"an update whose replaced files another editor put back", false, false},
		{"the same, and a note that editor wrote afterwards", false, true},
		{"an update that keeps no backup", true, false},
	};
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Folder = Crate->EntryFolder;
	const FString Record = FPaths::Combine(Folder, TEXT("entry.json"));
	for (const FCase& Case : Cases)
	{
		if (Case.bFilesGone)
		{
			for (const FZellvaneFileRecord& File : Manager.FindEntryById(Crate->Id)->Files)
			{
				ASSERT_TRUE(IFileManager::Get().Delete(*FPaths::Combine(Folder, File.FileNameInEntry)));
			}
		}
		const TArray<uint8> RecordBefore = ReadBytes(Record);
		TMap<FString, TArray<uint8>> FilesBefore;
		for (const FString& File : FilesBelow(Folder))
		{
			FilesBefore.Add(File, ReadBytes(FPaths::Combine(Folder, File)));
		}
		TArray<uint8> Theirs;
		int32 Created = -1;
		{
			FAfterRecordRename Layer(FPaths::Combine(LibraryDir, TEXT("Assets")), [&]() {
				for (const FString& Mark : BusyMarks(LibraryDir))
				{
					IFileManager::Get().Delete(*Mark);
				}
				if (Case.bFilesGone)
				{
					return;
				}
				for (const TPair<FString, TArray<uint8>>& File : FilesBefore)
				{
					if (File.Key != TEXT("entry.json"))
					{
						FFileHelper::SaveArrayToFile(File.Value, *FPaths::Combine(Folder, File.Key));
					}
				}
				if (Case.bTheirNote)
				{
					FZellvaneEntry Noted;
					ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, Noted));
					Noted.Description = TEXT("their note");
					FString Error;
					FDateTime Time;
					int64 Size = 0;
					ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Noted, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
					Theirs = ReadBytes(Record);
				}
			});
			TArray<FZellvaneEntryPtr> Saved;
			Created = Save({Asset(TEXT("/Game/Props/SM_Crate"))}, Saved);
		}
		EXPECT_EQ(Created, 0) << Case.What;
		EXPECT_TRUE(HasWarning(TEXT("Saving stopped before its records were written: the mark of this editor's saves ("))) << Case.What;
		EXPECT_EQ(ReadBytes(Record), Case.bTheirNote ? Theirs : RecordBefore) << Case.What;
		for (const TPair<FString, TArray<uint8>>& File : FilesBefore)
		{
			if (File.Key != TEXT("entry.json"))
			{
				EXPECT_EQ(ReadBytes(FPaths::Combine(Folder, File.Key)), File.Value) << Case.What << ": " << TCHAR_TO_UTF8(*File.Key);
			}
		}
		TArray<FString> Names;
		FilesBefore.GetKeys(Names);
		Names.Sort();
		EXPECT_EQ(Listing(Folder), FString::Join(Names, TEXT(", "))) << Case.What;
		Manager.RefreshLibrary();
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Crate->Id);
		ASSERT_TRUE(Listed.IsValid()) << Case.What;
		EXPECT_EQ(Listed->Tags, (TArray<FString>{TEXT("crate"), TEXT("old")})) << Case.What;
		EXPECT_TRUE(BusyMarks(LibraryDir).IsEmpty()) << Case.What;
	}
}

namespace
{
	// Runs Action once, right before the first opening of a file at a path Matches takes from now on: for reading, or
	// for writing.
	class FBeforeFirstOpen : public FFaultInjectingPlatformFile
	{
	public:
		FBeforeFirstOpen(bool bInWrite, TFunction<bool(const FString&)> InMatches, TFunction<void()> InAction)
			: bWrite(bInWrite), Matches(MoveTemp(InMatches)), Action(MoveTemp(InAction))
		{
		}

		IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) override
		{
			Before(false, Filename);
			return FFaultInjectingPlatformFile::OpenRead(Filename, bAllowWrite);
		}

		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override
		{
			Before(true, Filename);
			return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
		}

		bool HasRun() const { return !Action; }

	private:
		void Before(bool bOpensToWrite, const TCHAR* Filename)
		{
			if (Action && bOpensToWrite == bWrite && Matches(FString(Filename)))
			{
				const TFunction<void()> Run = MoveTemp(Action);
				Action = nullptr;
				Run();
			}
		}

		bool bWrite;
		TFunction<bool(const FString&)> Matches;
		TFunction<void()> Action;
	};
}

// Another editor writes its notes, a tag and the favourite into SM_Crate's record after the update of it took in the
// edits made while it copied, right as it comes to write its own record (the soak saw its note read "" once the save
// was done, and the edit had said it was saved). The record the update writes keeps them, and the update goes
// through: with a backup (the record goes through the backup's mark) and without one (the entry's files were gone).
TEST_F(SaveInFlight, AnotherEditorsEditJustBeforeAnUpdateWritesItsRecordIsKeptInIt)
{
	struct FCase
	{
		const char* What;
		bool bFilesGone;
	};
	const FCase Cases[] = {
		{"an update that replaces the entry's files", false},
		{"an update that keeps no backup", true},
	};
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Record = FPaths::Combine(Crate->EntryFolder, TEXT("entry.json"));
	for (const FCase& Case : Cases)
	{
		if (Case.bFilesGone)
		{
			for (const FZellvaneFileRecord& File : Manager.FindEntryById(Crate->Id)->Files)
			{
				ASSERT_TRUE(IFileManager::Get().Delete(*FPaths::Combine(Crate->EntryFolder, File.FileNameInEntry)));
			}
		}
		const FString Notes = FString::Printf(TEXT("their notes (%s)"), UTF8_TO_TCHAR(Case.What));
		bDone = false;
		StartHeldUpdate();
		TUniquePtr<FBeforeFirstOpen> Edit = MakeUnique<FBeforeFirstOpen>(
			false, [&Record](const FString& Path) { return Path.Equals(Record, ESearchCase::CaseSensitive); }, [&]() {
			FZellvaneEntry Theirs;
			ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, Theirs));
			Theirs.Description = Notes;
			Theirs.Tags.AddUnique(TEXT("theirs"));
			Theirs.bFavorite = true;
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Theirs, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		});
		FinishHeldUpdate();
		EXPECT_TRUE(Edit->HasRun()) << Case.What << ": the update read its record before it wrote it";
		Edit.Reset();
		FZellvaneEntry OnDisk;
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, OnDisk)) << Case.What;
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Crate->Id);
		ASSERT_TRUE(Listed.IsValid()) << Case.What;
		for (const FZellvaneEntry* Entry : {&OnDisk, Listed.Get()})
		{
			EXPECT_EQ(Entry->Description, Notes) << Case.What;
			EXPECT_EQ(Entry->Tags, (TArray<FString>{TEXT("crate"), TEXT("old"), TEXT("theirs")})) << Case.What;
			EXPECT_TRUE(Entry->bFavorite) << Case.What;
		}
		ASSERT_EQ(OnDisk.Files.Num(), Listed->Files.Num()) << Case.What;
		for (const FZellvaneFileRecord& File : OnDisk.Files)
		{
			EXPECT_EQ(ReadBytes(FPaths::Combine(Crate->EntryFolder, File.FileNameInEntry)), ReadBytes(ContentFile(File.PackageName)))
				<< Case.What << ": the update itself went through, " << TCHAR_TO_UTF8(*File.PackageName);
		}
	}
}

// The other way round: this editor's edit of SM_Crate looked at the record, and another editor's update of it puts its
// record (new files, a new version) in place while the edit writes its own. The edit is refused as every edit of a
// record changed since it was read, and the update's record stays: a user's edit and an automatic one alike.
TEST_F(SaveInFlight, AnEditMeetingAnotherEditorsRecordWhileItWritesItsOwnIsRefused)
{
	struct FCase
	{
		const char* What;
		FZellvaneManager::ERecordWrite Kind;
		FString Said;
	};
	const FCase Cases[] = {
		{"the user's edit", FZellvaneManager::ERecordWrite::UserEdit,
			TEXT("\"SM_Crate\": your edit was NOT saved - the entry.json on disk differs from what we loaded (")},
		{"an automatic record write", FZellvaneManager::ERecordWrite::Automatic,
			TEXT("[save-left] \"SM_Crate\": automatic record write left undone - the entry.json on disk differs from what we loaded (")},
	};
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Folder = Crate->EntryFolder;
	const FString Record = FPaths::Combine(Folder, TEXT("entry.json"));
	for (const FCase& Case : Cases)
	{
		Manager.RefreshLibrary();
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Crate->Id);
		ASSERT_TRUE(Listed.IsValid()) << Case.What;
		TArray<uint8> Theirs;
		FBeforeFirstOpen Update(
			true, [&Folder](const FString& Path) { return Path.StartsWith(Folder + TEXT("/")) && Path.EndsWith(TEXT(".tmp")); }, [&]() {
				FZellvaneEntry Updated;
				ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, Updated));
				Updated.EngineVersion = FString::Printf(TEXT("5.4.0-%s"), UTF8_TO_TCHAR(Case.What));
				Updated.ContentSignature = TEXT("their files");
				FString Error;
				FDateTime Time;
				int64 Size = 0;
				ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Updated, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
				Theirs = ReadBytes(Record);
			});
		FLogCapture Log;
		Listed->Description = TEXT("my notes");
		EXPECT_FALSE(Manager.SaveEntryMetadata(*Listed, Case.Kind)) << Case.What;
		ASSERT_FALSE(Theirs.IsEmpty()) << Case.What << ": the other editor's record arrived while the edit wrote its own";
		EXPECT_EQ(ReadBytes(Record), Theirs) << Case.What;
		EXPECT_TRUE(Log.Contains(Case.Said)) << Case.What;
		EXPECT_FALSE(Listing(Folder).Contains(TEXT(".tmp"))) << Case.What << ": " << TCHAR_TO_UTF8(*Listing(Folder));
	}
}

// Another editor's save of SM_Crate is in flight, its mark naming the entry: an edit of SM_Crate here is refused with
// the words a save of it would meet, and the record stays as it is, whether the mark was there when the edit looked or
// came while the edit wrote its record (that save once renamed its record over an edit told it was saved). An
// automatic record write is left undone alike. SM_Lamp is edited as usual, and SM_Crate once the mark is gone; until the
// user's edit of it goes in, the automatic writes leave SM_Crate alone (one once wrote the refused notes into the record
// once the mark had gone, after the user was told they were not saved).
TEST_F(SaveInFlight, AnEditOfAnEntryAnotherEditorIsSavingIsRefusedAlsoWhenTheMarkComesWhileItWrites)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	const FString Folder = Crate->EntryFolder;
	const FString Record = FPaths::Combine(Folder, TEXT("entry.json"));
	const FString Relative = Folder.RightChop(LibraryDir.Len() + 1);
	const FString Mark = OtherEditorsMark(LibraryDir);
	const FString MarkText = OtherEditorsMarkHead + FString::Printf(TEXT("saving=%s %s\nitems=1\n"), *Crate->Id, *Relative);
	const FString Refusal = TEXT("Another editor is saving into this entry's folder (process 4242 on otherbox, saving ") + Relative
		+ TEXT(", since 2026-01-02T03:04:05Z). The entry is left as it is until that save has finished: try again in a moment.");
	struct FCase
	{
		const char* What;
		bool bMarkWhileWriting;
		FZellvaneManager::ERecordWrite Kind;
		FString Said;
	};
	const FCase Cases[] = {
		{"an automatic record write, the mark there first", false, FZellvaneManager::ERecordWrite::Automatic,
			TEXT("[save-left] \"SM_Crate\": automatic record write left undone - ") + Refusal},
		{"an automatic record write, the mark come while it writes", true, FZellvaneManager::ERecordWrite::Automatic,
			TEXT("[save-left] \"SM_Crate\": automatic record write left undone - ") + Refusal},
		{"the user's edit, the mark there first", false, FZellvaneManager::ERecordWrite::UserEdit, TEXT("[lock] ") + Refusal},
		{"the user's edit, the mark come while it writes", true, FZellvaneManager::ERecordWrite::UserEdit, TEXT("[lock] ") + Refusal},
	};
	for (const FCase& Case : Cases)
	{
		Manager.RefreshLibrary();
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Crate->Id);
		ASSERT_TRUE(Listed.IsValid()) << Case.What;
		const TArray<uint8> Before = ReadBytes(Record);
		if (!Case.bMarkWhileWriting)
		{
			WriteText(Mark, MarkText);
		}
		{
			FBeforeFirstOpen Comes(
				true, [&Folder](const FString& Path) { return Path.StartsWith(Folder + TEXT("/")) && Path.EndsWith(TEXT(".tmp")); },
				[&]() { WriteText(Mark, MarkText); });
			FLogCapture Log;
			Listed->Description = TEXT("my notes");
			EXPECT_FALSE(Manager.SaveEntryMetadata(*Listed, Case.Kind)) << Case.What;
			EXPECT_EQ(Comes.HasRun(), Case.bMarkWhileWriting) << Case.What;
			EXPECT_TRUE(Log.Contains(Case.Said)) << Case.What;
		}
		EXPECT_EQ(ReadBytes(Record), Before) << Case.What;
		EXPECT_EQ(Listed->Description, TEXT("my notes")) << Case.What << ": the edit stays in memory, as every refused one";
		EXPECT_FALSE(Listing(Folder).Contains(TEXT(".tmp"))) << Case.What << ": " << TCHAR_TO_UTF8(*Listing(Folder));
		const FZellvaneEntryPtr OtherEntry = Manager.FindEntryById(Lamp->Id);
		ASSERT_TRUE(OtherEntry.IsValid()) << Case.What;
		OtherEntry->Description = FString::Printf(TEXT("lamp notes (%s)"), UTF8_TO_TCHAR(Case.What));
		EXPECT_TRUE(Manager.SaveEntryMetadata(*OtherEntry, Case.Kind)) << Case.What;
		ASSERT_TRUE(IFileManager::Get().Delete(*Mark)) << Case.What;
	}
	Manager.RefreshLibrary();
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Crate->Id);
	ASSERT_TRUE(Listed.IsValid());
	EXPECT_EQ(Listed->Description, TEXT("my notes")) << "the refused edit, still in memory";
	const TArray<uint8> Before = ReadBytes(Record);
	{
		FLogCapture Log;
		EXPECT_FALSE(Manager.SaveEntryMetadata(*Listed, FZellvaneManager::ERecordWrite::Automatic));
		EXPECT_TRUE(Log.Contains(TEXT("[save-left] \"SM_Crate\": automatic record write left undone - the entry holds an edit that was not saved")));
	}
	EXPECT_EQ(ReadBytes(Record), Before) << "the automatic write carried the refused notes";
	EXPECT_TRUE(Manager.SaveEntryMetadata(*Listed)) << "once that save has finished";
	FZellvaneEntry OnDisk;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, OnDisk));
	EXPECT_EQ(OnDisk.Description, TEXT("my notes"));
	EXPECT_TRUE(Manager.SaveEntryMetadata(*Listed, FZellvaneManager::ERecordWrite::Automatic)) << "the user's edit is in";
}

// A save its mark stopped (another editor broke it while the save copied) gives that reason in its failure
// notification, not the note of its plan that came first ("1 selection(s) pointed at the same asset and were merged
// into one", once).
TEST_F(SaveInFlight, TheFailureNotificationOfASaveItsMarkStoppedGivesThatReason)
{
	const FZellvaneEntryPtr Crate = MakeTaggedEntry();
	ASSERT_TRUE(Crate.IsValid());
	FSlateTestDriver Driver;
	const FAssetData CrateAsset = Asset(TEXT("/Game/Props/SM_Crate"));
	Held = MakeUnique<FFaultInjectingPlatformFile>();
	Held->HoldNth(EFileFault::Copy, 1);
	FZellvaneManager::Get().SaveAssetsToLibraryAsync({CrateAsset, CrateAsset}, QuietOptions(), [this](int32 Count, bool bCancelled) {
		Created = Count;
		bDone = true;
		FZellvaneManagerTestAccess::ShowSaveResult(2, Count, bCancelled, false);
	});
	ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return Held->IsHolding(); }, FTestFrames::GenerousWaitSeconds, 0.001));
	for (const FString& Mark : BusyMarks(LibraryDir))
	{
		ASSERT_TRUE(IFileManager::Get().Delete(*Mark));
	}
	WakeAndFinish();
	EXPECT_EQ(Created, 0);
	ASSERT_TRUE(HasWarning(TEXT("1 selection(s) pointed at the same asset and were merged into one")));
	const TArray<TSharedRef<SNotificationItem>> Notes = Driver.GetNotifications();
	ASSERT_FALSE(Notes.IsEmpty());
	const FString Shown = Notes.Last()->GetText().ToString();
	EXPECT_TRUE(Shown.StartsWith(TEXT("保存到Oxtarra失败：Saving stopped before it wrote the rest of its files: the mark of this editor's saves ("), ESearchCase::CaseSensitive))
		<< TCHAR_TO_UTF8(*Shown);
}
