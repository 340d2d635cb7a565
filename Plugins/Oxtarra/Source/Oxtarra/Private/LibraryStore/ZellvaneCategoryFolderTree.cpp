#include "ZellvaneCategoryFolderTree.h"

#include "ZellvaneFolderWalk.h"
#include "ZellvaneLibraryListing.h"

#include "Algo/BinarySearch.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

namespace
{
	bool IsLibraryOwnFolderName(const FString& Name) { return Name.StartsWith(TEXT("_")); }

	bool HoldsEntryJson(const FString& Folder) { return IFileManager::Get().FileExists(*FPaths::Combine(Folder, TEXT("entry.json"))); }

	// Stamps this far in the past are final: a later change gives the folder other ones.
	bool AreSettled(FDateTime Modified, FDateTime Changed, FDateTime Now)
	{
		const FDateTime Before = Now - FZellvaneLibraryListing::SettledMargin();
		return Modified < Before && Changed < Before;
	}

	// Folder names as the disk tells them apart: case counts.
	bool EntryNameLess(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; }

	bool IsKnownEntryName(const TArray<FString>& EntryNames, const FString& Name)
	{
		return Algo::BinarySearch(EntryNames, Name, &EntryNameLess) != INDEX_NONE;
	}

	// Child is a folder right inside Parent, as the walk names it ("<parent>/<name>").
	bool IsDirectChild(const FString& Parent, const FString& Child)
	{
		const int32 Len = Parent.Len();
		return Child.Len() > Len + 1 && Child[Len] == TEXT('/') && Child.StartsWith(Parent, ESearchCase::CaseSensitive)
			&& Child.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, Len + 1) == INDEX_NONE;
	}
}

void FZellvaneCategoryFolderTree::Forget()
{
	Root.Reset();
	ListingGeneration = 0;
	Nodes.Reset();
	bHaveTree = false;
	NumListings = 0;
}

int32 FZellvaneCategoryFolderTree::AddNode(const FString& Path, const FString& Name)
{
	const int32 Index = Nodes.AddDefaulted();
	Nodes[Index].Path = Path;
	Nodes[Index].Name = Name;
	return Index;
}

bool FZellvaneCategoryFolderTree::TakeListing(const FString& InRoot, const FZellvaneLibraryListing& Listing)
{
	if (!Listing.CanVouchFor(InRoot))
	{
		return false;
	}
	struct FLevel
	{
		const FString* Path = nullptr;
		// The category node made for the folder; INDEX_NONE for a folder that is none (nor anything below it).
		int32 Node = INDEX_NONE;
		// The walk kept no files of it (a folder the library skips, or one below such a folder).
		bool bFilesUnknown = false;
	};
	TArray<FLevel> Levels;
	const FDateTime Now = FDateTime::UtcNow();
	bool bFailed = false;
	Listing.ForEachFolder([&](const FString& Path, FDateTime Modified, FDateTime Changed, bool bExactEntryJson, bool bAnyEntryJson) {
		if (bFailed)
		{
			return;
		}
		if (Nodes.Num() == 0)
		{
			bFailed = !Path.Equals(InRoot, ESearchCase::CaseSensitive);
			const int32 Node = AddNode(InRoot, FString());
			Nodes[Node].Modified = Modified;
			Nodes[Node].Changed = Changed;
			Nodes[Node].bTrusted = AreSettled(Modified, Changed, Now);
			Nodes[Node].bListed = true;
			Levels.Add({&Path, Node, false});
			return;
		}
		while (Levels.Num() > 0 && !IsDirectChild(*Levels.Last().Path, Path))
		{
			Levels.Pop();
		}
		if (Levels.Num() == 0)
		{
			bFailed = true;
			return;
		}
		const FLevel Parent = Levels.Last();
		FLevel Level{&Path, INDEX_NONE, Parent.bFilesUnknown};
		if (Parent.Node != INDEX_NONE)
		{
			const FString Name = Path.RightChop(Parent.Path->Len() + 1);
			// A folder with a record of any spelling was walked; one without may be one whose files the walk skipped.
			Level.bFilesUnknown |= !bAnyEntryJson && FZellvaneFolderWalk::IsSkippedFolderName(Name);
			const bool bEntry = bExactEntryJson || (Level.bFilesUnknown && HoldsEntryJson(Path));
			if (!IsLibraryOwnFolderName(Name) && bEntry)
			{
				Nodes[Parent.Node].EntryNames.Add(Name);
			}
			else if (!IsLibraryOwnFolderName(Name))
			{
				Level.Node = AddNode(FPaths::Combine(Nodes[Parent.Node].Path, Name), Name);
				FNode& Node = Nodes[Level.Node];
				Node.Modified = Modified;
				Node.Changed = Changed;
				Node.bTrusted = AreSettled(Modified, Changed, Now);
				Node.bListed = true;
				Nodes[Parent.Node].Children.Add(Level.Node);
			}
		}
		Levels.Add(Level);
	});
	if (bFailed || Nodes.Num() == 0)
	{
		Nodes.Reset();
		return false;
	}
	// The walk lists names as the platform does; a folder's sub-folders show in the order a sort of their names gives.
	for (FNode& Node : Nodes)
	{
		Node.Children.Sort([this](int32 A, int32 B) { return Nodes[A].Name < Nodes[B].Name; });
		Node.EntryNames.Sort(&EntryNameLess);
	}
	return true;
}

bool FZellvaneCategoryFolderTree::ListNode(int32 NodeIndex, const FFileStatData& Stat)
{
	const FString Path = Nodes[NodeIndex].Path;
	if (!Stat.bIsValid || !Stat.bIsDirectory || (NodeIndex != 0 && HoldsEntryJson(Path)))
	{
		return false;
	}
	Nodes[NodeIndex].Modified = Stat.ModificationTime;
	Nodes[NodeIndex].Changed = Stat.CreationTime;
	Nodes[NodeIndex].bTrusted = AreSettled(Stat.ModificationTime, Stat.CreationTime, FDateTime::UtcNow());
	Nodes[NodeIndex].bListed = true;
	Nodes[NodeIndex].bFollowed = false;
	++NumListings;
	TArray<FString> Names;
	IFileManager::Get().FindFiles(Names, *FPaths::Combine(Path, TEXT("*")), false, true);
	Names.Sort();
	const TArray<int32> Known = MoveTemp(Nodes[NodeIndex].Children);
	const TArray<FString> KnownEntries = MoveTemp(Nodes[NodeIndex].EntryNames);
	TArray<int32> Children;
	TArray<FString> EntryNames;
	for (const FString& Name : Names)
	{
		if (IsLibraryOwnFolderName(Name))
		{
			continue;
		}
		if (IsKnownEntryName(KnownEntries, Name))
		{
			EntryNames.Add(Name);
			continue;
		}
		const FString Child = FPaths::Combine(Path, Name);
		// A category folder seen before keeps what is known below it; its own stamps say whether that still holds.
		const int32* Same = Known.FindByPredicate([this, &Child](int32 Each) { return Nodes[Each].Path.Equals(Child, ESearchCase::CaseSensitive); });
		if (Same != nullptr)
		{
			Children.Add(*Same);
		}
		else if (HoldsEntryJson(Child))
		{
			EntryNames.Add(Name);
		}
		else
		{
			Children.Add(AddNode(Child, Name));
		}
	}
	EntryNames.Sort(&EntryNameLess);
	Nodes[NodeIndex].Children = MoveTemp(Children);
	Nodes[NodeIndex].EntryNames = MoveTemp(EntryNames);
	return true;
}

bool FZellvaneCategoryFolderTree::Refresh(int32 NodeIndex)
{
	const FFileStatData Stat = IFileManager::Get().GetStatData(*Nodes[NodeIndex].Path);
	const FNode& Node = Nodes[NodeIndex];
	const bool bSameStamps = Node.bListed && Stat.bIsValid && Stat.bIsDirectory && Stat.ModificationTime == Node.Modified && Stat.CreationTime == Node.Changed;
	const bool bBelieved = Node.bTrusted || (Node.bFollowed && !AreSettled(Node.Modified, Node.Changed, FDateTime::UtcNow()));
	return (bSameStamps && bBelieved) || ListNode(NodeIndex, Stat);
}

int32 FZellvaneCategoryFolderTree::FindCurrentNode(const FString& Path, const FFileStatData& Stat) const
{
	if (!bHaveTree || !Stat.bIsValid || !Stat.bIsDirectory)
	{
		return INDEX_NONE;
	}
	for (int32 Index = 0; Index < Nodes.Num(); ++Index)
	{
		const FNode& Node = Nodes[Index];
		if (Node.Path.Equals(Path, ESearchCase::CaseSensitive))
		{
			// A node left unused by a listing of its parent keeps its path: only one its parent still holds counts.
			const bool bCurrent = Node.bListed && (Node.bTrusted || Node.bFollowed) && Stat.ModificationTime == Node.Modified && Stat.CreationTime == Node.Changed;
			if (bCurrent && (Index == 0 || Nodes.ContainsByPredicate([Index](const FNode& Each) { return Each.Children.Contains(Index); })))
			{
				return Index;
			}
		}
	}
	return INDEX_NONE;
}

bool FZellvaneCategoryFolderTree::FollowEntryFolderMove(const FString& OldFolder, const FString& NewFolder, TFunctionRef<bool()> Move)
{
	IFileManager& FileManager = IFileManager::Get();
	const FString OldParent = FPaths::GetPath(OldFolder);
	const FString NewParent = FPaths::GetPath(NewFolder);
	const FString OldName = FPaths::GetCleanFilename(OldFolder);
	const FString NewName = FPaths::GetCleanFilename(NewFolder);
	const bool bSameParent = OldParent.Equals(NewParent, ESearchCase::CaseSensitive);
	// Only what the tree knows as it is now can take the move; anything else is listed at the next use, as before.
	int32 Leaves = FindCurrentNode(OldParent, FileManager.GetStatData(*OldParent));
	int32 Enters = bSameParent ? Leaves : FindCurrentNode(NewParent, FileManager.GetStatData(*NewParent));
	if (Leaves != INDEX_NONE && !IsKnownEntryName(Nodes[Leaves].EntryNames, OldName))
	{
		Leaves = INDEX_NONE;
	}
	if (Enters != INDEX_NONE
		&& (IsKnownEntryName(Nodes[Enters].EntryNames, NewName)
			|| Nodes[Enters].Children.ContainsByPredicate([this, &NewName](int32 Child) { return Nodes[Child].Name.Equals(NewName, ESearchCase::CaseSensitive); })))
	{
		Enters = INDEX_NONE;
	}
	if (!Move())
	{
		return false;
	}
	const auto TakeStamps = [this, &FileManager](int32 NodeIndex) {
		const FFileStatData Stat = FileManager.GetStatData(*Nodes[NodeIndex].Path);
		FNode& Node = Nodes[NodeIndex];
		if (!Stat.bIsValid || !Stat.bIsDirectory)
		{
			// Gone with the move: the next use finds that out.
			Node.bTrusted = false;
			Node.bFollowed = false;
			return;
		}
		Node.Modified = Stat.ModificationTime;
		Node.Changed = Stat.CreationTime;
		Node.bTrusted = false;
		Node.bFollowed = true;
	};
	if (Leaves != INDEX_NONE)
	{
		TArray<FString>& Names = Nodes[Leaves].EntryNames;
		Names.RemoveAt(Algo::BinarySearch(Names, OldName, &EntryNameLess));
	}
	if (Enters != INDEX_NONE)
	{
		TArray<FString>& Names = Nodes[Enters].EntryNames;
		Names.Insert(NewName, Algo::LowerBound(Names, NewName, &EntryNameLess));
	}
	if (Leaves != INDEX_NONE)
	{
		TakeStamps(Leaves);
	}
	if (Enters != INDEX_NONE && Enters != Leaves)
	{
		TakeStamps(Enters);
	}
	// The side the tree could not follow keeps its old stamps, which the move changed: it is listed at the next use.
	if (bSameParent && (Leaves == INDEX_NONE) != (Enters == INDEX_NONE))
	{
		FNode& Node = Nodes[Leaves != INDEX_NONE ? Leaves : Enters];
		Node.bListed = false;
	}
	return true;
}

void FZellvaneCategoryFolderTree::Collect(int32 NodeIndex, int32 Parent, TArray<FFolder>& Out)
{
	// Copied: a folder listed again below may add nodes.
	const TArray<int32> Children = Nodes[NodeIndex].Children;
	for (const int32 Child : Children)
	{
		// A folder that now holds "entry.json" is an entry, and nothing below it a category.
		if (!Refresh(Child))
		{
			continue;
		}
		const int32 Added = Out.Add({Nodes[Child].Path, Parent});
		Collect(Child, Added, Out);
	}
}

bool FZellvaneCategoryFolderTree::GetFolders(const FString& InRoot, const FZellvaneLibraryListing& Listing, TArray<FFolder>& Out)
{
	Out.Reset();
	if (!bHaveTree || !Root.Equals(InRoot, ESearchCase::CaseSensitive) || ListingGeneration != Listing.GetGeneration())
	{
		Forget();
		if (InRoot.IsEmpty() || !TakeListing(InRoot, Listing))
		{
			return false;
		}
		Root = InRoot;
		ListingGeneration = Listing.GetGeneration();
		bHaveTree = true;
	}
	if (!Refresh(0))
	{
		// The root is gone: no categories below it.
		return true;
	}
	Collect(0, INDEX_NONE, Out);
	return true;
}
