#pragma once

#include "ConsoleTestSupport.h"

#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"
#include "Testing/SlateTestDriver.h"
#include "Testing/TestClock.h"

// A picture file as a person's viewer reads it: PNG bytes decoded to BGRA rows, top first.
struct FDecodedPng
{
	int32 Width = 0;
	int32 Height = 0;
	TArray<uint8> Bgra;

	FColor At(int32 X, int32 Y) const
	{
		const int32 I = (Y * Width + X) * 4;
		return FColor(Bgra[I + 2], Bgra[I + 1], Bgra[I], Bgra[I + 3]);
	}
};

inline bool DecodePng(const FString& Path, FDecodedPng& Out)
{
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, *Path))
	{
		return false;
	}
	IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper"));
	TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::PNG);
	if (!Wrapper || !Wrapper->SetCompressed(Bytes.GetData(), Bytes.Num()) || !Wrapper->GetRaw(ERGBFormat::BGRA, 8, Out.Bgra))
	{
		return false;
	}
	Out.Width = (int32)Wrapper->GetWidth();
	Out.Height = (int32)Wrapper->GetHeight();
	return Out.Bgra.Num() == Out.Width * Out.Height * 4;
}

// Console commands that build widgets off screen and render them after a delay: a Slate application, and a
// frozen clock so that the delay passes with the frames the test pumps.
class FOffscreenWidgetTest : public FConsoleCommandTest
{
protected:
	void SetUp() override
	{
		FConsoleCommandTest::SetUp();
		Driver = MakeUnique<FSlateTestDriver>();
		FTestClock::Freeze();
	}

	void TearDown() override
	{
		FTestClock::Unfreeze();
		Driver.Reset();
		FConsoleCommandTest::TearDown();
	}

	// Where a relative output path of a command lands.
	FString InProject(const FString& Relative) const
	{
		return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectDir(), Relative));
	}

	TUniquePtr<FSlateTestDriver> Driver;
};
