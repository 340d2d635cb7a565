/*
 * Converts between colour arrays, compressed picture bytes and textures. Compression lays the
 * colours out as BGRA bytes and passes them to an image wrapper for the chosen format; import runs
 * the other way, detecting the format and decoding to BGRA for a new transient texture. Resizing
 * works on colour arrays alone. Output arrays are emptied first, so a failed call leaves them
 * empty and not holding old data.
 */
#include "ImageUtils.h"

#include "Engine/Texture2D.h"
#include "IImageWrapperModule.h"
#include "StandInAssetHelpers.h"

namespace
{
	// Writes the channels one by one in B, G, R, A order, which must match the ERGBFormat::BGRA
	// passed to SetRaw; another order would swap red and blue.
	TArray<uint8> ColorsAsBytes(const TArray<FColor>& Pixels)
	{
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(Pixels.Num() * 4);
		for (int32 Index = 0; Index < Pixels.Num(); ++Index)
		{
			Bytes[Index * 4 + 0] = Pixels[Index].B;
			Bytes[Index * 4 + 1] = Pixels[Index].G;
			Bytes[Index * 4 + 2] = Pixels[Index].R;
			Bytes[Index * 4 + 3] = Pixels[Index].A;
		}
		return Bytes;
	}
}

void FImageUtils::ThumbnailCompressImageArray(int32 ImageWidth, int32 ImageHeight, const TArray<FColor>& SrcData, TArray<uint8>& DstData)
{
	PNGCompressImageArray(ImageWidth, ImageHeight, SrcData, DstData);
}

void FImageUtils::PNGCompressImageArray(int32 ImageWidth, int32 ImageHeight, const TArray<FColor>& SrcData, TArray<uint8>& DstData)
{
	DstData.Reset();
	// The pixel count must match exactly: a 4x2 picture needs 8 colours. A mismatch is logged and
	// DstData stays empty, which is how callers see the failure.
	if (ImageWidth <= 0 || ImageHeight <= 0 || SrcData.Num() != ImageWidth * ImageHeight)
	{
		UE_LOG(LogStandInAssets, Warning, TEXT("FImageUtils: %d pixels are not a %dx%d picture"), SrcData.Num(), ImageWidth, ImageHeight);
		return;
	}
	TSharedPtr<IImageWrapper> Wrapper = UE::StandIn::GetImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
	const TArray<uint8> Bytes = ColorsAsBytes(SrcData);
	if (Wrapper && Wrapper->SetRaw(Bytes.GetData(), Bytes.Num(), ImageWidth, ImageHeight, ERGBFormat::BGRA, 8))
	{
		DstData = Wrapper->GetCompressed();
	}
}

// Returns true only when compressed bytes were produced. The pixel count is tested before SetRaw,
// so a mismatch gives false without encoding anything.
bool FImageUtils::CompressImage(TArray<uint8>& OutData, const TCHAR* Extension, int32 Width, int32 Height, const TArray<FColor>& Pixels)
{
	// Dots are removed, so ".jpg" and "jpg" mean the same, and null means png. An extension other
	// than jpg or jpeg also gives PNG.
	const FString Ext = FString(Extension ? Extension : TEXT("png")).Replace(TEXT("."), TEXT(""));
	const EImageFormat Format = Ext.Equals(TEXT("jpg")) || Ext.Equals(TEXT("jpeg")) ? EImageFormat::JPEG : EImageFormat::PNG;
	TSharedPtr<IImageWrapper> Wrapper = UE::StandIn::GetImageWrapperModule().CreateImageWrapper(Format);
	const TArray<uint8> Bytes = ColorsAsBytes(Pixels);
	OutData.Reset();
	if (Wrapper && Pixels.Num() == Width * Height && Wrapper->SetRaw(Bytes.GetData(), Bytes.Num(), Width, Height, ERGBFormat::BGRA, 8))
	{
		OutData = Wrapper->GetCompressed();
	}
	return OutData.Num() > 0;
}

// Box filter: each target pixel is the plain average of the source block it covers. Impossible
// sizes or a wrong pixel count leave DstData empty.
void FImageUtils::ImageResize(int32 SrcWidth, int32 SrcHeight, const TArray<FColor>& SrcData, int32 DstWidth, int32 DstHeight, TArray<FColor>& DstData,
	bool bLinearSpace)
{
	DstData.Reset();
	if (SrcWidth <= 0 || SrcHeight <= 0 || DstWidth <= 0 || DstHeight <= 0 || SrcData.Num() != SrcWidth * SrcHeight)
	{
		return;
	}
	DstData.SetNum(DstWidth * DstHeight);
	for (int32 Y = 0; Y < DstHeight; ++Y)
	{
		const int32 Y0 = Y * SrcHeight / DstHeight;
		// Row blocks meet without gaps: shrinking 5 rows to 2 gives rows 0-1 and 2-4. The Max
		// keeps at least one row when enlarging: from 2 rows to 4, target row 0 would otherwise
		// span 0 to 0, and the division by Count below would be by zero.
		const int32 Y1 = FMath::Max(Y0 + 1, (Y + 1) * SrcHeight / DstHeight);
		for (int32 X = 0; X < DstWidth; ++X)
		{
			const int32 X0 = X * SrcWidth / DstWidth;
			const int32 X1 = FMath::Max(X0 + 1, (X + 1) * SrcWidth / DstWidth);
			uint32 Sum[4] = {0, 0, 0, 0};
			for (int32 SY = Y0; SY < Y1; ++SY)
			{
				for (int32 SX = X0; SX < X1; ++SX)
				{
					const FColor& C = SrcData[SY * SrcWidth + SX];
					Sum[0] += C.R;
					Sum[1] += C.G;
					Sum[2] += C.B;
					Sum[3] += C.A;
				}
			}
			// Division rounds down, so averaging 0 and 255 gives 127.
			const uint32 Count = (uint32)((Y1 - Y0) * (X1 - X0));
			DstData[Y * DstWidth + X] = FColor((uint8)(Sum[0] / Count), (uint8)(Sum[1] / Count), (uint8)(Sum[2] / Count), (uint8)(Sum[3] / Count));
		}
	}
}

UTexture2D* FImageUtils::ImportBufferAsTexture2D(const TArray<uint8>& Buffer)
{
	IImageWrapperModule& Module = UE::StandIn::GetImageWrapperModule();
	const EImageFormat Format = Module.DetectImageFormat(Buffer.GetData(), Buffer.Num());
	// An unrecognised format makes no wrapper, and the test below then treats it like a failed
	// decode.
	TSharedPtr<IImageWrapper> Wrapper = Format == EImageFormat::Invalid ? nullptr : Module.CreateImageWrapper(Format);
	TArray<uint8> Raw;
	if (!Wrapper || !Wrapper->SetCompressed(Buffer.GetData(), Buffer.Num()) || !Wrapper->GetRaw(ERGBFormat::BGRA, 8, Raw))
	{
		UE_LOG(LogStandInAssets, Warning, TEXT("ImportBufferAsTexture2D: the %d bytes are not a picture"), Buffer.Num());
		return nullptr;
	}
	UTexture2D* Texture = NewObject<UTexture2D>(GetTransientPackage(), FName(), RF_Transient);
	if (Texture)
	{
		// The decoded size comes from the wrapper and is only meaningful after SetCompressed
		// succeeded. The texture has its pixels now but no Slate resource until UpdateResource is
		// called.
		Texture->SetPixels((int32)Wrapper->GetWidth(), (int32)Wrapper->GetHeight(), MoveTemp(Raw), true);
	}
	return Texture;
}
