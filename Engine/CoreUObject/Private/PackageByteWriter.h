#pragma once

#include "CoreMinimal.h"
#include "UObject/PackageFileInfo.h"

#include <algorithm>
#include <cstring>

namespace UE::StandIn::Package
{
	// Little-endian writer of the package format's primitives, with patching of values written earlier
	// (offsets and sizes that are only known once later parts are laid out).
	class FByteWriter
	{
	public:
		int64 Tell() const { return Bytes.Num(); }
		TArray<uint8>& GetBytes() { return Bytes; }

		void WriteBytes(const void* Data, int64 Count)
		{
			const int32 Start = Bytes.Num();
			Bytes.AddUninitialized((int32)Count);
			if (Count > 0)
			{
				std::memcpy(Bytes.GetData() + Start, Data, (size_t)Count);
			}
		}
		void WriteInt32(int32 Value) { WriteBytes(&Value, 4); }
		void WriteUInt32(uint32 Value) { WriteBytes(&Value, 4); }
		void WriteInt64(int64 Value) { WriteBytes(&Value, 8); }
		void WriteUInt16(uint16 Value) { WriteBytes(&Value, 2); }
		void WriteBool32(bool bValue) { WriteUInt32(bValue ? 1u : 0u); }
		void WriteGuid(const FGuid& Guid)
		{
			WriteUInt32(Guid.A);
			WriteUInt32(Guid.B);
			WriteUInt32(Guid.C);
			WriteUInt32(Guid.D);
		}
		// As the engine does: narrow when every character is 7-bit, else UTF-16; both with a terminator.
		void WriteString(const FString& Value);

		void PatchInt32(int64 At, int32 Value) { std::memcpy(Bytes.GetData() + At, &Value, 4); }
		void PatchInt64(int64 At, int64 Value) { std::memcpy(Bytes.GetData() + At, &Value, 8); }

	private:
		TArray<uint8> Bytes;
	};
}
