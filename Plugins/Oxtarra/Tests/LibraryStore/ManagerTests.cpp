#include "OxtarraTestEnvironment.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "AssetRegistry/AssetData.h"
#include "Testing/LogCapture.h"

class Manager : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
		RestartPluginIfStartedBefore();
	}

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

	const int32 Revision = M.GetAvailabilityRevision();
	M.InvalidateAvailabilityCache();
	M.InvalidateAvailabilityCache();
	EXPECT_EQ(M.GetAvailabilityRevision(), Revision + 2);
	FZellvaneManagerTestAccess::SetThumbnailOfferCount(M, 3);
	EXPECT_EQ(M.ConsumeThumbnailOfferCount(), 3);
	EXPECT_EQ(M.ConsumeThumbnailOfferCount(), 0);

	FAssetData Mesh(FName(TEXT("/Game/Props/Chair")), FName(TEXT("/Game/Props")), FName(TEXT("Chair")),
		FTopLevelAssetPath(FName(TEXT("/Script/Engine")), FName(TEXT("StaticMesh"))));
	EXPECT_TRUE(FZellvaneManager::GetAssetClassShortNameFor(Mesh).Equals(TEXT("StaticMesh")));
	FAssetData Unnamed;
	EXPECT_TRUE(FZellvaneManager::GetAssetDisplayNameFor(Unnamed).Equals(TEXT("Asset")));
	EXPECT_EQ(FZellvaneManager::GetConfiguredConflictPolicy(), EZellvaneImportConflictPolicy::Skip);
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
	const FZellvaneEntry Moved = WriteEntry(TEXT("Chair"), Id, TEXT("New"));
	EXPECT_TRUE(FZellvaneManagerTestAccess::AddEntryIncremental(M, Moved));
	EXPECT_EQ(M.GetEntries().Num(), 2);
	EXPECT_TRUE(Log.Contains(TEXT("(entries 1 -> 2, replaced by id=1 folder=0)")));
	EXPECT_TRUE(M.FindEntryById(Id)->Category.Equals(TEXT("New")));
	EXPECT_TRUE(FZellvaneManagerTestAccess::IsIndexDirty(M));

	// Same folder, another id: replaced by folder.
	FZellvaneEntry SameFolder = WriteEntry(TEXT("Other"), TEXT("BBBBBBBB000000000000000000000002"), TEXT("Props"));
	SameFolder.Id = TEXT("CCCCCCCC000000000000000000000003");
	FString Error;
	FDateTime Time;
	int64 Size;
	ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(SameFolder, Error, Time, Size));
	EXPECT_TRUE(FZellvaneManagerTestAccess::AddEntryIncremental(M, SameFolder));
	EXPECT_TRUE(Log.Contains(TEXT("replaced by id=0 folder=1)")));
	EXPECT_EQ(M.GetEntries().Num(), 2);

	FZellvaneEntry Unreadable;
	Unreadable.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/nowhere"));
	EXPECT_FALSE(FZellvaneManagerTestAccess::AddEntryIncremental(M, Unreadable));
	EXPECT_TRUE(Log.Contains(TEXT("[perf] incremental add: cannot re-read entry.json, fell back to a full refresh")));
}
