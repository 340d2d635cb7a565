#pragma once

#include "ImageWrapperBase.h"

class FPngImageWrapper : public FImageWrapperBase
{
protected:
	bool ReadHeader() override;
	bool Decode() override;
	bool Encode(int32 Quality, TArray<uint8>& OutCompressed) override;
	bool CheckCompressedSize() override;

private:
	// Bits of one pixel as the file stores it (channels times bit depth), from the header.
	uint64 StoredBitsPerPixel = 32;
};
