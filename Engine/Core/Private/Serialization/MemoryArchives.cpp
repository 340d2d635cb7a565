/*
 * Backs the memory archives: reads are bounds-checked copies through one shared helper, and writes
 * overwrite or grow a byte array at the current offset. A failed read or write sets the archive's
 * error state and leaves the offset alone.
 */
#include "Serialization/ArrayReader.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
	// Copies out of [Data, Data + Size) at Offset, or puts the archive in error and hands out zeroes.
	void ReadBounded(FArchive& Ar, const uint8* Data, int64 Size, int64& Offset, void* V, int64 Length)
	{
		if (Length <= 0)
		{
			return;
		}
		// Compares with what remains instead of adding Offset and Length, which could overflow.
		// With Size 10 and Offset 8, a Length of 4 exceeds the 2 left, so the whole read comes
		// back as zeroes.
		if (Ar.IsError() || Offset < 0 || Offset > Size || Length > Size - Offset)
		{
			Ar.SetError();
			std::memset(V, 0, (size_t)Length);
			return;
		}
		std::memcpy(V, Data + Offset, (size_t)Length);
		Offset += Length;
	}
}

void FMemoryReaderView::Serialize(void* V, int64 Num)
{
	ReadBounded(*this, Data, LimitSize, Offset, V, Num);
}

void FArrayReader::Serialize(void* V, int64 Length)
{
	ReadBounded(*this, GetData(), TArray<uint8>::Num(), Offset, V, Length);
}

void FMemoryWriter::Serialize(void* V, int64 Num)
{
	if (Num <= 0 || IsError())
	{
		return;
	}
	const int64 End = Offset + Num;
	if (Offset < 0 || End > INT32_MAX)
	{
		UE_LOG(LogSerialization, Error, TEXT("%s: cannot grow past 2 GB (offset %lld, %lld bytes)"), *GetArchiveName(), (long long)Offset, (long long)Num);
		SetError();
		return;
	}
	if (End > Bytes.Num())
	{
		// Grow geometrically: writers append a few bytes at a time.
		if (End > Bytes.Max())
		{
			Bytes.Reserve((int32)std::min<int64>(INT32_MAX, std::max<int64>(End, (int64)Bytes.Max() * 2)));
		}
		// Zeroes also fill any gap when Offset lies beyond the old end.
		Bytes.SetNumZeroed((int32)End);
	}
	std::memcpy(Bytes.GetData() + Offset, V, (size_t)Num);
	Offset = End;
}

FString FMemoryWriter::GetArchiveName() const
{
	return ArchiveName.IsNone() ? FString(TEXT("FMemoryWriter")) : ArchiveName.ToString();
}
