/*
 * Checks the pass that fills in mesh statistics for library entries lacking them. The set-up makes
 * real mesh and texture packages in the project, and the entries point at them by object path. A
 * refresh reads the mesh, updates the listed entry in place and writes both entry.json and the
 * manifest, so the tests look at memory, at the files and at a rescan. An entry whose record
 * cannot be saved must stay as it was and is not counted.
 */
#include "MaintenanceTestLibrary.h"
#include "ZellvaneCommands.h"

#include "HAL/IConsoleManager.h"
#include "Testing/LogCapture.h"
#include "Testing/StandInTestAssetFactory.h"

class MeshRefresh : public FMaintenanceTest
{
protected:
	void SetUp() override
	{
		FMaintenanceTest::SetUp();
		using namespace UE::StandIn::Testing;
		FStaticMeshPackageDesc Desc;
		Desc.PackageName = TEXT("/Game/Props/SM_Chair");
		// A grid has two triangles per cell, so these levels hold 10 x 10 x 2 = 200, 50 and 8
		// triangles, the figures the tests expect.
		Desc.LODs = {MakeGridLOD(10, 10), MakeGridLOD(5, 5), MakeGridLOD(2, 2)};
		FString Error;
		ASSERT_TRUE(MakeStaticMeshPackage(Desc, FString(), Error)) << TCHAR_TO_UTF8(*Error);
		ASSERT_TRUE(MakeTexturePackage(TEXT("/Game/Props/T_Wood"), 4, 4));
	}

	FZellvaneEntryPtr AddAssetEntry(const FString& Name, int32 Number, const FString& ObjectPath, int32 KnownTriangles = -1)
	{
		FZellvaneEntry Entry = MakeEntry(Name, Number, {{Name + TEXT(".uasset"), TEXT("package")}});
		Entry.PrimaryObjectPath = ObjectPath;
		// The default of -1 leaves the entry without statistics, as one that a refresh should
		// fill. Zero or more marks them as known.
		if (KnownTriangles >= 0)
		{
			Entry.bHasMeshStats = true;
			Entry.TriangleCount = KnownTriangles;
			Entry.LODCount = 1;
		}
		WriteEntry(Entry, {{Name + TEXT(".uasset"), TEXT("package")}});
		FZellvaneManager::Get().RefreshLibrary();
		return FZellvaneManager::Get().FindEntryById(Entry.Id);
	}

	static FString Manifest(const FZellvaneEntryPtr& Entry) { return FPaths::Combine(Entry->EntryFolder, TEXT("zellvane.json")); }
};

TEST_F(MeshRefresh, FillsSavesAndSurvivesARescan)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Chair = AddAssetEntry(TEXT("Chair"), 1, TEXT("/Game/Props/SM_Chair.SM_Chair"));
	const FZellvaneEntryPtr Known = AddAssetEntry(TEXT("Known"), 2, TEXT("/Game/Props/SM_Chair.SM_Chair"), 7);
	// A texture has no mesh statistics and SM_Gone has no package, so neither can be filled. With
	// Known skipped, Chair is the 1 of the 4 entries scanned.
	AddAssetEntry(TEXT("Wood"), 3, TEXT("/Game/Props/T_Wood.T_Wood"));
	AddAssetEntry(TEXT("Gone"), 4, TEXT("/Game/Props/SM_Gone.SM_Gone"));
	FLogCapture Log;
	EXPECT_EQ(Manager.RefreshMeshStatsForAllEntries(), 1);
	EXPECT_TRUE(Log.Contains(TEXT("RefreshMeshStats: scanning 4 entries")));
	EXPECT_TRUE(Log.Contains(TEXT("RefreshMeshStats: updated 1 / 4 entries")));

	ASSERT_TRUE(Chair->bHasMeshStats);
	EXPECT_EQ(Chair->LODCount, 3);
	EXPECT_EQ(Chair->TriangleCount, 200);
	EXPECT_EQ(Chair->LODTriangleCounts, TArray<int32>({200, 50, 8}));
	EXPECT_EQ(Known->TriangleCount, 7) << "an entry with statistics is left alone";
	const FString ManifestText = ReadText(Manifest(Chair));
	EXPECT_TRUE(ManifestText.Contains(TEXT("\"TriangleCount\": 200"))) << TCHAR_TO_UTF8(*ManifestText);
	EXPECT_TRUE(ManifestText.Contains(TEXT("\"IncludeEngineContent\": false")));
	EXPECT_FALSE(FPaths::FileExists(Manifest(Known)));

	// The checks above read the entry the refresh changed in memory; after this rescan the same
	// figures must come back from disk.
	Manager.RefreshLibrary();
	const FZellvaneEntryPtr Reread = Manager.FindEntryById(Chair->Id);
	ASSERT_TRUE(Reread.IsValid());
	EXPECT_TRUE(Reread->bHasMeshStats) << "the statistics are in entry.json, so a scan keeps them";
	EXPECT_EQ(Reread->LODTriangleCounts, TArray<int32>({200, 50, 8}));
}

TEST_F(MeshRefresh, RefusedOrDeletedEntriesDoNotCount)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Edited = AddAssetEntry(TEXT("Edited"), 1, TEXT("/Game/Props/SM_Chair.SM_Chair"));
	const FZellvaneEntryPtr Deleted = AddAssetEntry(TEXT("Deleted"), 2, TEXT("/Game/Props/SM_Chair.SM_Chair"));
	// Someone else rewrote this entry.json since it was read: the guarded save refuses.
	WriteText(FPaths::Combine(Edited->EntryFolder, TEXT("entry.json")), ReadText(FPaths::Combine(Edited->EntryFolder, TEXT("entry.json"))) + TEXT("\n\n"));
	const FString DeletedFolder = Deleted->EntryFolder;
	IFileManager::Get().DeleteDirectory(*DeletedFolder, false, true);

	FLogCapture Log;
	// The added line breaks left the values in Edited's record as they were, so the refusal rests
	// on the file having changed, not on what it says. Neither entry is counted, hence 0 of 2.
	EXPECT_EQ(Manager.RefreshMeshStatsForAllEntries(), 0);
	EXPECT_TRUE(Log.Contains(TEXT("RefreshMeshStats: updated 0 / 2 entries")));
	EXPECT_FALSE(Edited->bHasMeshStats) << "the list holds what disk holds";
	EXPECT_FALSE(FPaths::FileExists(Manifest(Edited)));
	EXPECT_FALSE(FPaths::DirectoryExists(DeletedFolder)) << "neither entry.json nor the manifest brings a deleted folder back";
}

TEST_F(MeshRefresh, ConsoleCommand)
{
	AddAssetEntry(TEXT("Chair"), 1, TEXT("/Game/Props/SM_Chair.SM_Chair"));
	IConsoleObject* Command = IConsoleManager::Get().FindConsoleObject(TEXT("Oxtarra.RefreshMeshStats"));
	ASSERT_NE(Command, nullptr);
	EXPECT_EQ(FString(Command->GetHelp()), TEXT("Collect mesh statistics (triangles / LODs / Nanite / ray tracing) for existing library entries"));
	FLogCapture Log;
	// The command must report the count of entries really updated, here the one chair.
	ZellvaneCommands::HandleRefreshMeshStats();
	EXPECT_TRUE(Log.Contains(TEXT("RefreshMeshStats done: 1 entr(ies) updated")));
}
