/*
 * Checks how library entries get the pictures that other projects' thumbnail maps hold for them:
 * which map an entry may use, when a file is rewritten and what happens when a write fails. A test
 * writes maps and PNGs first, then the entry records, which AddEntries has the manager rescan, and
 * after that looks pictures up or runs the repair. Results are read back from disk and from the
 * manager, because a picture file and the record pointing to it can change separately. The last
 * test covers the limit on tracked pictures.
 */
#include "ExternalProjectFixture.h"

#include "ExternalProjectBrowser.h"
#include "ExternalProjectRuns.h"
#include "Thumbnails/ThumbnailTestPictures.h"
#include "ZellvaneSubsystem.h"
#include "ZellvaneThumbnailCache.h"

#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"

#include <filesystem>

namespace
{
	// Library entries from other projects, and the thumbnail maps those projects left in this project's cache.
	class FThumbnailRepair : public FExternalProjectFixture
	{
	protected:
		// All pixels share one grey, which is what the repair takes for a blank thumbnail.
		static TArray<uint8> SolidPng(uint8 Grey)
		{
			return ThumbnailTestPictures::EncodePng(ThumbnailTestPictures::Fill(16, 16, [Grey](int32, int32) { return FColor(Grey, Grey, Grey, 255); }), 16, 16);
		}

		static TArray<uint8> RampPng(int32 Shift)
		{
			// Red is X * 16 + Shift and wraps past 255: with Shift 100 the last column is 240 +
			// 100 = 340, stored as 84. Different shifts give different pictures, and the ramps
			// keep the repair from taking one for blank.
			return ThumbnailTestPictures::EncodePng(
				ThumbnailTestPictures::Fill(16, 16, [Shift](int32 X, int32 Y) { return FColor((uint8)(X * 16 + Shift), (uint8)(Y * 16), (uint8)(255 - X * 16), 255); }), 16,
				16);
		}

		static void WriteBytes(const FString& Path, const TArray<uint8>& Bytes)
		{
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
			ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *Path));
		}

		// A thumbnail map of the project (named as the cache names it) mapping each package to a PNG of its own.
		void WriteMap(const FString& ProjectPath, const TArray<TPair<FString, TArray<uint8>>>& Pictures)
		{
			FString Text;
			int32 Number = 0;
			for (const TPair<FString, TArray<uint8>>& Picture : Pictures)
			{
				// PNGs are named by position, so the first package of a map gets 0.png; the
				// fallback test deletes its picture by that name.
				const FString Png = FPaths::Combine(OxtarraExternalProjectUI::GetThumbnailDir(ProjectPath), FString::Printf(TEXT("%d.png"), Number++));
				WriteBytes(Png, Picture.Value);
				Text += Picture.Key + TEXT("\t") + Png + TEXT("\r\n");
			}
			Text += FString::Printf(TEXT("DONE\t%d\r\n"), Pictures.Num());
			WriteText(OxtarraExternalProjectUI::GetThumbnailMapPath(ProjectPath), Text);
		}

		FString ThumbPath(int32 Number) const { return FPaths::Combine(LibraryDir, TEXT("Thumbnails"), MakeId(Number) + TEXT(".png")); }

		static FString MakeId(int32 Number) { return FString::Printf(TEXT("%08X000000000000000000000000"), Number); }

		FZellvaneEntry MakeEntry(int32 Number, const FString& Source, const FString& Package) const
		{
			FZellvaneEntry Entry;
			Entry.Id = MakeId(Number);
			Entry.DisplayName = FString::Printf(TEXT("Entry%d"), Number);
			Entry.Category = TEXT("Props");
			Entry.PrimaryPackage = Package;
			Entry.SourceProjectName = Source;
			// The folder path is built from category, display name and id, so those are set first.
			// ThumbnailFile stays empty, which lets a test see whether the repair filled it.
			Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
			return Entry;
		}

		// Writes the records and rescans, so the manager holds them as a library scan reads them.
		static void AddEntries(const TArray<FZellvaneEntry>& Entries)
		{
			for (const FZellvaneEntry& Entry : Entries)
			{
				FString Error;
				FDateTime Time;
				int64 Size = 0;
				ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
			}
			FZellvaneManager::Get().RefreshLibrary();
		}

		static FZellvaneEntryPtr Find(int32 Number) { return FZellvaneManager::Get().FindEntryById(MakeId(Number)); }

		// The result of Find is dereferenced unchecked, so the entry must have been added before.
		// An empty array with bOutFound false means that no picture is offered.
		static TArray<uint8> Lookup(int32 Number, bool* bOutFound = nullptr)
		{
			TArray<uint8> Png;
			const bool bFound = OxtarraExternalProjectUI::TryGetAuthoritativeThumbnailPng(*Find(Number), Png);
			if (bOutFound)
			{
				*bOutFound = bFound;
			}
			return Png;
		}

		// No such project is created; its path is enough to name its map and picture folder.
		FString RivalProject() const { return FPaths::Combine(RootDir, TEXT("Rival"), TEXT("Rival.uproject")); }
		FString OwnProject() const { return FPaths::GetProjectFilePath(); }
	};
}

TEST_F(FThumbnailRepair, WithoutForceOnlyMissingAndBlankThumbnailsAreWrittenWithForceAllButIdentical)
{
	const TArray<uint8> Picture = RampPng(0);
	WriteMap(OtherProject, {{TEXT("/Game/Props/SM_Table"), Picture}});
	struct FCase
	{
		const TCHAR* Name;
		TArray<uint8> Existing;
		bool bMissing;
		bool bWrittenWithoutForce;
	};
	const TArray<uint8> Good = RampPng(7);
	// A file that exists but is empty or cannot be decoded is not taken for blank, so without
	// force it stays. Of the five cases, missing and blank are written, which gives the count of 2
	// below.
	const FCase Cases[] = {
		{TEXT("missing"), {}, true, true},
		{TEXT("good"), Good, false, false},
		{TEXT("blank"), SolidPng(128), false, true},
		{TEXT("empty"), {}, false, false},
		{TEXT("undecodable"), {'n', 'o', 't', ' ', 'p', 'n', 'g'}, false, false},
	};
	TArray<FZellvaneEntry> Entries;
	for (int32 Index = 0; Index < UE_ARRAY_COUNT(Cases); ++Index)
	{
		Entries.Add(MakeEntry(Index, TEXT("OtherGame"), TEXT("/Game/Props/SM_Table")));
		if (!Cases[Index].bMissing)
		{
			WriteBytes(ThumbPath(Index), Cases[Index].Existing);
		}
	}
	AddEntries(Entries);

	FLogCapture Log;
	EXPECT_EQ(OxtarraExternalProjectUI::RepairLibraryThumbnailsFromIndexes(false), 2);
	EXPECT_TRUE(Log.Contains(TEXT("[repairthumb] 映射共 1 个工程、1 个包")));
	EXPECT_TRUE(Log.Contains(TEXT("[repairthumb] 用屏里那张图修正了 2 个条目的缩略图（其中 0 个用资产内嵌图 ✓）")));
	for (int32 Index = 0; Index < UE_ARRAY_COUNT(Cases); ++Index)
	{
		const FCase& Case = Cases[Index];
		EXPECT_EQ(ReadBytes(ThumbPath(Index)) == Picture, Case.bWrittenWithoutForce) << TCHAR_TO_UTF8(Case.Name);
		// An entry whose file was left alone keeps an empty ThumbnailFile, even where a PNG exists
		// at its path. The repaired ones hold a path relative to the library folder.
		const FString Expected = Case.bWrittenWithoutForce ? TEXT("Thumbnails/") + MakeId(Index) + TEXT(".png") : FString();
		EXPECT_EQ(Find(Index)->ThumbnailFile, Expected) << TCHAR_TO_UTF8(Case.Name);
	}
	// The record on disk says so too.
	FZellvaneManager::Get().RefreshLibrary();
	EXPECT_EQ(Find(0)->ThumbnailFile, TEXT("Thumbnails/") + MakeId(0) + TEXT(".png"));

	// Force rewrites good, empty and undecodable; missing and blank already hold the mapped
	// picture from the first run, so 5 - 2 = 3.
	EXPECT_EQ(OxtarraExternalProjectUI::RepairLibraryThumbnailsFromIndexes(true), 3) << "identical pictures are not written again";
	for (int32 Index = 0; Index < UE_ARRAY_COUNT(Cases); ++Index)
	{
		EXPECT_EQ(ReadBytes(ThumbPath(Index)), Picture) << TCHAR_TO_UTF8(Cases[Index].Name);
	}
	EXPECT_EQ(OxtarraExternalProjectUI::RepairLibraryThumbnailsFromDrawerIndex(), 0);
}

TEST_F(FThumbnailRepair, ProjectsNeverLendEachOtherPicturesAndTheRunningProjectGetsNone)
{
	const TArray<uint8> Other = RampPng(0), Rival = RampPng(50), Own = RampPng(100);
	WriteMap(OtherProject, {{TEXT("/Game/Props/SM_Table"), Other}, {TEXT("/Game/Props/SM_Only"), Other}});
	WriteMap(RivalProject(), {{TEXT("/Game/Props/SM_Table"), Rival}});
	WriteMap(OwnProject(), {{TEXT("/Game/Props/SM_Own"), Own}});
	// Entries 1 and 2 name the same package but different projects; 3 and 4 have no source, so the
	// package itself has to point to a single project; 5 belongs to the running project and 6 to
	// one without a map.
	AddEntries({MakeEntry(1, TEXT("OtherGame"), TEXT("/Game/Props/SM_Table")), MakeEntry(2, TEXT("rival"), TEXT("/Game/Props/SM_Table")),
		MakeEntry(3, TEXT(""), TEXT("/Game/Props/SM_Table")), MakeEntry(4, TEXT(""), TEXT("/Game/Props/SM_Only")),
		MakeEntry(5, TEXT("testproject"), TEXT("/Game/Props/SM_Own")), MakeEntry(6, TEXT("Unknown"), TEXT("/Game/Props/SM_Only"))});

	bool bFound = false;
	EXPECT_EQ(Lookup(1), Other);
	EXPECT_EQ(Lookup(2), Rival) << "the project name matches ignoring case";
	EXPECT_TRUE(Lookup(3, &bFound).IsEmpty() && !bFound) << "two projects name the package: neither picture is taken";
	EXPECT_EQ(Lookup(4), Other) << "only one project names the package";
	EXPECT_TRUE(Lookup(5, &bFound).IsEmpty() && !bFound) << "entries of the running project are never served";
	EXPECT_TRUE(Lookup(6, &bFound).IsEmpty() && !bFound) << "a named project without maps lends nothing";

	// The repair follows the same rule as the lookup: 1, 2 and 4 had a picture, so three files are
	// written and 3, 5 and 6 get none.
	EXPECT_EQ(OxtarraExternalProjectUI::RepairLibraryThumbnailsFromIndexes(false), 3);
	EXPECT_EQ(ReadBytes(ThumbPath(1)), Other);
	EXPECT_EQ(ReadBytes(ThumbPath(2)), Rival);
	EXPECT_EQ(ReadBytes(ThumbPath(4)), Other);
	for (const int32 Number : {3, 5, 6})
	{
		EXPECT_FALSE(FPaths::FileExists(ThumbPath(Number))) << Number;
	}
}

// A PNG deleted after the maps were read is not served: the entry's own package picture is, as far as there is one.
TEST_F(FThumbnailRepair, ADeletedMapPictureFallsBackToTheEmbeddedOne)
{
	const TArray<uint8> Mapped = RampPng(0);
	WriteMap(OtherProject, {{TEXT("/Game/Props/SM_Table"), Mapped}});
	FZellvaneEntry Entry = MakeEntry(1, TEXT("OtherGame"), TEXT("/Game/Props/SM_Table"));
	UE::StandIn::Testing::FStaticMeshPackageDesc Desc;
	Desc.PackageName = Entry.PrimaryPackage;
	Desc.LODs.Add(UE::StandIn::Testing::MakeGridLOD(40, 40));
	Desc.ThumbnailPNG = RampPng(90);
	FString Error;
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Desc, FPaths::Combine(Entry.EntryFolder, TEXT("SM_Table.uasset")), Error)) << TCHAR_TO_UTF8(*Error);
	FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
	Record.PackageName = Entry.PrimaryPackage;
	Record.RelativePath = TEXT("Game/Props/SM_Table.uasset");
	Record.FileNameInEntry = TEXT("SM_Table.uasset");
	AddEntries({Entry});

	EXPECT_EQ(Lookup(1), Mapped);
	ASSERT_TRUE(IFileManager::Get().Delete(*FPaths::Combine(OxtarraExternalProjectUI::GetThumbnailDir(OtherProject), TEXT("0.png"))));
	TArray<uint8> Embedded;
	// The embedded lookup may succeed or fail here; either way the ordinary lookup has to agree
	// with it, in result and bytes, and must not return the deleted picture that the map still
	// names.
	const bool bEmbedded = OxtarraExternalProjectUI::TryGetEntryEmbeddedThumbnailPng(*Find(1), Embedded);
	bool bFound = false;
	const TArray<uint8> After = Lookup(1, &bFound);
	EXPECT_EQ(bFound, bEmbedded);
	EXPECT_EQ(After, Embedded);
	EXPECT_NE(After, Mapped);
}

TEST_F(FThumbnailRepair, AWriteOrRecordSaveThatFailsIsNotCountedAndTheRecordKeepsItsPicture)
{
	WriteMap(OtherProject, {{TEXT("/Game/Props/SM_Table"), RampPng(0)}});
	FZellvaneEntry Entry = MakeEntry(1, TEXT("OtherGame"), TEXT("/Game/Props/SM_Table"));
	Entry.ThumbnailFile = TEXT("Thumbnails/old.png");
	AddEntries({Entry});
	{
		FFaultInjectingPlatformFile Faults;
		// Failing both moves and opens for writing blocks a direct write as well as one through a
		// temporary file. The inner block limits the faults to this one repair.
		Faults.FailAll(EFileFault::Move);
		Faults.FailAll(EFileFault::OpenWrite);
		EXPECT_EQ(OxtarraExternalProjectUI::RepairLibraryThumbnailsFromIndexes(false), 0);
	}
	EXPECT_EQ(Find(1)->ThumbnailFile, FString(TEXT("Thumbnails/old.png")));
	EXPECT_FALSE(FPaths::FileExists(ThumbPath(1)));

	// The record changed on disk since it was read: the picture is written but the record is not repointed.
	const FString Json = FPaths::Combine(Find(1)->EntryFolder, TEXT("entry.json"));
	// Two line ends leave the JSON valid but make the file longer than it was when the manager
	// read it.
	WriteText(Json, ReadText(Json) + TEXT("\n\n"));
	EXPECT_EQ(OxtarraExternalProjectUI::RepairLibraryThumbnailsFromIndexes(false), 0);
	EXPECT_TRUE(FPaths::FileExists(ThumbPath(1)));
	EXPECT_EQ(Find(1)->ThumbnailFile, FString(TEXT("Thumbnails/old.png")));
}

TEST_F(FThumbnailRepair, AHardLinkedTwinKeepsItsBytes)
{
	const TArray<uint8> Blank = SolidPng(40);
	WriteMap(OtherProject, {{TEXT("/Game/Props/SM_Table"), RampPng(0)}});
	// Entry 2 has no mapped package, so it is not repaired itself and a change to its file could
	// come only through the link.
	AddEntries({MakeEntry(1, TEXT("OtherGame"), TEXT("/Game/Props/SM_Table")), MakeEntry(2, TEXT("OtherGame"), TEXT("/Game/Props/SM_Unmapped"))});
	WriteBytes(ThumbPath(2), Blank);
	// create_hard_link takes the existing file first, so ThumbPath(1) becomes a second name for
	// the file at ThumbPath(2). Writing into it in place would change both; the repair has to put
	// a new file under the one name.
	std::filesystem::create_hard_link(TCHAR_TO_UTF8(*ThumbPath(2)), TCHAR_TO_UTF8(*ThumbPath(1)));

	EXPECT_EQ(OxtarraExternalProjectUI::RepairLibraryThumbnailsFromIndexes(false), 1);
	EXPECT_EQ(ReadBytes(ThumbPath(1)), RampPng(0));
	EXPECT_EQ(ReadBytes(ThumbPath(2)), Blank);
}

TEST_F(FThumbnailRepair, TheTwoHundredAndFirstTrackedPictureEvictsTheFirst)
{
	FExternalProjectThumbnailIndex& Index = FExternalProjectThumbnailIndex::Get();
	const auto PathOf = [this](int32 Number) { return FPaths::Combine(RootDir, FString::Printf(TEXT("png/%d.png"), Number)); };
	WriteBytes(PathOf(0), RampPng(0));
	FZellvaneThumbnailCache::Get().GetBrushForAbsoluteFile(PathOf(0));
	// The load may still be under way or already done. In both cases the cache knows the file, so
	// its absence at the end is due to the eviction.
	ASSERT_TRUE(FZellvaneThumbnailCache::Get().IsPending(PathOf(0)) || FZellvaneThumbnailCache::Get().FindRecord(PathOf(0)));
	for (int32 Number = 0; Number < 200; ++Number)
	{
		Index.TrackLoadedThumbnail(PathOf(Number));
	}
	// The order is by first tracking, not by last use: tracking 0 again leaves it at the front, so
	// it is still the first to go when 200 arrives.
	Index.TrackLoadedThumbnail(PathOf(0));
	EXPECT_TRUE(Index.TrackedFiles.Contains(PathOf(0))) << "tracked again: nothing moves";
	EXPECT_EQ(Index.TrackedOrder[0], PathOf(0));

	Index.TrackLoadedThumbnail(PathOf(200));
	EXPECT_EQ(Index.TrackedOrder.Num(), 200);
	EXPECT_FALSE(Index.TrackedFiles.Contains(PathOf(0)));
	EXPECT_EQ(Index.TrackedOrder[0], PathOf(1));
	// Eviction reaches beyond the index: the cache must drop picture 0 too, whether it was pending
	// or loaded.
	EXPECT_FALSE(FZellvaneThumbnailCache::Get().IsPending(PathOf(0)));
	EXPECT_EQ(FZellvaneThumbnailCache::Get().FindRecord(PathOf(0)), nullptr);
}
