#include "OxtarraThumbRepair.h"
#include "ThumbnailLibraryFixture.h"
#include "ThumbnailNotificationRecorder.h"
#include "ZellvaneThumbnailCache.h"
#include "ZellvaneUtils.h"

#include "Engine/Engine.h"
#include "Testing/LogCapture.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <functional>
#include <string>

// A ThumbnailFile read from "entry.json" that is absolute or climbs out of the library names no file for any part of
// the thumbnail work, and the user is told once per entry which entry carries it.
class ThumbnailPathRule : public FThumbnailLibraryTest
{
protected:
	void SetUp() override
	{
		FThumbnailLibraryTest::SetUp();
		Driver = MakeUnique<FSlateTestDriver>();
		GEngine = NewObject<UEngine>(GetTransientPackage());
		Outside = FPaths::Combine(RootDir, TEXT("outside.png"));
		ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(RealThumbnailPng(), Outside));
		OutsideSize = IFileManager::Get().FileSize(*Outside);
	}

	void TearDown() override
	{
		FTestFrames::Pump(20, 0.5);
		FZellvaneThumbnailCache::Get().Clear();
		GEngine = nullptr;
		Driver.Reset();
		FThumbnailLibraryTest::TearDown();
	}

	static FString WarningFor(const FZellvaneEntry& Entry)
	{
		return FString::Printf(TEXT("[thumb] ignoring a thumbnail path outside the library for '%s': %s"), *Entry.DisplayName, *Entry.ThumbnailFile);
	}

	static void PumpUntilIdle()
	{
		for (int32 Frame = 0; Frame < 400 && (FZellvaneManagerTestAccess::IsQueueTickerActive() || OxtarraThumbRepair::IsActive()); ++Frame)
		{
			FTestFrames::Pump(1, 0.1);
		}
	}

	TUniquePtr<FSlateTestDriver> Driver;
	FString Outside;
	int64 OutsideSize = 0;
};

// The cache draws the type icon for such a value and reads no file: not the one outside, and not the entry folder's
// own thumbnail.png either, which is no stand-in for a value that names another file.
TEST_F(ThumbnailPathRule, CacheReadsNoFileForAnUnsafeValueNotEvenTheEntrysOwnPicture)
{
	FZellvaneThumbnailCache& Cache = FZellvaneThumbnailCache::Get();
	const FString Root = FZellvaneManager::Get().GetLibraryRoot();
	const FSlateBrush* Icon = ZellvaneThumbnails::GetTypeIconBrush(TEXT("StaticMesh"));
	int32 Number = 1;
	for (const FString& Value : {FString(TEXT("../outside.png")), FString(TEXT("Thumbnails\\..\\..\\outside.png")), Outside})
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(*Value));
		const FZellvaneEntryPtr Listed = AddEntries({{FString::Printf(TEXT("Sly%d"), Number)}}, Number)[0];
		++Number;
		ASSERT_TRUE(Listed.IsValid());
		ASSERT_TRUE(ZellvaneThumbnails::WritePngFile(RealThumbnailPng(), FPaths::Combine(Listed->EntryFolder, TEXT("thumbnail.png"))));
		// The value as a hand edit leaves it after the scan: the folder's picture is not adopted here.
		FZellvaneEntry Entry = *Listed;
		Entry.ThumbnailFile = Value;

		FLogCapture Log;
		const int32 Decodes = FZellvaneThumbnailCache::GetDecodeRequestCount();
		EXPECT_EQ(Cache.GetBrushForEntry(Entry, Root), Icon);
		EXPECT_EQ(Cache.GetBrushForEntry(Entry, Root), Icon);
		Cache.RequestAsyncLoad(Entry, Root);
		Cache.LoadNow(Entry, Root);
		EXPECT_FALSE(Cache.RevalidateMissingFile(Entry, Root));
		FTestFrames::Pump(5, 0.1);
		EXPECT_EQ(Cache.GetBrushForEntry(Entry, Root), Icon) << "no decode finished in the meantime";
		EXPECT_EQ(FZellvaneThumbnailCache::GetDecodeRequestCount(), Decodes) << "no decode started";
		EXPECT_FALSE(Cache.IsPending(Value));
		EXPECT_TRUE(Cache.UsesTypeIcon(Entry));
		EXPECT_TRUE(FZellvaneManager::Get().GetEntryThumbnailAbsolutePath(Entry).IsEmpty()) << "no file, not even the folder's own";
		EXPECT_EQ(Log.Count(WarningFor(Entry)), 1) << "warned once, naming the entry";
	}
	EXPECT_EQ(IFileManager::Get().FileSize(*Outside), OutsideSize);
}

// Every part that looks at an entry's thumbnail file goes through the one rule: the absolute path, the cache, the
// background queue, the worklist, the repair pass and the repair command each warn about a value they meet first,
// naming the entry, and none warns again about the same entry and value.
TEST_F(ThumbnailPathRule, EveryCallerWarnsOncePerEntryThroughTheOneRule)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	struct FCaller
	{
		const char* Name;
		std::function<void(const FZellvaneEntryPtr&)> Call;
	};
	const FCaller Callers[] = {
		{"absolute path", [&Manager](const FZellvaneEntryPtr& Entry) { EXPECT_TRUE(Manager.GetEntryThumbnailAbsolutePath(*Entry).IsEmpty()); }},
		{"thumbnail cache",
			[&Manager](const FZellvaneEntryPtr& Entry) {
				EXPECT_EQ(FZellvaneThumbnailCache::Get().GetBrushForEntry(*Entry, Manager.GetLibraryRoot()), ZellvaneThumbnails::GetTypeIconBrush(TEXT("StaticMesh")));
				FZellvaneThumbnailCache::Get().Invalidate(Entry->ThumbnailFile);
			}},
		{"thumbnail queue",
			[&Manager](const FZellvaneEntryPtr& Entry) {
				Manager.SetForceThumbnailProcessing(true);
				Manager.QueueThumbnailGeneration(Entry, true);
				PumpUntilIdle();
				Manager.SetForceThumbnailProcessing(false);
			}},
		{"worklist", [&Manager](const FZellvaneEntryPtr&) { EXPECT_GT(Manager.StartThumbnailWorklist(), 0); Manager.CancelThumbnailWorklist(); }},
		{"repair pass",
			[](const FZellvaneEntryPtr& Entry) {
				ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport({Entry->Id}, 0.5f, true));
				PumpUntilIdle();
			}},
		{"repair command", [](const FZellvaneEntryPtr&) { EXPECT_TRUE(GEngine->Exec(nullptr, TEXT("Oxtarra.RepairThumbnails"))); }},
	};
	TArray<FEntryLayout> Layouts;
	for (const FCaller& Caller : Callers)
	{
		Layouts.Add(FEntryLayout(FString(Caller.Name).Replace(TEXT(" "), TEXT("_")), FString(), TEXT("../outside.png")));
	}
	FLogCapture ScanLog;
	const TArray<FZellvaneEntryPtr> Entries = AddEntries(Layouts);
	for (const FZellvaneEntryPtr& Entry : Entries)
	{
		ASSERT_TRUE(Entry.IsValid());
		EXPECT_LE(ScanLog.Count(WarningFor(*Entry)), 1) << "a scan warns at most once";
	}
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		SCOPED_TRACE(Callers[Index].Name);
		// A value not met before (as after a hand edit), so that this caller is the first to look at it.
		const FZellvaneEntryPtr& Entry = Entries[Index];
		Entry->ThumbnailFile = FString::Printf(TEXT("../outside-%d.png"), Index);
		ASSERT_TRUE(Manager.SaveEntryMetadata(*Entry));
		const FString Warning = WarningFor(*Entry);
		FLogCapture Log;
		Callers[Index].Call(Entry);
		Callers[Index].Call(Entry);
		EXPECT_EQ(Log.Count(Warning), 1) << "warned once, naming the entry";
	}
	EXPECT_EQ(IFileManager::Get().FileSize(*Outside), OutsideSize);
}

// A value inside the library that names another entry's file (a received bundle's record pointing at SM_Table's
// entry.json) is not the entry's picture either: the repair pass and the regeneration write the entry's own
// Thumbnails/<Id>.png instead, the delete of the entry leaves that file alone, and SM_Table stays in the library.
TEST_F(ThumbnailPathRule, AValueNamingAnotherEntrysFileNeitherOverwritesNorDeletesIt)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const TArray<FZellvaneEntryPtr> Entries = AddEntries({{TEXT("SM_Table")}, {TEXT("Hostile"), MakeMesh(TEXT("SM_Hostile"))}});
	ASSERT_TRUE(Entries[0].IsValid() && Entries[1].IsValid());
	const FZellvaneEntryPtr Table = Entries[0];
	const FZellvaneEntryPtr Hostile = Entries[1];
	const FString TableJson = FPaths::Combine(Table->EntryFolder, TEXT("entry.json"));
	const FString Before = ReadEntryJson(*Table);
	FString Crafted = TableJson;
	ASSERT_TRUE(FPaths::MakePathRelativeTo(Crafted, *(Manager.GetLibraryRoot() / TEXT(""))));
	const FString Warning = FString::Printf(TEXT("[thumb] ignoring a thumbnail path that is not the entry's own picture for 'Hostile': %s"), *Crafted);

	struct FCaller
	{
		const char* Name;
		bool bWritesPicture;
		std::function<void()> Call;
	};
	const FCaller Callers[] = {
		{"repair pass", true,
			[&Hostile]() {
				ASSERT_TRUE(OxtarraThumbRepair::ScheduleAfterImport({Hostile->Id}, 0.5f, true));
				PumpUntilIdle();
			}},
		{"regenerate command", true,
			[]() {
				FLogCapture Done;
				ASSERT_TRUE(GEngine->Exec(nullptr, TEXT("Oxtarra.RegenerateThumbnails force")));
				for (int32 Frame = 0; Frame < 400 && !Done.Contains(TEXT("Oxtarra.RegenerateThumbnails: done in ")); ++Frame)
				{
					FTestFrames::Pump(1, 0.1);
				}
			}},
		{"delete", false, [&Manager, &Hostile]() { EXPECT_TRUE(Manager.DeleteEntry(*Hostile)); }},
	};
	for (const FCaller& Caller : Callers)
	{
		SCOPED_TRACE(Caller.Name);
		IFileManager::Get().Delete(*ThumbnailPath(*Hostile));
		Hostile->ThumbnailFile = Crafted;
		Hostile->bThumbnailIsPlaceholder = false;
		ASSERT_TRUE(Manager.SaveEntryMetadata(*Hostile));
		FLogCapture Log;
		Caller.Call();
		EXPECT_EQ(ReadText(TableJson), Before) << "SM_Table's record is untouched";
		EXPECT_LE(Log.Count(Warning), 1);
		if (Caller.bWritesPicture)
		{
			EXPECT_TRUE(FPaths::FileExists(ThumbnailPath(*Hostile))) << "the entry's own picture is written instead";
			EXPECT_TRUE(Hostile->ThumbnailFile.Equals(TEXT("Thumbnails/") + Hostile->Id + TEXT(".png"), ESearchCase::IgnoreCase));
		}
	}
	Manager.RefreshLibrary();
	EXPECT_TRUE(Manager.FindEntryById(Table->Id).IsValid()) << "SM_Table is still an entry of the library";
}
