#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericPlatformFile.h"

// The folders below a walk base, listed as the engine's recursive file search lists them (a folder's files
// first, then its sub-folders, depth first, names in the platform's order), with the "entry.json" files each
// folder holds. Folders are listed side by side on the thread pool, each as soon as the folder it lies in has
// been listed; the result is handed out in the order of a serial walk, so it does not depend on how the work
// was spread.
class OXTARRA_API FZellvaneFolderWalk
{
public:
	struct FFolder
	{
		FString Path;
		// Taken before the folder was listed; invalid when it was gone (or no folder) by then.
		FFileStatData Stat;
		// Its "entry.json" files (any letter case), in listing order.
		TArray<FString> JsonPaths;
		// Whether it listed a file named exactly "thumbnail.png".
		bool bThumbnail = false;
		// The temporary files it holds, as full paths: the system's own (left by a write that was cut short) and
		// files named as earlier versions named theirs.
		TArray<FString> TemporaryFiles;
		// The markers of work in flight it holds, as full paths.
		TArray<FString> WorkMarkers;
		// Whether it holds any file at all.
		bool bHasFiles = false;
		// Whether the library skips it: its name, or the name of a folder between it and the walk base, is
		// one the library leaves out.
		bool bSkipped = false;
	};

	explicit FZellvaneFolderWalk(const FString& WalkBase);

	// Every folder listed, the walk base first, in the order of a serial depth-first walk.
	void ForEachFolder(TFunctionRef<void(const FFolder&)> Visit) const;
	// The same, each folder handed out to be taken apart: the walk is used up.
	void TakeEachFolder(TFunctionRef<void(FFolder&)> Visit);

	// The library's rule for one folder name below the walk base (the same as ZellvaneSubsystem::IsSkippedLibraryPath
	// for each of a path's names).
	static bool IsSkippedFolderName(const FString& Name);

private:
	struct FNode
	{
		FFolder Folder;
		// Its sub-folders in listing order, made by whoever listed it.
		TArray<FNode> Children;
	};
	class FQueue;

	static void ListFolder(FNode& Node);
	static void Visit(FNode& Node, const TFunctionRef<void(FFolder&)>& Visitor);

	FNode Root;
};
