/*
 * Checks the commands that load packages and save them again, through their log lines,
 * notifications and the files themselves. The fixture writes three mesh packages under /Game/Old
 * and has the asset registry scan them, so a folder command finds exactly three. Cancelling is
 * tried both through a hook that answers the slow task's question and through a click delivered by
 * the message pump. The tests replace process-wide state, the warn device, the pump and the hook,
 * and each is put back.
 */
#include "ConsoleTestSupport.h"

#include "ZellvaneCommands.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Misc/FeedbackContext.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/SlowTaskHooks.h"
#include "Testing/StandInTestAssetFactory.h"

class FResaveCommandTest : public FConsoleCommandTest
{
protected:
	void SetUp() override
	{
		FConsoleCommandTest::SetUp();
		for (const TCHAR* Name : {TEXT("SM_A"), TEXT("SM_B"), TEXT("SM_C")})
		{
			ASSERT_TRUE(UE::StandIn::Testing::MakeStaticMeshPackage(FString(TEXT("/Game/Old/")) + Name));
		}
		// The packages were written a moment ago, so the registry is made to scan now, before a
		// command asks it what lies in the folder.
		FAssetRegistryModule::GetRegistry().ScanPathsSynchronous({TEXT("/Game/")}, true);
	}

	void TearDown() override
	{
		// The cancel hook outlives the test object, and a leftover one would cancel a resave in a
		// later test.
		FSlowTaskTestHooks::Reset();
		FConsoleCommandTest::TearDown();
	}

	FString PackageFile(const TCHAR* Name) const
	{
		return FPaths::Combine(ProjectDir, TEXT("Content/Old"), Name) + TEXT(".uasset");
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

	// As a member it exists before SetUp and until after TearDown, so notifications raised by a
	// command can still be read when the test checks them.
	FSlateTestDriver Driver;
};

TEST_F(FResaveCommandTest, UsageAndNothingFound)
{
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{TEXT("Oxtarra.ResaveAsset"), TEXT("Oxtarra.ResaveAsset: usage: Oxtarra.ResaveAsset /Game/Path/AssetName")},
		{TEXT("Oxtarra.ResaveFolder"), TEXT("Oxtarra.ResaveFolder: usage: Oxtarra.ResaveFolder /Game/Some/Folder  (e.g. /Game/KiteDemo)")},
		{TEXT("Oxtarra.ResaveAsset /Game/Old/SM_None"), TEXT("Oxtarra.ResaveAsset: no asset found for /Game/Old/SM_None")},
		{TEXT("Oxtarra.ResaveFolder /Game/Empty"), TEXT("Oxtarra.ResaveFolder: no assets found under /Game/Empty")},
	};
	for (const TPair<const TCHAR*, const TCHAR*>& Case : Cases)
	{
		// A new capture per case, because Messages() is compared as a whole and would still hold
		// the earlier cases' lines.
		Log = MakeUnique<FLogCapture>();
		Exec(Case.Key);
		EXPECT_EQ(Messages(), TArray<FString>{Case.Value}) << TCHAR_TO_UTF8(Case.Key);
	}
	EXPECT_TRUE(NotificationTexts().IsEmpty());
}

TEST_F(FResaveCommandTest, AFolderIsResavedOncePerPackageAndTheWarnDeviceComesBack)
{
	FFeedbackContext* const Before = GWarn;
	const FDateTime Old = FDateTime(2020, 1, 1);
	// The file was written during SetUp, so a second write could carry nearly the same time.
	// Dating it back to 2020 makes a rewrite show.
	IFileManager::Get().SetTimeStamp(*PackageFile(TEXT("SM_B")), Old);
	Exec(TEXT("Oxtarra.ResaveFolder /Game/Old"));
	EXPECT_EQ(GWarn, Before);
	EXPECT_EQ(Messages(), (TArray<FString>{
		TEXT("Oxtarra.ResaveFolder: 3 asset(s) under /Game/Old"),
		TEXT("Zellvane: resaving 3 package(s) (/Game/Old) - this rebuilds old-format mesh data, the first run can take a while ..."),
		TEXT("Zellvane: resave finished - 3 package(s)")}));
	EXPECT_GT(IFileManager::Get().GetTimeStamp(*PackageFile(TEXT("SM_B"))), Old) << "written again";
	EXPECT_TRUE(NotificationTexts().Contains(TEXT("已重存 3 个包 —— 旧格式网格数据已缓存")));

	Log = MakeUnique<FLogCapture>();
	Exec(TEXT("Oxtarra.ResaveAsset /Game/Old/SM_A"));
	EXPECT_TRUE(HasLine(TEXT("Zellvane: resave finished - 1 package(s)"), ELogVerbosity::Log));
}

TEST_F(FResaveCommandTest, ACancelStopsLoadingButSavesWhatWasLoaded)
{
	// With 0 the first question already answers cancel, so no package is loaded and there is
	// nothing to save.
	FSlowTaskTestHooks::CancelAfterQuestions(0);
	Exec(TEXT("Oxtarra.ResaveFolder /Game/Old"));
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.ResaveFolder: cancelled"), ELogVerbosity::Warning));
	EXPECT_TRUE(HasLine(TEXT("Zellvane: nothing to resave"), ELogVerbosity::Warning)) << "cancelled before the first asset";

	// Two questions pass and the third cancels: two of the three packages are loaded, and those
	// two are saved.
	FSlowTaskTestHooks::CancelAfterQuestions(2);
	// Without a new capture the "cancelled" line of the first run would satisfy the check below.
	Log = MakeUnique<FLogCapture>();
	Exec(TEXT("Oxtarra.ResaveFolder /Game/Old"));
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.ResaveFolder: cancelled"), ELogVerbosity::Warning)) << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(HasLine(TEXT("Zellvane: resave finished - 2 package(s)"), ELogVerbosity::Log)) << TCHAR_TO_UTF8(*AllText());
}

namespace
{
	// A feedback device whose cancel answer is what the window's Cancel button reported.
	class FCancelButtonFeedback : public FFeedbackContext
	{
	public:
		bool ReceivedUserCancel() override { return bCancelClicked; }
		bool bCancelClicked = false;
	};
}

TEST_F(FResaveCommandTest, TheWindowsMessagesArePumpedWhilePackagesLoad)
{
	// The platform delivers the click on Cancel as a message: only a pump hands it on while the folder loads.
	FCancelButtonFeedback Feedback;
	FFeedbackContext* const Previous = GWarn;
	// GWarn now points at a local object, so it has to be put back before the test returns.
	GWarn = &Feedback;
	int32 Pumps = 0;
	FSlateApplication::Get().SetMessagePump([&Pumps, &Feedback]
	{
		if (++Pumps == 2)
		{
			Feedback.bCancelClicked = true;
		}
	});
	Exec(TEXT("Oxtarra.ResaveFolder /Game/Old"));
	// The pump holds references to Pumps and Feedback and must be gone before they are.
	FSlateApplication::Get().SetMessagePump(nullptr);
	GWarn = Previous;
	EXPECT_EQ(Pumps, 2) << "one pump per asset, until the cancel";
	EXPECT_TRUE(HasLine(TEXT("Oxtarra.ResaveFolder: cancelled"), ELogVerbosity::Warning)) << TCHAR_TO_UTF8(*AllText());
	// The click comes with the second pump and takes effect before the third package, so two are
	// saved.
	EXPECT_TRUE(HasLine(TEXT("Zellvane: resave finished - 2 package(s)"), ELogVerbosity::Log)) << TCHAR_TO_UTF8(*AllText());
}

TEST_F(FResaveCommandTest, AFailedSaveClaimsNoSuccess)
{
	// Loaded first, then a folder takes the file's place: the save cannot write it.
	ASSERT_NE(LoadPackage(nullptr, TEXT("/Game/Old/SM_C"), LOAD_None), nullptr);
	// The file has to go first, since a folder cannot be made under a name that a file holds.
	ASSERT_TRUE(IFileManager::Get().Delete(*PackageFile(TEXT("SM_C"))));
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*PackageFile(TEXT("SM_C")), true));
	Exec(TEXT("Oxtarra.ResaveAsset /Game/Old/SM_C"));
	EXPECT_FALSE(Log->Contains(TEXT("Zellvane: resave finished"))) << TCHAR_TO_UTF8(*AllText());
	EXPECT_TRUE(HasLine(TEXT("Zellvane: resave did not succeed (failure) - 1 package(s)"), ELogVerbosity::Warning)) << TCHAR_TO_UTF8(*AllText());
	// Looks for the opening words of the success notification, whatever the package count after
	// them.
	EXPECT_FALSE(NotificationTexts().ContainsByPredicate([](const FString& Text) { return Text.StartsWith(TEXT("已重存")); }));
}
