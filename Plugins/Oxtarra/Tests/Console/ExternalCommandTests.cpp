/*
 * Runs the thumbnail-rendering console commands inside the test process and checks the files and
 * log lines they leave. The fixture makes a material and two meshes and has list mode write a dump
 * of them. A test then hands dump, map path and picture folder to a command and reads back the
 * tab-separated map, which ends in a DONE line with a count. Map and PNGs stay on disk between the
 * runs of one test, so a later run can reuse what an earlier one rendered. The last test works
 * apart from this and steps a frozen clock past the deadline of the panel capture.
 */
#include "ConsoleTestSupport.h"

#include "OxtarraExternalProject.h"
#include "ZellvaneCommands.h"
#include "ZellvaneThumbnails.h"

#include "Math/Color.h"
#include "Containers/Ticker.h"
#include "Misc/CommandLine.h"
#include "HAL/PlatformTime.h"
#include "Testing/FramePump.h"
#include "Testing/StandInTestAssetFactory.h"
#include "Testing/TestClock.h"

namespace
{
	// Renders this project's content the way the full render's child editor does, into a cache folder whose
	// path holds a blank.
	class FThumbRenderCommands : public FConsoleCommandTest
	{
	protected:
		void SetUp() override
		{
			FConsoleCommandTest::SetUp();
			namespace Factory = UE::StandIn::Testing;
			// These three packages are what the totals below add up to: DONE 3 means the material
			// and both meshes.
			ASSERT_TRUE(Factory::MakeMaterialPackage(TEXT("/Game/M/M_Red"), FLinearColor(0.8f, 0.1f, 0.1f, 1.0f)));
			ASSERT_TRUE(Factory::MakeStaticMeshPackage(TEXT("/Game/Props/SM_A"), {TEXT("/Game/M/M_Red.M_Red")}));
			ASSERT_TRUE(Factory::MakeStaticMeshPackage(TEXT("/Game/Props/SM_B"), {TEXT("/Game/M/M_Red.M_Red")}));
			// The render commands read this dump as their input. A fatal failure here keeps the
			// test body from running, so no test works on a missing list.
			ASSERT_EQ(OxtarraExternalProject::RunListMode(DumpPath()), 0);
		}

		void TearDown() override
		{
			// The command line belongs to the whole process, so the path switches one test sets
			// would otherwise reach the tests after it.
			FCommandLine::Set(TEXT(""));
			FConsoleCommandTest::TearDown();
		}

		FString CacheDir() const { return FPaths::Combine(RootDir, TEXT("cache dir")); }
		FString DumpPath() const { return FPaths::Combine(CacheDir(), TEXT("dump.tsv")); }
		FString MapPath() const { return FPaths::Combine(CacheDir(), TEXT("map.tsv")); }
		FString ThumbsDir() const { return FPaths::Combine(CacheDir(), TEXT("png files")); }
		FString Quoted(const FString& Path) const { return TEXT("\"") + Path + TEXT("\""); }
		// The words go in the order dump, map, picture folder, maximum. Without a maximum the
		// format leaves a blank at the end, which TrimEnd() takes off.
		FString CommandLine(const TCHAR* Command, const TCHAR* Max = TEXT("")) const
		{
			return FString::Printf(TEXT("%s %s %s %s %s"), Command, *Quoted(DumpPath()), *Quoted(MapPath()), *Quoted(ThumbsDir()), Max).TrimEnd();
		}
		// The name is the package name's CRC as eight lower-case hex digits plus the suffix: a CRC
		// of 0x1A2B gives "00001a2b.png", and with "_1" it gives "00001a2b_1.png".
		FString PngOf(const FString& PackageName, const TCHAR* Suffix = TEXT("")) const
		{
			return FPaths::Combine(ThumbsDir(), FString::Printf(TEXT("%08x%s.png"), OxtarraExternalProject::TextCrc(PackageName), Suffix));
		}

		TArray<FString> MapLines() const
		{
			TArray<FString> Lines;
			FFileHelper::LoadFileToStringArray(Lines, *MapPath());
			return Lines;
		}
	};
}

TEST_F(FThumbRenderCommands, MaximumZeroRendersOneAndDeletedPngsAreRenderedAgain)
{
	// A maximum of 0 counts as 1, so the map holds one picture line and the DONE line.
	Exec(CommandLine(TEXT("Oxtarra.ExtProjThumbsPng"), TEXT("0")));
	TArray<FString> Lines = MapLines();
	ASSERT_EQ(Lines.Num(), 2) << TCHAR_TO_UTF8(*ReadText(MapPath()));
	EXPECT_EQ(Lines[1], TEXT("DONE\t1"));
	// Loading into a string array drops the line ends, so CRLF has to be looked for in the raw
	// text.
	EXPECT_TRUE(ReadText(MapPath()).Contains(TEXT("\r\n")));
	// The compared text stops at "in " because the elapsed time after it varies.
	EXPECT_EQ(Log->Count(TEXT("[thumbsPng] done - rendered 1 / reused 0 / blank 0 / failed 0 / skipped 0 in ")), 1) << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(Log->Contains(TEXT(" -> ") + MapPath()));

	Log->Clear();
	// With no maximum the rest is rendered: one picture is reused and two are new, which makes
	// three map lines plus DONE.
	Exec(CommandLine(TEXT("Oxtarra.ExtProjThumbsPng")));
	Lines = MapLines();
	ASSERT_EQ(Lines.Num(), 4) << TCHAR_TO_UTF8(*ReadText(MapPath()));
	EXPECT_EQ(Lines[3], TEXT("DONE\t3"));
	EXPECT_EQ(Log->Count(TEXT("[thumbsPng] done - rendered 2 / reused 1 / blank 0 / failed 0 / skipped 1 in ")), 1) << TCHAR_TO_UTF8(*AllText());
	for (const TCHAR* Package : {TEXT("/Game/M/M_Red"), TEXT("/Game/Props/SM_A"), TEXT("/Game/Props/SM_B")})
	{
		EXPECT_TRUE(Lines.Contains(FString(Package) + TEXT("\t") + PngOf(Package))) << TCHAR_TO_UTF8(Package);
		TArray<uint8> Png;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(Png, *PngOf(Package)));
		EXPECT_FALSE(ZellvaneThumbnails::LooksLikeBlankPng(Png));
	}

	// The map still lists SM_A, so this shows that a map line alone is not enough for reuse: the
	// PNG must exist too.
	IFileManager::Get().Delete(*PngOf(TEXT("/Game/Props/SM_A")));
	Log->Clear();
	Exec(CommandLine(TEXT("Oxtarra.ExtProjThumbsPng")));
	EXPECT_EQ(Log->Count(TEXT("[thumbsPng] done - rendered 1 / reused 2 / blank 0 / failed 0 / skipped 2 in ")), 1) << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(FPaths::FileExists(PngOf(TEXT("/Game/Props/SM_A"))));
	EXPECT_EQ(MapLines().Last(), TEXT("DONE\t3"));
}

TEST_F(FThumbRenderCommands, AFileNameAlreadyGivenToAnotherPackageGetsASuffix)
{
	// An earlier run mapped another package to the CRC name of SM_B (two names whose text CRCs clash).
	WriteText(PngOf(TEXT("/Game/Props/SM_B")), TEXT("picture of another package"));
	// This line makes /Game/Other/Clash the owner of the file name, so SM_B has to move on to the
	// name with "_1".
	WriteText(MapPath(), TEXT("/Game/Other/Clash\t") + PngOf(TEXT("/Game/Props/SM_B")) + TEXT("\r\nDONE\t1"));
	Exec(CommandLine(TEXT("Oxtarra.ExtProjThumbsPng")));
	const TArray<FString> Lines = MapLines();
	EXPECT_TRUE(Lines.Contains(TEXT("/Game/Props/SM_B\t") + PngOf(TEXT("/Game/Props/SM_B"), TEXT("_1")))) << TCHAR_TO_UTF8(*ReadText(MapPath()));
	EXPECT_EQ(ReadText(PngOf(TEXT("/Game/Props/SM_B"))), TEXT("picture of another package")) << "the other package keeps its picture";
}

TEST_F(FThumbRenderCommands, EngineRendererWritesItsOwnLines)
{
	// A maximum of 2 leaves the third package out: two picture lines and DONE.
	Exec(CommandLine(TEXT("Oxtarra.ExtProjEngineThumbs"), TEXT("2")));
	const TArray<FString> Lines = MapLines();
	ASSERT_EQ(Lines.Num(), 3) << TCHAR_TO_UTF8(*ReadText(MapPath())) << TCHAR_TO_UTF8(*AllText());
	EXPECT_EQ(Lines[2], TEXT("DONE\t2"));
	const TArray<FString> Done = Messages(TEXT("[enginethumb] done - rendered 2 / reused 0 / blank 0 / failed 0 / skipped 0 in "));
	ASSERT_EQ(Done.Num(), 1) << TCHAR_TO_UTF8(*AllText());
	// The other command's done line goes on with " -> " and the map path, while this one must end
	// at the seconds.
	EXPECT_TRUE(Done[0].EndsWith(TEXT(" s"))) << "no map path on this line";
	TArray<FString> Fields;
	Lines[0].ParseIntoArray(Fields, TEXT("\t"));
	TArray<uint8> Png;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Png, *Fields[1]));
	ASSERT_GT(Png.Num(), 24);
	// A PNG starts with an 8-byte signature, then the header chunk's length and type, so the width
	// is at bytes 16 to 19, highest byte first. 256 is stored as 00 00 01 00.
	const int32 Width = (Png[16] << 24) | (Png[17] << 16) | (Png[18] << 8) | Png[19];
	EXPECT_EQ(Width, 256) << "the engine renders at 256 pixels";
}

TEST_F(FThumbRenderCommands, WithoutWordsThePathsComeFromTheCommandLine)
{
	FCommandLine::Set(*FString::Printf(TEXT("-run=x -OxtarraIn=\"%s\" -OxtarraOut=\"%s\" -OxtarraThumbs=\"%s\" -ExecCmds=\"Oxtarra.ExtProjThumbsPng\""), *DumpPath(), *MapPath(), *ThumbsDir()));
	Exec(TEXT("Oxtarra.ExtProjThumbsPng"));
	EXPECT_EQ(MapLines().Last(), TEXT("DONE\t3")) << TCHAR_TO_UTF8(*AllText());

	Log->Clear();
	// The switches set above still name a readable dump, so a warning about missing.tsv proves
	// that words after the command win over them.
	Exec(TEXT("Oxtarra.ExtProjThumbsPng \"") + FPaths::Combine(RootDir, TEXT("missing.tsv")) + TEXT("\" b c"));
	EXPECT_TRUE(HasLine(TEXT("ExtProjThumbsPng: 读不到清单 ") + FPaths::Combine(RootDir, TEXT("missing.tsv")), ELogVerbosity::Warning)) << TCHAR_TO_UTF8(*AllText());
}

TEST_F(FConsoleCommandTest, PanelCaptureRunsOnceItsDeadlineHasPassed)
{
	// Frozen before the deadline is taken, so that the 75 s pass by pumping frames and not by real
	// waiting.
	FTestClock::Freeze();
	const FString Path = FPaths::Combine(RootDir, TEXT("My Panel.png"));
	const TSharedRef<double> Deadline = MakeShared<double>(FPlatformTime::Seconds() + 75.0);
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&ZellvaneCommands::CapturePanelAfterLoadDump, Path, Deadline), 1.0f);
	// 74 s is just short of the deadline, and the two frames after the check bring the time to 76
	// s.
	FTestFrames::Pump(74, 1.0);
	EXPECT_FALSE(HasLine(TEXT("panel capture scheduled (4s)"), ELogVerbosity::Display));
	FTestFrames::Pump(2, 1.0);
	EXPECT_TRUE(HasLine(TEXT("panel capture scheduled (4s)"), ELogVerbosity::Display));
	// Five frames cover the 4 s that the log line announces.
	FTestFrames::Pump(5, 1.0);
	EXPECT_TRUE(HasLine(FString::Printf(TEXT("panel rendered to %s (1600x1000)"), *Path), ELogVerbosity::Display)) << TCHAR_TO_UTF8(*AllText());

	Log->Clear();
	*Deadline = FPlatformTime::Seconds();
	// The deadline is already reached here, so a capture that stays away within three frames is
	// due to the path and not to waiting.
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&ZellvaneCommands::CapturePanelAfterLoadDump, FString(TEXT("/out/a\" b.png")), Deadline), 1.0f);
	FTestFrames::Pump(3, 1.0);
	EXPECT_FALSE(HasLine(TEXT("panel capture scheduled (4s)"), ELogVerbosity::Display)) << "a quote in the path would split it into other arguments";
	EXPECT_TRUE(Log->Contains(TEXT("no panel capture to a path holding a double quote")));
	// The checks above are non-fatal, so this line is reached even when one fails. A fatal one
	// would return early and leave the clock frozen for later tests.
	FTestClock::Unfreeze();
}
