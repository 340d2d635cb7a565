#include "OneLibraryTestEnvironment.h"
#include "ZellvaneSubsystem.h"

#include "HAL/FileManager.h"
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
	EXPECT_FALSE(FPaths::FileExists(Manager.GetLibraryIndexFilePath() + TEXT(".tmp"))) << "the temporary file is renamed over the index";
	EXPECT_FALSE(Manager.WaitForLibraryIndexSave()) << "nothing left to wait for";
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
	IFileManager::Get().MakeDirectory(*(Index + TEXT(".tmp")), true);
	FLogCapture Log;
	TArray<FZellvaneEntryPtr> Fewer = Manager.GetEntries();
	Fewer.SetNum(1);
	Manager.StartLibraryIndexSave(LibraryDir, Fewer);
	ASSERT_TRUE(Manager.WaitForLibraryIndexSave());
	EXPECT_TRUE(Log.Contains(TEXT("could not write the binary library index")));
	EXPECT_EQ(IndexedNames(LibraryDir), TEXT("Rock1,Rock2"));
}
