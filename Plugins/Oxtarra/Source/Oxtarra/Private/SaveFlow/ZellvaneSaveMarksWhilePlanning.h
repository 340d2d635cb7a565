#pragma once

#include "CoreMinimal.h"

#include <condition_variable>
#include <memory>
#include <mutex>

// The folders of a save that asks the user nothing, marked on a pool thread while the game thread plans the items
// after them. Each item is marked as a marking before the copy would mark it (its folder made with the mark, an
// update's record kept in its backup); the copy still starts only once every item is marked, and not at all when one
// could not be. One thread does it all: the marks of one save are made in one folder, whose lock the file system
// takes for each new entry there, so more threads would only wait for one another.
class FZellvaneSaveMarksWhilePlanning
{
public:
	struct FMarked
	{
		bool bMarked = false;
		// The entry folder did not exist and was made for this save.
		bool bFresh = false;
	};

	FZellvaneSaveMarksWhilePlanning();
	// Waits for the marks asked for (their folders stay: the caller removes them).
	~FZellvaneSaveMarksWhilePlanning();

	// Game thread, in the order of the plan's items.
	void Mark(const FString& Folder, const FString& BackupFolder, bool bUpdate);
	// Waits until every mark asked for is made or has failed; by item, in the order they were asked for.
	const TArray<FMarked>& Finish();

private:
	struct FRequest
	{
		FString Folder;
		FString BackupFolder;
		bool bUpdate = false;
	};

	struct FShared
	{
		std::mutex Mutex;
		std::condition_variable Changed;
		TArray<FRequest> Requests;
		TArray<FMarked> Results;
		bool bNoMore = false;
		bool bWorkerDone = false;
	};

	static void Work(const std::shared_ptr<FShared>& Shared);

	std::shared_ptr<FShared> Shared;
	bool bWorkerStarted = false;
	bool bFinished = false;
};

namespace ZellvaneSaveMarks
{
	// Marks the folders one item of a save writes: its entry folder (made when missing) and, for an update, its backup
	// folder with the record its replaced files belong with. bOutFresh: the entry folder of a new entry did not exist.
	// Any thread.
	bool MarkItemFolders(const FString& Folder, const FString& BackupFolder, bool bUpdate, bool& bOutFresh);
}
