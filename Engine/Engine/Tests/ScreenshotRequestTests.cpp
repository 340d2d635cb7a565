/*
 * Checks that a requested screenshot is written as a PNG by the next frame. The request is state
 * shared by the whole process: RequestScreenshot fills in the name and options, running a frame
 * consumes it, and Reset drops one left over. Each test writes into a temporary folder of its own.
 */
#include "UnrealClient.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Testing/SlateTestDriver.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

namespace
{
	class ScreenshotRequestTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Gives only a unique name; the folder itself is made by the next line.
			Dir = FPaths::CreateTempFilename(FPlatformProcess::UserTempDir(), TEXT("shot_"), TEXT(""));
			IFileManager::Get().MakeDirectory(*Dir, true);
		}

		void TearDown() override
		{
			// A test may leave a request pending, which the next frame run in this process would
			// otherwise act on.
			FScreenshotRequest::Reset();
			IFileManager::Get().DeleteDirectory(*Dir, false, true);
		}

		// Width and height of the PNG, or (0, 0) when it does not decode.
		static FIntPoint DecodedSize(const FString& Path)
		{
			TArray<uint8> Bytes;
			if (!FFileHelper::LoadFileToArray(Bytes, *Path))
			{
				return FIntPoint(0, 0);
			}
			IImageWrapperModule& Wrappers = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
			TSharedPtr<IImageWrapper> Png = Wrappers.CreateImageWrapper(EImageFormat::PNG);
			TArray<uint8> Raw;
			// Decoding the pixels as well catches a file whose header alone is valid.
			if (!Png->SetCompressed(Bytes.GetData(), Bytes.Num()) || !Png->GetRaw(ERGBFormat::BGRA, 8, Raw))
			{
				return FIntPoint(0, 0);
			}
			return FIntPoint((int32)Png->GetWidth(), (int32)Png->GetHeight());
		}

		FString Dir;
	};
}

TEST_F(ScreenshotRequestTest, TheNextFrameWritesTheEditorWindowWithOrWithoutUI)
{
	FSlateTestDriver Driver;
	Driver.OpenWindow(SNew(SBorder)[SNew(STextBlock).Text(FText::FromString(TEXT("frame")))], FVector2D(320.0, 200.0));
	for (const bool bShowUI : {true, false})
	{
		const FString Path = FPaths::Combine(Dir, bShowUI ? TEXT("with ui.png") : TEXT("without.png"));
		FScreenshotRequest::RequestScreenshot(Path, bShowUI, false);
		EXPECT_TRUE(FScreenshotRequest::IsScreenshotRequested());
		EXPECT_FALSE(IFileManager::Get().FileExists(*Path)) << "nothing is written before the frame";
		UE::StandIn::RunFrame(1.0f / 60.0f);
		EXPECT_FALSE(FScreenshotRequest::IsScreenshotRequested());
		const FIntPoint Size = DecodedSize(Path);
		EXPECT_GE(Size.X, 320) << "the window with its title bar";
		EXPECT_GE(Size.Y, 200);
	}
}

TEST_F(ScreenshotRequestTest, NamesTakeAnExtensionAndSuffixesTakeTheFirstFreeNumber)
{
	FScreenshotRequest::RequestScreenshot(FPaths::Combine(Dir, TEXT("plain")), true, false);
	EXPECT_EQ(FScreenshotRequest::GetFilename(), FPaths::Combine(Dir, TEXT("plain.png")));
	// Occupies number 00000, so the request for shot.png must move on to shot00001.png. The
	// content does not matter, only that the file exists.
	FFileHelper::SaveStringToFile(TEXT("x"), *FPaths::Combine(Dir, TEXT("shot00000.png")));
	FScreenshotRequest::RequestScreenshot(FPaths::Combine(Dir, TEXT("shot.png")), false, true);
	EXPECT_EQ(FScreenshotRequest::GetFilename(), FPaths::Combine(Dir, TEXT("shot00001.png")));
	EXPECT_FALSE(FScreenshotRequest::ShouldShowUI());
	// A new request replaces the pending one; without a name it gets a default one in the
	// screenshot folder.
	FScreenshotRequest::RequestScreenshot(true);
	EXPECT_TRUE(FScreenshotRequest::GetFilename().StartsWith(FPaths::ScreenShotDir() + TEXT("ScreenShot")));
}

TEST_F(ScreenshotRequestTest, WithoutAWindowNothingIsWrittenAndTheRequestEnds)
{
	// The driver is there but opens no window, so the frame has nothing to capture. The request
	// must still end, or it would stay pending into later frames.
	FSlateTestDriver Driver;
	const FString Path = FPaths::Combine(Dir, TEXT("none.png"));
	FScreenshotRequest::RequestScreenshot(Path, true, false);
	UE::StandIn::RunFrame(1.0f / 60.0f);
	EXPECT_FALSE(IFileManager::Get().FileExists(*Path));
	EXPECT_FALSE(FScreenshotRequest::IsScreenshotRequested());
}
