#pragma once

#include "IImageWrapper.h"

DECLARE_LOG_CATEGORY_EXTERN(LogImageWrapper, Log, All);

// What PNG and JPEG share: the compressed bytes, the raw picture kept as 8-bit RGBA, and conversion of the
// raw picture to the layout a caller asks for. Subclasses read headers, decode and encode.
class FImageWrapperBase : public IImageWrapper
{
public:
	bool SetCompressed(const void* InCompressedData, int64 InCompressedSize) override;
	bool SetRaw(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight,
		const ERGBFormat InFormat, const int32 InBitDepth, const int32 InBytesPerRow = 0) override;
	TArray<uint8> GetCompressed(int32 Quality = 0) override;
	bool GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray<uint8>& OutRawData) override;

	int64 GetWidth() const override { return Width; }
	int64 GetHeight() const override { return Height; }
	int32 GetBitDepth() const override { return BitDepth; }
	ERGBFormat GetFormat() const override { return Format; }
	FString GetLastError() const override { return LastError; }

protected:
	// Reads the size and layout from the compressed header into Width, Height, Format, BitDepth.
	virtual bool ReadHeader() = 0;
	// Decodes Compressed into RawRGBA (Width x Height x 4).
	virtual bool Decode() = 0;
	// Encodes RawRGBA into OutCompressed.
	virtual bool Encode(int32 Quality, TArray<uint8>& OutCompressed) = 0;

	bool Fail(const FString& Reason);
	// The decode limit, checked from the header before decoding allocates anything.
	bool CheckDecodeLimit();
	// Whether the compressed bytes can hold the picture the header claims; checked after the decode limit.
	virtual bool CheckCompressedSize() { return true; }

	TArray<uint8> Compressed;
	TArray<uint8> RawRGBA;
	int64 Width = 0;
	int64 Height = 0;
	int32 BitDepth = 0;
	ERGBFormat Format = ERGBFormat::Invalid;
	FString LastError;
};
