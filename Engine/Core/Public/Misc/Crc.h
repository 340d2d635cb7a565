#pragma once

#include "CoreTypes.h"

struct FCrc
{
	// The most-significant-bit-first table of polynomial 0x04C11DB7 that the engine's older hashes use.
	static const uint32 CRCTable_DEPRECATED[256];

	// Standard CRC-32 (as zlib and ZIP): inverts on entry and exit, so chunks chain by passing the last result.
	static uint32 MemCrc32(const void* Data, int32 Length, uint32 CRC = 0);

	// Standard CRC-32 over the text where every character counts as four bytes: its code unit, low byte
	// first, then zero bytes up to 32 bits.
	static uint32 StrCrc32(const TCHAR* Data, uint32 CRC = 0);

	// The engine's case-insensitive string hash: ASCII letters folded to upper case, then each UTF-16 unit
	// is fed low byte then high byte through the table above.
	static uint32 Strihash_DEPRECATED(const TCHAR* Data);
	static uint32 Strihash_DEPRECATED(int32 Length, const TCHAR* Data);
};
