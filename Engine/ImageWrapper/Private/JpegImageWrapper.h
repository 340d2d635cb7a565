/*
 * Plugs JPEG header reading, size checking, decoding and encoding into the shared wrapper base.
 */
#pragma once

#include "ImageWrapperBase.h"

class FJpegImageWrapper : public FImageWrapperBase
{
protected:
	bool ReadHeader() override;
	bool Decode() override;
	bool Encode(int32 Quality, TArray<uint8>& OutCompressed) override;
	bool CheckCompressedSize() override;
};
