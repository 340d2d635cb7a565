#pragma once

#include "CoreMinimal.h"

enum class EImageFormat : int8
{
	Invalid = -1,
	PNG = 0,
	JPEG,
	GrayscaleJPEG,
	BMP,
	ICO,
	EXR,
	ICNS,
	TGA,
	HDR,
	TIFF,
	DDS,
	UEJPEG,
	GrayscaleUEJPEG,
};

enum class ERGBFormat : int8
{
	Invalid = -1,
	RGBA = 0,
	BGRA = 1,
	Gray = 2,
	RGBAF = 3,
	BGRE = 4,
	GrayF = 5,
};

// One picture, compressed or raw: set one side, get the other. The stand-in holds 8-bit channels; asking for
// another bit depth or a float format fails with a log line saying so.
class IImageWrapper
{
public:
	virtual ~IImageWrapper() = default;

	// Takes a compressed picture; reads its header at once, so a picture claiming a size beyond the decode
	// limit is refused here, before anything of that size is allocated.
	virtual bool SetCompressed(const void* InCompressedData, int64 InCompressedSize) = 0;
	virtual bool SetRaw(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight,
		const ERGBFormat InFormat, const int32 InBitDepth, const int32 InBytesPerRow = 0) = 0;
	// Compresses the raw picture; Quality matters to JPEG only (0 is the default of 85). Empty on failure.
	virtual TArray<uint8> GetCompressed(int32 Quality = 0) = 0;
	virtual bool GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray<uint8>& OutRawData) = 0;

	virtual int64 GetWidth() const = 0;
	virtual int64 GetHeight() const = 0;
	virtual int32 GetBitDepth() const = 0;
	virtual ERGBFormat GetFormat() const = 0;
	// Why the last call failed (the stand-in's addition, also logged).
	virtual FString GetLastError() const = 0;
};

namespace UE::StandIn::ImageWrapper
{
	// Decoding refuses pictures bigger than this (a side, and a total count of pixels).
	constexpr int64 MaxDecodedSide = 16384;
	constexpr int64 MaxDecodedPixels = 64ll * 1024 * 1024;
}
