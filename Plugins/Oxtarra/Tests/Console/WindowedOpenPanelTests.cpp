/*
 * Runs the open-panel and screenshot commands in a host window on a virtual display and checks
 * what the window then shows. Commands go through GEngine->Exec, and host frames have to run
 * before their effect can be checked, so each test pumps frames in between. Without a display the
 * tests are skipped, not failed.
 */
#include "EditorIntegration/WindowedEditorFixture.h"
#include "Maintenance/MaintenanceTestLibrary.h"
#include "SZellvaneBrowser.h"

#include "Engine/Engine.h"
#include "HAL/PlatformProcess.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

using namespace UE::StandIn::Slate::Testing;

namespace
{
	// The host's editor frame on a virtual display with the module loaded by name, as the host loads it.
	class FWindowedConsoleTest : public FMaintenanceTest
	{
	protected:
		void SetUp() override
		{
			FMaintenanceTest::SetUp();
			FString Reason;
			if (!Session.StartDisplay(Reason))
			{
				// The skip leaves SetUp here, before the engine and the frame exist, yet TearDown
				// still runs, so stopping the session has to work at this stage too.
				GTEST_SKIP() << "No X server for the windowed mode: " << TCHAR_TO_UTF8(*Reason);
			}
			Session.Options.bModuleByName = true;
			Session.Options.SettleFrames = 0;
			GEngine = NewObject<UEngine>(GetTransientPackage());
			FString Error;
			ASSERT_TRUE(Session.OpenFrame(FPaths::Combine(ProjectDir, TEXT("TestProject.uproject")), Error)) << TCHAR_TO_UTF8(*Error);
		}

		void TearDown() override
		{
			Session.Stop();
			GEngine = nullptr;
			FMaintenanceTest::TearDown();
		}

		FWindowedEditorSession Session;
	};
}

TEST_F(FWindowedConsoleTest, OpenPanelWithAFragmentShowsThePanelWithTheFirstMatchSelected)
{
	AddEntry(TEXT("Tree"), 1);
	AddEntry(TEXT("Mossy Rock"), 2);
	AddEntry(TEXT("Rock Wall"), 3);
	ASSERT_TRUE(GEngine->Exec(nullptr, TEXT("Oxtarra.OpenPanel rock")));
	// The panel may exist before its selection has run, so both are awaited.
	const auto Selected = []
	{
		const TSharedPtr<SZellvaneBrowser> Panel = ZellvaneActiveBrowser.Pin();
		return Panel.IsValid() && Panel->FocusedEntry.IsValid();
	};
	ASSERT_TRUE(RunHostFramesUntil(Selected)) << "the panel opened and the selection ran";
	const TSharedPtr<SZellvaneBrowser> Panel = ZellvaneActiveBrowser.Pin();
	EXPECT_TRUE(Panel->FocusedEntry->DisplayName.Contains(TEXT("rock"))) << TCHAR_TO_UTF8(*Panel->FocusedEntry->DisplayName);
	// The expected entry is looked up in the panel's own order, so either "Mossy Rock" or "Rock
	// Wall" can be right. Contains ignores case by default.
	EXPECT_EQ(Panel->FocusedEntry->DisplayName, Panel->FilteredEntries.FindByPredicate([](const FZellvaneEntryPtr& Entry)
	{
		return Entry->DisplayName.Contains(TEXT("rock"));
	})->Get()->DisplayName) << "the first shown entry whose name holds the fragment";
	// The predicate is never true, so this runs frames for the full 0.5 s before the picture is
	// taken.
	RunHostFramesUntil([] { return false; }, 0.5);
	EXPECT_TRUE(KeepHostScreenshot(TEXT("ConsoleOpenPanelRock.png")));
}

TEST_F(FWindowedConsoleTest, ScreenshotWritesWhatTheWindowShows)
{
	RunHostFrames(3);
	const FString Path = ReviewPngPath(TEXT("ConsoleScreenshot.png"));
	// A file left by an earlier run would otherwise pass for the new screenshot.
	IFileManager::Get().Delete(*Path);
	ASSERT_TRUE(GEngine->Exec(nullptr, *FString::Printf(TEXT("Oxtarra.Screenshot \"%s\""), *Path)));
	RunHostFrames(2);
	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Path));
	IImageWrapperModule& Wrappers = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
	const TSharedPtr<IImageWrapper> Png = Wrappers.CreateImageWrapper(EImageFormat::PNG);
	TArray<uint8> Raw;
	ASSERT_TRUE(Png->SetCompressed(Bytes.GetData(), Bytes.Num()) && Png->GetRaw(ERGBFormat::BGRA, 8, Raw));
	TArray<FColor> Shown;
	int32 Width = 0, Height = 0;
	ASSERT_TRUE(ReadHostWindowPixels(Shown, Width, Height));
	ASSERT_EQ((int32)Png->GetWidth(), Width);
	ASSERT_EQ((int32)Png->GetHeight(), Height);
	int32 Same = 0;
	// The sizes were asserted equal, so one index names the same pixel in both; alpha is not
	// compared.
	for (int32 Index = 0; Index < Shown.Num(); ++Index)
	{
		const uint8* P = &Raw[Index * 4];
		Same += P[0] == Shown[Index].B && P[1] == Shown[Index].G && P[2] == Shown[Index].R ? 1 : 0;
	}
	EXPECT_GT(Same, Shown.Num() * 99 / 100) << "the file holds the window's picture";
}
