// The category tree of the drawer: built from the categories of the panel's entries and the category folders on
// disk (so empty categories show too), as a tree of path segments with a count on every row. The folders are those
// the manager keeps from its scan's walk when it keeps them for this root, else a walk of the disk's.
#include "SZellvaneBrowser.h"
#include "SZellvaneCategoryRow.h"
#include "ZellvaneBrowserFilter.h"
#include "ZellvaneCategoryModel.h"
#include "ZellvaneSubsystem.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Widgets/Views/STreeView.h"

#define LOCTEXT_NAMESPACE "ZellvaneBrowser"

namespace
{
	// Category key to count, keys compared ignoring letter case, each keeping the case of its first insertion,
	// in insertion order.
	class FCategoryCounts
	{
	public:
		void Add(const FString& Key, int32 Amount)
		{
			const FString Folded = Key.ToLower();
			if (const int32* Index = IndexByKey.Find(Folded))
			{
				Entries[*Index].Value += Amount;
				return;
			}
			IndexByKey.Add(Folded, Entries.Num());
			Entries.Emplace(Key, Amount);
		}

		const TArray<TPair<FString, int32>>& GetEntries() const { return Entries; }

	private:
		TArray<TPair<FString, int32>> Entries;
		TMap<FString, int32> IndexByKey;
	};

	// A folder's category path: relative to the categories root, separators as "/".
	FString FolderCategoryPath(const FString& Folder, const FString& Root)
	{
		FString Path = Folder;
		if (Path.StartsWith(Root, ESearchCase::IgnoreCase))
		{
			Path.RightChopInline(Root.Len());
		}
		if (Path.StartsWith(TEXT("/")))
		{
			Path.RightChopInline(1);
		}
		if (Path.StartsWith(TEXT("\\")))
		{
			Path.RightChopInline(1);
		}
		return Path.Replace(TEXT("\\"), TEXT("/"));
	}

	// Depth first; folders starting with "_" are the library's own, folders holding "entry.json" are entries. The
	// folders of the panel's entries are known to be entries without asking the disk: a library of many entries
	// would otherwise cost a file check per entry at every rebuild.
	void CollectCategoryFolders(const FString& Root, const FString& Folder, const TSet<FString>& EntryFolders, TArray<FString>& OutPaths)
	{
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(Folder, TEXT("*")), false, true);
		Names.Sort();
		for (const FString& Name : Names)
		{
			const FString Child = FPaths::Combine(Folder, Name);
			if (Name.StartsWith(TEXT("_")) || EntryFolders.Contains(Child) || IFileManager::Get().FileExists(*FPaths::Combine(Child, TEXT("entry.json"))))
			{
				continue;
			}
			OutPaths.Add(FolderCategoryPath(Child, Root));
			CollectCategoryFolders(Root, Child, EntryFolders, OutPaths);
		}
	}

	// The category folders the manager keeps (from its scan's walk, checked against the folders' stamps), less the
	// folders of the panel's entries and what lies below them: the folders CollectCategoryFolders finds, without
	// listing every entry folder. False when the manager keeps none for this root.
	// Prepared, when given, was made from Entries: its folder hashes pick the few entries to look into.
	bool CollectKnownCategoryFolders(const FString& Root, const TArray<FZellvaneEntryPtr>& Entries, const FZellvanePreparedEntries* Prepared,
		TArray<FString>& OutPaths)
	{
		TArray<FZellvaneCategoryFolderTree::FFolder> Folders;
		if (!FZellvaneManager::Get().GetCategoryFolders(Root, Folders))
		{
			return false;
		}
		// Few folders against many entries: an entry's folder is looked up only when its length is one of theirs.
		TSet<FString> Paths;
		TArray<bool> Lengths;
		for (const FZellvaneCategoryFolderTree::FFolder& Folder : Folders)
		{
			Paths.Add(Folder.Path);
			Lengths.SetNumZeroed(FMath::Max(Lengths.Num(), Folder.Path.Len() + 1));
			Lengths[Folder.Path.Len()] = true;
		}
		TSet<FString> EntryFolders;
		if (Prepared != nullptr)
		{
			// A bit per low 16 bits of the folders' hashes passes over nearly every entry with one test.
			TSet<uint32> PathHashes;
			TArray<uint64> HashBits;
			HashBits.SetNumZeroed(1024);
			for (const FString& Path : Paths)
			{
				const uint32 Hash = GetTypeHash(Path);
				PathHashes.Add(Hash);
				HashBits[(Hash & 0xFFFF) >> 6] |= uint64(1) << (Hash & 63);
			}
			const TArray<uint32>& FolderHashes = Prepared->GetFolderHashes();
			for (int32 Index = 0; Index < Entries.Num(); ++Index)
			{
				const uint32 Hash = FolderHashes[Index];
				if ((HashBits[(Hash & 0xFFFF) >> 6] & (uint64(1) << (Hash & 63))) != 0 && PathHashes.Contains(Hash) && Entries[Index].IsValid()
					&& Paths.Contains(Entries[Index]->EntryFolder))
				{
					EntryFolders.Add(Entries[Index]->EntryFolder);
				}
			}
		}
		else
		{
			for (const FZellvaneEntryPtr& Entry : Entries)
			{
				if (Entry.IsValid())
				{
					const int32 Len = Entry->EntryFolder.Len();
					if (Len > 0 && Len < Lengths.Num() && Lengths[Len] && Paths.Contains(Entry->EntryFolder))
					{
						EntryFolders.Add(Entry->EntryFolder);
					}
				}
			}
		}
		TArray<bool> Shown;
		Shown.SetNumZeroed(Folders.Num());
		for (int32 Index = 0; Index < Folders.Num(); ++Index)
		{
			const FZellvaneCategoryFolderTree::FFolder& Folder = Folders[Index];
			Shown[Index] = (Folder.Parent == INDEX_NONE || Shown[Folder.Parent]) && !EntryFolders.Contains(Folder.Path);
			if (Shown[Index])
			{
				OutPaths.Add(FolderCategoryPath(Folder.Path, Root));
			}
		}
		return true;
	}

	struct FSegmentNode
	{
		FString Path;
		int32 OwnCount = 0;
		// Segment text as first met, and its node; looked up by the folded segment.
		TArray<TPair<FString, TUniquePtr<FSegmentNode>>> Children;
		TMap<FString, int32> IndexBySegment;

		FSegmentNode& FindOrAddChild(const FString& Segment, const FString& ChildPath)
		{
			const FString Folded = Segment.ToLower();
			if (const int32* Index = IndexBySegment.Find(Folded))
			{
				return *Children[*Index].Value;
			}
			IndexBySegment.Add(Folded, Children.Num());
			TUniquePtr<FSegmentNode> Child = MakeUnique<FSegmentNode>();
			Child->Path = ChildPath;
			FSegmentNode& Made = *Child;
			Children.Emplace(Segment, MoveTemp(Child));
			return Made;
		}
	};

	void AddKeyToTree(FSegmentNode& Root, const FString& Key, int32 Count)
	{
		TArray<FString> Segments;
		Key.ParseIntoArray(Segments, TEXT("/"), true);
		if (Segments.Num() == 0)
		{
			return;
		}
		FSegmentNode* Node = &Root;
		FString RunningPath;
		for (const FString& Segment : Segments)
		{
			RunningPath = RunningPath.IsEmpty() ? Segment : RunningPath + TEXT("/") + Segment;
			Node = &Node->FindOrAddChild(Segment, RunningPath);
		}
		Node->OwnCount += Count;
	}

	// A count covers the category and everything below it.
	FZellvaneCategoryItemPtr MakeItem(FSegmentNode& Node)
	{
		FZellvaneCategoryItemPtr Item = MakeShared<FZellvaneCategoryItem>();
		Item->FullPath = Node.Path;
		Item->DisplayName = ZellvaneCategoryModel::GetCategoryItemDisplayName(Node.Path);
		Item->Count = Node.OwnCount;
		Node.Children.Sort([](const TPair<FString, TUniquePtr<FSegmentNode>>& A, const TPair<FString, TUniquePtr<FSegmentNode>>& B) {
			return ZellvaneBrowserUtil::NaturalLess(A.Key, B.Key);
		});
		for (TPair<FString, TUniquePtr<FSegmentNode>>& Child : Node.Children)
		{
			FZellvaneCategoryItemPtr ChildItem = MakeItem(*Child.Value);
			Item->Count += ChildItem->Count;
			Item->Children.Add(MoveTemp(ChildItem));
		}
		return Item;
	}
}

void SZellvaneBrowser::RebuildCategoryTree()
{
	FCategoryCounts Counts;
	if (ArePreparedEntriesCurrent())
	{
		// By the prepared category ids: a key made and hashed per distinct category text rather than per entry. The
		// texts are taken in the order first met, so each key is met first, and spelt, as the entry walk meets it;
		// their counts are kept with the prepared entries, so the walk ends once every category in use was met
		// (a library's few categories are met among its first entries).
		const int32 NumTexts = PreparedEntries.NumTexts();
		int32 NumInUse = 0;
		for (int32 Id = 0; Id < NumTexts; ++Id)
		{
			NumInUse += PreparedEntries.GetKeptCategoryUses(Id) > 0 ? 1 : 0;
		}
		TArray<bool> Met;
		Met.SetNumZeroed(NumTexts);
		TArray<int32> FirstMet;
		for (int32 Index = 0; Index < PreparedEntries.Num() && FirstMet.Num() < NumInUse; ++Index)
		{
			const FZellvanePreparedEntries::FEntryFacts& Facts = PreparedEntries.GetFacts(Index);
			if (Facts.bValid && !Met[Facts.Category])
			{
				Met[Facts.Category] = true;
				FirstMet.Add(Facts.Category);
			}
		}
		for (const int32 Id : FirstMet)
		{
			Counts.Add(ZellvaneCategoryModel::GetEntryCategoryKey(PreparedEntries.GetText(Id)), PreparedEntries.GetKeptCategoryUses(Id));
		}
	}
	else
	{
		for (const FZellvaneEntryPtr& Entry : AllEntries)
		{
			if (Entry.IsValid())
			{
				Counts.Add(ZellvaneCategoryModel::GetEntryCategoryKey(Entry->Category), 1);
			}
		}
	}
	const FString Root = GetCategoriesRootDir();
	TArray<FString> FolderPaths;
	if (!Root.IsEmpty() && !CollectKnownCategoryFolders(Root, AllEntries, ArePreparedEntriesCurrent() ? &PreparedEntries : nullptr, FolderPaths))
	{
		TSet<FString> EntryFolders;
		EntryFolders.Reserve(AllEntries.Num());
		for (const FZellvaneEntryPtr& Entry : AllEntries)
		{
			if (Entry.IsValid() && !Entry->EntryFolder.IsEmpty())
			{
				EntryFolders.Add(Entry->EntryFolder);
			}
		}
		CollectCategoryFolders(Root, Root, EntryFolders, FolderPaths);
	}
	for (const FString& Path : FolderPaths)
	{
		Counts.Add(GetCategoryDisplayName(Path), 0);
	}
	CategoryKeyCounts = Counts.GetEntries();
	bHaveCategoryKeys = true;
	RebuildCategoryItems();
}

void SZellvaneBrowser::RebuildCategoryItems()
{
	CategoryRootItems.Reset();
	FZellvaneCategoryItemPtr AllItem = MakeShared<FZellvaneCategoryItem>();
	AllItem->FullPath = LOCTEXT("AllCategories", "全部").ToString();
	AllItem->DisplayName = AllItem->FullPath;
	AllItem->Count = AllEntries.Num();
	AllItem->bIsAll = true;
	CategoryRootItems.Add(AllItem);

	FSegmentNode TreeRoot;
	for (const TPair<FString, int32>& Entry : CategoryKeyCounts)
	{
		if (CategorySearchText.IsEmpty() || Entry.Key.Contains(CategorySearchText, ESearchCase::IgnoreCase))
		{
			AddKeyToTree(TreeRoot, Entry.Key, Entry.Value);
		}
	}
	const FZellvaneCategoryItemPtr RootItem = MakeItem(TreeRoot);
	CategoryRootItems.Append(RootItem->Children);

	if (CategoryTree.IsValid())
	{
		CategoryTree->RequestTreeRefresh();
		for (const FZellvaneCategoryItemPtr& Item : CategoryRootItems)
		{
			CategoryTree->SetItemExpansion(Item, true);
		}
	}
	RebuildBreadcrumbs();
}

TSharedRef<ITableRow> SZellvaneBrowser::OnGenerateCategoryRow(FZellvaneCategoryItemPtr Item, const TSharedRef<STableViewBase>& OwnerTable)
{
	return SNew(SZellvaneCategoryRow, OwnerTable)
		.Item(Item)
		.bNextLayout(bNextLayout)
		.OnCategoryDropped(this, &SZellvaneBrowser::OnCategoryDroppedOnCategory)
		.OnAssetsDropped(this, &SZellvaneBrowser::OnAssetsDroppedOnCategory)
		.OnTilesDropped(this, &SZellvaneBrowser::OnTilesDroppedOnCategory);
}

void SZellvaneBrowser::OnGetCategoryChildren(FZellvaneCategoryItemPtr Item, TArray<FZellvaneCategoryItemPtr>& OutChildren)
{
	OutChildren.Reset();
	if (Item.IsValid())
	{
		OutChildren = Item->Children;
	}
}

#undef LOCTEXT_NAMESPACE
