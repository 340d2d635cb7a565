#include "ZellvaneSaveMarksWhilePlanning.h"

#include "ZellvaneRecovery.h"
#include "ZellvaneSaveTypes.h"
#include "ZellvaneWorkMarker.h"
#include "ZellvaneWorkMarkWatch.h"

#include "Async/Async.h"
#include "Misc/FileHelper.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/Paths.h"

namespace ZellvaneSaveMarks
{
	bool MarkItemFolders(const FString& Folder, const FString& BackupFolder, bool bUpdate, const TArray<FString>& AddedFiles, bool& bOutFresh)
	{
		bOutFresh = false;
		if (Folder.IsEmpty())
		{
			return true;
		}
		// A new entry's folder made here holds only its mark: its files are copied as into a folder the copy made.
		bOutFresh = !bUpdate && !FPaths::DirectoryExists(Folder);
		// An update keeps the record its replaced files belong with, and its own mark (the files it adds, and later the
		// record it is about to write): the start tells by them whether the update stood, whatever edits the record saw.
		// Its backup is marked before its entry folder, so that the marker of an update cut short in its entry folder
		// always has its backup beside it until the update has ended one way or the other.
		TArray<uint8> Record;
		return (BackupFolder.IsEmpty()
				   || (ZellvaneWorkMarker::MarkFolder(BackupFolder) && FFileHelper::LoadFileToArray(Record, *FPaths::Combine(Folder, TEXT("entry.json")))
					   && FFileHelper::SaveArrayToFile(Record, *FPaths::Combine(BackupFolder, TEXT("entry.json")))
					   && ZellvaneRecovery::MarkUpdateUnfinished(BackupFolder, AddedFiles)))
			&& ZellvaneWorkMarker::MarkFolder(Folder);
	}

	TArray<FString> FilesAddedByUpdate(const FZellvaneSavePlanItem& Item)
	{
		TArray<FString> Added;
		if (Item.BackupFolder.IsEmpty())
		{
			return Added;
		}
		for (int32 Index = 0; Index < FMath::Min(Item.Jobs.Num(), Item.Files.Num()); ++Index)
		{
			if (Item.Jobs[Index].BackupFile.IsEmpty() && !Item.Files[Index].FileNameInEntry.IsEmpty())
			{
				Added.Add(Item.Files[Index].FileNameInEntry);
			}
		}
		return Added;
	}

	void NoteFreshFolder(const FString& Folder, FZellvaneCopyJob& Job)
	{
		Job.bIntoFreshFolder = Job.BackupFile.IsEmpty() && FPaths::GetPath(Job.DestFile).Equals(Folder, ESearchCase::CaseSensitive);
	}

	FZellvaneCopyRunner::FBeforeWrite BeforeEachWrite(const TSharedPtr<FZellvaneWorkMarkWatch, ESPMode::ThreadSafe>& Watch)
	{
		if (!Watch.IsValid())
		{
			return nullptr;
		}
		return [Watch]() { return Watch->StillOwn(); };
	}
}

FZellvaneSaveMarksWhilePlanning::FZellvaneSaveMarksWhilePlanning(int32 InCopyWorkers, FZellvaneCopyRunner::FBeforeWrite BeforeWrite)
	: Shared(std::make_shared<FShared>()), CopyWorkers(FMath::Max(InCopyWorkers, 0))
{
	Shared->BeforeWrite = MoveTemp(BeforeWrite);
}

FZellvaneSaveMarksWhilePlanning::~FZellvaneSaveMarksWhilePlanning()
{
	Finish();
}

void FZellvaneSaveMarksWhilePlanning::Mark(const FString& Folder, const FString& BackupFolder, bool bUpdate, const TArray<FZellvaneCopyJob>& Jobs,
	TArray<FString> AddedFiles)
{
	check(!bFinished);
	// Made before the lock is taken, so that the threads at work wait for no copying of paths.
	FRequest Request;
	Request.Folder = Folder;
	Request.BackupFolder = BackupFolder;
	Request.bUpdate = bUpdate;
	Request.AddedFiles = MoveTemp(AddedFiles);
	if (CopiesWhilePlanning() && !bUpdate)
	{
		Request.Jobs = Jobs;
	}
	{
		const std::lock_guard<std::mutex> Lock(Shared->Mutex);
		Shared->Requests.Add(MoveTemp(Request));
		Shared->Results.AddDefaulted();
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
// indices. A new entry's folder made here is handed to the copiers, which mark it before they copy into it.
void FZellvaneSaveMarksWhilePlanning::Work(const std::shared_ptr<FShared>& Shared, bool bCopyFresh)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	int32 Next = 0;
	for (;;)
	{
		FString Folder;
		FString BackupFolder;
		bool bUpdate = false;
		TArray<FString> AddedFiles;
		bool bHasJobs = false;
		bool bStopped = false;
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
			AddedFiles = Request.AddedFiles;
			bHasJobs = !Request.Jobs.IsEmpty();
			bStopped = Shared->bStopCopying;
		}
		// Nothing more is written once the save's mark is no longer this editor's: the mark fails, and the save stops.
		const bool bMayWrite = !Shared->BeforeWrite || Shared->BeforeWrite();
		const bool bMayCopy = bCopyFresh && !bUpdate && bHasJobs && !Folder.IsEmpty() && !bStopped && bMayWrite;
		FMarked Marked;
		bool bMarkPending = false;
		// A folder that was not there and is made now is fresh, and its copier marks it. (Making a folder that is there
		// succeeds too, so it is looked for first: what is in a folder the save did not make is never its to remove.)
		if (bMayCopy && !PlatformFile.DirectoryExists(*Folder) && PlatformFile.CreateDirectory(*Folder))
		{
			Marked.bFresh = true;
			bMarkPending = true;
		}
		else if (bMayWrite)
		{
			Marked.bMarked = ZellvaneSaveMarks::MarkItemFolders(Folder, BackupFolder, bUpdate, AddedFiles, Marked.bFresh);
		}
		const bool bQueued = bMayCopy && Marked.bFresh && (bMarkPending || Marked.bMarked);
		bool bStop = false;
		{
			const std::lock_guard<std::mutex> Lock(Shared->Mutex);
			Shared->Results[Next] = Marked;
			if (!bMarkPending && !Marked.bMarked)
			{
				Shared->bStopCopying = bStop = true;
			}
			if (bQueued)
			{
				for (FZellvaneCopyJob& Job : Shared->Requests[Next].Jobs)
				{
					ZellvaneSaveMarks::NoteFreshFolder(Folder, Job);
				}
				Shared->ToCopy.Add(FShared::FToCopy{Next, bMarkPending});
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

// A copier marks the item it takes when the marking thread left that to it, and copies its files unless the save has
// stopped; it leaves when the marking thread is done and nothing waits.
void FZellvaneSaveMarksWhilePlanning::Copy(const std::shared_ptr<FShared>& Shared)
{
	for (;;)
	{
		FShared::FToCopy Taken;
		FString Folder;
		{
			std::unique_lock<std::mutex> Lock(Shared->Mutex);
			Shared->ToCopyOrDone.wait(Lock, [&Shared]() { return Shared->NextToCopy < Shared->ToCopy.Num() || (Shared->bNoMore && Shared->bWorkerDone); });
			if (Shared->NextToCopy >= Shared->ToCopy.Num())
			{
				--Shared->RunningCopiers;
				Shared->Ended.notify_all();
				return;
			}
			Taken = Shared->ToCopy[Shared->NextToCopy++];
			Folder = Shared->Requests[Taken.Item].Folder;
		}
		bool bMarked = true;
		if (Taken.bMarkPending)
		{
			bMarked = (!Shared->BeforeWrite || Shared->BeforeWrite()) && ZellvaneWorkMarker::WriteMarker(Folder);
		}
		TArray<FZellvaneCopyJob> Jobs;
		{
			const std::lock_guard<std::mutex> Lock(Shared->Mutex);
			Shared->Results[Taken.Item].bMarked = bMarked;
			Shared->bStopCopying = Shared->bStopCopying || !bMarked;
			if (!Shared->bStopCopying)
			{
				Jobs = MoveTemp(Shared->Requests[Taken.Item].Jobs);
				Shared->Results[Taken.Item].bCopied = true;
			}
		}
		if (!bMarked)
		{
			Shared->ToCopyOrDone.notify_all();
		}
		if (Jobs.IsEmpty())
		{
			continue;
		}
		TArray<FZellvaneCopyJobResult> Copied = FZellvaneCopyRunner::CopyAhead(Jobs, Shared->BeforeWrite);
		{
			const std::lock_guard<std::mutex> Lock(Shared->Mutex);
			Shared->Results[Taken.Item].Copied = MoveTemp(Copied);
		}
	}
}
