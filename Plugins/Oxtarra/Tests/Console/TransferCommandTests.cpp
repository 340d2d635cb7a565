/*
 * Runs the import, export, bundle, removal, packing and benchmark commands through the console and
 * judges them by their log lines, their notifications, the files on disk and the manager's entry
 * list. Library entries are written to disk first and become visible to the commands through
 * RefreshLibrary, while project packages become visible through a registry scan. Commands that
 * finish in the background need frames pumped until their closing line appears. The removal tests
 * use a derived fixture whose packages are small text files with known bytes in both the library
 * and the project.
 */
#include "ConsoleTestSupport.h"

#include "Bundles/BundleTestSupport.h"
#include "ZellvaneCommands.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Misc/App.h"
#include "Misc/PackageName.h"
#include "Testing/FaultInjectingPlatformFile.h"
#include "Testing/FramePump.h"
#include "Testing/MessageDialogHooks.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Widgets/Text/STextBlock.h"

// The import, export and bundle commands as a user runs them, against entries of real stand-in packages.
class FTransferCommandTest : public FConsoleCommandTest
{
protected:
	// An entry of one mesh package with a real thumbnail; Updated orders the manager's list (newest first).
	FZellvaneEntryPtr AddMeshEntry(const FString& Name, int32 Number, const FString& Updated = TEXT("2025-01-01T00:00:00Z"))
	{
		// Number feeds the id, the package name and the thumbnail's noise, so entries of one test
		// need different numbers.
		FZellvaneEntry Entry;
		Entry.Id = MakeId(Number);
		Entry.DisplayName = Name;
		Entry.Category = TEXT("Props");
		Entry.EngineVersion = TEXT("5.3.2");
		Entry.UpdatedUtc = Updated;
		Entry.SourceProjectName = TEXT("OtherProject");
		// Number 4 gives the package /Game/Props/SM_4 and the object path /Game/Props/SM_4.SM_4.
		const FString Package = TEXT("/Game/Props/SM_") + FString::FromInt(Number);
		Entry.PrimaryPackage = Package;
		Entry.PrimaryObjectPath = Package + TEXT(".") + FPackageName::GetShortName(Package);
		Entry.PrimaryClass = TEXT("StaticMesh");
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Name, Entry.Id);
		Entry.ThumbnailFile = FString::Printf(TEXT("Thumbnails/%s.png"), *Entry.Id);
		FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
		Record.PackageName = Package;
		Record.ClassName = TEXT("StaticMesh");
		// RightChop(5) drops "/Game" but keeps the slash after it, so /Game/Props/SM_4 becomes
		// Game/Props/SM_4.uasset.
		Record.RelativePath = TEXT("Game") + Package.RightChop(5) + TEXT(".uasset");
		Record.FileNameInEntry = FPaths::GetCleanFilename(Record.RelativePath);
		const FString File = FPaths::Combine(Entry.EntryFolder, Record.FileNameInEntry);
		// The mesh is written into the entry's folder and not into the project, so a file found
		// later under the project's Content was put there by an import. It must exist before its
		// size is read below.
		EXPECT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(Package, {}, File));
		Record.SizeBytes = IFileManager::Get().FileSize(*File);
		BundleTest::SaveBytes(BundleTest::MakeNoisePng(48, Number), FPaths::Combine(LibraryDir, Entry.ThumbnailFile));
		// The total is derived from the file records, so it has to follow the record's SizeBytes.
		Entry.RecomputeTotalSize();
		WriteEntry(Entry);
		// The entry was only written to disk so far. The refresh makes the manager load it, and
		// the pointer returned is the manager's own entry, which lets a test change the entry in
		// memory afterwards.
		FZellvaneManager::Get().RefreshLibrary();
		return FZellvaneManager::Get().FindEntryById(Entry.Id);
	}

	FString ProjectFile(const FString& Package, const TCHAR* Extension = TEXT(".uasset")) const
	{
		// RightChop(6) drops "/Game/" with its closing slash, so /Game/Props/SM_5 becomes
		// Content/Props/SM_5.uasset below the project folder.
		return FPaths::Combine(ProjectDir, TEXT("Content"), Package.RightChop(6)) + Extension;
	}

	bool WaitForLine(const FString& Prefix)
	{
		// The condition is checked between pumped frames, because background commands log their
		// result on a later turn. Benchmark lines are left out of Messages, so waiting for those
		// goes through PerfLines instead.
		return FTestFrames::PumpUntil([this, &Prefix]() { return !Messages(Prefix).IsEmpty(); });
	}

	TArray<FString> NotificationTexts() const
	{
		TArray<FString> Texts;
		for (const TSharedRef<SNotificationItem>& Item : Driver.GetNotifications())
		{
			Texts.Add(Item->GetText().ToString());
		}
		return Texts;
	}

	// Lives as long as the fixture, so NotificationTexts can read what the commands posted and a
	// test can click in the windows it opens.
	FSlateTestDriver Driver;
};

TEST_F(FTransferCommandTest, EveryCommandWithoutItsArgumentPrintsOnlyItsUsage)
{
	// SaveWithExclusion is given one package here because it needs at least two: the root and
	// something to exclude.
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{TEXT("Oxtarra.Export"), TEXT("Usage: Oxtarra.Export <package path>   e.g. Oxtarra.Export /Game/Props/Chair/SM_Chair")},
		{TEXT("Oxtarra.ExportZip"), TEXT("Oxtarra.ExportZip: usage: Oxtarra.ExportZip <part of the library asset name> [output.zip]")},
		{TEXT("Oxtarra.Import"), TEXT("Oxtarra.Import: usage: Oxtarra.Import <part of the library asset name>")},
		{TEXT("Oxtarra.ImportAsync"), TEXT("Oxtarra.ImportAsync: usage: Oxtarra.ImportAsync <part of the library asset name>")},
		{TEXT("Oxtarra.ImportBundle"), TEXT("usage: Oxtarra.ImportBundle <path to .zip>")},
		{TEXT("Oxtarra.ImportBundleAsync"), TEXT("usage: Oxtarra.ImportBundleAsync <path to .zip>")},
		{TEXT("Oxtarra.MakeSelfContained"), TEXT("Oxtarra.MakeSelfContained: usage: Oxtarra.MakeSelfContained <part of the library asset name>")},
		{TEXT("Oxtarra.SaveWithExclusion /Game/Props/SM_1"), TEXT("usage: Oxtarra.SaveWithExclusion <package> <excluded package> [more...]")},
	};
	for (const TPair<const TCHAR*, const TCHAR*>& Case : Cases)
	{
		// A fresh capture for each case lets the unfiltered Messages() below be compared with
		// exactly one line, so extra output from the command fails the test.
		Log = MakeUnique<FLogCapture>();
		Exec(Case.Key);
		EXPECT_EQ(Messages(), TArray<FString>{Case.Value}) << TCHAR_TO_UTF8(Case.Key);
		EXPECT_TRUE(HasLine(Case.Value, ELogVerbosity::Warning)) << TCHAR_TO_UTF8(Case.Key);
	}
	EXPECT_TRUE(NotificationTexts().IsEmpty());
}

TEST_F(FTransferCommandTest, ExportZipPicksTheFirstMatchAndWritesIntoTheSharesFolderUnderASafeName)
{
	// "chair" matches two of these names. SM_Chair has the later date and so comes first in the
	// list, although it was added second.
	AddMeshEntry(TEXT("Old chair"), 1, TEXT("2024-01-01T00:00:00Z"));
	AddMeshEntry(TEXT("SM_Chair"), 2, TEXT("2025-06-01T00:00:00Z"));
	AddMeshEntry(TEXT("a:b"), 3, TEXT("2023-01-01T00:00:00Z"));
	const FString Given = FPaths::Combine(RootDir, TEXT("out dir"), TEXT("picked.zip"));
	Exec(FString::Printf(TEXT("Oxtarra.ExportZip chair \"%s\""), *Given));
	EXPECT_EQ(Messages(TEXT("Oxtarra.ExportZip")), TArray<FString>{FString::Printf(TEXT("Oxtarra.ExportZip: \"SM_Chair\" -> %s "), *Given)});
	EXPECT_TRUE(FPaths::FileExists(Given));

	// The upper-case fragment still finds "a:b". With no output path given, the file goes to the
	// ZellvaneShares folder, and the colon, which Windows does not allow in file names, becomes an
	// underscore: a_b.zip.
	Exec(TEXT("Oxtarra.ExportZip A:B"));
	const FString Default = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneShares"), TEXT("a_b.zip"));
	ASSERT_TRUE(FPaths::FileExists(Default));
	const FString Unzip = BundleTest::FindTool("unzip");
	// An outside tool tests the archive's integrity where one is installed; without it this check
	// is skipped and the test goes on.
	if (!Unzip.IsEmpty())
	{
		FString Output;
		EXPECT_EQ(BundleTest::RunTool(Unzip, FString::Printf(TEXT("-t \"%s\""), *Default), Output), 0) << BundleTest::U8(Output);
	}
	// The notification says that a:b was packed to the given path. It shows the display name
	// unchanged, while the path holds the cleaned file name.
	EXPECT_TRUE(NotificationTexts().Contains(FString::Printf(TEXT("已打包 a:b 到 %s"), *Default)));

	Exec(TEXT("Oxtarra.ExportZip table"));
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.ExportZip: no library entry matches \"table\""), ELogVerbosity::Warning));
}

TEST_F(FTransferCommandTest, BundlesImportAtOnceAndInTheBackground)
{
	FZellvaneEntryPtr Entry = AddMeshEntry(TEXT("Lamp Post"), 4);
	const FString Zip = FPaths::Combine(RootDir, TEXT("my bundles"), TEXT("lamp.zip"));
	Exec(FString::Printf(TEXT("Oxtarra.ExportZip lamp \"%s\""), *Zip));
	ASSERT_TRUE(FPaths::FileExists(Zip));
	// With the entry gone, the one found after the import can only have come from the bundle. The
	// same id 4 is expected back, so a bundle keeps its entry's identity.
	ASSERT_TRUE(FZellvaneManager::Get().DeleteEntry(*Entry));

	Exec(FString::Printf(TEXT("Oxtarra.ImportBundle \"%s\""), *Zip));
	EXPECT_EQ(Messages(TEXT("ImportBundle")), TArray<FString>{TEXT("ImportBundle: ok, \"Lamp Post\" (version 5.3.2)")});
	Entry = FZellvaneManager::Get().FindEntryById(MakeId(4));
	ASSERT_TRUE(Entry.IsValid());
	// Deleted once more so that the background import also starts from a library without the
	// entry.
	ASSERT_TRUE(FZellvaneManager::Get().DeleteEntry(*Entry));

	Exec(FString::Printf(TEXT("Oxtarra.ImportBundleAsync \"%s\""), *Zip));
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("ImportBundleAsync: start '%s' (library %s)"), *Zip, *FZellvaneManager::Get().GetLibraryRoot()), ELogVerbosity::Display));
	EXPECT_FALSE(FZellvaneManager::Get().FindEntryById(MakeId(4)).IsValid()) << "the entry list changes only on a later game-thread turn";
	ASSERT_TRUE(WaitForLine(TEXT("ImportBundleAsync: ok")));
	EXPECT_EQ(Messages(TEXT("ImportBundleAsync: ok")), TArray<FString>{TEXT("ImportBundleAsync: ok, \"Lamp Post\" (version 5.3.2)")});
	EXPECT_TRUE(FZellvaneManager::Get().FindEntryById(MakeId(4)).IsValid());

	// A missing file is reported by the same later line as other results of the background import,
	// so this too has to be waited for.
	Exec(FString::Printf(TEXT("Oxtarra.ImportBundleAsync \"%s\""), *FPaths::Combine(RootDir, TEXT("missing.zip"))));
	ASSERT_TRUE(WaitForLine(TEXT("ImportBundleAsync: failed - ")));
	EXPECT_TRUE(NotificationTexts().Num() <= 2) << "the background bundle import posts nothing of its own";
}

// An entry whose main asset is the engine's cube (which the registry knows): the import is refused and says so,
// instead of copying the rest and handing back the engine's own cube as the one imported.
TEST_F(FTransferCommandTest, AnImportOfAnEntryWhoseMainAssetIsNotTheProjectsReportsItRefused)
{
	const FZellvaneEntryPtr Innocent = AddMeshEntry(TEXT("Innocent"), 6);
	ASSERT_TRUE(Innocent.IsValid());
	// The change is made on the manager's entry in memory and no refresh follows, since that would
	// load the entry from disk again. The record of SM_6 stays beside the cube's.
	FZellvaneFileRecord& Cube = Innocent->Files.AddDefaulted_GetRef();
	Cube.PackageName = Innocent->PrimaryPackage = TEXT("/Engine/BasicShapes/Cube");
	Cube.RelativePath = Cube.FileNameInEntry = TEXT("Cube.uasset");
	// The scan makes the registry know the cube, so an import that looked only for the primary
	// asset would find one and could pass for a success.
	FAssetRegistryModule::GetRegistry().ScanPathsSynchronous({TEXT("/Engine/BasicShapes")}, true);
	Exec(TEXT("Oxtarra.Import innocent"));
	EXPECT_EQ(Messages(TEXT("Oxtarra.Import:")), TArray<FString>{TEXT("Oxtarra.Import: \"Innocent\" -> REFUSED, 0 asset(s)")});
	// SM_6 could have been copied without trouble, so its absence shows that the refusal covers
	// the whole entry and not just the cube.
	EXPECT_FALSE(FPaths::FileExists(ProjectFile(TEXT("/Game/Props/SM_6"))));
}

TEST_F(FTransferCommandTest, ImportsAndSelfContainedConversionReportTheirOutcome)
{
	AddMeshEntry(TEXT("Crate"), 5);
	Exec(TEXT("Oxtarra.Import CRATE"));
	// The colon in the prefix keeps lines of Oxtarra.ImportAsync out of this list.
	const TArray<FString> Import = Messages(TEXT("Oxtarra.Import:"));
	ASSERT_EQ(Import.Num(), 1);
	EXPECT_TRUE(Import[0].StartsWith(TEXT("Oxtarra.Import: \"Crate\" -> ok, "))) << TCHAR_TO_UTF8(*Import[0]);
	EXPECT_TRUE(FPaths::FileExists(ProjectFile(TEXT("/Game/Props/SM_5"))));

	Exec(TEXT("Oxtarra.ImportAsync crate"));
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.ImportAsync: importing \"Crate\" ..."), ELogVerbosity::Display));
	// The start line also names the entry but has no arrow after it, so the arrow in the prefix
	// makes the wait end on the result. This second import finds the package already in the
	// project and still has to report ok.
	ASSERT_TRUE(WaitForLine(TEXT("Oxtarra.ImportAsync: \"Crate\" -> ")));
	EXPECT_TRUE(Messages(TEXT("Oxtarra.ImportAsync: \"Crate\" -> "))[0].StartsWith(TEXT("Oxtarra.ImportAsync: \"Crate\" -> ok (cancelled=0, ")));

	Exec(TEXT("Oxtarra.MakeSelfContained crate"));
	const TArray<FString> Converted = Messages(TEXT("Oxtarra.MakeSelfContained:"));
	ASSERT_EQ(Converted.Num(), 1);
	EXPECT_TRUE(Converted[0].StartsWith(TEXT("Oxtarra.MakeSelfContained: \"Crate\" -> ok in "))) << TCHAR_TO_UTF8(*Converted[0]);
	// The entry is looked up by id again after the conversion, so the check reads the manager's
	// present state.
	EXPECT_TRUE(FZellvaneManager::Get().IsEntrySelfContained(*FZellvaneManager::Get().FindEntryById(MakeId(5))));

	Log = MakeUnique<FLogCapture>();
	const int32 Before = NotificationTexts().Num();
	// The only entry was converted just above, so nothing is left to upgrade and the count is 0.
	// The one notification expected says that the whole library is already self-contained.
	Exec(TEXT("Oxtarra.UpgradeAllEntries"));
	EXPECT_EQ(NotificationTexts().Num(), Before + 1);
	EXPECT_EQ(NotificationTexts().Last(), FString(TEXT("库里所有条目都已经是自包含的，无需处理"))) << "only the manager's own message";
	const TArray<FString> Upgrade = Messages(TEXT("Oxtarra.UpgradeAllEntries: 0 upgraded, 0 failed, cancelled=0, total "));
	EXPECT_EQ(Upgrade.Num(), 1);
}

TEST_F(FTransferCommandTest, ExportAndSaveWithExclusionFindAssetsThroughTheRegistry)
{
	// The material is made first because the mesh names it as a dependency by its object path,
	// /Game/Props/M_Rock.M_Rock.
	ASSERT_TRUE(UE::StandIn::Testing::MakeMaterialPackage(TEXT("/Game/Props/M_Rock"), FLinearColor(0.5f, 0.5f, 0.5f, 1.0f)));
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Rock"), {TEXT("/Game/Props/M_Rock.M_Rock")}));
	// The packages were just written to disk, and the commands look assets up in the registry, so
	// the folder has to be scanned before they run.
	FAssetRegistryModule::GetRegistry().ScanPathsSynchronous({TEXT("/Game/")}, true);

	Exec(TEXT("Oxtarra.Export /Game/Props/SM_Nothing"));
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.Export: no asset found for \"/Game/Props/SM_Nothing\""), ELogVerbosity::Warning));

	// The save shows its preview first, as every save that is not automation does.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Exec(TEXT("Oxtarra.SaveWithExclusion /Game/Props/SM_Rock /Game/Props/M_Rock /Game/Props/M_Rock"));
	EXPECT_TRUE(HasLine(TEXT("SaveWithExclusion: root=/Game/Props/SM_Rock excluded=1"), ELogVerbosity::Display)) << "a repeated name counts once";
	ASSERT_TRUE(WaitForLine(TEXT("SaveWithExclusion done: ")));
	EXPECT_EQ(Messages(TEXT("SaveWithExclusion done: ")), TArray<FString>{TEXT("SaveWithExclusion done: created=1 cancelled=0")});
	const TArray<FZellvaneEntryPtr>& Entries = FZellvaneManager::Get().GetEntries();
	ASSERT_EQ(Entries.Num(), 1);
	// The mesh depends on the material, so without the exclusion the material would be expected
	// among the entry's files.
	EXPECT_FALSE(Entries[0]->Files.ContainsByPredicate([](const FZellvaneFileRecord& R) { return R.PackageName == TEXT("/Game/Props/M_Rock"); }))
		<< "the excluded material is not carried";

	Exec(TEXT("Oxtarra.SaveWithExclusion /Game/Props/SM_None /Game/Props/M_Rock"));
	EXPECT_TRUE(HasLine(TEXT("SaveWithExclusion: nothing found for \"/Game/Props/SM_None\""), ELogVerbosity::Warning));
}

// Removal of imported copies: only byte-equal packages of other projects' entries go, each with its companions.
class FRemoveOriginalImportsTest : public FTransferCommandTest
{
protected:
	// One file of a package with its text on both sides. Equal texts stand for an untouched
	// import, different ones for a project file that must stay.
	struct FFileSpec
	{
		FString Extension;
		FString LibraryText;
		FString ProjectText;
	};

	// Writes the entry and its project copies but does not refresh the library; the caller does
	// that once after its last entry.
	void AddTextEntry(const FString& Name, int32 Number, const FString& Package, const FString& Source, const TArray<FFileSpec>& Specs)
	{
		FZellvaneEntry Entry;
		Entry.Id = MakeId(Number);
		Entry.DisplayName = Name;
		Entry.Category = TEXT("Props");
		Entry.PrimaryPackage = Package;
		Entry.SourceProjectName = Source;
		Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Name, Entry.Id);
		for (const FFileSpec& Spec : Specs)
		{
			FZellvaneFileRecord& Record = Entry.Files.AddDefaulted_GetRef();
			// Files with different extensions share one package name, which is what ties
			// SM_Imp.uexp to SM_Imp.uasset as its companion.
			Record.PackageName = Package;
			Record.RelativePath = TEXT("Game") + Package.RightChop(5) + Spec.Extension;
			Record.FileNameInEntry = FPaths::GetCleanFilename(Record.RelativePath);
			// Len counts characters, so the texts keep to plain ASCII, where a character takes one
			// byte.
			Record.SizeBytes = Spec.LibraryText.Len();
			WriteText(FPaths::Combine(Entry.EntryFolder, Record.FileNameInEntry), Spec.LibraryText);
			WriteText(ProjectFile(Package, *Spec.Extension), Spec.ProjectText);
		}
		WriteEntry(Entry);
	}

	void SetUp() override
	{
		FTransferCommandTest::SetUp();
		// The one entry whose files may go: it comes from another project and both of its files
		// match the library.
		AddTextEntry(TEXT("Imported"), 1, TEXT("/Game/Props/SM_Imp"), TEXT("Other"), {{TEXT(".uasset"), TEXT("head-1"), TEXT("head-1")}, {TEXT(".uexp"), TEXT("body-1"), TEXT("body-1")}});
		// Byte-equal, but its source is this project. The lower-case spelling shows that project
		// names are compared without regard to case.
		AddTextEntry(TEXT("Own"), 2, TEXT("/Game/Props/SM_Own"), TEXT("testproject"), {{TEXT(".uasset"), TEXT("own"), TEXT("own")}});
		// Both texts are four characters long, so a comparison by size alone would wrongly take
		// this file for a copy.
		AddTextEntry(TEXT("Same size"), 3, TEXT("/Game/Props/SM_Size"), TEXT("Other"), {{TEXT(".uasset"), TEXT("abcd"), TEXT("wxyz")}});
		// Byte-equal and from another project, yet it lies below /Game/Oxtarra and not at an
		// ordinary content path, so it stays.
		AddTextEntry(TEXT("Copy folder"), 4, TEXT("/Game/Oxtarra/Copy/SM_Copy"), TEXT("Other"), {{TEXT(".uasset"), TEXT("copy"), TEXT("copy")}});
		// The .uasset matches and only the .uexp differs by case, so the package stays as a whole
		// and a check of the header alone is not enough.
		AddTextEntry(TEXT("Body differs"), 5, TEXT("/Game/Props/SM_Body"), TEXT("Other"), {{TEXT(".uasset"), TEXT("head-5"), TEXT("head-5")}, {TEXT(".uexp"), TEXT("body-5"), TEXT("BODY-5")}});
		FZellvaneManager::Get().RefreshLibrary();
		// The "Own" entry counts as this project's only under this name, so the tests would mean
		// nothing with another one.
		ASSERT_EQ(FString(FApp::GetProjectName()), FString(TEXT("TestProject")));
	}

	TArray<FString> ExistingProjectFiles() const
	{
		TArray<FString> Found;
		IFileManager::Get().FindFilesRecursive(Found, *FPaths::Combine(ProjectDir, TEXT("Content")), TEXT("*"), true, false);
		// Only file names are kept, and they are sorted because the order in which the file system
		// returns them is not fixed.
		for (FString& Path : Found)
		{
			Path = FPaths::GetCleanFilename(Path);
		}
		Found.Sort();
		return Found;
	}
};

TEST_F(FRemoveOriginalImportsTest, DryRunNamesWhatWouldGoAndDeletesNothing)
{
	const TArray<FString> Before = ExistingProjectFiles();
	// The switch is written in capitals here and in small letters in the fragment test, so both
	// spellings must work.
	Exec(TEXT("Oxtarra.RemoveOriginalImports -DRY"));
	EXPECT_EQ(ExistingProjectFiles(), Before);
	// The .uexp is named before its .uasset: companions go first and the header last. The fault
	// test below builds on this order.
	EXPECT_EQ(Messages(TEXT("[dry]")), (TArray<FString>{
		FString::Printf(TEXT("[dry] would remove the original-path copy: %s"), *ProjectFile(TEXT("/Game/Props/SM_Imp"), TEXT(".uexp"))),
		FString::Printf(TEXT("[dry] would remove the original-path copy: %s"), *ProjectFile(TEXT("/Game/Props/SM_Imp")))}));
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.RemoveOriginalImports: [dry run] 2 file(s) to remove, 3 left alone (this project's own assets)"), ELogVerbosity::Log));
	EXPECT_TRUE(NotificationTexts().Contains(TEXT("已删除 2 份原路径下的副本（3 个未动）")));
}

TEST_F(FRemoveOriginalImportsTest, OnlyByteEqualCopiesOfOtherProjectsGoWithTheirCompanions)
{
	Exec(TEXT("Oxtarra.RemoveOriginalImports"));
	// Five files of four packages stay, so the 3 in the summary line below is not a count of the
	// remaining files.
	EXPECT_EQ(ExistingProjectFiles(), (TArray<FString>{TEXT("SM_Body.uasset"), TEXT("SM_Body.uexp"), TEXT("SM_Copy.uasset"), TEXT("SM_Own.uasset"), TEXT("SM_Size.uasset")}));
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.RemoveOriginalImports: 2 file(s) removed, 3 left alone (this project's own assets)"), ELogVerbosity::Log));
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("Removed the original-path copy: %s"), *ProjectFile(TEXT("/Game/Props/SM_Imp"))), ELogVerbosity::Log));
}

TEST_F(FRemoveOriginalImportsTest, APackageGoesWholeOrStaysWhole)
{
	const FString Head = ProjectFile(TEXT("/Game/Props/SM_Imp"));
	const FString Body = ProjectFile(TEXT("/Game/Props/SM_Imp"), TEXT(".uexp"));
	const TArray<FString> Before = ExistingProjectFiles();
	{
		// The header cannot be taken away after its export file could: both must stay.
		FFaultInjectingPlatformFile Faults;
		// By the order above, the second move is the header's, after the .uexp has been put aside.
		// The run then has to bring the .uexp back. The second delete fails as well, so the header
		// is also blocked if files are deleted directly.
		Faults.FailNth(EFileFault::Move, 2);
		Faults.FailNth(EFileFault::Delete, 2);
		Exec(TEXT("Oxtarra.RemoveOriginalImports"));
	}
	// The listing covers the whole Content folder, so a file left there under a temporary name
	// would show up as well as a missing one.
	EXPECT_EQ(ExistingProjectFiles(), Before) << "nothing removed and nothing left aside";
	EXPECT_EQ(ReadText(Head), TEXT("head-1"));
	EXPECT_EQ(ReadText(Body), TEXT("body-1"));
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("Oxtarra.RemoveOriginalImports: could not remove %s; its package is kept whole"), *Head), ELogVerbosity::Warning))
		<< TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.RemoveOriginalImports: 0 file(s) removed, 3 left alone (this project's own assets)"), ELogVerbosity::Log));

	// A file that cannot be deleted once the whole package is aside leaves the package removed all the same.
	Log = MakeUnique<FLogCapture>();
	{
		FFaultInjectingPlatformFile Faults;
		// By the first delete both files have already been moved away from their paths. The
		// package therefore counts as 2 files removed, and the failed delete is only logged as a
		// warning, once.
		Faults.FailNth(EFileFault::Delete, 1);
		Exec(TEXT("Oxtarra.RemoveOriginalImports"));
	}
	EXPECT_FALSE(FPaths::FileExists(Head));
	EXPECT_FALSE(FPaths::FileExists(Body));
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.RemoveOriginalImports: 2 file(s) removed, 3 left alone (this project's own assets)"), ELogVerbosity::Log));
	EXPECT_EQ(Log->Count(TEXT("Oxtarra.RemoveOriginalImports: could not delete ")), 1);
}

TEST_F(FRemoveOriginalImportsTest, AFragmentLimitsTheRunToMatchingEntries)
{
	// "size" matches only the entry named "Same size", so 1 is left alone where a full run reports
	// 3, and the Imported entry is not even listed.
	Exec(TEXT("Oxtarra.RemoveOriginalImports -dry size"));
	EXPECT_TRUE(Messages(TEXT("[dry]")).IsEmpty());
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.RemoveOriginalImports: [dry run] 0 file(s) to remove, 1 left alone (this project's own assets)"), ELogVerbosity::Log));
}

TEST_F(FTransferCommandTest, PackingExistingEntriesTakesEachOnceAndSearchPrintsScores)
{
	AddMeshEntry(TEXT("SM_Chair"), 1, TEXT("2025-06-01T00:00:00Z"));
	AddMeshEntry(TEXT("Old chair"), 2, TEXT("2024-01-01T00:00:00Z"));
	const FString Out = FPaths::Combine(RootDir, TEXT("packed out"));
	// Both ALL and "chair" select the same two entries, so without removing duplicates there would
	// be 4 targets and not 2.
	Exec(FString::Printf(TEXT("Oxtarra.TestPackZipEntries \"%s\" ALL chair"), *Out));
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("[TESTPACK] entries: targets=2 out=%s"), *Out), ELogVerbosity::Display));
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("[TESTPACK] entries done: targets=2 zips=2 failed=0 firstError=none")), ELogVerbosity::Display));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Out, TEXT("SM_Chair.zip"))));
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(Out, TEXT("Old chair.zip"))));

	Log = MakeUnique<FLogCapture>();
	// The query's prefix means "name". It is counted as a filter and leaves no fuzzy token. Both
	// entries score 1, and the newer one is printed first.
	Exec(TEXT("Oxtarra.TestSearch 名称:chair"));
	EXPECT_EQ(Messages(TEXT("Oxtarra.TestSearch")), TArray<FString>{TEXT("Oxtarra.TestSearch \"名称:chair\" -> 2/2 hit(s); filters: 1, fuzzy tokens: []")});
	EXPECT_EQ(Messages(TEXT("      score")), (TArray<FString>{TEXT("      score    1   SM_Chair"), TEXT("      score    1   Old chair")}));
	Exec(TEXT("Oxtarra.TestSearch"));
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.TestSearch: usage: Oxtarra.TestSearch <query>"), ELogVerbosity::Warning));
}

TEST_F(FTransferCommandTest, ADoubleSaveUpdatesAndABatchPackRemovesOnlyWhatItCreated)
{
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Twice")));
	ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Fresh")));
	FAssetRegistryModule::GetRegistry().ScanPathsSynchronous({TEXT("/Game/")}, true);
	// One Yes for each of the two saves, queued before the command runs because each save shows
	// its preview and waits for an answer.
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	FMessageDialogTestHooks::PushAnswer(EAppReturnType::Yes);
	Exec(TEXT("Oxtarra.TestDoubleSave /Game/Props/SM_Twice"));
	// The text in brackets says that the second count should be 0, which means the save took the
	// update path. One entry in the library after both saves agrees with it.
	EXPECT_TRUE(HasLine(TEXT("[count] created: 1st=1 2nd=0 (2nd 应为 0, 表示走的是更新)"), ELogVerbosity::Display)) << TCHAR_TO_UTF8(*AllText());
	Exec(TEXT("Oxtarra.TestDoubleSave /Game/Props/SM_Unknown"));
	EXPECT_TRUE(HasLine(TEXT("TestDoubleSave: nothing found for \"/Game/Props/SM_Unknown\""), ELogVerbosity::Warning));
	ASSERT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
	// Remembered so that the clean-up after the batch can be told apart from one that removed the
	// wrong entry.
	const FString Kept = FZellvaneManager::Get().GetEntries()[0]->Id;

	const FString Out = FPaths::Combine(RootDir, TEXT("batch"));
	// SM_Twice is given by object path and already has an entry, SM_Fresh is given by package path
	// and has none, and SM_Gone does not exist. The missing asset gets a warning but does not
	// count as failed, hence saved=2 and failed=0.
	Exec(FString::Printf(TEXT("Oxtarra.TestPackZipBatch \"%s\" /Game/Props/SM_Twice.SM_Twice /Game/Props/SM_Fresh /Game/Props/SM_Gone"), *Out));
	EXPECT_TRUE(HasLine(TEXT("[TESTPACK] asset not found: /Game/Props/SM_Gone"), ELogVerbosity::Warning));
	const TArray<FString> Done = Messages(TEXT("[TESTPACK] batch done: "));
	ASSERT_EQ(Done.Num(), 1) << TCHAR_TO_UTF8(*AllText());
	EXPECT_EQ(Done[0], FString(TEXT("[TESTPACK] batch done: saved=2 zips=2 failed=0 firstError=none"))) << TCHAR_TO_UTF8(*AllText());
	const TArray<FZellvaneEntryPtr>& Entries = FZellvaneManager::Get().GetEntries();
	ASSERT_EQ(Entries.Num(), 1) << "the entry the batch created is gone again";
	EXPECT_EQ(Entries[0]->Id, Kept) << "the entry that existed before stays";
}

// Benchmark lines begin with "[perf]", which the shared capture leaves out.
static TArray<FString> PerfLines(const FLogCapture& Capture, const FString& Prefix)
{
	TArray<FString> Out;
	for (const FCapturedLogLine& Line : Capture.GetLines())
	{
		// StartsWith ignores case unless told otherwise, so the exact match is asked for.
		if (Line.Message.StartsWith(Prefix, ESearchCase::CaseSensitive))
		{
			Out.Add(Line.Message);
		}
	}
	return Out;
}

TEST_F(FTransferCommandTest, BenchmarksPickTheirInputAndPrintTheirTimings)
{
	AddMeshEntry(TEXT("Newer"), 1, TEXT("2025-06-01T00:00:00Z"));
	AddMeshEntry(TEXT("Older"), 2, TEXT("2024-06-01T00:00:00Z"));
	for (const FZellvaneEntryPtr& Entry : FZellvaneManager::Get().GetEntries())
	{
		// Both entries get the same size, so the choice falls to the one listed first, "Newer". 3
		// * 1048576 bytes is printed as 3.0 MB. The value is set only in memory, and a refresh
		// before the command would lose it.
		Entry->TotalSizeBytes = 3 * 1048576;
	}
	const FString Zip = FPaths::Combine(RootDir, TEXT("bench out"), TEXT("largest.zip"));
	Exec(FString::Printf(TEXT("Oxtarra.BenchExportZip \"%s\""), *Zip));
	EXPECT_EQ(PerfLines(*Log, TEXT("[perf] bench-exportzip: ")), TArray<FString>{FString::Printf(TEXT("[perf] bench-exportzip: \"Newer\" (1 files, 3.0 MB) -> %s"), *Zip)});
	ASSERT_EQ(PerfLines(*Log, TEXT("[perf] bench-exportzip ok: total=")).Num(), 1);

	const FString Empty = FPaths::Combine(RootDir, TEXT("empty folder"));
	// An empty folder is valid input: the benchmark still prints its line, with files=0.
	IFileManager::Get().MakeDirectory(*Empty, true);
	Exec(FString::Printf(TEXT("Oxtarra.BenchZipDir \"%s\" \"%s\""), *Empty, *FPaths::Combine(RootDir, TEXT("empty.zip"))));
	const TArray<FString> ZipDir = PerfLines(*Log, TEXT("[perf] bench-zipdir "));
	ASSERT_EQ(ZipDir.Num(), 1);
	EXPECT_TRUE(ZipDir[0].Contains(TEXT(": files=0 total="))) << TCHAR_TO_UTF8(*ZipDir[0]);

	const TPair<const TCHAR*, const TCHAR*> Usage[] = {
		{TEXT("Oxtarra.BenchExportZip"), TEXT("usage: Oxtarra.BenchExportZip <out.zip>")},
		{TEXT("Oxtarra.BenchZipDir onlyone"), TEXT("usage: Oxtarra.BenchZipDir <folder> <out.zip>")},
		{TEXT("Oxtarra.BenchSaveFolder"), TEXT("usage: Oxtarra.BenchSaveFolder <package folder> [maxAssets]")},
		{TEXT("Oxtarra.BenchSaveFolder /Game/Nothing"), TEXT("Oxtarra.BenchSaveFolder: no assets under /Game/Nothing")},
	};
	for (const TPair<const TCHAR*, const TCHAR*>& Case : Usage)
	{
		// The capture is not renewed between these cases. That is enough here because each
		// expected text is different, so a line from an earlier case cannot satisfy a later one.
		Exec(Case.Key);
		EXPECT_TRUE(HasLine(Case.Value, ELogVerbosity::Warning)) << TCHAR_TO_UTF8(Case.Key);
	}
}

TEST_F(FTransferCommandTest, BenchSaveFolderClampsItsMaximum)
{
	for (const TCHAR* Name : {TEXT("SM_B1"), TEXT("SM_B2"), TEXT("SM_B3")})
	{
		ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(FString(TEXT("/Game/Bench/")) + Name));
	}
	FAssetRegistryModule::GetRegistry().ScanPathsSynchronous({TEXT("/Game/")}, true);
	// 0 is raised to 1, and "x", which is no number, ends up at 1 as well. 9999 gives 3 because
	// the folder holds no more than three meshes.
	const TPair<const TCHAR*, int32> Cases[] = {{TEXT("0"), 1}, {TEXT("x"), 1}, {TEXT("9999"), 3}};
	for (const TPair<const TCHAR*, int32>& Case : Cases)
	{
		// Without a new capture the wait below would end at once on the done line of the case
		// before.
		Log = MakeUnique<FLogCapture>();
		Exec(FString::Printf(TEXT("Oxtarra.BenchSaveFolder /Game/Bench %s"), Case.Key));
		EXPECT_EQ(PerfLines(*Log, TEXT("[perf] bench-save start: ")), TArray<FString>{FString::Printf(TEXT("[perf] bench-save start: %d asset(s) under /Game/Bench"), Case.Value)});
		ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return !PerfLines(*Log, TEXT("[perf] bench-save done: ")).IsEmpty(); })) << TCHAR_TO_UTF8(Case.Key);
		EXPECT_TRUE(PerfLines(*Log, TEXT("[perf] bench-save done: "))[0].StartsWith(TEXT("[perf] bench-save done: created="))) << TCHAR_TO_UTF8(Case.Key);
		EXPECT_TRUE(PerfLines(*Log, TEXT("[perf] bench-save done: "))[0].Contains(TEXT(" cancelled=0 wall="))) << TCHAR_TO_UTF8(Case.Key);
	}
	// The rounds select 1, 1 and 3 assets, five saves in all, but only three entries exist at the
	// end: saving an asset again updates its entry.
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 3);
}

TEST_F(FTransferCommandTest, ACancelledBenchSaveReportsItInItsDoneLine)
{
	for (const TCHAR* Name : {TEXT("SM_C1"), TEXT("SM_C2"), TEXT("SM_C3")})
	{
		ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(FString(TEXT("/Game/Cancel/")) + Name));
	}
	FAssetRegistryModule::GetRegistry().ScanPathsSynchronous({TEXT("/Game/")}, true);
	// With a single copy worker, the held first copy also keeps the later packages waiting.
	CVarOxtarraCopyWorkers->Set(1);
	// The copy's progress notification, with its cancel button, shows over the editor's window.
	Driver.OpenWindow(SNew(STextBlock).Text(FText::FromString(TEXT("editor"))), FVector2D(800.0, 600.0));
	FFaultInjectingPlatformFile Faults;
	// The first package's copy waits, so the cancel lands while the batch is half-way.
	Faults.HoldNth(EFileFault::Copy, 1);
	// No maximum is given, so the three packages are saved as one batch. The hold has to be set
	// before this call, or the first copy could slip past it.
	Exec(TEXT("Oxtarra.BenchSaveFolder /Game/Cancel"));
	// Frames are pumped until the copy is really held, so the click below cannot come before the
	// copying has begun.
	ASSERT_TRUE(FTestFrames::PumpUntil([&Faults]() { return Faults.IsHolding(); }));
	// Gives the notification frames to be built and laid out before its button is looked for.
	Driver.Frame(2);
	ASSERT_TRUE(Driver.Click(Driver.FindByText(TEXT("取消")))) << "the copy's notification offers the cancel";
	// Released only after the click on the button labelled "cancel". Earlier, the batch could
	// finish before the cancel; without the release the copy would stay held and the done line
	// would not come.
	Faults.ReleaseHeld();
	ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return !PerfLines(*Log, TEXT("[perf] bench-save done: ")).IsEmpty(); }));
	EXPECT_TRUE(PerfLines(*Log, TEXT("[perf] bench-save done: "))[0].Contains(TEXT(" cancelled=1 wall=")))
		<< TCHAR_TO_UTF8(*PerfLines(*Log, TEXT("[perf] bench-save done: "))[0]);
	// A console variable outlives the test, so it is set to 0 for those that follow.
	CVarOxtarraCopyWorkers->Set(0);
}

