/*
 * Takes screenshots in two steps. RequestScreenshot settles the file name and sets the static
 * request state, then a frame hook picks the request up, clears it and writes a PNG. The pixels
 * come from the host window when one is open, else from painting the first visible window's area.
 * There is one request slot, so a second request before the hook runs replaces the first.
 */
#include "UnrealClient.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Logging/LogMacros.h"
#include "Misc/FileHelper.h"
#include "Misc/FrameLoop.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "StandIn/SlatePainting.h"
#include "StandIn/SlateWindowedHost.h"
#include "Widgets/SWindow.h"

bool FScreenshotRequest::bIsScreenshotRequested = false;
bool FScreenshotRequest::bShowUI = true;
FString FScreenshotRequest::Filename;

namespace
{
	int32 GScreenshotHook = -1;

	bool WriteWindowPixels(const FString& Path, FString& OutError)
	{
		TArray<FColor> Pixels;
		int32 Width = 0, Height = 0;
		if (!UE::StandIn::Slate::ReadHostWindowPixels(Pixels, Width, Height))
		{
			OutError = TEXT("the host window's pixels could not be read");
			return false;
		}
		IImageWrapperModule& Wrappers = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		TSharedPtr<IImageWrapper> Png = Wrappers.CreateImageWrapper(EImageFormat::PNG);
		// FColor lies in memory as B, G, R, A, hence four bytes per pixel and the BGRA format.
		if (!Png.IsValid() || !Png->SetRaw(Pixels.GetData(), Pixels.Num() * 4, Width, Height, ERGBFormat::BGRA, 8))
		{
			OutError = TEXT("the picture could not be encoded");
			return false;
		}
		if (!FFileHelper::SaveArrayToFile(Png->GetCompressed(), *Path))
		{
			OutError = FString::Printf(TEXT("could not write %s"), *Path);
			return false;
		}
		return true;
	}

	// Headless, the main window (the first visible one) is painted with whatever menus and tool tips lie over it.
	bool WritePaintedFrame(const FString& Path, FString& OutError)
	{
		if (!FSlateApplication::IsInitialized())
		{
			OutError = TEXT("no Slate application, so there is no editor frame to capture");
			return false;
		}
		for (const TSharedRef<SWindow>& Window : FSlateApplication::Get().GetTopLevelWindows())
		{
			// A window smaller than one pixel on either side has nothing to paint and is passed
			// over.
			if (Window->IsVisible() && Window->GetSizeInScreen().X >= 1.0 && Window->GetSizeInScreen().Y >= 1.0)
			{
				return UE::StandIn::Slate::PaintDesktopToPng(Window->GetRectInScreen(), Path, OutError);
			}
		}
		OutError = TEXT("no editor window is shown");
		return false;
	}

	void TakeRequestedScreenshot(float DeltaSeconds)
	{
		(void)DeltaSeconds;
		if (!FScreenshotRequest::IsScreenshotRequested())
		{
			return;
		}
		// Name and flag must be copied before Reset, which empties the name and sets the flag back
		// to true. Resetting before the write also means that a failed write is logged once and
		// not tried again each frame.
		const FString Path = FScreenshotRequest::GetFilename();
		const bool bWithUI = FScreenshotRequest::ShouldShowUI();
		FScreenshotRequest::Reset();
		if (!bWithUI)
		{
			UE_LOG(LogTemp, Log, TEXT("Screenshot without UI: the stand-in draws its scenes inside the editor's UI, so the whole frame is written"));
		}
		IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
		FString Error;
		const bool bWritten = UE::StandIn::Slate::IsHostWindowOpen() ? WriteWindowPixels(Path, Error) : WritePaintedFrame(Path, Error);
		if (bWritten)
		{
			UE_LOG(LogTemp, Log, TEXT("Screenshot saved to %s"), *Path);
		}
		else
		{
			UE_LOG(LogTemp, Warning, TEXT("Screenshot not saved to %s: %s"), *Path, *Error);
		}
	}

	FString NextFreeSuffixedName(const FString& Base)
	{
		// Tries Base00000.png, Base00001.png and so on, and takes the first name not on disk. When
		// all 100000 are taken, the last one is returned although it exists. The name is chosen at
		// request time and nothing reserves it.
		for (int32 Index = 0; Index < 100000; ++Index)
		{
			const FString Candidate = FString::Printf(TEXT("%s%05d.png"), *Base, Index);
			if (!IFileManager::Get().FileExists(*Candidate))
			{
				return Candidate;
			}
		}
		return Base + TEXT("99999.png");
	}
}

void FScreenshotRequest::RequestScreenshot(bool bInShowUI)
{
	RequestScreenshot(FString(), bInShowUI, true);
}

void FScreenshotRequest::RequestScreenshot(const FString& InFilename, bool bInShowUI, bool bAddFilenameSuffix, bool bHDRScreenshot)
{
	if (bHDRScreenshot)
	{
		UE_LOG(LogTemp, Warning, TEXT("HDR screenshots are not written here; an 8-bit PNG is written instead"));
	}
	FString Base = InFilename.IsEmpty() ? FPaths::Combine(FPaths::ScreenShotDir(), TEXT("ScreenShot")) : InFilename;
	// Removing the extension first puts the number before it: "shot.png" becomes "shot00000.png",
	// not "shot.png00000.png".
	if (FPaths::GetExtension(Base).Equals(TEXT("png"), ESearchCase::IgnoreCase))
	{
		Base = FPaths::ChangeExtension(Base, FString());
	}
	if (bAddFilenameSuffix)
	{
		Filename = NextFreeSuffixedName(Base);
	}
	else
	{
		// Without a suffix, "shot" becomes "shot.png" and "shot.png" stays as given, so an
		// existing file of that name is written over.
		Filename = FPaths::GetExtension(InFilename).IsEmpty() ? Base + TEXT(".png") : InFilename;
	}
	bShowUI = bInShowUI;
	bIsScreenshotRequested = true;
	// The hook is added on the first request and stays registered; on frames without a request it
	// returns at once.
	if (GScreenshotHook < 0)
	{
		GScreenshotHook = UE::StandIn::AddFrameHook(&TakeRequestedScreenshot);
	}
}

void FScreenshotRequest::Reset()
{
	bIsScreenshotRequested = false;
	Filename.Empty();
	bShowUI = true;
}
