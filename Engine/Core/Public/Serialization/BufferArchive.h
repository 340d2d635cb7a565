#pragma once

#include "Serialization/MemoryWriter.h"

// A byte array that is its own writer. The array is the first base so that it exists before the writer
// that refers to it.
class FBufferArchive : public TArray<uint8>, public FMemoryWriter
{
public:
	explicit FBufferArchive(bool bIsPersistent = false, const FName InArchiveName = NAME_None)
		: FMemoryWriter(static_cast<TArray<uint8>&>(*this), bIsPersistent, false, InArchiveName)
	{
	}
	FBufferArchive(const FBufferArchive&) = delete;
	FBufferArchive& operator=(const FBufferArchive&) = delete;

	FString GetArchiveName() const override { return TEXT("FBufferArchive"); }
};
