#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "Widgets/Notifications/SNotificationList.h"

#include <atomic>
#include <memory>
#include <mutex>

// One file to copy.
struct FZellvaneCopyJob
{
	FString SourceFile;
	FString DestFile;
	// An existing DestFile is copied here before it is overwritten; empty = no backup.
	FString BackupFile;
	FString PackageName;
	bool bIsPackageFile = false;
	// The size of the copy is wanted: the copy tells it, or it is read on the worker just after the copy (see
	// CopiedSizes).
	bool bMeasureCopy = false;
	int64 SizeBytes = 0;
	int32 Tag = -1;
	// The destination's folder was made for this copy just before it (and holds nothing a job writes): copied as
	// into a folder the batch made itself.
	bool bIntoFreshFolder = false;
};

struct FZellvaneCopyJobResult
{
	bool bMissing = false;
	bool bFailed = false;
	bool bBackedUp = false;
	bool bCopied = false;
	static constexpr int64 NotMeasured = -2;
	// The destination's size just after the copy, for a job that asked for it; NotMeasured otherwise.
	int64 CopiedSize = NotMeasured;
	FString Message;
};

struct FZellvaneCopyResult
{
	int32 JobCount = 0;
	int32 CopiedCount = 0;
	int32 FailedCount = 0;
	int32 MissingCount = 0;
	int32 BackedUpCount = 0;
	int64 CopiedBytes = 0;
	bool bCancelled = false;
	// The batch's FBeforeWrite said no before a file: nothing was written after that, and the jobs not copied by then
	// count as failed, as after a cancel.
	bool bStopped = false;
	TArray<int32> CopiedJobIndices;
	// By job index, for copied jobs that asked for it (FZellvaneCopyJob::bMeasureCopy): the size of the destination
	// file just after its copy (the bytes the copy wrote into a new file, else as FileSize gives it);
	// FZellvaneCopyJobResult::NotMeasured for every other job; empty when no job asked.
	TArray<int64> CopiedSizes;
	TArray<FString> Messages;
};

// Copies a batch of files, serially or spread over pool workers, synchronously or in the background with a
// progress notification. A job never stops the batch. The files of one package (a ".uasset"/".umap" and
// its companions) are copied as one unit, so a cancel never leaves half a package behind.
class OXTARRA_API FZellvaneCopyRunner : public TSharedFromThis<FZellvaneCopyRunner, ESPMode::ThreadSafe>
{
public:
	using FOnComplete = TFunction<void(const FZellvaneCopyResult&)>;
	// Asked, on the thread that copies, before each file the batch writes (a backup, a copy): false stops the batch
	// there (FZellvaneCopyResult::bStopped). Null: never asked.
	using FBeforeWrite = TFunction<bool()>;
	// Run once, on the thread that copies, before the batch writes anything (an import's journal taken to the storage
	// device). Null: nothing.
	using FBeforeCopies = TFunction<void()>;

	// What a batch works out from its jobs' destinations alone before it copies anything: the packages' groups
	// and the destination folders. Laid out while something else is still being waited for and handed to RunSync
	// with the same jobs (their destinations unchanged), it is not worked out again.
	struct FLayout
	{
		TArray<TArray<int32>> Groups;
		TArray<FString> Folders;
		TArray<int32> ParentFolder;
		TArray<int32> FolderOfJob;
		int32 JobCount = INDEX_NONE;
	};
	// Skip: by job index, the jobs the batch does not copy (none when empty).
	static FLayout LayOut(const TArray<FZellvaneCopyJob>& Jobs, const TArray<bool>& Skip = TArray<bool>());

	// Jobs of a batch copied before the batch runs (each job's result, by job index): the batch copies only the
	// others, and its result is that of one batch of every job.
	struct FCopiedAhead
	{
		TArray<FZellvaneCopyJobResult> Results;
		TArray<bool> bCopied;
		int32 Num() const;
	};

	static FZellvaneCopyResult RunSync(const TArray<FZellvaneCopyJob>& Jobs);
	// As RunSync, with BeforeCopies done before any file takes its final name. Called on the game thread, BeforeCopies
	// runs on a pool worker, and the batch copies on the game thread: a few files into temporaries meanwhile, their
	// first move into place waiting for it; more files once it has ended. What it does (takes a journal to the storage
	// device) is never done on the game thread. Returns once BeforeCopies has ended.
	static FZellvaneCopyResult RunSync(const TArray<FZellvaneCopyJob>& Jobs, FBeforeCopies BeforeCopies);
	static FZellvaneCopyResult RunSync(const TArray<FZellvaneCopyJob>& Jobs, FLayout Layout, FBeforeWrite BeforeWrite = nullptr);
	static FZellvaneCopyResult RunSync(const TArray<FZellvaneCopyJob>& Jobs, FCopiedAhead CopiedAhead, FBeforeWrite BeforeWrite = nullptr);
	// Copies the jobs at once on the calling thread, one after the other, exactly as a batch of them copies each
	// (folders made once, a package's files together), and gives each job's result; no count, no log line. Any thread.
	static TArray<FZellvaneCopyJobResult> CopyAhead(const TArray<FZellvaneCopyJob>& Jobs, FBeforeWrite BeforeWrite = nullptr);
	static TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe> StartAsync(const FText& Title, TArray<FZellvaneCopyJob> Jobs, FOnComplete OnComplete,
		FBeforeWrite BeforeWrite = nullptr, FBeforeCopies BeforeCopies = nullptr);
	static int32 GetActiveCount();
	static bool IsAnyActive();
	// The batches that have not completed yet (game thread only).
	static TArray<TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe>> GetLiveBatches() { return LiveRunners; }
	// For the module's shut-down (the editor closing): asks every background batch to stop, waits on this thread
	// until its workers have stopped, and runs its completion at once, so each caller's cancel path (or, for a batch
	// that had already finished, its normal finish) runs while the module still exists and no worker outlives it.
	static void CancelAllAndWait();
	// For the end of an unattended run, which nobody will start again to redo its saves: waits on this thread until
	// every background batch has copied all its files, and runs its completion at once.
	static void FinishAllAndWait();
	// Workers a batch of this many jobs uses.
	static int32 ChooseWorkerCount(int32 NumJobs);
	// What a background batch's notification says when the batch has ended, and its completion state.
	static FText DescribeFinishedBatch(const FZellvaneCopyResult& Batch);
	static SNotificationItem::ECompletionState FinishedBatchState(const FZellvaneCopyResult& Batch);
	// The same final notification for a batch that ran without one (RunSync), so that a copy whose caller reports
	// it reads as a background batch's does (game thread; nothing without a user interface).
	static void NotifyFinishedBatch(const FZellvaneCopyResult& Batch);

	FZellvaneCopyRunner(TArray<FZellvaneCopyJob> InJobs, FOnComplete InOnComplete);

	void RequestCancel();
	bool IsFinished() const { return bFinished.load(); }
	bool IsCancelRequested() const { return bCancelRequested.load(); }
	int32 GetDoneCount() const { return DoneCount.load(); }
	int64 GetLiveCopiedBytes() const { return LiveCopiedBytes.load(); }
	const FZellvaneCopyResult& GetResult() const { return Result; }
	TSharedPtr<SNotificationItem> GetNotification() const { return Notification; }

private:
	// A unit of work: the indices of the jobs of one package, in job order.
	using FJobGroup = TArray<int32>;

	void RunBatch();
	// A batch run on the calling thread, with a layout worked out ahead or jobs copied ahead (either may be empty).
	static FZellvaneCopyResult RunSyncWith(const TArray<FZellvaneCopyJob>& Jobs, FLayout Layout, FCopiedAhead CopiedAhead, FBeforeWrite BeforeWrite,
		FBeforeCopies BeforeCopies = nullptr, FBeforeCopies BeforePlacing = nullptr);
	// Asks BeforeWrite; once it has said no, every later file is refused without asking.
	bool MayWrite();
	// A copy for a batch with BeforeWrite or BeforePlacing: as ZellvanePaths::CopyFileChecked (bIntoNewFolder: as
	// CopyFileIntoPlace into a folder the batch made), asking again, and waiting for BeforePlacing, between the copy
	// under its temporary name and its move into place.
	bool CopyIntoPlaceAsking(const FString& Source, const FString& Destination, bool bIntoNewFolder, int64& OutCopiedBytes);
	bool CopyFileInBatch(const FString& Source, const FString& Destination);
	// Whether a copy goes through CopyIntoPlaceAsking.
	bool CopiesAsking() const { return BeforeWrite || BeforePlacing; }
	// Runs BeforePlacing, on the first call only; any thread.
	void WaitBeforePlacing();
	static void PlanDestinationFolders(const TArray<FZellvaneCopyJob>& Jobs, const TArray<bool>& Skip, FLayout& Out);
	void ReadyDestinationFolders();
	void EnsureFolder(int32 Folder);
	void MakeFolder(int32 Folder);
	void WorkerLoop(std::atomic<int32>& NextGroup, const TArray<FJobGroup>& Groups, TArray<FZellvaneCopyJobResult>& JobResults);
	void CopyGroup(const FJobGroup& Group, TArray<FZellvaneCopyJobResult>& JobResults);
	void CopyOneJob(int32 Index, FZellvaneCopyJobResult& Out);
	void CopyIntoNewFolder(const FZellvaneCopyJob& Job, FZellvaneCopyJobResult& Out);
	// KnownCopiedSize: the bytes the copy wrote when it told them; -1 = read the copy's size.
	void ReportCopied(const FZellvaneCopyJob& Job, FZellvaneCopyJobResult& Out, int64 KnownCopiedSize = -1);
	static void ReportMissingSource(const FZellvaneCopyJob& Job, FZellvaneCopyJobResult& Out);
	static void ReportFailedCopy(const FZellvaneCopyJob& Job, FZellvaneCopyJobResult& Out);
	void KeepCopiedSize(int32 Index, int64 Size);
	void Tally(const TArray<FZellvaneCopyJobResult>& JobResults);
	void BackgroundTaskBody();
	void ShowProgressNotification(const FText& Title);
	void UpdateProgressNotification();
	bool TickProgress(float DeltaTime);
	// Ends a finished batch on the game thread: its notification, the counts, then its completion.
	void Complete();
	void FinishOnGameThread();
	static TArray<FJobGroup> GroupJobsByPackage(const TArray<FZellvaneCopyJob>& Jobs, const TArray<bool>& Skip);
	// Completes every live batch in turn (also those a completion starts), cancelled first when asked.
	static void WaitAndCompleteAll(bool bCancel);

	TArray<FZellvaneCopyJob> Jobs;
	FZellvaneCopyResult Result;
	FOnComplete OnComplete;
	// The packages' groups and the destination folders of the batch, parents before children, each folder made once
	// by whichever worker needs it first. A folder the batch made itself holds no earlier file.
	FLayout Layout;
	FCopiedAhead CopiedAhead;
	TArray<bool> bFolderIsNew;
	// Found or made by the batch.
	TArray<bool> bFolderIsThere;
	// Made just before the batch for its jobs (see bIntoFreshFolder): taken as made by the batch, with no look at it.
	TArray<bool> bFolderIsFresh;
	std::unique_ptr<std::once_flag[]> FolderMade;
	TSharedPtr<SNotificationItem> Notification;
	FTSTicker::FDelegateHandle TickerHandle;
	std::atomic<int32> DoneCount{0};
	// 64-bit, so batches over 2 GiB show true progress.
	std::atomic<int64> LiveCopiedBytes{0};
	std::atomic<bool> bCancelRequested{false};
	std::atomic<bool> bFinished{false};
	FBeforeWrite BeforeWrite;
	FBeforeCopies BeforeCopies;
	FBeforeCopies BeforePlacing;
	std::once_flag PlacingCleared;
	std::atomic<bool> bStopped{false};

	static constexpr float NotificationFadeOutSeconds = 1.0f;
	static constexpr float NotificationExpireSeconds = 3.0f;

	static std::atomic<int32> ActiveBatchCount;
	static TArray<TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe>> LiveRunners;
};
