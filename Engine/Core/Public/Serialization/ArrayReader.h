#pragma once

#include "Serialization/MemoryArchive.h"

// A byte array that is its own reader: fill the array (it is a TArray<uint8>), then read from it.
class FArrayReader : public TArray<uint8>, public FMemoryArchive
{
public:
	explicit FArrayReader(bool bIsPersistent = false)
	{
		ArIsLoading = true;
		ArIsPersistent = bIsPersistent;
	}
	FArrayReader(const FArrayReader&) = delete;
	FArrayReader& operator=(const FArrayReader&) = delete;

	void Serialize(void* V, int64 Length) override;
	int64 TotalSize() override { return TArray<uint8>::Num(); }
	FString GetArchiveName() const override { return TEXT("FArrayReader"); }
};
