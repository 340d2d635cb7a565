/*
 * Drives the browser panel's category operations over a real library folder and checks what ends
 * up on disk, in the entries and in the notes shown to the user. A test seeds entries and folders,
 * calls Reload so that the panel holds them, then calls a drop handler, DeleteCategory or
 * ApplyCategoryMove. The outcome is compared as joined strings of entry folders and categories.
 * TakeNotes also empties the list of notes, so a test that looks at notes twice sees just the
 * later ones the second time.
 */
#include "CategoryEditTestSupport.h"
#include "ChangeNoteAppends.h"
#include "ZellvaneSavesInFlight.h"

#include "Testing/FaultInjectingPlatformFile.h"

// The dragged category keeps its last segment and gets the target as its new parent: Props onto
// Env becomes Env/Props. Entries deeper down keep the rest of their path, so Item1 goes from
// Props/Rocks to Env/Props/Rocks.
TEST_F(FCategoryEditTest, DropOnACategoryMovesTheSubtreeBelowIt)
{
	AddEntries(TEXT("Props"), 1);
	AddEntries(TEXT("Props/Rocks"), 1);
	MakeFolder(TEXT("Env"));
	Reload();
	Panel->OnCategoryDroppedOnCategory(TEXT("Props"), TEXT("Env"));
	EXPECT_EQ(EntryCategories(), TEXT("Item0=Env/Props Item1=Env/Props/Rocks"));
	EXPECT_EQ(EntryFolders(), TEXT("Env/Props Env/Props/Rocks"));
	EXPECT_FALSE(Exists(TEXT("Props")));
	// Clearing away the emptied folders has to stop before the top folder itself.
	EXPECT_TRUE(Exists(TEXT("")));
	EXPECT_EQ(Selected(), TEXT("Env/Props"));
	EXPECT_TRUE(Log.Contains(TEXT("category move: removed 1 empty folder(s) left behind (Props -> Env/Props)")));
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("分类已移动: Props -> Env/Props")});
}

// A/B/C onto A becomes A/C. That empties A/B/C and then its parent A/B, hence the count of 2 in
// the log; A stays because it now holds A/C.
TEST_F(FCategoryEditTest, DropOnAnAncestorRemovesTheEmptiedFoldersUpToIt)
{
	AddEntries(TEXT("A/B/C"), 1);
	Reload();
	Panel->OnCategoryDroppedOnCategory(TEXT("A/B/C"), TEXT("A"));
	EXPECT_EQ(EntryFolders(), TEXT("A/C"));
	EXPECT_FALSE(Exists(TEXT("A/B")));
	EXPECT_TRUE(Exists(TEXT("A")));
	EXPECT_TRUE(Log.Contains(TEXT("category move: removed 2 empty folder(s) left behind (A/B/C -> A/C)")));

	// A/C onto A: the new path is the dragged one; nothing changes and nothing shows.
	TakeNotes();
	Panel->OnCategoryDroppedOnCategory(TEXT("A/C"), TEXT("A"));
	EXPECT_EQ(EntryFolders(), TEXT("A/C"));
	EXPECT_TRUE(TakeNotes().IsEmpty());
}

// The path made for the dragged category, Props/Trees, is already taken. The two categories become
// one: both entries end up in the same folder and the note reads like that of an ordinary move.
TEST_F(FCategoryEditTest, DropMergesIntoAnExistingCategory)
{
	AddEntries(TEXT("Trees"), 1);
	AddEntries(TEXT("Props/Trees"), 1);
	Reload();
	Panel->OnCategoryDroppedOnCategory(TEXT("Trees"), TEXT("Props"));
	EXPECT_EQ(EntryFolders(), TEXT("Props/Trees Props/Trees"));
	EXPECT_FALSE(Exists(TEXT("Trees")));
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("分类已移动: Trees -> Props/Trees")});
}

// With no entry to carry along, the folder itself has to be moved, and the empty folders nested in
// it go with it.
TEST_F(FCategoryEditTest, ACategoryWithoutEntriesMovesItsFolderWithItsEmptySubFolders)
{
	MakeFolder(TEXT("Lone/Sub/Deeper"));
	MakeFolder(TEXT("Env"));
	Reload();
	Panel->OnCategoryDroppedOnCategory(TEXT("Lone"), TEXT("Env"));
	EXPECT_TRUE(Exists(TEXT("Env/Lone/Sub/Deeper")));
	EXPECT_FALSE(Exists(TEXT("Lone")));
	EXPECT_EQ(Selected(), TEXT("Env/Lone"));
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("分类已移动: Lone -> Env/Lone")});
}

// An empty target path means the top level, so just the last segment is left: Props/Rocks becomes
// Rocks.
TEST_F(FCategoryEditTest, DropOnTheAllRowPromotesToTheTop)
{
	AddEntries(TEXT("Props/Rocks"), 1);
	Reload();
	Panel->OnCategoryDroppedOnCategory(TEXT("Props/Rocks"), TEXT(""));
	EXPECT_EQ(EntryFolders(), TEXT("Rocks"));
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("已提升到顶层：Props/Rocks -> Rocks")});
	EXPECT_EQ(Panel->PendingCategory, TEXT("Rocks")) << "the details pane edits the moved entry's new category";
	// Rocks has no parent left to leave, so the second drop gives an explanation in place of a
	// move.
	Panel->OnCategoryDroppedOnCategory(TEXT("Rocks"), TEXT(""));
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("“Rocks”已经是顶层分类")});
}

// Covers three outcomes that leave the entries where they are: refused with a note, refused
// silently, and nothing found to move. Before is taken after Reload and compared again after the
// drops and at the end.
TEST_F(FCategoryEditTest, RefusedAndEmptyMovesChangeNothing)
{
	AddEntries(TEXT("Props"), 1);
	AddEntries(TEXT(""), 1);
	Reload();
	const FString Before = EntryFolders();
	struct FDropCase
	{
		const char* What;
		const TCHAR* Dragged;
		const TCHAR* Target;
		// Null when the drop is ignored without telling the user.
		const TCHAR* ExpectedNote;
	};
	const FDropCase Cases[] = {
		{"default category dragged", TEXT("未分类"), TEXT("Props"), TEXT("“未分类”是独立分类：不能作为父级或子级")},
		{"onto the default category", TEXT("Props"), TEXT("未分类"), TEXT("“未分类”是独立分类：不能作为父级或子级")},
		{"Uncategorized segment", TEXT("Props"), TEXT("Env/Uncategorized"), TEXT("“未分类”是独立分类：不能作为父级或子级")},
		{"onto itself", TEXT("Props"), TEXT("props"), nullptr},
		{"onto its own child", TEXT("Props"), TEXT("Props/Rocks"), nullptr},
	};
	for (const FDropCase& Case : Cases)
	{
		Panel->OnCategoryDroppedOnCategory(Case.Dragged, Case.Target);
		// Taking the notes in every round keeps one case's note from being counted for the next.
		EXPECT_EQ(TakeNotes(), Case.ExpectedNote != nullptr ? TArray<FString>{Case.ExpectedNote} : TArray<FString>()) << Case.What;
		EXPECT_EQ(EntryFolders(), Before) << Case.What;
	}
	// Without the spaces and the trailing slash, and ignoring letter case, this is Props again. It
	// adds no note: the check after the next call expects that call's note alone.
	EXPECT_EQ(Panel->ApplyCategoryMove(TEXT("Props"), TEXT(" PROPS/ ")).Result, SZellvaneBrowser::ECategoryMoveResult::Refused) << "letter case alone";
	// The backslash counts as a separator, so the target lies inside Props; the note spells it
	// Props/Rocks.
	EXPECT_EQ(Panel->ApplyCategoryMove(TEXT("Props"), TEXT("Props\\Rocks")).Result, SZellvaneBrowser::ECategoryMoveResult::Refused);
	EXPECT_EQ(TakeNotes(), TArray<FString>{TEXT("Cannot move \"Props\" into itself (\"Props/Rocks\"). Pick a path outside it.")});
	// The path is acceptable but names neither an entry's category nor a folder, which gives a
	// result different from a refusal.
	EXPECT_EQ(Panel->ApplyCategoryMove(TEXT("Nowhere"), TEXT("Else")).Result, SZellvaneBrowser::ECategoryMoveResult::NothingMoved);
	EXPECT_EQ(EntryFolders(), Before);
}

TEST_F(FCategoryEditTest, AMoveIntoOtherLetterCaseReusesTheExistingFolder)
{
	AddEntries(TEXT("Props"), 1);
	AddEntries(TEXT("Old"), 1);
	Reload();
	Panel->ApplyCategoryMove(TEXT("Old"), TEXT("props"));
	EXPECT_EQ(EntryFolders(), TEXT("Props Props")) << "no second folder \"props\"";
	// Only the folder takes over the existing spelling; the moved entry's category keeps the
	// letter case that was asked for.
	EXPECT_EQ(EntryCategories(), TEXT("Item0=Props Item1=props"));
}

TEST_F(FCategoryEditTest, CategoriesFromEntryRecordsNeverReachOutsideTheLibrary)
{
	// Beside the library: what "Assets/../../Outside" would name if the path were joined as it stands.
	const FString Sentinel = FPaths::Combine(RootDir, TEXT("Outside"));
	// The folder is left empty on purpose: a cleanup of empty folders that strayed out of the
	// library would delete it, while a folder with content could survive and hide the mistake.
	IFileManager::Get().MakeDirectory(*FPaths::Combine(Sentinel, TEXT("Empty")), true);
	AddEntry(TEXT("Up"), TEXT("../../Outside"));
	AddEntry(TEXT("Abs"), TEXT("/abs/x"));
	AddEntry(TEXT("Drive"), TEXT("C:/x"));
	Reload();
	// Loading keeps the categories exactly as recorded, so the calls below do receive these paths.
	ASSERT_EQ(EntryCategories(), TEXT("Abs=/abs/x Drive=C:/x Up=../../Outside"));

	// The answer has to be queued before the call, since the confirmation is asked for while
	// DeleteCategory runs.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Panel->DeleteCategory(TEXT("../../Outside"));
	Panel->OnCategoryDroppedOnCategory(TEXT("/abs/x"), TEXT("Env"));
	// Drive's category becomes ../../Outside here, after the delete above has already dealt with
	// Up. The next move replaces the leading ../.. with Gone, which gives the Gone/Outside
	// expected below.
	Panel->ApplyCategoryMove(TEXT("C:/x"), TEXT("../../Outside"));
	Panel->ApplyCategoryMove(TEXT("../.."), TEXT("Gone"));
	// Calls the cleanup directly with a folder that resolves to a place outside the root it is
	// given; it must remove nothing and count 0.
	EXPECT_EQ(SZellvaneBrowser::RemoveEmptyCategoryFolders(AssetsDir(), FPaths::Combine(AssetsDir(), TEXT("../../Outside/Empty")), FString()), 0);
	EXPECT_TRUE(FPaths::DirectoryExists(FPaths::Combine(Sentinel, TEXT("Empty")))) << "nothing outside the categories root was removed";
	EXPECT_EQ(EntryCategories(), TEXT("Abs=Env/x Drive=Gone/Outside Up=未分类"));
	for (const FZellvaneEntryPtr& Entry : Panel->AllEntries)
	{
		// Making the path absolute resolves any ".." before the comparison, and the added slash
		// keeps a sibling whose name merely begins like the assets folder from matching.
		EXPECT_TRUE(FPaths::ConvertRelativePathToFull(Entry->EntryFolder).StartsWith(AssetsDir() + TEXT("/"))) << TCHAR_TO_UTF8(*Entry->EntryFolder);
	}
}

// A save of this editor is still writing a new entry into Props: Props is neither moved nor deleted meanwhile (the
// refusal says why), while Env, which no save writes into, moves; once the save is done, Props moves too.
TEST_F(FCategoryEditTest, ACategoryASaveOfThisEditorWritesIntoStaysWhereItIs)
{
	AddEntries(TEXT("Props"), 1);
	AddEntries(TEXT("Env"), 1);
	MakeFolder(TEXT("Kit"));
	Reload();
	// The save writes into a folder below Props, not into Props itself, so the check has to cover
	// the whole subtree.
	const FString Writing = Folder(TEXT("Props/SM_New__0A0B0C0D"));
	// No real save runs: registering the folder is enough to block the category until End is
	// called with this ticket.
	const int32 Ticket = FZellvaneSavesInFlight::Begin({{Writing, TEXT("0A0B0C0D000000000000000000000000"), TEXT("SM_New"), false}});
	const FString Busy = TEXT("This editor is still saving \"SM_New\" into the library (") + Writing + TEXT("): try again when that save has finished.");
	Panel->OnCategoryDroppedOnCategory(TEXT("Props"), TEXT("Kit"));
	// With Yes queued, a declined prompt cannot be what keeps Props in place.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Panel->DeleteCategory(TEXT("Props"));
	EXPECT_EQ(EntryFolders(), TEXT("Env Props"));
	EXPECT_EQ(TakeNotes(), (TArray<FString>{TEXT("Category move was not started: ") + Busy, TEXT("Category delete was not started: ") + Busy}));
	Panel->OnCategoryDroppedOnCategory(TEXT("Env"), TEXT("Kit"));
	EXPECT_EQ(EntryFolders(), TEXT("Kit/Env Props"));

	FZellvaneSavesInFlight::End(Ticket);
	Panel->OnCategoryDroppedOnCategory(TEXT("Props"), TEXT("Kit"));
	EXPECT_EQ(EntryFolders(), TEXT("Kit/Env Kit/Props"));
}

// Every panel operation that moves many entries notes their records for the other editors on the library in one
// append, not one per entry (each append is a look at the notes folder and an open, write and close of the file).
TEST_F(FCategoryEditTest, EachMoveOfManyEntriesNotesTheirRecordsInOneAppend)
{
	AddEntries(TEXT("Props"), 3);
	MakeFolder(TEXT("Env"));
	Reload();
	// Reads the ids when called, so the tile drop gets the entries as the Reload after the
	// previous move left them.
	const auto AllIds = [this]() {
		TArray<FString> Ids;
		for (const FZellvaneEntryPtr& Entry : Panel->AllEntries)
		{
			Ids.Add(Entry->Id);
		}
		return Ids;
	};
	// The moves run in this order and build on one another: the three entries go from Props to
	// Env/Props, then straight into Env, and at last to the default category when Env is deleted.
	const struct
	{
		const TCHAR* Name;
		TFunction<void()> Move;
		const TCHAR* Folders;
	} Moves[] = {
		{TEXT("category dropped on a category"), [this]() { Panel->OnCategoryDroppedOnCategory(TEXT("Props"), TEXT("Env")); }, TEXT("Env/Props Env/Props Env/Props")},
		{TEXT("tiles dropped on a category"), [&]() {
			 const FZellvaneCategoryItemPtr Env = MakeShared<FZellvaneCategoryItem>();
			 Env->FullPath = TEXT("Env");
			 Panel->OnTilesDroppedOnCategory(AllIds(), {}, Env);
		 }, TEXT("Env Env Env")},
		{TEXT("category deleted"), [this]() {
			 FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
			 Panel->DeleteCategory(TEXT("Env"));
		 }, TEXT("未分类 未分类 未分类")},
	};
	const FString Notes = FChangeNoteAppends::OwnNotes(LibraryDir);
	for (const auto& Move : Moves)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Move.Name));
		// The notes file keeps growing over the rounds, so only the difference tells what one move
		// added.
		const int32 NotedBefore = FChangeNoteAppends::CountRecordNotes(Notes);
		{
			// The inner block limits the counter to the move itself; the Reload at the end of the
			// round falls outside it.
			FChangeNoteAppends Appends(LibraryDir);
			Move.Move();
			EXPECT_EQ(Appends.GetAppends(), 1);
		}
		EXPECT_EQ(EntryFolders(), Move.Folders);
		EXPECT_EQ(FChangeNoteAppends::CountRecordNotes(Notes), NotedBefore + 3) << "every record written is noted";
		Reload();
	}
}
