/*
 * Guards the bytes of a bulk data object with a lock that doesn't nest: a second request gets
 * null, and resizing needs a LOCK_READ_WRITE lock.
 */
#include "Serialization/BulkData.h"

DEFINE_LOG_CATEGORY_STATIC(LogBulkData, Log, All);

void* FByteBulkData::Lock(uint32 LockFlags)
{
	if (bLocked)
	{
		UE_LOG(LogBulkData, Error, TEXT("Bulk data locked twice: the first lock was not released"));
		return nullptr;
	}
	bLocked = true;
	LockedFlags = LockFlags;
	return Bytes.GetData();
}

const void* FByteBulkData::LockReadOnly() const
{
	if (bLocked)
	{
		UE_LOG(LogBulkData, Error, TEXT("Bulk data locked twice: the first lock was not released"));
		return nullptr;
	}
	bLocked = true;
	return Bytes.GetData();
}

void* FByteBulkData::Realloc(int64 InElementCount)
{
	if (!bLocked || LockedFlags != LOCK_READ_WRITE || InElementCount < 0 || InElementCount > MAX_int32)
	{
		UE_LOG(LogBulkData, Error, TEXT("Bulk data can only be resized while locked for writing (%lld bytes asked)"), (long long)InElementCount);
		return nullptr;
	}
	// Kept bytes stay and added ones are zero. The storage may move, so the returned pointer
	// replaces the one from Lock.
	Bytes.SetNumZeroed((int32)InElementCount);
	return Bytes.GetData();
}
