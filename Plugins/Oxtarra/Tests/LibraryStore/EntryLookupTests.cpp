#include "OneLibraryTestEnvironment.h"

#include "ZellvaneChangeNotes.h"
#include "ZellvaneEntryLookup.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneWorkMarker.h"

#include "HAL/FileManager.h"
#include "Testing/FramePump.h"

// The lookups of listed entries by id and by primary package are made by the scan, and each change after that (one
// taken up from another editor, a save, a bundle's add, a rename, a delete) keeps them right without making them
// again from the whole list.
class FEntryLookupTest : public FOneLibraryTestEnvironment
{
protected:
	FZellvaneEntry MakeEntry(const TCHAR* Id, const TCHAR* Name, const TCHAR* Folder = nullptr) const
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = TEXT("Props");
		Entry.PrimaryPackage = FString(TEXT("/Game/Props/")) + Name;
		Entry.UpdatedUtc = TEXT("2026-01-01T00:00:00Z");
		Entry.EntryFolder = Folder ? FPaths::Combine(LibraryDir, TEXT("Assets/Props"), Folder) : FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		return Entry;
	}

	static void Write(const FZellvaneEntry& Entry)
	{
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	}

	// A record another editor (of another machine) wrote, with its note.
	void NoteFromOtherEditor(const FZellvaneEntry& Entry) const
	{
		const FString Notes = FPaths::Combine(ZellvaneChangeNotes::FolderOf(LibraryDir),
			ZellvaneWorkMarker::MarkedName(TEXT("changes"), TEXT(".log"), TEXT("other-host"), 4242, 5260000000));
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Notes), true);
		const FString Relative = FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")).RightChop(LibraryDir.Len() + 1);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(FString::Printf(TEXT("e\t%s\t%s\n"), *Entry.Id, *Relative), *Notes,
			FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM, &IFileManager::Get(), FILEWRITE_Append));
	}

	// Each listed id and package gives the first listed entry that has it; a key no entry has gives none.
	static void ExpectLookupsMatchTheList(const char* After)
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		const TArray<FZellvaneEntryPtr> Listed = Manager.GetEntries();
		for (const FZellvaneEntryPtr& Entry : Listed)
		{
			const FZellvaneEntryPtr* FirstById = Listed.FindByPredicate([&Entry](const FZellvaneEntryPtr& Each) { return Each->Id.Equals(Entry->Id, ESearchCase::IgnoreCase); });
			const FZellvaneEntryPtr* FirstByPackage = Listed.FindByPredicate([&Entry](const FZellvaneEntryPtr& Each) {
				return Each->PrimaryPackage.Equals(Entry->PrimaryPackage, ESearchCase::IgnoreCase);
			});
			EXPECT_EQ(Manager.FindEntryById(Entry->Id), *FirstById) << After << ": " << TCHAR_TO_UTF8(*Entry->Id);
			EXPECT_EQ(FZellvaneManagerTestAccess::FindEntryByPrimaryPackage(Entry->PrimaryPackage), *FirstByPackage) << After << ": " << TCHAR_TO_UTF8(*Entry->PrimaryPackage);
		}
	}

	// Another editor's change of the entry's record, noted by it and taken up here.
	void TakeUpChangeFromOtherEditor(const FZellvaneEntry& Entry) const
	{
		FZellvaneEntry Changed = Entry;
		Changed.Description = TEXT("noted by the other editor");
		Write(Changed);
		NoteFromOtherEditor(Changed);
		ASSERT_TRUE(FZellvaneManager::Get().ApplyOtherEditorsChanges());
		ASSERT_TRUE(FZellvaneManager::Get().FindEntryById(Entry.Id).IsValid());
		EXPECT_EQ(FZellvaneManager::Get().FindEntryById(Entry.Id)->Description, TEXT("noted by the other editor"));
	}

};

TEST_F(FEntryLookupTest, TheScanMakesTheLookupsAndEachChangeKeepsThemWithoutMakingThemAgain)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntry Chair = MakeEntry(TEXT("AAAAAAAA000000000000000000000001"), TEXT("Chair"));
	const FZellvaneEntry Lamp = MakeEntry(TEXT("BBBBBBBB000000000000000000000002"), TEXT("Lamp"));
	const FZellvaneEntry Rock = MakeEntry(TEXT("CCCCCCCC000000000000000000000003"), TEXT("Rock"));
	// One entry held by two folders (a copy made outside the editor): its id and package are listed twice.
	const FZellvaneEntry Crate = MakeEntry(TEXT("DDDDDDDD000000000000000000000004"), TEXT("Crate"), TEXT("Crate__DDDDDDDD"));
	const FZellvaneEntry CrateCopy = MakeEntry(TEXT("DDDDDDDD000000000000000000000004"), TEXT("Crate"), TEXT("Crate copy__DDDDDDDD"));
	for (const FZellvaneEntry* Entry : {&Chair, &Lamp, &Rock, &Crate, &CrateCopy})
	{
		Write(*Entry);
	}
	Manager.RefreshLibrary();
	ASSERT_EQ(Manager.GetEntries().Num(), 5);
	ASSERT_TRUE(FZellvaneManagerTestAccess::EntryLookupsHoldTheList());
	const uint64 Builds = FZellvaneManagerTestAccess::EntryLookupBuildCount();
	ExpectLookupsMatchTheList("the scan");

	// Another editor changed the lamp's record: the first change taken up in the session.
	TakeUpChangeFromOtherEditor(Lamp);
	ExpectLookupsMatchTheList("a change from another editor");

	// A bundle's add of a new entry, and of one whose folder a listed entry held.
	const FZellvaneEntry Table = MakeEntry(TEXT("EEEEEEEE000000000000000000000005"), TEXT("Table"));
	Write(Table);
	ASSERT_TRUE(FZellvaneManagerTestAccess::AddEntryIncremental(Table));
	FZellvaneEntry Stool = MakeEntry(TEXT("FFFFFFFF000000000000000000000006"), TEXT("Stool"));
	Stool.EntryFolder = Rock.EntryFolder;
	Write(Stool);
	ASSERT_TRUE(FZellvaneManagerTestAccess::AddEntryIncremental(Stool));
	EXPECT_FALSE(Manager.FindEntryById(Rock.Id).IsValid()) << "the entry the folder held before is gone";
	EXPECT_EQ(FZellvaneManagerTestAccess::FindEntryByPrimaryPackage(Rock.PrimaryPackage), nullptr);
	ExpectLookupsMatchTheList("a bundle's add");

	// A rename, and the delete of one folder of the entry listed twice: its other folder is found from then on.
	ASSERT_TRUE(Manager.RenameEntry(*Manager.FindEntryById(Chair.Id), TEXT("Armchair")));
	EXPECT_EQ(Manager.FindEntryById(Chair.Id)->DisplayName, TEXT("Armchair"));
	const FZellvaneEntryPtr FirstCrate = Manager.FindEntryById(Crate.Id);
	ASSERT_TRUE(Manager.DeleteEntry(*FirstCrate));
	ASSERT_EQ(Manager.GetEntries().Num(), 5);
	ASSERT_TRUE(Manager.FindEntryById(Crate.Id).IsValid());
	EXPECT_NE(Manager.FindEntryById(Crate.Id), FirstCrate);
	ExpectLookupsMatchTheList("a rename and a delete");
	ASSERT_TRUE(Manager.DeleteEntry(*Manager.FindEntryById(Crate.Id)));
	EXPECT_FALSE(Manager.FindEntryById(Crate.Id).IsValid());
	EXPECT_EQ(FZellvaneManagerTestAccess::FindEntryByPrimaryPackage(Crate.PrimaryPackage), nullptr);
	ExpectLookupsMatchTheList("the delete of the last folder");

	EXPECT_EQ(FZellvaneManagerTestAccess::EntryLookupBuildCount(), Builds) << "no lookup was made again from the whole list";
}

// A scan (the start's, a refresh's) makes the lookups before it returns, on its own thread: right after it, with no
// frame gone by, the lookups themselves give every listed entry, so no lookup walks the list or waits for the pool,
// and nothing reads the listed entries on another thread while this one assigns them in place (as a self-contained
// conversion gives an entry its new package). A rescan that lists the same entries keeps the lookups it had.
TEST_F(FEntryLookupTest, AScanMakesTheLookupsBeforeItReturnsAndEntriesAssignedInPlaceRightAfterAreFoundByTheirNewKeys)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntry Chair = MakeEntry(TEXT("AAAAAAAA000000000000000000000001"), TEXT("Chair"));
	const FZellvaneEntry Lamp = MakeEntry(TEXT("BBBBBBBB000000000000000000000002"), TEXT("Lamp"));
	const FZellvaneEntry Crate = MakeEntry(TEXT("DDDDDDDD000000000000000000000004"), TEXT("Crate"), TEXT("Crate__DDDDDDDD"));
	// Listed twice, under names that order the list whole.
	FZellvaneEntry CrateCopy = MakeEntry(TEXT("DDDDDDDD000000000000000000000004"), TEXT("Crate"), TEXT("Crate copy__DDDDDDDD"));
	CrateCopy.DisplayName = TEXT("Crate copy");
	const FZellvaneEntry* const Written[] = {&Chair, &Lamp, &Crate, &CrateCopy};
	for (const FZellvaneEntry* Entry : Written)
	{
		Write(*Entry);
	}
	Manager.RefreshLibrary();
	ASSERT_EQ(Manager.GetEntries().Num(), 4);
	EXPECT_TRUE(FZellvaneManagerTestAccess::EntryLookupsHoldTheList()) << "the scan left the lookups to be made later, from the entries this thread changes";
	ExpectLookupsMatchTheList("the scan");

	// The lamp's package assigned in place and saved, right after the scan: found by its new package, not by the old.
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Lamp.Id);
	ASSERT_TRUE(Listed.IsValid());
	FZellvaneEntry Converted = *Listed;
	Converted.PrimaryPackage = TEXT("/Game/Oxtarra/Lamp__BBBBBBBB/Props/Lamp");
	*Listed = Converted;
	ASSERT_TRUE(Manager.SaveEntryMetadata(*Listed));
	EXPECT_EQ(FZellvaneManagerTestAccess::FindEntryByPrimaryPackage(Converted.PrimaryPackage), Listed);
	EXPECT_EQ(FZellvaneManagerTestAccess::FindEntryByPrimaryPackage(Lamp.PrimaryPackage), nullptr);
	TakeUpChangeFromOtherEditor(Chair);
	const FZellvaneEntry Table = MakeEntry(TEXT("EEEEEEEE000000000000000000000005"), TEXT("Table"));
	Write(Table);
	ASSERT_TRUE(FZellvaneManagerTestAccess::AddEntryIncremental(Table));
	ExpectLookupsMatchTheList("changes right after the scan");
	FTestFrames::Pump(3);
	ExpectLookupsMatchTheList("the frames after them");

	const uint64 Builds = FZellvaneManagerTestAccess::EntryLookupBuildCount();
	Manager.RefreshLibrary();
	EXPECT_EQ(FZellvaneManagerTestAccess::EntryLookupBuildCount(), Builds) << "a rescan of the unchanged library made them again";
	EXPECT_TRUE(FZellvaneManagerTestAccess::EntryLookupsHoldTheList());
	ExpectLookupsMatchTheList("a rescan of the unchanged library");
}

// A list large enough to be hashed side by side, with ids in any letter case and some listed twice: each key gives
// the first listed entry with it, and once that one leaves, the next.
TEST(EntryLookup, ALargeListTakenInOnThePoolGivesTheFirstListedEntryOfEachKey)
{
	TArray<FZellvaneEntryPtr> List;
	for (int32 Index = 0; Index < 6000; ++Index)
	{
		FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		// Every 1000th entry repeats the id of the entry 500 places before it, in lower case.
		Entry->Id = Index % 1000 == 999 ? List[Index - 500]->Id.ToLower() : FString::Printf(TEXT("%08X000000000000000000000000"), Index);
		List.Add(Entry);
	}
	FZellvaneEntryLookup Lookup([](const FZellvaneEntry& Entry) -> const FString& { return Entry.Id; });
	Lookup.Build(List);
	EXPECT_EQ(Lookup.Num(), 6000 - 6);
	EXPECT_TRUE(Lookup.HasRepeats());
	for (int32 Index = 0; Index < List.Num(); ++Index)
	{
		const FZellvaneEntryPtr* Found = Lookup.Find(List[Index]->Id);
		ASSERT_NE(Found, nullptr) << Index;
		EXPECT_EQ(*Found, Index % 1000 == 999 ? List[Index - 500] : List[Index]) << Index;
	}
	EXPECT_EQ(Lookup.Find(TEXT("FFFFFFFF000000000000000000000000")), nullptr);

	// The first of a repeated id leaves the list: the key goes to the other, and repeats no more.
	const FZellvaneEntryPtr First = List[499];
	List.RemoveAt(499);
	Lookup.Remove(First, List);
	ASSERT_NE(Lookup.Find(First->Id), nullptr);
	EXPECT_EQ(*Lookup.Find(First->Id), List[998]);
	const FZellvaneEntryPtr Second = List[998];
	List.RemoveAt(998);
	Lookup.Remove(Second, List);
	EXPECT_EQ(Lookup.Find(First->Id), nullptr);
}
