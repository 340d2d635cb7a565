#include "OxtarraTestEnvironment.h"
#include "RecordHeldElsewhere.h"
#include "ZellvaneIndexRecord.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "Algo/Reverse.h"

#include "HAL/PlatformFileManager.h"
#include "Misc/Timespan.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/TestClock.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UnrealType.h"

#include <chrono>
#include <climits>
#include <functional>
#include <thread>

#include <stdio.h>
#include <unistd.h>

namespace
{
	// The index's integers sit at any byte offset: read and written through memcpy, not through a cast pointer.
	int32 IndexInt32At(const TArray<uint8>& Bytes, int32 At)
	{
		int32 Value = 0;
		FMemory::Memcpy(&Value, &Bytes[At], sizeof(Value));
		return Value;
	}

	void SetIndexInt32At(TArray<uint8>& Bytes, int32 At, int32 Value)
	{
		FMemory::Memcpy(&Bytes[At], &Value, sizeof(Value));
	}
}

// A library on disk with a few entries, and a manager started on it.
class LibraryScan : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		// Started here over the empty library, whether or not an earlier test of the process started it, so that a
		// test runs the same alone and in a program run whole.
		RestartPluginIfStartedBefore();
		FZellvaneManager::Get();
	}

	// The manager started again over the library as the test laid it out, as an editor's start finds it.
	static FZellvaneManager& StartManager()
	{
		FZellvaneManagerTestAccess::Restart(DefaultSettings());
		return FZellvaneManager::Get();
	}

	FString AddEntryOnDisk(const FString& Category, const FString& Name, const FString& Id, const FString& Updated, int32 NumFiles = 1)
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = Category;
		Entry.UpdatedUtc = Updated;
		Entry.CreatedUtc = Updated;
		Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Id);
		for (int32 I = 0; I < NumFiles; ++I)
		{
			FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
			File.PackageName = TEXT("/Game/") + Name;
			File.RelativePath = FString::Printf(TEXT("Game/%s_%d.uasset"), *Name, I);
			File.FileNameInEntry = FString::Printf(TEXT("%s_%d.uasset"), *Name, I);
			File.SizeBytes = 3;
		}
		Entry.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets"), Category, Name + TEXT("__") + Id.Left(8));
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			WriteText(FPaths::Combine(Entry.EntryFolder, File.FileNameInEntry), TEXT("abc"));
		}
		FString Error;
		FDateTime Time;
		int64 Size;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size));
		return Entry.EntryFolder;
	}

	static FString Id(int32 N) { return FString::Printf(TEXT("%08X000000000000000000000000"), N); }

	int32 ColdScans = 0;
};

TEST_F(LibraryScan, SecondScanReusesEverythingAndParsesNothing)
{
	AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	AddEntryOnDisk(TEXT("Props"), TEXT("Lamp"), Id(2), TEXT("2026-01-02T00:00:00Z"));
	FLogCapture Log;
	FZellvaneManager& Manager = StartManager();
	ASSERT_EQ(Manager.GetEntries().Num(), 2);
	EXPECT_TRUE(Manager.GetEntries()[0]->DisplayName.Equals(TEXT("Lamp"))) << "newest first";
	EXPECT_TRUE(Log.Contains(TEXT("Library refreshed: 2 asset(s) (index: miss, reused 0, re-read 2)")));

	Log.Clear();
	const FZellvaneEntryPtr Before = Manager.GetEntries()[0];
	Manager.RefreshLibrary();
	EXPECT_TRUE(Log.Contains(TEXT("Library refreshed: 2 asset(s) (index: hit, reused 2, re-read 0)")));
	EXPECT_FALSE(Log.Contains(TEXT("Failed to parse")));
	EXPECT_EQ(Manager.GetEntries()[0], Before) << "a reused entry keeps its shared pointer";
}

// A cold scan of a library of some thousands of entries (enough for the list to be sorted in parts side by side),
// many of them equal in time and name, with a damaged record among them and entries the listing names by a link:
// every good entry is listed once, in the list's order, with the stamps of its own file, the damaged one is reported
// once, and a second cold scan gives the same list in the same order.
TEST_F(LibraryScan, AColdScanListsEveryEntryInOrderWithItsOwnStampsWhateverTheWalkMet)
{
	constexpr int32 NumEntries = 4500;
	TSet<FString> Expected;
	for (int32 Index = 0; Index < NumEntries; ++Index)
	{
		FZellvaneEntry Entry;
		Entry.Id = Id(Index + 1);
		Entry.DisplayName = FString::Printf(Index % 3 ? TEXT("Prop_%02d") : TEXT("prop_%02d"), Index % 40);
		Entry.Category = FString::Printf(TEXT("Props/Set%d"), Index % 7);
		Entry.UpdatedUtc = FString::Printf(TEXT("2026-01-0%dT00:00:00Z"), 1 + Index % 6);
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
		Expected.Add(Entry.Id);
	}
	const FString Damaged = FPaths::Combine(LibraryDir, TEXT("Assets/Props/Set1/Broken__DEADBEEF/entry.json"));
	WriteText(Damaged, TEXT("{\"Id\": \"DEADBEEF\", \"DisplayName\": "));
	// A folder of entries reached by a link, and a record that is a link to a file elsewhere: the listing does not
	// tell what either is. A link that leads nowhere is no record.
	const FString Outside = FPaths::Combine(RootDir, TEXT("Outside"));
	const FString LinkedJson = AddEntryOnDisk(TEXT("Linked"), TEXT("Lamp"), Id(90001), TEXT("2026-02-01T00:00:00Z")) / TEXT("entry.json");
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*Outside, true));
	const FString LinkedRecord = FPaths::Combine(Outside, TEXT("record.json"));
	ASSERT_TRUE(IFileManager::Get().Move(*LinkedRecord, *LinkedJson));
	ASSERT_EQ(symlink(TCHAR_TO_UTF8(*LinkedRecord), TCHAR_TO_UTF8(*LinkedJson)), 0);
	const FString ShelfJson = AddEntryOnDisk(TEXT("Shelf"), TEXT("Shelf"), Id(90002), TEXT("2026-02-02T00:00:00Z")) / TEXT("entry.json");
	const FString ShelfFolder = FPaths::GetPath(ShelfJson);
	const FString OutsideShelf = FPaths::Combine(Outside, TEXT("ShelfFolder"));
	ASSERT_EQ(rename(TCHAR_TO_UTF8(*ShelfFolder), TCHAR_TO_UTF8(*OutsideShelf)), 0);
	ASSERT_EQ(symlink(TCHAR_TO_UTF8(*OutsideShelf), TCHAR_TO_UTF8(*ShelfFolder)), 0);
	const FString Dangling = FPaths::Combine(LibraryDir, TEXT("Assets/Props/Set2/Ghost__00090003/entry.json"));
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Dangling), true);
	ASSERT_EQ(symlink(TCHAR_TO_UTF8(*FPaths::Combine(Outside, TEXT("nothing.json"))), TCHAR_TO_UTF8(*Dangling)), 0);
	Expected.Add(Id(90001));
	Expected.Add(Id(90002));

	FZellvaneManager& Manager = FZellvaneManager::Get();
	const auto ListedIds = [&Manager] {
		TArray<FString> Ids;
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			Ids.Add(Entry->Id);
		}
		return Ids;
	};
	// An index no scan can use, and a walk the listing cannot vouch for: every record is read again.
	const auto ScanCold = [&] {
		WriteText(Manager.GetLibraryIndexFilePath(), TEXT("damaged"));
		IFileManager::Get().SetTimeStamp(*FPaths::Combine(LibraryDir, TEXT("Assets")), FDateTime(2020, 1, 1) + FTimespan::FromSeconds((double)++ColdScans));
		Manager.RefreshLibrary();
	};
	FLogCapture Log;
	ScanCold();
	EXPECT_EQ(Log.Count(FString::Printf(TEXT("Failed to parse entry.json: %s"), *Damaged)), 1);
	const TArray<FString> First = ListedIds();
	EXPECT_EQ(First.Num(), Expected.Num());
	EXPECT_EQ(TSet<FString>(First).Num(), First.Num()) << "each entry once";
	for (const FString& Listed : First)
	{
		EXPECT_TRUE(Expected.Contains(Listed)) << TCHAR_TO_UTF8(*Listed);
	}
	const TArray<FZellvaneEntryPtr>& Entries = Manager.GetEntries();
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		const FFileStatData Stat = IFileManager::Get().GetStatData(*FPaths::Combine(Entries[Index]->EntryFolder, TEXT("entry.json")));
		EXPECT_EQ(Entries[Index]->EntryJsonTimestamp, Stat.ModificationTime) << TCHAR_TO_UTF8(*Entries[Index]->EntryFolder);
		EXPECT_EQ(Entries[Index]->EntryJsonSize, Stat.FileSize) << TCHAR_TO_UTF8(*Entries[Index]->EntryFolder);
		if (Index > 0)
		{
			const FZellvaneEntry& Before = *Entries[Index - 1];
			const FZellvaneEntry& After = *Entries[Index];
			const int32 ByTime = Before.UpdatedUtc.Compare(After.UpdatedUtc, ESearchCase::IgnoreCase);
			EXPECT_TRUE(ByTime > 0 || (ByTime == 0 && Before.DisplayName.Compare(After.DisplayName, ESearchCase::IgnoreCase) <= 0))
				<< "newest first, then by name, at " << Index;
		}
	}

	Log.Clear();
	Manager.RefreshLibrary();
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("reused %d, re-read 0"), Expected.Num()))) << "the recorded stamps are the files' own";
	ScanCold();
	EXPECT_EQ(ListedIds(), First) << "entries equal in time and name keep one order";
}

// The list's order compares texts as FCString::Stricmp does (ASCII letters folded, other units by their value),
// whatever the texts hold and wherever they first differ: the same order as a plain sort by that compare.
TEST_F(LibraryScan, TheListIsInThePlainOrderOfTimesAndNamesOfEveryKind)
{
	// Around the lengths a compare settles from its kept prefixes (16 and 24 units), letters of either case,
	// marks between the cases' letters, Latin-1 letters (not folded) and units beyond one byte.
	const TArray<FString> Times = {TEXT("2026-01-01T10:00:00Z"), TEXT("2026-01-01T10:00:00.000Z"), TEXT("2026-01-01T10:00:00.0000Z"),
		TEXT("2026-01-01T10:00:00.0001Z"), TEXT("2026-01-01T10:00:00"), TEXT("2026-01-01t09:00:00z"), TEXT("2026-01-01T09:00:00Z[1]"),
		TEXT("2026-01-01T10:00:00.000Ä"), TEXT("2026-01-01T10:00:00.000ä"), TEXT("2026-01-01T10:00:00.000Z椅"), TEXT("椅-2026")};
	const TArray<FString> Names = {TEXT("a"), TEXT("B"), TEXT("[bracket"), TEXT("_under"), TEXT("Zed"), TEXT("~tilde"), TEXT("abcdefghijklmnoP"),
		TEXT("ABCDEFGHIJKLMNOpq"), TEXT("abcdefghijklmnopR"), TEXT("abcdefghijklmnop椅"), TEXT("abcdefghijklmnopZ"), TEXT("abcdefghijklmno"),
		TEXT("Élan"), TEXT("élan"), TEXT("elan"), TEXT("椅子"), TEXT("Ā"), TEXT("a椅"), TEXT("aZ")};
	struct FKey
	{
		FString Time;
		FString Name;
	};
	TArray<FKey> Written;
	int32 Count = 0;
	for (const FString& Time : Times)
	{
		for (const FString& Name : Names)
		{
			// Pairs equal in both keys keep the walk's order among themselves: left out, so that one order is right.
			if (Written.ContainsByPredicate([&](const FKey& Key) { return FCString::Stricmp(*Key.Time, *Time) == 0 && FCString::Stricmp(*Key.Name, *Name) == 0; }))
			{
				continue;
			}
			FZellvaneEntry Entry;
			Entry.Id = Id(++Count);
			Entry.DisplayName = Name;
			Entry.Category = TEXT("Props");
			Entry.UpdatedUtc = Entry.CreatedUtc = Time;
			Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, FString::Printf(TEXT("E%d"), Count), Entry.Id);
			FString Error;
			FDateTime Stamp;
			int64 Size = 0;
			ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Stamp, Size)) << TCHAR_TO_UTF8(*Error);
			Written.Add({Time, Name});
		}
	}
	Written.Sort([](const FKey& A, const FKey& B) {
		const int32 ByTime = FCString::Stricmp(*A.Time, *B.Time);
		return ByTime != 0 ? ByTime > 0 : FCString::Stricmp(*A.Name, *B.Name) < 0;
	});

	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	const TArray<FZellvaneEntryPtr>& Entries = Manager.GetEntries();
	ASSERT_EQ(Entries.Num(), Written.Num());
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		EXPECT_TRUE(Entries[Index]->UpdatedUtc.Equals(Written[Index].Time, ESearchCase::CaseSensitive)
			&& Entries[Index]->DisplayName.Equals(Written[Index].Name, ESearchCase::CaseSensitive))
			<< "at " << Index << ": " << TCHAR_TO_UTF8(*Entries[Index]->UpdatedUtc) << " " << TCHAR_TO_UTF8(*Entries[Index]->DisplayName) << ", plainly "
			<< TCHAR_TO_UTF8(*Written[Index].Time) << " " << TCHAR_TO_UTF8(*Written[Index].Name);
	}
}

TEST_F(LibraryScan, SkipsUnderscoreAndReplacedFoldersAndSortsByNameOnTies)
{
	AddEntryOnDisk(TEXT("_staging/deep/er"), TEXT("Hidden"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	AddEntryOnDisk(TEXT("Old_replaced_1"), TEXT("Gone"), Id(2), TEXT("2026-01-01T00:00:00Z"));
	AddEntryOnDisk(TEXT("Props"), TEXT("beta"), Id(3), TEXT("2026-01-01T00:00:00Z"));
	AddEntryOnDisk(TEXT("Props"), TEXT("Alpha"), Id(4), TEXT("2026-01-01T00:00:00Z"));
	const TArray<FZellvaneEntryPtr>& Entries = StartManager().GetEntries();
	ASSERT_EQ(Entries.Num(), 2);
	EXPECT_TRUE(Entries[0]->DisplayName.Equals(TEXT("Alpha")));
	EXPECT_TRUE(ZellvaneSubsystem::IsSkippedLibraryPath(TEXT("/lib/Assets"), TEXT("/lib/Assets/a/x_REPLACED_y/entry.json")));
	EXPECT_FALSE(ZellvaneSubsystem::IsSkippedLibraryPath(TEXT("/lib/Assets"), TEXT("/lib/Assets/a/b/entry.json")));
}

// A time kept to the second may have been rounded either way, so it matches the recorded one within a second; a time
// with a finer part matches only itself, so that an "entry.json" rewritten at the same size within the same second (an
// update's record right after an edit's, with an index written between them) is read again rather than taken from the
// index.
TEST_F(LibraryScan, ReusesWithinOneSecondOnlyTimesKeptToTheSecond)
{
	const FString Folder = AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	FZellvaneManager& Manager = StartManager();
	const FString Json = FPaths::Combine(Folder, TEXT("entry.json"));
	const FDateTime WholeSecond(2026, 3, 4, 5, 6, 7);
	struct FCase
	{
		FDateTime Time;
		const TCHAR* Expected;
	};
	const FCase Cases[] = {
		{Manager.GetEntries()[0]->EntryJsonTimestamp + FTimespan::FromSeconds(0.3), TEXT("reused 0, re-read 1")},
		{WholeSecond, TEXT("reused 0, re-read 1")},
		{WholeSecond + FTimespan::FromSeconds(1.0), TEXT("reused 1, re-read 0")},
		{WholeSecond + FTimespan::FromSeconds(2.1), TEXT("reused 0, re-read 1")},
	};
	for (const FCase& Case : Cases)
	{
		FLogCapture Log;
		ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*Json, Case.Time));
		Manager.RefreshLibrary();
		EXPECT_TRUE(Log.Contains(Case.Expected)) << TCHAR_TO_UTF8(*Case.Time.ToString());
	}
	// The same rule tells a metadata save that another editor rewrote the record meanwhile.
	const FZellvaneEntryPtr Chair = Manager.GetEntries()[0];
	ASSERT_TRUE(Manager.SaveEntryMetadata(*Chair));
	ASSERT_TRUE(IFileManager::Get().SetTimeStamp(*Json, Chair->EntryJsonTimestamp + FTimespan::FromSeconds(0.3)));
	FString Reason;
	EXPECT_TRUE(Manager.HasEntryChangedOnDisk(*Chair, Reason));
}

TEST_F(LibraryScan, AdoptsEntryLocalThumbnailAndQueuesMissingOnesOnce)
{
	const FString Folder = AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	WriteText(FPaths::Combine(Folder, TEXT("thumbnail.png")), TEXT("png"));
	FLogCapture Log;
	FZellvaneManager& Manager = StartManager();
	ASSERT_EQ(Manager.GetEntries().Num(), 1);
	const FZellvaneEntryPtr Entry = Manager.GetEntries()[0];
	EXPECT_TRUE(Entry->ThumbnailFile.Equals(TEXT("Assets/Props/Chair__00000001/thumbnail.png"))) << TCHAR_TO_UTF8(*Entry->ThumbnailFile);
	EXPECT_TRUE(Log.Contains(TEXT("[thumb] adopted 1 entry-local thumbnail.png file(s)")));
	Entry->Description = TEXT("still saves after adoption");
	EXPECT_TRUE(Manager.SaveEntryMetadata(*Entry));
}

// The adoption of a folder's thumbnail.png is a record write the editor makes by itself: an entry holding an edit
// that was refused (another machine's writer had the record in hand, so the file is still the one it was read from)
// is left alone, or the adoption's record would carry the refused notes in. Once the user's next write of the entry
// goes in, the next scan adopts the picture.
TEST_F(LibraryScan, AnEntryHoldingARefusedEditAdoptsNoPictureIntoItsRecord)
{
	const FString Folder = AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	const FString Record = FPaths::Combine(Folder, TEXT("entry.json"));
	FZellvaneManager& Manager = StartManager();
	// The index this editor wrote: the next scan takes the list in memory, refused edit and all.
	Manager.FlushDeferredIndexSave();
	const FZellvaneEntryPtr Chair = Manager.FindEntryById(Id(1));
	ASSERT_TRUE(Chair.IsValid());
	{
		const FRecordHeldElsewhere Held(*Chair);
		Chair->Description = TEXT("refused notes");
		ASSERT_FALSE(Manager.SaveEntryMetadata(*Chair));
	}
	WriteText(FPaths::Combine(Folder, TEXT("thumbnail.png")), TEXT("png"));
	const FString LocalPicture = TEXT("Assets/Props/Chair__00000001/thumbnail.png");
	FZellvaneEntry OnDisk;
	{
		FLogCapture Log;
		Manager.RefreshLibrary();
		EXPECT_TRUE(Log.Contains(TEXT("[save-left] \"Chair\": its folder's thumbnail.png is not recorded now - the entry holds an edit that was not saved")));
		ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, OnDisk));
		EXPECT_EQ(OnDisk.Description, TEXT("")) << "the refused notes reached the record";
		EXPECT_NE(OnDisk.ThumbnailFile, LocalPicture);
		ASSERT_EQ(Manager.FindEntryById(Id(1)), Chair);
		EXPECT_EQ(Chair->Description, TEXT("refused notes")) << "still shown, to be saved again";
	}
	ASSERT_TRUE(Manager.SaveEntryMetadata(*Chair));
	Manager.RefreshLibrary();
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(Record, OnDisk));
	EXPECT_EQ(OnDisk.Description, TEXT("refused notes"));
	EXPECT_EQ(OnDisk.ThumbnailFile, LocalPicture);
}

// A ThumbnailFile that leaves the library names no thumbnail file, however the scan came to know the entry (read
// cold, from the index, from the index with the folder listing kept from the last walk, or from the list in
// memory): the entry folder's own thumbnail.png is adopted in its place, and the file outside is left alone.
TEST_F(LibraryScan, ThumbnailFileOutsideTheLibraryGivesWayToTheLocalPictureWhateverTheStart)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Outside = FPaths::Combine(RootDir, TEXT("outside.png"));
	WriteText(Outside, TEXT("outside"));
	const FString EmptyLibrary = FPaths::Combine(RootDir, TEXT("Empty"));
	IFileManager::Get().MakeDirectory(*EmptyLibrary, true);
	// As at editor start: another library was scanned, so no list of this one is in memory.
	const auto StartWithoutList = [&Manager, &EmptyLibrary](const FString& Library) {
		FZellvaneSettings::Get().SetLibraryRoot(EmptyLibrary);
		Manager.RefreshLibrary();
		FZellvaneSettings::Get().SetLibraryRoot(Library);
		Manager.RefreshLibrary();
	};
	const auto UnixSeconds = [](FDateTime Time) { return (Time - FDateTime(1970, 1, 1)).GetTotalSeconds(); };
	const auto RealUnixSeconds = [] { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); };
	enum class EStart { Cold, Index, IndexAndKeptListing, ListInMemory };
	const char* const StartNames[] = {"cold", "index", "index and kept folder listing", "list in memory"};
	int32 Made = 0;
	for (const EStart Start : {EStart::Cold, EStart::Index, EStart::IndexAndKeptListing, EStart::ListInMemory})
	for (const FString& Value : {FString(TEXT("../outside.png")), FString(TEXT("Thumbnails/../../outside.png")), Outside})
	{
		SCOPED_TRACE(std::string(StartNames[(int32)Start]) + ": " + TCHAR_TO_UTF8(*Value));
		LibraryDir = FPaths::Combine(RootDir, FString::Printf(TEXT("Library%d"), ++Made));
		FZellvaneSettings::Get().SetLibraryRoot(LibraryDir);
		const FString Folder = AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(Made), TEXT("2026-01-01T00:00:00Z"));
		const FString Json = FPaths::Combine(Folder, TEXT("entry.json"));
		WriteText(Json, ReadText(Json).Replace(*FString::Printf(TEXT("Thumbnails/%s.png"), *Id(Made)), *Value));
		if (Start != EStart::Cold)
		{
			// With the clock long after the library was made, the walk vouches for its folders and is kept.
			if (Start == EStart::IndexAndKeptListing)
			{
				FTestClock::FreezeAt(UnixSeconds(FDateTime::UtcNow() + FTimespan::FromHours(1.0)));
			}
			// Without a local picture yet, the value stays as it is in the list and the index.
			StartWithoutList(LibraryDir);
			ASSERT_EQ(Manager.GetEntries().Num(), 1);
			ASSERT_EQ(Manager.GetEntries()[0]->ThumbnailFile, Value);
			if (Start != EStart::ListInMemory)
			{
				Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
			}
			FTestClock::FreezeAt(RealUnixSeconds());
			FTestClock::Unfreeze();
			// The picture comes at a later clock tick than the stamps the walk took, as it would in real use.
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		WriteText(FPaths::Combine(Folder, TEXT("thumbnail.png")), TEXT("png"));

		FLogCapture Log;
		if (Start == EStart::ListInMemory)
		{
			Manager.RefreshLibrary();
		}
		else
		{
			StartWithoutList(LibraryDir);
		}
		EXPECT_TRUE(Log.Contains(Start == EStart::Cold ? TEXT("(index: miss, reused 0, re-read 1)") : TEXT("(index: hit, reused 1, re-read 0)")))
			<< "the start it is meant to be";
		ASSERT_EQ(Manager.GetEntries().Num(), 1);
		const FString Expected = FString::Printf(TEXT("Assets/Props/Chair__%s/thumbnail.png"), *Id(Made).Left(8));
		EXPECT_EQ(Manager.GetEntries()[0]->ThumbnailFile, Expected);
		EXPECT_TRUE(Log.Contains(TEXT("[thumb] adopted 1 entry-local thumbnail.png file(s)")));
		EXPECT_TRUE(ReadText(Json).Contains(FString::Printf(TEXT("\"%s\""), *Expected))) << "written to entry.json";
		EXPECT_EQ(ReadText(Outside), TEXT("outside"));
	}
}

// A folder the walk saw without a picture of its own offers nothing to adopt, so the scan does not look at the
// file the entry's value names; a value that leaves the library is still reported by the first scan to meet it.
TEST_F(LibraryScan, ScanReportsAThumbnailValueOutsideTheLibraryOnceWithoutALocalPicture)
{
	// An id no other test uses: a value is reported once per editor process for an entry, and an earlier test of a
	// program run whole may have met it.
	const FString Own = Id(0x5CA17);
	const FString Folder = AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Own, TEXT("2026-01-01T00:00:00Z"));
	const FString Json = FPaths::Combine(Folder, TEXT("entry.json"));
	WriteText(Json, ReadText(Json).Replace(*FString::Printf(TEXT("Thumbnails/%s.png"), *Own), TEXT("../outside.png")));
	FLogCapture Log;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	ASSERT_EQ(Manager.GetEntries().Num(), 1);
	EXPECT_EQ(Manager.GetEntries()[0]->ThumbnailFile, TEXT("../outside.png")) << "nothing adopted, nothing rewritten";
	EXPECT_EQ(Log.Count(TEXT("[thumb] ignoring a thumbnail path outside the library for 'Chair': ../outside.png")), 1);
	EXPECT_EQ(Log.Count(TEXT("[thumb] adopted")), 0);
}

TEST_F(LibraryScan, EntryWithoutThumbnailIsQueuedOncePerRun)
{
	const FString Folder = AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	FString Text = ReadText(FPaths::Combine(Folder, TEXT("entry.json")));
	Text.ReplaceInline(*FString::Printf(TEXT("Thumbnails/%s.png"), *Id(1)), TEXT(""));
	Text.ReplaceInline(TEXT("\"primaryObjectPath\": \"\""), TEXT("\"primaryObjectPath\": \"/Game/Chair.Chair\""));
	WriteText(FPaths::Combine(Folder, TEXT("entry.json")), Text);
	FLogCapture Log;
	FZellvaneManager& Manager = StartManager();
	EXPECT_EQ(Manager.GetPendingThumbnailCount(), 1);
	Manager.RefreshLibrary();
	EXPECT_EQ(Manager.GetPendingThumbnailCount(), 1) << "a second scan in the same run does not queue it again";
	EXPECT_EQ(Log.Count(TEXT("[thumb] auto-queued 1 entry(ies) that have no thumbnail yet")), 1);
}

TEST_F(LibraryScan, IndexRoundTripAndHeader)
{
	for (int32 I = 1; I <= 6; ++I)
	{
		AddEntryOnDisk(TEXT("Props"), FString::Printf(TEXT("E%d"), I), Id(I), TEXT("2026-01-01T00:00:00Z"), 2);
	}
	FZellvaneManager& Manager = StartManager();
	WriteText(FPaths::Combine(LibraryDir, TEXT("library_index.json")), TEXT("{}"));
	Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(LibraryDir, TEXT("library_index.json")))) << "removed after a verified write";

	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Manager.GetLibraryIndexFilePath()));
	ASSERT_GT(Bytes.Num(), 8);
	EXPECT_EQ(Bytes[0], 0x52);
	EXPECT_EQ(Bytes[1], 0x54);
	EXPECT_EQ(Bytes[2], 0x58);
	EXPECT_EQ(Bytes[3], 0x4F);
	EXPECT_EQ(Bytes[4], 5);
	EXPECT_TRUE(FPaths::GetCleanFilename(Manager.GetLibraryIndexFilePath()).Equals(TEXT("library_index_5.3.bin")));

	TMap<FString, FZellvaneEntryPtr> Loaded;
	ASSERT_TRUE(Manager.LoadLibraryIndex(LibraryDir, Loaded));
	ASSERT_EQ(Loaded.Num(), 6);
	for (const auto& Pair : Loaded)
	{
		const FZellvaneEntryPtr Original = Manager.FindEntryById(Pair.Value->Id);
		ASSERT_TRUE(Original.IsValid());
		EXPECT_TRUE(Pair.Value->DisplayName.Equals(Original->DisplayName));
		EXPECT_EQ(Pair.Value->Files.Num(), 2);
		EXPECT_EQ(Pair.Value->TotalSizeBytes, 6);
		EXPECT_EQ(Pair.Value->EntryJsonTimestamp, Original->EntryJsonTimestamp);
		EXPECT_TRUE(Pair.Value->EntryFolder.Equals(Original->EntryFolder));
	}

	// Every truncation of the file is refused with an empty map, never read past its end.
	for (int32 Length = 0; Length < Bytes.Num(); ++Length)
	{
		const TArray<uint8> Cut(Bytes.GetData(), Length);
		FFileHelper::SaveArrayToFile(Cut, *Manager.GetLibraryIndexFilePath());
		TMap<FString, FZellvaneEntryPtr> Partial;
		EXPECT_FALSE(Manager.LoadLibraryIndex(LibraryDir, Partial)) << Length;
		EXPECT_EQ(Partial.Num(), 0) << Length;
	}
}

TEST_F(LibraryScan, IndexRejections)
{
	AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	FZellvaneManager& Manager = StartManager();
	Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
	TArray<uint8> Good;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Good, *Manager.GetLibraryIndexFilePath()));
	// Offset of the record count: magic, version, then the two version strings in the archive's form.
	const int32 EngineLen = IndexInt32At(Good, 8);
	const int32 PluginAt = 12 + EngineLen;
	const int32 PluginLen = IndexInt32At(Good, PluginAt);
	const int32 CountAt = PluginAt + 4 + PluginLen;
	const int32 FirstRecordAt = CountAt + 4;

	struct FCase
	{
		const TCHAR* Name;
		TFunction<void(TArray<uint8>&)> Damage;
		const TCHAR* LogText;
	};
	const FCase Cases[] = {
		{TEXT("magic"), [](TArray<uint8>& B) { B[0] = 0; }, TEXT("library index skipped (magic=")},
		{TEXT("version"), [](TArray<uint8>& B) { B[4] = 3; }, TEXT("expected v5 in library_index_5.3.bin) - rebuilding from a full scan")},
		{TEXT("engine text"), [](TArray<uint8>& B) { B[12] = '4'; }, TEXT("library index was written by a different engine/plugin")},
		{TEXT("plugin text"), [PluginAt](TArray<uint8>& B) { B[PluginAt + 4] = 'x'; }, TEXT("library index was written by a different engine/plugin")},
		{TEXT("zero body"), [FirstRecordAt](TArray<uint8>& B) { SetIndexInt32At(B, FirstRecordAt, 0); }, TEXT("has an invalid record size (0, remaining")},
		{TEXT("negative body"), [FirstRecordAt](TArray<uint8>& B) { SetIndexInt32At(B, FirstRecordAt, -5); }, TEXT("has an invalid record size (-5, remaining")},
		{TEXT("huge body"), [FirstRecordAt](TArray<uint8>& B) { SetIndexInt32At(B, FirstRecordAt, 1 << 30); }, TEXT("has an invalid record size (")},
		{TEXT("count"), [CountAt](TArray<uint8>& B) { SetIndexInt32At(B, CountAt, 2000001); }, nullptr},
		{TEXT("count beyond the file"), [CountAt](TArray<uint8>& B) { SetIndexInt32At(B, CountAt, 2000000); },
			TEXT("library index claims 2000000 entries in")},
	};
	for (const FCase& Case : Cases)
	{
		FLogCapture Log;
		TArray<uint8> Bytes = Good;
		Case.Damage(Bytes);
		FFileHelper::SaveArrayToFile(Bytes, *Manager.GetLibraryIndexFilePath());
		TMap<FString, FZellvaneEntryPtr> Loaded;
		EXPECT_FALSE(Manager.LoadLibraryIndex(LibraryDir, Loaded)) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Loaded.Num(), 0);
		if (Case.LogText)
		{
			EXPECT_TRUE(Log.Contains(Case.LogText)) << TCHAR_TO_UTF8(Case.Name);
		}
	}
}

TEST_F(LibraryScan, IncompleteIndexRule)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	auto MakeList = [this](int32 Count, int32 WithoutFiles) {
		TArray<FZellvaneEntryPtr> List;
		for (int32 I = 0; I < Count; ++I)
		{
			FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
			Entry->Id = Id(100 + I);
			Entry->EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/x"), Entry->Id);
			if (I >= WithoutFiles)
			{
				Entry->Files.AddDefaulted();
			}
			List.Add(Entry);
		}
		return List;
	};
	TMap<FString, FZellvaneEntryPtr> Loaded;
	Manager.SaveLibraryIndex(LibraryDir, MakeList(5, 3));
	FLogCapture Log;
	EXPECT_FALSE(Manager.LoadLibraryIndex(LibraryDir, Loaded));
	EXPECT_TRUE(Log.Contains(TEXT("binary index looks incomplete (3 of 5 entries have no file list) - rebuilding from a full scan")));
	Manager.SaveLibraryIndex(LibraryDir, MakeList(4, 4));
	EXPECT_TRUE(Manager.LoadLibraryIndex(LibraryDir, Loaded));
	EXPECT_EQ(Loaded.Num(), 4);
}

TEST_F(LibraryScan, DeferredSaveCoalescesBursts)
{
	FTestClock::Freeze();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString IndexPath = Manager.GetLibraryIndexFilePath();
	struct FCase
	{
		double Gap;
		int32 FramesUntilWritten;
	};
	// The save is written by a worker: the frame it starts on is the one counted, and its end is waited for.
	const auto SaveStarted = [&]() { return Manager.IsLibraryIndexSaveRunning() || FPaths::FileExists(IndexPath); };
	// Scans arm the save; the ticker runs every 1.0 s and writes once the list has been quiet for 0.5 s.
	for (const FCase& Case : {FCase{0.3, 100}, FCase{0.8, 200}})
	{
		FTestFrames::Pump(300, 0.01);
		Manager.WaitForLibraryIndexSave();
		IFileManager::Get().Delete(*IndexPath, false, true, true);
		AddEntryOnDisk(TEXT("Props"), FString::Printf(TEXT("A%d"), Case.FramesUntilWritten), Id(Case.FramesUntilWritten), TEXT("2026-01-01T00:00:00Z"));
		Manager.RefreshLibrary();
		FTestFrames::Pump((int32)(Case.Gap * 100), 0.01);
		AddEntryOnDisk(TEXT("Props"), FString::Printf(TEXT("B%d"), Case.FramesUntilWritten), Id(Case.FramesUntilWritten + 1), TEXT("2026-01-01T00:00:00Z"));
		Manager.RefreshLibrary();
		int32 Frames = (int32)(Case.Gap * 100);
		while (!SaveStarted() && Frames < 400)
		{
			FTestFrames::Pump(1, 0.01);
			++Frames;
		}
		Manager.WaitForLibraryIndexSave();
		EXPECT_TRUE(FPaths::FileExists(IndexPath));
		EXPECT_NEAR(Frames, Case.FramesUntilWritten, 2) << Case.Gap;
	}
}

// Changes that keep coming more often than the quiet time allow still get the index written, after at most 5 s.
TEST_F(LibraryScan, ADeferredSaveIsNotPostponedForever)
{
	FTestClock::Freeze();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString IndexPath = Manager.GetLibraryIndexFilePath();
	const auto SaveStarted = [&]() { return Manager.IsLibraryIndexSaveRunning() || FPaths::FileExists(IndexPath); };
	FTestFrames::Pump(300, 0.01);
	Manager.WaitForLibraryIndexSave();
	IFileManager::Get().Delete(*IndexPath, false, true, true);
	int32 Frames = 0;
	for (int32 Change = 0; Change < 40 && !SaveStarted(); ++Change)
	{
		AddEntryOnDisk(TEXT("Props"), FString::Printf(TEXT("Busy%d"), Change), Id(500 + Change), TEXT("2026-01-01T00:00:00Z"));
		Manager.RefreshLibrary();
		for (int32 Step = 0; Step < 30 && !SaveStarted(); ++Step)
		{
			FTestFrames::Pump(1, 0.01);
			++Frames;
		}
	}
	Manager.WaitForLibraryIndexSave();
	ASSERT_TRUE(FPaths::FileExists(IndexPath)) << "a change every 0.3 s postponed the save for 12 s";
	EXPECT_LE(Frames, 610) << "written once the index had been dirty for 5 s, at the next 1.0 s tick";
}

TEST_F(LibraryScan, DeletingAFolderByHandMarksTheIndexDirty)
{
	AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	const FString Gone = AddEntryOnDisk(TEXT("Props"), TEXT("Lamp"), Id(2), TEXT("2026-01-01T00:00:00Z"));
	FZellvaneManager& Manager = StartManager();
	ASSERT_EQ(Manager.GetEntries().Num(), 2);
	IFileManager::Get().DeleteDirectory(*Gone, false, true);
	FLogCapture Log;
	Manager.RefreshLibrary();
	EXPECT_EQ(Manager.GetEntries().Num(), 1);
	EXPECT_TRUE(Log.Contains(TEXT("index dirty (deferred save)")));
}

namespace
{
	// Every reflected field of the entry set to a value of its own: texts alternate between ASCII and text beyond
	// the Basic Multilingual Plane, numbers and flags differ from their defaults.
	void FillEveryField(FZellvaneEntry& Entry)
	{
		int32 Index = 0;
		for (const std::unique_ptr<FProperty>& Property : FZellvaneEntry::StaticStruct()->GetPropertiesInOrder())
		{
			++Index;
			if (const FStrProperty* Text = CastField<FStrProperty>(Property.get()))
			{
				Text->SetPropertyValue_InContainer(&Entry, Index % 2 ? FString::Printf(TEXT("%s-%d"), *Property->GetName(), Index)
					: FString::Printf(TEXT("名前 %d é 😀"), Index));
			}
			else if (const FIntProperty* Int = CastField<FIntProperty>(Property.get()))
			{
				Int->SetPropertyValue_InContainer(&Entry, -1000003 * Index);
			}
			else if (const FBoolProperty* Flag = CastField<FBoolProperty>(Property.get()))
			{
				Flag->SetPropertyValue_InContainer(&Entry, true);
			}
		}
		Entry.Id = TEXT("c0ffee-Id_42");
		Entry.Tags = {TEXT("wood"), TEXT("类型:StaticMesh"), TEXT(""), TEXT("emoji 😀")};
		Entry.LODTriangleCounts = {0, -1, 2147483647};
		for (int32 File = 0; File < 3; ++File)
		{
			FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
			Record.PackageName = FString::Printf(TEXT("/Game/椅子/Chair_%d"), File);
			Record.ClassName = File == 1 ? FString() : FString(TEXT("StaticMesh"));
			Record.RelativePath = FString::Printf(TEXT("Game/椅子/Chair_%d.uasset"), File);
			Record.SizeBytes = (int64)5000000000 + File;
			Record.FileNameInEntry = FString::Printf(TEXT("Chair_%d 😀.uasset"), File);
		}
		Entry.RecomputeTotalSize();
	}

	void ExpectSameFields(const FZellvaneEntry& Read, const FZellvaneEntry& Written)
	{
		for (const std::unique_ptr<FProperty>& Property : FZellvaneEntry::StaticStruct()->GetPropertiesInOrder())
		{
			EXPECT_TRUE(Property->Identical(Property->ContainerPtrToValuePtr<void>(&Read), Property->ContainerPtrToValuePtr<void>(&Written)))
				<< TCHAR_TO_UTF8(*Property->GetName());
		}
		EXPECT_TRUE(Read.EntryFolder.Equals(Written.EntryFolder, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Read.EntryFolder);
		EXPECT_EQ(Read.EntryJsonTimestamp, Written.EntryJsonTimestamp);
		EXPECT_EQ(Read.EntryJsonSize, Written.EntryJsonSize);
	}

	FString JsonPathIn(const FZellvaneEntry& Entry) { return FPaths::Combine(Entry.EntryFolder, TEXT("entry.json")); }

	// Offsets inside the first record of an index file.
	struct FFirstRecord
	{
		int32 LengthAt = 0;
		int32 FieldsAt = 0;
	};

	FFirstRecord LocateFirstRecord(const TArray<uint8>& Bytes)
	{
		auto Int32At = [&Bytes](int32 At) { return IndexInt32At(Bytes, At); };
		const int32 PluginAt = 12 + Int32At(8);
		FFirstRecord Record;
		Record.LengthAt = PluginAt + 4 + Int32At(PluginAt) + 4;
		const int32 BodyAt = Record.LengthAt + 4;
		Record.FieldsAt = BodyAt + 4 + Int32At(BodyAt) + 16;
		return Record;
	}
}

// The index carries every reflected field (texts beyond ASCII, empty texts and arrays, large sizes) and the runtime
// fields it restores, also for an entry folder whose path is not ASCII.
TEST_F(LibraryScan, IndexRoundTripKeepsEveryField)
{
	EXPECT_EQ(FZellvaneEntry::StaticStruct()->GetPropertiesInOrder().size(), (size_t)ZellvaneIndexRecord::NumEntryFields)
		<< "a new reflected field must be added to the index record";
	EXPECT_EQ(FZellvaneFileRecord::StaticStruct()->GetPropertiesInOrder().size(), (size_t)ZellvaneIndexRecord::NumFileFields);
	FZellvaneEntry Full;
	FillEveryField(Full);
	Full.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/Möbel/Stuhl 椅子__c0ffee"));
	Full.EntryJsonTimestamp = FDateTime(2026, 3, 4, 5, 6, 7, 891);
	Full.EntryJsonSize = 1234;
	FZellvaneEntry Empty;
	Empty.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/x/Empty__00000000"));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.SaveLibraryIndex(LibraryDir, {MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(Full), MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(Empty)});

	TMap<FString, FZellvaneEntryPtr> Loaded;
	ASSERT_TRUE(Manager.LoadLibraryIndex(LibraryDir, Loaded));
	ASSERT_EQ(Loaded.Num(), 2);
	for (const FZellvaneEntry* Written : {&Full, &Empty})
	{
		const FZellvaneEntryPtr* Read = Loaded.Find(JsonPathIn(*Written));
		ASSERT_TRUE(Read && Read->IsValid()) << TCHAR_TO_UTF8(*Written->EntryFolder);
		ExpectSameFields(**Read, *Written);
	}
}

// While the records are decoded, each entry is compared with the one before it, across the borders of the pieces
// the decode works in too, and the answer is what comparing the neighbours of the file's order one by one gives.
TEST_F(LibraryScan, IndexLoadSeesWhetherItsRecordsStandInTheListOrder)
{
	// Later entries have earlier times; each time is shared by two entries whose names order them.
	const auto MakeList = [this](int32 Num) {
		TArray<FZellvaneEntryPtr> List;
		for (int32 I = 0; I < Num; ++I)
		{
			const FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
			Entry->Id = Id(I + 1);
			Entry->DisplayName = FString::Printf(TEXT("Prop%04d"), I);
			Entry->UpdatedUtc = FString::Printf(TEXT("2026-01-01T%02d:%02d:00Z"), 23 - (I / 2) / 60, 59 - (I / 2) % 60);
			Entry->EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/Props"), FString::Printf(TEXT("E%04d__%08X"), I, I + 1));
			FZellvaneFileRecord& File = Entry->Files.AddDefaulted_GetRef();
			File.RelativePath = TEXT("Game/E.uasset");
			File.SizeBytes = 1;
			Entry->RecomputeTotalSize();
			List.Add(Entry);
		}
		return List;
	};
	// The list order, spelled out: larger time first, then name, both without regard to case.
	const auto Before = [](const FZellvaneEntryPtr& A, const FZellvaneEntryPtr& B) {
		const int32 ByTime = A->UpdatedUtc.Compare(B->UpdatedUtc, ESearchCase::IgnoreCase);
		return ByTime > 0 || (ByTime == 0 && A->DisplayName.Compare(B->DisplayName, ESearchCase::IgnoreCase) < 0);
	};
	struct FCase
	{
		const char* Name;
		int32 Num;
		std::function<void(TArray<FZellvaneEntryPtr>&)> Change;
	};
	const FCase Cases[] = {
		{"in order, three pieces", 150, [](TArray<FZellvaneEntryPtr>&) {}},
		{"in order, one record", 1, [](TArray<FZellvaneEntryPtr>&) {}},
		{"swapped inside a piece", 150, [](TArray<FZellvaneEntryPtr>& List) { List.Swap(10, 11); }},
		{"swapped across the first border", 150, [](TArray<FZellvaneEntryPtr>& List) { List.Swap(63, 64); }},
		{"swapped across the second border", 150, [](TArray<FZellvaneEntryPtr>& List) { List.Swap(127, 128); }},
		{"tied across a border", 150,
			[](TArray<FZellvaneEntryPtr>& List) {
				List[128]->UpdatedUtc = List[127]->UpdatedUtc;
				List[128]->DisplayName = List[127]->DisplayName.ToUpper();
			}},
		{"tied inside a piece", 150, [](TArray<FZellvaneEntryPtr>& List) { List[21]->DisplayName = List[20]->DisplayName.ToLower(); }},
		{"last two swapped", 150, [](TArray<FZellvaneEntryPtr>& List) { List.Swap(148, 149); }},
		{"reversed", 150, [](TArray<FZellvaneEntryPtr>& List) { Algo::Reverse(List); }},
	};
	FZellvaneManager& Manager = FZellvaneManager::Get();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<FZellvaneEntryPtr> List = MakeList(Case.Num);
		Case.Change(List);
		bool bExpected = true;
		for (int32 Index = 1; Index < List.Num(); ++Index)
		{
			bExpected &= Before(List[Index - 1], List[Index]);
		}
		Manager.SaveLibraryIndex(LibraryDir, List);
		TMap<FString, FZellvaneEntryPtr> Loaded;
		TArray<FZellvaneEntryPtr> InFileOrder;
		FZellvaneIndexOrder Order;
		Order.bStrictlyInOrder = !bExpected;
		ASSERT_TRUE(Manager.LoadLibraryIndex(LibraryDir, Loaded, InFileOrder, &Order));
		ASSERT_EQ(InFileOrder.Num(), Case.Num);
		EXPECT_EQ(Order.bStrictlyInOrder, bExpected);
		if (bExpected)
		{
			EXPECT_EQ(Order.Compares, (uint64)(Case.Num - 1)) << "each neighbour once";
		}
	}
}

// Damage inside a record's fields, where the framing is still sound, is refused with the truncation warning and an
// empty map; the scan then reads every entry.json and loses nothing. No flipped byte of a record makes the loader
// read past the record or hand back part of the list.
TEST_F(LibraryScan, IndexDamageInsideARecordIsRefusedCleanly)
{
	for (int32 I = 1; I <= 3; ++I)
	{
		AddEntryOnDisk(TEXT("Props"), FString::Printf(TEXT("E%d"), I), Id(I), TEXT("2026-01-01T00:00:00Z"), 2);
	}
	FZellvaneManager& Manager = StartManager();
	Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
	const FString IndexPath = Manager.GetLibraryIndexFilePath();
	TArray<uint8> Good;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Good, *IndexPath));
	const FFirstRecord First = LocateFirstRecord(Good);
	const int32 IdAt = First.FieldsAt + 6;
	const int32 FirstBodyBytes = IndexInt32At(Good, First.LengthAt);

	struct FCase
	{
		const TCHAR* Name;
		TFunction<void(TArray<uint8>&)> Damage;
	};
	const FCase Cases[] = {
		{TEXT("field count"), [&](TArray<uint8>& B) { B[First.FieldsAt] = 29; }},
		{TEXT("file field count"), [&](TArray<uint8>& B) { B[First.FieldsAt + 1] = 4; }},
		{TEXT("text longer than the record"), [&](TArray<uint8>& B) { SetIndexInt32At(B, IdAt, 0x7FFFFFFF); }},
		{TEXT("wide text longer than the record"), [&](TArray<uint8>& B) { SetIndexInt32At(B, IdAt, -0x40000000); }},
		{TEXT("text of impossible length"), [&](TArray<uint8>& B) { SetIndexInt32At(B, IdAt, INT_MIN); }},
		{TEXT("fields cut short"), [&](TArray<uint8>& B) {
			 const int32 Cut = FirstBodyBytes - (First.FieldsAt - First.LengthAt - 4) - 3;
			 SetIndexInt32At(B, First.LengthAt, FirstBodyBytes - Cut);
			 B.RemoveAt(First.LengthAt + 4 + FirstBodyBytes - Cut, Cut);
		 }},
	};
	int32 Round = 0;
	for (const FCase& Case : Cases)
	{
		TArray<uint8> Bytes = Good;
		Case.Damage(Bytes);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *IndexPath));
		IFileManager::Get().SetTimeStamp(*IndexPath, FDateTime::UtcNow() + FTimespan::FromSeconds(++Round));
		FLogCapture Log;
		TMap<FString, FZellvaneEntryPtr> Loaded;
		EXPECT_FALSE(Manager.LoadLibraryIndex(LibraryDir, Loaded)) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Loaded.Num(), 0) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_TRUE(Log.Contains(TEXT("library index is truncated at entry 0 - falling back to a full scan"))) << TCHAR_TO_UTF8(Case.Name);
		Manager.RefreshLibrary();
		EXPECT_TRUE(Log.Contains(TEXT("Library refreshed: 3 asset(s) (index: miss, reused 0, re-read 3)"))) << TCHAR_TO_UTF8(Case.Name);
	}

	for (int32 At = First.LengthAt + 4; At < First.LengthAt + 4 + FirstBodyBytes; ++At)
	{
		TArray<uint8> Bytes = Good;
		Bytes[At] ^= 0xA5;
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *IndexPath));
		FLogCapture Quiet;
		TMap<FString, FZellvaneEntryPtr> Loaded;
		const bool bLoaded = Manager.LoadLibraryIndex(LibraryDir, Loaded);
		EXPECT_EQ(Loaded.Num(), bLoaded ? 3 : 0) << At;
	}
}

// File sizes come from files that other editors and tools write. A size below -1 (the mark of a file that was
// missing when it was recorded), or sizes whose sum passes the range of the entry's total, make a damaged record:
// the index is refused whole, without a line, and the scan reads every entry.json; an entry.json that carries them
// is refused with the parse warning and left out of the list.
TEST_F(LibraryScan, ImpossibleFileSizesMakeADamagedRecord)
{
	AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"), 2);
	AddEntryOnDisk(TEXT("Props"), TEXT("Lamp"), Id(2), TEXT("2026-01-02T00:00:00Z"), 2);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	ASSERT_EQ(Manager.GetEntries().Num(), 2);
	TArray<FZellvaneEntryPtr> Marked;
	for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
	{
		Marked.Add(MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(*Entry));
	}
	Marked[1]->Files[0].SizeBytes = -1;
	Marked[1]->Files[1].SizeBytes = MAX_int64;
	Manager.SaveLibraryIndex(LibraryDir, Marked);
	TMap<FString, FZellvaneEntryPtr> WithMissingFile;
	EXPECT_TRUE(Manager.LoadLibraryIndex(LibraryDir, WithMissingFile)) << "a missing file's -1 is no damage";
	EXPECT_EQ(WithMissingFile.Num(), 2);

	const TArray<int64> Cases[] = {{-2, 3}, {MAX_int64, 1}, {MAX_int64 / 2 + 1, MAX_int64 / 2 + 1}};
	int32 Number = 10;
	for (const TArray<int64>& Sizes : Cases)
	{
		SCOPED_TRACE(Sizes[0]);
		TArray<FZellvaneEntryPtr> Listed;
		for (const FZellvaneEntryPtr& Entry : Manager.GetEntries())
		{
			Listed.Add(MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>(*Entry));
		}
		for (int32 Index = 0; Index < Sizes.Num(); ++Index)
		{
			Listed[1]->Files[Index].SizeBytes = Sizes[Index];
		}
		Manager.SaveLibraryIndex(LibraryDir, Listed);
		FLogCapture Log;
		TMap<FString, FZellvaneEntryPtr> Loaded;
		EXPECT_FALSE(Manager.LoadLibraryIndex(LibraryDir, Loaded));
		EXPECT_EQ(Loaded.Num(), 0);
		EXPECT_FALSE(Log.Contains(TEXT("library index is truncated"))) << "whole, but not plausible";

		FZellvaneEntry Hostile = *Listed[1];
		Hostile.Id = Id(++Number);
		Hostile.DisplayName = TEXT("Hostile");
		Hostile.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/Props"), TEXT("Hostile__") + Hostile.Id.Left(8));
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Hostile, Error, Time, Size));
		const FString JsonPath = FPaths::Combine(Hostile.EntryFolder, TEXT("entry.json"));
		FZellvaneEntry Read;
		EXPECT_FALSE(FZellvaneManager::ReadEntryJson(JsonPath, Read));
		EXPECT_TRUE(Log.Contains(TEXT("Failed to parse entry.json: ") + JsonPath));
		Manager.RefreshLibrary();
		EXPECT_EQ(Manager.GetEntries().Num(), 2);
		EXPECT_FALSE(Manager.FindEntryById(Hostile.Id).IsValid());
		EXPECT_TRUE(Manager.FindEntryById(Id(2)).IsValid());
	}
}

// An index of another format version or another plug-in version is refused from its header: the records after it
// are never looked at (here a damaged first record length would otherwise be reported).
TEST_F(LibraryScan, IndexOfAnotherVersionIsRefusedBeforeItsRecords)
{
	AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	FZellvaneManager& Manager = StartManager();
	Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
	const FString IndexPath = Manager.GetLibraryIndexFilePath();
	TArray<uint8> Good;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Good, *IndexPath));
	const FFirstRecord First = LocateFirstRecord(Good);
	const int32 PluginAt = 12 + IndexInt32At(Good, 8);

	struct FCase
	{
		int32 Version;
		bool bOtherPlugin;
		const TCHAR* LogText;
	};
	const FCase Cases[] = {
		{4, false, TEXT("library index skipped (magic=1331188818 version=4, expected v5 in library_index_5.3.bin) - rebuilding from a full scan")},
		{6, false, TEXT("library index skipped (magic=1331188818 version=6, expected v5 in library_index_5.3.bin) - rebuilding from a full scan")},
		{5, true, TEXT("library index was written by a different engine/plugin")},
	};
	int32 Round = 0;
	for (const FCase& Case : Cases)
	{
		TArray<uint8> Bytes = Good;
		SetIndexInt32At(Bytes, 4, Case.Version);
		Bytes[PluginAt + 4] ^= Case.bOtherPlugin ? 0x01 : 0;
		SetIndexInt32At(Bytes, First.LengthAt, -5);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *IndexPath));
		IFileManager::Get().SetTimeStamp(*IndexPath, FDateTime::UtcNow() + FTimespan::FromSeconds(++Round));
		FLogCapture Log;
		TMap<FString, FZellvaneEntryPtr> Loaded;
		EXPECT_FALSE(Manager.LoadLibraryIndex(LibraryDir, Loaded)) << Case.Version;
		EXPECT_TRUE(Log.Contains(Case.LogText)) << Case.Version;
		EXPECT_FALSE(Log.Contains(TEXT("invalid record size"))) << Case.Version;
		EXPECT_FALSE(Log.Contains(TEXT("index: read file"))) << Case.Version;
		Manager.RefreshLibrary();
		EXPECT_TRUE(Log.Contains(TEXT("Library refreshed: 1 asset(s) (index: miss, reused 0, re-read 1)"))) << Case.Version;
	}
}

// A list of large records, one of them larger than 3 MiB: every record comes back; a cut anywhere, inside a record
// or its length, is still refused whole.
TEST_F(LibraryScan, IndexRecordsLargerThanTheReadWindow)
{
	TArray<FZellvaneEntryPtr> List;
	for (int32 I = 0; I < 300; ++I)
	{
		FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		Entry->Id = Id(1000 + I);
		Entry->EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/Big"), Entry->Id);
		const int32 Length = I == 150 ? 3 * 1024 * 1024 : 3000 + 7 * I;
		Entry->Description = FString::ChrN(Length, I % 3 == 0 ? TCHAR(0x6905) : TCHAR('a' + I % 26));
		Entry->Files.AddDefaulted();
		List.Add(Entry);
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.SaveLibraryIndex(LibraryDir, List);
	TMap<FString, FZellvaneEntryPtr> Loaded;
	ASSERT_TRUE(Manager.LoadLibraryIndex(LibraryDir, Loaded));
	ASSERT_EQ(Loaded.Num(), List.Num());
	for (const FZellvaneEntryPtr& Written : List)
	{
		const FZellvaneEntryPtr* Read = Loaded.Find(JsonPathIn(*Written));
		ASSERT_TRUE(Read) << TCHAR_TO_UTF8(*Written->Id);
		EXPECT_TRUE((*Read)->Description.Equals(Written->Description, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Written->Id);
	}

	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Manager.GetLibraryIndexFilePath()));
	for (const int32 Length : {600000, 1100000, 3000000, Bytes.Num() - 1})
	{
		const TArray<uint8> Cut(Bytes.GetData(), Length);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Cut, *Manager.GetLibraryIndexFilePath()));
		TMap<FString, FZellvaneEntryPtr> Partial;
		EXPECT_FALSE(Manager.LoadLibraryIndex(LibraryDir, Partial)) << Length;
		EXPECT_EQ(Partial.Num(), 0) << Length;
	}
}

namespace
{
	// Where each record of an index file starts (its length field), found by following the lengths one by one.
	TArray<int32> RecordStarts(const TArray<uint8>& Bytes)
	{
		const int32 PluginAt = 12 + IndexInt32At(Bytes, 8);
		const int32 CountAt = PluginAt + 4 + IndexInt32At(Bytes, PluginAt);
		TArray<int32> Starts;
		int32 At = CountAt + 4;
		for (int32 Index = 0; Index < IndexInt32At(Bytes, CountAt); ++Index)
		{
			Starts.Add(At);
			At += 4 + IndexInt32At(Bytes, At);
		}
		return Starts;
	}

	// The plain reading of an index file: one record after another, each body through the record reader.
	TArray<TPair<FString, FZellvaneEntry>> ReadRecordsOneByOne(const TArray<uint8>& Bytes)
	{
		TArray<TPair<FString, FZellvaneEntry>> Read;
		for (const int32 At : RecordStarts(Bytes))
		{
			TPair<FString, FZellvaneEntry>& Record = Read.AddDefaulted_GetRef();
			EXPECT_EQ(ZellvaneIndexRecord::ReadBody(&Bytes[At + 4], IndexInt32At(Bytes, At), Record.Key, Record.Value), ZellvaneIndexRecord::EBodyRead::Read);
			Record.Value.EntryFolder = FPaths::GetPath(Record.Key);
			Record.Value.RefreshRuntimeFields();
		}
		return Read;
	}
}

// A list of many records, decoded side by side in pieces: the loader gives what reading them one by one gives, in
// file order, and its map holds the last record of a path written twice (here across pieces). Damage in any record,
// at the edges of the pieces and at the end, refuses the index whole, and the first damage in the file is the one
// reported, whichever kind comes later.
TEST_F(LibraryScan, IndexDecodedInPiecesEqualsReadingOneByOne)
{
	TArray<FZellvaneEntryPtr> List;
	for (int32 I = 0; I < 700; ++I)
	{
		FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
		if (I % 50 == 0)
		{
			FillEveryField(*Entry);
		}
		Entry->Id = Id(2000 + I);
		Entry->DisplayName = FString::Printf(I % 3 ? TEXT("Entry %d") : TEXT("Stück %d 😀"), I);
		Entry->UpdatedUtc = FString::Printf(TEXT("2026-01-01T00:%02d:%02dZ"), I / 60 % 60, I % 60);
		Entry->Tags = {FString::Printf(TEXT("tag%d"), I % 7)};
		FZellvaneFileRecord& File = Entry->Files.AddDefaulted_GetRef();
		File.RelativePath = FString::Printf(TEXT("Game/F%d.uasset"), I);
		File.SizeBytes = I;
		Entry->RecomputeTotalSize();
		// Entry 640 is written to the folder of entry 10: the later record is the one the path leads to.
		Entry->EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/Many"), I == 640 ? Id(2010) : Entry->Id);
		Entry->EntryJsonTimestamp = FDateTime(2026, 1, 1) + FTimespan::FromSeconds((double)I);
		Entry->EntryJsonSize = 100 + I;
		List.Add(Entry);
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.SaveLibraryIndex(LibraryDir, List);
	const FString IndexPath = Manager.GetLibraryIndexFilePath();
	TArray<uint8> Good;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Good, *IndexPath));
	const TArray<TPair<FString, FZellvaneEntry>> OneByOne = ReadRecordsOneByOne(Good);
	ASSERT_EQ(OneByOne.Num(), List.Num());

	TMap<FString, FZellvaneEntryPtr> Loaded;
	TArray<FZellvaneEntryPtr> InFileOrder;
	ASSERT_TRUE(Manager.LoadLibraryIndex(LibraryDir, Loaded, InFileOrder));
	ASSERT_EQ(InFileOrder.Num(), OneByOne.Num());
	EXPECT_EQ(Loaded.Num(), List.Num() - 1) << "two records share a path";
	for (int32 Index = 0; Index < OneByOne.Num(); ++Index)
	{
		SCOPED_TRACE(Index);
		ASSERT_TRUE(InFileOrder[Index].IsValid());
		ExpectSameFields(*InFileOrder[Index], OneByOne[Index].Value);
		EXPECT_EQ(InFileOrder[Index]->TotalSizeBytes, OneByOne[Index].Value.TotalSizeBytes);
		const FZellvaneEntryPtr* ByPath = Loaded.Find(OneByOne[Index].Key);
		ASSERT_TRUE(ByPath);
		EXPECT_EQ(ByPath->Get(), InFileOrder[Index == 10 ? 640 : Index].Get());
	}

	// Offsets into a record: its length, the field counts after the path and the stamps, and the id after them.
	const TArray<int32> Starts = RecordStarts(Good);
	const auto FieldsAt = [&](int32 Record) { return Starts[Record] + 4 + 4 + IndexInt32At(Good, Starts[Record] + 4) + 16; };
	enum class EDamage
	{
		Fields,
		Length,
		UnusableId
	};
	const auto Damage = [&](TArray<uint8>& Bytes, int32 Record, EDamage Kind) {
		switch (Kind)
		{
		case EDamage::Fields: Bytes[FieldsAt(Record)] = 29; break;
		case EDamage::Length: SetIndexInt32At(Bytes, Starts[Record], -7); break;
		// The id's first letter (after its stored length) becomes a path separator.
		case EDamage::UnusableId: Bytes[FieldsAt(Record) + 6 + 4] = '/'; break;
		}
	};
	struct FCase
	{
		TArray<TPair<int32, EDamage>> Damages;
		const TCHAR* LogText;
	};
	const FCase Cases[] = {
		{{{0, EDamage::Fields}}, TEXT("library index is truncated at entry 0 - falling back to a full scan")},
		{{{63, EDamage::Fields}}, TEXT("library index is truncated at entry 63 - falling back to a full scan")},
		{{{64, EDamage::Fields}}, TEXT("library index is truncated at entry 64 - falling back to a full scan")},
		{{{699, EDamage::Fields}}, TEXT("library index is truncated at entry 699 - falling back to a full scan")},
		{{{65, EDamage::Length}}, TEXT("library index entry 65 has an invalid record size (-7, remaining")},
		{{{699, EDamage::Length}}, TEXT("library index entry 699 has an invalid record size (-7, remaining")},
		{{{300, EDamage::UnusableId}}, nullptr},
		{{{500, EDamage::Length}, {130, EDamage::Fields}}, TEXT("library index is truncated at entry 130 - falling back to a full scan")},
		{{{130, EDamage::Length}, {500, EDamage::Fields}}, TEXT("library index entry 130 has an invalid record size (-7, remaining")},
		{{{200, EDamage::UnusableId}, {600, EDamage::Fields}}, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		const std::string Label = std::to_string(Case.Damages[0].Key) + "/" + std::to_string((int32)Case.Damages[0].Value);
		TArray<uint8> Bytes = Good;
		for (const TPair<int32, EDamage>& Each : Case.Damages)
		{
			Damage(Bytes, Each.Key, Each.Value);
		}
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *IndexPath));
		FLogCapture Log;
		TMap<FString, FZellvaneEntryPtr> Refused;
		TArray<FZellvaneEntryPtr> RefusedInOrder;
		EXPECT_FALSE(Manager.LoadLibraryIndex(LibraryDir, Refused, RefusedInOrder)) << Label;
		EXPECT_EQ(Refused.Num(), 0) << Label;
		EXPECT_EQ(RefusedInOrder.Num(), 0) << Label;
		if (Case.LogText)
		{
			EXPECT_TRUE(Log.Contains(Case.LogText)) << Label;
		}
		else
		{
			EXPECT_FALSE(Log.Contains(TEXT("falling back to a full scan"))) << Label << ": a refused id says nothing";
		}
	}
}
