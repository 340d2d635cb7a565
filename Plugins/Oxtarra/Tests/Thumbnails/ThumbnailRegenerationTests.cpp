/*
 * Calls the library manager to make thumbnails again and checks the outcome in the entry, its
 * JSON, the PNG on disk and the notices and log lines. Each test adds entries through the fixture,
 * makes one or more manager calls and then pumps frames by hand, because retries and the refresh
 * list advance only on ticks. Failures are staged from outside the manager: a renderer hook that
 * draws nothing, a package file deleted between call and retry, or a platform file that refuses
 * writes. The boolean a call returns and the notice it shows are checked separately, since a call
 * can return true while its picture is still to come.
 */
#include "ExternalProjectBrowser.h"
#include "ThumbnailLibraryFixture.h"
#include "ThumbnailNotificationRecorder.h"
#include "ThumbnailTestRenderer.h"

#include "HAL/PlatformTime.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"
#include "ZellvaneUtils.h"

namespace
{
	// Several tests compare the full list of shown texts with these strings, so a change of
	// wording in a notice has to be repeated here exactly.
	const FString RetryingText = TEXT("正在准备该素材，稍后会自动生成缩略图。");
	const FString NotRenderableText = TEXT("该类型在内容浏览器里也只显示类型图标（引擎本身不渲染这类资产的缩略图），Oxtarra同样显示类型图标。");
	// A missing asset has two texts. This one belongs to a call that finds neither an asset nor an
	// embedded picture; the next one belongs to a retry whose package disappeared while it was
	// waiting.
	const FString NotInProjectInfoText = TEXT("该素材不在当前工程中：不会自动导入。没有可用的素材包缩略图时，请先“导入到内容浏览器”再刷新。");
	const FString NotInProjectWarningText = TEXT("该素材还没导入到工程，无法渲染缩略图，请先导入。");
	const FString GivenText = TEXT("缩略图生成失败。该资产的渲染数据一直没准备好 —— 试试重开工程，或查看 Output Log（LogOxtarra）。");
	const FString WriteFailedText = TEXT("缩略图渲染出来了，但写不进Oxtarra目录。");
}

// Thumbnails made again on demand: one entry now, retries while render data builds, and a list one per tick.
class ThumbnailRegeneration : public FThumbnailLibraryTest
{
protected:
	void SetUp() override
	{
		// The recorder is built on the driver, so the driver has to exist first, and both come
		// after the library set-up.
		FThumbnailLibraryTest::SetUp();
		Driver = MakeUnique<FSlateTestDriver>();
		Shown = MakeUnique<FThumbnailNotificationRecorder>(*Driver);
	}

	void TearDown() override
	{
		// Retry jobs still registered run out here, before the library goes.
		FTestFrames::Pump(10, 0.5);
		// Taken down in the reverse of the set-up order: the recorder goes before the driver it
		// was built on.
		Shown.Reset();
		Driver.Reset();
		FThumbnailLibraryTest::TearDown();
	}

	// The value expected in ThumbnailFile after a render: relative to the library folder and named
	// by the id, not the display name. An entry with id ABC gives Thumbnails/ABC.png.
	FString RelativeOf(const FZellvaneEntry& Entry) const
	{
		return FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
	}

	// An entry whose asset is nowhere in the project, with its primary package file (holding a thumbnail) in the
	// entry folder.
	FZellvaneEntryPtr AddPackedEntry(const FString& Name)
	{
		// The package is described before the entry is added because both need the same package
		// name: SM_Packed becomes /Game/Props/SM_Packed in the description and in the entry.
		UE::StandIn::Testing::FStaticMeshPackageDesc Desc;
		Desc.PackageName = TEXT("/Game/Props/") + Name;
		Desc.LODs.Add(UE::StandIn::Testing::MakeCubeLOD());
		Desc.ThumbnailPNG = ThumbnailTestPictures::PadPngTo(RealThumbnailPng(), 6000);
		// The asset path is left empty and the package name is given on its own. The entry comes
		// before the file is made, since its folder is where the file goes.
		const FZellvaneEntryPtr Entry = AddEntries({{Name, FString(), FString(), true, Desc.PackageName}})[0];
		FString Error;
		// EXPECT rather than ASSERT: a fatal assertion returns without a value, which a helper
		// with a return type cannot do.
		EXPECT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Desc, FPaths::Combine(Entry->EntryFolder, Name + TEXT(".uasset")), Error)) << TCHAR_TO_UTF8(*Error);
		// This record links the primary package to the file just written. FileNameInEntry must
		// match the name used in the path above, or the record would point at a file that is not
		// there.
		FZellvaneFileRecord& Record = Entry->Files.AddDefaulted_GetRef();
		Record.PackageName = Entry->PrimaryPackage;
		Record.RelativePath = TEXT("Game/Props/") + Name + TEXT(".uasset");
		Record.FileNameInEntry = Name + TEXT(".uasset");
		return Entry;
	}

	TUniquePtr<FSlateTestDriver> Driver;
	TUniquePtr<FThumbnailNotificationRecorder> Shown;
};

// Whatever ThumbnailFile held before, the render must succeed and leave a usable value. The
// entry's own picture path is kept; an empty value, another file's path and a path that climbs out
// of the library are all replaced by the path made from the id.
TEST_F(ThumbnailRegeneration, RenderableAssetIsWrittenAndRecordedWithTheSavesResult)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const FString Outside = FPaths::Combine(RootDir, TEXT("outside.png"));
	// The known size of 6000 bytes is the witness: a thumbnail written through ../outside.png
	// would replace this file, and the size check after the loop would show it.
	ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(ThumbnailTestPictures::PadPngTo(RealThumbnailPng(), 6000), Outside));
	struct FCase
	{
		const TCHAR* Name;
		FString ThumbnailFile;
		bool bFolderDeleted;
		// The value names the entry's own picture and is written as it stands.
		bool bOwnPicture;
	};
	// The entry folder's own picture, as the scan records it.
	FString OwnFolderPicture = FPaths::Combine(FZellvaneManager::Get().MakeEntryFolderPath(TEXT("Props"), TEXT("Placeholder"), MakeId(2)), TEXT("thumbnail.png"));
	// MakePathRelativeTo treats what follows the last slash of the base as a file name and drops
	// it. The trailing slash keeps the library folder itself in the base.
	FPaths::MakePathRelativeTo(OwnFolderPicture, *(LibraryDir / TEXT("")));
	const TArray<FCase> Cases = {
		{TEXT("Empty"), FString(), false, false},
		{TEXT("Placeholder"), OwnFolderPicture, false, true},
		{TEXT("Other"), TEXT("Thumbnails/custom.png"), false, false},
		{TEXT("Sly"), TEXT("../outside.png"), false, false},
		{TEXT("Deleted"), FString(), true, false},
	};
	// Numbers follow the table order, so Placeholder, the second case, is added with 2, the number
	// its own picture path was built from. Moving that row breaks the match.
	int32 Number = 1;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Name));
		const FZellvaneEntryPtr Entry = AddEntries({{Case.Name, Mesh, Case.ThumbnailFile, true}}, Number++)[0];
		ASSERT_TRUE(Entry.IsValid());
		const FString Expected = Case.bOwnPicture ? Case.ThumbnailFile : RelativeOf(*Entry);
		if (Case.bFolderDeleted)
		{
			// Marked only after the entry has been added, so the render and the PNG still succeed
			// and just the metadata save is refused. That separates the return value from the
			// picture.
			FZellvaneManagerTestAccess::MarkFolderDeleted(*Entry);
		}
		EXPECT_EQ(FZellvaneManager::Get().RegenerateThumbnail(*Entry), !Case.bFolderDeleted) << "the result of SaveEntryMetadata";
		EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(LibraryDir, Expected))) << "the PNG is written in every case";
		EXPECT_EQ(Entry->ThumbnailFile, Expected);
		EXPECT_FALSE(Entry->bThumbnailIsPlaceholder);
		if (!Case.bFolderDeleted)
		{
			// Read back from disk to show that the new path was saved and not merely set in
			// memory. The deleted-folder case is left out because its save was refused.
			EXPECT_TRUE(ReadEntryJson(*Entry).Contains(Expected));
			EXPECT_FALSE(ReadEntryJson(*Entry).Contains(TEXT("\"bThumbnailIsPlaceholder\": true")));
		}
	}
	EXPECT_EQ(IFileManager::Get().FileSize(*Outside), 6000) << "the file outside the library is left alone";
	EXPECT_TRUE(Shown->GetTexts().IsEmpty()) << "a written thumbnail shows nothing";
}

// An entry imported as a self-contained copy lives in the project only under "/Game/Oxtarra/<name>/…", with package
// names other than the entry's own: regeneration renders that copy, found in the entry's copy folder or in the older
// folder named without the id, as the queue, the worklist and the repair pass find it.
TEST_F(ThumbnailRegeneration, ProjectCopyInTheCurrentOrTheLegacyFolderIsRendered)
{
	// The entries are added before the packages because the current folder name contains the
	// entry's id, which is known only then.
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Crate"), TEXT("/Game/Props/SM_Crate.SM_Crate"), FString(), true},
		{TEXT("Stool"), TEXT("/Game/Props/SM_Stool.SM_Stool"), FString(), true}});
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderName(TEXT("Crate"), Entries[0]->Id)
		+ TEXT("/Props/SM_Crate")));
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Oxtarra/") + ZellvanePaths::ProjectCopyFolderNameLegacy(TEXT("Stool")) + TEXT("/Props/SM_Stool")));
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(*Entry->DisplayName));
		// With the original present, the render could come from it and the test would prove
		// nothing about the copy.
		ASSERT_FALSE(FPackageName::DoesPackageExist(Entry->PrimaryPackage)) << "the original is not in the project";
		EXPECT_TRUE(FZellvaneManager::Get().RegenerateThumbnail(*Entry));
		EXPECT_EQ(Entry->ThumbnailFile, RelativeOf(*Entry));
		EXPECT_FALSE(Entry->bThumbnailIsPlaceholder);
		EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entry)));
		EXPECT_TRUE(ReadEntryJson(*Entry).Contains(RelativeOf(*Entry)));
	}
	// Five seconds, well beyond the last retry at 1.5, so a retry started by mistake would have
	// had time to show a notice.
	FTestFrames::Pump(10, 0.5);
	EXPECT_TRUE(Shown->GetTexts().IsEmpty()) << "rendered at once: no retry, no notice";
}

TEST_F(ThumbnailRegeneration, FailingRenderRetriesAtHalfSecondStepsThenGivesUp)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const FZellvaneEntryPtr Entry = AddEntries({{TEXT("Box"), Mesh}})[0];
	TArray<double> RenderTimes;
	const double Start = FPlatformTime::Seconds();
	// Returning false makes the render fail. One attempt may call the renderer more than once, so
	// calls within 0.01 seconds of the last recorded time count as the same attempt.
	FScopedMeshRendererHook Hook([&RenderTimes, Start](uint32, uint32, TArray<FColor>&) {
		const double At = FPlatformTime::Seconds() - Start;
		if (RenderTimes.IsEmpty() || At - RenderTimes.Last() > 0.01)
		{
			RenderTimes.Add(At);
		}
		return false;
	});
	EXPECT_TRUE(FZellvaneManager::Get().RegenerateThumbnail(*Entry)) << "a renderable asset is never reported as failed";
	EXPECT_EQ(Shown->GetTexts(), TArray<FString>({RetryingText}));
	// Sixteen frames of 0.125 make 2 seconds, which covers the attempts due at 0.5, 1.0 and 1.5
	// and the notice that ends them.
	Shown->Pump(16, 0.125);
	ASSERT_EQ(RenderTimes.Num(), 4) << "the call itself and three attempts";
	for (int32 Attempt = 1; Attempt <= 3; ++Attempt)
	{
		// An attempt can run only on a frame, so it may come up to one step of 0.125 late; the
		// tolerance is just above that.
		EXPECT_NEAR(RenderTimes[Attempt], 0.5 * Attempt, 0.13) << "attempt " << Attempt;
	}
	EXPECT_EQ(Shown->Count(GivenText), 1);
	EXPECT_TRUE(Entry->ThumbnailFile.IsEmpty());
}

TEST_F(ThumbnailRegeneration, RetryRecordsTheListedEntryOnceTheRenderWorks)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const FZellvaneEntryPtr Entry = AddEntries({{TEXT("Box"), Mesh, FString(), true}})[0];
	FScopedMeshRendererHook Hook(&DrawNothing);
	int32 Broadcasts = 0;
	// Counting starts after the entry was added, so that the change made by adding it is not
	// included.
	const FScopedLibraryChangeCount CountingBroadcasts(Broadcasts);
	// A separate object with the same id stands for a caller whose entry is not the listed one.
	// The retry must record its result on the library's entry, not on this copy.
	FZellvaneEntry Copy = *Entry;
	EXPECT_TRUE(FZellvaneManager::Get().RegenerateThumbnail(Copy));
	// Swapped between the call and the first retry: the call has already failed with the empty
	// renderer, and the next attempt gets a real picture.
	UTestHookRenderer::Hook() = [](uint32 Width, uint32 Height, TArray<FColor>& OutPixels) { return DrawTestDisc(Width, Height, OutPixels); };
	// 0.75 seconds reaches the first attempt at 0.5 but not the second at 1.0, so the success must
	// come from the first.
	Shown->Pump(6, 0.125);
	EXPECT_EQ(Shown->Count(TEXT("已重新生成缩略图：Box")), 1);
	EXPECT_EQ(Entry->ThumbnailFile, RelativeOf(*Entry)) << "the listed entry, found by id, is recorded";
	EXPECT_FALSE(Entry->bThumbnailIsPlaceholder);
	EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entry)));
	EXPECT_GE(Broadcasts, 2) << "the save and the retry's own announcement";
}

TEST_F(ThumbnailRegeneration, AssetGoneFromTheProjectEndsTheRetryAtItsFirstTick)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const FZellvaneEntryPtr Entry = AddEntries({{TEXT("Box"), Mesh}})[0];
	int32 Renders = 0;
	FScopedMeshRendererHook Hook([&Renders](uint32, uint32, TArray<FColor>&) { ++Renders; return false; });
	EXPECT_TRUE(FZellvaneManager::Get().RegenerateThumbnail(*Entry));
	// The call itself may render more than once, so its count is kept as the baseline instead of
	// assuming 1.
	const int32 RendersOfTheCall = Renders;
	FString PackageFile;
	// The lookup also supplies the file's path on disk, which the deletion needs. Both steps are
	// asserted, because a package that stayed would make the retry render.
	ASSERT_TRUE(FPackageName::DoesPackageExist(Entry->PrimaryPackage, &PackageFile));
	ASSERT_TRUE(IFileManager::Get().Delete(*PackageFile));
	// Three seconds would hold all three attempts and the final notice, so the unchanged count
	// means the retry ended early and not that it was still waiting.
	Shown->Pump(24, 0.125);
	EXPECT_EQ(Renders, RendersOfTheCall) << "no attempt renders once the asset is gone";
	EXPECT_EQ(Shown->Count(NotInProjectWarningText), 1);
	EXPECT_EQ(Shown->Count(GivenText), 0);
}

TEST_F(ThumbnailRegeneration, TypeWithoutRendererAndNoSourceSaysSoAndFails)
{
	// Made without a thumbnail, so neither a renderer nor a stored picture is available.
	ASSERT_TRUE(UE::StandIn::Testing::MakeBlueprintPackage(TEXT("/Game/Blueprints/BP_Lamp")));
	const FZellvaneEntryPtr Entry = AddEntries({{TEXT("Lamp"), TEXT("/Game/Blueprints/BP_Lamp.BP_Lamp")}})[0];
	// The log line checked below prints this class name in brackets after the entry's name.
	Entry->PrimaryClass = TEXT("Blueprint");
	FLogCapture Log;
	EXPECT_FALSE(FZellvaneManager::Get().RegenerateThumbnail(*Entry));
	const TArray<FCapturedLogLine> Lines =
		Log.Find(TEXT("[thumb-refresh] \"Lamp\" (Blueprint): the engine has no thumbnail renderer for this asset type -> type icon, no retry"));
	ASSERT_EQ(Lines.Num(), 1);
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Display);
	EXPECT_EQ(Shown->GetTexts(), TArray<FString>({NotRenderableText}));
	EXPECT_TRUE(Entry->ThumbnailFile.IsEmpty()) << "the entry is not changed";
	Shown->Pump(24, 0.125);
	EXPECT_EQ(Shown->GetTexts().Num(), 1) << "no retry";
}

TEST_F(ThumbnailRegeneration, UnloadableAssetTakesItsPackagesEmbeddedPictureSilently)
{
	const FZellvaneEntryPtr Entry = AddPackedEntry(TEXT("SM_Packed"));
	TArray<uint8> Embedded;
	// Read before regenerating, through the browser's own lookup, to have an independent copy of
	// the bytes to compare with the written file.
	ASSERT_TRUE(OxtarraExternalProjectUI::TryGetEntryEmbeddedThumbnailPng(*Entry, Embedded));
	EXPECT_TRUE(FZellvaneManager::Get().RegenerateThumbnail(*Entry));
	EXPECT_FALSE(Entry->bThumbnailIsPlaceholder);
	EXPECT_EQ(Entry->ThumbnailFile, RelativeOf(*Entry));
	TArray<uint8> Written;
	ASSERT_TRUE(ZellvaneThumbnails::LoadPngFileBytes(ThumbnailPath(*Entry), Written));
	// Equal bytes mean the embedded picture was written without being encoded again.
	EXPECT_EQ(Written, Embedded);
	EXPECT_TRUE(Shown->GetTexts().IsEmpty());

	// Number 9 keeps this entry's id apart from the packed one. It has no package file in its
	// folder, so there is nothing to fall back on, and its notice is the first one shown.
	const FZellvaneEntryPtr Nowhere = AddEntries({{TEXT("Nowhere"), TEXT("/Game/Props/SM_Nowhere.SM_Nowhere")}}, 9)[0];
	EXPECT_FALSE(FZellvaneManager::Get().RegenerateThumbnail(*Nowhere));
	EXPECT_EQ(Shown->GetTexts(), TArray<FString>({NotInProjectInfoText}));
}

TEST_F(ThumbnailRegeneration, RenderedPictureThatCannotBeWrittenEndsTheRetry)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const FZellvaneEntryPtr Entry = AddEntries({{TEXT("Box"), Mesh}})[0];
	FFaultInjectingPlatformFile Faults;
	// Rendering still works, but no file can be opened for writing, so the PNG cannot be stored.
	// This separates a failed write from a failed render.
	Faults.FailAll(EFileFault::OpenWrite);
	EXPECT_TRUE(FZellvaneManager::Get().RegenerateThumbnail(*Entry)) << "a failed write of a renderable asset retries";
	// Four seconds is longer than the full run of attempts, so the give-up notice would have
	// appeared if the write failure had not stopped the retry.
	Shown->Pump(32, 0.125);
	EXPECT_EQ(Shown->Count(RetryingText), 1);
	EXPECT_EQ(Shown->Count(WriteFailedText), 1) << "the first attempt that renders and cannot write stops";
	EXPECT_EQ(Shown->Count(GivenText), 0);
	EXPECT_TRUE(Entry->ThumbnailFile.IsEmpty());
}

TEST_F(ThumbnailRegeneration, RefreshListTakesEachEntryOnceAndOnePerTick)
{
	const FString Mesh = MakeMesh(TEXT("SM_Box"));
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("Alpha"), Mesh}, {TEXT("Beta"), Mesh}, {TEXT("Gamma"), Mesh}});
	FZellvaneManager& Manager = FZellvaneManager::Get();
	FLogCapture Log;
	// Four items with one repeat and one null leave Alpha and Beta, hence the 2 in the log.
	Manager.RefreshThumbnailsForEntries({Entries[0], Entries[0], nullptr, Entries[1]});
	EXPECT_EQ(Log.Count(TEXT("[thumb-refresh] queued 2 entr(ies)")), 1) << "the same entry twice is queued once";
	// Beta is already waiting, so only Gamma joins. After Alpha is done, Beta and Gamma remain,
	// which is the "left 2" checked below.
	Manager.RefreshThumbnailsForEntries({Entries[2], Entries[1]});
	EXPECT_EQ(Log.Count(TEXT("[thumb-refresh] queued")), 1) << "a running ticker takes more without a line";

	FTestFrames::Pump(1, 0.016);
	EXPECT_EQ(Log.Count(TEXT("[thumb-refresh] \"Alpha\" -> ok (left 2)")), 1);
	EXPECT_EQ(Log.Count(TEXT("[thumb-refresh] \"Beta\"")), 0) << "one entry per tick";
	FTestFrames::Pump(1, 0.016);
	EXPECT_EQ(Log.Count(TEXT("[thumb-refresh] \"Beta\" -> ok (left 1)")), 1);
	FTestFrames::Pump(1, 0.016);
	EXPECT_EQ(Log.Count(TEXT("[thumb-refresh] \"Gamma\" -> ok (left 0)")), 1);
	// The end is not announced with the last entry: it takes one more tick, which finds the list
	// empty.
	EXPECT_EQ(Log.Count(TEXT("[thumb-refresh] done")), 0);
	FTestFrames::Pump(1, 0.016);
	EXPECT_EQ(Log.Count(TEXT("[thumb-refresh] done")), 1);
	FTestFrames::Pump(3, 0.016);
	EXPECT_EQ(Log.Count(TEXT("[thumb-refresh] done")), 1) << "the ticker stopped";
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Entry)));
	}
	Manager.RefreshThumbnailsForEntries({Entries[0]});
	EXPECT_EQ(Log.Count(TEXT("[thumb-refresh] queued 1 entr(ies)")), 1) << "a new ticker after the last one stopped";
	// One tick for the entry, one for the end and one to spare, so no ticker stays registered
	// after the test.
	FTestFrames::Pump(3, 0.016);
}
