/*
 * Holds a picture as compressed bytes, as 8-bit RGBA pixels, or as both, and converts between them
 * on request. SetCompressed reads and checks only the header; the pixels are decoded at the first
 * GetRaw and kept for later calls. SetRaw stores pixels directly, and GetCompressed encodes them
 * through the subclass. Both setters drop the earlier data, and failures go through Fail.
 */
#include "ImageWrapperBase.h"

#include <cstring>

DEFINE_LOG_CATEGORY(LogImageWrapper);

namespace
{
	void ConvertFromRGBA(const TArray<uint8>& RGBA, ERGBFormat Format, TArray<uint8>& Out)
	{
		const int32 Pixels = RGBA.Num() / 4;
		Out.SetNumUninitialized(Format == ERGBFormat::Gray ? Pixels : RGBA.Num());
		for (int32 I = 0; I < Pixels; ++I)
		{
			const uint8* In = RGBA.GetData() + I * 4;
			// The weights add up to 1000, so white stays 255, and the 500 rounds to nearest: pure
			// green gives (255 * 587 + 500) / 1000 = 150.
			if (Format == ERGBFormat::Gray)
			{
				// Rec. 601 luma, as a grey picture of a colour one is usually made.
				Out[I] = (uint8)((In[0] * 299 + In[1] * 587 + In[2] * 114 + 500) / 1000);
				continue;
			}
			uint8* Pixel = Out.GetData() + I * 4;
			const bool bSwap = Format == ERGBFormat::BGRA;
			Pixel[0] = bSwap ? In[2] : In[0];
			Pixel[1] = In[1];
			Pixel[2] = bSwap ? In[0] : In[2];
			Pixel[3] = In[3];
		}
	}
}

// Returns false so that callers can record the reason, log it and leave in one statement.
bool FImageWrapperBase::Fail(const FString& Reason)
{
	LastError = Reason;
	UE_LOG(LogImageWrapper, Warning, TEXT("%s"), *Reason);
	return false;
}

bool FImageWrapperBase::CheckDecodeLimit()
{
	using namespace UE::StandIn::ImageWrapper;
	// The sides are tested before the product, which is formed only for sides within the limit.
	if (Width <= 0 || Height <= 0 || Width > MaxDecodedSide || Height > MaxDecodedSide || Width * Height > MaxDecodedPixels)
	{
		return Fail(FString::Printf(TEXT("picture of %lld x %lld pixels is refused: the decode limit is %lld pixels a side and %lld in all"),
			(long long)Width, (long long)Height, (long long)MaxDecodedSide, (long long)MaxDecodedPixels));
	}
	return true;
}

bool FImageWrapperBase::SetCompressed(const void* InCompressedData, int64 InCompressedSize)
{
	RawRGBA.Reset();
	Width = Height = 0;
	BitDepth = 0;
	Format = ERGBFormat::Invalid;
	// The array counts its elements in int32, so larger input is refused before the cast below.
	if (!InCompressedData || InCompressedSize <= 0 || InCompressedSize > INT32_MAX)
	{
		Compressed.Reset();
		return Fail(TEXT("no compressed data given"));
	}
	Compressed = TArray<uint8>((const uint8*)InCompressedData, (int32)InCompressedSize);
	// The order matters: ReadHeader fills in the size that both checks use, and
	// CheckCompressedSize may itself allocate for that size.
	if (!ReadHeader() || !CheckDecodeLimit() || !CheckCompressedSize())
	{
		Compressed.Reset();
		return false;
	}
	return true;
}

bool FImageWrapperBase::SetRaw(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight,
	const ERGBFormat InFormat, const int32 InBitDepth, const int32 InBytesPerRow)
{
	Compressed.Reset();
	RawRGBA.Reset();
	const int32 Channels = InFormat == ERGBFormat::Gray ? 1 : 4;
	if ((InFormat != ERGBFormat::RGBA && InFormat != ERGBFormat::BGRA && InFormat != ERGBFormat::Gray) || InBitDepth != 8)
	{
		return Fail(FString::Printf(TEXT("raw format %d at %d bits is not supported (8-bit RGBA, BGRA or Gray only)"), (int32)InFormat, InBitDepth));
	}
	// Rows may be padded: 3 RGBA pixels need 12 bytes, and with 16 bytes per row the last 4 are
	// skipped. Zero means tightly packed.
	const int64 RowBytes = InBytesPerRow > 0 ? InBytesPerRow : (int64)InWidth * Channels;
	if (InWidth <= 0 || InHeight <= 0 || (int64)InWidth * InHeight > UE::StandIn::ImageWrapper::MaxDecodedPixels
		|| RowBytes < (int64)InWidth * Channels || !InRawData || InRawSize < RowBytes * InHeight)
	{
		return Fail(FString::Printf(TEXT("raw picture of %d x %d with %lld bytes does not add up"), InWidth, InHeight, (long long)InRawSize));
	}
	Width = InWidth;
	Height = InHeight;
	BitDepth = 8;
	Format = InFormat;
	RawRGBA.SetNumUninitialized((int32)(Width * Height * 4));
	for (int64 Y = 0; Y < Height; ++Y)
	{
		const uint8* Row = (const uint8*)InRawData + Y * RowBytes;
		for (int64 X = 0; X < Width; ++X)
		{
			uint8* Out = RawRGBA.GetData() + (Y * Width + X) * 4;
			const uint8* In = Row + X * Channels;
			const bool bGray = Channels == 1;
			const bool bSwap = InFormat == ERGBFormat::BGRA;
			Out[0] = bGray ? In[0] : In[bSwap ? 2 : 0];
			Out[1] = bGray ? In[0] : In[1];
			Out[2] = bGray ? In[0] : In[bSwap ? 0 : 2];
			Out[3] = bGray ? 255 : In[3];
		}
	}
	return true;
}

TArray<uint8> FImageWrapperBase::GetCompressed(int32 Quality)
{
	TArray<uint8> Result;
	if (RawRGBA.IsEmpty())
	{
		// Without decoded pixels the original bytes are returned unchanged and Quality has no
		// effect. Once GetRaw has decoded the picture, it is encoded anew.
		if (!Compressed.IsEmpty())
		{
			return Compressed;
		}
		Fail(TEXT("no picture to compress"));
		return Result;
	}
	if (!Encode(Quality, Result))
	{
		Result.Reset();
	}
	return Result;
}

bool FImageWrapperBase::GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray<uint8>& OutRawData)
{
	if ((InFormat != ERGBFormat::RGBA && InFormat != ERGBFormat::BGRA && InFormat != ERGBFormat::Gray) || InBitDepth != 8)
	{
		return Fail(FString::Printf(TEXT("raw format %d at %d bits is not supported (8-bit RGBA, BGRA or Gray only)"), (int32)InFormat, InBitDepth));
	}
	if (RawRGBA.IsEmpty())
	{
		if (Compressed.IsEmpty())
		{
			return Fail(TEXT("no picture set"));
		}
		if (!CheckDecodeLimit() || !Decode())
		{
			// A failed decode may leave a partly filled buffer, which the next call would take for
			// a finished picture.
			RawRGBA.Reset();
			return false;
		}
	}
	ConvertFromRGBA(RawRGBA, InFormat, OutRawData);
	return true;
}
