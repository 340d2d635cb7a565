/*
 * Runs the commands that report on, check, tidy and change the asset library, and compares their
 * log lines with the state of the manager and the disk. Entries are written into a temporary
 * library as records with files, and the manager picks them up on a refresh. Commands that can
 * change something are tested twice over: they must do their work when called properly, and leave
 * every file alone when a word is missing or unknown. One test starts real editor processes to see
 * that the index outlives a run, and one waits over pumped frames for a panel.
 */
#include "ConsoleTestSupport.h"

#include "SZellvaneBrowser.h"
#include "ZellvaneCommands.h"

#include "HAL/PlatformProcess.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/TestClock.h"

#include <sys/stat.h>

namespace
{
	// Returns 0 when the file cannot be read. The inode lets a snapshot notice a file that was
	// replaced by another of the same path, size and time.
	ino_t InodeOf(const FString& Path)
	{
		struct stat Info;
		return ::stat(TCHAR_TO_UTF8(*Path), &Info) == 0 ? Info.st_ino : 0;
	}

	// Adds to the console fixture an entry that counts as a duplicate of another, and paths inside
	// the folder that imported assets go to.
	class FLibraryCommands : public FConsoleCommandTest
	{
	protected:
		// An entry saved back from the project copy of the entry named CopyOf.
		FZellvaneEntryPtr AddCopyOf(const FString& CopyOf, int32 Number, const FString& Text)
		{
			FZellvaneEntry Entry = MakeEntry(CopyOf, Number, {{CopyOf + TEXT(".uasset"), Text}});
			// The package path lies in the project's import folder for the original, which is what
			// makes this entry a copy saved back rather than a second asset of the same name.
			Entry.PrimaryPackage = FString::Printf(TEXT("/Game/Oxtarra/%s/%s"), *CopyOf, *CopyOf);
			Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
			// A real file has to be there, so that a test can see it disappear together with the
			// entry.
			WriteText(FPaths::Combine(LibraryDir, Entry.ThumbnailFile), TEXT("png"));
			WriteEntry(Entry, {{CopyOf + TEXT(".uasset"), Text}});
			// The entry was written straight to disk; the manager knows it only after this
			// refresh, and the lookup by id depends on that.
			FZellvaneManager::Get().RefreshLibrary();
			return FZellvaneManager::Get().FindEntryById(Entry.Id);
		}

		// Builds a path below Content/Oxtarra, the folder ReportDuplicates scans.
		FString ImportedCopy(const FString& Relative) const
		{
			return FPaths::Combine(ProjectDir, TEXT("Content"), TEXT("Oxtarra"), Relative);
		}
	};
}

TEST_F(FLibraryCommands, MissingWordsLogOneUsageWarningAndChangeNothing)
{
	AddEntry(TEXT("Rock"), 1);
	// An empty pair of quotes counts as a missing word, and so does a list that is too short: one
	// tag of two, or two paths of three.
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{TEXT("Oxtarra.AddLibrary"), TEXT("usage: Oxtarra.AddLibrary <folder path>")},
		{TEXT("Oxtarra.AddLibrary \"\""), TEXT("usage: Oxtarra.AddLibrary <folder path>")},
		{TEXT("Oxtarra.DeleteTag"), TEXT("usage: Oxtarra.DeleteTag <tag>")},
		{TEXT("Oxtarra.RenameTag old"), TEXT("usage: Oxtarra.RenameTag <old> <new>")},
		{TEXT("Oxtarra.SetPromptMissingDependencies"), TEXT("usage: Oxtarra.SetPromptMissingDependencies <0|1>")},
		{TEXT("Oxtarra.DumpAssetTags"), TEXT("usage: Oxtarra.DumpAssetTags <object path or package path>")},
		{TEXT("Oxtarra.DumpDependencies"), TEXT("usage: Oxtarra.DumpDependencies <package path or object path>")},
		{TEXT("Oxtarra.DumpDeps"), TEXT("usage: Oxtarra.DumpDeps <package path>")},
		{TEXT("Oxtarra.ExtProjThumbsPng a b"), TEXT("usage: Oxtarra.ExtProjThumbsPng <inTsv> <outTsv> <thumbsDir> [max]")},
		{TEXT("Oxtarra.ExtProjEngineThumbs a"), TEXT("usage: Oxtarra.ExtProjEngineThumbs <inTsv> <outTsv> <thumbsDir> [max]")},
	};
	const FString SettingsBefore = ReadText(SettingsFile());
	for (const TPair<const TCHAR*, const TCHAR*>& Case : Cases)
	{
		Log->Clear();
		Exec(Case.Key);
		const TArray<FCapturedLogLine> Lines = Log->GetLines();
		ASSERT_EQ(Lines.Num(), 1) << TCHAR_TO_UTF8(Case.Key) << "\n" << TCHAR_TO_UTF8(*AllText());
		EXPECT_EQ(Lines[0].Message, Case.Value);
		EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
	}
	EXPECT_EQ(ReadText(SettingsFile()), SettingsBefore);
}

TEST_F(FLibraryCommands, AddLibraryWithATakenNameOrARegisteredFolder)
{
	// The library's name comes from the last folder, here "Test", which the fixture's own library
	// already uses.
	const FString Taken = FPaths::Combine(RootDir, TEXT("elsewhere"), TEXT("Test"));
	Exec(TEXT("Oxtarra.AddLibrary \"") + Taken + TEXT("\""));
	const FString Active = FZellvaneManager::Get().GetActiveLibraryName();
	EXPECT_NE(Active, TEXT("Test")) << "a unique variant of the taken name";
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("AddLibrary: \"%s\" -> %s (switched=1, total 2)"), *Active, *Taken), ELogVerbosity::Display)) << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(FPaths::DirectoryExists(FPaths::Combine(Taken, TEXT("Assets")))) << "the layout is created";

	Log->Clear();
	const FString WithBlank = FPaths::Combine(RootDir, TEXT("My Library"));
	Exec(TEXT("Oxtarra.AddLibrary \"") + WithBlank + TEXT("\""));
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("AddLibrary: \"My Library\" -> %s (switched=1, total 3)"), *WithBlank), ELogVerbosity::Display)) << TCHAR_TO_UTF8(*AllText());

	Log->Clear();
	// This folder is already registered as "Test". The total stays at 3 because that library is
	// renamed after its folder instead of being added a second time.
	Exec(TEXT("Oxtarra.AddLibrary ") + LibraryDir);
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("AddLibrary: \"Library\" -> %s (switched=1, total 3)"), *LibraryDir), ELogVerbosity::Display))
		<< "the registered library takes the folder's name\n" << TCHAR_TO_UTF8(*AllText());
	EXPECT_EQ(FZellvaneManager::Get().GetActiveLibraryName(), TEXT("Library"));
}

TEST_F(FLibraryCommands, ListLibrariesMarksTheActiveOneAndPrintsOnlyTheHeadlineWithNone)
{
	Exec(TEXT("Oxtarra.ListLibraries"));
	EXPECT_EQ(Messages(), TArray<FString>({TEXT("ListLibraries: 1 library(ies), active = Test"), TEXT("  * Test -> ") + LibraryDir}));

	FZellvaneManager::Get().RemoveLibrary(TEXT("Test"));
	// The settings are emptied directly as well, so neither a library nor an active name is left
	// for the headline.
	FZellvaneSettings::Get().Libraries.Empty();
	FZellvaneSettings::Get().ActiveLibrary.Empty();
	Log->Clear();
	// Extra words do no harm to a command that only reads, unlike the changing commands further
	// down, which refuse them.
	Exec(TEXT("Oxtarra.ListLibraries ignored words"));
	EXPECT_EQ(Messages(), TArray<FString>({TEXT("ListLibraries: 0 library(ies), active = ")}));
}

TEST_F(FLibraryCommands, CountEntriesCountsNamesIgnoringCase)
{
	AddEntry(TEXT("Rock"), 1);
	AddEntry(TEXT("rock"), 2);
	AddEntry(TEXT("Tree"), 3);
	Exec(TEXT("Oxtarra.CountEntries"));
	ZellvaneCommands::LogEntryCount(TEXT("after"));
	// Rock and rock fold into one name held by two entries: one duplicate name and one extra entry
	// out of three. LogEntryCount must arrive at the same figures under its label.
	EXPECT_EQ(Messages(TEXT("[count]")), TArray<FString>({TEXT("[count] entries=3  duplicate-names=1 (extra entries=1)"),
		TEXT("[count] after: entries=3 duplicate-names=1 extra=1")}));
}

TEST_F(FLibraryCommands, VerifyLibraryListsEveryFileOfARemovedEntryFolder)
{
	AddEntry(TEXT("Tree"), 1, {{TEXT("Tree.uasset"), TEXT("t")}});
	const FZellvaneEntryPtr Rock = AddEntry(TEXT("Rock"), 2, {{TEXT("Rock.uasset"), TEXT("r")}, {TEXT("Rock.uexp"), TEXT("x")}});
	Exec(TEXT("Oxtarra.VerifyLibrary"));
	EXPECT_TRUE(HasLine(TEXT("  ALL COMPLETE - every entry has all its files"), ELogVerbosity::Display));

	// The folder goes without a refresh, so the manager still lists Rock with its two files and
	// the check has something to miss.
	IFileManager::Get().DeleteDirectory(*Rock->EntryFolder, false, true);
	Log->Clear();
	Exec(TEXT("Oxtarra.VerifyLibrary"));
	EXPECT_TRUE(HasLine(TEXT("==== library integrity check (2 entries) ===="), ELogVerbosity::Display));
	EXPECT_TRUE(HasLine(TEXT("  INCOMPLETE  \"Rock\": missing 2 of 2 file(s)"), ELogVerbosity::Warning)) << TCHAR_TO_UTF8(*AllText());
	// One row for each missing file, Rock.uasset and Rock.uexp; Tree is complete and adds none.
	EXPECT_EQ(Messages(TEXT("      - ")).Num(), 2);
	EXPECT_TRUE(HasLine(TEXT("  1 of 2 entries incomplete, 2 file(s) missing in total"), ELogVerbosity::Warning));
}

// A damaged record drops its entry from the list; the check names it, reads nothing else, and changes nothing.
TEST_F(FLibraryCommands, VerifyLibraryNamesARecordThatCannotBeRead)
{
	AddEntry(TEXT("Tree"), 1, {{TEXT("Tree.uasset"), TEXT("t")}});
	const FZellvaneEntryPtr Rock = AddEntry(TEXT("Rock"), 2, {{TEXT("Rock.uasset"), TEXT("r")}});
	const FString Record = FPaths::Combine(Rock->EntryFolder, TEXT("entry.json"));
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *Record));
	// Half of the text has lost its closing brace, so it can no longer be parsed as JSON.
	const FString Damaged = Text.Left(Text.Len() / 2);
	ASSERT_TRUE(FFileHelper::SaveStringToFile(Damaged, *Record));
	FZellvaneManager::Get().RefreshLibrary();
	// Only Tree is left in the list. The check therefore has to find the damaged record on disk,
	// not through the manager's entries.
	ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);

	Log->Clear();
	Exec(TEXT("Oxtarra.VerifyLibrary"));
	EXPECT_TRUE(HasLine(TEXT("  UNREADABLE  ") + Record + TEXT(" (this entry is not listed: its record cannot be read; the folder is left as it is)"),
		ELogVerbosity::Warning)) << TCHAR_TO_UTF8(*AllText());
	EXPECT_EQ(Messages(TEXT("  UNREADABLE  ")).Num(), 1) << "the listed entry's record is not named";
	FString After;
	ASSERT_TRUE(FFileHelper::LoadFileToString(After, *Record));
	// The record must still hold exactly the damaged text: the check may neither repair nor
	// rewrite it.
	EXPECT_EQ(After, Damaged);
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Rock->EntryFolder, TEXT("Rock.uasset"))));
}

TEST_F(FLibraryCommands, LibraryHealthListsAtMostEightBiggestEntries)
{
	// One count lies below the limit of 8 and one above it, giving 5 rows and then 8.
	for (const int32 Count : {5, 20})
	{
		// Numbering goes on after the entries the manager already lists: with 5 of them listed,
		// the second round adds 6 to 20.
		for (int32 Number = FZellvaneManager::Get().GetEntries().Num() + 1; Number <= Count; ++Number)
		{
			const FString Name = FString::Printf(TEXT("Entry%02d"), Number);
			// The size grows with the number, from 100 bytes for Entry01 to 2000 for Entry20, so
			// the newest entry must come first.
			WriteEntry(MakeEntry(Name, Number, {{Name + TEXT(".uasset"), FString::ChrN(Number * 100, 'x')}}), {{Name + TEXT(".uasset"), FString::ChrN(Number * 100, 'x')}});
		}
		Log->Clear();
		Exec(TEXT("Oxtarra.LibraryHealth"));
		const TArray<FString> Rows = Messages(TEXT("   "));
		// Other lines of the report share the indentation; the dot before the name picks out the
		// numbered rows.
		const TArray<FString> Numbered = Rows.FilterByPredicate([](const FString& Row) { return Row.Contains(TEXT(". Entry")); });
		ASSERT_EQ(Numbered.Num(), FMath::Min(Count, 8)) << TCHAR_TO_UTF8(*AllText());
		EXPECT_TRUE(Numbered[0].StartsWith(FString::Printf(TEXT("   1. Entry%02d"), Count))) << "largest first: " << TCHAR_TO_UTF8(*Numbered[0]);
	}
}

TEST_F(FLibraryCommands, LibraryHealthCleanDeletesThroughTheManagerAndReportsARefusalAsKept)
{
	AddEntry(TEXT("Rock"), 1, {{TEXT("Rock.uasset"), TEXT("original")}});
	const FZellvaneEntryPtr Copy = AddCopyOf(TEXT("Rock"), 2, TEXT("copy"));
	// The path is taken now because the entry is gone by the time it is checked again.
	const FString Thumbnail = FZellvaneManager::Get().GetEntryThumbnailAbsolutePath(*Copy);
	ASSERT_TRUE(FPaths::FileExists(Thumbnail)) << TCHAR_TO_UTF8(*Thumbnail);
	{
		// The faults apply only while this object lives, so the second clean below meets a working
		// file system.
		FFaultInjectingPlatformFile Faults;
		// The folder can neither leave the library in one rename nor be deleted where it is.
		Faults.FailAll(EFileFault::Move);
		Faults.FailAll(EFileFault::Delete);
		Faults.FailAll(EFileFault::DeleteDirectory);
		Exec(TEXT("Oxtarra.LibraryHealth -clean"));
	}
	EXPECT_FALSE(Log->Contains(TEXT("  removed duplicate entry: Rock"))) << TCHAR_TO_UTF8(*AllText());
	EXPECT_EQ(Log->Count(TEXT("  kept duplicate entry: Rock (its folder could not be deleted: ")), 1);
	// A refused deletion must leave the record in place, so that the entry can still be read and a
	// later clean can try again.
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Copy->EntryFolder, TEXT("entry.json"))));

	Log->Clear();
	Exec(TEXT("Oxtarra.LibraryHealth -clean"));
	EXPECT_TRUE(HasLine(TEXT("  removed duplicate entry: Rock"), ELogVerbosity::Warning)) << TCHAR_TO_UTF8(*AllText());
	EXPECT_FALSE(FPaths::DirectoryExists(Copy->EntryFolder));
	EXPECT_FALSE(FPaths::FileExists(Thumbnail)) << "the entry's thumbnail goes with it";
	EXPECT_TRUE(FZellvaneManager::Get().IsEntryFolderDeleted(Copy->EntryFolder)) << "remembered as deleted";
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
}

TEST_F(FLibraryCommands, ReportDuplicatesCountsOnlyTheCopiesBeyondTheFirst)
{
	Exec(TEXT("Oxtarra.ReportDuplicates"));
	EXPECT_TRUE(HasLine(TEXT("  (no Oxtarra folder in this project - nothing to check)"), ELogVerbosity::Display));

	// One copy is exactly 1 MB (1048576 bytes). Three copies leave two redundant ones, hence the
	// 2.0 MB expected below.
	const FString Bytes = FString::ChrN(1048576, 'a');
	// Rock3 has no Meshes folder, so the copies must be matched by name and content and not by
	// their place in the import.
	for (const TCHAR* Folder : {TEXT("Rock/Meshes"), TEXT("Rock2/Meshes"), TEXT("Rock3")})
	{
		WriteText(ImportedCopy(FString(Folder) + TEXT("/SM_Rock.uasset")), Bytes);
	}
	// Both texts are three bytes long, so equal name and size are not enough: the contents have to
	// be compared.
	WriteText(ImportedCopy(TEXT("A/SM_Tree.uasset")), TEXT("one"));
	WriteText(ImportedCopy(TEXT("B/SM_Tree.uasset")), TEXT("two"));
	Log->Clear();
	Exec(TEXT("Oxtarra.ReportDuplicates"));
	EXPECT_TRUE(HasLine(TEXT("  scanned 5 asset file(s)"), ELogVerbosity::Display));
	EXPECT_TRUE(HasLine(TEXT("  DUPLICATE: SM_Rock  (3 identical copies)"), ELogVerbosity::Warning)) << TCHAR_TO_UTF8(*AllText());
	// Each of the three copies is listed with its path, including the one that does not count as
	// redundant.
	EXPECT_EQ(Log->Count(TEXT("SM_Rock.uasset")), 3);
	EXPECT_FALSE(Log->Contains(TEXT("SM_Tree"))) << "same name, other bytes";
	EXPECT_TRUE(HasLine(TEXT("  1 duplicate group(s), 2 redundant file(s), about 2.0 MB reclaimable"), ELogVerbosity::Warning));
	EXPECT_TRUE(HasLine(TEXT("  (read-only report - nothing was changed. Do NOT delete duplicates by hand: references may break.)"), ELogVerbosity::Display));
	EXPECT_TRUE(FPaths::FileExists(ImportedCopy(TEXT("Rock3/SM_Rock.uasset"))));
}

TEST_F(FLibraryCommands, LayoutCommandsTakeDryInAnySpelling)
{
	// The two spellings differ in both the leading dash and the case.
	for (const TCHAR* Word : {TEXT("dry"), TEXT("-DRY")})
	{
		Log->Clear();
		Exec(FString(TEXT("Oxtarra.MigrateEntryFolders ")) + Word);
		Exec(FString(TEXT("Oxtarra.UpgradeLibrary ")) + Word);
		EXPECT_TRUE(HasLine(TEXT("Oxtarra.MigrateEntryFolders: dry run - 0 entr(ies) need renaming"), ELogVerbosity::Display)) << TCHAR_TO_UTF8(*AllText());
		// This summary is logged at Log, the one above at Display.
		EXPECT_TRUE(HasLine(TEXT("Oxtarra.UpgradeLibrary: dry run - 0 entr(ies) need upgrading"), ELogVerbosity::Log));
	}
}

TEST_F(FLibraryCommands, KnownWordsAreSwitchesAFirstWordPrefixAndAFewValues)
{
	ZellvaneCommands::FZellvaneKnownWords Dry;
	// A prefix applies to the first word alone and ignores case: "DryRun" passes, while a second
	// "dry" is unknown.
	Dry.FirstWordPrefix = TEXT("dry");
	ZellvaneCommands::FZellvaneKnownWords Clean;
	Clean.Switches = {TEXT("-clean")};
	ZellvaneCommands::FZellvaneKnownWords Fragments;
	Fragments.Switches = {TEXT("-dry")};
	// With no practical limit on values, a name fragment may have several words, yet a word with a
	// dash must still be a known switch.
	Fragments.MaxValues = MAX_int32;
	ZellvaneCommands::FZellvaneKnownWords TwoTags;
	TwoTags.MaxValues = 2;
	// Tags may themselves begin with a dash, so "-old" is taken as a value here. The limit of two
	// still holds and makes "more" the unknown word.
	TwoTags.bValuesMayBeginWithDash = true;
	// A null Unknown means that all words are accepted. Otherwise it is the first word to be
	// refused, which is the one the message has to name.
	const struct
	{
		const ZellvaneCommands::FZellvaneKnownWords* Known;
		TArray<FString> Args;
		const TCHAR* Unknown;
	} Cases[] = {
		{&Dry, {}, nullptr},
		{&Dry, {TEXT("DryRun")}, nullptr},
		{&Dry, {TEXT("-dryrun")}, TEXT("-dryrun")},
		{&Dry, {TEXT("dry"), TEXT("dry")}, TEXT("dry")},
		{&Clean, {TEXT("-CLEAN"), TEXT("-clean")}, nullptr},
		{&Clean, {TEXT("clean")}, TEXT("clean")},
		{&Fragments, {TEXT("rock"), TEXT("-DRY"), TEXT("tree")}, nullptr},
		{&Fragments, {TEXT("rock"), TEXT("-dryrun")}, TEXT("-dryrun")},
		{&TwoTags, {TEXT("-old"), TEXT("new")}, nullptr},
		{&TwoTags, {TEXT("old"), TEXT("new"), TEXT("more")}, TEXT("more")},
	};
	for (const auto& Case : Cases)
	{
		Log->Clear();
		const FString What = FString::Join(Case.Args, TEXT(" "));
		const bool bKnown = ZellvaneCommands::CheckKnownWords(TEXT("Oxtarra.Cmd"), Case.Args, *Case.Known, TEXT("usage: Oxtarra.Cmd"));
		EXPECT_EQ(bKnown, Case.Unknown == nullptr) << TCHAR_TO_UTF8(*What);
		// A refusal gives exactly two lines, the unknown word and then the usage; accepted words
		// must log nothing at all.
		const TArray<FString> Expected = Case.Unknown
			? TArray<FString>({FString::Printf(TEXT("Oxtarra.Cmd: unknown word \"%s\" - nothing was changed"), Case.Unknown), TEXT("usage: Oxtarra.Cmd")})
			: TArray<FString>();
		EXPECT_EQ(Messages(), Expected) << TCHAR_TO_UTF8(*What);
	}
}

// Every command that changes the library or the project refuses a word it does not know before it touches
// anything; the fixture holds what each of them would change (twin files, a duplicate entry, tags, a folder).
TEST_F(FLibraryCommands, ChangingCommandsRefuseUnknownWordsAndChangeNothing)
{
	AddEntry(TEXT("Rock"), 1, {{TEXT("Rock.uasset"), TEXT("twin bytes")}});
	FZellvaneEntry Tree = MakeEntry(TEXT("Tree"), 2, {{TEXT("Tree.uasset"), TEXT("twin bytes")}});
	Tree.Tags = {TEXT("stone")};
	WriteEntry(Tree, {{TEXT("Tree.uasset"), TEXT("twin bytes")}});
	// AddCopyOf ends with a refresh, which also brings in Tree, whose record was written directly
	// above. That makes the three entries counted at the end.
	AddCopyOf(TEXT("Rock"), 3, TEXT("copy"));
	// Lists both folders with size, time and inode for each path. Even a file rewritten with the
	// same bytes or swapped for a link to its twin would change a line.
	const auto Snapshot = [this]
	{
		TArray<FString> Files;
		for (const FString& Folder : {LibraryDir, ProjectDir})
		{
			TArray<FString> Found;
			// The two flags ask for files and folders, so a directory that was created or removed
			// shows up too.
			IFileManager::Get().FindFilesRecursive(Found, *Folder, TEXT("*"), true, true);
			for (const FString& Path : Found)
			{
				const FFileStatData Stat = IFileManager::Get().GetStatData(*Path);
				Files.Add(FString::Printf(TEXT("%s %lld %s %d"), *Path, (long long)Stat.FileSize, *Stat.ModificationTime.ToString(), (int32)InodeOf(Path)));
			}
		}
		// The order in which a directory is read is not fixed, so the lines are sorted to make two
		// snapshots comparable.
		Files.Sort();
		return Files;
	};
	const TArray<FString> Before = Snapshot();
	// A valid word does not excuse an unknown one: "-clean -dry" must clean nothing, and "x dry"
	// must be refused at x even though dry follows.
	const struct
	{
		const TCHAR* Line;
		const TCHAR* Unknown;
		const TCHAR* Usage;
	} Cases[] = {
		{TEXT("Oxtarra.DedupeLibrary -dryrun"), TEXT("-dryrun"), TEXT("usage: Oxtarra.DedupeLibrary [dry]")},
		{TEXT("Oxtarra.DedupeLibrary dry now"), TEXT("now"), TEXT("usage: Oxtarra.DedupeLibrary [dry]")},
		{TEXT("Oxtarra.LibraryHealth clean"), TEXT("clean"), TEXT("usage: Oxtarra.LibraryHealth [-clean]")},
		{TEXT("Oxtarra.LibraryHealth -clean -dry"), TEXT("-dry"), TEXT("usage: Oxtarra.LibraryHealth [-clean]")},
		{TEXT("Oxtarra.MigrateEntryFolders -dryrun"), TEXT("-dryrun"), TEXT("usage: Oxtarra.MigrateEntryFolders [-dry]")},
		{TEXT("Oxtarra.UpgradeLibrary x dry"), TEXT("x"), TEXT("usage: Oxtarra.UpgradeLibrary [-dry]")},
		{TEXT("Oxtarra.RemoveOriginalImports Rock -dryrun"), TEXT("-dryrun"), TEXT("usage: Oxtarra.RemoveOriginalImports [-dry] [part of the asset name]")},
		{TEXT("Oxtarra.RenameTag stone rock grey"), TEXT("grey"), TEXT("usage: Oxtarra.RenameTag <old> <new>")},
		{TEXT("Oxtarra.DeleteTag stone -all"), TEXT("-all"), TEXT("usage: Oxtarra.DeleteTag <tag>")},
		{TEXT("Oxtarra.ResaveAsset /Game/Rock -force"), TEXT("-force"), TEXT("Oxtarra.ResaveAsset: usage: Oxtarra.ResaveAsset /Game/Path/AssetName")},
		{TEXT("Oxtarra.ResaveFolder /Game /Game/Props"), TEXT("/Game/Props"),
			TEXT("Oxtarra.ResaveFolder: usage: Oxtarra.ResaveFolder /Game/Some/Folder  (e.g. /Game/KiteDemo)")},
	};
	for (const auto& Case : Cases)
	{
		Log->Clear();
		Exec(Case.Line);
		// The command is the text before the first blank, so "Oxtarra.DedupeLibrary dry now" is
		// expected to report under "Oxtarra.DedupeLibrary".
		const FString Command = FString(Case.Line).Left(FString(Case.Line).Find(TEXT(" ")));
		EXPECT_EQ(Messages(), TArray<FString>({FString::Printf(TEXT("%s: unknown word \"%s\" - nothing was changed"), *Command, Case.Unknown), Case.Usage}))
			<< TCHAR_TO_UTF8(Case.Line);
		for (const FCapturedLogLine& Line : Log->GetLines())
		{
			EXPECT_EQ(Line.Verbosity, ELogVerbosity::Warning) << TCHAR_TO_UTF8(*Line.Message);
		}
	}
	// Compared after all the commands have run, so a change made by one of them cannot hide behind
	// the right messages.
	EXPECT_EQ(Snapshot(), Before);
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 3);
	// The RenameTag and DeleteTag cases both begin with the existing tag "stone", so running them
	// in spite of the extra word would show here.
	EXPECT_EQ(FZellvaneManager::Get().FindEntryById(Tree.Id)->Tags, TArray<FString>({TEXT("stone")}));
}

// Two short unattended editor runs on the same library: the first, which ends a frame after its command, leaves
// the index its scan made, and the second starts from it.
TEST_F(FLibraryCommands, AnUnattendedRunLeavesTheIndexForTheNextRun)
{
	AddEntry(TEXT("Rock"), 1);
	AddEntry(TEXT("Tree"), 2);
	const FString IndexPath = FZellvaneManager::Get().GetLibraryIndexFilePath();
	ASSERT_FALSE(FPaths::FileExists(IndexPath)) << "this process has not written it either";
	const FString Host = FPaths::Combine(FPaths::EngineDir(), TEXT("Binaries/Win64/UnrealEditor.exe"));
	// The child opens this fixture's project and so works on the same library as the test.
	const FString Params = FString::Printf(TEXT("\"%s\" -unattended -ExecCmds=Oxtarra.CountEntries"), *FPaths::GetProjectFilePath());
	// The order matters: the first run finds no index and scans, the second must reuse both
	// entries without reading either record again.
	for (const TCHAR* Expected : {TEXT("(index: miss, "), TEXT("(index: hit, reused 2, re-read 0)")})
	{
		int32 Code = -1;
		FString StdOut, StdErr;
		ASSERT_TRUE(FPlatformProcess::ExecProcess(*Host, *Params, &Code, &StdOut, &StdErr));
		ASSERT_EQ(Code, 0) << TCHAR_TO_UTF8(*StdErr);
		// Both streams are joined so that the check does not depend on which of them carries the
		// log.
		const FString Output = StdOut + StdErr;
		EXPECT_TRUE(Output.Contains(FString(TEXT("Library refreshed: 2 asset(s) ")) + Expected)) << TCHAR_TO_UTF8(Expected) << "\n" << TCHAR_TO_UTF8(*Output);
		EXPECT_TRUE(Output.Contains(TEXT("[count] entries=2"))) << TCHAR_TO_UTF8(*Output);
		EXPECT_TRUE(FPaths::FileExists(IndexPath)) << "written when the run ended";
	}
}

TEST_F(FLibraryCommands, SetPromptMissingDependenciesParsesLikeTheCLibraryAndSaves)
{
	// Text without a leading number reads as 0. For "  -3x" the blanks are skipped and reading
	// stops at x, which gives -3; any value other than 0 turns the setting on.
	const TPair<const TCHAR*, int32> Cases[] = {{TEXT("abc"), 0}, {TEXT("1"), 1}, {TEXT("  -3x"), 1}, {TEXT("0"), 0}};
	for (const TPair<const TCHAR*, int32>& Case : Cases)
	{
		Log->Clear();
		Exec(FString(TEXT("Oxtarra.SetPromptMissingDependencies ")) + Case.Key);
		EXPECT_TRUE(HasLine(FString::Printf(TEXT("PromptMissingDependencies = %d (saved to settings.json)"), Case.Value), ELogVerbosity::Display)) << TCHAR_TO_UTF8(Case.Key);
		// The file is read back as well, since the log line alone would not show that the value
		// was stored.
		EXPECT_TRUE(ReadText(SettingsFile()).Contains(Case.Value ? TEXT("\"PromptMissingDependencies\": true") : TEXT("\"PromptMissingDependencies\": false")))
			<< TCHAR_TO_UTF8(*ReadText(SettingsFile()));
	}
}

TEST_F(FLibraryCommands, TagCommandsReportTheManagersCounts)
{
	FZellvaneEntry Rock = MakeEntry(TEXT("Rock"), 1);
	Rock.Tags = {TEXT("stone"), TEXT("grey")};
	WriteEntry(Rock);
	FZellvaneEntry Tree = MakeEntry(TEXT("Tree"), 2);
	Tree.Tags = {TEXT("stone")};
	WriteEntry(Tree);
	// WriteEntry only puts records on disk, so the manager needs this refresh before the tag
	// commands can count anything.
	FZellvaneManager::Get().RefreshLibrary();

	Exec(TEXT("Oxtarra.RenameTag stone rock"));
	Exec(TEXT("Oxtarra.DeleteTag grey"));
	Exec(TEXT("Oxtarra.DeleteTag nothing"));
	// Both entries carry "stone", only Rock carries "grey" and none carries "nothing", hence 2, 1
	// and 0.
	EXPECT_EQ(Messages(TEXT("Oxtarra.")), TArray<FString>({TEXT("Oxtarra.RenameTag: 2 entr(ies) updated"), TEXT("Oxtarra.DeleteTag: 1 entr(ies) updated"),
		TEXT("Oxtarra.DeleteTag: 0 entr(ies) updated")}));
	// One tag was renamed and the other deleted, so a single tag is left.
	EXPECT_EQ(FZellvaneManager::Get().FindEntryById(Rock.Id)->Tags, TArray<FString>({TEXT("rock")}));

	Log->Clear();
	// The three commands run in this order so that there may be automatic tags to clear and then
	// to build again. Their counts depend on the tagging rules, so only the wording is checked.
	Exec(TEXT("Oxtarra.AutoTagLibrary"));
	Exec(TEXT("Oxtarra.ClearAutoTags"));
	Exec(TEXT("Oxtarra.RebuildAutoTags"));
	const TArray<FString> Lines = Messages(TEXT("Oxtarra."));
	ASSERT_EQ(Lines.Num(), 3) << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(Lines[0].StartsWith(TEXT("Oxtarra.AutoTagLibrary: ")) && Lines[0].EndsWith(TEXT(" entr(ies) updated")));
	EXPECT_TRUE(Lines[1].StartsWith(TEXT("Oxtarra.ClearAutoTags: ")));
	EXPECT_TRUE(Lines[2].StartsWith(TEXT("Oxtarra.RebuildAutoTags: ")));
	EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(Rock.Id)->Tags.Contains(TEXT("rock"))) << "manual tags are kept";
}

TEST_F(FLibraryCommands, OpenPanelWithAFragmentWaitsForAPanelThenSelects)
{
	AddEntry(TEXT("Tree"), 1);
	AddEntry(TEXT("Big Rock"), 2);
	// This fixture does not freeze the clock itself, and the waiting below is measured in pumped
	// time.
	FTestClock::Freeze();
	// Tree comes first in the library and does not match, so the selection must follow the
	// fragment, which is found inside "Big Rock" whatever its case.
	Exec(TEXT("Oxtarra.OpenPanel rock"));
	// 40 frames of half a second let 20 seconds pass, so the callback must not give up before
	// then.
	FTestFrames::Pump(40, 0.5);
	EXPECT_FALSE(Log->Contains(TEXT("for testing"))) << "no panel yet: the callback keeps waiting";

	FSlateTestDriver Driver;
	const TSharedRef<SZellvaneBrowser> Panel = SNew(SZellvaneBrowser).bNextLayout(true);
	const TSharedRef<SWindow> Window = Driver.OpenWindow(Panel, FVector2D(1200.0, 700.0), FText::FromString(TEXT("Zellvane")));
	FTestFrames::Pump(2, 0.5);
	EXPECT_TRUE(Log->Contains(TEXT("Selected \"Big Rock\" for testing"))) << TCHAR_TO_UTF8(*AllText());
	// The log line alone is not enough; the panel itself must have the entry in focus.
	ASSERT_TRUE(Panel->FocusedEntry.IsValid());
	EXPECT_EQ(Panel->FocusedEntry->DisplayName, TEXT("Big Rock"));
	Log->Clear();
	// Two more seconds with the panel still open show that the selection is not made again.
	FTestFrames::Pump(4, 0.5);
	EXPECT_FALSE(Log->Contains(TEXT("for testing"))) << "the callback ended";
	FTestClock::Unfreeze();
}
