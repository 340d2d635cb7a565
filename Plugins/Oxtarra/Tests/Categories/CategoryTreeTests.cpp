#include "Browser/PanelTestSupport.h"
#include "CategoryTestSupport.h"
#include "ZellvaneManagerTestAccess.h"
#include "ZellvaneSettings.h"

#include "Testing/LogCapture.h"
#include "Testing/TestClock.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/SBoxPanel.h"

#include <chrono>

// A panel whose entries are set by hand, over a library folder whose "Assets" the test shapes. The drawer's
// tree view and the bar's box are made here the way the panel's layout makes them.
class FCategoryTreeTest : public FZellvanePanelTest
{
protected:
	void SetUp() override
	{
		FZellvanePanelTest::SetUp();
		FZellvaneSettings::Get().DefaultCategory = TEXT("未分类");
		OpenPanel(true);
	}

	void AddEntries(std::initializer_list<const TCHAR*> Categories)
	{
		for (const TCHAR* Category : Categories)
		{
			FZellvaneEntryPtr Entry = MakeEntry(Category, FString::Printf(TEXT("id-%d"), Panel->AllEntries.Num()));
			Entry->Category = Category;
			Panel->AllEntries.Add(Entry);
		}
	}

	void MakeFolder(const TCHAR* Relative) { IFileManager::Get().MakeDirectory(*FPaths::Combine(LibraryDir, TEXT("Assets"), Relative), true); }

	static FString Describe(const TArray<FZellvaneCategoryItemPtr>& Items)
	{
		TArray<FString> Parts;
		for (const FZellvaneCategoryItemPtr& Item : Items)
		{
			FString Part = FString::Printf(TEXT("%s(%d)"), *Item->DisplayName, Item->Count);
			if (Item->Children.Num() > 0)
			{
				Part += TEXT("[") + Describe(Item->Children) + TEXT("]");
			}
			Parts.Add(Part);
		}
		return FString::Join(Parts, TEXT(" "));
	}

	FString Rebuild(const TCHAR* FilterText = TEXT(""))
	{
		Panel->CategorySearchText = FilterText;
		Panel->RebuildCategoryTree();
		return Describe(Panel->CategoryRootItems);
	}

	TSharedRef<STreeView<FZellvaneCategoryItemPtr>> ShowTree()
	{
		TSharedRef<STreeView<FZellvaneCategoryItemPtr>> Tree = SNew(STreeView<FZellvaneCategoryItemPtr>)
			.TreeItemsSource(&Panel->CategoryRootItems)
			.OnGenerateRow(Panel.Get(), &SZellvaneBrowser::OnGenerateCategoryRow)
			.OnGetChildren(Panel.Get(), &SZellvaneBrowser::OnGetCategoryChildren)
			.OnSelectionChanged(Panel.Get(), &SZellvaneBrowser::OnCategorySelectionChanged)
			.SelectionMode(ESelectionMode::Single);
		Panel->CategoryTree = Tree;
		TreeWindow = Driver->OpenWindow(Tree, FVector2D(300.0, 400.0), FText::FromString(TEXT("Tree")));
		return Tree;
	}

	// The panel's own drawer shows the same rows: the ones meant are those of the test's tree window.
	TSharedPtr<SWidget> FindInTreeWindow(const FString& Text) const
	{
		for (const TSharedRef<SWidget>& Widget : Driver->GetAllWidgets())
		{
			if (FSlateTestDriver::GetWidgetText(Widget) != Text)
			{
				continue;
			}
			for (TSharedPtr<SWidget> Parent = Widget->GetParentWidget(); Parent.IsValid(); Parent = Parent->GetParentWidget())
			{
				if (Parent.Get() == static_cast<SWidget*>(TreeWindow.Get()))
				{
					return Widget;
				}
			}
		}
		return nullptr;
	}

	TSharedPtr<SWindow> TreeWindow;
};

TEST_F(FCategoryTreeTest, EntriesAndFoldersMakeOneTreeWithSubtreeCounts)
{
	AddEntries({TEXT("Trees/Pines"), TEXT("Trees/Pines"), TEXT("Trees")});
	MakeFolder(TEXT("Rocks"));
	EXPECT_EQ(Rebuild(), TEXT("全部(3) Rocks(0) Trees(3)[Pines(2)]"));
	EXPECT_TRUE(Panel->CategoryRootItems[0]->bIsAll);
	EXPECT_EQ(Panel->CategoryRootItems[2]->Children[0]->FullPath, TEXT("Trees/Pines"));
}

TEST_F(FCategoryTreeTest, OrderCaseAndTheDefaultCategory)
{
	struct FCase
	{
		const char* What;
		TArray<const TCHAR*> Categories;
		const TCHAR* Expected;
	};
	const FCase Cases[] = {
		{"natural order", {TEXT("Level 10"), TEXT("Level 9")}, TEXT("全部(2) Level 9(1) Level 10(1)")},
		{"letter case merges, first met wins", {TEXT("Props"), TEXT("props"), TEXT("PROPS/Chairs")}, TEXT("全部(3) Props(3)[Chairs(1)]")},
		{"empty and Uncategorized are the default", {TEXT(""), TEXT("Uncategorized"), TEXT("未分类")}, TEXT("全部(3) 未分类(3)")},
		{"a bare separator counts only in all", {TEXT("/"), TEXT("Trees")}, TEXT("全部(2) Trees(1)")},
		{"empty segments are dropped", {TEXT("/Trees//Pines/"), TEXT("Trees/Pines")}, TEXT("全部(2) Trees(2)[Pines(2)]")},
	};
	for (const FCase& Case : Cases)
	{
		Panel->AllEntries.Reset();
		for (const TCHAR* Category : Case.Categories)
		{
			AddEntries({Category});
		}
		EXPECT_EQ(Rebuild(), FString(Case.Expected)) << Case.What;
	}
	Panel->AllEntries.Reset();
	AddEntries({TEXT("Trees")});
	Panel->AllEntries.Add(nullptr);
	EXPECT_EQ(Rebuild(), TEXT("全部(2) Trees(1)")) << "an unset entry is counted only in all";
}

TEST_F(FCategoryTreeTest, FolderWalkSkipsStagingAndEntryFolders)
{
	MakeFolder(TEXT("_staging/Hidden"));
	MakeFolder(TEXT("Props/Uncategorized"));
	MakeFolder(TEXT("Props/Chair_01/Inner"));
	WriteText(FPaths::Combine(LibraryDir, TEXT("Assets/Props/Chair_01/entry.json")), TEXT("{}"));
	MakeFolder(TEXT("Uncategorized"));
	const FString Tree = Rebuild();
	EXPECT_EQ(Tree, TEXT("全部(0) Props(0)[未分类(0)] 未分类(0)")) << TCHAR_TO_UTF8(*Tree);
	ASSERT_EQ(Panel->CategoryRootItems.Num(), 3);
	ASSERT_EQ(Panel->CategoryRootItems[1]->Children.Num(), 1);
	EXPECT_EQ(Panel->CategoryRootItems[1]->Children[0]->FullPath, TEXT("Props/Uncategorized"));
}

// Once a scan has walked the library settled, the tree takes its folders from that walk and the category folders'
// stamps instead of listing every entry folder: it is the tree a walk of the disk gives, at once and after folders
// change by hand or by the panel's own actions without a new scan.
TEST_F(FCategoryTreeTest, FoldersKeptFromTheScanFollowTheDiskWithoutAScan)
{
	MakeFolder(TEXT("Props/Chairs"));
	MakeFolder(TEXT("Rocks"));
	MakeFolder(TEXT("_staging/Hidden"));
	MakeFolder(TEXT("Old_replaced_1/Sub"));
	WriteText(FPaths::Combine(LibraryDir, TEXT("Assets/Props/Chair__00000001/entry.json")), TEXT("{}"));
	WriteText(FPaths::Combine(LibraryDir, TEXT("Assets/Old_replaced_1/Gone__00000002/entry.json")), TEXT("{}"));
	// The folder of one of the panel's entries, its record not (or no longer) on disk: an entry all the same.
	MakeFolder(TEXT("Props/Desk__00000004"));
	AddEntries({TEXT("Props"), TEXT("Trees/Pines")});
	FZellvaneEntryPtr Desk = MakeEntry(TEXT("Desk"), TEXT("id-desk"));
	Desk->Category = TEXT("Props");
	Desk->EntryFolder = FPaths::Combine(LibraryDir, TEXT("Assets/Props/Desk__00000004"));
	Panel->AllEntries.Add(Desk);

	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FString Root = Panel->GetCategoriesRootDir();
	TArray<FZellvaneCategoryFolderTree::FFolder> Kept;
	ASSERT_FALSE(Manager.GetCategoryFolders(Root, Kept)) << "no scan walked these folders yet: the panel walks them";
	const FString Walked = Rebuild();
	EXPECT_EQ(Walked, TEXT("全部(3) Old_replaced_1(0)[Sub(0)] Props(2)[Chairs(0)] Rocks(0) Trees(1)[Pines(1)]")) << TCHAR_TO_UTF8(*Walked);

	// A scan long after the folders last changed: its walk vouches for them. The folders' times are set back, so that
	// a change made later in the test changes them whatever the file system's clock resolution.
	TArray<FString> Folders;
	IFileManager::Get().FindFilesRecursive(Folders, *Root, TEXT("*"), false, true);
	Folders.Add(Root);
	const FDateTime Past = FDateTime::UtcNow() - FTimespan::FromHours(1.0);
	for (const FString& Folder : Folders)
	{
		IFileManager::Get().SetTimeStamp(*Folder, Past);
	}
	const double RealNow = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
	FTestClock::FreezeAt(RealNow + 3600.0);
	Manager.RefreshLibrary();
	ASSERT_TRUE(Manager.GetCategoryFolders(Root, Kept));
	EXPECT_EQ(Rebuild(), Walked) << "the scan's folders give the walk's tree";
	FTestClock::FreezeAt(RealNow);
	FTestClock::Unfreeze();

	struct FStep
	{
		const char* What;
		TFunction<void()> Change;
		const TCHAR* Expected;
	};
	const FString Assets = FPaths::Combine(LibraryDir, TEXT("Assets"));
	const FStep Steps[] = {
		{"a category folder made after the scan", [this] { MakeFolder(TEXT("Props/Tables")); },
			TEXT("全部(3) Old_replaced_1(0)[Sub(0)] Props(2)[Chairs(0) Tables(0)] Rocks(0) Trees(1)[Pines(1)]")},
		{"an empty folder at the top and one below a new one", [this] { MakeFolder(TEXT("Empty")); MakeFolder(TEXT("Trees/Firs")); },
			TEXT("全部(3) Empty(0) Old_replaced_1(0)[Sub(0)] Props(2)[Chairs(0) Tables(0)] Rocks(0) Trees(1)[Firs(0) Pines(1)]")},
		{"a folder named like an entry without entry.json", [this] { MakeFolder(TEXT("Props/Stool__00000005")); },
			TEXT("全部(3) Empty(0) Old_replaced_1(0)[Sub(0)] Props(2)[Chairs(0) Stool__00000005(0) Tables(0)] Rocks(0) Trees(1)[Firs(0) Pines(1)]")},
		{"a record written into a category folder makes it an entry",
			[&Assets] { WriteText(FPaths::Combine(Assets, TEXT("Rocks/entry.json")), TEXT("{}")); },
			TEXT("全部(3) Empty(0) Old_replaced_1(0)[Sub(0)] Props(2)[Chairs(0) Stool__00000005(0) Tables(0)] Trees(1)[Firs(0) Pines(1)]")},
		{"a category folder removed and one renamed",
			[&Assets] {
				IFileManager::Get().DeleteDirectory(*FPaths::Combine(Assets, TEXT("Props/Chairs")), false, true);
				IFileManager::Get().Move(*FPaths::Combine(Assets, TEXT("Old_replaced_1/Subs")), *FPaths::Combine(Assets, TEXT("Old_replaced_1/Sub")));
			},
			TEXT("全部(3) Empty(0) Old_replaced_1(0)[Subs(0)] Props(2)[Stool__00000005(0) Tables(0)] Trees(1)[Firs(0) Pines(1)]")},
		{"a record removed from a category folder that had one", [&Assets] { IFileManager::Get().Delete(*FPaths::Combine(Assets, TEXT("Rocks/entry.json"))); },
			TEXT("全部(3) Empty(0) Old_replaced_1(0)[Subs(0)] Props(2)[Stool__00000005(0) Tables(0)] Rocks(0) Trees(1)[Firs(0) Pines(1)]")},
		// Its folder listed again does not look into the entries it held again.
		{"a record removed from an entry folder as its category changes",
			[this, &Assets] {
				IFileManager::Get().Delete(*FPaths::Combine(Assets, TEXT("Props/Chair__00000001/entry.json")));
				MakeFolder(TEXT("Props/Seats"));
			},
			TEXT("全部(3) Empty(0) Old_replaced_1(0)[Subs(0)] Props(2)[Seats(0) Stool__00000005(0) Tables(0)] Rocks(0) Trees(1)[Firs(0) Pines(1)]")},
	};
	for (const FStep& Step : Steps)
	{
		Step.Change();
		const FString Tree = Rebuild();
		EXPECT_EQ(Tree, FString(Step.Expected)) << Step.What << ": " << TCHAR_TO_UTF8(*Tree);
		EXPECT_TRUE(Manager.GetCategoryFolders(Root, Kept)) << Step.What << ": still from the kept folders";
	}

	// The panel's own actions change folders without a scan, and refresh the panel from the library's entries.
	Panel->CreateCategory(TEXT("Metals/Iron"));
	Panel->ApplyCategoryMove(TEXT("Props/Tables"), TEXT("Props/Benches"));
	const auto HasKey = [this](const TCHAR* Key) {
		return Panel->CategoryKeyCounts.ContainsByPredicate([Key](const TPair<FString, int32>& Each) { return Each.Key.Equals(Key, ESearchCase::CaseSensitive); });
	};
	EXPECT_TRUE(HasKey(TEXT("Metals/Iron")));
	EXPECT_TRUE(HasKey(TEXT("Metals")));
	EXPECT_TRUE(HasKey(TEXT("Props/Benches")));
	EXPECT_FALSE(HasKey(TEXT("Props/Tables")));
	EXPECT_TRUE(Manager.GetCategoryFolders(Root, Kept));
}

namespace
{
	// The category folders below Root as the disk holds them, depth first in name order, relative to Root.
	void WalkCategoryFolders(const FString& Root, const FString& Folder, TArray<FString>& Out)
	{
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *FPaths::Combine(Folder, TEXT("*")), false, true);
		Names.Sort();
		for (const FString& Name : Names)
		{
			const FString Child = FPaths::Combine(Folder, Name);
			if (!Name.StartsWith(TEXT("_")) && !IFileManager::Get().FileExists(*FPaths::Combine(Child, TEXT("entry.json"))))
			{
				Out.Add(Child.RightChop(Root.Len() + 1));
				WalkCategoryFolders(Root, Child, Out);
			}
		}
	}

	FString CategoryFoldersOnDisk(const FString& Root)
	{
		TArray<FString> Out;
		WalkCategoryFolders(Root, Root, Out);
		return FString::Join(Out, TEXT(" "));
	}

	// What the manager keeps, in the same form; "<none>" when it keeps nothing for Root.
	FString KeptCategoryFolders(const FString& Root)
	{
		TArray<FZellvaneCategoryFolderTree::FFolder> Folders;
		if (!FZellvaneManager::Get().GetCategoryFolders(Root, Folders))
		{
			return TEXT("<none>");
		}
		TArray<FString> Out;
		for (const FZellvaneCategoryFolderTree::FFolder& Folder : Folders)
		{
			Out.Add(Folder.Path.RightChop(Root.Len() + 1));
		}
		return FString::Join(Out, TEXT(" "));
	}
}

// The library's own moves and renames are followed without listing the category folders they leave or enter (a
// category of thousands of entries is not listed again for one of them). An entry folder whose record the user
// removes by hand is still taken for an entry, as the library's list still holds it, until the next scan, which
// drops the entry and shows the folder as the category folder it now is.
TEST_F(FCategoryTreeTest, KeptFoldersFollowTheLibrarysMovesAndAScanTellsARecordRemovedByHand)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const TCHAR* const Written[][2] = {{TEXT("Chair"), TEXT("Props")}, {TEXT("Desk"), TEXT("Props")}, {TEXT("Lamp"), TEXT("Props")},
		{TEXT("Stool"), TEXT("Props")}, {TEXT("Boulder"), TEXT("Rocks")}};
	for (int32 Index = 0; Index < UE_ARRAY_COUNT(Written); ++Index)
	{
		FZellvaneEntry Entry;
		Entry.Id = FString::Printf(TEXT("%08X000000000000000000000000"), Index + 1);
		Entry.DisplayName = Written[Index][0];
		Entry.Category = Written[Index][1];
		Entry.EntryFolder = Manager.MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
		FString Error;
		FDateTime Time;
		int64 Size = 0;
		ASSERT_TRUE(FZellvaneManager::WriteEntryJsonFile(Entry, Error, Time, Size)) << TCHAR_TO_UTF8(*Error);
	}
	MakeFolder(TEXT("Props/Tables"));
	MakeFolder(TEXT("Trees/Pines"));
	// A scan long after the folders last changed vouches for them (their times set back, so later changes show).
	const FString Root = Panel->GetCategoriesRootDir();
	TArray<FString> Folders;
	IFileManager::Get().FindFilesRecursive(Folders, *Root, TEXT("*"), false, true);
	Folders.Add(Root);
	for (const FString& Folder : Folders)
	{
		IFileManager::Get().SetTimeStamp(*Folder, FDateTime::UtcNow() - FTimespan::FromHours(1.0));
	}
	const double RealNow = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
	FTestClock::FreezeAt(RealNow + 3600.0);
	Manager.RefreshLibrary();
	ASSERT_EQ(Manager.GetEntries().Num(), 5);
	ASSERT_EQ(KeptCategoryFolders(Root), TEXT("Props Props/Tables Rocks Trees Trees/Pines"));
	FTestClock::FreezeAt(RealNow);
	FTestClock::Unfreeze();

	const auto Entry = [&Manager](const TCHAR* Name) {
		const FZellvaneEntryPtr* Found = Manager.GetEntries().FindByPredicate([Name](const FZellvaneEntryPtr& Each) { return Each->DisplayName == Name; });
		check(Found != nullptr);
		return *Found;
	};
	struct FStep
	{
		const char* What;
		TFunction<bool()> Change;
		const TCHAR* Expected;
		// Folders listed from the disk to follow the change.
		int32 Listings;
	};
	const FStep Steps[] = {
		{"an entry moved to another category", [&] { return Manager.MoveEntryToCategory(*Entry(TEXT("Chair")), TEXT("Rocks")); },
			TEXT("Props Props/Tables Rocks Trees Trees/Pines"), 0},
		{"an entry renamed in its category", [&] { return Manager.RenameEntry(*Entry(TEXT("Desk")), TEXT("Bureau")); },
			TEXT("Props Props/Tables Rocks Trees Trees/Pines"), 0},
		{"an entry moved back", [&] { return Manager.MoveEntryToCategory(*Entry(TEXT("Chair")), TEXT("Props")); },
			TEXT("Props Props/Tables Rocks Trees Trees/Pines"), 0},
		// The new folder and the one it was made in are listed; the one the entry left is not.
		{"an entry moved to a category made for it", [&] { return Manager.MoveEntryToCategory(*Entry(TEXT("Lamp")), TEXT("Trees/Firs")); },
			TEXT("Props Props/Tables Rocks Trees Trees/Firs Trees/Pines"), 2},
	};
	for (const FStep& Step : Steps)
	{
		const int32 Before = FZellvaneManagerTestAccess::CategoryFolderListings();
		ASSERT_TRUE(Step.Change()) << Step.What;
		EXPECT_EQ(KeptCategoryFolders(Root), FString(Step.Expected)) << Step.What;
		EXPECT_EQ(CategoryFoldersOnDisk(Root), FString(Step.Expected)) << Step.What << ": as the disk holds them";
		EXPECT_EQ(FZellvaneManagerTestAccess::CategoryFolderListings() - Before, Step.Listings) << Step.What;
	}

	// The folders the moves changed are listed once their stamps have settled, which the moves' own could not vouch
	// for; then none again.
	FTestClock::FreezeAt(RealNow + 3600.0);
	int32 Before = FZellvaneManagerTestAccess::CategoryFolderListings();
	EXPECT_EQ(KeptCategoryFolders(Root), TEXT("Props Props/Tables Rocks Trees Trees/Firs Trees/Pines"));
	EXPECT_GT(FZellvaneManagerTestAccess::CategoryFolderListings() - Before, 0);
	Before = FZellvaneManagerTestAccess::CategoryFolderListings();
	EXPECT_EQ(KeptCategoryFolders(Root), TEXT("Props Props/Tables Rocks Trees Trees/Firs Trees/Pines"));
	EXPECT_EQ(FZellvaneManagerTestAccess::CategoryFolderListings(), Before);
	FTestClock::FreezeAt(RealNow);
	FTestClock::Unfreeze();

	// The user removes a record by hand; its category changes after that, by a move and by hand.
	const FString Stool = Entry(TEXT("Stool"))->EntryFolder;
	ASSERT_TRUE(IFileManager::Get().Delete(*FPaths::Combine(Stool, TEXT("entry.json"))));
	ASSERT_TRUE(Manager.MoveEntryToCategory(*Entry(TEXT("Boulder")), TEXT("Props")));
	MakeFolder(TEXT("Props/Seats"));
	EXPECT_EQ(KeptCategoryFolders(Root), TEXT("Props Props/Seats Props/Tables Rocks Trees Trees/Firs Trees/Pines"))
		<< "the folder of an entry the library still lists is taken for one";
	EXPECT_TRUE(CategoryFoldersOnDisk(Root).Contains(TEXT("Props/Stool__")));

	FTestClock::FreezeAt(RealNow + 3600.0);
	Manager.RefreshLibrary();
	EXPECT_EQ(Manager.GetEntries().Num(), 4) << "the scan drops the entry without a record";
	const FString OnDisk = CategoryFoldersOnDisk(Root);
	EXPECT_EQ(KeptCategoryFolders(Root), OnDisk) << "and the kept folders show the folder as a category: " << TCHAR_TO_UTF8(*OnDisk);
	EXPECT_TRUE(OnDisk.Contains(TEXT("Props/Stool__")));
	FTestClock::FreezeAt(RealNow);
	FTestClock::Unfreeze();
}

TEST_F(FCategoryTreeTest, FilterTextKeepsTheParentsOfMatches)
{
	AddEntries({TEXT("Trees/Pines"), TEXT("Trees"), TEXT("Rocks")});
	EXPECT_EQ(Rebuild(TEXT("pin")), TEXT("全部(3) Trees(1)[Pines(1)]"));
	EXPECT_EQ(Rebuild(TEXT("nothing")), TEXT("全部(3)"));
}

TEST_F(FCategoryTreeTest, RebuildExpandsOnlyTheTopLevelAndAClickSelects)
{
	AddEntries({TEXT("Trees/Pines/Old"), TEXT("Trees/Pines"), TEXT("Rocks")});
	const TSharedRef<STreeView<FZellvaneCategoryItemPtr>> Tree = ShowTree();
	Panel->RebuildCategoryTree();
	Driver->Frame(2);
	const FZellvaneCategoryItemPtr Trees = Panel->CategoryRootItems[2];
	EXPECT_TRUE(Tree->IsItemExpanded(Panel->CategoryRootItems[0]));
	EXPECT_TRUE(Tree->IsItemExpanded(Trees));
	EXPECT_FALSE(Tree->IsItemExpanded(Trees->Children[0]));
	EXPECT_TRUE(Driver->FindByText(TEXT("(3)")).IsValid());

	FLogCapture Log;
	ASSERT_TRUE(Driver->Click(FindInTreeWindow(TEXT("Pines"))));
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("Trees/Pines"));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 2);
	ASSERT_TRUE(Driver->Click(FindInTreeWindow(TEXT("全部"))));
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("__ALL__"));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 3);

	// Each click is logged at Display with the clicked path and the category it selected.
	const TArray<FCapturedLogLine> Clicks = Log.Find(TEXT("[diag] category clicked: "));
	ASSERT_EQ(Clicks.Num(), 2);
	EXPECT_EQ(Clicks[0].Message, TEXT("[diag] category clicked: \"Trees/Pines\" (bIsAll=0) -> SelectedCategory=\"Trees/Pines\""));
	EXPECT_EQ(Clicks[1].Message, FString::Printf(TEXT("[diag] category clicked: \"%s\" (bIsAll=1) -> SelectedCategory=\"__ALL__\""),
		*Panel->CategoryRootItems[0]->FullPath));
	for (const FCapturedLogLine& Line : Clicks)
	{
		EXPECT_EQ(Line.Verbosity, ELogVerbosity::Display);
		EXPECT_EQ(Line.Category, FName(TEXT("LogOxtarra")));
	}
}

class FBreadcrumbTest : public FCategoryTreeTest
{
protected:
	void ShowBar()
	{
		Panel->BreadcrumbBox = SNew(SHorizontalBox);
		BarWindow = Driver->OpenWindow(Panel->BreadcrumbBox.ToSharedRef(), FVector2D(500.0, 40.0), FText::FromString(TEXT("Bar")));
	}

	bool ArrowEnabled(int32 Index) const { return Panel->BreadcrumbBox->GetChildren()->GetChildAt(Index)->IsEnabled(); }

	void Record(const TCHAR* Selected, TArray<FString> History, int32 Index)
	{
		Panel->FilterState.SelectedCategory = Selected;
		Panel->CategoryHistory = MoveTemp(History);
		Panel->CategoryHistoryIndex = Index;
		Panel->RebuildBreadcrumbs();
		Driver->Frame();
	}

	TSharedPtr<SWindow> BarWindow;
};

TEST_F(FBreadcrumbTest, BarReadsArrowsLibraryAndOneButtonPerSegment)
{
	ShowBar();
	Record(TEXT("__ALL__"), {}, -1);
	EXPECT_EQ(Panel->BreadcrumbBox->GetChildren()->Num(), 3);
	EXPECT_FALSE(ArrowEnabled(0));
	EXPECT_FALSE(ArrowEnabled(1));

	Record(TEXT("/Trees//Pines/"), {TEXT("Trees"), TEXT("Trees/Pines"), TEXT("Rocks")}, 1);
	EXPECT_TRUE(ArrowEnabled(0));
	EXPECT_TRUE(ArrowEnabled(1));
	TArray<FString> Texts;
	FChildren* Children = Panel->BreadcrumbBox->GetChildren();
	for (int32 Index = 0; Index < Children->Num(); ++Index)
	{
		const TSharedRef<SWidget> Child = Children->GetChildAt(Index);
		const TSharedPtr<SWidget> Label = Child->GetType() == FName(TEXT("SButton")) ? Child->GetChildren()->GetChildAt(0) : TSharedPtr<SWidget>(Child);
		Texts.Add(FSlateTestDriver::GetWidgetText(Label.ToSharedRef()));
	}
	EXPECT_EQ(FString::Join(Texts, TEXT(" ")), TEXT("← → Test › Trees › Pines"));

	Record(TEXT("Rocks"), {TEXT("Trees"), TEXT("Rocks")}, 1);
	EXPECT_TRUE(ArrowEnabled(0));
	EXPECT_FALSE(ArrowEnabled(1));
}

TEST_F(FBreadcrumbTest, SegmentButtonsJumpToTheirRunningPath)
{
	AddEntries({TEXT("Trees/Pines"), TEXT("Trees"), TEXT("Rocks")});
	ShowBar();
	Record(TEXT("/Trees//Pines/"), {}, -1);
	ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("Trees"))));
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("Trees"));
	EXPECT_EQ(Panel->FilteredEntries.Num(), 2);
	Record(TEXT("/Trees//Pines/"), {}, -1);
	ASSERT_TRUE(Driver->Click(Driver->FindByText(TEXT("Pines"))));
	EXPECT_EQ(Panel->FilterState.SelectedCategory, TEXT("Trees/Pines"));
}
