#include "SaveFlow/SaveFlowTestProject.h"
#include "ZellvaneDedupe.h"
#include "ZellvaneLibraryLock.h"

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
	void StartHeldUpdate()
	{
		Held = MakeUnique<FFaultInjectingPlatformFile>();
		Held->HoldNth(EFileFault::Copy, 1);
		FZellvaneManager::Get().SaveAssetsToLibraryAsync({Asset(TEXT("/Game/Props/SM_Crate"))}, QuietOptions(), [this](int32 Count, bool) {
			Created = Count;
			bDone = true;
		});
		ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return Held->IsHolding(); }, FTestFrames::GenerousWaitSeconds, 0.001));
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
