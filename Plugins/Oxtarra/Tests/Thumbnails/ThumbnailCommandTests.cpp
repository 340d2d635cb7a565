/*
 * Runs the fill, regenerate, repair and bake console commands through GEngine->Exec and checks
 * them by what they log, which corner notifications they show and what they leave on disk. Each
 * test lays out entries or asset packages first, may swap the mesh renderer or inject write
 * faults, and then executes a command line. Regeneration works in a ticker, so its tests must pump
 * frames until the done line before they check results; the other commands are checked straight
 * after the call. The log capture has to exist before the command runs, and the notification
 * recorder collects texts across pumped frames, so expired ones still count.
 */
#include "ThumbnailLibraryFixture.h"
#include "ThumbnailNotificationRecorder.h"
#include "ThumbnailTestRenderer.h"
#include "ZellvaneCommands.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Engine/Engine.h"
#include "Misc/ObjectThumbnail.h"
#include "Modules/ModuleManager.h"
#include "ObjectTools.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"
#include "Testing/SlowTaskHooks.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <filesystem>

namespace
{
	// A render that succeeds but gives one flat opaque grey. Returning true matters: the bake must
	// reject the picture for its content, not because drawing failed.
	bool DrawsGrey(uint32 Width, uint32 Height, TArray<FColor>& OutPixels)
	{
		OutPixels.Init(FColor(60, 60, 60, 255), (int32)(Width * Height));
		return true;
	}
}

// The four thumbnail console commands, run through the console as a user types them.
class ThumbnailCommands : public FThumbnailLibraryTest
{
protected:
	void SetUp() override
	{
		FThumbnailLibraryTest::SetUp();
		// The driver comes first because the recorder keeps a reference to it.
		Driver = MakeUnique<FSlateTestDriver>();
		Shown = MakeUnique<FThumbnailNotificationRecorder>(*Driver);
		GEngine = NewObject<UEngine>(GetTransientPackage());
		// The slow-task hooks are static, so a cancel armed by an earlier test could otherwise
		// reach this one.
		FSlowTaskTestHooks::Reset();
	}

	void TearDown() override
	{
		FSlowTaskTestHooks::Reset();
		// 20 frames of 0.5 s give leftover tickers and notifications 10 s to run out while the
		// engine and the Slate driver still exist.
		FTestFrames::Pump(20, 0.5);
		GEngine = nullptr;
		// The recorder goes before the driver it refers to.
		Shown.Reset();
		Driver.Reset();
		FThumbnailLibraryTest::TearDown();
	}

	// A line the console does not handle fails the test, with the line in the message, but does
	// not stop it. A true result says nothing about how well the command did its work.
	static void Exec(const FString& Line)
	{
		EXPECT_TRUE(GEngine->Exec(nullptr, *Line)) << TCHAR_TO_UTF8(*Line);
	}

	static IAssetRegistry& Registry()
	{
		return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	}

	// Puts the picture at Thumbnails/<Id>.png and points the listed entry at it in memory;
	// entry.json is not rewritten. The ASSERT leaves this helper alone, so after a failed write
	// the calling test continues with ThumbnailFile unchanged.
	void StorePicture(const FZellvaneEntryPtr& Entry, const TArray<uint8>& Png)
	{
		ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(Png, ThumbnailPath(*Entry)));
		Entry->ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry->Id);
	}

	// Runs the regenerate command's ticker until its done line, at most Frames frames of 0.25 s.
	void PumpUntilRegenerated(const FLogCapture& Log, int32 Frames = 200)
	{
		// The default of 200 frames is 50 s of test time. Running out of frames reports nothing
		// here; the caller's own expectations then fail. The log must be fresh for each run, since
		// an earlier done line would end the loop at once.
		for (int32 Frame = 0; Frame < Frames && !Log.Contains(TEXT("Oxtarra.RegenerateThumbnails: done in ")); ++Frame)
		{
			Shown->Pump(1, 0.25);
		}
	}

	TUniquePtr<FSlateTestDriver> Driver;
	TUniquePtr<FThumbnailNotificationRecorder> Shown;
};

TEST_F(ThumbnailCommands, FillCountArgumentBelowOneOrNotANumberProcessesOneEntry)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	AddEntries({{TEXT("A_One"), Mesh}, {TEXT("B_Two"), Mesh}});
	// No argument and an empty one both mean no limit.
	EXPECT_EQ(ZellvaneCommands::ParseMaxCountArgument({}, 0), MAX_int32);
	EXPECT_EQ(ZellvaneCommands::ParseMaxCountArgument({TEXT("")}, 0), MAX_int32);
	// Leading digits are enough; the rest of the word is dropped.
	EXPECT_EQ(ZellvaneCommands::ParseMaxCountArgument({TEXT("12abc")}, 0), 12);
	// Zero, a negative number and a word without digits all end up as 1, so a mistyped count never
	// turns into an unlimited run.
	for (const TCHAR* Word : {TEXT("0"), TEXT("-5"), TEXT("several")})
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Word));
		EXPECT_EQ(ZellvaneCommands::ParseMaxCountArgument({Word}, 0), 1);
	}
	FLogCapture Log;
	// -5 becomes 1, so of the two entries without a picture just A_One is handled and B_Two is
	// left for the next run.
	Exec(TEXT("Oxtarra.FillMissingThumbnails -5"));
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.FillMissingThumbnails: 2 entr(ies) have no thumbnail, processing 1")), 1);
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.FillMissingThumbnails: [1/1] \"A_One\" -> ok in ")), 1);
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.FillMissingThumbnails: 1 filled in, 0 still missing, cancelled=0")), 1);
	EXPECT_EQ(Shown->GetTexts(), TArray<FString>({TEXT("已补齐 1 条缺失的缩略图")}));

	// This run fills B_Two. Its notification is then dropped, so the texts checked below come from
	// the third run alone.
	Exec(TEXT("Oxtarra.FillMissingThumbnails"));
	Shown->Reset();
	Exec(TEXT("Oxtarra.FillMissingThumbnails"));
	// The log spans all three runs, so a count of 1 shows that the first two did not claim there
	// was nothing to do.
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.FillMissingThumbnails: every entry already has a thumbnail")), 1);
	EXPECT_EQ(Shown->GetTexts(), TArray<FString>({TEXT("库里所有条目都已有缩略图")}));
}

TEST_F(ThumbnailCommands, FillCountsBackgroundRetriesAsMissingAndKeepsWhatACancelFinished)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("A_Good"), Mesh}, {TEXT("B_Gone"), TEXT("/Game/Props/SM_Gone.SM_Gone")}, {TEXT("C_Later"), Mesh}});
	// Two questions answered "go on", then the user cancels: before the third entry.
	FSlowTaskTestHooks::CancelAfterQuestions(2);
	FLogCapture Log;
	Exec(TEXT("Oxtarra.FillMissingThumbnails"));
	// All three entries are announced, but the cancel comes before C_Later: A_Good is filled in,
	// B_Gone is still missing, and C_Later enters neither count.
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.FillMissingThumbnails: 3 entr(ies) have no thumbnail, processing 3")), 1);
	const TArray<FCapturedLogLine> Missing = Log.Find(TEXT("Oxtarra.FillMissingThumbnails: [2/3] \"B_Gone\" -> still missing in "));
	ASSERT_EQ(Missing.Num(), 1);
	EXPECT_EQ(Missing[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.FillMissingThumbnails: 1 filled in, 1 still missing, cancelled=1")), 1);
	// The regeneration's own word about the missing asset, then the command's three, each on its own.
	EXPECT_EQ(Shown->GetTexts(), TArray<FString>({TEXT("该素材不在当前工程中：不会自动导入。没有可用的素材包缩略图时，请先“导入到内容浏览器”再刷新。"),
		TEXT("已补齐 1 条缺失的缩略图"), TEXT("还有 1 条没有缩略图 —— 详见 Output Log（过滤 LogOxtarra）"), TEXT("补齐缩略图已取消（已完成的条目保持不变）")}));
	EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entries[0]))) << "the finished entry keeps its thumbnail";
	// An entry the cancel kept from its turn must stay without a picture, ready for a later run.
	EXPECT_TRUE(Entries[2]->ThumbnailFile.IsEmpty());

	// A renderable asset whose render keeps failing is retried in the background: still missing here.
	FSlowTaskTestHooks::Reset();
	// From here renders fail. A_Good has its picture already, so the entries left are B_Gone and
	// then C_Later.
	FScopedMeshRendererHook Hook(&DrawNothing);
	Exec(TEXT("Oxtarra.FillMissingThumbnails 1"));
	// The [1/1] belongs to this run; the next one logs B_Gone as [1/2], so the two cannot be
	// confused.
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.FillMissingThumbnails: [1/1] \"B_Gone\" -> still missing in ")), 1);
	Exec(TEXT("Oxtarra.FillMissingThumbnails 2"));
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.FillMissingThumbnails: [2/2] \"C_Later\" -> still missing in ")), 1);
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.FillMissingThumbnails: 0 filled in, 2 still missing, cancelled=0")), 1);
	// The notice that the asset is being prepared belongs to C_Later, whose mesh exists; B_Gone
	// has nothing to prepare.
	EXPECT_EQ(Shown->Count(TEXT("正在准备该素材，稍后会自动生成缩略图。")), 1);
}

TEST_F(ThumbnailCommands, RegenerateRedoesPoorAndPlaceholderPicturesAndForceRedoesAll)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	// The last value of C_Flagged sets its placeholder flag. D_NoPath has no object path, so there
	// is nothing to render it from and it is counted as skipped.
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("A_Good"), Mesh}, {TEXT("B_Placeholder"), Mesh}, {TEXT("C_Flagged"), Mesh, FString(), true},
		{TEXT("D_NoPath")}});
	// A small real picture is good; the placeholder, unflagged and padded past any size rule, is not.
	ASSERT_LT(RealThumbnailPng().Num(), 3999);
	StorePicture(Entries[0], RealThumbnailPng());
	TArray<uint8> Placeholder;
	ASSERT_TRUE(ZellvaneThumbnails::MakeFallbackThumbnailPng(TEXT("StaticMesh"), 256, Placeholder));
	StorePicture(Entries[1], ThumbnailTestPictures::PadPngTo(Placeholder, 5000));
	// A real picture of ample size, so the flag alone is what gets C_Flagged redone.
	StorePicture(Entries[2], ThumbnailTestPictures::PadPngTo(RealThumbnailPng(), 5000));
	FLogCapture Log;
	Exec(TEXT("Oxtarra.RegenerateThumbnails"));
	// B_Placeholder and C_Flagged are redone, A_Good is already transparent and D_NoPath is
	// skipped. The later total of 3 leaves D_NoPath out: 2 transparent + 1 already good.
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.RegenerateThumbnails: 2 entr(ies) to redo (1 already transparent, 1 skipped) - running in the background, one at a time")), 1);
	PumpUntilRegenerated(Log);
	EXPECT_EQ(Log.Count(TEXT("[thumb-repair] 1/3 \"B_Placeholder\" -> transparent-scene (")), 1) << "the good entry settled first";
	EXPECT_EQ(Log.Count(TEXT("[thumb-repair] 2/3 \"C_Flagged\" -> transparent-scene (")), 1);
	EXPECT_EQ(Log.Count(TEXT("transparent=2, stored-fallback=0, already-good=1, skipped=1, failed=0 (total=3)")), 1);
	EXPECT_FALSE(Entries[2]->bThumbnailIsPlaceholder) << "a redone placeholder comes out unflagged";
	// The flag must be gone from the record on disk too, or the next library scan would bring it
	// back.
	EXPECT_FALSE(ReadEntryJson(*Entries[2]).Contains(TEXT("\"bThumbnailIsPlaceholder\": true")));
	EXPECT_EQ(Shown->Count(TEXT("已重新生成 2 个缩略图（透明背景 2 个）")), 1);

	// The word may stand after other words and in any letter case.
	for (const TCHAR* Line : {TEXT("Oxtarra.RegenerateThumbnails force"), TEXT("Oxtarra.RegenerateThumbnails x FoRcE")})
	{
		// A new capture for each round, because the done line of the previous round would stop the
		// pumping before this one had worked.
		FLogCapture Forced;
		Exec(Line);
		// Force ignores how good a picture is, so A_Good moves from the transparent count to the
		// redo count; D_NoPath still has no source and stays skipped.
		EXPECT_EQ(Forced.Count(TEXT("Oxtarra.RegenerateThumbnails: 3 entr(ies) to redo (0 already transparent, 1 skipped)")), 1) << TCHAR_TO_UTF8(Line);
		PumpUntilRegenerated(Forced);
		// In the list's order, newest first: the entries redone before may come ahead of it.
		EXPECT_EQ(Forced.Count(TEXT("/3 \"A_Good\" -> ")), 1);
	}
}

TEST_F(ThumbnailCommands, RegenerateWithNothingToRedoShowsSoAndStartsNoTicker)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Good"), Mesh}});
	StorePicture(Entries[0], ThumbnailTestPictures::PadPngTo(RealThumbnailPng(), 5000));
	FLogCapture Log;
	Exec(TEXT("Oxtarra.RegenerateThumbnails"));
	EXPECT_EQ(Shown->GetTexts(), TArray<FString>({TEXT("所有缩略图都已经是透明背景的了。")}));
	// 5 s of frames, so that a ticker started by mistake would have time to log its done line.
	Shown->Pump(20, 0.25);
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.RegenerateThumbnails: done")), 0) << "no ticker ran";
}

TEST_F(ThumbnailCommands, RegenerateRetriesThreeTimesAndWarnsAboutHeavyAssets)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	AddEntries({{TEXT("Broken"), Mesh}});
	FLogCapture Log;
	{
		// The hook has to outlive the pumping, since the renders happen in the ticks and not
		// inside Exec.
		FScopedMeshRendererHook Hook(&DrawNothing);
		Exec(TEXT("Oxtarra.RegenerateThumbnails"));
		PumpUntilRegenerated(Log);
	}
	// Each retry must be logged exactly once. The three waits of 2 s fit well within the 50 s that
	// are pumped.
	for (int32 Retry = 1; Retry <= 3; ++Retry)
	{
		EXPECT_EQ(Log.Count(FString::Printf(TEXT("[thumb-repair] \"Broken\" -> retry %d/3 in 2 s (asset render data still building)"), Retry)), 1);
	}
	const TArray<FCapturedLogLine> Failed = Log.Find(TEXT("[thumb-repair] 0/1 \"Broken\" -> no source (asset not in this project and no embedded thumbnail), "));
	ASSERT_EQ(Failed.Num(), 1) << "the fourth visit";
	EXPECT_EQ(Failed[0].Verbosity, ELogVerbosity::Warning);
	// Retries do not add to the failures: four visits to one entry count as one.
	EXPECT_EQ(Log.Count(TEXT("failed=1 (total=1)")), 1);

	// A render that takes seconds is named, and the pass goes on.
	FLogCapture Heavy;
	FScopedMeshRendererHook Slow([](uint32 Width, uint32 Height, TArray<FColor>& OutPixels) {
		// Moves the frozen clock during the render, so the command measures at least 3500 ms while
		// the test itself does not wait.
		FTestClock::Advance(3.5);
		return DrawTestDisc(Width, Height, OutPixels);
	});
	Exec(TEXT("Oxtarra.RegenerateThumbnails force"));
	PumpUntilRegenerated(Heavy);
	const TArray<FCapturedLogLine> Lines = Heavy.Find(TEXT("[thumb-repair] \"Broken\" took "));
	// The duration is left open and just the start and end of the line are checked.
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_TRUE(Lines[0].Message.EndsWith(TEXT(" ms (heavy asset) - the pass continues between ticks")));
}

TEST_F(ThumbnailCommands, RepairAdoptsEntryPicturesRendersTheRestAndNotifiesOnlySkips)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("A_Local"), Mesh}, {TEXT("B_Render"), Mesh}, {TEXT("C_Gone"), TEXT("/Game/Props/SM_Gone.SM_Gone")}});
	// The picture lies in the entry's own folder as thumbnail.png, not under Thumbnails/, which is
	// where a rendered one goes.
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(RealThumbnailPng(), FPaths::Combine(Entries[0]->EntryFolder, TEXT("thumbnail.png"))));
	FLogCapture Log;
	// The command takes no arguments; extra words must not stop it.
	Exec(TEXT("Oxtarra.RepairThumbnails ignored words"));
	const TArray<FCapturedLogLine> Totals = Log.Find(TEXT("RepairThumbnails: total=3 "));
	ASSERT_EQ(Totals.Num(), 1);
	// B_Render is the rendered one and C_Gone the skipped one, as its asset is not in the project.
	EXPECT_TRUE(Totals[0].Message.EndsWith(TEXT(" rendered=1 skipped=1")));
	// Looked up again by id, so the checks see the library's current entries even if the repair
	// replaced the listed objects.
	const FZellvaneEntryPtr Local = FZellvaneManager::Get().FindEntryById(Entries[0]->Id);
	const FZellvaneEntryPtr Rendered = FZellvaneManager::Get().FindEntryById(Entries[1]->Id);
	ASSERT_TRUE(Local.IsValid() && Rendered.IsValid());
	// An adopted picture stays where it is: the entry points at the folder's file instead of a
	// copy under Thumbnails/.
	EXPECT_TRUE(Local->ThumbnailFile.EndsWith(TEXT("/thumbnail.png"))) << TCHAR_TO_UTF8(*Local->ThumbnailFile);
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(LibraryDir, Local->ThumbnailFile)));
	EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Rendered)));
	EXPECT_EQ(Shown->Count(TEXT("缩略图补全: 1 已补, 1 需先导入才能渲染")), 1);

	// Removes the one entry that would be skipped again; the two left already have their pictures.
	ASSERT_TRUE(FZellvaneManager::Get().DeleteEntry(*FZellvaneManager::Get().FindEntryById(Entries[2]->Id)));
	Shown->Reset();
	Exec(TEXT("Oxtarra.RepairThumbnails"));
	EXPECT_EQ(Log.Count(TEXT("RepairThumbnails: total=2 adopted=0 rendered=0 skipped=0")), 1) << "every thumbnail present";
	// With nothing rendered and nothing skipped the command stays silent on screen and leaves just
	// its log line.
	EXPECT_TRUE(Shown->GetTexts().IsEmpty());
}

TEST_F(ThumbnailCommands, BakeWithoutArgumentsOnlyLogsTheUsage)
{
	FLogCapture Log;
	Exec(TEXT("Oxtarra.BakeThumbnails"));
	const TArray<FCapturedLogLine> Lines = Log.GetLines();
	// The whole capture is one line, so the command must stop before it looks up assets or prints
	// totals.
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Message, TEXT("Oxtarra.BakeThumbnails: usage: Oxtarra.BakeThumbnails <asset path> [max count]"));
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
	EXPECT_TRUE(Shown->GetTexts().IsEmpty());
}

TEST_F(ThumbnailCommands, BakeStopsAfterMaxBlankPictures)
{
	for (const TCHAR* Name : {TEXT("SM_A"), TEXT("SM_B"), TEXT("SM_C")})
	{
		ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(FString(TEXT("/Game/Blank/")) + Name));
	}
	// The packages were just written to disk; without this scan the bake would find no assets
	// under /Game/Blank.
	Registry().ScanPathsSynchronous({TEXT("/Game/")}, true);
	FScopedMeshRendererHook Hook(&DrawsGrey);
	FLogCapture Log;
	Exec(TEXT("Oxtarra.BakeThumbnails /Game/Blank 2"));
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.BakeThumbnails: /Game/Blank -> 3 assets (max 2)")), 1);
	// Blank pictures use up the maximum. Two of the three assets are drawn and judged blank, and
	// the third is not reached, so it is not counted as skipped either.
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.BakeThumbnails: done - baked 0 / blank 2 / skipped 0 / failed 0 (now run Oxtarra.ResaveFolder /Game/Blank)")), 1);
	EXPECT_EQ(Shown->GetTexts(), TArray<FString>({TEXT("Thumbnail bake: baked 0, blank 2, skipped 0 - now run Oxtarra.ResaveFolder /Game/Blank")}));
}

// The bake's second way: the engine thumbnail cached in a copy of a sample package, which is saved with it.
class ThumbnailBakeIntoPackage : public ThumbnailCommands
{
protected:
	void SetUp() override
	{
		ThumbnailCommands::SetUp();
		const std::filesystem::path Sample = std::filesystem::path(OXTARRA_SOURCE_DIR) / "Samples/DemoProject/Content";
		// Skipping in SetUp keeps the test body from running with an empty Crate; TearDown still
		// runs.
		if (!std::filesystem::exists(Sample / "Props" / "SM_Crate.uasset"))
		{
			GTEST_SKIP() << "no sample project";
		}
		const std::filesystem::path Content = TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content")));
		std::filesystem::create_directories(Content / "Bake");
		// The package is split in two: the .uasset holds the header and the .uexp the object data,
		// so neither loads without the other.
		for (const char* File : {"SM_Crate.uasset", "SM_Crate.uexp"})
		{
			std::filesystem::copy_file(Sample / "Props" / File, Content / "Bake" / File, std::filesystem::copy_options::overwrite_existing);
		}
		// Materials and textures keep their folders under Content, so references by package path
		// resolve as in the sample project.
		std::filesystem::copy(Sample / "Materials", Content / "Materials", std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
		std::filesystem::copy(Sample / "Textures", Content / "Textures", std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
		Registry().ScanPathsSynchronous({TEXT("/Game/")}, true);
		TArray<FAssetData> Assets;
		Registry().GetAssetsByPath(FName(TEXT("/Game/Bake")), Assets, true);
		// Exactly one asset, so Assets[0] is the crate and the bake totals below can be 1.
		ASSERT_EQ(Assets.Num(), 1);
		Crate = Assets[0];
		UObject* Object = Crate.GetAsset();
		ASSERT_NE(Object, nullptr);
		// Set by hand on the loaded package, so the bake has a flag to report and clear.
		// Editor-only data such as thumbnails is left out of a package saved with it.
		Object->GetOutermost()->SetPackageFlags(PKG_FilterEditorOnly);
	}

	FString PackageFile() const
	{
		return FPackageName::LongPackageNameToFilename(Crate.PackageName.ToString(), FPackageName::GetAssetPackageExtension());
	}

	// The registry's record of the copied mesh, filled by SetUp after the scan. GetAsset returns
	// the object already loaded there, so flags are checked on the same package.
	FAssetData Crate;
};

TEST_F(ThumbnailBakeIntoPackage, ThumbnailIsCachedAndSavedWhenNoPngCanBeRecorded)
{
	FFaultInjectingPlatformFile Faults;
	// The first file the bake writes is the recorded PNG; the package save comes after it.
	Faults.FailNth(EFileFault::OpenWrite, 1);
	FLogCapture Log;
	Exec(TEXT("Oxtarra.BakeThumbnails /Game/Bake"));
	// Thumbnail maps are keyed by the full name, class included; the object path alone would find
	// nothing.
	const FString FullName = Crate.GetFullName();
	// PKG_FilterEditorOnly is 0x80000000, so the text matches its leading hex digit and leaves the
	// lower flags open.
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.BakeThumbnails: pkg flags=0x8")), 1) << "the flag is reported before it is cleared";
	EXPECT_EQ(Log.Count(TEXT("filterEditorOnly=1 (will clear)")), 1);
	EXPECT_EQ(Log.Count(FString::Printf(TEXT("Oxtarra.BakeThumbnails: save package %s -> OK"), *Crate.PackageName.ToString())), 1);
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.BakeThumbnails: pkg map? has=1 num=1 | lookup=FOUND")), 1);
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.BakeThumbnails: baked ") + FullName), 1);
	EXPECT_EQ(Log.Count(TEXT("done - baked 1 / blank 0 / skipped 0 / failed 0")), 1);
	EXPECT_EQ(Crate.GetAsset()->GetOutermost()->GetPackageFlags() & PKG_FilterEditorOnly, 0u);

	FThumbnailMap Reread;
	// Read from the file and not from the package in memory, where the cached thumbnail would be
	// found even if the save had dropped it.
	ASSERT_TRUE(ThumbnailTools::LoadThumbnailsFromPackage(PackageFile(), {FName(*FullName)}, Reread));
	const FObjectThumbnail* Stored = Reread.Find(FName(*FullName));
	ASSERT_NE(Stored, nullptr) << "the saved package holds the thumbnail";
	EXPECT_EQ(Stored->GetImageWidth(), 256);
}

TEST_F(ThumbnailBakeIntoPackage, FailedSaveCountsAsFailed)
{
	FFaultInjectingPlatformFile Faults;
	// Now neither the PNG nor the package can be written, so both ways of keeping the picture are
	// closed.
	Faults.FailAll(EFileFault::OpenWrite);
	FLogCapture Log;
	Exec(TEXT("Oxtarra.BakeThumbnails /Game/Bake"));
	EXPECT_EQ(Log.Count(FString::Printf(TEXT("Oxtarra.BakeThumbnails: save package %s -> FAILED"), *Crate.PackageName.ToString())), 1);
	// The colon before the word keeps this from matching the closing line, which reads "done -
	// baked 0".
	EXPECT_EQ(Log.Count(TEXT("Oxtarra.BakeThumbnails: baked ")), 0);
	// The render itself worked, yet the asset counts as failed and not as baked, because nothing
	// reached the disk.
	EXPECT_EQ(Log.Count(TEXT("done - baked 0 / blank 0 / skipped 0 / failed 1")), 1);
}
