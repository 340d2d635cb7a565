/*
 * Runs command scripts from text files through the console and checks the lines they log, with
 * time under the test's control. SetUp freezes the test clock, and Step then moves the clock and
 * the core ticker together, so a run of many minutes takes no real time. Script writes the file,
 * Exec starts the run, and RunLines counts what the run has logged so far.
 */
#include "ConsoleTestSupport.h"

#include "Containers/Ticker.h"
#include "Testing/TestClock.h"

// The script runner against a frozen clock: each step moves time and the core ticker by the same amount.
class FTestScriptRunnerTest : public FConsoleCommandTest
{
protected:
	void SetUp() override
	{
		FConsoleCommandTest::SetUp();
		FTestClock::Freeze();
	}

	void TearDown() override
	{
		FTestClock::Unfreeze();
		FConsoleCommandTest::TearDown();
	}

	void Step(float Seconds)
	{
		// The clock moves before the tick, so a callback fired by the tick already reads the new
		// time.
		FTestClock::Advance(Seconds);
		FTSTicker::GetCoreTicker().Tick(Seconds);
	}

	int32 RunLines() const { return Messages(TEXT("[TESTRUN]")).Num(); }

	FString Script(const FString& Text)
	{
		// The folder name has a space, so the path reaches the command whole only inside quotes.
		const FString Path = FPaths::Combine(RootDir, TEXT("my scripts"), TEXT("run.txt"));
		WriteText(Path, Text);
		return Path;
	}
};

TEST_F(FTestScriptRunnerTest, LinesRunOneEveryTenSecondsAndPausesHoldTheRun)
{
	// Comment and blank lines are not counted, which leaves 8 commands. The bare WAIT has no
	// number and is run as a console command.
	const FString Path = Script(TEXT("# comment\n\n  Oxtarra.CountEntries  \nWAIT 25\nwait 25\nWAIT -3\nWAIT x\nWAIT\nOxtarra.NoSuchCommand\nOxtarra.CountEntries\n"));
	Exec(FString::Printf(TEXT("Oxtarra.RunTestScript \"%s\""), *Path));
	EXPECT_EQ(Messages(TEXT("[TESTRUN]")), TArray<FString>{FString::Printf(TEXT("[TESTRUN] loaded 8 command(s) from %s"), *Path)});
	Step(9.5f);
	EXPECT_EQ(RunLines(), 1) << "the first line waits 10 seconds";
	Step(0.5f);
	// Lines logged after each further 10-second call: a pause of 25 s holds two calls, 0 s none.
	const int32 Expected[] = {2, 3, 3, 3, 4, 4, 4, 5, 6, 7, 8, 9, 10, 10};
	// The first WAIT 25 is logged at 20 s and ends at 45 s, so the calls at 30 s and 40 s add
	// nothing and the one at 50 s goes on.
	for (int32 Call = 0; Call < UE_ARRAY_COUNT(Expected); ++Call)
	{
		EXPECT_EQ(RunLines(), Expected[Call]) << "after call " << Call + 1;
		Step(10.0f);
	}
	EXPECT_EQ(Messages(TEXT("[TESTRUN]")), (TArray<FString>{
		FString::Printf(TEXT("[TESTRUN] loaded 8 command(s) from %s"), *Path),
		TEXT("[TESTRUN] EXEC 1/8: Oxtarra.CountEntries"),
		TEXT("[TESTRUN] WAIT 25.0 s (background work keeps running)"),
		TEXT("[TESTRUN] WAIT 25.0 s (background work keeps running)"),
		TEXT("[TESTRUN] WAIT 0.0 s (background work keeps running)"),
		TEXT("[TESTRUN] WAIT 0.0 s (background work keeps running)"),
		TEXT("[TESTRUN] EXEC 6/8: WAIT"),
		TEXT("[TESTRUN] EXEC 7/8: Oxtarra.NoSuchCommand"),
		TEXT("[TESTRUN] EXEC 8/8: Oxtarra.CountEntries"),
		TEXT("[TESTRUN] DONE 8 command(s)")}));
	EXPECT_EQ(Messages(TEXT("[count]")).Num(), 2) << "the commands ran, the unknown one did not stop the run";
}

TEST_F(FTestScriptRunnerTest, ThreeCommandsFinishAtTheFourthCallAndBadFilesAreRefused)
{
	const FString Path = Script(TEXT("Oxtarra.CountEntries\nOxtarra.CountEntries\nOxtarra.CountEntries"));
	Exec(FString::Printf(TEXT("Oxtarra.RunTestScript \"%s\""), *Path));
	for (int32 Call = 0; Call < 3; ++Call)
	{
		Step(10.0f);
	}
	EXPECT_TRUE(Messages(TEXT("[TESTRUN] DONE")).IsEmpty());
	Step(10.0f);
	EXPECT_EQ(Messages(TEXT("[TESTRUN] DONE")), TArray<FString>{TEXT("[TESTRUN] DONE 3 command(s)")});
	Step(10.0f);
	// One load line, three EXEC lines and one DONE line make 5.
	EXPECT_EQ(RunLines(), 5) << "the finished run is off the ticker";

	Exec(TEXT("Oxtarra.RunTestScript"));
	EXPECT_TRUE(HasLine(TEXT("usage: Oxtarra.RunTestScript <file with one console command per line>"), ELogVerbosity::Warning));
	const FString Missing = FPaths::Combine(RootDir, TEXT("none.txt"));
	Exec(TEXT("Oxtarra.RunTestScript ") + Missing);
	EXPECT_TRUE(HasLine(TEXT("RunTestScript: cannot read ") + Missing, ELogVerbosity::Warning));
}
