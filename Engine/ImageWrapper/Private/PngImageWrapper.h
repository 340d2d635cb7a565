#pragma once

#include "ImageWrapperBase.h"

class FPngImageWrapper : public FImageWrapperBase
{
protected:
	bool ReadHeader() override;
	bool Decode() override;
	bool Encode(int32 Quality, TArray<uint8>& OutCompressed) override;
};
