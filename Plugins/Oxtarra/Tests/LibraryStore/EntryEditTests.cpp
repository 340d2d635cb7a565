/*
 * Runs edits of library entries (delete, rename, move between categories, favourite, save) through
 * the FZellvaneManager singleton on a real folder tree, and compares what is on disk with what the
 * manager lists, logs and broadcasts. The fixture points the settings at one library, and its Add
 * writes an entry's files directly, rescans, and hands back the manager's own object for the test
 * to edit. Failures and races come from platform-file layers that live in a small block around the
 * one call under test, so the checks after the block see the plain file system. Later tests also
 * read this editor's mark file, which tells other editors which entry is being written.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneCategoryFolders.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "HAL/PlatformFileManager.h"
#include "Misc/FileHelper.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"
#include "Testing/TestClock.h"

#include <unistd.h>

// Holds no state of its own: tests share the manager singleton, so each one starts from the
// settings written in SetUp and from the entries it adds itself.
class EntryEdits : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		// The settings must be on disk before the restart call below, so that a plugin starting
		// again finds this test's folder as its active library.
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		RestartPluginIfStartedBefore();
	}

	// Builds an entry without the manager's save path: payload, thumbnail and entry.json are
	// written by hand and then picked up by a rescan. The result is looked up by id, so for two
	// entries sharing an id it is just one of them, and it can be null if the scan did not list
	// the entry.
	FZellvaneEntryPtr Add(const FString& Name, const FString& Id, const FString& Category = TEXT("Props"))
	{
		FZellvaneManager& Manager = FZellvaneManager::Get();
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = Category;
		Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Id);
		FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
		File.RelativePath = TEXT("Game/") + Name + TEXT(".uasset");
		File.FileNameInEntry = Name + TEXT(".uasset");
		// Matches the four characters of "data" written below, so that record and file agree.
		File.SizeBytes = 4;
		// Must be set before the writes below: WriteEntryJsonFile is given no path and takes its
		// destination from the entry.
		Entry.EntryFolder = Manager.MakeEntryFolderPath(Category, Name, Id);
		WriteText(FPaths::Combine(Entry.EntryFolder, File.FileNameInEntry), TEXT("data"));
		WriteText(FPaths::Combine(LibraryDir, Entry.ThumbnailFile), TEXT("png"));
		FString Error;
		FDateTime Time;
		int64 Size;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size));
		// The files were written behind the manager's back, so the entry is not listed until this
		// scan.
		Manager.RefreshLibrary();
		return Manager.FindEntryById(Id);
	}
};

TEST_F(EntryEdits, DeleteRemovesFolderThumbnailAndListing)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = Add(TEXT("Chair"), TEXT("AAAAAAAA000000000000000000000001"));
	ASSERT_TRUE(Entry.IsValid());
	// A plain recursive delete can stop at a read-only file, so the delete has to deal with the
	// flag first.
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*FPaths::Combine(Entry->EntryFolder, TEXT("Chair.uasset")), true);
	int32 Broadcasts = 0;
	// Starts counting after Add, so the broadcasts of its rescan are left out of the expected
	// single one.
	const FScopedLibraryChangeCount CountingBroadcasts(Broadcasts);
	const FString Folder = Entry->EntryFolder;
	ASSERT_TRUE(Manager.DeleteEntry(*Entry));
	EXPECT_FALSE(FPaths::DirectoryExists(Folder)) << "a read-only file does not stop the deletion";
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(LibraryDir, Entry->ThumbnailFile)));
	EXPECT_FALSE(Manager.FindEntryById(Entry->Id).IsValid());
	EXPECT_EQ(Broadcasts, 1);
}

TEST_F(EntryEdits, DeleteOfAFolderRemovedByHandAndOfOneOfTwoTwins)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString SharedId = TEXT("BBBBBBBB000000000000000000000002");
	Add(TEXT("Lamp"), SharedId, TEXT("A"));
	Add(TEXT("Lamp"), SharedId, TEXT("B"));
	ASSERT_EQ(Manager.GetEntries().Num(), 2);
	// FindEntryById cannot tell the twins apart, as they share an id; the category can.
	const FZellvaneEntryPtr* FirstPtr = Manager.GetEntries().FindByPredicate([](const FZellvaneEntryPtr& E) { return E->Category == TEXT("A"); });
	const FZellvaneEntryPtr* SecondPtr = Manager.GetEntries().FindByPredicate([](const FZellvaneEntryPtr& E) { return E->Category == TEXT("B"); });
	ASSERT_TRUE(FirstPtr && SecondPtr);
	// The found pointers lead into the manager's array, whose elements shift when one is removed.
	// The entries are therefore copied out before the delete.
	const FZellvaneEntryPtr First = *FirstPtr;
	const FZellvaneEntryPtr Second = *SecondPtr;
	// The folder goes without the manager knowing. The delete that follows still succeeds and
	// drops the listing, and it must not take the record in B, which has the same id, for the
	// first entry in a new place.
	IFileManager::Get().DeleteDirectory(*First->EntryFolder, false, true);
	ASSERT_TRUE(Manager.DeleteEntry(*First));
	ASSERT_EQ(Manager.GetEntries().Num(), 1) << "the twin in another folder stays";
	EXPECT_TRUE(Manager.GetEntries()[0]->EntryFolder.Equals(Second->EntryFolder));
	// The folder counts as deleted even though the manager found nothing left there to remove.
	EXPECT_TRUE(Manager.IsEntryFolderDeleted(First->EntryFolder));
}

TEST_F(EntryEdits, DeleteLeavesAThumbnailPathOutsideTheLibraryAlone)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = Add(TEXT("Desk"), TEXT("CCCCCCCC000000000000000000000003"));
	const FString Outside = FPaths::Combine(RootDir, TEXT("precious.png"));
	WriteText(Outside, TEXT("keep me"));
	// Four ways out of the library: a parent step, the same with backslashes, a drive letter and
	// an absolute path. Each must resolve to an empty path, which here means there is no thumbnail
	// to touch.
	for (const FString& Crafted : {FString(TEXT("../precious.png")), FString(TEXT("Thumbnails\\..\\..\\precious.png")), FString(TEXT("C:/precious.png")), Outside})
	{
		FZellvaneEntry Copy = *Entry;
		Copy.ThumbnailFile = Crafted;
		EXPECT_TRUE(Manager.GetEntryThumbnailAbsolutePath(Copy).IsEmpty()) << TCHAR_TO_UTF8(*Crafted);
	}
	// Set on the listed entry itself this time, so that the delete meets the bad path and not just
	// the lookup.
	Entry->ThumbnailFile = TEXT("../precious.png");
	ASSERT_TRUE(Manager.DeleteEntry(*Entry));
	EXPECT_TRUE(FPaths::FileExists(Outside));
}

// Links a user put in an entry folder (to a folder of their documents, to a read-only file) go with the entry; what
// they lead to stays as it was, files and read-only flags alike.
TEST_F(EntryEdits, DeleteRemovesLinksInTheEntryFolderNotWhatTheyLeadTo)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = Add(TEXT("Sofa"), TEXT("DDDDDDDD000000000000000000000004"));
	ASSERT_TRUE(Entry.IsValid());
	const FString Documents = FPaths::Combine(RootDir, TEXT("Documents"));
	const FString Plan = FPaths::Combine(Documents, TEXT("Notes/plan.txt"));
	const FString Locked = FPaths::Combine(Documents, TEXT("locked.txt"));
	WriteText(Plan, TEXT("plan"));
	WriteText(Locked, TEXT("locked"));
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	ASSERT_TRUE(PlatformFile.SetReadOnly(*Locked, true));
	const FString Folder = Entry->EntryFolder;
	// One link leads to a folder and one to a read-only file. A recursive delete that followed the
	// first would empty Documents, and one that cleared flags through the second would unlock the
	// target.
	ASSERT_EQ(symlink(TCHAR_TO_UTF8(*Documents), TCHAR_TO_UTF8(*FPaths::Combine(Folder, TEXT("Extras")))), 0);
	ASSERT_EQ(symlink(TCHAR_TO_UTF8(*Locked), TCHAR_TO_UTF8(*FPaths::Combine(Folder, TEXT("locked.txt")))), 0);

	FLogCapture Log;
	ASSERT_TRUE(Manager.DeleteEntry(*Entry));
	EXPECT_FALSE(PlatformFile.DirectoryExists(*Folder));
	EXPECT_FALSE(Manager.FindEntryById(Entry->Id).IsValid());
	EXPECT_FALSE(Log.Contains(TEXT("Could not delete the entry folder")));
	FString Text;
	// Read by their own paths, as the links are gone with the entry folder.
	EXPECT_TRUE(FFileHelper::LoadFileToString(Text, *Plan) && Text == TEXT("plan"));
	EXPECT_TRUE(FFileHelper::LoadFileToString(Text, *Locked) && Text == TEXT("locked"));
	EXPECT_TRUE(PlatformFile.IsReadOnly(*Locked)) << "what a link leads to is not unlocked";
	// Cleared again so that the test leaves no read-only file behind.
	PlatformFile.SetReadOnly(*Locked, false);
}

TEST_F(EntryEdits, RenameMovesTheFolderAndKeepsTheIdPart)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = Add(TEXT("Chair"), TEXT("DDDDDDDD000000000000000000000004"));
	const FString OldFolder = Entry->EntryFolder;
	// True means that nothing failed, not that the name changed: the next check finds the old
	// capitals still in place.
	EXPECT_TRUE(Manager.RenameEntry(*Entry, TEXT("CHAIR")));
	EXPECT_TRUE(Entry->DisplayName.Equals(TEXT("Chair"), ESearchCase::CaseSensitive)) << "a change of capitals alone is not applied";
	EXPECT_TRUE(Manager.RenameEntry(*Entry, TEXT("扶手椅")));
	EXPECT_FALSE(FPaths::DirectoryExists(OldFolder));
	// The folder name is the display name, two underscores and the first eight characters of the
	// id. The id part stays the same across the rename, and the non-ASCII name is kept as it is.
	EXPECT_TRUE(Entry->EntryFolder.EndsWith(TEXT("扶手椅__DDDDDDDD")));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Entry->EntryFolder, TEXT("entry.json"))));
}

TEST_F(EntryEdits, MoveToCategory)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = Add(TEXT("Lamp"), TEXT("EEEEEEEE000000000000000000000005"));
	const FString OldFolder = Entry->EntryFolder;
	// Moving to the category it is already in succeeds and leaves the folder alone.
	EXPECT_TRUE(Manager.MoveEntryToCategory(*Entry, TEXT("Props")));
	EXPECT_TRUE(Entry->EntryFolder.Equals(OldFolder));
	EXPECT_TRUE(Manager.MoveEntryToCategory(*Entry, TEXT("Lights/Desk")));
	// Each part of the category is a folder level of its own, and the move updates the entry
	// object in place.
	EXPECT_TRUE(Entry->EntryFolder.Equals(FPaths::Combine(LibraryDir, TEXT("Assets/Lights/Desk/Lamp__EEEEEEEE"))));
	EXPECT_TRUE(FPaths::DirectoryExists(FPaths::Combine(LibraryDir, TEXT("Assets/Props")))) << "emptied category folders stay";
}

// A move that fails, at the folder move or at the record write after it, leaves the entry where it was and no
// category folder that the move made.
TEST_F(EntryEdits, FailedMoveToCategoryLeavesTheLibraryAsItWas)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = Add(TEXT("Lamp"), TEXT("EEEEEEEE000000000000000000000025"));
	ASSERT_TRUE(Entry.IsValid());
	const FString OldFolder = Entry->EntryFolder;
	// The first fault stops the folder rename itself. The second leaves renames working, so a
	// folder that had already moved when the record write failed can be put back.
	for (const EFileFault Fault : {EFileFault::Move, EFileFault::OpenWrite})
	{
		{
			// The layer ends with this block, so the checks and the rescan below run without
			// faults.
			FFaultInjectingPlatformFile Faults;
			Faults.FailAll(Fault);
			EXPECT_FALSE(Manager.MoveEntryToCategory(*Entry, TEXT("Lights/Desk/Small"))) << TCHAR_TO_UTF8(LexToString(Fault));
		}
		EXPECT_EQ(Entry->Category, TEXT("Props")) << TCHAR_TO_UTF8(LexToString(Fault));
		EXPECT_TRUE(Entry->EntryFolder.Equals(OldFolder)) << TCHAR_TO_UTF8(LexToString(Fault));
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(OldFolder, TEXT("Lamp.uasset")))) << TCHAR_TO_UTF8(LexToString(Fault));
		// Looking for the topmost new folder is enough: Desk and Small would both lie inside it.
		EXPECT_FALSE(FPaths::DirectoryExists(FPaths::Combine(LibraryDir, TEXT("Assets/Lights")))) << TCHAR_TO_UTF8(LexToString(Fault));
		// The checks above read the entry in memory; the rescan shows what entry.json on disk
		// says.
		Manager.RefreshLibrary();
		const FZellvaneEntryPtr Listed = Manager.FindEntryById(Entry->Id);
		ASSERT_TRUE(Listed.IsValid());
		EXPECT_EQ(Listed->Category, TEXT("Props")) << "entry.json keeps the old category";
	}
	EXPECT_TRUE(FPaths::DirectoryExists(FPaths::Combine(LibraryDir, TEXT("Assets/Props")))) << "the category it was in stays";
	EXPECT_TRUE(Manager.MoveEntryToCategory(*Entry, TEXT("Lights/Desk/Small"))) << "the same move works once nothing fails";
}

TEST_F(EntryEdits, MoveToCategoryInOtherLetterCaseReusesTheExistingFolder)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// The chair is here only to make the folders Props and Rocks with these capitals.
	Add(TEXT("Chair"), TEXT("EEEEEEEE000000000000000000000015"), TEXT("Props/Rocks"));
	const FZellvaneEntryPtr Lamp = Add(TEXT("Lamp"), TEXT("EEEEEEEE000000000000000000000016"), TEXT("Lights"));
	// The path is matched level by level: "props" finds Props, "ROCKS" finds Rocks, and "Small"
	// has no match, so it is made as typed.
	EXPECT_TRUE(Manager.MoveEntryToCategory(*Lamp, TEXT("props/ROCKS/Small")));
	EXPECT_TRUE(Lamp->EntryFolder.Equals(FPaths::Combine(LibraryDir, TEXT("Assets/Props/Rocks/Small/Lamp__EEEEEEEE")), ESearchCase::CaseSensitive))
		<< TCHAR_TO_UTF8(*Lamp->EntryFolder);
	EXPECT_EQ(Lamp->Category, TEXT("props/ROCKS/Small")) << "the record keeps the category as given";
	// On a case-sensitive file system this would be a second folder beside Assets/Props.
	EXPECT_FALSE(FPaths::DirectoryExists(FPaths::Combine(LibraryDir, TEXT("Assets/props"))));
}

TEST_F(EntryEdits, CategoryFoldersAreCleanedAndStayBelowTheRoot)
{
	const FString Root = FPaths::Combine(LibraryDir, TEXT("Assets"));
	struct FCase
	{
		const TCHAR* Category;
		const TCHAR* Expected;
	};
	const FCase Cases[] = {
		{TEXT("../../Outside"), TEXT("Asset/Asset/Outside")},
		{TEXT("/abs/x"), TEXT("abs/x")},
		{TEXT("C:/x"), TEXT("C_/x")},
		{TEXT(" A \\ B /./C/"), TEXT("A/B/Asset/C")},
		{TEXT("A/ /B"), TEXT("A/Asset/B")},
	};
	for (const FCase& Case : Cases)
	{
		const FString Folder = ZellvaneCategoryFolders::ResolveCategoryFolder(Root, Case.Category);
		EXPECT_EQ(Folder, FPaths::Combine(Root, Case.Expected)) << TCHAR_TO_UTF8(Case.Category);
		EXPECT_TRUE(ZellvaneCategoryFolders::IsStrictlyBelow(Folder, Root)) << TCHAR_TO_UTF8(Case.Category);
	}
	// The blank after the last slash leaves no extra part here.
	EXPECT_EQ(ZellvaneCategoryFolders::CleanCategoryPath(TEXT(" A\\ B /C/ ")), TEXT("A/B/C"));
	EXPECT_FALSE(ZellvaneCategoryFolders::IsStrictlyBelow(Root, Root));
	// The text starts with the root, but the parent step leads out of it, so the path has to be
	// collapsed before it is compared.
	EXPECT_FALSE(ZellvaneCategoryFolders::IsStrictlyBelow(FPaths::Combine(Root, TEXT("../Thumbnails")), Root));
	// "AssetsOther" begins with "Assets" without lying inside it; a prefix test that ignored the
	// separator would accept it.
	EXPECT_FALSE(ZellvaneCategoryFolders::IsStrictlyBelow(Root + TEXT("Other"), Root));
}

TEST_F(EntryEdits, FavouriteTogglesAndUseIsRecordedOncePerMinute)
{
	// With the clock frozen, the steps of 30 and 31 seconds below are exact however long the test
	// runs.
	FTestClock::Freeze();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = Add(TEXT("Sofa"), TEXT("FFFFFFFF000000000000000000000006"));
	int32 Broadcasts = 0;
	const FScopedLibraryChangeCount CountingBroadcasts(Broadcasts);
	// The return value is the new state, so two toggles give true and then false.
	EXPECT_TRUE(Manager.ToggleFavorite(*Entry));
	EXPECT_FALSE(Manager.ToggleFavorite(*Entry));
	EXPECT_EQ(Broadcasts, 4) << "each toggle broadcasts once itself and once through its save";

	Manager.MarkEntryUsed(*Entry);
	const FString First = Entry->LastUsedUtc;
	EXPECT_FALSE(First.IsEmpty());
	const FString Json = FPaths::Combine(Entry->EntryFolder, TEXT("entry.json"));
	const FDateTime Written = IFileManager::Get().GetTimeStamp(*Json);
	FTestClock::Advance(30.0);
	Manager.MarkEntryUsed(*Entry);
	EXPECT_TRUE(Entry->LastUsedUtc.Equals(First)) << "within a minute nothing is written";
	EXPECT_EQ(IFileManager::Get().GetTimeStamp(*Json), Written);
	// 30 + 31 = 61 seconds after the recorded use. The refused call at 30 seconds must not restart
	// the minute, or this one would come just 31 seconds into it and be refused too.
	FTestClock::Advance(31.0);
	Manager.MarkEntryUsed(*Entry);
	EXPECT_FALSE(Entry->LastUsedUtc.Equals(First));
}

TEST_F(EntryEdits, VerifyEntryFilesAndTheIntegrityCache)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Entry = Add(TEXT("Bench"), TEXT("99999999000000000000000000000007"));
	TArray<FString> Missing;
	EXPECT_EQ(Manager.VerifyEntryFiles(*Entry, Missing), 0);
	// Fills the cache while the file is still there; the check after the file is deleted relies on
	// this stored 0.
	EXPECT_EQ(Manager.GetMissingFileCountCached(*Entry), 0);
	IFileManager::Get().Delete(*FPaths::Combine(Entry->EntryFolder, TEXT("Bench.uasset")));
	EXPECT_EQ(Manager.VerifyEntryFiles(*Entry, Missing), 1);
	EXPECT_TRUE(Missing[0].Equals(TEXT("Game/Bench.uasset")));
	EXPECT_EQ(Manager.GetMissingFileCountCached(*Entry), 0) << "the cache keeps its answer until a scan";
	Manager.RefreshLibrary();
	// Looked up again, because the rescan may have replaced the listed object.
	EXPECT_EQ(Manager.GetMissingFileCountCached(*Manager.FindEntryById(Entry->Id)), 1);

	FZellvaneEntry Legacy = *Entry;
	// An empty file name selects the older layout, "Files/" plus the relative path. The copy next
	// to entry.json was deleted above, so the 0 can only come from this fallback.
	Legacy.Files[0].FileNameInEntry.Empty();
	WriteText(FPaths::Combine(Entry->EntryFolder, TEXT("Files/Game/Bench.uasset")), TEXT("x"));
	EXPECT_EQ(Manager.VerifyEntryFiles(Legacy, Missing), 0) << "the older layout keeps files under Files/";

	FZellvaneEntry NoFolder;
	NoFolder.EntryFolder = FPaths::Combine(LibraryDir, TEXT("nowhere"));
	// A missing folder counts as one missing item, although this entry lists no files.
	EXPECT_EQ(Manager.VerifyEntryFiles(NoFolder, Missing), 1);
	// The same array held "Game/Bench.uasset" earlier, so this text is first only because the list
	// is started afresh.
	EXPECT_TRUE(Missing[0].Equals(TEXT("<entry folder missing>")));
}

TEST_F(EntryEdits, SwitchingAndRemovingLibrariesBroadcast)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Other = FPaths::Combine(RootDir, TEXT("Other"));
	// An empty name is filled in from the last part of the path.
	EXPECT_TRUE(Manager.AddLibrary(TEXT(""), Other).Equals(TEXT("Other")));
	int32 Broadcasts = 0;
	const FScopedLibraryChangeCount CountingBroadcasts(Broadcasts);
	FLogCapture Log;
	EXPECT_TRUE(Manager.SetActiveLibrary(TEXT("other")));
	// The name was asked for as "other"; the settings keep the spelling the library was registered
	// with.
	EXPECT_TRUE(FZellvaneSettings::Get().ActiveLibrary.Equals(TEXT("Other"), ESearchCase::CaseSensitive));
	EXPECT_EQ(Broadcasts, 2);
	EXPECT_TRUE(Log.Contains(TEXT("Switched to library \"Other\" (")));
	EXPECT_TRUE(Manager.SetActiveLibrary(TEXT("Other")));
	EXPECT_EQ(Broadcasts, 4) << "switching to the active library still rescans and broadcasts twice";
	EXPECT_FALSE(Manager.SetActiveLibrary(TEXT("Nope")));
	EXPECT_TRUE(Manager.RemoveLibrary(TEXT("Test")));
	// Two more for the removal. The refused switch to "Nope" added none, or the count would be
	// above 6.
	EXPECT_EQ(Broadcasts, 6);
	EXPECT_TRUE(Log.Contains(TEXT("Library removed: \"Test\"; active is now \"Other\"")));
	// "Other" is the last library left, and removing it is refused.
	EXPECT_FALSE(Manager.RemoveLibrary(TEXT("Other")));
}

TEST_F(EntryEdits, DeleteKeepsAFolderThatHoldsOtherEntries)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Inner = Add(TEXT("Stool"), TEXT("DDDDDDDD000000000000000000000004"));
	ASSERT_TRUE(Inner.IsValid());
	// A hand-placed entry.json in the category folder makes an entry whose folder holds the stool's.
	FZellvaneEntry Outer;
	Outer.Id = TEXT("EEEEEEEE000000000000000000000005");
	Outer.DisplayName = TEXT("Outer");
	Outer.Category = TEXT("Props");
	// This is Assets/Props, the parent of the stool's folder, so a recursive delete of the outer
	// entry would take the stool with it.
	Outer.EntryFolder = FPaths::GetPath(Inner->EntryFolder);
	FString Error;
	FDateTime Time;
	int64 Size;
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Outer, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	Manager.RefreshLibrary();
	const FZellvaneEntryPtr Listed = Manager.FindEntryById(Outer.Id);
	ASSERT_TRUE(Listed.IsValid());
	FLogCapture Log;
	EXPECT_FALSE(Manager.DeleteEntry(*Listed));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Inner->EntryFolder, TEXT("entry.json"))));
	EXPECT_TRUE(Manager.FindEntryById(Inner->Id).IsValid());
	EXPECT_TRUE(Manager.FindEntryById(Outer.Id).IsValid());
	EXPECT_TRUE(Log.Contains(TEXT("The entry folder holds other entries, so the entry was kept")));
	// The stool itself deletes as usual.
	EXPECT_TRUE(Manager.DeleteEntry(*Inner));
	EXPECT_FALSE(FPaths::DirectoryExists(Inner->EntryFolder));
}

// Another editor moved the entry since this editor listed it (its folder renamed into another category, the note of
// that not read here yet). The delete finds the entry by its record where it is now and deletes it there; an entry
// whose record no folder holds any more was deleted already; one whose record two folders this editor does not list
// hold now is not deleted, and the user is told why.
TEST_F(EntryEdits, DeleteOfAnEntryMovedByAnotherEditorDeletesItWhereItIsNow)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Id = TEXT("FFFFFFFF000000000000000000000006");
	// Moves the folder past the manager, so its listing goes stale as it would after another
	// editor's move. The parent is made first because a rename does not create it, and Move takes
	// the destination before the source.
	const auto MoveByHand = [&Manager, &Id](const FString& From, const FString& Category) {
		const FString To = Manager.MakeEntryFolderPath(Category, TEXT("Crate"), Id);
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(To), true);
		EXPECT_TRUE(IFileManager::Get().Move(*To, *From));
		return To;
	};
	struct FCase
	{
		const char* Name;
		int32 PlacesNow;
		bool bDeleted;
	};
	for (const FCase& Case : {FCase{"moved once", 1, true}, FCase{"gone everywhere", 0, true}, FCase{"in two unlisted folders", 2, false}})
	{
		SCOPED_TRACE(Case.Name);
		// Every case uses the same id, so folders left by the case before would count as further
		// places of this entry.
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(LibraryDir, TEXT("Assets")), false, true);
		const FZellvaneEntryPtr Listed = Add(TEXT("Crate"), Id);
		ASSERT_TRUE(Listed.IsValid());
		const FString ListedFolder = Listed->EntryFolder;
		TArray<FString> Places;
		if (Case.PlacesNow == 0)
		{
			IFileManager::Get().DeleteDirectory(*ListedFolder, false, true);
		}
		else
		{
			Places.Add(MoveByHand(ListedFolder, TEXT("Moved")));
		}
		if (Case.PlacesNow == 2)
		{
			// Gives a second folder the same record, so the id alone no longer says which folder
			// is the entry. WriteText comes first, as the copy needs the folder to exist.
			const FString Copy = Manager.MakeEntryFolderPath(TEXT("Copied"), TEXT("Crate"), Id);
			WriteText(FPaths::Combine(Copy, TEXT("Crate.uasset")), TEXT("data"));
			IFileManager::Get().Copy(*FPaths::Combine(Copy, TEXT("entry.json")), *FPaths::Combine(Places[0], TEXT("entry.json")));
			Places.Add(Copy);
		}
		// Without this the test would prove little: with a fresh listing the delete would not have
		// to search for the record.
		ASSERT_TRUE(FPaths::IsSamePath(Manager.FindEntryById(Id)->EntryFolder, ListedFolder)) << "this editor has not seen the move";

		FLogCapture Log;
		EXPECT_EQ(Manager.DeleteEntry(*Listed), Case.bDeleted);
		for (const FString& Place : Places)
		{
			EXPECT_EQ(FPaths::DirectoryExists(Place), !Case.bDeleted) << TCHAR_TO_UTF8(*Place);
		}
		// Searches the disk, not the listing: no folder holds the id after a delete, and both
		// still do after the refusal.
		EXPECT_EQ(ZellvaneSubsystem::FindEntryFoldersOfId(LibraryDir, Id).Num(), Case.bDeleted ? 0 : 2);
		EXPECT_EQ(Manager.FindEntryById(Id).IsValid(), !Case.bDeleted);
		if (Case.PlacesNow == 1)
		{
			EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("entry deleted: %s"), *Places[0])));
			// Both the place found and the place listed count as deleted, so neither path should
			// bring the entry back.
			EXPECT_TRUE(Manager.IsEntryFolderDeleted(Places[0]) && Manager.IsEntryFolderDeleted(ListedFolder));
		}
		if (!Case.bDeleted)
		{
			EXPECT_TRUE(Log.Contains(TEXT("several folders now hold its record, so nothing was deleted")));
			EXPECT_TRUE(Manager.GetLastWarnings().ContainsByPredicate([](const FString& Warning) { return Warning.Contains(TEXT("was not deleted: it is no longer in")); }));
		}
	}
}

// Another editor moves the entry (one rename of its folder) at each step of an edit here (its mark, the record's lock, the
// temporary file opened, written, put in place): the edit is refused, and nothing makes the entry's folder again at its
// old place, so the entry stays in one folder.
TEST_F(EntryEdits, AnEditRacingAMoveNeverMakesTheOldFolderAgain)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Id = TEXT("ABABABAB000000000000000000000007");
	// Each round lets the rename strike one file change later in the same save.
	for (int32 Step = 1; Step <= 6; ++Step)
	{
		SCOPED_TRACE(Step);
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(LibraryDir, TEXT("Assets")), false, true);
		const FZellvaneEntryPtr Listed = Add(TEXT("Bench"), Id);
		ASSERT_TRUE(Listed.IsValid());
		const FString Old = Listed->EntryFolder;
		const FString New = Manager.MakeEntryFolderPath(TEXT("Moved"), TEXT("Bench"), Id);
		// Made beforehand, since rename() fails when the target's parent is missing.
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(New), true);
		Listed->Description = TEXT("typed here");
		bool bSaved = true;
		{
			FFaultInjectingPlatformFile Layer;
			// Past the layer, as the other editor's rename is.
			Layer.RunAtNthMutation(Step, [&Old, &New]() { EXPECT_EQ(rename(TCHAR_TO_UTF8(*Old), TCHAR_TO_UTF8(*New)), 0); });
			bSaved = Manager.SaveEntryMetadata(*Listed);
			// Takes the hook off before the layer goes, so the rename cannot fire after the save
			// has returned.
			Layer.RunAtNthMutation(0, nullptr);
		}
		EXPECT_FALSE(bSaved);
		// Also proves that the rename ran: had the save made fewer changes than Step, the old
		// folder would still be here.
		EXPECT_FALSE(FPaths::DirectoryExists(Old));
		const TArray<FString> Folders = ZellvaneSubsystem::FindEntryFoldersOfId(LibraryDir, Id);
		// Two folders would mean the save had written a record at the old place again.
		ASSERT_EQ(Folders.Num(), 1);
		EXPECT_TRUE(FPaths::IsSamePath(Folders[0], New));
	}
}

namespace
{
	// Runs Look right before each rename onto an "entry.json": what other editors can see while a record is written.
	class FBeforeRecordRename : public FFaultInjectingPlatformFile
	{
	public:
		explicit FBeforeRecordRename(TFunction<void()> InLook) : Look(MoveTemp(InLook)) {}

		// Both ways of putting a file in place are overridden, so the look happens whichever one
		// the record write uses.
		bool MoveFile(const TCHAR* To, const TCHAR* From) override
		{
			Before(To);
			return FFaultInjectingPlatformFile::MoveFile(To, From);
		}
		bool ReplaceFile(const TCHAR* To, const TCHAR* From) override
		{
			Before(To);
			return FFaultInjectingPlatformFile::ReplaceFile(To, From);
		}

	private:
		void Before(const TCHAR* To)
		{
			// The destination decides, so files moved to other names, such as the mark, do not
			// trigger the look.
			if (FPaths::GetCleanFilename(FString(To)) == TEXT("entry.json"))
			{
				Look();
			}
		}

		// Test callbacks capture locals by reference, so those locals must outlive the layer.
		TFunction<void()> Look;
	};

	// This editor's mark in the library cannot be written: neither made anew nor rewritten in place (a full disk, a
	// share that drops the write).
	class FMarkNotWritten : public FFaultInjectingPlatformFile
	{
	public:
		explicit FMarkNotWritten(const FString& InMark) : Mark(InMark) {}

		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			// Compares as paths, so another spelling of the mark's path is refused too; files
			// other than the mark open as usual.
			if (FPaths::IsSamePath(Filename, Mark))
			{
				// Counted so that a test can tell a mark that was tried and refused from one that
				// was not tried at all.
				++Refused;
				return nullptr;
			}
			return FFaultInjectingPlatformFile::OpenWrite(Filename, bAppend, bAllowRead);
		}

		const FString Mark;
		int32 Refused = 0;
	};

	// Builds the path from the library's key and this process's own mark name, so it belongs to
	// this editor alone.
	FString OwnMark(const FString& LibraryDir)
	{
		return FPaths::Combine(FZellvaneLibraryLock::WorkMarksFolder(FZellvaneLibraryLock::LibraryKey(LibraryDir)), FZellvaneProcessMark::Current().ToName());
	}
}

// A user's edit claims its entry as a save or a move does: while its record is written, this editor's mark names the
// entry, so that a save or move of it that another editor starts meanwhile meets the edit (and the edit, the other's
// named work). It once named nothing and only looked. The mark goes with the edit. A record the editor writes by itself
// names nothing: it gives way to any other work instead.
TEST_F(EntryEdits, AUserEditNamesItsEntryInThisEditorsMarkWhileItWritesTheRecord)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Listed = Add(TEXT("Bench"), TEXT("ABABABAB000000000000000000000008"));
	ASSERT_TRUE(Listed.IsValid());
	const FString Mark = OwnMark(LibraryDir);
	// Cuts the library key and the slash after it from the folder. With a key of "/tmp/Lib", 8 + 1
	// = 9 characters go, which leaves "Assets/Props/Bench__ABABABAB". The entry folder must
	// therefore start with the key as spelled.
	const FString Named = FString::Printf(TEXT("saving=%s %s"), *Listed->Id, *Listed->EntryFolder.RightChop(FZellvaneLibraryLock::LibraryKey(LibraryDir).Len() + 1));
	for (const bool bAutomatic : {false, true})
	{
		SCOPED_TRACE(bAutomatic ? "a record written by itself" : "the user's edit");
		// Still there after the save if no record was renamed into place, which a failure message
		// then shows.
		FString AtRename = TEXT("(no rename)");
		// Each round changes a different field, so each save has something new to write, and the
		// final read can check both.
		Listed->Description = bAutomatic ? Listed->Description : TEXT("typed here");
		Listed->LastUsedUtc = bAutomatic ? TEXT("2026-12-18T04:00:00Z") : Listed->LastUsedUtc;
		{
			FBeforeRecordRename Layer([&Mark, &AtRename]() {
				// Emptied first, so a mark that does not exist reads as empty text and not as the
				// placeholder.
				AtRename.Reset();
				FFileHelper::LoadFileToString(AtRename, *Mark);
			});
			EXPECT_TRUE(Manager.SaveEntryMetadata(*Listed, bAutomatic ? FZellvaneManager::ERecordWrite::Automatic : FZellvaneManager::ERecordWrite::UserEdit));
		}
		// The line break makes the whole line match, so a longer path that merely begins the same
		// does not count.
		EXPECT_EQ(AtRename.Contains(Named + TEXT("\n")), !bAutomatic) << TCHAR_TO_UTF8(*AtRename);
		EXPECT_FALSE(FPaths::FileExists(Mark));
	}
	FZellvaneEntry OnDisk;
	// Read from disk, to show that the automatic write kept the description the user's edit had
	// saved before it.
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Listed->EntryFolder, TEXT("entry.json")), OnDisk));
	EXPECT_EQ(OnDisk.Description, TEXT("typed here"));
	EXPECT_EQ(OnDisk.LastUsedUtc, TEXT("2026-12-18T04:00:00Z"));
}

// The mark cannot be written to name the entry an edit writes into: other editors would not know to leave the entry
// alone, and their saves, which count only the entries a mark names, would go on beside it. The edit stops before it
// writes the record and says why; the typed text stays in memory, and no mark is left behind. Alone, and beside a
// save of this editor in flight (whose mark stays as it was). A record written by itself names nothing, and goes in.
TEST_F(EntryEdits, AnEditWhoseMarkCannotNameItsEntryStopsBeforeItWritesTheRecord)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Listed = Add(TEXT("Bench"), TEXT("ABABABAB000000000000000000000009"));
	ASSERT_TRUE(Listed.IsValid());
	const FString Record = FPaths::Combine(Listed->EntryFolder, TEXT("entry.json"));
	const FString Mark = OwnMark(LibraryDir);
	const FString Refusal = TEXT("\"Bench\": your edit was NOT saved - the mark of this editor's work in the library (") + Mark
		+ TEXT(") could not be written to name the entry the edit writes into, so other editors would not know to leave that entry alone. Try again in a moment.");
	// Gives the automatic write below a change to put on disk.
	Listed->LastUsedUtc = TEXT("2026-12-18T04:00:00Z");
	{
		FMarkNotWritten Layer(Mark);
		EXPECT_TRUE(Manager.SaveEntryMetadata(*Listed, FZellvaneManager::ERecordWrite::Automatic)) << "a record written by itself";
		// Zero attempts: an automatic write does not even try to name its entry, so the blocked
		// mark cannot stop it.
		EXPECT_EQ(Layer.Refused, 0);
	}
	for (const bool bBesideASave : {false, true})
	{
		SCOPED_TRACE(bBesideASave ? "beside a save of this editor" : "alone");
		FString Message;
		// Work begins only in the second round; it writes the mark that the refused edit must then
		// leave as it is.
		ASSERT_TRUE(!bBesideASave || FZellvaneLibraryLock::BeginWork(LibraryDir, Message)) << TCHAR_TO_UTF8(*Message);
		FString SavesMark;
		// Stays empty when the edit runs alone, as there is no mark to read yet.
		FFileHelper::LoadFileToString(SavesMark, *Mark);
		FString Before;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Before, *Record));
		Listed->Description = TEXT("typed here");
		{
			FMarkNotWritten Layer(Mark);
			EXPECT_FALSE(Manager.SaveEntryMetadata(*Listed));
			// Shows that the edit stopped at the mark and not for some other reason.
			EXPECT_GT(Layer.Refused, 0);
		}
		FString After;
		ASSERT_TRUE(FFileHelper::LoadFileToString(After, *Record));
		EXPECT_EQ(After, Before) << "nothing was written";
		EXPECT_TRUE(Manager.GetLastWarnings().Contains(Refusal)) << TCHAR_TO_UTF8(*FString::Join(Manager.GetLastWarnings(), TEXT("\n")));
		// The entry in memory is now ahead of its record on disk, and this flag says so.
		EXPECT_TRUE(Listed->bHoldsRefusedEdit);
		EXPECT_EQ(Listed->Description, TEXT("typed here"));
		FString MarkAfter;
		// The load succeeds only if the mark exists, which is expected just while the other save
		// is in flight.
		EXPECT_EQ(FFileHelper::LoadFileToString(MarkAfter, *Mark), bBesideASave);
		EXPECT_EQ(MarkAfter, SavesMark);
		if (bBesideASave)
		{
			// Pairs with BeginWork above and has to come before the check that no mark remains.
			FZellvaneLibraryLock::EndWork(LibraryDir);
		}
		EXPECT_FALSE(FPaths::FileExists(Mark));
	}
	// Nothing is typed again: the text kept in memory by the refused edits is what reaches the
	// disk.
	EXPECT_TRUE(Manager.SaveEntryMetadata(*Listed)) << "once the mark can be written";
	FZellvaneEntry OnDisk;
	ASSERT_TRUE(FZellvaneManager::ReadEntryJson(FPaths::Combine(Listed->EntryFolder, TEXT("entry.json")), OnDisk));
	EXPECT_EQ(OnDisk.Description, TEXT("typed here"));
}
