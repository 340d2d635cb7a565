#pragma once

#include "CoreMinimal.h"

// Lock flags of bulk data.
#define LOCK_READ_ONLY 1
#define LOCK_READ_WRITE 2

// A block of bytes an object owns apart from its properties (a texture's mip). The engine may keep it on disk
// until it is locked; here it is always in memory. A lock hands out the bytes until Unlock; locking twice
// without unlocking is refused (null, logged), as the engine asserts on it.
class FByteBulkData
{
public:
	FByteBulkData() = default;
	FByteBulkData(const FByteBulkData& Other) : Bytes(Other.Bytes) {}
	FByteBulkData& operator=(const FByteBulkData& Other)
	{
		Bytes = Other.Bytes;
		return *this;
	}

	void* Lock(uint32 LockFlags);
	const void* LockReadOnly() const;
	void Unlock() const { bLocked = false; }
	bool IsLocked() const { return bLocked; }
	// Resizes the locked data; null when it is not locked for writing.
	void* Realloc(int64 InElementCount);
	int64 GetBulkDataSize() const { return Bytes.Num(); }
	int64 GetElementCount() const { return Bytes.Num(); }

	// The stand-in's direct view of the bytes (what a lock would give), for the engine's own readers.
	const TArray<uint8>& StandInBytes() const { return Bytes; }

private:
	TArray<uint8> Bytes;
	mutable bool bLocked = false;
	uint32 LockedFlags = 0;
};
