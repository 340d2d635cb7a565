/*
 * Turns thumbnail bytes, PNG or JPEG, into PNG and reports the size. The format is detected from
 * the bytes; a PNG is passed on as it is, while a JPEG is decoded to RGBA and encoded again.
 */
#include "ImageWrapperHelper.h"

#include "IImageWrapperModule.h"

namespace UE::StandIn
{
	bool ConvertThumbnailToPNG(const TArray<uint8>& Compressed, TArray<uint8>& OutPNG, int32& OutWidth, int32& OutHeight, FString& OutError)
	{
		IImageWrapperModule& Module = GetImageWrapperModule();
		const EImageFormat Format = Module.DetectImageFormat(Compressed.GetData(), Compressed.Num());
		TSharedPtr<IImageWrapper> Source = Format == EImageFormat::PNG || Format == EImageFormat::JPEG ? Module.CreateImageWrapper(Format) : nullptr;
		if (!Source)
		{
			OutError = TEXT("the thumbnail is neither PNG nor JPEG");
			return false;
		}
		if (!Source->SetCompressed(Compressed.GetData(), Compressed.Num()))
		{
			OutError = Source->GetLastError();
			return false;
		}
		OutWidth = (int32)Source->GetWidth();
		OutHeight = (int32)Source->GetHeight();
		// SetCompressed has checked only the header, so damaged pixel data in a PNG is not noticed
		// here.
		if (Format == EImageFormat::PNG)
		{
			OutPNG = Compressed;
			return true;
		}
		TArray<uint8> RGBA;
		TSharedPtr<IImageWrapper> Png = Module.CreateImageWrapper(EImageFormat::PNG);
		if (!Source->GetRaw(ERGBFormat::RGBA, 8, RGBA) || !Png->SetRaw(RGBA.GetData(), RGBA.Num(), OutWidth, OutHeight, ERGBFormat::RGBA, 8))
		{
			// Source is empty of errors unless its own GetRaw failed, so an empty text means that
			// Png refused the pixels.
			OutError = Source->GetLastError().IsEmpty() ? Png->GetLastError() : Source->GetLastError();
			return false;
		}
		OutPNG = Png->GetCompressed();
		OutError = OutPNG.IsEmpty() ? Png->GetLastError() : FString();
		return !OutPNG.IsEmpty();
	}
}
