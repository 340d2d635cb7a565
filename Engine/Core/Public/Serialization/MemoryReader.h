#pragma once

#include "Serialization/MemoryArchive.h"

// Reads from bytes it does not own. A read past the end (or past the limit) puts the archive in error and
// yields zeroes; nothing after it is read.
class FMemoryReaderView : public FMemoryArchive
{
public:
	FMemoryReaderView(const void* InData, int64 InSize, bool bIsPersistent = false)
		: Data(static_cast<const uint8*>(InData)), Size(InSize > 0 ? InSize : 0), LimitSize(Size)
	{
		ArIsLoading = true;
		ArIsPersistent = bIsPersistent;
	}

	void Serialize(void* V, int64 Num) override;
	int64 TotalSize() override { return LimitSize; }
	FString GetArchiveName() const override { return TEXT("FMemoryReaderView"); }
	// Reads stop at this size, as if the data ended there.
	void SetLimitSize(int64 NewLimitSize) { LimitSize = NewLimitSize < Size ? (NewLimitSize > 0 ? NewLimitSize : 0) : Size; }

private:
	const uint8* Data;
	int64 Size;
	int64 LimitSize;
};

class FMemoryReader : public FMemoryReaderView
{
public:
	explicit FMemoryReader(const TArray<uint8>& InBytes, bool bIsPersistent = false)
		: FMemoryReaderView(InBytes.GetData(), InBytes.Num(), bIsPersistent)
	{
	}

	FString GetArchiveName() const override { return TEXT("FMemoryReader"); }
};
