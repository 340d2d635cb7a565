#pragma once

#include "Serialization/MemoryWriter.h"

// A byte array that is its own writer (the engine's FArrayWriter).
class FArrayWriter : public TArray<uint8>, public FMemoryWriter
{
public:
	explicit FArrayWriter(bool bIsPersistent = false)
		: FMemoryWriter(static_cast<TArray<uint8>&>(*this), bIsPersistent)
	{
	}
	FArrayWriter(const FArrayWriter&) = delete;
	FArrayWriter& operator=(const FArrayWriter&) = delete;

	FString GetArchiveName() const override { return TEXT("FArrayWriter"); }
};
