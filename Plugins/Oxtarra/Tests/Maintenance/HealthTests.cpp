/*
 * Builds small libraries on disk and checks the health summary, the removal of duplicate entries
 * and the console command that reports and cleans them. Entries are written as records and files,
 * then picked up by a rescan, so the pointers the tests hold come from the manager's own list.
 * Expected folder sizes are measured rather than written down, because the length of entry.json
 * depends on its content. The last tests turn to the library's lock: a clean-up must not start
 * during a save, and must stop once its lock is lost.
 */
#include "MaintenanceTestLibrary.h"
#include "ZellvaneChangeNotes.h"
#include "ZellvaneCommands.h"
#include "ZellvaneLibraryLock.h"
#include "ZellvaneSavesInFlight.h"
#include "ZellvaneUtils.h"

#include "HAL/IConsoleManager.h"
#include "Misc/FileHelper.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/LogCapture.h"

namespace
{
	FString Size(int64 Bytes)
	{
		return ZellvanePaths::FormatFileSize(Bytes);
	}

	// Adds up the files at all depths below Folder, entry.json included, because the summary
	// counts the record as part of its entry. A folder without files gives 0.
	int64 FolderBytes(const FString& Folder)
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *Folder, TEXT("*"), true, false);
		int64 Bytes = 0;
		for (const FString& File : Files)
		{
			Bytes += IFileManager::Get().FileSize(*File);
		}
		return Bytes;
	}

	FString BuildSummary(TArray<FString>& OutNames, int64& OutBytes)
	{
		return FZellvaneManager::Get().BuildHealthSummary(OutNames, OutBytes).ToString();
	}

	FString BuildSummary()
	{
		TArray<FString> Names;
		int64 Bytes = 0;
		return BuildSummary(Names, Bytes);
	}
}

class Health : public FMaintenanceTest
{
protected:
	// Writes a record without package files. Triangles and LodTriangles are independent, so a test
	// can exceed the budget while keeping a good LOD chain, or the reverse.
	FZellvaneEntryPtr AddMesh(const FString& Name, int32 Number, int32 Triangles, int32 Lods, const TArray<int32>& LodTriangles, bool bStats = true)
	{
		FZellvaneEntry Entry = MakeEntry(Name, Number);
		Entry.bHasMeshStats = bStats;
		Entry.TriangleCount = Triangles;
		Entry.LODCount = Lods;
		Entry.LODTriangleCounts = LodTriangles;
		WriteEntry(Entry);
		FZellvaneManager::Get().RefreshLibrary();
		return FZellvaneManager::Get().FindEntryById(Entry.Id);
	}

	// Makes an entry that looks saved from the project's copy of another: its primary package lies
	// under /Game/Oxtarra/<CopyFolder>/, and CopyFolder is what the duplicate rule compares with
	// the names of other entries. With CopyFolder "Tree", an entry named Tree elsewhere in the
	// list makes this one a duplicate. The package must be set before the record is written, since
	// the rescan reads it from disk.
	FZellvaneEntryPtr AddCopyOf(const FString& Name, int32 Number, const FString& CopyFolder, const FString& Text = TEXT("copy"))
	{
		FZellvaneEntry Entry = MakeEntry(Name, Number, {{Name + TEXT(".uasset"), Text}});
		Entry.PrimaryPackage = FString::Printf(TEXT("/Game/Oxtarra/%s/%s"), *CopyFolder, *Name);
		WriteEntry(Entry, {{Name + TEXT(".uasset"), Text}});
		FZellvaneManager::Get().RefreshLibrary();
		return FZellvaneManager::Get().FindEntryById(Entry.Id);
	}

	FString Root() const { return FZellvaneSettings::Get().GetLibraryRoot(); }
};

TEST_F(Health, EmptyLibraryText)
{
	FZellvaneManager::Get().EnsureLibraryLayout();
	// Stale values go in so that the checks can tell outs that were reset from outs that were
	// never touched.
	TArray<FString> Names = {TEXT("stale")};
	int64 Bytes = 7;
	const FString Text = BuildSummary(Names, Bytes);
	// With nothing to report, the lines on budget, LOD chains and backups to delete are left out,
	// while the heading of the biggest entries stays with no rows under it.
	EXPECT_EQ(Text, Root() + TEXT("\n\n条目数：0   文件数：0   合计：0 B")
		TEXT("\n\n库目录实际占用：0 B（0 个文件）")
		TEXT("\n  条目之外：历史备份 0 B（0 个文件）、缩略图 0 B、索引/其它 0 B")
		TEXT("\n\n最大的条目：")
		TEXT("\n\n没有重复条目。"));
	EXPECT_EQ(Names.Num(), 0) << "the outs are emptied first";
	EXPECT_EQ(Bytes, 0);
}

TEST_F(Health, SampleLibraryText)
{
	const FZellvaneEntryPtr Tree = AddEntry(TEXT("Tree"), 1, {{TEXT("Tree.uasset"), FString::ChrN(3000, 'x')}, {TEXT("Tree.uexp"), TEXT("bulk")}});
	FZellvaneEntry Rock = MakeEntry(TEXT("Rock"), 2, {{TEXT("Rock.uasset"), TEXT("rock")}});
	// Two million triangles on a single LOD break both mesh rules, so this entry alone accounts
	// for the 1 in both warning lines.
	Rock.bHasMeshStats = true;
	Rock.TriangleCount = 2000000;
	Rock.LODCount = 1;
	WriteEntry(Rock, {{TEXT("Rock.uasset"), TEXT("rock")}});
	const FZellvaneEntryPtr Copy = AddCopyOf(TEXT("Tree"), 3, TEXT("Tree"));
	WriteText(FPaths::Combine(AssetsDir(), TEXT("Props/_backup/old/entry.json")), FString::ChrN(100, 'b'));
	WriteText(FPaths::Combine(LibraryDir, TEXT("Thumbnails/AAAA.png")), FString::ChrN(50, 't'));
	WriteText(FPaths::Combine(LibraryDir, TEXT("notes.txt")), FString::ChrN(25, 'n'));
	FZellvaneManager& Manager = FZellvaneManager::Get();
	Manager.RefreshLibrary();
	ASSERT_EQ(Manager.GetEntries().Num(), 3);

	const int64 TreeBytes = FolderBytes(Tree->EntryFolder);
	const int64 RockBytes = FolderBytes(Manager.FindEntryById(Rock.Id)->EntryFolder);
	const int64 CopyBytes = FolderBytes(Copy->EntryFolder);
	const int64 EntryBytes = TreeBytes + RockBytes + CopyBytes;
	TArray<const TCHAR*> Order = {TEXT("Tree"), TEXT("Rock"), TEXT("Tree")};
	ASSERT_GT(TreeBytes, FMath::Max(RockBytes, CopyBytes)) << "the fixture sorts the big tree first";
	// Rock and the copy both hold 4 bytes of package text, so the length of entry.json decides
	// second place. It is measured here; on a tie the copy is expected first.
	const bool bRockSecond = RockBytes > CopyBytes;
	// The records written above were noted for other editors on the library, in a file of this editor's own.
	TArray<FString> NotesFiles;
	IFileManager::Get().FindFilesRecursive(NotesFiles, *ZellvaneChangeNotes::FolderOf(LibraryDir), TEXT("*"), true, false);
	// What is neither entry, backup nor thumbnail counts as other: the 25 bytes of notes.txt plus
	// the change notes, measured because their size varies with what was written.
	const int64 OtherBytes = 25 + FolderBytes(ZellvaneChangeNotes::FolderOf(LibraryDir));
	const int64 DiskBytes = EntryBytes + 100 + 50 + OtherBytes;

	TArray<FString> Names;
	int64 Reclaimable = 0;
	const FString Text = BuildSummary(Names, Reclaimable);
	// Entry files are 3 + 2 + 2 = 7, one entry.json in each folder included. The backup, the
	// thumbnail and notes.txt make 10 on disk, and the change notes files come on top.
	const FString Expected = Root() + FString::Printf(TEXT("\n\n条目数：3   文件数：7   合计：%s"), *Size(EntryBytes))
		+ FString::Printf(TEXT("\n\n库目录实际占用：%s（%d 个文件）"), *Size(DiskBytes), 10 + NotesFiles.Num())
		+ FString::Printf(TEXT("\n  条目之外：历史备份 100 B（1 个文件）、缩略图 50 B、索引/其它 %s"), *Size(OtherBytes))
		+ TEXT("\n  历史备份如果不需要恢复已删条目，可以直接删除。")
		+ TEXT("\n\n1 个素材超出三角面预算")
		+ TEXT("\n\n1 个素材的 LOD 链不完整")
		+ TEXT("\n\n最大的条目：")
		+ FString::Printf(TEXT("\n  1. Tree   %s   (3 个文件)"), *Size(TreeBytes))
		+ (bRockSecond ? FString::Printf(TEXT("\n  2. Rock   %s   (2 个文件)\n  3. Tree   %s   (2 个文件)"), *Size(RockBytes), *Size(CopyBytes))
					   : FString::Printf(TEXT("\n  2. Tree   %s   (2 个文件)\n  3. Rock   %s   (2 个文件)"), *Size(CopyBytes), *Size(RockBytes)))
		+ FString::Printf(TEXT("\n\n重复条目：1   （可回收 %s）\n  - Tree"), *Size(CopyBytes));
	EXPECT_EQ(Text, Expected);
	// One name although two entries are called Tree: the original's package lies under
	// /Game/Props, so it is not flagged.
	EXPECT_EQ(Names, TArray<FString>({TEXT("Tree")}));
	EXPECT_EQ(Reclaimable, CopyBytes);
}

TEST_F(Health, TriangleBudgetAndLevelOfDetailRules)
{
	// The budget is inclusive: 1000000 triangles pass, and 1000001 is the one entry reported.
	AddMesh(TEXT("AtBudget"), 1, 1000000, 3, {900, 600, 300});
	AddMesh(TEXT("OverBudget"), 2, 1000001, 3, {900, 600, 300});
	// A single level counts as an incomplete chain, and so does one that stops shrinking, as
	// FlatChain does with 1000, 500, 500. These are the 2 in the LOD line; GoodChain shrinks at
	// both steps and passes.
	AddMesh(TEXT("OneLevel"), 3, 100, 1, {100});
	AddMesh(TEXT("FlatChain"), 4, 1000, 3, {1000, 500, 500});
	AddMesh(TEXT("GoodChain"), 5, 1000, 3, {1000, 500, 250});
	// Three levels but one recorded count: there is no second count to compare with, and the entry
	// is not reported.
	AddMesh(TEXT("FewCounts"), 6, 1000, 3, {1000});
	// Without the statistics flag the figures are ignored, though 5000000 would be over budget.
	AddMesh(TEXT("NoStats"), 7, 5000000, 0, {}, false);
	const FString Text = BuildSummary();
	EXPECT_TRUE(Text.Contains(TEXT("\n\n1 个素材超出三角面预算"))) << TCHAR_TO_UTF8(*Text);
	EXPECT_TRUE(Text.Contains(TEXT("\n\n2 个素材的 LOD 链不完整"))) << TCHAR_TO_UTF8(*Text);
}

TEST_F(Health, ListsOnlyTheEightBiggestEntries)
{
	for (int32 Index = 0; Index < 10; ++Index)
	{
		const FString Name = FString::Printf(TEXT("E%d"), Index);
		// Sizes grow with the index, from 1000 characters for E0 to 10000 for E9, so rank 1 is E9,
		// rank 8 is E2, and E1 and E0 fall off the list.
		AddEntry(Name, Index + 1, {{Name + TEXT(".uasset"), FString::ChrN(1000 * (Index + 1), 'x')}});
	}
	const FString Text = BuildSummary();
	FString Rows;
	Text.Split(TEXT("最大的条目："), nullptr, &Rows);
	// The rows end at the next blank line; without this cut the section on duplicates would be
	// counted as rows too. Dropping empty pieces below removes the line break after the heading.
	Rows.Split(TEXT("\n\n"), &Rows, nullptr);
	TArray<FString> Lines;
	Rows.ParseIntoArray(Lines, TEXT("\n"), true);
	ASSERT_EQ(Lines.Num(), 8) << TCHAR_TO_UTF8(*Text);
	for (int32 Rank = 1; Rank <= 8; ++Rank)
	{
		EXPECT_TRUE(Lines[Rank - 1].StartsWith(FString::Printf(TEXT("  %d. E%d   "), Rank, 10 - Rank))) << TCHAR_TO_UTF8(*Lines[Rank - 1]);
	}
}

TEST_F(Health, DuplicateRuleNeedsAnotherEntryOfTheFolderName)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	const FZellvaneEntryPtr Lone = AddCopyOf(TEXT("SM_Chair"), 1, TEXT("SM_Chair"));
	// The folder's whole name is matched, suffix included, so the entry SM_Stool added next does
	// not make this one a duplicate.
	const FZellvaneEntryPtr Stool = AddCopyOf(TEXT("SM_Stool"), 2, TEXT("SM_Stool__1A2B3C4D"));
	const FZellvaneEntryPtr Namesake = AddEntry(TEXT("SM_Stool"), 3);
	TArray<FString> Names;
	int64 Bytes = 0;
	BuildSummary(Names, Bytes);
	EXPECT_EQ(Names.Num(), 0) << "an entry saved from a legacy copy folder is not its own duplicate";
	EXPECT_EQ(Manager.RemoveDuplicateEntries(), 0);
	EXPECT_TRUE(FPaths::DirectoryExists(Lone->EntryFolder)) << "the only copy stays";

	// Now another entry bears exactly the folder name SM_Stool__1A2B3C4D, which turns Stool into a
	// duplicate without any change to Stool itself.
	AddEntry(TEXT("SM_Stool__1A2B3C4D"), 4);
	BuildSummary(Names, Bytes);
	EXPECT_EQ(Names, TArray<FString>({TEXT("SM_Stool")}));
	EXPECT_EQ(Manager.RemoveDuplicateEntries(), 1);
	EXPECT_FALSE(FPaths::DirectoryExists(Stool->EntryFolder));
	EXPECT_TRUE(FPaths::DirectoryExists(Namesake->EntryFolder)) << "the namesake that is no duplicate stays";
	EXPECT_TRUE(FPaths::DirectoryExists(Lone->EntryFolder));
}

TEST_F(Health, CleanUpDeletesOnlyTheCopyWhateverTheOrder)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// Both passes share one library. Different names and ids keep the original left by the first
	// pass from clashing with the second or adding to its count.
	for (const bool bCopyFirst : {true, false})
	{
		const int32 Base = bCopyFirst ? 10 : 20;
		const FString Name = bCopyFirst ? TEXT("Lamp") : TEXT("Desk");
		FZellvaneEntryPtr Copy;
		FZellvaneEntryPtr Original;
		if (bCopyFirst)
		{
			Copy = AddCopyOf(Name, Base, Name);
			Original = AddEntry(Name, Base + 1, {{Name + TEXT(".uasset"), TEXT("original")}});
		}
		else
		{
			Original = AddEntry(Name, Base + 1, {{Name + TEXT(".uasset"), TEXT("original")}});
			Copy = AddCopyOf(Name, Base, Name);
		}
		const FString CopyFolder = Copy->EntryFolder;
		const FString OriginalFolder = Original->EntryFolder;
		FLogCapture Log;
		EXPECT_EQ(Manager.RemoveDuplicateEntries(), 1);
		EXPECT_FALSE(FPaths::DirectoryExists(CopyFolder));
		EXPECT_TRUE(FPaths::DirectoryExists(OriginalFolder));
		EXPECT_TRUE(Log.Contains(FString::Printf(TEXT("health clean: deleting duplicate \"%s\" (%s)"), *Name, *CopyFolder)));
		EXPECT_FALSE(Manager.FindEntryById(Copy->Id).IsValid()) << "the rescan drops the deleted entry";
	}
}

TEST_F(Health, CleanUpKeepsTheLastOfTwoCopiesAndWhatLiesOutside)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// Two entries saved from each other's project copy: each is a duplicate while the other exists.
	const FZellvaneEntryPtr A = AddCopyOf(TEXT("Vase"), 1, TEXT("Vase"));
	const FZellvaneEntryPtr B = AddCopyOf(TEXT("Vase"), 2, TEXT("Vase"));
	TArray<FString> Names;
	int64 Bytes = 0;
	BuildSummary(Names, Bytes);
	EXPECT_EQ(Names.Num(), 2);
	EXPECT_EQ(Manager.RemoveDuplicateEntries(), 1);
	EXPECT_NE(FPaths::DirectoryExists(A->EntryFolder), FPaths::DirectoryExists(B->EntryFolder)) << "one copy always stays";
	EXPECT_EQ(Manager.RemoveDuplicateEntries(), 0);

	int32 Broadcasts = 0;
	const FScopedLibraryChangeCount CountingBroadcasts(Broadcasts);
	const FString Outside = FPaths::Combine(RootDir, TEXT("Elsewhere/Pot"));
	// This original makes the copy below a duplicate by name, so its folder's place outside the
	// root is what keeps it from being deleted.
	AddEntry(TEXT("Pot"), 8);
	const FZellvaneEntryPtr Stray = AddCopyOf(TEXT("Pot"), 9, TEXT("Pot"));
	// A record whose folder lies outside the root (the index cache keeps such folders as it found them).
	IFileManager::Get().Move(*Outside, *Stray->EntryFolder);
	// The path is set on the listed record after the folder has really moved, so the clean-up
	// meets a duplicate that exists but lies elsewhere.
	Stray->EntryFolder = Outside;
	Broadcasts = 0;
	EXPECT_EQ(Manager.RemoveDuplicateEntries(), 0);
	EXPECT_TRUE(FPaths::DirectoryExists(Outside));
	EXPECT_EQ(Broadcasts, 0) << "nothing deleted, no rescan";
}

TEST_F(Health, ConsoleReportFlagsAndCleans)
{
	AddEntry(TEXT("Rock"), 1, {{TEXT("Rock.uasset"), TEXT("original")}});
	// The folder "rock" in lower case still matches the entry Rock: the comparison ignores case.
	const FZellvaneEntryPtr Copy = AddCopyOf(TEXT("Rock"), 2, TEXT("rock"));
	const FString CopyFolder = Copy->EntryFolder;
	FLogCapture Log;
	ZellvaneCommands::HandleLibraryHealth({});
	EXPECT_TRUE(Log.Contains(TEXT("==== library health ====")));
	EXPECT_TRUE(Log.Contains(TEXT("  entries: 2   files: 4   total: 0.0 MB")));
	EXPECT_TRUE(Log.Contains(TEXT("  ---- duplicate entries (1) ----")));
	EXPECT_TRUE(Log.Contains(TEXT("  (re-run with -clean to remove the duplicates listed above)")));
	EXPECT_TRUE(FPaths::DirectoryExists(CopyFolder));

	// Capitals check that the switch is matched without regard to case.
	ZellvaneCommands::HandleLibraryHealth({TEXT("-CLEAN")});
	EXPECT_TRUE(Log.Contains(TEXT("  removed duplicate entry: Rock")));
	EXPECT_FALSE(FPaths::DirectoryExists(CopyFolder));
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
	Log.Clear();
	ZellvaneCommands::HandleLibraryHealth({});
	EXPECT_TRUE(Log.Contains(TEXT("  no duplicate entries")));

	IConsoleObject* Command = IConsoleManager::Get().FindConsoleObject(TEXT("Oxtarra.LibraryHealth"));
	ASSERT_NE(Command, nullptr);
	EXPECT_EQ(FString(Command->GetHelp()), TEXT("Report the library's size, biggest entries and duplicate entries (usage: [-clean] to remove confirmed duplicates)"));
}

TEST_F(Health, ConsoleCleanKeepsTheLastOfTwoCopies)
{
	// Two entries saved from each other's project copy are both flagged; removing both would lose the asset.
	const FZellvaneEntryPtr A = AddCopyOf(TEXT("Vase"), 1, TEXT("Vase"));
	// 13 characters against 4 make B the larger folder, which fixes the order: B goes first, and A
	// then has no other entry to be a duplicate of.
	const FZellvaneEntryPtr B = AddCopyOf(TEXT("Vase"), 2, TEXT("Vase"), TEXT("a bigger copy"));
	FLogCapture Log;
	ZellvaneCommands::HandleLibraryHealth({TEXT("-clean")});
	EXPECT_TRUE(Log.Contains(TEXT("  ---- duplicate entries (2) ----")));
	EXPECT_FALSE(FPaths::DirectoryExists(B->EntryFolder)) << "the larger copy is taken first";
	EXPECT_TRUE(FPaths::DirectoryExists(A->EntryFolder)) << "the last copy stays";
	EXPECT_TRUE(Log.Contains(TEXT("  kept duplicate entry: Vase (the entry it duplicates was removed, this is the last copy)")));
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
}

// The clean-up deletes entry folders, as the panel's does: it holds the library's lock, so it waits while a save of
// this editor writes into the library (and while another editor reorganises it).
TEST_F(Health, ConsoleCleanStandsBackWhileASaveOfThisEditorWrites)
{
	AddEntry(TEXT("Rock"), 1, {{TEXT("Rock.uasset"), TEXT("original")}});
	const FZellvaneEntryPtr Copy = AddCopyOf(TEXT("Rock"), 2, TEXT("rock"));
	const FString CopyFolder = Copy->EntryFolder;
	const FString Writing = FPaths::Combine(AssetsDir(), TEXT("Props"), TEXT("Lamp__0A0B0C0D"));
	// The save concerns Lamp, not the Rock entries, and its folder is never created here: this
	// unrelated save is enough to hold the whole clean-up off.
	const int32 Ticket = FZellvaneSavesInFlight::Begin({{Writing, MakeId(3), TEXT("Lamp"), false}});
	FLogCapture Log;
	ZellvaneCommands::HandleLibraryHealth({TEXT("-clean")});
	EXPECT_TRUE(Log.Contains(TEXT("[lock] Oxtarra.LibraryHealth -clean was not started: This editor is still saving \"Lamp\" into the library (") + Writing
		+ TEXT("): try again when that save has finished.")));
	EXPECT_TRUE(FPaths::DirectoryExists(CopyFolder));
	// Once the ticket is given back the same command goes through, so the refused run left nothing
	// behind that blocks the next.
	FZellvaneSavesInFlight::End(Ticket);
	ZellvaneCommands::HandleLibraryHealth({TEXT("-clean")});
	EXPECT_FALSE(FPaths::DirectoryExists(CopyFolder));
}

// Another editor took the library's lock for left behind and broke it while the clean-up ran: the clean-up stops
// before its next deletion and says so, with what it removed until then; it does not say the duplicates were
// removed.
TEST_F(Health, ConsoleCleanThatLostTheLockSaysItStopped)
{
	// Plays the other editor: it lets the first move out of the assets folder finish, then writes
	// a foreign lock over this editor's. The clean-up thus loses its lock between its first
	// removal and its second.
	class FOtherEditorTakesTheLockAtMove : public FFaultInjectingPlatformFile
	{
	public:
		// The added slash keeps the prefix test from matching a neighbour whose name merely starts
		// with that of the assets folder.
		FOtherEditorTakesTheLockAtMove(const FString& InAssets, const FString& InLock) : Assets(InAssets + TEXT("/")), Lock(InLock) {}

		bool MoveFile(const TCHAR* To, const TCHAR* From) override
		{
			const bool bMoved = FFaultInjectingPlatformFile::MoveFile(To, From);
			if (!bTaken && FString(From).StartsWith(Assets))
			{
				bTaken = true;
				FFileHelper::SaveStringToFile(TEXT("host=张三\npid=4242\nstarted=1\noperation=Oxtarra.DedupeLibrary\nsince=2026-01-02T03:04:05Z\n"), *Lock);
			}
			return bMoved;
		}

		const FString Assets;
		const FString Lock;
		// Limits the takeover to one move and lets the test confirm that it happened at all.
		bool bTaken = false;
	};
	AddEntry(TEXT("Rock"), 1, {{TEXT("Rock.uasset"), TEXT("original")}});
	AddEntry(TEXT("Vase"), 2, {{TEXT("Vase.uasset"), TEXT("original")}});
	const FZellvaneEntryPtr RockCopy = AddCopyOf(TEXT("Rock"), 3, TEXT("rock"));
	const FZellvaneEntryPtr VaseCopy = AddCopyOf(TEXT("Vase"), 4, TEXT("vase"));
	FLogCapture Log;
	{
		FOtherEditorTakesTheLockAtMove Other(AssetsDir(), FZellvaneLibraryLock::LockFilePath(LibraryDir));
		ZellvaneCommands::HandleLibraryHealth({TEXT("-clean")});
		ASSERT_TRUE(Other.bTaken);
	}
	EXPECT_EQ(Log.Count(TEXT("  removed duplicate entry: ")), 1);
	EXPECT_NE(FPaths::DirectoryExists(RockCopy->EntryFolder), FPaths::DirectoryExists(VaseCopy->EntryFolder)) << "one removed, the other stayed";
	EXPECT_TRUE(Log.Contains(TEXT("  stopped: the library's lock is no longer this editor's; 1 duplicate entr(ies) removed until then, nothing more was removed")));
	EXPECT_FALSE(Log.Contains(TEXT("duplicates removed")));
}
