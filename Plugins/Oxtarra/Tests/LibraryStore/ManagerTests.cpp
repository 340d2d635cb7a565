/*
 * Checks the library manager against a real folder on disk: its start state, adding one entry
 * without a full refresh, and registry look-ups that leave the name table alone. The fixture
 * points the settings at a test library; the tests then write entry.json files and hand them to
 * the shared manager by a refresh or an incremental add. Results are read from the entry list and
 * from captured log lines, so a log capture has to be open before the call whose line is expected.
 */
#include "OxtarraTestEnvironment.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Testing/LogCapture.h"
#include "Testing/StandInTestAssetFactory.h"

class Manager : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		// The settings go to disk before the restart, so that a plugin started by an earlier test
		// comes up again with LibraryDir as its active library.
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		RestartPluginIfStartedBefore();
	}

	// Puts an entry on disk only; the manager learns of it by RefreshLibrary or an incremental
	// add. The folder is derived from category, name and id, so the same id under a new category
	// lands in a new folder.
	FZellvaneEntry WriteEntry(const FString& Name, const FString& Id, const FString& Category)
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = Category;
		Entry.UpdatedUtc = TEXT("2026-01-01T00:00:00Z");
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Category, Name, Id);
		FString Error;
		FDateTime Time;
		int64 Size;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size));
		return Entry;
	}
};

TEST_F(Manager, StartsWithItsInitialStateAndSmallAccessors)
{
	FLogCapture Log;
	FZellvaneManager& M = FZellvaneManager::Get();
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("Oxtarra manager started, library folder: %s"), *LibraryDir)));
	EXPECT_EQ(M.GetEntries().Num(), 0);
	EXPECT_TRUE(M.IsLibraryWritable());
	EXPECT_TRUE(M.GetLibraryReadOnlyReason().IsEmpty());
	EXPECT_EQ(M.GetLastWarnings().Num(), 0);
	EXPECT_EQ(M.GetPendingThumbnailCount(), 0);
	EXPECT_EQ(M.GetThumbnailWorkRemaining(), 0);
	EXPECT_FALSE(M.ConsumeThumbnailDrainRequest());

	// Compared relative to the value read here, so the test does not depend on the start value.
	// Two invalidations in a row must count twice rather than merge.
	const int32 Revision = M.GetAvailabilityRevision();
	M.InvalidateAvailabilityCache();
	M.InvalidateAvailabilityCache();
	EXPECT_EQ(M.GetAvailabilityRevision(), Revision + 2);
	FZellvaneManagerTestAccess::SetThumbnailOfferCount(M, 3);
	// Consuming hands out the count and resets it: 3 first, then 0.
	EXPECT_EQ(M.ConsumeThumbnailOfferCount(), 3);
	EXPECT_EQ(M.ConsumeThumbnailOfferCount(), 0);

	FAssetData Mesh(FName(TEXT("/Game/Props/Chair")), FName(TEXT("/Game/Props")), FName(TEXT("Chair")),
		FTopLevelAssetPath(FName(TEXT("/Script/Engine")), FName(TEXT("StaticMesh"))));
	EXPECT_TRUE(FZellvaneManager::GetAssetClassShortNameFor(Mesh).Equals(TEXT("StaticMesh")));
	FAssetData Unnamed;
	EXPECT_TRUE(FZellvaneManager::GetAssetDisplayNameFor(Unnamed).Equals(TEXT("Asset")));
	EXPECT_EQ(FZellvaneManager::GetConfiguredConflictPolicy(), EZellvaneImportConflictPolicy::Skip);
	// The text is matched without regard to case, and a change in the settings shows on the next
	// call without a restart.
	FZellvaneSettings::Get().ImportConflictPolicy = TEXT("overwritewithbackup");
	EXPECT_EQ(FZellvaneManager::GetConfiguredConflictPolicy(), EZellvaneImportConflictPolicy::OverwriteWithBackup);
	EXPECT_TRUE(M.GetActiveLibraryName().Equals(TEXT("Test")));
}

TEST_F(Manager, IncrementalAddReplacesByIdThenByFolder)
{
	FZellvaneManager& M = FZellvaneManager::Get();
	const FString Id = TEXT("AAAAAAAA000000000000000000000001");
	WriteEntry(TEXT("Chair"), Id, TEXT("Old"));
	WriteEntry(TEXT("Other"), TEXT("BBBBBBBB000000000000000000000002"), TEXT("Props"));
	M.RefreshLibrary();
	ASSERT_EQ(M.GetEntries().Num(), 2);

	FLogCapture Log;
	// Same id but category New, so this folder differs from the one under Old and only the id
	// links the two entries.
	const FZellvaneEntry Moved = WriteEntry(TEXT("Chair"), Id, TEXT("New"));
	EXPECT_TRUE(FZellvaneManagerTestAccess::AddEntryIncremental(M, Moved));
	EXPECT_EQ(M.GetEntries().Num(), 2);
	// Two entries minus the one with the same id leaves 1, and adding the moved one makes 2 again.
	EXPECT_TRUE(Log.Contains(TEXT("(entries 1 -> 2, replaced by id=1 folder=0)")));
	EXPECT_TRUE(M.FindEntryById(Id)->Category.Equals(TEXT("New")));
	EXPECT_TRUE(FZellvaneManagerTestAccess::IsIndexDirty(M));

	// Same folder, another id: replaced by folder.
	FZellvaneEntry SameFolder = WriteEntry(TEXT("Other"), TEXT("BBBBBBBB000000000000000000000002"), TEXT("Props"));
	// EntryFolder was made with the BBBBBBBB id and stays as it is, so the write below replaces
	// the entry.json in that folder. No listed entry has the new id, which leaves the folder as
	// the only match: id=0 folder=1.
	SameFolder.Id = TEXT("CCCCCCCC000000000000000000000003");
	FString Error;
	FDateTime Time;
	int64 Size;
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(SameFolder, Error, Time, Size));
	EXPECT_TRUE(FZellvaneManagerTestAccess::AddEntryIncremental(M, SameFolder));
	EXPECT_TRUE(Log.Contains(TEXT("replaced by id=0 folder=1)")));
	EXPECT_EQ(M.GetEntries().Num(), 2);

	FZellvaneEntry Unreadable;
	// There is no entry.json in this folder to read back, so the add returns false and a full
	// refresh takes its place.
	Unreadable.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/nowhere"));
	EXPECT_FALSE(FZellvaneManagerTestAccess::AddEntryIncremental(M, Unreadable));
	EXPECT_TRUE(Log.Contains(TEXT("[perf] incremental add: cannot re-read entry.json, fell back to a full refresh")));
}

// Looking an object path or package up without adding its names answers as the registry does, and a path naming
// nothing the registry holds leaves the name table as it was.
TEST_F(Manager, RegistryLookUpsOfUnknownPathsAddNoNames)
{
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/LookUp/SM_LookUpMesh")));
	IAssetRegistry& Registry = ZellvaneSubsystem::GetAssetRegistry();
	Registry.ScanPathsSynchronous({TEXT("/Game")}, true);

	struct FCase
	{
		const TCHAR* Path;
		bool bFound;
		// Names that must not exist after the look-up.
		TArray<const TCHAR*> Unknown;
	};
	// A subobject suffix still finds the asset that holds it. A bare package path finds no object,
	// though the same text does find the package's assets.
	const FCase Cases[] = {
		{TEXT("/Game/LookUp/SM_LookUpMesh.SM_LookUpMesh"), true, {}},
		{TEXT("/Game/LookUp/SM_LookUpMesh.SM_LookUpMesh:Sub"), true, {}},
		{TEXT("/Game/LookUp/SM_LookUpMesh"), false, {}},
		{TEXT("/Game/LookUp/SM_LookUpMesh.SM_LookUpMeshOther"), false, {TEXT("SM_LookUpMeshOther")}},
		{TEXT("/Game/LookUp/SM_LookUpAbsent.SM_LookUpAbsent"), false, {TEXT("/Game/LookUp/SM_LookUpAbsent"), TEXT("SM_LookUpAbsent")}},
		{TEXT("/Game/LookUp/SM_LookUpGone:SM_LookUpGoneSub"), false, {TEXT("/Game/LookUp/SM_LookUpGone")}},
		{TEXT("/Game/Oxtarra/SM_LookUpCopy/LookUp/SM_LookUpCopy"), false, {TEXT("/Game/Oxtarra/SM_LookUpCopy/LookUp/SM_LookUpCopy")}},
		{TEXT(".SM_LookUpMesh"), false, {}},
		{TEXT(""), false, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Path));
		const FAssetData Found = ZellvaneSubsystem::FindAssetByObjectPathIfNamed(Case.Path, false, true);
		TArray<FAssetData> InPackage;
		ZellvaneSubsystem::FindAssetsByPackageNameIfNamed(Case.Path, InPackage, false, true);
		// FNAME_Find looks a name up without adding it. This check has to stay ahead of the
		// registry's own look-ups below, because they build names from the same text and could add
		// the very ones tested here.
		for (const TCHAR* Name : Case.Unknown)
		{
			EXPECT_TRUE(FName(Name, FNAME_Find).IsNone()) << TCHAR_TO_UTF8(Name);
		}
		EXPECT_EQ(Found.IsValid(), Case.bFound);
		// The same answers as the registry's own look-ups, which may add the names.
		const FAssetData Expected = Registry.GetAssetByObjectPath(FSoftObjectPath(Case.Path), false, true);
		// Comparing the paths also catches a wrong asset, which the validity check above would let
		// through.
		EXPECT_EQ(Found.GetObjectPathString(), Expected.GetObjectPathString());
		TArray<FAssetData> ExpectedInPackage;
		if (*Case.Path != 0)
		{
			Registry.GetAssetsByPackageName(FName(Case.Path), ExpectedInPackage, false, true);
		}
		EXPECT_EQ(InPackage.Num(), ExpectedInPackage.Num());
	}
	TArray<FAssetData> Meshes;
	// The loop only compares counts with the registry, where two empty answers would agree; this
	// pins the count to 1 and checks which asset it is.
	ZellvaneSubsystem::FindAssetsByPackageNameIfNamed(TEXT("/Game/LookUp/SM_LookUpMesh"), Meshes, false, true);
	ASSERT_EQ(Meshes.Num(), 1);
	EXPECT_EQ(Meshes[0].AssetName, FName(TEXT("SM_LookUpMesh")));
}
