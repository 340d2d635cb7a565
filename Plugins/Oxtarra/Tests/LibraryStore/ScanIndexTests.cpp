#include "OxtarraTestEnvironment.h"
#include "ZellvaneSettings.h"
#include "ZellvaneSubsystem.h"

#include "HAL/PlatformFileManager.h"
#include "Misc/Timespan.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/TestClock.h"

// A library on disk with a few entries, and a manager started on it.
class LibraryScan : public FOxtarraTestEnvironment
{
protected:
	void SetUp() override
	{
		FOxtarraTestEnvironment::SetUp();
		WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"), *LibraryDir));
	}

	FString AddEntryOnDisk(const FString& Category, const FString& Name, const FString& Id, const FString& Updated, int32 NumFiles = 1)
	{
		FZellvaneEntry Entry;
		Entry.Id = Id;
		Entry.DisplayName = Name;
		Entry.Category = Category;
		Entry.UpdatedUtc = Updated;
		Entry.CreatedUtc = Updated;
		Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Id);
		for (int32 I = 0; I < NumFiles; ++I)
		{
			FZellvaneFileRecord& File = Entry.Files.AddDefaulted_GetRef();
			File.PackageName = TEXT("/Game/") + Name;
			File.RelativePath = FString::Printf(TEXT("Game/%s_%d.uasset"), *Name, I);
			File.FileNameInEntry = FString::Printf(TEXT("%s_%d.uasset"), *Name, I);
			File.SizeBytes = 3;
		}
		Entry.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets"), Category, Name + TEXT("__") + Id.Left(8));
		for (const FZellvaneFileRecord& File : Entry.Files)
		{
			WriteText(FPaths::Combine(Entry.EntryFolder, File.FileNameInEntry), TEXT("abc"));
		}
		FString Error;
		FDateTime Time;
		int64 Size;
		EXPECT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size));
		return Entry.EntryFolder;
	}

	static FString Id(int32 N) { return FString::Printf(TEXT("%08X000000000000000000000000"), N); }
};

TEST_F(LibraryScan, SecondScanReusesEverythingAndParsesNothing)
{
	AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	AddEntryOnDisk(TEXT("Props"), TEXT("Lamp"), Id(2), TEXT("2026-01-02T00:00:00Z"));
	FLogCapture Log;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	ASSERT_EQ(Manager.GetEntries().Num(), 2);
	EXPECT_TRUE(Manager.GetEntries()[0]->DisplayName.Equals(TEXT("Lamp"))) << "newest first";
	EXPECT_TRUE(Log.Contains(TEXT("Library refreshed: 2 asset(s) (index: miss, reused 0, re-read 2)")));

	Log.Clear();
	const FZellvaneEntryPtr Before = Manager.GetEntries()[0];
	Manager.RefreshLibrary();
	EXPECT_TRUE(Log.Contains(TEXT("Library refreshed: 2 asset(s) (index: hit, reused 2, re-read 0)")));
	EXPECT_FALSE(Log.Contains(TEXT("Failed to parse")));
	EXPECT_EQ(Manager.GetEntries()[0], Before) << "a reused entry keeps its shared pointer";
}

TEST_F(LibraryScan, SkipsUnderscoreAndReplacedFoldersAndSortsByNameOnTies)
{
	AddEntryOnDisk(TEXT("_staging/deep/er"), TEXT("Hidden"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	AddEntryOnDisk(TEXT("Old_replaced_1"), TEXT("Gone"), Id(2), TEXT("2026-01-01T00:00:00Z"));
	AddEntryOnDisk(TEXT("Props"), TEXT("beta"), Id(3), TEXT("2026-01-01T00:00:00Z"));
	AddEntryOnDisk(TEXT("Props"), TEXT("Alpha"), Id(4), TEXT("2026-01-01T00:00:00Z"));
	const TArray<FZellvaneEntryPtr>& Entries = FZellvaneManager::Get().GetEntries();
	ASSERT_EQ(Entries.Num(), 2);
	EXPECT_TRUE(Entries[0]->DisplayName.Equals(TEXT("Alpha")));
	EXPECT_TRUE(ZellvaneSubsystem::IsSkippedLibraryPath(TEXT("/lib/Assets"), TEXT("/lib/Assets/a/x_REPLACED_y/entry.json")));
	EXPECT_FALSE(ZellvaneSubsystem::IsSkippedLibraryPath(TEXT("/lib/Assets"), TEXT("/lib/Assets/a/b/entry.json")));
}

TEST_F(LibraryScan, ReusesWithinOneSecondAndRereadsBeyond)
{
	const FString Folder = AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Json = FPaths::Combine(Folder, TEXT("entry.json"));
	struct FCase
	{
		double Shift;
		const TCHAR* Expected;
	};
	for (const FCase& Case : {FCase{0.9, TEXT("reused 1, re-read 0")}, FCase{1.1, TEXT("reused 0, re-read 1")}})
	{
		FLogCapture Log;
		const FDateTime Recorded = Manager.GetEntries()[0]->EntryJsonTimestamp;
		IFileManager::Get().SetTimeStamp(*Json, Recorded + FTimespan::FromSeconds(Case.Shift));
		Manager.RefreshLibrary();
		EXPECT_TRUE(Log.Contains(Case.Expected)) << Case.Shift;
	}
}

TEST_F(LibraryScan, AdoptsEntryLocalThumbnailAndQueuesMissingOnesOnce)
{
	const FString Folder = AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	WriteText(FPaths::Combine(Folder, TEXT("thumbnail.png")), TEXT("png"));
	FLogCapture Log;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	ASSERT_EQ(Manager.GetEntries().Num(), 1);
	const FZellvaneEntryPtr Entry = Manager.GetEntries()[0];
	EXPECT_TRUE(Entry->ThumbnailFile.Equals(TEXT("Assets/Props/Chair__00000001/thumbnail.png"))) << TCHAR_TO_UTF8(*Entry->ThumbnailFile);
	EXPECT_TRUE(Log.Contains(TEXT("[thumb] adopted 1 entry-local thumbnail.png file(s)")));
	Entry->Description = TEXT("still saves after adoption");
	EXPECT_TRUE(Manager.SaveEntryMetadata(*Entry));
}

TEST_F(LibraryScan, EntryWithoutThumbnailIsQueuedOncePerRun)
{
	const FString Folder = AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	FString Text = ReadText(FPaths::Combine(Folder, TEXT("entry.json")));
	Text.ReplaceInline(*FString::Printf(TEXT("Thumbnails/%s.png"), *Id(1)), TEXT(""));
	Text.ReplaceInline(TEXT("\"primaryObjectPath\": \"\""), TEXT("\"primaryObjectPath\": \"/Game/Chair.Chair\""));
	WriteText(FPaths::Combine(Folder, TEXT("entry.json")), Text);
	FLogCapture Log;
	FZellvaneManager& Manager = FZellvaneManager::Get();
	EXPECT_EQ(Manager.GetPendingThumbnailCount(), 1);
	Manager.RefreshLibrary();
	EXPECT_EQ(Manager.GetPendingThumbnailCount(), 1) << "a second scan in the same run does not queue it again";
	EXPECT_EQ(Log.Count(TEXT("[thumb] auto-queued 1 entry(ies) that have no thumbnail yet")), 1);
}

TEST_F(LibraryScan, IndexRoundTripAndHeader)
{
	for (int32 I = 1; I <= 6; ++I)
	{
		AddEntryOnDisk(TEXT("Props"), FString::Printf(TEXT("E%d"), I), Id(I), TEXT("2026-01-01T00:00:00Z"), 2);
	}
	FZellvaneManager& Manager = FZellvaneManager::Get();
	WriteText(FPaths::Combine(LibraryDir, TEXT("library_index.json")), TEXT("{}"));
	Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(LibraryDir, TEXT("library_index.json")))) << "removed after a verified write";

	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Manager.GetLibraryIndexFilePath()));
	ASSERT_GT(Bytes.Num(), 8);
	EXPECT_EQ(Bytes[0], 0x52);
	EXPECT_EQ(Bytes[1], 0x54);
	EXPECT_EQ(Bytes[2], 0x58);
	EXPECT_EQ(Bytes[3], 0x4F);
	EXPECT_EQ(Bytes[4], 4);
	EXPECT_TRUE(FPaths::GetCleanFilename(Manager.GetLibraryIndexFilePath()).Equals(TEXT("library_index_5.3.bin")));

	TMap<FString, FZellvaneEntryPtr> Loaded;
	ASSERT_TRUE(Manager.LoadLibraryIndex(LibraryDir, Loaded));
	ASSERT_EQ(Loaded.Num(), 6);
	for (const auto& Pair : Loaded)
	{
		const FZellvaneEntryPtr Original = Manager.FindEntryById(Pair.Value->Id);
		ASSERT_TRUE(Original.IsValid());
		EXPECT_TRUE(Pair.Value->DisplayName.Equals(Original->DisplayName));
		EXPECT_EQ(Pair.Value->Files.Num(), 2);
		EXPECT_EQ(Pair.Value->TotalSizeBytes, 6);
		EXPECT_EQ(Pair.Value->EntryJsonTimestamp, Original->EntryJsonTimestamp);
		EXPECT_TRUE(Pair.Value->EntryFolder.Equals(Original->EntryFolder));
	}

	// Every truncation of the file is refused with an empty map, never read past its end.
	for (int32 Length = 0; Length < Bytes.Num(); ++Length)
	{
		const TArray<uint8> Cut(Bytes.GetData(), Length);
		FFileHelper::SaveArrayToFile(Cut, *Manager.GetLibraryIndexFilePath());
		TMap<FString, FZellvaneEntryPtr> Partial;
		EXPECT_FALSE(Manager.LoadLibraryIndex(LibraryDir, Partial)) << Length;
		EXPECT_EQ(Partial.Num(), 0) << Length;
	}
}

TEST_F(LibraryScan, IndexRejections)
{
	AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.SaveLibraryIndex(LibraryDir, Manager.GetEntries());
	TArray<uint8> Good;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Good, *Manager.GetLibraryIndexFilePath()));
	// Offset of the record count: magic, version, then the two version strings in the archive's form.
	const int32 EngineLen = *reinterpret_cast<const int32*>(&Good[8]);
	const int32 PluginAt = 12 + EngineLen;
	const int32 PluginLen = *reinterpret_cast<const int32*>(&Good[PluginAt]);
	const int32 CountAt = PluginAt + 4 + PluginLen;
	const int32 FirstRecordAt = CountAt + 4;

	struct FCase
	{
		const TCHAR* Name;
		TFunction<void(TArray<uint8>&)> Damage;
		const TCHAR* LogText;
	};
	const FCase Cases[] = {
		{TEXT("magic"), [](TArray<uint8>& B) { B[0] = 0; }, TEXT("library index skipped (magic=")},
		{TEXT("version"), [](TArray<uint8>& B) { B[4] = 3; }, TEXT("expected v4 in library_index_5.3.bin) - rebuilding from a full scan")},
		{TEXT("engine text"), [](TArray<uint8>& B) { B[12] = '4'; }, TEXT("library index was written by a different engine/plugin")},
		{TEXT("plugin text"), [PluginAt](TArray<uint8>& B) { B[PluginAt + 4] = 'x'; }, TEXT("library index was written by a different engine/plugin")},
		{TEXT("zero body"), [FirstRecordAt](TArray<uint8>& B) { *reinterpret_cast<int32*>(&B[FirstRecordAt]) = 0; }, TEXT("has an invalid record size (0, remaining")},
		{TEXT("negative body"), [FirstRecordAt](TArray<uint8>& B) { *reinterpret_cast<int32*>(&B[FirstRecordAt]) = -5; }, TEXT("has an invalid record size (-5, remaining")},
		{TEXT("huge body"), [FirstRecordAt](TArray<uint8>& B) { *reinterpret_cast<int32*>(&B[FirstRecordAt]) = 1 << 30; }, TEXT("has an invalid record size (")},
		{TEXT("count"), [CountAt](TArray<uint8>& B) { *reinterpret_cast<int32*>(&B[CountAt]) = 2000001; }, nullptr},
		{TEXT("count beyond the file"), [CountAt](TArray<uint8>& B) { *reinterpret_cast<int32*>(&B[CountAt]) = 2000000; },
			TEXT("library index claims 2000000 entries in")},
	};
	for (const FCase& Case : Cases)
	{
		FLogCapture Log;
		TArray<uint8> Bytes = Good;
		Case.Damage(Bytes);
		FFileHelper::SaveArrayToFile(Bytes, *Manager.GetLibraryIndexFilePath());
		TMap<FString, FZellvaneEntryPtr> Loaded;
		EXPECT_FALSE(Manager.LoadLibraryIndex(LibraryDir, Loaded)) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Loaded.Num(), 0);
		if (Case.LogText)
		{
			EXPECT_TRUE(Log.Contains(Case.LogText)) << TCHAR_TO_UTF8(Case.Name);
		}
	}
}

TEST_F(LibraryScan, IncompleteIndexRule)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	auto MakeList = [this](int32 Count, int32 WithoutFiles) {
		TArray<FZellvaneEntryPtr> List;
		for (int32 I = 0; I < Count; ++I)
		{
			FZellvaneEntryPtr Entry = MakeShared<FZellvaneEntry, ESPMode::ThreadSafe>();
			Entry->Id = Id(100 + I);
			Entry->EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/x"), Entry->Id);
			if (I >= WithoutFiles)
			{
				Entry->Files.AddDefaulted();
			}
			List.Add(Entry);
		}
		return List;
	};
	TMap<FString, FZellvaneEntryPtr> Loaded;
	Manager.SaveLibraryIndex(LibraryDir, MakeList(5, 3));
	FLogCapture Log;
	EXPECT_FALSE(Manager.LoadLibraryIndex(LibraryDir, Loaded));
	EXPECT_TRUE(Log.Contains(TEXT("binary index looks incomplete (3 of 5 entries have no file list) - rebuilding from a full scan")));
	Manager.SaveLibraryIndex(LibraryDir, MakeList(4, 4));
	EXPECT_TRUE(Manager.LoadLibraryIndex(LibraryDir, Loaded));
	EXPECT_EQ(Loaded.Num(), 4);
}

TEST_F(LibraryScan, DeferredSaveCoalescesBursts)
{
	FTestClock::Freeze();
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString IndexPath = Manager.GetLibraryIndexFilePath();
	struct FCase
	{
		double Gap;
		int32 FramesUntilWritten;
	};
	// Scans arm the save; the ticker runs every 1.0 s and writes once the list has been quiet for 0.5 s.
	for (const FCase& Case : {FCase{0.3, 100}, FCase{0.8, 200}})
	{
		FTestFrames::Pump(300, 0.01);
		IFileManager::Get().Delete(*IndexPath, false, true, true);
		AddEntryOnDisk(TEXT("Props"), FString::Printf(TEXT("A%d"), Case.FramesUntilWritten), Id(Case.FramesUntilWritten), TEXT("2026-01-01T00:00:00Z"));
		Manager.RefreshLibrary();
		FTestFrames::Pump((int32)(Case.Gap * 100), 0.01);
		AddEntryOnDisk(TEXT("Props"), FString::Printf(TEXT("B%d"), Case.FramesUntilWritten), Id(Case.FramesUntilWritten + 1), TEXT("2026-01-01T00:00:00Z"));
		Manager.RefreshLibrary();
		int32 Frames = (int32)(Case.Gap * 100);
		while (!FPaths::FileExists(IndexPath) && Frames < 400)
		{
			FTestFrames::Pump(1, 0.01);
			++Frames;
		}
		EXPECT_NEAR(Frames, Case.FramesUntilWritten, 2) << Case.Gap;
	}
}

TEST_F(LibraryScan, DeletingAFolderByHandMarksTheIndexDirty)
{
	AddEntryOnDisk(TEXT("Props"), TEXT("Chair"), Id(1), TEXT("2026-01-01T00:00:00Z"));
	const FString Gone = AddEntryOnDisk(TEXT("Props"), TEXT("Lamp"), Id(2), TEXT("2026-01-01T00:00:00Z"));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	ASSERT_EQ(Manager.GetEntries().Num(), 2);
	IFileManager::Get().DeleteDirectory(*Gone, false, true);
	FLogCapture Log;
	Manager.RefreshLibrary();
	EXPECT_EQ(Manager.GetEntries().Num(), 1);
	EXPECT_TRUE(Log.Contains(TEXT("index dirty (deferred save)")));
}
