#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericPlatformFile.h"

// The "entry.json" files below a library's "Assets" folder as the last walk listed them, with the stamps of every
// folder that walk looked into. A folder's entries cannot be added, removed or renamed without its modification
// time changing, and its change time cannot be set back by anyone, so when every one of those folders still has
// the stamps it had before the walk listed it, walking again would list the same paths in the same order.
class OXTARRA_API FZellvaneLibraryListing
{
public:
	// Lists every "entry.json" below WalkBase in the order of the engine's recursive file search, leaving out
	// library-skipped folders, and remembers the result. WalkStart is when the scan began: a folder stamped
	// too close to it may change again within the same tick unseen, so such a walk is not reused. A folder whose
	// modification time was set ahead of the clock (copied or unpacked with the times of a machine running
	// ahead) can vouch until the clock nears that time: a change before then gives it an earlier stamp.
	void Walk(const FString& WalkBase, FDateTime WalkStart, TArray<FString>& OutJsonPaths);
	// The same, the paths left in GetJsonPaths() alone.
	void Walk(const FString& WalkBase, FDateTime WalkStart);

	// Gives the last walk's paths when that walk was of WalkBase, settled, and none of its folders changed since.
	bool ReuseIfUnchanged(const FString& WalkBase, TArray<FString>& OutJsonPaths) const;
	// The same check without a copy: true when GetJsonPaths() is what a walk of WalkBase would list now.
	bool IsUnchanged(const FString& WalkBase) const;
	// The same check, looking at every listed "entry.json" in the same pass over the pool: when true, OutJsonStats
	// holds each path's time and size as taken during the check and OutJsonHashes its map hash (GetTypeHash), both
	// by path index.
	bool IsUnchanged(const FString& WalkBase, TArray<FFileStatData>& OutJsonStats, TArray<uint32>& OutJsonHashes) const;
	const TArray<FString>& GetJsonPaths() const { return JsonPaths; }

	// Whether the folder of the last walk's path at PathIndex listed a "thumbnail.png" (in exactly that case).
	// While the folders are unchanged, one that did not list it still has none.
	bool FolderListedThumbnail(int32 PathIndex) const { return FoldersWithThumbnail.IsValidIndex(PathIndex) && FoldersWithThumbnail[PathIndex]; }

	void Forget();

	// The temporary files the last walk came across, the system's own and those named as earlier versions named
	// theirs (skipped folders included); handed out once.
	TArray<FString> TakeTemporaryFiles() { return MoveTemp(TemporaryFiles); }
	// Folders of the last walk named as entry folders are ("<name>__<id8>") that hold files but no "entry.json",
	// in them or below: a save or an import still under way or cut short before its record was written (its folder
	// then holds its marker), or files someone else put there. Handed out once.
	TArray<FString> TakeEntryFoldersWithoutRecord() { return MoveTemp(EntryFoldersWithoutRecord); }
	// The markers of work in flight the last walk came across (skipped folders included); handed out once.
	TArray<FString> TakeWorkMarkers() { return MoveTemp(WorkMarkers); }

	// Whether this is what a walk of WalkBase listed and can vouch for (when its folders are unchanged).
	bool IsSettledWalkOf(const FString& WalkBase) const;
	// The same, and the clock has not reached a folder stamped ahead of it: unchanged stamps vouch now.
	bool CanVouchFor(const FString& WalkBase) const;

	// Every folder the last walk looked into (the walk base first, each after the folder it lies in) with the stamps
	// it had when listed, whether it held a file named exactly "entry.json", and whether it held one in any letter
	// case. The files of a folder the library skips are not kept: both are false for it.
	void ForEachFolder(TFunctionRef<void(const FString& Path, FDateTime Modified, FDateTime Changed, bool bExactEntryJson, bool bAnyEntryJson)> Visit) const;

	// The listing as it is kept on disk, so that the next editor start can check the folders' stamps instead of
	// walking them: false (nothing written) unless this is a settled walk of WalkBase whose folders all lie below it.
	bool Store(const FString& WalkBase, TArray<uint8>& Out) const;
	// Takes a listing Store wrote for WalkBase. False, leaving this listing forgotten, for damaged bytes (a checksum
	// guards them), another walk base, or a path that would leave the walk base.
	bool ReadStored(const FString& WalkBase, const uint8* Bytes, int32 NumBytes);

	// The same in a file of its own (a header, then what Store writes), replaced whole. Save is false when there is
	// nothing to keep or the file could not be written; Load is false, leaving this listing forgotten, for a missing,
	// foreign or damaged file, and for one whose walk base has other stamps now (it could vouch for nothing: the
	// rest of it is not read).
	bool SaveToFile(const FString& WalkBase, const FString& File) const;
	bool LoadFromFile(const FString& WalkBase, const FString& File);

	// Changes whenever the remembered paths do: what was worked out for GetJsonPaths() holds while it is the same.
	uint64 GetGeneration() const { return Generation; }

	// How far before the walk's start a folder's stamps must lie: covers file systems that keep times in
	// two-second steps and the clock of a file server running behind.
	static FTimespan SettledMargin() { return FTimespan::FromSeconds(3.0); }

private:
	struct FFolder
	{
		FString Path;
		FDateTime Modified;
		FDateTime Changed;
		bool bReadOnly = false;
	};

	static bool FolderUnchanged(const FFolder& Folder);
	bool ReadStoredFolders(const FString& WalkBase, const uint8* Bytes, int32 NumBytes, bool bOnlyWhileBaseUnchanged);
	bool CheckFolders(const FString& WalkBase, TArray<FFileStatData>* OutJsonStats, TArray<uint32>* OutJsonHashes) const;

	FString Base;
	TArray<FFolder> Folders;
	TArray<FString> JsonPaths;
	// Per path of JsonPaths.
	TArray<bool> FoldersWithThumbnail;
	TArray<FString> TemporaryFiles;
	TArray<FString> EntryFoldersWithoutRecord;
	TArray<FString> WorkMarkers;
	// Per path of JsonPaths: the index in Folders of the folder that listed it.
	TArray<int32> JsonFolders;
	bool bSettled = false;
	// When the first folder stamped ahead of the walk stops vouching for itself.
	FDateTime TrustedUntil = FDateTime::MaxValue();
	uint64 Generation = 0;
};
