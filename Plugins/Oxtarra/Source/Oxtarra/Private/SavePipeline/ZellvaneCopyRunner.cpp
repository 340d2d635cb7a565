#include "ZellvaneCopyRunner.h"

#include "ZellvaneCaseSensitivePathMap.h"

#include "ZellvaneByteUnits.h"
#include "ZellvaneCommands.h"
#include "ZellvaneLog.h"
#include "ZellvaneSettings.h"
#include "ZellvaneUtils.h"

#include "Async/Async.h"
#include "Async/ParallelFor.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "HAL/Event.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"

#define LOCTEXT_NAMESPACE "ZellvaneCopyRunner"

std::atomic<int32> FZellvaneCopyRunner::ActiveBatchCount{0};
TArray<TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe>> FZellvaneCopyRunner::LiveRunners;

namespace
{
	// Below this a second thread costs more than it saves.
	constexpr int32 MinJobsToLayOutSideBySide = 64;

	const TCHAR* const PackageExtensions[] = {TEXT(".m.ubulk"), TEXT(".m.uptnl"), TEXT(".uasset"), TEXT(".umap"), TEXT(".uexp"), TEXT(".ubulk"), TEXT(".uptnl")};

	// The destination without its package-family extension: a package and its companions share it.
	FString PackageGroupKey(const FString& DestFile)
	{
		for (const TCHAR* Extension : PackageExtensions)
		{
			if (DestFile.EndsWith(Extension, ESearchCase::IgnoreCase))
			{
				return DestFile.LeftChop(FCString::Strlen(Extension));
			}
		}
		return DestFile;
	}
}

FZellvaneCopyRunner::FZellvaneCopyRunner(TArray<FZellvaneCopyJob> InJobs, FOnComplete InOnComplete)
	: Jobs(MoveTemp(InJobs)), OnComplete(MoveTemp(InOnComplete))
{
	Result.JobCount = Jobs.Num();
}

int32 FZellvaneCopyRunner::ChooseWorkerCount(int32 NumJobs)
{
	int32 Requested = CVarOxtarraCopyWorkers.GetValueOnAnyThread();
	if (Requested < 1)
	{
		Requested = FZellvaneSettings::Get().CopyWorkerCount;
	}
	if (NumJobs < 6)
	{
		return 1;
	}
	if (Requested >= 1)
	{
		return FMath::Min(Requested, 16);
	}
	return FMath::Max(FMath::Min(FPlatformMisc::NumberOfCoresIncludingHyperthreads() / 2, 6), 2);
}

FZellvaneCopyResult FZellvaneCopyRunner::RunSync(const TArray<FZellvaneCopyJob>& Jobs)
{
	return RunSyncWith(Jobs, FLayout(), FCopiedAhead(), nullptr);
}

FZellvaneCopyResult FZellvaneCopyRunner::RunSync(const TArray<FZellvaneCopyJob>& Jobs, FBeforeCopies BeforeCopies)
{
	if (!BeforeCopies || !IsInGameThread())
	{
		return RunSyncWith(Jobs, FLayout(), FCopiedAhead(), nullptr, MoveTemp(BeforeCopies));
	}
	// The batch copies here, as any synchronous batch does: handing the whole batch to a worker and waiting for it
	// cost the caller two thread hand-overs for nothing, as it waits for the copies either way. What BeforeCopies
	// waits for (the storage device) is offered to a worker at once, and the batch goes on: a batch of a few files
	// copies under temporary names meanwhile and needs it done only at its first move into place; a larger batch
	// needs it before its first copy (a flush that runs while the batch writes takes the batch's data to the device
	// along with it on a journaling file system). Where it is needed and no worker has taken it up yet (a busy
	// machine), this thread does it rather than wait for a worker to come: the caller waits for the device either
	// way, and a hand-over would only add to it. A stop before it has ended leaves only temporaries, which the journal
	// already names (it is written before the batch starts, only not yet on the device).
	struct FTurn
	{
		FBeforeCopies Work;
		std::atomic<bool> bTaken{false};
		FEvent* Ended = FPlatformProcess::GetSynchEventFromPool(true);
		~FTurn() { FPlatformProcess::ReturnSynchEventToPool(Ended); }
		bool Take() { return !bTaken.exchange(true); }
		void Run()
		{
			Work();
			Work = nullptr;
			Ended->Trigger();
		}
	};
	const TSharedRef<FTurn, ESPMode::ThreadSafe> Turn = MakeShared<FTurn, ESPMode::ThreadSafe>();
	Turn->Work = MoveTemp(BeforeCopies);
	Async(EAsyncExecution::ThreadPool, [Turn]() {
		if (Turn->Take())
		{
			Turn->Run();
		}
	});
	const auto Settle = [&Turn]() {
		if (Turn->Take())
		{
			Turn->Run();
		}
		Turn->Ended->Wait();
	};
	const bool bFewFiles = ChooseWorkerCount(Jobs.Num()) < 2;
	FZellvaneCopyResult Result = RunSyncWith(Jobs, FLayout(), FCopiedAhead(), nullptr, bFewFiles ? FBeforeCopies() : FBeforeCopies(Settle),
		bFewFiles ? FBeforeCopies(Settle) : FBeforeCopies());
	// Done before the caller goes on, also when no file was placed: what it runs belongs to the caller.
	Settle();
	return Result;
}

FZellvaneCopyResult FZellvaneCopyRunner::RunSync(const TArray<FZellvaneCopyJob>& Jobs, FLayout Layout, FBeforeWrite BeforeWrite)
{
	return RunSyncWith(Jobs, MoveTemp(Layout), FCopiedAhead(), MoveTemp(BeforeWrite));
}

FZellvaneCopyResult FZellvaneCopyRunner::RunSync(const TArray<FZellvaneCopyJob>& Jobs, FCopiedAhead CopiedAhead, FBeforeWrite BeforeWrite)
{
	return RunSyncWith(Jobs, FLayout(), MoveTemp(CopiedAhead), MoveTemp(BeforeWrite));
}

FZellvaneCopyResult FZellvaneCopyRunner::RunSyncWith(const TArray<FZellvaneCopyJob>& Jobs, FLayout Layout, FCopiedAhead CopiedAhead, FBeforeWrite BeforeWrite,
	FBeforeCopies BeforeCopies, FBeforeCopies BeforePlacing)
{
	const TSharedRef<FZellvaneCopyRunner, ESPMode::ThreadSafe> Runner = MakeShared<FZellvaneCopyRunner, ESPMode::ThreadSafe>(Jobs, FOnComplete());
	Runner->Layout = MoveTemp(Layout);
	Runner->BeforeWrite = MoveTemp(BeforeWrite);
	Runner->BeforeCopies = MoveTemp(BeforeCopies);
	Runner->BeforePlacing = MoveTemp(BeforePlacing);
	if (CopiedAhead.Results.Num() == Jobs.Num() && CopiedAhead.bCopied.Num() == Jobs.Num())
	{
		Runner->CopiedAhead = MoveTemp(CopiedAhead);
	}
	Runner->RunBatch();
	Runner->bFinished = true;
	return Runner->Result;
}

int32 FZellvaneCopyRunner::FCopiedAhead::Num() const
{
	int32 Count = 0;
	for (const bool bCopiedJob : bCopied)
	{
		Count += bCopiedJob ? 1 : 0;
	}
	return Count;
}

TArray<FZellvaneCopyJobResult> FZellvaneCopyRunner::CopyAhead(const TArray<FZellvaneCopyJob>& Jobs, FBeforeWrite BeforeWrite)
{
	FZellvaneCopyRunner Runner(Jobs, FOnComplete());
	Runner.BeforeWrite = MoveTemp(BeforeWrite);
	TArray<FZellvaneCopyJobResult> JobResults;
	JobResults.SetNum(Runner.Jobs.Num());
	Runner.Layout = LayOut(Runner.Jobs);
	Runner.ReadyDestinationFolders();
	for (const FJobGroup& Group : Runner.Layout.Groups)
	{
		if (Runner.bStopped.load())
		{
			break;
		}
		Runner.CopyGroup(Group, JobResults);
	}
	return JobResults;
}

FZellvaneCopyRunner::FLayout FZellvaneCopyRunner::LayOut(const TArray<FZellvaneCopyJob>& Jobs, const TArray<bool>& Skip)
{
	FLayout Layout;
	// The groups and the folders are independent, and each is a string-heavy pass over every job: side by side,
	// a large batch waits for the longer of them only.
	const auto Part = [&Jobs, &Skip, &Layout](int32 Index) {
		if (Index == 0)
		{
			PlanDestinationFolders(Jobs, Skip, Layout);
		}
		else
		{
			Layout.Groups = GroupJobsByPackage(Jobs, Skip);
		}
	};
	int32 ToCopy = Jobs.Num();
	for (const bool bSkipped : Skip)
	{
		ToCopy -= bSkipped ? 1 : 0;
	}
	if (ToCopy >= MinJobsToLayOutSideBySide)
	{
		ParallelFor(TEXT("ZellvaneCopyLayout"), 2, 1, Part, EParallelForFlags::Unbalanced);
	}
	else
	{
		Part(0);
		Part(1);
	}
	Layout.JobCount = Jobs.Num();
	return Layout;
}

TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe> FZellvaneCopyRunner::StartAsync(const FText& Title, TArray<FZellvaneCopyJob> Jobs, FOnComplete OnComplete,
	FBeforeWrite BeforeWrite, FBeforeCopies BeforeCopies)
{
	if (Jobs.Num() == 0)
	{
		if (OnComplete)
		{
			OnComplete(FZellvaneCopyResult());
		}
		return nullptr;
	}
	const TSharedRef<FZellvaneCopyRunner, ESPMode::ThreadSafe> Runner = MakeShared<FZellvaneCopyRunner, ESPMode::ThreadSafe>(MoveTemp(Jobs), MoveTemp(OnComplete));
	Runner->BeforeWrite = MoveTemp(BeforeWrite);
	Runner->BeforeCopies = MoveTemp(BeforeCopies);
	const int32 Active = ++ActiveBatchCount;
	if (Active > 1)
	{
		UE_LOG(LogOxtarra, Warning, TEXT("A second copy task started while another one is still running (%d active)"), Active);
	}
	Runner->ShowProgressNotification(Title);
	LiveRunners.Add(Runner);
	// LiveRunners owns the batch until it completes on the game thread, which waits for the worker to finish:
	// the pool task holds no reference, so the batch never dies on a pool thread, nor after the module.
	FZellvaneCopyRunner* const Raw = &Runner.Get();
	Async(EAsyncExecution::ThreadPool, [Raw]() { Raw->BackgroundTaskBody(); });
	const TWeakPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe> Weak = Runner;
	Runner->TickerHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak](float DeltaTime) {
		const TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe> Pinned = Weak.Pin();
		return Pinned.IsValid() && Pinned->TickProgress(DeltaTime);
	}), 0.1f);
	return Runner;
}

int32 FZellvaneCopyRunner::GetActiveCount() { return ActiveBatchCount.load(); }
bool FZellvaneCopyRunner::IsAnyActive() { return ActiveBatchCount.load() > 0; }

void FZellvaneCopyRunner::CancelAllAndWait()
{
	if (LiveRunners.Num() > 0)
	{
		UE_LOG(LogOxtarra, Display, TEXT("Shutting down: cancelling %d running copy task(s) and waiting for them to stop"), LiveRunners.Num());
	}
	WaitAndCompleteAll(true);
}

void FZellvaneCopyRunner::FinishAllAndWait()
{
	if (LiveRunners.Num() > 0)
	{
		UE_LOG(LogOxtarra, Display, TEXT("Shutting down: waiting for %d running copy task(s) to finish"), LiveRunners.Num());
	}
	WaitAndCompleteAll(false);
}

void FZellvaneCopyRunner::WaitAndCompleteAll(bool bCancel)
{
	// A completion may start another batch; it is handled in its turn.
	while (LiveRunners.Num() > 0)
	{
		if (bCancel)
		{
			for (const TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe>& Runner : LiveRunners)
			{
				Runner->bCancelRequested = true;
			}
		}
		const TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe> Runner = LiveRunners[0];
		// A package being copied is finished first, so no package is left half written.
		while (!Runner->bFinished.load())
		{
			FPlatformProcess::Sleep(0.001f);
		}
		Runner->Complete();
	}
}

void FZellvaneCopyRunner::RequestCancel()
{
	bCancelRequested = true;
	if (Notification.IsValid())
	{
		Notification->SetText(LOCTEXT("CancellingCopy", "正在取消复制…"));
	}
	UE_LOG(LogOxtarra, Log, TEXT("Copy task cancel requested"));
}

TArray<FZellvaneCopyRunner::FJobGroup> FZellvaneCopyRunner::GroupJobsByPackage(const TArray<FZellvaneCopyJob>& Jobs, const TArray<bool>& Skip)
{
	TArray<FJobGroup> Groups;
	TMap<FString, int32> GroupOfKey;
	for (int32 Index = 0; Index < Jobs.Num(); ++Index)
	{
		if (Skip.IsValidIndex(Index) && Skip[Index])
		{
			continue;
		}
		const FString Key = PackageGroupKey(Jobs[Index].DestFile);
		if (const int32* Existing = GroupOfKey.Find(Key))
		{
			Groups[*Existing].Add(Index);
		}
		else
		{
			GroupOfKey.Add(Key, Groups.Num());
			Groups.Add(FJobGroup{Index});
		}
	}
	return Groups;
}

void FZellvaneCopyRunner::RunBatch()
{
	const double Start = FPlatformTime::Seconds();
	TArray<FZellvaneCopyJobResult> JobResults;
	if (CopiedAhead.Results.Num() == Jobs.Num())
	{
		JobResults = MoveTemp(CopiedAhead.Results);
		DoneCount += CopiedAhead.Num();
	}
	else
	{
		JobResults.SetNum(Jobs.Num());
	}
	if (Layout.JobCount != Jobs.Num())
	{
		Layout = LayOut(Jobs, CopiedAhead.bCopied);
	}
	const TArray<FJobGroup>& Groups = Layout.Groups;
	const int32 Workers = ChooseWorkerCount(Jobs.Num());
	ReadyDestinationFolders();
	if (BeforeCopies)
	{
		BeforeCopies();
		BeforeCopies = nullptr;
	}

	if (Groups.IsEmpty())
	{
		// Every job was copied ahead of the batch.
	}
	else if (Workers >= 2)
	{
		// Each of the workers takes packages until none are left; this thread is one of them, and the call returns
		// when all are done.
		std::atomic<int32> NextGroup{0};
		ParallelFor(TEXT("ZellvaneCopyWorkers"), Workers, 1, [this, &NextGroup, &Groups, &JobResults](int32) { WorkerLoop(NextGroup, Groups, JobResults); },
			EParallelForFlags::Unbalanced);
	}
	else
	{
		for (const FJobGroup& Group : Groups)
		{
			if (bCancelRequested.load() || bStopped.load())
			{
				break;
			}
			CopyGroup(Group, JobResults);
		}
	}

	Tally(JobResults);
	if (bCancelRequested.load())
	{
		Result.bCancelled = true;
	}
	Result.bStopped = bStopped.load();
	const double Seconds = FPlatformTime::Seconds() - Start;
	if (UE_LOG_ACTIVE(LogOxtarra, Display))
	{
		const double MegaBytes = Result.CopiedBytes / ZellvaneByteUnits::BytesPerMegabyte;
		UE_LOG(LogOxtarra, Display, TEXT("[perf] copy-batch: jobs=%d ok=%d failed=%d missing=%d backedup=%d bytes=%.1f MB total=%.1f ms (%.1f files/s, %.1f MB/s, workers=%d, thread=%s)"),
			Jobs.Num(), Result.CopiedCount, Result.FailedCount, Result.MissingCount, Result.BackedUpCount, MegaBytes, Seconds * 1000.0,
			Jobs.Num() / FMath::Max(Seconds, 0.001), MegaBytes / FMath::Max(Seconds, 0.001), Workers, IsInGameThread() ? TEXT("game") : TEXT("worker"));
	}
}

// Each destination folder is made once for the batch: made per file, the same few folders were tested and made
// hundreds of times, by several threads at once; made all before the workers started, the batch waited on one
// thread for hundreds of folders. A folder that cannot be made is tried again, and reported, by the copy of each
// of its files.
void FZellvaneCopyRunner::PlanDestinationFolders(const TArray<FZellvaneCopyJob>& Jobs, const TArray<bool>& Skip, FLayout& Out)
{
	const auto Skipped = [&Skip](int32 Index) { return Skip.IsValidIndex(Index) && Skip[Index]; };
	FZellvaneCaseSensitivePathSet Unique;
	for (int32 Index = 0; Index < Jobs.Num(); ++Index)
	{
		if (Skipped(Index))
		{
			continue;
		}
		const FZellvaneCopyJob& Job = Jobs[Index];
		const FString Folder = FPaths::GetPath(Job.DestFile);
		Unique.Add(Folder);
		// The parents too (an entry folder's category folder), so that a folder below one the batch found or made
		// is made in one step rather than by a search of its whole path.
		const FString Parent = FPaths::GetPath(Folder);
		if (!Parent.IsEmpty() && !FPaths::IsRelative(Parent))
		{
			Unique.Add(Parent);
		}
	}
	TArray<FString>& Folders = Out.Folders;
	Folders = Unique.Array();
	Folders.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; });
	TZellvaneCaseSensitivePathMap<int32> IndexOfFolder;
	for (int32 Index = 0; Index < Folders.Num(); ++Index)
	{
		IndexOfFolder.FindOrAdd(Folders[Index]) = Index;
	}
	Out.ParentFolder.Init(INDEX_NONE, Folders.Num());
	for (int32 Index = 0; Index < Folders.Num(); ++Index)
	{
		const int32* Parent = IndexOfFolder.Find(FPaths::GetPath(Folders[Index]));
		Out.ParentFolder[Index] = Parent && *Parent != Index ? *Parent : INDEX_NONE;
	}
	Out.FolderOfJob.Reset(Jobs.Num());
	for (int32 Index = 0; Index < Jobs.Num(); ++Index)
	{
		Out.FolderOfJob.Add(Skipped(Index) ? INDEX_NONE : *IndexOfFolder.Find(FPaths::GetPath(Jobs[Index].DestFile)));
	}
}

// Whether a job's folder was made for it just before the batch is known only now, after the marks.
void FZellvaneCopyRunner::ReadyDestinationFolders()
{
	const int32 FolderCount = Layout.Folders.Num();
	bFolderIsNew.Init(false, FolderCount);
	bFolderIsThere.Init(false, FolderCount);
	bFolderIsFresh.Init(false, FolderCount);
	for (int32 Index = 0; Index < Jobs.Num(); ++Index)
	{
		if (Jobs[Index].bIntoFreshFolder && Layout.FolderOfJob[Index] != INDEX_NONE)
		{
			bFolderIsFresh[Layout.FolderOfJob[Index]] = true;
		}
	}
	FolderMade = std::make_unique<std::once_flag[]>(FolderCount);
}

void FZellvaneCopyRunner::EnsureFolder(int32 Folder)
{
	std::call_once(FolderMade[Folder], [this, Folder]() { MakeFolder(Folder); });
}

// A folder whose parent this batch has just made is made without looking for it first; one whose parent is there
// is looked for and made in one step. A relative folder is left to the per-file path, which makes it as it always did.
void FZellvaneCopyRunner::MakeFolder(int32 Folder)
{
	const FString& Path = Layout.Folders[Folder];
	if (Path.IsEmpty() || FPaths::IsRelative(Path))
	{
		return;
	}
	// A new entry's folder, made with its mark before the copy: the folders below it are new as well.
	if (bFolderIsFresh[Folder])
	{
		bFolderIsNew[Folder] = true;
		bFolderIsThere[Folder] = true;
		return;
	}
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	const int32 Parent = Layout.ParentFolder[Folder];
	if (Parent != INDEX_NONE)
	{
		EnsureFolder(Parent);
		if (bFolderIsNew[Parent])
		{
			bFolderIsNew[Folder] = PlatformFile.CreateDirectory(*Path);
			bFolderIsThere[Folder] = bFolderIsNew[Folder];
			return;
		}
		if (bFolderIsThere[Parent])
		{
			const bool bWasThere = PlatformFile.DirectoryExists(*Path);
			bFolderIsNew[Folder] = !bWasThere && PlatformFile.CreateDirectory(*Path);
			bFolderIsThere[Folder] = bWasThere || bFolderIsNew[Folder];
			return;
		}
	}
	const bool bWasThere = PlatformFile.DirectoryExists(*Path);
	bFolderIsNew[Folder] = !bWasThere && PlatformFile.CreateDirectoryTree(*Path);
	bFolderIsThere[Folder] = bWasThere || bFolderIsNew[Folder];
}

void FZellvaneCopyRunner::WorkerLoop(std::atomic<int32>& NextGroup, const TArray<FJobGroup>& Groups, TArray<FZellvaneCopyJobResult>& JobResults)
{
	for (int32 Index = NextGroup++; Index < Groups.Num() && !bCancelRequested.load() && !bStopped.load(); Index = NextGroup++)
	{
		CopyGroup(Groups[Index], JobResults);
	}
}

// A package's files are copied together: a cancel is only looked at between packages. A stop is looked at before
// every file: nothing is written once it has been asked for.
void FZellvaneCopyRunner::CopyGroup(const FJobGroup& Group, TArray<FZellvaneCopyJobResult>& JobResults)
{
	for (const int32 Index : Group)
	{
		if (bStopped.load())
		{
			return;
		}
		CopyOneJob(Index, JobResults[Index]);
		++DoneCount;
	}
}

bool FZellvaneCopyRunner::MayWrite()
{
	if (!BeforeWrite)
	{
		return true;
	}
	if (bStopped.load())
	{
		return false;
	}
	if (!BeforeWrite())
	{
		bStopped = true;
		return false;
	}
	return true;
}

// The move into place is the write that counts: a copy whose look says no by then leaves only its temporary, which
// goes, and the destination as it was.
bool FZellvaneCopyRunner::CopyIntoPlaceAsking(const FString& Source, const FString& Destination, bool bIntoNewFolder, int64& OutCopiedBytes)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	OutCopiedBytes = -1;
	const FString Temp = ZellvanePaths::CopyTemporaryPathFor(Destination);
	bool bReplace = false;
	if (!bIntoNewFolder)
	{
		if (!PlatformFile.FileExists(*Source))
		{
			return false;
		}
		const FString Folder = FPaths::GetPath(Destination);
		if (!Folder.IsEmpty() && !PlatformFile.DirectoryExists(*Folder))
		{
			PlatformFile.CreateDirectoryTree(*Folder);
		}
		bReplace = PlatformFile.FileExists(*Destination);
		PlatformFile.DeleteFile(*Temp);
	}
	int64 Copied = -1;
	const bool bCopied = PlatformFile.CopyFileWithSize(*Temp, *Source, Copied) && MayWrite();
	if (bCopied)
	{
		WaitBeforePlacing();
	}
	const bool bPlaced = bCopied
		&& (bReplace ? IFileManager::Get().Move(*Destination, *Temp, true, true, false, true) : PlatformFile.MoveFile(*Destination, *Temp));
	if (!bPlaced)
	{
		PlatformFile.DeleteFile(*Temp);
		return false;
	}
	OutCopiedBytes = Copied;
	return bIntoNewFolder || PlatformFile.FileExists(*Destination);
}

bool FZellvaneCopyRunner::CopyFileInBatch(const FString& Source, const FString& Destination)
{
	int64 Copied = -1;
	return CopiesAsking() ? CopyIntoPlaceAsking(Source, Destination, false, Copied) : ZellvanePaths::CopyFileChecked(Source, Destination);
}

void FZellvaneCopyRunner::WaitBeforePlacing()
{
	if (BeforePlacing)
	{
		std::call_once(PlacingCleared, [this]() { BeforePlacing(); });
	}
}

void FZellvaneCopyRunner::CopyOneJob(int32 Index, FZellvaneCopyJobResult& Out)
{
	Out = FZellvaneCopyJobResult();
	const FZellvaneCopyJob& Job = Jobs[Index];
	if (!MayWrite())
	{
		return;
	}
	EnsureFolder(Layout.FolderOfJob[Index]);
	// Nothing in a folder this batch made can be replaced, so that copy needs none of the checks that guard an
	// existing file (and a file hard-linked to a twin in another entry): one attempt, as the checked copy makes, and
	// the source is looked for only when it fails.
	if (Job.BackupFile.IsEmpty() && (bFolderIsNew[Layout.FolderOfJob[Index]] || Job.bIntoFreshFolder))
	{
		CopyIntoNewFolder(Job, Out);
		return;
	}
	if (!FPaths::FileExists(Job.SourceFile))
	{
		ReportMissingSource(Job, Out);
		return;
	}
	if (!Job.BackupFile.IsEmpty() && FPaths::FileExists(Job.DestFile))
	{
		if (!CopyFileInBatch(Job.DestFile, Job.BackupFile))
		{
			Out.bFailed = true;
			Out.Message = FString::Printf(TEXT("Failed to back up the existing file; skipping this file to stay safe: %s"), *Job.DestFile);
			return;
		}
		Out.bBackedUp = true;
		if (!MayWrite())
		{
			return;
		}
	}
	if (CopyFileInBatch(Job.SourceFile, Job.DestFile))
	{
		ReportCopied(Job, Out);
	}
	else
	{
		ReportFailedCopy(Job, Out);
	}
}

// The copy says how many bytes it wrote, and nothing else writes a file in a folder this batch made: that is the
// copy's size, with no look at it afterwards. It too lands under a temporary name first, so that a copy cut short
// leaves nothing that passes for the file.
void FZellvaneCopyRunner::CopyIntoNewFolder(const FZellvaneCopyJob& Job, FZellvaneCopyJobResult& Out)
{
	int64 CopiedBytes = -1;
	if (CopiesAsking() ? CopyIntoPlaceAsking(Job.SourceFile, Job.DestFile, true, CopiedBytes)
					: ZellvanePaths::CopyFileIntoPlace(Job.SourceFile, Job.DestFile, false, CopiedBytes, true))
	{
		ReportCopied(Job, Out, CopiedBytes);
	}
	else if (!FPaths::FileExists(Job.SourceFile))
	{
		ReportMissingSource(Job, Out);
	}
	else
	{
		ReportFailedCopy(Job, Out);
	}
}

void FZellvaneCopyRunner::ReportCopied(const FZellvaneCopyJob& Job, FZellvaneCopyJobResult& Out, int64 KnownCopiedSize)
{
	Out.bCopied = true;
	LiveCopiedBytes += FMath::Max<int64>(Job.SizeBytes, 0);
	if (Job.bMeasureCopy)
	{
		Out.CopiedSize = KnownCopiedSize >= 0 ? KnownCopiedSize : FPlatformFileManager::Get().GetPlatformFile().FileSize(*Job.DestFile);
	}
}

void FZellvaneCopyRunner::ReportMissingSource(const FZellvaneCopyJob& Job, FZellvaneCopyJobResult& Out)
{
	Out.bMissing = true;
	Out.Message = FString::Printf(TEXT("Library file missing, skipped: %s"), *Job.SourceFile);
}

void FZellvaneCopyRunner::ReportFailedCopy(const FZellvaneCopyJob& Job, FZellvaneCopyJobResult& Out)
{
	Out.Message = FString::Printf(TEXT("Copy failed: %s -> %s"), *Job.SourceFile, *Job.DestFile);
}

void FZellvaneCopyRunner::Tally(const TArray<FZellvaneCopyJobResult>& JobResults)
{
	for (int32 Index = 0; Index < JobResults.Num(); ++Index)
	{
		const FZellvaneCopyJobResult& Job = JobResults[Index];
		if (Job.bMissing)
		{
			++Result.MissingCount;
			Result.Messages.Add(Job.Message);
			continue;
		}
		if (Job.bFailed)
		{
			++Result.FailedCount;
			Result.Messages.Add(Job.Message);
			continue;
		}
		Result.BackedUpCount += Job.bBackedUp ? 1 : 0;
		if (Job.bCopied)
		{
			++Result.CopiedCount;
			Result.CopiedJobIndices.Add(Index);
			Result.CopiedBytes += Jobs[Index].SizeBytes;
			KeepCopiedSize(Index, Job.CopiedSize);
		}
		else
		{
			++Result.FailedCount;
			Result.Messages.Add(Job.Message);
		}
	}
}

void FZellvaneCopyRunner::KeepCopiedSize(int32 Index, int64 Size)
{
	if (Size == FZellvaneCopyJobResult::NotMeasured)
	{
		return;
	}
	if (Result.CopiedSizes.IsEmpty())
	{
		Result.CopiedSizes.Init(FZellvaneCopyJobResult::NotMeasured, Jobs.Num());
	}
	Result.CopiedSizes[Index] = Size;
}

void FZellvaneCopyRunner::BackgroundTaskBody()
{
	RunBatch();
	bFinished = true;
}

void FZellvaneCopyRunner::ShowProgressNotification(const FText& Title)
{
	if (!FSlateApplication::IsInitialized())
	{
		UE_LOG(LogOxtarra, Log, TEXT("Copying %d file(s) in the background (no Slate, no progress UI)"), Jobs.Num());
		return;
	}
	FNotificationInfo Info(Title);
	Info.FadeOutDuration = NotificationFadeOutSeconds;
	Info.ExpireDuration = NotificationExpireSeconds;
	Info.bFireAndForget = false;
	Info.bUseThrobber = true;
	Info.bUseSuccessFailIcons = true;
	const TWeakPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe> Weak = AsShared();
	Info.ButtonDetails.Add(FNotificationButtonInfo(
		LOCTEXT("CancelCopyButton", "取消"),
		LOCTEXT("CancelCopyButtonTip", "停止复制。已经复制完的文件会保留。"),
		FSimpleDelegate::CreateLambda([Weak]() {
			if (const TSharedPtr<FZellvaneCopyRunner, ESPMode::ThreadSafe> Pinned = Weak.Pin())
			{
				Pinned->RequestCancel();
			}
		}),
		SNotificationItem::CS_Pending));
	Notification = FSlateNotificationManager::Get().AddNotification(Info);
	if (Notification.IsValid())
	{
		Notification->SetCompletionState(SNotificationItem::CS_Pending);
		UpdateProgressNotification();
	}
}

void FZellvaneCopyRunner::UpdateProgressNotification()
{
	if (!Notification.IsValid())
	{
		return;
	}
	const int32 Total = Jobs.Num();
	Notification->SetText(FText::Format(LOCTEXT("CopyingProgressFmt", "正在复制文件: {0} / {1}"),
		FText::AsNumber(FMath::Clamp(DoneCount.load(), 0, Total)), FText::AsNumber(Total)));
	Notification->SetSubText(FText::FromString(ZellvanePaths::FormatFileSize(LiveCopiedBytes.load())));
}

bool FZellvaneCopyRunner::TickProgress(float DeltaTime)
{
	(void)DeltaTime;
	UpdateProgressNotification();
	if (!bFinished.load())
	{
		return true;
	}
	Complete();
	return false;
}

void FZellvaneCopyRunner::Complete()
{
	const TSharedRef<FZellvaneCopyRunner, ESPMode::ThreadSafe> Keep = AsShared();
	FTSTicker::GetCoreTicker().RemoveTicker(TickerHandle);
	FinishOnGameThread();
	--ActiveBatchCount;
	LiveRunners.Remove(Keep);
	FOnComplete Callback = MoveTemp(OnComplete);
	OnComplete = nullptr;
	if (Callback)
	{
		Callback(Result);
	}
}

void FZellvaneCopyRunner::FinishOnGameThread()
{
	if (!Notification.IsValid())
	{
		return;
	}
	Notification->SetText(DescribeFinishedBatch(Result));
	Notification->SetSubText(FText());
	Notification->SetCompletionState(FinishedBatchState(Result));
	Notification->ExpireAndFadeout();
	Notification.Reset();
}

FText FZellvaneCopyRunner::DescribeFinishedBatch(const FZellvaneCopyResult& Batch)
{
	if (Batch.bCancelled)
	{
		return FText::Format(LOCTEXT("CopyCancelledFmt", "复制已取消：{1} 个文件中复制了 {0} 个"), Batch.CopiedCount, Batch.JobCount);
	}
	if (Batch.FailedCount < 1)
	{
		return FText::Format(LOCTEXT("CopyDoneFmt", "已复制 {0} 个文件（{1}）"), Batch.CopiedCount, FText::FromString(ZellvanePaths::FormatFileSize(Batch.CopiedBytes)));
	}
	return FText::Format(LOCTEXT("CopyFailedFmt", "复制结束，有 {0} 个错误（成功 {1} 个）—— 详见 Output Log"), Batch.FailedCount, Batch.CopiedCount);
}

SNotificationItem::ECompletionState FZellvaneCopyRunner::FinishedBatchState(const FZellvaneCopyResult& Batch)
{
	if (Batch.bCancelled)
	{
		return SNotificationItem::CS_None;
	}
	return Batch.FailedCount > 0 ? SNotificationItem::CS_Fail : SNotificationItem::CS_Success;
}

void FZellvaneCopyRunner::NotifyFinishedBatch(const FZellvaneCopyResult& Batch)
{
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	FNotificationInfo Info(DescribeFinishedBatch(Batch));
	Info.FadeOutDuration = NotificationFadeOutSeconds;
	Info.ExpireDuration = NotificationExpireSeconds;
	Info.bFireAndForget = true;
	Info.bUseSuccessFailIcons = true;
	if (const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info))
	{
		Item->SetCompletionState(FinishedBatchState(Batch));
	}
}

#undef LOCTEXT_NAMESPACE
