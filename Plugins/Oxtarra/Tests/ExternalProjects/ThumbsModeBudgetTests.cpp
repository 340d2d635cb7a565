/*
 * Runs the thumbnail mode inside the test process and checks its map file, its 60 s budget and its
 * return codes. SetUp makes one texture and three meshes, writes the dump that RunThumbsMode
 * reads, and then freezes the clock, so time moves only when a test moves it. The budget test does
 * that from its log capture, in the middle of a run.
 */
#include "ExternalProjectFixture.h"

#include "ZellvaneLog.h"
#include "ZellvaneThumbnails.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Testing/LogCapture.h"
#include "Testing/TestClock.h"

namespace
{
	// Stands in for slow renders: the frozen clock jumps past the budget once the named package is done.
	class FClockJumpOnThumbnail : public FLogCapture
	{
	public:
		explicit FClockJumpOnThumbnail(const FString& InPackageName) : PackageName(InPackageName) {}

		void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			FLogCapture::Serialize(V, Verbosity, Category);
			const FString Message(V);
			// The message is the hook into the running render loop, and 61 s is just past the 60 s
			// budget. The colon ends the name, so a longer package name with the same beginning
			// does not match.
			if (Message.StartsWith(TEXT("thumbnail of ") + PackageName + TEXT(":"), ESearchCase::CaseSensitive))
			{
				FTestClock::Advance(61.0);
			}
		}

	private:
		FString PackageName;
	};

	class FThumbsBudget : public FExternalProjectFixture
	{
	protected:
		void SetUp() override
		{
			FExternalProjectFixture::SetUp();
			// Lets the detailed messages of a run through, since FClockJumpOnThumbnail acts on one
			// of them.
			UE_SET_LOG_VERBOSITY(LogOxtarraExternalProject, Verbose);
			namespace Factory = UE::StandIn::Testing;
			ASSERT_TRUE(Factory::MakeTexturePackage(TEXT("/Game/T/T_Grid"), 16, 16, RampPixels(16, 16)));
			for (const TCHAR* Name : {TEXT("/Game/Props/SM_A"), TEXT("/Game/Props/SM_B"), TEXT("/Game/Props/SM_C")})
			{
				ASSERT_TRUE(Factory::MakeStaticMeshPackage(Name));
			}
			ASSERT_EQ(OxtarraExternalProject::RunListMode(DumpPath()), 0);
			FTestClock::Freeze();
		}

		void TearDown() override
		{
			// The clock and the log level outlive a single test, so both are put back here.
			FTestClock::Unfreeze();
			LogOxtarraExternalProject.ResetToDefault();
			FExternalProjectFixture::TearDown();
		}

		FString DumpPath() const { return FPaths::Combine(RootDir, TEXT("cache dir"), TEXT("TestProject-dump.tsv")); }
		FString MapPath() const { return FPaths::Combine(RootDir, TEXT("cache dir"), TEXT("map.tsv")); }
		FString ThumbsDir() const { return FPaths::Combine(RootDir, TEXT("cache dir"), TEXT("pngs")); }
		static FString CrcName(const FString& PackageName, const TCHAR* Suffix = TEXT(""))
		{
			return FString::Printf(TEXT("%08x%s.png"), OxtarraExternalProject::TextCrc(PackageName), Suffix);
		}
	};
}

// Once 60 s have passed in the second pass, assets without a mapped picture are skipped; a mapped one whose
// file was deleted is rendered again, under the suffix 1 because its old name is still counted as in use.
TEST_F(FThumbsBudget, NonTexturesPastTheBudgetAreSkippedUnlessMapped)
{
	const FString OldPng = FPaths::Combine(ThumbsDir(), CrcName(TEXT("/Game/Props/SM_C")));
	// The old map names a PNG that the test never creates, which makes SM_C mapped but without its
	// file.
	WriteText(MapPath(), TEXT("/Game/Props/SM_C\t") + OldPng + TEXT("\r\nDONE\t1"));
	FClockJumpOnThumbnail Log(TEXT("/Game/Props/SM_A"));

	ASSERT_EQ(OxtarraExternalProject::RunThumbsMode(DumpPath(), MapPath(), ThumbsDir()), 0);

	TArray<FString> Lines;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *MapPath()));
	// T_Grid is rendered, then SM_A, which moves the clock by 61 s; SM_B has no mapping and is
	// skipped, and SM_C is rendered again. That makes three picture lines and one DONE, with the
	// old DONE line gone.
	ASSERT_EQ(Lines.Num(), 4) << TCHAR_TO_UTF8(*ReadText(MapPath()));
	EXPECT_TRUE(Lines[0].StartsWith(TEXT("/Game/T/T_Grid\t"), ESearchCase::CaseSensitive)) << "textures first";
	EXPECT_TRUE(Lines[1].StartsWith(TEXT("/Game/Props/SM_A\t"), ESearchCase::CaseSensitive));
	EXPECT_EQ(Lines[2], TEXT("/Game/Props/SM_C\t") + FPaths::Combine(ThumbsDir(), CrcName(TEXT("/Game/Props/SM_C"), TEXT("_1"))));
	EXPECT_EQ(Lines[3], FString(TEXT("DONE\t3")));
	EXPECT_TRUE(Log.Contains(TEXT("thumbnails: 3 rendered, 0 reused, 0 blank (type icon), 0 without a thumbnail, 1 skipped (time budget)")));
	EXPECT_TRUE(ZellvaneThumbnails::IsThumbnailHeadlessMode());
}

TEST_F(FThumbsBudget, WithinTheBudgetEveryAssetIsRendered)
{
	// A plain capture leaves the frozen clock alone, so no asset falls past the budget: one
	// texture and three meshes make 4.
	FLogCapture Log;
	ASSERT_EQ(OxtarraExternalProject::RunThumbsMode(DumpPath(), MapPath(), ThumbsDir()), 0);
	EXPECT_TRUE(Log.Contains(TEXT("thumbnails: 4 rendered, 0 reused, 0 blank (type icon), 0 without a thumbnail, 0 skipped (time budget)")));
}

TEST_F(FThumbsBudget, MissingPathsAndUnreadableInputsFail)
{
	FLogCapture Log;
	EXPECT_EQ(OxtarraExternalProject::RunThumbsMode(TEXT(""), MapPath(), ThumbsDir()), 1);
	EXPECT_TRUE(Log.Contains(TEXT("thumbnail mode needs -OxtarraIn=, -OxtarraOut= and -OxtarraThumbs=")));
	EXPECT_EQ(OxtarraExternalProject::RunThumbsMode(FPaths::Combine(RootDir, TEXT("none.tsv")), MapPath(), ThumbsDir()), 1);
	EXPECT_TRUE(Log.Contains(TEXT("could not read the listing: ")));
	// A folder where the map should be cannot be opened as a file.
	IFileManager::Get().MakeDirectory(*MapPath(), true);
	// The dump is readable this time, so the failure comes from the map path.
	EXPECT_EQ(OxtarraExternalProject::RunThumbsMode(DumpPath(), MapPath(), ThumbsDir()), 1);
	EXPECT_TRUE(Log.Contains(TEXT("could not write the thumbnail map: ")));
}
