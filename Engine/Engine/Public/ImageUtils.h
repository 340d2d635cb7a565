#pragma once

#include "CoreMinimal.h"

class UTexture2D;

// The engine's picture helpers, over the ImageWrapper module.
class FImageUtils
{
public:
	// Encodes W x H pixels as a PNG (the format thumbnails use since 5.0); empty output on failure (logged).
	static void ThumbnailCompressImageArray(int32 ImageWidth, int32 ImageHeight, const TArray<FColor>& SrcData, TArray<uint8>& DstData);
	static void PNGCompressImageArray(int32 ImageWidth, int32 ImageHeight, const TArray<FColor>& SrcData, TArray<uint8>& DstData);
	static bool CompressImage(TArray<uint8>& OutData, const TCHAR* Extension, int32 Width, int32 Height, const TArray<FColor>& Pixels);
	// Scales BGRA/FColor pixels with a box filter (downscaling) or nearest pixel (upscaling).
	static void ImageResize(int32 SrcWidth, int32 SrcHeight, const TArray<FColor>& SrcData, int32 DstWidth, int32 DstHeight,
		TArray<FColor>& DstData, bool bLinearSpace);
	// A transient texture of a PNG or JPEG picture; null when it does not decode.
	static UTexture2D* ImportBufferAsTexture2D(const TArray<uint8>& Buffer);
};
