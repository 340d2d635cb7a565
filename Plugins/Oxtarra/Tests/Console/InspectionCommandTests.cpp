/*
 * Runs the read-only inspection commands through the console and checks the lines they log. The
 * dump tests build a small chain of mesh, material and texture and compare the output for object
 * and package paths. The widget and dialog tests cover commands that keep working over later
 * frames: they wait for a panel, act, and then finish or give up. Those tests depend on a frozen
 * clock that moves with the pumped frames, so waits of many seconds are checked without real
 * waiting.
 */
#include "ConsoleTestSupport.h"

#include "SZellvaneBrowser.h"
#include "ZellvaneCommands.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Math/Color.h"
#include "Modules/ModuleManager.h"
#include "HAL/PlatformTime.h"
#include "Testing/FramePump.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Testing/TestClock.h"

namespace
{
	class FInspectionCommands : public FConsoleCommandTest
	{
	protected:
		void SetUp() override
		{
			FConsoleCommandTest::SetUp();
			FTestClock::Freeze();
		}

		void TearDown() override
		{
			// Undoes SetUp in reverse, so the base fixture is torn down with the clock running
			// again.
			FTestClock::Unfreeze();
			FConsoleCommandTest::TearDown();
		}

		// A mesh using a material that uses a texture, known to the registry.
		void MakeContent()
		{
			namespace Factory = UE::StandIn::Testing;
			ASSERT_TRUE(Factory::MakeTexturePackage(TEXT("/Game/T/T_Rock"), 4, 4));
			ASSERT_TRUE(Factory::MakeMaterialPackage(TEXT("/Game/M/M_Rock"), FLinearColor(0.5f, 0.4f, 0.3f, 1.0f), {TEXT("/Game/T/T_Rock.T_Rock")}));
			ASSERT_TRUE(Factory::MakeStaticMeshPackage(TEXT("/Game/Props/SM_Rock"), {TEXT("/Game/M/M_Rock.M_Rock")}));
			// The scan is synchronous and forced, so the new packages are in the registry before a
			// command looks them up.
			FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().ScanPathsSynchronous({TEXT("/Game")}, true);
		}

		// Pumps half-second frames until a line holding the text shows up; the clock's seconds when it did, or -1.
		double SecondsUntil(const FString& Text, int32 MaxFrames)
		{
			const double Start = FPlatformTime::Seconds();
			for (int32 Frame = 0; Frame < MaxFrames; ++Frame)
			{
				// The log is read before each pump, so a line that is already there gives 0, and
				// 20 frames cover waits of up to 9.5 seconds.
				if (Log->Contains(Text))
				{
					return FPlatformTime::Seconds() - Start;
				}
				FTestFrames::Pump(1, 0.5);
			}
			// Elapsed time is never negative, so callers can test the sign to tell a timeout from
			// a match.
			return -1.0;
		}
	};
}

TEST_F(FInspectionCommands, DumpAssetTagsByObjectOrPackagePath)
{
	MakeContent();
	Exec(TEXT("Oxtarra.DumpAssetTags /Game/Props/SM_Rock"));
	const TArray<FString> ByPackage = Messages();
	ASSERT_FALSE(ByPackage.IsEmpty());
	EXPECT_EQ(ByPackage[0], TEXT("DumpAssetTags: StaticMesh /Game/Props/SM_Rock.SM_Rock (/Script/Engine.StaticMesh)"));
	for (int32 Index = 2; Index < ByPackage.Num(); ++Index)
	{
		EXPECT_LE(ByPackage[Index - 1].Compare(ByPackage[Index], ESearchCase::IgnoreCase), 0) << "sorted ignoring case";
		EXPECT_TRUE(ByPackage[Index].StartsWith(TEXT("    "))) << TCHAR_TO_UTF8(*ByPackage[Index]);
	}
	Log->Clear();
	Exec(TEXT("Oxtarra.DumpAssetTags /Game/Props/SM_Rock.SM_Rock"));
	// Both spellings must give identical output, headline included; the log was cleared so that
	// only the second run is compared.
	EXPECT_EQ(Messages(), ByPackage);

	Log->Clear();
	Exec(TEXT("Oxtarra.DumpAssetTags /Game/Nothing"));
	EXPECT_TRUE(HasLine(TEXT("DumpAssetTags: nothing found for \"/Game/Nothing\""), ELogVerbosity::Warning));
}

TEST_F(FInspectionCommands, DumpDependenciesPrintsTheSameListsForObjectAndPackagePath)
{
	MakeContent();
	Exec(TEXT("Oxtarra.DumpDependencies /Game/M/M_Rock.M_Rock"));
	const TArray<FString> ByObject = Messages();
	Log->Clear();
	Exec(TEXT("Oxtarra.DumpDependencies /Game/M/M_Rock"));
	EXPECT_EQ(Messages(), ByObject);
	ASSERT_GE(ByObject.Num(), 2) << TCHAR_TO_UTF8(*AllText());
	EXPECT_EQ(ByObject[0], TEXT("DumpDependencies: /Game/M/M_Rock"));
	EXPECT_TRUE(ByObject.Contains(TEXT("      /Game/T/T_Rock   [Texture2D]"))) << TCHAR_TO_UTF8(*AllText());
	// The indentation and the bracket together pick out dependency rows that name a script
	// package, whatever other lines mention one.
	const TArray<FString> Script = ByObject.FilterByPredicate([](const FString& Line) { return Line.StartsWith(TEXT("      /Script/")) && Line.Contains(TEXT("   [")); });
	ASSERT_FALSE(Script.IsEmpty()) << "the material's class package is a hard dependency\n" << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(Script[0].EndsWith(TEXT("   []"))) << "nothing of a script package is on disk: " << TCHAR_TO_UTF8(*Script[0]);
}

TEST_F(FInspectionCommands, DumpDepsSurveysWithDefaultOptionsWhateverTheSettings)
{
	MakeContent();
	FZellvaneManager::Get();
	// Both settings are turned against the expected result. A shallow walk would stop at the
	// material, so the texture line and total=3 (one root, two dependencies) show that the command
	// did not use them.
	FZellvaneSettings::Get().ShallowDependencies = true;
	FZellvaneSettings::Get().IncludeEngineContent = true;
	Exec(TEXT("Oxtarra.DumpDeps /Game/Props/SM_Rock"));
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.DumpDeps: see [dep-survey] lines above"), ELogVerbosity::Display));
	const FString Survey = FString::Join(Messages(TEXT("[dep-survey]")), TEXT("\n"));
	EXPECT_TRUE(Survey.Contains(TEXT("[dep-survey]   Texture2D: 1"))) << "a full walk reaches the texture behind the material\n" << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(Survey.Contains(TEXT("[dep-survey] roots=1 total=3 deps=2"))) << "engine content stays out";

	Log->Clear();
	Exec(TEXT("Oxtarra.DumpDeps /Game/Nothing"));
	EXPECT_EQ(Messages(), TArray<FString>({TEXT("Oxtarra.DumpDeps: nothing found for \"/Game/Nothing\"")}));
}

TEST_F(FInspectionCommands, DumpListWidgetsWalksTwiceSixSecondsApartOnceThePanelExists)
{
	AddEntry(TEXT("Rock"), 1);
	Exec(TEXT("Oxtarra.DumpListWidgets rock"));
	// No panel exists yet, so the wait must run out and return -1.
	EXPECT_LT(SecondsUntil(TEXT("[widgetlist] pass1"), 20), 0.0) << "waits for a panel";

	FSlateTestDriver Driver;
	const TSharedRef<SZellvaneBrowser> Panel = SNew(SZellvaneBrowser).bNextLayout(true);
	const TSharedRef<SWindow> Window = Driver.OpenWindow(Panel, FVector2D(1200.0, 700.0), FText::FromString(TEXT("Zellvane")));
	EXPECT_GE(SecondsUntil(TEXT("[widgetlist] pass1 顶层窗口 1 个"), 20), 0.0) << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(Log->Contains(TEXT("Selected \"Rock\" for testing")));
	// Counting starts when pass1 has been seen, so the result is the gap between the passes. The
	// limits below allow one half-second frame on either side of 6 seconds.
	const double Gap = SecondsUntil(TEXT("[widgetlist] pass2 顶层窗口 1 个"), 30);
	EXPECT_GE(Gap, 5.5);
	EXPECT_LE(Gap, 6.5);
	// The S at the end leaves out the pass1 headline, which goes on with the window count, and
	// keeps the rows of widget types.
	const TArray<FString> Rows = Messages(TEXT("[widgetlist] pass1 S"));
	ASSERT_FALSE(Rows.IsEmpty()) << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(Rows.ContainsByPredicate([](const FString& Row) { return Row.StartsWith(TEXT("[widgetlist] pass1 STileView")) && Row.Contains(TEXT(".cpp")); }))
		<< "type names with their creation places\n" << TCHAR_TO_UTF8(*AllText());
}

TEST_F(FInspectionCommands, DebugAddLibraryDialogTriggersWhenThePanelAppearsAndGivesUpAfterSixtySeconds)
{
	Exec(TEXT("Oxtarra.DebugAddLibraryDialog"));
	// 200 frames of 0.05 s make 10 seconds in which the command must stay silent.
	FTestFrames::Pump(200, 0.05);
	EXPECT_FALSE(Log->Contains(TEXT("DebugAddLibraryDialog")));
	{
		// The driver, window and panel live only in this block, so the second half of the test
		// starts without a panel.
		FSlateTestDriver Driver;
		const TSharedRef<SZellvaneBrowser> Panel = SNew(SZellvaneBrowser).bNextLayout(true);
		const TSharedRef<SWindow> Window = Driver.OpenWindow(Panel, FVector2D(800.0, 500.0), FText::FromString(TEXT("Zellvane")));
		FTestFrames::Pump(3, 0.05);
		EXPECT_EQ(Log->Count(TEXT("DebugAddLibraryDialog: panel found -> triggering dialog")), 1);
	}

	Log->Clear();
	Exec(TEXT("Oxtarra.DebugAddLibraryDialog"));
	// 1150 frames of 0.05 s are 57.5 seconds, just short of the limit; the 100 frames further down
	// bring the total to 62.5 and past it.
	FTestFrames::Pump(1150, 0.05);
	EXPECT_FALSE(Log->Contains(TEXT("DebugAddLibraryDialog"))) << "still trying before 60 s";
	FTestFrames::Pump(100, 0.05);
	EXPECT_TRUE(HasLine(TEXT("DebugAddLibraryDialog: panel not found in 60s"), ELogVerbosity::Warning));
	EXPECT_FALSE(Log->Contains(TEXT("triggering")));
}
