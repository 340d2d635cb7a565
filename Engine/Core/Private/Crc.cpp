/*
 * Computes two unrelated checksums: a CRC-32 through zlib for memory and strings, and an older
 * case-insensitive string hash driven by tables built at compile time. The string CRC widens each
 * character to four bytes and feeds them to the memory version in blocks. The older hash takes two
 * characters per step and finishes an odd last one bytewise.
 */
#include "Misc/Crc.h"

#include <zlib.h>

#include <array>

namespace
{
	constexpr std::array<uint32, 256> MakeMsbFirstTable()
	{
		std::array<uint32, 256> Table{};
		for (uint32 I = 0; I < 256; ++I)
		{
			uint32 C = I << 24;
			for (int Bit = 0; Bit < 8; ++Bit)
			{
				// Each of the eight steps shifts out the top bit and folds in the constant if that
				// bit was set. For I = 1, seven shifts reach 0x80000000 and the eighth leaves
				// 0x04C11DB7 as the entry.
				C = (C & 0x80000000u) ? (C << 1) ^ 0x04C11DB7u : (C << 1);
			}
			Table[I] = C;
		}
		return Table;
	}
	constexpr std::array<uint32, 256> MsbFirstTable = MakeMsbFirstTable();

	// The tables for four bytes at a time: SliceTables[K][I] is what byte I followed by K zero bytes does to the
	// hash, so that one step over four bytes gives what four single-byte steps give.
	constexpr std::array<std::array<uint32, 256>, 4> MakeSliceTables()
	{
		std::array<std::array<uint32, 256>, 4> Tables{};
		Tables[0] = MsbFirstTable;
		for (int K = 1; K < 4; ++K)
		{
			for (uint32 I = 0; I < 256; ++I)
			{
				const uint32 Previous = Tables[K - 1][I];
				// Applies one more single-byte step with a zero byte to the previous table's
				// entry.
				Tables[K][I] = (Previous >> 8) ^ MsbFirstTable[Previous & 0xFF];
			}
		}
		return Tables;
	}
	constexpr std::array<std::array<uint32, 256>, 4> SliceTables = MakeSliceTables();

	inline uint32 UpperAscii(TCHAR Ch) { return (uint32)((Ch >= 'a' && Ch <= 'z') ? (TCHAR)(Ch - 32) : Ch); }

	// Each character, a..z folded to upper case, is hashed as its low byte, then its high byte; two characters
	// make one four-byte step.
	uint32 StrihashRange(const TCHAR* Data, int32 Length)
	{
		uint32 Hash = 0;
		int32 I = 0;
		for (; I + 2 <= Length; I += 2)
		{
			const uint32 First = UpperAscii(Data[I]);
			const uint32 Second = UpperAscii(Data[I + 1]);
			// The first byte has three more behind it and so uses table 3; the last has none and
			// uses table 0.
			Hash = SliceTables[3][(Hash ^ First) & 0xFF] ^ SliceTables[2][((Hash >> 8) ^ (First >> 8)) & 0xFF]
				^ SliceTables[1][((Hash >> 16) ^ Second) & 0xFF] ^ SliceTables[0][((Hash >> 24) ^ (Second >> 8)) & 0xFF];
		}
		// Only an odd Length gets here: for 5, the pairs start at 0 and 2 and this hashes
		// character 4.
		if (I < Length)
		{
			const uint32 Ch = UpperAscii(Data[I]);
			Hash = (Hash >> 8) ^ MsbFirstTable[(Hash ^ (Ch & 0xFF)) & 0xFF];
			Hash = (Hash >> 8) ^ MsbFirstTable[(Hash ^ (Ch >> 8)) & 0xFF];
		}
		return Hash;
	}
}

// Each row expands to eight entries, and the 32 rows fill the array from the compile-time table,
// so it needs no run-time initialization.
const uint32 FCrc::CRCTable_DEPRECATED[256] = {
#define OXT_ROW(i) MsbFirstTable[i], MsbFirstTable[i + 1], MsbFirstTable[i + 2], MsbFirstTable[i + 3], \
	MsbFirstTable[i + 4], MsbFirstTable[i + 5], MsbFirstTable[i + 6], MsbFirstTable[i + 7]
	OXT_ROW(0), OXT_ROW(8), OXT_ROW(16), OXT_ROW(24), OXT_ROW(32), OXT_ROW(40), OXT_ROW(48), OXT_ROW(56),
	OXT_ROW(64), OXT_ROW(72), OXT_ROW(80), OXT_ROW(88), OXT_ROW(96), OXT_ROW(104), OXT_ROW(112), OXT_ROW(120),
	OXT_ROW(128), OXT_ROW(136), OXT_ROW(144), OXT_ROW(152), OXT_ROW(160), OXT_ROW(168), OXT_ROW(176), OXT_ROW(184),
	OXT_ROW(192), OXT_ROW(200), OXT_ROW(208), OXT_ROW(216), OXT_ROW(224), OXT_ROW(232), OXT_ROW(240), OXT_ROW(248),
#undef OXT_ROW
};

// Passing one call's result as the next call's CRC gives the same value as one call over the
// joined data. Null or empty input returns CRC unchanged.
uint32 FCrc::MemCrc32(const void* Data, int32 Length, uint32 CRC)
{
	if (!Data || Length <= 0)
	{
		return CRC;
	}
	return (uint32)crc32((uLong)CRC, static_cast<const Bytef*>(Data), (uInt)Length);
}

// Hashes each character as four bytes, low byte first: 'A' becomes 41 00 00 00. The buffer holds
// exactly 1024 such characters, so Used hits its size without overrunning.
uint32 FCrc::StrCrc32(const TCHAR* Data, uint32 CRC)
{
	uint32 Running = CRC;
	uint8 Buffer[4096];
	int32 Used = 0;
	for (; Data && *Data; ++Data)
	{
		Buffer[Used++] = (uint8)(*Data & 0xFF);
		Buffer[Used++] = (uint8)(*Data >> 8);
		Buffer[Used++] = 0;
		Buffer[Used++] = 0;
		if (Used == (int32)sizeof(Buffer))
		{
			Running = MemCrc32(Buffer, Used, Running);
			Used = 0;
		}
	}
	return MemCrc32(Buffer, Used, Running);
}

uint32 FCrc::Strihash_DEPRECATED(const TCHAR* Data)
{
	int32 Length = 0;
	while (Data && Data[Length])
	{
		++Length;
	}
	return StrihashRange(Data, Length);
}

// Takes the count from the caller, so a zero character inside the range is hashed instead of
// ending it.
uint32 FCrc::Strihash_DEPRECATED(int32 Length, const TCHAR* Data) { return StrihashRange(Data, Length); }
