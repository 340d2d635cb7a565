#include "WindowedThumbnailLibraryFixture.h"

using namespace UE::StandIn::Slate::Testing;

// The background repair pass seen in the editor window.
class FWindowedRepairTest : public FWindowedThumbnailLibraryTest
{
};

TEST_F(FWindowedRepairTest, PlaceholdersBecomeTransparentThumbnailsOnceTheEditorIsIdle)
{
	OpenPanelAndStrip(TEXT("WindowedRepair"));
	if (HasFatalFailure())
	{
		return;
	}

	// As after a save of several entries: the pass starts, waits for the user to leave the editor alone, then
	// repairs one entry at a time.
	FLogCapture Log;
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport(Ids, 0.5f, true));
	ASSERT_TRUE(RunHostFramesUntil([]() { return !OxtarraThumbRepair::GetCurrentPass().IsValid(); })) << "the pass ends";
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] done: fixed=5 skipped=0 failed=0 (imported/saved=5, placeholders=0)")), 1);
	EXPECT_EQ(Log.Count(TEXT("[thumb] TRANSPARENT THUMBNAIL (engine CB colour + background-diff alpha)")), 5);
	for (const FString& Id : Ids)
	{
		const FZellvaneEntryPtr Entry = FZellvaneManager::Get().FindEntryById(Id);
		ASSERT_TRUE(Entry.IsValid());
		EXPECT_FALSE(Entry->bThumbnailIsPlaceholder) << TCHAR_TO_UTF8(*Entry->DisplayName);
		TArray<uint8> Png;
		ASSERT_TRUE(ZellvaneThumbnails::LoadPngFileBytes(FPaths::Combine(LibraryDir, Entry->ThumbnailFile), Png));
		EXPECT_TRUE(ZellvaneThumbnails::LooksLikeTransparentThumbnailPng(Png)) << TCHAR_TO_UTF8(*Entry->DisplayName);
	}
	ASSERT_TRUE(RunHostFramesUntil([this]() { return AllDecoded(Ids); })) << "the tiles' brushes are decoded in the background";
	RunHostFrames(3);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("WindowedRepair-after.png")));
	EXPECT_TRUE(Driver->PaintWindowToPng(Strip.ToSharedRef(), ReviewPngPath(TEXT("WindowedRepair-tiles-after.png"))));
}
