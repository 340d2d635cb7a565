#pragma once

#include "Serialization/MemoryArchive.h"

// Writes into a byte array it does not own, growing it; writing after a Seek overwrites in place.
class FMemoryWriter : public FMemoryArchive
{
public:
	explicit FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent = false, bool bSetOffset = false, const FName InArchiveName = NAME_None)
		: Bytes(InBytes), ArchiveName(InArchiveName)
	{
		ArIsSaving = true;
		ArIsPersistent = bIsPersistent;
		if (bSetOffset)
		{
			Offset = InBytes.Num();
		}
	}

	void Serialize(void* V, int64 Num) override;
	int64 TotalSize() override { return Bytes.Num(); }
	FString GetArchiveName() const override;

protected:
	TArray<uint8>& Bytes;
	FName ArchiveName;
};
