/*
 * Checks the facet-count self-test, which compares the counts a browser panel shows with those
 * expected from the library's entries. Four tests start it by console command, let its 4 s pass
 * and read back the report, and the screenshots where they matter. Two tests call the checking
 * class directly and falsify one panel count to see that it is reported. Entries have to be on
 * disk and the manager refreshed before a run begins. Behind the expected numbers is one rule: the
 * "all" row of a facet leaves out that facet's own filter and applies the other filters.
 */
#include "OffscreenWidgetTestSupport.h"
#include "EditorIntegration/EditorIntegrationTestSupport.h"

#include "FacetCountRun.h"
#include "SZellvaneBrowser.h"
#include "ZellvaneFacetTest.h"
#include "ZellvaneSaveTypes.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Testing/EngineVersionOverride.h"
#include "Testing/FramePump.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
	// The values of one test entry. The pointers are not owned, so rows are filled from string
	// literals, which live as long as the program.
	struct FLibraryEntry
	{
		const TCHAR* Name;
		const TCHAR* Category;
		const TCHAR* Version;
		const TCHAR* Source;
		const TCHAR* Class;
		TArray<FString> Tags;
	};

	// Nested categories with the leaf name "Rocks" under two parents, patch-numbered versions (one with a build
	// suffix) on either side of the running 5.3, and no source project.
	const FLibraryEntry NestedLibrary[] = {
		{TEXT("Boulder"), TEXT("Nature/Rocks"), TEXT("5.3.2"), TEXT(""), TEXT("StaticMesh"), {TEXT("Rock")}},
		{TEXT("Pebble"), TEXT("Nature/Rocks/Small"), TEXT("5.3.1"), TEXT(""), TEXT("StaticMesh"), {TEXT("Rock")}},
		{TEXT("Cliff"), TEXT("Nature/Rocks"), TEXT("5.3.2-29314046+++UE5+Release-5.3"), TEXT(""), TEXT("StaticMesh"), {}},
		{TEXT("Brick"), TEXT("Town/Rocks"), TEXT("5.2.1"), TEXT(""), TEXT("StaticMesh"), {TEXT("Wall")}},
		{TEXT("Moss"), TEXT("Nature"), TEXT("5.3.0"), TEXT(""), TEXT("Material"), {}},
		{TEXT("Sign"), TEXT("Town"), TEXT("5.4.0"), TEXT(""), TEXT("Texture2D"), {TEXT("Wall")}},
	};
}

// The self-test as a user starts it: through the console, on the library the manager has, with a Slate
// application for the off-screen panel, 4 s after the command.
class FFacetSelfTest : public FOffscreenWidgetTest
{
protected:
	void AddEntries(const TArray<FLibraryEntry>& Entries)
	{
		int32 Number = 100;
		for (const FLibraryEntry& Fields : Entries)
		{
			// The number is raised before use, so the first entry gets 101 and no two entries of
			// one call share a number.
			FZellvaneEntry Entry = MakeEntry(Fields.Name, ++Number);
			Entry.Category = Fields.Category;
			// The folder path depends on the category, so it is worked out again after the
			// category has been replaced.
			Entry.EntryFolder = FZellvaneManager::Get().MakeEntryFolderPath(Entry.Category, Entry.DisplayName, Entry.Id);
			Entry.EngineVersion = Fields.Version;
			Entry.SourceProjectName = Fields.Source;
			Entry.PrimaryClass = Fields.Class;
			Entry.Tags = Fields.Tags;
			WriteEntry(Entry);
		}
		// One refresh after the last entry is enough: until then the manager does not have to know
		// the new files.
		FZellvaneManager::Get().RefreshLibrary();
	}

	// Runs the command and waits out its delay; nothing is written before the 4 s are up.
	void RunThroughConsole(const FString& Line, const FString& ReportPath)
	{
		Exec(Line);
		// 12 frames of 0.25 s make 3 s, still before the delay ends. The 8 frames after the check
		// bring it to 5 s, safely past it. The report must not exist beforehand, so each run needs
		// a prefix of its own.
		FTestFrames::Pump(12, 0.25);
		EXPECT_FALSE(IFileManager::Get().FileExists(*ReportPath)) << "not before its 4 s";
		FTestFrames::Pump(8, 0.25);
	}

	// The report's lines as written: split at every line break, empty lines kept.
	static TArray<FString> ReportLines(const FString& Path)
	{
		FString Text;
		EXPECT_TRUE(FFileHelper::LoadFileToString(Text, *Path)) << TCHAR_TO_UTF8(*Path);
		TArray<FString> Lines;
		Text.ParseIntoArray(Lines, TEXT("\n"), false);
		return Lines;
	}

	// One screenshot per step, of the size asked for; the named one is kept for review.
	void ExpectScreenshots(const FString& Prefix, const TArray<FString>& Steps, int32 Width, int32 Height, const FString& KeepAs)
	{
		for (const FString& Step : Steps)
		{
			const FString Path = InProject(Prefix + TEXT("_") + Step + TEXT(".jpg"));
			EXPECT_TRUE(HasLine(TEXT("[facet-test] screenshot: ") + Path, ELogVerbosity::Display)) << TCHAR_TO_UTF8(*Path);
			FDecodedPng Image;
			ASSERT_TRUE(DecodePng(Path, Image)) << TCHAR_TO_UTF8(*Path);
			EXPECT_EQ(Image.Width, Width);
			EXPECT_EQ(Image.Height, Height);
		}
		// The loop proves that the wanted screenshots are there, and this total proves that no
		// others were logged.
		EXPECT_EQ(Messages(TEXT("[facet-test] screenshot: ")).Num(), Steps.Num());
		// The last step's picture is the one kept, so Steps must not be empty.
		IFileManager::Get().Copy(*ReviewPngPath(KeepAs), *InProject(Prefix + TEXT("_") + Steps.Last() + TEXT(".jpg")));
	}

	static bool IsAsciiWithoutMark(const FString& Path)
	{
		TArray<uint8> Bytes;
		FFileHelper::LoadFileToArray(Bytes, *Path);
		// Byte-order marks consist of bytes from 128 up (EF BB BF, FF FE), so this one test rules
		// out a mark as well as non-ASCII text. An empty or missing file fails too.
		return Bytes.Num() > 0 && !Bytes.ContainsByPredicate([](uint8 Byte) { return Byte >= 128; });
	}

	static bool IsUtf16WithMark(const FString& Path)
	{
		TArray<uint8> Bytes;
		FFileHelper::LoadFileToArray(Bytes, *Path);
		// FF FE is the little-endian mark, and UTF-16 text takes two bytes a unit, so an odd
		// length would mean a damaged file.
		return Bytes.Num() >= 2 && Bytes[0] == 0xFF && Bytes[1] == 0xFE && Bytes.Num() % 2 == 0;
	}

	// As a member it is in force before SetUp() and until after TearDown(), so the whole test sees
	// a running 5.3.2, which the report shortens to "5.3".
	FScopedEngineVersionOverride Engine{FEngineVersion(5, 3, 2, 29314046, TEXT("++UE5+Release-5.3"))};
};

TEST_F(FFacetSelfTest, NestedCategoriesAndPatchVersionsPassWithTheReportsExactLines)
{
	AddEntries(TArray<FLibraryEntry>(NestedLibrary, UE_ARRAY_COUNT(NestedLibrary)));
	// This panel exists before the command, so the checks below can tell whether the self-test's
	// own panel took its place or changed its filters.
	const TSharedRef<SZellvaneBrowser> Docked = SNew(SZellvaneBrowser).bNextLayout(true);
	const FString ReportPath = InProject(TEXT("FacetRun/facet_report.txt"));
	// The words are output prefix, width and height. The report's name is the prefix with
	// "_report.txt" added.
	RunThroughConsole(TEXT("Oxtarra.TestFacetCounts FacetRun/facet 800 500"), ReportPath);
	EXPECT_TRUE(HasLine(TEXT("[facet-test] scheduled (4s) prefix=FacetRun/facet"), ELogVerbosity::Display));
	EXPECT_EQ(ZellvaneActiveBrowser.Pin(), Docked) << "console commands still reach the docked panel";
	EXPECT_EQ(Docked->FilterState.EngineVersionFilter, FString()) << "the steps' filters stay on the off-screen panel";

	TArray<FString> Lines = ReportLines(ReportPath);
	// 21 lines of header and steps are compared as a block, with the result at index 21, so at
	// least 22 lines are needed before indexing.
	ASSERT_GE(Lines.Num(), 22) << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(Lines[1].StartsWith(TEXT("time: "))) << TCHAR_TO_UTF8(*Lines[1]);
	// The time differs from run to run, so it is replaced by fixed text before the block is
	// compared.
	Lines[1] = TEXT("time: <now>");
	const FString Result = Lines[21];
	// The number of checks is left open here, while the number of failures has to be 0.
	EXPECT_TRUE(Result.StartsWith(TEXT("RESULT: PASS  (")) && Result.EndsWith(TEXT(" checks, 0 failures)"))) << TCHAR_TO_UTF8(*FString::Join(Lines, TEXT("\n")));
	Lines.SetNum(21);
	// Nature/Rocks counts its subtree: Boulder, Cliff and Pebble make 3, and Town/Rocks stays out.
	// Version 5.3 covers 5.3.2, 5.3.1, the build-suffixed 5.3.2 and 5.3.0, which makes 4. In step
	// 02 the all-version row stays at 6, as it ignores the version filter, while all-category
	// drops to 4. With both filters the list has 3, all-category shows the 4 of the version alone
	// and all-version the 3 of the category alone. No entry has a source, so the steps 03 and 05
	// are missing.
	const TArray<FString> Expected = {
		TEXT("Oxtarra facet-count self-test (IE278)"),
		TEXT("time: <now>"),
		TEXT("entries: 6"),
		TEXT("picked: category=\"Nature/Rocks\" version=\"5.3\" source=\"\""),
		TEXT(""),
		TEXT("[00_all] category=\"\" version=\"\" source=\"\""),
		TEXT("  list count: 6 (expected 6)"),
		TEXT("  all-category: 6 (expected 6) | all-version: 6 (expected 6) | all-source: 6 (expected 6)"),
		TEXT(""),
		TEXT("[01_category] category=\"Nature/Rocks\" version=\"\" source=\"\""),
		TEXT("  list count: 3 (expected 3)"),
		TEXT("  all-category: 6 (expected 6) | all-version: 3 (expected 3) | all-source: 3 (expected 3)"),
		TEXT(""),
		TEXT("[02_version] category=\"\" version=\"5.3\" source=\"\""),
		TEXT("  list count: 4 (expected 4)"),
		TEXT("  all-category: 4 (expected 4) | all-version: 6 (expected 6) | all-source: 4 (expected 4)"),
		TEXT(""),
		TEXT("[04_category_version] category=\"Nature/Rocks\" version=\"5.3\" source=\"\""),
		TEXT("  list count: 3 (expected 3)"),
		TEXT("  all-category: 4 (expected 4) | all-version: 3 (expected 3) | all-source: 3 (expected 3)"),
		TEXT(""),
	};
	EXPECT_EQ(Lines, Expected) << TCHAR_TO_UTF8(*FString::Join(Lines, TEXT("\n")));
	EXPECT_TRUE(IsAsciiWithoutMark(ReportPath)) << "8-bit while the text is ASCII";
	EXPECT_EQ(Messages(TEXT("[facet-test] RESULT: PASS (")).Num(), 1) << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(Messages(TEXT("[facet-test] RESULT: PASS (")).ContainsByPredicate([&ReportPath](const FString& Line) { return Line.EndsWith(TEXT(" report=") + ReportPath); }));
	ExpectScreenshots(TEXT("FacetRun/facet"), {TEXT("00_all"), TEXT("01_category"), TEXT("02_version"), TEXT("04_category_version")}, 800, 500,
		TEXT("FacetSelfTest_04_category_version.png"));
}

// The panel shows source captions with the count in full-width parentheses ("Cliffs（2）"); they are read as counts.
TEST_F(FFacetSelfTest, SourceProjectsAddTheirStepsAndAChineseNameMakesTheReportUtf16)
{
	// "Cliffs" and "cliffs" differ in letter case but count as one source, hence the 2 in the
	// caption above. Lamp has no category, version or source, and the counts must still agree with
	// such an entry in the library.
	AddEntries({
		{TEXT("Boulder"), TEXT("道具/石头"), TEXT("5.3.2"), TEXT("Cliffs"), TEXT("StaticMesh"), {TEXT("Rock")}},
		{TEXT("Pebble"), TEXT("道具/石头"), TEXT("5.3.1"), TEXT("cliffs"), TEXT("StaticMesh"), {}},
		{TEXT("Brick"), TEXT("Town/石头"), TEXT("5.2.1"), TEXT("Town"), TEXT("StaticMesh"), {TEXT("Wall")}},
		{TEXT("Lamp"), TEXT(""), TEXT(""), TEXT(""), TEXT("Blueprint"), {}},
	});
	const FString ReportPath = InProject(TEXT("FacetSources/run_report.txt"));
	RunThroughConsole(TEXT("Oxtarra.TestFacetCounts FacetSources/run 640 400"), ReportPath);
	const TArray<FString> Lines = ReportLines(ReportPath);
	ASSERT_GE(Lines.Num(), 4) << TCHAR_TO_UTF8(*AllText());
	EXPECT_EQ(Lines[3], TEXT("picked: category=\"道具/石头\" version=\"5.3\" source=\"Cliffs\""));
	TArray<FString> Steps;
	for (const FString& Line : Lines)
	{
		if (Line.StartsWith(TEXT("[")))
		{
			// Takes the text between the brackets: in "[02_version] category..." the closing one
			// is at index 11, so Mid(1, 10) gives "02_version".
			Steps.Add(Line.Mid(1, Line.Find(TEXT("]")) - 1));
		}
	}
	// All three facets were picked, so the source steps 03 and 05 join in. There is no step that
	// combines category and source.
	EXPECT_EQ(Steps, (TArray<FString>{TEXT("00_all"), TEXT("01_category"), TEXT("02_version"), TEXT("03_source"), TEXT("04_category_version"),
		TEXT("05_version_source")}));
	EXPECT_TRUE(IsUtf16WithMark(ReportPath)) << "UTF-16 with a byte-order mark once a name is not ASCII";
	ExpectScreenshots(TEXT("FacetSources/run"), Steps, 640, 400, TEXT("FacetSelfTest_05_version_source.png"));

	EXPECT_TRUE(Lines.Contains(TEXT("[03_source] category=\"\" version=\"\" source=\"Cliffs\"")));
	const int32 Result = Lines.IndexOfByPredicate([](const FString& Line) { return Line.StartsWith(TEXT("RESULT: ")); });
	ASSERT_NE(Result, INDEX_NONE);
	EXPECT_TRUE(Lines[Result].StartsWith(TEXT("RESULT: PASS  ("))) << TCHAR_TO_UTF8(*FString::Join(Lines, TEXT("\n")));
	EXPECT_EQ(Lines.Num(), Result + 1) << "no failure lines";
	EXPECT_EQ(Messages(TEXT("[facet-test] RESULT: PASS (")).Num(), 1) << TCHAR_TO_UTF8(*AllText());
}

TEST_F(FFacetSelfTest, AnEmptyLibraryRunsTheFirstStepOnlyAndAMissingPrefixGivesTheUsage)
{
	Exec(TEXT("Oxtarra.TestFacetCounts"));
	EXPECT_TRUE(HasLine(TEXT("usage: Oxtarra.TestFacetCounts <out_prefix> [width] [height]"), ELogVerbosity::Warning));

	// Nothing has been written to the library, so the manager now holds no entries.
	FZellvaneManager::Get().RefreshLibrary();
	const FString Prefix = FPaths::Combine(RootDir, TEXT("empty"));
	// The prefix is an absolute path in quotes here, while the other runs give one relative to the
	// project folder.
	RunThroughConsole(FString::Printf(TEXT("Oxtarra.TestFacetCounts \"%s\""), *Prefix), Prefix + TEXT("_report.txt"));
	const TArray<FString> Lines = ReportLines(Prefix + TEXT("_report.txt"));
	// Five header lines with their blank one, four lines for the step 00_all, and the result at
	// index 9. With nothing picked no further step can run.
	ASSERT_EQ(Lines.Num(), 10) << TCHAR_TO_UTF8(*FString::Join(Lines, TEXT("\n")));
	EXPECT_EQ(Lines[2], TEXT("entries: 0"));
	EXPECT_EQ(Lines[3], TEXT("picked: category=\"\" version=\"\" source=\"\""));
	EXPECT_EQ(Lines[5], TEXT("[00_all] category=\"\" version=\"\" source=\"\""));
	EXPECT_TRUE(Lines[9].StartsWith(TEXT("RESULT: PASS  ("))) << TCHAR_TO_UTF8(*Lines[9]);
	FDecodedPng Image;
	ASSERT_TRUE(DecodePng(Prefix + TEXT("_00_all.jpg"), Image));
	EXPECT_EQ(Image.Width, 1600) << "the default size";
	EXPECT_EQ(Image.Height, 1000);
}

// A count the panel shows that no entry accounts for is reported with its key, whatever the check.
TEST_F(FFacetSelfTest, APanelCountChangedOnPurposeIsAnUnexpectedKey)
{
	AddEntries(TArray<FLibraryEntry>(NestedLibrary, UE_ARRAY_COUNT(NestedLibrary)));
	const TSharedRef<SZellvaneBrowser> Panel = SNew(SZellvaneBrowser).bNextLayout(true);
	FFacetCountRun Run(Panel, FZellvaneManager::Get().GetEntries());
	Run.PrepareCachedRows();
	const FFacetTestStep Step{TEXT("00_all"), FString(), FString(), FString()};
	// The filters are set by the test, and CheckStep() then compares what the panel holds at that
	// moment.
	ZellvaneTileCapture::ApplyStepFilters(*Panel, Step.Category, Step.Version, Step.Source);
	TArray<FString> Lines;
	Run.CheckStep(Step, Lines);
	// The unchanged panel must pass first, so that the failure found below can come from the
	// changed count alone.
	ASSERT_EQ(Run.Report.Failures, 0) << TCHAR_TO_UTF8(*FString::Join(Run.Report.FailureLines, TEXT("\n")));
	const int32 Checks = Run.Report.Checks;

	// No entry in the table is a Blueprint, so the expected count for this key is 0. The filters
	// are not applied again, as the panel would then count anew and the change could be lost.
	Panel->FilterState.TypeCounts.Add(TEXT("Blueprint"), 3);
	Run.CheckStep(Step, Lines);
	// The report adds up over both calls. The second repeats the checks of the first and makes one
	// more for the extra key: 30 checks at first would give 61.
	EXPECT_EQ(Run.Report.Checks, 2 * Checks + 1);
	ASSERT_EQ(Run.Report.FailureLines.Num(), 1);
	EXPECT_EQ(Run.Report.FailureLines[0], TEXT("[00_all] type chip unexpected key=\"Blueprint\": expected 0, actual 3"));
}

// Same-named leaves under different parents are rows of their own: each is checked against its own subtree.
TEST_F(FFacetSelfTest, CategoryRowsAreComparedByTheirFullPath)
{
	AddEntries(TArray<FLibraryEntry>(NestedLibrary, UE_ARRAY_COUNT(NestedLibrary)));
	const TSharedRef<SZellvaneBrowser> Panel = SNew(SZellvaneBrowser).bNextLayout(true);
	FFacetPanelState Shown;
	// With empty filters the rows count the whole library.
	ZellvaneTileCapture::ApplyStepFilters(*Panel, FString(), FString(), FString());
	ZellvaneTileCapture::CollectPanelFacetState(*Panel, Shown);
	TArray<FString> Rows;
	for (const FFacetTestTreeRow& Row : Shown.TreeRows)
	{
		Rows.Add(FString::Printf(TEXT("%s|%s|%d"), *Row.Name, *Row.FullPath, Row.Count));
	}
	// Parents come before their children, and a count includes the subtree: Nature has 4 (Boulder,
	// Pebble, Cliff, Moss), its Rocks 3, of which Small holds 1, and Town 2 (Brick, Sign). The
	// first row stands for all entries.
	EXPECT_EQ(FString::Join(Rows, TEXT(", ")), TEXT("全部|全部|6, Nature|Nature|4, Rocks|Nature/Rocks|3, Small|Nature/Rocks/Small|1, Town|Town|2, Rocks|Town/Rocks|1"));

	FFacetCountRun Run(Panel, FZellvaneManager::Get().GetEntries());
	Run.PrepareCachedRows();
	// The root rows are the all row, Nature and Town, so index 2 is Town and its first child is
	// Town/Rocks, raised here from 1 to 2. Matched by the leaf name, it could be taken for
	// Nature/Rocks with its 3. One failure line with the right path proves that it was not.
	Panel->CategoryRootItems[2]->Children[0]->Count = 2;
	TArray<FString> Lines;
	Run.CheckStep({TEXT("00_all"), FString(), FString(), FString()}, Lines);
	ASSERT_EQ(Run.Report.FailureLines.Num(), 1);
	EXPECT_EQ(Run.Report.FailureLines[0], TEXT("[00_all] category tree row=\"Rocks\" path=\"Town/Rocks\": expected 1, actual 2"));
}

namespace
{
	// The steps the table gives for what was picked, in their order.
	TArray<FString> StepsForPicks(bool bCategory, bool bVersion, bool bSource)
	{
		TArray<FString> Steps = {TEXT("00_all")};
		// The first step needs no pick, and a combined step needs both of its picks. With category
		// and version but no source this gives 00, 01, 02 and 04, as in the nested library's
		// report.
		const TPair<const TCHAR*, bool> Rows[] = {{TEXT("01_category"), bCategory}, {TEXT("02_version"), bVersion}, {TEXT("03_source"), bSource},
			{TEXT("04_category_version"), bCategory && bVersion}, {TEXT("05_version_source"), bVersion && bSource}};
		for (const TPair<const TCHAR*, bool>& Row : Rows)
		{
			if (Row.Value)
			{
				Steps.Add(Row.Key);
			}
		}
		return Steps;
	}
}

// The library a user gets by saving the sample project's assets: every step the picks allow, a screenshot each,
// and no failure.
TEST_F(FFacetSelfTest, TheSampleLibraryRunsEveryStepItsPicksAllow)
{
	const std::filesystem::path From = TCHAR_TO_UTF8(*FPaths::Combine(TEXT(OXTARRA_SOURCE_DIR), TEXT("Samples/DemoProject/Content")));
	// Works on a copy in the test's project, so the sample itself stays as it is. This overload
	// throws on an error, so a missing folder ends the test here.
	std::filesystem::copy(From, TCHAR_TO_UTF8(*FPaths::Combine(ProjectDir, TEXT("Content"))), std::filesystem::copy_options::recursive);
	// The mount has to come before the scan: it is what ties /Game to the folder just filled.
	FPackageName::RegisterMountPoint(TEXT("/Game/"), FPaths::ProjectContentDir());
	IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	// The scan is synchronous, so the query below sees the copied assets without pumping frames.
	Registry.ScanPathsSynchronous({TEXT("/Game")}, true);
	TArray<FAssetData> Assets;
	Registry.GetAssetsByPath(FName(TEXT("/Game")), Assets, true);
	FZellvaneSaveOptions Options;
	Options.bSkipSavePreview = true;
	Options.bSkipMissingDependencyPrompt = true;
	TArray<FZellvaneEntryPtr> Saved;
	FZellvaneManager::Get().SaveAssetsToLibrary(Assets, Options, Saved);
	// A lower bound, so the sample can gain assets without breaking the test.
	ASSERT_GE(Saved.Num(), 5);

	const FString ReportPath = InProject(TEXT("Saved/FacetSample/sample_report.txt"));
	RunThroughConsole(TEXT("Oxtarra.TestFacetCounts Saved/FacetSample/sample 1000 640"), ReportPath);
	const TArray<FString> Lines = ReportLines(ReportPath);
	ASSERT_GE(Lines.Num(), 4) << TCHAR_TO_UTF8(*AllText());
	EXPECT_EQ(Lines[2], FString::Printf(TEXT("entries: %d"), FZellvaneManager::Get().GetEntries().Num()));
	FString Category, Version, Source;
	ASSERT_TRUE(Lines[3].StartsWith(TEXT("picked: category=\""))) << TCHAR_TO_UTF8(*Lines[3]);
	// For picked: category="A" version="B" source="C" the first split leaves the label with A on
	// the left and B" source="C" on the right. The second split parts B from C". The label and the
	// last quote are then cut off.
	Lines[3].Split(TEXT("\" version=\""), &Category, &Version);
	Version.Split(TEXT("\" source=\""), &Version, &Source);
	Category.RightChopInline(FString(TEXT("picked: category=\"")).Len());
	Source.LeftChopInline(1);
	EXPECT_FALSE(Category.IsEmpty());
	EXPECT_EQ(Version, TEXT("5.3")) << "saved by the running engine";
	TArray<FString> Steps;
	for (const FString& Line : Lines)
	{
		if (Line.StartsWith(TEXT("[")))
		{
			Steps.Add(Line.Mid(1, Line.Find(TEXT("]")) - 1));
		}
	}
	// What gets picked depends on the sample's content, so the expected steps are derived from the
	// report's own picks and not written out.
	EXPECT_EQ(Steps, StepsForPicks(!Category.IsEmpty(), !Version.IsEmpty(), !Source.IsEmpty())) << TCHAR_TO_UTF8(*Lines[3]);
	ExpectScreenshots(TEXT("Saved/FacetSample/sample"), Steps, 1000, 640, TEXT("FacetSelfTest_SampleLibrary.png"));
	EXPECT_FALSE(Lines.ContainsByPredicate([](const FString& Line) { return Line.StartsWith(TEXT("  FAIL: ")); }))
		<< TCHAR_TO_UTF8(*FString::Join(Lines, TEXT("\n")));
	EXPECT_TRUE(Lines.ContainsByPredicate([](const FString& Line) { return Line.StartsWith(TEXT("RESULT: PASS  (")); }))
		<< TCHAR_TO_UTF8(*FString::Join(Lines, TEXT("\n")));
}
