#include "ZellvaneFolderWalk.h"

#include "ZellvaneRecordLock.h"
#include "ZellvaneRecovery.h"
#include "ZellvaneWorkMarker.h"

#include "Async/ParallelFor.h"
#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "Misc/CString.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"

// The folders still to be listed, taken by whichever walker is free. A folder's sub-folders join as soon as it has
// been listed, so no folder waits for the others of its depth (a library holds a few categories with thousands of
// entry folders each). A walker that finds none waits while others are still listing, since those may add more.
class FZellvaneFolderWalk::FQueue
{
public:
	explicit FQueue(FNode& Root) : Outstanding(1) { Waiting.Add(&Root); }

	// Lists folders until every folder of the tree has been listed.
	void Work()
	{
		while (FNode* Node = Take())
		{
			ListFolder(*Node);
			Listed(*Node);
		}
	}

private:
	FNode* Take()
	{
		for (;;)
		{
			{
				FScopeLock Lock(&Section);
				if (!Waiting.IsEmpty())
				{
					return Waiting.Pop(false);
				}
				if (Outstanding == 0)
				{
					return nullptr;
				}
				// Reset under the lock: whatever is added or finished after this sets it again.
				More->Reset();
			}
			More->Wait();
		}
	}

	void Listed(FNode& Node)
	{
		FScopeLock Lock(&Section);
		// Last first: a walker goes on with the folder it has just listed, whose entries it has just read.
		for (int32 Index = Node.Children.Num() - 1; Index >= 0; --Index)
		{
			Waiting.Add(&Node.Children[Index]);
		}
		Outstanding += Node.Children.Num() - 1;
		if (!Node.Children.IsEmpty() || Outstanding == 0)
		{
			More->Trigger();
		}
	}

	FCriticalSection Section;
	FEventRef More{EEventMode::ManualReset};
	TArray<FNode*> Waiting;
	// Folders taken or waiting that are not listed yet.
	int32 Outstanding;
};

FZellvaneFolderWalk::FZellvaneFolderWalk(const FString& WalkBase)
{
	Root.Folder.Path = WalkBase;
	FQueue Queue(Root);
	// One walker per thread of the pool and the calling thread; a walker that starts after the last folder was
	// listed ends at once.
	const int32 Walkers = FPlatformMisc::NumberOfWorkerThreadsToSpawn() + 1;
	ParallelFor(TEXT("ZellvaneFolderWalk"), Walkers, 1, [&Queue](int32) { Queue.Work(); }, EParallelForFlags::Unbalanced);
}

void FZellvaneFolderWalk::ForEachFolder(TFunctionRef<void(const FFolder&)> Visitor) const
{
	// Visit hands out folders it may change; this visitor does not change them.
	Visit(const_cast<FNode&>(Root), [&Visitor](FFolder& Folder) { Visitor(Folder); });
}

void FZellvaneFolderWalk::TakeEachFolder(TFunctionRef<void(FFolder&)> Visitor)
{
	Visit(Root, Visitor);
}

bool FZellvaneFolderWalk::IsSkippedFolderName(const FString& Name)
{
	// A backslash is a separator to the library's rule: each part of the name is weighed on its own. No part can
	// hold "_replaced_" across a backslash, so the whole name is searched for it; a part starts with "_" where one
	// follows the start or a backslash. Asked of every folder a walk lists, so nothing is allocated.
	static const FString Replaced = TEXT("_replaced_");
	const int32 Len = Name.Len();
	for (int32 Index = 0; Index < Len; ++Index)
	{
		if (Name[Index] == TEXT('_') && (Index == 0 || Name[Index - 1] == TEXT('\\')))
		{
			return true;
		}
	}
	return Name.Contains(Replaced, ESearchCase::IgnoreCase);
}

namespace
{
	// The clean name of a listed path: what follows its last separator, as FPaths::GetCleanFilename cuts it.
	const TCHAR* WalkedCleanName(const TCHAR* Path)
	{
		const TCHAR* Name = Path;
		for (const TCHAR* At = Path; *At; ++At)
		{
			if (FPaths::IsSeparator(*At))
			{
				Name = At + 1;
			}
		}
		return Name;
	}
}

void FZellvaneFolderWalk::ListFolder(FNode& Node)
{
	FFolder& Folder = Node.Folder;
	// The stamps are taken before the listing: a change made while the folder is listed then shows next time.
	Folder.Stat = IFileManager::Get().GetStatData(*Folder.Path);
	static const FString EntryJson = TEXT("entry.json");
	TArray<FString> SubFolders;
	// Every file and folder of every library folder passes here: the names are looked at in place, and a text is
	// made only of what is kept.
	IFileManager::Get().IterateDirectory(*Folder.Path, [&](const TCHAR* Entry, bool bIsDirectory) {
		if (bIsDirectory)
		{
			SubFolders.Emplace(Entry);
			return true;
		}
		Folder.bHasFiles = true;
		const TCHAR* const Name = WalkedCleanName(Entry);
		const int32 NameLen = FCString::Strlen(Name);
		Folder.bThumbnail |= FCString::Strcmp(Name, TEXT("thumbnail.png")) == 0;
		if (NameLen == EntryJson.Len() && FString(Name).MatchesWildcard(EntryJson))
		{
			Folder.JsonPaths.Add(FPaths::Combine(Folder.Path, Name));
			return true;
		}
		const FString CleanName(Name);
		if (ZellvaneRecovery::IsOwnTemporaryFileName(CleanName) || ZellvaneRecovery::IsEarlierVersionsTemporaryFileName(CleanName)
			|| FZellvaneRecordLock::IsLockFileName(CleanName))
		{
			Folder.TemporaryFiles.Add(FPaths::Combine(Folder.Path, CleanName));
		}
		if (ZellvaneWorkMarker::IsMarkerName(CleanName))
		{
			Folder.WorkMarkers.Add(FPaths::Combine(Folder.Path, CleanName));
		}
		return true;
	});
	Node.Children.SetNum(SubFolders.Num());
	for (int32 Index = 0; Index < SubFolders.Num(); ++Index)
	{
		FFolder& Child = Node.Children[Index].Folder;
		Child.bSkipped = Folder.bSkipped || IsSkippedFolderName(FPaths::GetCleanFilename(SubFolders[Index]));
		Child.Path = MoveTemp(SubFolders[Index]);
	}
}

void FZellvaneFolderWalk::Visit(FNode& Node, const TFunctionRef<void(FFolder&)>& Visitor)
{
	Visitor(Node.Folder);
	for (FNode& Child : Node.Children)
	{
		Visit(Child, Visitor);
	}
}
