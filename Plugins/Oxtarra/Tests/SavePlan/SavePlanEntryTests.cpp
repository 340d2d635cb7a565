/*
 * Checks what building a save plan does to an entry that is already in the library and to a folder
 * left by an earlier export. SetUp puts a chair mesh and its material in the project; a test adds
 * the earlier state on disk, calls BuildPlan and compares the planned entry, its copy jobs and the
 * folders. Planning itself can change the disk: it may move an entry's folder or clear an earlier
 * export before a copy job runs. Where a test keeps the listed entry in Existing, it can tell that
 * object from the planned one in Item.Entry.
 */
#include "SavePlanTestProject.h"

#include "ZellvaneCopyRunner.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"

using namespace UE::StandIn::Testing;

class SavePlanEntries : public FSavePlanProject
{
protected:
	// The base set-up comes first because the packages are written into the project it prepares.
	// The mesh refers to the material, so a plan for the chair has two files. Scan follows once
	// both packages are on disk.
	void SetUp() override
	{
		FSavePlanProject::SetUp();
		ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/M/M_Wood"), FLinearColor::White));
		ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Chair"), {ObjectPath(TEXT("/Game/M/M_Wood"))}));
		Scan();
	}

	// Fixed, so that a test can work out the entry's folder for a category with
	// MakeEntryFolderPath.
	const FString ChairId = TEXT("C0FFEE00000000000000000000000001");
};

// The planned entry is a separate object: it takes over id, folder, category, creation time, tags
// and description from the listed one and gets a new update time.
TEST_F(SavePlanEntries, ResaveUpdatesTheEntryInPlaceAndBacksUpWhatItReplaces)
{
	const FZellvaneEntryPtr Existing = AddLibraryEntry(TEXT("/Game/Props/SM_Chair"), ChairId, TEXT("Props"));
	ASSERT_TRUE(Existing.IsValid());
	const FString OldFolder = Existing->EntryFolder;
	FLogCapture Log;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, QuietOptions(), Plan, Error));
	// Both references point into Plan, so they hold only as long as Plan lives and is not built
	// again.
	const FZellvaneManager::FSavePlanItem& Item = Plan.Items[0];
	const FZellvaneEntry& Entry = *Item.Entry;
	EXPECT_EQ(Entry.Id, ChairId);
	EXPECT_EQ(Entry.EntryFolder, OldFolder);
	EXPECT_EQ(Entry.Category, TEXT("Props")) << "the default category of a plain save keeps the entry where it is";
	EXPECT_EQ(Entry.CreatedUtc, TEXT("2020-01-01T00:00:00Z"));
	EXPECT_NE(Entry.UpdatedUtc, Entry.CreatedUtc);
	EXPECT_EQ(Entry.Tags, TArray<FString>{TEXT("mine")});
	EXPECT_EQ(Entry.Description, TEXT("my notes"));
	EXPECT_TRUE(Log.Contains(TEXT("[extproj] re-import \"SM_Chair\": keep category \"Props\" (incoming \"未分类\" is the program default)")));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("\"SM_Chair\" is already in the library - updating that entry instead of adding a duplicate (%s)"), *OldFolder)));
	EXPECT_EQ(Item.ExistingEntry, Existing) << "the existing entry stays as it was for a cancelled update";
	EXPECT_EQ(Existing->UpdatedUtc, TEXT("2020-01-01T00:00:00Z"));

	// Only the file that exists in the entry is backed up; the added material has nothing to keep.
	ASSERT_EQ(Item.Jobs.Num(), 2);
	// Jobs and Files run in parallel: index 0 is the chair's own package in both, and job 1 is the
	// material.
	const FZellvaneCopyJob& Replacing = Item.Jobs[0];
	EXPECT_EQ(Item.Files[0].FileNameInEntry, TEXT("SM_Chair.uasset"));
	EXPECT_FALSE(Replacing.BackupFile.IsEmpty());
	EXPECT_TRUE(FPaths::IsUnderDirectory(Replacing.BackupFile, Item.BackupFolder));
	// Because the backup lies inside the library, a library scan can come across it; the last
	// check of this test covers that.
	EXPECT_TRUE(FPaths::IsUnderDirectory(Item.BackupFolder, LibraryDir));
	EXPECT_TRUE(Item.Jobs[1].BackupFile.IsEmpty());

	// What finalisation relies on: after the copy the replaced bytes are at the backup path.
	const FZellvaneCopyResult Result = FZellvaneCopyRunner::RunSync(Plan.Jobs);
	EXPECT_EQ(Result.CopiedCount, 2);
	// Two copies but one backup, since the material's job has an empty BackupFile.
	EXPECT_EQ(Result.BackedUpCount, 1);
	// The old text at the backup path and different content at the destination show that the
	// backup was taken before the file was overwritten.
	EXPECT_EQ(ReadText(Replacing.BackupFile), TEXT("old bytes"));
	EXPECT_NE(ReadText(Replacing.DestFile), TEXT("old bytes"));
	FZellvaneManager::Get().RefreshLibrary();
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1) << "the backup folder is not scanned as an entry";
}

TEST_F(SavePlanEntries, PreviewCountsTheRealTargetsOfAnUpdate)
{
	AddLibraryEntry(TEXT("/Game/Props/SM_Chair"), ChairId, TEXT("Props"));
	// The answer must be queued before BuildPlan, because the preview asks its question inside
	// that call.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	FZellvaneSaveOptions Options = QuietOptions();
	Options.bSkipSavePreview = false;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, Options, Plan, Error));
	const TArray<FRecordedMessageDialog> Questions = FMessageDialogTestHooks::GetQuestions();
	ASSERT_EQ(Questions.Num(), 1);
	const FString Text = Questions[0].Message.ToString();
	// The chair is already listed, which gives 0 new entries and 1 updated; the mesh and its
	// material make 2 files to copy. The mesh is the one file that exists in the entry, hence 1
	// overwritten below.
	EXPECT_TRUE(Text.Contains(TEXT("  新条目：0\n  更新的条目：1\n  要复制的文件：2"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Text);
	// The closing line break pins the number, as a count of 10 would otherwise match too.
	EXPECT_TRUE(Text.Contains(TEXT("  会被覆盖的文件：1\n"), ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Text);
}

// The folder moves inside BuildPlan, not during the copy. The listed entry has to take the new
// path at once because its files are already there, so until the save finishes its folder and its
// category belong to different categories.
TEST_F(SavePlanEntries, ExplicitCategoryMovesTheFolderAtPlanning)
{
	const FZellvaneEntryPtr Existing = AddLibraryEntry(TEXT("/Game/Props/SM_Chair"), ChairId, TEXT("Props"));
	const FString OldFolder = Existing->EntryFolder;
	FLogCapture Log;
	FZellvaneSaveOptions Options = QuietOptions();
	Options.Category = TEXT("未分类");
	// Makes the default category a deliberate choice. Without the flag the same name leaves the
	// entry in Props, as in the first test.
	Options.bExplicitCategory = true;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, Options, Plan, Error));
	const FZellvaneManager::FSavePlanItem& Item = Plan.Items[0];
	const FString NewFolder = FZellvaneManager::Get().MakeEntryFolderPath(TEXT("未分类"), TEXT("SM_Chair"), ChairId);
	EXPECT_EQ(Item.Entry->Category, TEXT("未分类"));
	EXPECT_EQ(Item.Entry->EntryFolder, NewFolder);
	EXPECT_FALSE(FPaths::DirectoryExists(OldFolder));
	EXPECT_EQ(ReadText(FPaths::Combine(NewFolder, TEXT("SM_Chair.uasset"))), TEXT("old bytes")) << "the move loses nothing";
	EXPECT_EQ(Item.ExistingEntry, Existing);
	EXPECT_EQ(Existing->EntryFolder, NewFolder) << "the listed entry follows its moved files";
	EXPECT_EQ(Existing->Category, TEXT("Props")) << "the rest of the listed entry waits for the save to finish";
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[extproj] category changed -> entry folder moved: \"%s\" -> \"%s\""), *OldFolder, *NewFolder)));
	EXPECT_FALSE(Item.Jobs[0].BackupFile.IsEmpty()) << "the moved entry's file is replaced and so backed up";
}

// A plan stopped after the items were built leaves the move made while planning in place; the library must
// still find the entry's files where they now are.
TEST_F(SavePlanEntries, PlanCancelledAfterAMoveListsTheEntryAtItsNewFolder)
{
	const FZellvaneEntryPtr Existing = AddLibraryEntry(TEXT("/Game/Props/SM_Chair"), ChairId, TEXT("Props"));
	// The preview comes after the items are built, so by the time this No is given the folder has
	// already moved.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::No);
	FZellvaneSaveOptions Options = QuietOptions();
	// Not the default category, so it moves the entry without bExplicitCategory.
	Options.Category = TEXT("Rocks");
	Options.bSkipSavePreview = false;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	EXPECT_FALSE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, Options, Plan, Error));
	EXPECT_EQ(Error.ToString(), TEXT("在预览里取消了 —— 没有写入任何东西。"));
	const FString NewFolder = FZellvaneManager::Get().MakeEntryFolderPath(TEXT("Rocks"), TEXT("SM_Chair"), ChairId);
	EXPECT_EQ(FZellvaneManager::Get().GetEntryFolder(*Existing), NewFolder);
	EXPECT_EQ(ReadText(FPaths::Combine(NewFolder, TEXT("SM_Chair.uasset"))), TEXT("old bytes"));
	EXPECT_EQ(Existing->Category, TEXT("Props"));
}

TEST_F(SavePlanEntries, FailedMoveKeepsTheOldFolderAndCategory)
{
	const FZellvaneEntryPtr Existing = AddLibraryEntry(TEXT("/Game/Props/SM_Chair"), ChairId, TEXT("Props"));
	const FString OldFolder = Existing->EntryFolder;
	FLogCapture Log;
	FZellvaneSaveOptions Options = QuietOptions();
	Options.Category = TEXT("Rocks");
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	{
		// Faults lives in this block so that BuildPlan meets the failing moves and the object is
		// gone before the checks read the disk.
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::Move);
		// A failed move does not fail the plan; the save goes on as an update in the old folder.
		ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, Options, Plan, Error));
	}
	const FString NewFolder = FZellvaneManager::Get().MakeEntryFolderPath(TEXT("Rocks"), TEXT("SM_Chair"), ChairId);
	// Category and folder stay a pair: as the files are still in the old folder, the planned entry
	// keeps Props too.
	EXPECT_EQ(Plan.Items[0].Entry->Category, TEXT("Props"));
	EXPECT_EQ(Plan.Items[0].Entry->EntryFolder, OldFolder);
	EXPECT_EQ(Existing->EntryFolder, OldFolder);
	EXPECT_EQ(ReadText(FPaths::Combine(OldFolder, TEXT("SM_Chair.uasset"))), TEXT("old bytes"));
	EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("[extproj] category changed but the folder could not be moved - keeping the old category: \"%s\" -> \"%s\""),
		*OldFolder, *NewFolder)));
}

// With no folder on disk there is nothing to move, so the new category is accepted and the path
// stays. EntryFolder then differs from what MakeEntryFolderPath gives for Rocks, so read the field
// and do not work the path out from the category.
TEST_F(SavePlanEntries, EntryWhoseFolderWasDeletedIsUpdatedAtItsOldPath)
{
	const FZellvaneEntryPtr Existing = AddLibraryEntry(TEXT("/Game/Props/SM_Chair"), ChairId, TEXT("Props"));
	const FString OldFolder = Existing->EntryFolder;
	// The library is not refreshed after this, so the entry is still listed and the save counts as
	// an update.
	IFileManager::Get().DeleteDirectory(*OldFolder, false, true);
	FZellvaneSaveOptions Options = QuietOptions();
	Options.Category = TEXT("Rocks");
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, Options, Plan, Error));
	const FZellvaneManager::FSavePlanItem& Item = Plan.Items[0];
	EXPECT_EQ(Item.Entry->Category, TEXT("Rocks"));
	EXPECT_EQ(Item.Entry->EntryFolder, OldFolder);
	EXPECT_FALSE(FPaths::DirectoryExists(FZellvaneManager::Get().MakeEntryFolderPath(TEXT("Rocks"), TEXT("SM_Chair"), ChairId)));
	EXPECT_TRUE(Item.BackupFolder.IsEmpty()) << "nothing is replaced";
	EXPECT_TRUE(Item.ExistingEntry.IsValid());
}

TEST_F(SavePlanEntries, ExportReplacesItsEarlierBundleFolderOnly)
{
	const FString ExportRoot = FPaths::Combine(RootDir, TEXT("Exports"));
	const FString Earlier = FPaths::Combine(ExportRoot, TEXT("SM_Chair"));
	// The earlier export is known by the name in this file. Key and value are in lower case and
	// the text is spread over lines, so the match has to ignore letter case and layout.
	WriteText(FPaths::Combine(Earlier, TEXT("zellvane.json")), TEXT("{\r\n\t\"FormatVersion\": 1,\r\n\t\"displayname\": \"sm_chair\"\r\n}"));
	WriteText(FPaths::Combine(Earlier, TEXT("stale.uasset")), TEXT("stale"));
	FZellvaneSaveOptions Options = QuietOptions();
	Options.OverrideRootFolder = ExportRoot;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, Options, Plan, Error));
	EXPECT_EQ(Plan.Items[0].Entry->EntryFolder, Earlier);
	// The old folder is cleared while planning; no job has run yet.
	EXPECT_FALSE(FPaths::FileExists(FPaths::Combine(Earlier, TEXT("stale.uasset")))) << "the earlier export of the same asset is replaced";
	// An export has no library entry behind it, so it is not an update and the replaced files get
	// no backup.
	EXPECT_FALSE(Plan.Items[0].IsUpdate());
	EXPECT_TRUE(Plan.Items[0].Jobs[0].BackupFile.IsEmpty());

	// A folder of that name that is not an export of this asset is left alone.
	WriteText(FPaths::Combine(Earlier, TEXT("zellvane.json")), TEXT("{\"FormatVersion\": 1, \"DisplayName\": \"SM_Other\"}"));
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair"))}, Options, Plan, Error));
	const FZellvaneEntry& Entry = *Plan.Items[0].Entry;
	// The plain name is taken by another asset's export, so the first 8 characters of the new id
	// are added: an id that begins with 1234ABCD would give SM_Chair_1234ABCD.
	EXPECT_EQ(Entry.EntryFolder, FPaths::Combine(ExportRoot, TEXT("SM_Chair_") + Entry.Id.Left(8)));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Earlier, TEXT("zellvane.json"))));
	EXPECT_TRUE(FZellvaneManager::Get().GetEntries().IsEmpty());
}

// Both assets are called SM_Chair and the earlier export matches that name, so matching by name
// alone would give them one folder and their files would overwrite each other. The asset planned
// first gets the folder, the second the id suffix.
TEST_F(SavePlanEntries, ExportOfTwoAssetsOfOneNameGivesEachAFolder)
{
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Other/SM_Chair"), {}));
	Scan();
	const FString ExportRoot = FPaths::Combine(RootDir, TEXT("Exports"));
	const FString Earlier = FPaths::Combine(ExportRoot, TEXT("SM_Chair"));
	WriteText(FPaths::Combine(Earlier, TEXT("zellvane.json")), TEXT("{\"FormatVersion\": 1, \"DisplayName\": \"SM_Chair\"}"));
	FZellvaneSaveOptions Options = QuietOptions();
	Options.OverrideRootFolder = ExportRoot;
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Chair")), Asset(TEXT("/Game/Other/SM_Chair"))}, Options, Plan, Error));
	ASSERT_EQ(Plan.Items.Num(), 2);
	EXPECT_EQ(Plan.Items[0].Entry->EntryFolder, Earlier) << "the earlier export is replaced by the first";
	const FZellvaneEntry& Second = *Plan.Items[1].Entry;
	EXPECT_EQ(Second.EntryFolder, FPaths::Combine(ExportRoot, TEXT("SM_Chair_") + Second.Id.Left(8)));
	TSet<FString> Targets;
	for (const FZellvaneCopyJob& Job : Plan.Jobs)
	{
		bool bAlreadyTargeted = false;
		// Add sets the flag when the path is already in the set. FString keys compare without
		// letter case, so two paths that differ only in case count as one target.
		Targets.Add(Job.DestFile, &bAlreadyTargeted);
		EXPECT_FALSE(bAlreadyTargeted) << "two jobs write " << TCHAR_TO_UTF8(*Job.DestFile);
	}
}

TEST_F(SavePlanEntries, ExportNeverCopiesFilesFromInsideItsOwnFolder)
{
	ASSERT_TRUE(MakeMaterialPackage(TEXT("/Game/Exports/Old/M_Inside"), FLinearColor::Blue));
	ASSERT_TRUE(MakeStaticMeshPackage(TEXT("/Game/Props/SM_Stool"), {ObjectPath(TEXT("/Game/Exports/Old/M_Inside")), ObjectPath(TEXT("/Game/M/M_Wood"))}));
	Scan();
	FZellvaneSaveOptions Options = QuietOptions();
	// This directory is where the /Game/Exports packages lie on disk, so M_Inside is both a
	// dependency of the stool and a file inside the export target.
	Options.OverrideRootFolder = FPaths::Combine(ProjectDir, TEXT("Content/Exports"));
	FZellvaneManager::FSavePlan Plan;
	FText Error;
	ASSERT_TRUE(BuildPlan({Asset(TEXT("/Game/Props/SM_Stool"))}, Options, Plan, Error));
	// M_Wood is a dependency from outside the export folder and stays, so the rule drops single
	// packages and not the whole walk.
	EXPECT_EQ(PackagesOf(Plan.Items[0]), (TArray<FString>{TEXT("/Game/M/M_Wood"), TEXT("/Game/Props/SM_Stool")}));
	EXPECT_TRUE(FZellvaneManagerTestAccess::MissingPackages().IsEmpty()) << "left out silently";
}
