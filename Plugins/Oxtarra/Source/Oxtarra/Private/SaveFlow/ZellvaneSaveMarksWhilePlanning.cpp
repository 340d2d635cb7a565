#include "ZellvaneSaveMarksWhilePlanning.h"

#include "ZellvaneWorkMarker.h"

#include "Async/Async.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace ZellvaneSaveMarks
{
	bool MarkItemFolders(const FString& Folder, const FString& BackupFolder, bool bUpdate, bool& bOutFresh)
	{
		bOutFresh = false;
		if (Folder.IsEmpty())
		{
			return true;
		}
		// A new entry's folder made here holds only its mark: its files are copied as into a folder the copy made.
		bOutFresh = !bUpdate && !FPaths::DirectoryExists(Folder);
		// An update keeps the record its replaced files belong with: the start tells by it whether the update stood.
		TArray<uint8> Record;
		return ZellvaneWorkMarker::MarkFolder(Folder)
			&& (BackupFolder.IsEmpty()
				|| (ZellvaneWorkMarker::MarkFolder(BackupFolder) && FFileHelper::LoadFileToArray(Record, *FPaths::Combine(Folder, TEXT("entry.json")))
					&& FFileHelper::SaveArrayToFile(Record, *FPaths::Combine(BackupFolder, TEXT("entry.json")))));
	}

	void NoteFreshFolder(const FString& Folder, FZellvaneCopyJob& Job)
	{
		Job.bIntoFreshFolder = Job.BackupFile.IsEmpty() && FPaths::GetPath(Job.DestFile).Equals(Folder, ESearchCase::CaseSensitive);
	}
}

FZellvaneSaveMarksWhilePlanning::FZellvaneSaveMarksWhilePlanning(int32 InCopyWorkers)
	: Shared(std::make_shared<FShared>()), CopyWorkers(FMath::Max(InCopyWorkers, 0))
{
}

FZellvaneSaveMarksWhilePlanning::~FZellvaneSaveMarksWhilePlanning()
{
	Finish();
}

void FZellvaneSaveMarksWhilePlanning::Mark(const FString& Folder, const FString& BackupFolder, bool bUpdate, const TArray<FZellvaneCopyJob>& Jobs)
{
	check(!bFinished);
	{
		const std::lock_guard<std::mutex> Lock(Shared->Mutex);
		FRequest& Request = Shared->Requests.AddDefaulted_GetRef();
		Request.Folder = Folder;
		Request.BackupFolder = BackupFolder;
		Request.bUpdate = bUpdate;
		if (CopiesWhilePlanning() && !bUpdate)
		{
			Request.Jobs = Jobs;
		}
	}
	Shared->Requested.notify_one();
	if (!bWorkerStarted)
	{
		bWorkerStarted = true;
		const bool bCopyFresh = CopiesWhilePlanning();
		Async(EAsyncExecution::ThreadPool, [Worker = Shared, bCopyFresh]() { Work(Worker, bCopyFresh); });
	}
	if (CopiesWhilePlanning() && !bCopiersStarted)
	{
		bCopiersStarted = true;
		{
			const std::lock_guard<std::mutex> Lock(Shared->Mutex);
			Shared->RunningCopiers += CopyWorkers;
		}
		for (int32 Index = 0; Index < CopyWorkers; ++Index)
		{
			Async(EAsyncExecution::ThreadPool, [Copier = Shared]() { Copy(Copier); });
		}
	}
}

TArray<FZellvaneSaveMarksWhilePlanning::FMarked>& FZellvaneSaveMarksWhilePlanning::Finish()
{
	if (!bFinished)
	{
		bFinished = true;
		{
			const std::lock_guard<std::mutex> Lock(Shared->Mutex);
			Shared->bNoMore = true;
		}
		Shared->Requested.notify_all();
		if (bCopiersStarted && CopyWorkers > 1)
		{
			// Waiting is all that is left for this thread: it copies beside the others (a serial copy stays one).
			{
				const std::lock_guard<std::mutex> Lock(Shared->Mutex);
				++Shared->RunningCopiers;
			}
			Copy(Shared);
		}
		std::unique_lock<std::mutex> Lock(Shared->Mutex);
		Shared->Ended.wait(Lock, [this]() { return (!bWorkerStarted || Shared->bWorkerDone) && Shared->RunningCopiers == 0; });
	}
	return Shared->Results;
}

// Takes the requests in their order until the planning says there are no more; the results land at the requests'
// indices. A new entry's folder marked fresh is handed to the copiers.
void FZellvaneSaveMarksWhilePlanning::Work(const std::shared_ptr<FShared>& Shared, bool bCopyFresh)
{
	int32 Next = 0;
	for (;;)
	{
		FString Folder;
		FString BackupFolder;
		bool bUpdate = false;
		{
			std::unique_lock<std::mutex> Lock(Shared->Mutex);
			Shared->Requested.wait(Lock, [&Shared, Next]() { return Next < Shared->Requests.Num() || Shared->bNoMore; });
			if (Next >= Shared->Requests.Num())
			{
				Shared->bWorkerDone = true;
				Shared->ToCopyOrDone.notify_all();
				Shared->Ended.notify_all();
				return;
			}
			const FRequest& Request = Shared->Requests[Next];
			Folder = Request.Folder;
			BackupFolder = Request.BackupFolder;
			bUpdate = Request.bUpdate;
		}
		FMarked Marked;
		Marked.bMarked = ZellvaneSaveMarks::MarkItemFolders(Folder, BackupFolder, bUpdate, Marked.bFresh);
		bool bQueued = false;
		bool bStop = false;
		{
			const std::lock_guard<std::mutex> Lock(Shared->Mutex);
			Shared->Results.Add(MoveTemp(Marked));
			const FMarked& Made = Shared->Results.Last();
			if (!Made.bMarked)
			{
				Shared->bStopCopying = bStop = true;
			}
			else if (bCopyFresh && Made.bFresh && !Shared->Requests[Next].Jobs.IsEmpty())
			{
				for (FZellvaneCopyJob& Job : Shared->Requests[Next].Jobs)
				{
					ZellvaneSaveMarks::NoteFreshFolder(Folder, Job);
				}
				Shared->ToCopy.Add(Next);
				bQueued = true;
			}
		}
		if (bStop)
		{
			Shared->ToCopyOrDone.notify_all();
		}
		else if (bQueued)
		{
			Shared->ToCopyOrDone.notify_one();
		}
		++Next;
	}
}

void FZellvaneSaveMarksWhilePlanning::Copy(const std::shared_ptr<FShared>& Shared)
{
	for (;;)
	{
		int32 Item = INDEX_NONE;
		TArray<FZellvaneCopyJob> Jobs;
		{
			std::unique_lock<std::mutex> Lock(Shared->Mutex);
			Shared->ToCopyOrDone.wait(Lock, [&Shared]() {
				return Shared->bStopCopying || Shared->NextToCopy < Shared->ToCopy.Num() || (Shared->bNoMore && Shared->bWorkerDone);
			});
			if (Shared->bStopCopying || Shared->NextToCopy >= Shared->ToCopy.Num())
			{
				--Shared->RunningCopiers;
				Shared->Ended.notify_all();
				return;
			}
			Item = Shared->ToCopy[Shared->NextToCopy++];
			Jobs = MoveTemp(Shared->Requests[Item].Jobs);
			Shared->Results[Item].bCopied = true;
		}
		TArray<FZellvaneCopyJobResult> Copied = FZellvaneCopyRunner::CopyAhead(Jobs);
		{
			const std::lock_guard<std::mutex> Lock(Shared->Mutex);
			Shared->Results[Item].Copied = MoveTemp(Copied);
		}
	}
}
