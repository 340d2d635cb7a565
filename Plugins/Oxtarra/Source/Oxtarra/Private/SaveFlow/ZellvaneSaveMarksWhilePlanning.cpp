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
}

FZellvaneSaveMarksWhilePlanning::FZellvaneSaveMarksWhilePlanning()
	: Shared(std::make_shared<FShared>())
{
}

FZellvaneSaveMarksWhilePlanning::~FZellvaneSaveMarksWhilePlanning()
{
	Finish();
}

void FZellvaneSaveMarksWhilePlanning::Mark(const FString& Folder, const FString& BackupFolder, bool bUpdate)
{
	check(!bFinished);
	{
		const std::lock_guard<std::mutex> Lock(Shared->Mutex);
		Shared->Requests.Add(FRequest{Folder, BackupFolder, bUpdate});
	}
	Shared->Changed.notify_all();
	if (!bWorkerStarted)
	{
		bWorkerStarted = true;
		Async(EAsyncExecution::ThreadPool, [Worker = Shared]() { Work(Worker); });
	}
}

const TArray<FZellvaneSaveMarksWhilePlanning::FMarked>& FZellvaneSaveMarksWhilePlanning::Finish()
{
	if (!bFinished)
	{
		bFinished = true;
		std::unique_lock<std::mutex> Lock(Shared->Mutex);
		Shared->bNoMore = true;
		Shared->Changed.notify_all();
		Shared->Changed.wait(Lock, [this]() { return !bWorkerStarted || Shared->bWorkerDone; });
	}
	return Shared->Results;
}

// Takes the requests in their order until the planning says there are no more; the results land at the requests'
// indices.
void FZellvaneSaveMarksWhilePlanning::Work(const std::shared_ptr<FShared>& Shared)
{
	int32 Next = 0;
	for (;;)
	{
		FRequest Request;
		{
			std::unique_lock<std::mutex> Lock(Shared->Mutex);
			Shared->Changed.wait(Lock, [&Shared, Next]() { return Next < Shared->Requests.Num() || Shared->bNoMore; });
			if (Next >= Shared->Requests.Num())
			{
				Shared->bWorkerDone = true;
				Shared->Changed.notify_all();
				return;
			}
			Request = Shared->Requests[Next];
		}
		FMarked Marked;
		Marked.bMarked = ZellvaneSaveMarks::MarkItemFolders(Request.Folder, Request.BackupFolder, Request.bUpdate, Marked.bFresh);
		{
			const std::lock_guard<std::mutex> Lock(Shared->Mutex);
			Shared->Results.Add(Marked);
		}
		++Next;
	}
}
