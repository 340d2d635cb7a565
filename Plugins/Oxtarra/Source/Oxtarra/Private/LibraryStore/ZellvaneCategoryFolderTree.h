#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericPlatformFile.h"

class FZellvaneLibraryListing;

// The category folders below a library's categories root: the folders reached from the root through folders that
// are neither entry folders (holding a file named "entry.json") nor the library's own (a name starting with "_"),
// as a walk of the disk lists them: depth first, the sub-folders of each in name order.
//
// It is taken from the library scan's folder listing, so that showing the categories does not list every entry
// folder again, and kept current by the stamps of the category folders alone: a folder's sub-folders cannot be
// added, removed or renamed without its modification time changing, so at each use every category folder is
// looked at once and only one that changed is listed again (with whether each new sub-folder holds "entry.json").
// The sub-folders known to be entries are not asked again when their folder is listed again: an entry folder
// that loses its "entry.json" is taken for an entry (as the library's list still holds it) until the tree is made
// anew from a scan's listing, which the scan that drops the entry brings.
//
// The library's own moves of an entry folder are followed without listing: the folders it leaves and enters
// take the move into what they hold, and their stamps after it. Those stamps are fresh, so another change made in
// the same tick of the file system's clock would not change them: such a folder is believed while its stamps are
// the ones the move left and too fresh to vouch, and is listed once when they have settled.
class OXTARRA_API FZellvaneCategoryFolderTree
{
public:
	struct FFolder
	{
		// The root joined with each folder name in turn ("<root>/A/B").
		FString Path;
		// Index in the same answer of the folder it lies in; INDEX_NONE for a folder right below the root.
		int32 Parent = INDEX_NONE;
	};

	// The category folders below Root as the disk holds them now, the root itself left out, each after the folder
	// it lies in. False, with nothing given, when no settled listing of Root was ever taken (the caller walks).
	bool GetFolders(const FString& Root, const FZellvaneLibraryListing& Listing, TArray<FFolder>& Out);

	void Forget();

	// Runs Move, which moves the entry folder OldFolder to NewFolder and changes nothing else in the folders that
	// hold them, and follows it when it succeeds (its result). A folder whose stamps show a change the tree has
	// not seen yet is left to be listed again at the next use, as after any change.
	bool FollowEntryFolderMove(const FString& OldFolder, const FString& NewFolder, TFunctionRef<bool()> Move);

	// How many times a folder was listed from the disk since the tree was made: the cost of keeping it current.
	int32 GetNumListings() const { return NumListings; }

private:
	struct FNode
	{
		FString Path;
		FString Name;
		FDateTime Modified;
		FDateTime Changed;
		// The stamps were settled when the sub-folders were listed: unchanged stamps vouch for them.
		bool bTrusted = false;
		bool bListed = false;
		// What it holds was taken from a move the tree followed, at stamps not settled then: believed while they
		// stay, listed once when they have settled.
		bool bFollowed = false;
		// Category sub-folders, in name order.
		TArray<int32> Children;
		// Names of the sub-folders that held "entry.json" when the folder was last listed, in EntryNameLess order.
		TArray<FString> EntryNames;
	};

	// Makes the tree from the listing's folders; false when the listing cannot vouch for them.
	bool TakeListing(const FString& Root, const FZellvaneLibraryListing& Listing);
	// Lists the node's sub-folders from the disk (Stat taken just before); false when the folder is gone or now holds
	// "entry.json" (no category).
	bool ListNode(int32 NodeIndex, const FFileStatData& Stat);
	// Lists the node again when its stamps changed (or never vouched); false when it is no category folder now.
	bool Refresh(int32 NodeIndex);
	// Adds the node's category sub-folders and all below them to Out, depth first.
	void Collect(int32 NodeIndex, int32 Parent, TArray<FFolder>& Out);
	int32 AddNode(const FString& Path, const FString& Name);
	// The listed node of the folder Path whose stamps Stat still matches; INDEX_NONE when none.
	int32 FindCurrentNode(const FString& Path, const FFileStatData& Stat) const;

	FString Root;
	uint64 ListingGeneration = 0;
	// The root first. A folder listed again leaves the nodes it no longer holds unused until the tree is taken anew.
	TArray<FNode> Nodes;
	bool bHaveTree = false;
	int32 NumListings = 0;
};
