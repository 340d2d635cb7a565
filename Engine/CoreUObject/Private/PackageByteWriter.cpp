/*
 * Encodes strings as a signed length, the characters and a terminator, in the form
 * FByteReader::ReadString decodes.
 */
#include "PackageByteWriter.h"

namespace UE::StandIn::Package
{
	void FByteWriter::WriteString(const FString& Value)
	{
		if (Value.IsEmpty())
		{
			WriteInt32(0);
			return;
		}
		const bool bNarrow = !Value.GetStd().empty() && std::all_of(Value.begin(), Value.end(), [](TCHAR C) { return C < 0x80; });
		const int32 Count = Value.Len() + 1;
		// The count includes the terminator: "abc" writes 4 and 4 bytes, while "é" writes -2 and 4
		// bytes.
		WriteInt32(bNarrow ? Count : -Count);
		for (TCHAR C : Value)
		{
			if (bNarrow)
			{
				const uint8 Byte = (uint8)C;
				WriteBytes(&Byte, 1);
			}
			else
			{
				WriteUInt16((uint16)C);
			}
		}
		if (bNarrow)
		{
			const uint8 Zero = 0;
			WriteBytes(&Zero, 1);
		}
		else
		{
			WriteUInt16(0);
		}
	}
}
