#include "ZellvaneFolderWalk.h"

#include "ZellvaneRecovery.h"
#include "ZellvaneWorkMarker.h"

#include "Async/ParallelFor.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

FZellvaneFolderWalk::FZellvaneFolderWalk(const FString& WalkBase)
{
	Nodes.AddDefaulted_GetRef().Folder.Path = WalkBase;
	TArray<int32> Level = {0};
	while (Level.Num() > 0)
	{
		// Listing a folder only writes its own node; the nodes of the next depth are added after the level. One
		// folder at a time: a thread that stalls (a slow folder, or a core taken by another process) holds back
		// little while the others list the rest.
		ParallelFor(TEXT("ZellvaneFolderWalk"), Level.Num(), 1, [&](int32 Index) { ListFolder(Nodes[Level[Index]]); }, EParallelForFlags::Unbalanced);
		TArray<int32> Next;
		for (const int32 Parent : Level)
		{
			TArray<FString> SubFolders = MoveTemp(Nodes[Parent].SubFolders);
			const bool bParentSkipped = Nodes[Parent].Folder.bSkipped;
			for (FString& SubFolder : SubFolders)
			{
				const int32 Child = Nodes.AddDefaulted();
				FFolder& Folder = Nodes[Child].Folder;
				Folder.bSkipped = bParentSkipped || IsSkippedFolderName(FPaths::GetCleanFilename(SubFolder));
				Folder.Path = MoveTemp(SubFolder);
				Nodes[Parent].Children.Add(Child);
				Next.Add(Child);
			}
		}
		Level = MoveTemp(Next);
	}
}

void FZellvaneFolderWalk::ForEachFolder(TFunctionRef<void(const FFolder&)> Visitor) const
{
	// Visit hands out folders it may change; this visitor does not change them.
	const_cast<FZellvaneFolderWalk*>(this)->Visit(0, [&Visitor](FFolder& Folder) { Visitor(Folder); });
}

void FZellvaneFolderWalk::TakeEachFolder(TFunctionRef<void(FFolder&)> Visitor)
{
	Visit(0, Visitor);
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

void FZellvaneFolderWalk::ListFolder(FNode& Node)
{
	FFolder& Folder = Node.Folder;
	// The stamps are taken before the listing: a change made while the folder is listed then shows next time.
	Folder.Stat = IFileManager::Get().GetStatData(*Folder.Path);
	IFileManager::Get().IterateDirectory(*Folder.Path, [&](const TCHAR* Entry, bool bIsDirectory) {
		const FString Name = FPaths::GetCleanFilename(Entry);
		if (!bIsDirectory && Name.MatchesWildcard(TEXT("entry.json")))
		{
			Folder.JsonPaths.Add(FPaths::Combine(Folder.Path, Name));
		}
		if (bIsDirectory)
		{
			Node.SubFolders.Add(Entry);
		}
		Folder.bThumbnail |= Name.Equals(TEXT("thumbnail.png"), ESearchCase::CaseSensitive);
		Folder.bHasFiles |= !bIsDirectory;
		if (!bIsDirectory && ZellvaneRecovery::IsOwnTemporaryFileName(Name))
		{
			Folder.TemporaryFiles.Add(FPaths::Combine(Folder.Path, Name));
		}
		if (!bIsDirectory && ZellvaneWorkMarker::IsMarkerName(Name))
		{
			Folder.WorkMarkers.Add(FPaths::Combine(Folder.Path, Name));
		}
		return true;
	});
}

void FZellvaneFolderWalk::Visit(int32 NodeIndex, const TFunctionRef<void(FFolder&)>& Visitor)
{
	FNode& Node = Nodes[NodeIndex];
	Visitor(Node.Folder);
	for (const int32 Child : Node.Children)
	{
		Visit(Child, Visitor);
	}
}
