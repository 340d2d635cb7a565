/*
 * Checks which picture a tile shows (library thumbnail, thumbnail widget of the project's asset,
 * type icon or status text) and how the widget is made. A tile first holds a pending key and
 * asset, and a later tick turns them into a widget if the throttle allows it. The throttle, the
 * map of shared thumbnail objects and the parked widgets are common to the tiles, so one tile's
 * work affects the next. The tests therefore choose the time of each tick, and some freeze the
 * clock.
 */
#include "TileTestSupport.h"

#include "AssetThumbnail.h"
#include "HAL/PlatformTime.h"
#include "Slate/DeferredCleanupSlateBrush.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/ThumbnailManagerTestHooks.h"
#include "ThumbnailRendering/ThumbnailManager.h"
#include "ZellvaneThumbnailCache.h"

namespace
{

	// Index + 1 in eight hex digits, followed by zeros: index 0 gives 00000001 in front and index
	// 512 gives 00000201. The leading digits differ for each index, so ids stay distinct within a
	// test.
	FString IdOf(int32 Index) { return FString::Printf(TEXT("%08X000000000000000000000000"), Index + 1); }

	// Calls Tick directly, without a window or layout. The time is whatever the caller passes,
	// either near the platform clock or a plain number such as 10.0, and the frame length is
	// fixed.
	void TickTile(const TSharedRef<SZellvaneTile>& Tile, double Time) { Tile->Tick(FGeometry(), Time, 1.0f / 60.0f); }
}

class FTileThumbnailTest : public FTileTest
{
protected:
	void TearDown() override
	{
		// Restored here as well as in the test that switches it off: a failed assert leaves that
		// test early, and the setting would otherwise carry over to the tests after it.
		UE::StandIn::Testing::SetThumbnailManagerAvailable(true);
		FTileTest::TearDown();
	}

	// A tile whose entry's primary asset is the project's mesh, waiting for its thumbnail widget.
	TSharedRef<SZellvaneTile> MakePendingTile(int32 Index, const FString& PackageName = TEXT("/Game/Props/SM_Crate"))
	{
		// With the default package, many tiles point at the same mesh. Their keys still differ,
		// because a key joins the entry's id with the object path.
		const FZellvaneEntryPtr Entry = MakeEntry(FString::Printf(TEXT("Crate%d"), Index), IdOf(Index));
		// Has to come before the tile is made: it fills in the entry's object path, from which the
		// tile takes its pending key.
		AddProjectMesh(Entry, PackageName);
		return MakeTile(Entry);
	}
};

TEST_F(FTileThumbnailTest, AtMostTwoWidgetsAreMadePerWindowAcrossAllTiles)
{
	// With the clock standing still, the ticks of the three tiles fall into one throttle window
	// however long the test takes.
	FTestClock::Freeze();
	TArray<TSharedRef<SZellvaneTile>> Tiles;
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Tiles.Add(MakePendingTile(Index, FString::Printf(TEXT("/Game/Props/SM_Crate%d"), Index)));
		EXPECT_EQ(Tiles.Last()->PendingThumbnailKey, ThumbnailKeyOf(Tiles.Last()->Entry));
	}
	for (const TSharedRef<SZellvaneTile>& Tile : Tiles)
	{
		TickTile(Tile, FPlatformTime::Seconds());
	}
	EXPECT_TRUE(Tiles[0]->ThumbnailWidget.IsValid());
	EXPECT_TRUE(Tiles[1]->ThumbnailWidget.IsValid());
	EXPECT_FALSE(Tiles[2]->ThumbnailWidget.IsValid()) << "lost the race in this window";
	TickTile(Tiles[2], FPlatformTime::Seconds());
	EXPECT_FALSE(Tiles[2]->ThumbnailWidget.IsValid()) << "still the same window";

	// Enough to reach the next window, so a window lasts no longer than 0.017 s, slightly more
	// than one frame at 60 Hz.
	FTestClock::Advance(0.017);
	TickTile(Tiles[2], FPlatformTime::Seconds());
	ASSERT_TRUE(Tiles[2]->ThumbnailWidget.IsValid());
	// Once the widget exists, the key has moved from pending to current and the pending asset is
	// let go, so the tile does not ask for it again.
	EXPECT_EQ(Tiles[2]->ThumbnailKey, ThumbnailKeyOf(Tiles[2]->Entry));
	EXPECT_TRUE(Tiles[2]->PendingThumbnailKey.IsEmpty());
	EXPECT_FALSE(Tiles[2]->PendingThumbnailAsset.IsValid());
	EXPECT_EQ(Tiles[2]->SharedThumbnail->GetSize(), FIntPoint(128, 128)) << "always made at 128 whatever the tile size";
}

TEST_F(FTileThumbnailTest, TheSharedMapKeepsTheNewest512Keys)
{
	TArray<TSharedRef<SZellvaneTile>> Tiles;
	// 513 tiles are one more than the map holds, so the key of tile 0 drops out while those of
	// tiles 1 to 512 stay.
	for (int32 Index = 0; Index < 513; ++Index)
	{
		Tiles.Add(MakePendingTile(Index));
	}
	const FString FirstKey = ThumbnailKeyOf(Tiles[0]->Entry);
	EXPECT_FALSE(SZellvaneTile::IsThumbnailShared(FirstKey));
	EXPECT_TRUE(SZellvaneTile::IsThumbnailShared(ThumbnailKeyOf(Tiles[1]->Entry)));
	EXPECT_TRUE(SZellvaneTile::IsThumbnailShared(ThumbnailKeyOf(Tiles[512]->Entry)));
	ASSERT_TRUE(Tiles[0]->SharedThumbnail.IsValid()) << "the tile still owns its object";
	EXPECT_EQ(Tiles[0]->SharedThumbnail->GetAssetData().GetObjectPathString(), TEXT("/Game/Props/SM_Crate.SM_Crate"));

	// Takes the dropped key back into a full map, which has to push another key out. The sibling
	// check below uses tile 5, which is not next in line.
	const TSharedRef<SZellvaneTile> Again = MakeTile(Tiles[0]->Entry);
	EXPECT_NE(Again->SharedThumbnail, Tiles[0]->SharedThumbnail) << "a new tile of the dropped key makes a new object";
	EXPECT_TRUE(SZellvaneTile::IsThumbnailShared(FirstKey));
	const TSharedRef<SZellvaneTile> Sibling = MakeTile(Tiles[5]->Entry);
	EXPECT_EQ(Sibling->SharedThumbnail, Tiles[5]->SharedThumbnail) << "tiles of one key share one object";
}

TEST_F(FTileThumbnailTest, ADestroyedTileParksItsWidgetForTheNextTileOfItsKey)
{
	FTestClock::Freeze();
	TSharedPtr<SZellvaneTile> First = MakePendingTile(0);
	const FZellvaneEntryPtr Entry = First->Entry;
	const FString Key = ThumbnailKeyOf(Entry);
	TickTile(First.ToSharedRef(), FPlatformTime::Seconds());
	// Holding the widget here keeps it alive past its tile, so the comparisons below are between
	// pointers to a live object.
	const TSharedPtr<SWidget> Made = First->ThumbnailWidget;
	ASSERT_TRUE(Made.IsValid());
	// This is the last reference to the tile, so it is destroyed here, and its destruction parks
	// the widget.
	First.Reset();
	EXPECT_EQ(SZellvaneTile::FindParkedThumbnailWidget(Key), Made);

	// Taken at construction, within the throttle's used-up window, without a tick.
	const TSharedRef<SZellvaneTile> Second = MakeTile(Entry);
	EXPECT_EQ(Second->ThumbnailWidget, Made);
	EXPECT_EQ(Second->ThumbnailKey, Key);
	EXPECT_TRUE(Second->PendingThumbnailKey.IsEmpty());
	EXPECT_FALSE(SZellvaneTile::FindParkedThumbnailWidget(Key).IsValid()) << "taken out of the parking";

	// A key already parked keeps its first widget.
	const TSharedRef<SWidget> Other = SNullWidget::NullWidget;
	// Parks two different widgets under one key by hand; the second call must not replace the
	// first.
	SZellvaneTile::ParkThumbnailWidget(Key, Made);
	SZellvaneTile::ParkThumbnailWidget(Key, Other);
	EXPECT_EQ(SZellvaneTile::FindParkedThumbnailWidget(Key), Made);

	// Destroyed before its widget was made: nothing to park.
	TSharedPtr<SZellvaneTile> Early = MakePendingTile(1);
	const FString EarlyKey = ThumbnailKeyOf(Early->Entry);
	Early.Reset();
	EXPECT_FALSE(SZellvaneTile::FindParkedThumbnailWidget(EarlyKey).IsValid());
}

TEST_F(FTileThumbnailTest, WithoutAThumbnailManagerOneFallbackPoolIsMade)
{
	EXPECT_EQ(SZellvaneTile::GetSharedThumbnailPool(), UThumbnailManager::Get().GetSharedThumbnailPool());
	// From here on the tile code has to do without the engine's pool and make one with its own
	// limits.
	UE::StandIn::Testing::SetThumbnailManagerAvailable(false);
	const TSharedPtr<FAssetThumbnailPool> Fallback = SZellvaneTile::GetSharedThumbnailPool();
	ASSERT_TRUE(Fallback.IsValid());
	EXPECT_EQ(Fallback->GetNumInPool(), 4096u);
	EXPECT_EQ(Fallback->GetMaxFrameTimeAllowance(), 0.005);
	EXPECT_EQ(Fallback->GetMaxRealTimeThumbnailsPerFrame(), 3u);
	EXPECT_EQ(SZellvaneTile::GetSharedThumbnailPool(), Fallback) << "made once";
	UE::StandIn::Testing::SetThumbnailManagerAvailable(true);
	// The engine's pool is preferred again as soon as the manager is back, so availability is
	// asked at each call and not remembered from the first.
	EXPECT_NE(SZellvaneTile::GetSharedThumbnailPool(), Fallback);
}

TEST_F(FTileThumbnailTest, ADecodedLibraryThumbnailShowsAlone)
{
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Oak"), IdOf(0));
	// Both sources are provided, a PNG in the library and a mesh in the project, so the project
	// picture is hidden by choice and not because it is absent.
	WriteLibraryThumbnail(Entry);
	AddProjectMesh(Entry, TEXT("/Game/Props/SM_Oak"));
	FZellvaneManagerTestAccess::SetInProjectAnswer(Entry->Id, true);
	FZellvaneThumbnailCache& Cache = FZellvaneThumbnailCache::Get();
	const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry);
	EXPECT_FALSE(Tile->bThumbnailFileMissing);
	// Called for its effect: asking for the brush starts the loading of the file. The loop below
	// then pumps frames until the cache's record holds a brush.
	Tile->GetFallbackThumbnailBrush();
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { const FZellvaneThumbnailRecord* Record = Cache.FindRecord(Entry->ThumbnailFile); return Record && Record->Brush.IsValid(); }));
	// A tick time 100 s ahead, so that an interval counted in tick time has run out and the widget
	// can be made at once.
	TickTile(Tile, FPlatformTime::Seconds() + 100.0);
	ASSERT_TRUE(Tile->ThumbnailWidget.IsValid()) << "the project asset's widget exists";
	EXPECT_EQ(Tile->GetFallbackThumbnailBrush(), Cache.FindRecord(Entry->ThumbnailFile)->Brush->GetSlateBrush());
	EXPECT_FALSE(IsShown(Tile->GetProjectThumbnailVisibility())) << "the library thumbnail wins while it is there";
	EXPECT_FALSE(IsShown(Tile->GetTypeIconVisibility()));
	EXPECT_FALSE(IsShown(Tile->GetStatusVisibility()));
}

TEST_F(FTileThumbnailTest, TheProjectThumbnailStandsInOnlyForAMissingLibraryThumbnailOfAnEntryInTheProject)
{
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Oak"), IdOf(0));
	AddProjectMesh(Entry, TEXT("/Game/Props/SM_Oak"));
	FZellvaneManagerTestAccess::SetInProjectAnswer(Entry->Id, true);
	const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry);
	// The entry names no thumbnail file at all, which counts as missing too.
	EXPECT_TRUE(Tile->bThumbnailFileMissing);
	EXPECT_FALSE(IsShown(Tile->GetProjectThumbnailVisibility())) << "no widget yet";
	EXPECT_TRUE(IsShown(Tile->GetTypeIconVisibility()));
	TickTile(Tile, FPlatformTime::Seconds() + 100.0);
	EXPECT_TRUE(IsShown(Tile->GetProjectThumbnailVisibility()));
	EXPECT_FALSE(IsShown(Tile->GetTypeIconVisibility()));
	EXPECT_EQ(Tile->GetFallbackThumbnailBrush(), FZellvaneStyle::GetBrush("Zellvane.Placeholder")) << "the layers above draw";

	// The cached answer is cleared before the new one is set; the other way round, the clearing
	// might drop the answer just given.
	FZellvaneManager::Get().InvalidateAvailabilityCache();
	FZellvaneManagerTestAccess::SetInProjectAnswer(Entry->Id, false);
	// No tick lies between the changed answer and this check. The widget still exists, but the
	// visibility is worked out anew when it is asked for.
	EXPECT_FALSE(IsShown(Tile->GetProjectThumbnailVisibility())) << "not in the project any more";
	EXPECT_TRUE(IsShown(Tile->GetTypeIconVisibility()));
}

// An entry imported while its tile is shown (a double-click imports a level, then opens it): the tile was made with
// nothing of the entry in the project, and takes the project's picture once the asset is there, as a tile made then
// would, instead of keeping the type icon until the panel is made again.
TEST_F(FTileThumbnailTest, AnEntryThatComesIntoTheProjectWhileItsTileIsShownGetsTheProjectPicture)
{
	struct FCase
	{
		const char* Name;
		const TCHAR* Class;
		const TCHAR* Package;
	};
	const FCase Cases[] = {{"a level", TEXT("World"), TEXT("/Game/Maps/Yard")}, {"a mesh without a library picture", TEXT("StaticMesh"), TEXT("/Game/Props/SM_Late")}};
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		const FZellvaneEntryPtr Entry = MakeEntry(FPaths::GetBaseFilename(Case.Package), IdOf(Index++), Case.Class);
		// Filled in by hand because the tile is made before AddProjectMesh runs, and an entry
		// already knows its paths while its asset is still absent.
		Entry->PrimaryPackage = Case.Package;
		Entry->PrimaryObjectPath = FString(Case.Package) + TEXT(".") + FPaths::GetBaseFilename(Case.Package);
		FZellvaneManagerTestAccess::SetInProjectAnswer(Entry->Id, false);
		const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry);
		TickTile(Tile, FPlatformTime::Seconds() + 100.0);
		EXPECT_TRUE(IsShown(Tile->GetTypeIconVisibility())) << Case.Name;
		EXPECT_FALSE(IsShown(Tile->GetProjectThumbnailVisibility())) << Case.Name;

		// Makes a static mesh package for the level case too. What differs between the cases is
		// the class the entry states, not the kind of asset that appears.
		AddProjectMesh(Entry, Case.Package);
		FZellvaneManager::Get().InvalidateAvailabilityCache();
		FZellvaneManagerTestAccess::SetInProjectAnswer(Entry->Id, true);
		// Two ticks 100 s apart leave room for noticing the asset in one and making the widget in
		// the next.
		TickTile(Tile, FPlatformTime::Seconds() + 200.0);
		TickTile(Tile, FPlatformTime::Seconds() + 300.0);
		EXPECT_TRUE(IsShown(Tile->GetProjectThumbnailVisibility())) << Case.Name << ": the project's picture shows";
		EXPECT_FALSE(IsShown(Tile->GetTypeIconVisibility())) << Case.Name;
		EXPECT_EQ(Tile->ThumbnailKey, ThumbnailKeyOf(Entry)) << Case.Name;
	}
}

TEST_F(FTileThumbnailTest, QueuedGenerationShowsTheStatusTextInsteadOfTheTypeIcon)
{
	// The class is given as a full path here, and the status text is its last part only.
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Oak"), IdOf(0), TEXT("/Script/Engine.StaticMesh"));
	const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry);
	EXPECT_EQ(Tile->GetStatusText().ToString(), TEXT("StaticMesh"));
	EXPECT_TRUE(IsShown(Tile->GetTypeIconVisibility()));
	EXPECT_FALSE(IsShown(Tile->GetStatusVisibility())) << "the class has an icon";

	// The entry is both marked as having a placeholder and put in the queue before the text
	// changes to the one for generation.
	Entry->bThumbnailIsPlaceholder = true;
	FZellvaneManagerTestAccess::Queue().Add(Entry);
	EXPECT_EQ(Tile->GetStatusText().ToString(), TEXT("生成中…"));
	EXPECT_TRUE(IsShown(Tile->GetStatusVisibility()));
	EXPECT_FALSE(IsShown(Tile->GetTypeIconVisibility()));

	struct FCase
	{
		const TCHAR* Class;
		const TCHAR* Status;
	};
	// The text is what follows the last dot or colon: "/Script/Mod.Outer:Inner" gives "Inner" and
	// "a.b.C" gives "C". A name with neither stays whole.
	for (const FCase& Case : {FCase{TEXT("Foliage"), TEXT("Foliage")}, FCase{TEXT("/Script/Mod.Outer:Inner"), TEXT("Inner")}, FCase{TEXT("a.b.C"), TEXT("C")}})
	{
		EXPECT_EQ(MakeTile(MakeEntry(TEXT("X"), IdOf(1), Case.Class))->GetStatusText().ToString(), Case.Status) << TCHAR_TO_UTF8(Case.Class);
	}
}

TEST_F(FTileThumbnailTest, AThumbnailFileThatArrivesIsFoundWithinTheRecheckTime)
{
	FLogCapture Log;
	const FZellvaneEntryPtr Entry = MakeEntry(TEXT("Oak"), IdOf(0));
	// The entry names a file that has not been written yet, so the tile starts out with its
	// thumbnail missing.
	Entry->ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry->Id);
	const TSharedRef<SZellvaneTile> Tile = MakeTile(Entry);
	ASSERT_TRUE(Tile->bThumbnailFileMissing);
	TickTile(Tile, 10.0);
	EXPECT_EQ(Tile->LastThumbnailCheckTime, 10.0);

	WriteLibraryThumbnail(Entry);
	// 11.4 is 1.4 s after the check at 10.0 and too early, although the file is there by now. At
	// 11.5 the full 1.5 s have passed, and the limit itself already counts.
	TickTile(Tile, 11.4);
	EXPECT_TRUE(Tile->bThumbnailFileMissing) << "not looked at again before 1.5 s";
	TickTile(Tile, 11.5);
	EXPECT_FALSE(Tile->bThumbnailFileMissing);
	EXPECT_EQ(Log.Count(TEXT("[tile] 缩略图后到 -> 换真图: Oak")), 1);
	TickTile(Tile, 20.0);
	EXPECT_EQ(Tile->LastThumbnailCheckTime, 11.5) << "the disk is not looked at afterwards";
	// Counts every line with the tile prefix, so the later ticks must not have logged anything
	// else either.
	EXPECT_EQ(Log.Count(TEXT("[tile]")), 1);
}
