/*
 * Checks how the plugin decides that a library entry is present in the open project, and whether
 * the project's copy still has the sizes of the library's files. The tests build an entry in
 * memory, put small files into the entry folder, the content folder or both, and ask the manager
 * about them. Signatures are made from relative paths and file sizes, so filler bytes serve
 * wherever nothing has to be read as an asset. Tests that need the asset registry or the engine's
 * own copy make real packages and scan them before asking. Two answers are remembered, the
 * modified state for a short time and the availability until registry events mark it stale, so the
 * order of questions and changes matters there.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneUtils.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetToolsModule.h"
#include "IAssetTools.h"
#include "Misc/PackageName.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Testing/TestClock.h"

namespace
{
	// Fixed, because the entry folder and the copy folder are both derived from the display name
	// and the id.
	const TCHAR* const ChairId = TEXT("C4A1B2D3000000000000000000000001");

	IAssetRegistry& Registry() { return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get(); }

	// Turns a package name into the file behind it, for instance "/Game/Props/Chair" into
	// "Props/Chair.uasset" below the content folder. Companion files and levels need their own
	// extension, such as ".uexp" or ".umap".
	FString PackageFile(const FString& PackageName, const FString& Extension = TEXT(".uasset"))
	{
		return FPackageName::LongPackageNameToFilename(PackageName, Extension);
	}

	// Only the length of these files counts, as signatures hold sizes and presence checks look for
	// the file. A failed assertion leaves this helper alone: the calling test runs on, with the
	// failure recorded.
	void WriteBytes(const FString& Path, int32 Count)
	{
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		TArray<uint8> Bytes;
		Bytes.Init(uint8('x'), Count);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Path));
	}

	void CopyFile(const FString& From, const FString& To)
	{
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(To), true);
		// Copy takes the destination first, the reverse of this helper's own parameters.
		ASSERT_EQ(IFileManager::Get().Copy(*To, *From), COPY_OK) << TCHAR_TO_UTF8(*From);
	}

	// An empty FileNameInEntry marks the older layout, in which the library file is looked up
	// under "Files/<RelativePath>" instead of directly in the entry folder.
	FZellvaneFileRecord Record(const FString& PackageName, const FString& RelativePath, const FString& FileNameInEntry)
	{
		FZellvaneFileRecord File;
		File.PackageName = PackageName;
		File.ClassName = TEXT("StaticMesh");
		File.RelativePath = RelativePath;
		File.FileNameInEntry = FileNameInEntry;
		return File;
	}
}

// Gives each test a settings file whose one library, "Test", is also the active one. Entries are
// built in memory and handed to the manager directly, so no test here has to save one to the
// library first.
class Availability : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		// The library path goes into the JSON text without escaping, so it has to be free of
		// backslashes and quotes. The file is written before the restart, so that a restarted
		// plugin finds this library and not that of the test before.
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		RestartPluginIfStartedBefore();
	}

	void TearDown() override
	{
		// Runs even when a failed assertion ended the test early, so a frozen clock does not reach
		// the next test.
		FTestClock::Unfreeze();
		FOxtarraTestEnvironment::TearDown();
	}

	// "Chair" with a package file in the current layout, its companion in the older layout ("Files/<RelativePath>")
	// and a record whose file is gone.
	FZellvaneEntry MakeChairEntry()
	{
		FZellvaneEntry Entry;
		Entry.Id = ChairId;
		Entry.DisplayName = TEXT("Chair");
		Entry.Category = TEXT("Props");
		Entry.PrimaryPackage = TEXT("/Game/Props/Chair");
		Entry.PrimaryObjectPath = TEXT("/Game/Props/Chair.Chair");
		Entry.PrimaryClass = TEXT("StaticMesh");
		Entry.Files.Add(Record(TEXT("/Game/Props/Chair"), TEXT("Game/Props/Chair.uasset"), TEXT("Chair.uasset")));
		Entry.Files.Add(Record(TEXT("/Game/Props/Chair"), TEXT("Game/Props/Chair.uexp"), TEXT("")));
		// Nothing is written for this record below. Signatures skip it, while the check for a
		// complete entry still asks for its package.
		Entry.Files.Add(Record(TEXT("/Game/Props/Gone"), TEXT("Game/Props/Gone.uasset"), TEXT("Gone.uasset")));
		// Needs the category, name and id, so it comes after them; the two files are then written
		// into the folder it names.
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		// The sizes 10 and 5 are part of the expected checksum in the signature test; changing one
		// of them changes that value.
		WriteBytes(FPaths::Combine(Entry.EntryFolder, TEXT("Chair.uasset")), 10);
		WriteBytes(FPaths::Combine(Entry.EntryFolder, TEXT("Files/Game/Props/Chair.uexp")), 5);
		return Entry;
	}

	// Gives a package path, not a file path. A package "/Game/Props/Chair" has its copy at this
	// path plus "/Props/Chair". The name is derived from the display name and the id, so an entry
	// with another id can lead to another folder.
	FString CopyFolder(const FZellvaneEntry& Entry) const
	{
		return TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(Entry.DisplayName, Entry.Id);
	}
};

// Pins the exact text that goes into the checksum. Signatures are kept with entries, so a change
// to the separator, the order or the number format would make untouched copies read as modified.
TEST_F(Availability, EntrySignatureOfAFixedFixture)
{
	const FZellvaneEntry Entry = MakeChairEntry();
	// CRC-32 of "Game/Props/Chair.uasset|10\nGame/Props/Chair.uexp|5", each character as four bytes, worked
	// out by hand with Python's zlib.crc32.
	const FString Signature = FZellvaneManager::Get().ComputeEntrySignature(Entry);
	// Compared with case, so the digits have to come out in lower case.
	EXPECT_TRUE(Signature.Equals(TEXT("f4ef9b61"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Signature);

	// This entry has no folder and its one record has no file. The result is an empty text, which
	// the other tests read as "nothing found", and not the checksum of an empty list.
	FZellvaneEntry Empty;
	Empty.Id = TEXT("E");
	Empty.DisplayName = TEXT("Empty");
	Empty.Files.Add(Record(TEXT("/Game/X"), TEXT("Game/X.uasset"), TEXT("X.uasset")));
	EXPECT_TRUE(FZellvaneManager::Get().ComputeEntrySignature(Empty).IsEmpty()) << "no file contributed";
}

// Follows one copy from missing, to equal, to one byte longer, and back to equal.
TEST_F(Availability, ByteForByteCopyMatchesAndASizeChangeShows)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = MakeChairEntry();
	// The library's own signature is the baseline that the project copy is compared with.
	Entry.ContentSignature = Manager.ComputeEntrySignature(Entry);
	EXPECT_TRUE(Manager.ComputeProjectCopySignature(Entry).IsEmpty()) << "no copy yet";
	// A missing copy gives an empty signature, which must not count as a difference.
	EXPECT_FALSE(Manager.IsEntryModifiedInProject(Entry));

	// The copy a self-contained entry's import makes: the package keeps its path below the copy folder.
	CopyFile(FPaths::Combine(Entry.EntryFolder, TEXT("Chair.uasset")), PackageFile(CopyFolder(Entry) + TEXT("/Props/Chair")));
	CopyFile(FPaths::Combine(Entry.EntryFolder, TEXT("Files/Game/Props/Chair.uexp")), PackageFile(CopyFolder(Entry) + TEXT("/Props/Chair"), TEXT(".uexp")));
	EXPECT_TRUE(Manager.ComputeProjectCopySignature(Entry).Equals(Entry.ContentSignature, ESearchCase::CaseSensitive));

	// With real time, a slow disk could use up the half second between the two questions below.
	// Frozen, the remembered answer ages only by Advance.
	FTestClock::Freeze();
	Manager.ComputeProjectCopySignature(Entry);
	EXPECT_FALSE(Manager.IsEntryModifiedInProject(Entry));
	// One byte more, 6 instead of 5. The signature is computed from the disk on each call and
	// shows it at once; the modified state still gives its remembered answer.
	WriteBytes(PackageFile(CopyFolder(Entry) + TEXT("/Props/Chair"), TEXT(".uexp")), 6);
	EXPECT_FALSE(Manager.ComputeProjectCopySignature(Entry).Equals(Entry.ContentSignature));
	EXPECT_FALSE(Manager.IsEntryModifiedInProject(Entry)) << "the answer is remembered for half a second";
	// Just past the half second, so the next question has to look at the files again.
	FTestClock::Advance(0.51);
	EXPECT_TRUE(Manager.IsEntryModifiedInProject(Entry));

	FZellvaneEntry Upper = Entry;
	// The clock is still frozen and the last answer for the first id was "modified". Another id
	// keeps that remembered answer out of the next question.
	Upper.Id = TEXT("C4A1B2D3000000000000000000000002");
	// Back to 5 bytes, so the sizes agree with the library again.
	WriteBytes(PackageFile(CopyFolder(Entry) + TEXT("/Props/Chair"), TEXT(".uexp")), 5);
	Upper.ContentSignature = Entry.ContentSignature.ToUpper();
	EXPECT_FALSE(Manager.IsEntryModifiedInProject(Upper)) << "letter case of the signature does not count";
	Upper.ContentSignature.Reset();
	EXPECT_FALSE(Manager.IsEntryModifiedInProject(Upper)) << "an entry without a signature is never modified";
}

// Covers two older forms of a copy: a folder named by the display name alone, and entries whose
// records already name packages inside a copy folder.
TEST_F(Availability, LegacyCopyFolderAndSelfContainedRecords)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = MakeChairEntry();
	const FString Expected = Manager.ComputeEntrySignature(Entry);
	// Nothing lies in the folder that carries the id, so the search has to go on to
	// "/Game/Oxtarra/Chair".
	CopyFile(FPaths::Combine(Entry.EntryFolder, TEXT("Chair.uasset")), PackageFile(TEXT("/Game/Oxtarra/Chair/Props/Chair")));
	CopyFile(FPaths::Combine(Entry.EntryFolder, TEXT("Files/Game/Props/Chair.uexp")), PackageFile(TEXT("/Game/Oxtarra/Chair/Props/Chair"), TEXT(".uexp")));
	EXPECT_TRUE(Manager.ComputeProjectCopySignature(Entry).Equals(Expected)) << "the legacy folder is the second candidate";

	// A self-contained entry records the copy's own packages; an older nested "Zellvane/<name>/" prefix is dropped.
	FZellvaneEntry Contained;
	// The same id and name as the chair, so CopyFolder gives the same folder for both entries.
	Contained.Id = ChairId;
	Contained.DisplayName = TEXT("Chair");
	Contained.Category = TEXT("Props");
	const FString Folder = CopyFolder(Contained);
	// This package already lies in the copy folder and is looked up as it stands. Placing it below
	// the copy folder once more would find no file.
	Contained.Files.Add(Record(Folder + TEXT("/Props/Chair"), TEXT("Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(TEXT("Chair"), ChairId) + TEXT("/Props/Chair.uasset"), TEXT("a.uasset")));
	// Without its "Zellvane/Old/" part the package is looked up as "/Props/Lamp" below the copy
	// folder, where the 8 bytes are written.
	Contained.Files.Add(Record(TEXT("/Game/Zellvane/Old/Props/Lamp"), TEXT("Game/Zellvane/Old/Props/Lamp.uasset"), TEXT("b.uasset")));
	// The name "Contained" keeps these library files apart from the chair's entry folder, which is
	// built from the same id.
	Contained.EntryFolder = Manager.MakeEntryFolderPath(Contained.Category, TEXT("Contained"), Contained.Id);
	// Two different sizes, 7 and 8, so a mix-up of the two files would change the signature.
	WriteBytes(FPaths::Combine(Contained.EntryFolder, TEXT("a.uasset")), 7);
	WriteBytes(FPaths::Combine(Contained.EntryFolder, TEXT("b.uasset")), 8);
	WriteBytes(PackageFile(Folder + TEXT("/Props/Chair")), 7);
	WriteBytes(PackageFile(Folder + TEXT("/Props/Lamp")), 8);
	// The lamp's copy lies at another path than its record says, yet the signatures agree: both
	// sides write the recorded relative path and differ only in where they read the size.
	EXPECT_TRUE(Manager.ComputeProjectCopySignature(Contained).Equals(Manager.ComputeEntrySignature(Contained)));
}

// A package name read from "entry.json" that climbs with ".." never resolves to a file outside the copy folder,
// whether it is placed below the copy folder or recorded as the copy's own package.
TEST_F(Availability, PackageNamesThatClimbOutOfTheCopyFolderFindNoFile)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = MakeChairEntry();
	// Without the chair's records, a file found through the climbing name is the only thing that
	// could give a signature.
	Entry.Files.Reset();
	// Content/Oxtarra/<folder>/../../../ is the project folder itself.
	const FString Outside = FPaths::Combine(FPaths::ProjectDir(), TEXT("Secret.uasset"));
	WriteBytes(Outside, 9);
	// Each spelling leads to the 9-byte file if it is followed. The first does so once placed
	// below the copy folder, the second as a package recorded inside it, and the third with
	// backslashes, where the first ".." only undoes "Props".
	for (const FString& PackageName : {FString(TEXT("/Game/../../../Secret")), CopyFolder(Entry) + TEXT("/../../../Secret"),
			 FString(TEXT("/Game/Props/..\\..\\..\\..\\Secret"))})
	{
		Entry.Files = {Record(PackageName, TEXT("Game/Secret.uasset"), TEXT("Secret.uasset"))};
		// Empty means that no file was found. Had the path been followed, the 9 bytes would have
		// given a checksum.
		EXPECT_TRUE(Manager.ComputeProjectCopySignature(Entry).IsEmpty()) << TCHAR_TO_UTF8(*PackageName);
	}
	EXPECT_EQ(IFileManager::Get().FileSize(*Outside), 9) << "the file outside is left alone";
}

// An id read from "entry.json" names the copy folder: one with a separator or ".." names another place than the
// entry's copy, so the entry finds no copy there (nor anywhere), as a climbing package name finds none.
TEST_F(Availability, EntryIdsThatNameAnotherPlaceFindNoCopy)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntry Chair = MakeChairEntry();
	for (const FString& Id : {FString(TEXT("C4A1/B2D3000000000000000000000001")), FString(TEXT("..A1B2D3000000000000000000000001")),
			 FString(TEXT("C4\\..\\B2D3000000000000000000000001")), FString(TEXT("C4A1B2D3/../../../../Secret"))})
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(*Id));
		// Only the id changes. EntryFolder stays the chair's, so the library files are still found
		// and just the place of the copy moves.
		FZellvaneEntry Entry = Chair;
		Entry.Id = Id;
		// The copy lies where the id leads; a record whose package climbs out is there as well.
		const FString Copy = PackageFile(CopyFolder(Entry) + TEXT("/Props/Chair"));
		CopyFile(FPaths::Combine(Entry.EntryFolder, TEXT("Chair.uasset")), Copy);
		// Without a file at that place, the empty signature below would prove nothing.
		ASSERT_TRUE(FPaths::FileExists(Copy));
		EXPECT_TRUE(Manager.ComputeProjectCopySignature(Entry).IsEmpty());
		Entry.Files.Add(Record(TEXT("/Game/Props/../../Chair"), TEXT("Game/Chair.uasset"), TEXT("Chair.uasset")));
		EXPECT_TRUE(Manager.ComputeProjectCopySignature(Entry).IsEmpty());
		// Clears the copies so that the next id starts without them. The flags say that the folder
		// need not exist and that everything below it goes too.
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Oxtarra")), false, true);
	}
}

// The engine copy rewrites names inside the packages, so the copy's sizes differ from the library's files:
// the signature rule then reports an untouched engine copy as modified.
TEST_F(Availability, EngineCopyWithReferenceFixUpChangesSizes)
{
	using namespace UE::StandIn::Testing;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// The material comes first, because the mesh made next refers to it.
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Props/M_Red"), FLinearColor(1.0f, 0.0f, 0.0f, 1.0f)));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/Chair"), {TEXT("/Game/Props/M_Red.M_Red")}));
	// The registry has to know both packages before the engine is asked to copy them.
	Registry().ScanPathsSynchronous({TEXT("/Game")}, true);

	FZellvaneEntry Entry;
	Entry.Id = ChairId;
	Entry.DisplayName = TEXT("Chair");
	Entry.Category = TEXT("Props");
	Entry.PrimaryPackage = TEXT("/Game/Props/Chair");
	Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
	// The library files are plain copies of the project's packages, so the entry's signature holds
	// the sizes from before any name was rewritten.
	for (const TCHAR* Name : {TEXT("Chair"), TEXT("M_Red")})
	{
		const FString Package = FString(TEXT("/Game/Props/")) + Name;
		Entry.Files.Add(Record(Package, FString(TEXT("Game/Props/")) + Name + TEXT(".uasset"), FString(Name) + TEXT(".uasset")));
		CopyFile(PackageFile(Package), FPaths::Combine(Entry.EntryFolder, FString(Name) + TEXT(".uasset")));
	}
	Entry.ContentSignature = Manager.ComputeEntrySignature(Entry);

	const FString Folder = CopyFolder(Entry);
	// Maps each source package to its destination. With both packages in the map, the copied
	// chair's reference to "/Game/Props/M_Red" is turned to the material inside the copy folder,
	// whose longer path changes the file size.
	const TMap<FString, FString> Placement{{TEXT("/Game/Props/Chair"), Folder + TEXT("/Props/Chair")}, {TEXT("/Game/Props/M_Red"), Folder + TEXT("/Props/M_Red")}};
	// The second argument has the copies saved, which the size comparison needs: it reads files,
	// not objects in memory.
	ASSERT_TRUE(FAssetToolsModule::GetModule().AdvancedCopyPackages(Placement, true));
	ASSERT_TRUE(FPaths::FileExists(PackageFile(Folder + TEXT("/Props/Chair"))));

	const int64 LibrarySize = IFileManager::Get().FileSize(*FPaths::Combine(Entry.EntryFolder, TEXT("Chair.uasset")));
	const int64 CopySize = IFileManager::Get().FileSize(*PackageFile(Folder + TEXT("/Props/Chair")));
	EXPECT_NE(LibrarySize, CopySize) << "the copy's name map holds the longer paths of the copy folder";
	const FString CopySignature = Manager.ComputeProjectCopySignature(Entry);
	// The copy is found, so the difference below comes from the sizes and not from a missing file.
	EXPECT_FALSE(CopySignature.IsEmpty());
	EXPECT_FALSE(CopySignature.Equals(Entry.ContentSignature));
	EXPECT_TRUE(Manager.IsEntryModifiedInProject(Entry)) << "an untouched engine copy reads as modified";
	TArray<FAssetData> Assets;
	EXPECT_TRUE(Manager.GetProjectCopyAssets(Entry, Assets));
	// The material was copied as well, but only the primary package's asset is returned.
	ASSERT_EQ(Assets.Num(), 1);
	EXPECT_TRUE(Assets[0].PackageName.ToString().Equals(Folder + TEXT("/Props/Chair")));
}

// Separates two questions: IsEntryInProject looks at the recorded path, while
// ComputeEntryAvailableInProject also accepts a copy or an object known to the registry.
TEST_F(Availability, InProjectAtRecordedPathsThroughCopiesOrTheRegistry)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = MakeChairEntry();
	EXPECT_FALSE(Manager.IsEntryInProject(Entry));
	EXPECT_FALSE(Manager.ComputeEntryAvailableInProject(Entry));

	// 3 bytes against 10 in the library: presence does not depend on the size.
	WriteBytes(PackageFile(TEXT("/Game/Props/Chair")), 3);
	EXPECT_TRUE(Manager.IsEntryInProject(Entry));
	IFileManager::Get().Delete(*PackageFile(TEXT("/Game/Props/Chair")));

	// Nested older copy folders: both the full path and the path without "Zellvane/<name>/" are probed.
	FZellvaneEntry Nested = Entry;
	Nested.PrimaryPackage = TEXT("/Game/Zellvane/Chair/Props/Chair");
	// Without an object path the registry cannot supply the answer, so only the probed files
	// count.
	Nested.PrimaryObjectPath.Reset();
	Nested.Files = {Record(Nested.PrimaryPackage, TEXT("Game/Zellvane/Chair/Props/Chair.uasset"), TEXT("Chair.uasset"))};
	EXPECT_FALSE(Manager.ComputeEntryAvailableInProject(Nested));
	// "/Game/Zellvane/Chair/Props/Chair" without its nested prefix is "Props/Chair", looked up
	// here below the legacy folder "/Game/Oxtarra/Chair".
	WriteBytes(PackageFile(TEXT("/Game/Oxtarra/Chair/Props/Chair")), 3);
	EXPECT_TRUE(Manager.ComputeEntryAvailableInProject(Nested)) << "legacy folder, candidate without the nested prefix";
	EXPECT_FALSE(Manager.IsEntryInProject(Nested));

	// No package record of the primary package: never in the project, but the registry may know the object.
	FZellvaneEntry Loose;
	Loose.Id = TEXT("L");
	Loose.DisplayName = TEXT("Loose");
	Loose.PrimaryPackage = TEXT("/Game/Props/Table");
	Loose.PrimaryObjectPath = TEXT("/Game/Props/Table.Table");
	// A real package is needed here, since the registry finds no asset in filler bytes.
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/Table")));
	Registry().ScanPathsSynchronous({TEXT("/Game")}, true);
	EXPECT_FALSE(Manager.IsEntryInProject(Loose));
	EXPECT_TRUE(Manager.ComputeEntryAvailableInProject(Loose));
}

// Whole in the project: every package that an import could bring has its main file here. A companion file (the
// import keeps a package whose main file is here as it is) and packages no import writes here do not count.
TEST_F(Availability, CompleteInProjectWhenEveryPackageAnImportCouldBringIsHere)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = MakeChairEntry();
	EXPECT_FALSE(Manager.IsEntryCompleteInProject(Entry));
	WriteBytes(PackageFile(TEXT("/Game/Props/Chair")), 3);
	EXPECT_TRUE(Manager.IsEntryInProject(Entry));
	// Presence asks for the primary package alone, completeness for the others too.
	EXPECT_FALSE(Manager.IsEntryCompleteInProject(Entry)) << "the main package alone; /Game/Props/Gone is missing";
	WriteBytes(PackageFile(TEXT("/Game/Props/Gone")), 3);
	EXPECT_TRUE(Manager.IsEntryCompleteInProject(Entry)) << "Chair.uexp is missing, but no import would bring it";

	// Four packages that must not count as missing: engine content, a root that is not mounted, a
	// package name that climbs, and a relative path that climbs. None has a file written here, yet
	// the entry stays complete.
	Entry.Files.Add(Record(TEXT("/Engine/BasicShapes/Cube"), TEXT("Engine/BasicShapes/Cube.uasset"), TEXT("Cube.uasset")));
	Entry.Files.Add(Record(TEXT("/NotMounted/Rocks/Rock"), TEXT("NotMounted/Rocks/Rock.uasset"), TEXT("Rock.uasset")));
	Entry.Files.Add(Record(TEXT("/Game/../Elsewhere/Rock"), TEXT("Game/Elsewhere/Rock.uasset"), TEXT("Rock.uasset")));
	Entry.Files.Add(Record(TEXT("/Game/Props/Climb"), TEXT("Game/../../Climb.uasset"), TEXT("Climb.uasset")));
	EXPECT_TRUE(Manager.IsEntryCompleteInProject(Entry));
	Entry.Files.Add(Record(TEXT("/Game/Maps/Room"), TEXT("Game/Maps/Room.umap"), TEXT("Room.umap")));
	EXPECT_FALSE(Manager.IsEntryCompleteInProject(Entry)) << "a level is a package file too";
	WriteBytes(PackageFile(TEXT("/Game/Maps/Room"), TEXT(".umap")), 3);
	EXPECT_TRUE(Manager.IsEntryCompleteInProject(Entry));
}

// Shows the path of an availability answer: the first question fills the cache, registry events
// only mark it as stale, and the next question recomputes it once and raises the revision.
TEST_F(Availability, CacheRecomputesOncePerBurstOfRegistryEvents)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FZellvaneEntry Entry = MakeChairEntry();
	EXPECT_FALSE(Manager.IsEntryAvailableInProject(Entry));
	// Taken after the first question, so that only later recomputations show as a difference.
	const int32 Revision = Manager.GetAvailabilityRevision();
	EXPECT_FALSE(Manager.IsAvailabilityDirty());

	// A file that appears without the registry hearing of it does not change the cached answer.
	WriteBytes(PackageFile(TEXT("/Game/Props/Chair")), 3);
	EXPECT_FALSE(Manager.IsEntryAvailableInProject(Entry));
	EXPECT_EQ(Manager.GetAvailabilityRevision(), Revision);
	// The filler is removed before a real package is made under the same name.
	IFileManager::Get().Delete(*PackageFile(TEXT("/Game/Props/Chair")));

	// Only the chair can change the entry's answer; the stool and the bench are there to add
	// events to the burst.
	for (const TCHAR* Name : {TEXT("/Game/Props/Chair"), TEXT("/Game/Props/Stool"), TEXT("/Game/Props/Bench")})
	{
		ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Name));
	}
	Registry().ScanPathsSynchronous({TEXT("/Game")}, true);
	EXPECT_TRUE(Manager.IsAvailabilityDirty()) << "the registry announced the new assets";
	EXPECT_EQ(Manager.GetAvailabilityRevision(), Revision) << "handlers only mark the cache";
	EXPECT_TRUE(Manager.IsEntryAvailableInProject(Entry));
	EXPECT_EQ(Manager.GetAvailabilityRevision(), Revision + 1) << "three events, one recomputation";
	// The cache is current again, so this question must not raise the revision a second time.
	EXPECT_TRUE(Manager.IsEntryAvailableInProject(Entry));
	EXPECT_EQ(Manager.GetAvailabilityRevision(), Revision + 1);
}
