/*
 * Runs file copies through the copy runner in a test folder and compares the result record with
 * the files on disk. The fixture builds lists of jobs, writing sources under src and naming
 * destinations under dst. A list goes either to RunSync, which returns the result, or to
 * StartAsync, whose completion runs on the game thread while frames are pumped, or inside
 * CancelAllAndWait. Fault layers declared in a scope fail or hold chosen copies, so a test can
 * look at a batch halfway. The worker count is a console variable shared by the tests, so a test
 * that depends on it sets it before its batch starts.
 */
#include "HeldFileCopies.h"
#include "OxtarraTestEnvironment.h"
#include "ZellvaneCommands.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneSettings.h"

#include "Async/TaskGraphInterfaces.h"
#include "HAL/PlatformFileManager.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/LogCapture.h"
#include "Testing/TestClock.h"
#include "Testing/TestPlatform.h"
#include "Windows/WindowsHWrapper.h"

#include <sys/stat.h>
#include <thread>

// Each destination mirrors its source's relative name, so a name with folders in it, such as
// E/Materials/b.uasset, also decides which folders the batch has to make below dst.
class CopyRunner : public FOxtarraTestEnvironment
{
protected:
	// Writes the source at once unless bWriteSource is false, which gives a job whose source is
	// missing. The destination and its folder are left alone, so a test that needs an earlier file
	// there writes it itself.
	FZellvaneCopyJob Job(const FString& Name, const FString& Text, bool bWriteSource = true)
	{
		FZellvaneCopyJob J;
		J.SourceFile = FPaths::Combine(RootDir, TEXT("src"), Name);
		J.DestFile = FPaths::Combine(RootDir, TEXT("dst"), Name);
		// The planned size is a count of characters. It equals the bytes on disk for the plain
		// ASCII texts used here, and a test that compares sizes relies on that.
		J.SizeBytes = Text.Len();
		if (bWriteSource)
		{
			WriteText(J.SourceFile, Text);
		}
		return J;
	}

	// Names are padded to three digits so that name order and job order agree. With Count up to 10
	// every text has 6 characters ("file 0"), a size the 64-bit byte test adds up.
	TArray<FZellvaneCopyJob> ManyJobs(int32 Count)
	{
		TArray<FZellvaneCopyJob> Jobs;
		for (int32 I = 0; I < Count; ++I)
		{
			Jobs.Add(Job(FString::Printf(TEXT("f%03d.uasset"), I), FString::Printf(TEXT("file %d"), I)));
		}
		return Jobs;
	}
};

TEST_F(CopyRunner, WorkerCountTable)
{
	FZellvaneSettings::Get().Load();
	struct FCase
	{
		int32 Jobs;
		int32 CVar;
		int32 Setting;
		int32 LogicalCores;
		int32 Workers;
	};
	// Row by row: 5 jobs get one worker even though the variable asks for 8; 6 jobs with nothing
	// set get 6 workers on 16 cores, 4 on 8 cores and 2 on 2 cores; a variable of 40 is cut to 16,
	// which may exceed the job count; and with the variable at 0 the setting of 3 wins over the 4
	// that the cores would give.
	const FCase Cases[] = {
		{5, 8, 0, 16, 1}, {6, 0, 0, 16, 6}, {6, 0, 0, 8, 4}, {6, 0, 0, 2, 2}, {6, 40, 0, 8, 16}, {6, 0, 3, 8, 3},
	};
	for (const FCase& Case : Cases)
	{
		CVarOxtarraCopyWorkers->Set(Case.CVar);
		// Both overrides are written for every row, zeros included, because a value left from the
		// row before would decide the next result.
		FZellvaneSettings::Get().CopyWorkerCount = Case.Setting;
		FTestPlatform::SetNumberOfCores(Case.LogicalCores, Case.LogicalCores);
		EXPECT_EQ(FZellvaneCopyRunner::ChooseWorkerCount(Case.Jobs), Case.Workers) << Case.Jobs << " jobs, " << Case.LogicalCores << " cores";
	}
	// The core count is replaced for the whole process, so it is put back for the tests that run
	// after this one.
	FTestPlatform::ResetNumberOfCores();
}

// One batch mixes three outcomes: a missing source (job 0), a replaced file with a backup (job 1)
// and a backup asked for where there is nothing to back up (job 2). Later parts fail the backup
// and then the copy itself.
TEST_F(CopyRunner, MissingFailedBackupAndFailedBackupJobs)
{
	TArray<FZellvaneCopyJob> Jobs;
	Jobs.Add(Job(TEXT("missing.uasset"), TEXT("x"), false));
	FZellvaneCopyJob Backup = Job(TEXT("backup.uasset"), TEXT("new"));
	Backup.BackupFile = FPaths::Combine(RootDir, TEXT("bak/backup.uasset"));
	WriteText(Backup.DestFile, TEXT("old"));
	Jobs.Add(Backup);
	FZellvaneCopyJob NoDest = Job(TEXT("nodest.uasset"), TEXT("n"));
	NoDest.BackupFile = FPaths::Combine(RootDir, TEXT("bak/nodest.uasset"));
	Jobs.Add(NoDest);

	const FZellvaneCopyResult Result = FZellvaneCopyRunner::RunSync(Jobs);
	EXPECT_EQ(Result.JobCount, 3);
	EXPECT_EQ(Result.MissingCount, 1);
	EXPECT_EQ(Result.CopiedCount, 2);
	EXPECT_EQ(Result.BackedUpCount, 1) << "a job whose destination does not exist is not backed up";
	// Indices refer to the list passed in, not to a count of successes, so the missing job 0
	// leaves a gap at the front.
	EXPECT_EQ(Result.CopiedJobIndices, (TArray<int32>{1, 2}));
	ASSERT_EQ(Result.Messages.Num(), 1);
	EXPECT_TRUE(Result.Messages[0].StartsWith(TEXT("Library file missing, skipped: ")));
	EXPECT_TRUE(ReadText(Backup.BackupFile).Equals(TEXT("old")));
	EXPECT_TRUE(ReadText(Backup.DestFile).Equals(TEXT("new")));
	EXPECT_FALSE(FPaths::FileExists(NoDest.BackupFile));

	// A backup that cannot be written leaves the destination untouched.
	FZellvaneCopyJob Unsafe = Job(TEXT("unsafe.uasset"), TEXT("replacement"));
	Unsafe.BackupFile = FPaths::Combine(RootDir, TEXT("bak/unsafe.uasset"));
	WriteText(Unsafe.DestFile, TEXT("precious"));
	{
		FFaultInjectingPlatformFile Faults;
		// The backup is itself a file copy and comes first, so failing copy 1 hits the backup. The
		// job must then end without trying its own copy, since the earlier bytes would be lost
		// with no backup of them.
		Faults.FailNth(EFileFault::Copy, 1);
		const FZellvaneCopyResult Failed = FZellvaneCopyRunner::RunSync({Unsafe});
		EXPECT_EQ(Failed.FailedCount, 1);
		EXPECT_TRUE(Failed.Messages[0].StartsWith(TEXT("Failed to back up the existing file; skipping this file to stay safe: ")));
	}
	EXPECT_TRUE(ReadText(Unsafe.DestFile).Equals(TEXT("precious")));

	// A copy that fails after its backup succeeded counts both.
	{
		FFaultInjectingPlatformFile Faults;
		// For the same job copy 1 is now the backup and copy 2 the new file. The job counts as
		// backed up and as failed at once, so these two counts are not exclusive.
		Faults.FailNth(EFileFault::Copy, 2);
		const FZellvaneCopyResult Failed = FZellvaneCopyRunner::RunSync({Unsafe});
		EXPECT_EQ(Failed.BackedUpCount, 1);
		EXPECT_EQ(Failed.FailedCount, 1);
		EXPECT_TRUE(Failed.Messages[0].StartsWith(TEXT("Copy failed: ")));
	}
	EXPECT_TRUE(ReadText(Unsafe.DestFile).Equals(TEXT("precious")));
}

// Folders the batch makes itself (nested ones too) hold no earlier file, and their copies skip the checks for
// one; a failure there is still told apart and reported.
TEST_F(CopyRunner, JobsIntoFoldersTheBatchMakesReportEveryFailure)
{
	TArray<FZellvaneCopyJob> Jobs;
	for (const TCHAR* Name : {TEXT("E/a.uasset"), TEXT("E/Materials/b.uasset"), TEXT("E/Materials/Deep/c.uasset"), TEXT("F/d.uasset")})
	{
		Jobs.Add(Job(Name, Name));
	}
	// The missing source sits in a folder no other job uses, so its report cannot depend on a
	// neighbour's copy having made that folder.
	Jobs.Add(Job(TEXT("E/Textures/gone.uasset"), TEXT("x"), false));
	const FZellvaneCopyResult Result = FZellvaneCopyRunner::RunSync(Jobs);
	EXPECT_EQ(Result.CopiedJobIndices, (TArray<int32>{0, 1, 2, 3}));
	EXPECT_EQ(Result.MissingCount, 1);
	ASSERT_EQ(Result.Messages.Num(), 1);
	EXPECT_EQ(Result.Messages[0], TEXT("Library file missing, skipped: ") + Jobs[4].SourceFile);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		EXPECT_EQ(ReadText(Jobs[Index].DestFile), ReadText(Jobs[Index].SourceFile)) << Index;
	}

	// Copies that fail in folders made by the batch are failures, not missing files, and leave no file.
	IFileManager::Get().DeleteDirectory(*FPaths::Combine(RootDir, TEXT("dst")), false, true);
	{
		FFaultInjectingPlatformFile Faults;
		Faults.FailAll(EFileFault::Copy);
		const FZellvaneCopyResult Failed = FZellvaneCopyRunner::RunSync(Jobs);
		EXPECT_EQ(Failed.CopiedCount, 0);
		EXPECT_EQ(Failed.FailedCount, 4);
		EXPECT_EQ(Failed.MissingCount, 1);
		// Messages follow job order: four failed copies, then the missing source at index 4. A
		// failing copy must not be mistaken for a missing source, although both leave no file.
		ASSERT_EQ(Failed.Messages.Num(), 5);
		EXPECT_EQ(Failed.Messages[0], FString::Printf(TEXT("Copy failed: %s -> %s"), *Jobs[0].SourceFile, *Jobs[0].DestFile));
		EXPECT_TRUE(Failed.Messages[4].StartsWith(TEXT("Library file missing, skipped: ")));
	}
	for (const FZellvaneCopyJob& Each : Jobs)
	{
		EXPECT_FALSE(FPaths::FileExists(Each.DestFile)) << TCHAR_TO_UTF8(*Each.DestFile);
	}
}

// Jobs that ask for it get the size of their copy as the disk has it right after the copy, whatever route the copy
// took (a new folder, a folder that was there, a backup first); a job that was not copied or did not ask has none.
TEST_F(CopyRunner, CopiedSizesAreTheSizesOnDiskOfTheCopiesThatAskedForThem)
{
	// Written before the batch so that dst/Old exists when it starts, while dst/New does not. The
	// same file is the earlier content that job 3 replaces and backs up.
	WriteText(FPaths::Combine(RootDir, TEXT("dst/Old/there.uasset")), TEXT("earlier bytes"));
	TArray<FZellvaneCopyJob> Jobs;
	Jobs.Add(Job(TEXT("New/a.uasset"), TEXT("into a new folder")));
	Jobs.Add(Job(TEXT("New/Materials/b.uasset"), TEXT("below it")));
	Jobs.Add(Job(TEXT("Old/c.uasset"), TEXT("into a folder that was there")));
	Jobs.Add(Job(TEXT("Old/there.uasset"), TEXT("over an earlier file, backed up")));
	Jobs.Last().BackupFile = FPaths::Combine(RootDir, TEXT("bak/there.uasset"));
	Jobs.Add(Job(TEXT("New/unasked.uasset"), TEXT("not asked")));
	Jobs.Add(Job(TEXT("New/gone.uasset"), TEXT("x"), false));
	// An empty file is still copied and measured: its size must come back as 0, the same as the
	// disk reports.
	Jobs.Add(Job(TEXT("Old/empty.uasset"), TEXT("")));
	for (int32 Index = 0; Index < Jobs.Num(); ++Index)
	{
		// Job 4 is the one that does not ask. Job 5 asks but has no source, so the two ways to end
		// up without a size are checked apart.
		Jobs[Index].bMeasureCopy = Index != 4;
	}
	const FZellvaneCopyResult Result = FZellvaneCopyRunner::RunSync(Jobs);
	EXPECT_EQ(Result.CopiedJobIndices, (TArray<int32>{0, 1, 2, 3, 4, 6}));
	// Once some job asks, the array has a slot for every job and is read by job index. When none
	// asks it stays empty, as the end of this test shows, so a caller must not index it without
	// knowing that sizes were asked for.
	ASSERT_EQ(Result.CopiedSizes.Num(), Jobs.Num());
	for (int32 Index : {0, 1, 2, 3, 6})
	{
		EXPECT_EQ(Result.CopiedSizes[Index], IFileManager::Get().FileSize(*Jobs[Index].DestFile)) << Index;
		// The disk size is also compared with the planned size, so a short copy that was measured
		// correctly would still be noticed.
		EXPECT_EQ(Result.CopiedSizes[Index], Jobs[Index].SizeBytes) << Index;
	}
	EXPECT_EQ(Result.CopiedSizes[4], FZellvaneCopyJobResult::NotMeasured) << "did not ask";
	EXPECT_EQ(Result.CopiedSizes[5], FZellvaneCopyJobResult::NotMeasured) << "not copied";
	EXPECT_TRUE(ReadText(Jobs[3].BackupFile).Equals(TEXT("earlier bytes")));

	Jobs.RemoveAt(3);
	for (FZellvaneCopyJob& Each : Jobs)
	{
		Each.bMeasureCopy = false;
	}
	EXPECT_TRUE(FZellvaneCopyRunner::RunSync(Jobs).CopiedSizes.IsEmpty()) << "no job asked";
}

// Entry folders below one category folder: the category folder is found or made once, whether it is there, is not
// there (nor its parent), or is a file in the way; every job ends as it would have one by one.
TEST_F(CopyRunner, EntryFoldersBelowACategoryFolderThatIsThereMissingOrAFile)
{
	struct FCase
	{
		const TCHAR* Name;
		const TCHAR* Category;
		bool bMakeCategory;
		bool bCategoryIsAFile;
	};
	const FCase Cases[] = {
		{TEXT("there"), TEXT("Lib/Assets/Props"), true, false},
		{TEXT("missing"), TEXT("Lib/Assets/Props"), false, false},
		{TEXT("missing with its parent"), TEXT("Lib/Deep/Assets/Props"), false, false},
		{TEXT("a file"), TEXT("Lib/Assets/Props"), false, true},
	};
	// Twelve jobs are enough to use several workers, so different entries can need the same
	// category folder at the same moment.
	CVarOxtarraCopyWorkers->Set(3);
	for (const FCase& Case : Cases)
	{
		// Sources may stay, but destinations must go: a category left as a folder by one case
		// would stop the last case from putting a file at that path.
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(RootDir, TEXT("dst")), false, true);
		const FString Category = FPaths::Combine(RootDir, TEXT("dst"), Case.Category);
		if (Case.bMakeCategory)
		{
			IFileManager::Get().MakeDirectory(*Category, true);
		}
		if (Case.bCategoryIsAFile)
		{
			WriteText(Category, TEXT("in the way"));
		}
		TArray<FZellvaneCopyJob> Jobs;
		for (int32 Entry = 0; Entry < 4; ++Entry)
		{
			for (const TCHAR* File : {TEXT("SM.uasset"), TEXT("Materials/M.uasset"), TEXT("Textures/T.uasset")})
			{
				Jobs.Add(Job(FString::Printf(TEXT("%s/E%d/%s"), Case.Category, Entry, File), FString::Printf(TEXT("%s %d %s"), Case.Name, Entry, File)));
			}
		}
		const FZellvaneCopyResult Result = FZellvaneCopyRunner::RunSync(Jobs);
		// A file in the category's place blocks every folder below it, so all 12 jobs fail. In the
		// other cases all 12 copy, and neither outcome may be reported as missing, because every
		// source exists.
		const int32 Expected = Case.bCategoryIsAFile ? 0 : Jobs.Num();
		EXPECT_EQ(Result.CopiedCount, Expected) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Result.FailedCount, Jobs.Num() - Expected) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Result.MissingCount, 0) << TCHAR_TO_UTF8(Case.Name);
		for (const FZellvaneCopyJob& Each : Jobs)
		{
			EXPECT_EQ(FPaths::FileExists(Each.DestFile), !Case.bCategoryIsAFile) << TCHAR_TO_UTF8(Case.Name) << " " << TCHAR_TO_UTF8(*Each.DestFile);
		}
		if (Case.bCategoryIsAFile)
		{
			// The runner may not clear the way by replacing or deleting the file that blocks the
			// folder.
			EXPECT_TRUE(ReadText(Category).Equals(TEXT("in the way"))) << TCHAR_TO_UTF8(Case.Name);
			EXPECT_EQ(Result.Messages[0], FString::Printf(TEXT("Copy failed: %s -> %s"), *Jobs[0].SourceFile, *Jobs[0].DestFile));
		}
	}
}

// Two names of one hard-linked file share their bytes, so writing into the destination in place
// would change the twin as well. The new content therefore has to arrive as a separate file that
// takes over the destination's name.
TEST_F(CopyRunner, ReplacingALibraryFileLeavesItsHardLinkedTwinAlone)
{
	const FString Twin = FPaths::Combine(RootDir, TEXT("other-entry/Chair.uasset"));
	FZellvaneCopyJob Replace = Job(TEXT("Chair.uasset"), TEXT("new bytes"));
	WriteText(Twin, TEXT("shared bytes"));
	// CreateHardLinkW makes neither folders nor the file it links to, so the destination's folder
	// and the twin both have to exist before the call.
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Replace.DestFile), true);
	ASSERT_TRUE(CreateHardLinkW(*Replace.DestFile, *Twin, nullptr));
	const FZellvaneCopyResult Result = FZellvaneCopyRunner::RunSync({Replace});
	EXPECT_EQ(Result.CopiedCount, 1);
	EXPECT_TRUE(ReadText(Replace.DestFile).Equals(TEXT("new bytes")));
	EXPECT_TRUE(ReadText(Twin).Equals(TEXT("shared bytes"))) << "the twin keeps its bytes";
}

// Four workers finish files in no fixed order, yet the result has to list copied jobs by ascending
// index. The batch line in the log gives the totals, the worker count and the calling thread.
TEST_F(CopyRunner, ParallelBatchCopiesEverythingInAscendingOrder)
{
	CVarOxtarraCopyWorkers->Set(4);
	const TArray<FZellvaneCopyJob> Jobs = ManyJobs(40);
	// Capturing starts before the batch, since the lines checked below are logged while RunSync
	// runs.
	FLogCapture Log;
	const FZellvaneCopyResult Result = FZellvaneCopyRunner::RunSync(Jobs);
	EXPECT_EQ(Result.CopiedCount, 40);
	for (int32 I = 0; I < 40; ++I)
	{
		EXPECT_EQ(Result.CopiedJobIndices[I], I);
	}
	EXPECT_TRUE(Log.Contains(TEXT("[perf] copy-batch: jobs=40 ok=40 failed=0 missing=0 backedup=0")));
	EXPECT_TRUE(Log.Contains(TEXT("workers=4, thread=game)")));
}

TEST_F(CopyRunner, AsyncCompletesOnceOnTheGameThreadAndBytesAre64Bit)
{
	FTestClock::Freeze();
	TArray<FZellvaneCopyJob> Jobs = ManyJobs(3);
	// The planned sizes drive the byte tally: two halves of a 3 GiB batch.
	Jobs[0].SizeBytes = 1610612736LL;
	// Each half fits in 32 signed bits but the sum, 3221225472, does not (the limit is
	// 2147483647), so a tally kept in an int32 would overflow. The files on disk stay tiny.
	Jobs[1].SizeBytes = 1610612736LL;
	int32 Calls = 0;
	bool bOnGameThread = false;
	FZellvaneCopyResult Seen;
	const auto Runner = FZellvaneCopyRunner::StartAsync(FText::FromString(TEXT("复制")), Jobs, [&](const FZellvaneCopyResult& R) {
		++Calls;
		bOnGameThread = IsInGameThread();
		Seen = R;
	});
	ASSERT_TRUE(Runner.IsValid());
	// The batch counts as active until its completion has run. That needs a pumped frame, so the
	// count is 1 here even if the copying is already over.
	EXPECT_EQ(FZellvaneCopyRunner::GetActiveCount(), 1);
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return Calls > 0; }, FTestFrames::GenerousWaitSeconds, 0.02));
	// The extra frames give a second completion the chance to show itself; the wait above ends at
	// the first one.
	FTestFrames::Pump(20, 0.02);
	EXPECT_EQ(Calls, 1);
	EXPECT_TRUE(bOnGameThread);
	// The 6 is the third job, "file 2", which kept its real length. The tally adds planned sizes,
	// not bytes read from disk.
	EXPECT_EQ(Seen.CopiedBytes, 3221225472LL + 6);
	EXPECT_EQ(Runner->GetLiveCopiedBytes(), 3221225472LL + 6);
	EXPECT_EQ(FZellvaneCopyRunner::GetActiveCount(), 0);

	int32 EmptyCalls = 0;
	// An empty list starts nothing: the completion runs before StartAsync returns and the handle
	// is null. Adding 100 for a wrong job count lets the one check below cover both the number of
	// calls and the content of the result.
	EXPECT_FALSE(FZellvaneCopyRunner::StartAsync(FText(), {}, [&](const FZellvaneCopyResult& R) { EmptyCalls += R.JobCount == 0 ? 1 : 100; }).IsValid());
	EXPECT_EQ(EmptyCalls, 1);
	EXPECT_EQ(FZellvaneCopyRunner::GetActiveCount(), 0);
}

// A package is a .uasset with its .uexp, and half of one is of no use. A cancel may therefore take
// effect only between packages, and the one in progress is finished first.
TEST_F(CopyRunner, CancellingABatchKeepsEveryPackageWholeOrAbsent)
{
	// With a single worker one copy is under way at a time, so holding it holds the whole batch at
	// a known place.
	CVarOxtarraCopyWorkers->Set(1);
	TArray<FZellvaneCopyJob> Jobs;
	for (int32 I = 0; I < 50; ++I)
	{
		Jobs.Add(Job(FString::Printf(TEXT("p%02d.uasset"), I), TEXT("asset")));
		Jobs.Add(Job(FString::Printf(TEXT("p%02d.uexp"), I), TEXT("export")));
	}
	TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe> Runner;
	bool bDone = false;
	FZellvaneCopyResult Seen;
	// Cancel from inside the copy of the 11th file: the second half of a package.
	FFaultInjectingPlatformFile Counter;
	// Copies are numbered from 1 and a package is two jobs, so with one worker going in job order
	// copies 1 to 10 are packages p00 to p04 and copy 11 is p05.uasset. Its p05.uexp is still to
	// come when the cancel arrives.
	Counter.HoldNth(EFileFault::Copy, 11);
	Runner = FZellvaneCopyRunner::StartAsync(FText::FromString(TEXT("copy")), Jobs, [&](const FZellvaneCopyResult& R) {
		Seen = R;
		bDone = true;
	});
	// Waiting for bDone as well ends the wait early if the batch runs through without being held;
	// the next assertion then tells the two apart.
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return Counter.IsHolding() || bDone; }, FTestFrames::GenerousWaitSeconds, 0.001));
	ASSERT_FALSE(bDone);
	// The cancel has to come before the release. The other way round, the worker could copy
	// further packages before it sees the request.
	Runner->RequestCancel();
	Counter.ReleaseHeld();
	ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return bDone; }, FTestFrames::GenerousWaitSeconds, 0.02));
	EXPECT_TRUE(Seen.bCancelled);
	EXPECT_EQ(Seen.JobCount, 100);
	// Jobs that never ran count as failed, so the two counts still add up to the whole batch: 12
	// copied files, for example, would leave 88 failed.
	EXPECT_EQ(Seen.CopiedCount + Seen.FailedCount, 100);
	EXPECT_EQ(Seen.CopiedCount % 2, 0) << "packages finish whole";
	for (int32 I = 0; I < 50; ++I)
	{
		const bool bAsset = FPaths::FileExists(Jobs[2 * I].DestFile);
		const bool bExport = FPaths::FileExists(Jobs[2 * I + 1].DestFile);
		EXPECT_EQ(bAsset, bExport) << "package " << I;
	}
	for (const FString& Message : Seen.Messages)
	{
		EXPECT_TRUE(Message.IsEmpty()) << "jobs that never ran carry empty messages";
	}
}

// Four batches of 12 jobs each ask for 6 workers, 24 in all, while the pool has two threads. Every
// batch has to finish although most of its workers cannot run at the same time.
TEST_F(CopyRunner, SeveralConcurrentBatchesOnATwoThreadPoolAllFinish)
{
	FTestPlatform::SetNumberOfWorkerThreadsToSpawn(2);
	CVarOxtarraCopyWorkers->Set(6);
	FLogCapture Log;
	int32 Finished = 0;
	for (int32 Batch = 0; Batch < 4; ++Batch)
	{
		TArray<FZellvaneCopyJob> Jobs;
		for (int32 I = 0; I < 12; ++I)
		{
			Jobs.Add(Job(FString::Printf(TEXT("b%d/f%d.uasset"), Batch, I), TEXT("data")));
		}
		// A batch adds to Finished only when all 12 of its files were copied, so an incomplete
		// batch makes the wait below run out instead of passing.
		FZellvaneCopyRunner::StartAsync(FText::FromString(TEXT("batch")), Jobs, [&Finished](const FZellvaneCopyResult& R) { Finished += R.CopiedCount == 12 ? 1 : 0; });
	}
	// The notice is logged as the second batch starts, so it is already there before a frame is
	// pumped. No completion can have lowered the active count by then.
	EXPECT_TRUE(Log.Contains(TEXT("A second copy task started while another one is still running (2 active)")));
	EXPECT_TRUE(FTestFrames::PumpUntil([&]() { return Finished == 4; }, FTestFrames::GenerousWaitSeconds, 0.02));
}

// The module's shut-down: every background batch stops at a package boundary and its completion runs at once on
// the calling thread, with no frame pumped; a batch that had already finished completes as it would have.
TEST_F(CopyRunner, CancelAllAndWaitStopsEveryBatchAndRunsItsCompletionAtOnce)
{
	CVarOxtarraCopyWorkers->Set(1);
	TArray<FZellvaneCopyJob> Done = ManyJobs(2);
	TArray<FZellvaneCopyJob> Held;
	for (int32 I = 0; I < 4; ++I)
	{
		Held.Add(Job(FString::Printf(TEXT("h%d.uasset"), I), TEXT("asset")));
		Held.Add(Job(FString::Printf(TEXT("h%d.uexp"), I), TEXT("export")));
	}
	TArray<FZellvaneCopyResult> Seen;
	const auto Finished = FZellvaneCopyRunner::StartAsync(FText::FromString(TEXT("done")), Done, [&](const FZellvaneCopyResult& R) { Seen.Add(R); });
	ASSERT_TRUE(Finished.IsValid());
	// Sleeps instead of pumping frames: the batch must have finished copying while its completion
	// is still waiting, because a pumped frame would run that completion too early for this test.
	for (int32 Poll = 0; Poll < 30000 && !Finished->IsFinished(); ++Poll)
	{
		FPlatformProcess::Sleep(0.001f);
	}
	ASSERT_TRUE(Finished->IsFinished());

	// Holds the second file of the first package. The batch then has one half copied and has to
	// finish the other before it may stop.
	FHeldCopies Hold(TEXT("h0.uexp"));
	const auto Running = FZellvaneCopyRunner::StartAsync(FText::FromString(TEXT("held")), Held, [&](const FZellvaneCopyResult& R) { Seen.Add(R); });
	for (int32 Poll = 0; Poll < 30000 && !Hold.bWaiting.load(); ++Poll)
	{
		FPlatformProcess::Sleep(0.001f);
	}
	ASSERT_TRUE(Hold.bWaiting.load()) << "the batch is inside its first package";
	FLogCapture Log;
	{
		// The held copy goes on only once the shut-down has asked the batch to stop.
		FReleaseHeldCopiesOnCancel Release(Hold);
		FZellvaneCopyRunner::CancelAllAndWait();
	}

	ASSERT_EQ(Seen.Num(), 2) << "both completions ran inside the call";
	// Completions arrive in the order the batches were started, so index 0 is the finished batch
	// and index 1 the cancelled one.
	EXPECT_FALSE(Seen[0].bCancelled) << "the batch that had finished completes normally";
	EXPECT_EQ(Seen[0].CopiedCount, 2);
	EXPECT_TRUE(Seen[1].bCancelled);
	EXPECT_EQ(Seen[1].CopiedCount, 2) << "the package being copied finished whole, no other started";
	EXPECT_TRUE(FPaths::FileExists(Held[1].DestFile));
	// Held[2] is h1.uasset, the first file of the next package.
	EXPECT_FALSE(FPaths::FileExists(Held[2].DestFile));
	EXPECT_FALSE(FZellvaneCopyRunner::IsAnyActive());
	// The count is 2 because a batch whose completion has not run still counts, even when its
	// copying is over.
	EXPECT_TRUE(Log.Contains(TEXT("Shutting down: cancelling 2 running copy task(s) and waiting for them to stop")));
	// These frames would deliver any completion still queued from before the shut-down, which
	// would then be a second call.
	FTestFrames::Pump(5, 0.1);
	EXPECT_EQ(Seen.Num(), 2) << "no completion runs twice";
	FZellvaneCopyRunner::CancelAllAndWait();
	EXPECT_EQ(Seen.Num(), 2) << "nothing left to cancel";
}

// A batch laid out ahead (as a save does while its marks finish) copies as one that lays itself out, and the layout
// holds each package's files together in job order and every job's folder after its parent.
TEST_F(CopyRunner, BatchLaidOutAheadCopiesAsOneThatLaysItselfOut)
{
	struct FCase
	{
		const TCHAR* Name;
		int32 Entries;
		bool bCompanionsFirst;
	};
	// The cases hold 11 and 151 jobs: five files per entry and one missing source. The last case
	// reverses the SM files of each entry, so a group cannot rely on the .uasset coming first.
	const FCase Cases[] = {
		{TEXT("small batch"), 2, false},
		{TEXT("batch laid out side by side"), 30, false},
		{TEXT("companions listed before their package"), 30, true},
	};
	CVarOxtarraCopyWorkers->Set(3);
	for (const FCase& Case : Cases)
	{
		TArray<FZellvaneCopyJob> Jobs;
		for (int32 Entry = 0; Entry < Case.Entries; ++Entry)
		{
			TArray<FString> Files = {TEXT("SM.uasset"), TEXT("SM.uexp"), TEXT("SM.ubulk"), TEXT("Materials/M.uasset"), TEXT("Textures/T.uasset")};
			if (Case.bCompanionsFirst)
			{
				Files.Swap(0, 2);
			}
			for (const FString& File : Files)
			{
				Jobs.Add(Job(FString::Printf(TEXT("%s/E%02d/%s"), Case.Name, Entry, *File), FString::Printf(TEXT("%s %d %s"), Case.Name, Entry, *File)));
			}
		}
		// Missing source: reported the same both ways.
		Jobs.Add(Job(FString::Printf(TEXT("%s/E00/Gone.uasset"), Case.Name), TEXT(""), false));

		const FZellvaneCopyRunner::FLayout Layout = FZellvaneCopyRunner::LayOut(Jobs);
		ASSERT_EQ(Layout.JobCount, Jobs.Num()) << TCHAR_TO_UTF8(Case.Name);
		ASSERT_EQ(Layout.FolderOfJob.Num(), Jobs.Num());
		TArray<int32> Seen;
		for (const TArray<int32>& Group : Layout.Groups)
		{
			for (int32 Index = 0; Index < Group.Num(); ++Index)
			{
				// Strictly ascending indices also rule out the same job twice in one group.
				EXPECT_TRUE(Index == 0 || Group[Index - 1] < Group[Index]) << TCHAR_TO_UTF8(Case.Name) << ": a group keeps job order";
				// With false the base name keeps its folder and loses only the extension.
				// E00/Materials/M and E01/Materials/M are thus different packages, while
				// SM.uasset, SM.uexp and SM.ubulk of one entry are the same.
				EXPECT_EQ(FPaths::GetBaseFilename(Jobs[Group[Index]].DestFile, false), FPaths::GetBaseFilename(Jobs[Group[0]].DestFile, false));
				Seen.Add(Group[Index]);
			}
		}
		Seen.Sort();
		EXPECT_EQ(Seen.Num(), Jobs.Num()) << TCHAR_TO_UTF8(Case.Name) << ": every job in one group";
		// Each entry gives three groups (SM with its companions, M and T) and the missing file
		// gives one more: 7 groups for 2 entries, 91 for 30.
		EXPECT_EQ(Layout.Groups.Num(), Case.Entries * 3 + 1) << TCHAR_TO_UTF8(Case.Name) << ": a package with its companions is one group";
		for (int32 Index = 0; Index < Jobs.Num(); ++Index)
		{
			EXPECT_EQ(Layout.Folders[Layout.FolderOfJob[Index]], FPaths::GetPath(Jobs[Index].DestFile));
		}
		for (int32 Folder = 0; Folder < Layout.Folders.Num(); ++Folder)
		{
			const int32 Parent = Layout.ParentFolder[Folder];
			// With parents listed first, one pass from the front can make every folder below one
			// that already exists. INDEX_NONE marks a folder that has no parent in the layout.
			EXPECT_TRUE(Parent == INDEX_NONE || (Parent < Folder && Layout.Folders[Parent] == FPaths::GetPath(Layout.Folders[Folder]))) << TCHAR_TO_UTF8(*Layout.Folders[Folder]);
		}

		FZellvaneCopyResult Results[2];
		TArray<FString> Copied[2];
		for (int32 Ahead = 0; Ahead < 2; ++Ahead)
		{
			// Both runs start with no destinations, so files left by the first cannot make the
			// second look complete.
			IFileManager::Get().DeleteDirectory(*FPaths::Combine(RootDir, TEXT("dst")), false, true);
			Results[Ahead] = Ahead == 1 ? FZellvaneCopyRunner::RunSync(Jobs, Layout) : FZellvaneCopyRunner::RunSync(Jobs);
			for (const FZellvaneCopyJob& Each : Jobs)
			{
				// The marker lets a missing file take part in the comparison and keeps the array
				// in step with the jobs.
				Copied[Ahead].Add(FPaths::FileExists(Each.DestFile) ? ReadText(Each.DestFile) : FString(TEXT("<none>")));
			}
		}
		EXPECT_EQ(Results[1].CopiedCount, Jobs.Num() - 1) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].CopiedCount, Results[0].CopiedCount) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].MissingCount, Results[0].MissingCount) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].FailedCount, Results[0].FailedCount) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].CopiedJobIndices, Results[0].CopiedJobIndices) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].Messages, Results[0].Messages) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Copied[1], Copied[0]) << TCHAR_TO_UTF8(Case.Name);
	}
}

// Jobs copied ahead of their batch (a save copies new entries while it plans later ones) end in the batch's result as
// if the batch had copied them: the same counts, bytes, copied indices, sizes, messages and files, whichever entries
// went ahead and wherever a source was missing.
TEST_F(CopyRunner, JobsCopiedAheadEndAsIfTheBatchHadCopiedThem)
{
	struct FCase
	{
		const TCHAR* Name;
		// Whether the entry of this index is copied ahead.
		TFunction<bool(int32)> Ahead;
	};
	const FCase Cases[] = {
		{TEXT("none ahead"), [](int32) { return false; }},
		{TEXT("all ahead"), [](int32) { return true; }},
		{TEXT("the first entries ahead"), [](int32 Entry) { return Entry < 4; }},
		{TEXT("every other entry ahead"), [](int32 Entry) { return Entry % 2 == 1; }},
	};
	constexpr int32 Entries = 8;
	CVarOxtarraCopyWorkers->Set(3);
	for (const FCase& Case : Cases)
	{
		TArray<FZellvaneCopyJob> Jobs;
		TArray<int32> EntryOfJob;
		for (int32 Entry = 0; Entry < Entries; ++Entry)
		{
			for (const TCHAR* File : {TEXT("SM.uasset"), TEXT("SM.uexp"), TEXT("Materials/M.uasset"), TEXT("Textures/T.uasset")})
			{
				FZellvaneCopyJob& Added = Jobs.Add_GetRef(Job(FString::Printf(TEXT("%s/E%02d/%s"), Case.Name, Entry, File), FString::Printf(TEXT("%s %d %s"), Case.Name, Entry, File)));
				// Entries 0, 3 and 6 do not ask for sizes, so jobs that ask and jobs that do not
				// occur both ahead and in the batch.
				Added.bMeasureCopy = Entry % 3 != 0;
				EntryOfJob.Add(Entry);
			}
			// A missing source in entries 1 and 2, one of which goes ahead in every case that sends some ahead.
			if (Entry == 1 || Entry == 2)
			{
				// Sending the first four ahead takes both missing sources along. Sending the odd
				// entries takes only that of entry 1 and leaves that of entry 2 to the batch, so
				// the merged messages come from both sides.
				Jobs.Add(Job(FString::Printf(TEXT("%s/E%02d/Gone.uasset"), Case.Name, Entry), TEXT(""), false));
				EntryOfJob.Add(Entry);
			}
		}

		FZellvaneCopyResult Results[2];
		TArray<FString> Copied[2];
		for (int32 WithAhead = 0; WithAhead < 2; ++WithAhead)
		{
			IFileManager::Get().DeleteDirectory(*FPaths::Combine(RootDir, TEXT("dst")), false, true);
			if (WithAhead == 0)
			{
				Results[WithAhead] = FZellvaneCopyRunner::RunSync(Jobs);
			}
			else
			{
				FZellvaneCopyRunner::FCopiedAhead Ahead;
				// Both arrays run parallel to the batch's job list and need its full length, also
				// for jobs not copied ahead. A false flag leaves the job to the batch.
				Ahead.Results.SetNum(Jobs.Num());
				Ahead.bCopied.Init(false, Jobs.Num());
				for (int32 Entry = 0; Entry < Entries; ++Entry)
				{
					if (!Case.Ahead(Entry))
					{
						continue;
					}
					TArray<FZellvaneCopyJob> OfEntry;
					TArray<int32> Indices;
					// CopyAhead sees only the entry's own short list and answers in that order.
					// The batch indices are kept beside it so that each result can go back to its
					// place in the full list.
					for (int32 Index = 0; Index < Jobs.Num(); ++Index)
					{
						if (EntryOfJob[Index] == Entry)
						{
							OfEntry.Add(Jobs[Index]);
							Indices.Add(Index);
						}
					}
					const TArray<FZellvaneCopyJobResult> EntryResults = FZellvaneCopyRunner::CopyAhead(OfEntry);
					ASSERT_EQ(EntryResults.Num(), Indices.Num());
					for (int32 Index = 0; Index < Indices.Num(); ++Index)
					{
						Ahead.Results[Indices[Index]] = EntryResults[Index];
						Ahead.bCopied[Indices[Index]] = true;
					}
				}
				// The jobs passed are still the complete list. The flags tell the batch which ones
				// to take over as done, and the result covers all 34.
				Results[WithAhead] = FZellvaneCopyRunner::RunSync(Jobs, MoveTemp(Ahead));
			}
			for (const FZellvaneCopyJob& Each : Jobs)
			{
				Copied[WithAhead].Add(FPaths::FileExists(Each.DestFile) ? ReadText(Each.DestFile) : FString(TEXT("<none>")));
			}
		}
		// A fixed number, 32 of the 34 jobs, anchors the comparisons below; without it, two runs
		// that were wrong in the same way would pass.
		EXPECT_EQ(Results[0].CopiedCount, Entries * 4) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].JobCount, Results[0].JobCount) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].CopiedCount, Results[0].CopiedCount) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].MissingCount, Results[0].MissingCount) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].FailedCount, Results[0].FailedCount) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].CopiedBytes, Results[0].CopiedBytes) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].CopiedJobIndices, Results[0].CopiedJobIndices) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].CopiedSizes, Results[0].CopiedSizes) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Results[1].Messages, Results[0].Messages) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_EQ(Copied[1], Copied[0]) << TCHAR_TO_UTF8(Case.Name);
	}
}

// A batch asked before each file it writes stops at the first no: nothing is written from there on, the copy that was
// on its way to its place when the answer came is not moved there (its temporary goes), and a file it was to replace
// keeps its bytes. Asked before each job, and again before each move into place (the backup's too).
TEST_F(CopyRunner, ABatchAskedBeforeEachWriteStopsAtTheFirstNo)
{
	struct FCase
	{
		// The look, counted from 1, that gets the first no. MAX_int32 is never reached, so that
		// case runs to its end.
		int32 NoAtLook;
		const TCHAR* Listing;
		int32 Copied;
		int32 BackedUp;
	};
	// Looks: a (1 before, 2 before its move), b (3, 4), c (5 before, 6 before its backup's move, 7 before its copy, 8
	// before its move).
	const FCase Cases[] = {
		{1, TEXT("c.uasset"), 0, 0},
		{2, TEXT("c.uasset"), 0, 0},
		{3, TEXT("a.uasset, c.uasset"), 1, 0},
		{6, TEXT("a.uasset, b.uasset, c.uasset"), 2, 0},
		{8, TEXT("a.uasset, b.uasset, c.uasset"), 2, 1},
		{MAX_int32, TEXT("a.uasset, b.uasset, c.uasset"), 3, 1},
	};
	for (const FCase& Case : Cases)
	{
		// The backup folder is emptied too, since a backup left by an earlier case would be there
		// before this one starts.
		for (const TCHAR* Folder : {TEXT("src"), TEXT("dst"), TEXT("backup")})
		{
			IFileManager::Get().DeleteDirectory(*FPaths::Combine(RootDir, Folder), false, true);
		}
		TArray<FZellvaneCopyJob> Jobs = {Job(TEXT("a.uasset"), TEXT("new a")), Job(TEXT("b.uasset"), TEXT("new b")), Job(TEXT("c.uasset"), TEXT("new c"))};
		// The earlier file makes c the one job with a backup step, and also explains why c.uasset
		// is listed even when nothing was copied.
		WriteText(Jobs[2].DestFile, TEXT("old c"));
		Jobs[2].BackupFile = FPaths::Combine(RootDir, TEXT("backup"), TEXT("c.uasset"));
		int32 Looks = 0;
		// Answers yes while the count is below NoAtLook: for 3, looks 1 and 2 pass and look 3
		// stops the batch before b. Three jobs are few enough for one worker, which keeps the
		// order of the looks fixed. The empty layout still lets all three jobs be copied.
		const FZellvaneCopyResult Result = FZellvaneCopyRunner::RunSync(Jobs, FZellvaneCopyRunner::FLayout(), [&Looks, &Case]() { return ++Looks < Case.NoAtLook; });
		const FString Dest = FPaths::Combine(RootDir, TEXT("dst"));
		TArray<FString> Names;
		// Lists every file in dst whatever its name, so a temporary left there by a stopped copy
		// would show up in the listing.
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(Dest, TEXT("*")), true, false);
		Names.Sort();
		EXPECT_EQ(FString::Join(Names, TEXT(", ")), Case.Listing) << Case.NoAtLook;
		EXPECT_EQ(Result.CopiedCount, Case.Copied) << Case.NoAtLook;
		// A no at look 6 comes before the backup is in place and counts none. A no at look 8 comes
		// after it, so the backup counts although c itself keeps its old bytes.
		EXPECT_EQ(Result.BackedUpCount, Case.BackedUp) << Case.NoAtLook;
		EXPECT_EQ(Result.bStopped, Case.NoAtLook != MAX_int32) << Case.NoAtLook;
		EXPECT_EQ(ReadText(Jobs[2].DestFile), Case.Copied == 3 ? TEXT("new c") : TEXT("old c")) << Case.NoAtLook;
		// A full run takes 8 looks: two each for a and b, four for c. A stopped run ends its count
		// at the look that was refused.
		EXPECT_EQ(Looks, FMath::Min(Case.NoAtLook, 8)) << "nothing is asked once the answer was no";
	}
}
