/*
 * Runs the plugin's self-test commands and checks their report lines, and that the user's library,
 * settings and project are as they were. SetUp registers two libraries, lets the active one come
 * to rest and takes a snapshot of its bytes; ExpectUserStateUnchanged compares against that after
 * a phase. Asynchronous phases end on a later tick, so those tests pump frames until the closing
 * OVERALL line appears and only then read the result. CountLines counts exact lines, while
 * FailedLines supplies the reason when a phase did not pass.
 */
#include "ConsoleTestSupport.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Testing/FramePump.h"
#include "Testing/MessageDialogHooks.h"
#include "Testing/TestClock.h"
#include "ZellvaneCommands.h"
#include "ZellvaneCopyRunner.h"
#include "ZellvaneLibraryListing.h"
#include "ZellvaneSelfTest.h"
#include "ZellvaneSelfTestRunLibrary.h"

#include <chrono>
#include <cstdlib>

namespace
{
	// The user's library holds an entry of category "SelfTest" the self-test must never see; a second user
	// library is registered beside it.
	class FSelfTestCommands : public FConsoleCommandTest
	{
	protected:
		void SetUp() override
		{
			// Calls the environment's SetUp directly instead of FConsoleCommandTest's, because the
			// engine folder and the settings file with both libraries have to be in place before
			// the plugin restarts and the manager is fetched below. TearDown still goes through
			// FConsoleCommandTest.
			FOxtarraTestEnvironment::SetUp();
			EngineDir = FPaths::Combine(RootDir, TEXT("Engine"));
			IFileManager::Get().MakeDirectory(*FPaths::Combine(EngineDir, TEXT("Content")), true);
			setenv("OXTARRA_ENGINE_DIR", TCHAR_TO_UTF8(*(EngineDir + TEXT("/"))), 1);
			SecondLibraryDir = FPaths::Combine(RootDir, TEXT("Second"));
			IFileManager::Get().MakeDirectory(*SecondLibraryDir, true);
			WriteText(SettingsFile(), FString::Printf(TEXT("{\"Libraries\": [{\"Name\": \"Test\", \"Path\": \"%s\"}, {\"Name\": \"Shared\", \"Path\": \"%s\"}], \"ActiveLibrary\": \"Test\"}"),
				*LibraryDir, *SecondLibraryDir));
			RestartPluginIfStartedBefore();
			FMessageDialogTestHooks::Reset();
			CVarOxtarraCopyWorkers->Set(1);
			GEngine = NewObject<UEngine>(GetTransientPackage());
			FZellvaneManager::Get();
			FZellvaneEntry Entry = MakeEntry(TEXT("UserSelfTestThing"), 7, {{TEXT("UserSelfTestThing.uasset"), TEXT("user bytes")}});
			Entry.Category = TEXT("SelfTest");
			WriteEntry(Entry, {{TEXT("UserSelfTestThing.uasset"), TEXT("user bytes")}});
			// Has to come before the snapshot: an index or thumbnail written afterwards would look
			// like a change made by the self-test.
			SettleUserLibrary();
			UserLibraryBefore = Snapshot(LibraryDir);
			// Starts the capture afresh, so the lines written during preparation are not counted
			// by the tests.
			Log = MakeUnique<FLogCapture>();
		}

		void TearDown() override
		{
			// A copy still running would go on using folders that the teardown is about to take
			// away.
			FTestFrames::PumpUntil([]() { return !FZellvaneCopyRunner::IsAnyActive(); });
			unsetenv("OXTARRA_ENGINE_DIR");
			FConsoleCommandTest::TearDown();
			ResetClock();
		}

		// The user's library at rest before it is compared. The clock is set ahead of its files by more than the
		// age at which folders count as settled (and keeps running from there), so its folder listing is kept by
		// this scan rather than by whichever later scan first comes after that much wall time; and the frames
		// run until its deferred index and thumbnail work are written. What the library then does by itself
		// rewrites the same bytes, on a slow machine as on a fast one.
		static void SettleUserLibrary()
		{
			FTestClock::Freeze();
			// Twice the margin leaves room to spare: if the margin were 3 seconds, the clock would
			// jump 6 and the files just written would count as settled.
			FTestClock::Advance(2.0 * FZellvaneLibraryListing::SettledMargin().GetTotalSeconds());
			FTestClock::Unfreeze();
			FZellvaneManager& Manager = FZellvaneManager::Get();
			Manager.RefreshLibrary();
			// Waits for both the index save and the thumbnails. A failed ASSERT leaves only this
			// function, so SetUp still finishes, but the test body is then not run.
			ASSERT_TRUE(FTestFrames::PumpUntil([&Manager]() { return !FZellvaneManagerTestAccess::IsIndexDirty(Manager) && Manager.GetPendingThumbnailCount() == 0; },
				FTestFrames::GenerousWaitSeconds, 0.25)) << "the deferred index save lands";
		}

		// Back to the wall time, for the tests after this one in the same process.
		static void ResetClock()
		{
			// Unfreezing alone would keep the jump made by SettleUserLibrary. Freezing at the
			// system clock's present time first makes the clock run on from there.
			FTestClock::FreezeAt(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
			FTestClock::Unfreeze();
		}

		// Every file below the folder with its bytes, by relative path.
		static TMap<FString, TArray<uint8>> Snapshot(const FString& Folder)
		{
			TArray<FString> Files;
			IFileManager::Get().FindFilesRecursive(Files, *Folder, TEXT("*"), true, false);
			TMap<FString, TArray<uint8>> Out;
			for (const FString& File : Files)
			{
				// The key is the path without the folder: for "/tmp/Lib" the file
				// "/tmp/Lib/a/entry.json" becomes "/a/entry.json". Add returns the new empty
				// array, which the load then fills, so a file that cannot be read still has its
				// key in the map.
				FFileHelper::LoadFileToArray(Out.Add(File.RightChop(Folder.Len())), *File);
			}
			return Out;
		}

		// The index cache may be written again on a later frame after the library was loaded; with
		// bIgnoreIndexCache that file alone is left out of the comparison.
		void ExpectUserStateUnchanged(bool bIgnoreIndexCache = false) const
		{
			TMap<FString, TArray<uint8>> Now = Snapshot(LibraryDir);
			// A copy, because the index entry may be removed below and the stored snapshot has to
			// stay whole for later calls.
			TMap<FString, TArray<uint8>> Before = UserLibraryBefore;
			if (bIgnoreIndexCache)
			{
				// Cut in the same way as the keys in Snapshot, otherwise Remove would find
				// nothing.
				const FString IndexFile = FZellvaneManager::Get().GetLibraryIndexFilePath().RightChop(LibraryDir.Len());
				Now.Remove(IndexFile);
				Before.Remove(IndexFile);
			}
			// The maps may have been filled in different orders, so order is left out. A file
			// added, missing or changed by one byte makes them unequal.
			EXPECT_TRUE(Now.OrderIndependentCompareEqual(Before)) << "the user's library is byte for byte as before";
			const FZellvaneSettings& Settings = FZellvaneSettings::Get();
			// An ASSERT, since the lines below index both entries.
			ASSERT_EQ(Settings.Libraries.Num(), 2);
			EXPECT_EQ(Settings.Libraries[0].Name, TEXT("Test"));
			EXPECT_EQ(Settings.Libraries[1].Name, TEXT("Shared"));
			EXPECT_EQ(Settings.ActiveLibrary, TEXT("Test"));
			EXPECT_EQ(FZellvaneManager::Get().GetLibraryRoot(), LibraryDir);
			// The file on disk is read as well as the settings in memory, as a temporary library
			// saved there would come back at the next start. The prefix also covers
			// "__SelfTestLib".
			const FString Saved = ReadText(SettingsFile());
			EXPECT_FALSE(Saved.Contains(TEXT("__SelfTest"))) << TCHAR_TO_UTF8(*Saved);
		}

		void ExpectProjectClean() const
		{
			EXPECT_FALSE(FPaths::FileExists(ZellvaneSelfTest::GetPackageFile(ZellvaneSelfTest::GetTestPackageName())));
			EXPECT_FALSE(IFileManager::Get().DirectoryExists(*FPackageName::LongPackageNameToFilename(ZellvaneSelfTest::TestContentFolder)));
		}

		TArray<FString> SelfTestLines() const { return Messages(TEXT("[SELFTEST]")); }

		int32 CountLines(const FString& Text) const
		{
			// Equals compares the whole line and its case, unlike FString's ==, which ignores
			// case.
			return SelfTestLines().FilterByPredicate([&Text](const FString& Line) { return Line.Equals(Text); }).Num();
		}

		FString FailedLines() const
		{
			FString Out;
			for (const FString& Line : SelfTestLines())
			{
				// A failed check appears twice once its phase has closed, first as FAIL and again
				// in the closing block. The "OVERALL(...): FAIL" line matches neither prefix and
				// is left out.
				if (Line.StartsWith(TEXT("[SELFTEST] FAIL")) || Line.StartsWith(TEXT("[SELFTEST] failed check")))
				{
					Out += Line + TEXT("\n");
				}
			}
			return Out;
		}

		FString EngineDir;
		FString SecondLibraryDir;
		TMap<FString, TArray<uint8>> UserLibraryBefore;
	};
}

// Needs no library, so it is a plain test without the fixture: it drives the report object
// directly and reads the log it writes.
TEST(SelfTestReport, ChecksCountAndTheClosingBlockListsFailuresBeforeTheOverallLine)
{
	FLogCapture Log;
	FZellvaneSelfTestReport Passing;
	Passing.Check(true, TEXT("one"));
	Passing.LogSummary(TEXT("demo"));
	FZellvaneSelfTestReport Failing;
	Failing.Check(false, TEXT("first"));
	Failing.Check(true, TEXT("second"));
	Failing.Check(false, TEXT("third"));
	Failing.LogSummary(TEXT("demo"));
	ZellvaneSelfTest::LogInfo(TEXT("note"));

	TArray<FString> Lines;
	for (const FCapturedLogLine& Line : Log.GetLines())
	{
		Lines.Add(Line.Message);
	}
	// The closing block has a fixed order: the counts, then each failed check again in the order
	// it failed, then the overall line. A passing report has no "failed check" lines between the
	// two.
	const TArray<FString> Expected = {TEXT("[SELFTEST] PASS  one"), TEXT("[SELFTEST] ==== demo: 1 passed, 0 failed ===="), TEXT("[SELFTEST] OVERALL(demo): PASS"),
		TEXT("[SELFTEST] FAIL  first"), TEXT("[SELFTEST] PASS  second"), TEXT("[SELFTEST] FAIL  third"), TEXT("[SELFTEST] ==== demo: 1 passed, 2 failed ===="),
		TEXT("[SELFTEST] failed check: first"), TEXT("[SELFTEST] failed check: third"), TEXT("[SELFTEST] OVERALL(demo): FAIL"), TEXT("[SELFTEST] ....  note")};
	EXPECT_EQ(Lines, Expected);
	EXPECT_EQ(Failing.FailedChecks, (TArray<FString>{TEXT("first"), TEXT("third")}));
	// Failures are logged as errors both where they happen and when they are repeated in the
	// closing block.
	EXPECT_EQ(Log.Find(TEXT("FAIL  first"))[0].Verbosity, ELogVerbosity::Error);
	EXPECT_EQ(Log.Find(TEXT("failed check: third"))[0].Verbosity, ELogVerbosity::Error);
}

TEST_F(FSelfTestCommands, PrepareThenStrictFinishPassInTheirOwnLibraryAndLeaveTheUsersAsTheyWere)
{
	Exec(TEXT("Zellvane.SelfTest.Prepare"));
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(prepare): PASS")), 1) << TCHAR_TO_UTF8(*FailedLines());
	EXPECT_EQ(CountLines(FString::Printf(TEXT("[SELFTEST] ....  library root = %s"), *FZellvaneSelfTestRunLibrary::GetFolder())), 1);
	// Checked between the phases too: by the end of Prepare the user's library must be the active
	// one again, although the run library stays on disk.
	ExpectUserStateUnchanged();
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*FZellvaneSelfTestRunLibrary::GetFolder())) << "the entry waits on disk for the second phase";
	// Prepare removes the test package from the project, so Finish can only pass by bringing it
	// back from the library entry.
	EXPECT_FALSE(FPaths::FileExists(ZellvaneSelfTest::GetPackageFile(ZellvaneSelfTest::GetTestPackageName())));

	Exec(TEXT("Zellvane.SelfTest.Finish"));
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(finish): PASS")), 1) << TCHAR_TO_UTF8(*FailedLines());
	// Run as its own command, Finish treats the registry lookup as a check that can fail. The
	// combined command below reports it only as information.
	EXPECT_EQ(Messages(TEXT("[SELFTEST] PASS  registry resolved the imported asset (")).Num(), 1) << "the registry line is a check";
	EXPECT_EQ(Messages(TEXT("[SELFTEST] failed check")).Num(), 0);
	ExpectUserStateUnchanged();
	ExpectProjectClean();
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*FZellvaneSelfTestRunLibrary::GetFolder()));
}

TEST_F(FSelfTestCommands, OneSessionDriverWritesTheHintTwoBlocksAndTheRegistryAsInformation)
{
	Exec(TEXT("Oxtarra.SelfTest"));
	const TArray<FString> Lines = SelfTestLines();
	ASSERT_FALSE(Lines.IsEmpty());
	EXPECT_EQ(Lines[0], TEXT("[SELFTEST] 提示: 想要最严格的验证, 请分两次会话跑 .Prepare 与 .Finish"));
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(prepare): PASS")), 1) << TCHAR_TO_UTF8(*FailedLines());
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(finish): PASS")), 1) << TCHAR_TO_UTF8(*FailedLines());
	// The same lookup comes with the "...." mark here, so it adds nothing to the passed or failed
	// counts.
	EXPECT_EQ(Messages(TEXT("[SELFTEST] ....  registry resolved ")).Num(), 1);
	EXPECT_EQ(Messages(TEXT("[SELFTEST] PASS  registry resolved")).Num(), 0);
	ExpectUserStateUnchanged();
	ExpectProjectClean();
}

TEST_F(FSelfTestCommands, FinishWithoutPrepareFailsOnceWithTheHint)
{
	Exec(TEXT("Zellvane.SelfTest.Finish"));
	// The exact text shows that Finish stops at the missing entry: one FAIL, its repeat in the
	// closing block, and no further failures caused by the first.
	EXPECT_EQ(FailedLines(), TEXT("[SELFTEST] FAIL  test entry found in the library (run Zellvane.SelfTest.Prepare first)\n")
		TEXT("[SELFTEST] failed check: test entry found in the library (run Zellvane.SelfTest.Prepare first)\n"));
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] ==== finish: 0 passed, 1 failed ====")), 1);
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(finish): FAIL")), 1);
	ExpectUserStateUnchanged();
}

TEST_F(FSelfTestCommands, PrepareCleansAnInterruptedRunsEntryFirstAndMakesExactlyOne)
{
	Exec(TEXT("Zellvane.SelfTest.Prepare"));
	Exec(TEXT("Zellvane.SelfTest.Prepare"));
	// Both runs write to the same capture, so two passing lines are expected.
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(prepare): PASS")), 2) << TCHAR_TO_UTF8(*FailedLines());
	FZellvaneSelfTestRunLibrary RunLibrary;
	// Makes the run library the active one, so that GetEntries lists its entries and not the
	// user's. One entry proves that the second Prepare removed what the first had left; otherwise
	// there would be two.
	ASSERT_TRUE(RunLibrary.Enter());
	EXPECT_EQ(FZellvaneManager::Get().GetEntries().Num(), 1);
	// Has to come before the comparison, which expects the user's library to be the active root.
	RunLibrary.Leave(false);
	ExpectUserStateUnchanged();
}

TEST_F(FSelfTestCommands, AsyncSaveCompletesOnALaterTickAndCleansUp)
{
	Exec(TEXT("Zellvane.SelfTest.AsyncSave"));
	// Waits for the closing line with either result, so a failing phase ends the wait at once and
	// is reported by the next check with its reasons.
	ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return Messages(TEXT("[SELFTEST] OVERALL(asyncsave)")).Num() == 1; }));
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(asyncsave): PASS")), 1) << TCHAR_TO_UTF8(*FailedLines());
	ExpectUserStateUnchanged();
	ExpectProjectClean();
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*FZellvaneSelfTestRunLibrary::GetFolder()));
}

TEST_F(FSelfTestCommands, AsyncSaveIntoAnUnmakeableRunLibraryFailsCleansUpAndSwitchesBack)
{
	// With a file under that name the folder cannot be made, so the save has nowhere to put its
	// entry.
	WriteText(FZellvaneSelfTestRunLibrary::GetFolder(), TEXT("a plain file stands where the folder goes"));
	Exec(TEXT("Zellvane.SelfTest.AsyncSave"));
	ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return Messages(TEXT("[SELFTEST] OVERALL(asyncsave)")).Num() == 1; }));
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] FAIL  async save created 0 entry(ies)")), 1);
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] FAIL  entry is in the library after the async save")), 1);
	// Cleaning up is still checked, and passes, after the save has failed: the phase runs to its
	// end instead of stopping at the first failure.
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  async test entry cleaned up")), 1);
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(asyncsave): FAIL")), 1);
	ExpectUserStateUnchanged();
	ExpectProjectClean();
}

// A phase given in the same frame as an asynchronous one waits until that one has ended, instead of meeting its
// test asset, folders or run library half-way.
TEST_F(FSelfTestCommands, PhasesGivenWhileAnAsynchronousPhaseRunsStartAfterItInOrder)
{
	struct FCase
	{
		const TCHAR* First;
		const TCHAR* FirstSummary;
		const TCHAR* Second;
		const TCHAR* SecondSummary;
	};
	// One pair gives the same phase twice and the other two different phases, the second of which
	// is not asynchronous.
	const FCase Cases[] = {
		{TEXT("Zellvane.SelfTest.Async"), TEXT("async"), TEXT("Zellvane.SelfTest.Async"), TEXT("async")},
		{TEXT("Zellvane.SelfTest.AsyncSave"), TEXT("asyncsave"), TEXT("Zellvane.SelfTest.Library"), TEXT("library")},
	};
	for (const FCase& Case : Cases)
	{
		// The counts below are per case, so lines from the case before must not be in the capture.
		Log = MakeUnique<FLogCapture>();
		Exec(Case.First);
		// No frame is pumped between the two commands, so the first phase cannot have ended when
		// the second is given.
		Exec(Case.Second);
		const FString FirstOverall = FString::Printf(TEXT("[SELFTEST] OVERALL(%s)"), Case.FirstSummary);
		const FString SecondOverall = FString::Printf(TEXT("[SELFTEST] OVERALL(%s)"), Case.SecondSummary);
		// When both phases share a summary name, both closing lines match the same text: async
		// with async waits for 2, asyncsave with library for 1 of each. The closing bracket in the
		// text keeps "async" from matching "asyncsave".
		const int32 Expected = FCString::Strcmp(Case.FirstSummary, Case.SecondSummary) == 0 ? 2 : 1;
		ASSERT_TRUE(FTestFrames::PumpUntil([&]() { return Messages(SecondOverall).Num() == Expected && Messages(FirstOverall).Num() == Expected; }))
			<< TCHAR_TO_UTF8(Case.Second);
		EXPECT_EQ(CountLines(FirstOverall + TEXT(": PASS")), Expected) << TCHAR_TO_UTF8(*FailedLines());
		EXPECT_EQ(CountLines(SecondOverall + TEXT(": PASS")), Expected) << TCHAR_TO_UTF8(*FailedLines());
		const TArray<FString> Lines = SelfTestLines();
		TArray<int32> PhaseStarts;
		for (int32 Index = 0; Index < Lines.Num(); ++Index)
		{
			if (Lines[Index].StartsWith(TEXT("[SELFTEST] ==== PHASE")))
			{
				PhaseStarts.Add(Index);
			}
		}
		// Finds the earliest closing line, which for two equal phases is that of the first run.
		// The wait above guarantees there is one, so the index is not INDEX_NONE.
		const int32 FirstEnd = Lines.IndexOfByPredicate([&](const FString& Line) { return Line.StartsWith(FirstOverall); });
		// An ASSERT, because PhaseStarts[1] is read next.
		ASSERT_EQ(PhaseStarts.Num(), 2);
		EXPECT_LT(FirstEnd, PhaseStarts[1]) << "the second phase begins after the first has ended";
		FTestFrames::PumpUntil([]() { return FZellvaneManager::Get().GetPendingThumbnailCount() == 0; });
		// Further frames give deferred work the chance to write into the user's library before the
		// comparison, where it would show.
		FTestFrames::Pump(30, 1.0);
		ExpectUserStateUnchanged(true);
		ExpectProjectClean();
	}
}

TEST_F(FSelfTestCommands, AsyncRunnerPhaseRemovesALeftoverFolderAndReportsOnALaterTick)
{
	const FString Root = FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneAsyncTest")));
	// Imitates what an interrupted run leaves behind: a file of five bytes already lying in the
	// destination folder.
	WriteText(FPaths::Combine(Root, TEXT("dst"), TEXT("Big"), TEXT("blob_2mb.bin")), TEXT("stale"));
	Exec(TEXT("Zellvane.SelfTest.Async"));
	// Checked before any frame is pumped. The jobs are built within the command itself, so that
	// line is already there, while the result is not.
	EXPECT_EQ(Messages(TEXT("[SELFTEST] OVERALL(async)")).Num(), 0) << "the closing block comes on a later tick";
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  built 3 copy job(s) for the async runner")), 1);
	ASSERT_TRUE(FTestFrames::PumpUntil([this]() { return Messages(TEXT("[SELFTEST] OVERALL(async)")).Num() == 1; }));
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(async): PASS")), 1) << TCHAR_TO_UTF8(*FailedLines());
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  missing source file reported as missing (1)")), 1);
	// The missing source is reported by itself and is not part of the total, so the copy still
	// ends at 3 of 3.
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  async runner copied 3 / 3 file(s)")), 1);
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  every copied file exists in the destination with the same size")), 1);
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Root));
}

TEST_F(FSelfTestCommands, LibraryPhasePassesWithTwoUserLibrariesAndReusesALeftoverRegistration)
{
	const FString Leftover = FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("ZellvaneSelfTestLib")));
	// Test, Shared and this one make three. Registering the temporary library a second time would
	// make the total 4, and removing it has to bring the count back to 2.
	FZellvaneManager::Get().AddLibrary(TEXT("__SelfTestLib"), Leftover);
	Exec(TEXT("Zellvane.SelfTest.Library"));
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(library): PASS")), 1) << TCHAR_TO_UTF8(*FailedLines());
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  library registered as \"__SelfTestLib\", total 3")), 1) << "the leftover is reused, the count does not grow";
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  temp library removed, 2 library(ies) left")), 1);
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  write refused because entry.json on disk changed (optimistic concurrency guard)")), 1);
	EXPECT_EQ(Messages(TEXT("[SELFTEST] PASS  unwritable library detected correctly (")).Num(), 1);
	// The line above found one such message. If that one had empty brackets, this count would be 1
	// as well, so anything else means a reason stands between them.
	EXPECT_NE(Messages(TEXT("[SELFTEST] PASS  unwritable library detected correctly ()")).Num(), 1) << "the reason text is printed";
	// Thumbnail work the temp library queued must not land in the user's library on later frames.
	FTestFrames::PumpUntil([]() { return FZellvaneManager::Get().GetPendingThumbnailCount() == 0; });
	FTestFrames::Pump(30, 1.0);
	// The index cache is compared here as well, unlike after the queued phases.
	ExpectUserStateUnchanged();
	ExpectProjectClean();
}

TEST_F(FSelfTestCommands, ExportPhasePassesAndLeavesNoBundleOrTestPackage)
{
	Exec(TEXT("Zellvane.SelfTest.Export"));
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(export): PASS")), 1) << TCHAR_TO_UTF8(*FailedLines());
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  manifest marks the primary asset")), 1);
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  the auto-save really wrote the file to disk")), 1);
	const FString ExportRoot = FPaths::Combine(FPaths::ProjectContentDir(), TEXT("Oxtarra"));
	TArray<FString> Bundles;
	// The two flags ask for folders and not for files, so a bundle folder left behind is listed
	// even if it is empty.
	IFileManager::Get().FindFiles(Bundles, *FPaths::Combine(ExportRoot, TEXT("*")), false, true);
	EXPECT_TRUE(Bundles.IsEmpty()) << TCHAR_TO_UTF8(*FString::Join(Bundles, TEXT(", ")));
	// The export phase makes a second package of its own, which ExpectProjectClean does not look
	// for by name.
	EXPECT_FALSE(FPaths::FileExists(ZellvaneSelfTest::GetPackageFile(FString(ZellvaneSelfTest::TestContentFolder) + TEXT("/M_UnsavedSelfTest"))));
	ExpectUserStateUnchanged();
	ExpectProjectClean();
}

TEST_F(FSelfTestCommands, LibraryPhaseEndsWithAsManyLibrariesAsItBeganWithOneOrThree)
{
	FZellvaneManager& Manager = FZellvaneManager::Get();
	// Leaves only the active library, so the phase begins and ends with one.
	ASSERT_TRUE(Manager.RemoveLibrary(TEXT("Shared")));
	Exec(TEXT("Zellvane.SelfTest.Library"));
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  temp library removed, 1 library(ies) left")), 1) << TCHAR_TO_UTF8(*FailedLines());

	// Shared is registered again and a third added, so the same phase now begins with three.
	Manager.AddLibrary(TEXT("Shared"), SecondLibraryDir);
	const FString Third = FPaths::Combine(RootDir, TEXT("Third"));
	IFileManager::Get().MakeDirectory(*Third, true);
	Manager.AddLibrary(TEXT("Third"), Third);
	Exec(TEXT("Zellvane.SelfTest.Library"));
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] PASS  temp library removed, 3 library(ies) left")), 1) << TCHAR_TO_UTF8(*FailedLines());
	// The capture was not renewed between the two runs, so both passing lines are in it.
	EXPECT_EQ(CountLines(TEXT("[SELFTEST] OVERALL(library): PASS")), 2) << TCHAR_TO_UTF8(*FailedLines());
	// Only the active library is checked here, because ExpectUserStateUnchanged demands exactly
	// two libraries and there are now three.
	EXPECT_EQ(FZellvaneSettings::Get().ActiveLibrary, TEXT("Test"));
}
