/*
 * Runs the forced thumbnail regeneration console command in the windowed editor and follows it
 * through the log, the entries' placeholder flags and the brushes of the tile strip. The fixture
 * supplies five placeholder entries and opens the panel and strip. The test then issues the
 * command and pumps host frames until the closing log line, because the renders finish over later
 * frames.
 */
#include "WindowedThumbnailLibraryFixture.h"

#include "Engine/Engine.h"

using namespace UE::StandIn::Slate::Testing;

// The regenerate console command run while the panel is open in the editor window.
class FWindowedRegenerateTest : public FWindowedThumbnailLibraryTest
{
};

TEST_F(FWindowedRegenerateTest, ForcedRegenerationRedoesEveryEntryAndTheTilesPickUpTheNewPictures)
{
	OpenPanelAndStrip(TEXT("WindowedRegenerate"));
	// An ASSERT inside OpenPanelAndStrip returns from that helper alone, so the test has to stop
	// itself here.
	if (HasFatalFailure())
	{
		return;
	}

	FLogCapture Log;
	ASSERT_NE(GEngine, nullptr);
	EXPECT_TRUE(GEngine->Exec(nullptr, TEXT("Oxtarra.RegenerateThumbnails force")));
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.RegenerateThumbnails: 5 entr(ies) to redo (0 already transparent, 0 skipped)")), 1);
	ASSERT_TRUE(RunHostFramesUntil([&Log]() { return Log.Contains(TEXT("Oxtarra.RegenerateThumbnails: done in ")); }));
	// One result line per entry; a slow render also logs a "took" line under the same prefix.
	int32 ResultLines = 0;
	// Positions 0 to 5 are all summed, so the total is 5 whether the counter in the log starts at
	// 0 or at 1.
	for (int32 Position = 0; Position <= 5; ++Position)
	{
		ResultLines += Log.Count(FString::Printf(TEXT("[thumb-repair] %d/5 \""), Position));
	}
	EXPECT_EQ(ResultLines, 5) << "one line per entry";
	EXPECT_EQ(Log.Count(TEXT("transparent=5, stored-fallback=0, already-good=0, skipped=0, failed=0 (total=5)")), 1);
	for (const FString& Id : Ids)
	{
		const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(Id);
		ASSERT_TRUE(Entry.IsValid());
		EXPECT_FALSE(Entry->bThumbnailIsPlaceholder) << TCHAR_TO_UTF8(*Entry->DisplayName);
	}
	ASSERT_TRUE(RunHostFramesUntil([this]() { return AllDecoded(Ids); })) << "the tiles' brushes are decoded again";
	RunHostFrames(3);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedRegenerate-after.png")));
	EXPECT_TRUE(Driver->PaintWindowToPng(Strip.ToSharedRef(), ReviewPngPath(TEXT("WindowedRegenerate-tiles-after.png"))));
}
