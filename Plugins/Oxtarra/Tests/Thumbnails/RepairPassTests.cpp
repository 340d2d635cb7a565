/*
 * Drives the background thumbnail repair from a request to its closing log line, one pumped frame
 * after another. Most tests add library entries, pass their ids to ScheduleAfterImport and pump
 * frames until GetCurrentPass is empty; the outcome is then read from the log, the entry records
 * and the picture files. The current pass is shared state: a request made while it runs joins it,
 * so a test must not leave one behind for the next. Ids that have to wait or be retried are put
 * back at the end of the pass's list. The last test works on a pass object directly, without
 * frames.
 */
#include "ExternalProjectBrowser.h"
#include "ThumbnailLibraryFixture.h"
#include "ThumbnailTestRenderer.h"

#include "Engine/StaticMesh.h"
#include "Misc/FileHelper.h"
#include "Testing/LogCapture.h"
#include "Testing/StaticMeshCompilingTestHooks.h"
#include "ZellvaneUtils.h"

// The background pass that repairs placeholder and poor thumbnails after saves and imports.
class ThumbnailRepairPass : public FThumbnailLibraryTest
{
protected:
	// The pass is cancelled before the fixture goes down, and one second of frames lets the
	// cancelled ticker end while the library it works on still exists.
	void TearDown() override
	{
		OxtarraThumbRepair::CancelScheduled();
		FTestFrames::Pump(5, 0.2);
		FThumbnailLibraryTest::TearDown();
	}

	// Runs frames of 0.25 s until no pass is registered, at most Frames of them.
	static void PumpPass(int32 Frames = 400)
	{
		// The default of 400 frames is 100 s of test time. Running out of frames is not reported
		// here, so callers check the closing log line or the current pass afterwards.
		for (int32 Frame = 0; Frame < Frames && OxtarraThumbRepair::GetCurrentPass().IsValid(); ++Frame)
		{
			FTestFrames::Pump(1, 0.25);
		}
	}

	// Keeps the order of the entries, which the positions in the pass's log lines follow.
	static TArray<FString> IdsOf(const TArray<FZellvaneEntryPtr>& Entries)
	{
		TArray<FString> Ids;
		for (const FZellvaneEntryPtr& Entry : Entries)
		{
			Ids.Add(Entry->Id);
		}
		return Ids;
	}
};

TEST_F(ThumbnailRepairPass, SettingOffRefusesTheRequest)
{
	WriteText(SettingsFile(), SettingsJson(false));
	RestartPluginIfStartedBefore();
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Box"), FString(), FString(), true}});
	// Loaded after the file was written, so that the request below sees the setting switched off.
	FZellvaneSettings::Get().Load();
	FLogCapture Log;
	// A refusal returns false, unlike an empty request, which returns true although it starts
	// nothing either.
	EXPECT_FALSE(OxtarraThumbRepair::ScheduleAfterImport(IdsOf(Entries), 0.5f, true));
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] skipped (AutoRepairThumbnailsAfterImport=false in settings.json)")), 1);
	EXPECT_FALSE(OxtarraThumbRepair::IsActive());
	EXPECT_FALSE(OxtarraThumbRepair::GetCurrentPass().IsValid());
}

TEST_F(ThumbnailRepairPass, RequestsMergeIntoTheRunningPass)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	// C already has a good thumbnail.
	const FString GoodFile = FString::Printf(TEXT("Thumbnails/%s.png"), *MakeId(3));
	// The picture is on disk before the entries are added, so C's record names an existing file
	// from the start.
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(ThumbnailTestPictures::PadPngTo(RealThumbnailPng(), 5000), FPaths::Combine(LibraryDir, GoodFile)));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("A"), Mesh, FString(), true}, {TEXT("B"), Mesh, FString(), true}, {TEXT("C"), Mesh, GoodFile}});
	// Someone is typing: the pass waits, which leaves room to merge into it.
	FLogCapture Log;
	// No frame is pumped between this request and the next, so none of the pass's ids has been
	// taken when the second one merges.
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport({Entries[0]->Id, Entries[1]->Id}, 3.0f, true));
	const TSharedPtr<FOxtarraThumbRepairPass> Pass = OxtarraThumbRepair::GetCurrentPass();
	ASSERT_TRUE(Pass.IsValid());
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] queued 2 entr(ies) after import (imported/saved=2, placeholders=0) - background, one at a time")), 1);
	EXPECT_TRUE(OxtarraThumbRepair::IsEntryPending(Entries[1]->Id));
	EXPECT_TRUE(FZellvaneManager::Get().IsThumbnailGenerationPending(*Entries[1])) << "the queue's pending test asks the pass";

	// Of these three ids only C is new: B already stands in the pass and the empty id is dropped,
	// so the total goes from 2 to 3.
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport({Entries[1]->Id, Entries[2]->Id, FString()}, 0.1f, false));
	EXPECT_EQ(OxtarraThumbRepair::GetCurrentPass(), Pass) << "merged, not replaced";
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] queued 1 more entr(ies) into the running pass")), 1);
	EXPECT_EQ(Pass->Total, 3);
	EXPECT_EQ(Pass->Requested, 3);
	EXPECT_TRUE(Pass->bFast) << "the running pass keeps its mode";

	// A and B are flagged placeholders with a mesh to render, which gives fixed=2; C is looked at
	// and skipped.
	PumpPass();
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] done: fixed=2 skipped=1 failed=0 (imported/saved=3, placeholders=0)")), 1) << "C had nothing to repair";
	// Cleared so that the count below sees only the lines of the new pass.
	Log.Clear();
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport({Entries[0]->Id}, 0.5f, true));
	EXPECT_EQ(Log.Count(TEXT("queued 1 entr(ies) after import")), 1) << "after the pass ended a request starts a new one";
}

// Guards the cost of merging. Were the pass's own ids hashed again on every save, the counter
// would grow by more with each round instead of by the same 51.
TEST_F(ThumbnailRepairPass, RequestJoiningALongPassCostsWhatItBrings)
{
	// No frame runs: the pass grows by 50 ids per save, and each save hashes its own ids, not the pass's.
	int32 Serial = 0;
	// Serial runs on across calls, so no two batches share an id.
	const auto NextIds = [&Serial](int32 Count)
	{
		TArray<FString> Ids;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Ids.Add(MakeId(1000 + Serial++));
		}
		return Ids;
	};
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport(NextIds(50), 0.5f, true));
	const TSharedPtr<FOxtarraThumbRepairPass> Pass = OxtarraThumbRepair::GetCurrentPass();
	ASSERT_TRUE(Pass.IsValid());
	for (int32 Save = 0; Save < 20; ++Save)
	{
		TArray<FString> Ids = NextIds(50);
		// One id of the first batch comes back in lower case. It is counted as touched, 50 + 1 =
		// 51, but must not lengthen the pass.
		Ids.Add(Pass->EntryIds[Save].ToLower());
		// The counter is a running total, so each save is measured as a difference.
		const uint64 Before = OxtarraThumbRepair::GetRequestIdsTouched();
		ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport(Ids, 0.5f, true));
		EXPECT_EQ(OxtarraThumbRepair::GetRequestIdsTouched() - Before, 51u) << "save " << Save << " into a pass of " << Pass->EntryIds.Num();
	}
	EXPECT_EQ(OxtarraThumbRepair::GetCurrentPass(), Pass);
	// The opening request and 20 saves bring 50 new ids each, 1050 in all; the 20 repeated ones
	// add nothing.
	EXPECT_EQ(Pass->EntryIds.Num(), 50 * 21) << "an id already in the pass, in another letter case, is not queued again";
	EXPECT_EQ(Pass->Total, 50 * 21);
	EXPECT_EQ(Pass->Requested, 50 * 21);
	// Cancelled rather than worked through, as no entries were added for these ids; the frames
	// that follow let the pass unregister.
	OxtarraThumbRepair::CancelScheduled();
	PumpPass();
	EXPECT_FALSE(OxtarraThumbRepair::GetCurrentPass().IsValid());
}

// A new pass also takes in entries flagged as placeholders that nobody asked for, but stops at 32,
// so one save in a large library does not queue all of it.
TEST_F(ThumbnailRepairPass, NewPassSweepsInTheFirst32PlaceholderEntries)
{
	TArray<FEntryLayout> Layouts;
	for (int32 Index = 0; Index < 100; ++Index)
	{
		Layouts.Add({FString::Printf(TEXT("Item%03d"), Index), FString(), FString(), true});
	}
	// The requested entry is added last and is not a placeholder, so finding it at index 0 shows
	// that requests go ahead of the sweep.
	Layouts.Add({TEXT("Saved"), FString()});
	const TArray<FZellvaneEntryPtr> Entries = AddEntries(Layouts);
	FLogCapture Log;
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport({Entries[100]->Id}, 3.0f, false));
	const TSharedPtr<FOxtarraThumbRepairPass> Pass = OxtarraThumbRepair::GetCurrentPass();
	ASSERT_TRUE(Pass.IsValid());
	EXPECT_EQ(Pass->PlaceholdersAdded, 32);
	EXPECT_EQ(Pass->Requested, 1);
	ASSERT_EQ(Pass->EntryIds.Num(), 33);
	EXPECT_EQ(Pass->EntryIds[0], Entries[100]->Id) << "the requested ids come first";
	const TArray<FZellvaneEntryPtr>& Listed = FZellvaneManager::Get().GetEntries();
	// Index 0 holds the requested id, so the swept ones fill 1 to 32; the bound of 33 ends the
	// comparison after them, though 100 entries are flagged.
	int32 Next = 1;
	for (const FZellvaneEntryPtr& Entry : Listed)
	{
		if (Entry->bThumbnailIsPlaceholder && Next < 33)
		{
			EXPECT_EQ(Pass->EntryIds[Next++], Entry->Id) << "placeholders in the manager's list order";
		}
	}
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] queued 33 entr(ies) after import (imported/saved=1, placeholders=32)")), 1);
}

TEST_F(ThumbnailRepairPass, EmptyRequestStartsNothingAndCancelledPassesStandAside)
{
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Plain"), FString()}});
	// Having nothing to do counts as success, but no pass is registered for it.
	EXPECT_TRUE(OxtarraThumbRepair::ScheduleAfterImport({}, 0.5f, true));
	EXPECT_FALSE(OxtarraThumbRepair::IsActive());
	EXPECT_FALSE(OxtarraThumbRepair::GetCurrentPass().IsValid());

	FLogCapture Log;
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport({Entries[0]->Id}, 1.0f, false));
	const TSharedPtr<FOxtarraThumbRepairPass> Old = OxtarraThumbRepair::GetCurrentPass();
	// Both start at -1, a value no progress report would give, so a call that leaves them
	// unwritten shows.
	int32 Done = -1, Total = -1;
	FString Name;
	EXPECT_TRUE(OxtarraThumbRepair::GetProgress(Done, Total, Name));
	EXPECT_EQ(Total, 1);
	// The name is known before a single frame has run, so it is that of the entry whose turn is
	// next.
	EXPECT_EQ(Name, TEXT("Plain"));
	// Cancelling takes effect at once for activity, progress and pending state, with no frame
	// needed in between.
	OxtarraThumbRepair::CancelScheduled();
	EXPECT_FALSE(OxtarraThumbRepair::IsActive());
	EXPECT_FALSE(OxtarraThumbRepair::GetProgress(Done, Total, Name));
	EXPECT_EQ(Total, 0);
	EXPECT_TRUE(Name.IsEmpty());
	EXPECT_FALSE(OxtarraThumbRepair::IsEntryPending(Entries[0]->Id));

	// Requested before the cancelled pass has had a frame to end in, so both exist for a moment
	// and the new one must not merge into the old.
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport({Entries[0]->Id}, 1.0f, false));
	const TSharedPtr<FOxtarraThumbRepairPass> New = OxtarraThumbRepair::GetCurrentPass();
	EXPECT_NE(New, Old) << "a cancelled pass is replaced";
	// 1.5 s of frames, longer than the delay of 1 s, so the new pass may already have finished.
	// The next checks allow for both outcomes but not for the old pass coming back.
	FTestFrames::Pump(6, 0.25);
	EXPECT_EQ(OxtarraThumbRepair::GetCurrentPass() == New || !OxtarraThumbRepair::GetCurrentPass().IsValid(), true);
	// One closing line if the new pass is through and none if it still runs; a line from the
	// cancelled pass would make it one too many.
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] done")), OxtarraThumbRepair::GetCurrentPass().IsValid() ? 0 : 1) << "the old ticker ends without its line";
	PumpPass();
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] done: fixed=0 skipped=0 failed=1 (imported/saved=1, placeholders=0)")), 1) << "no asset, no fallback";
}

namespace
{
	// A plain two-colour checker of eight cells across: the picture of such a texture, a couple of kilobytes at most.
	TArray<uint8> CheckerPng(int32 Edge, FColor Even, FColor Odd)
	{
		// Edge must be at least 8, or the cell size becomes 0 and the division below fails. At 128
		// a cell is 16 pixels, so (0, 0) is Even and (16, 0) is Odd.
		const int32 Cell = Edge / 8;
		return ThumbnailTestPictures::EncodePng(
			ThumbnailTestPictures::Fill(Edge, Edge, [&](int32 X, int32 Y) { return (X / Cell + Y / Cell) % 2 ? Odd : Even; }), Edge, Edge);
	}

	TArray<uint8> PlaceholderPng(const TCHAR* ClassName, int32 Size)
	{
		TArray<uint8> Png;
		// EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
		// function that returns one.
		EXPECT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(ClassName, Size, Png));
		return Png;
	}
}

// By what the stored picture is, never by its size: a real picture of any size is left alone (an opaque one only
// where the class's picture is opaque anyway); the placeholder in any class's colour, a blank backdrop, a damaged
// file and a flagged record are repaired.
TEST_F(ThumbnailRepairPass, StoredPicturesNeedRepairByWhatTheyAreNotTheirSize)
{
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Entry"), FString()}});
	const FZellvaneEntryPtr Entry = Entries[0];
	const FString Root = FZellvaneManager::Get().GetLibraryRoot();
	const TArray<uint8> Transparent = RealThumbnailPng();
	// Makes sure that the first case really is smaller than the same picture padded to 4,000
	// bytes.
	ASSERT_LT(Transparent.Num(), 3999);
	const TArray<uint8> Opaque = ThumbnailTestPictures::EncodePng(ThumbnailTestPictures::Fill(64, 64, [](int32 X, int32 Y) { return FColor((uint8)X, (uint8)Y, 50, 255); }), 64, 64);
	TArray<uint8> Damaged = CheckerPng(128, FColor::Red, FColor::White);
	// Half of a valid file keeps the PNG signature but cannot be decoded to the end.
	Damaged.SetNum(Damaged.Num() / 2);
	struct FCase
	{
		const char* Name;
		const TCHAR* Class;
		TArray<uint8> Bytes;
		bool bPlaceholder;
		bool bNeeds;
	};
	// The same opaque bytes can be right for one class and wrong for another: a texture may fill
	// its square, while a mesh should have a transparent background. The class may be given by
	// short name or by full path, and an unknown class is judged like the mesh.
	const FCase Cases[] = {
		{"small transparent picture", TEXT("StaticMesh"), Transparent, false, false},
		{"4,000 bytes, transparent", TEXT("StaticMesh"), ThumbnailTestPictures::PadPngTo(Transparent, 4000), false, false},
		{"opaque picture of a mesh", TEXT("StaticMesh"), ThumbnailTestPictures::PadPngTo(Opaque, 4000), false, true},
		{"opaque picture of a class not known here", TEXT("NoSuchClass"), Opaque, false, true},
		{"checker texture, 128 px", TEXT("Texture2D"), CheckerPng(128, FColor::Red, FColor::White), false, false},
		{"checker texture, 256 px", TEXT("/Script/Engine.Texture2D"), CheckerPng(256, FColor::Black, FColor::White), false, false},
		{"unflagged placeholder", TEXT("Texture2D"), PlaceholderPng(TEXT("Texture2D"), 256), false, true},
		{"unflagged placeholder of another class and size", TEXT("Texture2D"), PlaceholderPng(TEXT("SoundWave"), 128), false, true},
		{"uniform backdrop", TEXT("Texture2D"), ThumbnailTestPictures::EncodePng(ThumbnailTestPictures::Fill(256, 256, [](int32, int32) { return FColor(150, 150, 150, 255); }), 256, 256), false, true},
		{"damaged", TEXT("Texture2D"), Damaged, false, true},
		{"transparent, flagged placeholder", TEXT("StaticMesh"), ThumbnailTestPictures::PadPngTo(Transparent, 4000), true, true},
		{"no file", TEXT("StaticMesh"), {}, false, true},
	};
	Entry->ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry->Id);
	for (const FCase& Case : Cases)
	{
		// The file of the previous case has to go first, or the case without bytes would find it.
		// The arguments let a missing file pass silently and delete a read-only one.
		IFileManager::Get().Delete(*ThumbnailPath(*Entry), false, true, true);
		if (Case.Bytes.Num() > 0)
		{
			ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Case.Bytes, ThumbnailPath(*Entry))) << Case.Name;
		}
		Entry->PrimaryClass = Case.Class;
		Entry->bThumbnailIsPlaceholder = Case.bPlaceholder;
		EXPECT_EQ(OxtarraThumbRepair::NeedsThumbnailRepair(Entry, Root), Case.bNeeds) << Case.Name;
	}
	// A new capture, since the damaged case in the loop above has already caused its own message.
	FLogCapture Log;
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Damaged, ThumbnailPath(*Entry)));
	EXPECT_TRUE(OxtarraThumbRepair::NeedsThumbnailRepair(Entry, Root));
	// The message names the entry, the size in bytes and the path, enough to find the file.
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[auto-repair] the stored thumbnail of \"Entry\" is damaged (it does not decode as a PNG, %d bytes): %s -> making it anew"),
		Damaged.Num(), *ThumbnailPath(*Entry))));
	// Picture, class and flag are put back to a state that needs no repair, so the path set below
	// is the only thing left that can ask for one.
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(ThumbnailTestPictures::PadPngTo(Transparent, 4000), ThumbnailPath(*Entry)));
	Entry->PrimaryClass = TEXT("StaticMesh");
	Entry->bThumbnailIsPlaceholder = false;
	// Goes up out of the library and back in by its folder name, which leads to the good picture
	// just written. The form of the path decides, not where it ends.
	Entry->ThumbnailFile = TEXT("../") + FPaths::GetCleanFilename(LibraryDir) + TEXT("/Thumbnails/") + Entry->Id + TEXT(".png");
	EXPECT_TRUE(OxtarraThumbRepair::NeedsThumbnailRepair(Entry, Root)) << "a path that climbs out of the root is no file, even when it lands inside";
}

// A pass over a texture entry whose small picture an older library stored, in a project without the texture, leaves
// the picture and the record as they are; an unflagged placeholder beside it is visited.
TEST_F(ThumbnailRepairPass, PassLeavesASmallRealPictureAlone)
{
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("T_Checker"), TEXT("/Game/Textures/T_Checker.T_Checker")}, {TEXT("T_Other"), TEXT("/Game/Textures/T_Other.T_Other")}});
	const TArray<uint8> Checker = CheckerPng(128, FColor::Red, FColor::White);
	const TArray<TArray<uint8>> Stored = {Checker, PlaceholderPng(TEXT("Texture2D"), 256)};
	for (int32 Index = 0; Index < 2; ++Index)
	{
		Entries[Index]->PrimaryClass = TEXT("Texture2D");
		Entries[Index]->ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entries[Index]->Id);
		// Neither record is flagged as a placeholder, so the pass can tell the two apart only by
		// the pictures themselves.
		ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Stored[Index], ThumbnailPath(*Entries[Index])));
	}
	const FString RecordBefore = ReadEntryJson(*Entries[0]);
	FLogCapture Log;
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport(IdsOf(Entries), 0.5f, true));
	PumpPass();
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] done: fixed=0 skipped=1 failed=1 (imported/saved=2, placeholders=0)")), 1) << "the placeholder has no source here";
	EXPECT_EQ(Log.Count(TEXT("\"T_Checker\"")), 0) << "nothing is said of the real picture";
	TArray<uint8> After;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(After, *ThumbnailPath(*Entries[0])));
	// Compared byte by byte, so even the same picture encoded anew would fail.
	EXPECT_EQ(After, Checker);
	EXPECT_EQ(ReadEntryJson(*Entries[0]), RecordBefore);
	EXPECT_FALSE(Entries[0]->bThumbnailIsPlaceholder);
}

TEST_F(ThumbnailRepairPass, BuildingMeshWaitsAndFailedRendersRetryThreeTimes)
{
	const FString Building = MakeMesh(TEXT("SM_Building"));
	const FString Broken = MakeMesh(TEXT("SM_Broken"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Building"), Building, FString(), true}, {TEXT("Broken"), Broken, FString(), true}});
	UStaticMesh* BuildingMesh = Cast<UStaticMesh>(ZellvaneThumbnails::LoadAssetByObjectPath(Building));
	ASSERT_NE(BuildingMesh, nullptr);
	// The mesh counts as compiling until FinishCompiling is called below, however many frames are
	// pumped.
	UE::StandIn::Testing::StartCompiling(BuildingMesh, 0.0f);

	FLogCapture Log;
	// Preset to a value the call must overwrite, so that the -1 below is known to come from it.
	int32 Kind = 7;
	FString Tag;
	EXPECT_FALSE(OxtarraThumbRepair::TryRepairEntry(Entries[0], LibraryDir, Kind, Tag, 0));
	// Returning false alone would look like a failure; the tag tells the pass to come back later
	// without counting the entry.
	EXPECT_EQ(Tag, TEXT("wait"));
	EXPECT_EQ(Kind, -1);

	// The broken mesh's renderer never draws anything; the building one is drawn once it is built.
	FScopedMeshRendererHook Hook([](uint32 Width, uint32 Height, TArray<FColor>& OutPixels) { return false; });
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport({Entries[0]->Id, Entries[1]->Id}, 0.1f, true));
	const TSharedPtr<FOxtarraThumbRepairPass> Pass = OxtarraThumbRepair::GetCurrentPass();
	// 15 s of frames, enough for three retries 2 s apart and for the fallbacks after them.
	FTestFrames::Pump(60, 0.25);
	// Taken ids stay in the list and each wait or retry appends the id again, so EntryIds outgrows
	// the two requested while the total in the log lines stays 2.
	EXPECT_GT(Pass->EntryIds.Num(), 4) << "both came back behind the list";
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] \"Building\"")), 0) << "waiting logs nothing";
	for (int32 Retry = 1; Retry <= 3; ++Retry)
	{
		EXPECT_EQ(Log.Count(FString::Printf(TEXT("[auto-repair] \"Broken\" -> retry %d/3 in 2 s (render data still building)"), Retry)), 1);
	}
	const TArray<FCapturedLogLine> Failed = Log.Find(TEXT("\"Broken\" -> no usable source ("));
	ASSERT_EQ(Failed.Num(), 1) << "after three retries the fallbacks decide";
	EXPECT_EQ(Failed[0].Verbosity, ELogVerbosity::Warning);
	// Broken was requested second but is settled first, so it gets position 1: positions follow
	// the outcomes, not the list.
	EXPECT_TRUE(Failed[0].Message.StartsWith(TEXT("[auto-repair] 1/2 \"Broken\"")));
	EXPECT_TRUE(OxtarraThumbRepair::IsActive()) << "the building mesh is still waited for";

	UE::StandIn::Testing::FinishCompiling(BuildingMesh);
	// The renderer is swapped before another frame runs, so Building meets one that draws as soon
	// as it is built.
	UTestHookRenderer::Hook() = [](uint32 Width, uint32 Height, TArray<FColor>& OutPixels) { return DrawTestDisc(Width, Height, OutPixels); };
	PumpPass();
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] 2/2 \"Building\" -> transparent-scene (")), 1);
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] done: fixed=1 skipped=0 failed=1 (imported/saved=2, placeholders=0)")), 1);
}

TEST_F(ThumbnailRepairPass, PositionsCountEveryOutcome)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	TArray<FEntryLayout> Layouts;
	for (int32 Index = 0; Index < 5; ++Index)
	{
		// Index 1 is left unflagged, since a flagged entry would be repaired even with a good
		// picture in place.
		Layouts.Add({FString::Printf(TEXT("Item%d"), Index + 1), Mesh, FString(), Index != 1});
	}
	const TArray<FZellvaneEntryPtr> Entries = AddEntries(Layouts);
	// The second already has a good thumbnail: skipped without a line, but it takes position 2.
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(ThumbnailTestPictures::PadPngTo(RealThumbnailPng(), 5000), ThumbnailPath(*Entries[1])));
	Entries[1]->ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entries[1]->Id);
	FLogCapture Log;
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport(IdsOf(Entries), 0.5f, true));
	PumpPass();
	// Items 1, 3 and 5 keep their own numbers although Item2 logs nothing. If skipped entries were
	// not counted, Item3 would show as 2/5.
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] 1/5 \"Item1\" -> transparent-scene (")), 1);
	EXPECT_EQ(Log.Count(TEXT("\"Item2\"")), 0);
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] 3/5 \"Item3\" -> ")), 1);
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] 5/5 \"Item5\" -> ")), 1);
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] done: fixed=4 skipped=1 failed=0 (imported/saved=5, placeholders=0)")), 1);
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		EXPECT_FALSE(Entry->bThumbnailIsPlaceholder);
		EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entry)));
	}
	// Looks at the record on disk as well, as the entries checked above are the ones in memory.
	EXPECT_TRUE(ReadEntryJson(*Entries[0]).Contains(FString::Printf(TEXT("Thumbnails/%s.png"), *Entries[0]->Id)));
}

TEST_F(ThumbnailRepairPass, ProjectCopyIsFoundInTheCurrentAndTheLegacyFolder)
{
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Crate"), TEXT("/Game/Props/SM_Crate.SM_Crate"), FString(), true},
		{TEXT("Stool"), TEXT("/Game/Props/SM_Stool.SM_Stool"), FString(), true}, {TEXT("Lost"), TEXT("/Game/Props/SM_Lost.SM_Lost"), FString(), true}});
	// A copy keeps its path below /Game inside a folder of its own, so /Game/Props/SM_Crate ends
	// in /Props/SM_Crate. The current folder name is made from the entry's name and id, the legacy
	// one from the name alone.
	const FString Current = TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(TEXT("Crate"), Entries[0]->Id) + TEXT("/Props/SM_Crate");
	const FString Legacy = TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderNameLegacy(TEXT("Stool")) + TEXT("/Props/SM_Stool");
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Current));
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Legacy));
	// None of the three assets was made at its original path, so what is found can only be a copy.
	UObject* CrateCopy = OxtarraThumbRepair::FindProjectCopyAsset(Entries[0]);
	UObject* StoolCopy = OxtarraThumbRepair::FindProjectCopyAsset(Entries[1]);
	ASSERT_NE(CrateCopy, nullptr);
	ASSERT_NE(StoolCopy, nullptr);
	EXPECT_EQ(CrateCopy->GetPathName(), Current + TEXT(".SM_Crate"));
	EXPECT_EQ(StoolCopy->GetPathName(), Legacy + TEXT(".SM_Stool"));
	EXPECT_EQ(OxtarraThumbRepair::FindProjectCopyAsset(Entries[2]), nullptr);

	FLogCapture Log;
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport(IdsOf(Entries), 0.5f, true));
	PumpPass();
	// Crate and Stool are rendered from their copies; Lost has neither asset nor copy and fails.
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] done: fixed=2 skipped=0 failed=1")), 1);
}

TEST_F(ThumbnailRepairPass, UnsafeThumbnailFileIsRepairedIntoTheThumbnailsFolder)
{
	const FString Outside = FPaths::Combine(RootDir, TEXT("outside.png"));
	// A good picture, so that its content gives no reason for a repair and only the path in the
	// record does.
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(ThumbnailTestPictures::PadPngTo(RealThumbnailPng(), 6000), Outside));
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Sly"), Mesh, TEXT("../outside.png")}});
	FLogCapture Log;
	ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport({Entries[0]->Id}, 0.5f, true));
	PumpPass();
	EXPECT_EQ(Log.Count(TEXT("[auto-repair] 1/1 \"Sly\" -> ")), 1);
	// The record is pointed at the entry's own file in the library, and the new picture is written
	// there instead of through the old path.
	EXPECT_EQ(Entries[0]->ThumbnailFile, FString::Printf(TEXT("Thumbnails/%s.png"), *Entries[0]->Id));
	EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entries[0])));
	EXPECT_EQ(IFileManager::Get().FileSize(*Outside), 6000) << "the file outside the library is left alone";
}

TEST_F(ThumbnailRepairPass, EmbeddedPackageThumbnailIsTheFirstFallback)
{
	// An entry whose asset is nowhere in the project, with its primary package file (holding a thumbnail) in the
	// entry folder.
	UE::StandIn::Testing::FStaticMeshPackageDesc Desc;
	Desc.PackageName = TEXT("/Game/Props/SM_Packed");
	Desc.LODs.Add(UE::StandIn::Testing::MakeCubeLOD());
	// A detailed picture, so that it is most of the package file, as engine thumbnails are of small packages.
	Desc.ThumbnailPNG = ThumbnailTestPictures::EncodePng(ThumbnailTestPictures::Fill(256, 256, [](int32 X, int32 Y) {
		// The casts to uint8 wrap around at 256, which gives a busy pattern that PNG compresses
		// badly.
		return FColor((uint8)(X * 7 + Y * 13), (uint8)(X * Y), (uint8)(X ^ Y), 255);
	}), 256, 256);
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Packed"), FString(), FString(), true, TEXT("/Game/Props/SM_Packed")}});
	const FZellvaneEntryPtr Entry = Entries[0];
	const FString PackageFile = FPaths::Combine(Entry->EntryFolder, TEXT("SM_Packed.uasset"));
	FString Error;
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Desc, PackageFile, Error)) << TCHAR_TO_UTF8(*Error);
	// Record refers to an element inside Entry->Files, so nothing may be added to that array
	// before the last use of Record below.
	FZellvaneFileRecord& Record = Entry->Files.AddDefaulted_GetRef();
	Record.PackageName = Entry->PrimaryPackage;
	Record.RelativePath = TEXT("Game/Props/SM_Packed.uasset");
	Record.FileNameInEntry = TEXT("SM_Packed.uasset");
	TArray<uint8> Png;
	ASSERT_TRUE(OxtarraExternalProjectUI::TryGetEntryEmbeddedThumbnailPng(*Entry, Png));
	// The picture comes out of the package with the very bytes that were put in, not encoded
	// again.
	EXPECT_EQ(Png, Desc.ThumbnailPNG);

	int32 Kind = -1;
	FString Tag;
	// With no asset in the project and no copy of one, the repair falls back to the picture inside
	// the entry's package file, and the tag names that source.
	EXPECT_TRUE(OxtarraThumbRepair::TryRepairEntry(Entry, LibraryDir, Kind, Tag, 0));
	EXPECT_EQ(Tag, TEXT("entry-embedded"));
	EXPECT_EQ(Kind, 1);

	Record.FileNameInEntry = TEXT("../../SM_Packed.uasset");
	EXPECT_FALSE(OxtarraExternalProjectUI::TryGetEntryEmbeddedThumbnailPng(*Entry, Png)) << "a file name that leaves the entry folder is not read";
	// Png still held the picture from the earlier call, so an empty array shows that a refusal
	// clears it.
	EXPECT_EQ(Png.Num(), 0);
}

// Whether an entry still waits for the pass is kept as the pass queues and takes ids; after every step it is what a
// walk over the rest of the pass answers, letter case aside, for ids queued once, twice (a wait or a retry puts an
// id back behind the others), taken, and never queued.
TEST(ThumbnailRepairPassQueue, AnEntryWaitsExactlyWhileTheRestOfThePassHoldsIt)
{
	// The first two are one id in two letter cases and must get the same answer; the last is never
	// queued and must stay false throughout.
	const TArray<FString> Probes = {TEXT("AAAA0001"), TEXT("aaaa0001"), TEXT("BBBB0002"), TEXT("CCCC0003"), TEXT("DDDD0004")};
	FOxtarraThumbRepairPass Pass;
	const auto Check = [&Pass, &Probes](const TCHAR* Step) {
		for (const FString& Probe : Probes)
		{
			bool bWalked = false;
			// Taken ids stay in EntryIds in front of NextIndex, so what still waits starts there.
			for (int32 Index = Pass.NextIndex; Index < Pass.EntryIds.Num(); ++Index)
			{
				bWalked |= Pass.EntryIds[Index].Equals(Probe, ESearchCase::IgnoreCase);
			}
			EXPECT_EQ(Pass.IsQueuedAhead(Probe), bWalked) << TCHAR_TO_UTF8(Step) << ": " << TCHAR_TO_UTF8(*Probe);
		}
	};
	Check(TEXT("empty"));
	Pass.Queue(TEXT("AAAA0001"));
	Pass.Queue(TEXT("bbbb0002"));
	Pass.Queue(TEXT("CCCC0003"));
	Check(TEXT("three queued"));
	EXPECT_EQ(Pass.TakeNext(), TEXT("AAAA0001"));
	Check(TEXT("first taken"));
	Pass.Queue(TEXT("aaaa0001"));
	Check(TEXT("first put back in another letter case"));
	Pass.Queue(TEXT("BBBB0002"));
	// The id comes back in the letter case it was queued in. Its second entry, in capitals, is
	// still ahead, so one take must lower its count and not remove it.
	EXPECT_EQ(Pass.TakeNext(), TEXT("bbbb0002"));
	Check(TEXT("second taken while it stands again behind"));
	// Three ids are left here, CCCC0003, aaaa0001 and BBBB0002, and the check is repeated after
	// each take.
	while (Pass.NextIndex < Pass.EntryIds.Num())
	{
		Pass.TakeNext();
		Check(TEXT("taking the rest"));
	}
	// Ids whose count falls to zero must be removed, not kept with a zero, or the container would
	// not be empty here.
	EXPECT_TRUE(Pass.QueuedAhead.IsEmpty()) << "nothing is left counted once the pass is through";
}
