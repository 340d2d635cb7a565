#include "OneLibraryTestEnvironment.h"
#include "RecordHeldElsewhere.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Algo/Reverse.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/TestClock.h"

// The index save written by a worker: the list taken as it stood when the save started, saves landing in the
// order they started, and a save in flight finished before the library changes or the editor ends.
class IndexSave : public FOneLibraryTestEnvironment
{
protected:
	void TearDown() override
	{
		FZellvaneManager::Get().WaitForLibraryIndexSave();
		FOneLibraryTestEnvironment::TearDown();
	}

	static void WriteEntries(int32 First, int32 Count)
	{
		for (int32 Number = First; Number < First + Count; ++Number)
		{
			FZellvaneEntry Entry;
			Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Number);
			Entry.DisplayName = FString::Printf(TEXT("Rock%d"), Number);
			Entry.Category = TEXT("Props");
			Entry.Tags = {TEXT("grey"), TEXT("石头")};
			FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
			File.RelativePath = FString::Printf(TEXT("Game/Rock%d.uasset"), Number);
			File.FileNameInEntry = FString::Printf(TEXT("Rock%d.uasset"), Number);
			Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
			FString Error;
			FDateTime Time;
			int64 Size = 0;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		}
	}

	// The display names the index file at Root holds, sorted; "<unreadable>" when it does not load.
	static FString IndexedNames(const FString& Root)
	{
		TMap<FString, FZellvaneEntryPtr> Read;
		if (!FZellvaneManager::Get().LoadLibraryIndex(Root, Read))
		{
			return TEXT("<unreadable>");
		}
		TArray<FString> Names;
		for (const TPair<FString, FZellvaneEntryPtr>& Pair : Read)
		{
			Names.Add(Pair.Value->DisplayName);
		}
		Names.Sort();
		return FString::Join(Names, TEXT(","));
	}

	static TArray<uint8> IndexBytesAt(const FString& Root)
	{
		TArray<uint8> Bytes;
		FFileHelper::LoadFileToArray(Bytes, *FPaths::Combine(Root, FPaths::GetCleanFilename(FZellvaneManager::Get().GetLibraryIndexFilePath())));
		return Bytes;
	}

	// The index the list makes from nothing: copies of its entries, which carry no kept record, saved elsewhere.
	TArray<uint8> FreshIndexBytes(const TArray<FZellvaneEntryPtr>& List) const
	{
		TArray<FZellvaneEntryPtr> Copies;
		for (const FZellvaneEntryPtr& Entry : List)
		{
			Copies.Add(Entry.IsValid() ? FZellvaneEntryPtr(MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(*Entry)) : FZellvaneEntryPtr());
			EXPECT_FALSE(Copies.Last().IsValid() && Copies.Last()->KeptIndexRecord.Block.IsValid()) << "a copy of an entry starts without a record";
		}
		const FString Fresh = FPaths::Combine(RootDir, TEXT("Fresh"));
		IFileManager::Get().MakeDirectory(*Fresh, true);
		FZellvaneManager::Get().SaveLibraryIndex(Fresh, Copies);
		return IndexBytesAt(Fresh);
	}

	// Whether the entry's stamps are those of its "entry.json": a scan then takes it for the record.
	static bool StampsAreTheFiles(const FZellvaneEntry& Entry)
	{
		const FFileStatData Stat = IFileManager::Get().GetStatData(*FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")));
		return Stat.bIsValid && Stat.FileSize == Entry.EntryJsonSize && Stat.ModificationTime == Entry.EntryJsonTimestamp;
	}

	// The entry of that id in the index file at Root (null when absent or unreadable).
	static FZellvaneEntryPtr IndexedEntry(const FString& Root, const FString& Id)
	{
		TMap<FString, FZellvaneEntryPtr> Read;
		FZellvaneManager::Get().LoadLibraryIndex(Root, Read);
		for (const TPair<FString, FZellvaneEntryPtr>& Pair : Read)
		{
			if (Pair.Value->Id == Id)
			{
				return Pair.Value;
			}
		}
		return nullptr;
	}
};

// The game thread goes on editing the entries while the worker writes: the file holds them as they were.
TEST_F(IndexSave, WritesTheListAsItStoodWhenTheSaveStarted)
{
	WriteEntries(1, 3);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	Manager.StartLibraryIndexSave(LibraryDir, Manager.GetEntries());
	for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
	{
		Entry->DisplayName = TEXT("Edited after the start ") + Entry->DisplayName;
		Entry->Files.Reset();
	}
	ASSERT_TRUE(Manager.WaitForLibraryIndexSave());
	EXPECT_FALSE(Manager.IsLibraryIndexSaveRunning());
	EXPECT_EQ(IndexedNames(LibraryDir), TEXT("Rock1,Rock2,Rock3"));
	EXPECT_FALSE(FPaths::FileExists(ZellvaneWorkMarker::TemporaryPathFor(Manager.GetLibraryIndexFilePath()))) << "the temporary file is renamed over the index";
	EXPECT_FALSE(Manager.WaitForLibraryIndexSave()) << "nothing left to wait for";
}

// Entries let go of while their save is written (deleted, or a list made for the save alone): the save holds their
// records, and writes them.
TEST_F(IndexSave, EntriesDroppedWhileTheSaveRunsAreStillWritten)
{
	WriteEntries(1, 3);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	// No deferred save may start while the frames are pumped: it would wait for the held one.
	Manager.FlushDeferredIndexSave();
	for (const bool bKeptBefore : {false, true})
	{
		TArray<FZellvaneEntryPtr> Own;
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			Own.Add(MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(*Entry));
		}
		if (bKeptBefore)
		{
			Manager.SaveLibraryIndex(LibraryDir, Own);
		}
		{
			// The worker is held before it writes a byte, until the entries are gone.
			FFaultInjectingPlatformFile Faults;
			Faults.HoldNth(EFileFault::OpenWrite, 1);
			Manager.StartLibraryIndexSave(LibraryDir, Own);
			ASSERT_TRUE(FTestFrames::PumpUntil([&Faults]() { return Faults.IsHolding(); }, FTestFrames::GenerousWaitSeconds, 0.001));
			Own.Reset();
			Faults.ReleaseHeld();
			ASSERT_TRUE(Manager.WaitForLibraryIndexSave());
		}
		EXPECT_EQ(IndexedNames(LibraryDir), TEXT("Rock1,Rock2,Rock3")) << (bKeptBefore ? "kept records" : "records made for the save");
	}
}

TEST_F(IndexSave, ALaterSaveIsNeverOverwrittenByAnEarlierOne)
{
	WriteEntries(1, 4);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	const TArray<FZellvaneEntryPtr> All = Manager.GetEntries();
	TArray<FZellvaneEntryPtr> Fewer = All;
	Fewer.SetNum(1);
	// Several rounds, so that an earlier save still running when the later one starts is likely in one of them.
	for (int32 Round = 0; Round < 8; ++Round)
	{
		Manager.StartLibraryIndexSave(LibraryDir, All);
		Manager.StartLibraryIndexSave(LibraryDir, Fewer);
		Manager.StartLibraryIndexSave(LibraryDir, All);
		ASSERT_TRUE(Manager.WaitForLibraryIndexSave());
		ASSERT_EQ(IndexedNames(LibraryDir), TEXT("Rock1,Rock2,Rock3,Rock4")) << "round " << Round;
	}
}

// The deferred save starts on its tick and lands on a later frame; the manager then knows the file as its own,
// so the next scan takes the list in memory rather than reading the index again.
TEST_F(IndexSave, TheDeferredSaveIsFinishedOnAFrameAndRecordedAsTheKnownIndex)
{
	WriteEntries(1, 3);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	FLogCapture Log;
	ASSERT_TRUE(FTestFrames::PumpUntil([&Manager]() { return !FZellvaneManagerTestAccess::IsIndexDirty(Manager); }, FTestFrames::GenerousWaitSeconds, 0.25))
		<< "the save started and was finished by a frame";
	EXPECT_EQ(Log.Count(TEXT("deferred index save done")), 1);
	EXPECT_EQ(IndexedNames(LibraryDir), TEXT("Rock1,Rock2,Rock3"));
	Log.Clear();
	Manager.RefreshLibrary();
	EXPECT_TRUE(Log.Contains(TEXT("(index: hit, reused 3, re-read 0)")));
	EXPECT_EQ(Log.Count(TEXT("index: read file")), 0) << "the index this process wrote is not read again";
}

// A save armed or in flight when the library changes is written into the library being left, whole, before the
// switch returns; nothing of the next library goes into it.
TEST_F(IndexSave, ALibrarySwitchFinishesTheSaveOfTheLibraryLeft)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Other = FPaths::Combine(RootDir, TEXT("Other"));
	IFileManager::Get().MakeDirectory(*Other, true);
	ASSERT_FALSE(Manager.AddLibrary(TEXT("Other"), Other).IsEmpty());
	for (const bool bStarted : {false, true})
	{
		ASSERT_TRUE(Manager.SetActiveLibrary(TEXT("Test")));
		Manager.FlushDeferredIndexSave();
		IFileManager::Get().Delete(*Manager.GetLibraryIndexFilePath(), false, true, true);
		WriteEntries(bStarted ? 10 : 20, 2);
		Manager.RefreshLibrary();
		if (bStarted)
		{
			Manager.StartLibraryIndexSave(LibraryDir, Manager.GetEntries());
		}
		ASSERT_TRUE(Manager.SetActiveLibrary(TEXT("Other")));
		EXPECT_FALSE(Manager.IsLibraryIndexSaveRunning());
		const FString Expected = bStarted ? TEXT("Rock10,Rock11,Rock20,Rock21") : TEXT("Rock20,Rock21");
		EXPECT_EQ(IndexedNames(LibraryDir), Expected) << (bStarted ? "a save in flight" : "an armed save");
	}
}

// What the module's shut-down calls: it writes an armed save and waits for the one in flight.
TEST_F(IndexSave, FlushWritesTheArmedSaveAndWaitsForTheOneInFlight)
{
	WriteEntries(1, 3);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	IFileManager::Get().Delete(*Manager.GetLibraryIndexFilePath(), false, true, true);
	Manager.StartLibraryIndexSave(LibraryDir, Manager.GetEntries());
	EXPECT_TRUE(Manager.FlushDeferredIndexSave()) << "the armed save and the one in flight";
	EXPECT_FALSE(Manager.IsLibraryIndexSaveRunning());
	EXPECT_EQ(IndexedNames(LibraryDir), TEXT("Rock1,Rock2,Rock3"));
}

// A folder the file cannot be written into: a warning, the old index left whole, and the manager not waiting on.
TEST_F(IndexSave, AnUnwritableLibraryKeepsItsOldIndexAndSaysSo)
{
	WriteEntries(1, 2);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
	const FString Index = Manager.GetLibraryIndexFilePath();
	// A folder where the temporary file would go: the write fails as it would on a full or read-only disk.
	IFileManager::Get().MakeDirectory(*ZellvaneWorkMarker::TemporaryPathFor(Index), true);
	FLogCapture Log;
	TArray<FZellvaneEntryPtr> Fewer = Manager.GetEntries();
	Fewer.SetNum(1);
	Manager.StartLibraryIndexSave(LibraryDir, Fewer);
	ASSERT_TRUE(Manager.WaitForLibraryIndexSave());
	EXPECT_TRUE(Log.Contains(TEXT("could not write the binary library index")));
	EXPECT_EQ(IndexedNames(LibraryDir), TEXT("Rock1,Rock2"));
}

// Every way an entry is edited reaches the next index, which is byte for byte the one its list makes from nothing:
// edits through the manager, a whole entry assigned over a listed one, an "entry.json" read again into a listed entry,
// and a field the manager changes without a write. A refused save that keeps the edit in memory reaches it too, but
// not as the record: see that case.
TEST_F(IndexSave, EveryKindOfEditReachesTheNextIndex)
{
	WriteEntries(1, 3);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	using FEntryCheck = TFunction<bool(const FZellvaneEntry&)>;
	struct FEditCase
	{
		const char* Name;
		TFunction<void(FZellvaneManager&, FZellvaneEntry&)> Edit;
		FEntryCheck Shows;
	};
	const auto SavedWith = [](TFunction<void(FZellvaneEntry&)> Change) {
		return [Change](FZellvaneManager& Manager, FZellvaneEntry& Entry) {
			Change(Entry);
			ASSERT_TRUE(Manager.SaveEntryMetadata(Entry));
		};
	};
	const FEditCase Cases[] = {
		{"favourite", [](FZellvaneManager& M, FZellvaneEntry& E) { M.ToggleFavorite(E); }, [](const FZellvaneEntry& E) { return E.bFavorite; }},
		{"rename", [](FZellvaneManager& M, FZellvaneEntry& E) { ASSERT_TRUE(M.RenameEntry(E, TEXT("Boulder"))); },
			[](const FZellvaneEntry& E) { return E.DisplayName == TEXT("Boulder"); }},
		{"category move", [](FZellvaneManager& M, FZellvaneEntry& E) { ASSERT_TRUE(M.MoveEntryToCategory(E, TEXT("Nature/Stones"))); },
			[](const FZellvaneEntry& E) { return E.Category == TEXT("Nature/Stones") && E.EntryFolder.Contains(TEXT("Stones")); }},
		{"marked used", [](FZellvaneManager& M, FZellvaneEntry& E) { M.MarkEntryUsed(E); }, [](const FZellvaneEntry& E) { return !E.LastUsedUtc.IsEmpty(); }},
		{"tag added", SavedWith([](FZellvaneEntry& E) { E.Tags.Add(TEXT("mossy")); }), [](const FZellvaneEntry& E) { return E.Tags.Contains(TEXT("mossy")); }},
		{"tag renamed in the library", [](FZellvaneManager& M, FZellvaneEntry&) { ASSERT_EQ(M.RenameTag(TEXT("grey"), TEXT("dark")), 3); },
			[](const FZellvaneEntry& E) { return E.Tags.Contains(TEXT("dark")) && !E.Tags.Contains(TEXT("grey")); }},
		{"tag deleted in the library", [](FZellvaneManager& M, FZellvaneEntry&) { ASSERT_EQ(M.DeleteTag(TEXT("石头")), 3); },
			[](const FZellvaneEntry& E) { return !E.Tags.Contains(TEXT("石头")); }},
		{"description", SavedWith([](FZellvaneEntry& E) { E.Description = TEXT("苔藓覆盖的石头"); }),
			[](const FZellvaneEntry& E) { return E.Description == TEXT("苔藓覆盖的石头"); }},
		{"thumbnail", SavedWith([](FZellvaneEntry& E) { E.ThumbnailFile = TEXT("Thumbnails/x.png"); E.bThumbnailIsPlaceholder = true; }),
			[](const FZellvaneEntry& E) { return E.ThumbnailFile == TEXT("Thumbnails/x.png") && E.bThumbnailIsPlaceholder; }},
		{"mesh statistics", SavedWith([](FZellvaneEntry& E) { E.bHasMeshStats = true; E.TriangleCount = 1200; E.LODTriangleCounts = {1200, 300}; E.bNanite = true; }),
			[](const FZellvaneEntry& E) { return E.TriangleCount == 1200 && E.LODTriangleCounts.Num() == 2 && E.bNanite; }},
		{"file list", SavedWith([](FZellvaneEntry& E) {
			E.Files[0].SizeBytes = 4096;
			FZellvaneFileRecord Companion = E.Files[0];
			Companion.RelativePath = TEXT("Game/Rock.uexp");
			E.Files.Add(Companion);
		}),
			[](const FZellvaneEntry& E) { return E.Files.Num() == 2 && E.TotalSizeBytes == 8192; }},
		{"save refused, edit kept in memory",
			[](FZellvaneManager& M, FZellvaneEntry& E) {
				// Another editor has the record in hand: the edit is refused, and the file on disk is still the one
				// the entry was read from.
				const FRecordHeldElsewhere Held(E);
				E.SourceProjectName = TEXT("Kept in memory");
				ASSERT_FALSE(M.SaveEntryMetadata(E));
				ASSERT_TRUE(E.bHoldsRefusedEdit);
			},
			// The user was told the edit was not saved: it is this editor's memory, not the record. Indexed with the
			// stamps of the file it was read from, which still match, another editor would list it as stored and its
			// next write of the entry would put it in. So its stamps are ones no file has, and every reader of the
			// index (this editor after a restart too) reads the record on disk instead.
			[](const FZellvaneEntry& E) { return !StampsAreTheFiles(E); }},
		{"whole entry assigned",
			[](FZellvaneManager&, FZellvaneEntry& E) {
				FZellvaneEntry Edited = E;
				Edited.EngineVersion = TEXT("5.3.9");
				E = Edited;
			},
			[](const FZellvaneEntry& E) { return E.EngineVersion == TEXT("5.3.9"); }},
		{"entry.json read again",
			[](FZellvaneManager&, FZellvaneEntry& E) {
				FZellvaneEntry OnDisk = E;
				OnDisk.PrimaryClass = TEXT("SkeletalMesh");
				FString Error;
				FDateTime Time;
				int64 Size = 0;
				ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(OnDisk, Error, Time, Size));
				ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(E.EntryFolder, TEXT("entry.json")), E));
			},
			[](const FZellvaneEntry& E) { return E.PrimaryClass == TEXT("SkeletalMesh"); }},
		{"folder changed in memory",
			[](FZellvaneManager&, FZellvaneEntry& E) {
				E.EntryFolder = FPaths::Combine(FPaths::GetPath(E.EntryFolder), TEXT("Elsewhere"));
				E.MarkChanged();
			},
			[](const FZellvaneEntry& E) { return E.EntryFolder.EndsWith(TEXT("Elsewhere")); }},
	};
	for (const FEditCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
		const FZellvaneEntryPtr Edited = Manager.GetEntries()[1];
		Case.Edit(Manager, *Edited);
		Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
		const FZellvaneEntryPtr Indexed = IndexedEntry(LibraryDir, Edited->Id);
		ASSERT_TRUE(Indexed.IsValid());
		EXPECT_TRUE(Case.Shows(*Indexed)) << "the index holds the edit as the case says";
		EXPECT_TRUE(IndexBytesAt(LibraryDir) == FreshIndexBytes(Manager.GetEntries())) << "the same bytes as the list encoded from nothing";
	}
}

// Notes refused while another machine's writer had the record in hand stay in this editor's memory, and the record
// on disk stays the one they were typed over. The index written meanwhile (the entry's kept record made again) hands
// them to no reader: a start on it, another editor's or this one's again, lists the notes on disk, and that editor's
// next write of the entry (a favourite mark) keeps them there. Once the edit goes in, the index stands for the entry
// again and a start takes it as it is.
TEST_F(IndexSave, ARefusedEditReachesNoReaderOfTheIndexNorThroughItTheRecord)
{
	WriteEntries(1, 2);
	const FString RockId = TEXT("00000001000000000000000000000000");
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
	{
		const FZellvaneEntryPtr Rock = Manager.FindEntryById(RockId);
		ASSERT_TRUE(Rock.IsValid());
		const FRecordHeldElsewhere Held(*Rock);
		Rock->Description = TEXT("refused notes");
		ASSERT_FALSE(Manager.SaveEntryMetadata(*Rock));
		ASSERT_EQ(Rock->Description, TEXT("refused notes")) << "kept in memory, shown";
	}
	Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());

	// What the start's scan said.
	const auto StartAgain = [this]() {
		FLogCapture Log;
		FZellvaneManagerTestAccess::Restart(DefaultSettings());
		FZellvaneManager::Get().GetEntries();
		const TArray<FCapturedLogLine> Said = Log.Find(TEXT("Library refreshed: "));
		return Said.Num() > 0 ? Said[0].Message : FString();
	};
	EXPECT_TRUE(StartAgain().Contains(TEXT("(index: hit, reused 1, re-read 1)"))) << "the record of the entry holding the refused edit is read";
	const FZellvaneEntryPtr Read = Manager.FindEntryById(RockId);
	ASSERT_TRUE(Read.IsValid());
	EXPECT_EQ(Read->Description, TEXT(""));
	EXPECT_TRUE(Manager.ToggleFavorite(*Read));
	FZellvaneEntry OnDisk;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Read->EntryFolder, TEXT("entry.json")), OnDisk));
	EXPECT_EQ(OnDisk.Description, TEXT("")) << "the refused notes reached the record";
	EXPECT_TRUE(OnDisk.bFavorite);

	Read->Description = TEXT("saved notes");
	ASSERT_TRUE(Manager.SaveEntryMetadata(*Read));
	Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
	EXPECT_TRUE(StartAgain().Contains(TEXT("(index: hit, reused 2, re-read 0)")));
	ASSERT_TRUE(Manager.FindEntryById(RockId).IsValid());
	EXPECT_EQ(Manager.FindEntryById(RockId)->Description, TEXT("saved notes"));
}

// A save takes an unchanged entry's record as the last save made it; only the edited entry's is made anew.
TEST_F(IndexSave, AnUnchangedEntryKeepsItsRecord)
{
	WriteEntries(1, 3);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	const TArray<FZellvaneEntryPtr> List = Manager.GetEntries();
	Manager.SaveLibraryIndex(LibraryDir, List);
	const TArray<uint8> First = IndexBytesAt(LibraryDir);
	TArray<const FZellvaneIndexRecordBlock*> Blocks;
	for (const FZellvaneEntryPtr& Entry : List)
	{
		ASSERT_TRUE(Entry->KeptIndexRecord.Block.IsValid());
		Blocks.Add(Entry->KeptIndexRecord.Block.Get());
	}
	Manager.SaveLibraryIndex(LibraryDir, List);
	EXPECT_TRUE(IndexBytesAt(LibraryDir) == First);
	Manager.ToggleFavorite(*List[2]);
	Manager.SaveLibraryIndex(LibraryDir, List);
	for (int32 Index = 0; Index < List.Num(); ++Index)
	{
		EXPECT_EQ(List[Index]->KeptIndexRecord.Block.Get() == Blocks[Index], Index != 2) << "entry " << Index;
	}
	EXPECT_TRUE(IndexBytesAt(LibraryDir) == FreshIndexBytes(List));
	EXPECT_FALSE(IndexBytesAt(LibraryDir) == First);
}

// Entries removed, added or put in another order: the file is the one the new list makes from nothing.
TEST_F(IndexSave, AChangedListWritesTheSameBytesAsAFreshEncode)
{
	WriteEntries(1, 4);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	const TArray<FZellvaneEntryPtr> All = Manager.GetEntries();
	ASSERT_EQ(All.Num(), 4);
	struct FListCase
	{
		const char* Name;
		TFunction<void(TArray<FZellvaneEntryPtr>&)> Change;
	};
	const FListCase Cases[] = {
		{"one removed", [](TArray<FZellvaneEntryPtr>& List) { List.RemoveAt(1); }},
		{"one added, never saved", [&](TArray<FZellvaneEntryPtr>& List) {
			const FZellvaneEntryPtr Added = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(*All[0]);
			Added->Id = TEXT("0000FFFF000000000000000000000000");
			Added->DisplayName = TEXT("Pebble");
			Added->EntryFolder += TEXT("_Pebble");
			List.Insert(Added, 2);
		}},
		{"reversed", [](TArray<FZellvaneEntryPtr>& List) { Algo::Reverse(List); }},
		{"without a folder, and empty", [](TArray<FZellvaneEntryPtr>& List) {
			List.Add(MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>());
			List.Add(nullptr);
		}},
		{"listed twice", [](TArray<FZellvaneEntryPtr>& List) { List.Add(List[0]); }},
	};
	for (const FListCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Manager.SaveLibraryIndex(LibraryDir, All);
		TArray<FZellvaneEntryPtr> Changed = All;
		Case.Change(Changed);
		Manager.SaveLibraryIndex(LibraryDir, Changed);
		EXPECT_TRUE(IndexBytesAt(LibraryDir) == FreshIndexBytes(Changed));
	}
}
