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
				C = (C & 0x80000000u) ? (C << 1) ^ 0x04C11DB7u : (C << 1);
			}
			Table[I] = C;
		}
		return Table;
	}
	constexpr std::array<uint32, 256> MsbFirstTable = MakeMsbFirstTable();

	uint32 StrihashRange(const TCHAR* Data, int32 Length)
	{
		uint32 Hash = 0;
		for (int32 I = 0; I < Length; ++I)
		{
			const TCHAR Ch = (Data[I] >= 'a' && Data[I] <= 'z') ? (TCHAR)(Data[I] - 32) : Data[I];
			Hash = (Hash >> 8) ^ MsbFirstTable[(Hash ^ (uint32)(Ch & 0xFF)) & 0xFF];
			Hash = (Hash >> 8) ^ MsbFirstTable[(Hash ^ (uint32)(Ch >> 8)) & 0xFF];
		}
		return Hash;
	}
}

const uint32 FCrc::CRCTable_DEPRECATED[256] = {
#define OXT_ROW(i) MsbFirstTable[i], MsbFirstTable[i + 1], MsbFirstTable[i + 2], MsbFirstTable[i + 3], \
	MsbFirstTable[i + 4], MsbFirstTable[i + 5], MsbFirstTable[i + 6], MsbFirstTable[i + 7]
	OXT_ROW(0), OXT_ROW(8), OXT_ROW(16), OXT_ROW(24), OXT_ROW(32), OXT_ROW(40), OXT_ROW(48), OXT_ROW(56),
	OXT_ROW(64), OXT_ROW(72), OXT_ROW(80), OXT_ROW(88), OXT_ROW(96), OXT_ROW(104), OXT_ROW(112), OXT_ROW(120),
	OXT_ROW(128), OXT_ROW(136), OXT_ROW(144), OXT_ROW(152), OXT_ROW(160), OXT_ROW(168), OXT_ROW(176), OXT_ROW(184),
	OXT_ROW(192), OXT_ROW(200), OXT_ROW(208), OXT_ROW(216), OXT_ROW(224), OXT_ROW(232), OXT_ROW(240), OXT_ROW(248),
#undef OXT_ROW
};

uint32 FCrc::MemCrc32(const void* Data, int32 Length, uint32 CRC)
{
	if (!Data || Length <= 0)
	{
		return CRC;
	}
	return (uint32)crc32((uLong)CRC, static_cast<const Bytef*>(Data), (uInt)Length);
}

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

uint32 FCrc::Strihash_DEPRECATED(int32 Length, const TCHAR* Data) { return StrihashRange(Data, Length); }
