/*
 * Checks when the manager's change serial moves. Entries are written to disk as JSON, read in by
 * RefreshLibrary and then looked up by id. One test walks a single library through a table of
 * edits, comparing the serial before and after each; the other makes only reading calls and
 * expects the same number at the end.
 */
#include "OneLibraryTestEnvironment.h"
#include "ZellvaneSubsystem.h"

#include "Async/Async.h"
#include "HAL/FileManager.h"
#include "Testing/TestClock.h"

#include <functional>

// The library's change count, which the panel compares to skip the rebuild of an unchanged library: every path
// that changes the entry list or an entry's fields must move it, and reading must not.
class LibraryChangeCount : public FOneLibraryTestEnvironment
{
protected:
	FZellvaneEntry MakeRecord(const FString& Name, const FString& Id, const FString& Tag)
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = TEXT("Props");
		Entry.Tags = {Tag};
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Name, Id);
		return Entry;
	}

	// Only writes the entry's file; the manager lists the entry once RefreshLibrary has run, so
	// tests call that after adding.
	void Add(const FString& Name, const FString& Id, const FString& Tag = TEXT("wood"))
	{
		FString Error;
		FDateTime Time;
		int64 Size;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(MakeRecord(Name, Id, Tag), Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	}

	// Returns the manager's own entry, so a change made through it is a change to the library in
	// memory. Steps look it up anew instead of holding it across a rescan.
	static FZellvaneEntryPtr Find(const TCHAR* Id) { return FZellvaneManager::Get().FindEntryById(Id); }
};

namespace
{
	// Steps find entries by these fixed ids because names and folders change on the way: Chair
	// becomes Stool and moves category.
	const TCHAR* const CountChairId = TEXT("AAAAAAAA000000000000000000000001");
	const TCHAR* const CountLampId = TEXT("AAAAAAAA000000000000000000000002");
	const TCHAR* const CountRockId = TEXT("AAAAAAAA000000000000000000000003");
	const TCHAR* const CountDoorId = TEXT("AAAAAAAA000000000000000000000004");

	struct FLibraryEditPath
	{
		const char* Name;
		std::function<bool()> Edit;
	};
}

// One library walked through every kind of edit in turn; each must move the count, and each must have done its
// work (so that a path that silently did nothing does not pass).
TEST_F(LibraryChangeCount, EveryEditPathMovesTheCount)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Add(TEXT("Chair"), CountChairId);
	Add(TEXT("Lamp"), CountLampId);
	Add(TEXT("Rock"), CountRockId, TEXT("stone"));
	Manager.RefreshLibrary();
	ASSERT_EQ(Manager.GetEntries().Num(), 3);
	const FString OtherLibrary = FPaths::Combine(RootDir, TEXT("Other"));
	IFileManager::Get().MakeDirectory(*OtherLibrary, true);

	// The order matters, as steps build on each other: "stone" must become "granite" before
	// "granite" is deleted, and Door must be found by the rescan before it is rewritten and
	// deleted. Switching library comes last because it leaves no entries to edit.
	const FLibraryEditPath Paths[] = {
		{"notes saved", [&]() { Find(CountChairId)->Description = TEXT("oak"); return Manager.SaveEntryMetadata(*Find(CountChairId)); }},
		// The edit stays in memory (and on screen) though "entry.json" changed under it and was not written.
		{"metadata save refused, the file changed on disk", [&]()
		{
			const FZellvaneEntryPtr Lamp = Find(CountLampId);
			const FString Json = FPaths::Combine(Lamp->EntryFolder, TEXT("entry.json"));
			// Only the time stamp moves, by 30 seconds; the contents stay the same, so the stamp
			// alone must be enough to make the save refuse.
			IFileManager::Get().SetTimeStamp(*Json, IFileManager::Get().GetTimeStamp(*Json) + FTimespan::FromSeconds(30.0));
			Lamp->Tags.Add(TEXT("brass"));
			return !Manager.SaveEntryMetadata(*Lamp) && Lamp->Tags.Contains(TEXT("brass"));
		}},
		{"renamed", [&]() { return Manager.RenameEntry(*Find(CountChairId), TEXT("Stool")); }},
		{"moved to another category", [&]() { return Manager.MoveEntryToCategory(*Find(CountChairId), TEXT("Furniture")); }},
		{"favourite", [&]() { return Manager.ToggleFavorite(*Find(CountRockId)); }},
		{"marked used", [&]() { Manager.MarkEntryUsed(*Find(CountRockId)); return !Find(CountRockId)->LastUsedUtc.IsEmpty(); }},
		{"tag renamed", [&]() { return Manager.RenameTag(TEXT("stone"), TEXT("granite")) == 1; }},
		{"tag deleted", [&]() { return Manager.DeleteTag(TEXT("granite")) == 1; }},
		{"placeholder thumbnail", [&]()
		{
			// Rock has to be queued first, since the fallback pass works on pending entries; its
			// result of 1 and the flag together show that Rock was handled.
			Manager.QueueThumbnailGeneration(Find(CountRockId), false);
			return Manager.PrepareFallbackThumbnailsForPending(1) == 1 && Find(CountRockId)->bThumbnailIsPlaceholder;
		}},
		{"availability answers dropped", [&]() { Manager.InvalidateAvailabilityCache(); return true; }},
		// Written as text by another process: only the rescan sees it.
		{"rescan finds an entry written elsewhere", [&]()
		{
			const FZellvaneEntry Door = MakeRecord(TEXT("Door"), CountDoorId, TEXT("wood"));
			// Going around WriteEntryJsonFile matters here: that call moves the count by itself,
			// as the next step shows, and would hide whether the rescan does.
			WriteText(FPaths::Combine(Door.EntryFolder, TEXT("entry.json")),
				FString::Printf(TEXT("{\"Id\": \"%s\", \"DisplayName\": \"Door\", \"Category\": \"Props\"}"), CountDoorId));
			Manager.RefreshLibrary();
			return Find(CountDoorId).IsValid();
		}},
		{"entry.json written on a worker thread", [&]()
		{
			// The worker gets its own copy of the entry, and Get waits for it to finish, so the
			// count is read only after the write.
			const FZellvaneEntry Door = *Find(CountDoorId);
			return Async(EAsyncExecution::ThreadPool, [Door]()
			{
				FString Error;
				FDateTime Time;
				int64 Size;
				return FZellvaneManager::WriteEntryJsonFile(Door, Error, Time, Size);
			}).Get();
		}},
		{"deleted", [&]() { return Manager.DeleteEntry(*Find(CountDoorId)); }},
		{"library switched", [&]() { Manager.AddLibrary(TEXT("Other"), OtherLibrary); return Manager.SetActiveLibrary(TEXT("Other")) && Manager.GetEntries().Num() == 0; }},
	};
	for (const FLibraryEditPath& Path : Paths)
	{
		const uint64 Before = FZellvaneManager::GetLibraryChangeSerial();
		EXPECT_TRUE(Path.Edit()) << Path.Name << ": the edit did not happen";
		// Only growth is required, not a step of one, so an edit may move the count more than
		// once.
		EXPECT_GT(FZellvaneManager::GetLibraryChangeSerial(), Before) << Path.Name;
	}
}

TEST_F(LibraryChangeCount, ReadingTheLibraryLeavesTheCount)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Add(TEXT("Chair"), CountChairId);
	Manager.RefreshLibrary();
	// Taken after the add and the rescan, because both of them move the count.
	const uint64 Before = FZellvaneManager::GetLibraryChangeSerial();
	EXPECT_TRUE(Find(CountChairId).IsValid());
	EXPECT_EQ(Manager.ComputeTagCounts().FindRef(TEXT("wood")), 1);
	TArray<FString> Missing;
	Manager.VerifyEntryFiles(*Find(CountChairId), Missing);
	FString Reason;
	EXPECT_FALSE(Manager.HasEntryChangedOnDisk(*Find(CountChairId), Reason));
	EXPECT_EQ(FZellvaneManager::GetLibraryChangeSerial(), Before);
}
