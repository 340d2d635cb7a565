#pragma once

#include "CoreMinimal.h"
#include "ZellvaneCopyRunner.h"

#include <condition_variable>
#include <memory>
#include <mutex>

// The folders of a save that asks the user nothing, marked on a pool thread while the game thread plans the items
// after them. Each item is marked as a marking before the copy would mark it (its folder made with the mark, an
// update's record kept in its backup). One thread marks them all: the marks of one save are made in one folder, whose
// lock the file system takes for each new entry there, so more threads would only wait for one another.
//
// Asked to, it also copies the files of each new entry whose folder it has just made, on a few pool threads, while
// later items are still being planned. The marking thread then only makes such a folder; the copier that takes the
// item puts the mark in first and copies after it (one thread doing the marks as well fell behind the copies it fed).
// Into a folder that holds only its mark the copy replaces nothing, and a save that stops afterwards (a folder that
// could not be marked) removes such folders whole, so the library is left as if nothing had been copied. Every other
// item (an update, a folder that was there) is copied with the save's batch.
class FZellvaneSaveMarksWhilePlanning
{
public:
	struct FMarked
	{
		bool bMarked = false;
		// The entry folder did not exist and was made for this save.
		bool bFresh = false;
		// Its files were copied (or their copy tried) while planning: Copied holds each job's result.
		bool bCopied = false;
		TArray<FZellvaneCopyJobResult> Copied;
	};

	// CopyWorkers: the threads that copy new entries' files while planning; 0 = none (every file waits for the batch).
	// BeforeWrite: asked before each mark and each file copied (FZellvaneCopyRunner::FBeforeWrite); once it says no,
	// nothing more is marked or copied and the marks fail from there.
	explicit FZellvaneSaveMarksWhilePlanning(int32 CopyWorkers = 0, FZellvaneCopyRunner::FBeforeWrite BeforeWrite = nullptr);
	// Waits for the marks and copies asked for (their folders stay: the caller removes them).
	~FZellvaneSaveMarksWhilePlanning();

	bool CopiesWhilePlanning() const { return CopyWorkers > 0; }

	// Game thread, in the order of the plan's items. Jobs: the item's copy jobs, copied once its new folder is marked
	// (when this copies while planning). AddedFiles: an update's files that its entry does not have yet.
	void Mark(const FString& Folder, const FString& BackupFolder, bool bUpdate, const TArray<FZellvaneCopyJob>& Jobs, TArray<FString> AddedFiles);
	// Waits until every mark asked for is made or has failed, and every copy begun has ended (the calling thread
	// copies too meanwhile); by item, in the order they were asked for. Once a mark has failed no further copy begins.
	TArray<FMarked>& Finish();

private:
	struct FRequest
	{
		FString Folder;
		FString BackupFolder;
		bool bUpdate = false;
		TArray<FString> AddedFiles;
		TArray<FZellvaneCopyJob> Jobs;
	};

	struct FShared
	{
		std::mutex Mutex;
		// A request for the marker, an item for the copiers, the end of the marker or of a copier: each waits on
		// its own, so that a request wakes one thread, not all.
		std::condition_variable Requested;
		std::condition_variable ToCopyOrDone;
		std::condition_variable Ended;
		TArray<FRequest> Requests;
		// By request, as long as the requests; filled in by the marking thread or, for an item it passed on, the copier.
		TArray<FMarked> Results;
		// Items whose new folder was made (and marked, unless its copier is to mark it) and whose files wait for a
		// copier, by item.
		struct FToCopy
		{
			int32 Item = INDEX_NONE;
			bool bMarkPending = false;
		};
		TArray<FToCopy> ToCopy;
		int32 NextToCopy = 0;
		int32 RunningCopiers = 0;
		bool bNoMore = false;
		bool bWorkerDone = false;
		// A mark failed: the save stops, so nothing more is copied.
		bool bStopCopying = false;
		// Set once, before the threads start; only read afterwards.
		FZellvaneCopyRunner::FBeforeWrite BeforeWrite;
	};

	static void Work(const std::shared_ptr<FShared>& Shared, bool bCopyFresh);
	// Copies waiting items until the marks are done and none is left.
	static void Copy(const std::shared_ptr<FShared>& Shared);

	std::shared_ptr<FShared> Shared;
	int32 CopyWorkers = 0;
	bool bWorkerStarted = false;
	bool bCopiersStarted = false;
	bool bFinished = false;
};

struct FZellvaneSavePlanItem;
class FZellvaneWorkMarkWatch;

namespace ZellvaneSaveMarks
{
	// Marks the folders one item of a save writes: its entry folder (made when missing) and, for an update, its backup
	// folder with the record its replaced files belong with and the update's mark naming the files it adds
	// (ZellvaneRecovery::UnfinishedUpdateMark). bOutFresh: the entry folder of a new entry did not exist. Any thread.
	bool MarkItemFolders(const FString& Folder, const FString& BackupFolder, bool bUpdate, const TArray<FString>& AddedFiles, bool& bOutFresh);

	// The files an update with a backup adds to its entry (no file of that name was there), by their names in the entry.
	TArray<FString> FilesAddedByUpdate(const FZellvaneSavePlanItem& Item);

	// A copy straight into a new entry's folder that its marking made is copied as into a folder the copy made.
	void NoteFreshFolder(const FString& Folder, FZellvaneCopyJob& Job);

	// The look of a save before each file it writes into the library: its mark is still this editor's (null: no look).
	FZellvaneCopyRunner::FBeforeWrite BeforeEachWrite(const TSharedPtr<FZellvaneWorkMarkWatch, ESPMode::ThreadSafe>& Watch);
}
