/*
 * Checks how the library manager finds entries that need a thumbnail and renders them in small
 * steps. Tests build entries from one test mesh, put picture files and flags in a chosen state,
 * call the manager, and then look at the files, the in-memory entries, the log and entry.json. The
 * worklist and the set of placeholder ids belong to the manager and are reached through a test
 * access class, so a test can fill or reset them directly. Time moves only as the test clock is
 * advanced, and failing renders come from the hook renderer.
 */
#include "ThumbnailLibraryFixture.h"
#include "ThumbnailTestRenderer.h"

#include "Testing/LogCapture.h"

// Thumbnail repair in steps a caller controls: the worklist, one regeneration per call, and fills of entries
// without any thumbnail file.
class ThumbnailWorklist : public FThumbnailLibraryTest
{
protected:
	void TearDown() override
	{
		// Frames are pumped while the fixture still stands, so work a test left for a later frame
		// can run before the base class tears things down.
		FTestFrames::Pump(10, 0.5);
		FThumbnailLibraryTest::TearDown();
	}

	// Gives the entry a stored picture of exactly Size bytes.
	void StorePicture(const FZellvaneEntryPtr& Entry, int32 Size)
	{
		// Size must be at least 12 bytes more than the real picture, or the padding helper returns
		// an empty array. A failed assertion leaves only this helper, before ThumbnailFile is set.
		ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(ThumbnailTestPictures::PadPngTo(RealThumbnailPng(), Size), ThumbnailPath(*Entry)));
		Entry->ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry->Id);
	}

	static TArray<FString> WorklistNames()
	{
		TArray<FString> Names;
		for (const FZellvaneEntryPtr& Entry : FZellvaneManagerTestAccess::Worklist())
		{
			// A null gets a visible name, so a stray one shows up in the comparison instead of
			// crashing it.
			Names.Add(Entry.IsValid() ? Entry->DisplayName : FString(TEXT("<null>")));
		}
		return Names;
	}
};

// A stored picture counts by what it is, not by its size: a small real cut-out is good, the placeholder is not,
// flagged or not.
TEST_F(ThumbnailWorklist, CollectsMissingPlaceholderPicturesAndListedIdsInListOrder)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("A_Good"), Mesh}, {TEXT("B_None"), Mesh}, {TEXT("C_Flagged"), Mesh},
		{TEXT("D_Placeholder"), Mesh}, {TEXT("E_Listed"), Mesh}, {TEXT("F_Good"), Mesh}});
	// C_Flagged, E_Listed and F_Good get real pictures, so only a flag or a listed id can put them
	// on the worklist.
	for (int32 Index : {2, 4, 5})
	{
		StorePicture(Entries[Index], 5000);
	}
	// A_Good keeps its unpadded picture to show that a small file alone is no reason to render
	// again.
	ASSERT_LT(RealThumbnailPng().Num(), 3999);
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(RealThumbnailPng(), ThumbnailPath(*Entries[0])));
	Entries[0]->ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entries[0]->Id);
	TArray<uint8> Placeholder;
	ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(TEXT("StaticMesh"), 256, Placeholder));
	// The placeholder is padded to the same 5000 bytes as the good pictures, so only its content
	// can give it away.
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(ThumbnailTestPictures::PadPngTo(Placeholder, 5000), ThumbnailPath(*Entries[3])));
	Entries[3]->ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entries[3]->Id);
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Entries[2]->bThumbnailIsPlaceholder = true;
	// B_None has no picture, C_Flagged has its flag and D_Placeholder has placeholder pixels,
	// which makes 3. E_Listed is not listed yet.
	EXPECT_EQ(Manager.StartThumbnailWorklist(), 3);
	EXPECT_EQ(WorklistNames(), TArray<FString>({TEXT("B_None"), TEXT("C_Flagged"), TEXT("D_Placeholder")}));

	FZellvaneManagerTestAccess::PlaceholderIds().Add(Entries[4]->Id.ToLower());
	EXPECT_EQ(Manager.StartThumbnailWorklist(), 4) << "an id the queue gave a placeholder, in any letter case";
	EXPECT_EQ(Manager.GetThumbnailWorkRemaining(), 4);
	Manager.CancelThumbnailWorklist();
	EXPECT_EQ(Manager.GetThumbnailWorkRemaining(), 0);

	// This removes each remaining reason: the flag on C_Flagged, the missing or placeholder
	// pictures of B_None and D_Placeholder, and the listed id of E_Listed.
	Entries[2]->bThumbnailIsPlaceholder = false;
	StorePicture(Entries[1], 5000);
	StorePicture(Entries[3], 5000);
	FZellvaneManagerTestAccess::PlaceholderIds().Reset();
	EXPECT_EQ(Manager.StartThumbnailWorklist(), 0) << "every picture good and transparent";
}

TEST_F(ThumbnailWorklist, NextRegeneratesOneEntryPerCall)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FLogCapture Log;
	EXPECT_FALSE(Manager.GenerateNextWorklistThumbnail()) << "an empty worklist";
	EXPECT_EQ(Log.GetLines().Num(), 0) << "and nothing regenerated";

	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("One"), Mesh, FString(), true}, {TEXT("Two"), Mesh}});
	FZellvaneManagerTestAccess::PlaceholderIds().Add(Entries[0]->Id);
	// The worklist is filled by hand as null, One, null, Two, to place a null before each entry.
	FZellvaneManagerTestAccess::Worklist().Reset();
	for (const FZellvaneEntryPtr& Entry : {FZellvaneEntryPtr(), Entries[0], FZellvaneEntryPtr(), Entries[1]})
	{
		FZellvaneManagerTestAccess::Worklist().Add(Entry);
	}
	// The result tells whether entries remain, not whether one was rendered: true after One
	// because Two is left, false after Two although its file was written.
	EXPECT_TRUE(Manager.GenerateNextWorklistThumbnail()) << "the leading null is dropped and one entry done";
	EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entries[0])));
	EXPECT_FALSE(Entries[0]->bThumbnailIsPlaceholder);
	EXPECT_FALSE(FZellvaneManagerTestAccess::PlaceholderIds().Contains(Entries[0]->Id));
	EXPECT_FALSE(FPaths::FileExists(ThumbnailPath(*Entries[1]))) << "one per call";
	EXPECT_FALSE(Manager.GenerateNextWorklistThumbnail()) << "the last one";
	EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entries[1])));
}

TEST_F(ThumbnailWorklist, MissingThumbnailsAreRenderedRecordedAndEditableRightAfterwards)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("A_Flagged"), Mesh, FString(), true}, {TEXT("B_NoPath")}, {TEXT("C_NoJson"), Mesh},
		{TEXT("D_Plain"), Mesh}, {TEXT("E_Has"), Mesh}});
	StorePicture(Entries[4], 5000);
	// Without its entry.json the entry has no record to write to, so it must be passed over even
	// though its mesh can be rendered.
	ASSERT_TRUE(IFileManager::Get().Delete(*FPaths::Combine(Entries[2]->EntryFolder, TEXT("entry.json"))));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	EXPECT_EQ(Manager.GenerateMissingThumbnails(0), 0);
	EXPECT_FALSE(FPaths::FileExists(ThumbnailPath(*Entries[0])));

	int32 Broadcasts = 0;
	const FScopedLibraryChangeCount CountingBroadcasts(Broadcasts);
	FLogCapture Log;
	// Of five entries only A_Flagged and D_Plain qualify, because E_Has already owns a good
	// picture; the result is 2, below the maximum of 10.
	EXPECT_EQ(Manager.GenerateMissingThumbnails(10), 2);
	EXPECT_EQ(Log.Count(TEXT("auto thumbnail: generated for \"A_Flagged\"")), 1);
	EXPECT_EQ(Log.Count(TEXT("auto thumbnail: generated for \"D_Plain\"")), 1);
	EXPECT_EQ(Log.Count(TEXT("auto thumbnail: generated for")), 2) << "neither the entry without a path nor the one without entry.json";
	EXPECT_FALSE(Entries[0]->bThumbnailIsPlaceholder) << "a real render replaces the placeholder";
	EXPECT_TRUE(ReadEntryJson(*Entries[0]).Contains(FString::Printf(TEXT("Thumbnails/%s.png"), *Entries[0]->Id)));
	EXPECT_GE(Broadcasts, 2) << "each written entry announces the change";
	FString Reason;
	// The manager's own write must not look like a foreign change afterwards, or the next edit by
	// hand would be refused.
	EXPECT_FALSE(Manager.HasEntryChangedOnDisk(*Entries[0], Reason)) << TCHAR_TO_UTF8(*Reason);
	EXPECT_TRUE(Manager.RenameEntry(*Entries[0], TEXT("A_Renamed"))) << "the stored stamps follow the write";
}

TEST_F(ThumbnailWorklist, FailedRenderWaitsSixtySecondsWhateverTheMaximum)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Broken"), Mesh}});
	int32 Renders = 0;
	// The lambda counts through a reference, so Renders is declared before the hook and outlives
	// it.
	FScopedMeshRendererHook Hook([&Renders](uint32, uint32, TArray<FColor>&) { ++Renders; return false; });
	FZellvaneManager& Manager = FZellvaneManager::Get();
	EXPECT_EQ(Manager.GenerateMissingThumbnails(5), 0);
	// One failed attempt may call the renderer more than once, so the count is kept as a baseline
	// instead of being expected to be 1.
	const int32 FirstRenders = Renders;
	ASSERT_GT(FirstRenders, 0);
	FTestClock::Advance(59.0);
	EXPECT_EQ(Manager.GenerateMissingThumbnails(100), 0);
	EXPECT_EQ(Renders, FirstRenders) << "not tried again within 60 s";
	// The clock now stands 61 s after the failure. The call refused at 59 s must not have
	// restarted the wait, or this one would come only 2 s into a new one.
	FTestClock::Advance(2.0);
	// Only the callback is swapped; the renderer registration made by the scope stays in force.
	UTestHookRenderer::Hook() = [](uint32 Width, uint32 Height, TArray<FColor>& OutPixels) { return DrawTestDisc(Width, Height, OutPixels); };
	EXPECT_EQ(Manager.GenerateMissingThumbnails(1), 1);
	EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entries[0])));
}

// A thumbnail written by itself into an entry whose record another editor rewrote meanwhile: nobody made that write
// by hand, so the record is left to the other editor with a log line and nobody is told that an edit was not
// saved. So is the use an import records. An edit by hand on the same record is still refused with the warning.
TEST_F(ThumbnailWorklist, AnAutomaticRecordWriteOverAChangedRecordIsLoggedAndLeftWithoutATellingOff)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Crate"), Mesh}});
	const FString Json = FPaths::Combine(Entries[0]->EntryFolder, TEXT("entry.json"));
	// One trailing space changes the text on disk but no value in the JSON, which is already
	// enough to count as another editor's write.
	const FString Theirs = ReadEntryJson(*Entries[0]) + TEXT(" ");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(Theirs, *Json, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM)) << "another editor's write";
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FLogCapture Log;
	// The picture counts as generated although the record could not be updated.
	EXPECT_EQ(Manager.GenerateMissingThumbnails(1), 1);
	EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entries[0])));
	Manager.MarkEntryUsed(*Entries[0]);
	// Two lines are expected, one from the thumbnail and one from MarkEntryUsed.
	EXPECT_EQ(Log.Count(TEXT("[save-left] \"Crate\": automatic record write left undone - the entry.json on disk differs from what we loaded (")), 2);
	EXPECT_EQ(Log.Count(TEXT("NOT saved")), 0);
	EXPECT_FALSE(Manager.GetLastWarnings().ContainsByPredicate([](const FString& Warning) { return Warning.Contains(TEXT("NOT saved")); }));
	EXPECT_EQ(ReadEntryJson(*Entries[0]), Theirs) << "the other editor's record stays";

	Manager.ToggleFavorite(*Entries[0]);
	EXPECT_EQ(Log.Count(TEXT("[save-refused] \"Crate\": your edit was NOT saved")), 1);
	EXPECT_EQ(ReadEntryJson(*Entries[0]), Theirs);
}
