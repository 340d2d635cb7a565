#include "ImportTestProject.h"

#include "ZellvaneCommands.h"

#include "AssetRegistry/AssetData.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"

// An overwrite of 30 two-file packages cancelled in the middle of a package: every package in the project is
// afterwards wholly old or wholly new, never a new ".uasset" beside an old ".uexp", and the note counts the
// files that really arrived.
TEST_F(FImportProject, CancelledOverwriteLeavesNoPackageSplit)
{
	CVarOxtarraCopyWorkers->Set(1);
	constexpr int32 PackageCount = 30;
	for (int32 Index = 0; Index < PackageCount; ++Index)
	{
		const FString Name = FString::Printf(TEXT("Props/P%02d"), Index);
		AddFile(TEXT("/Game/") + Name, TEXT("Game/") + Name + TEXT(".uasset"), true, TEXT("new"));
		AddFile(TEXT("/Game/") + Name, TEXT("Game/") + Name + TEXT(".uexp"), true, TEXT("new"));
		WriteText(ContentFile(Name + TEXT(".uasset")), TEXT("old"));
		WriteText(ContentFile(Name + TEXT(".uexp")), TEXT("old"));
	}
	const FZellvaneImportPlan Plan = FZellvaneManagerTestAccess::Plan(Entry, Options(EZellvaneImportConflictPolicy::OverwriteWithBackup));
	ASSERT_EQ(Plan.Jobs.Num(), 2 * PackageCount);
	bool bDone = false;
	FZellvaneCopyResult Copy;
	FFaultInjectingPlatformFile Counter;
	// Each file is one backup copy and one copy: the 7th copy is the backup of a package's second file. It waits
	// until the cancel has been asked for, however fast the copies before it were.
	Counter.HoldNth(EFileFault::Copy, 7);
	TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe> Runner = FZellvaneCopyRunner::StartAsync(FText::FromString(TEXT("import")), Plan.Jobs,
		[&](const FZellvaneCopyResult& Result) { Copy = Result; bDone = true; });
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return Counter.IsHolding() || bDone; }, FTestFrames::GenerousWaitSeconds, 0.001));
	ASSERT_FALSE(bDone);
	Runner->RequestCancel();
	Counter.ReleaseHeld();
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return bDone; }, FTestFrames::GenerousWaitSeconds, 0.02));
	ASSERT_TRUE(Copy.bCancelled);
	int32 NewFiles = 0;
	for (int32 Index = 0; Index < PackageCount; ++Index)
	{
		const FString Name = FString::Printf(TEXT("Props/P%02d"), Index);
		const FString Asset = ReadText(ContentFile(Name + TEXT(".uasset")));
		EXPECT_EQ(Asset, ReadText(ContentFile(Name + TEXT(".uexp")))) << TCHAR_TO_UTF8(*Name);
		NewFiles += Asset == TEXT("new") ? 2 : 0;
	}
	EXPECT_GT(NewFiles, 0);
	EXPECT_LT(NewFiles, 2 * PackageCount);
	TArray<FAssetData> Assets;
	EXPECT_TRUE(FZellvaneManagerTestAccess::Finish(Entry, Plan, Copy, Assets));
	const FString CancelNote = FString::Printf(TEXT("Import was cancelled after %d of %d file(s) were copied; those files are kept, and no package was left with only some of its files copied"),
		NewFiles, 2 * PackageCount);
	EXPECT_TRUE(Notes().Contains(CancelNote));
	for (const FString& Note : Notes())
	{
		EXPECT_FALSE(Note.IsEmpty());
	}
}

// An overwrite whose second file of a package cannot be replaced (a locked ".uexp": its move fails) or cannot be
// backed up leaves that package wholly old: the ".uasset" already overwritten is put back from the backup.
TEST_F(FImportProject, OverwriteThatCannotReplaceEveryFileOfAPackageLeavesItOld)
{
	struct FCase
	{
		const TCHAR* Label;
		EFileFault Fault;
		// Each existing file is one backup copy, then one copy beside it and a move over it.
		int32 Nth;
	};
	const FCase Cases[] = {
		{TEXT("the companion's move fails"), EFileFault::Move, 2},
		{TEXT("the companion's backup fails"), EFileFault::Copy, 3},
	};
	AddChair();
	AddFile(TEXT("/Game/Props/Table"), TEXT("Game/Props/Table.uasset"));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Label));
		WriteText(ContentFile(TEXT("Props/Chair.uasset")), TEXT("old"));
		WriteText(ContentFile(TEXT("Props/Chair.uexp")), TEXT("old"));
		IFileManager::Get().Delete(*ContentFile(TEXT("Props/Table.uasset")));
		TArray<FAssetData> Assets;
		{
			FFaultInjectingPlatformFile Faults;
			Faults.FailNth(Case.Fault, Case.Nth);
			FZellvaneManager::Get().ImportEntry(Entry, Options(EZellvaneImportConflictPolicy::OverwriteWithBackup), Assets);
		}
		EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Chair.uasset"))), TEXT("old"));
		EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Chair.uexp"))), TEXT("old"));
		EXPECT_EQ(ReadText(ContentFile(TEXT("Props/Table.uasset"))), TEXT("library")) << "other packages are imported as usual";
		EXPECT_TRUE(Notes().Contains(TEXT("/Game/Props/Chair was left as it was: not every file of the package could be overwritten, so the files already overwritten were put back")))
			<< TCHAR_TO_UTF8(*FString::Join(Notes(), TEXT(" | ")));
	}
}
