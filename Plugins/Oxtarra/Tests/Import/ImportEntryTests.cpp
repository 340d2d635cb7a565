/*
 * Imports an entry into a scratch project and checks the result from three sides: the files under
 * Content, the returned assets and the notes left for the user. The fixture writes one mesh
 * package into the library and records it, and Import() runs the whole import under a chosen
 * conflict policy. The cancel test instead calls the plan, copy and finish steps one by one, so
 * that it can stop between them. Dialog answers and the unattended state are set through global
 * test hooks, so they must be set before the import they are meant for and cleared afterwards.
 */
#include "ImportTestProject.h"

#include "AssetRegistry/AssetData.h"
#include "Misc/MessageDialog.h"
#include "Testing/AppOverrides.h"
#include "Testing/LogCapture.h"
#include "Testing/MessageDialogHooks.h"
#include "Testing/StandInTestAssetFactory.h"

namespace
{
	// Relative starts with "Game/", as in the file records, whereas ContentFile takes the path
	// below Content: "Game/Props/Chair.uasset" here is "Props/Chair.uasset" there.
	FString LibraryFile(const FZellvaneEntry& Entry, const FString& Relative) { return FPaths::Combine(Entry.EntryFolder, Relative); }
}

// A real stand-in mesh package in the library, recorded as the entry's one file.
class FImportEntryTest : public FImportProject
{
protected:
	void SetUp() override
	{
		FImportProject::SetUp();
		// Questions and answers are kept outside the fixture; without the reset, those of an
		// earlier test would count in this one.
		FMessageDialogTestHooks::Reset();
		const FString File = LibraryFile(Entry, TEXT("Game/Props/Chair.uasset"));
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(File), true);
		ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/Chair"), {}, File));
		FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
		Record.PackageName = TEXT("/Game/Props/Chair");
		Record.RelativePath = TEXT("Game/Props/Chair.uasset");
		Record.FileNameInEntry = Record.RelativePath;
		// Read from the file just made, so the record matches it; the overwrite test relies on
		// this size to recognise the library's file in the project.
		Record.SizeBytes = IFileManager::Get().FileSize(*File);
	}

	// Interactive by default, so the newer-engine question can come up; a test that must not be
	// asked passes false.
	bool Import(EZellvaneImportConflictPolicy Policy, TArray<FAssetData>& OutAssets, bool bInteractive = true)
	{
		FZellvaneImportOptions ImportOptions = Options(Policy);
		ImportOptions.bInteractive = bInteractive;
		return FZellvaneManager::Get().ImportEntry(Entry, ImportOptions, OutAssets);
	}
};

TEST_F(FImportEntryTest, CopiesThePackageAndReturnsItsAssetsThenKeepsItUnderSkip)
{
	TArray<FAssetData> Assets;
	ASSERT_TRUE(Import(EZellvaneImportConflictPolicy::Skip, Assets));
	EXPECT_TRUE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset"))));
	ASSERT_EQ(Assets.Num(), 1);
	EXPECT_EQ(Assets[0].PackageName, FName(TEXT("/Game/Props/Chair")));
	EXPECT_TRUE(Notes().IsEmpty());

	ASSERT_TRUE(Import(EZellvaneImportConflictPolicy::Skip, Assets));
	// The same array is passed twice, so a count of 1 also shows that the chair is not listed a
	// second time.
	EXPECT_EQ(Assets.Num(), 1);
	ASSERT_EQ(Notes().Num(), 1);
	EXPECT_EQ(Notes()[0], TEXT("1 asset(s) were skipped because they already exist (safe default). To overwrite, set ImportConflictPolicy to OverwriteWithBackup in settings.json"));
}

// The library's chair has a companion file; the project holds the user's own chair saved as one file. Under Skip
// that package is the user's and whole: kept as it is, given nothing, and the import succeeds with its assets.
TEST_F(FImportEntryTest, SkipKeepsAUsersOneFilePackageWholeAndSucceeds)
{
	// This reference points into Entry.Files, so no further record may be added while it is in
	// use.
	FZellvaneFileRecord& Companion = Entry.Files.AddDefaulted_GetRef();
	Companion.PackageName = TEXT("/Game/Props/Chair");
	Companion.RelativePath = TEXT("Game/Props/Chair.uexp");
	Companion.FileNameInEntry = Companion.RelativePath;
	WriteText(LibraryFile(Entry, Companion.RelativePath), TEXT("the library's exports"));
	Companion.SizeBytes = IFileManager::Get().FileSize(*LibraryFile(Entry, Companion.RelativePath));
	const FString UsersChair = ContentFile(TEXT("Props/Chair.uasset"));
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(UsersChair), true);
	// Given a material that the library's chair lacks, so the byte comparison below can tell the
	// two packages apart.
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/Chair"), {TEXT("/Game/M/M_Own.M_Own")}, UsersChair));
	TArray<uint8> Before;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Before, *UsersChair));

	FLogCapture Log;
	TArray<FAssetData> Assets;
	EXPECT_TRUE(Import(EZellvaneImportConflictPolicy::Skip, Assets));
	EXPECT_EQ(Assets.Num(), 1);
	TArray<uint8> After;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(After, *UsersChair));
	EXPECT_EQ(After, Before);
	EXPECT_FALSE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uexp")))) << "a kept package gets no companion";
	EXPECT_TRUE(Log.Contains(TEXT("/Game/Props/Chair already exists in this project - kept as is (safe default, nothing was overwritten)")));
	// The count is by package, not by file: the entry records two files, and the note still says
	// 1. Comparing the whole array also rules out any further note.
	EXPECT_EQ(Notes(), TArray<FString>{TEXT("1 asset(s) were skipped because they already exist (safe default). To overwrite, set ImportConflictPolicy to OverwriteWithBackup in settings.json")});
}

TEST_F(FImportEntryTest, OverwriteKeepsTheOldFileInTheBackupFolder)
{
	// Plain text instead of a package, so the old content is easy to recognise in the backup and
	// differs in size from the library's file.
	WriteText(ContentFile(TEXT("Props/Chair.uasset")), TEXT("the project's own chair"));
	TArray<FAssetData> Assets;
	ASSERT_TRUE(Import(EZellvaneImportConflictPolicy::OverwriteWithBackup, Assets));
	EXPECT_EQ(IFileManager::Get().FileSize(*ContentFile(TEXT("Props/Chair.uasset"))), Entry.Files[0].SizeBytes);
	ASSERT_FALSE(Notes().IsEmpty());
	const FString Prefix = TEXT("Backed up 1 existing file(s) before overwriting to: ");
	ASSERT_TRUE(Notes()[0].StartsWith(Prefix)) << TCHAR_TO_UTF8(*Notes()[0]);
	// The rest of the note after the prefix is used as the backup folder's path, so text added
	// behind the path would break this check. Below that folder the file keeps its "Game/..."
	// path.
	EXPECT_EQ(ReadText(FPaths::Combine(Notes()[0].RightChop(Prefix.Len()), TEXT("Game/Props/Chair.uasset"))), TEXT("the project's own chair"));
	EXPECT_EQ(Assets.Num(), 1);
}

TEST_F(FImportEntryTest, NewerEngineAsksAndARefusalChangesNothing)
{
	// Chosen to be higher than the version of the engine that runs the test, which is what raises
	// the question.
	Entry.EngineVersion = TEXT("99.1.0");
	// Put there to show that a refused import neither clears the notes already present nor adds
	// one.
	FZellvaneManagerTestAccess::AddNote(TEXT("earlier note"));
	// Queued before the call, because the dialog is answered while Import() is still running.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Cancel);
	TArray<FAssetData> Assets;
	EXPECT_FALSE(Import(EZellvaneImportConflictPolicy::Skip, Assets));
	EXPECT_EQ(FMessageDialogTestHooks::GetQuestions().Num(), 1);
	EXPECT_FALSE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset"))));
	ASSERT_EQ(Notes().Num(), 1);
	EXPECT_EQ(Notes()[0], TEXT("earlier note"));

	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Ok);
	EXPECT_TRUE(Import(EZellvaneImportConflictPolicy::Skip, Assets));
	EXPECT_TRUE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset"))));
}

TEST_F(FImportEntryTest, NewerEngineNeverAsksWhenUnattendedOrNotInteractive)
{
	Entry.EngineVersion = TEXT("99.1.0");
	TArray<FAssetData> Assets;
	// Each call removes one condition for asking: this one is attended but not interactive, the
	// next is interactive but unattended. The next one also overwrites, because the file is
	// already in the project by then.
	EXPECT_TRUE(Import(EZellvaneImportConflictPolicy::Skip, Assets, false));
	FAppOverrides::SetUnattended(true);
	EXPECT_TRUE(Import(EZellvaneImportConflictPolicy::OverwriteWithBackup, Assets));
	// Only EXPECT checks stand between setting and clearing the override; a failing ASSERT there
	// would return early and leave later tests unattended.
	FAppOverrides::ClearUnattended();
	EXPECT_TRUE(FMessageDialogTestHooks::GetQuestions().IsEmpty());
}

TEST_F(FImportEntryTest, MissingEntryFolderFails)
{
	// Only the folder is wrong: the records stay filled in, so the failure cannot come from an
	// empty entry.
	Entry.EntryFolder = FPaths::Combine(LibraryDir, TEXT("Gone"));
	TArray<FAssetData> Assets;
	EXPECT_FALSE(Import(EZellvaneImportConflictPolicy::Skip, Assets));
	EXPECT_FALSE(FPaths::FileExists(ContentFile(TEXT("Props/Chair.uasset"))));
}

TEST_F(FImportEntryTest, CancelNoteCountsWhatWasCopied)
{
	FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::Skip));
	ASSERT_EQ(Plan.Jobs.Num(), 1);
	// Taken by value, because adding to Plan.Jobs may move its elements and leave a reference
	// dangling.
	FZellvaneCopyJob Table = Plan.Jobs[0];
	Table.DestFile = ContentFile(TEXT("Props/Table.uasset"));
	Plan.Jobs.Add(Table);
	// Runs the first of the two planned jobs and then marks the result as cancelled, which gives
	// the note's "1 of 2" without depending on timing.
	FZellvaneCopyResult Copy = FZellvaneCopyRunner::RunSync({Plan.Jobs[0]});
	Copy.bCancelled = true;
	TArray<FAssetData> Assets;
	// A cancelled import that did copy something still finishes with true and returns the asset
	// that arrived.
	EXPECT_TRUE(FZellvaneManagerTestAccess::Finish(Entry, Plan, Copy, Assets));
	ASSERT_EQ(Notes().Num(), 1);
	EXPECT_EQ(Notes()[0], TEXT("Import was cancelled after 1 of 2 file(s) were copied; those files are kept, and no package was left with only some of its files copied"));
	EXPECT_EQ(Assets.Num(), 1);
}

TEST_F(FImportEntryTest, KnownPackagesAreRescannedByForceAndNewOnesNormally)
{
	TArray<FAssetData> Assets;
	{
		// The inner scope ends this capture before the second import, so each log holds the lines
		// of one import. In the message, 强扫 counts files scanned by force and 普通 those scanned
		// normally.
		FLogCapture Log;
		ASSERT_TRUE(Import(EZellvaneImportConflictPolicy::Skip, Assets));
		EXPECT_TRUE(Log.Contains(TEXT("(强扫 0 / 普通 1 file(s))")));
	}
	FLogCapture Log;
	// Overwrites so that the known package is written again; under Skip it would be kept as it is.
	// The counts turn from 0 forced and 1 normal into 1 and 0.
	ASSERT_TRUE(Import(EZellvaneImportConflictPolicy::OverwriteWithBackup, Assets));
	EXPECT_TRUE(Log.Contains(TEXT("(强扫 1 / 普通 0 file(s))")));
	EXPECT_FALSE(Log.Contains(TEXT("scanC(existing)")));
	EXPECT_EQ(Assets.Num(), 1);
}

TEST_F(FImportEntryTest, ImportIfNeededImportsOnceThenReturnsWhatIsThere)
{
	TArray<FAssetData> Assets;
	bool bImported = false;
	ASSERT_TRUE(FZellvaneManager::Get().ImportEntryIfNeeded(Entry, Assets, bImported));
	EXPECT_TRUE(bImported);
	EXPECT_EQ(Assets.Num(), 1);
	// Makes the second call judge by what the project holds now, not by a cached answer.
	FZellvaneManager::Get().InvalidateAvailabilityCache();
	ASSERT_TRUE(FZellvaneManager::Get().ImportEntryIfNeeded(Entry, Assets, bImported));
	// The flag is still true from the first call, so the second has to write false to it and not
	// merely leave it alone.
	EXPECT_FALSE(bImported);
	ASSERT_EQ(Assets.Num(), 1);
	EXPECT_EQ(Assets[0].PackageName, FName(TEXT("/Game/Props/Chair")));
}
